// Scene overlays: the envelope, the overlay step, the renders on a small
// frame, the picture parameter and the additive blit against a plain loop.
#include "mixer_fixture.h"

#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/effects/fx_blit.h"
#include "mixer/effects/fx_scene.h"
#include "mixer/effects/mixer_effects.h"
#include "show/audio.h"
#include "support/isa_levels.h"
#include "support/picture_fixture.h"
#include "support/rows_part.h"

#include <deque>

namespace {

constexpr int flash_row = 5;

class fx_overlay_test : public mixer_fixture {
protected:
    void SetUp() override
    {
        mixer_fixture::SetUp();
        // The tests start and end rows in the engine's own table, so it is copied here. A row
        // without a name ends it, and its named rows must fit the eight of saved.
        for (int i = 0; fx_scene_overlay_type[i].name; i++)
            saved[i] = fx_scene_overlay_type[i];
    }
    void TearDown() override
    {
        for (int i = 0; fx_scene_overlay_type[i].name; i++)
            fx_scene_overlay_type[i] = saved[i];
        frame_pool[pool_overlay_pic] = frame_pool[pool_overlay_pic2] = nullptr;
        memset(audio_spectrum, 0, sizeof audio_spectrum);
        // The cache goes first because a test registers a picture from pics in it; releasing the
        // pictures earlier would leave the cache pointing at a freed one.
        gfx_cache_clear();
        for (picture &p : pics)
            gfx_picture_release(&p);
        mixer_fixture::TearDown();
    }

    // Starts a row as the start command does.
    static fx_scene_overlay_row &start(int row, int32_t at, int32_t attack, int32_t hold, int32_t release,
                                       int32_t lo, int32_t hi, int32_t param = 0)
    {
        // The table row itself is returned, so a test can watch a step end it or clear its restart
        // flag.
        fx_scene_overlay_row &r = fx_scene_overlay_type[row];
        r.active = 1;
        r.attack = attack;
        r.hold = hold;
        r.release = release;
        r.total = attack + hold + release;
        r.start_percent = lo;
        r.peak_percent = hi;
        r.restart_pending = 1;
        r.start = at;
        r.param = param;
        return r;
    }
    // One overlay step at show time t over a black output frame; the first
    // pixel's blue byte.
    static int step_on_black(int32_t t)
    {
        engine_time = t;
        // Flash adds to what is there, so without the clear a second step would show the sum of
        // both.
        frame_clear(out_frame);
        mixer_effects_default.overlays();
        return (int)(pixel(out_frame) & 255);
    }
    picture *solid(int w, int h, uint32_t value)
    {
        // A deque keeps the addresses of earlier pictures valid as more are added, which the frame
        // pool slots and the cache depend on.
        picture &p = pics.emplace_back();
        gfx_picture_alloc32(&p, w, h);
        std::fill_n(reinterpret_cast<uint32_t *>(p.pixels), (size_t)w * h, value);
        return &p;
    }

