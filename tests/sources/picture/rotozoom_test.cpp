// rotozoom: the mix of its two layers, the walk through a tiled picture,
// extreme zooms and offsets that must never read outside a picture, its
// picture lines and keys.
#include "layer_fixture.h"
#include "support/rows_part.h"

#include "core/engine_clock.h"
#include "sources/picture/layer_blend.h"
#include "support/test_fixtures.h"

#include <climits>
#include <cmath>

namespace {

// Renders small pictures into an 8 x 6 frame and compares the pixels with texels worked out here
// in two ways. texel() covers angle 0 and whole zooms without offsets, while rotozoom_walk()
// repeats the fixed-point walk for turned, scaled and shifted layers. A test adds pictures,
// collects them, resets the source, sets its parameters with text lines and then renders. That
// order matters, because picture lines are looked up in the collected list. The remaining tests
// check picture lines, keys, the log and the same output across thread counts.
class rotozoom_test : public two_layer_fixture {
protected:
    rotozoom_test() : two_layer_fixture(8, 6, rotozoom_handler, "rotozoom") {}
    // The texel the frame pixel (x, y) shows at angle 0 and zoom z: down the
    // picture's rows along a frame row, along its columns down the frame.
    static uint32_t texel(const picture &p, int x, int y, int z)
    {
        // For a 5 x 7 picture the start is row 3, column 2. Both coordinates and the zoom must not
        // be negative, since % would then give a negative index.
        const int row = ((p.height & ~1) / 2 + z * x) % p.height, col = ((p.width & ~1) / 2 + z * y) % p.width;
        return reinterpret_cast<const uint32_t *>(p.pixels)[row * p.width + col];
    }
};

}  // namespace

TEST_F(rotozoom_test, defaults_cross_layer_one_over_layer_two_at_half)
{
    picture &one = pics.add32(6, 4, 1, "one", "picblur", false);
    picture &two = pics.add32(10, 8, 2, "two", "picblur", false);
    collect();
    reset(rotozoom_handler);
    line(rotozoom_handler, "p2,1");
    const auto out = render();
    for (int y = 0; y < y_res; y++)
        for (int x = 0; x < x_res; x++)
            for (int i = 0; i < 32; i += 8) {
                const int a = (int)(texel(two, x, y, 1) >> i & 255), b = (int)(texel(one, x, y, 1) >> i & 255);
                // The difference is rounded down, not towards zero: with a = 10 and b = 7, -3 *
                // 128 / 256 is -1.5, which floors to -2 and gives 8, where a plain integer
                // division would give 9.
                ASSERT_EQ((int)(out[(size_t)y * x_res + x] >> i & 255), a + (int)std::floor((b - a) * 128 / 256.0))
                    << x << "," << y;
            }
}

TEST_F(rotozoom_test, angle_zero_mirrors_about_the_diagonal_from_the_centre_texel)
{
    picture &one = pics.add32(5, 7, 3, "one", "picblur");
    collect();
    reset(rotozoom_handler);
    // Level 0 leaves layer two alone in view, which is why the zoom is set through zms2. There 128
    // means zoom 1, so 256 moves two texels a pixel.
    line(rotozoom_handler, "alfa,0");
    line(rotozoom_handler, "zms2,256");
    auto out = render();
    for (int y = 0; y < y_res; y++)
        for (int x = 0; x < x_res; x++)
            ASSERT_EQ(out[(size_t)y * x_res + x], texel(one, x, y, 2)) << x << "," << y;
    line(rotozoom_handler, "zms2,128");
    out = render();
    EXPECT_EQ(out[0], texel(one, 0, 0, 1));
    EXPECT_EQ(out[0], reinterpret_cast<const uint32_t *>(one.pixels)[3 * 5 + 2]);  // the centre texel
    for (int y = 0; y < y_res; y++)
        for (int x = 0; x < x_res; x++)
            ASSERT_EQ(out[(size_t)y * x_res + x], texel(one, x, y, 1)) << x << "," << y;
}

