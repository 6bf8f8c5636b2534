// The scheme every source's operator panels share: building a panel from a
// table of items (with the release of the earlier build and the instance
// copies that let two panels share one set of records), the per-side and
// per-channel preview pictures, the preview refresh, the pad background and
// the picture steppers.
//
// A source answers msg_build_panels with source_panel_answer: panel 0 for
// GUI side 0 into ctx->panel_a, panel 1 for side 1 into ctx->panel_b. The
// widget records are the source's static data; their value pointers point
// into the source's default block, never into a channel's block.
//
// Threads: the thread that owns the screen (builders, callbacks, refresh).
// The rendered flags are also set by renders on the render workers, so they
// are atomic; a render writes only its own channel's preview.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "gui/gui_item.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "gui/gui_button.h"
#include "gui/gui_canvas.h"
#include "gui/gui_choice.h"
#include "gui/gui_colour.h"
#include "gui/gui_fader.h"
#include "gui/gui_pad.h"

struct source_ctx;

// The widget kinds the source panels use (the toolkit's kind numbers).
enum source_panel_widget : int32_t {
    widget_fader = 0,
    widget_number = 1,
    widget_button = 3,
    widget_states = 4,
    widget_text = 5,
    widget_dyntext = 6,
    widget_canvas = 7,
    widget_buttonrow = 9,
    widget_picture = 11,
    widget_callback = 12,
    widget_colour = 13,
    widget_toggle = 16,
    widget_pad = 17,
    widget_cycle = 19,
    widget_textentry = 21,
    widget_grid = 22,
    widget_number_fn = 23,
    widget_cycle_fn = 24,
    widget_rowlist = 25,
    widget_marker = 26,
    widget_pad_fn = 27,
    widget_knob_fn = 29,
    widget_float = 35,
    widget_end = -1,
};

// Every panel's first item: the background canvas at cell (0, 0), painted
// by the pages' source_panel_paint_background and source_panel_clear. One
// record serves every panel of every source.
extern gui_rec_canvas source_panel_background;

// The layout list most picture panels open with: the background, then the
// first `across` of `bars` along the top line, five cells apart from cell
// 1; then the panel's own `rest`, which ends with the end row.
template <size_t across, size_t bars_count, size_t rest_count>
constexpr std::array<gui_layout_entry, 1 + across + rest_count>
source_panel_rows_across(gui_rec_fader (&bars)[bars_count], const gui_layout_entry (&rest)[rest_count])
{
    static_assert(across <= bars_count);
    std::array<gui_layout_entry, 1 + across + rest_count> rows{};
    rows[0] = {widget_canvas, 0, 0, 0, &source_panel_background};
    for (size_t i = 0; i < across; i++)
        rows[1 + i] = {widget_fader, (int32_t)(1 + 5 * i), 0, 0, &bars[i]};
    for (size_t i = 0; i < rest_count; i++)
        rows[1 + across + i] = rest[i];
    return rows;
}

// Builds panel `panel` from `rows` (a layout list ending with kind -1, the
// background canvas first as every table has it): the earlier build's
// items are released first (their pictures with this panel's copies
// swapped in, then copies and items), the name becomes `title`, position,
// size and visibility 0, no before/after callbacks, the items are added
// in order and created; with `copies` every item gets its counted instance
// copy and the panel's instance_copies is 1 (one-panel sources: false).
// The release puts this panel's copies back into the shared records, so a
// builder that sets build-time maxima or per-side pointers in the records
// calls source_panel_release first and sets them afterwards.
// False when an item or a copy could not be allocated: the panel then
// holds what could be had.
bool source_panel_build(gui_panel &panel, const char *title, std::span<const gui_layout_entry> rows,
                        bool copies);
// How an item is appended: gui_panel_add_item; tests put in one that fails.
extern gui_item *(*source_panel_add_item)(gui_panel *panel, int32_t x, int32_t y, void *record, int32_t kind);
// Releases a built panel: what source_panel_build's first step does.
void source_panel_release(gui_panel &panel);
// The builder of panel `index` of a two-sided source: nothing for an index
// other than 0 or 1; else the earlier build released, `prepare(index)`
// run (the build-time maxima and per-side pointers; nullptr: none), and
// the panel built from `rows` with instance copies.
void source_panel_build_side(gui_panel (&panels)[2], int32_t index, const char *title,
                             std::span<const gui_layout_entry> rows, void (*prepare)(int32_t index) = nullptr);
// msg_free of a two-sided source: both panels released.
void source_panel_release_both(gui_panel (&panels)[2]);

// msg_build_panels of a two-sided source: build(0) into ctx->panel_a, then
// build(1) into ctx->panel_b. The caller still answers its default block.
void source_panel_answer(source_ctx *ctx, gui_panel (&panels)[2], void (*build)(int32_t index));

// A per-side picture: earlier pixels released, then a zero-filled, counted
// width x height picture (32-bit when `wide`, else 8-bit). A failed
// allocation is logged by the allocator and leaves the picture empty.
void source_panel_side_picture(picture &pic, int32_t width, int32_t height, bool wide);

