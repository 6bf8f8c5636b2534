// The voxel world editor's panel "IZOWORLD": cursor and brush faders, the
// colour entry's three pickers, the action and object-tool rows, the moves
// and the numbers of the selections. No page places it; whoever shows it
// builds it with izocube_world_panel(0).
//
// Threads: the thread that owns the screen.
#include "sources/generative/izocube_world.h"

#include "gui/gui_number.h"
#include "sources/picture/source_panel.h"

#include <array>

// Describes the editor's panel as static widget records and builds it on request. Faders and
// selection numbers work through getter and setter pairs, so a change runs an editor operation;
// pickers, tool numbers, the direction cycle and the 8x toggle are bound straight to fields of
// izocube_editor. The compile-time layout table places the records, and izocube_world_panel hands
// it to the panel builder.
gui_panel izocube_world_panel_record;

namespace {

izocube_editor_state &ed = izocube_editor;

constexpr int32_t widget_fader_fn = 31;

// The widget records hold plain function pointers with no argument for the axis, so each axis gets
// its own instance.
template <int32_t axis> int32_t cursor_get()
{
    return axis == 0 ? ed.cursor_x : axis == 1 ? ed.cursor_y : ed.cursor_z;
}
// Goes through the editor operation instead of storing the coordinate: cursor_index and the kept
// cell belong to the position too and would otherwise go stale.
template <int32_t axis> void cursor_set(int32_t v)
{
    izocube_editor_move_cursor(axis, v);
}
template <int32_t field> int32_t brush_get()
{
    // The order must match izocube_brush_field, whose value is the index: izocube_brush_col is 3
    // and so reads brush_col.
    const int32_t values[] = {ed.brush_x, ed.brush_y, ed.brush_z, ed.brush_col, ed.brush_shade, ed.brush_id};
    return values[field];
}
template <int32_t field> void brush_set(int32_t v)
{
    izocube_editor_set_brush(field, v);
}
int32_t item_get()
{
    return ed.item;
}
int32_t object_get()
{
    return ed.brush_object;
}

gui_rec_fader_fn fader(const char *label, int32_t minimum, int32_t maximum, int32_t (*getter)(),
                       void (*setter)(int32_t))
{
    return {gui_fader_vertical, label, 1, 8, minimum, maximum, getter, setter, -1, "", 0, nullptr, {}};
}

// The minimum stands last with a default of 0 because only the object number needs another: it
// passes 1, as object 0 means an empty cell.
gui_rec_number_fn number(const char *label, int32_t maximum, int32_t (*getter)(), void (*setter)(int32_t),
                         int32_t minimum = 0)
{
    return {label, minimum, maximum, getter, setter, -1, "^HELP^"};
}

const gui_buttonrow_entry gen_entries[] = {{0, 0, "#09#~133~gen1~134~", "^HELP^"},
                                           {6, 0, "#09#~133~gen2~134~", "^HELP^"}};
gui_rec_buttonrow gen_row = {2, izocube_editor_gen_request, gen_entries};

gui_rec_fader_fn faders[6] = {
    fader("x", 0, 255, cursor_get<0>, cursor_set<0>),
    fader("y", 0, 255, cursor_get<1>, cursor_set<1>),
    fader("z", 0, 255, cursor_get<2>, cursor_set<2>),
    fader("x", 1, 255, brush_get<izocube_brush_value_x>, brush_set<izocube_brush_value_x>),
    fader("y", 1, 255, brush_get<izocube_brush_value_y>, brush_set<izocube_brush_value_y>),
    fader("z", 1, 255, brush_get<izocube_brush_value_z>, brush_set<izocube_brush_value_z>),
};

// The pickers write into ed.picker without calling the editor. The values reach the colour table
// when izocube_editor_colour_get next runs, which stores them into the selected entry.
#define PICKER(k) source_panel_colour(&ed.picker[k][0], &ed.picker[k][1], &ed.picker[k][2], "^HELP^")
gui_rec_colour pickers[3] = {PICKER(0), PICKER(1), PICKER(2)};
#undef PICKER

// An entry's position in this array is the index izocube_editor_action receives, so reordering the
// entries changes what the buttons do.
const gui_buttonrow_entry action_entries[] = {
    {0, 0, "~175~add~134~", "^HELP^"},  {6, 0, "~175~del~134~", "^HELP^"},
    {12, 0, "~175~edit~134~", "^HELP^"}, {19, 0, "~175~save~134~", "^HELP^"},
    {27, 0, "~175~l~134~", "^HELP^"},   {8, 4, "~175~set col~134~", "^HELP^"},
    {10, 5, "~175~all~134~", "^HELP^"},
};
gui_rec_buttonrow action_row = {7, izocube_editor_action, action_entries};

const gui_buttonrow_entry tool_entries[] = {{0, 0, "~175~copy~134~", "^HELP^"},
                                            {7, 0, "~175~merge~134~", "^HELP^"},
                                            {0, 2, "~175~obj-del~134~", "^HELP^"}};
gui_rec_buttonrow tool_row = {3, izocube_editor_object_tool, tool_entries};

// The cycle keeps the chosen index in ed.direction, so this order is the copy tool's direction
// code: "y+" is 3.
const gui_cycle_entry direction_entries[] = {{"x-", ""}, {"x+", ""}, {"y-", ""},
                                             {"y+", ""}, {"z-", ""}, {"z+", ""}};
gui_rec_cycle direction_cycle = {6, &ed.direction, -1, direction_entries};

const gui_buttonrow_entry move_entries[] = {
    {0, 0, "~175~x-~134~", "^HELP^"}, {6, 0, "~175~x+~134~", "^HELP^"}, {0, 2, "~175~y-~134~", "^HELP^"},
    {6, 2, "~175~y+~134~", "^HELP^"}, {0, 4, "~175~z-~134~", "^HELP^"}, {6, 4, "~175~z+~134~", "^HELP^"},
};
gui_rec_buttonrow move_row = {6, izocube_editor_move_object, move_entries};

gui_rec_number_fn selections[6] = {
    number("#02#~169~color", 31, izocube_editor_colour_get, izocube_editor_colour_select),
    number("#02#~169~col", 31, brush_get<izocube_brush_col>, brush_set<izocube_brush_col>),
    number("#02#~169~shade", 31, brush_get<izocube_brush_shade>, brush_set<izocube_brush_shade>),
    number("#02#~169~id", 255, brush_get<izocube_brush_id>, brush_set<izocube_brush_id>),
    number("#02#~169~item", 9999, item_get, izocube_editor_select_item),
    number("#02#~169~obj", izocube_objects, object_get, izocube_editor_select_object, 1),
};

gui_rec_number tool_numbers[3] = {
    source_panel_number("#02#~169~os", 1, izocube_objects, &ed.os, "^HELP^"),
    source_panel_number("#02#~169~oe", 1, izocube_objects, &ed.oe, "^HELP^"),
    source_panel_number("-size", 0, 128, &ed.distance, "^DESC^"),
};

gui_rec_toggle by_8 = {&ed.move_by_8, -1, "8x", "^HELP^", "~8~X", "^HELP^"};

// The size spells out the row groups in the order they are added, 26 in all. Evaluation at compile
// time turns a row too many into a compile error; one too few would leave a zeroed row after the
// end marker.
constexpr auto layout = [] {
    std::array<gui_layout_entry, 1 + 1 + 6 + 3 + 1 + 1 + 1 + 1 + 6 + 3 + 1 + 1> rows{};
    size_t n = 0;
    rows[n++] = {widget_canvas, 0, 0, 0, &source_panel_background};
    rows[n++] = {widget_buttonrow, 1, 1, 0, &gen_row};
    // Columns 1, 3, 5 for the cursor and 8, 10, 12 for the brush: from k = 3 one extra column
    // parts the groups.
    for (int32_t k = 0; k < 6; k++)
        rows[n++] = {widget_fader_fn, 1 + 2 * k + (k >= 3 ? 1 : 0), 3, 0, &faders[k]};
    for (int32_t k = 0; k < 3; k++)
        rows[n++] = {widget_colour, 16 + 6 * k, 3, 0, &pickers[k]};
    rows[n++] = {widget_buttonrow, 1, 14, 0, &action_row};
    rows[n++] = {widget_buttonrow, 16, 9, 0, &tool_row};
    rows[n++] = {widget_cycle, 31, 9, 0, &direction_cycle};
    rows[n++] = {widget_buttonrow, 38, 14, 0, &move_row};
    for (int32_t k = 0; k < 6; k++)
        rows[n++] = {widget_number_fn, 35, 3 + k, 0, &selections[k]};
    // os and oe stand in column 26, rows 11 and 12; for k = 2, k / 2 is 1, which puts the size at
    // column 35, row 11.
    for (int32_t k = 0; k < 3; k++)
        rows[n++] = {widget_number, 26 + 9 * (k / 2), 11 + (k % 2), 0, &tool_numbers[k]};
    rows[n++] = {widget_toggle, 38, 20, 0, &by_8};
    rows[n++] = {widget_end, 0, 0, 0, nullptr};
    return rows;
}();

}  // namespace

void izocube_world_panel(int32_t index)
{
    if (index == 0)
        source_panel_build(izocube_world_panel_record, "IZOWORLD", layout, false);
}
