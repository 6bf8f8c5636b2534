/*
 * Edits three colour channels through a 40 x 40 picture. gui_colour_template_make must have run
 * first, since drawing and shading read its image and without it nothing is shown. Draw derives
 * the hue from the channels and fills the picture; clicks and the wheel then change the channels
 * or the hue, and update brings the picture up to date and blits it. The hue lives in the record,
 * so turning it leaves the channels as they are until a shade is picked.
 */
#include "gui/gui_colour.h"

#include "core/frame_pool.h"
#include "gfxlib/gfx_hue.h"
#include "gui/gui.h"
#include "gui/gui_draw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Threads: the thread that owns the screen.

namespace {

constexpr int32_t side = 40, square = 32;
constexpr size_t template_bytes = (size_t)side * side * 4;

uint32_t read_px(const uint8_t *pixels, int32_t x, int32_t y)
{
    uint32_t px;
    memcpy(&px, pixels + ((size_t)y * side + (size_t)x) * 4, 4);
    return px;
}

void write_px(uint8_t *pixels, int32_t x, int32_t y, uint32_t px)
{
    memcpy(pixels + ((size_t)y * side + (size_t)x) * 4, &px, 4);
}

const uint8_t *template_pixels()
{
    return static_cast<const uint8_t *>(frame_pool[pool_colour_picker]);
}

// Guards the accesses to the picture: the copy of template_bytes and the pixel offsets hold only
// for a 32-bit picture of exactly 40 x 40.
bool usable(const gui_rec_colour *r)
{
    return r->pic.pixels && r->pic.width == side && r->pic.height == side && r->pic.kind == gfx_kind_32bit;
}

// Weights come from the template, not the picture, so shading again for a new hue starts from the
// same base. At the top left s = 255 and e = 0 give white; at the top right s = 0 and e = 255 give
// the hue, a 255 channel coming out as 254; the bottom row has both at 0 and is black.
void shade(gui_rec_colour *r)
{
    const uint8_t *t = template_pixels();
    if (!t || !usable(r))
        return;
    const gfx_rgb p = hue_palette[(size_t)std::clamp(r->hue, 0, 255)];
    for (int32_t y = 0; y < square; y++)
        for (int32_t x = 0; x < square; x++) {
            const int32_t s = (int32_t)(read_px(t, x, y) & 0xFF), e = (int32_t)(read_px(t, square - 1 - x, y) & 0xFF);
            auto channel = [s, e](int32_t v) { return (uint32_t)std::min(s + v * e / 256, 255); };
            write_px(r->pic.pixels, x, y, channel(p.r) << 16 | channel(p.g) << 8 | channel(p.b));
        }
}

// With channels in 0..255 the result is never negative, which leaves -1 free to mark that no
// colour has been shown since the draw.
int32_t packed(const gui_rec_colour *r)
{
    return (int32_t)((uint32_t)*r->red << 16 | (uint32_t)*r->green << 8 | (uint32_t)*r->blue);
}

void wheel(gui_rec_colour *r)
{
    if (gui_event.wheel == 0)
        return;
    r->hue = gui_colour_wheel(r->hue, gui_event.wheel, gui_event.ctrl, gui_event.alt);
    r->repaint = gui_repaint_count;
}

}  // namespace

