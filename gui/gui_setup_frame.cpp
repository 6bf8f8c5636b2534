// The setup screen's page canvas: the shown page's pattern bands, its
// column dividers and the boxes the screen lays out for its groups of
// widgets, each with its title picture and separators.
//
// The canvas area is larger than the setup window (958 x 630 pixels into a
// 960 x 304 GUI): every band, fill and line is cut to the GUI bitmap here,
// in 64 bits, so no box of the table can reach outside it.
//
// State: setup_boxes and setup_box_counts (filled by nobody yet: the
// screen lays out no boxes; tests do); the main thread.
#include "gui/gui.h"
#include "gui/gui_draw.h"
#include "gui/gui_setup_screen.h"
#include "gui/gui_text.h"
#include "gui/pages/gui_pages.h"
#include "core/engine/setup_screen.h"

#include <algorithm>
#include <cstdlib>

setup_box setup_boxes[setup_page_count][setup_box_max];
int32_t setup_box_counts[setup_page_count];

namespace {

struct page_look {
    uint8_t r, g, b;
    int32_t pattern;
};
constexpr page_look page_looks[setup_page_count] = {
    {255, 241, 83, 11}, {255, 206, 143, 12}, {190, 235, 255, 13}, {178, 251, 255, 14}, {255, 165, 133, 15},
};

struct span {
    int32_t x0, y0, x1, y1;     // inclusive; empty when x0 > x1 or y0 > y1
};

// A rectangle cut to the GUI bitmap.
span cut(int64_t x, int64_t y, int64_t w, int64_t h)
{
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(x + w - 1, gui_width - 1), y1 = std::min<int64_t>(y + h - 1, gui_height - 1);
    if (x0 > x1 || y0 > y1)
        return {0, 0, -1, -1};
    return {(int32_t)x0, (int32_t)y0, (int32_t)x1, (int32_t)y1};
}

bool empty(const span &s)
{
    return s.x0 > s.x1 || s.y0 > s.y1;
}

void record(const span &s)
{
    if (!empty(s))
        gui_dirty_add(s.x0, s.y0, s.x1 - s.x0 + 1, s.y1 - s.y0 + 1);
}

// A band of the page's pattern: texel (x mod 16, y mod 16) of the
// pattern's column of the sheet, 0 transparent.
void band(int64_t x, int64_t y, int64_t w, int64_t h, int32_t pattern)
{
    const picture &p = gui_pages_art.pattern;
    const span s = cut(x, y, w, h);
    if (empty(s) || !gui_bitmap || p.kind != gfx_kind_32bit || !p.pixels || p.height < 16 ||
        p.width < pattern * 16 + 16)
        return;
    const auto *sheet = reinterpret_cast<const uint32_t *>(p.pixels);
    for (int32_t py = s.y0; py <= s.y1; py++)
        for (int32_t px = s.x0; px <= s.x1; px++) {
            const uint32_t v = sheet[(size_t)(py % 16) * (size_t)p.width + (size_t)(pattern * 16 + px % 16)];
            if (v)
                gui_bitmap[(size_t)py * (size_t)gui_width + (size_t)px] = v;
        }
    record(s);
}

// Every second pixel of a horizontal or vertical line from its first end,
// cut to the bitmap with the dashes where the whole line has them.
void dashed(int64_t x0, int64_t y0, int64_t x1, int64_t y1, const page_look &c)
{
    const bool across = y0 == y1;
    const span s = across ? cut(std::min(x0, x1), y0, std::abs(x1 - x0) + 1, 1)
                          : cut(x0, std::min(y0, y1), 1, std::abs(y1 - y0) + 1);
    if (empty(s) || !gui_bitmap)
        return;
    const uint32_t pixel = (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b;
    const int64_t start = across ? x0 : y0;
    for (int32_t py = s.y0; py <= s.y1; py++)
        for (int32_t px = s.x0; px <= s.x1; px++)
            if (((across ? px : py) - start) % 2 == 0)
                gui_bitmap[(size_t)py * (size_t)gui_width + (size_t)px] = pixel;
    record(s);
}

// The 8-bit title picture as grey, its top-left corner at (x, y).
void title(const picture *p, int64_t x, int64_t y)
{
    if (!p || p->kind != gfx_kind_8bit || !p->pixels || !gui_bitmap)
        return;
    const span s = cut(x, y, p->width, p->height);
    if (empty(s))
        return;
    for (int32_t py = s.y0; py <= s.y1; py++)
        for (int32_t px = s.x0; px <= s.x1; px++) {
            const uint32_t v = p->pixels[(size_t)(py - y) * (size_t)p->width + (size_t)(px - x)];
            gui_bitmap[(size_t)py * (size_t)gui_width + (size_t)px] = v << 16 | v << 8 | v;
        }
    record(s);
}

}  // namespace

void gui_setup_screen_paint(int32_t x, int32_t y, gui_rec_canvas *)
{
    if (setup_frame_dirty) {
        const span s = cut((int64_t)x + 4, (int64_t)y + 4, 952, 568);
        if (!empty(s))
            gui_fill_rect(s.x0, s.y0, s.x1 - s.x0 + 1, s.y1 - s.y0 + 1, 0, 0, 0);
        setup_frame_dirty = 0;
        return;
    }
    const int32_t page = setup_page < setup_page_count ? setup_page : 0;
    const page_look &look = page_looks[page];
    const int64_t X = x, Y = y;
    band(X, Y, 958, 4, look.pattern);
    band(X, Y + 626, 958, 4, look.pattern);
    band(X, Y, 4, 630, look.pattern);
    band(X + 954, Y, 4, 630, look.pattern);
    if (page == 2 || page == 3) {
        band(X + 358, Y, 4, 630, look.pattern);
        band(X + 718, Y, 4, 630, look.pattern);
    }
    const int32_t count = std::clamp(setup_box_counts[page], 0, setup_box_max);
    for (int32_t i = 0; i < count; i++) {
        const setup_box &b = setup_boxes[page][i];
        const int64_t bx = X + b.x, by = Y + b.y;
        const int64_t right = bx + (int64_t)b.w - 1, bottom = by + (int64_t)b.h - 1;
        title(b.title, bx, by - 6);
        if (b.w <= 0 || b.h <= 0)
            continue;
        dashed(bx, by, right, by, look);
        dashed(bx, bottom, right, bottom, look);
        dashed(bx, by, bx, bottom, look);
        dashed(right, by, right, bottom, look);
        const int32_t lines = std::clamp(b.line_count, 0, setup_box_lines);
        for (int32_t l = 0; l < lines; l++)
            dashed(bx, Y + b.line_y[l], right, Y + b.line_y[l], look);
    }
}
