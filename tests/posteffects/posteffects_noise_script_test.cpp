/*
 * Runs post-effect stages on synthetic frames and compares their pixels, stores and counters with
 * values worked out in the tests. A rig owns the frames and its ctx() ties a set to them, so a
 * stage changes the test's own set and a counter carries on from call to call. Expected noise is
 * rebuilt by seeding the generator again with the same number and repeating the stage's draws in
 * order. The script stage is driven through a fake runner that records its calls instead of
 * drawing. At the end four slots are rendered one after another and on threads, and the frames
 * must match.
 */
#include "posteffects/stages/posteffects_stages.h"

#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_blend.h"
#include "posteffects/posteffects_look.h"
#include "posteffects/posteffects_resize.h"
#include "posteffects/slot_sets.h"
#include "posteffects/stage_rig.h"
#include "support/isa_levels.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>


namespace {

// The rig plus what NOISE reads: a noise store per slot and the noise
// texture (bytes 0..254 from the generator, as the start-up makes it).
class noise_rig {
public:
    // The constructor seeds the generator and draws from it, so a test that needs known draws has
    // to call csrand after building the rig. Each buffer enters the frame pool through hold(),
    // which remembers what was there before.
    noise_rig(int32_t w, int32_t h) : rig(w, h)
    {
        const size_t n = (size_t)w * h;
        csrand(1);
        texture.resize(n * 4);
        // The remainder by 255 keeps each byte at 254 or less, so a pixel of 0xFFFFFFFF can mark a
        // place that no texture byte has reached.
        for (auto &b : texture)
            b = (uint8_t)(crand() % 255);
        hold(pool_noise_work, texture.data());
        for (int s = 0; s < 4; s++) {
            stores[s].assign(n, 0);
            hold(pool_noise + s, stores[s].data());
            // A picture the last rig's stage left only in its frame.
            posteffects_noise_forget(s);
        }
    }
    ~noise_rig()
    {
        // Runs before the members are destroyed, so the pool no longer points at the texture and
        // the stores when their vectors free them.
        for (auto &[slot, was] : saved)
            frame_pool[slot] = was;
    }
    // The store as the slot's next frame reads it.
    uint32_t *store(int s) { return posteffects_noise_store(s); }

