/*
 * Draws pictures into a frame and holds the result against values worked out pixel by pixel,
 * mostly from coltab through T and blend. The fixture sets the engine's frame size, opens the data
 * pack, starts gfxlib and keeps the pictures that the helpers make. The blits get only a pointer
 * to the frame, so the vector behind it has to match the size set in the guard. The mode cases
 * spell out single pixels, the large test applies the same rules to random bytes, and the rest
 * cover clipping, refused pictures, grey blits, luma and input pictures.
 */
#include "gfxlib/gfx_blit.h"

#include "core/core_state.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/mixer.h"
#include "support/frame_size.h"
#include "support/isa_levels.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <tuple>
#include <vector>

namespace {

constexpr int FW = 16, FH = 8;

// coltab is read as rows of 256 bytes, with the weight k as the row and the byte v as the column.
// The read is live, so a test that alters an entry alters the expected values with it.
uint8_t T(int k, int v)
{
    return coltab[k * 256 + v];
}

// Blue is the lowest byte, so byte(v, 0) to byte(v, 3) give back b, g, r and a in that order.
uint32_t bgra(uint8_t b, uint8_t g, uint8_t r, uint8_t a)
{
    return (uint32_t)a << 24 | (uint32_t)r << 16 | (uint32_t)g << 8 | b;
}

class gfx_blit_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pack is in place before gfxlib_init and goes only after gfxlib_free, so it is there
        // for as long as the library is up.
        pack = std::make_unique<pack_fixture>(members_of_dir(MORPHOTRACK_GFXDATA_DIR));
        gfxlib_init(false);
        frame.assign(FW * FH, 0);
    }
    void TearDown() override
    {
        // Pictures made by the helpers are released here; a test releases only those it declares
        // itself.
        for (picture &p : pics)
            gfx_picture_release(&p);
        gfxlib_free();
        pack.reset();
    }
    // A 32-bit picture whose every pixel is `value`.
    picture *solid(int w, int h, uint32_t value)
    {
        picture &p = pics.emplace_back();
        gfx_picture_alloc32(&p, w, h);
        std::fill_n(reinterpret_cast<uint32_t *>(p.pixels), w * h, value);
        return &p;
    }
    // A 32-bit picture whose pixel (x, y) is x | y << 8 in blue and green.
    picture *numbered(int w, int h)
    {
        picture &p = pics.emplace_back();
        gfx_picture_alloc32(&p, w, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                reinterpret_cast<uint32_t *>(p.pixels)[y * w + x] = bgra((uint8_t)x, (uint8_t)y, 1, 0);
        return &p;
    }
    // The stride is FW, so this finds the right pixel only while the frame is 16 wide. The large
    // test indexes the vector with its own width instead.
    uint32_t at(int x, int y) const { return frame[y * FW + x]; }

    frame_size_guard size{FW, FH};
    std::unique_ptr<pack_fixture> pack;
    std::vector<uint32_t> frame;
    // A deque leaves its elements in place when it grows at the end, so pointers from solid and
    // numbered stay valid while a test adds more pictures.
    std::deque<picture> pics;
};

// `want` takes the source and frame pixels and returns the pixel expected wherever the picture
// covers the frame.
struct mode_case {
    const char *label;
    uint8_t alpha;
    uint32_t tint;
    uint8_t level;
    uint32_t src, dst;
    uint32_t (*want)(uint32_t src, uint32_t dst);
};

uint8_t byte(uint32_t v, int i)
{
    return (uint8_t)(v >> (8 * i));
}

// The source is weighted by k and the frame by 127 - k, so k has to stay within 0 to 127. A tint
// of 0 means no tint; otherwise each source byte is first scaled by its tint byte, and 100 under a
// tint byte of 255 becomes 25500 >> 8 = 99. The fourth byte is not blended: the caller passes what
// it should be.
uint32_t blend(uint32_t s, uint32_t d, int k, uint32_t tint, uint8_t fourth)
{
    uint8_t out[3];
    for (int c = 0; c < 3; c++) {
        int sv = tint ? (byte(s, c) * byte(tint, c)) >> 8 : byte(s, c);
        out[c] = (uint8_t)(T(k, sv) + T(127 - k, byte(d, c)));
    }
    return bgra(out[0], out[1], out[2], fourth);
}

