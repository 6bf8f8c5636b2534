// The STRUCTURE page: the mixing chain from the four sources through their
// posteffect sets and the three faders to the output, drawn as boxes and
// lines in the inputs' colours, and the two master switches.
//
// State: the node table's positions, filled while drawing; engine thread.
#include "core/engine_settings.h"
#include "core/source.h"
#include "gui/gui.h"
#include "gui/gui_choice.h"
#include "gui/gui_draw.h"
#include "gui/gui_small_font.h"
#include "gui/gui_text.h"
#include "gui/pages/gui_page_boxed.h"
#include "gui/pages/gui_page_boxed_box.h"
#include "gui/pages/gui_page_main.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

// Position fields start at zero and are written by gui_page_structure_diagram. An input of -2
// matches no kind, so that side gets no line. Column 0 stacks in table order, kind 3 on top and
// kind 0 at the bottom. An input must sit in a lower column than its user, and the row of kind -1
// ends the walks.
gui_structure_node gui_structure_nodes[] = {
    {3, 0, 255, 255, 255, -2, -2, 0, 0},
    {2, 0, 0, 0, 255, -2, -2, 0, 0},
    {1, 0, 0, 255, 0, -2, -2, 0, 0},
    {0, 0, 255, 0, 0, -2, -2, 0, 0},
    {7, 1, 255, 255, 255, 3, -2, 0, 0},
    {6, 1, 0, 0, 255, 2, -2, 0, 0},
    {5, 1, 0, 255, 0, 1, -2, 0, 0},
    {4, 1, 255, 0, 0, 0, -2, 0, 0},
    {8, 2, 255, 128, 0, 5, 4, 0, 0},
    {9, 3, 176, 176, 176, 6, 8, 0, 0},
    {10, 4, 255, 255, 255, 7, 9, 0, 0},
    {11, 5, 255, 255, 255, 10, -2, 0, 0},
    {12, 6, 255, 255, 255, 11, -2, 0, 0},
    {-1, 0, 0, 0, 0, -2, -2, 0, 0},
};

