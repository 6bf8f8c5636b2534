// The program's choice of OpenMP waits, seen from outside as a performer
// starts it: with neither OMP_WAIT_POLICY nor GOMP_SPINCOUNT set it starts
// itself again with passive waits (the same process, its environment then
// holds the policy); a user's own setting is kept as it is and nothing is
// added. The test waits for a log line of the loading, reads the running
// program's environment, and ends it with Ctrl-C.
#include "program_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct waits_case {
    const char *name;
    const char *setting;   // what the user sets before starting, "" for nothing
    const char *expected;  // the wait lines of the running program's environment
};

class waits_restart : public testing::TestWithParam<waits_case> {};

TEST_P(waits_restart, the_running_program_has_the_expected_waits)
{
    const waits_case &c = GetParam();
    program_run program;
    // The environment of the running program, once it is loading, keeps
    // only its wait lines (sorted), in waits.txt; "code" is its exit status.
    ASSERT_EQ(program.run("env -u OMP_WAIT_POLICY -u GOMP_SPINCOUNT " + std::string(c.setting) + " '" + program.exe +
                          "' fs > out.txt 2> err.txt & pid=$!\n"
                          "until grep -q '< loading' err.txt || ! kill -0 $pid 2> /dev/null; do sleep 0.01; done\n"
                          "tr '\\0' '\\n' < /proc/$pid/environ | grep -E '^(OMP_WAIT_POLICY|GOMP_SPINCOUNT)=' | sort "
                          "| tr '\\n' ' ' > waits.txt\n"
                          "kill -INT $pid 2> /dev/null\n"
                          "wait $pid\n"
                          "echo $? > code\n"),
              0);
    const std::string err = program.text("err.txt");
    ASSERT_NE(err.find("< loading"), std::string::npos) << err;
    EXPECT_EQ(program.text("waits.txt"), c.expected) << err;
    EXPECT_EQ(program.text("code"), "0\n") << err;
    EXPECT_EQ(err.find("could not restart"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(settings, waits_restart,
                         testing::Values(waits_case{"nothing_set", "", "OMP_WAIT_POLICY=passive "},
                                         waits_case{"policy_set", "OMP_WAIT_POLICY=active", "OMP_WAIT_POLICY=active "},
                                         waits_case{"spin_count_set", "GOMP_SPINCOUNT=1000", "GOMP_SPINCOUNT=1000 "}),
                         [](const testing::TestParamInfo<waits_case> &info) { return std::string(info.param.name); });

}  // namespace
