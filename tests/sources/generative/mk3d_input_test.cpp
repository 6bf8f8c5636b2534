// mk-3d by hand: the three key tables and the channel's MIDI encoders.
#include "sources/generative/mk3d.h"

#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/source.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

// Bits that can be joined. `lctrl` stands for the left key and makes the helpers set the general
// Ctrl flag too, while `ctrl` alone leaves the left flag clear.
enum mods : uint8_t { none = 0, ctrl = 1, lctrl = 2, lalt = 4, shift = 8 };

// A channel block from the defaults, the entry and texture counts the
// case asks for, and one event at a time sent as msg_input.
class mk3d_input_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset is sent before the defaults are copied, so `p` starts from what the handler
        // leaves in place.
        source_ctx reset;
        mk3d_handler(msg_reset, &reset);
        p = mk3d_defaults;
        // These three are globals that the handler reads and the tests overwrite. A test that
        // calls SetUp again must do so before changing them, or TearDown would put back the
        // changed values.
        saved_models = mk3d_model_count, saved_textures = mk3d_texture_count, saved_time = engine_time;
    }
    void TearDown() override
    {
        mk3d_model_count = saved_models, mk3d_texture_count = saved_textures, engine_time = saved_time;
    }
    // The context points at `p` and at the event, so the handler's edits land directly in the
    // fixture. The slot picks the bank of encoders that is read.
    void send(uint8_t slot = 0)
    {
        source_ctx ctx;
        ctx.slot = slot;
        ctx.params = &p;
        ctx.input = ev.get();
        mk3d_handler(msg_input, &ctx);
    }
    void key(uint8_t k, uint8_t m = none)
    {
        *ev = {};
        // Type 2 marks a key event. The encoder helper below uses 4 in the same field.
        ev->type = 2;
        ev->key = k;
        // Left Ctrl implies Ctrl, as on a keyboard, so a handler testing either flag sees it. Left
        // Alt is treated the same way on the next line.
        ev->ctrl = (m & (ctrl | lctrl)) != 0, ev->lctrl = (m & lctrl) != 0;
        ev->lalt = ev->alt = (m & lalt) != 0;
        ev->shift = (m & shift) != 0;
        send();
    }
    // Encoder `e` (0..2) of channel `channel` moved by `step`.
    void encoder(int e, int8_t step, uint8_t m = none, uint8_t channel = 0)
    {
        *ev = {};
        ev->type = 4;
        ev->lctrl = ev->ctrl = (m & lctrl) != 0;
        ev->lalt = ev->alt = (m & lalt) != 0;
        ev->shift = (m & shift) != 0;
        // Each channel has eight places in the bank: encoder 1 of channel 2 is 8 * 2 + 1 = 17. The
        // step counts only together with the changed flag set beside it.
        ev->encoder_step[8 * channel + e] = step;
        ev->encoder_changed[8 * channel + e] = 1;
        send(channel);
    }

    mk3d_params p{};
    std::unique_ptr<input_event> ev = std::make_unique<input_event>();
    int32_t saved_models = 0, saved_textures = 0, saved_time = 0;
};

}  // namespace

