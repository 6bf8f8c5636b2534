// The shared scheme of the source panels: building, previews, the preview
// refresh, the pad background and the picture steppers.
//
// Threads: the thread that owns the screen; the rendered flags are atomic
// because renders set them on the render workers.
#include "sources/picture/source_panel.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/input_event.h"
#include "core/source.h"
#include "gui/gui.h"
#include "gui/gui_canvas.h"
#include "gui/gui_pad.h"
#include "gui/pages/source_panels.h"
#include "gui/pages/tools.h"
#include "mixer/mixer.h"
#include "show/records.h"

#include <algorithm>
#include <cstring>
#include <utility>

// Builds, refreshes and releases panels for the picture sources. Two panels can share one set of
// static records because each keeps its own copies, which are swapped in when needed; this is why
// a release must come before anything is set in the records. Renders fill the previews and set a
// flag per channel, and source_panel_refresh reads that flag to decide whether it must render the
// shown channel itself. The remaining functions step picture choices, take over a colour and fill
// in widget records.
gui_rec_canvas source_panel_background = {0, source_panel_paint_background, source_panel_clear, nullptr, 0};
const gui_buttonrow_entry source_panel_prev_next[2] = {{0, 0, "prev", ""}, {5, 0, "next", ""}};

void source_panel_release(gui_panel &panel)
{
    if (!panel.first)
        return;
    // The items' pictures live in the records while this panel's copies
    // are swapped in; the other panel's copies keep their own.
    gui_panel_swap_in(&panel);
    // The next pointer is read after the dispatch, so a kind's free handler may drop what its
    // record holds but not the item itself. The items go afterwards, with the panel.
    for (gui_item *item = panel.first; item; item = item->next)
        gui_item_dispatch(gui_msg_free, item);
    gui_panel_release(&panel);
}

void source_panel_release_both(gui_panel (&panels)[2])
{
    source_panel_release(panels[0]);
    source_panel_release(panels[1]);
}

gui_item *(*source_panel_add_item)(gui_panel *panel, int32_t x, int32_t y, void *record,
                                   int32_t kind) = gui_panel_add_item;

// Every item whose kind keeps a per-instance part got its copy.
static bool source_panel_copies_whole(const gui_panel &panel)
{
    for (const gui_item *item = panel.first; item; item = item->next) {
        // An item counts only if its kind is known, that kind has a copy size and a record is
        // present; the others have nothing to copy.
        const bool wants = item->kind >= 0 && item->kind < gui_kind_count && gui_kinds[item->kind].copy_size &&
                           item->record;
        if (wants && !item->instance_copy)
            return false;
    }
    return true;
}

bool source_panel_build(gui_panel &panel, const char *title, std::span<const gui_layout_entry> rows, bool copies)
{
    // Must come before the fields are reset, since it still works on the earlier build's items.
    source_panel_release(panel);
    panel.name = title ? title : "";
    panel.x = panel.y = panel.width = panel.height = 0;
    panel.visible = 0;
    panel.instance_copies = 0;
    panel.before = panel.after = nullptr;
    // A failed allocation has been logged and flagged by the allocator;
    // the building goes on.
    bool whole = true;
    for (const gui_layout_entry &row : rows) {
        // The end row has a negative kind; rows after it are ignored.
        if (row.kind < 0)
            break;
        if (!source_panel_add_item(&panel, row.x, row.y, row.record, row.kind))
            whole = false;
    }
    gui_panel_create_items(&panel);
    if (copies) {
        // Made even when an item failed, so the items that do exist still get their copies. The
        // result stays false once anything has failed.
        gui_panel_make_instance_copies(&panel);
        whole = whole && source_panel_copies_whole(panel);
    }
    return whole;
}

void source_panel_build_side(gui_panel (&panels)[2], int32_t index, const char *title,
                             std::span<const gui_layout_entry> rows, void (*prepare)(int32_t index))
{
    if (index != 0 && index != 1)
        return;
    // The release first: it swaps this panel's copies back into the
    // records, which would undo what prepare sets before it.
    source_panel_release(panels[index]);
    if (prepare)
        prepare(index);
    source_panel_build(panels[index], title, rows, true);
}

void source_panel_answer(source_ctx *ctx, gui_panel (&panels)[2], void (*build)(int32_t index))
{
    // One side is finished before the other begins, because both builds write to the same shared
    // records.
    build(0);
    ctx->panel_a = &panels[0];
    build(1);
    ctx->panel_b = &panels[1];
}

