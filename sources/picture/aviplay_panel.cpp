// Aviplay's panels: the layout, the per-side pictures and state, and the
// callbacks of the preview, the clip's name and time, the position bar and
// its markers, the transport row, the scratch pad, loop and ping-pong and
// the bank selector. The key grid is in aviplay_panel_grid.cpp.
//
// Threads: see the header. The callbacks read the current GUI side; a side
// or a slot out of range draws and changes nothing.
#include "sources/picture/aviplay_panel.h"
#include "sources/picture/aviplay_panel_parts.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "core/source.h"
#include "gfxlib/gfx_load.h"
#include "gui/gui.h"
#include "gui/gui_button.h"
#include "gui/gui_canvas.h"
#include "gui/gui_choice.h"
#include "gui/gui_draw.h"
#include "gui/gui_fader.h"
#include "gui/gui_pad.h"
#include "gui/gui_small_font.h"
#include "gui/gui_states.h"
#include "gui/pages/source_panels.h"
#include "sources/picture/aviplay.h"
#include "sources/picture/panel_cells.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Gives the operator a panel on each of two GUI sides for watching and steering clip playback. One
// set of widget records serves both sides: the layout table places them, and prepare_side points
// them at the pictures and icon states of the side being built. When a widget is painted or used,
// its callback looks up the current side and clip, then reads or edits the shared parameter block
// or the clip itself. Markers, transport row and scratch pad all meet in that block, so a change
// made by one shows in the others.
gui_panel aviplay_panels[2];
source_panel_previews aviplay_previews;
aviplay_panel_side aviplay_panel_sides[2];

