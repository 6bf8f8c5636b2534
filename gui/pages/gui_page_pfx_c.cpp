// Panel C of the posteffect pages: median, CRT raster, sharpen, the RGB
// split with its three channels, noise, the gradient map, the vector
// gradient, the gradient shade, zoom out, overlay, push and pop and the
// block swap.
//
// Threads: the engine thread.
#include "gui/gui_fader.h"
#include "gui/pages/gui_page_pfx.h"
#include "gui/pages/gui_page_pfx_panels.h"
#include "mixer/fader_maps.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_resources.h"

namespace {

// One channel of the RGB split: its offset pad, wrap switch, numbers and
// generator selector.
struct split_channel {
    const char *name;
    // Addresses of fields in the set, shared by the pad and the two numbers, so that they edit one
    // position.
    int32_t *x, *y;
    // Both are uint8_t pointers, so swapping them in an initialiser compiles without complaint and
    // crosses the wrap switch with the selector. One selector serves x and y together.
    uint8_t *wrap, *gen;
    const char *pad_help, *x_help, *y_help, *gen_help;
};

// Lays one channel out downwards from row. The pad is 33 pixels high, one more than four rows of
// 8, so it reaches into a fifth row; that is why the callers step by five rows (17, 22, 27). The
// channel struct is only read during the call, so a temporary will do.
void split_rows(gui_pfx_rows &b, int32_t row, const split_channel &c)
{
    gui_pfx_text(b, 14, row, c.name);
    // An odd size gives the pad a true middle: pixel 16 of 0 to 32, with 16 on each side for the
    // values around zero. One pixel is worth 192 / 32 = 6 units, and the numbers beside it reach
    // the values in between.
    gui_pfx_pad(b, 1, row, 33, 33, c.x, c.y, {-96, 96, -96, 96}, c.pad_help, gui_page_pfx_pad_centre);
    // The wrap help is the same for the three channels, which is why it is written here and not
    // carried in split_channel.
    gui_pfx_toggle(b, 6, row, c.wrap, "#02#wrap~166~#05#~160~~161~", "ECSw", "#02#wrap~166~#01#~162~~163~", "ECSW");
    gui_pfx_number(b, 6, row + 1, "#02#~169~x", c.x, -96, 96, c.x_help);
    gui_pfx_number(b, 6, row + 2, "#02#~169~y", c.y, -96, 96, c.y_help);
    gui_pfx_selector(b, 6, row + 3, c.gen, c.gen_help, 56, 12);
}

// The 33 x 33 position pad of a stage that moves its picture about, with
// its numbers and selector.
void position_rows(gui_pfx_rows &b, int32_t x, int32_t y, int32_t *px, int32_t *py, uint8_t *gen,
                   const char *help, const char *x_help, const char *y_help, const char *gen_help)
{
    // One pixel is worth 1920 / 32 = 60 units here, so the pad places the picture roughly and the
    // numbers set it exactly. The limits have to stay equal in the pad and in both numbers, as
    // they edit the same fields.
    gui_pfx_pad(b, x, y, 33, 33, px, py, {-960, 960, -960, 960}, help, gui_page_pfx_pad_centre);
    gui_pfx_text(b, x + 5, y, "#02#pos");
    // With %04d the sign counts towards the width, so the whole range fills exactly four
    // characters: -960 stays -960, -5 shows as -005 and 960 as 0960. A range reaching -1000 would
    // need a fifth.
    gui_pfx_number_fmt(b, x + 5, y + 1, "%04d#02#~169~x", 4, px, -960, 960, x_help);
    gui_pfx_number_fmt(b, x + 5, y + 2, "%04d#02#~169~y", 4, py, -960, 960, y_help);
    gui_pfx_selector(b, x + 5, y + 3, gen, gen_help, 56, 12);
}

// Seven channel choices, then the same seven in the same order with an i suffix, so an entry and
// its i form lie 7 apart: R is entry 0 and Ri is entry 7. The help strings skip EPPb and EPPg
// because the pop switches for b and g use those. An initialiser left out would leave a zeroed
// entry at the end instead of failing to compile.
constexpr gui_cycle_entry pop_labels[14] = {
    {"#0a#~183~#00#R#0a#~183~~182~", "EPP3"}, {"#0a#~183~#00#G#0a#~183~~182~", "EPP4"},
    {"#0a#~183~#00#B#0a#~183~~182~", "EPP5"}, {"RG#0a#~183~~182~", "EPP6"},
    {"GB#0a#~183~~182~", "EPP7"},             {"RB#0a#~183~~182~", "EPP8"},
    {"RGB#0a#~182~", "EPP9"},                 {"#0a#~183~#00#Ri#0a#~182~", "EPPa"},
    {"#0a#~183~#00#Gi#0a#~182~", "EPPc"},     {"#0a#~183~#00#Bi#0a#~182~", "EPPd"},
    {"RGi#0a#~182~", "EPPe"},                 {"GBi#0a#~182~", "EPPf"},
    {"RBi#0a#~182~", "EPPh"},                 {"RGBi", "EPPi"},
};

}  // namespace

