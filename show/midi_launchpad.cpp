// The launch pad: an 8 x 8 grid of pads with eight right-hand buttons and
// eight page buttons, driven by short messages. Its start-up reads the
// launcher list, which puts source presets, samples and record files on the
// pads of named scenes; the pads light in their page's colours, and a press
// plays a sample, fires a launcher item or resets a posteffect set.
//
// State: the launchpad_ globals; engine thread, except the light refresh
// that the main thread performs on request (it only reads them).
#include "show/midi.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/text.h"
#include "platform/plat_midi.h"
#include "show/audio.h"

#include <cstdio>
#include <cstring>
#include <string>

plat_midi_output *midi_launch_out;
// -1 stands for no launch pad: the mapper then skips midi_launchpad_init and
// midi_launchpad_lights_off sends nothing.
int32_t midi_launch_out_index = -1;
midi_launchpad_pending midi_launchpad_message;

int32_t launchpad_page;
uint8_t launchpad_page_colour[8] = {19, 49, 51, 48, 3, 19, 35, 48};
uint8_t launchpad_row_colour[8][8] = {
    {3, 3, 48, 48, 51, 51, 19, 19},     {3, 3, 48, 48, 51, 51, 19, 19},     {2, 2, 32, 32, 19, 19, 51, 51},
    {2, 2, 32, 32, 19, 19, 51, 51},     {19, 49, 32, 32, 19, 19, 51, 51},   {19, 49, 50, 50, 50, 50, 50, 50},
    {19, 49, 34, 34, 17, 17, 0, 0},     {2, 2, 32, 32, 19, 19, 51, 51},
};
uint8_t launchpad_unlit_colour[8][8] = {
    {1, 1, 16, 16, 17, 17, 34, 34},     {1, 1, 16, 16, 17, 17, 34, 34},     {1, 1, 16, 16, 18, 18, 17, 17},
    {1, 1, 16, 16, 18, 18, 17, 17},     {17, 17, 16, 16, 18, 18, 17, 17},   {17, 17, 33, 33, 33, 33, 33, 33},
    {17, 17, 17, 17, 17, 17, 17, 17},   {1, 1, 16, 16, 18, 18, 17, 17},
};
int32_t launchpad_selected_row[8];
launchpad_slot launchpad_pads[launchpad_slot_count];
// One toggle per pad, flipped by presses on pages 4 to 6 while a row other than the first is
// selected; the lights show it in place of the last pressed pad.
uint8_t launchpad_marks[launchpad_slot_count];
std::string launchpad_names[launchpad_slot_count];
// The last pressed pad of each sub-page pair, indexed by lit_index; 255 means none, because 0 is a
// real column and row.
uint8_t launchpad_lit_column[64];
uint8_t launchpad_lit_row[64];
int32_t launchpad_samples_count;
int32_t launchpad_records_count;
int32_t launchpad_combo_count;

static constexpr uint8_t dark = 0x0C;

// With no output open the message is dropped, so the page, row and mark state can change without a
// device.
void midi_launchpad_short(uint8_t status, uint8_t data1, uint8_t data2)
{
    if (midi_launch_out)
        midi_launch_out->short_message(status, data1, data2);
}

// The pad's note is row * 16 + column, so row 2, column 3 is note 35; midi_launchpad_input undoes
// this with / 16 and % 16.
static void pad(int32_t row, int32_t column, uint8_t colour)
{
    midi_launchpad_short(0x90, (uint8_t)(row * 16 + column), (uint8_t)(colour | dark));
}

static int32_t page_now()
{
    return launchpad_page & 7;
}

static int32_t sub_now(int32_t page)
{
    return launchpad_selected_row[page] & 7;
}

// The remembered lit pad of the page's current sub-page pair.
static int32_t lit_index(int32_t page)
{
    // Two neighbouring rows share one entry: on page 1, rows 4 and 5 both give 8 + 2 = 10. Page 4
    // keeps a single entry, 32, for all its rows. The highest result is 7 * 8 + 3 = 59, inside the
    // 64 entries.
    return page * 8 + (page == 4 ? 0 : sub_now(page) / 2);
}

