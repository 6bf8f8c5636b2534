// map, mapalfa and mapalfarot: their tables, the cut with its outline, the
// blend, and the maps they take.
#include "mixer/fader_mode_fixture.h"

#include "mixer/fader_maps.h"
#include "support/isa_levels.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The Part's rules written out: on flags and weights for value v, rot.
bool map_on(int m, int v, int rot)
{
    // The distance counts down from rot - 1 and wraps at 256, so exactly v + 1 map values are on.
    // At rot 10 and v 15 they are 9 down to 0, then 255 down to 250.
    return ((rot - 1 - m) & 255) <= v;
}

// Weight of the right input, 0 to 255, for a pixel whose map value is m; ring selects the rule
// checked for mapalfarot, otherwise it is mapalfa's.
int map_weight(int m, int v, int rot, bool ring)
{
    int d = (m - rot) & 255;
    // The ring form climbs to 254 at d = 127 and 128 and falls back to 0 at d = 255, so both ends
    // of the map's range start together and the wrap from 255 to 0 shows no jump.
    int w0 = !ring ? d : d <= 127 ? 2 * d : 2 * (255 - d);
    // The ramp slides with v and is clamped at both ends. At v = 15 a w0 of 255 gives 255 - 225 =
    // 30 and anything up to 225 gives 0; at v = 254 even w0 = 0 already gives 252.
    return v < 128 ? std::max(0, w0 - (255 - 2 * v)) : std::min(255, w0 + 2 * v - 256);
}

TEST(fader_map_tables, flags_and_weights_for_rot_0_and_10)
{
    uint8_t flag[256], alfa[256], rot_ring[256];
    for (int rot : {0, 10})
        for (int v : {0, 15, 127, 128, 254}) {
            fader_map_flags_build(flag, v, rot);
            fader_map_weights_build(alfa, v, rot, false);
            fader_map_weights_build(rot_ring, v, rot, true);
            for (int m = 0; m < 256; m++) {
                // The comparison is with a bool, so a flag has to be exactly 0 or 1; another
                // nonzero value would fail here and also be missed by the counts of 1 below.
                EXPECT_EQ(flag[m], map_on(m, v, rot)) << "rot " << rot << " v " << v << " m " << m;
                EXPECT_EQ(alfa[m], map_weight(m, v, rot, false)) << "rot " << rot << " v " << v << " m " << m;
                EXPECT_EQ(rot_ring[m], map_weight(m, v, rot, true)) << "rot " << rot << " v " << v << " m " << m;
            }
        }
    // The Part's own examples.
    fader_map_flags_build(flag, 0, 0);
    EXPECT_EQ(std::count(flag, flag + 256, 1), 1);
    EXPECT_EQ(flag[255], 1);
    // At rot 0 the value 0 is the last to come on: its distance is 255, one more than v = 254.
    fader_map_flags_build(flag, 254, 0);
    EXPECT_EQ(flag[0], 0);
    EXPECT_EQ(std::count(flag, flag + 256, 1), 255);
    fader_map_flags_build(flag, 0, 10);
    EXPECT_EQ(flag[9], 1);
    fader_map_flags_build(flag, 15, 10);
    for (int m = 0; m < 256; m++)
        EXPECT_EQ(flag[m], m >= 250 || m <= 9) << m;
    fader_map_weights_build(alfa, 128, 0, false);
    EXPECT_EQ(alfa[255], 255);
    // Either side of the middle the two branches differ by one step: v = 127 subtracts 1, so 100
    // becomes 99, while v = 128 adds nothing.
    fader_map_weights_build(alfa, 127, 0, false);
    EXPECT_EQ(alfa[100], 99);
    fader_map_weights_build(rot_ring, 128, 0, true);
    EXPECT_EQ(rot_ring[127], 254);
    EXPECT_EQ(rot_ring[128], 254);
    EXPECT_EQ(rot_ring[0], 0);
    EXPECT_EQ(rot_ring[255], 0);
}

// A 16 x 16 map holding every value once, at the fader map index 0.
class fader_map_modes_test : public fader_mode_fixture {
protected:
    void SetUp() override
    {
        fader_mode_fixture::SetUp();
        // The global map entry and count are kept before use_map overwrites them, because TearDown
        // has to give back what was there.
        saved_map = fader_maps[0].map;
        saved_count = mixer_fader_map_count;
        resize(16, 16);
        map_bytes.resize(256);
        // 7 is odd, so i * 7 + 3 taken modulo 256 meets no value twice, and neighbouring pixels
        // differ enough to give the outline many borders.
        for (int i = 0; i < 256; i++)
            map_bytes[i] = (uint8_t)(i * 7 + 3);
        use_map(16, 16);
        mixer_state.fader[0].map = 0;
        mixer_state.fader_map_3rd = 0;
        mixer_state.fader[0].outline = 0;
        memset(saved_rendered, 0, sizeof saved_rendered);
        memcpy(saved_rendered, channel_rendered, sizeof saved_rendered);
    }

