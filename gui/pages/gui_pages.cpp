// The operator pages' shared state and their art.
//
// The art is drawn by the data generator into the pack under
// "morphotrack\gui\"; every paint copies from it only where a picture has
// pixels, so a missing or short picture draws less, never past its end.
// Threads: the engine thread.
#include "gui/pages/gui_pages.h"

#include "core/engine_settings.h"
#include "core/log.h"
#include "gfxlib/gfx_load.h"
#include "gui/gui.h"
#include "gui/gui_item.h"
#include "gui/gui_text.h"
#include "gui/pages/gui_page_boxed.h"
#include "gui/pages/gui_page_pfx.h"

#include <algorithm>
#include <cstring>
#include <iterator>

// Holds the globals the operator pages share and runs their art through one table that pairs file
// names with members of gui_pages_art. Loading and releasing both walk that table, and each also
// starts or stops the boxed pages, so the two calls belong together. Between them,
// gui_pages_blit_keyed copies pieces of the loaded pictures into gui_bitmap and reports the
// touched area as dirty. The remaining functions keep the text cells in step with the pixels,
// clearing them under a hidden panel or marking them for another rendering after a fill.
uint8_t gui_hidden;
uint8_t gui_selector_shown;
uint8_t gui_subpanel_open;
uint8_t gui_help_overlay;
int32_t gui_snap_indicator;
int32_t gui_store_indicator;
int32_t gui_page_column;
// A reference, not a copy: assigning to it changes the engine setting itself.
uint8_t &gui_page_current = engine_settings.gui_page;
int32_t gui_full_redraw;
int32_t gui_hide_request;
int32_t gui_preview_mouse;
int32_t gui_marker_state;
uint8_t gui_channel_previews;

gui_pages_art_record gui_pages_art;

// No page item has a range that follows the frame size or a list yet.
const gui_fit_row gui_page_fit_rows[] = {
    {nullptr, gui_fit_width, nullptr},
};

void gui_pages_fit_ranges()
{
    gui_fit_ranges(gui_page_fit_rows);
    gui_fit_ranges(gui_page_pfx_fit_rows());
}

namespace {

// The member pointer lets one constant table address the fields of gui_pages_art for both loading
// and release.
struct art_row {
    const char *name;
    picture gui_pages_art_record::*pic;
};
// A file listed twice, such as video_off.tga, is loaded separately into each member, so rewriting
// the icon leaves the source picture as it was.
constexpr art_row art_rows[] = {
    {"morphotrack\\gui\\tabs.tga", &gui_pages_art_record::tabs},
    {"morphotrack\\gui\\preview_strip.tga", &gui_pages_art_record::preview_strip},
    {"morphotrack\\gui\\status.tga", &gui_pages_art_record::status},
    {"morphotrack\\gui\\markers.tga", &gui_pages_art_record::markers},
    {"morphotrack\\gui\\pattern.tga", &gui_pages_art_record::pattern},
    {"morphotrack\\gui\\slot_bar.tga", &gui_pages_art_record::slot_bar},
    {"morphotrack\\gui\\pfx_bar.tga", &gui_pages_art_record::pfx_bar},
    {"morphotrack\\gui\\sub_bar.tga", &gui_pages_art_record::sub_bar},
    {"morphotrack\\gui\\fps_graph.tga", &gui_pages_art_record::fps_graph},
    {"morphotrack\\gui\\video_off.tga", &gui_pages_art_record::video_off},
    {"morphotrack\\gui\\video_on.tga", &gui_pages_art_record::video_on},
    {"morphotrack\\gui\\video_off.tga", &gui_pages_art_record::video_icon},
    {"morphotrack\\gui\\monoscope.tga", &gui_pages_art_record::monoscope_icon},
    {"morphotrack\\gui\\record_off.tga", &gui_pages_art_record::record_off},
    {"morphotrack\\gui\\record_on.tga", &gui_pages_art_record::record_on},
    {"morphotrack\\gui\\record_off.tga", &gui_pages_art_record::record_icon},
    {"morphotrack\\gui\\snap.tga", &gui_pages_art_record::snap_full},
    {"morphotrack\\gui\\snap.tga", &gui_pages_art_record::snap_icon},
    {"morphotrack\\gui\\store.tga", &gui_pages_art_record::store_full},
    {"morphotrack\\gui\\store.tga", &gui_pages_art_record::store_icon},
    {"morphotrack\\gui\\states.tga", &gui_pages_art_record::states_icon},
    {"morphotrack\\gui\\sources.tga", &gui_pages_art_record::sources_icon},
    {"morphotrack\\gui\\about.tga", &gui_pages_art_record::about_icon},
    {"morphotrack\\gui\\exit.tga", &gui_pages_art_record::exit_source},
    {"morphotrack\\gui\\exit.tga", &gui_pages_art_record::exit_icon},
    {"morphotrack\\gui\\colorize_strip.tga", &gui_pages_art_record::colorize_strip},
    {"morphotrack\\gui\\key_strip.tga", &gui_pages_art_record::key_strip},
    {"morphotrack\\gui\\combo_brackets.tga", &gui_pages_art_record::combo_brackets},
    {"morphotrack\\gui\\combo_mark.tga", &gui_pages_art_record::combo_mark},
};

}  // namespace

