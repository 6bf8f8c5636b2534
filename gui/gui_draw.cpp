/*
 * Writes pixels straight into gui_bitmap and reports the touched rectangle through gui_dirty_add.
 * Borders are treated differently: picture copies are cut to gui_clip and the bitmap, lines are
 * tested against the bitmap pixel by pixel, and a filled rectangle that does not fit whole is
 * dropped. Without a bitmap nothing is drawn. gui_blit_picture starts from gui_origin, while the
 * other drawing routines take absolute pixels.
 */
#include "gui/gui_draw.h"

#include "core/log.h"
#include "gui/gui.h"
#include "gui/gui_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

static uint32_t rgb_pixel(uint8_t r, uint8_t g, uint8_t b)
{
    return (uint32_t)r << 16 | (uint32_t)g << 8 | b;
}

// Checks nothing: callers make sure that there is a bitmap and that y is inside it.
static uint32_t *bitmap_row(int32_t y)
{
    return gui_bitmap + (size_t)y * (size_t)gui_width;
}

void gui_blit_picture(const picture *p)
{
    if (!p || !p->pixels || p->width <= 0 || p->height <= 0 || !gui_bitmap)
        return;
    if (p->kind != gfx_kind_8bit && p->kind != gfx_kind_32bit)
        return;
    int32_t x = gui_origin.x * 8, y = gui_origin.y * 8;
    // The clip rectangle never reaches beyond the bitmap itself.
    int32_t cx0 = std::max(gui_clip.x0, 0), cy0 = std::max(gui_clip.y0, 0);
    int32_t cx1 = std::min(gui_clip.x1, gui_width - 1), cy1 = std::min(gui_clip.y1, gui_height - 1);
    int32_t x0 = std::max(x, cx0), y0 = std::max(y, cy0);
    // Both ends are inclusive. A picture 40 wide at x = 16 with the clip ending at 39 gives x1 =
    // 39, so 24 of its columns are copied.
    int32_t x1 = std::min(x + p->width - 1, cx1), y1 = std::min(y + p->height - 1, cy1);
    if (x1 < x0 || y1 < y0)
        return;
    for (int32_t row = y0; row <= y1; row++) {
        uint32_t *dst = bitmap_row(row) + x0;
        size_t src = (size_t)(row - y) * (size_t)p->width + (size_t)(x0 - x);
        if (p->kind == gfx_kind_32bit) {
            memcpy(dst, p->pixels + src * 4, (size_t)(x1 - x0 + 1) * 4);
        } else {
            // Spreads the byte over three channels as a grey: 0x80 becomes 0x808080.
            for (int32_t k = 0; k <= x1 - x0; k++)
                dst[k] = p->pixels[src + (size_t)k] * 0x010101u;
        }
    }
    gui_dirty_add(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

void gui_copy_rect(const picture *p, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy)
{
    if (!p || !p->pixels) {
        engine_log("NULLPIC");
        return;
    }
    if (p->kind != gfx_kind_32bit || !gui_bitmap || w <= 0 || h <= 0)
        return;
    // Work in 64 bits: offsets from page records may lie far outside.
    int64_t x0 = dx, y0 = dy, x1 = (int64_t)dx + w - 1, y1 = (int64_t)dy + h - 1;
    int64_t cx0 = std::max(gui_clip.x0, 0), cy0 = std::max(gui_clip.y0, 0);
    int64_t cx1 = std::min(gui_clip.x1, gui_width - 1), cy1 = std::min(gui_clip.y1, gui_height - 1);
    // Destination cuts move the source's corners by the same amount.
    int64_t s0x = sx + std::max<int64_t>(cx0 - x0, 0), s0y = sy + std::max<int64_t>(cy0 - y0, 0);
    // The source corner has to be worked out before x0 and y0 move: with dx = -5, sx = 2 and the
    // clip at 0, reading starts at column 7.
    x0 = std::max(x0, cx0);
    y0 = std::max(y0, cy0);
    x1 = std::min(x1, cx1);
    y1 = std::min(y1, cy1);
    // Then the source is cut to the picture and the destination follows.
    if (s0x < 0) {
        // With sx = -3 and dx = 10 the copy starts at 13 from column 0; the right edge stays where
        // it was.
        x0 -= s0x;
        s0x = 0;
    }
    if (s0y < 0) {
        y0 -= s0y;
        s0y = 0;
    }
    // Ends the copy at the picture's last column: width 100, s0x = 90 and x0 = 13 allow x1 up to
    // 22.
    x1 = std::min(x1, x0 + p->width - 1 - s0x);
    y1 = std::min(y1, y0 + p->height - 1 - s0y);
    if (x1 < x0 || y1 < y0)
        return;
    for (int64_t row = y0; row <= y1; row++) {
        const size_t src = ((size_t)(s0y + row - y0) * (size_t)p->width + (size_t)s0x) * 4;
        memcpy(bitmap_row((int32_t)row) + x0, p->pixels + src, (size_t)(x1 - x0 + 1) * 4);
    }
    gui_dirty_add((int32_t)x0, (int32_t)y0, (int32_t)(x1 - x0 + 1), (int32_t)(y1 - y0 + 1));
}

// Lines step their minor coordinate in 16.16 along the major axis (ties go
// to the vertical); every step-th pixel is set.
static void line_steps(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step, uint32_t pixel)
{
    if (!gui_bitmap || step < 1)
        return;
    bool horizontal = std::abs(x1 - x0) > std::abs(y1 - y0);
    int32_t a0 = horizontal ? x0 : y0, a1 = horizontal ? x1 : y1;
    int32_t b0 = horizontal ? y0 : x0, b1 = horizontal ? y1 : x1;
    // Running upwards along the major axis makes a line the same from either end, dashes included.
    if (a1 < a0) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    int32_t extent = a1 - a0;
    // From (0, 0) to (10, 5) the slope is 32768, half a pixel per step, so k = 4 lands on row 2. A
    // single point has extent 0 and gets slope 0 instead of a division by zero.
    int64_t slope = extent ? (int64_t)(b1 - b0) * 65536 / extent : 0;
    for (int64_t k = 0; k * step <= extent; k++) {
        int32_t a = a0 + (int32_t)(k * step);
        int32_t b = (int32_t)(((int64_t)b0 * 65536 + k * step * slope) >> 16);
        int32_t x = horizontal ? a : b, y = horizontal ? b : a;
        if (x >= 0 && y >= 0 && x < gui_width && y < gui_height)
            bitmap_row(y)[x] = pixel;
    }
    // The dirty rectangle is the line's whole bounding box cut to the bitmap, gaps between dashes
    // included.
    int32_t rx0 = std::max(std::min(x0, x1), 0), ry0 = std::max(std::min(y0, y1), 0);
    int32_t rx1 = std::min(std::max(x0, x1), gui_width - 1), ry1 = std::min(std::max(y0, y1), gui_height - 1);
    if (rx1 >= rx0 && ry1 >= ry0)
        gui_dirty_add(rx0, ry0, rx1 - rx0 + 1, ry1 - ry0 + 1);
}

void gui_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t r, uint8_t g, uint8_t b)
{
    line_steps(x0, y0, x1, y1, 1, rgb_pixel(r, g, b));
}

void gui_line_dashed(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step, uint8_t r,
                     uint8_t g, uint8_t b)
{
    line_steps(x0, y0, x1, y1, step, rgb_pixel(r, g, b));
}

void gui_fill_rect(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t r, uint8_t g,
                   uint8_t b)
{
    if (!gui_bitmap || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > gui_width ||
        y + height > gui_height)
        return;
    uint32_t pixel = rgb_pixel(r, g, b);
    for (int32_t row = y; row < y + height; row++)
        std::fill_n(bitmap_row(row) + x, width, pixel);
    gui_dirty_add(x, y, width, height);
}

// Clears the struct without releasing what it held, so pixels from an earlier call must be
// released first. A size of 0 or less leaves it cleared.
void gui_widget_picture(picture *p, int32_t width, int32_t height, bool wide)
{
    *p = {};
    if (width <= 0 || height <= 0)
        return;
    if (wide)
        gfx_picture_alloc32(p, width, height);
    else
        gfx_picture_alloc8(p, width, height);
}
