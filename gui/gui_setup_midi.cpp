// The MIDI monitor page of the setup screen: the devices, the last
// controller messages with the configuration key each is mapped to, and
// the reconnect steps of the key M.
#include "core/engine/config_keys.h"
#include "core/engine_clock.h"
#include "core/log.h"
#include "core/engine/setup_screen.h"
#include "gui/gui.h"
#include "gui/gui_draw.h"
#include "gui/gui_setup_screen.h"
#include "gui/gui_small_font.h"
#include "gui/gui_text.h"
#include "platform/plat_system.h"
#include "show/midi.h"

#include <cstdio>
#include <cstring>

// Main thread (see gui_setup_screen.h).
gui_rec_canvas setup_midi_canvas = {0, gui_setup_screen_midi_monitor, gui_setup_screen_midi_cells,
                                    nullptr, 0};
gui_rec_callback setup_midi_translate_callback = {7, gui_setup_screen_midi_translate};
gui_rec_callback setup_midi_reconnect_callback = {2, gui_setup_screen_midi_reconnect};
static uint8_t setup_midi_sync;
static const gui_cycle_entry sync_entries[2] = {{"int", "_HELP_"}, {"ext", "_HELP_"}};
gui_rec_cycle setup_midi_sync_selector = {2, &setup_midi_sync, -1, sync_entries};
// The value differs from 0 and 1, so the first paint sees a change and clears the area.
static uint8_t midi_present_seen = 0xFF;    // nothing painted yet
static int32_t midi_counter_seen;

struct rgb {
    uint8_t r, g, b;
};
static constexpr rgb light_blue{0x80, 0xC0, 0xFF}, black{0, 0, 0}, message_orange{0xC0, 0x40, 0x20},
    grey{0x80, 0x80, 0x80}, white{0xFF, 0xFF, 0xFF}, page2_lines{0xBE, 0xEB, 0xFF},
    page3_lines{0xB2, 0xFB, 0xFF};

// The width is also the row stride in work_copy, so the work picture must be allocated with
// exactly these sizes.
inline constexpr int32_t work_width = 208, work_height = 6;

// Columns x0..x1 of the work picture's intensities into the GUI bitmap at
// (x, y) through the colour's ramp, cut to gui_clip; then the work picture
// is cleared for the next text.
static void work_copy(picture &work, int32_t x0, int32_t x1, int32_t x, int32_t y, rgb c)
{
    for (int32_t row = 0; row < work_height; row++)
        for (int32_t col = x0; col <= x1 && col < work_width; col++) {
            int32_t px = x + col - x0, py = y + row;
            if (!gui_bitmap || px < gui_clip.x0 || px > gui_clip.x1 || py < gui_clip.y0 || py > gui_clip.y1)
                continue;
            // Intensity scales each colour channel: 128 with a channel of 0xC0 gives 128 * 192 /
            // 255 = 96. Intensity 0 writes black instead of leaving the pixel alone, so new text
            // also wipes out what stood in its columns.
            uint32_t k = work.pixels[row * work_width + col];
            gui_bitmap[(size_t)py * (size_t)gui_width + (size_t)px] =
                (k * c.r / 255) << 16 | (k * c.g / 255) << 8 | (k * c.b / 255);
        }
    gui_dirty_add(x, y, x1 - x0 + 1, work_height);
    memset(work.pixels, 0, (size_t)work_width * work_height);
}

static void paint_messages(picture &work, int32_t x, int32_t y)
{
    // Runs of character 7 and blanks part the header's words.
    gui_picture_printf(&work, 255, 0, 0,
                       "\x07\x07\x07\x07" "cc\x07\x07\x07\x07\x07\x07 \x07\x07" "data\x07\x07\x07 dv  "
                       "\x07\x07" "translation");
    work_copy(work, 0, work_width - 1, x + 8, y + 2, grey);
    // The copy above has just emptied the work picture, so this one paints a plain black strip
    // under the header.
    work_copy(work, 0, work_width - 1, x + 8, y + 14, black);
    for (int32_t i = 0; i < midi_monitor_list.count && i < midi_monitor_max_lines; i++) {
        const midi_monitor_line &m = midi_monitor_list.lines[i];
        int32_t r = y + 21 + 7 * i;
        // Each value printed where its column band starts.
        gui_bitmap_printf(&work, 255, 0, 0, "%02X", m.controller);
        work_copy(work, 0, 11, x + 11, r, white);
        gui_bitmap_printf(&work, 255, 0, 0, "%02X", m.data);
        work_copy(work, 0, 11, x + 38, r, light_blue);
        // The mask keeps the low four bits, so the value is one hex digit and fits the 7 pixel
        // columns copied below.
        gui_bitmap_printf(&work, 255, 0, 0, "%01X", m.dv & 0x0F);
        work_copy(work, 0, 6, x + 60, r, grey);
        if (m.translation[0]) {
            gui_picture_printf(&work, 255, 0, 0, "%.135s", m.translation);
            work_copy(work, 0, 139, x + 80, r, grey);
        } else {
            // Covers the same 140 by 6 pixels that a name would fill. Without it the name of an
            // earlier message would stay visible beside a controller that has no translation.
            gui_fill_rect(x + 80, r, 140, 6, 0, 0, 0);
        }
    }
}