namespace {

aviplay_params &block = aviplay_default_params();

// Pixels run from 0 to 159, which is why the conversions below scale by track - 1.
constexpr int32_t track = 160;              // marker track, pixels
constexpr int32_t marker_row = 44;          // marker glyphs in the button strip
// Icons are 11 pixels wide, so a step of 11 makes neighbours touch and a step of 14 leaves a
// 3-pixel gap.
constexpr int32_t transport_x[10] = {0, 14, 28, 39, 50, 64, 78, 92, 106, 117};

// The bar between the markers, by slot (red, green, blue).
constexpr uint8_t bar_colours[4][3] = {{155, 25, 25}, {25, 120, 25}, {25, 25, 170}, {170, 170, 170}};

// Frames per marker pixel: the range's last frame, or 0 when the range has
// a single frame (or none) and no marker can be placed.
int32_t range_last()
{
    return aviplay_panel_clip() && block.range_length > 1 ? block.range_length - 1 : 0;
}

int32_t to_pixel(int64_t frame)
{
    // Returns -1 when there is no range to place a marker in. The 64-bit product keeps long clips
    // from overflowing, and the division rounds down: with range_length 1000, frame 500 gives 500
    // * 159 / 999 = pixel 79, and to_frame(79) gives 496, so a round trip can lose a few frames.
    const int32_t last = range_last();
    return last ? (int32_t)std::clamp<int64_t>(frame * (track - 1) / last, 0, track - 1) : -1;
}

int32_t to_frame(int32_t p)
{
    // Without a range every pixel maps to frame 0, so the marker setters test range_last() before
    // they use the result.
    return (int32_t)((int64_t)p * range_last() / (track - 1));
}

// ---- preview, name, time ----

void preview_update(uint8_t, gui_rec_callback *);
// Declared ahead because the records below take these addresses, while preview_update in turn uses
// the preview record.
void preview_wheel(gui_rec_picture *);
const char *clip_name(void *, uint8_t *);
void time_line(gui_rec_picture *);

gui_rec_callback preview_callback = {2, preview_update};
gui_rec_picture preview = {&aviplay_previews.pic[0], "^HELP^", preview_wheel, nullptr, 0};
gui_rec_dyntext name_text = {{0}, clip_name, nullptr, nullptr, "", 25};
// Starts on side 0's picture; prepare_side and time_line move it to the side in use.
gui_rec_picture time_picture = {&aviplay_panel_sides[0].time_line, "^HELP^", nullptr, time_line, 0};

void preview_update(uint8_t, gui_rec_callback *)
{
    aviplay_panel_side *side = aviplay_panel_side_now();
    if (!aviplay_panel_clip()) {
        preview.repaint = 0;
        return;
    }
    source_panel_refresh(aviplay_previews, preview);
    const int32_t ch = source_panel_side_channel();
    // The thumbnail is only needed while the grid has a current cell, because the grid's live cell
    // is what draws side->live.
    if (side && ch >= 0 && side->current_cell != -1)
        panel_cells_thumb(side->live, aviplay_previews.pic[ch]);
}

void preview_wheel(gui_rec_picture *)
{
    // Coordinates count from the preview's corner. The bar starts 88 pixels to the right and is
    // 160 wide, hence 88 to 247; position_bar relies on the same offset of 88.
    const int32_t x = gui_event.x, y = gui_event.y;
    const bool over_preview = x >= 0 && x <= 79 && y >= 0 && y <= 59;
    const bool over_bar = x >= 88 && x <= 247 && y >= 0 && y <= 22;
    // The wheel steps frames only during hold. The new step replaces one still waiting in
    // hold_step, it isn't added to it.
    if (gui_event.wheel != 0 && block.hold && (over_preview || over_bar))
        block.hold_step = gui_event.wheel;
}

const char *clip_name(void *, uint8_t *)
{
    // Static because the caller gets a pointer into it; the next call overwrites the text.
    static char text[64];
    const aviplay_clip *c = aviplay_panel_clip();
    // Pads or cuts the name to exactly 20 characters, so the text keeps its length whatever the
    // clip is called.
    std::snprintf(text, sizeof text, "~181~%-20.20s", c ? c->name : "no video");
    return text;
}

void time_line(gui_rec_picture *record)
{
    aviplay_panel_side *side = aviplay_panel_side_now();
    if (!side)
        return;
    picture &pic = side->time_line;
    // The record is shared by both sides, so each paint points it at the current side's picture
    // first.
    record->pic = &pic;
    // The clearing below counts one byte per pixel, which holds only for an 8-bit picture.
    if (!pic.pixels || pic.kind != gfx_kind_8bit)
        return;
    std::memset(pic.pixels, 0, (size_t)pic.width * (size_t)pic.height);
    record->repaint = gui_repaint_count;
    const aviplay_clip *c = aviplay_panel_clip();
    if (!c) {
        gui_picture_printf(&pic, 255, 3, 2, "-- : -- : -- . ---");
        return;
    }
    // Whole frames per second; a rate below one shows time 0.
    const int64_t fps = c->fps >= 1.0 && c->fps < 1e9 ? (int64_t)c->fps : 0;
    // Milliseconds since frame 0, never negative. At 25 frames per second frame 93780 gives
    // 3751200 ms, printed as 01 : 02 : 31 . 200.
    const int64_t t = fps ? std::max<int64_t>(0, (int64_t)block.frame * 1000 / fps) : 0;
    gui_picture_printf(&pic, 255, 3, 1, "%02d : %02d : %02d . %03d", (int)(t / 3600000), (int)(t % 3600000 / 60000),
                       (int)(t % 60000 / 1000), (int)(t % 1000));
}

// ---- position bar and markers ----

void position_bar(int32_t x, int32_t y, gui_rec_canvas *record)
{
    const int32_t ch = source_panel_side_channel();
    if (ch < 0)
        return;
    // Both paths ask to be painted again: a clip chosen later must replace
    // the pattern.
    record->pixel_repaint += gui_repaint_count;
    // Without a clip the pattern covers both the bar and the 80 x 60 preview area, which lies 88
    // pixels to the left.
    if (!aviplay_panel_clip()) {
        gui_fill_rect(x - 5, y, 170, 8, 0, 0, 0);
        panel_cells_pattern(x, y + 8, track, 8);
        panel_cells_pattern(x - 88, y, 80, 60);
        gui_fill_rect(x - 5, y + 16, 170, 8, 0, 0, 0);
        return;
    }
    gui_fill_rect(x - 5, y, 170, 8, 0, 0, 0);
    gui_fill_rect(x - 5, y + 16, 170, 8, 0, 0, 0);
    // A one-frame range is all "between the markers".
    const int32_t s = range_last() ? to_pixel(block.frame_start) : 0;
    const int32_t e = range_last() ? to_pixel(block.frame_end) : track - 1;
    const uint8_t *c = bar_colours[ch];
    if (s > 1)
        gui_fill_rect(x, y + 8, s, 8, 128, 128, 128);
    // The coloured part includes both end pixels. With s = 40 and e = 99 the bar is 40 grey
    // pixels, 60 coloured ones from 40 to 99, and 60 grey ones from 100, together the 160 of the
    // track.
    if (e > s)
        gui_fill_rect(x + s, y + 8, e - s + 1, 8, c[0], c[1], c[2]);
    if (e < track - 1)
        gui_fill_rect(x + e + 1, y + 8, track - 1 - e, 8, 128, 128, 128);
}

// The frame as the markers count it: fields halved.
int32_t shown_frame()
{
    // With deinterlace on, block.frame counts two per frame while frame_start and frame_end count
    // whole frames, so it must be halved before it is compared with them: 101 becomes 50.
    const aviplay_clip *c = aviplay_panel_clip();
    return c && c->deinterlace ? block.frame / 2 : block.frame;
}
int32_t fields()
{
    // The factor that turns a marker frame back into block.frame's units; setters multiply by it
    // where shown_frame divides.
    const aviplay_clip *c = aviplay_panel_clip();
    return c && c->deinterlace ? 2 : 1;
}

void marker_glyph(int32_t sx, int32_t w, int32_t h, int32_t dx, int32_t dy)
{
    if (aviplay_panel_side *side = aviplay_panel_side_now())
        panel_cells_glyph(side->buttons, sx, marker_row, w, h, dx, dy);
}

int32_t pos_get(int32_t)
{
    return to_pixel(shown_frame());
}
void pos_set(int32_t p, int32_t)
{
    // Without a range the pixel carries no frame, so dragging does nothing.
    if (!range_last())
        return;
    const int32_t f = to_frame(p);
    if (block.hold) {
        // During hold the marker asks for a signed step and leaves block.frame alone. Dragging a
        // deinterlaced clip from shown frame 50 to 60 stores (60 - 50) * 2 = 20.
        block.hold_step = (f - shown_frame()) * fields();
    } else if (block.frame_start <= f && f <= block.frame_end) {
        // While playing, a target outside the start and end markers is ignored. Frame, base frame
        // and base time change together, so that the base pair describes the new position.
        block.base_time = engine_time;
        block.base_frame = block.frame = f * fields();
    }
}
void pos_paint(int32_t x, int32_t y)
{
    marker_glyph(20, 9, 16, x - 4, y + 3);
}
int32_t pos_hit(int32_t p, int32_t)
{
    // Nine pixels wide, like the glyph centred on p. The rows stop at 15, clear of the start and
    // end markers, which are grabbed in rows 19 to 23.
    return std::abs(gui_event.x - p) <= 4 && gui_event.y >= 3 && gui_event.y <= 15;
}

int32_t start_get(int32_t)
{
    return to_pixel(block.frame_start);
}
void start_set(int32_t p, int32_t)
{
    if (!range_last())
        return;
    // The start marker can't be dragged past the play position: with frame 50 shown, a drag to 70
    // gives 50. It must also stay below frame_end, or the drag is dropped.
    const int32_t f = std::min(to_frame(p), shown_frame());
    if (f < block.frame_end)
        block.frame_start = f;
}
void start_paint(int32_t x, int32_t y)
{
    // The glyph's right edge sits on the marker's pixel, and the end marker's left edge on its
    // own, so the two point at each other and their grab areas extend outwards.
    marker_glyph(10, 6, 19, x - 5, y + 5);
}
int32_t start_hit(int32_t p, int32_t)
{
    return gui_event.x >= p - 5 && gui_event.x <= p && gui_event.y >= 19 && gui_event.y <= 23;
}

int32_t end_get(int32_t)
{
    return to_pixel(block.frame_end);
}
void end_set(int32_t p, int32_t)
{
    if (!range_last())
        return;
    // Mirrors start_set: the end marker stops at the play position and must stay above
    // frame_start.
    const int32_t f = std::max(to_frame(p), shown_frame());
    if (f > block.frame_start)
        block.frame_end = f;
}
void end_paint(int32_t x, int32_t y)
{
    marker_glyph(0, 6, 19, x, y + 5);
}
int32_t end_hit(int32_t p, int32_t)
{
    return gui_event.x >= p && gui_event.x <= p + 5 && gui_event.y >= 19 && gui_event.y <= 23;
}

gui_rec_canvas bar_canvas = {0, position_bar, nullptr, nullptr, 0};
gui_rec_marker start_marker = {0, track, start_get, start_set, start_paint, start_hit, nullptr, "^HELP^", 0, 0, 0};
gui_rec_marker end_marker = {0, track, end_get, end_set, end_paint, end_hit, nullptr, "^HELP^", 0, 0, 0};
gui_rec_marker pos_marker = {0, track, pos_get, pos_set, pos_paint, pos_hit, nullptr, "^HELP^", 0, 0, 0};

// ---- transport ----

// A flash counter lights its icon for four lit-queries.
bool flash_lit(int32_t k)
{
    // Asking has a side effect, since each lit answer uses up one count. A second caller would
    // shorten the flash.
    aviplay_panel_side *side = aviplay_panel_side_now();
    if (!side || side->flash[k] <= 0)
        return false;
    side->flash[k]--;
    return true;
}
void flash(int32_t k)
{
    if (aviplay_panel_side *side = aviplay_panel_side_now())
        side->flash[k] = 4;
}

int32_t transport_lit(int32_t i)
{
    // The icon numbers match those in transport(). Icons 5, 6, 8 and 9 are momentary and use flash
    // counters 0 to 3; the others mirror the block, and 7 is lit while no clip is chosen.
    const bool clip = aviplay_panel_clip() != nullptr;
    switch (i) {
    case 0: return block.rewind_backward != 0;
    case 1: return block.rewind_forward != 0;
    case 2: return clip && block.backward == 1 && !block.hold;
    case 3: return clip && block.backward == 0 && !block.hold;
    case 4: return block.hold != 0;
    case 5: return flash_lit(0);
    case 6: return flash_lit(1);
    case 7: return !clip;
    case 8: return flash_lit(2);
    case 9: return flash_lit(3);
    default: return 0;
    }
}

// Makes the present time and frame the new base pair. It is called when the direction is set or
// hold ends, so that time measured from the old base no longer counts.
void restart_here()
{
    block.base_time = engine_time;
    block.base_frame = block.frame;
}

void transport(int32_t i)
{
    const bool clip = aviplay_panel_clip() != nullptr;
    switch (i) {
    case 0:
        // A second press switches the rewind off. Switching one direction on clears the other, so
        // the two are never set together from here.
        if (block.rewind_backward != 0)
            block.rewind_backward = 0;
        else
            block.rewind_backward = 500, block.rewind_forward = 0;
        break;
    case 1:
        if (block.rewind_forward != 0)
            block.rewind_forward = 0;
        else
            block.rewind_forward = 250, block.rewind_backward = 0;
        break;
    case 2:
    case 3:
        if (clip) {
            // Icon 2 plays backward and icon 3 forward; either one also ends hold.
            block.backward = i == 2;
            block.hold = 0;
            restart_here();
        }
        break;
    case 4:
        // Entering hold records the frame it began on; leaving it rebases the clock to the frame
        // now shown.
        if (block.hold) {
            block.hold = 0;
            restart_here();
        } else {
            block.hold = 1;
            block.hold_frame = block.frame;
        }
        break;
    case 5:
    case 6:
        // Single steps need hold: icon 5 asks for -1 and icon 6 for 1, and i - 5 picks the
        // matching flash counter.
        if (block.hold) {
            block.hold_step = i == 5 ? -1 : 1;
            flash(i - 5);
        }
        break;
    case 7:
        if (clip)
            aviplay_stop(block);
        break;
    case 8:
        if (clip) {
            // Moves the start here only if the end is at least two frames on. With frame_end 100,
            // shown frame 98 is taken and 99 is not, yet the icon flashes either way.
            if (block.frame_end - shown_frame() > 1)
                block.frame_start = shown_frame();
            flash(2);
        }
        break;
    case 9:
        if (clip) {
            // The same two-frame minimum, measured from the start marker.
            if (shown_frame() - block.frame_start > 1)
                block.frame_end = shown_frame();
            flash(3);
        }
        break;
    default:
        break;
    }
}

// Begins with side 0's strip and icon states; prepare_side replaces both pointers for the side it
// builds.
gui_rec_rowlist transport_row = {10, 0, 6, &aviplay_panel_sides[0].buttons, 11, -1, nullptr,
                                 transport_lit, transport, aviplay_panel_sides[0].transport};

// ---- faders, switches, scratch pad ----

gui_rec_text fps_text = {"FPS"};
gui_rec_text x_text = {"X"};
gui_rec_text scratch_text = {"scratch"};

// The unlabelled bars, 6 cells high.
gui_rec_fader fader(uint8_t w, int32_t lo, int32_t hi, int32_t *v)
{
    gui_rec_fader f = source_panel_fader("", w, 6, lo, hi, v);
    f.last_shown = -1;
    return f;
}
gui_rec_fader fps_fader = fader(3, -128, 128, &block.fps_scale);
gui_rec_fader xfd_fader = fader(1, 0, 5000, &block.xfd_time);

gui_rec_toggle rnd_toggle = SOURCE_PANEL_TOGGLE("#03#rnd", &block.rand_frame);
gui_rec_toggle xfd_toggle = SOURCE_PANEL_TOGGLE("#03#xfd", &block.xfd);
gui_rec_toggle mpos_toggle = SOURCE_PANEL_TOGGLE("#03#mpos", &block.mouse_pos);

void scratch_get(gui_rec_pad_fn *r)
{
    // Undoes scratch_set's dead zone: a shift of 20 shows at x = 100, -18 at x = 30, and 0 at the
    // centre, 64.
    const int32_t s = block.frame_shift;
    r->x = std::clamp(s == 0 ? 64 : s < 0 ? s + 48 : s + 80, 0, 127);
    // Clamped because the transport buttons set larger rewinds than the pad can: 500 backward
    // gives 64 - 250 and lands on 0, 250 forward gives 64 + 125 and lands on 127.
    r->y = std::clamp(block.rewind_backward != 0 ? 64 - block.rewind_backward / 2 : 64 + block.rewind_forward / 2, 0,
                      127);
}
void scratch_set(gui_rec_pad_fn *r)
{
    // Positions 48 to 80 are a dead zone with no shift. Beyond it the shift grows from 1, so x =
    // 47 gives -1, x = 81 gives 1 and x = 0 gives -48.
    block.frame_shift = r->x < 48 ? r->x - 48 : r->x > 80 ? r->x - 80 : 0;
    // The halves set opposite rewinds and clear the other one. Rows 60 to 67 stop both; y = 59
    // gives 2 backward, y = 68 gives 2 forward, and both edges, 0 and 127, give 120.
    if (r->y < 64) {
        block.rewind_forward = 0;
        block.rewind_backward = r->y < 60 ? 120 - 2 * r->y : 0;
    } else {
        block.rewind_backward = 0;
        block.rewind_forward = r->y > 67 ? 2 * r->y - 134 : 0;
    }
}
void scratch_cross(gui_rec_pad_fn *r)
{
    picture &pad = r->pad;
    // The minimum size covers column 26 and row 34, the furthest pixels written below.
    if (!pad.pixels || pad.kind != gfx_kind_8bit || pad.width < 27 || pad.height < 35)
        return;
    for (int32_t y = 0; y < pad.height; y++)
        pad.pixels[(size_t)y * (size_t)pad.width + 26] = 128;
    for (int32_t row : {18, 34})
        std::memset(pad.pixels + (size_t)row * (size_t)pad.width, 128, (size_t)pad.width);
}
gui_rec_pad_fn scratch_pad = [] {
    gui_rec_pad_fn r{};
    r.width = r.height = 53;
    r.x_min = r.y_min = 0;
    r.x_max = r.y_max = 127;
    // The reset point lies in both dead zones, so resetting the pad clears the shift and both
    // rewinds.
    r.x_reset = r.y_reset = 64;
    r.read = scratch_get;
    r.write = scratch_set;
    r.help = "^HELP^";
    r.paint = scratch_cross;
    // No pad position is -1, so this can't be mistaken for a real one.
    r.last_x = r.last_y = -1;
    return r;
}();

int32_t get_pingpong()
{
    // Ping-pong and loop belong to the clip, not the block, so the switches change with the clip
    // chosen. Without a clip they read 0 and ignore edits.
    const aviplay_clip *c = aviplay_panel_clip();
    return c ? c->pingpong : 0;
}
void set_pingpong(int32_t v)
{
    if (aviplay_clip *c = aviplay_panel_clip())
        c->pingpong = (uint8_t)(v != 0);
}
int32_t get_loop()
{
    const aviplay_clip *c = aviplay_panel_clip();
    return c ? c->loop : 0;
}
void set_loop(int32_t v)
{
    if (aviplay_clip *c = aviplay_panel_clip())
        c->loop = (uint8_t)(v != 0);
}
// The entries are in order of the value the getter returns: 0 for NORM, 1 for PONG.
const gui_states_entry pingpong_states[] = {{"#00#NORM#03#~166~loop", "^HELP^"}, {"#00#PONG#03#~166~loop", "^HELP^"}};
const gui_states_entry loop_states[] = {{"#03#~166~#05#~160~~161~", "^HELP^"}, {"#03#~166~#01#~162~~163~", "^HELP^"}};
gui_rec_states pingpong_record = {2, -1, get_pingpong, set_pingpong, pingpong_states};
gui_rec_states loop_record = {2, -1, get_loop, set_loop, loop_states};

// ---- bank selector ----

int32_t bank_now()
{
    // Guards the readers below against a block.bank outside the table; the setters also build on
    // this clamped value.
    return std::clamp(block.bank, 0, aviplay_banks - 1);
}
int32_t tens_get()
{
    return bank_now() / 10;
}
void tens_set(int32_t v)
{
    // Keeps the unit digit: bank 37 with tens 5 becomes 57. The clamp matters when the last group
    // of ten isn't full.
    block.bank = std::clamp(bank_now() % 10 + 10 * v, 0, aviplay_banks - 1);
}
int32_t unit_lit(int32_t i)
{
    return i == bank_now() % 10;
}
void unit_set(int32_t i)
{
    block.bank = std::clamp(10 * (bank_now() / 10) + i, 0, aviplay_banks - 1);
}
int32_t step_get()
{
    // The control always rests on its middle entry, so choosing entry 0 or 2 is a fresh step each
    // time.
    return 1;
}
void step_set(int32_t v)
{
    // Steps wrap round at both ends of the banks; the middle entry changes nothing.
    if (v == 2)
        block.bank = bank_now() == aviplay_banks - 1 ? 0 : bank_now() + 1;
    else if (v == 0)
        block.bank = bank_now() == 0 ? aviplay_banks - 1 : bank_now() - 1;
}

const gui_cycle_entry tens_labels[] = {
    {"#01#00+", ""}, {"#01#10+", ""}, {"#01#20+", ""}, {"#01#30+", ""}, {"#01#40+", ""}, {"#01#50+", ""},
    {"#01#60+", ""}, {"#01#70+", ""}, {"#01#80+", ""}, {"#01#90+", ""}, {"#01#A0+", ""}, {"#01#B0+", ""},
    {"#01#C0+", ""}, {"#01#D0+", ""}, {"#01#E0+", ""}, {"#01#F0+", ""},
};
const gui_cycle_entry step_labels[] = {{"#01#-#00#/#01#+", ""}, {"#01#-#00#/#01#+", ""}, {"#01#-#00#/#01#+", ""}};
gui_rec_cycle_fn tens_cycle = {16, tens_get, tens_set, -1, tens_labels};
gui_rec_cycle_fn step_cycle = {3, step_get, step_set, -1, step_labels};
gui_rec_rowlist bank_row = {10, 0, -2, &aviplay_panel_sides[0].banks, 11, -1, nullptr,
                            unit_lit, unit_set, aviplay_panel_sides[0].bank_digits};

// ---- layout ----


const gui_layout_entry layout[] = {
    {widget_callback, 0, 0, 0, &preview_callback},
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_picture, 1, 0, 0, &preview},
    {widget_dyntext, 11, 6, 0, &name_text},
    {widget_text, 33, 0, 0, &fps_text},
    {widget_fader, 33, 1, 0, &fps_fader},
    {widget_rowlist, 14, 3, 0, &transport_row},
    {widget_canvas, 12, 0, 0, &bar_canvas},
    {widget_marker, 12, 0, 0, &start_marker},
    {widget_marker, 12, 0, 0, &end_marker},
    {widget_marker, 12, 0, 0, &pos_marker},
    {widget_toggle, 25, 8, 0, &rnd_toggle},
    {widget_text, 37, 0, 0, &x_text},
    {widget_fader, 37, 1, 0, &xfd_fader},
    {widget_toggle, 32, 8, 0, &xfd_toggle},
    {widget_toggle, 39, 8, 0, &mpos_toggle},
    {widget_text, 39, 0, 0, &scratch_text},
    {widget_pad_fn, 39, 1, 0, &scratch_pad},
    {widget_picture, 1, 8, 0, &time_picture},
    {widget_states, 12, 8, 0, &pingpong_record},
    {widget_states, 21, 8, 0, &loop_record},
    {widget_callback, 0, 0, 0, &aviplay_panel_grid_callback},
    {widget_canvas, 1, 12, 0, &aviplay_panel_live_canvas},
    {widget_grid, 1, 12, 0, &aviplay_panel_grid},
    {widget_rowlist, 9, 10, 0, &bank_row},
    {widget_cycle_fn, 1, 10, 0, &tens_cycle},
    {widget_cycle_fn, 24, 10, 0, &step_cycle},
    {widget_end, 0, 0, 0, nullptr},
};