void midi_launchpad_lights_off()
{
    if (midi_launch_out_index == -1)
        return;
    // Column 8 is included because the right-hand buttons are notes too, at row * 16 + 8.
    for (int32_t r = 0; r < 8; r++)
        for (int32_t c = 0; c <= 8; c++)
            midi_launchpad_short(0x90, (uint8_t)(r * 16 + c), 0);
    for (int32_t p = 0; p < 8; p++)
        midi_launchpad_short(0xB0, (uint8_t)(104 + p), 0);
}

void midi_launchpad_lights_refresh()
{
    int32_t p = page_now(), b = sub_now(p);
    // Pages 2 and 7 send no pad lights, here or in midi_launchpad_light.
    if (p == 2 || p == 7)
        return;
    int32_t li = lit_index(p);
    int32_t lit_c = launchpad_lit_column[li], lit_r = launchpad_lit_row[li];
    if (p <= 1) {
        // The stored row is 0..15: it counts in its half only.
        if (lit_r != 255 && (lit_r >= 8) == (b & 1))
            lit_r &= 7;
        else
            lit_c = lit_r = 255;
    } else if (p >= 5) {
        // Pages 5 and 6 redraw without singling out the last pressed pad; pages 3 and 4 keep it.
        lit_c = lit_r = 255;
    }
    uint8_t lit = launchpad_row_colour[p][b], unlit = launchpad_unlit_colour[p][b];
    for (int32_t k = 0; k < 8; k++)
        for (int32_t j = 0; j < 8; j++) {
            // Pads are numbered row by row, 0 to 63. On pages 0 and 1 an odd selected row shows
            // the second 64, so pad 5 then stands for entry 69.
            int32_t e = k * 8 + j;
            bool shown;
            if (p == 0)
                shown = launchpad_pads[(b & 1) * 64 + e].kind != 0;
            else if (p == 1)
                shown = e + 64 * (b & 1) <= launchpad_combo_count;
            else if (p == 3)
                shown = e < launchpad_samples_count;
            else
                shown = launchpad_pads[p * 64 + e].kind != 0;
            uint8_t colour = 0;
            // From page 4 on, any row but the first shows the marks, and the last pressed pad gets
            // no colour of its own.
            if (!shown)
                colour = 0;
            else if (p >= 4 && b != 0)
                colour = launchpad_marks[p * 64 + e] ? launchpad_row_colour[p][1] : launchpad_unlit_colour[p][0];
            else
                colour = k == lit_r && j == lit_c ? lit : unlit;
            pad(k, j, colour);
        }
}

// Moves the highlight: the remembered pad is repainted first and the new one after it, so pressing
// the same pad again leaves it lit. Note the order of the arguments, column before row.
void midi_launchpad_light(int32_t column, int32_t row)
{
    if (column < 0 || column > 7 || row < 0 || row > 7) {
        engine_log("launch pad: no pad at column %d, row %d", column, row);
        return;
    }
    int32_t p = page_now(), b = sub_now(p);
    int32_t li = lit_index(p);
    uint8_t &lc = launchpad_lit_column[li], &lr = launchpad_lit_row[li];
    if (p <= 1) {
        // The old pad is on view only if its stored row lies in the half now shown; otherwise
        // repainting it would change a pad that belongs to the other half.
        if (lr != 255 && (lr >= 8) == (b & 1)) {
            int32_t r = lr & 7;
            bool held = p == 0 ? launchpad_pads[(b & 1) * 64 + r * 8 + lc].kind != 0
                               : r * 8 + lc < launchpad_combo_count + ((b & 1) ? 50 : 0);
            pad(r, lc, held ? launchpad_unlit_colour[p][b] : 0);
        }
        lc = (uint8_t)column;
        // Rows of the second half are stored as 8 to 15, so row 3 becomes 11; the refresh relies
        // on this to tell the halves apart.
        lr = (uint8_t)(row + ((b & 1) ? 8 : 0));
        pad(row, column, launchpad_row_colour[p][b]);
        return;
    }
    if (p == 2 || p == 7)
        return;
    if (lc != 255) {
        int32_t slot = p * 64 + (lr & 7) * 8 + lc;
        bool marked = launchpad_pads[slot].kind != 0 && b != 0 && launchpad_marks[slot];
        pad(lr & 7, lc, marked ? launchpad_unlit_colour[p][1] : launchpad_unlit_colour[p][0]);
    }
    // Only the first row remembers the pressed pad; under the other rows the marks carry the
    // state.
    if (b == 0) {
        lc = (uint8_t)column;
        lr = (uint8_t)row;
    }
    uint8_t colour;
    if (p == 3)
        colour = launchpad_row_colour[3][b == 0 ? 0 : 1];
    else if (b == 0)
        colour = launchpad_row_colour[p][0];
    else
        colour = launchpad_marks[p * 64 + row * 8 + column] ? launchpad_row_colour[p][1] : launchpad_unlit_colour[p][1];
    pad(row, column, colour);
}

