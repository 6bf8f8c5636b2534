// The pictures of the posteffect panels: the zoom point, the gamma text and
// curve, the pads' guide marks, the list thumbnails and the font names.
//
// State: the pictures' caches (gui_page_pfx_panels.h) and the font-name
// buffer; engine thread only.
#include "core/core_state.h"
#include "gfxlib/gfx_cache.h"
#include "gui/gui.h"
#include "gui/pages/gui_page_pfx.h"
#include "gui/pages/gui_page_pfx_panels.h"
#include "mixer/fader_maps.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_resources.h"
#include "sources/picture/source_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Sets one pixel of an 8-bit picture; points outside it are left out.
void put(picture *p, int32_t x, int32_t y, uint8_t v)
{
    if (p && p->pixels && p->kind == gfx_kind_8bit && x >= 0 && y >= 0 && x < p->width && y < p->height)
        p->pixels[(size_t)y * (size_t)p->width + (size_t)x] = v;
}

void clear(picture *p, uint8_t v)
{
    if (p && p->pixels && p->kind == gfx_kind_8bit)
        memset(p->pixels, v, (size_t)p->width * (size_t)p->height);
}

// The centre of a 25 x 25 pad and the points one and two pixels from it
// across and down.
void centre_cross(picture *p)
{
    for (int32_t d = -2; d <= 2; d++) {
        put(p, 12 + d, 12, 128);
        put(p, 12, 12 + d, 128);
    }
}

// A picture black throughout: what a thumbnail shows for an index outside
// its list.
picture &blank_thumbnail()
{
    static picture blank;
    if (!blank.pixels)
        gfx_picture_alloc8(&blank, 32, 24);
    return blank;
}

bool inside_thumbnail()
{
    return gui_event.x >= 0 && gui_event.x <= 31 && gui_event.y >= 0 && gui_event.y <= 23;
}

void thumbnail_click(int32_t &index, int32_t count)
{
    if (!inside_thumbnail() || gui_event.wheel == 0 || count <= 0)
        return;
    int64_t i = ((int64_t)index + gui_event.wheel) % count;
    index = (int32_t)(i < 0 ? i + count : i);
}

// Points the record at entry `index` of a list of `count` thumbnails; an
// index outside the list shows the blank picture.
void thumbnail_update(gui_rec_picture *record, int32_t index, int32_t count, int32_t &cache,
                      picture *(*thumbnail)(int32_t))
{
    if (index != cache) {
        cache = index;
        record->repaint = gui_repaint_count;
    }
    picture *p = index >= 0 && index < count ? thumbnail(index) : nullptr;
    record->pic = p && p->pixels ? p : &blank_thumbnail();
}

picture *offset_thumbnail(int32_t i)
{
    return i < posteffects_list_max ? &posteffects_offsets[i].thumbnail : nullptr;
}
picture *fader_thumbnail(int32_t i)
{
    return i < fader_map_max ? &fader_maps[i].thumbnail : nullptr;
}
picture *overlay_thumbnail(int32_t i)
{
    if (i >= posteffects_overlay_max)
        return nullptr;
    int32_t row = posteffects_overlay_list[i];
    return row >= 0 && row < gfx_cache_count && gfx_cache[row] ? &gfx_cache[row]->preview : nullptr;
}
picture *mask_thumbnail(int32_t i)
{
    return i < posteffects_list_max ? &posteffects_masks[i].thumbnail : nullptr;
}

// g of the gamma level with the given centre: 1 at the centre, rising
// twice as fast above it.
double gamma_of(int32_t level, double centre)
{
    double d = (level - centre) / centre;
    return 1.0 + d + (level > centre ? d : 0.0);
}

}  // namespace

void gui_page_pfx_zoom_click(gui_rec_picture *)
{
    posteffect_set &s = gui_pfx_set();
    if (!inside_thumbnail() || !gui_event.left_held || s.zoom2x_mouse)
        return;
    s.zoom2x_pos_x = (int32_t)((int64_t)gui_event.x * std::max(x_res - 1, 0) / 31);
    s.zoom2x_pos_y = (int32_t)((int64_t)gui_event.y * std::max(y_res - 1, 0) / 23);
}

void gui_page_pfx_zoom_update(gui_rec_picture *record)
{
    record->repaint = gui_repaint_count;
    const posteffect_set &s = gui_pfx_set();
    const int32_t w = x_res - 1, h = y_res - 1;
    // A frame under 2 pixels either way has no point to show.
    if (w < 1 || h < 1)
        return;
    const int64_t x = std::clamp(s.zoom2x_pos_x, 0, w), y = std::clamp(s.zoom2x_pos_y, 0, h);
    const int32_t px = (int32_t)(x * 16 / w), py = (int32_t)(y * 12 / h);
    if (px == gui_pfx_cache.zoom_x && py == gui_pfx_cache.zoom_y)
        return;
    gui_pfx_cache.zoom_x = px;
    gui_pfx_cache.zoom_y = py;
    picture *p = &gui_pfx_zoom_picture;
    clear(p, 64);
    for (int32_t i = 0; i < 16; i++) {
        put(p, px + i, py, 128);
        put(p, px + i, py + 11, 128);
    }
    for (int32_t j = 0; j < 12; j++) {
        put(p, px, py + j, 128);
        put(p, px + 15, py + j, 128);
    }
    const int32_t qx = (int32_t)(x * 31 / w), qy = (int32_t)(y * 23 / h);
    put(p, qx, qy, 255);
    if (qx <= 29)
        put(p, qx + 2, qy, 255);
    if (qx >= 2)
        put(p, qx - 2, qy, 255);
    if (qy >= 2)
        put(p, qx, qy - 2, 255);
    if (qy <= 21)
        put(p, qx, qy + 2, 255);
}

