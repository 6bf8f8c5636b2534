// The voxel world's editor: cursor, brush, selections, actions, object
// tools and moves (see izocube_world.h). The files live in
// izocube_world_files.cpp, the panel in izocube_world_panel.cpp.
#include "sources/generative/izocube_world.h"

#include "core/log.h"

#include <algorithm>
#include <cstring>

izocube_cell *izocube_world = nullptr;
uint8_t izocube_colour_table[3][izocube_colour_entries + 1][3];

namespace {

constexpr size_t world_bytes = sizeof(izocube_cell) * (size_t)izocube_world_cells;
bool allocation_failed = false;

constexpr izocube_editor_state start_state()
{
    izocube_editor_state s{};
    s.brush_x = s.brush_y = s.brush_z = 1;
    s.brush_object = 1;
    s.os = s.oe = 1;
    return s;
}

}  // namespace

// The editor starts with a usable brush even before its reset runs.
constinit izocube_editor_state izocube_editor = start_state();

namespace {

izocube_editor_state &ed = izocube_editor;

izocube_cell brush_cell()
{
    izocube_cell c{};
    c.value_x = (uint8_t)ed.brush_x;
    c.value_y = (uint8_t)ed.brush_y;
    c.value_z = (uint8_t)ed.brush_z;
    c.object = (uint8_t)ed.brush_object;
    c.col = (uint8_t)ed.brush_col;
    c.shade = (uint8_t)ed.brush_shade;
    c.id = (uint8_t)ed.brush_id;
    return c;
}

int32_t current_index()
{
    return izocube_index(ed.cursor_x, ed.cursor_y, ed.cursor_z);
}

// The cursor goes to cell n and the brush takes that cell's values (its
// object stays); nothing is written anywhere in the world.
void jump(int32_t n)
{
    const izocube_cell &c = izocube_world[n];
    ed.cursor_x = n & 255;
    ed.cursor_y = n >> 8 & 255;
    ed.cursor_z = n >> 16 & 255;
    ed.cursor_index = n;
    ed.brush_x = c.value_x;
    ed.brush_y = c.value_y;
    ed.brush_z = c.value_z;
    ed.brush_col = c.col;
    ed.brush_shade = c.shade;
    ed.brush_id = c.id;
    ed.kept = c;
}

// The cell numbered `nth` (from 0) of `object` in index order, else -1;
// *count gets how many cells were seen up to it (all of them on a miss).
int32_t nth_cell(int32_t object, int32_t nth, int32_t *count = nullptr)
{
    int32_t seen = 0;
    for (int32_t i = 0; i < izocube_world_cells; i++)
        if (izocube_world[i].object == object && seen++ == nth) {
            if (count)
                *count = seen;
            return i;
        }
    if (count)
        *count = seen;
    return -1;
}

// The first cell of the brush object, or the cursor's own cell when the
// object has none.
void jump_to_first()
{
    const int32_t n = nth_cell(ed.brush_object, 0);
    jump(n < 0 ? ed.cursor_index : n);
}

// Every cell of object `from` gets `apply`.
template <class F> void each_of_object(int32_t from, F apply)
{
    for (int32_t i = 0; i < izocube_world_cells; i++)
        if (izocube_world[i].object == from)
            apply(izocube_world[i]);
}

}  // namespace

bool izocube_world_ready()
{
    if (izocube_world)
        return true;
    if (allocation_failed)
        return false;
    izocube_world = static_cast<izocube_cell *>(mem_alloc(world_bytes));
    if (!izocube_world) {
        allocation_failed = true;
        engine_log("izocube world: cannot allocate %d MiB, the editor does nothing", (int)(world_bytes >> 20));
        return false;
    }
    return true;
}

void izocube_world_release()
{
    mem_free(izocube_world, world_bytes);
    izocube_world = nullptr;
    allocation_failed = false;
}

void izocube_editor_reset()
{
    ed = start_state();
    memset(izocube_colour_table, 0, sizeof izocube_colour_table);
    if (izocube_world)
        memset(static_cast<void *>(izocube_world), 0, world_bytes);
}

void izocube_editor_move_cursor(int32_t axis, int32_t v)
{
    if (axis < 0 || axis > 2 || !izocube_world_ready())
        return;
    izocube_world[current_index()] = ed.kept;
    int32_t *coordinate[3] = {&ed.cursor_x, &ed.cursor_y, &ed.cursor_z};
    *coordinate[axis] = std::clamp(v, 0, 255);
    ed.cursor_index = current_index();
    ed.kept = izocube_world[ed.cursor_index];
    izocube_world[ed.cursor_index] = brush_cell();
}

void izocube_editor_set_brush(int32_t field, int32_t v)
{
    if (!izocube_world_ready())
        return;
    switch (field) {
    case izocube_brush_value_x: ed.brush_x = std::clamp(v, 1, 255); break;
    case izocube_brush_value_y: ed.brush_y = std::clamp(v, 1, 255); break;
    case izocube_brush_value_z: ed.brush_z = std::clamp(v, 1, 255); break;
    case izocube_brush_col: ed.brush_col = std::clamp(v, 0, 31); break;
    case izocube_brush_shade: ed.brush_shade = std::clamp(v, 0, 31); break;
    case izocube_brush_id: ed.brush_id = std::clamp(v, 0, 255); break;
    default: return;
    }
    izocube_world[ed.cursor_index] = brush_cell();
}

