// Display outputs: the blits on memory surfaces, and the device handling on
// a fake display backend.
#include "core/config.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine/engine_loop.h"
#include "core/engine_settings.h"
#include "core/engine/engine_thread.h"
#include "core/engine/source_registry.h"
#include "mixer/mixer.h"
#include "core/engine/output.h"
#include "gfxlib/gfx_tables.h"
#include "support/rows_part.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Every byte is 0xA5, so a stray write to any of the four shows. test_frame leaves its top byte 0,
// so a copied pixel never equals this.
constexpr uint32_t untouched = 0xA5A5A5A5;

// A frame whose every pixel tells where it came from.
struct test_frame {
    std::vector<uint32_t> pixels;
    // Sets the globals that the blits read, so only one test_frame may be alive at a time. The low
    // byte comes from x, the next from y and the third from their sum: pixel (1, 2) holds 7, 22
    // and 3, or 0x031607.
    test_frame(int32_t w, int32_t h) : pixels((size_t)w * h)
    {
        x_res = w;
        y_res = h;
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++)
                pixels[(size_t)y * w + x] = (uint32_t)((x * 7 % 256) | ((y * 11 % 256) << 8) | ((x + y) % 256) << 16);
        out_frame = pixels.data();
    }
    ~test_frame() { out_frame = nullptr; }
};

// A memory surface with padding at the end of every row, all `untouched`.
struct test_surface {
    // pitch counts bytes and includes the padding: 32 pixels with a pad of 3 give 35 * 4 = 140.
    int32_t width, height, pitch;
    std::vector<uint32_t> pixels;
    test_surface(int32_t w, int32_t h, int32_t pad = 3)
        : width(w), height(h), pitch((w + pad) * 4), pixels((size_t)(w + pad) * h, untouched)
    {
    }
    uint32_t at(int32_t x, int32_t y) const { return pixels[(size_t)y * (pitch / 4) + x]; }
    void blit() { output_blit(pixels.data(), pitch, width, height); }
};

// The documented bilinear sample, written out plainly: weights at 4-bit
// fractions, (sum of neighbour x weight) >> 8 per colour byte.
uint32_t reference_sample(const uint32_t *origin, int32_t stride, int32_t fx, int32_t fy)
{
    // fx and fy are 16.16 fixed point, and the top four fraction bits become the weight: 0x18000
    // is column 1 with wx 8, halfway to column 2.
    int32_t sx = fx >> 16, sy = fy >> 16, wx = (fx >> 12) & 15, wy = (fy >> 12) & 15;
    const uint32_t *p = origin + sy * stride + sx;
    // Reads one column and one row past (sx, sy), so callers must keep the position short of the
    // block's last column and row.
    uint32_t n[4] = {p[0], p[1], p[stride], p[stride + 1]};
    // Each division drops a fraction, so the four weights add up to between 252 and 255. At wx 8
    // and wy 0 they are 127, 127, 0 and 0, and a flat byte of 100 comes out as 25400 >> 8 = 99.
    int32_t w[4] = {255 * (16 - wy) * (16 - wx) / 256, 255 * (16 - wy) * wx / 256, 255 * wy * (16 - wx) / 256,
                    255 * wy * wx / 256};
    // Scaling writes three colour bytes and leaves the fourth as the surface had it, so the
    // expected pixel takes that byte from the fill.
    uint32_t out = untouched & 0xFF000000;
    for (int c = 0; c < 3; c++) {
        int32_t sum = 0;
        for (int k = 0; k < 4; k++)
            sum += (int32_t)((n[k] >> (8 * c)) & 0xFF) * w[k];
        out |= (uint32_t)((sum >> 8) & 0xFF) << (8 * c);
    }
    return out;
}

