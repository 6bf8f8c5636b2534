// The picblur source's panel: the shown channel's preview (whose wheel
// steps through the current bank), the prev/next row, the blur, fire,
// colour and scale settings, and the name line of the picture chosen.
//
// Threads: the thread that owns the screen. The panel selects pictures on
// the default block only, which no render reads.
#include "sources/picture/picblur.h"
#include "sources/picture/picture_panels.h"

#include "gui/gui.h"
#include "gui/gui_button.h"
#include "gui/gui_small_font.h"
#include "gui/pages/source_panels.h"

#include <cstring>

gui_panel picblur_panels[2];
source_panel_previews picblur_previews;
picture picblur_name_line[2];

namespace {

picblur_params &block = picblur_default_block;

constexpr int32_t name_width = 320, name_height = 8;

gui_rec_callback preview_update = {2, picblur_panel_preview};
gui_rec_picture preview = {nullptr, "^HELP^", picblur_panel_wheel, nullptr, 0};

const gui_buttonrow_entry step_entries[] = {
    {0, 0, "~175~prev~134~", "^HELP^"},
    {7, 0, "~175~next~134~", "^HELP^"},
};
gui_rec_buttonrow step_row = {2, picblur_panel_step, step_entries};

gui_rec_number blur_number = source_panel_number("~169~~167~~167~~170~blur", 0, 127, &block.blur);
gui_rec_toggle fire_toggle = SOURCE_PANEL_TOGGLE("fire", &block.fire);
gui_rec_toggle flash_toggle = SOURCE_PANEL_TOGGLE("flash", &block.flash);
gui_rec_toggle red_toggle = SOURCE_PANEL_TOGGLE("red", &block.red);
gui_rec_toggle green_toggle = SOURCE_PANEL_TOGGLE("green", &block.green);
gui_rec_toggle blue_toggle = SOURCE_PANEL_TOGGLE("blue", &block.blue);
gui_rec_number numbers[7] = {
    source_panel_number("~169~~167~~167~~170~rand size", 0, 999, &block.rand_size),
    source_panel_number("~169~~167~~167~~170~rand chop", 0, 999, &block.rand_chop),
    source_panel_number("~169~~167~~167~~170~rot size", 0, 999, &block.rot_size),
    source_panel_number("~169~~167~~167~~170~rot speed", 0, 999, &block.rot_speed),
    source_panel_number("~169~~167~~167~~170~shift", -99, 99, &block.shift_size),
    source_panel_number("~169~~167~~167~~170~color cut", 0, 7, &block.color_cut),
    source_panel_number("~169~~167~~167~~170~cut type", 0, 2, &block.color_cut_type),
};
gui_rec_toggle cut_rand_toggle = SOURCE_PANEL_TOGGLE("cut rand", &block.color_cut_rand);
gui_rec_text name_label = {"#0b#name~181~"};
// Both panels show the name line chosen before any panel existed.
gui_rec_picture name_picture = {&picblur_name_line[0], "^HELP^", nullptr, picblur_panel_name, 0};
gui_rec_fader bars[5] = {
    source_panel_fader("SCL", 3, 4, 0, 255, &block.scale),
    source_panel_fader("scT", 3, 4, 2, 10000, &block.scale_anim_time),
    source_panel_fader("scM", 3, 4, 0, 255, &block.scale_anim_min),
    source_panel_fader("gif", 3, 4, 0, 255, &block.gif_speed),
    source_panel_fader("rot", 3, 4, 0, 512, &block.rot_speed),
};
gui_rec_toggle anim_toggle = SOURCE_PANEL_TOGGLE("sc anim", &block.scale_anim);
gui_rec_toggle zoom_toggle = SOURCE_PANEL_TOGGLE("sc zoom", &block.scale_zoom);

const gui_layout_entry rows[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_callback, 0, 0, 0, &preview_update},
    {widget_picture, 1, 0, 0, &preview},
    {widget_buttonrow, 12, 1, 0, &step_row},
    {widget_number, 15, 3, 0, &blur_number},
    {widget_toggle, 15, 5, 0, &fire_toggle},
    {widget_toggle, 15, 6, 0, &flash_toggle},
    {widget_toggle, 15, 8, 0, &red_toggle},
    {widget_toggle, 15, 9, 0, &green_toggle},
    {widget_toggle, 15, 10, 0, &blue_toggle},
    {widget_number, 15, 12, 0, &numbers[0]},
    {widget_number, 15, 13, 0, &numbers[1]},
    {widget_number, 15, 14, 0, &numbers[2]},
    {widget_number, 15, 15, 0, &numbers[3]},
    {widget_number, 15, 17, 0, &numbers[4]},
    {widget_number, 15, 18, 0, &numbers[5]},
    {widget_number, 15, 19, 0, &numbers[6]},
    {widget_toggle, 15, 20, 0, &cut_rand_toggle},
    {widget_text, 1, 21, 0, &name_label},
    {widget_picture, 6, 21, 0, &name_picture},
    {widget_fader, 30, 1, 0, &bars[0]},
    {widget_fader, 34, 1, 0, &bars[1]},
    {widget_fader, 38, 1, 0, &bars[2]},
    {widget_fader, 42, 1, 0, &bars[3]},
    {widget_toggle, 34, 7, 0, &anim_toggle},
    {widget_toggle, 34, 9, 0, &zoom_toggle},
    {widget_fader, 1, 10, 0, &bars[4]},
    {widget_end, 0, 0, 0, nullptr},
};

