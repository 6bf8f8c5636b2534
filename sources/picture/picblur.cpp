// Picblur's handler and its per-channel side: the defaults, the tick
// (rotation, GIF time, scale animation, random jumps), the parameter lines
// it reads and writes, the channel swap and the keys, encoders, mouse and
// touch pad.
//
// Threads: every message here comes from the engine thread outside the
// render hand-over; msg_render (picblur_paint.cpp) comes from every
// thread. picblur_default_block is written only by msg_reset.
#include "sources/picture/picblur.h"
#include "sources/picture/picture_sources.h"
#include "sources/picture/picture_panels.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/source.h"
#include "core/text.h"
#include "show/midi.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/picture_source_cut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

// Turns engine messages into changes of one channel's parameter block, which painting then reads.
// Ticks advance the time-driven fields, while lines, keys, encoders and the mouse set the rest; a
// new picture is chosen through picblur_select, so the different ways of choosing share one path.
// Some state lies outside the block, in tables indexed by slot: the frames, the work pictures and
// the scaled sizes. Code that handles a slot must therefore check it against picblur_channels
// first, and a channel swap has to exchange the table entries too.
static_assert(sizeof(picblur_params) == 132);

picblur_params picblur_default_block;

void picblur_defaults(uint8_t slot)
{
    picblur_params &p = picblur_default_block;
    // The default block never holds a use: each channel's copy counts its
    // own at its first paint.
    p = picblur_params{};
    p.held = -1;
    // pic stays 0, the first entry, so bank and gif are taken from that entry to agree with it.
    if (picblur_entry_count > 0) {
        p.bank = picblur_entries[0].bank;
        p.gif = picblur_entries[0].animated;
    }
    p.changed = 1;
    p.pos_x = p.pos_y = 0.5f;
    p.rot_speed = 128;
    p.blur = 64;
    p.color_cut = 7;
    p.red = p.green = p.blue = 1;
    p.scale = 255;
    p.last_scale = 255;
    p.last_pic = -1;
    p.last_slot = slot;
    p.scale_anim_time = 1000;
    p.gif_speed = 128;
    if (slot < picblur_channels)
        frame_clear(frame_pool[slot]);
}

// ---- tick ----

void picblur_tick(source_ctx *ctx)
{
    picblur_params &p = *static_cast<picblur_params *>(ctx->params);
    const uint8_t s = ctx->step;
    if (ctx->input && x_res > 0 && y_res > 0) {
        p.pos_x = (float)(uint16_t)ctx->input->x / (float)x_res;
        p.pos_y = (float)(uint16_t)ctx->input->y / (float)y_res;
    }
    // Added once per unit of step, not as one product, so the float rounds the same way however
    // the time is divided into ticks. At speed 128 a unit adds 128 * 7.8125e-5 / 20 = 0.0005.
    for (int i = 0; i < s; i++)
        p.rot_pos = (float)(p.rot_pos + p.rot_speed * 7.8125e-5 / 20);
    const picblur_entry *e = p.pic >= 0 && p.pic < picblur_entry_count ? &picblur_entries[p.pic] : nullptr;
    if (e && e->animated && e->frames && e->frame_count > 0) {
        // At speed 128 a unit of step adds 128 / 8192, so a frame lasts 64 units. The position
        // runs on and only the frame is wrapped: 13.5 in a GIF of 10 frames shows frame 3.
        p.gif_pos = (float)(p.gif_pos + (double)((float)s * (float)p.gif_speed / 8192.0f));
        p.gif_frame = (int32_t)picture_source_wrap((int64_t)p.gif_pos, e->frame_count);
    } else if (p.scale_anim) {
        if (!p.anim_running) {
            p.anim_running = 1;
            p.anim_start = engine_time;
        }
        // A triangle from scale down to scale_anim_min + 1 and back; a period of at least 2 keeps
        // the divisor h at 1 or more. With scale 255, minimum 0 and period 1000, h is 500: d = 250
        // gives 255 - 254 * 250 / 500 = 128, d = 500 gives 1, and 750 folds to 249, giving 129.
        const int64_t t = std::max(p.scale_anim_time, 2);
        int64_t d = picture_source_wrap((int64_t)engine_time - p.anim_start, t);
        const int64_t h = t / 2;
        if (d > h)
            d = t - 1 - d;
        p.anim_scale = (int32_t)(p.scale - (int64_t)(p.scale - p.scale_anim_min - 1) * d / h);
    } else {
        p.anim_running = 0;
    }
    // Moves on by one every scale_anim_time ms and starts over after 256 values, whether or not a
    // GIF is playing.
    if (p.scale_zoom)
        p.zoom = (int32_t)((engine_time / std::max(p.scale_anim_time, 2)) % 256);
    // A size of 0 must not reach the modulo. Subtracting the period keeps the time left over for
    // the next jump, and a tick makes one jump at most. With rand_size 20 each offset falls in
    // -10..9; with rand_chop 50 the period is 500 units.
    if (p.rand_size != 0) {
        p.chop_timer += s;
        const int32_t period = std::clamp(p.rand_chop, 0, 999) * 10;
        if (p.chop_timer >= period) {
            p.chop_timer -= period;
            p.chop_x = crand() % p.rand_size - p.rand_size / 2;
            p.chop_y = -p.rand_size / 2 + crand() % p.rand_size;
        }
    }
}

