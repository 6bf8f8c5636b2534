// The sample production: its timeline script and presets played through
// the record list, and the program playing the whole show headless.
#include "show_fixture.h"

#include "core/pack.h"
#include "core/text.h"
#include "show/audio.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

class sample_show : public silent_show_test {
protected:
};

TEST_F(sample_show, presets_fire_at_the_times_of_the_timeline_script_and_the_show_ends)
{
    pack_fixture pack(members_of_dir(MORPHOTRACK_SOURCE_DIR "/data/pack"));
    config_add_defaults(0, 0);
    timeline_init();
    ASSERT_GE(timeline_count, 5);
    timeline_start();

    // Every preset names itself in the log when it is inserted.
    std::vector<std::pair<int32_t, std::string>> fired;
    int32_t end_time = -1;
    size_t seen = 0;
    for (int32_t t = 0; t <= 150000 && end_time < 0; t += 20) {
        run_due(t);
        for (; seen < log.lines().size(); seen++)
            if (log.lines()[seen].rfind("fenwater > ", 0) == 0)
                fired.emplace_back(t, log.lines()[seen].substr(11));
        if (engine_state == engine_quitting)
            end_time = t;
    }
    ASSERT_EQ(fired.size(), (size_t)timeline_count);
    for (int32_t i = 0; i < timeline_count; i++) {
        const timeline_entry &e = timeline_entries[i];
        EXPECT_EQ(fired[i].second + ".crs", e.preset);
        EXPECT_GE(fired[i].first, e.time);
        EXPECT_LT(fired[i].first, e.time + 20);
    }
    // "end" half a second after the 48th bar at 94 bpm.
    EXPECT_GE(end_time, 48 * 4 * 60000 / 94 + 500);
    EXPECT_LT(end_time, 48 * 4 * 60000 / 94 + 540);
    EXPECT_FALSE(log.contains_text("can't insert"));
    EXPECT_FALSE(log.contains_text("can't find source"));
}

std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The README's run command, headless: the whole show (about two minutes)
// plays to "end" and the program exits 0.
TEST(sample_show_program, plays_to_the_end_and_exits_0)
{
    temp_dir dir, lock_dir;
    std::string exe = MORPHOTRACK_EXE;
    std::filesystem::copy_file(exe.substr(0, exe.rfind('/')) + "/run/Pallux.dat", dir.file("Pallux.dat"));
    std::filesystem::create_directory(dir.path() / "dat");
    std::string cmd = "cd '" + dir.path().string() + "' && XDG_RUNTIME_DIR='" + lock_dir.path().string() +
                      "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DISPLAY= WAYLAND_DISPLAY= "
                      "timeout -k 10 1200 '" + exe + "' fs > out.txt 2> err.txt";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string err = slurp(dir.file("err.txt"));
    // The presets in the order of the timeline script.
    size_t at = 0;
    for (const char *name : {"intro", "contour", "pulse", "relief", "drive", "tiles", "fold", "echo", "mirror", "tint",
                             "peak", "closeup", "veil", "finale"}) {
        at = err.find(std::string("fenwater > ") + name, at);
        ASSERT_NE(at, std::string::npos) << name << "\n" << err;
    }
    EXPECT_NE(err.find("> core < average fps"), std::string::npos) << err;
    EXPECT_EQ(err.find("error init sound file"), std::string::npos) << err;
}

// The production as the run command plays it from the build's run folder
// (the pack beside the data folder with its combos, clips and GIFs): the
// log of its start-up and first turns holds no error and nothing missing.
TEST(sample_show_program, starts_without_an_error_or_a_missing_file)
{
    temp_dir scratch;
    std::string exe = MORPHOTRACK_EXE;
    std::string run_dir = exe.substr(0, exe.rfind('/')) + "/run";
    std::string log = scratch.file("err.txt");
    std::string cmd = "cd '" + run_dir + "' && XDG_RUNTIME_DIR='" + scratch.path().string() +
                      "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DISPLAY= WAYLAND_DISPLAY= "
                      "MORPHOTRACK_TURNS=40 ./morphotrack fs > /dev/null 2> '" + log + "'";
    int status = std::system(cmd.c_str());
    std::string err = slurp(log);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    ASSERT_NE(err.find("> core < turn limit 40 reached"), std::string::npos) << err;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        std::string lower = text_lower(line);
        EXPECT_EQ(lower.find("error"), std::string::npos) << line;
        EXPECT_EQ(lower.find("not found"), std::string::npos) << line;
    }
}

}  // namespace