namespace {

constexpr gui_page_box structure_box = {5, 15, 70, 30, 5, 17, 30, "#21# STRUCTURE ", 29};
// Where the diagram stands inside the page (pixels from the item).
constexpr int32_t diagram_dx = 64, diagram_dy = 148;
// The diagram's extent: seven columns 68 apart, four sources 48 apart.
constexpr int32_t diagram_w = 6 * 68 + 53, diagram_h = 3 * 48 + 33;

gui_rec_canvas structure_cells = {0, nullptr, gui_page_structure_cells, nullptr, 0};
gui_rec_toggle master_fx_toggle = {&engine_settings.master_with_fx, -1, "#23#master with fx~166~#15#~160~~161~",
                                   "S_Mf", "#23#master with fx~166~#11#~162~~163~", "S_MF"};
gui_rec_toggle master_last_toggle = {&engine_settings.master_last, -1, "#23#master last~166~#15#~160~~161~", "S_Ml",
                                     "#23#master last~166~#11#~162~~163~", "S_ML"};
gui_rec_callback structure_update = {2, gui_page_structure_update};

// Both -2 and -1 come back as null, so input_a and input_b can be passed in unchecked.
const gui_structure_node *node_of_kind(const gui_structure_node *nodes, int32_t kind)
{
    for (const gui_structure_node *n = nodes; n->kind != -1; n++)
        if (n->kind == kind)
            return n;
    return nullptr;
}

// Null text comes back empty. The cast to unsigned char must stay, because toupper is undefined
// for negative values other than EOF.
std::string upper(const char *text)
{
    std::string s = text ? text : "";
    for (char &c : s)
        c = (char)toupper((unsigned char)c);
    return s;
}

// The heading goes into first and the stage names are returned one per line. The count takes in
// all enabled stages but the names stop at four, so six enabled stages on channel 0 give "PFX 1 |
// 6" above four names. Without a set the count is 0.
std::string posteffect_label(int32_t channel, std::string &first)
{
    posteffect_set *set = posteffects_set_of(channel);
    int32_t enabled = 0;
    std::string names;
    const posteffect_stage *stages = posteffect_stages;
    if (set && stages) {
        int32_t table_rows = 0;
        while (table_rows < posteffect_stage_count && stages[table_rows].display_name)
            table_rows++;
        for (int32_t i = 0; i < posteffect_stage_count; i++) {
            // An id outside the named rows, or a stage without an enabled function, is skipped and
            // not counted.
            const int32_t id = set->order[i];
            if (id < 0 || id >= table_rows || !stages[id].enabled || !stages[id].enabled(set))
                continue;
            if (enabled++ < 4) {
                names += names.empty() ? "" : "\n";
                names += stages[id].display_name;
            }
        }
    }
    char text[32];
    snprintf(text, sizeof text, "PFX %d | %d", channel + 1, enabled);
    first = text;
    return names;
}

// Copies the shared text picture at (x, y): value 255 in the node's
// colour, other values as grey, 0 left out; clipped and recorded.
void copy_text(int32_t x, int32_t y, const gui_structure_node &n)
{
    const picture &p = gui_text_picture;
    if (p.kind != gfx_kind_8bit || !p.pixels || !gui_bitmap)
        return;
    // Ranges are inclusive. A picture 40 wide at x = -5, with the clip starting at 0, gives x0 = 0
    // and x1 = 34, which read picture columns 5 to 39. As x0 >= x and y0 >= y, the size_t casts
    // below get no negative values.
    const int32_t x0 = std::max({x, gui_clip.x0, 0}), y0 = std::max({y, gui_clip.y0, 0});
    const int32_t x1 = std::min({x + p.width - 1, gui_clip.x1, gui_width - 1});
    const int32_t y1 = std::min({y + p.height - 1, gui_clip.y1, gui_height - 1});
    if (x0 > x1 || y0 > y1)
        return;
    const uint32_t colour = (uint32_t)n.r << 16 | (uint32_t)n.g << 8 | n.b;
    for (int32_t py = y0; py <= y1; py++)
        for (int32_t px = x0; px <= x1; px++) {
            const uint8_t v = p.pixels[(size_t)(py - y) * (size_t)p.width + (size_t)(px - x)];
            if (v)
                gui_bitmap[(size_t)py * (size_t)gui_width + (size_t)px] =
                    v == 255 ? colour : (uint32_t)v << 16 | (uint32_t)v << 8 | v;
        }
    gui_dirty_add(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// The text picture is shared, so the copy must directly follow its print. Empty text draws
// nothing.
void print_at(const std::string &text, int32_t x, int32_t y, const gui_structure_node &n)
{
    if (text.empty())
        return;
    gui_text_picture_print(text.c_str());
    copy_text(x, y, n);
}

}  // namespace

const gui_layout_entry gui_page_structure_layout[] = {
    {7, 0, 0, 0, &structure_cells},
    {16, 55, 39, 0, &master_fx_toggle},
    {16, 58, 41, 0, &master_last_toggle},
    {7, 0, 0, 0, &gui_page_structure_canvas},
    {12, 0, 0, 0, &structure_update},
    {-1, 0, 0, 0, nullptr},
};

gui_rec_canvas gui_page_structure_canvas = {0, gui_page_structure_paint, nullptr, nullptr, 0};

void gui_page_structure_cells(int32_t x, int32_t y, gui_rec_canvas *)
{
    gui_page_box_draw(x, y, structure_box);
}

// Stamping the canvas with the current repaint count asks for the diagram again, so its labels are
// read afresh while gui_sources_open is set.
void gui_page_structure_update(uint8_t, gui_rec_callback *)
{
    if (gui_sources_open)
        gui_page_structure_canvas.pixel_repaint = gui_repaint_count;
}

void gui_page_structure_paint(int32_t x, int32_t y, gui_rec_canvas *)
{
    // Labels change with the sources and stages: the old ones go first.
    // The two switches stand below the diagram's right-hand end, where no
    // node reaches; the fill leaves them be.
    const int32_t left = x + diagram_dx, top = y + diagram_dy;
    // The first switch's layout cell, 55 by 39, at 8 pixels a cell. Moving that entry means
    // changing these numbers too.
    const int32_t switches_x = x + 8 * 55, switches_y = y + 8 * 39;
    if (left >= 0 && top >= 0 && left + diagram_w <= gui_width && top + diagram_h <= gui_height) {
        // Two rectangles leave out the lower right corner: the full width down to the switch's
        // row, then only the part left of it.
        gui_fill_rect(left, top, diagram_w, switches_y - top, 0, 0, 0);
        gui_fill_rect(left, switches_y, switches_x - left, top + diagram_h - switches_y, 0, 0, 0);
    }
    gui_page_structure_diagram(left, top, gui_structure_nodes);
}

// The kind also carries an index: 4 to 7 are the posteffect sets of channels 0 to 3, and 8 to 10
// are faders 0 to 2, so kind 9 reads fader 1 and is titled Mix 2.
void gui_page_structure_label(const gui_structure_node &n, std::string &first, std::string &second)
{
    char text[32];
    first.clear();
    second.clear();
    if (n.kind >= 0 && n.kind <= 3) {
        snprintf(text, sizeof text, "Source %d", n.kind + 1);
        first = text;
        const int32_t row = mixer_channels[n.kind].source;
        int32_t rows = 0;
        while (source_registry && source_registry[rows].handler)
            rows++;
        second = row >= 0 && row < rows ? upper(source_registry[row].name) : "<none>";
    } else if (n.kind >= 4 && n.kind <= 7) {
        second = posteffect_label(n.kind - 4, first);
    } else if (n.kind >= 8 && n.kind <= 10) {
        snprintf(text, sizeof text, "Mix %d", n.kind - 7);
        first = text;
        const char *mode = mixer_state.fader[n.kind - 8].mode_name;
        // strnlen keeps the read inside the array when a name fills it with no terminating zero.
        second.assign(mode, strnlen(mode, sizeof mixer_state.fader[0].mode_name));
    } else if (n.kind == 11) {
        first = "Final Color";
        second = "Correction\n+ Blur\n+Time Dst";
    } else if (n.kind == 12) {
        first = "Output";
    }
}

// Going column by column places inputs before the nodes that read them. With y = 0 the sources
// stand at 0, 48, 96 and 144; kind 8 lands midway between 96 and 144 at 120, kind 9 between 48 and
// 120 at 84, and kind 10 between 0 and 84 at 42.
void gui_page_structure_diagram(int32_t x, int32_t y, gui_structure_node *nodes)
{
    for (int32_t column = 0; column <= 6; column++) {
        int32_t stacked = 0;
        for (gui_structure_node *n = nodes; n->kind != -1; n++) {
            if (n->column != column)
                continue;
            n->x = x + 68 * column;
            const gui_structure_node *a = node_of_kind(nodes, n->input_a);
            const gui_structure_node *b = node_of_kind(nodes, n->input_b);
            if (column == 0) {
                n->y = y + 48 * stacked++;
            } else if (a && b) {
                // The 64-bit sum cannot overflow. Lines leave just right of the input's frame and
                // enter this box at 8 for input_a and 24 for input_b, so they stay apart.
                n->y = (int32_t)(((int64_t)a->y + b->y) / 2);
                gui_line(a->x + 52, a->y + 16, n->x, n->y + 8, a->r, a->g, a->b);
                gui_line(b->x + 52, b->y + 16, n->x, n->y + 24, b->r, b->g, b->b);
            } else if (a) {
                n->y = a->y;
                // The 16 pixels are the gap between columns, 68 - 52, so a single input has to
                // stand in the column directly before.
                gui_line(n->x - 16, n->y + 16, n->x, n->y + 16, a->r, a->g, a->b);
            } else {
                n->y = y;
            }
            if (n->kind != 12) {
                const int32_t x1 = n->x + 51, y1 = n->y + 31;
                gui_line(n->x, n->y, x1, n->y, n->r, n->g, n->b);
                gui_line(n->x, y1, x1, y1, n->r, n->g, n->b);
                gui_line(n->x, n->y, n->x, y1, n->r, n->g, n->b);
                gui_line(x1, n->y, x1, y1, n->r, n->g, n->b);
                if (n->kind != 11)
                    gui_line(n->x + 2, n->y + 10, n->x + 49, n->y + 10, n->r, n->g, n->b);
            } else {
                gui_line(n->x, n->y + 16, n->x + 52, n->y, n->r, n->g, n->b);
                gui_line(n->x + 52, n->y, n->x + 52, n->y + 32, n->r, n->g, n->b);
                gui_line(n->x + 52, n->y + 32, n->x, n->y + 17, n->r, n->g, n->b);
            }
            std::string first, second;
            gui_page_structure_label(*n, first, second);
            if (n->kind == 12) {
                print_at(first, n->x + 17, n->y + 14, *n);
            } else {
                print_at(first, n->x + 1, n->y + 3, *n);
                print_at(second, n->x + 1, n->y + 13, *n);
            }
        }
    }
}