// The weights follow from level and alpha. Without alpha, level 128 gives 128 * 255 >> 9 = 63.
// With alpha 200, level 255 gives 200 >> 1 = 100 and level 128 gives 200 * 128 >> 9 = 50. A tint
// makes the level irrelevant, which is why those rows carry odd levels such as 3 and 17. The
// fourth byte stays the frame's, except with alpha at level 255 and no tint, where 200 + 100 is
// capped at 255.
const mode_case mode_cases[] = {
    {"copy_at_level_255", 0, 0, 255, bgra(10, 20, 30, 77), bgra(200, 100, 50, 9),
     [](uint32_t s, uint32_t) { return bgra(10, 20, 30, 9); }},
    {"half_at_level_128", 0, 0, 128, bgra(200, 0, 255, 0), bgra(100, 255, 0, 5),
     [](uint32_t s, uint32_t d) { return blend(s, d, 63, 0, 5); }},
    {"level_0_keeps_the_frame", 0, 0, 0, bgra(200, 0, 255, 0), bgra(100, 255, 0, 5),
     [](uint32_t, uint32_t d) { return d; }},
    {"red_tint_keeps_only_red", 0, 0x00FF0000, 3, bgra(200, 150, 100, 0), bgra(1, 2, 3, 4),
     [](uint32_t, uint32_t) { return bgra(0, 0, 100 * 255 >> 8, 4); }},
    {"alpha_at_level_255_accumulates", 1, 0, 255, bgra(200, 100, 50, 200), bgra(0, 50, 250, 100),
     [](uint32_t s, uint32_t d) { return blend(s, d, 100, 0, 255); }},
    {"alpha_below_level_255", 1, 0, 128, bgra(200, 100, 50, 200), bgra(0, 50, 250, 100),
     [](uint32_t s, uint32_t d) { return blend(s, d, 200 * 128 >> 9, 0, 100); }},
    {"alpha_with_tint", 1, 0x00804020, 17, bgra(200, 100, 50, 101), bgra(0, 50, 250, 7),
     [](uint32_t s, uint32_t d) { return blend(s, d, 50, 0x00804020, 7); }},
    {"transparent_pixels_leave_the_frame", 1, 0, 255, bgra(200, 100, 50, 0), bgra(9, 8, 7, 6),
     [](uint32_t, uint32_t d) { return d; }},
};

class gfx_blit_modes : public gfx_blit_test, public ::testing::WithParamInterface<mode_case> {};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// mode_case; failures then show the label rather than the raw bytes of the struct.
void PrintTo(const mode_case &c, std::ostream *os)
{
    *os << c.label;
}

}  // namespace

TEST_P(gfx_blit_modes, blends_every_covered_pixel)
{
    const mode_case &c = GetParam();
    std::fill(frame.begin(), frame.end(), c.dst);
    // A width and height of -1 take the picture's own size, here 3 x 2.
    gfx_blit(frame.data(), 2, 1, -1, -1, solid(3, 2, c.src), 0, 0, c.alpha, c.tint, c.level);
    for (int y = 0; y < FH; y++)
        for (int x = 0; x < FW; x++) {
            // The picture covers columns 2 to 4 and rows 1 and 2; every pixel around it must keep
            // the value it was filled with.
            bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            ASSERT_EQ(at(x, y), inside ? c.want(c.src, c.dst) : c.dst) << x << "," << y;
        }
}

// The labels become part of the test names, so each must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(modes, gfx_blit_modes, ::testing::ValuesIn(mode_cases),
                         [](const auto &info) { return std::string(info.param.label); });