TEST_F(rotozoom_test, a_full_level_shows_layer_one_through_one_exchange)
{
    picture &one = pics.add32(4, 4, 4, "one", "picblur");
    pics.add32(4, 4, 5, "two", "picblur");
    collect();
    reset(rotozoom_handler);
    line(rotozoom_handler, "p2,1");
    line(rotozoom_handler, "alfa,300");
    // At full level the finished layer is handed over by swapping buffers: the old mix frame must
    // end up in pool slot 0 and the old slot 0 in mix_frame. A second swap would undo this and
    // fail both checks.
    void *before = mix_frame, *spare = frame_pool[0];
    const auto out = render();
    EXPECT_EQ(mix_frame, spare);
    EXPECT_EQ(frame_pool[0], before);
    EXPECT_EQ(out[0], texel(one, 0, 0, 1));
    EXPECT_EQ(out[(size_t)x_res * y_res - 1], texel(one, x_res - 1, y_res - 1, 1));
}

TEST_F(rotozoom_test, extreme_zooms_angles_and_offsets_stay_inside_the_pictures)
{
    pics.add32(1, 1, 6, "dot", "picblur");
    pics.add32(3, 5, 7, "odd", "picblur");
    pics.add32(64, 2, 8, "wide", "picblur");
    collect();
    // The pairs build up, because the reset stands outside this loop: a later pair runs on top of
    // the earlier extremes unless it sets the same key again, as the zms pair does.
    const char *lines[][2] = {
        {"zms1,2147483647", "zms2,-2147483648"}, {"zma1,2147483647", "zmt1,7"},  {"ans1,2147483647", "anp1,-1"},
        {"x1,-2147483648", "y1,2147483647"},     {"x2,2147483647", "y2,-5"},     {"ana2,2147483647", "ant2,3"},
        {"alfa_a,2147483647", "alfa_t,-1"},      {"zms2,384", "zms1,-129"},      {"p1,-3", "p2,9"},
    };
    // No pixel is compared here; the 5 x 3 x 3 x 9 x 10 = 4050 renders only have to finish. The
    // times include both ends of int32_t, as the alfa_a, zma1 and ana2 lines make the values
    // depend on more than the fixed settings.
    for (int32_t t : {0, 1, 999, INT_MAX, INT_MIN})
        for (int a = 0; a < 3; a++)
            for (int b = 0; b < 3; b++) {
                engine_time = t;
                reset(rotozoom_handler);
                line(rotozoom_handler, (std::string("p1,") + std::to_string(a)).c_str());
                line(rotozoom_handler, (std::string("p2,") + std::to_string(b)).c_str());
                for (auto &l : lines) {
                    line(rotozoom_handler, l[0]);
                    line(rotozoom_handler, l[1]);
                    for (int blend = 0; blend < 10; blend++) {
                        line(rotozoom_handler, (std::string("blend,") + std::to_string(blend)).c_str());
                        render();
                    }
                }
            }
}

TEST_F(rotozoom_test, large_pictures_are_refused_with_a_log_line)
{
    pics.add32(40000, 1, 9, "huge", "picblur");
    pics.add32(2, 2, 10, "small", "picblur");
    log_capture log;
    collect();
    EXPECT_TRUE(log.contains_text("40000x1 picture is too large"));
    reset(rotozoom_handler);
    line(rotozoom_handler, "p1,small");
    // The save writes the picture's name, which shows that the small picture was still collected
    // after the refusal.
    EXPECT_EQ(save(rotozoom_handler)[4], "p1,small");
}