void izocube_editor_select_object(int32_t v)
{
    if (!izocube_world_ready())
        return;
    ed.brush_object = std::clamp(v, 1, izocube_objects);
    ed.item = 0;
    jump_to_first();
}

void izocube_editor_select_item(int32_t v)
{
    if (!izocube_world_ready())
        return;
    v = std::clamp(v, 0, 9999);
    const int32_t n = nth_cell(ed.brush_object, v);
    if (n >= 0) {
        jump(n);
        ed.item = v;
        return;
    }
    ed.item = 0;
    jump_to_first();
}

int32_t izocube_editor_colour_get()
{
    for (int plane = 0; plane < 3; plane++)
        for (int c = 0; c < 3; c++)
            izocube_colour_table[plane][ed.colour_selected][c] = (uint8_t)ed.picker[plane][c];
    return ed.colour_selected;
}

void izocube_editor_colour_select(int32_t v)
{
    ed.colour_selected = std::clamp(v, 0, izocube_colour_entries - 1);
    for (int plane = 0; plane < 3; plane++)
        for (int c = 0; c < 3; c++)
            ed.picker[plane][c] = izocube_colour_table[plane][ed.colour_selected][c];
}

void izocube_editor_action(int32_t index)
{
    if (index < 0 || index > 6 || !izocube_world_ready())
        return;
    switch (index) {
    case 0:     // add: the cell keeps the brush when the cursor moves on
        ed.kept = brush_cell();
        break;
    case 1:     // del
        izocube_world[current_index()].object = 0;
        jump_to_first();
        ed.item = 0;
        break;
    case 2:     // edit: the place is left empty when the cursor moves on
        ed.kept.object = 0;
        break;
    case 3:
        izocube_editor_save();
        break;
    case 4:
        izocube_editor_load();
        break;
    case 5:
        each_of_object(ed.brush_object, [](izocube_cell &c) { c.col = (uint8_t)ed.brush_col; });
        break;
    case 6:
        each_of_object(ed.brush_object, [](izocube_cell &c) { c.shade = (uint8_t)ed.brush_shade; });
        break;
    }
}

void izocube_editor_object_tool(int32_t index)
{
    if (index < 0 || index > 2 || !izocube_world_ready())
        return;
    const uint8_t os = (uint8_t)std::clamp(ed.os, 1, izocube_objects);
    const uint8_t oe = (uint8_t)std::clamp(ed.oe, 1, izocube_objects);
    if (index == 1) {
        each_of_object(os, [oe](izocube_cell &c) { c.object = oe; });
        return;
    }
    if (index == 2) {
        each_of_object(os, [](izocube_cell &c) { c.object = 0; });
        return;
    }
    // Copy. A destination past either end wraps into the world by the same
    // rule on both sides, so no copy lands outside it. With oe equal to os
    // the copies ahead of the scan are copied again, as the scan meets them.
    const int32_t d = std::clamp(ed.distance, 0, 128);
    const int32_t step[6] = {-d, d, -256 * d, 256 * d, -65536 * d, 65536 * d};
    const int32_t offset = step[ed.direction < 6 ? ed.direction : 0];
    for (int32_t i = 0; i < izocube_world_cells; i++) {
        if (izocube_world[i].object != os)
            continue;
        const int32_t to = ((i + offset) % izocube_world_cells + izocube_world_cells) % izocube_world_cells;
        izocube_world[to] = izocube_world[i];
        izocube_world[to].object = oe;
    }
}

void izocube_editor_move_object(int32_t direction)
{
    if (direction < 0 || direction > 5 || !izocube_world_ready())
        return;
    const uint8_t os = (uint8_t)std::clamp(ed.os, 1, izocube_objects);
    const int32_t step = ed.move_by_8 ? 8 : 1;
    const int32_t axis = direction / 2;
    const bool up = direction & 1;
    const int32_t stride = 1 << (8 * axis);
    const int32_t offset = up ? step * stride : -step * stride;
    // Along the moving axis the cells are visited from the destination side,
    // so each cell moves before another moves onto its place. Lines across
    // the axis are independent: the coordinates above the axis go outside,
    // those below inside, so the scan stays in memory order around it.
    const int32_t first = up ? 255 - step : step;
    const int32_t end = up ? -1 : 256;
    const int32_t dk = up ? -1 : 1;
    const int32_t above = 1 << (16 - 8 * axis);
    for (int32_t h = 0; h < above; h++)
        for (int32_t k = first; k != end; k += dk) {
            izocube_cell *line = izocube_world + (size_t)h * stride * 256 + (size_t)k * stride;
            for (int32_t low = 0; low < stride; low++)
                if (line[low].object == os) {
                    line[low + offset] = line[low];
                    line[low].object = 0;
                }
        }
}

void izocube_editor_gen_request(int32_t index)
{
    if (index == 0 || index == 1)
        izocube_editor.gen_request[index] = 1;
}
