// The row patterns of the posteffect panels (see gui_page_pfx_rows.h).
//
// Threads: the engine thread.
#include "gui/pages/gui_page_pfx_rows.h"

#include "gui/gui_colour.h"
#include "gui/gui_fader.h"
#include "gui/gui_knob.h"
#include "gui/gui_number.h"
#include "gui/pages/gui_generator_block.h"
#include "gui/pages/gui_page_pfx.h"
#include "gui/pages/gui_page_pfx_panels.h"
#include "posteffects/posteffects.h"
#include "sources/picture/source_panel.h"

#include <iterator>

namespace {

// Turns short calls from the panel builders into GUI records: each helper fills a record and hands
// it to the row collector with its kind and cell position. Small helpers make single widgets, and
// the larger ones combine them into groups that share one value pointer, so the widgets of a group
// edit the same field. Records hold pointers into the posteffect set, which must therefore stay in
// place while the rows are in use. Where a helper returns a record, the caller can still adjust it
// or register its range for fitting. The lamp strings here are the label endings that tell off
// from on.
constexpr const char *lamp_off = "~166~#05#~160~~161~";
constexpr const char *lamp_on = "~166~#01#~162~~163~";

}  // namespace

// The two labels and help codes go into the record as passed. Callers that compose a label
// therefore pass it through b.text first, while literals can be given directly.
gui_rec_toggle *gui_pfx_toggle(gui_pfx_rows &b, int32_t x, int32_t y, uint8_t *value, const char *off,
                               const char *help_off, const char *on, const char *help_on)
{
    return b.add(gui_pfx_kind_toggle, x, y, gui_rec_toggle{value, -1, off, help_off, on, help_on});
}

gui_rec_toggle *gui_pfx_stage_switch(gui_pfx_rows &b, int32_t x, int32_t y, const char *name, uint8_t *value,
                                     const char *help_off, const char *help_on)
{
    // This string ends with the call, so the record gets its label pointers from b.text and not
    // from here. A name of "~159~" gives "#0e#~159~~166~#05#~160~~161~" for off.
    std::string n = std::string("#0e#") + name;
    return gui_pfx_toggle(b, x, y, value, b.text(n + lamp_off), help_off, b.text(n + lamp_on), help_on);
}

gui_rec_toggle *gui_pfx_glyph_switch(gui_pfx_rows &b, int32_t x, int32_t y, uint8_t *value, const char *help_off,
                                     const char *help_on)
{
    return gui_pfx_stage_switch(b, x, y, "~159~", value, help_off, help_on);
}

gui_rec_toggle *gui_pfx_small_switch(gui_pfx_rows &b, int32_t x, int32_t y, const char *word, uint8_t *value,
                                     const char *help_off, const char *help_on)
{
    // Differs from the stage switch only in the code put before the word, #03# in place of #0e#.
    std::string w = std::string("#03#") + word;
    return gui_pfx_toggle(b, x, y, value, b.text(w + lamp_off), help_off, b.text(w + lamp_on), help_on);
}

void gui_pfx_mix_switch(gui_pfx_rows &b, int32_t x, int32_t y, uint8_t *value, const char *help_off,
                        const char *help_on)
{
    gui_pfx_toggle(b, x, y, value, "#03#mix~166~#00#~136~~137~", help_off, "#03#mix~166~#00#~138~~139~", help_on);
}

void gui_pfx_dir_switch(gui_pfx_rows &b, int32_t x, int32_t y, uint8_t *value, const char *help_off,
                        const char *help_on)
{
    gui_pfx_toggle(b, x, y, value, "#03#dir~166~#00#~24~", help_off, "#03#dir~166~#00#~25~", help_on);
}

void gui_pfx_states(gui_pfx_rows &b, int32_t x, int32_t y, std::initializer_list<gui_states_entry> entries,
                    int32_t (*getter)(), void (*setter)(int32_t))
{
    // The state is reached through the getter and setter, for values that are not a plain byte in
    // the set. The count comes from the entries themselves, so the two cannot disagree.
    b.add(gui_pfx_kind_states, x, y, gui_rec_states{(int32_t)entries.size(), -1, getter, setter, b.table(entries)});
}

