// What a person sees: under Xvfb, a screenshot of the full-screen output
// equals out_frame. Runs only inside the X server CTest starts for it
// (SDL_VIDEODRIVER=x11); elsewhere it is skipped.
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine/engine_loop.h"
#include "core/engine_settings.h"
#include "core/engine/engine_thread.h"
#include "core/engine/source_registry.h"
#include "mixer/mixer.h"
#include "core/engine/output.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(output_screen, screenshot_equals_out_frame)
{
    const char *driver = getenv("SDL_VIDEODRIVER");
    if (!getenv("DISPLAY") || !driver || std::string(driver) != "x11")
        GTEST_SKIP() << "needs an X server (run through CTest's xvfb test)";
    const int32_t w = 320, h = 240;     // the Xvfb screen's size
    engine_settings_record saved = engine_settings;
    std::vector<uint32_t> frame((size_t)w * h);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            frame[(size_t)y * w + x] = (uint32_t)(((x * 3) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | ((x ^ y) & 0xFF));
    x_res = w;
    y_res = h;
    out_frame = frame.data();
    engine_settings.output_scanline_start = 0;
    engine_settings.output_scanline_end = h - 1;
    output_device device = {nullptr, w, h, 32, output_blit};
    ASSERT_EQ(output_open(device, true), 0);
    // The window maps and settles in its own time: present and take shots
    // until one shows the frame (or the wait gives up on a hang).
    temp_dir dir;
    const std::string shot = dir.file("screen.rgb");
    auto differing = [&] {
        std::vector<uint8_t> rgb = read_file(shot);
        if (rgb.size() != (size_t)w * h * 3)
            return -1;
        int wrong = 0;
        for (size_t i = 0; i < frame.size(); i++) {
            uint32_t p = frame[i];
            if (rgb[3 * i] != ((p >> 16) & 0xFF) || rgb[3 * i + 1] != ((p >> 8) & 0xFF) || rgb[3 * i + 2] != (p & 0xFF))
                wrong++;
        }
        return wrong;
    };
    int wrong = -1;
    wait_until(
        [&] {
            if (output_present(device) != 0)
                return false;
            if (std::system(("import -window root -depth 8 rgb:" + shot).c_str()) != 0)
                return false;
            wrong = differing();
            return wrong == 0;
        },
        50);
    EXPECT_EQ(wrong, 0) << "pixels that differ from out_frame";
    output_release(device);
    plat_video_quit();
    out_frame = nullptr;
    engine_settings = saved;
}

}   // namespace
