// What a person sees of the setup screen: under Xvfb, a screenshot of the
// setup window against a golden picture. Runs only inside the X server
// CTest starts for it (SDL_VIDEODRIVER=x11); elsewhere it is skipped.
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine/input.h"
#include "core/pack.h"
#include "core/engine/setup_screen.h"
#include "gui/gui_item.h"
#include "gui/gui_setup_screen.h"
#include "gui/gui_text.h"
#include "platform/plat_system.h"
#include "support/golden.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

inline constexpr int screen_w = 960, screen_h = 304, step = 4;

int screenshot_turns;
std::string screenshot_path;
bool screenshot_taken;

// The loop's clock: from the fortieth turn on a shot of the screen is
// taken every turn until two shots in a row agree and show something (the
// window is mapped and painted, however slowly the machine went); then
// Return ends the loop. The turn limit only ends a hang.
uint32_t screenshot_clock()
{
    static std::vector<uint8_t> previous;
    screenshot_turns++;
    if (screenshot_turns == 1)
        previous.clear();
    if (screenshot_turns >= 40 && !screenshot_taken &&
        std::system(("import -window root -depth 8 rgb:" + screenshot_path).c_str()) == 0) {
        std::vector<uint8_t> shot = read_file(screenshot_path);
        bool lit = std::any_of(shot.begin(), shot.end(), [](uint8_t b) { return b != 0; });
        screenshot_taken = lit && shot == previous;
        previous = std::move(shot);
        if (screenshot_taken)
            key_queue_push({1, 0x1C, 0, vk_return});
    }
    if (screenshot_turns > 100000)
        engine_state_request(engine_quitting);
    return (uint32_t)(5000 + screenshot_turns * 5);
}

bool no_spawn(const std::string &, const std::vector<std::string> &)
{
    return true;
}

TEST(setup_screenshot, matches_the_golden_picture)
{
    const char *driver = getenv("SDL_VIDEODRIVER");
    if (!getenv("DISPLAY") || !driver || std::string(driver) != "x11")
        GTEST_SKIP() << "needs an X server (run through CTest's xvfb test)";
    run_dir_fixture run;
    temp_dir lock_dir;
    setenv("XDG_RUNTIME_DIR", lock_dir.path().c_str(), 1);
    std::string exe = MORPHOTRACK_EXE;
    std::filesystem::copy_file(exe.substr(0, exe.rfind('/')) + "/run/Pallux.dat", run.path() / "Pallux.dat");
    ASSERT_EQ(pack_open("", "Pallux.dat"), 0);
    screenshot_path = (run.path() / "screen.rgb").string();
    auto saved_clock = engine_clock_source;
    auto saved_spawner = setup_spawner;
    engine_clock_source = screenshot_clock;
    setup_spawner = no_spawn;
    int32_t saved_w = x_res, saved_h = y_res;
    x_res = 1920;
    y_res = 1080;
    engine_state_restart();
    setup_fullscreen = 1;
    setup_display = 0;

    engine_run_setup_gui();

    engine_clock_source = saved_clock;
    setup_spawner = saved_spawner;
    x_res = saved_w;
    y_res = saved_h;
    engine_state_restart();
    gui_panel_release(&setup_main_panel);
    gui_items_reset();
    gui_text_reset();
    pack_close();

    ASSERT_TRUE(screenshot_taken);
    std::vector<uint8_t> rgb = read_file(screenshot_path);
    ASSERT_EQ(rgb.size(), (size_t)screen_w * screen_h * 3);
    // Every fourth pixel of every fourth row; the credit line's place is
    // left out, as it shows only at Christmas.
    std::vector<uint32_t> sampled;
    for (int y = 0; y < screen_h; y += step)
        for (int x = 0; x < screen_w; x += step) {
            const uint8_t *p = &rgb[((size_t)y * screen_w + (size_t)x) * 3];
            bool credit = y >= 8 && y < 16 && x >= 128 && x < 128 + 44 * 8;
            sampled.push_back(credit ? 0 : (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]);
        }
    EXPECT_EQ(golden_compare("core", "setup_screen.ppm", sampled.data(), screen_w / step, screen_h / step, 4),
              "");
}

}   // namespace
