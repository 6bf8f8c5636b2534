/*
 * Plays the timeline music silently for two seconds during start-up, then stops it and restores
 * its volume. Loading steps may begin it early through engine_prelude_begin_ahead;
 * engine_prelude_finish begins it if needed and waits out the remainder.
 */
#include "core/engine/engine_prelude.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "platform/plat_system.h"
#include "show/audio.h"
#include "show/timeline.h"

// Engine thread only.
static bool prelude_running;
static uint32_t prelude_started;  // engine_clock_now() when the silent run began

static constexpr uint32_t prelude_ms = 2000;

void engine_prelude_begin()
{
    if (prelude_running || !timeline_music_loaded() || engine_state == engine_quitting)
        return;
    // Lowered before the slot runs, so the start is not heard.
    audio_sound_slot_volume(timeline_music_slot, -10000);
    audio_sound_slot_run(timeline_music_slot, 0.0);
    prelude_started = engine_clock_now();
    prelude_running = true;
}

void engine_prelude_begin_ahead()
{
    if (prelude_running || engine_state == engine_quitting)
        return;
    if (timeline_music_open_ahead())
        engine_prelude_begin();
}

void engine_prelude_finish()
{
    // Does nothing if already begun: a prelude started 1500 ms ago waits only about 500 ms more.
    engine_prelude_begin();
    if (!prelude_running)
        return;
    // Unsigned difference: right across the tick's wrap.
    while (engine_clock_now() - prelude_started < prelude_ms && engine_state != engine_quitting)
        plat_sleep_ms(20);
    // Stopped before the volume returns, or the music would become audible.
    timeline_music_stop(timeline_music_slot);
    audio_sound_slot_volume(timeline_music_slot, 0);
    prelude_running = false;
}

bool engine_prelude_running()
{
    return prelude_running;
}