    // The entry borrows map_bytes' storage, so the saved picture goes back before the fixture and
    // its vector are destroyed.
    void TearDown() override
    {
        fader_maps[0].map = saved_map;
        mixer_fader_map_count = saved_count;
        memcpy(channel_rendered, saved_rendered, sizeof saved_rendered);
        fader_mode_fixture::TearDown();
    }

    // Points map 0 at map_bytes without copying and makes it the one loaded map. Call it again
    // after map_bytes is resized, since the vector may have moved, and keep w * h within its size
    // unless the map is meant to be refused.
    void use_map(int32_t w, int32_t h)
    {
        picture &p = fader_maps[0].map;
        p = picture{};
        p.kind = gfx_kind_8bit;
        p.width = w;
        p.height = h;
        p.pixels = map_bytes.data();
        mixer_fader_map_count = 1;
    }

    std::vector<uint8_t> map_bytes;
    picture saved_map{};
    int32_t saved_count = 0;
    uint8_t saved_rendered[4];
};

TEST_F(fader_map_modes_test, map_cuts_the_pixels_that_are_on_after_its_outline)
{
    const uint8_t rgb[3] = {0xAB, 0xCD, 0xEF};
    for (int rot : {0, 10})
        for (int v : {15, 128, 254})
            for (int outline : {0, 1}) {
                fill_noise((uint32_t)(rot + v));
                mixer_state.fader[0].rotate_pos = rot;
                mixer_state.fader[0].outline = outline;
                memcpy(mixer_state.fader[0].outline_color, rgb, 3);
                // Copied before rendering, because render writes its result over in.left.
                std::vector<uint32_t> want = in.left;
                const int w = 16, n = 256;
                // The outline covers 17 to 238, the range in which p - w and p + w stay inside the
                // frame. It runs straight through the row ends, so pixel 32 takes pixel 31, the
                // end of the row above, as its left neighbour.
                if (outline)
                    for (int p = w + 1; p <= w * 15 - 2; p++)
                        if (map_on(map_bytes[p - 1], v, rot) || map_on(map_bytes[p + 1], v, rot) ||
                            map_on(map_bytes[p - w], v, rot) || map_on(map_bytes[p + w], v, rot))
                            want[p] = 0xABCDEF;
                // The cut comes second and replaces the outline wherever the pixel itself is on,
                // so the colour survives only on pixels that are off beside one that is on.
                for (int p = 0; p < n; p++)
                    if (map_on(map_bytes[p], v, rot))
                        want[p] = in.right[p];
                render("map", v);
                EXPECT_EQ(in.left, want) << "rot " << rot << " v " << v << " outline " << outline;
            }
}

// The same over frames whose slices hold whole vector steps and tails, at
// every instruction set (the flags looked up eight at a time, the cut and
// its outline drawn from them).
TEST_F(fader_map_modes_test, map_cuts_alike_at_every_instruction_set)
{
    const uint8_t rgb[3] = {0x01, 0x80, 0xFE};
    isa_cap_guard guard;
    for (int32_t isa : isa_cap_guard::levels())
        for (const auto &[w, h] : {std::pair{61, 23}, std::pair{300, 9}})
            for (int outline : {0, 1}) {
                guard.cap(isa);
                resize(w, h);
                map_bytes.resize((size_t)w * h);
                for (size_t i = 0; i < map_bytes.size(); i++)
                    map_bytes[i] = (uint8_t)(i * 37 + i / 7);
                // Needed after the resize above: both the size and possibly the address of
                // map_bytes have changed.
                use_map(w, h);
                // These turn on 101 values, 9 down to 0 and 255 down to 165, so on and off pixels
                // are mixed within a vector step.
                const int v = 100, rot = 10;
                fill_noise((uint32_t)(w + outline));
                mixer_state.fader[0].rotate_pos = rot;
                mixer_state.fader[0].outline = outline;
                memcpy(mixer_state.fader[0].outline_color, rgb, 3);
                std::vector<uint32_t> want = in.left;
                if (outline)
                    for (int p = w + 1; p <= w * (h - 1) - 2; p++)
                        if (map_on(map_bytes[p - 1], v, rot) || map_on(map_bytes[p + 1], v, rot) ||
                            map_on(map_bytes[p - w], v, rot) || map_on(map_bytes[p + w], v, rot))
                            want[p] = 0x0180FE;
                for (int p = 0; p < w * h; p++)
                    if (map_on(map_bytes[p], v, rot))
                        want[p] = in.right[p];
                render("map", v);
                EXPECT_EQ(in.left, want) << "isa " << isa << " " << w << "x" << h << " outline " << outline;
            }
}

