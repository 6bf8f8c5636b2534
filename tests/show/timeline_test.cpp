// The timeline: the script and its natives, the table file, the start
// with its clock and music, and the table's save.
#include "show_fixture.h"

#include "core/pack.h"
#include "mixer/effects/fx_scene.h"
#include "show/audio.h"
#include "sound_fixture.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Checks how the timeline table is filled, from a script or a table file, and what the start then
// puts into the record list, the clock and the music slot. Each test that reads files builds its
// pack in memory and sets the configuration first, because timeline_init reads both.
// timeline_start then turns the active entries into insert and fade events, which are compared as
// text. The remaining tests add entries directly to reach the limits and the saved format.
class timeline : public silent_show_test {
protected:
    static void configure(std::initializer_list<const char *> lines)
    {
        for (const char *line : lines)
            config_add_line(line);
    }
};

// timelineXF takes time, preset, fade time, fade type and parameter. The types cover a motion fade
// (5), a cross fade (0) and a number without a name (9).
const char *script =
    "timelineXF(10000, \"a.crs\", 2000, 5, 0);\n"
    "timelineXF(20000, \"b.crs\", 2000, 0, 0);\n"
    "timelineXF(30000, \"c.crs\", 2000, 9, 0);\n"
    "timeline(40000, \"d.crs\");\n"
    "cmd(5000, \"Source , rotozoom\");\n"
    "cmd(6000, \"end\");\n"
    "function quit(t) { cmd(t, \"end\"); }\n";

TEST_F(timeline, the_script_fills_the_table_and_the_start_schedules_it)
{
    pack_fixture pack({text_member("show.js", script)});
    // Both a script and a table file are configured; the script wins, and the table name is never
    // needed.
    configure({"timeline_js=show.js", "state_dir=state\\", "timeline=ignored.ctd"});
    timeline_init();
    ASSERT_EQ(timeline_count, 4);
    // Set by hand so that the check after the start proves that it stops a running fade.
    fx_scene_fade_state.state = 1;
    timeline_start();
    EXPECT_EQ(fx_scene_fade_state.state, 0);
    // The motion fade leads its preset by half its 2000 ms, so 10000 gives 9000, while the other
    // types fire at the preset's own time, after the insert. Type 9 leaves the name empty. "end"
    // carries an empty argument, not a null one, which would print as "|".
    EXPECT_EQ(show_events(),
              (std::vector<std::string>{"5000 source  rotozoom", "6000 end ", "9000 fx_scene_fade 2000,motion,0",
                                        "10000 insert state\\a.crs", "20000 insert state\\b.crs",
                                        "20000 fx_scene_fade 2000,cross,0", "30000 insert state\\c.crs",
                                        "30000 fx_scene_fade 2000,,0", "40000 insert state\\d.crs"}));
    EXPECT_EQ(timeline_state.running, 1);
    EXPECT_EQ(engine_time, 0);

    // The quit request runs on the same interpreter.
    std::string error;
    EXPECT_TRUE(timeline_script_execute("quit(1234);", error));
    // The list is kept in time order, so the late request for 1234 comes out ahead of the events
    // already scheduled.
    EXPECT_EQ(show_events()[0], "1234 end ");
}

TEST_F(timeline, a_throwing_script_keeps_what_it_added)
{
    pack_fixture pack({text_member("bad.js", "timeline(1, \"a.crs\");\nnosuch(2);\ntimeline(3, \"b.crs\");\n")});
    configure({"timeline_js=bad.js"});
    timeline_init();
    // The first line had already run when the unknown function threw; the third was never reached.
    EXPECT_EQ(timeline_count, 1);
    EXPECT_TRUE(log.contains_text("ERROR: "));
}

// Work that doubles with every level never ends inside the nesting and loop
// limits: a quit during the start stops it, and so does a turn's budget for
// the quit script, each with one line that names the script.
const char *endless = "function f(d) { if (d > 0) { f(d - 1); f(d - 1); } }\n";

TEST_F(timeline, a_quit_stops_an_endless_start_up_script)
{
    pack_fixture pack({text_member("endless.js", std::string("timeline(1, \"a.crs\");\n") + endless + "f(60);\n")});
    configure({"timeline_js=endless.js"});
    // Requested before the start, yet the script's first statement still takes effect: the stop
    // comes during f(60), and the entry added before it stays.
    engine_state_request(engine_quitting);
    timeline_init();
    EXPECT_EQ(timeline_count, 1);
    EXPECT_TRUE(log.contains("> timeline < script endless.js stopped: the program is quitting"));
    EXPECT_FALSE(log.contains_text("ERROR"));
}

TEST_F(timeline, a_script_inside_a_turn_is_stopped_by_its_budget)
{
    pack_fixture pack({text_member("show.js", endless)});
    configure({"timeline_js=show.js"});
    timeline_init();
    std::string error;
    EXPECT_FALSE(timeline_script_execute("f(60);", error, "quit", 20));
    // False with an empty error marks a stop by the budget, as distinct from a script that failed.
    EXPECT_EQ(error, "");
    EXPECT_EQ(std::count(log.lines().begin(), log.lines().end(), "> timeline < script quit stopped: ran longer than 20 ms"),
              1);
    // The interpreter goes on.
    EXPECT_TRUE(timeline_script_execute("timeline(5, \"b.crs\");", error));
    EXPECT_EQ(timeline_count, 1);
}