TEST_F(rotozoom_test, picture_lines_by_name_then_number_and_the_save)
{
    for (int i = 0; i < 4; i++)
        pics.add32(2, 2, 20 + i, ("pic" + std::to_string(i)).c_str(), "noise");
    pics.add8(2, 2, "grey", "noise");
    collect();
    reset(rotozoom_handler);
    log_capture log;
    // No picture is named "3", so the failed name search is logged, and then the text is taken as
    // index 3, which is pic3.
    line(rotozoom_handler, "p1,3");
    EXPECT_TRUE(log.contains("Rotozoom: image1 3 not found"));
    line(rotozoom_handler, "p2,pic2");
    line(rotozoom_handler, "p2,grey");      // cached but not collected: nothing changes, nothing logged
    EXPECT_FALSE(log.contains_text("image2"));
    line(rotozoom_handler, "p2,7");         // beyond the list: kept
    const auto lines = save(rotozoom_handler);
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_EQ(lines[4], "p1,pic3");
    EXPECT_EQ(lines[5], "p2,pic2");
    EXPECT_EQ(lines[16], "zms1,128");
    EXPECT_EQ(lines[25], "y2,0");
}

TEST_F(rotozoom_test, keys_step_pictures_and_blends_only_with_pictures)
{
    collect();
    reset(rotozoom_handler);
    key('X');
    send(rotozoom_handler, msg_input);
    EXPECT_EQ(save(rotozoom_handler)[0], "blend,0");
    pics.add32(2, 2, 30, "a", "picblur");
    pics.add32(2, 2, 31, "b", "picblur");
    // The source is not reset again, so the block made while the list was empty must work with the
    // new pictures.
    collect();
    // Blend 0 stepped back wraps to 9, and two S steps through two pictures bring layer two back
    // to "a".
    for (uint8_t k : {'Z', 'Q', 'S', 'S'}) {
        key(k);
        send(rotozoom_handler, msg_input);
    }
    const auto lines = save(rotozoom_handler);
    EXPECT_EQ(lines[0], "blend,9");
    EXPECT_EQ(lines[4], "p1,b");
    EXPECT_EQ(lines[5], "p2,a");
}

TEST_F(rotozoom_test, bands_of_rows_and_team_sizes_give_the_same_walk)
{
    size.set(19, 13);
    frame_pool_alloc();
    // The pool was allocated anew for the 19 x 13 size, so mix_frame has to point into it before
    // anything renders.
    mix_frame = frame_pool[121];
    picture &one = pics.add32(7, 9, 40, "one", "picblur");
    collect();
    reset(rotozoom_handler);
    line(rotozoom_handler, "alfa,0");
    std::vector<uint32_t> turned;
    // 13 rows do not divide evenly by 2 or 4, so the bands differ in height. One thread must come
    // first, as its turned picture is the reference for the others.
    for (int threads : {1, 2, 4}) {
        layer_blend_threads = threads;
        // Needed on every pass, because the previous one left the angle at 37.
        line(rotozoom_handler, "ans2,0");
        const auto out = render();
        for (int y = 0; y < y_res; y++)
            for (int x = 0; x < x_res; x++)
                ASSERT_EQ(out[(size_t)y * x_res + x], texel(one, x, y, 1)) << x << "," << y << " threads " << threads;
        line(rotozoom_handler, "ans2,37");
        const auto other = render();
        if (threads == 1)
            turned = other;
        EXPECT_EQ(other, turned) << "threads " << threads;
        // The same bands on a render part of that many threads.
        std::vector<uint32_t> in_part;
        rows_in_part(threads, [&] { in_part = render(); });
        EXPECT_EQ(in_part, turned) << "part of " << threads;
    }
    // The thread count is a global and would otherwise stay at 4 for later tests.
    layer_blend_threads = 0;
}

