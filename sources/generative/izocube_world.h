// The voxel world that shares izocube's name: 256 x 256 x 256 cells with a
// colour table of 32 entries, the editor that works on it through a cursor
// and a brush, and its text files ("izoload.dat" read, "izosave.dat" or the
// next free numbered name written). No source draws it; the editor's
// widget records (izocube_world_panel) start every operation.
//
// The world is 128 MiB: it is allocated by the first editor operation,
// never at start-up, so a show that never opens the editor pays nothing. A
// failed allocation is logged and leaves the editor inert (every operation
// returns at once; the getters still answer the state).
//
// Threads: the thread that owns the screen (the widgets' callbacks) holds
// the world, the colour table and the editor state; nothing else reads them.
#pragma once

#include <cstdint>
#include <string>

inline constexpr int32_t izocube_world_side = 256;
inline constexpr int32_t izocube_world_cells = 256 * 256 * 256;
inline constexpr int32_t izocube_objects = 33;     // object ids 1..33; 0 is an empty cell
inline constexpr int32_t izocube_colour_entries = 32;

// One cell in 8 bytes: every value the editor or a file can give fits a
// byte (values 0..255, col and shade 0..31, id 0..255, object 0..33).
struct izocube_cell {
    uint8_t value_x, value_y, value_z;
    uint8_t col, object, shade, id;
    uint8_t unused;
};
static_assert(sizeof(izocube_cell) == 8);

// The cell at (x, y, z) lies at x | y << 8 | z << 16: offsets of the editor
// work on this packed index, so x passing 255 carries into y, y into z.
constexpr int32_t izocube_index(int32_t x, int32_t y, int32_t z)
{
    return x | y << 8 | z << 16;
}

// The world, or null before the first editor operation (and after a failed
// allocation).
extern izocube_cell *izocube_world;
// The colour table: three planes (first, second, third colour of an entry)
// of 33 entries of red, green, blue; entry 32 is out of every widget's reach.
extern uint8_t izocube_colour_table[3][izocube_colour_entries + 1][3];

struct izocube_editor_state {
    int32_t cursor_x, cursor_y, cursor_z, cursor_index;
    izocube_cell kept;              // the cell under the cursor before the brush went there
    int32_t brush_x, brush_y, brush_z;      // 1..255
    int32_t brush_object;           // 1..33
    int32_t brush_col, brush_shade; // 0..31
    int32_t brush_id;               // 0..255
    int32_t item;                   // the cursor's cell among the brush object's, 0..9999
    int32_t colour_selected;        // 0..31
    int32_t picker[3][3];           // the three colour pickers: red, green, blue
    int32_t os, oe;                 // source and target object of the tools, 1..33
    uint8_t direction;              // copy: 0 x-, 1 x+, 2 y-, 3 y+, 4 z-, 5 z+
    int32_t distance;               // copy distance 0..128
    uint8_t move_by_8;
    uint8_t gen_request[2];         // set by "gen1" and "gen2"; nothing consumes them
};
extern izocube_editor_state izocube_editor;

// Allocates the world when it is missing (once; a failure is logged once
// and remembered). True when the world is there.
bool izocube_world_ready();
// Gives the world back (the counted bytes too) and forgets a failure: the
// next operation allocates again. For tests and the end of the program.
void izocube_world_release();
// The editor state and colour table as at start (cursor at 0, brush 1, 1,
// 1, object 1, everything else 0) and, when the world is there, every
// cell cleared. Tests share one world this way.
void izocube_editor_reset();

// The operations, each started by one widget.
enum izocube_axis : int32_t { izocube_axis_x = 0, izocube_axis_y = 1, izocube_axis_z = 2 };
void izocube_editor_move_cursor(int32_t axis, int32_t v);
enum izocube_brush_field : int32_t {
    izocube_brush_value_x, izocube_brush_value_y, izocube_brush_value_z,
    izocube_brush_col, izocube_brush_shade, izocube_brush_id,
};
void izocube_editor_set_brush(int32_t field, int32_t v);
void izocube_editor_select_object(int32_t v);
void izocube_editor_select_item(int32_t v);
// Reading the colour selection first stores the three pickers into the
// selected entry; setting it loads the entry into the pickers.
int32_t izocube_editor_colour_get();
void izocube_editor_colour_select(int32_t v);
// 0 "add", 1 "del", 2 "edit", 3 "save", 4 "l", 5 "set col", 6 "all".
void izocube_editor_action(int32_t index);
// 0 "copy", 1 "merge", 2 "obj-del".
void izocube_editor_object_tool(int32_t index);
// 0 x-, 1 x+, 2 y-, 3 y+, 4 z-, 5 z+, by 1 or by 8.
void izocube_editor_move_object(int32_t direction);
void izocube_editor_gen_request(int32_t index);

// The world files (izocube_world_files.cpp). Loading clears the world and
// reads "izoload.dat" through the pack or the data folder; saving writes
// "dat\izosave.dat", or the first free "dat\izosaveNNN.dat".
void izocube_editor_load();
void izocube_editor_save();
// The name saving would write now, without "dat\" ("" when none is free).
std::string izocube_world_save_name();

// The editor's panel "IZOWORLD" (panel 0 only), placed by no code.
struct gui_panel;
extern gui_panel izocube_world_panel_record;
void izocube_world_panel(int32_t index);