void gui_pfx_stage_states(gui_pfx_rows &b, int32_t x, int32_t y, const char *name, int32_t (*getter)(),
                          void (*setter)(int32_t), const char *help_off, const char *help_on)
{
    std::string n = std::string("#0e#") + name;
    // Off is entry 0 and on is entry 1, so the getter and setter have to use that numbering.
    gui_pfx_states(b, x, y, {{b.text(n + lamp_off), help_off}, {b.text(n + lamp_on), help_on}}, getter, setter);
}

gui_rec_knob *gui_pfx_knob_number(gui_pfx_rows &b, int32_t x, int32_t y, const char *label, int32_t *value,
                                  int32_t minimum, int32_t maximum, const char *help, int32_t number_maximum)
{
    // The knob has an empty label because the number three rows below carries it. Both point at
    // the same value, so they stay in step.
    gui_rec_knob *knob = b.add(gui_pfx_kind_knob, x, y, gui_rec_knob{"", minimum, maximum, value, -1, help, 0, {}});
    // A number_maximum of 0 means the knob's own maximum. With maximum 127 and number_maximum 255,
    // the number reaches 255 while the knob's range ends at 127.
    gui_pfx_number(b, x, y + 3, label, value, minimum, number_maximum ? number_maximum : maximum, help);
    return knob;
}

gui_rec_knob *gui_pfx_knob_group_rows(gui_pfx_rows &b, int32_t x, int32_t y, const gui_pfx_knob_group &g)
{
    gui_rec_knob *knob = gui_pfx_knob_number(b, x, y, b.text(std::string("~169~~170~#0e#") + g.name), g.value,
                                             g.minimum, g.maximum, g.help, g.number_maximum);
    // The switch and the generator selector are optional: a null pointer leaves the row out, and
    // the other positions do not shift.
    if (g.on)
        gui_pfx_glyph_switch(b, x + 3, y, g.on, g.help_off, g.help_on);
    if (g.gen)
        gui_pfx_selector(b, x + 8, y, g.gen, g.gen_help);
    return knob;
}

gui_rec_number *gui_pfx_level_group(gui_pfx_rows &b, int32_t x, int32_t y, int32_t *value, int32_t minimum,
                                    int32_t maximum, const char *help, const char *label)
{
    // The fader is 4 high, which puts the number at y + 4 directly under it. Only the number is
    // returned, so a caller cannot adjust the fader's range through the result.
    gui_pfx_fader(b, x, y, "", gui_fader_vertical, 3, 4, value, minimum, maximum, help);
    return gui_pfx_number(b, x, y + 4, label, value, minimum, maximum, help);
}

void gui_pfx_key_fader(gui_pfx_rows &b, int32_t x, int32_t y, int32_t *value, const char *help)
{
    gui_pfx_fader(b, x, y, "#02#k", gui_fader_vertical, 1, 2, value, 0, 127, help);
}

void gui_pfx_fader_cycle(gui_pfx_rows &b, int32_t x, int32_t y, uint8_t *value,
                         std::initializer_list<gui_cycle_entry> extra)
{
    // These ten keep positions 0 to 9 in each list built here, and the extra entries follow from
    // 10. Inserting one in the middle would shift the meaning of later positions.
    std::vector<gui_cycle_entry> all = {{"CRS", "EFcr"}, {"LUM", "EFlm"}, {"LSH", "EFls"}, {"COL", "EFcl"},
                                        {"ADD", "EFad"}, {"ADS", "EFas"}, {"DIF", "EFdf"}, {"OFF", "EFof"},
                                        {"LMC", "EFlc"}, {"LCI", "EFci"}};
    all.insert(all.end(), extra.begin(), extra.end());
    // The size is taken before the vector is moved into the table, after which it could no longer
    // be relied on.
    int32_t n = (int32_t)all.size();
    b.add(gui_pfx_kind_cycle, x, y, gui_rec_cycle{n, value, -1, b.table(std::move(all))});
}

void gui_pfx_selector(gui_pfx_rows &b, int32_t x, int32_t y, uint8_t *gen, const char *help, int32_t code_a,
                      int32_t code_b)
{
    // A negative code stands for the collector's own generator, chosen separately for each side,
    // while 0 counts as a real code. Codes 3 and -1 give 3 and b.gen_b.
    int32_t a = code_a < 0 ? b.gen_a : code_a, c = code_b < 0 ? b.gen_b : code_b;
    b.add(gui_pfx_kind_modsrc, x, y, gui_rec_modsrc{a, c, gen, help, 0, 0, -1, -1});
}