void load_picture(picture &pic, const char *name)
{
    // A rebuild loads over pictures from the earlier build, so the old pixels are released first.
    gfx_picture_release(&pic);
    gfx_picture_load_unscaled(name, &pic);
}

void release_side(aviplay_panel_side &side)
{
    // The list is kept by hand; a picture added to aviplay_panel_side must be added here too, or
    // its pixels leak.
    for (picture *p : {&side.buttons, &side.icons, &side.banks, &side.info, &side.corrupt, &side.time_line,
                       &side.live})
        gfx_picture_release(p);
}

// Bad clips without a thumbnail show the corrupt picture in the grid.
void give_corrupt_thumbnails(const picture &corrupt)
{
    // The copy below takes the source's byte count into a 32-bit picture, so the source must be
    // 32-bit as well.
    if (!corrupt.pixels || corrupt.kind != gfx_kind_32bit)
        return;
    for (int32_t i = 0; i < aviplay_clip_count; i++) {
        aviplay_clip &c = aviplay_clips[i];
        // Clips that already have a thumbnail are skipped, so a repeated build doesn't allocate
        // again.
        if (!c.bad || c.thumbnail.pixels)
            continue;
        gfx_picture_alloc32(&c.thumbnail, corrupt.width, corrupt.height);
        if (c.thumbnail.pixels)
            std::memcpy(c.thumbnail.pixels, corrupt.pixels, (size_t)gfx_picture_bytes(corrupt));
    }
}