    stage_rig rig;
    std::vector<uint8_t> texture;
    std::vector<uint32_t> stores[4];

private:
    void hold(int slot, void *p)
    {
        saved.emplace_back(slot, frame_pool[slot]);
        frame_pool[slot] = p;
    }
    std::vector<std::pair<int, void *>> saved;
};

// Fader and direction stay 0 from the value initialisation, which selects the upward cross-fade
// that the stage runs itself.
posteffect_set noise_set(int32_t delay)
{
    posteffect_set s{};
    s.noise = 1;
    s.noise_delay = delay;
    s.noise_level = 128;
    return s;
}

// With a delay of 2 one frame in three makes a new picture, so nine frames give 9 / 3 = 3. A delay
// of 0 renews on each of the nine, and 255 makes none, not even on the first frame, where the
// count is 0.
TEST(posteffects_noise, delays_count_in_renewals)
{
    struct delay_case {
        int32_t delay;
        int renewals;      // over nine frames
    };
    for (const delay_case dc : {delay_case{0, 9}, delay_case{2, 3}, delay_case{255, 0}}) {
        noise_rig nr(32, 16);
        // Declared outside the frame loop because the stage keeps its count in the set; a fresh
        // set per frame would start from 0 each time and the delay of 2 would never run.
        posteffect_set set = noise_set(dc.delay);
        const size_t n = (size_t)32 * 16;
        int renewals = 0;
        for (int f = 0; f < 9; f++) {
            // A marker the resize overwrites whenever a new picture comes.
            std::fill(nr.store(0), nr.store(0) + n, 0xFFFFFFFFu);
            source_ctx c = nr.rig.ctx(set);
            posteffects_stage_noise(&c);
            renewals += nr.store(0)[0] != 0xFFFFFFFFu;
        }
        EXPECT_EQ(renewals, dc.renewals) << "delay " << dc.delay;
    }
}

TEST(posteffects_noise, level_0_is_off_and_leaves_the_store)
{
    noise_rig nr(32, 16);
    posteffect_set set = noise_set(0);
    set.noise_level = 0;
    // The table's predicate and the stage are checked separately: the call below goes straight to
    // the stage, which therefore has to handle level 0 on its own.
    EXPECT_FALSE(posteffect_stages_builtin()[posteffects_stage_find("noise")].enabled(&set));
    const auto before = nr.rig.shown();
    source_ctx c = nr.rig.ctx(set);
    posteffects_stage_noise(&c);
    EXPECT_EQ(nr.rig.shown(), before);
    EXPECT_EQ(nr.store(0)[0], 0u);
    EXPECT_EQ(set.noise_count, 0);
}

// Blending "down" hands the channel the result; the store keeps its noise
// picture, so a later frame that makes no new picture blends that same
// picture with its own channel frame.
TEST(posteffects_noise, down_keeps_the_store_for_frames_without_new_noise)
{
    noise_rig nr(32, 16);
    posteffect_set set = noise_set(255);
    set.noise_level_dir = 1;
    const auto picture = stage_rig::pattern(9);
    std::copy(picture.begin(), picture.end(), nr.store(0));
    // Two turns with different channel frames: if the first left its blended result in the store,
    // the second would start from the wrong picture and its pixels would differ.
    for (int32_t turn = 0; turn < 2; turn++) {
        const auto channel = stage_rig::pattern(20 + turn);
        nr.rig.show(channel);
        source_ctx c = nr.rig.ctx(set);
        posteffects_stage_noise(&c);
        const auto out = nr.rig.shown();
        // Down: the store's picture moves toward the channel by 255 - 128.
        for (size_t p = 0; p < out.size(); p++)
            for (int i = 0; i < 32; i += 8) {
                const int32_t a = (int32_t)(picture[p] >> i & 255), b = (int32_t)(channel[p] >> i & 255);
                const int32_t d = (b - a) * 127;
                // The quotient is rounded down for negative steps as well. With a = 11 and b = 10,
                // d is -127 and -((127 + 255) / 256) = -1, so the result is 10, where plain
                // division would give 0 and leave 11.
                const int32_t want = a + (d >= 0 ? d / 256 : -((-d + 255) / 256));
                ASSERT_EQ((int32_t)(out[p] >> i & 255), want) << "turn " << turn << " pixel " << p;
            }
        EXPECT_TRUE(std::equal(picture.begin(), picture.end(), nr.store(0))) << "turn " << turn;
    }
}

// Renewed every frame and cross-faded by the stage itself, a new picture
// goes into the frame alone; a later frame that reads the store instead
// (no new picture, or a blend of its own) must find that picture there,
// as when the first frame had written it (a delay of 1).
TEST(posteffects_noise, a_picture_made_into_the_frame_alone_is_there_when_the_store_is_read)
{
    struct later_case {
        const char *what;
        int32_t delay;
        uint8_t dir, fader;
        int32_t grain;
        uint8_t type;
        int32_t first_grain = 0;
    };
    // A b&w first picture of grain 320 is scaled up from its rectangle.
    const later_case cases[] = {
        {"no new picture", 255, 0, 0, 0, 0},
        {"no new picture, b&w", 255, 0, 0, 0, 1},
        {"blending down", 255, 1, 0, 0, 0},
        {"another fader", 255, 0, 3, 0, 1},
        {"a coarser picture", 0, 0, 0, 320, 1},
        {"coarse, no new picture", 255, 0, 0, 320, 1, 320},
        {"coarse, blending down", 255, 1, 0, 320, 1, 320},
        {"coarse, another fader", 0, 0, 5, 320, 1, 320},
        {"coarse, then fine", 0, 0, 0, 0, 1, 320},
    };
    for (const later_case &lc : cases) {
        std::vector<uint32_t> frames[2], stores[2];
        // Delay 0 puts the first picture into the frame alone, delay 1 writes it to the store.
        // Both runs start from the same seed and channel pattern, so a difference after the second
        // frame means that the store was not brought up to date before it was read.
        for (int32_t first_delay : {0, 1}) {
            noise_rig nr(64, 36);
            posteffect_set set = noise_set(first_delay);
            set.noise_type = lc.type, set.noise_grain = lc.first_grain;
            csrand(7);
            nr.rig.show(stage_rig::pattern(3));
            source_ctx c = nr.rig.ctx(set);
            posteffects_stage_noise(&c);
            // The count goes back to 0 because the two first delays may leave it different; from
            // here on both runs have equal settings.
            set.noise_delay = lc.delay, set.noise_count = 0, set.noise_level_dir = lc.dir;
            set.noise_fader = lc.fader, set.noise_grain = lc.grain;
            nr.rig.show(stage_rig::pattern(4));
            c = nr.rig.ctx(set);
            posteffects_stage_noise(&c);
            frames[first_delay] = nr.rig.shown();
            stores[first_delay].assign(nr.store(0), nr.store(0) + 64 * 36);
        }
        EXPECT_EQ(frames[0], frames[1]) << lc.what;
        EXPECT_EQ(stores[0], stores[1]) << lc.what;
        // Two stores that both stayed zero would also be equal, so this makes sure a picture is
        // really there.
        EXPECT_NE(stores[0], std::vector<uint32_t>(64 * 36, 0u)) << lc.what;
    }
}

TEST(posteffects_noise, grain_geometry_at_full_hd)
{
    const auto fine = posteffects_noise_geometry_of(1920, 1080, 0);
    EXPECT_EQ(fine.area_w, 1920);
    EXPECT_EQ(fine.area_h, 1080);
    EXPECT_EQ(fine.rect_w, 1920);
    EXPECT_EQ(fine.rect_h, 1080);
    EXPECT_EQ(fine.rect_col, 0);
    // Grain takes 640 columns off each side and, in the frame's proportion, 360 rows off top and
    // bottom: 1920 - 2 * 640 = 640 and 1080 - 2 * 360 = 360. The small rectangle to be scaled up
    // shares the frame's centre: 955 + 10 / 2 = 960 and 537 + 6 / 2 = 540.
    const auto coarse = posteffects_noise_geometry_of(1920, 1080, 640);
    EXPECT_EQ(coarse.area_col, 640);
    EXPECT_EQ(coarse.area_row, 360);
    EXPECT_EQ(coarse.area_w, 640);
    EXPECT_EQ(coarse.area_h, 360);
    EXPECT_EQ(coarse.rect_col, 955);
    EXPECT_EQ(coarse.rect_row, 537);
    EXPECT_EQ(coarse.rect_w, 10);
    EXPECT_EQ(coarse.rect_h, 6);
    // The rectangle lies inside the area: the area is what gets noise.
    EXPECT_EQ(coarse.fill_col, 640);
    EXPECT_EQ(coarse.fill_w, 640);
}

TEST(posteffects_noise, grain_0_noise_is_what_a_one_to_one_resize_gives)
{
    // At grain 0 the stage skips the resize: a 1:1 Lanczos resize must give
    // the very pixels back.
    frame_size_guard size(48, 20);
    std::vector<uint32_t> src((size_t)48 * 20), dst(src.size());
    csrand(3);
    for (auto &p : src)
        p = (uint32_t)crand() << 17 ^ (uint32_t)crand() << 2 ^ (uint32_t)crand();
    posteffects_resize_lanczos(src.data(), 48, 20, 48 * 4, dst.data(), 48, 20, 48 * 4);
    EXPECT_EQ(dst, src);
}

TEST(posteffects_noise, narrow_frames_fill_the_whole_rectangle_that_is_scaled)
{
    noise_rig nr(64, 48);
    // At this size the rectangle begins left of the area. If the stage filled only the area, the
    // columns before it would keep old scratch pixels and the resize would spread them over the
    // picture.
    const auto g = posteffects_noise_geometry_of(64, 48, 640);
    ASSERT_LT(g.rect_col, g.area_col);
    posteffect_set set = noise_set(0);
    set.noise_grain = 640;
    auto *scratch = static_cast<uint32_t *>(frame_pool[pool_scratch]);
    std::fill(scratch, scratch + 64 * 48, 0xFFFFFFFFu);    // the texture never holds byte 255
    source_ctx c = nr.rig.ctx(set);
    posteffects_stage_noise(&c);
    for (int y = g.rect_row; y < g.rect_row + g.rect_h; y++)
        for (int x = g.rect_col; x < g.rect_col + g.rect_w; x++)
            ASSERT_NE(scratch[(size_t)y * 64 + x], 0xFFFFFFFFu) << x << "," << y;
}

// b&w noise scaled up from its rectangle: the store is the four-byte
// resize of the grey rectangle made of the texture rows the generator
// picks for the noise area, whatever blend follows, at every instruction
// set the processor has.
TEST(posteffects_noise, coarse_bw_noise_is_the_resize_of_the_texture_rows_picked)
{
    struct coarse_case {
        int32_t w, h, grain;
        uint8_t fader;
    };
    // Frames under 1,280 wide fill just the rectangle; 1,300 fills an area
    // around it.
    const coarse_case cases[] = {
        {64, 48, 640, 0}, {120, 40, 320, 0}, {200, 90, 50, 7}, {70, 31, 60, 0}, {96, 54, 100, 3}, {1300, 10, 320, 0},
    };
    isa_cap_guard guard;
    for (const coarse_case &cc : cases) {
        const auto g = posteffects_noise_geometry_of(cc.w, cc.h, cc.grain);
        ASSERT_TRUE(posteffects_noise_rect_filled(g));
        ASSERT_TRUE(g.rect_w != cc.w || g.rect_h != cc.h);
        for (int32_t isa : isa_cap_guard::levels()) {
            guard.cap(isa);
            noise_rig nr(cc.w, cc.h);
            posteffect_set set = noise_set(0);
            set.noise_grain = cc.grain, set.noise_type = 1, set.noise_fader = cc.fader;
            csrand(11);
            nr.rig.show(stage_rig::pattern(6));
            source_ctx c = nr.rig.ctx(set);
            posteffects_stage_noise(&c);

            // The area's rows as the stage draws them, then the rectangle.
            csrand(11);
            const int64_t span = 4 * (int64_t)cc.w * (cc.h - 1);
            std::vector<int64_t> at((size_t)g.fill_h);
            // One draw for each row of the filled area, also for rows above or below the
            // rectangle, since each draw moves the generator on. The clamp keeps the fill_w bytes
            // read from the offset inside the texture.
            for (auto &a : at)
                a = std::max<int64_t>(
                    std::min<int64_t>(span > 0 ? crand() % span : 0, (int64_t)nr.texture.size() - g.fill_w), 0);
            // Grey is one texture byte copied into the low three bytes, leaving the fourth 0: 0x2A
            // becomes 0x002A2A2A. The row index skips the area's rows above the rectangle, and the
            // column offset skips the bytes to its left.
            std::vector<uint32_t> rect((size_t)g.rect_w * g.rect_h);
            for (int32_t y = 0; y < g.rect_h; y++)
                for (int32_t x = 0; x < g.rect_w; x++)
                    rect[(size_t)y * g.rect_w + x] =
                        nr.texture[(size_t)(at[(size_t)(g.rect_row - g.fill_row + y)] + g.rect_col - g.fill_col + x)] *
                        0x010101u;
            std::vector<uint32_t> want((size_t)cc.w * cc.h);
            ASSERT_TRUE(posteffects_resize_lanczos_checked(rect.data(), g.rect_w, g.rect_h, 4 * g.rect_w, want.data(),
                                                           cc.w, cc.h, 4 * cc.w));
            ASSERT_EQ(std::vector<uint32_t>(nr.store(0), nr.store(0) + want.size()), want)
                << cc.w << "x" << cc.h << " grain " << cc.grain << " isa " << isa;
        }
    }
}

// Fader 0 blending up (the cross-fade NOISE runs itself) at every
// instruction set the processor has: a new full-frame picture holds the
// texture rows the generator picks, and the frame comes out as the blend's
// cross-fade toward the store, on frames of one pixel, odd widths and
// widths past a vector step, black and white frames, both types, renewed
// or not, with and without the resize.
TEST(posteffects_noise, the_cross_fade_gives_the_blend_bytes_at_every_isa)
{
    struct fade_case {
        int32_t w, h, grain, count, level;
        uint8_t type;
        uint32_t fill;    // the channel frame's pixels; 1 for a pattern
    };
    const fade_case cases[] = {
        {1, 1, 0, 0, 255, 0, 0xFFFFFFFFu}, {37, 3, 0, 0, 40, 0, 1u},         {37, 3, 0, 0, 128, 1, 0u},
        {70, 5, 0, 0, 1, 1, 1u},           {70, 5, 0, 1, 200, 0, 1u},        {33, 20, 320, 0, 128, 1, 1u},
        {33, 20, 320, 0, 77, 0, 0xFFFFFFFFu}, {33, 20, 320, 0, 128, 2, 1u},
    };
    isa_cap_guard guard;
    for (const fade_case &fc : cases) {
        std::vector<uint32_t> want_store;
        for (int32_t isa : isa_cap_guard::levels()) {
            guard.cap(isa);
            noise_rig nr(fc.w, fc.h);
            const auto in = fc.fill == 1u ? stage_rig::pattern(5) : stage_rig::filled(fc.fill);
            nr.rig.show(in);
            const auto old_store = stage_rig::pattern(8);
            std::copy(old_store.begin(), old_store.end(), nr.store(0));
            posteffect_set set = noise_set(0);
            set.noise_grain = fc.grain, set.noise_count = fc.count, set.noise_level = fc.level;
            set.noise_type = fc.type;
            csrand(42);
            source_ctx c = nr.rig.ctx(set);
            posteffects_stage_noise(&c);
            const std::vector<uint32_t> store(nr.store(0), nr.store(0) + in.size());
            if (fc.grain == 0 && fc.count == 0 && fc.type < 2) {
                // The rows the generator picks, as the stage draws them.
                csrand(42);
                const auto *tex = nr.texture.data();
                // A row takes 4 * w bytes in colour and w bytes in black and white, where one byte
                // serves for all three colours. On a one-row frame span is 0 and the offset stays
                // 0 without a draw, which also avoids a remainder by zero.
                const int64_t span = 4 * (int64_t)fc.w * (fc.h - 1), row = fc.type == 0 ? 4 * fc.w : fc.w;
                for (int32_t y = 0; y < fc.h; y++) {
                    int64_t at = span > 0 ? crand() % span : 0;
                    at = std::max<int64_t>(std::min<int64_t>(at, (int64_t)nr.texture.size() - row), 0);
                    for (int32_t x = 0; x < fc.w; x++) {
                        uint32_t p = tex[at + x] * 0x010101u;
                        // Colour takes four texture bytes as they are, the fourth included, and
                        // replaces the grey value made above.
                        if (fc.type == 0)
                            memcpy(&p, tex + at + 4 * x, 4);
                        ASSERT_EQ(store[(size_t)y * fc.w + x], p) << fc.w << "x" << fc.h << " isa " << isa;
                    }
                }
            }
            if (fc.count != 0 || (fc.type > 1 && fc.grain == 0)) {
                EXPECT_EQ(store, old_store);
            }
            // The portable level has to come first in levels(), since the other levels are
            // compared with the store it left.
            if (isa == gfx_isa_portable)
                want_store = store;
            else
                ASSERT_EQ(store, want_store) << fc.w << "x" << fc.h << " grain " << fc.grain << " isa " << isa;
            std::vector<uint32_t> want = in;
            posteffects_lerp_bytes(reinterpret_cast<uint8_t *>(want.data()),
                                   reinterpret_cast<const uint8_t *>(store.data()), want.size() * 4, fc.level);
            ASSERT_EQ(nr.rig.shown(), want) << fc.w << "x" << fc.h << " grain " << fc.grain << " type "
                                            << (int)fc.type << " isa " << isa;
        }
    }
}

// Every stage of this family at full strength on frames down to one row:
// nothing may read or write outside the frames (the sanitizers watch).
TEST(posteffects_look_family, tiny_frames_stay_inside_their_buffers)
{
    struct family_case {
        const char *name;
        void (*stage)(source_ctx *);
        void (*setup)(posteffect_set &);
    };
    // Each setup runs on top of the base set made in the loop. Many values are extreme on purpose:
    // a split of 9999 or a size of 255 is far larger than the frames below, so the stage has to
    // bring its positions back into the frame by itself.
    const family_case cases[] = {
        {"crt v1", posteffects_stage_crt, [](posteffect_set &s) { s.crt_size = 2; }},
        {"crt v2", posteffects_stage_crt, [](posteffect_set &s) { s.crt_type = 1, s.crt_size = 5; }},
        {"crt v3", posteffects_stage_crt, [](posteffect_set &s) { s.crt_type = 2, s.crt_size = 255; }},
        {"rgb_split", posteffects_stage_rgb_split,
         [](posteffect_set &s) { s.rgb_split_rx = 9999, s.rgb_split_by = -9999, s.rgb_split_g_wrap = 0, s.rgb_split_gy = 3; }},
        {"copper all", posteffects_stage_copper, [](posteffect_set &s) { s.copper_level = 255, s.copper_type = 4, s.copper_shade = 1; }},
        {"copper bottom", posteffects_stage_copper, [](posteffect_set &s) { s.copper_level = 255, s.copper_type = 3; }},
        {"geometric", posteffects_stage_geometric, [](posteffect_set &s) { s.gpf_clear = 1; }},
        {"dither random", posteffects_stage_dither, [](posteffect_set &s) { s.dither_type = 4, s.dither_xfade_mode = 1; }},
        {"font", posteffects_stage_font, [](posteffect_set &s) { s.font = 1; }},
        {"luma_pixel", posteffects_stage_luma_pixel, [](posteffect_set &s) { s.luma_pixel_size = 255, s.luma_pixel_type = 2; }},
        {"pixelate_interpol", posteffects_stage_pixelate_interpol, [](posteffect_set &s) { s.pixelate_interpol_size = 1; }},
        {"pixel_sort", posteffects_stage_pixel_sort, [](posteffect_set &s) { s.pixel_sort_type = 3; }},
        {"noise rgb", posteffects_stage_noise, [](posteffect_set &s) { s.noise_level = 200, s.noise_grain = 640; }},
        {"noise b&w", posteffects_stage_noise,
         [](posteffect_set &s) { s.noise_level = 200, s.noise_grain = 3, s.noise_type = 1, s.noise_fader = 7; }},
    };
    const int32_t sizes[][2] = {{2, 1}, {2, 2}, {4, 3}, {10, 1}, {12, 7}, {18, 40}};
    for (const auto &wh : sizes) {
        noise_rig nr(wh[0], wh[1]);
        for (const family_case &fc : cases) {
            posteffect_set set{};
            set.rgb_split_level = 127;
            set.rgb_split_r_wrap = set.rgb_split_g_wrap = set.rgb_split_b_wrap = 1;
            set.high_red = 255;
            fc.setup(set);
            source_ctx c = nr.rig.ctx(set);
            fc.stage(&c);
            SCOPED_TRACE(fc.name);
            EXPECT_EQ(nr.rig.shown().size(), (size_t)wh[0] * wh[1]);
        }
    }
}

// ---- JSCODE with a fake drawing source ----

struct fake_call {
    int32_t channel, slot;
    uint32_t *frame;
    bool init;
    std::string prologue;
};
std::vector<fake_call> fake_calls;
// The lambdas installed in SetUp capture nothing, so the state that steers them lives at namespace
// scope and has to be reset before each test.
bool fake_loaded = true;
std::string fake_error;

class jscode_stage_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = posteffects_jscode_runner;
        fake_calls.clear();
        fake_loaded = true;
        fake_error.clear();
        // The first function says whether scripts are loaded; the second takes the place of a run,
        // and the string it returns is the error text the stage logs.
        posteffects_jscode_runner = {[] { return fake_loaded; },
                                     [](int32_t channel, int32_t slot, uint32_t *frame, bool init,
                                        const std::string &prologue) {
                                         fake_calls.push_back({channel, slot, frame, init, prologue});
                                         return fake_error;
                                     }};
        saved_time = engine_time;
    }
    void TearDown() override
    {
        posteffects_jscode_runner = saved;
        engine_time = saved_time;
    }
    posteffects_jscode_host saved{};
    int32_t saved_time = 0;
};