gui_rec_picture *gui_pfx_thumbnail(gui_pfx_rows &b, int32_t x, int32_t y, const char *help,
                                   void (*click)(gui_rec_picture *), void (*update)(gui_rec_picture *))
{
    // The record starts with no picture, so the update callback or the caller has to supply one.
    // The list thumbnails do it in thumbnail_update, which sets pic on each call.
    return b.add(gui_pfx_kind_picture, x, y, gui_rec_picture{nullptr, help, click, update, 0});
}

gui_rec_fader *gui_pfx_fader(gui_pfx_rows &b, int32_t x, int32_t y, const char *label, uint8_t mode, uint8_t width,
                             uint8_t height, int32_t *value, int32_t minimum, int32_t maximum, const char *help)
{
    // The common fields come from the source panel's helper, which takes the sizes before the
    // range and the value last. The -1 set below lies outside a range that starts at 0, so no such
    // value matches it.
    gui_rec_fader f = source_panel_fader(label, width, height, minimum, maximum, value);
    f.mode = mode;
    f.last_shown = -1;
    f.help = help;
    return b.add(gui_pfx_kind_fader, x, y, f);
}

gui_rec_number *gui_pfx_number(gui_pfx_rows &b, int32_t x, int32_t y, const char *label, int32_t *value,
                               int32_t minimum, int32_t maximum, const char *help)
{
    return b.add(gui_pfx_kind_number, x, y, gui_rec_number{label, minimum, maximum, value, -1, help, -1});
}

gui_rec_number_fmt *gui_pfx_number_fmt(gui_pfx_rows &b, int32_t x, int32_t y, const char *format, int32_t digits,
                                       int32_t *value, int32_t minimum, int32_t maximum, const char *help)
{
    // The digit count is passed apart from the format and has to agree with it, as "%04d" does
    // with 4 in the frame numbers.
    return b.add(gui_pfx_kind_number_fmt, x, y, gui_rec_number_fmt{format, minimum, maximum, digits, value, -1, help, -1});
}

void gui_pfx_text(gui_pfx_rows &b, int32_t x, int32_t y, const char *text)
{
    b.add(gui_pfx_kind_text, x, y, gui_rec_text{text});
}

void gui_pfx_cycle(gui_pfx_rows &b, int32_t x, int32_t y, uint8_t *value, std::initializer_list<gui_cycle_entry> entries)
{
    // Holds just the entries given, without the ten that gui_pfx_fader_cycle puts first.
    b.add(gui_pfx_kind_cycle, x, y, gui_rec_cycle{(int32_t)entries.size(), value, -1, b.table(entries)});
}

void gui_pfx_options(gui_pfx_rows &b, int32_t x, int32_t y, int32_t (*getter)(), void (*setter)(int32_t),
                     std::initializer_list<gui_options_entry> entries)
{
    b.add(gui_pfx_kind_options,
          x, y, gui_rec_options{0, (int32_t)entries.size(), -1, getter, setter, 0x70, 0x00, b.table(entries)});
}

void gui_pfx_button(gui_pfx_rows &b, int32_t x, int32_t y, const char *label, void (*callback)(), const char *help)
{
    b.add(gui_pfx_kind_button, x, y, gui_rec_button{label, callback, help});
}

void gui_pfx_buttonrow(gui_pfx_rows &b, int32_t x, int32_t y, void (*callback)(int32_t),
                       std::initializer_list<gui_buttonrow_entry> entries)
{
    b.add(gui_pfx_kind_buttonrow, x, y, gui_rec_buttonrow{(int32_t)entries.size(), callback, b.table(entries)});
}

gui_rec_xypad *gui_pfx_pad(gui_pfx_rows &b, int32_t x, int32_t y, int32_t size_x, int32_t size_y, int32_t *px,
                           int32_t *py, gui_pad_point range, const char *help, void (*paint)(gui_rec_xypad *))
{
    // Value-initialised, so the fields not set below start at zero or null. The paint callback may
    // be null, as it is for the frame pad.
    gui_rec_xypad p{};
    p.width = size_x;
    p.height = size_y;
    p.x_min = range.x_min;
    p.x_max = range.x_max;
    p.y_min = range.y_min;
    p.y_max = range.y_max;
    p.x = px;
    p.y = py;
    p.last_x = p.last_y = -1;
    p.help = help;
    p.paint = paint;
    return b.add(gui_pfx_kind_xypad, x, y, p);
}