// ---- parameter lines ----

static void picblur_line_load(const std::string &value)
{
    // The value is a key, a file name and optional fields, read up to the first empty one. "a
    // rose.gif name=Rose" gives key 'A', name "rose.gif" and display name "Rose". Spaces separate
    // fields, so a display name cannot contain one; it is cut to 31 characters.
    std::string letter(text_field(value, 0, ' '));
    std::string name(text_field(value, 1, ' '));
    std::string display;
    for (int32_t f = 2;; f++) {
        std::string field(text_field(value, f, ' '));
        if (field.empty())
            break;
        size_t at = field.find("name=");
        if (at != std::string::npos)
            display = field.substr(field.find('=', at) + 1).substr(0, 31);
    }
    char key = letter.empty() ? 0 : letter[0];
    if (key >= 'a' && key <= 'z')
        key = (char)(key - 32);
    picblur_load_entry(key, name, display);
}

// Looks only among entries already present, so the "load" line of a picture must come before the
// "pic" line naming it. The first match wins; without one the block keeps its picture.
static void picblur_line_pic(picblur_params &p, const std::string &value)
{
    for (int32_t i = 0; i < picblur_entry_count; i++)
        if (value == picblur_entries[i].name || value == picblur_entries[i].display_name) {
            picblur_select(p, i);
            return;
        }
    engine_log("Picblur: image %s not found", value.c_str());
}

// A position from a line: finite and within 0..1.
static float picblur_unit(const std::string &value)
{
    return std::clamp(picture_source_float(value), 0.0f, 1.0f);
}

void picblur_load_line(source_ctx *ctx)
{
    picblur_params &p = *static_cast<picblur_params *>(ctx->params);
    const picture_source_line l = picture_source_split(ctx);
    const std::string &v = l.value;
    // -1 marks a slot without table entries: its parameter block is still filled, but the shared
    // tables are left alone.
    const int32_t ch = ctx->slot < picblur_channels ? ctx->slot : -1;
    auto i = [&](int32_t lo, int32_t hi) { return picture_source_int(v, lo, hi); };
    const int32_t any_lo = INT32_MIN, any_hi = INT32_MAX;
    // Motion sizes stay within a frame's reach, so no sum or product of
    // them leaves 32 bits.
    const int32_t motion = 1 << 20;
    if (l.name == "load")
        picblur_line_load(v);
    else if (l.name == "pic")
        picblur_line_pic(p, v);
    else if (l.name == "pos_x")
        p.pos_x = picblur_unit(v);
    else if (l.name == "pos_y") {
        // Sets both pointer targets, x as well, so pos_x has to be read before pos_y, the order
        // picblur_save writes. On a screen 1280 wide, pos_x 0.5 gives (int)(1279 * 0.5) = 639.
        p.pos_y = picblur_unit(v);
        if (ch >= 0) {
            input_current.target_x[ch + 3] = (int32_t)((float)(x_res - 1) * p.pos_x);
            input_current.target_y[ch + 3] = (int32_t)((float)(y_res - 1) * p.pos_y);
        }
    } else if (l.name == "shift_size")
        p.shift_size = i(-motion, motion);
    else if (l.name == "rand_size")
        p.rand_size = i(-motion, motion);
    else if (l.name == "rand_chop")
        p.rand_chop = i(0, 999);
    else if (l.name == "rot_size")
        p.rot_size = i(-motion, motion);
    else if (l.name == "rot_pos")
        p.rot_pos = picture_source_float(v);
    else if (l.name == "rot_speed")
        p.rot_speed = i(0, 999);
    else if (l.name == "gif_speed")
        p.gif_speed = i(0, 255);
    else if (l.name == "scale") {
        // Clears the scaled sizes, so scale_wid and scale_hei must follow this line to have
        // effect; picblur_save writes them in that order.
        p.scale = i(0, 255);
        p.last_scale = 255;
        p.last_pic = -1;
        if (ch >= 0)
            scale_wid[ch] = scale_hei[ch] = 0;
    } else if (l.name == "scale_wid") {
        if (ch >= 0)
            scale_wid[ch] = i(any_lo, any_hi);
    } else if (l.name == "scale_hei") {
        if (ch >= 0)
            scale_hei[ch] = i(any_lo, any_hi);
    } else if (l.name == "scale_anim") {
        p.scale_anim = (uint8_t)i(any_lo, any_hi);
        p.anim_start = engine_time;
    } else if (l.name == "scale_anim_time")
        p.scale_anim_time = i(2, 99999);
    else if (l.name == "scale_anim_min")
        p.scale_anim_min = i(0, 255);
    else if (l.name == "scale_zoom")
        p.scale_zoom = v == "off" ? 0 : v == "on" ? 1 : i(any_lo, any_hi) != 0;
    else if (l.name == "blur")
        p.blur = i(0, 127);
    else if (l.name == "blur_flash")
        p.blur_flash = 1;
    else if (l.name == "fire")
        p.fire = 1;
    else if (l.name == "flash")
        p.flash = 1;
    else if (l.name == "color_cut_rand")
        p.color_cut_rand = 1;
    else if (l.name == "color_cut")
        p.color_cut = i(0, 7);
    else if (l.name == "color_cut_type")
        p.color_cut_type = i(any_lo, any_hi);
}

