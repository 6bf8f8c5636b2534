// The picliner source: column streaks and row bands that paint a picture.
#include "cut_source_fixture.h"

#include "core/config.h"
#include "core/pack.h"
#include "sources/picture/picliner.h"
#include "support/picture_fixture.h"

namespace {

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
            const int row = (sy + y) % pic.height;
            if ((frame_pixels()[y * x_res + x] & 0xFFFFFF) != (src[row * pic.width + sx] & 0xFFFFFF))
                return false;
        }
        return true;
    }
    bool column_blank(int x)
    {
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
        if (x == 36 || x == 4) {
            EXPECT_TRUE(column_shows(x, pic, x, 0)) << x;
        } else {
            EXPECT_TRUE(column_blank(x)) << x;
        }
    }
    line(picliner_handler, "dirh,1");
    render(picliner_handler, 0);
    EXPECT_TRUE(column_shows(27, pic, 27, 0));
}

TEST_F(picliner_test, wobble_runs_down_a_picture_as_wide_as_the_frame_and_across_others)
{
    struct {
        int w, h;
        int sx, sy;     // source of frame column 36 at t 0 (the sine at 0: A + 0)
    } cases[] = {
        {64, 96, 36, 48},   // A = (1024 * 48 / 512) / 2 = 48 rows down
        {128, 48, 100, 0},  // A = 64 columns across
        {32, 48, 4, 0},     // narrower: A = -32, the source wraps to 36 - 32
    };
    for (const auto &c : cases) {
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
    render(picliner_handler, 77);
}

TEST_F(picliner_test, photo_tries_the_name_then_the_number)
{
    for (const char *n : {"a", "b", "c"})
        add_picture(4, 4, pattern, n);
    collect(picliner_handler, "picliner");
    {
        log_capture log;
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
    pack_fixture pack({text_member("picliner\\list.txt", "# streaks\r\none.tga\n  \ngrey.tga\n;x\nmissing.tga\n"),
                       {"picliner\\one.tga", tga_file(2, 32, 4, 4, rgba)},
                       {"picliner\\grey.tga", tga_file(3, 8, 4, 4, grey)}});
    log_capture log;
    send(picliner_handler, msg_load);
    collect(picliner_handler, "picliner");
    EXPECT_TRUE(log.contains_text("picliner\\grey.tga"));
    EXPECT_TRUE(log.contains("picliner error load picliner\\missing.tga"));
    ASSERT_EQ(gfx_cache_count, 1);
    EXPECT_EQ(gfx_cache[0]->owner, "picliner");
    EXPECT_EQ(save(picliner_handler)[16], "photo,picliner\\one.tga");
    pack_close();
    log_capture missing;
    send(picliner_handler, msg_load);
    EXPECT_TRUE(missing.contains("picliner error access picliner\\list.txt"));
}
