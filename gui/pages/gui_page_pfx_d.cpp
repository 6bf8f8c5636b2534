// Panel D of the posteffect pages: the geometric painter, the jscode stage
// and the mask pass.
//
// Threads: the engine thread.
#include "gui/gui_fader.h"
#include "gui/gui_knob.h"
#include "gui/gui_number.h"
#include "gui/pages/gui_page_pfx.h"
#include "gui/pages/gui_page_pfx_panels.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_resources.h"

namespace {

// Passed as the help argument by many controls of this panel; the others give a string of their
// own or an empty one.
constexpr const char *help = "^HELP^";

// A switch whose lamp sits after a grey word.
void word_toggle(gui_pfx_rows &b, int32_t x, int32_t y, const char *word, uint8_t *value)
{
    // The labels are put together at run time and so go through b.text; a pointer taken from w
    // itself would dangle once this function returns. For the word cls the off label is
    // #02#cls~166~#00#~160~~161~ and the on label is #02#cls~166~#01#~162~~163~.
    std::string w = std::string("#02#") + word;
    gui_pfx_toggle(b, x, y, value, b.text(w + "~166~#00#~160~~161~"), "", b.text(w + "~166~#01#~162~~163~"), "");
}

}  // namespace

// Adds three columns of controls to b, all for b.set: the painter from column 1, the script stage
// from column 17 and the masks from column 33. Runs of similar controls come from small local
// tables; these may end with the function, since the loops hand on the pointers they hold and not
// the addresses of the table lines.
void gui_pfx_panel_d(gui_pfx_rows &b)
{
    posteffect_set *s = b.set;
    // GEOMETRIC
    gui_pfx_stage_switch(b, 1, 1, "GEOMETRIC", &s->gpf_on, help, help);
    gui_pfx_cycle(b, 1, 3, &s->gpf_shader,
                  {{"line", help}, {"tria", help}, {"rect", help}, {"disc", help}, {"walk", help}});
    word_toggle(b, 10, 3, "fl", &s->gpf_fill);
    word_toggle(b, 1, 5, "cls", &s->gpf_clear);
    gui_pfx_number_fmt(b, 8, 5, "%02d~169~~170~#02#wid", 2, &s->gpf_line_wid, 1, 99, help);
    b.add(gui_pfx_kind_knob, 1, 7, gui_rec_knob{"", 1, 5000, &s->gpf_steps, -1, help, 0, {}});
    gui_pfx_number_fmt(b, 1, 10, "%04d~169~~170~#0e#STEPS", 4, &s->gpf_steps, 0, 5000, "E2XX");
    // Row 25 is left out of the table because the dist inv switch below takes it, between dist
    // fade at 24 and col min at 26. The array size is fixed at 10, so a removed line without a
    // smaller size would leave a null label and value for the loop.
    const struct {
        int32_t y;
        const char *label;
        int32_t *value;
        int32_t minimum, maximum;
    } numbers[10] = {
        {12, "~169~~170~#0e#walk step", &s->gpf_walk_steps, 1, 500},
        {14, "~169~~170~#0e#alfa", &s->gpf_alfa, 0, 255},
        {16, "~169~~170~#0e#start", &s->gpf_pixel_start_dist, 0, 999},
        {17, "~169~~170~#0e#dist end", &s->gpf_pixel_dist, 0, 999},
        {18, "~169~~170~#0e#similiar", &s->gpf_pixel_similiar, 1, 128},
        {20, "~169~~170~#0e#ang start", &s->gpf_angle_start, 0, 359},
        {21, "~169~~170~#0e#ang rand", &s->gpf_angle_start_rand, 1, 359},
        {22, "~169~~170~#0e#arc len", &s->gpf_arc_length, 0, 359},
        {24, "~169~~170~#0e#dist fade", &s->gpf_dist_fade, 0, 255},
        {26, "~169~~170~#0e#col min", &s->gpf_col_min, 0, 255},
    };
    for (const auto &n : numbers)
        gui_pfx_number(b, 1, n.y, n.label, n.value, n.minimum, n.maximum, help);
    word_toggle(b, 1, 25, "dist inv", &s->gpf_dist_inv);
    // Shown in hexadecimal, where the upper limit 65535 is ffff and just fits the four digits; 255
    // shows as 00ff.
    gui_pfx_number_fmt(b, 1, 28, "%04x~169~~170~#0e#seed", 4, &s->gpf_seed, 0, 65535, help);
    gui_pfx_cycle(b, 5, 29, &s->gpf_seed_mode, {{"none", help}, {"1st#0a#~183~", help}, {"loop", help}});
    // JSCODE
    gui_pfx_stage_states(b, 17, 1, "JSCODE", gui_page_pfx_get_jscode, gui_page_pfx_set_jscode, help, help);
    b.add(gui_pfx_kind_number_fn, 17, 3,
          gui_rec_number_fn{"#02#~169~slot", 0, 25, gui_page_pfx_get_jscode_slot, gui_page_pfx_set_jscode_slot, -1,
                            help});
    // The sliders and buttons are separately named fields, so these arrays give the loop an index
    // to reach them by.
    int32_t *sliders[3] = {&s->jscode_slider1, &s->jscode_slider2, &s->jscode_slider3};
    uint8_t *buttons[3] = {&s->jscode_button1, &s->jscode_button2, &s->jscode_button3};
    // For i = 0, 1, 2 the faders s1 to s3 land on columns 17, 20 and 23, each 2 cells wide with
    // one free column after it, and the switches b1 to b3 land in column 26 on rows 5, 7 and 9.
    for (int32_t i = 0; i < 3; i++) {
        gui_pfx_fader(b, 17 + 3 * i, 5, b.text("#02#s" + std::to_string(i + 1)), gui_fader_vertical, 2, 4,
                      sliders[i], 0, 1024, "");
        word_toggle(b, 26, 5 + 2 * i, b.text("b" + std::to_string(i + 1)), buttons[i]);
    }
    gui_pfx_number(b, 17, 11, "~169~#02#v1", &s->jscode_value1, 0, 999, "^DESC^");
    gui_pfx_number(b, 24, 11, "~169~#02#v2", &s->jscode_value2, 0, 999, "^DESC^");
    gui_pfx_frame_pad(b, 17, 13, &s->jscode_mouse_x, &s->jscode_mouse_y, "^DESC^");
    // MASK
    gui_pfx_stage_switch(b, 33, 1, "MASK", &s->mask, help, help);
    // A callback receives nothing but the picture record, so each mask needs its own click and
    // update pair, and both have to belong to the same mask as the index on that line.
    const struct {
        int32_t y;
        void (*click)(gui_rec_picture *);
        void (*update)(gui_rec_picture *);
        const char *label;
        int32_t *index, *length;
        uint8_t *gen;
    } masks[2] = {
        {3, gui_page_pfx_mask1_click, gui_page_pfx_mask1_update, "#02#~169~1st", &s->mask1, &s->mask1_len,
         &s->mask1_len_gen},
        {7, gui_page_pfx_mask2_click, gui_page_pfx_mask2_update, "#02#~169~2nd", &s->mask2, &s->mask2_len,
         &s->mask2_len_gen},
    };
    // Each mask takes three rows from m.y: 3 to 5 for the first and 7 to 9 for the second, which
    // leaves row 11 free for the crossfade. Both index numbers are limited by the same
    // posteffects_mask_count, so the two masks choose from one list.
    for (const auto &m : masks) {
        gui_pfx_thumbnail(b, 33, m.y, help, m.click, m.update);
        gui_pfx_fit(&gui_pfx_number(b, 38, m.y, m.label, m.index, 0, 0, help)->maximum, gui_fit_list_last,
                    &posteffects_mask_count);
        gui_pfx_number(b, 38, m.y + 1, "#02#~169~len", m.length, 0, 999, help);
        gui_pfx_selector(b, 38, m.y + 2, m.gen, help);
    }
    gui_pfx_level_group(b, 33, 11, &s->mask_xfade_level, 0, 255, help, "#02#~169~xfade");
    gui_pfx_selector(b, 37, 13, &s->mask_xfade_gen, help);
    gui_pfx_fader(b, 37, 17, "INT ", gui_fader_horizontal, 8, 1, &s->mask_intensity, 0, 255, help);
    gui_pfx_selector(b, 33, 18, &s->mask_intensity_gen, help, 8, 7);
}