void source_panel_side_picture(picture &pic, int32_t width, int32_t height, bool wide)
{
    // Releasing first lets the same picture be made again on each rebuild without losing the
    // earlier pixels.
    gfx_picture_release(&pic);
    if (wide)
        gfx_picture_alloc32(&pic, width, height);
    else
        gfx_picture_alloc8(&pic, width, height);
}

void source_panel_make_previews(source_panel_previews &previews)
{
    for (int32_t k = 0; k < 4; k++) {
        source_panel_side_picture(previews.pic[k], source_panel_preview_width, source_panel_preview_height, true);
        previews.rendered[k] = 0;
    }
}

void source_panel_free_previews(source_panel_previews &previews)
{
    for (int32_t k = 0; k < 4; k++) {
        gfx_picture_release(&previews.pic[k]);
        previews.rendered[k] = 0;
    }
}

// For a source that draws its preview in another way: the flag alone makes the next refresh skip
// its own render.
void source_panel_mark_rendered(source_panel_previews &previews, int32_t slot)
{
    if (slot >= 0 && slot < 4)
        previews.rendered[slot] = 1;
}

void source_panel_sample(source_panel_previews &previews, int32_t slot, const uint32_t *frame)
{
    if (slot < 0 || slot > 3 || !frame || x_res < 1 || y_res < 1)
        return;
    picture &pic = previews.pic[slot];
    const int32_t w = source_panel_preview_width, h = source_panel_preview_height;
    // The loops write exactly 80 x 60 values of 32 bits, so a picture of another size or kind
    // would be overrun.
    if (!pic.pixels || pic.kind != gfx_kind_32bit || pic.width != w || pic.height != h)
        return;
    // Whole steps, so the right and bottom edges can be left out: at 1024 x 768 both steps are 12,
    // and the last pixel read is column 948 of row 708. Below 80 columns the step is 0 and each
    // column repeats the first pixel, which stays inside the frame.
    const int64_t sx = x_res / w, sy = y_res / h;
    auto *out = reinterpret_cast<uint32_t *>(pic.pixels);
    for (int32_t i = 0; i < h; i++) {
        const uint32_t *row = frame + (size_t)(i * sy) * (size_t)x_res;
        for (int32_t j = 0; j < w; j++)
            out[i * w + j] = row[j * sx];
    }
    // Set after the last pixel, so the flag does not announce a half-copied picture.
    previews.rendered[slot] = 1;
}

int32_t source_panel_side_channel()
{
    if (gui_side < 0 || gui_side > 1)
        return -1;
    int32_t ch = gui_side_slot[gui_side];
    // A slot of 4 or more is no mixer channel and gives -1, which callers take as nothing to draw.
    return ch >= 0 && ch < 4 ? ch : -1;
}

void source_panel_refresh(source_panel_previews &previews, gui_rec_picture &preview)
{
    const int32_t ch = source_panel_side_channel();
    if (ch < 0)
        return;
    // Set before the early returns below, so the picture is repainted even when no render is
    // needed here.
    preview.pic = &previews.pic[ch];
    preview.repaint = gui_repaint_count;
    // Reads and clears in one step; with two steps, a flag set by a render worker in between would
    // be lost.
    if (previews.rendered[ch].exchange(0))
        return;
    // A reference to the pool's entry, so the swaps change the pool itself and not a local
    // pointer.
    void *&spare = frame_pool[pool_scratch + ch];
    if (!mix_frame || !spare)
        return;
    // Puts the mixer's frame out of the render's reach. With A in mix_frame and B spare, the
    // source draws into B; if it exchanges B for C, the second swap leaves A in mix_frame and C as
    // the spare.
    std::swap(mix_frame, spare);
    if (mixer_channels[ch].source < 0) {
        frame_clear(mix_frame);
    } else {
        // The mixer's own call: its input copy, its shown rule, its requests.
        input_event input = input_current;
        records_fill_input_event(input, ch + 3);
        source_ctx ctx;
        ctx.input = &input;
        ctx.slot = (uint8_t)ch;
        // A selection of 4 counts as showing channels 0 and 1 together; channels 2 and 3 are shown
        // only when selected by their own number.
        ctx.shown = input_selection == ch || (input_selection == 4 && ch <= 1);
        ctx.params = mixer_channels[ch].params;
        ctx.frame = &mix_frame;
        source_send_channel(ch, msg_render, ctx);
    }
    // The spare slot takes whatever mix_frame holds now, so a source that
    // exchanged frames keeps its exchange.
    std::swap(mix_frame, spare);
    // The render just made may have set the flag through its own sampling. Left set, it would pass
    // for a mixer render and the next refresh would skip a frame.
    previews.rendered[ch] = 0;
}

