// The jscode source's operator panel: the parameters of the default block,
// the first line of the current slot, the spectrum preview of the shown
// channel with its fft range, and the save, save all, load and MX buttons.
//
// Threads: the thread that owns the screen (the builder, the callbacks);
// the panel edits the default block, which no render reads.
#include "sources/jscode/jscode_panel.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/log.h"
#include "core/pack.h"
#include "gui/gui.h"
#include "gui/gui_button.h"
#include "gui/gui_canvas.h"
#include "gui/gui_choice.h"
#include "gui/gui_colour.h"
#include "gui/gui_fader.h"
#include "gui/gui_pad.h"
#include "gui/gui_states.h"
#include "gui/pages/source_panels.h"
#include "platform/plat_system.h"
#include "sources/jscode/jscode.h"
#include "sources/jscode/jscode_editor.h"
#include "sources/picture/source_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

// Static widget records hold pointers into the default parameter block, and one row table arranges
// them for both panels, so the two panels share every record and its state. Drawing goes through
// preview_draw, which points the shared picture record at the shown channel's bitmap and has it
// painted from the smoothed spectrum. The buttons move script text between three places: the
// editor grid of the shown channel, the slots and the files under the data folder. A save goes
// grid, slot, file; a load goes file, slot, grid.
gui_panel jscode_panels[2];
// Pixels are null until jscode_panel_make_previews has run, which is why the painting code tests
// them. The header declares four elements, so jscode_channel_count has to stay 4.
picture jscode_fft_preview[jscode_channel_count];

namespace {

// A reference, not a copy: the records below take the addresses of its members, so each edit lands
// in jscode_default_params itself.
jscode_params &block = jscode_default_params;

// Gives -1 when the shown channel is outside this source's range, and callers must test for that
// before indexing a preview or an editor grid.
int32_t shown_channel()
{
    return gui_shown_channel >= 0 && gui_shown_channel < jscode_channel_count ? gui_shown_channel : -1;
}

// Declared ahead because the records below take these functions' addresses, while preview_draw in
// turn needs the preview record.
void preview_click(gui_rec_picture *);
void preview_draw(uint8_t, gui_rec_callback *);
const char *slot_label(void *, uint8_t *);
int32_t replay_get();
void replay_set(int32_t value);

gui_rec_callback preview_update = {2, preview_draw};
gui_rec_picture preview = {nullptr, "^HELP^", preview_click, nullptr, 0};

// The same limits, 1024 to 131072, that jscode_input clamps the encoder to.
gui_rec_fader fft_mul_bar = source_panel_fader("mul", 3, 8, 1024, 131072, &block.fft_mul);
// The top is 1023 and not 1024 because jscode_smooth divides by 1024: at a full 1.0 no new audio
// would be mixed in and the spectrum would stand still.
gui_rec_fader fft_blur_bar = source_panel_fader("b", 1, 8, 0, 1023, &block.fft_blur);
// The script sees these divided by 1024, so 512 arrives as 0.5 and the top as 1.0.
gui_rec_fader slider_bars[3] = {
    source_panel_fader(" 1", 3, 8, 0, 1024, &block.slider1),
    source_panel_fader(" 2", 3, 8, 0, 1024, &block.slider2),
    source_panel_fader(" 3", 3, 8, 0, 1024, &block.slider3),
};
gui_rec_fader time_shift_bar = source_panel_hfader("tsh", 8, 0, 1024, &block.time_shift);

gui_rec_toggle buttons[3] = {
    SOURCE_PANEL_TOGGLE("btn 1", &block.button1),
    SOURCE_PANEL_TOGGLE("btn 2", &block.button2),
    SOURCE_PANEL_TOGGLE("btn 3", &block.button3),
};
gui_rec_toggle record_toggle = SOURCE_PANEL_TOGGLE("record", &block.mouse_record);
gui_rec_toggle realtime_toggle = SOURCE_PANEL_TOGGLE("realtime", &block.replay_realtime);
gui_rec_toggle through_fx_toggle = SOURCE_PANEL_TOGGLE("tfx", &block.overlay_through_fx);

gui_rec_number value1_number = source_panel_number(" val1", 0, 999, &block.value1, "^DESC^");
gui_rec_number value2_number = source_panel_number(" val2", 0, 999, &block.value2, "^DESC^");
gui_rec_number slot_number = source_panel_number(" slot", 0, jscode_slot_count - 1, &block.slot, "^DESC^");
// This count is also the replay's length: 0 stops the replay from moving the pointer, and a lower
// number shortens it.
gui_rec_number samples_number =
    source_panel_number(" samples", 0, jscode_mouse_samples_max, &block.mouse_samples, "^DESC^");

// The order must match the case numbers in jscode_panel_button.
const gui_buttonrow_entry button_entries[] = {
    {0, 0, "~175~save~134~", "^HELP^"},
    {7, 0, "~175~save all~134~", "^HELP^"},
    {20, 0, "~175~load~134~", "^HELP^"},
    {28, 0, "MX", "^HELP^"},
};
gui_rec_buttonrow button_row = {4, jscode_panel_button, button_entries};

gui_rec_dyntext slot_text = {{0}, slot_label, nullptr, nullptr, "", 49};

const gui_states_entry replay_entries[] = {
    {"replay~166~#05#~160~~161~", "^HELP^"},
    {"replay~166~#01#~162~~163~", "^HELP^"},
};
gui_rec_states replay_states = {2, 0, replay_get, replay_set, replay_entries};

// The colours are stored blue first.
gui_rec_colour col1_picker = source_panel_colour(&block.col1[2], &block.col1[1], &block.col1[0], "^HELP^");
gui_rec_colour col2_picker = source_panel_colour(&block.col2[2], &block.col2[1], &block.col2[0], "");
gui_rec_colour editor_picker =
    source_panel_colour(&block.editor_colour[2], &block.editor_colour[1], &block.editor_colour[0], "");

gui_rec_xypad editor_pad =
    source_panel_pad(56, 0, 2048, 0, 2048, 0, 0, &block.editor_x, &block.editor_y, nullptr);

// The 26 items in the order they are added.
const gui_layout_entry panel_rows[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_callback, 0, 0, 0, &preview_update},
    {widget_picture, 24, 3, 0, &preview},
    {widget_fader, 41, 3, 0, &fft_mul_bar},
    {widget_fader, 45, 3, 0, &fft_blur_bar},
    {widget_fader, 1, 3, 0, &slider_bars[0]},
    {widget_fader, 5, 3, 0, &slider_bars[1]},
    {widget_fader, 9, 3, 0, &slider_bars[2]},
    {widget_toggle, 13, 3, 0, &buttons[0]},
    {widget_toggle, 13, 5, 0, &buttons[1]},
    {widget_toggle, 13, 7, 0, &buttons[2]},
    {widget_number, 13, 9, 0, &value1_number},
    {widget_number, 13, 11, 0, &value2_number},
    {widget_number, 1, 0, 0, &slot_number},
    {widget_buttonrow, 16, 0, 0, &button_row},
    {widget_dyntext, 1, 1, 0, &slot_text},
    {widget_toggle, 1, 13, 0, &record_toggle},
    {widget_states, 1, 15, 0, &replay_states},
    {widget_number, 11, 13, 0, &samples_number},
    {widget_toggle, 11, 15, 0, &realtime_toggle},
    {widget_colour, 1, 17, 0, &col1_picker},
    {widget_colour, 7, 17, 0, &col2_picker},
    {widget_toggle, 32, 15, 0, &through_fx_toggle},
    {widget_colour, 32, 17, 0, &editor_picker},
    {widget_pad, 39, 15, 0, &editor_pad},
    {widget_fader, 30, 14, 0, &time_shift_bar},
    {widget_end, 0, 0, 0, nullptr},
};

