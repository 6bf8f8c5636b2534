/*
 * Checks the loading screen from its picture arithmetic up to its thread. Most tests hand a splash
 * and a mask to loader_prepare, which takes the pictures over, then draw with loader_compose and
 * read the result from loader_box. Others start the screen from a pack and follow its counters and
 * flags until loading_screen_stop. The box and those flags are global, so each test has to release
 * the box or stop the screen before the next one begins.
 */
#include "core/engine/loading_screen.h"

#include "core/config.h"
#include "core/pack_writer.h"
#include "gfxlib/gfx_load.h"
#include "platform/plat_system.h"
#include "platform/plat_video.h"
#include "platform/plat_video_thread.h"
#include "support/picture_fixture.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int W = loader_width, H = loader_height;

std::vector<uint8_t> uniform(int bpp, uint8_t v)
{
    return std::vector<uint8_t>((size_t)W * H * (size_t)bpp, v);
}

// Pictures as the loader would hand them over.
void make_pictures(picture *splash, picture *mask, const std::vector<uint8_t> &splash_px,
                   const std::vector<uint8_t> &mask_px)
{
    // Allocated anew for each call because loader_prepare takes the splash away from its caller.
    // The pixel vectors must match the allocated sizes, four bytes and one byte per pixel, as the
    // copies use the vectors' own lengths.
    gfx_picture_alloc32(splash, W, H);
    gfx_picture_alloc8(mask, W, H);
    memcpy(splash->pixels, splash_px.data(), splash_px.size());
    memcpy(mask->pixels, mask_px.data(), mask_px.size());
}

// Reads one colour byte by screen position. The box stores three bytes per pixel with the bottom
// row first, so screen row 0 is its last row. The box must exist, as the index is not checked.
uint8_t box_at(int screen_x, int screen_y, int ch)
{
    std::span<const uint8_t> box = loader_box();
    return box[((size_t)(H - 1 - screen_y) * W + (size_t)screen_x) * 3 + (size_t)ch];
}

// A failed ASSERT returns from the test at once; the destructor still releases the box then.
struct box_guard {
    ~box_guard() { loader_release(); }
};

TEST(loading_screen, composes_splash_log_lines_and_loading_text_by_the_sums_rules)
{
    box_guard guard;
    picture splash{}, mask{};
    make_pictures(&splash, &mask, uniform(4, 100), uniform(1, 0));
    ASSERT_TRUE(loader_prepare(&splash, &mask));
    EXPECT_EQ(splash.pixels, nullptr);      // taken over
    const std::vector<std::string> lines = {"||||||||||"};
    // The text gains a character every 100 ms, so 150 ms shows the first one.
    loader_compose(lines, 150);             // one character of the loading text
    // Black background plus the splash; a log pixel folds (100 + 255 -> 156),
    // the loading text low in the box saturates (100 + 128).
    int plain = 0, log_pixels = 0, text_pixels = 0, other = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            uint8_t v = box_at(x, y, 0);
            ASSERT_TRUE(box_at(x, y, 1) == v && box_at(x, y, 2) == v);
            if (v == 100)
                plain++;
            else if (v == 156 && y >= 7 && y < 12)
                log_pixels++;
            else if (v == 228 && y >= 214 && y < 219 && x >= 165 && x < 170)
                text_pixels++;
            else
                other++;
        }
    EXPECT_EQ(other, 0);
    EXPECT_EQ(log_pixels, 10 * 5);      // ten bars of five rows
    EXPECT_GT(text_pixels, 5);          // the "L"
}

// Where the mask is 255 the splash is added a second time, slightly scaled down to 199. The sum
// 399 folds to 511 - 399 = 112. Line H - 65 is the last above the strip and keeps the plain 200.
TEST(loading_screen, the_lowest_64_lines_take_the_splash_again_through_the_mask)
{
    box_guard guard;
    picture splash{}, mask{};
    make_pictures(&splash, &mask, uniform(4, 200), uniform(1, 255));
    ASSERT_TRUE(loader_prepare(&splash, &mask));
    loader_compose({}, 0);
    EXPECT_EQ(box_at(10, 0, 0), 200);
    EXPECT_EQ(box_at(10, H - 65, 0), 200);
    EXPECT_EQ(box_at(10, H - 64, 0), 112);     // fold(199 + 200)
    EXPECT_EQ(box_at(10, H - 1, 2), 112);
}

