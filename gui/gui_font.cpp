/*
 * Brings the GUI to its starting state: clears the shared state, loads the font, sizes the text
 * planes, builds the glyph pictures and then the setup panel. gui_setup runs the steps in that
 * order, and the panel and colour template are made only when gui_font_load succeeded.
 */
#include "gui/gui_font.h"

#include "core/log.h"
#include "core/pack.h"
#include "gui/gui.h"
#include "gui/gui_colour.h"
#include "gui/gui_item.h"
#include "gui/gui_setup_screen.h"
#include "gui/gui_text.h"

#include <cstring>

// Threads: the thread that owns the screen.
std::array<uint8_t, gui_font_bytes> gui_font;
std::array<picture, 256> gui_glyph_pictures;

static void glyph_picture_build(picture *p, const uint8_t *rows)
{
    // Lets the font be loaded again: the picture from an earlier load is given back first.
    gfx_picture_release(p);
    gfx_picture_alloc8(p, 10, 10);
    if (!p->pixels)
        return;
    uint8_t *px = p->pixels;
    for (int r = 0; r < 8; r++)
        for (int k = 0; k < 8; k++)
            px[(r + 1) * 10 + k + 1] = (rows[r] & (0x80 >> k)) ? 255 : 0;
    // Up-right and down-left are left out of the outline on purpose: the
    // glyphs drawn into frames keep their look with it.
    static const int neighbours[] = {-10, -1, -11, 1, 10, 11};
    for (int i = 0; i < 100; i++) {
        if (px[i] != 255)
            continue;
        // Glyph pixels lie within 1..8 both ways, so no neighbour wraps to another row. Pixel 11
        // outlines 0, 1, 10, 12, 21 and 22, but not 2 or 20.
        for (int d : neighbours) {
            int j = i + d;
            if (j >= 0 && j < 100 && px[j] == 0)
                px[j] = 1;
        }
    }
}

bool gui_font_load(int32_t width, int32_t height)
{
    gui_font.fill(0);
    char *buffer = nullptr;
    int32_t length = pack_read_file(gui_font_name, &buffer);
    // A longer file passes, with its first 2048 bytes used; a negative length counts as missing.
    bool font_ok = length >= gui_font_bytes;
    if (font_ok)
        memcpy(gui_font.data(), buffer, gui_font_bytes);
    else
        engine_log("> gui setup < font %s %s", gui_font_name, length < 0 ? "missing" : "too short");
    pack_buffer_free(buffer);

    bool planes_ok = gui_text_alloc(width / 8, height / 8);
    for (int g = 0; g < 256; g++)
        glyph_picture_build(&gui_glyph_pictures[(size_t)g], gui_font.data() + g * 8);
    return font_ok && planes_ok;
}

bool gui_setup()
{
    engine_log("> gui setup < init");
    gui_state_clear();
    gui_items_reset();
    gui_text_reset();
    gui_dirty_list.recording = 1;
    bool ok = gui_font_load(gui_width, gui_height);
    gui_origin = {0, 0};
    gui_extent = {gui_width / 8, gui_height / 8};
    gui_pointer = {512, 384};
    gui_capture = 0;
    // Clip bounds are inclusive, hence the - 1.
    gui_clip = {0, 0, gui_width - 1, gui_height - 1};
    gui_repaint_count = 2;
    if (!ok) {
        engine_log("> gui setup < failed");
        return false;
    }
    config_setup_main_panel();
    gui_colour_template_make();
    return true;
}