    fx_scene_overlay_row saved[8];
    std::deque<picture> pics;
};

// Flash adds m = L x 255 / 2047 onto black, so the blue byte shows the level.
int m_of(int32_t level)
{
    // 2047 is the full level and gives 255; 1023 gives 260865 / 2047 = 127, rounded down.
    return level * 255 / 2047;
}

TEST_F(fx_overlay_test, the_envelope_of_500_1000_500_at_0_to_100_percent)
{
    // Halfway up the attack the level is 2047 * 250 / 500 = 1023, rounded down. The release takes
    // such a rounded share off the peak, so halfway down it is 2047 - 1023 = 1024, and at 1999 it
    // is 2047 - 2042 = 5. That last level adds 5 * 255 / 2047 = 0 to the pixel, though the row is
    // still active.
    const std::pair<int32_t, int32_t> levels[] = {{0, 0},       {250, 1023}, {499, 2042}, {500, 2047},
                                                  {1500, 2047}, {1750, 1024}, {1999, 5}};
    fx_scene_overlay_row &row = start(flash_row, 10000, 500, 1000, 500, 0, 100);
    for (auto [t, level] : levels) {
        EXPECT_EQ(fx_overlay_level(row, 10000 + t), level) << t;
        EXPECT_EQ(step_on_black(10000 + t), m_of(level)) << t;
        EXPECT_EQ(row.active, 1) << t;
    }
    EXPECT_EQ(step_on_black(12000), 0);     // t equals the total: nothing, and the row ends
    EXPECT_EQ(row.active, 0);
}

TEST_F(fx_overlay_test, a_start_above_the_peak_dips)
{
    // The peak of 20 percent is 2047 * 20 / 100 = 409, so half of the way is (2047 - 409) / 2 =
    // 819. With no hold, time 100 already begins the release, which climbs back towards the start
    // level.
    fx_scene_overlay_row &row = start(flash_row, 0, 100, 0, 100, 100, 20);
    EXPECT_EQ(fx_overlay_level(row, 0), 2047);
    EXPECT_EQ(fx_overlay_level(row, 50), 2047 - 819);
    EXPECT_EQ(fx_overlay_level(row, 100), 409);
    EXPECT_EQ(fx_overlay_level(row, 150), 409 + 819);
}

TEST_F(fx_overlay_test, an_event_in_the_past_starts_advanced_or_ends_unseen)
{
    fx_scene_overlay_row &row = start(flash_row, 1000, 1000, 0, 0, 0, 100);
    EXPECT_EQ(step_on_black(1500), m_of(1023));
    start(flash_row, 1000, 100, 100, 100, 0, 100);
    EXPECT_EQ(step_on_black(5000), 0);
    EXPECT_EQ(row.active, 0);
}

TEST_F(fx_overlay_test, a_start_in_the_future_waits_and_phases_of_0_are_skipped)
{
    // The first step clears the pending restart and marks the row as shown even though its start
    // lies ahead, and draws nothing. At 2000 the attack of 0 takes no time, so the hold gives the
    // full level at once.
    fx_scene_overlay_row &row = start(flash_row, 2000, 0, 100, 0, 0, 100);
    EXPECT_EQ(step_on_black(1000), 0);
    EXPECT_EQ(row.active, 1);
    EXPECT_EQ(row.shown, 1);
    EXPECT_EQ(row.restart_pending, 0);
    EXPECT_EQ(step_on_black(2000), 255);
}

TEST_F(fx_overlay_test, fade_darkens_and_clears_the_fourth_byte)
{
    std::fill_n(static_cast<uint32_t *>(out_frame), x_res * y_res, 0xFF804020u);
    // The level is a brightness here, not an amount of darkening: 2047 scales by 255 / 256, so
    // 0x80 becomes 127, and level 0 gives black.
    fx_scene_overlay_fade(static_cast<uint32_t *>(out_frame), nullptr, 2047, 0);
    EXPECT_EQ(pixel(out_frame, 5), (uint32_t)((0x80 * 255 >> 8) << 16 | (0x40 * 255 >> 8) << 8 | (0x20 * 255 >> 8)));
    fx_scene_overlay_fade(static_cast<uint32_t *>(out_frame), nullptr, 0, 0);
    EXPECT_EQ(pixel(out_frame, 5), 0u);
}

TEST_F(fx_overlay_test, rgb_split_moves_one_channel_each_way_and_mirrors_the_freed_ends)
{
    auto *f = static_cast<uint32_t *>(out_frame);
    for (int y = 0; y < y_res; y++)
        for (int x = 0; x < x_res; x++)
            f[y * x_res + x] = (uint32_t)(x * 0x010101);
    // Level 17 gives s = 2. Mode 0: blue left, red right.
    fx_scene_overlay_rgb_split(f, nullptr, 17, 0);
    // The ends come out as if filled in place, from the inside outwards: blue 6 takes the 7 of its
    // neighbour, then blue 7 takes that same 7 back. Red does the same at the left end with its 0.
    const int blue[8] = {2, 3, 4, 5, 6, 7, 7, 7}, red[8] = {0, 0, 0, 1, 2, 3, 4, 5};
    for (int x = 0; x < 8; x++) {
        EXPECT_EQ((int)(f[x] & 255), blue[x]) << x;
        EXPECT_EQ((int)(f[x] >> 8 & 255), x) << x;
        EXPECT_EQ((int)(f[x] >> 16 & 255), red[x]) << x;
    }
    EXPECT_EQ(fx_scene_overlay_rgb_split_param("rnd"), 32);
    EXPECT_EQ(fx_scene_overlay_rgb_split_param("2"), 2);
    std::vector<uint32_t> before(f, f + x_res * y_res);
    fx_scene_overlay_rgb_split(f, nullptr, 0, 32);
    EXPECT_EQ(std::vector<uint32_t>(f, f + x_res * y_res), before);
}

// Every width (past and short of a step of four pixels) and shift (down to
// one, up to nearly the row): each mode's channels moved as a pixel-by-
// pixel walk moves them, the freed ends mirrored.
TEST_F(fx_overlay_test, rgb_split_matches_a_pixel_walk_at_every_width_and_shift)
{
    auto walk = [](std::vector<uint32_t> f, int32_t w, int32_t h, int c_left, int c_right, int32_t s) {
        for (int32_t y = 0; y < h; y++) {
            auto *b = reinterpret_cast<uint8_t *>(f.data() + (size_t)y * w);
            // The source lies ahead of the target, so this walk goes upwards; the other channel
            // reads from behind and has to go downwards, or it would copy values already moved.
            for (int32_t x = 0; x < w - s; x++)
                b[x * 4 + c_left] = b[(x + s) * 4 + c_left];
            // The mirrored end is read while it is written: with w = 8 and s = 3, pixel 5 takes
            // pixel 7, pixel 6 stays and pixel 7 takes the new 5, which turns 5, 6, 7 into 7, 6,
            // 7.
            for (int32_t k = 0; k < s; k++)
                b[(w - s + k) * 4 + c_left] = b[(w - 1 - k) * 4 + c_left];
            for (int32_t x = w - 1; x >= s; x--)
                b[x * 4 + c_right] = b[(x - s) * 4 + c_right];
            for (int32_t k = 0; k < s; k++)
                b[(s - 1 - k) * 4 + c_right] = b[k * 4 + c_right];
        }
        return f;
    };
    // Byte 0 is blue, 1 green and 2 red; each pair gives the channel that goes left and the one
    // that goes right in that mode.
    static const int pairs[3][2] = {{0, 2}, {0, 1}, {1, 2}};
    for (int32_t w : {3, 4, 9, 37, 64}) {
        size.set(w, 3);
        frame_pool_alloc();
        std::vector<uint32_t> in((size_t)w * 3);
        uint32_t seed = (uint32_t)w;
        for (uint32_t &p : in)
            p = seed = seed * 1664525u + 1013904223u;
        // Levels of shifts 1, 2, 3, 5, 8 and 30 (s = L * 255 / 2047).
        for (int32_t level : {9, 17, 25, 41, 65, 241})
            for (int mode = 0; mode < 3; mode++) {
                // A shift wider than the row is held at the width: level 65 gives 8, which becomes
                // 3 at width 3, and then the copy loops do nothing and only the mirror works.
                const int32_t s = std::min(level * 255 / 2047, w);
                std::vector<uint32_t> f = in;
                fx_scene_overlay_rgb_split(f.data(), nullptr, level, mode);
                EXPECT_EQ(f, walk(in, w, 3, pairs[mode][0], pairs[mode][1], s))
                    << "width " << w << ", shift " << s << ", mode " << mode;
            }
    }
}

TEST_F(fx_overlay_test, flash_reaches_every_row_when_the_height_is_no_multiple_of_4)
{
    size.set(8, 6);
    frame_pool_alloc();
    std::vector<uint32_t> frame(8 * 6, 0);
    // The parameter holds red in its low byte, the pixel in its third.
    fx_scene_overlay_flash(frame.data(), nullptr, 2047, 0x0000ff);
    for (uint32_t p : frame)
        EXPECT_EQ(p, 0xFF0000u);
    fx_scene_overlay_flash(frame.data(), nullptr, 2047, 0x102030);
    for (uint32_t p : frame)
        EXPECT_EQ(p, 0xFF2010u);
    // A width short of a step of four pixels, each byte saturating on its
    // own and the fourth kept.
    size.set(7, 3);
    frame_pool_alloc();
    std::vector<uint32_t> seven(7 * 3);
    for (size_t i = 0; i < seven.size(); i++)
        seven[i] = (uint32_t)(i * 0x0B1D2F41u + 0x80F01020u);
    std::vector<uint32_t> want = seven;
    for (uint32_t &p : want) {
        uint32_t q = p & 0xFF000000u;
        // At level 1023 the shares are rounded down: 0x10 gives 16368 / 2047 = 7, 0x20 gives 15
        // and 0x30 gives 23. Blue comes from the parameter's third byte and red from its lowest,
        // the reverse of their places in a pixel.
        const uint32_t add[3] = {1023 * 0x10 / 2047, 1023 * 0x20 / 2047, 1023 * 0x30 / 2047};
        for (int c = 0; c < 3; c++)
            q |= std::min(255u, (p >> (8 * c) & 255) + add[c]) << (8 * c);
        p = q;
    }
    fx_scene_overlay_flash(seven.data(), nullptr, 1023, 0x102030);
    EXPECT_EQ(seven, want);
}

TEST_F(fx_overlay_test, the_spectrum_figures_parse_their_positions_and_draw_nothing_at_level_0)
{
    // The first number starts at bit 0 and the second at bit 10, line sets bit 24 and circ bit 25.
    // Spaces and capitals do not matter.
    EXPECT_EQ(fx_scene_overlay_fft_osci_param("100-200-circ-line"), 100 | 200 << 10 | 3 << 24);
    EXPECT_EQ(fx_scene_overlay_fft_osci_param(" 5 - 6 - LINE"), 5 | 6 << 10 | 1 << 24);
    EXPECT_EQ(fx_scene_overlay_fft_osci_param("5-6"), 5 | 6 << 10);
    EXPECT_EQ(fx_scene_overlay_fft_param("3-4"), 3 | 4 << 10);
    for (float &v : audio_spectrum)
        v = 0.5f;
    auto *f = static_cast<uint32_t *>(out_frame);
    frame_clear(f);
    fx_scene_overlay_fft_lines(f, nullptr, 0, 0);
    fx_scene_overlay_fft_osci(f, nullptr, 0, 0);
    fx_scene_overlay_fft_hex(f, nullptr, 0, 0);
    for (int i = 0; i < x_res * y_res; i++)
        EXPECT_EQ(f[i], 0u);
    // A loud spectrum at the lowest level reaches far off the frame.
    fx_scene_overlay_fft_lines(f, nullptr, 1, 0);
    fx_scene_overlay_fft_osci(f, nullptr, 1, 3 << 24);
    fx_scene_overlay_fft_hex(f, nullptr, 2047, 0);
}

// What fx_blit_add must do, pixel by pixel: the source column of a
// rectangle's pixel j is j, its row sy + i, and only pixels inside both the
// frame and the picture change.
void blit_add_reference(std::vector<uint32_t> &frame, int32_t x, int32_t y, int32_t w, int32_t h,
                        const picture &pic, int32_t sy, int32_t level)
{
    if (w == -1)
        w = pic.width;
    if (h == -1)
        h = pic.height;
    for (int32_t i = 0; i < h; i++)
        for (int32_t j = 0; j < w; j++) {
            int64_t dx = (int64_t)x + j, dy = (int64_t)y + i, r = (int64_t)sy + i;
            // Clipping on the left does not restart the picture: at x = -2 the first visible pixel
            // shows column 2.
            if (dx < 0 || dx >= x_res || dy < 0 || dy >= y_res || j >= pic.width || r < 0 || r >= pic.height)
                continue;
            auto *d = reinterpret_cast<uint8_t *>(&frame[dy * x_res + dx]);
            const uint8_t *s = pic.pixels + (r * pic.width + j) * 4;
            // Only the low byte of the level counts, so 300 weighs 44, and a source byte of 255 at
            // weight 255 adds 254. The fourth byte stays as it was.
            for (int c = 0; c < 3; c++)
                d[c] = (uint8_t)std::min(255, d[c] + ((s[c] * (level & 255)) >> 8));
        }
}

TEST_F(fx_overlay_test, blit_add_clips_like_a_plain_loop)
{
    picture pic{};
    gfx_picture_alloc32(&pic, 5, 3);
    for (int i = 0; i < 15; i++)
        reinterpret_cast<uint32_t *>(pic.pixels)[i] = 0xAA000000u | (uint32_t)(i * 0x0B0D11);
    // The cases cut the rectangle at each frame edge, ask for more than the picture has, pass
    // sizes of 0, and start past its last row (sy = 3 of 3 rows), where nothing may change.
    const struct {
        int32_t x, y, w, h, sy, level;
    } cases[] = {
        {0, 0, -1, -1, 0, 255},  {-2, 0, -1, -1, 0, 200}, {0, -1, -1, -1, 0, 128}, {-3, -2, 5, 3, 0, 300},
        {6, 2, -1, -1, 0, 255},  {2, 1, 9, 9, 1, 255},    {0, 0, 2, 2, 2, 100},    {-5, 0, -1, -1, 0, 255},
        {8, 0, -1, -1, 0, 255},  {0, 4, -1, -1, 0, 255},  {0, 0, 0, 3, 0, 255},    {0, 0, 3, 0, 0, 255},
        {1, 0, -1, -1, 3, 255},  {-4, -2, -1, -1, 1, 64}, {7, 3, 4, 4, 0, 255},    {-6, 0, 5, 3, 0, 255},
    };
    for (const auto &c : cases) {
        std::vector<uint32_t> got((size_t)x_res * y_res), want;
        for (size_t i = 0; i < got.size(); i++)
            got[i] = (uint32_t)(i * 0x01030507u);
        want = got;
        fx_blit_add(got.data(), c.x, c.y, c.w, c.h, &pic, 0, c.sy, c.level);
        blit_add_reference(want, c.x, c.y, c.w, c.h, pic, c.sy, c.level);
        EXPECT_EQ(got, want) << c.x << "," << c.y << " " << c.w << "x" << c.h << " sy " << c.sy;
    }
    // A source row above the picture is refused rather than read.
    std::vector<uint32_t> got((size_t)x_res * y_res, 7), want = got;
    fx_blit_add(got.data(), 0, 0, -1, -1, &pic, 0, -1, 255);
    EXPECT_EQ(got, want);
    gfx_picture_release(&pic);
}

// A rectangle large enough to run over the row threads adds every byte
// value at every weight as the plain loop does, saturating at white, at
// every instruction level.
TEST_F(fx_overlay_test, a_large_blit_add_matches_the_plain_loop)
{
    size.set(300, 200);
    picture pic{};
    // Drawn at 7, -3 the picture covers columns 7 to 296 and rows -3 to 186, so its three top rows
    // are cut while the rest lies inside the 300 x 200 frame.
    gfx_picture_alloc32(&pic, 290, 190);
    uint32_t seed = 5;
    for (int i = 0; i < 290 * 190; i++) {
        seed = seed * 1664525u + 1013904223u;
        reinterpret_cast<uint32_t *>(pic.pixels)[i] = seed;
    }
    isa_cap_guard isa;
    for (int32_t cap : isa_cap_guard::levels()) {
        isa.cap(cap);
        // 256 + 37 weighs 37, its low byte. At 1 and at 0 the product shifted by 8 is 0 for every
        // source byte, so the frame stays as it is.
        for (int32_t level : {255, 256 + 37, 128, 1, 0}) {
            std::vector<uint32_t> got((size_t)x_res * y_res), want;
            for (size_t i = 0; i < got.size(); i++)
                got[i] = (uint32_t)(i * 0x9E3779B1u);
            want = got;
            fx_blit_add(got.data(), 7, -3, -1, -1, &pic, 0, 0, level);
            blit_add_reference(want, 7, -3, -1, -1, pic, 0, level);
            EXPECT_EQ(got, want) << "instruction level " << cap << ", level " << level;
        }
    }
    gfx_picture_release(&pic);
}

TEST_F(fx_overlay_test, the_picture_parameter_names_a_cached_picture_and_an_optional_colour)
{
    picture *logo = solid(x_res, y_res, 0x80404040u);
    gfx_cache_add(logo, "logo.tga", "test");
    // The slots still hold the logo when the case without a name comes, so a null there shows that
    // a failed lookup clears the old picture. The colour is parsed even if the picture is not
    // found, but not if the name is empty; a colour text that is no hex number gives 0.
    const struct {
        const char *text;
        picture *slot;
        int32_t colour;
    } cases[] = {
        {"logo.tga", logo, 0},
        {"logo.tga+col:ffffff", logo, 0xffffff},
        {"logo.tga+col:ff0000", logo, 0xff0000},
        {"logo.tga+col:", logo, 0},
        {"logo.tga+col:zz", logo, 0},
        {"+col:ffffff", nullptr, 0},
        {"nosuch.tga+col:ffffff", nullptr, 0xffffff},
        {"", nullptr, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fx_scene_overlay_pic_param(c.text), c.colour) << c.text;
        EXPECT_EQ(frame_pool[pool_overlay_pic], c.slot) << c.text;
        EXPECT_EQ(fx_scene_overlay_pic2_param(c.text), c.colour) << c.text;
        EXPECT_EQ(frame_pool[pool_overlay_pic2], c.slot) << c.text;
    }
    EXPECT_TRUE(logs->contains_text("picture nosuch.tga not found"));
}

// A name no source registered is read from the pack once and cached: a
// frame-sized picture keeps its alpha bytes, a smaller one is scaled up.
TEST_F(fx_overlay_test, a_picture_not_yet_cached_is_loaded_from_the_pack_once)
{
    // One picture has the frame's 8 x 4 pixels, the other is half of that each way. Type 2 with 32
    // bits is an uncompressed true colour file with an alpha byte.
    std::vector<uint8_t> full(8 * 4 * 4, 0x80), small(4 * 2 * 4, 0x40);
    pack_fixture pack({{"big.tga", tga_file(2, 32, 8, 4, full)}, {"small.tga", tga_file(2, 32, 4, 2, small)}});
    EXPECT_EQ(fx_scene_overlay_pic_param("big.tga+col:ffffff"), 0xffffff);
    auto *big = static_cast<picture *>(frame_pool[pool_overlay_pic]);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->width, 8);
    EXPECT_EQ(big->pixels[3], 0x80);
    EXPECT_EQ(gfx_cache_find("big.tga"), big);
    fx_scene_overlay_pic_param("big.tga");
    EXPECT_EQ(frame_pool[pool_overlay_pic], big);
    fx_scene_overlay_pic2_param("small.tga");
    auto *scaled = static_cast<picture *>(frame_pool[pool_overlay_pic2]);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->width, x_res);
    EXPECT_EQ(scaled->height, y_res);
}