// A blit large enough to blend by the coltab file's rule instead of
// looking the table up (a block of a scene fade on the calling thread, or
// a picture over the row loops' threads), and a blit of any size told the
// table follows the rule (short strips), gives every pixel what the table
// gives, in every mode, at every instruction level, over random bytes and
// weights; and with a table off the rule it follows the table.
TEST_F(gfx_blit_test, large_blits_blend_as_the_table_does)
{
    constexpr int W = 256, H = 80;
    // This changes only the engine's size. The frame vector is still 16 x 8 here and gets its 256
    // x 80 pixels from `frame = before`, which therefore has to run ahead of each blit.
    size.set(W, H);
    struct large_case {
        uint8_t alpha;
        uint32_t tint;
        uint8_t level;
    };
    const large_case cases[] = {{0, 0, 255}, {0, 0, 77}, {0, 0x00804020, 200}, {1, 0, 255},
                                {1, 0, 128}, {1, 0, 3},  {1, 0x00FF10C0, 255}};
    uint32_t seed = 99;
    // A fixed seed makes a failure repeatable, and since the state carries on from call to call,
    // each combination gets fresh bytes. The unsigned arithmetic wraps by definition.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    std::vector<uint32_t> before(W * H);
    // Runs every case at every instruction level on one picture. An ASSERT that fails in here
    // leaves only the lambda, so the caller still goes on to restore the coltab entry it changed.
    const auto check_all = [&](const char *what, const picture &pic, bool ruled) {
        const int PW = pic.width, PH = pic.height;
        isa_cap_guard isa;
        for (int32_t level : isa_cap_guard::levels()) {
            isa.cap(level);
            for (const large_case &c : cases) {
                for (int i = 0; i < PW * PH; i++)
                    reinterpret_cast<uint32_t *>(pic.pixels)[i] = next();
                for (uint32_t &p : before)
                    p = next();
                // The blit works in place, so `before` keeps the old frame pixels that the
                // expected values are computed from.
                frame = before;
                if (ruled)
                    gfx_blit_ruled(frame.data(), 3, 2, -1, -1, &pic, 0, 0, c.alpha, c.tint, c.level,
                                   gfx_blit_follows_rule());
                else
                    gfx_blit(frame.data(), 3, 2, -1, -1, &pic, 0, 0, c.alpha, c.tint, c.level);
                for (int y = 0; y < H; y++)
                    for (int x = 0; x < W; x++) {
                        const uint32_t d = before[y * W + x];
                        uint32_t want = d;
                        // The largest picture, 250 x 77 at (3, 2), ends at column 252 and row 78,
                        // so even that one leaves untouched pixels on all four sides to check.
                        if (x >= 3 && y >= 2 && x - 3 < PW && y - 2 < PH) {
                            const uint32_t s = reinterpret_cast<uint32_t *>(pic.pixels)[(y - 2) * PW + x - 3];
                            const int a = byte(s, 3);
                            // The order of the branches is the rule: without alpha a tint forces
                            // the full weight 127 and otherwise the level decides; with alpha a
                            // tint comes before the level. No branch can exceed 127, as 255 >> 1
                            // and 255 * 255 >> 9 are both 127. Level 77 gives 77 * 255 >> 9 = 38.
                            if (!c.alpha)
                                want = blend(s, d, c.tint ? 127 : (c.level * 255) >> 9, c.tint, byte(d, 3));
                            else if (c.tint)
                                want = blend(s, d, a >> 1, c.tint, byte(d, 3));
                            else if (c.level == 255)
                                want = blend(s, d, a >> 1, 0, (uint8_t)std::min(255, a + byte(d, 3)));
                            else
                                want = blend(s, d, (a * c.level) >> 9, 0, byte(d, 3));
                        }
                        ASSERT_EQ(frame[y * W + x], want)
                            << what << ", " << PW << " x " << PH << (ruled ? " told" : "") << ", level " << level
                            << ", alpha " << (int)c.alpha << ", tint " << c.tint << ", level " << (int)c.level
                            << ", at " << x << "," << y;
                    }
            }
        }
    };
    // Over the threads (250 x 77), on the calling thread (40 x 30), and
    // strips and sprites told the rule holds, down to one pixel.
    const std::tuple<int, int, bool> shapes[] = {{250, 77, false}, {40, 30, false}, {1, 1, true}, {7, 1, true},
                                                 {17, 1, true},    {33, 2, true},    {40, 30, true}};
    for (const auto &[pw, ph, ruled] : shapes) {
        picture &pic = pics.emplace_back();
        gfx_picture_alloc32(&pic, pw, ph);
        check_all("the file's table", pic, ruled);
        // Off the rule in one row: the table decides.
        coltab[40 * 256 + 200] ^= 0x11;
        // Row 40 weighs the source when k is 40, as with alpha 80 at level 255, and the frame when
        // k is 87.
        check_all("a table off the rule", pic, ruled);
        // The same XOR a second time puts the entry back, so the next shape starts from the file's
        // table.
        coltab[40 * 256 + 200] ^= 0x11;
    }
}