// Panel `index`'s side made afresh and the shared records pointed at it
// (after the earlier build's release, which swaps this panel's copies
// back into the records).
void prepare_side(int32_t index)
{
    aviplay_panel_side &side = aviplay_panel_sides[index];
    load_picture(side.buttons, "morphotrack\\gui\\aviplay\\buttons.tga");
    load_picture(side.icons, "morphotrack\\gui\\aviplay\\icons.tga");
    load_picture(side.banks, "morphotrack\\gui\\aviplay\\banks.tga");
    load_picture(side.info, "morphotrack\\gui\\aviplay\\info.tga");
    load_picture(side.corrupt, "morphotrack\\gui\\aviplay\\corrupt.tga");
    source_panel_side_picture(side.time_line, 80, 8, false);
    source_panel_side_picture(side.live, panel_cells_width, panel_cells_height, true);
    std::fill(std::begin(side.flash), std::end(side.flash), 0);
    // -1 makes the grid's callback fill the cell table again on its next run.
    side.shown_bank = -1;
    std::fill(std::begin(side.cells), std::end(side.cells), -1);
    side.current_cell = -1;
    side.cell_time = 0;
    for (int32_t i = 0; i < 10; i++) {
        side.transport[i] = {transport_x[i], 0, 11, 11, -1, 0, "", -1, 0};
        side.bank_digits[i] = {11 * i, 0, 11, 11, -1, 0, "", -1, 0};
    }
    // Without these lines a build of side 1 would go on using side 0's strips and icon states.
    transport_row.pic = &side.buttons;
    transport_row.entries = side.transport;
    bank_row.pic = &side.banks;
    bank_row.entries = side.bank_digits;
    time_picture.pic = &side.time_line;
}

}  // namespace

