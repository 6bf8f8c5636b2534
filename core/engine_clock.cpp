#include "core/engine_clock.h"

#include "core/engine_settings.h"
#include "platform/plat_system.h"

#include <thread>

// Engine thread only (see engine_clock.h).
int32_t engine_time;
double engine_time_exact;
int32_t engine_time_base;
uint32_t engine_start_ms;
uint32_t clock_start_stamp = clock_stamp_unset;
int32_t engine_run_time;
double engine_run_time_exact;
int32_t frame_prev_time;
float frame_rate;
int32_t frame_delta;
double beat_period;
double beat_time;
int32_t beat_tick;
int32_t beat_tick_count;
uint32_t limiter_last;

static uint32_t clock_system_ms()
{
    return (uint32_t)plat_ticks_ms();
}

uint32_t (*engine_clock_source)() = clock_system_ms;

uint32_t engine_clock_now()
{
    return engine_clock_source();
}

void engine_clock_clear()
{
    engine_time = 0;
    engine_time_exact = 0;
    engine_time_base = 0;
    engine_start_ms = 0;
    clock_start_stamp = clock_stamp_unset;
    engine_run_time = 0;
    engine_run_time_exact = 0;
    frame_prev_time = 0;
    frame_delta = 0;
    frame_rate = 0;
    beat_period = 0;
    beat_time = 0;
    beat_tick = 0;
    beat_tick_count = 0;
    limiter_last = 0;
}

void engine_clock_advance()
{
    if (engine_time < frame_prev_time)
        frame_prev_time = engine_time;
    if (!engine_settings.saveavi && !engine_settings.fps25) {
        uint32_t now = engine_clock_now();
        if (clock_start_stamp == clock_stamp_unset)
            clock_start_stamp = now;
        // 32-bit wrap-around arithmetic, as the tick itself wraps.
        engine_time = (int32_t)((uint32_t)engine_time_base + now - clock_start_stamp);
        engine_time_exact = engine_time;
        engine_run_time = (int32_t)(now - engine_start_ms);
        engine_run_time_exact = engine_run_time;
    } else {
        double step = 1000.0 / (engine_settings.fps_video > 0 ? engine_settings.fps_video : 25);
        engine_time_exact += step;
        engine_time = (int32_t)engine_time_exact;
        engine_run_time_exact += step;
        engine_run_time = (int32_t)engine_run_time_exact;
    }
    frame_delta = engine_time - frame_prev_time;
}

void beat_clock_advance()
{
    if (engine_settings.bpm_external || engine_settings.bpm <= 0)
        return;
    // An integer quotient: at 94 bpm a tick is 26 ms, so a beat is 624 ms.
    beat_period = (double)(60000 / (engine_settings.bpm * 24));
    if (beat_period <= 0)
        return;
    while (engine_run_time_exact > beat_time + beat_period) {
        beat_tick = (beat_tick + 1) % 24;
        beat_tick_count++;
        beat_time += beat_period;
    }
}

void engine_frame_limiter()
{
    if (engine_settings.fps25 || engine_settings.fps_nolimit || engine_settings.fps_max <= 0)
        return;
    uint32_t period = (uint32_t)(1000 / engine_settings.fps_max);
    uint32_t now = engine_clock_now();
    // Polls instead of sleeping so the turn is held to the millisecond;
    // yielding keeps a small machine's other threads running meanwhile.
    while (now - limiter_last < period) {
        std::this_thread::yield();
        now = engine_clock_now();
    }
    limiter_last = now;
}