TEST_F(timeline, inactive_entries_the_limit_and_norecord)
{
    // The inactive entry goes in first, so it takes one of the table's places and the loop's last
    // six entries find no room.
    timeline_add_entry(100, "off.crs", 1, 500, 0, 0, 0);
    for (int i = 0; i < timeline_max_entries + 5; i++)
        timeline_add_entry(i, "x.crs", 0, 0, 0, 0, 1);
    EXPECT_EQ(timeline_count, timeline_max_entries);
    records_norecord = 1;
    timeline_start();
    // With recording barred the start adds no events, but the timeline still counts as running.
    EXPECT_EQ(records_count(), 0);
    EXPECT_EQ(timeline_state.running, 1);
    records_norecord = 0;
    records_free_all();
    timeline_start();
    // Without a fade each active entry makes one insert event, and the inactive one makes none.
    EXPECT_EQ(records_count(), timeline_max_entries - 1);
}

// A motion fade starts half its time before its preset; at the earliest
// show time and with a negative fade time that lead holds at the ends.
TEST_F(timeline, a_fade_lead_past_the_int32_ends_holds_there)
{
    timeline_add_entry(INT32_MIN + 5, "early.crs", 1, 1000, 5, 0, 1);
    timeline_add_entry(INT32_MAX - 5, "late.crs", 1, -1000, 5, 0, 1);
    timeline_start();
    std::vector<std::string> events = show_events();
    ASSERT_EQ(events.size(), 4u);
    // The lead of 500 ms would reach below INT32_MIN, 5 ms away. In the late entry the negative
    // fade time turns the lead into a delay, which is held at INT32_MAX in the same way.
    EXPECT_EQ(events[0], std::to_string(INT32_MIN) + " fx_scene_fade 1000,motion,0");
    EXPECT_EQ(events[3], std::to_string(INT32_MAX) + " fx_scene_fade -1000,motion,0");
}

TEST_F(timeline, the_table_file_is_read_when_no_script_is_configured)
{
    pack_fixture pack({text_member("my.ctd", "intro.crs 12000 1 2000 motion 1 0\r\n"
                                             "b.crs 13000 1 100 7 1 0\r\n"
                                             "c.crs 14000 1 100 fade 1 3\r\n"
                                             "d.crs 15000 0 0 8 0 0\r\n"
                                             "; the end\r\n"
                                             "e.crs 16000 0 0 0 1 0\r\n")});
    configure({"timeline=my.ctd", "state_dir=s\\"});
    timeline_init();
    // The line that starts with a semicolon ends the table, so e.crs after it is not read.
    ASSERT_EQ(timeline_count, 4);
    // The type column may hold a name or a number: motion is read as 5, and 7 is taken as it
    // stands.
    EXPECT_EQ(timeline_entries[0].xfade_type, 5);
    EXPECT_EQ(timeline_entries[1].xfade_type, 7);
    EXPECT_EQ(timeline_entries[2].xfade_type, 7);
    EXPECT_EQ(timeline_entries[2].param, 3);
    EXPECT_EQ(timeline_entries[3].active, 0);
    timeline_start();
    EXPECT_EQ(show_events(), (std::vector<std::string>{"11000 fx_scene_fade 2000,motion,0", "12000 insert s\\intro.crs",
                                                       "13000 insert s\\b.crs", "13000 fx_scene_fade 100,banner,0",
                                                       "14000 insert s\\c.crs", "14000 fx_scene_fade 100,banner,3"}));
}

TEST_F(timeline, save_writes_the_rows_with_type_names)
{
    run_dir_fixture run;
    pack_close();
    timeline_add_entry(12000, "intro.crs", 1, 2000, 5, 0, 1);
    timeline_add_entry(13000, "b.crs", 0, 0, 9, 300 & 0xFF, 0);
    timeline_save();
    std::vector<uint8_t> bytes = read_file((run.path() / "dat" / "timeline.ctd").string());
    // The active flag is written before the parameter, the reverse of their order in
    // timeline_add_entry. Type 9 has no name, hence the two spaces, and 300 & 0xFF is 44. The
    // inactive row is saved too.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "intro.crs 12000 1 2000 motion 1 0\r\nb.crs 13000 0 0  0 44\r\n");
    EXPECT_TRUE(log.contains("timeline saved"));
}

TEST_F(timeline, the_music_starts_on_the_whole_second_of_the_start_time)
{
    pack_fixture pack({{"tone.wav", sound_wav(4)}, text_member("t.js", "music_volume(-10000);")});
    // The configured name differs from the pack's member in case and is still found.
    configure({"timeline_music=Tone.wav", "timeline_time=2999", "timeline_js=t.js"});
    timeline_init();
    ASSERT_TRUE(timeline_music_loaded());
    timeline_start();
    EXPECT_EQ(engine_time, 2999);
    // The clock keeps the full 2999 ms, but the music drops the fraction and starts at second 2,
    // sample frame 88200.
    EXPECT_EQ(audio_sound_slot_position(timeline_music_slot), 2 * 44100);
    std::vector<int16_t> out(2);
    audio_slots_mix(out);
    // Samples of second 2 hold 1000 × (2 + 1) = 3000, so this one value proves both position and
    // volume.
    EXPECT_EQ(out[0], sound_second_value(2));   // the start set full volume again
}

TEST_F(timeline, missing_music_is_logged_and_music_volume_then_does_nothing)
{
    pack_fixture pack({text_member("t.js", "music_volume(0);")});
    configure({"timeline_music=gone.mp3", "timeline_js=t.js"});
    timeline_init();
    EXPECT_TRUE(log.contains("> timeline < error init sound file: gone.mp3"));
    EXPECT_FALSE(timeline_music_loaded());
    timeline_start();
    // A position of -1 means that the slot holds no sound, even after the start.
    EXPECT_EQ(audio_sound_slot_position(timeline_music_slot), -1);
}

}  // namespace