// Expected rows [row0, row0 + rows) of a surface scaled from a block of
// the frame.
void expect_scaled(const test_surface &s, int32_t row0, int32_t rows, const uint32_t *origin, int32_t src_w,
                   int32_t src_rows)
{
    // Subtracting 2 keeps the right and lower neighbours inside the block. For 16 columns on 40
    // pixels xstep is (14 << 16) / 40 = 22937, so the last pixel samples at 39 * 22937 = 894543,
    // which is column 13, and also reads column 14. The stride passed below is x_res, not src_w,
    // so a cropped block still steps by whole frame rows.
    int32_t xstep = ((src_w - 2) << 16) / s.width, ystep = ((src_rows - 2) << 16) / rows;
    for (int32_t j = 0; j < rows; j++)
        for (int32_t i = 0; i < s.width; i++)
            ASSERT_EQ(s.at(i, row0 + j), reference_sample(origin, x_res, i * xstep, j * ystep))
                << "pixel " << i << "," << row0 + j;
}

// Saves the global settings while the test object is built, before SetUp changes them.
// output_scanline_end is left to the tests, as it depends on the height of their frame.
class output_blit_test : public ::testing::Test {
protected:
    engine_settings_record saved = engine_settings;
    void SetUp() override
    {
        gfx_init_bilinear();
        engine_settings.output_nostretch = 0;
        engine_settings.output_keep_aspect = 0;
        engine_settings.output_crop_left = 0;
        engine_settings.output_scanline_start = 0;
    }
    void TearDown() override { engine_settings = saved; }
};

TEST_F(output_blit_test, same_size_is_an_exact_copy_and_keeps_row_padding)
{
    test_frame f(32, 8);
    // The end row is inclusive: 7 shows rows 0 to 7, the whole frame, so nothing needs scaling.
    engine_settings.output_scanline_end = 7;
    test_surface s(32, 8);
    s.blit();
    for (int32_t y = 0; y < 8; y++) {
        for (int32_t x = 0; x < 32; x++)
            ASSERT_EQ(s.at(x, y), f.pixels[(size_t)y * 32 + x]);
        for (int32_t x = 32; x < 35; x++)
            ASSERT_EQ(s.at(x, y), untouched);
    }
}

TEST_F(output_blit_test, scaling_matches_the_bilinear_reference_and_leaves_the_fourth_byte)
{
    test_frame f(16, 12);
    engine_settings.output_scanline_end = 11;
    test_surface s(40, 30);
    s.blit();
    expect_scaled(s, 0, 30, f.pixels.data(), 16, 12);
    // The top-left pixel is the frame's own, weighted 255/256.
    uint32_t p = f.pixels[0];
    // At (0, 0) both fractions are 0, so the weights are 255, 0, 0 and 0 and no neighbour mixes
    // in.
    EXPECT_EQ(s.at(0, 0) & 0xFF, ((p & 0xFF) * 255) >> 8);
    EXPECT_EQ(s.at(0, 0) >> 24, untouched >> 24);
}

TEST_F(output_blit_test, letterbox_leaves_the_bars_untouched)
{
    test_frame f(16, 9);
    engine_settings.output_scanline_end = 8;
    engine_settings.output_nostretch = 1;
    test_surface s(16, 12);     // 9 rows of picture, a bar of 1 row (12 - 9) >> 1 each side
    s.blit();
    for (int32_t x = 0; x < 16; x++) {
        EXPECT_EQ(s.at(x, 0), untouched);
        EXPECT_EQ(s.at(x, 11), untouched);
    }
    // The bars take rows 0 and 11, which leaves 12 - 2 * 1 = 10 rows for the 9 shown. The picture
    // is stretched by one row, so it goes through the sampler although the widths are equal.
    expect_scaled(s, 1, 10, f.pixels.data(), 16, 9);
}

TEST_F(output_blit_test, scanline_crop_fills_the_whole_height_from_the_shown_rows)
{
    test_frame f(16, 12);
    engine_settings.output_scanline_start = 3;
    engine_settings.output_scanline_end = 8;
    test_surface s(16, 12);
    s.blit();
    // Rows 3 to 8 are 8 - 3 + 1 = 6 rows. The origin moves down three frame rows, and the vertical
    // step is (4 << 16) / 12 = 21845, a third of a row.
    expect_scaled(s, 0, 12, f.pixels.data() + 3 * 16, 16, 6);
}