// Entries and textures step by one and wrap at both ends; a texture below
// 0 (a channel frame) steps from its value.
TEST_F(mk3d_input_test, selectors_wrap)
{
    const struct {
        const char *what;
        int32_t models, textures;
        // A pointer to the member lets one loop check four different selectors.
        int32_t mk3d_params::*field;
        int32_t from;
        uint8_t key;
        // With no entries a model stays at 0 in both directions, while a texture stepped down from
        // 0 ends at -1. Stepping down from -2 goes to the last of five, 4, but stepping up from -2
        // gives -1 and does not jump to 0.
        int32_t to;
    } cases[] = {
        {"W from the last entry", 3, 0, &mk3d_params::model, 2, 'W', 0},
        {"Q from the first entry", 3, 0, &mk3d_params::model, 0, 'Q', 2},
        {"S", 3, 0, &mk3d_params::model2, 1, 'S', 2},
        {"A from the first", 3, 0, &mk3d_params::model2, 0, 'A', 2},
        {"W with no entry", 0, 0, &mk3d_params::model, 0, 'W', 0},
        {"Q with no entry", 0, 0, &mk3d_params::model, 0, 'Q', 0},
        {"E with no texture", 0, 0, &mk3d_params::model_txt, 0, 'E', -1},
        {"R with no texture", 0, 0, &mk3d_params::model_txt, 0, 'R', 0},
        {"E from -2", 0, 5, &mk3d_params::model_txt, -2, 'E', 4},
        {"R from -2", 0, 5, &mk3d_params::model_txt, -2, 'R', -1},
        {"R from the last texture", 0, 5, &mk3d_params::model_txt, 4, 'R', 0},
        {"F", 0, 5, &mk3d_params::model2_txt, 1, 'F', 2},
        {"D from 0", 0, 5, &mk3d_params::model2_txt, 0, 'D', 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The counts are set for each row before the key goes out, since they decide where the
        // selector wraps. `p` is carried over between rows, which does no harm as the row writes
        // its own start value.
        mk3d_model_count = c.models, mk3d_texture_count = c.textures;
        p.*c.field = c.from;
        key(c.key);
        EXPECT_EQ(p.*c.field, c.to);
    }
}

// The switches flip, Alt and Shift make no difference without Ctrl, and
// P and L start the timed show effects at the engine clock.
TEST_F(mk3d_input_test, plain_switches_and_show_effects)
{
    const struct {
        uint8_t key;
        uint8_t mk3d_params::*field;
    } toggles[] = {
        {'U', &mk3d_params::model_on},   {'T', &mk3d_params::model_tmap},  {'Y', &mk3d_params::model_flat},
        {'J', &mk3d_params::model2_on},  {'G', &mk3d_params::model2_tmap}, {'H', &mk3d_params::model2_flat},
        {'M', &mk3d_params::merge_on},
    };
    for (const auto &t : toggles) {
        SCOPED_TRACE(std::string(1, (char)t.key));
        const uint8_t before = p.*t.field;
        // The first press carries Alt and Shift, the second carries nothing. Both have to flip the
        // switch, so the field is back at its old value for the next row.
        key(t.key, lalt | shift);
        EXPECT_EQ(p.*t.field, !before);
        key(t.key);
        EXPECT_EQ(p.*t.field, before);
    }
    // An arbitrary clock value, so that a start time taken from anywhere else would not match.
    engine_time = 4321;
    key('P');
    EXPECT_EQ(p.show_effect_obj1, 1);
    EXPECT_EQ(p.show_effect_obj1_time, 1000);
    EXPECT_EQ(p.show_effect_obj1_start, 4321);
    // P must leave the second object's effect alone. L is sent afterwards, at the same clock.
    EXPECT_EQ(p.show_effect_obj2, 0);
    key('L');
    EXPECT_EQ(p.show_effect_obj2_start, 4321);
    const mk3d_params before = p;
    key('Z');
    key(0x70);
    // Two keys without a binding must leave the whole block unchanged, so it is compared as bytes
    // and not field by field.
    EXPECT_EQ(std::memcmp(&before, &p, sizeof p), 0);
}

TEST_F(mk3d_input_test, ctrl_keys_edit_model_one)
{
    const struct {
        const char *what;
        // Optional preparation. A null entry makes an empty function, which the loop tests before
        // calling it.
        std::function<void(mk3d_params &)> before;
        uint8_t key;
        std::function<bool(const mk3d_params &)> check;
    } cases[] = {
        {"Ctrl+3", nullptr, '3', [](const mk3d_params &q) { return q.distort_level == 4; }},
        {"Ctrl+9", nullptr, '9', [](const mk3d_params &q) { return q.distort_level == 255; }},
        {"Ctrl+0", nullptr, '0', [](const mk3d_params &q) { return q.distort_level == 0; }},
        {"Ctrl+R", nullptr, 'R', [](const mk3d_params &q) { return q.distort_type == 3; }},
        {"Ctrl+A", nullptr, 'A', [](const mk3d_params &q) { return q.distort_style == 4; }},
        {"Ctrl+N", nullptr, 'N', [](const mk3d_params &q) { return q.distort_component == 5; }},
        {"Ctrl+J", nullptr, 'J', [](const mk3d_params &q) { return q.distort_dir == 4; }},
        {"Ctrl+I", [](mk3d_params &q) { q.distort_style = 3, q.distort_type = 2, q.distort_component = 1, q.distort_dir = 5; },
         'I',
         [](const mk3d_params &q) {
             // The component goes back to 7, not to 0 like the other three.
             return q.distort_style == 0 && q.distort_type == 0 && q.distort_component == 7 && q.distort_dir == 0;
         }},
        {"Ctrl+G at 10", [](mk3d_params &q) { q.obj_morph_level = 10; }, 'G',
         [](const mk3d_params &q) { return q.obj_morph_level == 10; }},
        {"Ctrl+G at 11", [](mk3d_params &q) { q.obj_morph_level = 11; }, 'G',
         [](const mk3d_params &q) { return q.obj_morph_level == 1; }},
        {"Ctrl+H", [](mk3d_params &q) { q.obj_morph_level = 10; }, 'H',
         [](const mk3d_params &q) { return q.obj_morph_level == 20; }},
        {"Ctrl+O at 500", [](mk3d_params &q) { q.obj_morph_speed = 500; }, 'O',
         [](const mk3d_params &q) { return q.obj_morph_speed == 500; }},
        {"Ctrl+P", [](mk3d_params &q) { q.obj_morph_speed = 500; }, 'P',
         [](const mk3d_params &q) { return q.obj_morph_speed == 1000; }},
        {"Ctrl+Y from 0", [](mk3d_params &q) { q.obj_morph_type = 0; }, 'Y',
         [](const mk3d_params &q) { return q.obj_morph_type == 1; }},
        {"Ctrl+Y from 1", [](mk3d_params &q) { q.obj_morph_type = 1; }, 'Y',
         [](const mk3d_params &q) { return q.obj_morph_type == 0; }},
        {"Ctrl+Y from 5", [](mk3d_params &q) { q.obj_morph_type = 5; }, 'Y',
         [](const mk3d_params &q) { return q.obj_morph_type == 0; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh block for each row, so that no row depends on the keys sent before it.
        SetUp();
        if (c.before)
            c.before(p);
        key(c.key, lctrl);
        EXPECT_TRUE(c.check(p));
    }
}

TEST_F(mk3d_input_test, ctrl_d_logs_and_ctrl_t_stamps_the_morph)
{
    // The capture has to exist before the first key, as the handler logs at the moment of the
    // switch.
    log_capture capture;
    key('D', ctrl);
    EXPECT_EQ(p.fft_distort, 1);
    key('D', ctrl);
    EXPECT_EQ(p.fft_distort, 0);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"fft distort: 1", "fft distort: 0"}));
    engine_time = 777;
    key('T', ctrl);
    EXPECT_EQ(p.obj_morph, 1);
    EXPECT_EQ(p.obj_morph_start, 777);
    engine_time = 900;
    key('T', ctrl);
    EXPECT_EQ(p.obj_morph, 0);
    // The start time is written when the morph is switched on. Switching it off at 900 leaves 777
    // standing.
    EXPECT_EQ(p.obj_morph_start, 777);
}