TEST_F(fx_overlay_test, the_picture_is_added_at_ffffff_and_draws_nothing_without_one)
{
    // The three extra rows lie below the frame and must not be drawn. Each colour byte gains 0x40
    // * 255 >> 8 = 0x3F, so 0x10 becomes 0x4F, and the fourth byte keeps 0x05.
    picture *logo = solid(x_res, y_res + 3, 0x80404040u);
    frame_pool[pool_overlay_pic] = logo;
    auto *f = static_cast<uint32_t *>(out_frame);
    std::fill_n(f, x_res * y_res, 0x05101010u);
    fx_scene_overlay_pic(f, nullptr, 2047, 0xffffff);
    for (int i = 0; i < x_res * y_res; i++)
        ASSERT_EQ(f[i], 0x054F4F4Fu) << i;
    frame_pool[pool_overlay_pic] = nullptr;
    fx_scene_overlay_pic(f, nullptr, 2047, 0xffffff);
    EXPECT_EQ(f[0], 0x054F4F4Fu);
}

// The overlays that work on the frame's rows or bands draw the same frame
// over the team, over a render part of three and on a part's leader alone.
TEST_F(fx_overlay_test, the_frame_overlays_draw_alike_outside_and_inside_a_render_part)
{
    // Seven rows do not divide evenly by three, so the rows cannot be shared out in equal parts.
    size.set(8, 7);
    frame_pool_alloc();
    frame_pool[pool_overlay_pic] = solid(x_res, y_res, 0x80406080u);
    struct overlay_case {
        const char *name;
        void (*render)(uint32_t *, uint32_t *, int32_t, int32_t);
        int32_t param;
    } cases[] = {
        {"fade", fx_scene_overlay_fade, 0},          {"rgb_split 0", fx_scene_overlay_rgb_split, 0},
        {"rgb_split 2", fx_scene_overlay_rgb_split, 2}, {"flash", fx_scene_overlay_flash, 0x102030},
        {"pic added", fx_scene_overlay_pic, 0xffffff},   {"pic", fx_scene_overlay_pic, 0x204060},
    };
    for (const overlay_case &c : cases) {
        // Hands the render to run as a callable, so the caller decides where it executes; the
        // frame is filled anew each time, which lets the results be compared whole.
        auto draw = [&](auto run) {
            std::vector<uint32_t> frame((size_t)x_res * y_res);
            for (size_t i = 0; i < frame.size(); i++)
                frame[i] = (uint32_t)(i * 0x0B070503u + 0x10203040u);
            run([&] { c.render(frame.data(), nullptr, 1300, c.param); });
            return frame;
        };
        const std::vector<uint32_t> whole = draw([](auto f) { f(); });
        EXPECT_EQ(draw([](auto f) { rows_in_part(3, f); }), whole) << c.name;
        EXPECT_EQ(draw([](auto f) { rows_in_part(1, f); }), whole) << c.name;
    }
}

}  // namespace
