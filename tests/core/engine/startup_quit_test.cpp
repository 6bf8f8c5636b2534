// Ctrl-C while the sample production loads: the program, started headless on
// the full-screen road as a performer starts it, ends in order (whatever it
// loaded freed, no leak for the sanitizer to report) with exit code 0. The
// test waits for the event it needs: a log line that shows the sources
// loading, then the program's end.
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string text_of(const std::string &path)
{
    std::vector<uint8_t> bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST(startup_quit, ctrl_c_while_loading_ends_the_program_cleanly)
{
    temp_dir dir, lock_dir;
    const std::string exe = MORPHOTRACK_EXE;
    std::filesystem::copy_file(exe.substr(0, exe.rfind('/')) + "/run/Pallux.dat", dir.file("Pallux.dat"));
    std::filesystem::create_directory(dir.path() / "dat");
    // The shell starts the program, waits until a source reports that it
    // is loading (or the program has ended on its own), sends SIGINT and
    // waits for the end; "code" holds the program's exit status.
    write_text(dir.file("run.sh"),
               "'" + exe + "' fs > out.txt 2> err.txt & pid=$!\n"
               "until grep -q '< loading' err.txt || ! kill -0 $pid 2> /dev/null; do sleep 0.01; done\n"
               "kill -INT $pid 2> /dev/null\n"
               "wait $pid\n"
               "echo $? > code\n");
    const std::string cmd = "cd '" + dir.path().string() + "' && XDG_RUNTIME_DIR='" + lock_dir.path().string() +
                            "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DISPLAY= WAYLAND_DISPLAY= sh run.sh";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string err = text_of(dir.file("err.txt"));
    ASSERT_NE(err.find("< loading"), std::string::npos) << err;
    EXPECT_EQ(text_of(dir.file("code")), "0\n") << err;
    // The signal came while the first source loaded: the loading stopped
    // there instead of going through every source and posteffect list.
    EXPECT_NE(err.find("> core < quit during loading"), std::string::npos) << err;
    EXPECT_EQ(err.find("FATAL"), std::string::npos) << err;
}

}  // namespace
