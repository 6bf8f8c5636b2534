/*
 * Checks the texts of the setup screen without opening a window: the report on the configuration,
 * the coloured credit label and the status line with its questions. The tests set the program's
 * global state directly, above all engine_time, setup_answer and the configuration rows, then call
 * the function that builds the text. For the status line that call also does the work: it lapses a
 * question, acts on an answer and moves the MIDI steps on. So a test has to call
 * config_setup_status_line before it looks at engine_state, the written file or the recorded
 * relaunch.
 */
#include "core/engine/config_keys.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine/setup_screen.h"
#include "platform/plat_system.h"
#include "show/midi.h"
#include "support/setup_fixture.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Walks the table up to the row whose key is null. The callers use the result unchecked, so the
// key has to be one that the table holds.
config_key *main_row(const char *key)
{
    for (config_key *row = config_keys_main; row->key; row++)
        if (strcmp(row->key, key) == 0)
            return row;
    return nullptr;
}

// The report lines between the title and the closing line.
std::vector<std::string> report_lines()
{
    // Splits the whole text at its newlines, title and closing line included, so index 0 is the
    // title and an empty line stays as an empty string.
    std::vector<std::string> lines;
    std::stringstream s(config_report_text);
    for (std::string line; std::getline(s, line);)
        lines.push_back(line);
    return lines;
}

// The configuration rows are globals shared by all tests in the process, so they are reset on both
// sides of each test, and the replay row is switched off again.
class setup_report : public testing::Test {
protected:
    void SetUp() override { config_keys_reset_values(); }
    void TearDown() override
    {
        config_keys_reset_values();
        main_row("replay")->enabled = 0;
    }
    run_dir_fixture run;
};

TEST_F(setup_report, missing_folders_and_files)
{
    // The replay file is looked for only while its row is enabled; here it adds the fourth error
    // to the three missing folders.
    main_row("replay")->enabled = 1;
    engine_time = 1234;
    config_check_report();
    EXPECT_EQ(config_report_errors, 4);
    EXPECT_EQ(config_report_time, 1234);
    EXPECT_EQ(config_report_reveal, 1);
    std::vector<std::string> lines = report_lines();
    // Title, a line with one space, four errors, an empty line and the closing line: 2 + 4 + 2 =
    // 8.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "*** CONFIG #F1#MORPHOTRACK.INI#F7# ERROR REPORT ***");
    EXPECT_EQ(lines[1], " ");
    EXPECT_EQ(lines[2], "* INVALID OUTPUT DIRECTORY for saving AVI video files: avi");
    EXPECT_EQ(lines[3], "* INVALID OUTPUT DIRECTORY for saving TGA image snapshots: snap");
    EXPECT_EQ(lines[4], "* INVALID OUTPUT DIRECTORY for saving CRS files (morphotrack's presents): states");
    EXPECT_EQ(lines[5], "* MISSING REPLAY FILE for CTL timeline script recordings: dat\\timeline.ctl");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "#FD#[! ^O4^O ERRORS FOUND !]");
}

TEST_F(setup_report, everything_in_place)
{
    for (const char *folder : {"avi", "snap", "states"})
        std::filesystem::create_directory(run.path() / folder);
    main_row("replay")->enabled = 1;
    run.write_data("timeline.ctl", {'a'});
    config_check_report();
    EXPECT_EQ(config_report_errors, 0);
    EXPECT_TRUE(config_report_text.ends_with("\n\n#F3#NO ERRORS FOUND")) << config_report_text;
}

TEST_F(setup_report, one_error_and_a_long_message)
{
    std::filesystem::create_directory(run.path() / "avi");
    std::filesystem::create_directory(run.path() / "snap");
    std::string long_name(120, 'q');
    std::vector<char> text(long_name.begin(), long_name.end());
    // data() passes on no length, so the name needs its terminating zero.
    text.push_back(0);
    main_row("state_dir")->text_value = text.data();
    config_check_report();
    std::vector<std::string> lines = report_lines();
    ASSERT_EQ(lines.size(), 5u);
    // After the "* " the full message would take 72 + 120 = 192 characters; the report keeps 109
    // of them.
    EXPECT_EQ(lines[2].size(), 2u + 109u);
    EXPECT_EQ(lines[4], "#FD#[! ^O1^O ERROR FOUND !]");
}

// Each of the 44 characters carries its own four-character colour code, hence 5 per character. One
// millisecond moves the colours by one place: at -1 the first character has the colour that the
// second has at 0.
TEST(setup_credit, colours_run_one_entry_per_millisecond)
{
    engine_time = 0;
    std::string at0 = config_setup_credit_label();
    EXPECT_EQ(at0.size(), 44u * 5u);
    EXPECT_TRUE(at0.starts_with("#08# #0a#s#0c#e#0f#a#01#s")) << at0;
    engine_time = -1;
    std::string at1 = config_setup_credit_label();
    EXPECT_TRUE(at1.starts_with("#0a# #0c#s")) << at1;
}

// The status line's questions and answers, with a recording spawner.
class setup_status : public testing::Test {
protected:
    setup_fixture setup{50000};
    std::vector<std::vector<std::string>> &spawned = setup_fixture::spawned;
    run_dir_fixture run;
};