// The column clicked, 0 to 127, is stored unscaled as a range end: left sets the start, right the
// end, and both held set both. The order of the two isn't enforced here; jscode_state_prefix takes
// the whole spectrum when the start lies after the end.
void preview_click(gui_rec_picture *)
{
    int32_t x = gui_event.x, y = gui_event.y;
    if (x < 0 || x > 127 || y < 0 || y > 63)
        return;
    if (gui_event.left_held)
        block.fft_start = x;
    if (gui_event.right_held)
        block.fft_end = x;
}

// With no valid channel shown, or no bitmap yet, the record keeps the picture it had.
void preview_draw(uint8_t, gui_rec_callback *)
{
    int32_t k = shown_channel();
    if (k < 0 || !jscode_fft_preview[k].pixels)
        return;
    preview.pic = &jscode_fft_preview[k];
    preview.repaint = gui_repaint_count;
    jscode_fft_preview_paint(k);
}

const char *slot_label(void *, uint8_t *)
{
    // Static because the caller gets a bare pointer; the next call overwrites the text.
    static char label[64];
    std::string text = jscode_slot_text(block.slot);
    size_t n = std::min<size_t>(text.find('\n') == std::string::npos ? text.size() : text.find('\n'), 45);
    // Pads or cuts the first line to 45 characters, so with the four of "#0f#" the label is 49
    // long and fits the buffer.
    std::snprintf(label, sizeof label, "#0f#%-45.*s", (int)n, text.c_str());
    return label;
}

int32_t replay_get()
{
    return block.mouse_replay;
}

void replay_set(int32_t value)
{
    block.mouse_replay = (uint8_t)value;
    // Switching on starts at the first sample with the clock at now. With an old replay_start the
    // realtime replay would run through many samples in one turn.
    if (value) {
        block.replay_index = 0;
        block.replay_start = engine_time;
    }
}

