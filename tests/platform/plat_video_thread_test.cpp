// The check on SDL video's one-thread rule, and the real program under
// Xvfb with a shim that records the thread of every SDL video call.
#include "platform/plat_video_thread.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

TEST(plat_video_thread, a_second_thread_is_caught_until_the_holder_lets_go)
{
    int32_t faults = plat_video_thread_faults();
    plat_video_thread_note("holder");
    std::thread([] { plat_video_thread_note("intruder"); }).join();
    EXPECT_EQ(plat_video_thread_faults(), faults + 1);
    plat_video_let_go();
    std::thread([] {
        plat_video_thread_note("next holder");
        plat_video_let_go();
    }).join();
    plat_video_thread_note("holder again");
    plat_video_let_go();
    EXPECT_EQ(plat_video_thread_faults(), faults + 1);
    std::vector<plat_video_call> calls = plat_video_calls_recent();
    ASSERT_GE(calls.size(), 4u);
    const plat_video_call *last = &calls[calls.size() - 4];
    EXPECT_STREQ(last[0].call, "holder");
    EXPECT_STREQ(last[1].call, "intruder");
    EXPECT_NE(last[0].thread, last[1].thread);
    EXPECT_EQ(last[0].thread, last[3].thread);
}

#ifdef MORPHOTRACK_SDL_SHIM
// The full-screen road with its loading box, as a person starts it: every
// SDL video call comes from one thread at a time.
TEST(sdl_video_threads, one_thread_at_a_time_in_the_real_program)
{
    const char *driver = getenv("SDL_VIDEODRIVER");
    if (!getenv("DISPLAY") || !driver || std::string(driver) != "x11")
        GTEST_SKIP() << "needs an X server (run through CTest's xvfb test)";
    std::string exe = MORPHOTRACK_EXE;
    std::string run_dir = exe.substr(0, exe.rfind('/')) + "/run";
    temp_dir scratch;
    std::string report = scratch.file("report.txt"), log = scratch.file("stderr.txt");
    // Its own lock folder, so another test's run cannot make it a silent
    // second instance; ASan is told the shim comes first on purpose.
    std::string command = "cd '" + run_dir + "' && XDG_RUNTIME_DIR='" + scratch.path().string() +
                          "' MORPHOTRACK_TURNS=30 SDL_AUDIODRIVER=dummy SDL_THREAD_SHIM_REPORT='" + report +
                          "' ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 timeout -k 10 600 env LD_PRELOAD='"
                          MORPHOTRACK_SDL_SHIM "' ./morphotrack fs 2> '" + log + "'";
    int status = std::system(command.c_str());
    std::vector<uint8_t> log_bytes = read_file(log);
    std::string log_text(log_bytes.begin(), log_bytes.end());
    EXPECT_EQ(status, 0) << log_text;
    std::vector<uint8_t> bytes = read_file(report);
    std::string text(bytes.begin(), bytes.end());
    ASSERT_FALSE(text.empty()) << log_text;
    EXPECT_NE(text.find("overlaps 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("interleavings 0\n"), std::string::npos) << text;
    // The loading box ran on a thread of its own.
    EXPECT_EQ(text.find("threads 1\n"), std::string::npos) << text;
    EXPECT_EQ(log_text.find("holds video"), std::string::npos) << log_text;
}
#endif

} // namespace
