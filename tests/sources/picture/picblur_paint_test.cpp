// Picblur's paint, pixel by pixel on a 16 x 12 frame: the trail blend of
// 32-bit and 8-bit pictures, the cuts, flash and fire, the widening of a
// small picture and the downscale of a large one.
#include "picblur_fixture.h"

#include "gfxlib/gfx_tables.h"

#include <omp.h>

namespace {

uint32_t mix(int x, int y)
{
    return (uint32_t)(x * 13 + y * 40) << 16 | (uint32_t)(200 - x * 7) << 8 | (uint32_t)(y * 19 + x) | 0x80000000u;
}

// One byte of the trail blend: t + ((s - t) * k >> 8) on a 16-bit word.
uint8_t blend_byte(uint8_t t, uint8_t s, int blur)
{
    uint16_t d = (uint16_t)((int32_t)(s - t) * (254 - 2 * blur));
    return (uint8_t)(t + (d >> 8));
}

uint32_t blend_pixel(uint32_t t, uint32_t s, int blur)
{
    uint32_t r = 0;
    for (int b = 0; b < 32; b += 8)
        r |= (uint32_t)blend_byte((uint8_t)(t >> b), (uint8_t)(s >> b), blur) << b;
    return r;
}

class picblur_paint : public picblur_fixture {
protected:
    void SetUp() override
    {
        picblur_fixture::SetUp();
        pattern(trail(), 7);
        saved.assign(trail(), trail() + (size_t)x_res * y_res);
    }
    // The paint of a frame-size picture with the cut leaving the trail as
    // it is (type 0, level 7, all colours).
    std::vector<uint32_t> saved;
};

TEST_F(picblur_paint, the_32_bit_blend_moves_the_trail_by_the_blur_weight)
{
    add_entry(16, 12, mix);
    for (int blur : {0, 64, 127}) {
        memcpy(trail(), saved.data(), saved.size() * 4);
        p() = fresh();
        p().blur = blur;
        paint();
        for (int i = 0; i < x_res * y_res; i++) {
            uint32_t want = blend_pixel(saved[i], mix(i % x_res, i / x_res), blur);
            ASSERT_EQ(trail()[i], want) << "blur " << blur << " pixel " << i;
            // Cut type 0 at level 7 with every colour on copies the trail.
            ASSERT_EQ(frame_out[i], want);
        }
        if (blur == 127) {
            EXPECT_EQ(std::vector<uint32_t>(trail(), trail() + saved.size()), saved);
        }
    }
}

TEST_F(picblur_paint, the_8_bit_blend_goes_through_the_blend_table_with_blur_flash_one_row_up)
{
    add_entry(16, 12, [](int x, int y) { return (uint32_t)(x * 15 + y); }, gfx_kind_8bit);
    p().blur = 30;
    p().blur_flash = 1;
    paint();
    for (int i = 0; i < x_res * y_res; i++) {
        uint8_t g = (uint8_t)((i % x_res) * 15 + i / x_res);
        const uint8_t *t = reinterpret_cast<const uint8_t *>(&saved[i]);
        uint32_t want = (uint32_t)g << 24;
        for (int c = 0; c < 3; c++)
            want |= (uint32_t)(uint8_t)(T(30, t[c]) + T(1 + 127 - 30, g)) << (8 * c);
        ASSERT_EQ(trail()[i], want) << i;
    }
}

TEST_F(picblur_paint, cuts_flash_and_colour_flags)
{
    add_entry(16, 12, mix);
    p().blur = 127;     // the trail stays the pattern
    struct row {
        int type, level;
        uint8_t red, green, blue, flash;
        uint32_t (*want)(uint32_t t);
    } rows[] = {
        {0, 7, 1, 1, 1, 0, [](uint32_t t) { return t; }},
        {0, 0, 1, 0, 1, 0, [](uint32_t t) { return (t | 0x7F7F7Fu) & 0xFFFF00FFu; }},
        {1, 2, 1, 1, 0, 0, [](uint32_t t) { return t & 0xE0E000u; }},
        {2, 3, 1, 1, 1, 0, [](uint32_t t) {
             return (t & 255) + ((t >> 8) & 255) + ((t >> 16) & 255) > 3 * 96 + 1 ? 0xFFFFFFFFu : 0u;
         }},
        {0, 7, 1, 1, 1, 1, [](uint32_t t) { return t ^ 0xFFFFFFu; }},
        {5, 7, 1, 1, 1, 0, nullptr},
    };
    for (const row &r : rows) {
        memcpy(trail(), saved.data(), saved.size() * 4);
        p().color_cut_type = r.type;
        p().color_cut = r.level;
        p().red = r.red;
        p().green = r.green;
        p().blue = r.blue;
        p().flash = r.flash;
        paint();
        for (int i = 0; i < x_res * y_res; i++)
            ASSERT_EQ(out(i % x_res, i / x_res), r.want ? r.want(saved[i]) : 0u) << "type " << r.type << " " << i;
        if (r.flash) {
            EXPECT_EQ(trail()[0], saved[0] ^ 0xFFFFFFu);
        }
    }
}

// Fire's bytes in `trail` from the trail before, `saved`: each colour byte
// the sum of quarters of the four below it as they were; the edges, the
// fourth bytes and the last three rows as they were.
void expect_fire(const std::vector<uint32_t> &saved, const uint32_t *trail)
{
    auto byte = [&](const uint32_t *f, int x, int y, int c) {
        return (int)reinterpret_cast<const uint8_t *>(&f[y * x_res + x])[c];
    };
    for (int y = 0; y < y_res; y++)
        for (int x = 0; x < x_res; x++)
            for (int c = 0; c < 4; c++) {
                const bool lit = y + 3 < y_res && x >= 1 && x + 1 < x_res && c < 3;
                const int want = lit ? (byte(saved.data(), x, y + 1, c) >> 2) + (byte(saved.data(), x - 1, y + 2, c) >> 2) +
                                           (byte(saved.data(), x + 1, y + 2, c) >> 2) + (byte(saved.data(), x, y + 3, c) >> 2)
                                     : byte(saved.data(), x, y, c);
                ASSERT_EQ(byte(trail, x, y, c), want) << x << "," << y << " byte " << c;
            }
}

TEST_F(picblur_paint, fire_lifts_each_pixel_from_the_four_below_it_before_the_blend)
{
    add_entry(16, 12, mix);
    p().blur = 127;
    p().fire = 1;
    paint();
    expect_fire(saved, trail());
}

TEST_F(picblur_paint, a_small_picture_is_widened_to_the_frame_between_black_bands)
{
    // 4 x 2 on 16 x 12: 8 rows high, two cleared rows above and below.
    auto colour = [](int x, int y) {
        return (uint32_t)(x * 40 + 7) | (uint32_t)(y * 100 + x * 3) << 8 | (uint32_t)(x * 30 + y * 50) << 16;
    };
    add_entry(4, 2, colour);
    p().blur = 0;
    memset(trail(), 0, saved.size() * 4);
    paint();
    const picture &w = picblur_work[0];
    EXPECT_EQ(w.width, 16);
    EXPECT_EQ(w.height, 12);
    const uint32_t *wp = reinterpret_cast<const uint32_t *>(w.pixels);
    for (int x = 0; x < 16; x++) {
        EXPECT_EQ(wp[x], 0u);
        EXPECT_EQ(wp[11 * 16 + x], 0u);
    }
    // Every drawn row samples source row 0 (the step is 0 for a 2-row
    // picture); column k samples at k * (2 / 16) of a pixel.
    const int64_t sx = ((4LL << 16) - 131072) / 16;
    for (int row = 2; row < 10; row++)
        for (int k = 0; k < 16; k++) {
            int64_t xpos = k * sx;
            const auto &wt = gfx_bilinear[0][(xpos >> 12) & 15];
            int c = (int)(xpos >> 16);
            for (int b = 0; b < 24; b += 8) {
                auto at = [&](int x, int y) { return (int)((colour(x, y) >> b) & 255); };
                int want = (at(c, 0) * wt[0] + at(c + 1, 0) * wt[1] + at(c, 1) * wt[2] + at(c + 1, 1) * wt[3]) >> 8;
                ASSERT_EQ((wp[row * 16 + k] >> b) & 255, (uint32_t)want) << row << "," << k << " byte " << b / 8;
            }
        }
    // The frame shows it: blur 0 takes 254/256 of each byte.
    EXPECT_EQ(out(3, 5), blend_pixel(0, wp[5 * 16 + 3], 0));
    EXPECT_EQ(out(3, 0), 0u);
}

TEST_F(picblur_paint, a_large_picture_is_downscaled_at_scale_0_and_shown_1_to_1_at_255)
{
    // 32 x 24 on 16 x 12.
    add_entry(32, 24, mix);
    p().blur = 0;
    p().scale = 0;
    memset(trail(), 0, saved.size() * 4);
    paint();
    const picture &w = picblur_work[0];
    ASSERT_EQ(w.width, 16);
    ASSERT_EQ(w.height, 12);
    EXPECT_EQ(scale_wid[0], 16);
    EXPECT_EQ(scale_hei[0], 12);
    const int64_t cx = (31LL << 16) / 32, cy = (23LL << 16) / 24;
    for (int j = 0; j < 12; j++)
        for (int i = 0; i < 16; i++) {
            int c0 = (int)((2 * i * cx) >> 16), c1 = (int)(((2 * i + 1) * cx) >> 16);
            int r0 = (int)((2 * j * cy) >> 16), r1 = (int)(((2 * j + 1) * cy) >> 16);
            for (int b = 0; b < 24; b += 8) {
                uint32_t sum = ((mix(c0, r0) >> b) & 255) + ((mix(c1, r0) >> b) & 255) + ((mix(c0, r1) >> b) & 255) +
                               ((mix(c1, r1) >> b) & 255);
                ASSERT_EQ((reinterpret_cast<const uint32_t *>(w.pixels)[j * 16 + i] >> b) & 255, sum >> 2);
            }
        }
    // 255: the picture itself, panned by the position over its excess.
    p().scale = 255;
    p().pos_x = 0.5f;
    p().pos_y = 1.0f;
    memset(trail(), 0, saved.size() * 4);
    paint();
    EXPECT_EQ(scale_wid[0], 32);
    EXPECT_EQ(out(0, 0), blend_pixel(0, mix(8, 12), 0));
    EXPECT_EQ(out(15, 11), blend_pixel(0, mix(23, 23), 0));
}

TEST_F(picblur_paint, no_entries_clear_the_frame_and_a_failed_on_demand_load_shows_the_error_lines)
{
    paint();
    EXPECT_EQ(frame_out[0], 0u);
    run_dir_fixture run;
    int32_t i = add_entry(16, 12, mix);
    picblur_entry &e = picblur_entries[i];
    gfx_picture_release(&e.pic);
    e.pic.kind = gfx_kind_32bit;
    e.pic.width = 16;
    e.pic.height = 12;
    e.on_demand = 1;
    snprintf(e.path, sizeof e.path, "pictures\\gone.jpg");
    log_capture log;
    p() = fresh();
    paint();
    EXPECT_TRUE(log.contains("picblur: load error pictures\\gone.jpg"));
    EXPECT_EQ(p().load_failed, 1);
    EXPECT_NE(out(0, 0), 0u);   // the line starts in the corner
    EXPECT_EQ(out(15, 0), 0u);
}

TEST_F(picblur_paint, four_channels_painting_at_once_match_one_after_another)
{
    add_entry(32, 24, mix);
    add_entry(5, 3, [](int x, int y) { return (uint32_t)(x * 50 + y * 9) * 0x010101u; });
    expect_four_channels_agree(
        picblur_handler,
        [&](uint8_t *b, int k) {
            picblur_params &q = *reinterpret_cast<picblur_params *>(b);
            q = fresh((uint8_t)k);
            q.pic = k & 1;
            q.scale = k * 60;
            q.fire = (uint8_t)(k == 2);
        },
        3);
}

// A frame large enough that the scaling, widening, blend and cut loops
// split their rows over the team, or over a render part.
class picblur_paint_large : public picblur_fixture {
public:
    picblur_paint_large()
    {
        width = 320;
        height = 240;
    }
};

// Large enough that fire goes a band of rows per thread of a team of four:
// each band's last rows still read the rows below it as they were.
TEST_F(picblur_paint_large, fire_in_bands_reads_the_rows_below_as_they_were)
{
    add_entry(320, 240, mix);
    pattern(trail(), 7);
    const std::vector<uint32_t> saved(trail(), trail() + (size_t)x_res * y_res);
    p().blur = 127;
    p().fire = 1;
    const int before = omp_get_max_threads();
    omp_set_num_threads(4);
    paint();
    omp_set_num_threads(before);
    expect_fire(saved, trail());
}

TEST_F(picblur_paint_large, four_channels_with_split_rows_match_one_after_another)
{
    add_entry(480, 360, mix);
    add_entry(200, 150, mix);
    add_entry(150, 100, [](int x, int y) { return (uint32_t)(x * 3 + y * 5); }, gfx_kind_8bit, "grey.tga");
    expect_four_channels_agree(
        picblur_handler,
        [&](uint8_t *b, int k) {
            picblur_params &q = *reinterpret_cast<picblur_params *>(b);
            q = fresh((uint8_t)k);
            q.pic = k % 3;
            q.scale = 70 + k * 40;
            q.blur = 20 * k;
            q.color_cut_type = k % 3;
            q.color_cut = 3;
            q.flash = (uint8_t)(k >= 2);
        },
        2);
}

}  // namespace