// The entry of the current bank nearest `from` in the direction `step`
// (-1 or 1), -1 when there is none.
int32_t bank_neighbour(int32_t from, int32_t step)
{
    for (int32_t i = from + step; i >= 0 && i < picblur_entry_count; i += step)
        if (picblur_entries[i].bank == block.bank)
            return i;
    return -1;
}

}  // namespace

void picblur_panel(int32_t index)
{
    source_panel_build_side(picblur_panels, index, "PICBLUR", rows, [](int32_t index) {
        source_panel_side_picture(picblur_name_line[index], name_width, name_height, false);
    });
}

void picblur_free_panels()
{
    source_panel_release_both(picblur_panels);
    source_panel_free_previews(picblur_previews);
    for (picture &p : picblur_name_line)
        gfx_picture_release(&p);
}

void picblur_panel_preview(uint8_t, gui_rec_callback *)
{
    source_panel_refresh(picblur_previews, preview);
}

void picblur_panel_init_name()
{
    name_picture.pic = &picblur_name_line[gui_side == 1 ? 1 : 0];
}

void picblur_panel_step(int32_t index)
{
    if (index != 0 && index != 1)
        return;
    // The block's choice may come from a line or a load: only a real entry
    // is a place to search from, else the search starts at an end.
    const bool valid = block.pic >= 0 && block.pic < picblur_entry_count;
    const int32_t from = valid ? block.pic : (index == 1 ? -1 : picblur_entry_count);
    const int32_t next = bank_neighbour(from, index == 1 ? 1 : -1);
    if (next >= 0)
        picblur_select(block, next);
}

void picblur_panel_wheel(gui_rec_picture *)
{
    const int32_t x = gui_event.x, y = gui_event.y, w = gui_event.wheel;
    if (x < 0 || x >= source_panel_preview_width || y < 0 || y >= source_panel_preview_height || w == 0)
        return;
    // Each step starts from the picture the previous one chose; at the
    // bank's end the rest change nothing.
    for (int32_t n = w < 0 ? -w : w; n > 0; n--)
        picblur_panel_step(w < 0 ? 0 : 1);
}

void picblur_panel_name(gui_rec_picture *record)
{
    picture *pic = record ? record->pic : nullptr;
    if (!pic || !pic->pixels || pic->kind != gfx_kind_8bit)
        return;
    std::memset(pic->pixels, 0, (size_t)pic->width * (size_t)pic->height);
    record->repaint = gui_repaint_count;
    const bool known = block.pic >= 0 && block.pic < picblur_entry_count;
    const picblur_entry *e = known ? &picblur_entries[block.pic] : nullptr;
    if (!e || (e->browse && !e->pic.pixels))
        gui_picture_printf(pic, 255, 3, 2, "no image");
    else
        gui_picture_printf(pic, 255, 3, 1, "%.*s", (int)strnlen(e->path, sizeof e->path), e->path);   // text, never a format
}