TEST_F(output_blit_test, keep_aspect_crops_both_sides)
{
    test_frame f(16, 8);
    engine_settings.output_scanline_end = 7;
    engine_settings.output_keep_aspect = 1;
    // The crop is taken from both sides: 16 - 2 * 4 = 8 columns are shown, starting at column 4.
    engine_settings.output_crop_left = 4;
    test_surface s(10, 10);
    s.blit();
    expect_scaled(s, 0, 10, f.pixels.data() + 4, 8, 8);
}

// Settings that the old arithmetic turned into negative steps and crops.
TEST_F(output_blit_test, negative_crop_and_single_scanline_stay_inside_the_frame)
{
    test_frame f(16, 8);
    engine_settings.output_keep_aspect = 1;
    engine_settings.output_crop_left = -6;      // an output wider than the frame's aspect
    engine_settings.output_scanline_end = 7;
    test_surface wide(24, 6);
    wide.blit();
    // A crop of -6 would ask for 28 columns of a 16-column frame; the picture expected is the
    // uncropped one, all 16 from column 0.
    expect_scaled(wide, 0, 6, f.pixels.data(), 16, 8);

    engine_settings.output_keep_aspect = 0;
    engine_settings.output_scanline_start = 7;  // start equal to end: one row shown
    engine_settings.output_scanline_end = 7;
    test_surface one(8, 4);
    one.blit();
    // One shown row leaves no vertical distance to step over, so rows 1 to 3 must repeat row 0.
    for (int32_t y = 1; y < 4; y++)
        for (int32_t x = 0; x < 8; x++)
            ASSERT_EQ(one.at(x, y), one.at(x, 0));
}

TEST_F(output_blit_test, copy_rows_clips_to_a_smaller_surface)
{
    test_frame f(16, 8);
    test_surface s(10, 5);
    // Nothing is scaled: the surface takes the first 10 pixels of the first 5 frame rows. Column
    // 10, checked below, is padding.
    output_copy_rows(s.pixels.data(), s.pitch, s.width, s.height);
    for (int32_t y = 0; y < 5; y++) {
        for (int32_t x = 0; x < 10; x++)
            ASSERT_EQ(s.at(x, y), f.pixels[(size_t)y * 16 + x]);
        ASSERT_EQ(s.at(10, y), untouched);
    }
}

// Each path of the blits (copy, scale, copy of the rows) fills a surface
// alike over the team, over a render part of three and on a part's leader
// alone.
TEST_F(output_blit_test, every_path_fills_alike_outside_and_inside_a_render_part)
{
    test_frame f(48, 36);
    engine_settings.output_scanline_end = 35;
    struct path {
        const char *name;
        int32_t width, height;
        bool copy_rows;
    } paths[] = {{"copy", 48, 36, false}, {"scale", 61, 45, false}, {"copy_rows", 40, 30, true}};
    for (const path &p : paths) {
        // The caller's `run` decides where the drawing happens. Each call uses a fresh surface and
        // returns its padding too, so the comparisons also catch writes past a row.
        auto fill = [&](auto run) {
            test_surface s(p.width, p.height);
            run([&] {
                if (p.copy_rows)
                    output_copy_rows(s.pixels.data(), s.pitch, s.width, s.height);
                else
                    s.blit();
            });
            return s.pixels;
        };
        const std::vector<uint32_t> whole = fill([](auto g) { g(); });
        // Without this check, three surfaces left blank would compare equal and pass.
        EXPECT_NE(whole[0], untouched) << p.name;
        EXPECT_EQ(fill([](auto g) { rows_in_part(3, g); }), whole) << p.name;
        EXPECT_EQ(fill([](auto g) { rows_in_part(1, g); }), whole) << p.name;
    }
}

// ---- devices on a fake backend ----

