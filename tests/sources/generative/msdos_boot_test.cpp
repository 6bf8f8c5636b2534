// The ms-dos source booting our BIOS and demo disk from a data folder:
// the banner appears within a few frames at the default budget, a key the
// engine hands over is echoed, "gfx" switches to graphics and back, and
// "exit" halts the PC.
#include "tests/sources/generative/msdos_fixture.h"

#include "core/disk.h"
#include "core/source.h"
#include "sources/generative/generative_sources.h"
#include "sources/generative/msdos.h"
#include "sources/generative/msdos_host.h"
#include "sources/picture/source_panel.h"
#include "support/frame_size.h"
#include "support/test_fixtures.h"

#include <string>
#include <thread>

using namespace msdos_test;

namespace {

// One channel frame of the source at this budget.
void render(std::vector<uint32_t> &pixels, int32_t budget)
{
    source_ctx ctx;
    void *f = pixels.data();
    ctx.frame = &f;
    ctx.params = &budget;
    msdos_handler(msg_render, &ctx);
}

std::vector<uint8_t> read_bytes(const char *path)
{
    std::string bytes;
    disk_read_file(path, bytes);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

class msdos_boot : public ::testing::Test {
protected:
    void SetUp() override
    {
        run.write_data("bios_new", read_bytes(MORPHOTRACK_BIOS_IMAGE));
        run.write_data("hd2.img", read_bytes(MORPHOTRACK_DEMO_DISK));
        msdos_power_on();
        msdos_screen = {};
        keyboard_clear();
        source_ctx ctx;
        msdos_handler(msg_load, &ctx);
        msdos_handler(msg_reset, &ctx);
    }
    void TearDown() override { msdos_close_drives(); }
    void frame()
    {
        pixels.resize((size_t)x_res * y_res);
        render(pixels, 32768);
    }
    std::string row(int r) const
    {
        std::string text;
        for (int c = 0; c < 80; c++)
            text += (char)msdos_mem[0xB8000 + 2 * (r * 80 + c)];
        return text;
    }
    // Renders frames until `ready` holds; at most `limit` frames.
    template <class F> bool frames_until(F ready, int limit = 200)
    {
        for (int i = 0; i < limit; i++) {
            if (ready())
                return true;
            frame();
        }
        return ready();
    }
    void type(uint8_t ch)
    {
        ASSERT_TRUE(frames_until([] { return msdos_keyboard.pending == 0; }));
        msdos_key_give(ch, 0);
    }
    frame_size_guard size{64, 56};
    std::vector<uint32_t> pixels = std::vector<uint32_t>(64 * 56);
    run_dir_fixture run;
};

}  // namespace

TEST_F(msdos_boot, the_demo_shows_its_banner_echoes_keys_and_exits)
{
    EXPECT_EQ(msdos_keyboard.capture, 1) << "selecting the source hands it the keys";
    ASSERT_TRUE(frames_until([&] { return row(0).rfind("MORPHOTRACK PC", 0) == 0; }, 20)) << row(0);
    ASSERT_TRUE(frames_until([&] { return row(2).rfind("C> ", 0) == 0; }));
    type('e');
    ASSERT_TRUE(frames_until([&] { return row(2).rfind("C> e", 0) == 0; })) << row(2);
    for (uint8_t ch : {'\b', 'g', 'f', 'x', '\r'})
        type(ch);
    // Monochrome, then colour on a key, then text again on another.
    ASSERT_TRUE(frames_until([&] { return msdos_screen.graphics_active == 1; }));
    EXPECT_EQ(msdos_gfx_width, 640);
    EXPECT_EQ(msdos_gfx_height, 200);
    EXPECT_EQ(msdos_mem[0x4AC], 0);
    type(' ');
    ASSERT_TRUE(frames_until([&] { return msdos_mem[0x4AC] == 1 && msdos_screen.graphics_active == 1; }));
    type(' ');
    ASSERT_TRUE(frames_until([&] { return msdos_screen.graphics_active == 0; }));
    ASSERT_TRUE(frames_until([&] { return row(0).rfind("C> ", 0) == 0; })) << row(0);
    for (uint8_t ch : {'e', 'x', 'i', 't', '\r'})
        type(ch);
    ASSERT_TRUE(frames_until([&] { return row(1).rfind("Bye", 0) == 0; })) << row(1);
    // Halted: the machine runs no more.
    uint64_t count = msdos_instructions;
    frame();
    EXPECT_EQ(msdos_instructions, count);
}

// Two channels showing the source render the one machine from two threads:
// the runs and paints take turns, and every instruction is counted once.
TEST_F(msdos_boot, two_workers_rendering_at_once_share_the_machine)
{
    constexpr int frames = 20;
    uint64_t start = msdos_instructions;
    auto worker = [] {
        std::vector<uint32_t> own(64 * 56);
        for (int i = 0; i < frames; i++)
            render(own, 1000);
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_EQ(msdos_instructions - start, 2u * frames * 1001);
}

// "gfx" draws an arrow cursor by XOR where INT 33h puts the mouse. On a
// frame exactly as large as the picture the mouse is in picture pixels.
TEST_F(msdos_boot, gfx_draws_a_mouse_cursor_that_follows_the_mouse)
{
    frame_size_guard picture_size{640, 200};
    msdos_mouse_set(0, 0, false);
    ASSERT_TRUE(frames_until([&] { return row(2).rfind("C> ", 0) == 0; }));
    for (uint8_t ch : {'g', 'f', 'x', '\r'})
        type(ch);
    // Monochrome stripes (bytes 0x33, 0xCC) at B000:0000, one bit a pixel;
    // row y at (y / 4) x 80 + (y AND 3) x 0x2000. The tip's row holds one
    // pixel, the next row two.
    const uint32_t mono = 0xB0000;
    ASSERT_TRUE(frames_until([&] { return msdos_screen.graphics_active == 1 && msdos_mem[mono] == (0x33 ^ 0x80); }));
    EXPECT_EQ(msdos_mem[mono + 0x2000], 0x33 ^ 0xC0);
    EXPECT_EQ(msdos_mem[mono + 1], 0xCC) << "nothing right of the arrow";
    // Moved to (100, 50): (50 / 4) x 80 + 2 x 0x2000 + 100 / 8, bit 7 - 4;
    // the old place gets its stripes back.
    const uint32_t moved = mono + 12 * 80 + 2 * 0x2000 + 12;
    msdos_mouse_set(100, 50, false);
    ASSERT_TRUE(frames_until([&] { return msdos_mem[moved] == (0x33 ^ 0x08); }));
    EXPECT_EQ(msdos_mem[mono], 0x33);
    EXPECT_EQ(msdos_mem[mono + 0x2000], 0x33);
    // Colour bands (bytes 0xE4, 0x1B) at B800:0000, pixels in pairs; row y
    // at (y / 4) x 80 + ((y / 2) AND 1) x 0x2000, so rows 4m and 4m + 1
    // share their bytes and the arrow takes every second row and pair:
    // row 50 (bank 1) holds the tip's pair, row 52 (bank 0) two pairs.
    type(' ');
    const uint32_t colour = 0xB8000 + 12 * 80 + 12;
    ASSERT_TRUE(frames_until([&] { return msdos_mem[0x4AC] == 1 && msdos_mem[colour + 0x2000] == (0xE4 ^ 0x0C); }));
    EXPECT_EQ(msdos_mem[colour + 80], 0xE4 ^ 0x0F);
    EXPECT_EQ(msdos_mem[colour], 0xE4) << "rows 48 and 49 lie above the tip";
    type(' ');
    ASSERT_TRUE(frames_until([&] { return msdos_screen.graphics_active == 0; }));
}

TEST_F(msdos_boot, the_panels_and_the_reset_button)
{
    source_ctx ctx;
    msdos_handler(msg_build_panels, &ctx);
    EXPECT_NE(ctx.panel_a, nullptr);
    EXPECT_NE(ctx.panel_b, nullptr);
    ASSERT_TRUE(frames_until([&] { return row(2).rfind("C> ", 0) == 0; }));
    msdos_screen.graphics_active = 1;
    msdos_reboot();
    EXPECT_EQ(msdos_screen.graphics_active, 0);
    EXPECT_EQ(msdos_screen.cursor_row, 0);
    ASSERT_TRUE(frames_until([&] { return row(0).rfind("MORPHOTRACK PC", 0) == 0; }, 20));
    source_panel_release_both(msdos_panels);
    // msg_deactivate gives the keys back to the engine.
    msdos_handler(msg_deactivate, &ctx);
    EXPECT_EQ(msdos_keyboard.capture, 0);
}
