/*
 * Pins down how a selector number turns a stored level or position into the one used for a frame.
 * Selectors 1 to 8 add a generator's first output, two-digit ones such as 34 move a point with two
 * generators, and 75 to 77 listen to the touch pad or the hand sensor. The tests write those two
 * inputs as globals, so each test first creates a steering object that restores them.
 */
#include "posteffects/posteffects_gen.h"

#include "core/core_state.h"
#include "posteffects/posteffects.h"
#include "show/midi.h"

#include <gtest/gtest.h>

namespace {

// The pad and the sensor as each case wants them, put back afterwards.
struct steering {
    // The members copy the globals when the object is made, so it has to be declared before a test
    // changes either of them.
    midi_touchpad_state pad = midi_touchpad;
    hand_sensor_state sensor = hand_sensor;
    ~steering()
    {
        midi_touchpad = pad;
        hand_sensor = sensor;
    }
};

struct level_case {
    uint8_t gen;
    int32_t stored, out, lo, hi;
    bool pad;
    int32_t pad_slot, pad_x, pad_y;
    int32_t used, stored_after;
};

TEST(posteffects_gen, level_rule_table)
{
    const level_case cases[] = {
        // selector 0 and the position selectors leave the level as stored
        {0, 100, 50, 0, 255, false, 0, 0, 0, 100, 100},
        {12, 100, 50, 0, 255, false, 0, 0, 0, 100, 100},
        {34, 100, 50, 0, 255, false, 0, 0, 0, 100, 100},
        {56, 100, 50, 0, 255, false, 0, 0, 0, 100, 100},
        {75, 100, 50, 0, 255, true, 0, 127, 127, 100, 100},
        // generators add their first output and clamp; the store stays
        {3, 100, 50, 0, 255, false, 0, 0, 0, 150, 100},
        {3, 250, 50, 0, 255, false, 0, 0, 0, 255, 250},
        {8, 10, -50, 0, 255, false, 0, 0, 0, 0, 10},
        {1, 10, 5, 20, 40, false, 0, 0, 0, 20, 10},
        // the pad rewrites the stored level for the next frame
        {76, 100, 0, 0, 255, true, 0, 127, 0, 100, 255},
        {76, 100, 0, 0, 255, true, 0, 64, 0, 100, 128},
        {77, 100, 0, 10, 20, true, 0, 127, 0, 100, 10},
        {77, 100, 0, 10, 20, true, 0, 0, 63, 100, 14},
        // a pad steering another slot, or none, changes nothing
        {76, 100, 0, 0, 255, true, 1, 127, 127, 100, 100},
        {76, 100, 0, 0, 255, false, 0, 127, 127, 100, 100},
    };
    steering keep;
    hand_sensor.on = 0;
    for (const level_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "gen " << (int)c.gen << " stored " << c.stored << " out " << c.out);
        posteffect_set set{};
        // Selector n reads gen[n - 1]; these three entries serve the selectors 3, 8 and 1 of the
        // table.
        set.gen[2].out_x = set.gen[7].out_x = set.gen[0].out_x = c.out;
        midi_touchpad = {};
        midi_touchpad.active = (uint8_t)c.pad;
        midi_touchpad.slot = c.pad_slot;
        midi_touchpad.x = (uint8_t)c.pad_x;
        midi_touchpad.y = (uint8_t)c.pad_y;
        int32_t level = c.stored;
        // The level goes in by reference. A generator changes only the returned value, while the
        // pad changes only the stored one: x = 64 in 0..255 stores 64 * 255 / 127 = 128, yet this
        // call still returns 100.
        EXPECT_EQ(posteffects_gen_level(&set, level, c.gen, c.lo, c.hi, 0), c.used);
        EXPECT_EQ(level, c.stored_after);
    }
}

TEST(posteffects_gen, hand_sensor_levels)
{
    steering keep;
    midi_touchpad = {};
    hand_sensor = {1, {42.7f, 5.0f}, {0, 0, 0}};
    posteffect_set set{};
    int32_t level = 7;
    EXPECT_EQ(posteffects_gen_level(&set, level, 76, 0, 255, 2), 7);
    EXPECT_EQ(level, 42);
    // The 42 stored by the call before comes back first, and only then is the level rewritten,
    // from the second sensor value.
    EXPECT_EQ(posteffects_gen_level(&set, level, 77, 0, 255, 2), 42);
    EXPECT_EQ(level, 250);
    // A reading far past the range is held at the upper bound, here 100.
    hand_sensor.level[0] = 1e9f;
    posteffects_gen_level(&set, level, 76, 0, 100, 2);
    EXPECT_EQ(level, 100);
}

TEST(posteffects_gen, position_selectors)
{
    steering keep;
    midi_touchpad = {};
    hand_sensor = {};
    posteffect_set set{};
    set.gen[2].out_x = 30;
    set.gen[3].out_x = -30;
    int32_t x = 90, y = 10;
    // The digits of 34 name generators 3 and 4, for x and y in that order.
    posteffects_pos_gen(34, x, y, &set, 0, 99, 0, 49, 0);
    EXPECT_EQ(x, 20);   // 120 wrapped into 0..99
    EXPECT_EQ(y, 30);   // -20 wrapped into 0..49
    posteffects_pos_gen(1, x, y, &set, 0, 99, 0, 49, 0);
    EXPECT_EQ(x, 20);
    midi_touchpad = {};
    midi_touchpad.active = 1;
    midi_touchpad.x = 127;
    posteffects_pos_gen(75, x, y, &set, 10, 110, 0, 49, 0);
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 0);
    midi_touchpad = {};
    // The sensor moves the point relative to where it is, unlike the pad, which sets it outright.
    // Only the first and third values count; the 100 in the middle must have no effect.
    hand_sensor = {1, {0, 0}, {2.6f, 100.0f, -3.0f}};
    x = 5, y = 5;
    posteffects_pos_gen(75, x, y, &set, 0, 99, 0, 49, 0);
    EXPECT_EQ(x, 15);   // trunc(4 * 2.6) = 10
    EXPECT_EQ(y, 43);   // 5 - 12 wrapped
    EXPECT_EQ(posteffects_wrap(-1, 0, 3), 3);
    EXPECT_EQ(posteffects_wrap(7, 0, 4), 2);
    // Both bounds are inclusive, so 3..2 is an empty range of size 0, which no modulus could take;
    // the lower bound comes back.
    EXPECT_EQ(posteffects_wrap(5, 3, 2), 3);
}

} // namespace