void gui_pfx_frame_numbers(gui_pfx_rows &b, int32_t x, int32_t y, int32_t *px, int32_t *py, const char *x_help,
                           const char *y_help)
{
    // 639 and 479 are only starting maxima, the last column and row of a 640 x 480 frame. The fit
    // call is given the address inside the stored record, so the record must not move afterwards.
    gui_pfx_fit(&gui_pfx_number_fmt(b, x, y, "%04d#02#~169~x", 4, px, 0, 639, x_help)->maximum, gui_fit_width_last);
    gui_pfx_fit(&gui_pfx_number_fmt(b, x, y + 1, "%04d#02#~169~y", 4, py, 0, 479, y_help)->maximum,
                gui_fit_height_last);
}

void gui_pfx_frame_pad(gui_pfx_rows &b, int32_t x, int32_t y, int32_t *px, int32_t *py, const char *help)
{
    gui_rec_xypad *pad = gui_pfx_pad(b, x, y, 33, 25, px, py, {0, 639, 0, 479}, help, nullptr);
    // Pad and numbers keep separate ranges over the same two values, so both have to be fitted, or
    // one could reach points that the other cannot.
    gui_pfx_fit(&pad->x_max, gui_fit_width_last);
    gui_pfx_fit(&pad->y_max, gui_fit_height_last);
    gui_pfx_frame_numbers(b, x + 5, y, px, py, "EPOX", "EPOY");
}

void gui_pfx_colour(gui_pfx_rows &b, int32_t x, int32_t y, int32_t *red, int32_t *green, int32_t *blue,
                    const char *help)
{
    gui_rec_colour c{};
    c.red = red;
    c.green = green;
    c.blue = blue;
    // The three channels are separate fields of the set, and -1 stands for no colour shown yet.
    c.last_colour = -1;
    c.help = help;
    b.add(gui_pfx_kind_colour, x, y, c);
}

void gui_pfx_shared_rows(gui_pfx_rows &b)
{
    // Each value here is bound to the collector's set, so b.set has to be filled in before this
    // runs.
    posteffect_set *s = b.set;
    gui_pfx_toggle(b, 41, 47, &s->plusfx, "+#0e#~159~~166~#05#~160~~161~", "EFX-", "+#0e#~159~~166~#01#~162~~163~",
                   "EFX+");
    gui_pfx_states(b, 41, 48,
                   {{"#09#~175~p~159~1~134~", "EFXa"},
                    {"#09#~175~p~159~2~134~", "EFXb"},
                    {"#09#~175~p~159~3~134~", "EFXc"},
                    {"#09#~175~mpe~134~", "EFXd"}},
                   gui_page_pfx_get_plusfx_pos, gui_page_pfx_set_plusfx_pos);
    gui_pfx_toggle(b, 41, 50, &s->allfx, "p#0e#~159~~166~#05#~160~~161~", "EFX0", "p#0e#~159~~166~#01#~162~~163~",
                   "EFX1");
    // The pipeline page puts its own button with the same label and callback at this cell, so a
    // move here needs the same move there.
    gui_pfx_button(b, 41, 52, "#09#~175~RST~134~", gui_page_pfx_reset, "ERST");
}

void gui_pfx_generator_blocks(gui_pfx_rows &b, int32_t first)
{
    for (int32_t i = 0; i < 2; i++) {
        // Generators are numbered from 1 but stored from 0: a first of 3 binds gen[2] and gen[3],
        // with 3 and 4 in their labels. The left block starts at column 1 and the right one at 21.
        const int32_t n = first + i;
        // The block comes from the collector because its layout rows are used after this loop
        // ends, when a local block would be gone.
        gui_generator_block *block = b.own<gui_generator_block>();
        gui_generator_block_bind(block, &b.set->gen[n - 1], b.text("#0e#GN~" + std::to_string(n) + "~~241~"));
        gui_layout_entry rows[gui_generator_block_rows];
        gui_generator_block_layout(block, i ? 21 : 1, 47, rows);
        // The local array lasts for one pass only, so its entries are copied to the end of the
        // collector's rows.
        b.rows.insert(b.rows.end(), std::begin(rows), std::end(rows));
    }
}
