// Items, panels and the dispatcher of the text GUI.
//
// An item is one widget: a kind (0..45), a cell position inside its panel
// and a pointer to the page's static record of that kind, which points at
// the engine variable it shows. A panel is a list of items; the screen list
// holds the panels shown, in the order they are drawn, updated and served.
//
// Threads: the thread that owns the screen; nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

enum gui_action : uint8_t {
    gui_msg_draw = 0,       // draw completely, set hit box and help id
    gui_msg_update = 1,     // per frame: redraw what changed
    gui_msg_mouse = 2,      // gui_event, pointer relative to the item
    gui_msg_hide = 3,
    gui_msg_create = 4,     // allocate the item's pictures
    gui_msg_free = 5,
    gui_msg_help = 6,       // store the help id of what is under the pointer
};

inline constexpr int32_t gui_kind_count = 46;

struct gui_item {
    int32_t kind;
    int32_t x, y;               // cells, relative to the panel
    int32_t hit_width, hit_height;  // pixels, relative to the item's cell
    uint8_t visible;
    void *record;
    void *instance_copy;        // heap copy of the record's per-instance part
    int32_t record_size;
    int32_t help_id;            // 0 none, -1 ask the handler
    gui_item *next;
};

using gui_panel_callback = void (*)();

struct gui_panel {
    std::string name;
    int32_t x, y, width, height;    // cells
    int32_t visible;
    int32_t instance_copies;    // records are shared: swap copies around every use
    gui_panel_callback before, after;
    gui_item *first;
};

struct gui_screen_link {
    gui_panel *panel;
    gui_screen_link *next;
};
extern gui_screen_link *gui_screen_list;

// A page's static layout: lists end with kind -1.
struct gui_layout_entry {
    int32_t kind, x, y, unused;
    void *record;
};

// Records of the kinds the dispatcher handles itself.
struct gui_rec_text {
    const char *text;
};
struct gui_rec_panelref {
    gui_panel *panel;
};
struct gui_rec_input {
    void (*input)();            // reads gui_event
    uint8_t key_flag;           // wants the keyboard while shown
};
// Kind 1: a 3-digit number over an int32 variable, the label after it.
struct gui_rec_number {
    const char *label;
    int32_t minimum, maximum;
    int32_t *value;
    int32_t last_shown;
    const char *help;
    int32_t drag_y;             // pointer row at the last drag step, -1 idle
};
// Kind 33: a number printed through its own format, which is the whole
// label (one integer conversion); `digits` cells of it are the number.
struct gui_rec_number_fmt {
    const char *format;
    int32_t minimum, maximum;
    int32_t digits;
    int32_t *value;
    int32_t last_shown;
    const char *help;
    int32_t drag_y;
};

// One row of the kind table. Kinds that are not given the item set no hit
// box or help id. copy_size gives the bytes an instance copy holds (null:
// the kind keeps nothing per instance).
using gui_kind_handler = void (*)(uint8_t action, void *record, gui_item *item);
struct gui_kind_row {
    const char *name;
    gui_kind_handler handler;
    uint8_t given_item;
    size_t (*copy_size)(const void *record);
};
extern const gui_kind_row gui_kinds[gui_kind_count + 1];

// Appends a cleared, counted item (visible) at the end of the panel's list.
// Null (and nothing appended) when the allocation failed.
gui_item *gui_panel_add_item(gui_panel *panel, int32_t x, int32_t y, void *record, int32_t kind);
// Adds the items of a layout list, then sends gui_msg_create to them.
void gui_panel_build(gui_panel *panel, std::span<const gui_layout_entry> layout);
void gui_panel_create_items(gui_panel *panel);
// Gives every item a counted copy of its record's per-instance part and
// sets the panel's flag; for pages that share records between panels.
void gui_panel_make_instance_copies(gui_panel *panel);
// Frees the panel's items and copies (pages are never torn down; tests are).
void gui_panel_release(gui_panel *panel);

void gui_item_dispatch(uint8_t action, gui_item *item);
// The per-frame update of a number (kind 1) and of a formatted number
// (kind 33), which the dispatcher does itself: when the bound value differs
// from the one shown last it is printed at gui_origin ("%03d" over the
// digits, respectively the record's whole format) and kept as shown.
void gui_number_update(gui_rec_number *record);
void gui_number_fmt_update(gui_rec_number_fmt *record);
// Runs an action on every visible item of a panel, with gui_origin at the
// item and gui_extent the panel's size, between its callbacks and swaps.
void gui_panel_dispatch(gui_panel *panel, uint8_t action);
// Serves the visible items of a panel in list order, between its callbacks
// and instance-copy swaps, with gui_extent the panel's size and gui_origin
// at each item. `serve` returns true to end early (an item took the
// capture): the after callback then runs before the swap out. True when
// ended early.
bool gui_panel_serve(gui_panel *panel, const std::function<bool(gui_item *)> &serve);
// Runs an action on one item of a panel at the panel's origin plus the
// item's cell, with gui_extent the panel's size; both restored after.
void gui_panel_item_dispatch(gui_panel *panel, gui_item *item, uint8_t action);
// Makes a panel visible and draws its items.
void gui_panel_show(gui_panel *panel);
// Once per frame: the text screen's refresh, then gui_msg_update to every
// visible panel of the screen list.
void gui_update();

void gui_panel_swap_in(gui_panel *panel);
void gui_panel_swap_out(gui_panel *panel);

// Routes gui_event to the shown panels' items (gui_route.cpp).
void gui_route_mouse();
// The kind-10 handler: a child panel placed at the item.
void gui_embedded_panel(uint8_t action, gui_rec_panelref *record);

// The packed 4-character help id; 0 for null or shorter texts.
int32_t gui_help_id(const char *text);

// Field n (0-based) of a separator-delimited text into out (always
// terminated, cut to its size). With trim: lower-cased, blanks cut.
void str_field(const char *text, std::span<char> out, int32_t n, char separator, bool trim);

// Range fitting: which records follow the frame size or a loaded list
// belongs to the pages, which list them as rows ending in a null `range`.
enum gui_fit_rule : uint8_t {
    gui_fit_width_last,         // x_res - 1: an x position
    gui_fit_height_last,        // y_res - 1: a y position
    gui_fit_width,              // x_res: a width
    gui_fit_list_last,          // the list's count - 1, left alone while the list is empty
    gui_fit_list_count,         // the list's count itself: a named cycle's entries
};
struct gui_fit_row {
    int32_t *range;             // a record's maximum, or a cycle's count
    gui_fit_rule rule;
    const int32_t *count;       // the list rules: the loaded list's count
};
// Sets every row's range from the frame size and the lists' counts.
void gui_fit_ranges(const gui_fit_row *rows);
// Refits the pages' rows (gui_page_fit_rows) after a resolution or list
// change.
void gui_fit_item_ranges();

// Forgets the screen list and the routing state (gui_setup).
void gui_items_reset();
