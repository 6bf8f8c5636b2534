// The posteffect keys (right Ctrl with Shift or Alt, the space bar) and the
// five MIDI encoders of a render slot.
#include "combo_rig.h"

#include "core/input_event.h"
#include "posteffects/posteffects_resources.h"

#include <cstring>
#include <functional>

namespace {

// Feeds hand-built key and encoder events to posteffects_handler and checks which fields of a
// slot's posteffect_set change. A test combines these modifier bits, key() or encoder() turns them
// into an event, and send() points the handler straight at live[slot], where the test then reads
// the result. Keys go to slot 0 by default and encoders to slot 1. No helper resets the set, so
// within one test each event acts on what the earlier ones left.
enum : uint8_t { R = 1, S = 2, A = 4, L = 8, LA = 16, RA = 32 };

// Keeps three globals from leaking between tests: encoder() overwrites input_current, and the
// offset map test changes both list counts. They are saved after the base set-up and put back
// before the base tear-down, which googletest runs even when an expectation has failed.
class posteffects_input_test : public combo_rig {
protected:
    void SetUp() override
    {
        combo_rig::SetUp();
        saved_current = input_current;
        saved_fonts = posteffects_font_count;
        saved_offsets = posteffects_offset_count;
    }
    void TearDown() override
    {
        input_current = saved_current;
        posteffects_font_count = saved_fonts;
        posteffects_offset_count = saved_offsets;
        combo_rig::TearDown();
    }

    // Writes all seven flags, clear ones too, so nothing stays held from an earlier call on the
    // same event. A sets the general alt flag alone, while LA and RA set their own side as well as
    // alt; likewise R and L both raise ctrl.
    static void mods(input_event &ev, uint8_t m)
    {
        ev.rctrl = (m & R) != 0;
        ev.lctrl = (m & L) != 0;
        ev.ctrl = ev.rctrl || ev.lctrl;
        ev.shift = (m & S) != 0;
        ev.lalt = (m & LA) != 0;
        ev.ralt = (m & RA) != 0;
        ev.alt = (m & (A | LA | RA)) != 0;
    }
    void key(uint8_t k, uint8_t m, int32_t slot = 0)
    {
        input_event ev{};
        ev.type = input_key_down;
        ev.key = k;
        mods(ev, m);
        send(ev, slot);
    }
    // Encoder n of slot 1 turned by d with the current modifiers `m`.
    void encoder(int n, int8_t d, uint8_t m)
    {
        // The modifiers go into the global state first and the event is copied from it, so both
        // agree whichever one is read.
        mods(input_current, m);
        input_event ev = input_current;
        ev.type = input_midi_controller;
        // The copy may carry movement from the global state; clearing both arrays leaves encoder n
        // as the sole one turned.
        memset(ev.encoder_changed, 0, sizeof ev.encoder_changed);
        memset(ev.encoder_step, 0, sizeof ev.encoder_step);
        // Slot 1's encoders start at index 8, so this offset and the slot passed to send() must
        // change together.
        ev.encoder_step[8 + n] = d;
        ev.encoder_changed[8 + n] = 1;
        send(ev, 1);
    }
    void send(input_event &ev, int32_t slot)
    {
        source_ctx ctx;
        ctx.slot = (uint8_t)slot;
        ctx.input = &ev;
        ctx.params = &live[slot];
        posteffects_handler(msg_input, &ctx);
    }

