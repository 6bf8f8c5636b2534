// A GUI brought up by gui_setup on a small bitmap, with a font of known
// bytes in the pack; torn down again afterwards.
#pragma once

#include "gui/gui.h"
#include "gui/gui_font.h"
#include "gui/gui_item.h"
#include "gui/gui_text.h"
#include "support/test_fixtures.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Glyph g, row r: a byte that differs between glyphs and rows; glyph 32 and
// glyph 255 are empty.
inline std::vector<uint8_t> test_font_bytes(size_t size = 2048)
{
    std::vector<uint8_t> f(size);
    for (size_t i = 0; i < size; i++) {
        size_t g = i / 8;
        f[i] = g == 32 || g == 255 ? 0 : (uint8_t)(i * 37 + 11);
    }
    return f;
}

// A parameterised case's name made of its description.
template <typename Info>
std::string case_name(const Info &info)
{
    std::string n = info.param.name;
    for (char &ch : n)
        if (!isalnum((unsigned char)ch))
            ch = '_';
    return n;
}

// The production's GUI font (2,048 bytes), for golden pictures.
inline std::vector<uint8_t> gui_production_font()
{
    return read_file(std::string(MORPHOTRACK_GUIDATA_DIR) + "/morphotrack/gui/guidev7.fnt");
}

inline constexpr uint32_t bitmap_blank = 0x12345678;

class gui_fixture {
public:
    explicit gui_fixture(int32_t width = 128, int32_t height = 64,
                         std::vector<uint8_t> font = test_font_bytes())
        : pack({{gui_font_name, std::move(font)}})
    {
        gui_width = width;
        gui_height = height;
        bitmap.assign((size_t)width * (size_t)height, bitmap_blank);
        gui_bitmap = bitmap.data();
        setup_ok = gui_setup();
        gui_dirty_list.count = 0;
    }
    ~gui_fixture()
    {
        for (auto &p : owned)
            gui_panel_release(p.get());
        gui_items_reset();
        gui_text_reset();
        gui_bitmap = nullptr;
    }
    gui_fixture(const gui_fixture &) = delete;
    gui_fixture &operator=(const gui_fixture &) = delete;

    uint32_t pixel(int32_t x, int32_t y) const { return bitmap[(size_t)y * (size_t)gui_width + (size_t)x]; }
    uint8_t glyph_at(int32_t column, int32_t row) const
    {
        return gui_text_screen.glyph[(size_t)row * (size_t)gui_text_screen.columns + (size_t)column];
    }
    uint8_t colour_at(int32_t column, int32_t row) const
    {
        return gui_text_screen.colour[(size_t)row * (size_t)gui_text_screen.columns + (size_t)column];
    }
    uint8_t flags_at(int32_t column, int32_t row) const
    {
        return gui_text_screen.flags[(size_t)row * (size_t)gui_text_screen.columns + (size_t)column];
    }
    // A panel whose items the fixture frees; linked into the screen list
    // (in call order) when `shown`.
    gui_panel *panel(int32_t x, int32_t y, int32_t width, int32_t height, bool shown = true)
    {
        auto *p = new gui_panel{};
        owned.emplace_back(p);
        p->x = x;
        p->y = y;
        p->width = width;
        p->height = height;
        p->visible = 1;
        if (shown) {
            links.emplace_back(new gui_screen_link{p, nullptr});
            gui_screen_link **at = &gui_screen_list;
            while (*at)
                at = &(*at)->next;
            *at = links.back().get();
        }
        return p;
    }
    // Routes a mouse event at GUI pixel (x, y).
    static void mouse(int32_t x, int32_t y, bool click = false, int32_t wheel = 0)
    {
        gui_event = {};
        gui_event.type = gui_event_mouse;
        gui_event.x = x;
        gui_event.y = y;
        gui_event.left_pressed = click;
        gui_event.left_held = click;
        gui_event.wheel = wheel;
        gui_route_mouse();
    }

    // Routes a key press: virtual key, scan code and the left modifiers.
    static void key(int32_t vk, int32_t scan, bool ctrl = false, bool alt = false)
    {
        gui_event = {};
        gui_event.type = gui_event_key;
        gui_event.key = vk;
        gui_event.scan = scan;
        gui_event.ctrl = ctrl;
        gui_event.alt = alt;
        gui_route_mouse();
    }

    pack_fixture pack;
    std::vector<uint32_t> bitmap;
    bool setup_ok = false;

private:
    std::vector<std::unique_ptr<gui_panel>> owned;
    std::vector<std::unique_ptr<gui_screen_link>> links;
};
