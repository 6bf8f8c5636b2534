// A test screen for the operator pages: the GUI on a 1920 x 1080 bitmap
// (the GUI's 8 x 8 cells), the pages' art and font from the generated GUI
// data in the engine's pack, pages built from their layout lists into
// panels and linked into the screen list at fixed cells, gui_update and
// gui_route_mouse run on it as the toolkit would, and golden pictures of
// parts of the bitmap (tests/<folder>/golden/<name>;
// MORPHOTRACK_GOLDEN_UPDATE=1 rewrites them).
//
// Nothing in the program places the pages; this is the only place they are
// put on a screen.
#pragma once

#include "gui/gui.h"
#include "gui/gui_font.h"
#include "gui/gui_item.h"
#include "gui/gui_text.h"
#include "gui/pages/gui_page_frame.h"
#include "gui/pages/gui_pages.h"
#include "support/golden.h"
#include "support/panel_screen.h"
#include "support/test_fixtures.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class page_screen {
public:
    static constexpr int32_t width = 1920, height = 1080;
    static constexpr int32_t columns = width / 8, rows = height / 8;

    page_screen() : pack(members_of_dir(MORPHOTRACK_GUIDATA_DIR))
    {
        gui_width = width;
        gui_height = height;
        bitmap.assign((size_t)width * (size_t)height, 0);
        gui_bitmap = bitmap.data();
        setup_ok = gui_setup();
        gui_dirty_list.count = 0;
        art_ok = gui_pages_load_art();
    }
    ~page_screen()
    {
        for (gui_panel *p : built)
            gui_panel_release(p);
        gui_items_reset();
        gui_text_reset();
        gui_pages_release_art();
        gui_page_frame_release();
        gui_bitmap = nullptr;
    }
    page_screen(const page_screen &) = delete;
    page_screen &operator=(const page_screen &) = delete;

    // Builds the layout list (ended by kind -1) into the panel, places it
    // at cell (x, y) with the size w x h cells and links it at the end of
    // the screen list; shown panels are drawn. With `copies` every item gets
    // its instance copy (panels built from one list share its records).
    gui_panel &place(gui_panel &panel, const gui_layout_entry *layout, int32_t x, int32_t y, int32_t w, int32_t h,
                     bool shown = true, bool copies = false)
    {
        size_t n = 0;
        while (layout[n].kind != -1)
            n++;
        panel.first = nullptr;
        gui_panel_build(&panel, std::span<const gui_layout_entry>(layout, n + 1));
        if (copies)
            gui_panel_make_instance_copies(&panel);
        built.push_back(&panel);
        link(panel, x, y, w, h);
        if (shown)
            gui_panel_show(&panel);
        else
            panel.visible = 0;
        return panel;
    }
    // Links a panel built elsewhere (or an empty one) into the screen list.
    void link(gui_panel &panel, int32_t x, int32_t y, int32_t w, int32_t h)
    {
        panel.x = x;
        panel.y = y;
        panel.width = w;
        panel.height = h;
        links.emplace_back(new gui_screen_link{&panel, nullptr});
        if (links.size() == 1)
            gui_screen_list = links.back().get();
        else
            links[links.size() - 2]->next = links.back().get();
    }

    static void update(int n = 3) { panel_screen::update(n); }
    // A mouse event at GUI pixel (x, y) through gui_route_mouse.
    static void mouse(int32_t x, int32_t y, bool left = false, bool right = false, int32_t wheel = 0,
                      bool ctrl = false)
    {
        panel_screen::mouse(x, y, left, right, wheel, ctrl);
    }
    // A left click at (x, y), released again.
    static void click(int32_t x, int32_t y)
    {
        mouse(x, y, true);
        mouse(x, y);
    }
    // A key going down, with its scan code and virtual key.
    static void key(int32_t scan, int32_t virtual_key = 0, bool shift = false, bool alt = false, bool ctrl = false)
    {
        gui_event = {};
        gui_event.type = gui_event_key;
        gui_event.scan = scan;
        gui_event.key = virtual_key;
        gui_event.shift = shift;
        gui_event.alt = alt;
        gui_event.ctrl = ctrl;
        gui_route_mouse();
    }

    // Empty on a match of the w x h pixels at (x, y) with the golden
    // picture, else what differs.
    std::string golden(const std::string &folder, const std::string &name, int32_t x, int32_t y, int32_t w,
                       int32_t h) const
    {
        std::vector<uint32_t> part((size_t)w * (size_t)h);
        for (int32_t r = 0; r < h; r++)
            for (int32_t c = 0; c < w; c++)
                part[(size_t)r * (size_t)w + (size_t)c] = pixel(x + c, y + r);
        return golden_compare(folder, name, part.data(), w, h);
    }
    uint32_t pixel(int32_t x, int32_t y) const { return bitmap[(size_t)y * (size_t)width + (size_t)x] & 0xFFFFFF; }
    // A black bitmap whose text cells render again on the next update.
    void clear()
    {
        std::fill(bitmap.begin(), bitmap.end(), 0u);
        gui_pages_rerender_cells(0, 0, width, height);
    }

    std::vector<uint32_t> bitmap;
    bool setup_ok = false;
    bool art_ok = false;

private:
    pack_fixture pack;
    std::vector<std::unique_ptr<gui_screen_link>> links;
    std::vector<gui_panel *> built;
};