TEST(loading_screen, the_loading_text_grows_and_starts_again)
{
    box_guard guard;
    // A black splash and a zero mask leave the box empty apart from the text, so every non-zero
    // pixel in these rows belongs to it.
    auto text_pixels = [](uint32_t ms) {
        picture splash{}, mask{};
        make_pictures(&splash, &mask, uniform(4, 0), uniform(1, 0));
        EXPECT_TRUE(loader_prepare(&splash, &mask));
        loader_compose({}, ms);
        int n = 0;
        for (int y = 210; y < 225; y++)
            for (int x = 0; x < W; x++)
                n += box_at(x, y, 0) != 0;
        return n;
    };
    EXPECT_EQ(text_pixels(99), 0);
    int one = text_pixels(100);
    EXPECT_GT(one, 0);
    EXPECT_GT(text_pixels(1800), one);
    // The text has 18 characters at 1800 ms, and at 1900 ms the count starts again from none. So
    // 2000 ms is 100 ms into the second round and must match the single character.
    EXPECT_EQ(text_pixels(1900), 0);
    EXPECT_EQ(text_pixels(2000), one);
}

// Writes a box as a top-down RGB PNG for a person to look at.
void write_box_png(const std::string &path)
{
    std::vector<uint8_t> rgb((size_t)W * H * 3);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            for (int ch = 0; ch < 3; ch++)
                rgb[((size_t)y * W + (size_t)x) * 3 + (size_t)ch] = box_at(x, y, 2 - ch);
    write_file(path, png_file(W, H, 3, rgb));
}

TEST(loading_screen, the_box_matches_its_golden_picture)
{
    box_guard guard;
    picture splash{}, mask{};
    std::vector<uint8_t> mask_px((size_t)W * H);
    // A ramp from 0 at the left edge to 255 at the right, so the picture covers the full range of
    // mask values.
    for (size_t i = 0; i < mask_px.size(); i++)
        mask_px[i] = (uint8_t)(i % W * 255 / (W - 1));
    std::vector<uint8_t> splash_px((size_t)W * H * 4);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            uint8_t *p = &splash_px[((size_t)y * W + (size_t)x) * 4];
            p[0] = (uint8_t)(x * 2 / 3);
            p[1] = (uint8_t)y;
            p[2] = 60;
        }
    make_pictures(&splash, &mask, splash_px, mask_px);
    ASSERT_TRUE(loader_prepare(&splash, &mask));
    std::vector<std::string> lines;
    for (int i = 0; i < 40; i++)
        lines.push_back("line " + std::to_string(39 - i) + " of the log, newest first");
    loader_compose(lines, 950);

    const std::string golden = std::string(MORPHOTRACK_SOURCE_DIR) + "/tests/core/golden/loading_box.png";
    // With this variable set, the picture is written first and then compared with itself, so such
    // a run proves nothing about the drawing; the new file has to be looked at.
    if (getenv("MORPHOTRACK_UPDATE_GOLDEN"))
        write_box_png(golden);
    std::vector<uint8_t> bytes = read_file(golden);
    int w = 0, h = 0, c = 0;
    // Asks for three channels whatever the file holds, so the comparison below can count on three
    // bytes per pixel.
    uint8_t *want = stbi_load_from_memory(bytes.data(), (int)bytes.size(), &w, &h, &c, 3);
    ASSERT_NE(want, nullptr) << golden;
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, H);
    // Differences are counted rather than asserted one by one, so a changed picture gives one
    // message and a file to compare.
    int differ = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            for (int ch = 0; ch < 3; ch++)
                differ += want[((size_t)y * W + (size_t)x) * 3 + (size_t)ch] != box_at(x, y, 2 - ch);
    stbi_image_free(want);
    if (differ) {
        temp_dir keep;
        std::string actual = testing::TempDir() + "loading_box_actual.png";
        write_box_png(actual);
        ADD_FAILURE() << differ << " bytes differ from " << golden << "; this run's box: " << actual;
    }
}

TEST(loading_screen, pictures_missing_or_of_the_wrong_size_or_kind_leave_the_box_out)
{
    struct bad {
        const char *name;
        int splash_w, splash_bpp, mask_w, mask_bpp;
    } cases[] = {
        {"splash too small", 100, 4, W, 1},
        {"mask too small", W, 4, W - 1, 1},
        {"splash 8-bit", W, 1, W, 1},
        {"mask 32-bit", W, 4, W, 4},
        {"no splash", 0, 4, W, 1},
    };
    for (const bad &c : cases) {
        picture splash{}, mask{};
        // A width of 0 leaves the splash without pixels, which stands for a picture that did not
        // load.
        if (c.splash_w) {
            c.splash_bpp == 4 ? gfx_picture_alloc32(&splash, c.splash_w, H) : gfx_picture_alloc8(&splash, c.splash_w, H);
        }
        c.mask_bpp == 4 ? gfx_picture_alloc32(&mask, c.mask_w, H) : gfx_picture_alloc8(&mask, c.mask_w, H);
        log_capture log;
        EXPECT_FALSE(loader_prepare(&splash, &mask)) << c.name;
        EXPECT_TRUE(log.contains_text("no loading screen")) << c.name;
        // A refused splash is taken from the caller too, so there is nothing left to free after a
        // failure.
        EXPECT_EQ(splash.pixels, nullptr) << c.name;
        EXPECT_TRUE(loader_box().empty()) << c.name;
    }
}