TEST_F(gfx_blit_test, accumulating_mode_saturates_the_fourth_byte)
{
    // The first blit adds 200 to a fourth byte of 0; the second finds 200 there, and 400 is held
    // at 255 instead of wrapping to 144.
    picture *p = solid(1, 1, bgra(1, 2, 3, 200));
    gfx_blit(frame.data(), 0, 0, 1, 1, p, 0, 0, 1, 0, 255);
    EXPECT_EQ(byte(at(0, 0), 3), 200);
    gfx_blit(frame.data(), 0, 0, 1, 1, p, 0, 0, 1, 0, 255);
    EXPECT_EQ(byte(at(0, 0), 3), 255);
}

// Clip cases: where the picture lands and which of its pixels come first.
TEST_F(gfx_blit_test, clips_to_the_frame_and_the_picture)
{
    struct {
        const char *label;
        // Worked for negative_source_corner: frame columns 0 and 1 would need picture columns -2
        // and -1, so of the three asked for only column 2 is drawn, with picture column 0. In
        // left_edge_one_in, 11 columns from -10 leave only the last, picture column 10, at frame
        // column 0.
        int x, y, w, h, sx, sy;
        int drawn;                  // pixels written
        int fx, fy, px, py;         // frame (fx, fy) holds picture pixel (px, py)
    } cases[] = {
        {"whole", 3, 2, -1, -1, 0, 0, 12 * 4, 3, 2, 0, 0},
        {"left_edge_exactly_out", -10, 0, 10, 1, 0, 0, 0, 0, 0, 0, 0},
        {"left_edge_one_in", -10, 0, 11, 1, 0, 0, 1, 0, 0, 10, 0},
        {"top_edge", 0, -3, 2, -1, 0, 0, 2 * 1, 0, 0, 0, 3},
        {"right_edge", 14, 0, -1, 1, 0, 0, 2, 15, 0, 1, 0},
        {"bottom_edge", 0, 6, 1, -1, 0, 0, 2, 0, 7, 0, 1},
        {"source_corner", 0, 0, 4, 2, 8, 1, 4 * 2, 1, 1, 9, 2},
        {"source_past_the_right", 0, 0, -1, 1, 11, 0, 1, 0, 0, 11, 0},
        {"source_beyond_the_picture", 0, 0, -1, -1, 13, 0, 0, 0, 0, 0, 0},
        {"negative_source_corner", 0, 0, 3, 1, -2, 0, 1, 2, 0, 0, 0},
        {"zero_width", 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0},
        {"outside_right", 16, 0, -1, -1, 0, 0, 0, 0, 0, 0, 0},
        {"outside_below", 0, 8, -1, -1, 0, 0, 0, 0, 0, 0, 0},
    };
    picture *p = numbered(12, 4);
    for (const auto &c : cases) {
        std::fill(frame.begin(), frame.end(), 0xEEEEEEEEu);
        gfx_blit(frame.data(), c.x, c.y, c.w, c.h, p, c.sx, c.sy, 0, 0, 255);
        // The numbered picture has 1 in every red byte, so a drawn pixel can't be mistaken for the
        // 0xEE filling.
        int drawn = (int)std::count_if(frame.begin(), frame.end(), [](uint32_t v) { return v != 0xEEEEEEEEu; });
        EXPECT_EQ(drawn, c.drawn) << c.label;
        if (c.drawn) {
            // The fourth byte is masked off because a plain copy leaves the frame's 0xEE there.
            EXPECT_EQ(at(c.fx, c.fy) & 0xFFFFFF, bgra((uint8_t)c.px, (uint8_t)c.py, 1, 0)) << c.label;
        }
    }
}

TEST_F(gfx_blit_test, pictures_of_the_wrong_kind_or_without_pixels_draw_nothing)
{
    picture grey{}, empty{};
    gfx_picture_alloc8(&grey, 4, 4);
    std::fill(frame.begin(), frame.end(), 7u);
    gfx_blit(frame.data(), 0, 0, -1, -1, &grey, 0, 0, 0, 0, 255);
    gfx_blit(frame.data(), 0, 0, -1, -1, &empty, 0, 0, 0, 0, 255);
    // The reverse mismatch: a 32-bit picture given to the 8-bit blit. Its pixels are 5, so a write
    // would show against the 7s.
    gfx_blit8(frame.data(), 0, 0, -1, -1, solid(2, 2, 5), 0, 0, 255);
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint32_t v) { return v == 7u; }));
    gfx_picture_release(&grey);
}