void picblur_save(source_ctx *ctx)
{
    const picblur_params &p = *static_cast<const picblur_params *>(ctx->params);
    const int32_t ch = ctx->slot < picblur_channels ? ctx->slot : 0;
    const char *name = p.pic >= 0 && p.pic < picblur_entry_count ? picblur_entries[p.pic].name : "";
    picture_source_write(ctx, "pic,%s", name);
    picture_source_write(ctx, "pos_x,%f", p.pos_x);
    picture_source_write(ctx, "pos_y,%f", p.pos_y);
    picture_source_write(ctx, "scale,%d", p.scale);
    picture_source_write(ctx, "scale_wid,%d", scale_wid[ch]);
    picture_source_write(ctx, "scale_hei,%d", scale_hei[ch]);
    picture_source_write(ctx, "scale_anim,%d", p.scale_anim);
    picture_source_write(ctx, "scale_anim_time,%d", p.scale_anim_time);
    picture_source_write(ctx, "scale_anim_min,%d", p.scale_anim_min);
    picture_source_write(ctx, "scale_zoom,%d", p.scale_zoom);
    picture_source_write(ctx, "shift_size,%d", p.shift_size);
    picture_source_write(ctx, "rand_size,%d", p.rand_size);
    picture_source_write(ctx, "rand_chop,%d", p.rand_chop);
    picture_source_write(ctx, "rot_size,%d", p.rot_size);
    picture_source_write(ctx, "rot_pos,%f", p.rot_pos);
    picture_source_write(ctx, "rot_speed,%d", p.rot_speed);
    picture_source_write(ctx, "gif_speed,%d", p.gif_speed);
    picture_source_write(ctx, "blur,%d", p.blur);
    if (p.blur_flash)
        picture_source_write(ctx, "blur_flash");
    if (p.fire)
        picture_source_write(ctx, "fire");
    if (p.flash)
        picture_source_write(ctx, "flash");
    picture_source_write(ctx, "color_cut,%d", p.color_cut);
    picture_source_write(ctx, "color_cut_type,%d", p.color_cut_type);
    if (p.color_cut_rand)
        picture_source_write(ctx, "color_cut_rand");
    if (!p.red)
        picture_source_write(ctx, "red_off");
    if (!p.green)
        picture_source_write(ctx, "green_off");
    if (!p.blue)
        picture_source_write(ctx, "blue_off");
}

void picblur_swap(source_ctx *ctx)
{
    // Raised before the checks below, so the block is marked even when the swap involves a row
    // without table entries.
    if (ctx->params)
        static_cast<picblur_params *>(ctx->params)->changed = 1;
    const int a = ctx->swap_a, b = ctx->swap_b;
    // The mixer swaps rows up to 5; the tables here have the four channels.
    if (a >= picblur_channels || b >= picblur_channels || a == b)
        return;
    std::swap(frame_pool[a], frame_pool[b]);
    // The whole work pictures change places (both are of one capacity), so
    // each block keeps the picture it built.
    std::swap(picblur_work[a], picblur_work[b]);
    std::swap(scale_wid[a], scale_wid[b]);
    std::swap(scale_hei[a], scale_hei[b]);
}