void gui_setup_screen_midi_monitor(int32_t x, int32_t y, gui_rec_canvas *)
{
    // Paints at this one position only. Elsewhere it returns before midi_present_seen is touched,
    // so a pending clear is not lost.
    if (x != 728 || y != 72)
        return;
    // The work picture lives for one paint: it is allocated after the position test and released
    // at the end, so a return added in between must release it too.
    picture work{};
    gfx_picture_alloc8(&work, work_width, work_height);
    if (!work.pixels)
        return;
    // The header bar and the body are cleared only when the device state changes, because the
    // notice and the message table use the same rows. While the state stays the same, each text
    // overwrites its own columns.
    if (midi_device_present != midi_present_seen) {
        gui_fill_rect(x, y, 223, 8, light_blue.r, light_blue.g, light_blue.b);
        gui_fill_rect(x, y + 16, 223, 520, 0, 0, 0);
        midi_present_seen = midi_device_present;
    }
    if (!midi_device_present) {
        gui_bitmap_printf(&work, 255, 0, 0, "NO MIDI DEVICE FOUND - PLUG YOUR");
        work_copy(work, 0, work_width - 1, x + 6, y + 21, message_orange);
        gui_bitmap_printf(&work, 255, 0, 0, "MIDI CONTROLLER & PRESS KEY 'M'");
        work_copy(work, 0, work_width - 1, x + 6, y + 28, message_orange);
        gui_bitmap_printf(&work, 255, 0, 0, "TO RECONNENT MIDI DEVICE(S).");
        work_copy(work, 0, work_width - 1, x + 6, y + 35, message_orange);
    } else {
        paint_messages(work, x, y);
    }
    // The dividers take the colour of the shown page. They stand at 28, 58 and 70, between the
    // value columns that start at 11, 38, 60 and 80.
    rgb lines = setup_page == 3 ? page3_lines : page2_lines;
    for (int32_t column : {28, 58, 70})
        gui_line_dashed(x + column, y - 2, x + column, y + 545, 2, lines.r, lines.g, lines.b);
    gfx_picture_release(&work);
}

void gui_setup_screen_midi_cells(int32_t x, int32_t y, gui_rec_canvas *)
{
    gui_fill_cells(x, y, 20, 74, ' ', 0);
    gui_dirty_add(8 * x, 8 * y, 160, 592);
}

// The key of every enabled row of the two MIDI tables mapped to the
// controller; the last match wins.
static void translate(midi_monitor_line &m)
{
    // Both tables end at a row with a null key. The search does not stop at a match, so a
    // controller found in both tables shows the name from the second, while the matching rows in
    // each are marked as seen.
    for (config_key *table : {config_keys_midi_mixer, config_keys_midi_other})
        for (config_key *row = table; row->key; row++) {
            if (!row->enabled || row->value != m.controller)
                continue;
            // Drops the first five characters of the key. A key of five characters or fewer gives
            // an empty name, which the monitor treats like no translation.
            const char *name = strlen(row->key) > 5 ? row->key + 5 : "";
            snprintf(m.translation, sizeof m.translation, "%s", name);
            row->seen = 1;
            row->seen_time = engine_time;
        }
}

void gui_setup_screen_midi_translate(uint8_t, gui_rec_callback *)
{
    // An unchanged counter means there is no new message, so the tables are not searched and no
    // repaint is asked for.
    if (!midi_device_present || midi_monitor_list.counter == midi_counter_seen)
        return;
    midi_counter_seen = midi_monitor_list.counter;
    setup_midi_canvas.pixel_repaint = gui_repaint_count;
    // Lines that have a name are skipped. A line without a match stays empty and is tried again
    // whenever the counter changes, so a row enabled later can still name it.
    for (int32_t i = 0; i < midi_monitor_list.count && i < midi_monitor_max_lines; i++)
        if (!midi_monitor_list.lines[i].translation[0])
            translate(midi_monitor_list.lines[i]);
}

// Acts on three values of midi_reconnect_step and does not advance it. The key M sets the step to
// 1 in gui_setup_screen_input, and step 20 puts it back to 0, which ends the sequence.
void gui_setup_screen_midi_reconnect(uint8_t, gui_rec_callback *)
{
    switch (midi_reconnect_step) {
    case 5:
        // The open inputs are closed before the scan builds its result.
        midi_inputs_close();
        // Look again at once, so that the status line counts what is there.
        midi_devices_scan();
        if (setup_page == 2 || setup_page == 3)
            setup_midi_canvas.pixel_repaint = gui_repaint_count;
        if (setup_page == 0)
            gui_panel_show(&setup_page_panels[0]);
        // With the flag set, the canvas's next paint only blackens the area and returns; the paint
        // after it draws the frame again.
        setup_frame_dirty = 1;
        setup_page_canvas.cell_repaint = 2 * gui_repaint_count;
        // The wait blocks the calling thread, so the setup screen does not react during it.
        plat_sleep_ms(1000);
        break;
    case 15:
        plat_sleep_ms(2000);
        break;
    case 20:
        midi_reconnect_step = 0;
        break;
    default:
        break;
    }
}

static const char *list_name(const midi_device_list &list, int32_t index, char (&out)[26])
{
    // Pads with blanks and cuts to exactly 25 characters, which with the terminator fills the 26
    // bytes: a name of 5 letters gets 20 blanks.
    snprintf(out, sizeof out, "%-25.25s", midi_device_list_name(list, index));
    return out;
}

// The result points at a static buffer and holds until the next call of this function. The second
// list has its own buffer, so one name from each can be used together.
const char *gui_setup_screen_midi_list1_name(int32_t index)
{
    static char name[26];
    return list_name(midi_input_devices, index, name);
}

const char *gui_setup_screen_midi_list2_name(int32_t index)
{
    static char name[26];
    return list_name(midi_output_devices, index, name);
}
