// The windowed GUI surface and the system mouse.
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine/engine_loop.h"
#include "core/engine_settings.h"
#include "core/engine/engine_thread.h"
#include "core/engine/source_registry.h"
#include "mixer/mixer.h"
#include "core/engine/gui_surface.h"
#include "core/engine/input.h"
#include "core/engine/output.h"
#include "gui/gui.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(gui_surface_test, starts_black_at_the_frame_size_top_row_first)
{
    ASSERT_TRUE(plat_video_init());
    x_res = 32;
    y_res = 24;
    plat_window *window = plat_window_open("gui test", 32, 24);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(gui_surface_init(window));
    EXPECT_EQ(gui_width, 32);
    EXPECT_EQ(gui_height, 24);
    ASSERT_EQ(gui_surface.pixels.size(), 32u * 24u);
    for (uint32_t p : gui_surface.pixels)
        ASSERT_EQ(p, 0u);

    // Each pixel holds its row number, so a vertical flip would show: row 23 starts at index 736
    // and must still hold 23 after the present, with 0 at index 0.
    std::vector<uint32_t> frame(32 * 24);
    for (size_t i = 0; i < frame.size(); i++)
        frame[i] = (uint32_t)(i / 32);     // the row number
    out_frame = frame.data();
    EXPECT_TRUE(gui_surface_present());
    EXPECT_EQ(gui_surface.pixels[0], 0u);
    EXPECT_EQ(gui_surface.pixels[23 * 32], 23u);
    gui_surface_release();
    // The frame is still set and the window still open here, so the refusal comes from the
    // released surface alone.
    EXPECT_FALSE(gui_surface_present());
    plat_window_close(window);
    // The frame is a local vector, so clearing the pointer keeps later tests from reading freed
    // pixels.
    out_frame = nullptr;
}

TEST(gui_surface_test, no_window_no_surface)
{
    EXPECT_FALSE(gui_surface_init(nullptr));
    EXPECT_EQ(gui_surface.ready, 0);
}

TEST(system_mouse_test, switched_off_it_centres_the_pointer)
{
    // Non-zero values in all fields prove that the open call writes them itself: 320, 240 is the
    // middle of a 640x480 area, and closing leaves the pointer there.
    mouse_state = {5, 6, 7, 1, 1, 1};
    system_mouse_open();
    EXPECT_EQ(mouse_state.x, 320);
    EXPECT_EQ(mouse_state.y, 240);
    EXPECT_EQ(mouse_state.wheel, 0);
    EXPECT_EQ(mouse_state.left + mouse_state.right + mouse_state.middle, 0);
    system_mouse_close();
    EXPECT_EQ(mouse_state.x, 320);
}

}   // namespace
