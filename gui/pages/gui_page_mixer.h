// The mixer page: the container of four embedded panels (fader 1, fader 2,
// fader 3 and the master page) and the three fader pages with their
// callbacks and frame painter.
//
// Every widget of a fader page points at a mixer_state field or goes
// through a callback here; the frame tick records a "mixer" event for
// every parameter row a widget changed. The mode selector records its own
// "fader", "fader2" or "fader3" event.
//
// Threads: the engine thread (GUI update and routing).
#pragma once

#include "gui/gui_canvas.h"
#include "gui/gui_fader.h"
#include "gui/gui_item.h"

#include <cstdint>

// The container: four panel rows at cells (0,0), (20,0), (40,0), (60,0)
// holding gui_page_mixer_panels (fader 1, 2, 3, master).
extern const gui_layout_entry gui_page_mixer_layout[];
extern gui_panel gui_page_mixer_panels[4];
// Builds the four panels from their lists (once) and puts them into the
// container's slots: fader 1, fader 2, then fader 3 and the master with
// the wide layout, else the master and nothing.
void gui_page_mixer_build();
// Puts the panels into the slots again after the wide layout changed.
void gui_page_mixer_arrange();

// The fader pages' layout lists (35, 33 and 33 rows and the end row).
extern const gui_layout_entry *const gui_page_mixer1_layout;
extern const gui_layout_entry *const gui_page_mixer2_layout;
extern const gui_layout_entry *const gui_page_mixer3_layout;

// The GUI's wide layout: one more 160-pixel fader column in the frame, the
// master area after it.
extern uint8_t gui_wide_layout;

// The GUI's fader-mode table: a fader mode's 10-character display text and
// its option of the mode selector (-1 not offered). Ends with a null name.
struct gui_fader_mode_row {
    const char *name;
    const char *text;
    int32_t option;
};
extern const gui_fader_mode_row gui_fader_mode_rows[];

// The third-map thumbnail and its mark, set by whoever builds the third
// map; the fader 1 page copies the thumbnail (8-bit, 32 x 24) once the
// mark is set and clears the mark.
extern const uint8_t *gui_page_mixer_third_thumbnail;
extern uint8_t gui_page_mixer_third_mark;

// The mode text ("~154~#01#" and the display text, "???" for a mode the
// table lacks); user points at the fader's index (0..2).
const char *gui_page_mixer_mode_text(void *user, uint8_t *force);
// The option of fader f's mode, -1 when the table lacks it or offers none.
int32_t gui_page_mixer_get_mode(int32_t fader);
// Selects the mode of option k for fader f and records it; nothing when no
// row carries k or the mixer has no mode of that name.
void gui_page_mixer_set_mode(int32_t fader, int32_t option);
// The map thumbnail's wheel and its copy of the shown map (any fader page:
// the record tells which).
void gui_page_mixer_map_click(gui_rec_picture *record);
void gui_page_mixer_map_update(gui_rec_picture *record);
// Asks the mixer to invert fader f's map once; every thumbnail is copied
// again.
void gui_page_mixer_invert(int32_t fader);
// The page frame (fader 1 page's canvas), at its pixel origin.
void gui_page_mixer_paint(int32_t x, int32_t y, gui_rec_canvas *record);

// A bar record of the mixer pages: from 0 to maximum, nothing shown yet.
gui_rec_fader gui_page_fader_record(uint8_t mode, const char *label, uint8_t w, uint8_t h, int32_t maximum,
                                    int32_t *value, const char *help, void (*paint)(gui_rec_fader *) = nullptr);

// Frees the pictures the items of a panel made on create (the panel's
// release frees the items alone).
void gui_page_mixer_free_pictures(gui_panel *panel);
// Frees the four panels and the thumbnail pictures (tests).
void gui_page_mixer_release();
