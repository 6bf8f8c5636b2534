// A GUI screen for the source panels' tests: gui_setup on a 48 x 24-cell
// bitmap (the GUI's 8 x 8 cells), a built panel shown at cell (0, 0),
// updates, mouse events routed to it, and golden pictures of the bitmap
// (tests/<folder>/golden/<name>; MORPHOTRACK_GOLDEN_UPDATE=1 rewrites them).
//
// The font comes from the engine's pack at construction: a fixture's pack
// includes panel_screen_font() (the production's GUI font).
#pragma once

#include "gui/gui.h"
#include "gui/gui_font.h"
#include "gui/gui_item.h"
#include "gui/gui_text.h"
#include "support/golden.h"
#include "support/test_fixtures.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The production's GUI font as a pack member.
inline pack_member panel_screen_font()
{
    return {gui_font_name, read_file(std::string(MORPHOTRACK_GUIDATA_DIR) + "/morphotrack/gui/guidev7.fnt")};
}

class panel_screen {
public:
    static constexpr int32_t columns = 48, rows = 24;
    static constexpr int32_t width = columns * 8, height = rows * 8;

    panel_screen()
    {
        gui_width = width;
        gui_height = height;
        bitmap.assign((size_t)width * (size_t)height, 0);
        gui_bitmap = bitmap.data();
        setup_ok = gui_setup();
        gui_dirty_list.count = 0;
    }
    ~panel_screen()
    {
        gui_items_reset();
        gui_text_reset();
        gui_bitmap = nullptr;
    }
    panel_screen(const panel_screen &) = delete;
    panel_screen &operator=(const panel_screen &) = delete;

    // Places the panel at cell (0, 0) with the screen's size, links it
    // into the screen list (once) and draws it.
    void show(gui_panel &panel)
    {
        panel.x = panel.y = 0;
        panel.width = columns;
        panel.height = rows;
        if (links.empty() || links.back()->panel != &panel) {
            gui_screen_list = nullptr;
            links.clear();
            links.emplace_back(new gui_screen_link{&panel, nullptr});
            gui_screen_list = links.back().get();
        }
        gui_panel_show(&panel);
    }
    // n GUI updates: the text screen's refresh, then every shown panel's.
    static void update(int n = 3)
    {
        for (int i = 0; i < n; i++)
            gui_update();
    }
    // A mouse event at GUI pixel (x, y), routed to the shown panel.
    static void mouse(int32_t x, int32_t y, bool left = false, bool right = false, int32_t wheel = 0,
                      bool ctrl = false)
    {
        gui_event = {};
        gui_event.type = gui_event_mouse;
        gui_event.x = x;
        gui_event.y = y;
        gui_event.left_pressed = gui_event.left_held = left;
        gui_event.right_pressed = gui_event.right_held = right;
        gui_event.wheel = wheel;
        gui_event.ctrl = ctrl;
        gui_route_mouse();
    }
    // A click on cell (column, row), released again.
    static void click_cell(int32_t column, int32_t row, bool right = false)
    {
        mouse(column * 8 + 2, row * 8 + 3, !right, right);
        mouse(column * 8 + 2, row * 8 + 3);
    }
    // Empty on a match with the golden picture, else what differs.
    std::string golden(const std::string &folder, const std::string &name) const
    {
        return golden_compare(folder, name, bitmap.data(), width, height);
    }
    uint32_t pixel(int32_t x, int32_t y) const { return bitmap[(size_t)y * (size_t)width + (size_t)x]; }

    std::vector<uint32_t> bitmap;
    bool setup_ok = false;

private:
    std::vector<std::unique_ptr<gui_screen_link>> links;
};
