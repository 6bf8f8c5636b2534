// The playlist page: the launcher's items as a grid of 40 x 40 thumbnails,
// 64 to a page and eight pages, with the launcher's autochange and scene
// fade options, the timeline mode, replace and update, and the mixer's MIDI
// note.
//
// A click fires the item through the launcher (pending payload, clipboard,
// last-item picture, scene fade) and, in timeline mode, appends it to the
// timeline at the play cursor. Page p shows the launcher's bank number p:
// the banks flagged for other launcher sections at the start are skipped,
// all eight flagged shows bank 0 on every page, and a page past the eighth
// bank is empty.
//
// Threads: the engine thread, which routes and updates the operator GUI;
// nothing is locked.
#pragma once

#include "gui/gui_canvas.h"
#include "gui/gui_icons.h"
#include "gui/gui_item.h"

#include <cstdint>

// The page list (17 rows and the end row).
extern const gui_layout_entry gui_page_playlist_layout[];
extern gui_rec_grid gui_page_playlist_grid;
extern gui_rec_picture gui_page_playlist_last;

// What the page remembers: the shown page (0..7) and the item chosen last
// (for replace and update), -1 before any.
struct gui_page_playlist_state {
    int32_t page = 0;
    int32_t chosen_bank = -1;       // physical bank of the chosen item
    int32_t chosen_page = -1;
    int32_t chosen_item = -1;
};
extern gui_page_playlist_state gui_page_playlist;

// Loads the page's art (title, mark) from the pack; the release frees it.
// Back to the start state with reset.
void gui_page_playlist_build();
void gui_page_playlist_release();
void gui_page_playlist_reset();

// The physical launcher bank page p shows, -1 for an empty page.
int32_t gui_page_playlist_bank(int32_t page);

int32_t gui_page_playlist_item_used(int32_t n);
void gui_page_playlist_paint_item(int32_t n, int32_t used, int32_t x, int32_t y, int32_t hover);
// kind 0 fires, 1 toggles the mark, 3 turns the page by `value` steps.
void gui_page_playlist_item_click(int32_t n, int32_t value, int32_t kind);
int32_t gui_page_playlist_item_hover(int32_t n, int32_t x, int32_t y);

int32_t gui_page_playlist_get_autochange();
void gui_page_playlist_set_autochange(int32_t value);
int32_t gui_page_playlist_get_sort();
void gui_page_playlist_set_sort(int32_t value);
int32_t gui_page_playlist_get_page();
void gui_page_playlist_set_page(int32_t value);

// Replace: the selected timeline entry takes the chosen item. Update: the
// frame tick's state store goes into the chosen item. Both do nothing
// before an item was chosen (and replace without a valid selection).
void gui_page_playlist_replace();
void gui_page_playlist_update();

// The MIDI note selector: 0..127 the notes, 128 none.
const char *gui_page_playlist_note_name(int32_t n);
int32_t gui_page_playlist_get_note();
void gui_page_playlist_set_note(int32_t value);

void gui_page_playlist_paint_frame(int32_t x, int32_t y, gui_rec_canvas *record);