TEST_F(setup_status, relaunch_words)
{
    // The display word counts from 1 (display 1 gives "2") and appears only for full screen; the
    // window cases leave it out even with display 1.
    struct {
        uint8_t fullscreen, display, fgpu;
        std::vector<std::string> words;
    } cases[] = {
        {1, 0, 0, {"fs", "fhd", "1", "sgpu"}},
        {1, 1, 1, {"fs", "fhd", "2", "fgpu"}},
        {0, 1, 0, {"win", "fhd", "sgpu"}},
        {0, 0, 1, {"win", "fhd", "fgpu"}},
    };
    for (const auto &c : cases) {
        setup_fullscreen = c.fullscreen;
        setup_display = c.display;
        cmdline_fgpu = c.fgpu;
        EXPECT_EQ(setup_relaunch_words(), c.words);
    }
}

TEST_F(setup_status, watch_releases_the_lock_then_starts_the_program)
{
    setup_display = 1;
    setup_watch();
    EXPECT_EQ(engine_state, engine_quitting);
    EXPECT_EQ(setup_question, setup_forget_exit);
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0], (std::vector<std::string>{"fs", "fhd", "2", "sgpu"}));
    EXPECT_TRUE(setup_fixture::lock_was_free);
}

// The limit is inclusive: asked at 50000, the question still shows at 60000 and is dropped by the
// first status line built at 60001.
TEST_F(setup_status, a_question_lapses_after_ten_seconds)
{
    setup_ask(setup_save_exit);
    EXPECT_EQ(setup_question_time, 50000);
    engine_time = 60000;
    EXPECT_NE(std::string(config_setup_status_line()).find("#~"), std::string::npos);
    EXPECT_EQ(setup_question, setup_save_exit);
    engine_time = 60001;
    EXPECT_EQ(std::string(config_setup_status_line()), std::string(29, ' '));
    EXPECT_EQ(setup_question, setup_no_question);
}

TEST_F(setup_status, the_answer_frame_turns_every_200_ms)
{
    setup_ask(setup_forget_exit);
    auto frame_at = [](int32_t t) {
        engine_time = t;
        std::string s = config_setup_status_line();
        // The last 40 characters are the five of "(Y/N)" with their colour codes, 8 for each.
        return s.substr(s.size() - 5 * 8);
    };
    // 14 frames of 200 ms make a round of 2800 ms: 52800 / 200 = 264, and 264 mod 14 is 12 again,
    // as at 50000.
    EXPECT_EQ(frame_at(50000), frame_at(50000 + 2800));
    EXPECT_NE(frame_at(50000 + 199), frame_at(50000 + 200));
    std::string text = (engine_time = 50000, std::string(config_setup_status_line()));
    // 50000 / 200 = 250, 250 mod 14 = 12: "(Y/N)" after " FORGET CHANGES & EXIT? ".
    EXPECT_NE(text.find("#~40~"), std::string::npos);
    EXPECT_NE(text.find("~89~#"), std::string::npos);
}

TEST_F(setup_status, yes_acts_on_the_question)
{
    setup_ask(setup_save_run);
    setup_ask(setup_save_exit);     // a pending question is kept
    EXPECT_EQ(setup_question, setup_save_run);
    // Setting the answer does nothing by itself; the next status line saves, relaunches and quits,
    // and already comes back blank.
    setup_answer = setup_yes;
    EXPECT_EQ(std::string(config_setup_status_line()), std::string(29, ' '));
    EXPECT_EQ(engine_state, engine_quitting);
    EXPECT_TRUE(std::filesystem::exists(run.path() / "morphotrack.ini"));
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0], (std::vector<std::string>{"fs", "fhd", "1", "sgpu"}));
    EXPECT_EQ(setup_question, setup_no_question);
}

TEST_F(setup_status, no_and_forget)
{
    setup_ask(setup_save_exit);
    setup_answer = setup_no;
    config_setup_status_line();
    EXPECT_EQ(engine_state, engine_running);
    EXPECT_EQ(setup_question, setup_no_question);

    // This second question is taken only because the "no" cleared the first; a pending one would
    // have been kept.
    setup_ask(setup_forget_exit);
    setup_answer = setup_yes;
    config_setup_status_line();
    EXPECT_EQ(engine_state, engine_quitting);
    EXPECT_FALSE(std::filesystem::exists(run.path() / "morphotrack.ini"));
    EXPECT_TRUE(spawned.empty());
}

// Writes the file as the save-and-run question does, but starts no program.
TEST_F(setup_status, save_and_exit)
{
    setup_ask(setup_save_exit);
    setup_answer = setup_yes;
    config_setup_status_line();
    EXPECT_EQ(engine_state, engine_quitting);
    EXPECT_TRUE(std::filesystem::exists(run.path() / "morphotrack.ini"));
    EXPECT_TRUE(spawned.empty());
}

// The status line takes the request back to engine_running and asks first, so the loop goes on
// until the answer is yes.
TEST_F(setup_status, a_quit_request_becomes_the_forget_question)
{
    engine_state_request(engine_quit_asked);
    EXPECT_NE(std::string(config_setup_status_line()).find("#~"), std::string::npos);
    EXPECT_EQ(setup_question, setup_forget_exit);
    EXPECT_EQ(engine_state, engine_running);
    setup_answer = setup_yes;
    config_setup_status_line();
    EXPECT_EQ(engine_state, engine_quitting);
}

// The steps advance by calls, with engine_time left alone: eight show the reconnecting text, the
// ninth the result. Both texts fill 29 places after the colour code, the width of the blank line.
TEST_F(setup_status, midi_reconnect_texts)
{
    midi_reconnect_step = 1;
    for (int call = 0; call < 8; call++)
        EXPECT_EQ(std::string(config_setup_status_line()), "#08#>RECONNECTING MIDI DEVICE(S)<");
    EXPECT_EQ(std::string(config_setup_status_line()), "#04# !! NO MIDI DEVICE FOUND !!  ");
}

} // namespace
