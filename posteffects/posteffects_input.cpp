// The live controls of a posteffect set (msg_input): right Ctrl with the
// letter and digit keys switches stages and steps their modes, the space
// bar drives NEGA and STROBO, and the relative MIDI encoders of the render
// slot turn levels and sizes.
//
// Threads: engine thread.
#include "posteffects/posteffects.h"

#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/input_event.h"
#include "core/source.h"
#include "posteffects/posteffects_resources.h"
#include "show/midi_mapping.h"

#include <algorithm>
#include <climits>

namespace {

// The byte must hold 0 or 1: 1 - b swaps those two, but a 2 would come out as 255.
void toggle(uint8_t &b)
{
    b = (uint8_t)(1 - b);
}

// A three-way switch: off switches it on with kind t, on with kind t
// switches it off, on with another kind takes kind t.
void three_way(uint8_t &on, uint8_t &kind, uint8_t t)
{
    if (!on) {
        on = 1;
        kind = t;
    } else if (kind == t) {
        on = 0;
    } else {
        kind = t;
    }
}

// LENS/TWIRL: the key of the mode already shown switches the stage.
void lens_twirl(posteffect_set &s, uint8_t twirl)
{
    // The old twirl_mode decides between flipping and switching on, so it is compared here and
    // overwritten only at the end. From a stage that is on as lens (mode 0), J leaves lens_twirl
    // at 1 and sets the mode to 1; a second J finds mode 1 and turns the stage off.
    if (s.twirl_mode == 1)
        s.lens_twirl = twirl ? (uint8_t)(1 - s.lens_twirl) : 1;
    else
        s.lens_twirl = twirl ? 1 : (uint8_t)(1 - s.lens_twirl);
    s.twirl_mode = twirl;
}

// One of the three mutually exclusive colour reducers on, the others off.
void reducer(posteffect_set &s, uint8_t &which)
{
    toggle(which);
    // The comparison is by address, so which must refer to a field of s itself, not to a copy.
    // Pressing the key of the reducer that is already on leaves all three off.
    if (&which != &s.posterize)
        s.posterize = 0;
    if (&which != &s.trashhold)
        s.trashhold = 0;
    if (&which != &s.dither)
        s.dither = 0;
}

void keys_right_ctrl(posteffect_set &s, source_ctx *ctx, uint8_t key)
{
    switch (key) {
    case '0': lens_twirl(s, 0); break;
    case 'J': lens_twirl(s, 1); break;
    case '1': case '2': case '3': case '4': case '5':
        // Keys 1 to 5 give types 0 to 4, and they count only while dither is on; otherwise the
        // stored type stays.
        if (s.dither)
            s.dither_type = (uint8_t)(key - '1');
        break;
    case '6': s.blur_size = 1; break;
    case '7': s.blur_size = 3; break;
    case '8': s.blur_size = 5; break;
    case '9':
        // No font loaded: nothing to step through.
        if (posteffects_font_count > 0)
            s.font_face = (uint8_t)((s.font_face + 1) % posteffects_font_count);
        break;
    case 'A': reducer(s, s.posterize); break;
    case 'D': reducer(s, s.dither); break;
    case 'T': reducer(s, s.trashhold); break;
    case 'B': toggle(s.blur); break;
    case 'C': toggle(s.vectorize); break;
    case 'E': s.shift_x = 0; break;
    case 'F': toggle(s.font); break;
    case 'G': toggle(s.gray); break;
    case 'H': toggle(s.flip_hor); break;
    case 'I':
        // The mask flag is raised before the reset runs, and the default set is copied in last, so
        // the defaults overwrite every field of s whatever the reset left there.
        ctx->keep_masks = 1;
        posteffects_reset(ctx);
        s = posteffect_default_set;
        break;
    case 'K': toggle(s.mirror_hor_cross); break;
    case 'L': toggle(s.mirror_ver_cross); break;
    case 'M': toggle(s.mirror_ver); break;
    case 'N': toggle(s.mirror_hor); break;
    case 'O': toggle(s.mosaic816); break;
    case 'P': toggle(s.mosaic); break;
    case 'Q': s.pos_x = 0; break;
    case 'R': s.shift_y = 0; break;
    case 'S':
        // One key both takes and releases: with no hold it raises the take request, with a hold it
        // only clears the hold, so a new picture needs a second press.
        if (s.screenshot_hold == 0)
            s.screenshot_take = 1;
        else
            s.screenshot_hold = 0;
        break;
    case 'U': s.mosaic816_type = (uint8_t)((s.mosaic816_type + 1) % 6); break;
    case 'V': toggle(s.flip_ver); break;
    case 'W': s.pos_y = 0; break;
    case 'X':
        // The direction copies the switch after the flip: 1 when the stage has just come on, 0
        // when it has just gone off.
        toggle(s.zoom2x);
        s.zoom2x_dir = s.zoom2x;
        break;
    case 'Z': toggle(s.zoom); break;
    default: break;
    }
}

void keys_right_ctrl_shift(posteffect_set &s, uint8_t key)
{
    int32_t maps = posteffects_offset_count;
    switch (key) {
    // Adding 4 modulo 5 steps back by one without going negative: 0 becomes 4, and 3 becomes 7 % 5
    // = 2.
    case '1': s.vertical3d_type = (uint8_t)((s.vertical3d_type + 4) % 5); break;
    case '2': s.vertical3d_type = (uint8_t)((s.vertical3d_type + 1) % 5); break;
    case '3': toggle(s.vertical3d); break;
    case '4': three_way(s.sphere3d, s.sphere3d_type, 0); break;
    case '5': three_way(s.sphere3d, s.sphere3d_type, 1); break;
    case '6': s.blur_size = 2; break;
    case '7': s.blur_size = 4; break;
    case '8': s.blur_size = 6; break;
    case 'B': three_way(s.emboss, s.emboss_type, 0); break;
    case 'N': three_way(s.emboss, s.emboss_type, 1); break;
    case 'M': three_way(s.emboss, s.emboss_type, 2); break;
    case 'D': s.feedback_fader = (uint8_t)((s.feedback_fader + 1) % 10); break;
    // This pair stops at 0 and 3 instead of wrapping round like the other type keys.
    case 'E': s.luma_blur_type = (uint8_t)std::min(s.luma_blur_type + 1, 3); break;
    case 'W': s.luma_blur_type = (uint8_t)std::max(s.luma_blur_type - 1, 0); break;
    case 'F': toggle(s.feedback); break;
    case 'G': toggle(s.gausian); break;
    case 'H': toggle(s.hue); break;
    case 'J': three_way(s.difference, s.difference_type, 0); break;
    case 'K': three_way(s.difference, s.difference_type, 1); break;
    case 'L': three_way(s.difference, s.difference_type, 2); break;
    case 'O': case 'T': toggle(s.offset); break;
    case 'P': s.mosaic_type = (uint8_t)((s.mosaic_type + 1) % 3); break;
    case 'Q': toggle(s.luma_blur); break;
    case 'R': toggle(s.pixelate_interpol); break;
    case 'S': toggle(s.saturation); break;
    // Without offset maps there is nothing to step to: the field stays.
    case 'U':
        // Wraps by comparison, so an index already past the end of the list also returns to 0.
        // With 3 maps, 2 steps to 0 here, and Y steps from 0 back to 2.
        if (maps > 0)
            s.offset_map = s.offset_map + 1 >= maps ? 0 : s.offset_map + 1;
        break;
    case 'Y':
        if (maps > 0)
            s.offset_map = s.offset_map <= 0 ? maps - 1 : s.offset_map - 1;
        break;
    case 'V': toggle(s.emboss_blur); break;
    case 'X':
        // Each of the four switches gets its own random draw and flips on an odd one, so a press
        // may change all of them or none.
        for (uint8_t *b : {&s.flip_hor, &s.flip_ver, &s.mirror_hor_cross, &s.mirror_ver_cross})
            if (crand() & 1)
                toggle(*b);
        break;
    default: break;
    }
}

void keys_right_ctrl_alt(posteffect_set &s, uint8_t key)
{
    switch (key) {
    case '0': toggle(s.anaglyph); break;
    case '3': toggle(s.plane3d); break;
    case '8': toggle(s.kaleido); break;
    case '9': s.kaleido_type = (uint8_t)((s.kaleido_type + 1) % 2); break;
    case 'A': toggle(s.gamma); break;
    case 'B': toggle(s.copper_shade); break;
    case 'C': toggle(s.copper); break;
    case 'F': toggle(s.gapper_xfd); break;
    case 'G': toggle(s.gapper); break;
    case 'H': toggle(s.histodistort); break;
    case 'J': s.luma_pixel_type = (uint8_t)std::max(s.luma_pixel_type - 1, 0); break;
    case 'K': s.luma_pixel_type = (uint8_t)std::min(s.luma_pixel_type + 1, 3); break;
    case 'L': toggle(s.luma_pixel); break;
    case 'M': toggle(s.merge); break;
    case 'N': s.merge_fader = (uint8_t)((s.merge_fader + 1) % 10); break;
    case 'O': toggle(s.countour); break;
    case 'P': s.countour_type = (uint8_t)((s.countour_type + 1) % 6); break;
    case 'Q': toggle(s.stretch); break;
    case 'R': toggle(s.rotate_90); break;
    case 'S': s.fader_snap_take = 1; break;
    case 'T': toggle(s.rotate_90_ccw); break;
    case 'U': toggle(s.modulo); break;
    case 'V': s.copper_type = (uint8_t)((s.copper_type + 1) % 7); break;
    case 'W': s.stretch_type = (uint8_t)((s.stretch_type + 1) % 4); break;
    case 'X': toggle(s.tile); break;
    case 'Y': toggle(s.rotate_90_smooth); break;
    default: break;
    }
}

void keys(posteffect_set &s, source_ctx *ctx, const input_event &ev)
{
    uint8_t key = ev.key;
    if (ev.rctrl && !ev.alt && !ev.shift)
        keys_right_ctrl(s, ctx, key);
    if (ev.rctrl && ev.shift && !ev.alt)
        keys_right_ctrl_shift(s, key);
    // Shift is not tested here, so the Alt keys act the same with or without it.
    if (ev.rctrl && ev.alt)
        keys_right_ctrl_alt(s, key);
    if (key == 'C' && ev.rctrl && ev.alt && ev.shift) {
        toggle(s.jscode);
        // Reload and time stamp are set only on the way on; switching off leaves both as they
        // were.
        if (s.jscode) {
            s.jscode_reload = 1;
            s.jscode_stamp = engine_time;
        }
    }
    // The two Ctrl keys are tested separately, so holding both switches NEGA and STROBO with one
    // press.
    if (key == vk_space) {
        if (ev.lctrl)
            toggle(s.nega);
        if (ev.rctrl) {
            toggle(s.strobo);
            s.strobo_dir = s.strobo;
        }
    }
}

// ---- encoders ----

void turn(int32_t &field, int64_t by, int32_t lo, int32_t hi)
{
    // The sum is formed in 64 bits before clamping, so a large step cannot overflow: 250 plus 12
    // with a top of 255 gives 255. A field that was outside lo..hi is pulled inside as well.
    field = (int32_t)std::clamp<int64_t>(field + by, lo, hi);
}

// Positions have no range of their own; the clamp only keeps the sum within what the field can
// store.
void turn_free(int32_t &field, int64_t by)
{
    field = (int32_t)std::clamp<int64_t>(field + by, INT32_MIN, INT32_MAX);
}

// The modifiers of the engine's current event, and the encoder's delta
// (d) with its fine/coarse form (d x 4 while left Ctrl of the copy is
// held).
struct encoder_turn {
    bool r, sh, a, la, ra, ct;
    int64_t d, dk;
    bool copy_rctrl;
};

void encoder_4(posteffect_set &s, const encoder_turn &e)
{
    // The first matching combination wins and returns, so the order of the tests matters.
    if (e.r && e.sh && !e.a) {
        turn(s.countour_step, e.d, 16, 255);
        return;
    }
    if (!e.la && e.sh && !e.ct && !e.a) {
        // The sphere's size: the switch byte itself stays a switch.
        turn(s.sphere3d_size, e.dk, 0, 255);
        return;
    }
    if (e.la && !e.ct) {
        // Left Alt moves a colour bound in steps of 16, the low one with Shift and the high one
        // without: a high_blue of 200 turned by 4 becomes 264 and stops at 255.
        turn(e.sh ? s.low_blue : s.high_blue, 16 * e.d, 0, 255);
        return;
    }
    if (e.r && !e.a && !e.sh)
        turn(s.blue_level, 4 * e.d, 0, 255);
    else
        turn(s.zoom_size, e.d, 0, 640);
}

void encoder_3(posteffect_set &s, const encoder_turn &e)
{
    if (e.r && e.sh && !e.a)
        turn(s.luma_pixel_size, 2 * e.d, 0, 127);
    else if (e.la && !e.ct)
        turn(e.sh ? s.low_green : s.high_green, 16 * e.d, 0, 255);
    else if (e.r && !e.a && !e.sh)
        turn(s.green_level, 4 * e.d, 0, 255);
    else if (e.sh && !e.ct && !e.a)
        turn(s.vertical3d_size, e.dk, 0, 255);
    else
        turn(s.mosaic_size, e.dk, 0, INT32_MAX);
}

void encoder_2(posteffect_set &s, const encoder_turn &e)
{
    // Both vertical moves negate the step, so a positive turn lowers shift_y and pos_y.
    if (!e.r && e.sh && !e.ct && !e.a)
        turn(s.shift_y, -e.dk, -64, 64);
    else if (e.r && e.sh && !e.a)
        turn(s.pixelate_interpol_size, 2 * e.d, 0, 255);
    else if (e.la && !e.ct)
        turn(e.sh ? s.low_red : s.high_red, 16 * e.d, 0, 255);
    else if (e.copy_rctrl)
        turn(s.red_level, 4 * e.d, 0, 255);
    else
        turn_free(s.pos_y, -e.dk);
}

void encoder_1(posteffect_set &s, const encoder_turn &e)
{
    // Without right Ctrl and Shift, right Alt picks the blur size over the position. Shift alone,
    // or right Ctrl with Shift and Alt, moves shift_x; right Ctrl without Shift sets saturation,
    // and right Ctrl with Shift but no Alt the luma blur.
    if (!e.r && !e.sh) {
        if (e.ra)
            turn(s.gausian_size, e.d, 0, 239);
        else
            turn_free(s.pos_x, e.dk);
    } else if (!e.r || (e.sh && e.a)) {
        turn(s.shift_x, e.dk, -64, 64);
    } else if (!e.sh) {
        turn(s.saturation_level, 2 * e.d, 0, 127);
    } else {
        turn(s.luma_blur_size, e.d, 0, 127);
    }
}

void encoder_0(posteffect_set &s, const encoder_turn &e)
{
    if (!e.r && !e.sh) {
        turn(s.feedback_level, 2 * e.d, 0, 255);
    } else if (!e.r) {
        // Only a reducer that is on follows the encoder; with none on, the turn does nothing.
        if (s.trashhold)
            turn(s.trashhold_level, e.dk, 0, 255);
        if (s.posterize)
            turn(s.posterize_level, e.dk, 2, 255);
        if (s.dither)
            turn(s.dither_level, e.dk, 0, 128);
    } else if (!e.sh || e.a) {
        // Hue is circular over 0..383: 380 turned by 2 gives 388, which becomes 4. One correction
        // is enough for turns of up to 96 steps.
        int32_t hue = (int32_t)(s.hue_level + 4 * e.d);
        s.hue_level = hue < 0 ? hue + 384 : hue >= 384 ? hue - 384 : hue;
    } else {
        turn(s.emboss_blur_size, e.d, 0, 255);
    }
}

// Indexed by the encoder number within a slot, so the order of the entries is the mapping.
void (*const encoder_rows[5])(posteffect_set &, const encoder_turn &) = {
    encoder_0, encoder_1, encoder_2, encoder_3, encoder_4,
};

void encoders(posteffect_set &s, int32_t slot, const input_event &copy)
{
    // Each slot owns a block of eight encoder entries of which the first five are used, so slots
    // 0..3 keep the index within 0..28; slot 2, encoder 3 is entry 19.
    if (slot < 0 || slot > 3)
        return;
    // Modifiers come from the engine's current event, while the steps, left Ctrl and copy_rctrl
    // come from the copy passed in; the two need not agree.
    const input_event &now = input_current;
    encoder_turn e{};
    e.r = now.rctrl;
    e.sh = now.shift;
    e.a = now.alt;
    e.la = now.lalt;
    e.ra = now.ralt;
    e.ct = now.ctrl;
    e.copy_rctrl = copy.rctrl;
    for (int n = 4; n >= 0; n--) {
        int index = slot * 8 + n;
        // Encoder 2 is handled without its changed flag; a zero step still ends its turn below.
        if (n != 2 && !copy.encoder_changed[index])
            continue;
        e.d = copy.encoder_step[index];
        if (e.d == 0)
            continue;
        e.dk = copy.lctrl ? e.d * 4 : e.d;
        encoder_rows[n](s, e);
    }
    // Runs after the encoders, so a mapped outline value replaces a step that encoder_4 made in
    // the same event.
    if (midi_changed("midi_posteffects_outline"))
        s.countour_step = midi_value_of("midi_posteffects_outline");
}

}  // namespace

void posteffects_input(source_ctx *ctx)
{
    if (!ctx || !ctx->input || !ctx->params)
        return;
    // The set is edited in place through this reference, so params must point to a posteffect_set.
    posteffect_set &s = *static_cast<posteffect_set *>(ctx->params);
    const input_event &ev = *ctx->input;
    if (ev.type == input_key_down)
        keys(s, ctx, ev);
    else if (ev.type == input_midi_controller)
        encoders(s, ctx->slot, ev);
}
