// Drawing shared by the aviplay and slider panels: their 80 x 60 channel
// previews and 36 x 27 live thumbnails, the key cells of their grids (a
// thumbnail, the hover outlines, the key character in the slot's colour),
// transparent glyphs cut from a strip and the background pattern that
// stands in for a missing clip or bank.
//
// Threads: the preview sampling runs on the channel's render thread; the
// rest on the thread that owns the screen.
#pragma once

#include "gfxlib/gfx_picture.h"

#include <cstdint>

inline constexpr int32_t panel_cells_width = 36, panel_cells_height = 27;

// The 36 x 27 thumbnail of an 80 x 60 preview through the sampling grid
// of the graphics library; nothing when either picture or the grid is
// missing.
void panel_cells_thumb(picture &thumb, const picture &preview);
// Tiles the GUI's background pattern over a rectangle of the bitmap
// (pattern pixels 0 are left alone) and records it.
void panel_cells_pattern(int32_t x, int32_t y, int32_t width, int32_t height);
// A w x h rectangle of a 32-bit strip from (sx, sy) at bitmap pixel
// (dx, dy): pixels 0xFF000000 are transparent; cut to gui_clip.
void panel_cells_glyph(const picture &strip, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy);
// A whole 36 x 27 picture at (x, y), cut to gui_clip.
void panel_cells_copy(const picture &thumb, int32_t x, int32_t y);
// The hover outlines of the cell at (x, y): white 36 x 27, black 34 x 25.
void panel_cells_outline(int32_t x, int32_t y);
// A black cell.
void panel_cells_blank(int32_t x, int32_t y);
// The key character at (13, 9) inside the cell at (x, y), from the GUI's
// glyph pictures: 0 transparent, 255 in the slot's colour, other values
// as grey. With `blink`, drawn only in the first half of every second
// since `since` (engine clock, ms). Nothing for a slot outside 0..3.
void panel_cells_key(char key, int32_t x, int32_t y, int32_t slot, bool blink, int32_t since);

// A key grid of 10 columns: the key character of each cell ('?': none)
// and each row's indent in pixels, as the rows of a keyboard are set.
struct panel_cells_grid {
    const char *keys;
    const int32_t *indents;
    int32_t rows;
};
int32_t panel_cells_indent(const panel_cells_grid &g, int32_t cell);
// The grid's hover test: the pointer (relative to the grid item) inside
// the cell whose unindented origin is (x, y).
int32_t panel_cells_hover(const panel_cells_grid &g, int32_t cell, int32_t x, int32_t y);
// An empty cell at its indented (x, y): black under a key, nothing under
// '?'.
void panel_cells_empty(const panel_cells_grid &g, int32_t cell, int32_t x, int32_t y);
// The live cell on the grid item at (x, y): the live thumbnail in the
// cell's place and, when hovered, the outlines; *cx, *cy the cell's pixel.
void panel_cells_live(const panel_cells_grid &g, const picture &live, int32_t cell, int32_t x, int32_t y,
                      bool hovered, int32_t *cx, int32_t *cy);
