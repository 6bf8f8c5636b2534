// Stands in for the engine settings, the main loop's clocks and the source
// registry until the engine thread is built: settings as cleared, a clock
// at 0, an empty registry.
#include "core/engine_link.h"

#include "core/core_state.h"
#include "core/input.h"

engine_settings_record engine_settings = [] {
    engine_settings_record s = {};
    s.display_primary = display_role_gui;
    s.display_secondary = display_role_output;
    s.fps_video = 25;
    s.bpm = 90;
    s.output_width = 640;
    s.output_height = 480;
    s.output_scanline_end = 479;
    return s;
}();

int32_t engine_time;
double engine_time_exact;
int32_t engine_time_base;
int64_t clock_start_stamp = -1;
int32_t frame_delta;
int32_t engine_run_time;
int64_t engine_start_ms;
int32_t beat_tick;
int32_t beat_tick_count;
double beat_time;
uint8_t engine_loop_started;
uint32_t *out_frame;

source_entry source_registry[] = {{nullptr, nullptr, nullptr, 0, 0}};

void beat_clock_reset()
{
    beat_tick_count = 0;
    beat_tick = 0;
    beat_time = engine_run_time;
    bpm_taps.start = 0;
}

void engine_restart_clock()
{
    engine_time_base = 0;
    engine_time_exact = 0;
    engine_time = 0;
    clock_start_stamp = -1;
}

void engine_call_quit_script()
{
}