// Ctrl with left Alt edits model 2 only, logs nothing and has no morph
// type, level or speed keys.
TEST_F(mk3d_input_test, ctrl_left_alt_keys_edit_model_two)
{
    log_capture capture;
    // Both models get the same values, so an edit that reached the wrong one would show.
    p.distort_style = p.distort2_style = 3;
    p.distort_component = p.distort2_component = 1;
    key('I', ctrl | lalt);
    EXPECT_EQ(p.distort2_style, 0);
    EXPECT_EQ(p.distort2_component, 7);
    EXPECT_EQ(p.distort_style, 3);
    EXPECT_EQ(p.distort_component, 1);
    key('5', ctrl | lalt);
    // Key 5 gives 2 to the power 4, the same scale as the plain Ctrl digits.
    EXPECT_EQ(p.distort2_level, 16);
    key('D', ctrl | lalt);
    EXPECT_EQ(p.fft2_distort, 1);
    EXPECT_EQ(p.fft_distort, 0);
    key('T', ctrl | lalt);
    EXPECT_EQ(p.obj2_morph, 1);
    const mk3d_params before = p;
    // These five keys edit model one under plain Ctrl. With left Alt added they must change
    // nothing in either model.
    for (uint8_t k : {'Y', 'H', 'G', 'P', 'O'})
        key(k, ctrl | lalt);
    EXPECT_EQ(std::memcmp(&before, &p, sizeof p), 0);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(mk3d_input_test, encoders)
{
    encoder(0, 3);
    // A step is worth 100, and 1000 with Ctrl: 3 steps give 300, and 3 more with Ctrl make 3300.
    EXPECT_EQ(p.t1.rot_xadd, 300);
    encoder(0, 3, lctrl);
    EXPECT_EQ(p.t1.rot_xadd, 3300);
    p.t1.rot_xadd = 39900;
    encoder(0, 100, lctrl);
    // 39900 + 100 * 1000 is far past the limit and is held at 40000. The negative side is held at
    // -40000 in the same way.
    EXPECT_EQ(p.t1.rot_xadd, 40000);
    encoder(2, -127, lctrl);
    EXPECT_EQ(p.t1.rot_zadd, -40000);
    encoder(1, 2, shift);
    // With Shift a step moves the position by 10, and with Ctrl as well by 100: 20, then 20 + 200
    // = 220.
    EXPECT_EQ(p.t1.pos_y, 20);
    encoder(1, 2, shift | lctrl);
    EXPECT_EQ(p.t1.pos_y, 220);
    p.fft_bands = 3;
    encoder(1, -5, lalt);
    // 3 - 5 would be -2, and the lowest band count is 1. The threshold further down may reach 0.
    EXPECT_EQ(p.fft_bands, 1);
    p.fft_amp = 250;
    encoder(0, 100, lalt | lctrl);
    EXPECT_EQ(p.fft_amp, 256);
    p.fft_threshold = 2;
    encoder(2, -5, lalt);
    EXPECT_EQ(p.fft_threshold, 0);
    const mk3d_params before = p;
    // Alt and Shift together select no parameter, so this step must be lost.
    encoder(0, 5, lalt | shift);
    // Another channel's bank moved, and a step without its moved flag.
    *ev = {};
    ev->type = 4;
    // Place 0 belongs to channel 0 but has no changed flag; place 8 has the flag but belongs to
    // channel 1. Sent to slot 0, neither may have an effect.
    ev->encoder_step[0] = ev->encoder_step[8] = 5;
    ev->encoder_changed[8] = 1;
    send(0);
    EXPECT_EQ(std::memcmp(&before, &p, sizeof p), 0);
    // Channel 2 reads its own bank.
    encoder(1, 1, none, 2);
    EXPECT_EQ(p.t1.rot_yadd, before.t1.rot_yadd + 100);
}
