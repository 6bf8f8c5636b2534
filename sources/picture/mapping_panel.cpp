// The mapping panel (one, no instance copies): which triangle is edited,
// how many are drawn, the add row, the three vertices of the edit triangle
// and its picture.
#include "sources/picture/mapping.h"
#include "sources/picture/rotozoom_typer_panels.h"

#include "gui/gui_button.h"
#include "gui/gui_number.h"
#include "gui/gui_canvas.h"

#include <algorithm>
#include <cstdio>

gui_panel mapping_panels[1];

namespace {

mapping_params &block = mapping_default_block;
mapping_triangle &edit = block.triangles[0];

gui_rec_number_fn active_number = {"#02#~169~active", 1, 1, mapping_panel_get_active, mapping_panel_set_active, -1, ""};
gui_rec_dyntext count_text = {{0}, mapping_panel_count_text, nullptr, nullptr, "", 0};
const gui_buttonrow_entry edit_entries[] = {
    {0, 0, "#09#~133~add~134~", ""}, {6, 0, "#09#~133~del~134~", ""}, {12, 0, "#09#~133~cpy~134~", ""}};
gui_rec_buttonrow edit_row = {3, mapping_panel_edit, edit_entries};
gui_rec_text heading = {"#0e#VERTEX 1   VERTEX 2   VERTEX 3"};

gui_rec_float coordinate(const char *label, float *v)
{
    return {label, -1000.0f, 1000.0f, 0.01f, v, 0.0f, "", 0, 0};
}
gui_rec_float texel(const char *label, float *v)
{
    return {label, 0.0f, 1.0f, 0.001f, v, 0.0f, "", 0, 0};
}
// x, y, z, u, v of one vertex.
struct vertex_records {
    gui_rec_float f[5];
};
vertex_records vertex_of(mapping_vertex &v)
{
    return {{coordinate("#02#~169~x", &v.x), coordinate("#02#~169~y", &v.y), coordinate("#02#~169~z", &v.z),
             texel("#02#~169~u", &v.u), texel("#02#~169~v", &v.v)}};
}
vertex_records vertices[3] = {vertex_of(edit.v[0]), vertex_of(edit.v[1]), vertex_of(edit.v[2])};
gui_rec_number texture_number = source_panel_number("", -4, 0, &edit.texture, "^HELP^");

#define VERTEX_ROWS(k, x)                                                                                   \
    {widget_float, x, 5, 0, &vertices[k].f[0]}, {widget_float, x, 6, 0, &vertices[k].f[1]},                   \
        {widget_float, x, 7, 0, &vertices[k].f[2]}, {widget_float, x + 2, 8, 0, &vertices[k].f[3]},           \
        {widget_float, x + 2, 9, 0, &vertices[k].f[4]}

const gui_layout_entry layout[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_number_fn, 1, 1, 0, &active_number},
    {widget_dyntext, 12, 1, 0, &count_text},
    {widget_buttonrow, 23, 1, 0, &edit_row},
    {widget_text, 1, 3, 0, &heading},
    VERTEX_ROWS(0, 1),
    VERTEX_ROWS(1, 12),
    VERTEX_ROWS(2, 23),
    {widget_number, 1, 11, 0, &texture_number},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

void mapping_panel()
{
    source_panel_build(mapping_panels[0], "MAPPING", layout, false);
    // The picture choice runs up to the last collected picture, the active
    // triangle up to the last one in use (what "add" keeps it at).
    texture_number.maximum = mapping_pictures.count() - 1;
    active_number.maximum = std::clamp(block.count, 1, mapping_triangle_max);
}

int32_t mapping_panel_get_active()
{
    return block.edit_target;
}

// Choosing triangle n shows it at once: it is copied whole into the edit
// triangle. A number outside the table chooses nothing.
void mapping_panel_set_active(int32_t n)
{
    if (n < 1 || n > mapping_triangle_max)
        return;
    block.edit_target = n;
    edit = block.triangles[n];
}

const char *mapping_panel_count_text(void *, uint8_t *)
{
    static char text[48];
    std::snprintf(text, sizeof text, "%03d#02#~169~count", block.count);
    return text;
}

// "add" takes the next triangle of the table for editing; with all 32 in
// use there is no next one and it does nothing. "del" and "cpy" do
// nothing.
void mapping_panel_edit(int32_t index)
{
    if (index != 0 || block.count < 0 || block.count >= mapping_triangle_max)
        return;
    block.count++;
    block.edit_target = block.count;
    active_number.maximum = block.count;
    edit = block.triangles[block.count];
}
