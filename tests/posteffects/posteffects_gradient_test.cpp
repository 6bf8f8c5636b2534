/*
 * Checks the gradient effects from their parts up to the finished stages. A table of 256 colours
 * is built from two end colours and a wave; GRAD MAP looks it up through a fader map, VECT GRAD
 * through an index map drawn from two points and a shape. The index map is cached per channel, and
 * the set remembers the values it was drawn with, so the last tests count renders to show when the
 * cache is reused and when it must be dropped. Stage results are compared with the same table and
 * map functions called directly.
 */
#include "posteffects/posteffects_gradient.h"
#include "posteffects/stages/posteffects_stages.h"

#include "core/crand.h"
#include "posteffects/posteffects.h"
#include "posteffects/stage_rig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// Signed channels, so that a negative difference or a wrong sum is not hidden by unsigned
// wrapping.
struct rgb {
    int32_t r, g, b;
    bool operator==(const rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

rgb unpack(uint32_t v)
{
    return {(int32_t)(v >> 16 & 255), (int32_t)(v >> 8 & 255), (int32_t)(v & 255)};
}

// Low and high differ in sign per channel, so truncation toward zero shows.
constexpr rgb low{200, 20, 0}, high{10, 100, 255}, middle{105, 60, 127};

// Only the wave, period and phase vary between cases; the end colours stay fixed so that low,
// middle and high can serve as expected values.
posteffect_set gradient_set(uint8_t wave, int32_t q, int32_t p)
{
    posteffect_set s{};
    s.grad_low_red = low.r, s.grad_low_green = low.g, s.grad_low_blue = low.b;
    s.grad_high_red = high.r, s.grad_high_green = high.g, s.grad_high_blue = high.b;
    s.grad_interval = q;
    s.grad_interval_pos = p;
    s.grad_interval_type = wave;
    return s;
}

// One entry of one table. q is the period, p the phase, and gen_out the output given to the
// generator that q_gen selects.
struct table_case {
    const char *what;
    uint8_t wave;
    int32_t q, p;
    bool inverse;
    uint8_t q_gen;
    int32_t gen_out;
    int entry;
    rgb want;
};

// The saw stands at 256 * (entry + 1) / period within each period. For 256, entry 127 is at 128:
// red 200 - 190 * 128 / 256 = 105, green 60, blue 127, the middle colour. Entry 0 is at 1, where
// -190 / 256 truncates to 0 and leaves low; rounding down would give red 199. Phase 255 moves
// entry 0 to the last step and entry 1 to the first. In the generator case 250 + 10 is held at
// 256, so entry 127 is the middle again.
TEST(posteffects_gradient, table_edge_cases)
{
    enum { saw, trg, sin_, sqr, rnd };
    const table_case cases[] = {
        {"period 1 saw", saw, 1, 0, false, 0, 0, 5, high},
        {"period 1 trg", trg, 1, 0, false, 0, 0, 5, low},
        {"period 1 sin", sin_, 1, 0, false, 0, 0, 5, low},
        {"period 1 sqr", sqr, 1, 0, false, 0, 0, 5, high},
        {"period 1 rnd", rnd, 1, 0, false, 0, 0, 5, low},
        {"period 0 is 1", saw, 0, 0, false, 0, 0, 9, high},
        {"saw 256 entry 0 truncates toward zero", saw, 256, 0, false, 0, 0, 0, low},
        {"saw 256 entry 127", saw, 256, 0, false, 0, 0, 127, middle},
        {"saw 256 entry 255", saw, 256, 0, false, 0, 0, 255, high},
        {"trg 2 entry 0", trg, 2, 0, false, 0, 0, 0, high},
        {"trg 2 entry 1", trg, 2, 0, false, 0, 0, 1, low},
        {"trg 2 entry 2", trg, 2, 0, false, 0, 0, 2, high},
        {"phase 255 entry 0", saw, 256, 255, false, 0, 0, 0, high},
        {"phase 255 entry 1", saw, 256, 255, false, 0, 0, 1, low},
        {"sin 4 top", sin_, 4, 0, false, 0, 0, 0, high},
        {"sin 4 half", sin_, 4, 0, false, 0, 0, 1, middle},
        {"sin 4 bottom", sin_, 4, 0, false, 0, 0, 2, low},
        {"sqr 4 low half", sqr, 4, 0, false, 0, 0, 0, low},
        {"sqr 4 high half", sqr, 4, 0, false, 0, 0, 1, high},
        {"inverted sqr low half", sqr, 4, 0, true, 0, 0, 0, high},
        {"inverted sqr high half", sqr, 4, 0, true, 0, 0, 1, low},
        {"generator lifts the period, clamped", saw, 250, 0, false, 1, 10, 127, middle},
        {"pair selector counts as none", trg, 2, 0, false, 12, 300, 1, low},
    };
    for (const table_case &c : cases) {
        SCOPED_TRACE(c.what);
        posteffect_set s = gradient_set(c.wave, c.q, c.p);
        s.grad_interval_gen = c.q_gen;
        // Keeps the index within the generators that single selectors name. The pair selector 12
        // would index gen[11], so its output of 300 is not written at all.
        if (c.q_gen >= 1 && c.q_gen <= 8)
            s.gen[c.q_gen - 1].out_x = c.gen_out;
        uint32_t table[256];
        posteffects_grad_table(&s, c.inverse, table);
        EXPECT_TRUE(unpack(table[c.entry]) == c.want) << std::hex << table[c.entry];
        EXPECT_EQ(table[c.entry] >> 24, 0u);
    }
}

TEST(posteffects_gradient, rnd_draws_one_number_per_entry_from_the_thread)
{
    posteffect_set s = gradient_set(4, 256, 0);
    uint32_t table[256];
    csrand(1);
    posteffects_grad_table(&s, false, table);
    // The first draw after seed 1 is 41: 200 - 7790 / 256, 20 + 3280 / 256,
    // 10455 / 256, each truncated.
    EXPECT_TRUE(unpack(table[0]) == (rgb{170, 32, 40}));
    csrand(1);
    posteffects_grad_table(&s, false, table);
    // The 257th number after the seed if the table drew once per entry. Seeding again and
    // discarding 256 draws must lead to the same number.
    const int32_t next = crand();
    csrand(1);
    for (int i = 0; i < 256; i++)
        crand();
    EXPECT_EQ(crand(), next) << "the table took exactly 256 draws";
}

// A fader map holding i % 256 at pixel i.
void fill_ramp_map()
{
    // The cast wraps at 256, so on the 512 pixels of a 32 by 16 frame each table entry is looked
    // up twice.
    for (int32_t i = 0; i < x_res * y_res; i++)
        fader_maps[0].map.pixels[i] = (uint8_t)i;
}

// The painting goes into the work frame first and is then mixed into the channel by level. Level 0
// leaves the channel alone, but the work frame still has to hold the whole painting.
TEST(posteffects_gradient, grad_map_paints_even_at_level_zero)
{
    stage_rig rig(32, 16, 1);
    fader_map_fixture maps;
    fill_ramp_map();
    posteffect_set s = gradient_set(0, 256, 0);
    s.grad_map = 1;
    const auto before = rig.shown();
    source_ctx c = rig.ctx(s);
    posteffects_stage_grad_map(&c);
    EXPECT_EQ(rig.shown(), before) << "level 0 leaves the channel";
    uint32_t table[256];
    posteffects_grad_table(&s, false, table);
    const auto work = stage_rig::read(frame_pool[pool_scratch]);
    for (int32_t i = 0; i < x_res * y_res; i++)
        ASSERT_EQ(work[i], table[i & 255]) << i;
}

TEST(posteffects_gradient, grad_map_down_at_full_level_shows_the_painting)
{
    stage_rig rig(32, 16, 1);
    fader_map_fixture maps;
    fill_ramp_map();
    // At period 4 the square wave is low for one entry in four and high for the other three.
    // grad_map_inv turns that round, so high is expected only where i & 3 is 0.
    posteffect_set s = gradient_set(3, 4, 0);
    s.grad_map = 1, s.grad_map_inv = 1, s.grad_map_level = 255, s.grad_map_level_dir = 1;
    source_ctx c = rig.ctx(s);
    posteffects_stage_grad_map(&c);
    const auto shown = rig.shown();
    for (int32_t i = 0; i < x_res * y_res; i++)
        ASSERT_TRUE(unpack(shown[i]) == ((i & 3) == 0 ? high : low)) << i;
}

TEST(posteffects_gradient, grad_map_without_its_map_does_nothing)
{
    stage_rig rig(32, 16, 1);
    posteffect_set s = gradient_set(0, 256, 0);
    s.grad_map = 1, s.grad_map_level = 255;
    // An unchanged channel would not prove that the stage stopped early, since it may paint the
    // work frame without showing it; so that buffer is compared as well.
    const auto work = stage_rig::read(frame_pool[pool_scratch]);
    const int32_t saved = mixer_fader_map_count;
    mixer_fader_map_count = 0;
    EXPECT_TRUE(stage_leaves_frame(32, 16, s, posteffects_stage_grad_map)) << "no map loaded";
    mixer_fader_map_count = saved;
    fader_map_fixture maps;
    s.grad_map_pic = 1;
    source_ctx c = rig.ctx(s);
    const auto before = rig.shown();
    posteffects_stage_grad_map(&c);
    EXPECT_EQ(rig.shown(), before) << "a map number past the maps";
    EXPECT_EQ(stage_rig::read(frame_pool[pool_scratch]), work);
}

// ---- VECT GRAD's index map ----

struct shape_fixture {
    // size is declared before map and so is built first; at() and the map functions rely on x_res
    // and y_res matching the vector's dimensions.
    explicit shape_fixture(int32_t w, int32_t h) : size(w, h), map((size_t)w * h) {}
    uint8_t at(int32_t x, int32_t y) const { return map[(size_t)y * x_res + x]; }
    void draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t shape, uint8_t exp = 0)
    {
        posteffects_grad_vect_map(map.data(), x1, y1, x2, y2, shape, exp);
    }
    frame_size_guard size;
    std::vector<uint8_t> map;
};

struct shape_point {
    const char *what;
    uint8_t shape;
    int32_t x, y;
    int32_t want;   // exp 0: the curve is the identity up to one step
};

// P1 and P2 are 100 pixels apart, which makes the expected values easy to follow: 60 pixels from
// P1 the disc is at 255 * 60 / 100 = 153. The linear_inf values fit a ramp that does not stop at
// P2 but wraps at 256: 250 columns past P1 give 637, less 512 is 125. EXPECT_NEAR allows the one
// step the curve may be off.
TEST(posteffects_gradient, shapes_at_their_points)
{
    shape_fixture f(400, 200);
    const shape_point radial[] = {
        {"half way", 0, 150, 100, 127}, {"at P1", 0, 100, 100, 0}, {"past D", 0, 201, 100, 255},
        {"far corner", 0, 399, 199, 255}, {"above, 60 away", 0, 100, 40, 153},
    };
    f.draw(100, 100, 200, 100, 0);
    for (const shape_point &p : radial) {
        SCOPED_TRACE(p.what);
        EXPECT_NEAR(f.at(p.x, p.y), p.want, 1);
    }
    // P1 = (100, 0), P2 = (200, 0): the axis runs along the rows.
    const shape_point along[] = {
        {"linear behind P1", 1, 99, 50, 0},     {"linear half way", 1, 150, 0, 127},
        {"linear past P2", 1, 201, 120, 255},   {"reflect mirrored", 2, 50, 70, 127},
        {"reflect half way", 2, 150, 5, 127},   {"linear_inf far side", 5, 350, 30, 125},
        {"linear_inf behind", 5, 50, 90, 128},  {"linear_inf at P1", 5, 100, 10, 0},
    };
    for (const shape_point &p : along) {
        SCOPED_TRACE(p.what);
        f.draw(100, 0, 200, 0, p.shape);
        EXPECT_NEAR(f.at(p.x, p.y), p.want, 1);
        // The axis is horizontal, so a column must hold one value from top to bottom.
        for (int32_t y = 0; y < y_res; y++)
            ASSERT_EQ(f.at(p.x, y), f.at(p.x, 0)) << "no dependence on the row " << y;
    }
}

TEST(posteffects_gradient, shape_edge_cases)
{
    shape_fixture f(300, 160);
    // At exponent 255 the half-way value is 0.5 to the eighth, 1 / 256, and 255 / 256 truncates to
    // 0. The end of the axis still reaches 255.
    f.draw(100, 100, 200, 100, 0, 255);
    EXPECT_EQ(f.at(150, 100), 0) << "t^8 stays near 0 half way";
    EXPECT_EQ(f.at(200, 100), 255);

    // "sinus" with dx = 0: the sine is taken at whole turns, so a row hardly
    // changes across; the cosine still runs down the rows.
    f.draw(100, 50, 100, 150, 4);
    int32_t lowest = 255, highest = 0;
    for (int32_t y = 0; y < y_res; y++) {
        for (int32_t x = 0; x < x_res; x++)
            ASSERT_LE(std::abs(f.at(x, y) - f.at(100, y)), 1) << x << "," << y;
        lowest = std::min<int32_t>(lowest, f.at(100, y));
        highest = std::max<int32_t>(highest, f.at(100, y));
    }
    // Guards against a flat map, which would pass the comparison across the rows just as well.
    EXPECT_GT(highest - lowest, 100);

    // P1 = P2: D = 1, so only P1 itself is inside the disc.
    f.draw(40, 40, 40, 40, 0);
    int32_t inside = 0;
    for (uint8_t v : f.map)
        inside += v != 255;
    EXPECT_EQ(f.at(40, 40), 0);
    // The centre and at most its four direct neighbours, which lie exactly one pixel away.
    EXPECT_LE(inside, 5);
    f.draw(40, 40, 40, 40, 1);
    EXPECT_EQ(f.at(40, 40), 0) << "linear with P1 = P2 measures from P1";
    EXPECT_EQ(f.at(45, 40), 255);

    // "angle": 0 toward P2, 128 away from it.
    f.draw(100, 80, 200, 80, 3);
    const int32_t ahead = f.at(150, 80);
    // The angle is circular: 255 is one step before 0, so the distance is measured both ways
    // round.
    EXPECT_LE(std::min(ahead, 256 - ahead), 1) << ahead;
    EXPECT_NEAR(f.at(50, 80), 128, 1);
}

// ---- VECT GRAD's stage and its cached maps ----

posteffect_set vect_set(uint8_t shape)
{
    // The map_ fields record what the cached map was drawn with. Type 255 matches no shape used
    // here and so marks the map as stale, which makes the first run draw it. Level 255 with
    // direction 1 shows the painting unmixed, so the frame can be compared exactly.
    posteffect_set s = gradient_set(0, 256, 0);
    s.grad_vect = 1;
    s.grad_vect_type = shape;
    s.grad_vect_map_type = 255;
    s.grad_vect_map_exp = -1;
    s.grad_vect_pos1_x = 8, s.grad_vect_pos1_y = 8;
    s.grad_vect_pos2_x = 30, s.grad_vect_pos2_y = 12;
    s.grad_vect_level = 255;
    s.grad_vect_level_dir = 1;
    return s;
}

// What VECT GRAD shows at full level "down": the table through the map.
std::vector<uint32_t> painted(const posteffect_set &s)
{
    // Draws a fresh map on each call, independent of the stage's cache, so a stale cached map
    // shows up as a difference. The stored points are used as they are, with no generator applied.
    std::vector<uint8_t> map((size_t)x_res * y_res);
    posteffects_grad_vect_map(map.data(), s.grad_vect_pos1_x, s.grad_vect_pos1_y, s.grad_vect_pos2_x,
                              s.grad_vect_pos2_y, s.grad_vect_type, (uint8_t)s.grad_vect_exp);
    uint32_t table[256];
    posteffects_grad_table(&s, false, table);
    std::vector<uint32_t> out(map.size());
    for (size_t i = 0; i < map.size(); i++)
        out[i] = table[map[i]];
    return out;
}

TEST(posteffects_gradient, vect_grad_renders_its_map_only_on_a_change)
{
    stage_rig rig(40, 24, 1);
    posteffect_set s = vect_set(0);
    source_ctx c = rig.ctx(s);
    // The counter is global and other tests raise it too, so only the difference from this start
    // value means anything.
    const int32_t start = posteffects_grad_vect_renders[0];
    auto run = [&](const char *what, int32_t renders) {
        SCOPED_TRACE(what);
        posteffects_stage_vect_grad(&c);
        EXPECT_EQ(posteffects_grad_vect_renders[0] - start, renders);
        EXPECT_EQ(rig.shown(), painted(s));
    };
    run("first run", 1);
    run("nothing changed", 1);
    s.grad_vect_level = 254;
    // Called outside run() because level 254 mixes in some of the old frame and would not equal
    // the painting. A render caused here would still show in the next count.
    posteffects_stage_vect_grad(&c);
    s.grad_vect_level = 255;
    // Colours belong to the table and not to the index map, so new ones must appear in the frame
    // without another render.
    s.grad_high_red = 7, s.grad_low_blue = 99;
    run("level and colours", 1);
    s.grad_vect_exp = 1;
    run("exponent up by one", 2);
    s.grad_vect_pos2_x = 31;
    run("a point moved", 3);
    // Marking the type stale forces a render although the shape, points and exponent are
    // unchanged.
    s.grad_vect_map_type = 255;
    run("a grad_vect line", 4);
}

TEST(posteffects_gradient, vect_grad_position_generator_moves_the_points_for_the_frame)
{
    stage_rig rig(40, 24, 1);
    posteffect_set s = vect_set(1);
    // Selector 12 adds generator 1 to x and generator 2 to y: 8 + 5 = 13 and 8 - 3 = 5. The map is
    // recorded with these moved values, while the stored point must stay at 8, or the offset would
    // add up frame after frame.
    s.grad_vect_pos1_gen = 12;
    s.gen[0].out_x = 5, s.gen[1].out_x = -3;
    source_ctx c = rig.ctx(s);
    posteffects_stage_vect_grad(&c);
    EXPECT_EQ(s.grad_vect_pos1_x, 8) << "the set keeps the stored point";
    EXPECT_EQ(s.grad_vect_map_pos1_x, 13);
    EXPECT_EQ(s.grad_vect_map_pos1_y, 5);
    posteffect_set moved = s;
    moved.grad_vect_pos1_x = 13, moved.grad_vect_pos1_y = 5;
    EXPECT_EQ(rig.shown(), painted(moved));
}

// Maps belong to slots, while the record of what was drawn travels with the set. After a swap, set
// a runs in slot 1, whose map was drawn for b, yet its own record still matches its values. The
// swap must therefore mark both sets stale, and each slot then renders exactly once more.
TEST(posteffects_gradient, channels_keep_their_own_maps_also_after_a_swap)
{
    stage_rig rig(40, 24, 2);
    posteffect_set a = vect_set(0), b = vect_set(1);
    // The swap finds the sets through these global pointers, so they are aimed at the two local
    // sets for the length of the test.
    uint8_t *held[2] = {posteffect_sets[0], posteffect_sets[1]};
    posteffect_sets[0] = reinterpret_cast<uint8_t *>(&a);
    posteffect_sets[1] = reinterpret_cast<uint8_t *>(&b);
    source_ctx ca = rig.ctx(a, 0), cb = rig.ctx(b, 1);
    posteffects_stage_vect_grad(&ca);
    posteffects_stage_vect_grad(&cb);
    EXPECT_EQ(rig.shown(0), painted(a));
    EXPECT_EQ(rig.shown(1), painted(b));

    // The sets trade slots as the mixer swaps channels; the maps stay.
    source_ctx swap;
    swap.swap_a = 0, swap.swap_b = 1;
    posteffects_swap_stores(&swap);
    const int32_t renders[2] = {posteffects_grad_vect_renders[0], posteffects_grad_vect_renders[1]};
    source_ctx ca1 = rig.ctx(a, 1), cb0 = rig.ctx(b, 0);
    posteffects_stage_vect_grad(&ca1);
    posteffects_stage_vect_grad(&cb0);
    EXPECT_EQ(rig.shown(1), painted(a));
    EXPECT_EQ(rig.shown(0), painted(b));
    EXPECT_EQ(posteffects_grad_vect_renders[0], renders[0] + 1);
    EXPECT_EQ(posteffects_grad_vect_renders[1], renders[1] + 1);

    // A copy and a rotation move sets too.
    for (void (*op)(source_ctx *) : {posteffects_copy_stores, posteffects_rotate_stores}) {
        // 0 is the shape set a really uses, so the record looks valid until the copy or rotation
        // marks it with 255.
        a.grad_vect_map_type = 0;
        source_ctx moved;
        moved.params = &a;
        moved.from_slot = 0, moved.slot = 1;
        op(&moved);
        EXPECT_EQ(a.grad_vect_map_type, 255);
    }
    // The local sets end with the test, and the globals must not be left pointing at them.
    posteffect_sets[0] = held[0];
    posteffect_sets[1] = held[1];
}

} // namespace
