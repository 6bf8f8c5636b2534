#include "core/engine/startup.h"

#include "core/config.h"
#include "core/core_state.h"
#include "platform/plat_system.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Every writer goes through one setter; from quitting it goes nowhere, and
// a conditional request acts only from the state it names.
TEST(engine_state_setter, quitting_stands_and_conditions_hold)
{
    static const struct {
        uint8_t start;
        uint8_t asked;
        int only_from;
        uint8_t after;
    } cases[] = {
        {engine_running, engine_quit_asked, -1, engine_quit_asked},
        {engine_quit_asked, engine_running, -1, engine_running},
        {engine_quit_script, engine_running, engine_quit_script, engine_running},
        {engine_quit_asked, engine_running, engine_quit_script, engine_quit_asked},
        {engine_quitting, engine_running, -1, engine_quitting},
        {engine_quitting, engine_quit_asked, -1, engine_quitting},
        {engine_quitting, engine_quit_script, -1, engine_quitting},
        {engine_quitting, engine_running, engine_quitting, engine_quitting},
    };
    for (const auto &c : cases) {
        engine_state_restart();
        engine_state_request(c.start);
        engine_state_request(c.asked, c.only_from);
        EXPECT_EQ(engine_state, c.after) << (int)c.start << " -> " << (int)c.asked;
    }
    engine_state_restart();
}

struct word_case {
    const char *words;
    int setup_mode;
    int windowed;
    int display;
    int fgpu;
};

TEST(startup_words, the_word_table_sets_the_road_and_displays)
{
    const word_case cases[] = {
        {"", 1, 0, 0, 0},
        {"win", 0, 1, 0, 0},
        {"0", 0, 1, 0, 0},
        {"fs", 0, 0, 0, 0},
        {"1", 0, 0, 0, 0},
        {"2 fgpu", 0, 0, 1, 1},
        {"fgpu", 1, 0, 0, 1},
        {"fgpu sgpu", 1, 0, 0, 0},
        {"fhd", 1, 0, 0, 0},
        {"FS", 0, 0, 0, 0},
        {"2 1", 0, 0, 0, 0},                // a later word overrides
        {"1  2", 0, 0, 0, 0},               // two blanks: the empty word ends the scan
        {"\" fs \"", 0, 0, 0, 0},           // quoted and padded
        {"\"\" fs", 1, 0, 0, 0},            // an empty quoted word ends the scan
        {"   win", 0, 1, 0, 0},             // leading blanks are skipped
        {"window fullscreen", 1, 0, 0, 0},  // words match exactly
        {"win 2", 0, 1, 1, 0},
    };
    for (const word_case &c : cases) {
        SCOPED_TRACE(std::string("words: [") + c.words + "]");
        startup_flags f;
        startup_scan_words(c.words, f);
        EXPECT_EQ(f.setup_mode, c.setup_mode);
        EXPECT_EQ(f.cmdline_windowed, c.windowed);
        EXPECT_EQ(f.output_display_index, c.display);
        EXPECT_EQ(f.cmdline_fgpu, c.fgpu);
    }
}

TEST(startup_words, overlong_words_are_harmless)
{
    startup_flags f;
    startup_scan_words(std::string(5000, 'x') + " fs \"" + std::string(3000, 'q'), f);
    EXPECT_EQ(f.setup_mode, 0);
}

struct size_case {
    std::vector<const char *> lines;
    int width, height, index;
};

TEST(startup_frame_size, the_frame_size_table)
{
    const size_case cases[] = {
        {{}, 640, 480, 0},
        {{"resolution=1024x768", "res_x=1920"}, 1024, 768, 3},
        {{"resolution=800x600"}, 800, 600, 1},
        {{"resolution=1280x720"}, 1280, 720, 2},
        {{"resolution=1920x1080"}, 1920, 1080, 4},
        {{"resolution=4096x2160", "res_x=1920", "res_y=1080"}, 640, 480, 0},
        {{"res_x=4096", "res_y=2160"}, 4096, 2160, 5},
        {{"res_x=1920"}, 1920, 480, 6},
        {{"resolution_x=800", "res_x=1920", "res_y=600"}, 800, 600, 1},
        {{"res_x=1024", "resolution_y=768", "res_y=1"}, 1024, 768, 3},
        {{"res_x=1280", "res_y=720"}, 1280, 720, 2},
    };
    for (const size_case &c : cases) {
        config_clear();
        for (const char *line : c.lines)
            config_add_line(line);
        int32_t w, h, index;
        startup_frame_size(w, h, index);
        EXPECT_EQ(w, c.width) << c.lines.size();
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(index, c.index);
    }

    config_clear();
    config_add_defaults(0, 0);
    int32_t w, h, index;
    startup_frame_size(w, h, index);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_EQ(index, 4);
    config_clear();
}

// The program itself, started in a folder of its own with its own lock
// folder, so it never meets a performer's running instance.
class program_test : public testing::Test {
protected:
    struct result {
        int code;
        std::string out, err;
    };

