// The painter panels ("MK-COLORS"): the brush colour, paint or erase, the
// brush size and level, clear and keep, and the fader map the painter
// loads, grabs and saves, chosen with the wheel over its thumbnail.
#include "sources/picture/painter.h"
#include "sources/picture/rotozoom_typer_panels.h"

#include "gui/gui.h"
#include "gui/gui_button.h"
#include "gui/gui_canvas.h"
#include "gui/gui_colour.h"
#include "mixer/fader_maps.h"

#include <algorithm>

gui_panel painter_panels[2];

namespace {

// The same block whose map_index painter_map reads, so a choice made here takes effect without a
// message.
painter_params &block = painter_default_params();

// The maps the number and the wheel choose from.
int32_t map_count()
{
    // Held to the size of the fader_maps array, so an index below this count can be used on it
    // directly.
    return std::clamp(mixer_fader_map_count, 0, fader_map_max);
}

gui_rec_colour brush_colour = source_panel_colour(&block.red, &block.green, &block.blue, "");
const gui_cycle_entry mode_entries[] = {{"PAINT", ""}, {"ERASE", ""}};
gui_rec_cycle mode_cycle = {2, &block.overlay, -1, mode_entries};
gui_rec_fader size_bar = source_panel_fader("#02#size", 4, 6, 1, 256, &block.brush_size);
gui_rec_fader level_bar = source_panel_fader("#02#alfa", 4, 6, 0, 255, &block.brush_level);
gui_rec_button clear_button = {">clear<", painter_panel_clear, ""};
gui_rec_toggle keep_toggle = SOURCE_PANEL_TOGGLE("#02#keep", &block.keep);
gui_rec_picture map_picture = {nullptr, "^HELP^", painter_panel_pick_picture, painter_panel_bind_picture, 0};
// The upper limit of 0 is a placeholder; painter_panel sets it from the map count when the panel
// is built.
gui_rec_number map_number = source_panel_number("#02#~169~map", 0, 0, &block.map_index);
const gui_buttonrow_entry mode_row_entries[] = {
    {0, 0, ">get<", "^desc^"}, {0, 1, ">put<", "^desc^"}, {0, 2, ">add<", "^desc^"}, {0, 3, ">save<", "^desc^"}};
gui_rec_buttonrow mode_row = {4, painter_panel_mode, mode_row_entries};
gui_rec_toggle live_toggle = SOURCE_PANEL_TOGGLE("#0e#live", &block.map_grab_live);

const gui_layout_entry layout[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_colour, 1, 0, 0, &brush_colour},
    {widget_cycle, 1, 5, 0, &mode_cycle},
    {widget_fader, 1, 7, 0, &size_bar},
    {widget_fader, 6, 7, 0, &level_bar},
    {widget_button, 20, 7, 0, &clear_button},
    {widget_toggle, 20, 9, 0, &keep_toggle},
    {widget_picture, 30, 7, 0, &map_picture},
    {widget_number, 30, 11, 0, &map_number},
    {widget_buttonrow, 35, 7, 0, &mode_row},
    {widget_toggle, 35, 12, 0, &live_toggle},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

void painter_panel(int32_t index)
{
    source_panel_build_side(painter_panels, index, "MK-COLORS", layout, [](int32_t) {
        map_number.maximum = map_count() - 1;
    });
}

void painter_panel_clear()
{
    // Only raises a flag; a render using this block clears the frame and resets it.
    block.clear_request = 1;
}

void painter_panel_pick_picture(gui_rec_picture *)
{
    const int32_t n = map_count();
    // Reacts only inside the 32 x 24 thumbnail. The test for no maps also keeps the remainder
    // below from dividing by zero.
    if (n == 0 || gui_event.wheel == 0 || gui_event.x < 0 || gui_event.x > 31 || gui_event.y < 0 || gui_event.y > 23)
        return;
    // The remainder keeps the sign of its left side, so negative results are shifted up by n: with
    // 5 maps, index 0 and wheel -1 give -1, then 4. The choice thus wraps at both ends.
    const int64_t i = ((int64_t)block.map_index + gui_event.wheel) % n;
    block.map_index = (int32_t)(i < 0 ? i + n : i);
}

void painter_panel_bind_picture(gui_rec_picture *record)
{
    // map_choice remembers the index last shown, so a repaint is asked for only on a change. It
    // starts at -1 and index 0 therefore counts as a change on the first call.
    if (block.map_index != block.map_choice) {
        block.map_choice = block.map_index;
        record->repaint = gui_repaint_count;
    }
    const int32_t i = block.map_index;
    // An index outside the current maps shows no picture instead of reading past the array.
    record->pic = i >= 0 && i < map_count() ? &fader_maps[i].thumbnail : nullptr;
}

void painter_panel_mode(int32_t index)
{
    // The order must match mode_row_entries: "get" copies the map into the frame and "put" grabs
    // the frame into the map. The flags are acted on in the render, not here.
    uint8_t *requests[] = {&block.map_load, &block.map_grab, &block.map_request3, &block.map_save};
    if (index >= 0 && index < 4)
        *requests[index] = 1;
}