void gui_page_pfx_pad_centre(gui_rec_xypad *record)
{
    source_panel_pad_cross(record);
}

void gui_page_pfx_small_pad(gui_rec_xypad *record)
{
    centre_cross(&record->pad);
}

void gui_page_pfx_emboss_pad(gui_rec_xypad *record)
{
    picture *p = &record->pad;
    centre_cross(p);
    // Midpoint circle of radius 12 about the centre.
    int32_t x = 12, y = 0, err = 1 - x;
    while (x >= y) {
        const int32_t pts[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
        for (const auto &pt : pts)
            put(p, 12 + pt[0], 12 + pt[1], 128);
        y++;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            x--;
            err += 2 * (y - x) + 1;
        }
    }
}

const char *gui_page_pfx_gamma_text(void *, uint8_t *)
{
    static char text[64];
    snprintf(text, sizeof text, "#02#~231~=#00#%.03f", gamma_of(gui_pfx_set().gamma_level, 128.0));
    return text;
}

void gui_page_pfx_gamma_curve(gui_rec_picture *record)
{
    const int32_t level = gui_pfx_set().gamma_level;
    if (level == gui_pfx_cache.gamma_level)
        return;
    gui_pfx_cache.gamma_level = level;
    picture *p = &gui_pfx_gamma_picture;
    record->pic = p;
    clear(p, 64);
    for (int32_t x = 0; x < 24; x++)
        put(p, x, 23 - x, 128);
    // A level of 0 makes g' 0: the exponent is then taken as huge, which
    // puts every point but the last on the bottom row.
    const double g = gamma_of(level, 129.0);
    const double exponent = g > 1e-9 ? 1.0 / g : 1e9;
    int32_t prev = -1;
    for (int32_t x = 0; x < 24; x++) {
        const double r = std::pow(x / 23.0, exponent);
        const int32_t y = std::clamp((int32_t)(23.0 - r * 23.0), 0, 23);
        put(p, x, y, 255);
        if (prev >= 0 && std::abs(y - prev) >= 2)
            for (int32_t j = std::min(y, prev) + 1; j < std::max(y, prev); j++)
                put(p, x, j, 255);
        prev = y;
    }
    record->repaint = gui_repaint_count;
}

void gui_page_pfx_offset_click(gui_rec_picture *)
{
    thumbnail_click(gui_pfx_set().offset_map, posteffects_offset_count);
}

void gui_page_pfx_offset_update(gui_rec_picture *record)
{
    thumbnail_update(record, gui_pfx_set().offset_map, posteffects_offset_count, gui_pfx_cache.offset,
                     offset_thumbnail);
}

void gui_page_pfx_grad_map_click(gui_rec_picture *)
{
    thumbnail_click(gui_pfx_set().grad_map_pic, mixer_fader_map_count);
}

void gui_page_pfx_grad_map_update(gui_rec_picture *record)
{
    thumbnail_update(record, gui_pfx_set().grad_map_pic, mixer_fader_map_count, gui_pfx_cache.grad_map,
                     fader_thumbnail);
}

void gui_page_pfx_overlay_click(gui_rec_picture *)
{
    thumbnail_click(gui_pfx_set().overlay_pic, posteffects_overlay_count);
}

void gui_page_pfx_overlay_update(gui_rec_picture *record)
{
    thumbnail_update(record, gui_pfx_set().overlay_pic, posteffects_overlay_count, gui_pfx_cache.overlay,
                     overlay_thumbnail);
}

void gui_page_pfx_mask1_click(gui_rec_picture *)
{
    thumbnail_click(gui_pfx_set().mask1, posteffects_mask_count);
}

void gui_page_pfx_mask1_update(gui_rec_picture *record)
{
    thumbnail_update(record, gui_pfx_set().mask1, posteffects_mask_count, gui_pfx_cache.mask1, mask_thumbnail);
}

void gui_page_pfx_mask2_click(gui_rec_picture *)
{
    thumbnail_click(gui_pfx_set().mask2, posteffects_mask_count);
}

void gui_page_pfx_mask2_update(gui_rec_picture *record)
{
    thumbnail_update(record, gui_pfx_set().mask2, posteffects_mask_count, gui_pfx_cache.mask2, mask_thumbnail);
}

const char *gui_page_pfx_font_name(int32_t n)
{
    static std::string last_name = "\x01";
    static char text[160];
    std::string name = n >= 0 && n < posteffects_font_count && n < posteffects_list_max ? posteffects_fonts[n].name : "";
    // The selector shows eight cells: a longer name is cut to them.
    if (name.size() > 8)
        name.resize(8);
    if (name == last_name)
        return text;
    last_name = name;
    const int32_t len = (int32_t)name.size(), before = (8 - len) / 2;
    std::string out = "#0a#";
    int32_t pos = 0;
    for (; pos < before; pos++)
        out += pos % 2 ? "~182~" : "~183~";
    out += "#00#" + name + "#0a#";
    for (pos += len; pos < 8; pos++)
        out += pos % 2 ? "~182~" : "~183~";
    snprintf(text, sizeof text, "%s", out.c_str());
    return text;
}