    input_event saved_current{};
    int32_t saved_fonts = 0, saved_offsets = 0;
};

TEST_F(posteffects_input_test, lens_and_twirl)
{
    posteffect_set &s = live[0];
    s.lens_twirl = 1, s.twirl_mode = 1;
    key('0', R);
    EXPECT_EQ(s.lens_twirl, 1);
    EXPECT_EQ(s.twirl_mode, 0);
    key('0', R);
    EXPECT_EQ(s.lens_twirl, 0);
    key('J', R);
    EXPECT_EQ(s.lens_twirl, 1);
    EXPECT_EQ(s.twirl_mode, 1);
    key('J', R);
    EXPECT_EQ(s.lens_twirl, 0);
}

TEST_F(posteffects_input_test, three_way_sphere_and_offset_map_steps)
{
    posteffect_set &s = live[0];
    // Three presses end with the effect on, so the '5' press below tests a change of type on a
    // running effect, which must not switch it off.
    const uint8_t on[] = {1, 0, 1};
    for (uint8_t expected : on) {
        key('4', R | S);
        EXPECT_EQ(s.sphere3d, expected);
        EXPECT_EQ(s.sphere3d_type, 0);
    }
    key('5', R | S);
    EXPECT_EQ(s.sphere3d, 1);
    EXPECT_EQ(s.sphere3d_type, 1);

    // With three maps the valid indexes are 0 to 2: 'U' steps up and wraps from 2 to 0, 'Y' steps
    // down and wraps from 0 to 2.
    posteffects_offset_count = 3;
    s.offset_map = 0;
    for (int32_t expected : {1, 2, 0}) {
        key('U', R | S);
        EXPECT_EQ(s.offset_map, expected);
    }
    for (int32_t expected : {2, 1, 0}) {
        key('Y', R | S);
        EXPECT_EQ(s.offset_map, expected);
    }
    // With no list the fields stay as they are.
    posteffects_offset_count = 0;
    posteffects_font_count = 0;
    s.font_face = 0;
    key('Y', R | S);
    key('9', R);
    EXPECT_EQ(s.offset_map, 0);
    EXPECT_EQ(s.font_face, 0);
}

TEST_F(posteffects_input_test, key_table)
{
    using check = std::function<bool(const posteffect_set &)>;
    // All rows share live[0] and run in order, and `before` sets just some of the fields. The
    // first '2' row expects dither_type 1 without setting a start value, so it depends on what
    // set-up and the rows above left there.
    const struct {
        uint8_t key, mods;
        std::function<void(posteffect_set &)> before;
        check after;
    } cases[] = {
        {'A', R, [](posteffect_set &s) { s.dither = 1; s.trashhold = 1; s.posterize = 0; },
         [](const posteffect_set &s) { return s.posterize == 1 && s.dither == 0 && s.trashhold == 0; }},
        {'C', R | A | S, [](posteffect_set &s) { s.copper = 0; s.jscode = 0; },
         [](const posteffect_set &s) { return s.copper == 1 && s.jscode == 1 && s.jscode_reload == 1; }},
        {vk_space, R | L, [](posteffect_set &s) { s.nega = 0; s.strobo = 0; },
         [](const posteffect_set &s) { return s.nega == 1 && s.strobo == 1 && s.strobo_dir == 1; }},
        {vk_space, 0, [](posteffect_set &s) { s.nega = 0; s.strobo = 0; },
         [](const posteffect_set &s) { return s.nega == 0 && s.strobo == 0; }},
        {'2', R, [](posteffect_set &s) { s.dither = 1; },
         [](const posteffect_set &s) { return s.dither_type == 1; }},
        {'2', R, [](posteffect_set &s) { s.dither = 0; s.dither_type = 4; },
         [](const posteffect_set &s) { return s.dither_type == 4; }},
        {'1', R | S, [](posteffect_set &s) { s.vertical3d_type = 0; },
         [](const posteffect_set &s) { return s.vertical3d_type == 4; }},
        {'P', R | A, [](posteffect_set &s) { s.countour_type = 5; },
         [](const posteffect_set &s) { return s.countour_type == 0; }},
        {'K', R | A, [](posteffect_set &s) { s.luma_pixel_type = 3; },
         [](const posteffect_set &s) { return s.luma_pixel_type == 3; }},
        {'X', R, [](posteffect_set &s) { s.zoom2x = 0; },
         [](const posteffect_set &s) { return s.zoom2x == 1 && s.zoom2x_dir == 1; }},
        {'S', R, [](posteffect_set &s) { s.screenshot_hold = 1; s.screenshot_take = 0; },
         [](const posteffect_set &s) { return s.screenshot_hold == 0 && s.screenshot_take == 0; }},
        {'H', 0, [](posteffect_set &s) { s.flip_hor = 0; },
         [](const posteffect_set &s) { return s.flip_hor == 0; }},
        {'I', R, [](posteffect_set &s) { s.hue = 1; s.gray = 1; },
         [](const posteffect_set &s) { return s.hue == 0 && s.gray == 0 && s.allfx == 1; }},
    };
    // The lambdas can't be printed, so a failure is reported by the row's index, counted from 0.
    int n = 0;
    for (const auto &c : cases) {
        c.before(live[0]);
        key(c.key, c.mods);
        EXPECT_TRUE(c.after(live[0])) << "case " << n;
        n++;
    }
}

// Modifiers x encoder x delta: the field turned and its new value, from a
// set where every field named starts at `start`.
TEST_F(posteffects_input_test, encoder_table)
{
    // The rows pin down scale, sign and limits. Under LA a step counts 16, so high_blue goes from
    // 100 to 100 + 2 * 16 = 132, and low_blue would reach -44 but stops at 0. For pos_y and
    // shift_y the sign is reversed.
    const struct {
        uint8_t mods;
        int n;
        int8_t d;
        int32_t posteffect_set::*field;
        // Hue wraps where other fields stop at a limit: a step counts 4 and the range is 384, so 2
        // - 4 = -2 becomes 382, and 382 + 4 = 386 becomes 2.
        int32_t start, expected;
    } cases[] = {
        {R | S, 4, 3, &posteffect_set::countour_step, 20, 23},
        {R | S, 4, -10, &posteffect_set::countour_step, 20, 16},
        {S, 4, 5, &posteffect_set::sphere3d_size, 100, 105},
        {LA, 4, 2, &posteffect_set::high_blue, 100, 132},
        {LA | S, 4, -9, &posteffect_set::low_blue, 100, 0},
        {R, 4, 2, &posteffect_set::blue_level, 100, 108},
        {0, 4, 7, &posteffect_set::zoom_size, 636, 640},
        {R | S, 3, 4, &posteffect_set::luma_pixel_size, 100, 108},
        {R, 3, -1, &posteffect_set::green_level, 100, 96},
        {S, 3, 2, &posteffect_set::vertical3d_size, 100, 102},
        {0, 3, -120, &posteffect_set::mosaic_size, 100, 0},
        {S, 2, 3, &posteffect_set::shift_y, 0, -3},
        {R | S, 2, 1, &posteffect_set::pixelate_interpol_size, 100, 102},
        {LA, 2, 1, &posteffect_set::high_red, 100, 116},
        {R, 2, 1, &posteffect_set::red_level, 100, 104},
        {0, 2, 2, &posteffect_set::pos_y, 100, 98},
        {0, 2, 0, &posteffect_set::pos_y, 100, 100},
        {RA, 1, 100, &posteffect_set::gausian_size, 200, 239},
        {0, 1, 3, &posteffect_set::pos_x, 10, 13},
        {S, 1, 100, &posteffect_set::shift_x, 0, 64},
        {R, 1, 2, &posteffect_set::saturation_level, 64, 68},
        {R | A, 1, 2, &posteffect_set::saturation_level, 64, 68},
        {R | S | A, 1, -2, &posteffect_set::shift_x, 0, -2},
        {R | S, 1, 2, &posteffect_set::luma_blur_size, 10, 12},
        {0, 0, 5, &posteffect_set::feedback_level, 100, 110},
        {R, 0, -1, &posteffect_set::hue_level, 2, 382},
        {R | S | A, 0, 1, &posteffect_set::hue_level, 382, 2},
        {R | S, 0, 4, &posteffect_set::emboss_blur_size, 100, 104},
    };
    for (const auto &c : cases) {
        live[1].*c.field = c.start;
        // The argument order differs from the row's field order, and a swap would still compile
        // because the integers convert silently.
        encoder(c.n, c.d, c.mods);
        EXPECT_EQ(live[1].*c.field, c.expected) << "encoder " << c.n << " mods " << (int)c.mods << " d " << (int)c.d;
    }
    // Fine/coarse: left Ctrl of the event copy multiplies d by 4 (not a
    // right-Ctrl row).
    live[1].pos_x = 0;
    encoder(1, 2, L);
    EXPECT_EQ(live[1].pos_x, 8);
    // Shift on encoder 0 turns each reducer that is on.
    live[1].trashhold = 1, live[1].posterize = 1, live[1].dither = 0;
    // With a turn of -5, trashhold goes from 10 to 5, posterize would reach -2 but stops at its
    // lower limit of 2, and dither keeps 7 because it is off.
    live[1].trashhold_level = 10, live[1].posterize_level = 3, live[1].dither_level = 7;
    encoder(0, -5, S);
    EXPECT_EQ(live[1].trashhold_level, 5);
    EXPECT_EQ(live[1].posterize_level, 2);
    EXPECT_EQ(live[1].dither_level, 7);
}

}  // namespace