// Each step of priority adds 25 ms, up to 20 steps: 4 gives 100, and both 20 and 99 give 500. A
// missing line counts as 1, while negative numbers and text count as 0.
TEST(loading_screen, frame_delay_follows_loader_priority)
{
    struct row {
        const char *line;
        int32_t delay;
    } rows[] = {{nullptr, 25}, {"loader_priority=0", 0}, {"loader_priority=-3", 0},
                {"loader_priority=abc", 0}, {"loader_priority=4", 100}, {"loader_priority=20", 500},
                {"loader_priority=99", 500}};
    for (const row &r : rows) {
        config_clear();
        if (r.line)
            config_add_line(r.line);
        EXPECT_EQ(loader_frame_delay(), r.delay) << (r.line ? r.line : "absent");
    }
    config_clear();
}

// The width is a parameter so that a test can pack a splash of the wrong size; the mask always
// fits.
std::vector<pack_member> splash_members(int splash_w)
{
    return {{loader_splash_name, tga_file(2, 32, splash_w, H, pattern_pixels(splash_w, H, 4))},
            {loader_mask_name, tga_file(3, 8, W, H, pattern_pixels(W, H, 1))}};
}

TEST(loading_screen, runs_on_its_own_thread_until_the_stop_handshake_joins_it)
{
    pack_fixture pack(splash_members(W));
    ASSERT_TRUE(pack.opened());
    config_clear();
    // Priority 0 means no delay between frames, so the three frames awaited below come quickly.
    config_add_line("loader_priority=0");
    // SDL is up before the box's thread exists, as the engine thread has it.
    ASSERT_TRUE(plat_sdl_init(false));
    int32_t faults = plat_video_thread_faults();
    loading_screen_start();
    ASSERT_EQ(loader_running, 1);
    EXPECT_FALSE(loader_box().empty());
    // A thread that gives up early also ends the wait, and the checks after it then report the
    // failure.
    wait_until([] { return loader_frame_count >= 3 || loader_stopped; });
    EXPECT_GE(loader_frame_count, 3u);
    EXPECT_EQ(loader_stopped, 0);
    loading_screen_redraw_background();
    loading_screen_stop();
    EXPECT_EQ(loader_stop, 1);
    EXPECT_EQ(loader_stopped, 1);
    EXPECT_EQ(loader_running, 0);
    EXPECT_TRUE(loader_box().empty());      // released only after the join
    // A counter that stands still for 30 ms shows that no thread is drawing any more.
    uint32_t frames = loader_frame_count;
    plat_sleep_ms(30);
    EXPECT_EQ(loader_frame_count, frames);
    loading_screen_stop();                  // a second stop does nothing
    // Video is this thread's again: the box's thread let go with its window.
    plat_video_quit();
    EXPECT_EQ(plat_video_thread_faults(), faults);
    config_clear();
}

// Without SDL started beforehand the box's thread starts nothing itself.
TEST(loading_screen, no_video_no_window)
{
    pack_fixture pack(splash_members(W));
    log_capture log;
    loading_screen_start();
    // The stop waits for the thread to finish, so its message is in the log before the check reads
    // it.
    loading_screen_stop();
    EXPECT_TRUE(log.contains_text("no video window - no loading screen"));
    EXPECT_EQ(plat_video_thread_faults(), 0);
}

TEST(loading_screen, bad_pictures_start_no_thread_and_the_stop_goes_straight_past)
{
    // Half the width makes the preparation fail, so there is no thread to join and the stop must
    // not wait for one.
    pack_fixture pack(splash_members(W / 2));
    log_capture log;
    loading_screen_start();
    EXPECT_EQ(loader_running, 0);
    EXPECT_TRUE(log.contains_text("no loading screen"));
    loading_screen_stop();
    EXPECT_EQ(loader_running, 0);
}

}  // namespace

namespace {

TEST(loading_screen, the_production_pictures_make_a_box)
{
    std::vector<pack_member> members;
    std::string error;
    ASSERT_TRUE(pack_collect_dir(MORPHOTRACK_GUIDATA_DIR, members, error)) << error;
    // The pack has to stay open while both pictures are loaded from it by name. Real artwork of
    // another size or pixel format would fail here.
    pack_fixture pack(members);
    picture splash{}, mask{};
    ASSERT_EQ(gfx_picture_load_unscaled(loader_splash_name, &splash), 0);
    ASSERT_EQ(gfx_picture_load_unscaled(loader_mask_name, &mask), 0);
    EXPECT_TRUE(loader_prepare(&splash, &mask));
    loader_release();
}

}  // namespace