// Adds the controls of this panel to b, column by column, with pointers into b.set, so the set has
// to outlive the rows. Limits that depend on the frame size or on a list length are registered
// with gui_pfx_fit right after their control is added, because only then does the record they
// belong to exist. The start rows match the separators in gui_page_pfx_panel_c_paint, for example
// {5, 9, 11, 31} on the left for the groups at 6, 10, 12 and 32.
void gui_pfx_panel_c(gui_pfx_rows &b)
{
    posteffect_set *s = b.set;
    gui_pfx_knob_group_rows(b, 1, 1,
                            {"MEDIAN", &s->median_level, 0, 127, "EMIV", &s->median, "EMI0", "EMI1",
                             &s->median_level_gen, "EMIG"});
    gui_pfx_cycle(b, 5, 2, &s->median_type, {{"#0a##00#HOR#0a#", "EMIa"}, {"#0a##00#VER#0a#", "EMIb"}});
    gui_pfx_stage_switch(b, 1, 6, "CRT RASTER", &s->crt, "ECR0", "ECR1");
    gui_pfx_cycle(b, 1, 8, &s->crt_type, {{"#00#V~1~", "ECRa"}, {"#00#V~2~", "ECRb"}, {"#00#V~3~", "ECRc"}});
    gui_pfx_number(b, 8, 8, "~169~~170~#0e#sz", &s->crt_size, 1, 255, "^HELP^");
    gui_pfx_stage_switch(b, 1, 10, "SHARPEN", &s->sharpen, "ESP0", "ESP1");
    // RGB SPLIT
    gui_pfx_knob_group_rows(b, 1, 12,
                            {"RGB SPLIT", &s->rgb_split_level, 0, 127, "ECSV", &s->rgb_split, "ECS0", "ECS1",
                             &s->rgb_split_level_gen, "ECSG"});
    gui_pfx_cycle(b, 5, 13, &s->rgb_split_level_type,
                  {{"#0a#~183~#00#INT#0a#~182~", "ECSa"},
                   {"#0a#~183~#00#ROT#0a#~182~", "ECSb"},
                   {"#0a##00#I+ROT#0a#", "ECSc"}});
    // The three calls differ only in start row, channel fields and help strings, so a change to
    // the layout of a channel belongs in split_rows.
    split_rows(b, 17, {"#47#r", &s->rgb_split_rx, &s->rgb_split_ry, &s->rgb_split_r_wrap, &s->rgb_split_r_gen, "ECSP",
                       "ECSX", "ECSY", "ECS!"});
    split_rows(b, 22, {"#57#g", &s->rgb_split_gx, &s->rgb_split_gy, &s->rgb_split_g_wrap, &s->rgb_split_g_gen, "ECSp",
                       "ECSx", "ECSy", "ECS@"});
    split_rows(b, 27, {"#60#b", &s->rgb_split_bx, &s->rgb_split_by, &s->rgb_split_b_wrap, &s->rgb_split_b_gen, "ECSO",
                       "ECSC", "ECSU", "ECS#"});
    // One reset button stands beside each x and y number. The row offsets 0, 1, 5, 6, 10, 11 from
    // row 18 give rows 18, 19, 23, 24, 28 and 29, which are row + 1 and row + 2 of the three
    // channels. If a channel moves in split_rows, these offsets have to follow. The six buttons
    // share one callback.
    gui_pfx_buttonrow(b, 11, 18, gui_page_pfx_rgb_split_reset,
                      {{0, 0, "#09#~165~~135~r~134~", "ECS4"},
                       {0, 1, "#09#~165~~135~r~134~", "ECS5"},
                       {0, 5, "#09#~165~~135~r~134~", "ECS6"},
                       {0, 6, "#09#~165~~135~r~134~", "ECS7"},
                       {0, 10, "#09#~165~~135~r~134~", "ECS8"},
                       {0, 11, "#09#~165~~135~r~134~", "ECS9"}});
    // NOISE
    gui_pfx_stage_switch(b, 1, 32, "NOISE", &s->noise, "ENS0", "ENS1");
    gui_pfx_text(b, 10, 32, "#02#dly~199~~184~");
    gui_pfx_text(b, 14, 33, "#02#~198~");
    // The label is empty because the two texts above serve as the caption; the three have to move
    // together.
    gui_pfx_number(b, 12, 34, "", &s->noise_delay, 0, 255, "ENSL");
    gui_pfx_cycle(b, 1, 34, &s->noise_type, {{"rgb", "ENSa"}, {"b&w", "ENSb"}});
    gui_pfx_level_group(b, 1, 36, &s->noise_level, 0, 255, "ENSV");
    gui_pfx_fader_cycle(b, 5, 36, &s->noise_fader);
    gui_pfx_dir_switch(b, 5, 37, &s->noise_level_dir, "ENSD", "ENSd");
    gui_pfx_selector(b, 5, 38, &s->noise_level_gen, "ENSG", 1, 2);
    gui_pfx_key_fader(b, 13, 36, &s->noise_level_key, "ENSK");
    gui_pfx_knob_number(b, 1, 42, "#02#~169~grain size", &s->noise_grain, 0, 640, "ENSS");
    gui_pfx_selector(b, 5, 43, &s->noise_grain_gen, "ENSg");
    // GRAD MAP
    gui_pfx_stage_switch(b, 17, 1, "GRAD MAP", &s->grad_map, "EGP0", "EGP1");
    gui_pfx_thumbnail(b, 17, 3, "EGPP", gui_page_pfx_grad_map_click, gui_page_pfx_grad_map_update);
    // The map list's length is not known here, so the number is added with a maximum of 0 and
    // gui_pfx_fit gets the address of that maximum together with the address of the count. Passing
    // the count by address lets the limit follow the list instead of freezing at build time. The
    // address points into the record, so the record must not move.
    gui_pfx_fit(&gui_pfx_number(b, 22, 3, "#02#~169~map", &s->grad_map_pic, 0, 0, "EGPM")->maximum, gui_fit_list_last,
                &mixer_fader_map_count);
    gui_pfx_toggle(b, 22, 4, &s->grad_map_inv, "#02#inv~166~#05#~160~~161~", "EGPi", "#02#inv~166~#01#~162~~163~",
                   "EGPI");
    gui_pfx_level_group(b, 17, 7, &s->grad_map_level, 0, 255, "EGPV");
    gui_pfx_fader_cycle(b, 21, 7, &s->grad_map_fader);
    gui_pfx_dir_switch(b, 21, 8, &s->grad_map_level_dir, "EGPD", "EGPd");
    gui_pfx_selector(b, 21, 9, &s->grad_map_level_gen, "EGPG");
    gui_pfx_key_fader(b, 29, 7, &s->grad_map_level_key, "EGPK");
    // VECTOR GRAD
    gui_pfx_stage_switch(b, 17, 13, "VECTOR GRAD", &s->grad_vect, "EVG0", "EVG1");
    gui_pfx_cycle(b, 22, 15, &s->grad_vect_type,
                  {{"RAD", "EVGa"}, {"LIN", "EVGb"}, {"REF", "EVGc"}, {"ANG", "EVGd"}, {"SIN", "EVGe"}, {"LN~2~", "EVGf"}});
    gui_rec_xypad2 pad2{};
    // 32 by 24 keeps the shape of a 640 by 480 frame: 640 / 32 and 480 / 24 both give 20 frame
    // pixels for one pad pixel, so directions between the two points are not skewed.
    pad2.width = 32;
    pad2.height = 24;
    // Maxima are last coordinates, not sizes: 639 and 479 belong to a 640 by 480 frame. They are
    // starting values, and the loop below registers them to be fitted to the frame.
    pad2.range_a = pad2.range_b = {0, 639, 0, 479};
    pad2.a_x = &s->grad_vect_pos1_x;
    pad2.a_y = &s->grad_vect_pos1_y;
    pad2.b_x = &s->grad_vect_pos2_x;
    pad2.b_y = &s->grad_vect_pos2_y;
    // -1 lies outside both ranges, so no valid position can equal these starting values.
    pad2.last_a_x = pad2.last_a_y = pad2.last_b_x = pad2.last_b_y = -1;
    pad2.help = "EVGP";
    // The fits need addresses inside the record that add returns. Addresses inside pad2 would
    // dangle once this function ends.
    gui_rec_xypad2 *points = b.add(gui_pfx_kind_xypad2, 17, 15, pad2);
    for (gui_pad_point *r : {&points->range_a, &points->range_b}) {
        gui_pfx_fit(&r->x_max, gui_fit_width_last);
        gui_pfx_fit(&r->y_max, gui_fit_height_last);
    }
    // The across flag picks both the starting maximum and the fit rule: x1 and x2 get 639 with the
    // width rule, y1 and y2 get 479 with the height rule. It has to agree with the axis of the
    // value, or a y could run up to the frame width.
    const struct {
        int32_t x, y;
        const char *format;
        int32_t *value;
        bool across;
        const char *help;
    } vector_numbers[4] = {{22, 18, "%04d#02#~169~x1", &s->grad_vect_pos1_x, true, "EVGX"},
                           {30, 18, "%04d#02#~169~y1", &s->grad_vect_pos1_y, false, "EVGY"},
                           {22, 19, "%04d#02#~169~x2", &s->grad_vect_pos2_x, true, "EVGx"},
                           {30, 19, "%04d#02#~169~y2", &s->grad_vect_pos2_y, false, "EVGy"}};
    for (const auto &n : vector_numbers)
        gui_pfx_fit(&gui_pfx_number_fmt(b, n.x, n.y, n.format, 4, n.value, 0, n.across ? 639 : 479, n.help)->maximum,
                    n.across ? gui_fit_width_last : gui_fit_height_last);
    // Each selector sits on the row of its point, 18 for the first and 19 for the second, and
    // moves x and y of that point together. Column 38 lies past the divider at x + 256, which is
    // column 32; the paint uses a wider dash step there, from y + 139 to y + 163, and that stretch
    // has to follow if these rows move.
    gui_pfx_selector(b, 38, 18, &s->grad_vect_pos1_gen, "EVG5", 56, 12);
    gui_pfx_selector(b, 38, 19, &s->grad_vect_pos2_gen, "EVG6", 56, 12);
    gui_pfx_button(b, 18, 19, "#09#~133~s~134~", gui_page_pfx_vgrad_swap, "EVGS");
    gui_pfx_fader(b, 25, 16, "#02#exp", gui_fader_horizontal, 4, 1, &s->grad_vect_exp, 0, 255, "EVGE");
    gui_pfx_level_group(b, 17, 21, &s->grad_vect_level, 0, 255, "EVGV");
    gui_pfx_fader_cycle(b, 21, 21, &s->grad_vect_fader);
    gui_pfx_dir_switch(b, 21, 22, &s->grad_vect_level_dir, "EVGD", "EVGo");
    gui_pfx_selector(b, 21, 23, &s->grad_vect_level_gen, "EVGG");
    gui_pfx_key_fader(b, 29, 21, &s->grad_vect_level_key, "EVGK");
    // GRADIENT SHADE
    gui_pfx_text(b, 17, 27, "#0e#GRADIENT SHADE");
    gui_pfx_number(b, 17, 29, "#02#~169~interval", &s->grad_interval, 1, 256, "EGSI");
    gui_pfx_cycle(b, 17, 30, &s->grad_interval_type,
                  {{"saw", "EGSa"}, {"trg", "EGSb"}, {"sin", "EGSc"}, {"sqr", "EGSd"}, {"rnd", "EGSe"}});
    gui_pfx_selector(b, 25, 30, &s->grad_interval_gen, "EGSG");
    gui_pfx_number(b, 17, 31, "#02#~169~pos", &s->grad_interval_pos, 0, 255, "EGSP");
    gui_pfx_selector(b, 25, 31, &s->grad_interval_pos_gen, "EGSg", 6, 5);
    gui_pfx_text(b, 33, 27, "#0e#STR~167~~156~");
    // The colour under STR is the grad_low triple and the one under END is the grad_high triple.
    // The short divider at x + 316 runs just left of column 40, where the second one starts.
    gui_pfx_colour(b, 33, 28, &s->grad_low_red, &s->grad_low_green, &s->grad_low_blue, "EGS1");
    gui_pfx_text(b, 40, 27, "#0e#END~167~~156~");
    gui_pfx_colour(b, 40, 28, &s->grad_high_red, &s->grad_high_green, &s->grad_high_blue, "EGS2");
    // ZOOM OUT
    gui_pfx_level_group(b, 17, 33, &s->zoom_out_size, 0, 640, "EZOV", "#0e#~169~~170~ZOOM OUT");
    gui_pfx_glyph_switch(b, 21, 33, &s->zoom_out, "EZO0", "EZO1");
    gui_pfx_selector(b, 21, 35, &s->zoom_out_size_gen, "EZOG");
    // The pad covers rows 39 to 43, as 33 pixels need a fifth row, so the tile switch at row 44
    // takes the first free one.
    position_rows(b, 17, 39, &s->zoom_out_pos_x, &s->zoom_out_pos_y, &s->zoom_out_pos_gen, "EZOP", "EZOX", "EZOY",
                  "EZOg");
    gui_pfx_small_switch(b, 17, 44, "tile", &s->zoom_out_tile, "EZOt", "EZOT");
    gui_pfx_cycle(b, 17, 45, &s->zoom_out_tile_type, {{"#00#ALL", "EZO3"}, {"#00#HOR", "EZO4"}, {"#00#VER", "EZO5"}});
    gui_pfx_cycle(b, 25, 44, &s->zoom_out_bgcol_type,
                  {{"#00#FR", "EZO6"}, {"#00#BG", "EZO7"}, {"#00#ST", "EZO8"}, {"#00#EN", "EZO9"}});
    gui_pfx_small_switch(b, 25, 45, "col", &s->zoom_out_bgcol, "EZOc", "EZOC");
    // OVERLAY
    gui_pfx_stage_switch(b, 33, 1, "OVERLAY", &s->overlay, "EOV0", "EOV1");
    gui_pfx_thumbnail(b, 33, 3, "EOVT", gui_page_pfx_overlay_click, gui_page_pfx_overlay_update);
    // Limited in the same way as the map number of GRAD MAP, but by the length of the overlay
    // list.
    gui_pfx_fit(&gui_pfx_number(b, 38, 3, "#02#~169~PIC", &s->overlay_pic, 0, 0, "EOVI")->maximum, gui_fit_list_last,
                &posteffects_overlay_count);
    gui_pfx_number(b, 38, 4, "#02#~169~len", &s->overlay_pic_len, 0, 999, "EOVL");
    gui_pfx_selector(b, 38, 5, &s->overlay_pic_len_gen, "EOVg");
    gui_pfx_level_group(b, 33, 7, &s->overlay_level, 0, 255, "EOVV");
    // Unlike the other fader cycles of this panel, this one is given an extra entry, ALF.
    gui_pfx_fader_cycle(b, 37, 7, &s->overlay_fader, {{"ALF", "EFal"}});
    gui_pfx_dir_switch(b, 37, 8, &s->overlay_level_dir, "EOVD", "EOVd");
    gui_pfx_selector(b, 37, 9, &s->overlay_level_gen, "EOVG");
    gui_pfx_key_fader(b, 45, 7, &s->overlay_level_key, "EOVK");
    position_rows(b, 33, 13, &s->overlay_pos_x, &s->overlay_pos_y, &s->overlay_pos_gen, "EOVP", "EOVX", "EOVY", "EOV3");
    // PUSH, POP
    gui_pfx_stage_switch(b, 37, 21, "PUSH~138~~190~", &s->push, "EPP0", "EPP1");
    gui_pfx_text(b, 33, 21, "#0e#POP");
    gui_pfx_number_fmt(b, 34, 22, "%1d", 1, &s->pop_shift, 0, 3, "^DESC^");
    // One line per channel keeps its labels, switch and type together. The value and type pointers
    // share one type, so the compiler would not notice if they were swapped.
    const struct {
        const char *off, *help_off, *on, *help_on;
        uint8_t *value, *type;
    } pops[3] = {
        {"#47#r#0e#~166~#05#~160~~161~", "EPPr", "#47#r#0e#~166~#01#~162~~163~", "EPPR", &s->pop_r, &s->pop_r_type},
        {"#57#g#0e#~166~#05#~160~~161~", "EPPg", "#57#g#0e#~166~#01#~162~~163~", "EPPG", &s->pop_g, &s->pop_g_type},
        {"#60#b#0e#~166~#05#~160~~161~", "EPPb", "#60#b#0e#~166~#01#~162~~163~", "EPPB", &s->pop_b, &s->pop_b_type},
    };
    // Rows 23, 24 and 25 hold r, g and b, the last one just above the separator at row 26. A
    // fourth line would run into it.
    for (int32_t i = 0; i < 3; i++) {
        gui_pfx_toggle(b, 33, 23 + i, pops[i].value, pops[i].off, pops[i].help_off, pops[i].on, pops[i].help_on);
        // Added directly so that the three records can share pop_labels, which has static storage
        // and so outlives them. The 14 has to match the length of that array.
        b.add(gui_pfx_kind_cycle, 38, 23 + i, gui_rec_cycle{14, pops[i].type, -1, pop_labels});
    }
    // BLOCK SWAP
    gui_pfx_stage_switch(b, 33, 34, "BLOCK SWAP", &s->block_swap, "EBS0", "EBS1");
    gui_pfx_fader(b, 33, 36, "", gui_fader_vertical, 3, 4, &s->block_swap_rand, 0, 255, "EBSS");
    gui_pfx_number(b, 33, 40, "#02#~169~shuffle", &s->block_swap_rand, 0, 512, "EBSS");
    gui_pfx_cycle(b, 37, 36, &s->block_swap_rand_type,
                  {{"#0a##00#ALL#0a#", "EBS3"}, {"#0a##00#HOR#0a#", "EBS4"}, {"#0a##00#VER#0a#", "EBS5"}});
    gui_pfx_selector(b, 37, 37, &s->block_swap_rand_gen, "EBSg");
    gui_pfx_number(b, 37, 38, "#02#~169~seed", &s->block_swap_rand_seed, 0, 256, "EBSE");
    gui_pfx_knob_number(b, 33, 42, "#02#~169~blck size", &s->block_swap_size, 16, 512, "EBSV");
    gui_pfx_cycle(b, 37, 42, &s->block_swap_type,
                  {{"#0a##00#SQR#0a#", "EBSa"}, {"#0a##00#HOR#0a#", "EBSb"}, {"#0a##00#VER#0a#", "EBSc"}});
    gui_pfx_selector(b, 37, 43, &s->block_swap_size_gen, "EBSG");
    gui_pfx_button(b, 44, 43, "#09#a", gui_page_pfx_block_fit, "EBSA");
}
