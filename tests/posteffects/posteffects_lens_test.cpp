// LENS/TWIRL, 3D SPHERE and VERTICAL 3D.
#include "posteffects/stages/posteffects_lens.h"
#include "posteffects/stages/posteffects_stages.h"

#include "core/frame_pool.h"
#include "core/input_event.h"
#include "posteffects/posteffects_gen.h"
#include "posteffects/posteffects_tables.h"
#include "posteffects/stage_rig.h"
#include "support/isa_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The eight lens and twirl tables of the frame pool, owned here.
struct lens_tables {
    std::vector<std::vector<int32_t>> tables;
    void *saved[8];
    lens_tables()
    {
        for (int i = 0; i < 8; i++) {
            tables.emplace_back((size_t)x_res * x_res);
            saved[i] = frame_pool[pool_lens_tables + i];
            frame_pool[pool_lens_tables + i] = tables.back().data();
        }
    }
    ~lens_tables()
    {
        for (int i = 0; i < 8; i++)
            frame_pool[pool_lens_tables + i] = saved[i];
    }
};

posteffect_set lens_set(uint8_t mode, int32_t level, int32_t size)
{
    posteffect_set set{};
    set.lens_twirl = 1;
    set.twirl_mode = mode;
    (mode ? set.twirl_level : set.lens_level) = level;
    (mode ? set.twirl_size : set.lens_size) = size;
    set.lens_cache_level = set.twirl_cache_level = -1;
    return set;
}

std::vector<uint32_t> run_at(stage_rig &rig, posteffect_set &set, int32_t mx, int32_t my)
{
    input_event in{};
    in.x = mx;
    in.y = my;
    source_ctx c = rig.ctx(set);
    c.input = &in;
    posteffects_stage_lens_twirl(&c);
    return rig.shown();
}

TEST(posteffects_lens_tables, every_entry_lies_inside_the_window)
{
    frame_size_guard size(64, 48);
    std::vector<int32_t> t(64 * 64);
    for (int32_t n = 1; n <= 64; n++)
        for (int32_t level : {0, 64, 128, 255})
            for (bool twirl : {false, true}) {
                (twirl ? posteffects_twirl_table : posteffects_lens_table)(t.data(), n, level);
                for (int32_t i = 0; i < n * n; i++)
                    ASSERT_TRUE(t[i] >= 0 && t[i] < n * n) << n << " " << level << " " << twirl << " " << i;
            }
}

TEST(posteffects_lens_tables, twirl_turns_by_minus_four_at_the_centre_and_not_at_128)
{
    frame_size_guard size(401, 401);
    const int32_t n = 401, h = 200;
    std::vector<int32_t> t((size_t)n * n);
    posteffects_twirl_table(t.data(), n, 128);
    for (int32_t i = 0; i < n * n; i++)
        ASSERT_EQ(t[i], i);
    posteffects_twirl_table(t.data(), n, 0);
    // A point at radius r east of the centre is read from the angle
    // -4 (1 - r / h)^2 (rows grow downwards).
    for (int32_t r : {20, 50, 100, 150}) {
        const int32_t k = h - r, e = t[(size_t)h * n + k];
        const double dx = h - e % n, dy = h - e / n;
        double turn = std::atan2(dy, dx), want = -4.0 * std::pow(1.0 - (double)r / h, 2);
        double diff = std::remainder(turn - want, 2 * M_PI);
        EXPECT_NEAR(diff, 0.0, 0.06) << r;
        EXPECT_NEAR(std::hypot(dx, dy), r, 1.5) << r;
    }
}

TEST(posteffects_lens_tables, lens_at_0_enlarges_by_h_plus_1_over_h)
{
    frame_size_guard size(101, 101);
    const int32_t n = 101, h = 50;
    std::vector<int32_t> t((size_t)n * n);
    posteffects_lens_table(t.data(), n, 0);
    for (int32_t dx : {10, 25, 40, 50}) {
        const int32_t e = t[(size_t)h * n + (h - dx)];
        EXPECT_EQ(h - e % n, (int32_t)(dx * (double)h / (h + 1))) << dx;
        EXPECT_EQ(e / n, h);
    }
    // Level 255 pulls harder.
    posteffects_lens_table(t.data(), n, 255);
    EXPECT_LT(h - t[(size_t)h * n + (h - 25)] % n, 24);
}

TEST(posteffects_lens, twirl_at_128_leaves_the_frame)
{
    stage_rig rig(64, 48, 1);
    lens_tables tables;
    const auto in = rig.shown();
    posteffect_set set = lens_set(1, 128, 40);
    EXPECT_EQ(run_at(rig, set, 30, 20), in);
    EXPECT_EQ(set.twirl_cache_level, 128);
    EXPECT_EQ(set.twirl_cache_size, 40);
}