void source_panel_pad_cross(gui_rec_xypad *record)
{
    if (!record)
        return;
    picture &pad = record->pad;
    // Pads without pixels are left alone, and so are 32-bit ones, because the cross is written as
    // single bytes.
    if (!pad.pixels || pad.kind != gfx_kind_8bit || pad.width < 1 || pad.height < 1)
        return;
    // The middle column and row: 32 on the 65 x 65 pads.
    const size_t mx = (size_t)pad.width / 2, my = (size_t)pad.height / 2;
    for (int32_t y = 0; y < pad.height; y++)
        pad.pixels[(size_t)y * (size_t)pad.width + mx] = 128;
    std::memset(pad.pixels + my * (size_t)pad.width, 128, (size_t)pad.width);
}

int32_t source_panel_step(int32_t v, int32_t index, int32_t n)
{
    // Widened before adding, so the largest value does not overflow. With n at 5, 4 goes to 0, and
    // a 7 left over from a longer list goes to 3.
    if (index == 1)
        return n > 0 ? (int32_t)(((int64_t)v + 1) % n) : v;
    if (index == 0)
        return v - 1 < 0 ? n - 1 : v - 1;
    return v;
}

int32_t source_panel_step_with_channels(int32_t v, int32_t index, int32_t n)
{
    // With 3 pictures, 2 steps on to -4, and -4 steps back to 2. With none, the cycle is just
    // -4..-1.
    if (index == 1)
        return (int64_t)v + 1 > (int64_t)n - 1 ? -4 : v + 1;
    if (index == 0)
        return (int64_t)v - 1 < -4 ? n - 1 : v - 1;
    return v;
}

void source_panel_take_colour(int32_t &red, int32_t &green, int32_t &blue)
{
    red = panel_colours[0][0];
    green = panel_colours[0][1];
    blue = panel_colours[0][2];
}

// Clamps before narrowing: 300 becomes 255, where a plain cast would give 44. The int32_t version
// passes values on unchanged.
void source_panel_take_colour(uint8_t &red, uint8_t &green, uint8_t &blue)
{
    red = (uint8_t)std::clamp(panel_colours[0][0], 0, 255);
    green = (uint8_t)std::clamp(panel_colours[0][1], 0, 255);
    blue = (uint8_t)std::clamp(panel_colours[0][2], 0, 255);
}

// Keeps the label and value pointers as given, so both must outlive the record. Fields not set
// here stay zero.
gui_rec_fader source_panel_fader(const char *label, uint8_t width, uint8_t height, int32_t minimum,
                                 int32_t maximum, int32_t *value)
{
    gui_rec_fader f{};
    f.mode = gui_fader_vertical;
    f.label = label;
    f.width = width;
    f.height = height;
    f.minimum = minimum;
    f.maximum = maximum;
    f.value = value;
    f.help = "";
    return f;
}

gui_rec_fader source_panel_hfader(const char *label, uint8_t width, int32_t minimum, int32_t maximum,
                                  int32_t *value)
{
    // Reuses the vertical maker with a height of one cell and then changes only the mode.
    gui_rec_fader f = source_panel_fader(label, width, 1, minimum, maximum, value);
    f.mode = gui_fader_horizontal;
    return f;
}

gui_rec_colour source_panel_colour(int32_t *red, int32_t *green, int32_t *blue, const char *help)
{
    gui_rec_colour r{};
    r.red = red, r.green = green, r.blue = blue;
    r.last_colour = -1;
    r.help = help;
    return r;
}

gui_rec_number source_panel_number(const char *label, int32_t minimum, int32_t maximum, int32_t *value,
                                   const char *help)
{
    return {label, minimum, maximum, value, -1, help, -1};
}

gui_rec_toggle source_panel_toggle(uint8_t *value, const char *off_label, const char *on_label)
{
    return {value, -1, off_label, "^HELP^", on_label, "^HELP^"};
}

gui_rec_xypad source_panel_pad(int32_t side, int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max,
                               int32_t x_reset, int32_t y_reset, int32_t *x, int32_t *y,
                               void (*paint)(gui_rec_xypad *record))
{
    // Starts with an empty pad picture, which source_panel_pad_cross skips until it has pixels.
    gui_rec_xypad r{};
    r.width = r.height = side;
    r.x_min = x_min, r.x_max = x_max, r.y_min = y_min, r.y_max = y_max;
    r.x_reset = x_reset, r.y_reset = y_reset;
    r.x = x, r.y = y;
    r.last_x = r.last_y = -1;
    r.help = "^HELP^";
    r.paint = paint;
    return r;
}