struct fake_display {
    int displays = 1;
    int open_failures = 0;          // opens that fail before one succeeds; -1 always
    bool update_fails = false;
    std::vector<std::string> opened; // "title WxH"
    int closed = 0;
    // The surface is 4x4 whatever window size was asked for, so a present must go by the surface's
    // size, not the device's.
    uint32_t pixels[4 * 4];
};
// The backend's functions take no context argument, so they share their state through this object.
fake_display fake;

bool fake_init() { return true; }
int fake_count() { return fake.displays; }
bool fake_bounds(int index, plat_rect &r)
{
    if (index >= fake.displays)
        return false;
    r = {index * 1000, 0, 800, 600};
    return true;
}
plat_window *fake_open(const char *title, int32_t, int32_t, int32_t w, int32_t h)
{
    // Recorded before the outcome is decided, so the list holds failed attempts as well.
    fake.opened.push_back(std::string(title) + " " + std::to_string(w) + "x" + std::to_string(h));
    if (fake.open_failures != 0) {
        // A positive count runs down to 0, after which opens succeed; -1 is never changed, so
        // every open fails.
        if (fake.open_failures > 0)
            fake.open_failures--;
        return nullptr;
    }
    return (plat_window *)&fake;
}
bool fake_surface(plat_window *, plat_surface &s)
{
    s = {fake.pixels, 4, 4, 16};
    return true;
}
bool fake_update(plat_window *) { return !fake.update_fails; }
void fake_close(plat_window *) { fake.closed++; }
const output_backend fake_backend = {fake_init, fake_count, fake_bounds, fake_open,
                                     fake_surface, fake_update, fake_close};

class output_device_test : public ::testing::Test {
protected:
    engine_settings_record saved = engine_settings;
    std::vector<uint32_t> frame = std::vector<uint32_t>(16 * 16);
    void SetUp() override
    {
        fake = fake_display{};
        output_set_backend(&fake_backend);
        config_clear();
        x_res = y_res = 16;
        out_frame = frame.data();
        engine_settings.display_primary = display_output;
        engine_settings.display_secondary = display_none;
        engine_settings.output_width = 640;
        engine_settings.output_height = 480;
        engine_settings.gui_windowed = 0;
        // Forgets the time an earlier test left, which could hold back a recreation in this one.
        output_recreate_stamp = -1;
    }
    void TearDown() override
    {
        // Has to come before the backend is taken away: these windows came from fake_open and must
        // be closed through the same backend.
        output_release_list();
        output_set_backend(nullptr);
        engine_settings = saved;
        out_frame = nullptr;
        config_clear();
    }
};

TEST_F(output_device_test, primary_retries_at_800_then_1440x900_and_gives_up)
{
    log_capture log;
    fake.open_failures = -1;
    output_init_displays();
    // The first retry changes only the height, the second both sizes.
    EXPECT_EQ(fake.opened, (std::vector<std::string>{"-=UI=- 640x480", "-=UI=- 640x800", "-=UI=- 1440x900"}));
    EXPECT_TRUE(log.contains("> primary < can't init"));
    EXPECT_EQ(engine_settings.display_primary, display_none);
    EXPECT_EQ(displays_ready, 1);
}

TEST_F(output_device_test, second_attempt_succeeds_at_height_800)
{
    fake.open_failures = 1;
    output_init_displays();
    EXPECT_EQ(fake.opened.back(), "-=UI=- 640x800");
    EXPECT_EQ(engine_settings.display_primary, display_output);
    EXPECT_EQ(output_present(output_device_list.devices[0]), 0);
}

TEST_F(output_device_test, secondary_on_one_display_says_no_dual_head)
{
    log_capture log;
    engine_settings.display_primary = display_none;
    engine_settings.display_secondary = display_output;
    output_init_displays();
    EXPECT_TRUE(log.contains("DISPLAY_SECONDARY: no dual-head graphics card"));
    EXPECT_EQ(engine_settings.display_secondary, display_none);
    EXPECT_TRUE(fake.opened.empty());
}