bool gui_pages_load_art()
{
    bool all = true;
    for (const art_row &row : art_rows) {
        picture &p = gui_pages_art.*row.pic;
        // Releasing first lets the art be loaded again over an earlier load; on the first call the
        // record is still zeroed.
        gfx_picture_release(&p);
        if (gfx_picture_load_unscaled(row.name, &p) != 0) {
            // One failure doesn't end the loop: the remaining pictures still load, and the result
            // just reports that the set is incomplete.
            all = false;
            continue;
        }
        // The paints copy 32-bit pixels; an 8-bit picture would be read as
        // four times its size.
        if (p.kind != gfx_kind_32bit) {
            engine_log("> gui < %s is not a 32-bit picture", row.name);
            gfx_picture_release(&p);
            all = false;
        }
    }
    // Runs even when pictures failed, so a false result still needs gui_pages_release_art later.
    gui_page_boxed_start();
    return all;
}

void gui_pages_release_art()
{
    for (const art_row &row : art_rows)
        gfx_picture_release(&(gui_pages_art.*row.pic));
    gui_page_boxed_stop();
}

void gui_pages_blit_keyed(const picture *p, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx,
                          int32_t dy, uint32_t transparent)
{
    if (!p || p->kind != gfx_kind_32bit || !p->pixels || !gui_bitmap)
        return;
    const auto *src = reinterpret_cast<const uint32_t *>(p->pixels);
    // The bounds are inclusive GUI pixels. dx - sx is where the picture's column 0 would land, so
    // it limits a negative sx here and the picture's right edge below. With sx 30, w 10, dx 100
    // and a picture 36 wide, x1 is min(109, 105) = 105, which reads column 35, the last one.
    int32_t x0 = std::max({dx, gui_clip.x0, 0, dx - sx});
    int32_t y0 = std::max({dy, gui_clip.y0, 0, dy - sy});
    int32_t x1 = std::min({dx + w - 1, gui_clip.x1, gui_width - 1, dx - sx + p->width - 1});
    int32_t y1 = std::min({dy + h - 1, gui_clip.y1, gui_height - 1, dy - sy + p->height - 1});
    // Also ends the call for a zero or negative w or h, since x1 or y1 then falls below its start.
    if (x0 > x1 || y0 > y1)
        return;
    for (int32_t y = y0; y <= y1; y++) {
        const uint32_t *row = src + (size_t)(y - dy + sy) * (size_t)p->width;
        uint32_t *out = gui_bitmap + (size_t)y * (size_t)gui_width;
        for (int32_t x = x0; x <= x1; x++) {
            uint32_t v = row[x - dx + sx];
            // The whole 32-bit value is compared, top byte included, so a key of 0xFF000000
            // doesn't leave out 0x00000000.
            if (v != transparent)
                out[x] = v;
        }
    }
    // The clipped rectangle is reported whole, including pixels the key left out; the + 1 turns
    // inclusive bounds into sizes.
    gui_dirty_add(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}


void gui_pages_hide_panel(gui_panel *panel)
{
    if (!panel)
        return;
    // A panel placed elsewhere just loses its flag here; its cells keep their contents.
    panel->visible = 0;
    if (panel->x <= 20 && panel->y == 0)
        gui_clear_cells(panel->x, panel->y, panel->width, panel->height);
}

void gui_pages_rerender_cells(int32_t x, int32_t y, int32_t width, int32_t height)
{
    gui_text_screen_record &s = gui_text_screen;
    if (!s.glyph)
        return;
    // Pixels become 8 x 8 cells, and a partly covered cell counts: x 20 with width 10 spans pixels
    // 20 to 29, so columns 2 to 3.
    const int32_t c0 = std::max(0, x / 8), r0 = std::max(0, y / 8);
    const int32_t c1 = std::min(s.columns - 1, (x + width - 1) / 8), r1 = std::min(s.rows - 1, (y + height - 1) / 8);
    for (int32_t r = r0; r <= r1; r++)
        for (int32_t c = c0; c <= c1; c++) {
            size_t i = (size_t)r * (size_t)s.columns + (size_t)c;
            // Flipping every bit makes the shown colour differ from the wanted one whatever its
            // value (0x1F gives 0xE0), so the cell counts as out of date while its glyph and
            // colour stay untouched.
            if (s.glyph[i] != gui_glyph_empty)
                s.shown_colour[i] = (uint8_t)(s.colour[i] ^ 0xFF);
        }
}