// ---- input ----

// The next (step 1) or previous (step -1) entry of the block's bank after
// or before `from`; -1 when there is none.
static int32_t picblur_bank_neighbour(const picblur_params &p, int32_t from, int32_t step)
{
    // Entries of a bank need not be adjacent: with banks 1, 2, 1, stepping on from entry 0 gives
    // 2. There is no wrap, so callers stay put at either end.
    for (int32_t i = from + step; i >= 0 && i < picblur_entry_count; i += step)
        if (picblur_entries[i].bank == p.bank)
            return i;
    return -1;
}

static void picblur_step_picture(picblur_params &p, int32_t step)
{
    int32_t next = picblur_bank_neighbour(p, p.pic, step);
    if (next >= 0)
        picblur_select(p, next);
}

static void picblur_letter(picblur_params &p, uint8_t key)
{
    auto toggle = [](uint8_t &f) { f = f ? 0 : 1; };
    switch (key) {
    case 'A': if (p.rand_size != 0) p.rand_size -= 2; break;
    case 'B': p.color_cut_type = (p.color_cut_type + 1) % 3; break;
    case 'C': toggle(p.blur_flash); break;
    case 'D': if (p.rot_size != 0) p.rot_size -= 2; break;
    case 'E': toggle(p.fire); break;
    case 'F': p.rot_size += 2; break;
    case 'G': if (p.shift_size != 0) p.shift_size -= 1; break;
    case 'H': p.shift_size += 1; break;
    case 'I': toggle(p.flash); break;
    case 'J': toggle(p.red); break;
    case 'K': toggle(p.green); break;
    case 'L': toggle(p.blue); break;
    case 'M': if (p.color_cut < 7) p.color_cut++; break;
    case 'N': if (p.color_cut != 0) p.color_cut--; break;
    case 'O': if (p.rand_chop > 0) p.rand_chop--; break;
    case 'P': if (p.rand_chop < 999) p.rand_chop++; break;
    case 'Q': picblur_step_picture(p, -1); break;
    case 'R':
        // Both land between 0.1 and 255 / 320 + 0.1, about 0.897, which keeps the random place
        // away from the borders.
        p.pos_x = (float)((crand() % 256) / 320.0 + 0.1);
        p.pos_y = (float)((crand() % 256) / 320.0 + 0.1);
        break;
    case 'S': p.rand_size += 2; break;
    case 'T':
        p.rand_size = p.rot_size = p.shift_size = 0;
        p.pos_x = p.pos_y = 0.5f;
        break;
    case 'V': toggle(p.color_cut_rand); break;
    case 'W': picblur_step_picture(p, 1); break;
    // The tests stand in for a clamp to 0..127: 122 is the last value that may grow, to 126, and 5
    // the last that may shrink, to 1. From the default 64 the keys reach 4 and 124.
    case 'X': if (p.blur < 123) p.blur += 4; break;
    case 'Z': if (p.blur > 4) p.blur -= 4; break;
    default: break;
    }
}

static void picblur_key(picblur_params &p, const input_event &ev)
{
    if (ev.rctrl || ev.ralt)
        return;
    const uint8_t key = ev.key;
    if (ev.lctrl) {
        for (int32_t i = 0; i < picblur_entry_count; i++)
            if (picblur_entries[i].key == (char)key && picblur_entries[i].bank == p.bank) {
                picblur_select(p, i);
                break;
            }
    }
    if (ev.lalt && p.pic >= 0 && p.pic < picblur_entry_count && picblur_entries[p.pic].browse) {
        if (key == 'W' || key == 'Q') {
            // Browsing changes the picture behind the same entry, so pic stays equal and the
            // change has to be flagged by hand.
            picblur_browse_step(p.pic, key == 'W' ? 1 : -1);
            p.changed = 1;
        }
    }
    if (!ev.ctrl && !ev.lctrl && !ev.lalt)
        picblur_letter(p, key);
    // Left ctrl adds 10 and left alt 20, so 3 with both means bank 33. A bank without entries
    // leaves bank and picture as they were; otherwise its first entry is selected. With left ctrl
    // this comes after the key search above and can replace its choice.
    if (key >= '0' && key <= '9') {
        const int32_t bank = (key - '0') + (ev.lctrl ? 10 : 0) + (ev.lalt ? 20 : 0);
        for (int32_t i = 0; i < picblur_entry_count; i++)
            if (picblur_entries[i].bank == bank) {
                p.bank = (uint8_t)bank;
                picblur_select(p, i);
                break;
            }
    }
}

