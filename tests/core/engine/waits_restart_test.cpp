// The program's choice of OpenMP waits, seen from outside as a performer
// starts it: libgomp shows the waits it took (OMP_DISPLAY_ENV=verbose, once
// each time the program image starts). With neither OMP_WAIT_POLICY nor
// GOMP_SPINCOUNT set the waits are passive (no spin), chosen in the one
// start where the environment has an entry to lend and in a second start
// where it has none; a user's own setting is kept as it is. The test waits
// for a log line of the loading and ends the program with Ctrl-C.
#include "program_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct waits_case {
    const char *name;
    const char *setting;  // how the user starts it, before the program's path
    const char *spin;     // libgomp's spin count in the program's last start
    int starts;           // times the program image started
};

class waits_restart : public testing::TestWithParam<waits_case> {};

int count_of(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

TEST_P(waits_restart, the_running_program_has_the_expected_waits)
{
    const waits_case &c = GetParam();
    program_run program;
    ASSERT_EQ(program.run("env -u OMP_WAIT_POLICY -u GOMP_SPINCOUNT " + std::string(c.setting) +
                          " OMP_DISPLAY_ENV=verbose '" + program.exe +
                          "' fs > out.txt 2> err.txt & pid=$!\n"
                          "until grep -q '< loading' err.txt || ! kill -0 $pid 2> /dev/null; do sleep 0.01; done\n"
                          "kill -INT $pid 2> /dev/null\n"
                          "wait $pid\n"
                          "echo $? > code\n"),
              0);
    const std::string err = program.text("err.txt");
    ASSERT_NE(err.find("< loading"), std::string::npos) << err;
    EXPECT_EQ(count_of(err, "OPENMP DISPLAY ENVIRONMENT BEGIN"), c.starts) << err;
    const size_t spin = err.rfind("GOMP_SPINCOUNT = '");
    ASSERT_NE(spin, std::string::npos) << err;
    EXPECT_EQ(err.substr(spin, err.find('\n', spin) - spin), "GOMP_SPINCOUNT = '" + std::string(c.spin) + "'");
    EXPECT_EQ(program.text("code"), "0\n") << err;
    EXPECT_EQ(err.find("could not restart"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    settings, waits_restart,
    testing::Values(waits_case{"nothing_set", "_=/bin/morphotrack", "0", 1},
                    waits_case{"nothing_to_lend", "-u _ -u OLDPWD -u SHLVL", "0", 2},
                    waits_case{"policy_set", "OMP_WAIT_POLICY=active", "30000000000", 1},
                    waits_case{"spin_count_set", "GOMP_SPINCOUNT=1000", "1000", 1}),
    [](const testing::TestParamInfo<waits_case> &info) { return std::string(info.param.name); });

}  // namespace
