// The timeline music's silent prelude: two seconds of silent running in
// all however much of it the loads already covered, then the slot stopped
// at full volume again; a quit ends the wait.
#include "core/engine/engine_prelude.h"

#include "core/pack.h"
#include "show/show_fixture.h"
#include "show/sound_fixture.h"
#include "support/test_fixtures.h"

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

// The tick as the prelude reads it: each read moves it on by a step.
uint32_t fake_now, fake_step, fake_last;

uint32_t fake_clock()
{
    fake_last = fake_now;
    fake_now += fake_step;
    return fake_last;
}

class engine_prelude : public silent_show_test {
protected:
    uint32_t (*saved_clock)() = engine_clock_source;
    void SetUp() override
    {
        silent_show_test::SetUp();
        engine_clock_source = fake_clock;
    }
    void TearDown() override
    {
        engine_clock_source = saved_clock;
        silent_show_test::TearDown();
    }
    static int16_t mix_one(int64_t &position)
    {
        std::vector<int16_t> out(2);
        audio_slots_mix(out);
        position = audio_sound_slot_position(timeline_music_slot);
        return out[0];
    }
};

struct prelude_case {
    const char *name;
    uint32_t start;        // the tick when the silent run begins
    uint32_t beside_loads; // ms the loads took between begin and finish
    uint32_t step;         // ms the tick moves on per read while waiting
    bool quit;             // a quit is under way when the wait starts
};

const prelude_case prelude_cases[] = {
    {"waits the whole two seconds", 1000, 0, 250, false},
    {"waits what the loads left", 1000, 1500, 100, false},
    {"waits no more after long loads", 1000, 2500, 0, false},
    {"counts across the tick's wrap", 0xFFFFFC00u, 300, 250, false},
    {"a quit ends the wait", 1000, 0, 0, true},
};

TEST_F(engine_prelude, the_music_runs_silent_two_seconds_in_all_then_stops_at_full_volume)
{
    pack_fixture pack({{"tone.wav", sound_wav(4)}, text_member("t.js", "")});
    for (const prelude_case &c : prelude_cases) {
        SCOPED_TRACE(c.name);
        config_clear();
        config_add_line("timeline_music=Tone.wav");
        config_add_line("timeline_js=t.js");
        timeline_init();
        ASSERT_TRUE(timeline_music_loaded());
        engine_state_restart();

        fake_now = c.start;
        fake_step = 0;
        engine_prelude_begin();
        ASSERT_TRUE(engine_prelude_running());
        int64_t position = 0;
        EXPECT_EQ(mix_one(position), 0);   // running, silent
        EXPECT_EQ(position, 1);

        fake_now = c.start + c.beside_loads;
        fake_step = c.step;
        if (c.quit)
            engine_state_request(engine_quitting);
        engine_prelude_finish();
        EXPECT_FALSE(engine_prelude_running());
        if (!c.quit) {
            EXPECT_GE(fake_last - c.start, 2000u);
        }

        EXPECT_EQ(mix_one(position), 0);   // stopped where it stood
        EXPECT_EQ(position, 1);
        audio_sound_slot_play(timeline_music_slot);
        EXPECT_EQ(mix_one(position), sound_second_value(0));   // full volume again
        audio_sound_slots_close_all();
        timeline_reset();
    }
}

// Waits for the music's decoding ahead to end: the event the ahead begin
// looks for.
void wait_decoded(const char *file)
{
    while (!audio_sound_decode_ahead_ready(file))
        std::this_thread::yield();
}

TEST_F(engine_prelude, begins_ahead_once_the_music_is_decoded_and_the_timeline_keeps_it_running)
{
    pack_fixture pack({{"tone.wav", sound_wav(4)}, text_member("t.js", "")});
    config_add_line("timeline_music=Tone.wav");
    config_add_line("timeline_js=t.js");
    fake_now = 1000;
    fake_step = 0;

    // Nothing decoded ahead: nothing opens, nothing waits.
    engine_prelude_begin_ahead();
    EXPECT_FALSE(engine_prelude_running());
    EXPECT_FALSE(timeline_music_loaded());

    audio_sound_decode_ahead("Tone.wav");
    wait_decoded("Tone.wav");
    engine_prelude_begin_ahead();
    ASSERT_TRUE(engine_prelude_running());
    int64_t position = 0;
    EXPECT_EQ(mix_one(position), 0);   // running, silent
    EXPECT_EQ(position, 1);

    // The timeline's own start-up keeps the music as it runs: opened again,
    // it would stand stopped at 0.
    timeline_init();
    EXPECT_TRUE(timeline_music_loaded());
    EXPECT_TRUE(engine_prelude_running());
    EXPECT_EQ(mix_one(position), 0);
    EXPECT_EQ(position, 2);

    fake_step = 500;
    engine_prelude_finish();
    EXPECT_FALSE(engine_prelude_running());
    EXPECT_GE(fake_last - 1000, 2000u);

    // Opened ahead once: the next start-up of the timeline opens it afresh.
    audio_sound_slot_play(timeline_music_slot);
    EXPECT_EQ(mix_one(position), sound_second_value(0));
    EXPECT_EQ(position, 3);
    timeline_init();
    EXPECT_TRUE(timeline_music_loaded());
    EXPECT_EQ(audio_sound_slot_position(timeline_music_slot), 0);
}

TEST_F(engine_prelude, music_that_fails_to_decode_ahead_is_reported_once)
{
    pack_fixture pack({text_member("t.js", "")});
    config_add_line("timeline_music=missing.wav");
    config_add_line("timeline_js=t.js");
    audio_sound_decode_ahead("missing.wav");
    wait_decoded("missing.wav");
    engine_prelude_begin_ahead();
    EXPECT_FALSE(engine_prelude_running());
    timeline_init();
    EXPECT_FALSE(timeline_music_loaded());
    int errors = 0;
    for (const std::string &line : log.lines())
        errors += line.find("error init sound file: missing.wav") != std::string::npos;
    EXPECT_EQ(errors, 1);
}

TEST_F(engine_prelude, without_timeline_music_nothing_runs_and_nothing_waits)
{
    fake_now = 1000;
    fake_step = 0;   // a wait would never end
    engine_prelude_begin();
    EXPECT_FALSE(engine_prelude_running());
    engine_prelude_finish();
    EXPECT_FALSE(engine_prelude_running());
    EXPECT_EQ(audio_sound_slot_position(timeline_music_slot), -1);
}

}  // namespace
