/*
 * Puts the show clock or the beat clock back to its starting point; neither function calls the
 * other, so restarting one leaves the other's values as they are.
 */
#include "core/engine/engine_restart.h"

#include "core/engine/input.h"
#include "core/engine_clock.h"
#include "mixer/effects/fx_scene.h"
#include "mixer/mixer.h"
#include "show/records.h"
#include "show/timeline.h"

void engine_restart_clock()
{
    if (timeline_music_loaded())
        timeline_music_stop(7);
    records_free_all();
    mixer_effect_rows_clear();
    fx_scene_fade_state.state = 0;
    timeline_clear_started();
    engine_time_base = 0;
    engine_time_exact = 0;
    engine_time = 0;
    clock_start_stamp = engine_clock_now();
}

void beat_clock_reset()
{
    beat_tick_count = 0;
    beat_tick = 0;
    beat_time = engine_run_time;
    input_tap_tempo_reset();
}
