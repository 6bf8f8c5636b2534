/*
 * Draws the small picture cells of the source panels straight into the GUI bitmap. An 80 x 60
 * preview is first reduced to a thumbnail, which is then copied to its place and may get an
 * outline or a key character on top. Routines that write pixels themselves test each one against
 * the clip and then report their rectangle as dirty; the others go through the GUI's drawing
 * calls. The grid helpers place cells ten to a row, each row with its own indent.
 */
#include "sources/picture/panel_cells.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "gfxlib/gfx_tables.h"
#include "gui/gui.h"
#include "gui/gui_draw.h"
#include "gui/gui_font.h"
#include "gui/gui_text.h"
#include "gui/pages/source_panels.h"

#include <algorithm>
#include <atomic>

// Threads: see the header.

namespace {

constexpr int32_t preview_w = 80, preview_h = 60;

// The colours of the key characters by slot (red, green, blue).
constexpr uint8_t key_colours[4][3] = {{255, 170, 128}, {190, 240, 128}, {128, 190, 255}, {255, 255, 255}};

// The clip's far edges are inclusive, the bitmap's are exclusive. Both are tested so that a clip
// reaching beyond the bitmap cannot cause a write outside it.
bool inside_clip(int32_t x, int32_t y)
{
    return x >= gui_clip.x0 && x <= gui_clip.x1 && y >= gui_clip.y0 && y <= gui_clip.y1 && x >= 0 && y >= 0 &&
           x < gui_width && y < gui_height;
}

// Does no checking: callers must have a bitmap and have passed the same point to inside_clip.
uint32_t &bitmap_at(int32_t x, int32_t y)
{
    return gui_bitmap[(size_t)y * (size_t)gui_width + (size_t)x];
}

bool is_32bit(const picture &p, int32_t w, int32_t h)
{
    return p.pixels && p.kind == gfx_kind_32bit && p.width == w && p.height == h;
}

}  // namespace

// Each table entry is the offset of the preview pixel to take, so this picks pixels without
// averaging. The exact size checks matter because the offsets are used unchecked, and the even
// cell count keeps i + 1 in range.
void panel_cells_thumb(picture &thumb, const picture &preview)
{
    if (!gfx_grid_36x27 || !is_32bit(thumb, panel_cells_width, panel_cells_height) ||
        !is_32bit(preview, preview_w, preview_h))
        return;
    auto *out = reinterpret_cast<uint32_t *>(thumb.pixels);
    const auto *in = reinterpret_cast<const uint32_t *>(preview.pixels);
    // 972 offsets, two at a time.
    for (int32_t i = 0; i < panel_cells_width * panel_cells_height; i += 2) {
        out[i] = in[gfx_grid_36x27[i]];
        out[i + 1] = in[gfx_grid_36x27[i + 1]];
    }
}

void panel_cells_pattern(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (!gui_bitmap)
        return;
    for (int32_t j = 0; j < height; j++)
        for (int32_t i = 0; i < width; i++) {
            // The tile starts at the rectangle's own corner, not the screen's, and its zero pixels
            // leave the bitmap as it was.
            const uint32_t v = gui_background_pattern[(size_t)((j % gui_pattern_side) * gui_pattern_side +
                                                               i % gui_pattern_side)];
            if (v && inside_clip(x + i, y + j))
                bitmap_at(x + i, y + j) = v;
        }
    gui_dirty_add(x, y, width, height);
}

void panel_cells_glyph(const picture &strip, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy)
{
    if (!gui_bitmap || !strip.pixels || strip.kind != gfx_kind_32bit)
        return;
    const auto *px = reinterpret_cast<const uint32_t *>(strip.pixels);
    for (int32_t j = 0; j < h; j++)
        for (int32_t i = 0; i < w; i++) {
            const int32_t x = sx + i, y = sy + j;
            if (x < 0 || y < 0 || x >= strip.width || y >= strip.height)
                continue;
            const uint32_t v = px[(size_t)y * (size_t)strip.width + (size_t)x];
            // Opaque black is the strip's transparent colour. Other pixels are stored without
            // their top byte.
            if (v != 0xFF000000u && inside_clip(dx + i, dy + j))
                bitmap_at(dx + i, dy + j) = v & 0xFFFFFFu;
        }
    gui_dirty_add(dx, dy, w, h);
}

void panel_cells_copy(const picture &thumb, int32_t x, int32_t y)
{
    if (is_32bit(thumb, panel_cells_width, panel_cells_height))
        gui_copy_rect(&thumb, 0, 0, panel_cells_width, panel_cells_height, x, y);
}