// The save path of slot j: its file name, or "js\code%02d.js".
std::string slot_file(int32_t j)
{
    std::string name = jscode_slot_name(j);
    if (name.empty()) {
        char fixed[32];
        std::snprintf(fixed, sizeof fixed, "js\\code%02d.js", j);
        name = fixed;
    }
    return name;
}

// The name comes from the list file, so it must stay under the data
// folder; the file is replaced through a temporary name, never deleted
// first, and a failure is logged.
void save_slot(int32_t j)
{
    if (j < 0 || j >= jscode_slot_count)
        return;
    std::string name = slot_file(j);
    std::string text = jscode_slot_text(j);
    bool safe = pack_name_is_safe(name.c_str());
    if (safe) {
        // The pack's "js" folder has no twin on disk until the first save.
        std::error_code ec;
        // An error here isn't reported by itself; if the folder is still missing, the write below
        // fails and is logged.
        std::filesystem::create_directories(std::filesystem::path(plat_path("dat\\" + name)).parent_path(), ec);
    }
    // A rejected name skips the write and goes straight to the log line.
    if (!safe || !plat_write_file_atomic(plat_path("dat\\" + name), text.data(), text.size()))
        engine_log("jscode error saving slot %d to %s", j, name.c_str());
}

// Without a shown channel there is no grid to read, so the slot is saved as it stands.
void grid_to_slot(int32_t k)
{
    if (k >= 0)
        jscode_slot_set_text(block.slot, jscode_editor_text(k));
}

}  // namespace

void jscode_fft_preview_paint(int32_t k)
{
    if (k < 0 || k >= jscode_channel_count || !jscode_fft_preview[k].pixels)
        return;
    picture &pic = jscode_fft_preview[k];
    std::memset(pic.pixels, 0, 128 * 64);
    // Column i is the mean of bins 4i to 4i+3, so the 128 columns span bins 0 to 511.
    const float *spec = jscode_smooth_spectrum[k];
    for (int i = 0; i < 128; i++) {
        uint8_t colour = block.fft_start <= i && i <= block.fft_end ? 255 : 128;
        float v = (spec[4 * i] + spec[4 * i + 1] + spec[4 * i + 2] + spec[4 * i + 3]) / 4.0f;
        // Truncated toward zero; a huge or NaN mean gives a full column.
        float h = 63.0f - v;
        if (h >= 64.0f)
            continue;
        int32_t top = h > 0.0f ? (int32_t)h : 0;
        // A mean of 20 gives h = 43 and lights rows 43 to 63. A mean of 0 still lights row 63,
        // while -1 or less leaves the column dark.
        for (int y = top; y < 64; y++)
            pic.pixels[y * 128 + i] = colour;
    }
}

void jscode_panel_make_previews()
{
    for (picture &p : jscode_fft_preview) {
        // Bitmaps that exist are skipped, so calling this again neither leaks nor wipes them.
        if (p.pixels)
            continue;
        gfx_picture_alloc8(&p, 128, 64);
        if (p.pixels)
            std::memset(p.pixels, 192, 128 * 64);
    }
}

void jscode_build_panel(int32_t index)
{
    source_panel_build_side(jscode_panels, index, "JSCODE", panel_rows, [](int32_t) {
        // Gives the record a picture before preview_draw has run; a later build leaves the last
        // one drawn in place.
        if (!preview.pic)
            preview.pic = &jscode_fft_preview[0];
    });
}

void jscode_panel_button(int32_t index)
{
    int32_t k = shown_channel();
    switch (index) {
    case 0:
        // The grid goes first, otherwise the file would get the text from before the edits.
        grid_to_slot(k);
        save_slot(block.slot);
        break;
    case 1:
        grid_to_slot(k);
        // Only the current slot took the grid's text; the others are written from their slots. A
        // slot that fails is logged and the loop goes on.
        for (int32_t j = 0; j < jscode_slot_count; j++)
            save_slot(j);
        break;
    case 2: {
        int32_t j = std::clamp(block.slot, 0, jscode_slot_count - 1);
        char *text = nullptr;
        if (pack_read_file(slot_file(j).c_str(), &text) >= 0) {
            jscode_slot_set_text(j, text);
            pack_buffer_free(text);
        } else {
            // When the file can't be read, the slot's earlier text is replaced by this one comment
            // line.
            char empty[32];
            std::snprintf(empty, sizeof empty, "// empty slot %d", j);
            jscode_slot_set_text(j, empty);
        }
        // Refilled from the slot, not the file buffer, so the grid shows what the slot kept. The
        // running script doesn't change until Ctrl+R.
        if (k >= 0)
            jscode_editor_set_text(k, jscode_slot_text(j).c_str());
        break;
    }
    case 3:
        block.mouse_x = x_res / 2;
        block.mouse_y = y_res / 2;
        break;
    default: break;
    }
}
