// The picliner source: column streaks and row bands that paint a picture.
#include "cut_source_fixture.h"

#include "core/config.h"
#include "core/pack.h"
#include "sources/picture/picliner.h"
#include "support/picture_fixture.h"

#include <algorithm>
#include <vector>

namespace {

// Checks the picliner source by running its handler on small pictures and comparing the frame, the
// parameters or the log with expected values. The fixture resets the handler before each test;
// tests then add pictures, call collect, feed parameter lines and render at chosen times. Streaks
// are judged a whole column at a time by two helpers that read the frame buffer the handler
// paints. The loading test takes its pictures from a pack instead, and the last test calls
// picliner_paint_line directly to check the blend arithmetic byte by byte.
class picliner_test : public cut_source_test {
protected:
    void SetUp() override
    {
        cut_source_test::SetUp();
        reset(picliner_handler);
    }
    picliner_params &p() { return rec<picliner_params>(); }
    // Frame column x holds picture column sx from picture row sy down.
    bool column_shows(int x, const picture &pic, int sx, int sy)
    {
        const uint32_t *src = reinterpret_cast<const uint32_t *>(pic.pixels);
        for (int y = 0; y < y_res; y++) {
            // Rows past the picture's bottom go on from its top: with height 48 and sy 10, frame
            // row 40 expects row 2.
            const int row = (sy + y) % pic.height;
            // The mask leaves out the fourth byte, where streaks sum their coverage instead of
            // copying the picture.
            if ((frame_pixels()[y * x_res + x] & 0xFFFFFF) != (src[row * pic.width + sx] & 0xFFFFFF))
                return false;
        }
        return true;
    }
    bool column_blank(int x)
    {
        // Compares the whole pixel, so a stray coverage byte also counts as painted.
        for (int y = 0; y < y_res; y++)
            if (frame_pixels()[y * x_res + x] != 0)
                return false;
        return true;
    }
};

}  // namespace

TEST_F(picliner_test, the_defaults_uncover_the_picture_column_by_column)
{
    const picture &pic = add_picture(64, 48, pattern);
    collect(picliner_handler, "picliner");
    render(picliner_handler, 0);    // place 100: column 36
    render(picliner_handler, 500);  // travel 32 more: column 4
    for (int x = 0; x < 64; x++) {
        // Nothing clears the frame between the two renders, and the first streak must survive the
        // second.
        if (x == 36 || x == 4) {
            EXPECT_TRUE(column_shows(x, pic, x, 0)) << x;
        } else {
            EXPECT_TRUE(column_blank(x)) << x;
        }
    }
    line(picliner_handler, "dirh,1");
    render(picliner_handler, 0);
    // The direction flag mirrors the place: 63 - 36 = 27.
    EXPECT_TRUE(column_shows(27, pic, 27, 0));
}

TEST_F(picliner_test, wobble_runs_down_a_picture_as_wide_as_the_frame_and_across_others)
{
    // A scales the picture's size less the frame's 64 x 48: width 128 gives (1024 * 64 / 512) / 2
    // = 64, so column 36 reads 36 + 64 = 100.
    struct {
        int w, h;
        int sx, sy;     // source of frame column 36 at t 0 (the sine at 0: A + 0)
    } cases[] = {
        {64, 96, 36, 48},   // A = (1024 * 48 / 512) / 2 = 48 rows down
        {128, 48, 100, 0},  // A = 64 columns across
        {32, 48, 4, 0},     // narrower: A = -32, the source wraps to 36 - 32
    };
    for (const auto &c : cases) {
        // Leaves this case's picture as the only one to collect.
        gfx_cache_clear();
        const picture &pic = add_picture(c.w, c.h, pattern);
        collect(picliner_handler, "picliner");
        reset(picliner_handler);
        for (const char *t : {"keep_bg,0", "v9,1024", "v8,1000"})
            line(picliner_handler, t);
        fill(mix_frame, 0);
        render(picliner_handler, 0);
        EXPECT_TRUE(column_shows(36, pic, c.sx, c.sy)) << c.w << "x" << c.h;
    }
}

TEST_F(picliner_test, bands_above_a_short_picture_are_clipped)
{
    add_picture(64, 32, pattern);
    collect(picliner_handler, "picliner");
    for (const char *t : {"keep_bg,0", "hor,0", "ver,1", "v9,1024", "v8,1000", "v1,4"})
        line(picliner_handler, t);
    fill(mix_frame, 0);
    render(picliner_handler, 0);    // oy -16: the band at row 4 would start 12 rows above the picture
    for (int k = 0; k < 64 * 48; k++)
        ASSERT_EQ(frame_pixels()[k], 0u) << k;
    // Zero periods draw without dividing.
    for (const char *t : {"v2,0", "v3,0", "v8,0", "v9_s,0", "v11,0", "hor,1"})
        line(picliner_handler, t);
    // No expectation follows: the test passes if this render returns.
    render(picliner_handler, 77);
}

