// The typer panel (one, no instance copies): the two text lines, the place
// of the text, its size and centring. Editing a line or the size renders
// the text picture the source shows.
#include "sources/picture/rotozoom_typer_panels.h"
#include "sources/picture/typer.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/log.h"
#include "core/pack.h"
#include "gfxlib/gfx_ttf.h"
#include "gui/gui_number.h"
#include "gui/gui_textentry.h"

#include <string>

gui_panel typer_panels[1];

namespace {

typer_params &block = typer_default_params();

gui_rec_textentry line_entry(char *text)
{
    gui_rec_textentry r{};
    r.label = "";
    r.text = text;
    r.field_width = typer_line_max;
    r.maximum_length = typer_line_max;
    r.done = typer_panel_render_text;
    r.help = "^HELP^";
    return r;
}
gui_rec_textentry line_entries[2] = {line_entry(typer_line1), line_entry(typer_line2)};
// Its range follows the frame size when the panel is built.
gui_rec_xypad place_pad = [] {
    gui_rec_xypad r = source_panel_pad(64, 0, 0, 0, 0, 0, 0, &block.pos_x, &block.pos_y, nullptr);
    r.height = 48;
    return r;
}();
gui_rec_number_fn size_number = {"~169~size", 8, 512, typer_panel_get_size, typer_panel_set_size, -1, ""};
gui_rec_toggle centre_toggle = {&block.centred, -1, "center~166~~160~~161~", "^HELP^", "center~166~~162~~163~",
                                "^HELP^"};

const gui_layout_entry layout[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_textentry, 1, 1, 0, &line_entries[0]},
    {widget_textentry, 1, 2, 0, &line_entries[1]},
    {widget_pad, 1, 4, 0, &place_pad},
    {widget_number_fn, 10, 4, 0, &size_number},
    {widget_toggle, 10, 5, 0, &centre_toggle},
    {widget_end, 0, 0, 0, nullptr},
};

// "fonts\" and the typer_font key, or the default font. The key comes from
// the configuration, so a name leaving the data folder is refused: empty.
std::string font_name()
{
    const char *key = config_value("typer_font");
    if (!*key)
        return "fonts\\default.ttf";
    std::string name = std::string("fonts\\") + key;
    if (!pack_name_is_safe(name.c_str())) {
        engine_log("typer: font %s refused, it leaves the data folder", name.c_str());
        return "";
    }
    return name;
}

}  // namespace

void typer_panel()
{
    source_panel_build(typer_panels[0], "TYPER", layout, false);
    place_pad.x_max = x_res - 1;
    place_pad.y_max = y_res - 1;
    place_pad.x_reset = x_res >> 1;
    place_pad.y_reset = y_res >> 1;
}

// Line 2 continues line 1 directly; every '|' starts a new line.
void typer_panel_render_text()
{
    std::string text = std::string(typer_line1) + typer_line2;
    for (char &c : text)
        if (c == '|')
            c = '\n';
    const std::string font = font_name();
    if (font.empty())
        return;
    gfx_picture_release(&typer_text_picture);
    gfx_ttf_text(text.c_str(), 0, -1, font.c_str(), block.font_size, 1.0f, 1.3f, &typer_text_picture, 0, 0, 0);
}

int32_t typer_panel_get_size()
{
    return block.font_size;
}

void typer_panel_set_size(int32_t v)
{
    block.font_size = v;
    typer_panel_render_text();
}