// The four 80 x 60 channel previews of a source and their rendered flags.
inline constexpr int32_t source_panel_preview_width = 80;
inline constexpr int32_t source_panel_preview_height = 60;
struct source_panel_previews {
    picture pic[4]{};
    std::atomic<uint8_t> rendered[4]{};     // the channel rendered since the last refresh
};
// msg_build_panels: the four previews re-made zero-filled (earlier pixels
// released, so alloc_mem_total stays exact across rebuilds) and the flags
// cleared.
void source_panel_make_previews(source_panel_previews &previews);
void source_panel_free_previews(source_panel_previews &previews);
// A render's share: marks channel `slot` rendered (slots outside 0..3
// are ignored).
void source_panel_mark_rendered(source_panel_previews &previews, int32_t slot);
// A render's share for the sources that draw their previews: keeps every
// (x_res / 80)-th pixel of every (y_res / 60)-th row of the finished frame
// in channel `slot`'s preview and marks it rendered; nothing for a slot
// outside 0..3 or a preview that is not 80 x 60 32-bit.
void source_panel_sample(source_panel_previews &previews, int32_t slot, const uint32_t *frame);

// The channel the shown side shows: gui_side_slot[gui_side] when both are
// in range and it is a mixer channel 0..3, else -1 (the tool slot, or a
// broken index: nothing is drawn then).
int32_t source_panel_side_channel();

// The preview refresh (a kind-12 callback with the update bit): points
// `preview` at the shown channel's preview and asks it to repaint; when
// the channel's rendered flag is set it is cleared and nothing else runs;
// otherwise the channel is rendered now as the mixer renders it (its spare
// frame exchanged with mix_frame, the input copy filled for target ch + 3,
// the shown rule, the two requests honoured; a channel without a source
// gets a cleared frame), the frames are exchanged back and the flag
// cleared. Nothing happens when the side shows no channel 0..3.
void source_panel_refresh(source_panel_previews &previews, gui_rec_picture &preview);

// The background of the 65 x 65 pads (and swfplay's 59 x 59 one): a
// grey-128 cross on the middle column and row (32 and 32 on a 65 x 65 pad)
// over the pad's grey 64.
void source_panel_pad_cross(gui_rec_xypad *record);

// The entries of a picture choice's row of two buttons: "prev" at cell 0,
// "next" at cell 5.
extern const gui_buttonrow_entry source_panel_prev_next[2];
// The "prev" (index 0) and "next" (index 1) buttons of a picture choice
// over n collected pictures: next gives (v + 1) mod n, the remainder with
// the sign of v + 1 (a channel frame -4..-2 steps up towards 0), and
// leaves v alone when n is 0; prev gives v - 1, or n - 1 when that is
// below 0. Other indexes leave v alone.
int32_t source_panel_step(int32_t v, int32_t index, int32_t n);
// The same with the channel frames -4..-1 in the cycle: next goes from
// n - 1 to -4, prev from -4 to n - 1.
int32_t source_panel_step_with_channels(int32_t v, int32_t index, int32_t n);
// A "col" button: the colors tool's first colour into a source's red, green and blue.
void source_panel_take_colour(int32_t &red, int32_t &green, int32_t &blue);
void source_panel_take_colour(uint8_t &red, uint8_t &green, uint8_t &blue);

// Record makers for the panels' tables. Faders are vertical with an empty
// help text; numbers carry `help` (picture choices "^HELP^", the rest "").
gui_rec_fader source_panel_fader(const char *label, uint8_t width, uint8_t height, int32_t minimum,
                                 int32_t maximum, int32_t *value);
gui_rec_number source_panel_number(const char *label, int32_t minimum, int32_t maximum, int32_t *value,
                                   const char *help = "");
// A horizontal bar of width x 1 cells, otherwise as source_panel_fader.
gui_rec_fader source_panel_hfader(const char *label, uint8_t width, int32_t minimum, int32_t maximum,
                                  int32_t *value);
// A colour picker over three 0..255 variables.
gui_rec_colour source_panel_colour(int32_t *red, int32_t *green, int32_t *blue, const char *help);
// A toggle's labels are its name followed by the off or on lamp:
// SOURCE_PANEL_TOGGLE("fire", &block.fire).
gui_rec_toggle source_panel_toggle(uint8_t *value, const char *off_label, const char *on_label);
#define SOURCE_PANEL_TOGGLE(name, value) \
    source_panel_toggle((value), name "~166~#05#~160~~161~", name "~166~#01#~162~~163~")
// A pad of side x side pixels over two variables, the second button putting
// them back to the reset point; `paint` is the background (the 65 x 65
// pads take source_panel_pad_cross, the 33 x 33 pads none).
gui_rec_xypad source_panel_pad(int32_t side, int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max,
                               int32_t x_reset, int32_t y_reset, int32_t *x, int32_t *y,
                               void (*paint)(gui_rec_xypad *record));