TEST_F(gfx_blit_test, grey_blit_writes_or_blends_grey)
{
    picture &g = pics.emplace_back();
    gfx_picture_alloc8(&g, 3, 3);
    for (int i = 0; i < 9; i++)
        g.pixels[i] = (uint8_t)(0x40 + i);
    std::fill(frame.begin(), frame.end(), 0xFF102030u);
    // Level 255 writes the grey into all three colours and clears the fourth byte, so 0xFF102030
    // becomes 0x00404040. The sy of 99 lies far outside the 3 x 3 picture and changes nothing.
    gfx_blit8(frame.data(), 1, 1, -1, -1, &g, 0, 99, 255);
    EXPECT_EQ(at(1, 1), 0x00404040u);
    EXPECT_EQ(at(3, 3), 0x00484848u);
    EXPECT_EQ(at(0, 0), 0xFF102030u);
    // Rows start at the picture's first row whatever sy says; the rows cut
    // off above the frame are skipped.
    gfx_blit8(frame.data(), 5, -1, -1, -1, &g, 1, 0, 128);
    const uint32_t d = 0xFF102030u;
    // With y at -1 picture row 0 is cut off, and sx 1 starts at column 1, so frame (5, 0) gets
    // 0x44. At level 128 the grey weighs 64 and the frame 63, the other way round from the 32-bit
    // blit, and here the fourth byte stays.
    uint8_t v = 0x40 + 3 + 1;       // picture (1, 1)
    EXPECT_EQ(at(5, 0), bgra((uint8_t)(T(64, v) + T(63, byte(d, 0))), (uint8_t)(T(64, v) + T(63, byte(d, 1))),
                             (uint8_t)(T(64, v) + T(63, byte(d, 2))), 0xFF));
}

TEST_F(gfx_blit_test, luma_of_white_red_green_and_blue)
{
    frame[0] = 0x00FFFFFF;
    frame[1] = 0x00FF0000;
    frame[2] = 0x0000FF00;
    frame[3] = 0x000000FF;
    // The last pixel has its fourth byte set and must still give the same luma as the first white
    // one.
    frame[FW * FH - 1] = 0xFFFFFFFF;
    // Filled with 99 so that the 0 expected for a black pixel proves it was written.
    std::vector<uint8_t> y(FW * FH, 99);
    gfx_luma(y.data(), frame.data());
    EXPECT_EQ(y[0], 253);
    EXPECT_EQ(y[1], 75);
    EXPECT_EQ(y[2], 150);
    EXPECT_EQ(y[3], 27);
    EXPECT_EQ(y[4], 0);
    EXPECT_EQ(y[FW * FH - 1], 253);
}

TEST_F(gfx_blit_test, input_picture_takes_another_channels_frame)
{
    std::vector<uint32_t> ch0(FW * FH), ch1(FW * FH);
    frame_pool[11] = ch0.data();
    frame_pool[10] = ch1.data();
    frame_pool[8] = nullptr;
    std::memset(mixer_input_used, 0, sizeof mixer_input_used);

    picture out{};
    // A marker: the call that succeeds must fill in pixels, size and kind but leave this field
    // alone.
    out.alpha = 2;
    EXPECT_EQ(gfx_input_picture(1, -2, &out, nullptr, 0), 0) << "its own channel";
    EXPECT_EQ(gfx_input_picture(1, -3, &out, nullptr, 0), 0) << "no frame";
    EXPECT_EQ(gfx_input_picture(1, -5, &out, nullptr, 0), 0);
    // Refused requests must not mark an input as used.
    EXPECT_EQ(mixer_input_used[1][1] + mixer_input_used[1][2], 0);
    ASSERT_EQ(gfx_input_picture(1, -1, &out, nullptr, 0), 1);
    EXPECT_EQ(out.pixels, reinterpret_cast<uint8_t *>(ch0.data()));
    EXPECT_EQ(out.width, FW);
    EXPECT_EQ(out.height, FH);
    EXPECT_EQ(out.kind, gfx_kind_32bit);
    EXPECT_EQ(out.alpha, 2) << "other fields stay";
    EXPECT_EQ(mixer_input_used[1][0], 1);

    picture listed{};
    listed.width = 3;
    EXPECT_EQ(gfx_input_picture(0, 4, &out, &listed, 0), 0);
    EXPECT_EQ(gfx_input_picture(0, 4, &out, &listed, 1), 1);
    EXPECT_EQ(out.width, 3);
    // The pool points into vectors local to this test, so the pointers are cleared before those go
    // away.
    frame_pool[11] = frame_pool[10] = nullptr;
    std::memset(mixer_input_used, 0, sizeof mixer_input_used);
}