TEST(posteffects_lens, the_mouse_at_a_corner_changes_only_the_quarter_inside)
{
    stage_rig rig(64, 48, 1);
    lens_tables tables;
    const auto in = rig.shown();
    posteffect_set set = lens_set(0, 255, 32);
    const auto out = run_at(rig, set, 0, 0);
    bool changed = false;
    for (int32_t y = 0; y < 48; y++)
        for (int32_t x = 0; x < 64; x++) {
            const size_t i = (size_t)y * 64 + x;
            if (x >= 16 || y >= 16) {
                ASSERT_EQ(out[i], in[i]) << x << "," << y;
            } else {
                changed |= out[i] != in[i];
            }
        }
    EXPECT_TRUE(changed);
}

// A window that reaches past two edges (left and foot, right and top):
// what the table fetches from off the frame is black, whatever the scratch
// frame held before, and only the window's part on the frame changes.
TEST(posteffects_lens, samples_off_the_frame_are_black_whatever_the_scratch_held)
{
    stage_rig rig(64, 48, 1);
    lens_tables tables;
    const auto in = rig.shown();
    auto on_frame = [](int32_t x, int32_t y) { return x >= 0 && x < 64 && y >= 0 && y < 48; };
    for (const auto &[mx, my] : {std::pair{3, 45}, std::pair{60, 2}}) {
        rig.show(in);
        auto *scratch = static_cast<uint32_t *>(frame_pool[pool_scratch]);
        std::fill(scratch, scratch + 64 * 49, 0xA5A5A5A5u);
        posteffect_set set = lens_set(1, 30, 40);
        const auto out = run_at(rig, set, mx, my);
        const int32_t n = posteffects_lens_side(40), x0 = mx - n / 2, y0 = my - n / 2;
        const int32_t *table = tables.tables[0].data();
        int black = 0;
        std::vector<bool> in_window(64 * 48, false);
        for (int32_t j = 0; j < n; j++)
            for (int32_t i = 0; i < n; i++) {
                const int32_t x = x0 + i, y = y0 + j;
                if (!on_frame(x, y))
                    continue;
                const int32_t t = table[(size_t)j * n + i], tx = x0 + t % n, ty = y0 + t / n;
                const uint32_t want = on_frame(tx, ty) ? in[(size_t)ty * 64 + tx] : 0u;
                black += !on_frame(tx, ty);
                in_window[(size_t)y * 64 + x] = true;
                ASSERT_EQ(out[(size_t)y * 64 + x], want) << "mouse " << mx << "," << my << " at " << x << "," << y;
            }
        EXPECT_GT(black, 0) << "mouse " << mx << "," << my;
        for (size_t i = 0; i < in_window.size(); i++) {
            if (!in_window[i]) {
                ASSERT_EQ(out[i], in[i]) << "mouse " << mx << "," << my << " at " << i % 64 << "," << i / 64;
            }
        }
    }
}

TEST(posteffects_lens, a_window_wider_than_the_frame_is_high_stays_in_its_buffers)
{
    stage_rig rig(1920, 1080, 1);
    lens_tables tables;
    EXPECT_EQ(posteffects_lens_side(1920), 1440);
    const auto in = rig.shown();
    posteffect_set set = lens_set(1, 0, 1920);
    const auto out = run_at(rig, set, 1919, 1079);
    EXPECT_NE(out, in);
    EXPECT_EQ(out[0], in[0]);
}

// Two sets take turns on one slot (a channel swap moves sets, not
// tables): each frame shows its own set's table.
TEST(posteffects_lens, a_set_whose_cache_names_another_table_rebuilds)
{
    stage_rig rig(64, 48, 1);
    lens_tables tables;
    const auto in = rig.shown();
    posteffect_set a = lens_set(0, 255, 40), b = lens_set(0, 0, 40);
    const auto a_out = run_at(rig, a, 32, 24);
    rig.show(in);
    const auto b_out = run_at(rig, b, 32, 24);
    ASSERT_NE(a_out, b_out);
    rig.show(in);
    EXPECT_EQ(run_at(rig, a, 32, 24), a_out);
}

// The polar and ray tables of a frame, built by the start-up's routine.
class posteffects_sphere : public ::testing::Test {
protected:
    void TearDown() override { posteffects_release(); }
};

