// The browser tool: walks the data folder (the one "drive" it offers),
// shows a picture file in the tool slot's frame, pans over pictures larger
// than the output, and hands a picture to the picture cache and to every
// loaded source and tool.
//
// Folder and picture paths are data paths relative to the data folder, in
// backslash form: "" is the data folder itself, "pics\" a folder in it,
// "pics\sun.png" a picture.
//
// Threads: the engine thread (the tool slot's messages) and the thread that
// owns the screen (the panels), the same thread on the full-screen road.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstdint>
#include <string>
#include <vector>

struct input_event;

inline constexpr int32_t browser_path_max = 2048;     // bytes, terminator included

// The tool's default block (every message is answered with it).
struct browser_params {
    char folder[browser_path_max];          // "" or ending in '\'
    char picture_path[browser_path_max];    // the last picture loaded
    uint8_t loaded;                         // the block owns `pic`'s pixels
    picture pic;
    int32_t pan_x, pan_y;                   // the last pointer over the frame
};
static_assert(sizeof(browser_params) == 4160);
extern browser_params browser_block;

enum browser_entry_flags : uint8_t {
    browser_folder = 0x01,
    browser_drive = 0x02,
    browser_parent = 0x04,
    browser_marked = 0x10,
    browser_cursor = 0x20,
};
struct browser_entry {
    std::string name;
    uint8_t flags;
};
// The list: the data folder's drive row, then "..", then the folder's
// entries sorted by name. Without a list (browser_list_ready clear) the
// next panel update reads the folder.
extern std::vector<browser_entry> browser_entries;
extern bool browser_list_ready;
extern int32_t browser_scroll;          // first entry shown
extern uint8_t browser_repaint;         // the list canvas wants drawing
// The entry with the cursor, -1 when none.
int32_t browser_cursor_index();
// The cursor to entry `index`, clamped to the list and scrolled into view;
// moves by keys and buttons are relative to it (none without a cursor).
void browser_cursor_to(int64_t index);
void browser_move(int32_t delta);
// Flips the cursor entry's mark unless it is a folder.
void browser_flip_mark();

// The rows shown: two columns of 19.
inline constexpr int32_t browser_column_rows = 19;
inline constexpr int32_t browser_visible = 2 * browser_column_rows;

// The GUI's picture-cache index list: entry i is cache row i; the
// picture lists of the pages read it.
inline constexpr int32_t gui_cache_index_max = 512;
extern int32_t gui_cache_index[gui_cache_index_max];
extern int32_t gui_cache_index_count;

void browser_input(const input_event *ev);
void browser_load_picture();
void browser_read_folder();
void browser_paint(uint32_t *frame);

// msg_build_panels: panels a and b ("BROWSER"); msg_free releases them.
struct source_ctx;
void browser_panels_answer(source_ctx *ctx);
void browser_panels_release();

// Panel callbacks (the list canvas, its buttons).
void browser_panel_update();
void browser_panel_list_cells(int32_t x, int32_t y);
void browser_panel_click(int32_t x, int32_t y);
void browser_panel_buttons(int32_t index);

// The text shown for an entry: a name over 21 characters as its first 10,
// ".." and its last 10; a folder upper-cased and cut to 21; '#', '~' and
// '^' doubled so that they print as themselves.
std::string browser_shown_name(const browser_entry &e);