posteffect_set script_set()
{
    // The values can be told apart in the prologue. Sliders count in 1/1024, so 512 gives 0.5 and
    // -256 gives -0.25. Button 2 is left at 0 to come out as btn2=0.
    posteffect_set s{};
    s.jscode = 1;
    s.jscode_slot = 7;
    s.jscode_reload = 1;
    s.jscode_stamp = 1000;
    s.jscode_slider1 = 512, s.jscode_slider2 = 1024, s.jscode_slider3 = -256;
    s.jscode_button1 = 1, s.jscode_button3 = 1;
    s.jscode_value1 = 42, s.jscode_value2 = -3;
    s.jscode_mouse_x = 10, s.jscode_mouse_y = 20;
    return s;
}

TEST_F(jscode_stage_test, prologue_carries_the_fields_in_its_format)
{
    stage_rig rig(16, 8, 1);
    posteffect_set set = script_set();
    // Time is counted from the stamp, in milliseconds: (3500 - 1000) / 1000 = 2.5 seconds. A
    // pending reload becomes init=1.
    EXPECT_EQ(posteffects_jscode_prologue(&set, 3500),
              "x_res=16; y_res=8; time=2.500000; init=1; slider1=0.500000; slider2=1.000000; "
              "slider3=-0.250000; btn1=1; btn2=0; btn3=1; val1=42; val2=-3; mouse_x=10; mouse_y=20; "
              "PI=3.1415926;\n");
    engine_time = 3500;
    source_ctx c = rig.ctx(set, 0);
    posteffects_stage_jscode(&c);
    ASSERT_EQ(fake_calls.size(), 1u);
    // The run has cleared the reload flag in set, whose prologue would now say init=0, so the
    // expected text comes from an untouched copy.
    const posteffect_set fresh = script_set();
    EXPECT_EQ(fake_calls[0].prologue, posteffects_jscode_prologue(&fresh, 3500));
    EXPECT_EQ(fake_calls[0].slot, 7);
    EXPECT_TRUE(fake_calls[0].init);
    EXPECT_EQ(fake_calls[0].frame, static_cast<uint32_t *>(rig.frame_ptr[0]));
    EXPECT_EQ(set.jscode_reload, 0);
    posteffects_stage_jscode(&c);
    EXPECT_FALSE(fake_calls[1].init);
    EXPECT_NE(fake_calls[1].prologue.find("init=0;"), std::string::npos);
}