TEST_F(posteffects_sphere, size_1_is_the_polar_resample_of_the_input)
{
    // 1200 x 100: the far columns lie beyond the rays' 512 steps.
    stage_rig rig(1200, 100, 1);
    posteffects_alloc_buffers();
    const auto in = rig.shown();
    posteffect_set set{};
    set.sphere3d = 1;
    set.sphere3d_size = 1;
    source_ctx c = rig.ctx(set);
    posteffects_stage_sphere3d(&c);
    const auto out = rig.shown();
    const auto *angles = static_cast<const int32_t *>(frame_pool[pool_polar]);
    const auto *dists = static_cast<const int32_t *>(frame_pool[pool_polar + 2]);
    const auto *rays = static_cast<const int32_t *>(frame_pool[pool_rays]);
    int32_t beyond = 0;
    for (size_t p = 0; p < in.size(); p++) {
        const int32_t a = angles[p] >> 9, d = dists[p];
        if (d < posteffects_ray_lengths[a]) {
            ASSERT_EQ(out[p], in[rays[a * 512 + d]]) << p;
        } else {
            ASSERT_EQ(out[p], in[p]) << p;
            beyond++;
        }
    }
    EXPECT_GT(beyond, 0);
}

TEST_F(posteffects_sphere, light_pixels_push_outward)
{
    stage_rig rig(200, 160, 1);
    posteffects_alloc_buffers();
    // A white disc of radius 20 on black grows under "light".
    std::vector<uint32_t> disc(200 * 160);
    for (int32_t y = 0; y < 160; y++)
        for (int32_t x = 0; x < 200; x++)
            disc[y * 200 + x] = std::hypot(x - 100, y - 80) < 20 ? 0xFFFFFFu : 0;
    rig.show(disc);
    posteffect_set set{};
    set.sphere3d = 1;
    set.sphere3d_size = 255;
    source_ctx c = rig.ctx(set);
    posteffects_stage_sphere3d(&c);
    const auto out = rig.shown();
    EXPECT_EQ(out[80 * 200 + 125], 0xFFFFFFu);
    EXPECT_EQ(out[80 * 200 + 100], 0xFFFFFFu);
    EXPECT_EQ(out[5 * 200 + 5], 0u);
}

posteffect_set v3d_set(uint8_t type, int32_t size)
{
    posteffect_set set{};
    set.vertical3d = 1;
    set.vertical3d_type = type;
    set.vertical3d_size = size;
    return set;
}

TEST(posteffects_vertical3d, black_stays_black)
{
    for (uint8_t type = 0; type <= 4; type++) {
        stage_rig rig(40, 30, 1);
        rig.show(stage_rig::filled(0));
        posteffect_set set = v3d_set(type, 200);
        source_ctx c = rig.ctx(set);
        posteffects_stage_vertical3d(&c);
        for (uint32_t p : rig.shown())
            ASSERT_EQ(p & 0xFFFFFFu, 0u) << (int)type;
    }
}

// "alfa_luma" by its rule at every instruction set: each source row, from
// the bottom up, rises from output row j as a line of H + 2 rows fading
// into what the column holds, T[127 - k w][P] + T[k w][current] per colour
// byte, saturated. Scattered pixels (lines of every height), a width whose
// last band is narrower than a vector step, sizes from short lines to the
// highest; then with a byte of one of the table's first 128 rows changed,
// which the wide rows must take as the table has it.
TEST(posteffects_vertical3d, alfa_draws_its_fading_lines_at_every_instruction_set)
{
    const int32_t w = 37, h = 23;
    for (int changed : {-1, 40}) {
        for (int32_t size : {7, 30, 255}) {
            stage_rig rig(w, h, 1);
            // The rig's own table, made afresh for each rig.
            auto *t = static_cast<uint8_t *>(frame_pool[pool_coltab]);
            if (changed >= 0)
                t[(size_t)changed * 256 + 200] ^= 0x21;
            const auto in = stage_rig::random((uint32_t)size);
            std::vector<uint32_t> want((size_t)w * h, 0);
            for (int32_t x = 0; x < w; x++)
                for (int32_t j = 0; j < h; j++) {
                    const uint32_t p = in[(size_t)(h - 1 - j) * w + x];
                    const int32_t hs = size * ((int32_t)((p & 255) + (p >> 8 & 255) + (p >> 16 & 255)) / 3) / 255;
                    const int32_t step = 127 / (hs + 1);
                    for (int32_t k = 0; k <= hs + 1 && j - k >= 0; k++) {
                        uint32_t &o = want[(size_t)(j - k) * w + x];
                        uint32_t next = o & 0xFF000000u;
                        for (int c = 0; c < 24; c += 8) {
                            const int32_t v =
                                t[(127 - k * step) * 256 + (p >> c & 255)] + t[k * step * 256 + (o >> c & 255)];
                            next |= (uint32_t)std::min(255, v) << c;
                        }
                        o = next;
                    }
                }
            isa_cap_guard guard;
            for (int32_t isa : isa_cap_guard::levels()) {
                guard.cap(isa);
                rig.show(in);
                posteffect_set set = v3d_set(4, size);
                source_ctx c = rig.ctx(set);
                posteffects_stage_vertical3d(&c);
                const auto out = rig.shown();
                for (size_t i = 0; i < out.size(); i++)
                    ASSERT_EQ(out[i], want[i]) << "size " << size << " changed " << changed << " isa " << isa
                                               << " at " << i % w << "," << i / w;
            }
        }
    }
}

