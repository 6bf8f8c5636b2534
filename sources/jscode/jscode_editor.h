// The code editor of the jscode source: one 80 x 25 grid of character cells
// per channel (instances 0..3), drawn over the channel's output with a
// blinking cursor. The grid is not the script: set_text loads a text into
// it, get_text writes it out, and the channel runs the grid's text only
// when asked (Ctrl+R).
//
// Threads: keys arrive on the engine thread (through the engine's key hook
// and the Ctrl keys of jscode_input); the slot switch and the overlay run on
// the thread rendering the channel. Each grid has its own lock, taken by
// every operation below, so a frame never shows a grid halfway through a
// key and two threads never write one grid together.
#pragma once

#include <cstdint>
#include <string>

struct jscode_params;

inline constexpr int jscode_editor_cols = 80;
inline constexpr int jscode_editor_rows = 25;
inline constexpr int jscode_editor_col_cells = 30;     // cells kept per column
inline constexpr int jscode_editor_text_bytes = 2026;  // 25 lines of 81 and the terminator
inline constexpr int jscode_editor_cell_w = 16, jscode_editor_cell_h = 28;

// Column-major cells: column i, row r is cells[i * 30 + r]; rows 25..29 are
// never written. 0 is an empty cell.
struct jscode_editor_grid {
    uint8_t cells[jscode_editor_cols * jscode_editor_col_cells];
    int32_t cursor_col, cursor_row;     // the next key takes them modulo 80 / 25
    int32_t overwrite;                  // 0 insert, else overwrite
};
static_assert(sizeof(jscode_editor_grid) == 2412);

// The grids of instances 0..3; an entry stays null when its allocation
// failed, and every operation on it does nothing. Set by
// jscode_alloc_editor_grids at load, never freed.
extern jscode_editor_grid *jscode_editor_grids[4];

// Makes the four grids (once) and empties them: cursor (0, 0), insert mode.
void jscode_alloc_editor_grids();

void jscode_editor_set_text(int32_t instance, const char *text);
// Writes 25 lines and the terminator into `out` (at least 2,026 bytes);
// an instance without a grid gives the empty text.
void jscode_editor_get_text(int32_t instance, char *out);
std::string jscode_editor_text(int32_t instance);

void jscode_editor_key(int32_t instance, int8_t ch);
// The engine's key hook: a key of the main block (scan code below 59)
// reaches the editor of `context` while that channel has the keyboard.
void jscode_editor_key_hook(int32_t ch, int32_t scan, int32_t context);
// Installs the hook for `instance`, or removes it when it is that
// instance's (another channel's open editor keeps its keys).
void jscode_editor_hook_install(int32_t instance);
void jscode_editor_hook_remove(int32_t instance);

// The Ctrl keys on the cursor: a move wraps within 80 columns and 25 rows.
void jscode_editor_cursor_move(int32_t instance, int32_t dcol, int32_t drow);
void jscode_editor_cursor_set(int32_t instance, int32_t col, int32_t row);
void jscode_editor_toggle_overwrite(int32_t instance);
// Removes the cursor's row; the rows below move up, row 24 empties.
void jscode_editor_delete_row(int32_t instance);
// A copy of a grid taken under its lock; false when the instance has none.
bool jscode_editor_snapshot(int32_t instance, jscode_editor_grid &out);

// The overlay of a channel: the editor while `code_edit` is set and the
// last run's error line in red 64 pixels above the bottom.
void jscode_draw_overlay(const jscode_params &p, uint32_t *frame, int32_t instance);
void jscode_draw_editor(int32_t instance, uint32_t *frame, int32_t x0, int32_t y0, uint32_t colour, bool numbers);