static void midi_launchpad_press(int32_t p, int32_t b, int32_t row, int32_t column)
{
    int32_t e = row * 8 + column;
    if (p == 0) {
        if (launchpad_pads[(b & 1) * 64 + e].kind)
            midi_launchpad_light(column, row);
    } else if (p == 1) {
        // Odd rows address the second 64 entries: row 2, column 3 gives (2 + 8) * 8 + 3 = 83.
        int32_t index = (row + 8 * (b & 1)) * 8 + column;
        if (index <= launchpad_combo_count) {
            midi_launchpad_light(column, row);
            // Index 0 occurs only under an even selected row, so rows 0, 2, 4 and 6 reset sets 0
            // to 3.
            if (index == 0 && midi_conductor.reset_posteffects)
                midi_conductor.reset_posteffects(b / 2);
        }
    } else if (p == 3) {
        if (e >= launchpad_samples_count)
            return;
        midi_launchpad_light(column, row);
        // Pad e plays sound slot e + 4, the same offset launcher_item uses when it opens the
        // samples. A press stops a sample marked as playing, and starts one only if its slot is
        // active.
        launchpad_slot &s = launchpad_pads[3 * 64 + e];
        if (s.playing) {
            audio_sound_slot_stop(e + 4);
            s.playing = 0;
        } else if (audio_sound_slot_active(e + 4)) {
            audio_sound_slot_play(e + 4);
            s.playing = 1;
        }
    } else if (p >= 4 && p <= 6) {
        int32_t slot = p * 64 + e;
        if (!launchpad_pads[slot].kind)
            return;
        // The mark flips before the light is sent, because midi_launchpad_light picks the colour
        // from the new mark.
        if (b != 0)
            launchpad_marks[slot] ^= 1;
        midi_launchpad_light(column, row);
        if (frame_pool[0])
            memset(frame_pool[0], 0, frame_bytes());
        // Pages 4 to 6 are launcher banks 0 to 2: page 5, row 1, column 2 fires item 10 of bank 1.
        midi_launcher_fire(p - 4, e);
    }
}

void midi_launchpad_input(int32_t status, int32_t data1, int32_t data2)
{
    // Controllers 104 to 111 are the page buttons, so 106 selects page 2 whatever data2 holds. The
    // lights are only requested here, not sent.
    if (status == 176 && data1 >= 104 && data1 <= 111) {
        launchpad_page = data1 - 104;
        launchpad_refresh_request = true;
        return;
    }
    // Only a note-on (144) at velocity 127 counts as a press, so a release sent as velocity 0 does
    // not act a second time.
    if (status != 144 || data2 != 127 || data1 < 0)
        return;
    int32_t p = page_now();
    // A note whose low four bits are 8 is a right-hand button: 40 selects row 2 of the current
    // page, and each page keeps its own row.
    if (data1 <= 127 && (data1 & 15) == 8) {
        launchpad_selected_row[p] = data1 / 16;
        launchpad_refresh_request = true;
        return;
    }
    // Bit 3 marks columns 8 to 15, which have no pad. What passes has a row and a column of 0 to
    // 7, the range the pad tables need.
    if ((data1 & 8) || data1 > 127)
        return;
    midi_launchpad_press(p, sub_now(p), data1 / 16, data1 % 16);
}
