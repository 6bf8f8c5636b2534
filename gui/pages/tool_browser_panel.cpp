// The browser tool's panel: the current folder's list drawn in two
// columns of 19 names straight into the text screen, clicks on it, and
// the button row (up and down by one and by a column, read again, "add").
//
// Threads: the thread that owns the screen.
#include "gui/pages/tool_browser.h"

#include "gui/gui.h"
#include "gui/gui_text.h"
#include "gui/pages/tool_panels.h"
#include "sources/picture/source_panel.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The list area in cells: one row for the folder path and 19 rows of names make 20. Two 22-cell
// columns with one free cell between them make 45.
constexpr int32_t list_columns = 45, list_rows = 20;
constexpr int32_t name_max = 21;

gui_panel browser_panels[2];

void list_update(uint8_t, gui_rec_callback *)
{
    browser_panel_update();
}
void list_cells(int32_t x, int32_t y, gui_rec_canvas *)
{
    browser_panel_list_cells(x, y);
}
// The position passed in goes unused. browser_panel_click gets the event's own x and y, which it
// tests as pixels and turns into cells itself.
void list_click(int32_t, int32_t, gui_rec_canvas *)
{
    browser_panel_click(gui_event.x, gui_event.y);
}

gui_rec_callback update_record = {2, list_update};
gui_rec_canvas list_record = {0, nullptr, list_cells, list_click, 0};
const gui_buttonrow_entry button_entries[6] = {
    {0, 0, "#0a#~17~", ""},     {4, 0, "#0a#~16~", ""}, {8, 0, "#0a#~17~~17~", ""},
    {12, 0, "#0a#~16~~16~", ""}, {16, 0, "#0a#R", ""},   {20, 0, "#0a#add", ""},
};
gui_rec_buttonrow button_record = {6, browser_panel_buttons, button_entries};

const std::array<gui_layout_entry, 5> browser_rows = {{
    {widget_callback, 0, 0, 0, &update_record},
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_canvas, 0, 0, 0, &list_record},
    {widget_buttonrow, 1, 0, 0, &button_record},
    {widget_end, 0, 0, 0, nullptr},
}};

// Marks that are characters in a file name print as themselves.
std::string escaped(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The extra copy goes in ahead of the character, so "a#b" becomes "a##b". The result can
        // be up to twice as long, so callers cut a text to its width before they escape it.
        if (c == '#' || c == '~' || c == '^')
            out += c;
        out += c;
    }
    return out;
}

// The text planes of the list area emptied and marked as shown otherwise,
// so every cell is drawn again whatever it held.
void blank_list(int32_t x, int32_t y)
{
    gui_text_screen_record &s = gui_text_screen;
    if (!s.glyph)
        return;
    for (int32_t row = y + 2; row < y + 2 + list_rows; row++) {
        // Rows and columns off the text screen are left out, which keeps the index below inside
        // the planes.
        if (row < 0 || row >= s.rows)
            continue;
        const int32_t c0 = std::max(x + 1, 0), c1 = std::min(x + 1 + list_columns, s.columns);
        for (int32_t c = c0; c < c1; c++) {
            const size_t at = (size_t)row * (size_t)s.columns + (size_t)c;
            s.glyph[at] = gui_glyph_empty;
            s.colour[at] = 0;
            s.shown_glyph[at] = 0;
            s.shown_colour[at] = 255;
            s.flags[at] = 0;
        }
    }
    // Cells are 8 pixels a side: column x + 1 starts at pixel 8 * x + 8, row y + 2 at 8 * y + 16.
    gui_dirty_add(8 * x + 8, 8 * y + 16, list_columns * 8, list_rows * 8);
}

}  // namespace

std::string browser_shown_name(const browser_entry &e)
{
    std::string name = e.name;
    if (e.flags & browser_folder) {
        // Only a to z change; other bytes, such as those of accented letters, stay as they are.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? (char)(c - 32) : c; });
        name.resize(std::min(name.size(), (size_t)name_max));
    } else if (name.size() > (size_t)name_max) {
        // 10 + 2 + 10 gives 22 characters, so a name of 22 keeps its length and has its middle two
        // replaced by dots.
        name = name.substr(0, 10) + ".." + name.substr(name.size() - 10);
    }
    return escaped(name);
}

void browser_panel_update()
{
    // The folder is read here, ahead of the repaint test, so a repaint that the read asks for is
    // taken in the same update.
    if (!browser_list_ready)
        browser_read_folder();
    if (browser_repaint) {
        list_record.cell_repaint = gui_repaint_count;
        browser_repaint = 0;
    }
}

void browser_panel_list_cells(int32_t x, int32_t y)
{
    // Blanking comes first, since a shorter name or list would otherwise leave old characters
    // behind.
    blank_list(x, y);
    std::string path = browser_block.folder;
    path.resize(std::min(path.size(), (size_t)list_columns));
    gui_print(x + 1, y + 2, "#04#%s", escaped(path).c_str());
    const int32_t count = (int32_t)browser_entries.size();
    // Stops at 38 entries or at the end of the list: with 40 entries and a scroll of 10, 30 are
    // drawn. An empty list shows just the path.
    for (int32_t i = 0; i < browser_visible && browser_scroll + i < count; i++) {
        const browser_entry &e = browser_entries[(size_t)(browser_scroll + i)];
        // The first digit tells the cursor and the second the mark: "#11#" is a marked entry under
        // the cursor, "#00#" a plain one.
        const char code[5] = {'#', (e.flags & browser_cursor) ? '1' : '0', (e.flags & browser_marked) ? '1' : '0',
                              '#', 0};
        // Entry 20 of the view lands in the second column, at x + 24, on row y + 3 + 1.
        const int32_t cx = x + (i < browser_column_rows ? 1 : 24), cy = y + 3 + i % browser_column_rows;
        const std::string name = browser_shown_name(e);
        if (e.flags & browser_folder)
            gui_print(cx, cy, "#0a#~16~%s%s", code, name.c_str());
        else if (e.flags & browser_drive)
            gui_print(cx, cy, "#0a#~143~%s%s", code, name.c_str());
        else
            gui_print(cx, cy, "%s%s", code, name.c_str());
    }
}

void browser_panel_click(int32_t x, int32_t y)
{
    if (x < 8 || x > 360 || y < 24 || y > 176)
        return;
    const bool middle = gui_event.middle_held, right = gui_event.right_pressed;
    if (!middle && !gui_event.left_pressed && !right)
        return;
    // Columns 22 cells wide; the last cells of the area belong to the second.
    const int32_t column = std::min(((x - 8) >> 3) / 22, 1);
    if (!browser_list_ready || browser_entries.empty())
        return;
    // With a scroll of 5, a click at x 200, y 40 gives column 1 and row 2, so entry 19 + 2 + 5 =
    // 26. A click below the last name is clamped to the list by browser_cursor_to.
    browser_cursor_to(column * browser_column_rows + ((y - 24) >> 3) + browser_scroll);
    if (middle)
        browser_load_picture();
    // The mark flips after the cursor has moved, because browser_flip_mark works on the cursor
    // entry.
    if (right) {
        browser_flip_mark();
        browser_repaint = 1;
    }
}

void browser_panels_answer(source_ctx *ctx)
{
    tool_panels_answer(ctx, browser_panels, "BROWSER", browser_rows);
}

void browser_panels_release()
{
    source_panel_release_both(browser_panels);
}