    // The program run to its own end; the limit only stops a hang.
    result run(const std::string &words, const std::string &program = MORPHOTRACK_EXE)
    {
        return finish(std::system(command(words, program).c_str()));
    }
    // The program run until its log shows `line`, then asked to stop with
    // SIGTERM: however slow the machine, the signal comes after the line.
    // A program that ends first, or never logs it, fails on the missing line.
    result run_until(const std::string &words, const std::string &line, const std::string &program = MORPHOTRACK_EXE)
    {
        const std::string cmd = command(words, program) + " & pid=$!; while ! grep -qF -- '" + line +
                                "' err.txt 2> /dev/null && kill -0 $pid 2> /dev/null; do sleep 0.05; done; "
                                "kill -TERM $pid 2> /dev/null; wait $pid";
        return finish(std::system(cmd.c_str()));
    }
    // In the test's folder (the shell stays there), with its own lock
    // folder, headless; the limit only stops a hang.
    std::string command(const std::string &words, const std::string &program)
    {
        return "cd '" + dir.path().string() + "' || exit 1; XDG_RUNTIME_DIR='" + lock_dir.path().string() +
               "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DISPLAY= WAYLAND_DISPLAY= "
               "timeout --preserve-status -k 10 -s TERM 600 '" +
               program + "' " + words + " > out.txt 2> err.txt";
    }
    // As command, on the display the test runs under (X11), with a limit
    // that kills: a program that waits for a click past it has hung.
    std::string command_on_display(const std::string &words)
    {
        return "cd '" + dir.path().string() + "' || exit 1; XDG_RUNTIME_DIR='" + lock_dir.path().string() +
               "' SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout -s KILL 60 '" MORPHOTRACK_EXE "' " + words +
               " > out.txt 2> err.txt";
    }
    result finish(int status)
    {
        result r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(dir.file("out.txt"));
        r.err = slurp(dir.file("err.txt"));
        return r;
    }
    static std::string slurp(const std::string &path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void install_sample_pack()
    {
        std::filesystem::copy_file(std::string(MORPHOTRACK_EXE).substr(0, std::string(MORPHOTRACK_EXE).rfind('/')) +
                                       "/run/Pallux.dat",
                                   dir.file("Pallux.dat"));
    }

    temp_dir dir;
    temp_dir lock_dir;
};

TEST_F(program_test, without_a_pack_the_fatal_message_is_shown_and_the_exit_is_clean)
{
    result r = run("");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.err.find("FATAL: QUENDA DATAPACK CORRUPTED OR MISSING"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Quenda Morphotrack VJ/Demo Engine 0.8.78.1"), std::string::npos);
}

TEST_F(program_test, a_broken_pack_is_fatal_too)
{
    write_pack(dir.file("Pallux.dat"), {text_member("a.txt", "a")}, pack_fault::bad_checksum);
    result r = run("fs");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.err.find("FATAL: QUENDA DATAPACK CORRUPTED OR MISSING"), std::string::npos) << r.err;
}

// On a display the fatal message is also a box that waits for a click;
// nobody may be there to click (a show under Xvfb, a machine run from
// afar), and a SIGTERM or Ctrl-C must still end the program in order.
// Run under Xvfb by CTest (fatal_box_under_xvfb).
TEST_F(program_test, a_fatal_box_on_a_display_ends_at_sigterm)
{
    const char *display = getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "needs an X server (run through CTest's xvfb test)";
    // The signal comes once the message is logged, just before the box
    // shows, or while it shows: either way the program must end.
    const std::string cmd = command_on_display("fs") +
                            " & pid=$!; while ! grep -qF -- 'DATAPACK CORRUPTED' err.txt 2> /dev/null && "
                            "kill -0 $pid 2> /dev/null; do sleep 0.05; done; kill -TERM $pid 2> /dev/null; wait $pid";
    result r = finish(std::system(cmd.c_str()));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("FATAL: QUENDA DATAPACK CORRUPTED OR MISSING"), std::string::npos) << r.err;
}

TEST_F(program_test, no_words_take_the_setup_road)
{
    // The setup screen runs until it is closed; SIGTERM ends it in order.
    install_sample_pack();
    result r = run_until("", "> gui windowed <");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.err.find("> gui windowed <"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("FATAL"), std::string::npos);
}

TEST_F(program_test, a_second_instance_exits_at_once_and_silently)
{
    // This test process holds the lock, as a running show would.
    setenv("XDG_RUNTIME_DIR", lock_dir.path().c_str(), 1);
    ASSERT_TRUE(plat_instance_acquire("Quenda Morphotrack"));
    result r = run("fs");
    plat_instance_release();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");   // not even the missing-pack message
}

TEST_F(program_test, a_pack_appended_to_the_program_needs_no_side_file)
{
    std::string prog = dir.file("morphotrack-single");
    std::string cmd = std::string("'" MORPHOTRACK_PACK_TOOL "' --out '") + prog + "' --append-to '" MORPHOTRACK_EXE
                      "' '" MORPHOTRACK_SOURCE_DIR "/data/pack' > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    result r = run_until("", "> gui windowed <", prog);
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.err.find("> gui windowed <"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("FATAL"), std::string::npos) << r.err;
}

}  // namespace