TEST_F(jscode_stage_test, an_error_is_logged_every_frame_and_the_frame_stays)
{
    stage_rig rig(16, 8, 2);
    posteffect_set set = script_set();
    fake_error = "unexpected token";
    const auto before = rig.shown(1);
    log_capture log;
    // The same message comes three times in a row and has to give three lines; a repeated error is
    // not held back. The fake draws nothing, so the frame must keep its pixels.
    for (int f = 0; f < 3; f++) {
        source_ctx c = rig.ctx(set, 1);
        posteffects_stage_jscode(&c);
    }
    EXPECT_EQ(rig.shown(1), before);
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_TRUE(log.contains_text("JSCode (PFX): unexpected token"));
    EXPECT_EQ(fake_calls.back().channel, 1);
}

TEST_F(jscode_stage_test, nothing_runs_before_loading_or_for_a_slot_past_the_scripts)
{
    stage_rig rig(16, 8, 1);
    posteffect_set set = script_set();
    // The stage must return before it clears the reload flag; otherwise the script's first real
    // run would be told init=0.
    fake_loaded = false;
    source_ctx c = rig.ctx(set);
    posteffects_stage_jscode(&c);
    EXPECT_TRUE(fake_calls.empty());
    EXPECT_EQ(set.jscode_reload, 1);    // still pending for the first real run
    fake_loaded = true;
    for (int32_t slot : {26, -1, 9999}) {
        set.jscode_slot = slot;
        posteffects_stage_jscode(&c);
    }
    EXPECT_TRUE(fake_calls.empty());
}