aviplay_panel_side *aviplay_panel_side_now()
{
    // Null for any side but 0 and 1, so callers test the result before they use it.
    return gui_side == 0 || gui_side == 1 ? &aviplay_panel_sides[gui_side] : nullptr;
}

aviplay_clip *aviplay_panel_clip()
{
    // Checked against the clip count on every call, so an index left over from a longer table
    // gives null.
    return block.clip >= 0 && block.clip < aviplay_clip_count ? &aviplay_clips[block.clip] : nullptr;
}

void aviplay_panel(int32_t index)
{
    source_panel_build_side(aviplay_panels, index, "AVIPLAY", layout, prepare_side);
}

void aviplay_build_panels(source_ctx *ctx)
{
    source_panel_make_previews(aviplay_previews);
    source_panel_answer(ctx, aviplay_panels, aviplay_panel);
    // Must follow the panel build, because prepare_side is what loads side 0's corrupt picture.
    give_corrupt_thumbnails(aviplay_panel_sides[0].corrupt);
}

void aviplay_panel_sample(int32_t slot, const uint32_t *frame)
{
    // Skips the copy for a hidden GUI or a channel not on show, and keeps slot within the four
    // channels.
    if (!engine_settings.gui_visible || slot < 0 || slot > 3 || slot != source_panel_side_channel())
        return;
    source_panel_sample(aviplay_previews, slot, frame);
}

void aviplay_panel_free()
{
    // Panels go before the pictures their records point to.
    for (int32_t i = 0; i < 2; i++) {
        source_panel_release(aviplay_panels[i]);
        release_side(aviplay_panel_sides[i]);
    }
    source_panel_free_previews(aviplay_previews);
}
