#include "platform/plat_events.h"
#include "platform/plat_system.h"
#include "platform/plat_video.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The X server drops our connection under an open window (xdotool asks it
// to kill the client, as a dying server would cut it): the quit flag goes
// up and the window and video close without waiting on the dead display,
// where Xlib's own answer would have been exit() from the pumping thread.
TEST(plat_display_lost, a_cut_connection_raises_the_quit_flag_and_closing_returns)
{
    const char *driver = getenv("SDL_VIDEODRIVER");
    if (!getenv("DISPLAY") || !driver || std::string(driver) != "x11")
        GTEST_SKIP() << "needs an X server (run through CTest's xvfb test)";
    plat_quit_signals_install();
    ASSERT_TRUE(plat_video_init());
    plat_window *window = plat_window_open("plat display lost test", 64, 48);
    ASSERT_NE(window, nullptr);
    plat_events_pump();
    EXPECT_FALSE(plat_display_lost());
    ASSERT_EQ(std::system("xdotool search --name '^plat display lost test$' windowkill >/dev/null 2>&1"), 0);
    wait_until([] {
        plat_events_pump();
        return plat_quit_signal_seen();
    });
    EXPECT_TRUE(plat_display_lost());
    EXPECT_TRUE(plat_quit_signal_seen());
    plat_window_close(window);
    plat_video_quit();
}

} // namespace