// ---- four sets at once ----

std::array<posteffect_set, 4> look_sets()
{
    std::array<posteffect_set, 4> sets = slot_default_sets();
    // Each slot gets its own mix, so state leaking from one to another changes a picture: noise
    // levels 90, 120, 150 and 180, grains 0 to 300, delays 0 to 3. CRT is on only in slot 2, pixel
    // sort only in slot 1, pixelate only in slot 3, and dither everywhere but in slot 1.
    for (int k = 0; k < 4; k++) {
        posteffect_set &s = sets[k];
        s.noise = 1;
        s.noise_level = 90 + 30 * k;
        s.noise_type = k & 1;
        s.noise_grain = 100 * k;
        s.noise_delay = k;
        s.dither = k != 1;
        s.dither_type = (uint8_t)(k == 0 ? 4 : k);
        s.dither_level = 40;
        s.dither_mix = k & 1;
        s.rgb_split = 1;
        s.rgb_split_rx = 3 + k, s.rgb_split_by = -2 - k;
        s.rgb_split_g_wrap = k & 1;
        s.crt = k == 2;
        s.copper = 1;
        s.copper_level = 40 * k;
        s.copper_type = (uint8_t)(k + 2);
        s.copper_shade = 1;
        s.luma_pixel = 1;
        s.luma_pixel_size = 20 + k;
        s.luma_pixel_type = (uint8_t)k;
        s.pixelate_interpol = k == 3;
        s.pixelate_interpol_size = 30;
        s.pixel_sort = k == 1;
        s.pixel_sort_type = 2;
    }
    return sets;
}

using history = std::vector<std::vector<uint32_t>>;

history render_looks(bool threads)
{
    noise_rig nr(64, 48);
    auto sets = look_sets();
    // Each slot's render seeds its thread's generator by its own round, so
    // both runs draw alike.
    int round[4] = {};
    return nr.rig.rounds(4, threads, [&](int k) {
        // round[k] and sets[k] belong to slot k alone, so the threads need no lock for them. Slot
        // 3 seeds its third round with 100 * 2 + 3 = 203.
        csrand((uint32_t)(100 * round[k]++ + k));
        slot_render(nr.rig, sets[k], k);
    });
}

TEST(posteffects_look_slots, four_sets_on_threads_match_one_after_another)
{
    const history one_by_one = render_looks(false);
    const history together = render_looks(true);
    ASSERT_EQ(one_by_one.size(), together.size());
    for (size_t i = 0; i < one_by_one.size(); i++)
        EXPECT_EQ(one_by_one[i], together[i]) << "frame " << i / 4 << " slot " << i % 4;
    // Equal runs prove little if no stage drew anything; entry 12, the last round of slot 0, must
    // at least differ from a plain pattern.
    EXPECT_NE(one_by_one[12], stage_rig::pattern(12));
}

} // namespace
