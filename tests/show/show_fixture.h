// The show control's test fixture: an empty record list, no defines, an
// empty configuration and timeline, a captured log, and helpers that read
// the list back as text.
#pragma once

#include "core/config.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "show/records.h"
#include "show/timeline.h"
#include "support/test_fixtures.h"

#include "show/audio.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

// One event as "time command [argument]" ("|" stands for no argument).
inline std::vector<std::string> show_events()
{
    std::vector<std::string> out;
    for (record_event *e = records_head.next; e; e = e->next)
        out.push_back(std::to_string(e->time) + " " + e->command + " " + (e->argument ? e->argument : "|"));
    return out;
}

class show_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        show_reset();
    }
    void TearDown() override
    {
        show_reset();
    }
    static void show_reset()
    {
        records_free_all();
        records_define_count = 0;
        records_recording = 1;
        records_norecord = 0;
        records_insert_base = -1;
        config_clear();
        timeline_reset();
        engine_time = 0;
        engine_state_restart();
    }
    // Runs every pending event due at `now` in list order with the frame
    // tick's own walk.
    static void run_due(int32_t now)
    {
        engine_time = now;
        records_run_due(now, records_execute);
    }
    log_capture log;
};

// The same with the sound slots up and no output device: a test mixes the
// slots itself when it wants to hear them.
class silent_show_test : public show_test {
protected:
    std::string saved_driver = getenv("SDL_AUDIODRIVER") ? getenv("SDL_AUDIODRIVER") : "";
    void SetUp() override
    {
        show_test::SetUp();
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    }
    void TearDown() override
    {
        audio_sound_slots_close_all();
        setenv("SDL_AUDIODRIVER", saved_driver.c_str(), 1);
        show_test::TearDown();
    }
};