TEST(posteffects_vertical3d, wire_with_size_0_draws_nothing)
{
    EXPECT_TRUE(stage_leaves_frame(40, 30, v3d_set(2, 0), posteffects_stage_vertical3d));
}

// A white row on black rises by its height; everything above it is hidden
// behind the line, below stays the frame.
TEST(posteffects_vertical3d, a_bright_row_rises_as_a_wall)
{
    stage_rig rig(8, 40, 1);
    std::vector<uint32_t> f(8 * 40, 0);
    for (int32_t x = 0; x < 8; x++)
        f[30 * 8 + x] = 0xFFFFFFu;
    rig.show(f);
    posteffect_set set = v3d_set(0, 20);
    source_ctx c = rig.ctx(set);
    posteffects_stage_vertical3d(&c);
    const auto out = rig.shown();
    for (int32_t y = 0; y < 40; y++)
        EXPECT_EQ(out[y * 8 + 3], y >= 10 && y <= 30 ? 0xFFFFFFu : 0u) << y;
}

// Columns drawn as VERTICAL 3D's line types draw them, one column (and one
// colour byte) at a time from the bottom: each source pixel's run from its
// top (its row less its height) up to the column's cursor, the cursor then
// just above the run. Only the colour bytes (all four for type 0); the
// fourth bytes 0 for type 1.
std::vector<uint32_t> v3d_lines_reference(const std::vector<uint32_t> &in, int32_t w, int32_t h, int32_t z, bool rgb)
{
    std::vector<uint32_t> out(in.size(), 0);
    for (int32_t x = 0; x < w; x++)
        for (int32_t c = 0; c < (rgb ? 3 : 1); c++) {
            int32_t cur = h - 1;
            for (int32_t r = h - 1; r >= 0; r--) {
                const uint32_t p = in[(size_t)r * w + x];
                const uint32_t v = rgb ? p >> (8 * c) & 255 : p;
                const int32_t rise = rgb ? z * (int32_t)v / 255
                                         : z * (int32_t)(((p & 255) + (p >> 8 & 255) + (p >> 16 & 255)) / 3) / 255;
                const int32_t top = std::max(r - rise, 0);
                for (int32_t y = cur; y >= top; y--) {
                    uint32_t &o = out[(size_t)y * w + x];
                    o = rgb ? (o & ~(0xFFu << (8 * c))) | v << (8 * c) : v;
                }
                cur = std::min(cur, top - 1);
            }
        }
    return out;
}

// The line types drawn through the window of z rows below each row (whole
// spans of pixels, the wide loops' steps and the pixels short of one) and,
// for the colour type's tallest heights, in bands of columns a vector of
// lanes at a time with the narrower band at the frame's edge a column at a
// time: all against the reference at every instruction set, on random
// bytes (tops far apart in neighbouring columns) and on a smooth picture.
TEST(posteffects_vertical3d, the_line_types_draw_every_column_by_the_cursor_rule)
{
    const int32_t w = 300, h = 70; // two whole spans and some; eighteen whole bands and some
    std::vector<uint32_t> smooth((size_t)w * h);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            smooth[(size_t)y * w + x] =
                (uint32_t)(x * 6 & 255) | (uint32_t)(y * 5 & 255) << 8 | (uint32_t)((x + y) * 2 & 255) << 16;
    isa_cap_guard guard;
    for (bool noisy : {true, false})
        for (uint8_t type : {0, 1})
            for (int32_t z : {1, 20, 69, 176, 177, 255})
                for (int32_t isa : isa_cap_guard::levels()) {
                    guard.cap(isa);
                    stage_rig rig(w, h, 1);
                    rig.show(noisy ? stage_rig::random(91) : smooth);
                    const std::vector<uint32_t> shown = rig.shown();
                    posteffect_set set = v3d_set(type, z);
                    source_ctx c = rig.ctx(set);
                    // Type 1 leaves the work frame's fourth bytes as they were.
                    const std::vector<uint32_t> before = stage_rig::random(17);
                    memcpy(posteffects_work_frame(&c), before.data(), before.size() * 4);
                    posteffects_stage_vertical3d(&c);
                    std::vector<uint32_t> expected = v3d_lines_reference(shown, w, h, z, type == 1);
                    if (type == 1) {
                        for (size_t i = 0; i < expected.size(); i++)
                            expected[i] |= before[i] & 0xFF000000u;
                    }
                    ASSERT_EQ(rig.shown(), expected) << "type " << (int)type << " size " << z << " isa " << isa;
                }
}

} // namespace