TEST_F(output_device_test, secondary_output_opens_on_the_second_display)
{
    fake.displays = 2;
    engine_settings.display_primary = display_gui;
    engine_settings.display_secondary = display_output;
    output_init_displays();
    // The GUI window takes the frame's size, x_res by y_res, while the output takes output_width
    // by output_height.
    EXPECT_EQ(fake.opened, (std::vector<std::string>{"-=UI=- 16x16", "Morphotrack Output 640x480"}));
}

TEST_F(output_device_test, failing_present_recreates_at_most_every_250_ms)
{
    log_capture log;
    output_init_displays();
    fake.update_fails = true;
    // A recreation needs more than 250 ms since the last one: 1250 is exactly 250 after 1000 and
    // does nothing, 1251 passes, 1400 comes 149 later, 1502 comes 251 later and 1600 only 98.
    for (int32_t now : {1000, 1100, 1250, 1251, 1400, 1502, 1600})
        output_present_displays(now);
    int recreated = 0;
    for (const std::string &line : log.lines())
        recreated += line == "recreate output";
    EXPECT_EQ(recreated, 3);    // at 1000, 1251 and 1502
    EXPECT_EQ(output_recreate_stamp, 1502);
}

TEST_F(output_device_test, closed_device_fails_to_present)
{
    output_device closed = {nullptr, 640, 480, 32, output_blit};
    EXPECT_EQ(output_present(closed), output_failed);
}

TEST_F(output_device_test, toggle_switches_the_secondary_when_the_gui_is_primary)
{
    fake.displays = 2;
    engine_settings.display_primary = display_gui;
    engine_settings.display_secondary = display_output;
    output_init_displays();
    output_toggle();    // without usesdl and with a full-screen GUI: nothing
    EXPECT_EQ(engine_settings.display_secondary, display_output);
    config_add_line("usesdl");
    output_toggle();
    EXPECT_EQ(engine_settings.display_secondary, display_none);
    output_toggle();
    EXPECT_EQ(engine_settings.display_secondary, display_output);
    EXPECT_EQ(engine_settings.display_primary, display_gui);
}

// The dummy driver hands out 1024x768 surfaces whatever size is asked; the
// present fills that surface without writing past it.
TEST(output_sdl, dummy_driver_surface_of_its_own_size)
{
    const char *old = getenv("SDL_VIDEODRIVER");
    // Copied, because the setenv below may overwrite the string that getenv returned.
    std::string saved = old ? old : "";
    // SDL reads the variable when its video part starts, so a running one has to stop first.
    plat_video_quit();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    engine_settings_record settings = engine_settings;
    gfx_init_bilinear();
    std::vector<uint32_t> frame(64 * 48, 0x00336699);
    x_res = 64;
    y_res = 48;
    out_frame = frame.data();
    engine_settings.output_scanline_start = 0;
    engine_settings.output_scanline_end = 47;
    output_device device = {nullptr, 640, 480, 32, output_blit};
    ASSERT_EQ(output_open(device, true), 0);
    plat_surface s;
    ASSERT_TRUE(plat_window_surface(device.sdl_window, s));
    EXPECT_EQ(output_present(device), 0);
    ASSERT_TRUE(plat_window_surface(device.sdl_window, s));
    EXPECT_EQ(s.width, 1024);
    EXPECT_EQ(s.height, 768);
    // The last pixel of the surface is written: the frame's colour, within
    // the rounding of the bilinear weights.
    uint32_t last = s.pixels[(s.height - 1) * (s.pitch / 4) + s.width - 1];
    // With the weights of reference_sample, which add up to at least 252, the byte 0x99 = 153 can
    // fall to 153 * 252 >> 8 = 150, exactly 3 below.
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR((int)((last >> (8 * c)) & 0xFF), (int)((0x00336699u >> (8 * c)) & 0xFF), 3);
    output_release(device);
    plat_video_quit();
    // A variable that was unset or empty comes back as offscreen, not as unset.
    setenv("SDL_VIDEODRIVER", saved.empty() ? "offscreen" : saved.c_str(), 1);
    engine_settings = settings;
    out_frame = nullptr;
}

}   // namespace