// A touch-pad controller: its row mapped and moved in this event.
static void picblur_midi(source_ctx *ctx, picblur_params &p, const input_event &ev)
{
    int32_t step = 0;
    // Moves one entry per encoder step, so a fast turn skips other banks' entries and stops at the
    // end of the bank.
    if (picture_source_encoder(ctx, 0, step))
        for (int32_t n = 0; n < std::abs(step); n++)
            picblur_step_picture(p, step > 0 ? 1 : -1);
    // Left ctrl makes the turn four times coarser: from blur 64, two steps back give 56 without it
    // and 32 with it.
    const int32_t factor = ev.lctrl ? 16 : 4;
    if (picture_source_encoder(ctx, 1, step))
        p.blur = std::clamp(p.blur + step * factor, 0, 127);
    if (picture_source_encoder(ctx, 2, step))
        p.scale = std::clamp(p.scale + step * factor, 0, 255);
    if (!midi_touchpad_active || midi_touchpad_channel != ctx->slot)
        return;
    if (int32_t v; picture_source_touchpad(ev, "midi_touchpad_x", v))
        p.pos_x = (float)v / 127.0f;
    // Turned over, so pad value 0 gives 1 and 127 gives 0.
    if (int32_t v; picture_source_touchpad(ev, "midi_touchpad_y", v))
        p.pos_y = 1.0f - (float)v / 127.0f;
}

void picblur_input(source_ctx *ctx)
{
    picblur_params &p = *static_cast<picblur_params *>(ctx->params);
    const input_event *ev = ctx->input;
    if (!ev)
        return;
    if (ev->type == input_key_down)
        picblur_key(p, *ev);
    else if (ev->type == input_mouse_event) {
        // Moving the mouse without button1 leaves the position alone.
        if (ev->button1 && x_res > 0 && y_res > 0) {
            p.pos_x = (float)(uint16_t)ev->x / (float)x_res;
            p.pos_y = (float)(uint16_t)ev->y / (float)y_res;
        }
    } else if (ev->type == input_midi_controller)
        picblur_midi(ctx, p, *ev);
}

// ---- the handler ----

void picblur_handler(uint8_t code, source_ctx *ctx)
{
    picblur_params *p = static_cast<picblur_params *>(ctx->params);
    // The panels edit the default block, so they need no channel.
    if (code == msg_build_panels) {
        source_panel_make_previews(picblur_previews);
        source_panel_answer(ctx, picblur_panels, picblur_panel);
    } else if (code == msg_free) {
        picblur_free_panels();
    }
    switch (code) {
    case msg_load:
        picblur_load();
        break;
    case msg_reset:
        picblur_defaults(ctx->slot);
        break;
    case msg_tick:
        if (p)
            picblur_tick(ctx);
        break;
    case msg_input:
        if (p)
            picblur_input(ctx);
        break;
    case msg_render:
        if (p)
            picblur_paint(ctx);
        break;
    case msg_save:
        if (p)
            picblur_save(ctx);
        break;
    case msg_load_line:
        if (p && ctx->line)
            picblur_load_line(ctx);
        break;
    case msg_deactivate:
        if (p)
            picblur_release_block(*p);
        break;
    case msg_copy:
        if (p)
            picblur_copy(*p);
        break;
    case msg_swap:
        picblur_swap(ctx);
        break;
    case msg_add_picture:
        picblur_add_picture(ctx);
        break;
    case msg_set_provider:
        // Hands out the frame provider as an untyped pointer, with the current picture's index
        // beside it. msg_select takes an index the other way, and that one is checked against the
        // entry count before use.
        ctx->provider = reinterpret_cast<void *>(&picblur_frame_provider);
        ctx->file_index = p ? p->pic : 0;
        ctx->speed = 0;
        break;
    case msg_select:
        if (p && ctx->file_index >= 0 && ctx->file_index < picblur_entry_count)
            picblur_select(*p, ctx->file_index);
        break;
    default:
        break;
    }
    source_answer(ctx, &picblur_default_block, (int32_t)sizeof(picblur_params));
}