TEST_F(picliner_test, photo_tries_the_name_then_the_number)
{
    for (const char *n : {"a", "b", "c"})
        add_picture(4, 4, pattern, n);
    collect(picliner_handler, "picliner");
    {
        log_capture log;
        // The digits are looked up as a name first, which logs the miss, and then taken as an
        // index.
        line(picliner_handler, "photo,2");
        EXPECT_EQ(p().photo, 2);
        EXPECT_TRUE(log.contains("Picliner: image 2 not found"));
    }
    {
        log_capture log;
        line(picliner_handler, "photo,5");
        EXPECT_EQ(p().photo, 2);
        EXPECT_TRUE(log.contains("Picliner: image 5 not found"));
    }
    line(picliner_handler, "photo,a");
    EXPECT_EQ(p().photo, 0);
    // Q steps back from 0 and wraps to the last picture; W steps forward and wraps to 0.
    key('Q');
    send(picliner_handler, msg_input);
    EXPECT_EQ(p().photo, 2);
    key('W');
    send(picliner_handler, msg_input);
    EXPECT_EQ(p().photo, 0);
}

TEST_F(picliner_test, the_list_loads_32_bit_pictures_and_skips_8_bit_ones)
{
    const std::vector<uint8_t> rgba(4 * 4 * 4, 200), grey(16, 9);
    // The list mixes line endings, a blank line and two comment styles; only one.tga may reach the
    // cache.
    pack_fixture pack({text_member("picliner\\list.txt", "# streaks\r\none.tga\n  \ngrey.tga\n;x\nmissing.tga\n"),
                       {"picliner\\one.tga", tga_file(2, 32, 4, 4, rgba)},
                       {"picliner\\grey.tga", tga_file(3, 8, 4, 4, grey)}});
    log_capture log;
    send(picliner_handler, msg_load);
    collect(picliner_handler, "picliner");
    EXPECT_TRUE(log.contains_text("picliner\\grey.tga"));
    EXPECT_TRUE(log.contains("picliner error load picliner\\missing.tga"));
    // Must stop the test on failure, since the next line dereferences the first entry.
    ASSERT_EQ(gfx_cache_count, 1);
    EXPECT_EQ(gfx_cache[0]->owner, "picliner");
    EXPECT_EQ(save(picliner_handler)[16], "photo,picliner\\one.tga");
    pack_close();
    log_capture missing;
    send(picliner_handler, msg_load);
    EXPECT_TRUE(missing.contains("picliner error access picliner\\list.txt"));
}

// A streak blends each picture pixel by its own alpha at the line's level
// and adds (alpha x level) >> 8 to the frame's fourth byte, stopping at 255:
// the frame's alpha sums the coverage of the streaks that crossed it.
TEST_F(picliner_test, a_streak_blends_by_alpha_and_sums_the_coverage_in_the_fourth_byte)
{
    static const uint8_t alphas[8] = {0, 1, 2, 100, 128, 200, 254, 255};
    const picture &pic = add_picture(8, 1, [](int x, int) {
        // At x 7 the term 40 * 7 + 3 is 283: its ninth bit falls into the alpha byte, already 255,
        // and leaves 27 as the colour.
        return (uint32_t)alphas[x] << 24 | (uint32_t)(40 * x + 3) << 16 | (uint32_t)(250 - 30 * x) << 8 | (uint32_t)(x * 31);
    });
    uint32_t *frame = frame_pixels();
    for (int32_t level : {255, 200, 77, 1}) {
        for (int x = 0; x < 9; x++)
            frame[x] = (uint32_t)(x * 29 + 20) << 24 | 0x00806040u;
        // The expected blend needs the pixels as they were before painting overwrites them.
        std::vector<uint32_t> before(frame, frame + 9);
        picliner_paint_line(frame, 0, 0, -1, -1, pic, 0, 0, level);
        for (int x = 0; x < 8; x++) {
            const uint8_t *s = pic.pixels + 4 * x, *d = reinterpret_cast<const uint8_t *>(&before[x]);
            const uint8_t *o = reinterpret_cast<const uint8_t *>(&frame[x]);
            // The shift by 9 keeps k within 0 to 127, so 127 - k is a valid table row too: alpha
            // 128 at level 200 gives 50 and 77.
            const int a = s[3], k = (a * level) >> 9;
            EXPECT_EQ(o[3], std::min(255, d[3] + ((a * level) >> 8))) << "level " << level << " alpha " << a;
            for (int c = 0; c < 3; c++)
                EXPECT_EQ(o[c], (uint8_t)(coltab[k * 256 + s[c]] + coltab[(127 - k) * 256 + d[c]]))
                    << "level " << level << " alpha " << a << " byte " << c;
        }
        EXPECT_EQ(frame[8], before[8]) << "past the picture's edge";
    }
}