void panel_cells_outline(int32_t x, int32_t y)
{
    auto frame = [](int32_t x0, int32_t y0, int32_t w, int32_t h, uint8_t c) {
        // The ends are given as last pixels, hence the - 1 on width and height.
        gui_line(x0, y0, x0 + w - 1, y0, c, c, c);
        gui_line(x0, y0 + h - 1, x0 + w - 1, y0 + h - 1, c, c, c);
        gui_line(x0, y0, x0, y0 + h - 1, c, c, c);
        gui_line(x0 + w - 1, y0, x0 + w - 1, y0 + h - 1, c, c, c);
    };
    // A white frame on the edge with a black one just inside keeps the mark visible on light and
    // dark pictures.
    frame(x, y, panel_cells_width, panel_cells_height, 255);
    frame(x + 1, y + 1, panel_cells_width - 2, panel_cells_height - 2, 0);
}

void panel_cells_blank(int32_t x, int32_t y)
{
    gui_fill_rect(x, y, panel_cells_width, panel_cells_height, 0, 0, 0);
}

void panel_cells_key(char key, int32_t x, int32_t y, int32_t slot, bool blink, int32_t since)
{
    if (slot < 0 || slot > 3 || !gui_bitmap)
        return;
    if (blink) {
        // The key shows during the first 500 of every 1000 time units after since: a difference of
        // 1650 leaves 650, so it is hidden. A time before since gives a negative remainder, which
        // is moved up by 1000 to keep the phase.
        int64_t e = ((int64_t)engine_time - since) % 1000;
        if ((e < 0 ? e + 1000 : e) >= 500)
            return;
    }
    const picture &g = gui_glyph_pictures[(uint8_t)key];
    if (!g.pixels || g.kind != gfx_kind_8bit)
        return;
    const uint8_t *c = key_colours[slot];
    const int32_t x0 = x + 13, y0 = y + 9;
    for (int32_t j = 0; j < g.height; j++)
        for (int32_t i = 0; i < g.width; i++) {
            const uint8_t v = g.pixels[(size_t)j * (size_t)g.width + (size_t)i];
            if (v == 0 || !inside_clip(x0 + i, y0 + j))
                continue;
            // Full value 255 takes the slot's colour; lower values become greys, such as 128
            // giving 0x808080, and 0 was skipped above as transparent.
            bitmap_at(x0 + i, y0 + j) =
                v == 255 ? (uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | c[2] : (uint32_t)v * 0x010101u;
        }
    gui_dirty_add(x0, y0, g.width, g.height);
}

int32_t panel_cells_indent(const panel_cells_grid &g, int32_t cell)
{
    // Ten cells make a row, so cell 23 uses indents[2]. Cells outside the grid take the nearest
    // row's indent; the grid needs at least one row.
    return g.indents[std::clamp(cell / 10, 0, g.rows - 1)];
}

int32_t panel_cells_hover(const panel_cells_grid &g, int32_t cell, int32_t x, int32_t y)
{
    // Only the row's indent is added, so x and y must already include the cell's column and row,
    // unlike in panel_cells_live, which takes the grid's corner.
    const int32_t x0 = x + panel_cells_indent(g, cell);
    return gui_event.x >= x0 && gui_event.x < x0 + panel_cells_width && gui_event.y >= y &&
           gui_event.y < y + panel_cells_height;
}

void panel_cells_empty(const panel_cells_grid &g, int32_t cell, int32_t x, int32_t y)
{
    // Cells whose key is '?' are left untouched, and the range test comes first because it guards
    // the read of keys.
    if (cell >= 0 && cell < 10 * g.rows && g.keys[cell] != '?')
        panel_cells_blank(x, y);
}

void panel_cells_live(const panel_cells_grid &g, const picture &live, int32_t cell, int32_t x, int32_t y,
                      bool hovered, int32_t *cx, int32_t *cy)
{
    *cx = x + panel_cells_indent(g, cell) + cell % 10 * panel_cells_width;
    *cy = y + cell / 10 * panel_cells_height;
    // For cell 23 with cells 36 x 27, the corner is x + indents[2] + 108, y + 54. It is handed
    // back through cx and cy even if the copy is refused for a wrong picture size.
    panel_cells_copy(live, *cx, *cy);
    if (hovered)
        panel_cells_outline(*cx, *cy);
}