TEST_F(fader_map_modes_test, map_outline_stays_off_the_first_and_last_rows)
{
    std::fill(map_bytes.begin(), map_bytes.end(), 255);  // all on at rot 0, v 0
    for (int x = 0; x < 16; x++)
        map_bytes[x] = map_bytes[240 + x] = 0;           // the edge rows off
    // Both pixels are off but have a neighbour that is on, 17 and 238. They lie just outside the
    // outline's range of 17 to 238, so a loop one pixel too long at either end would colour them.
    map_bytes[16] = map_bytes[239] = 0;                  // first of row 1, last of row 14
    fill(0x11, 0x22);
    mixer_state.fader[0].outline = 1;
    mixer_state.fader[0].rotate_pos = 0;
    // At v = 1 only 254 and 255 are on, so the zeros stay off and the cut cannot hide a stray
    // outline.
    render("map", 1);
    for (int x = 0; x < 16; x++) {
        EXPECT_EQ(in.left[x], 0x11u) << x;
        EXPECT_EQ(in.left[240 + x], 0x11u) << x;
    }
    EXPECT_EQ(in.left[16], 0x11u);
    EXPECT_EQ(in.left[239], 0x11u);
}

TEST_F(fader_map_modes_test, weighted_modes_blend_every_byte_by_the_map)
{
    for (bool ring : {false, true})
        for (int rot : {0, 10})
            for (int v : {15, 127, 128, 254}) {
                fill_noise((uint32_t)(v + rot + ring));
                mixer_state.fader[0].rotate_pos = rot;
                std::vector<uint32_t> want = in.left;
                for (int p = 0; p < 256; p++) {
                    int a = map_weight(map_bytes[p], v, rot, ring);
                    uint32_t out = 0;
                    for (int b = 0; b < 4; b++) {
                        int l = byte_of(want[p], b), r = byte_of(in.right[p], b);
                        // floor, not truncation, matches an unsigned shift of the wrapped 16-bit
                        // product: with l = 1, r = 0 and a = 1 the step is -1 and the byte becomes
                        // 0, where truncation would leave 1.
                        out |= (uint32_t)(uint8_t)(l + (int)std::floor((r - l) * a / 256.0)) << (8 * b);
                    }
                    want[p] = out;
                }
                render(ring ? "mapalfarot" : "mapalfa", v);
                EXPECT_EQ(in.left, want) << (ring ? "mapalfarot" : "mapalfa") << " rot " << rot << " v " << v;
            }
}

// Three ways to have no usable map: half the frame's height, an index past the count, and no
// pixels. Each must leave the left input untouched after a single call for it.
TEST_F(fader_map_modes_test, a_map_that_is_not_frame_sized_shows_the_left_input)
{
    for (const char *mode : {"map", "mapalfa", "mapalfarot"}) {
        for (int variant = 0; variant < 3; variant++) {
            if (variant == 0)
                use_map(16, 8);
            else if (variant == 1)
                mixer_state.fader[0].map = 3;   // past the loaded maps
            else
                fader_maps[0].map.pixels = nullptr;
            fill(0x11, 0x22);
            reset_calls();
            render(mode, 200);
            EXPECT_EQ(in.left, std::vector<uint32_t>(256, 0x11)) << mode << " " << variant;
            EXPECT_EQ(in.left_calls, 1);
            // Puts a good map back, so each variant fails for its own reason alone.
            use_map(16, 16);
            mixer_state.fader[0].map = 0;
        }
    }
}

TEST_F(fader_map_modes_test, third_channel_maps_cover_every_pixel)
{
    // 6 x 3 = 18 pixels: not a whole number of eight-pixel groups.
    resize(6, 3);
    // Two groups of eight leave pixels 16 and 17 as the tail, and the only bright pixel is the
    // last, so a loop that stops at whole groups is caught.
    std::vector<uint32_t> channel2(18), previous(18);
    for (int p = 0; p < 18; p++) {
        channel2[p] = p == 17 ? 0xFFFFFFu : 0;     // only the last pixel bright
        previous[p] = p == 17 ? 0xFFFFFFu : 0;
    }
    frame_pool[pool_prev_channel2] = previous.data();
    frame_pool[pool_channel2] = channel2.data();
    mixer_state.fader_map_3rd = 1;
    channel_rendered[2] = 1;                        // rendered this turn already
    for (const char *mode : {"map", "mapalfa"}) {
        fill(0x11, 0x22);
        mixer_state.fader[0].rotate_pos = 0;
        render(mode, 128);
        // Brightness of white: ((28 + 151) * 255 >> 8) + (76 * 255 >> 8) = 253.
        EXPECT_EQ(static_cast<uint8_t *>(frame_pool[pool_scratch])[17], 253) << mode;
        // With rot 0 and v 128 the value 253 is on for map and weighs 253 for mapalfa, taking blue
        // from 0x11 to 0x21; the value 0 is off and weighs 0, so pixel 0 keeps the left input.
        EXPECT_NE(in.left[17], 0x11u) << mode << ": the tail pixel is mixed";
        EXPECT_EQ(in.left[0], 0x11u) << mode;
    }
}

}  // namespace
