// What the toolkit and the engine core ask of the operator pages, and the
// state the pages share among themselves.
//
// The pages are static layout lists of widget records with their callbacks;
// nothing in the program turns them into panels or places them on a screen.
//
// Threads: the engine thread (key handling, frame tick, GUI routing).
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstdint>

struct gui_layout_entry;
struct gui_panel;

// Page state the operator's keys and the frame tick switch.
extern uint8_t gui_hidden;              // the operator hid the GUI
extern uint8_t gui_selector_shown;      // the full-screen selector is up
extern uint8_t gui_subpanel_open;
extern uint8_t gui_help_overlay;
extern int32_t gui_snap_indicator;
extern int32_t gui_store_indicator;
extern int32_t gui_page_column;

// The page the operator GUI shows (0 OUT, 1..4 SR1..SR4, 5 MX1, 6 MX2,
// 7 QUA, 8 TOL): the engine's own setting, which routes input and makes the
// engine render the tool slot.
extern uint8_t &gui_page_current;

// Requests the hidden-state toggle leaves for the toolkit.
extern int32_t gui_full_redraw;         // repaint everything, counted down
extern int32_t gui_hide_request;

// The mouse markers over the previews: 1 or 2 shows the main preview's
// marker, 2 also the channel previews'; a marker state of 10 + target shows
// that target's marker alone. The channel previews are on while the left
// column shows them.
extern int32_t gui_preview_mouse;
extern int32_t gui_marker_state;
extern uint8_t gui_channel_previews;

// The GUI art the pages cut their looks from (32-bit, loaded from the pack
// by gui_pages_load_art; a missing file leaves its picture empty, which
// draws nothing).
struct gui_pages_art_record {
    picture tabs;               // page tabs: selected looks, dimmed looks 9 rows below
    picture preview_strip;      // under the preview
    picture status;             // status icons (7 rows), dimmed 7 rows below; separators at column 32
    picture markers;            // 11 x h per input target, 0xFF000000 transparent
    picture pattern;            // 16 x 16 tiles side by side, 0 transparent
    picture slot_bar, pfx_bar, sub_bar;
    picture fps_graph;          // 80 x 32
    picture video_icon, video_off, video_on;
    picture monoscope_icon;
    picture record_icon, record_off, record_on;
    picture snap_icon, snap_full;
    picture store_icon, store_full;
    picture states_icon, sources_icon, about_icon;
    picture exit_icon, exit_source;
    picture colorize_strip, key_strip;  // the master page's colour faders, 40 x 32 and 16 x 32
    // The combo page's name brackets (3 x 8 each: left plain, left selected
    // at column 6, their right halves 12 columns on; 0xFF000000 transparent)
    // and the mark drawn over a marked icon (64 x 24, 0xFF808080 transparent).
    picture combo_brackets, combo_mark;
};
extern gui_pages_art_record gui_pages_art;
// Loads every picture of the art from "morphotrack\gui\"; true when all
// loaded. Pictures that belong to the pages' own state (the graph, the
// icons the updates rewrite) are copies the pages own. The boxed pages
// start with it (help texts, the shared text picture) and stop with the
// release.
bool gui_pages_load_art();
void gui_pages_release_art();

// The records of the pages' position and list-index items whose ranges
// follow the output frame size and the counts of the loaded lists; ends
// with a row whose range is null (gui_fit_item_ranges).
struct gui_fit_row;
extern const gui_fit_row gui_page_fit_rows[];
// Fits those rows and the posteffect panels' own (gui_fit_item_ranges).
void gui_pages_fit_ranges();

// Copies a w x h rectangle of a 32-bit picture from (sx, sy) to GUI pixel
// (dx, dy), leaving out pixels equal to `transparent`, pixels outside the
// picture and pixels outside gui_clip and the bitmap; the rectangle drawn
// goes to the dirty list.
void gui_pages_blit_keyed(const picture *p, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx,
                          int32_t dy, uint32_t transparent);
// A background filled over a pixel rectangle covers the text its cells
// already rendered: the cells holding a glyph are rendered again by the
// next refresh, over the fill.
void gui_pages_rerender_cells(int32_t x, int32_t y, int32_t width, int32_t height);
// Hides a panel; its cells are cleared when it lies at x <= 20, y = 0.
void gui_pages_hide_panel(gui_panel *panel);