void gui_colour_template_make()
{
    frame_pool_drop(&frame_pool[pool_colour_picker]);
    frame_pool_take(&frame_pool[pool_colour_picker], template_bytes);
    auto *t = static_cast<uint8_t *>(frame_pool[pool_colour_picker]);
    if (!t)
        return;
    for (int32_t y = 0; y < square; y++)
        for (int32_t x = 0; x < square; x++) {
            // The pixel's own weight is the white part; the mirrored one
            // is the hue's part: white at the left, the hue at the right.
            const uint32_t w = (uint32_t)((square - 1 - x) * (square - 1 - y) * 255 / ((square - 1) * (square - 1)));
            write_px(t, x, y, w * 0x010101u);
        }
    for (int32_t x = 0; x < side; x++) {
        // Maps column 0 to entry 0 and column 39 to entry 255, the same formula as a click on the
        // strip, so a click picks the hue painted under it.
        const gfx_rgb c = hue_palette[(size_t)(x * 255 / (side - 1))];
        for (int32_t y = square; y < side; y++)
            write_px(t, x, y, (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b);
    }
}

int32_t gui_colour_nearest_hue(int32_t red, int32_t green, int32_t blue)
{
    int32_t best = 0, best_distance = INT32_MAX;
    for (int32_t i = 0; i < 256; i++) {
        const gfx_rgb &c = hue_palette[(size_t)i];
        const int32_t d = std::abs(c.r - red) + std::abs(c.g - green) + std::abs(c.b - blue);
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return best;
}

int32_t gui_colour_wheel(int32_t hue, int32_t steps, bool ctrl, bool alt)
{
    // 64 bits keep 16 times a large step count from overflowing. One plain step up from 254 gives
    // 258 and wraps to 3; one down from 2 gives -2 and wraps to 253.
    const int64_t step = alt ? steps : (int64_t)steps * (ctrl ? 16 : 4);
    int64_t i = hue + step;
    if (i < 0)
        i = (i % 255 + 255) % 255;
    else if (i > 255)
        i = 1 + (i - 1) % 255;
    return (int32_t)i;
}

void gui_colour_picker(uint8_t action, void *record, gui_item *item)
{
    auto *r = static_cast<gui_rec_colour *>(record);
    if (!r || !r->red || !r->green || !r->blue)
        return;
    switch (action) {
    case gui_msg_create:
        gui_widget_picture(&r->pic, side, side, true);
        break;
    case gui_msg_free:
        gfx_picture_release(&r->pic);
        break;
    case gui_msg_draw:
        r->last_colour = -1;
        r->hue = gui_colour_nearest_hue(*r->red, *r->green, *r->blue);
        // Without its template (or its picture) the picker draws nothing.
        if (usable(r) && template_pixels()) {
            // Brings in the hue strip; shade then overwrites the square's raw weights.
            memcpy(r->pic.pixels, template_pixels(), template_bytes);
            shade(r);
        }
        r->repaint = gui_repaint_count;
        r->drag = 0;
        if (item) {
            item->hit_width = side;
            item->hit_height = side;
            item->help_id = gui_help_id(r->help);
        }
        break;
    case gui_msg_update: {
        const int32_t m = packed(r);
        if (m != r->last_colour)
            r->repaint = gui_repaint_count;
        if (r->repaint == 0 || !usable(r) || !template_pixels())
            break;
        // An unchanged colour with repaints pending can mean a new hue, so the square is shaded
        // again. A new colour needs just the swatch, except after a draw, when last_colour is -1.
        if (m == r->last_colour) {
            shade(r);
        } else {
            for (int32_t y = 0; y < square; y++)
                for (int32_t x = square; x < side; x++)
                    write_px(r->pic.pixels, x, y, (uint32_t)m);
            if (r->last_colour == -1)
                shade(r);
            r->last_colour = m;
        }
        gui_blit_picture(&r->pic);
        r->repaint--;
        break;
    }
    case gui_msg_mouse: {
        // Comes before the position tests, so a release outside the picture also ends the drag and
        // gives up the capture.
        if (gui_capture && !gui_event.left_held) {
            r->drag = 0;
            gui_capture = 0;
            break;
        }
        const int32_t x = gui_event.x, y = gui_event.y;
        if (x < 0 || y < 0)
            break;
        if (x < square && y < square) {
            // A drag belongs to the area it began in: one from the strip picks no shade here, and
            // one from the square picks no hue on the strip.
            if (r->drag == 2)
                break;
            if (gui_event.left_held) {
                if (!usable(r))
                    break;
                const uint32_t px = read_px(r->pic.pixels, x, y);
                *r->red = (int32_t)(px >> 16 & 0xFF);
                *r->green = (int32_t)(px >> 8 & 0xFF);
                *r->blue = (int32_t)(px & 0xFF);
                gui_capture = 1;
                r->drag = 1;
            } else {
                wheel(r);
            }
        } else if (y >= square && y < side && x < side) {
            if (gui_event.left_held && r->drag != 1) {
                r->hue = x * 255 / (side - 1);
                r->repaint = gui_repaint_count;
                gui_capture = 1;
                r->drag = 2;
            } else {
                wheel(r);
            }
        }
        break;
    }
    default:
        break;
    }
}