namespace {

// The walk of one layer as the paint describes it: the angle and zoom in
// single precision, the steps in 16.16 fixed point, the start reduced by a
// true modulo, every step wrapped once into the tiled picture.
std::vector<uint32_t> rotozoom_walk(const picture &p, int32_t w, int32_t h, int32_t ans, bool adir, int32_t zms,
                                    int32_t x, int32_t y)
{
    // A full turn is 256 steps: ans 64 gives about 1.5708, a quarter turn, and ans 128 a half
    // turn.
    float theta = (float)(2.0 * ans * 0.01227184630078125);
    if (adir)
        theta = -theta;
    const float z = (float)(zms * 0.0078125);
    // du and dv are the steps along a frame row, ru and rv those from one row to the next. At
    // angle 0 and zoom 1, dv and ru are 65536, one texel, and du and rv are 0. Keep the mix of
    // float and double, since a different rounding can shift a texel.
    const int32_t du = (int32_t)(sinf(theta) * 65536.0f * z), dv = (int32_t)(cosf(theta) * 65536.0f * z);
    const int32_t ru = (int32_t)(std::sin((double)theta + 1.5707963265) * 65536.0 * (double)z);
    const int32_t rv = (int32_t)(std::cos((double)theta + 1.5707963265) * 65536.0 * (double)z);
    // The sizes must stay below 32768, or the 16.16 value no longer fits int32_t.
    const int32_t W16 = p.width * 65536, H16 = p.height * 65536;
    // One correction is enough only while a step is shorter than the picture; the largest zoom
    // used, 300 / 128 or about 2.3 texels, is well below the width of 5.
    auto wrap = [](int32_t v, int32_t size) { return v < 0 ? v + size : v >= size ? v - size : v; };
    int32_t u = (p.width & ~1) * 32768 - y * du - y * ru, v = (p.height & ~1) * 32768 - x * dv - x * rv;
    // % keeps the sign of a negative start, so the size is added and reduced once more. For ans
    // 64, adir 1, zms 128 and y -9, u starts at -7 texels; modulo 5 that is -2, and then 3.
    u = (u % W16 + W16) % W16;
    v = (v % H16 + H16) % H16;
    const auto *texels = reinterpret_cast<const uint32_t *>(p.pixels);
    std::vector<uint32_t> out((size_t)w * h);
    for (int32_t row = 0; row < h; row++) {
        // The row's start stays in u and v, so that the next row steps from there and not from the
        // end of this one.
        int32_t cu = u, cv = v;
        for (int32_t col = 0; col < w; col++) {
            out[(size_t)row * w + col] = texels[(cv >> 16) * p.width + (cu >> 16)];
            cu = wrap(cu + du, W16);
            cv = wrap(cv + dv, H16);
        }
        u = wrap(u + ru, W16);
        v = wrap(v + rv, H16);
    }
    return out;
}

}  // namespace

// Offsets, turns both ways and zooms in and out: every pixel is the texel
// of the walk, so the start's modulo and the wraps below zero and past the
// picture's edges each show.
TEST_F(rotozoom_test, the_walk_wraps_every_step_into_the_tiled_picture)
{
    const picture &odd = pics.add32(5, 7, 9, "odd", "picblur");
    // With a single collected picture both layers show it, and alfa,0 below leaves only layer two,
    // whose keys end in 2.
    collect();
    static const struct {
        int32_t ans, adir, zms, x, y;
    } cases[] = {
        {0, 0, 128, 3, -2},   {128, 0, 128, -5, 4},  {64, 0, 128, 11, 2},  {64, 1, 128, -1, -9},
        {32, 0, 96, 2, 3},    {200, 1, 200, -7, 13}, {17, 0, 300, 0, 0},   {96, 0, 64, 100, -100},
    };
    for (const auto &c : cases) {
        reset(rotozoom_handler);
        line(rotozoom_handler, "alfa,0");
        for (const std::string &l : {"ans2," + std::to_string(c.ans), "adir2," + std::to_string(c.adir),
                                     "zms2," + std::to_string(c.zms), "x2," + std::to_string(c.x),
                                     "y2," + std::to_string(c.y)})
            line(rotozoom_handler, l.c_str());
        const auto out = render();
        const auto want = rotozoom_walk(odd, x_res, y_res, c.ans, c.adir, c.zms, c.x, c.y);
        for (size_t i = 0; i < want.size(); i++)
            ASSERT_EQ(out[i], want[i]) << "ans " << c.ans << " adir " << c.adir << " zms " << c.zms << " at "
                                       << i % x_res << "," << i / x_res;
    }
}
