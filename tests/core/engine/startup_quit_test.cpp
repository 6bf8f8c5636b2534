// Ctrl-C while the sample production loads: the program, started headless on
// the full-screen road as a performer starts it, ends in order (whatever it
// loaded freed, no leak for the sanitizer to report) with exit code 0. The
// test waits for the event it needs: a log line that shows the sources
// loading, then the program's end.
#include "program_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(startup_quit, ctrl_c_while_loading_ends_the_program_cleanly)
{
    program_run program;
    // The shell starts the program, waits until a source reports that it
    // is loading (or the program has ended on its own), sends SIGINT and
    // waits for the end; "code" holds the program's exit status.
    ASSERT_EQ(program.run("'" + program.exe + "' fs > out.txt 2> err.txt & pid=$!\n"
                          "until grep -q '< loading' err.txt || ! kill -0 $pid 2> /dev/null; do sleep 0.01; done\n"
                          "kill -INT $pid 2> /dev/null\n"
                          "wait $pid\n"
                          "echo $? > code\n"),
              0);
    const std::string err = program.text("err.txt");
    ASSERT_NE(err.find("< loading"), std::string::npos) << err;
    EXPECT_EQ(program.text("code"), "0\n") << err;
    // The signal came while the first source loaded: the loading stopped
    // there instead of going through every source and posteffect list.
    EXPECT_NE(err.find("> core < quit during loading"), std::string::npos) << err;
    EXPECT_EQ(err.find("FATAL"), std::string::npos) << err;
}

}  // namespace
