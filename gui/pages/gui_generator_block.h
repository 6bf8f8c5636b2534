// The generator block: the eleven rows that show one lfo_gen, shared by
// every page that has a generator (the mixer's fader, mouse and global
// generators, the posteffect sets' eight, the generators tool), and the
// pattern-band box that the frame painters of the mixer and playlist pages
// draw their columns with.
//
// A block's records live in a gui_generator_block the page owns; binding
// points them at one generator, and the page copies the block's rows into
// its layout list at the block's origin. The records point at each other
// (the switches and maxima at the bars and numbers), so a bound block is
// never copied or moved.
//
// Threads: the thread that owns the screen.
#pragma once

#include "gui/gui_canvas.h"
#include "gui/gui_fader.h"
#include "gui/gui_item.h"
#include "gui/gui_number.h"
#include "gui/gui_scope.h"
#include "mixer/lfo_gen.h"

#include <cstdint>

inline constexpr int32_t gui_generator_block_rows = 11;

struct gui_generator_block {
    lfo_gen *gen;
    // The two views, GUI state of the block alone: switch A shows len in
    // place of rand, switch B off in place of freq (0 or 1).
    int32_t switch_a, switch_b;
    gui_rec_text title;
    // The bars: rand or len (switch A), sin up to amp, freq or off
    // (switch B), hold.
    gui_rec_fader rand_fader, len_fader, sin_fader, freq_fader, off_fader, hold_fader;
    gui_rec_switch rand_len_fader, freq_off_fader;
    gui_rec_dynmax sin_fader_max;
    // The numbers beside them; a click on a switched number's label flips
    // the switch, and the bar above follows.
    gui_rec_number rand_number, len_number, sin_number, freq_number, off_number, hold_number;
    gui_rec_switch rand_len_number, freq_off_number;
    gui_rec_dynmax sin_number_max;
    gui_rec_dyntext wave;
    gui_rec_scope scope;
};

// Points every record of the block at the generator (fresh records: bars
// and scope without pictures until their panel creates them). The title is
// mark-up kept by pointer.
void gui_generator_block_bind(gui_generator_block *block, lfo_gen *gen, const char *title);
// Writes the block's eleven layout rows, at cell origin (x, y) of the
// panel, into rows[0..10].
void gui_generator_block_layout(gui_generator_block *block, int32_t x, int32_t y, gui_layout_entry *rows);

// The wave name and its click (user: the lfo_gen). A click steps the wave
// to the next of the four.
const char *gui_generator_wave_text(void *user, uint8_t *force);
void gui_generator_wave_click(void *user, gui_rec_dyntext *record, gui_item *item);

// The pattern-band box: 4-pixel bands along the four edges of the w x h
// pixel box at GUI pixel (x, y), cut from pattern p of the GUI pattern
// sheet (16 x 16 tiles side by side, pattern p in columns 16p..16p + 15,
// 0 transparent). A texel is taken at the pixel's position modulo 16, so
// the bands line up with the bitmap's 16-pixel grid wherever the box lies.
// Pixels whose texel lies outside the sheet, and pixels outside the
// bitmap, are not drawn; each band drawn goes to the dirty list.
void gui_page_pattern_frame(int32_t x, int32_t y, int32_t w, int32_t h, int32_t pattern);
