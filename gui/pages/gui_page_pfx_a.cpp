// Panel A of the posteffect pages: levels, flip and mirror, the two zooms,
// gray, nega, strobo, blur, emboss, difference, position and shift, the
// mosaics, threshold, dither, posterize, the colours, offset, feedback,
// screenshot, raster, font and the fader snap.
//
// Threads: the engine thread.
#include "gui/pages/gui_page_pfx.h"
#include "gui/pages/gui_page_pfx_panels.h"
#include "mixer/fader_maps.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_resources.h"

// Appends panel A's rows to the list stage by stage: a title or switch, then the level, type and
// generator widgets that belong to it. A row is bound either straight to a field of the working
// set or to a getter and setter pair, which serves where one click must write several fields or
// convert a value. Widgets that share a field need no messages between them, as they read the same
// memory. The bound addresses require the working set and the list's records to stay in place
// until the list is released.
void gui_pfx_panel_a(gui_pfx_rows &b)
{
    posteffect_set *s = b.set;
    // LEVELS
    gui_pfx_fader(b, 1, 1, " #47#r", gui_fader_vertical, 3, 4, &s->red_level, 0, 255, "ELVR");
    gui_pfx_fader(b, 5, 1, " #57#g", gui_fader_vertical, 3, 4, &s->green_level, 0, 255, "ELVG");
    gui_pfx_fader(b, 9, 1, " #60#b", gui_fader_vertical, 3, 4, &s->blue_level, 0, 255, "ELVB");
    gui_pfx_text(b, 13, 1, "#0e#LEVELS");
    // The same field and limits as the red fader above. Change the limits in both rows, or one
    // widget could store a level the other does not cover.
    gui_pfx_number(b, 13, 2, "#02#~169~#47#r#02#ed", &s->red_level, 0, 255, "ELVR^");
    gui_pfx_number(b, 13, 3, "#02#~169~#57#g#02#reen", &s->green_level, 0, 255, "ELVG");
    gui_pfx_number(b, 13, 4, "#02#~169~#60#b#02#lue", &s->blue_level, 0, 255, "ELVB");
    // The selectors edit the separate _gen fields, so choosing a generator here does not itself
    // write the level.
    gui_pfx_selector(b, 23, 2, &s->red_level_gen, "ELVr");
    gui_pfx_selector(b, 23, 3, &s->green_level_gen, "ELVg");
    gui_pfx_selector(b, 23, 4, &s->blue_level_gen, "ELVb");
    // FLIP, MIRROR, MIRROR SMOOTH
    gui_pfx_text(b, 1, 7, "#0e#FLIP");
    gui_pfx_small_switch(b, 1, 9, "hor", &s->flip_hor, "EFLh", "EFLH");
    gui_pfx_small_switch(b, 8, 9, "ver", &s->flip_ver, "^EFLv", "EFLV");
    gui_pfx_text(b, 17, 7, "#0e#MIRROR");
    gui_pfx_small_switch(b, 17, 9, "hor", &s->mirror_hor, "EMRh", "EMRH");
    gui_pfx_small_switch(b, 24, 9, "ver", &s->mirror_ver, "EMRv", "EMRV");
    gui_pfx_text(b, 33, 7, "#0e#MIRROR SMOOTH");
    gui_pfx_small_switch(b, 33, 9, "hor", &s->mirror_hor_cross, "EMrh", "EMrH");
    gui_pfx_small_switch(b, 40, 9, "ver", &s->mirror_ver_cross, "EMrv", "EMrV");
    // ZOOM 2X
    gui_pfx_stage_states(b, 1, 11, "ZOOM~2~X", gui_page_pfx_get_zoom_on, gui_page_pfx_set_zoom_on, "E2X0", "E2X1");
    // The helper returns the new record, which is then pointed at the shared zoom picture. That
    // picture is allocated by the build before this function runs and survives a rebuild.
    gui_pfx_thumbnail(b, 1, 13, "E2XP", gui_page_pfx_zoom_click, gui_page_pfx_zoom_update)->pic =
        &gui_pfx_zoom_picture;
    // No limits are passed for these two coordinates, in contrast to the plain number rows.
    gui_pfx_frame_numbers(b, 6, 13, &s->zoom2x_pos_x, &s->zoom2x_pos_y, "E2XX", "E2XY");
    gui_pfx_small_switch(b, 6, 15, "mse", &s->zoom2x_mouse, "E2Xm", "E2XM");
    // ZOOM
    gui_pfx_fader(b, 17, 11, "", gui_fader_vertical, 3, 4, &s->zoom_size, 0, 640, "EZMV");
    // Shares zoom_size and the limits 0..640 with the fader above it.
    gui_pfx_number(b, 17, 15, "#0e#~169~~170~ZOOM", &s->zoom_size, 0, 640, "EZMV");
    gui_pfx_glyph_switch(b, 21, 11, &s->zoom, "EZM0", "EZM1");
    gui_pfx_small_switch(b, 26, 11, "aa", &s->zoom_aa, "EZMa", "EZMA");
    gui_pfx_selector(b, 21, 13, &s->zoom_size_gen, "EZMG");
    // GRAY, NEGA, STROBO
    gui_pfx_stage_switch(b, 33, 1, "GRAY", &s->gray, "EGR0", "EGR1");
    gui_pfx_stage_switch(b, 33, 3, "NEGA", &s->nega, "ENE0", "ENE1");
    // Needs the callbacks because the setter writes strobo_dir along with strobo; GRAY and NEGA
    // above write one field and are bound directly.
    gui_pfx_stage_states(b, 33, 5, "STROBO", gui_page_pfx_get_strobo_xf, gui_page_pfx_set_strobo_xf, "EST0",
                         "EST1");
    gui_pfx_small_switch(b, 41, 1, "xf", &s->strobo_xfd, "ESTx", "ESTX");
    gui_pfx_text(b, 41, 3, "#02#dly~199~~184~");
    gui_pfx_text(b, 45, 4, "#02#~198~");
    gui_pfx_number(b, 43, 5, "", &s->strobo_delay, 0, 255, "ESTD");
    // BLUR
    gui_pfx_stage_switch(b, 33, 11, "BLUR", &s->blur, "EBL0", "EBL1");
    // The first two numbers of an option are its offset from cell (38,13), so {3, 1} lands at
    // (41,14). The callbacks turn the option's place in this list, 0 to 5, into a blur_size of 1
    // to 6, so the order of the entries matters.
    gui_pfx_options(b, 38, 13, gui_page_pfx_get_blur_size, gui_page_pfx_set_blur_size,
                    {{0, 0, "1", "EBLa"},
                     {3, 0, " 10", "EBLb"},
                     {0, 1, "2", "EBLc"},
                     {3, 1, " 12", "EBLd"},
                     {0, 2, "4", "EBLe"},
                     {3, 2, "124", "EBLf"}});
    // Bound to blur_size itself, hence the range 1..6 and not the options' 0..5. Dragging it to 4
    // makes the option getter report 3.
    gui_pfx_fader(b, 33, 13, "", gui_fader_vertical, 3, 3, &s->blur_size, 1, 6, "EBLV");
    // EMBOSS
    gui_pfx_stage_switch(b, 33, 17, "EMBOSS", &s->emboss, "EEM0", "EEM1");
    // The place in the list is the stored emboss_type, 0 to 2; the setter ignores an option beyond
    // that, so a fourth entry would need the callbacks widened too.
    gui_pfx_options(b, 33, 19, gui_page_pfx_get_emboss_type, gui_page_pfx_set_emboss_type,
                    {{0, 0, "embonly", "EEMa"}, {0, 1, "srclite", "EEMb"}, {0, 2, "srcshad", "EEMc"}});
    gui_pfx_fader(b, 33, 23, "", gui_fader_vertical, 3, 4, &s->emboss_level, 0, 127, "EEML");
    gui_pfx_number(b, 33, 27, "#02#~169~light", &s->emboss_level, 0, 127, "EEML");
    // The limits are in the order x low, x high, y low, y high, and the two number rows below
    // repeat them for the same fields.
    gui_pfx_pad(b, 37, 23, 25, 25, &s->emboss_x, &s->emboss_y, {-32, 32, -32, 32}, "EEMP", gui_page_pfx_emboss_pad);
    gui_pfx_text(b, 41, 24, "#02#pos");
    gui_pfx_number(b, 41, 24, "#02#~169~x", &s->emboss_x, -32, 32, "EEMX");
    gui_pfx_number(b, 41, 25, "#02#~169~y", &s->emboss_y, -32, 32, "EEMY");
    // DIFFERENCE
    gui_pfx_stage_switch(b, 33, 29, "DIFFERENCE", &s->difference, "EDI0", "EDI1");
    gui_pfx_cycle(b, 33, 31, &s->difference_type, {{"DIFONLY", "EDIa"}, {"SRCLITE", "EDIb"}, {"SRCSHAD", "EDIc"}});
    // POSITION and shift
    gui_pfx_text(b, 17, 17, "#0e#POSITION");
    // The order is the button number gui_page_pfx_position_reset switches on: all four, position
    // x, position y, shift x, shift y. The offsets count from (25,17), so {2, 8} puts the shift x
    // reset at (27,25), in the row of the shift x number.
    gui_pfx_buttonrow(b, 25, 17, gui_page_pfx_position_reset,
                      {{0, 0, "#09#~165~~135~rst~134~", "EPOR"},
                       {3, 2, "#09#~135~r~134~", "EPO3"},
                       {3, 3, "#09#~135~r~134~", "EPO4"},
                       {2, 8, "#09#~165~~135~r~134~", "ESHR"},
                       {2, 9, "#09#~165~~135~r~134~", "ESHr"}});
    // The position pad gets no limits here, while the shift pad below has a fixed -64..64 on both
    // axes.
    gui_pfx_frame_pad(b, 17, 19, &s->pos_x, &s->pos_y, "EPOP");
    gui_pfx_selector(b, 22, 21, &s->pos_gen, "EPOG", 12, 34);
    gui_pfx_pad(b, 17, 24, 33, 33, &s->shift_x, &s->shift_y, {-64, 64, -64, 64}, "ESHP", gui_page_pfx_pad_centre);
    gui_pfx_text(b, 22, 23, "#0e#shift");
    gui_pfx_number(b, 22, 25, "#02#~169~x", &s->shift_x, -64, 64, "ESHX");
    gui_pfx_number(b, 22, 26, "#02#~169~y", &s->shift_y, -64, 64, "ESHY");
    // The delay belongs to the shift group, but none of the reset buttons clears it.
    gui_pfx_number(b, 22, 27, "#02#~169~dly", &s->shift_delay, 0, 255, "ESHD");
    // MOSAIC, MOSAIC 8/16
    gui_pfx_knob_group_rows(b, 17, 29,
                            {"MOSAIC", &s->mosaic_size, 0, 255, "EMOV", &s->mosaic, "EMO0", "EMO1",
                             &s->mosaic_size_gen, "EMOG"});
    gui_pfx_cycle(b, 21, 30, &s->mosaic_type, {{"#00#SQR", "EMOa"}, {"#00#HOR", "EMOb"}, {"#00#VER", "EMOc"}});
    gui_pfx_stage_switch(b, 17, 34, "MOSAIC ~8~/~1~~6~", &s->mosaic816, "EM80", "EM81");
    // The place in the list is stored unchanged as mosaic816_type: 0 to 2 are the three 8 entries
    // and 3 to 5 the three 16 entries. Reordering them would change what saved values mean.
    gui_pfx_options(b, 17, 36, gui_page_pfx_get_mosaic8, gui_page_pfx_set_mosaic8,
                    {{0, 0, " 8", "EM8a"},
                     {4, 0, "8in", "EM8b"},
                     {9, 0, "8sm", "EM8c"},
                     {0, 1, "16", "EM8d"},
                     {4, 1, "16i", "EM8e"},
                     {9, 1, "16s", "EM8f"}});
    // THRESHOLD, DITHER, POSTERIZE
    gui_pfx_knob_group_rows(b, 1, 24,
                            {"THRESHOLD", &s->trashhold_level, 0, 255, "ETHV", &s->trashhold, "ETH0", "ETH1",
                             &s->trashhold_level_gen, "ETHG"});
    gui_pfx_mix_switch(b, 9, 25, &s->trashhold_mix, "ETHM", "ETHm");
    // One group call ties together the level with its range, the on switch and the level's
    // generator. Dither stops at 127, where the threshold and posterize groups go to 255.
    gui_pfx_knob_group_rows(b, 1, 29,
                            {"DITHER", &s->dither_level, 0, 127, "EDTV", &s->dither, "EDT0", "EDT1",
                             &s->dither_level_gen, "EDTG"});
    gui_pfx_cycle(b, 4, 30, &s->dither_type,
                  {{"#0a#~183~#00#~4~X~4~V~1~#0a#~182~", "EDTa"},
                   {"#0a#~183~#00#~4~X~4~V~2~#0a#~182~", "EDTb"},
                   {"#0a#~183~~182~#00#~8~X~8~#0a#~183~~182~", "EDTc"},
                   {"#0a#~183~#00#~1~~6~X~1~~6~#0a#~182~", "EDTd"},
                   {"~1~~6~X~1~~6~RN", "EDTe"}});
    gui_pfx_toggle(b, 13, 31, &s->dither_mix, "#00#~136~~137~", "ETHM", "#00#~138~~139~", "ETHm");
    gui_pfx_knob_group_rows(b, 1, 34,
                            {"POSTERIZE", &s->posterize_level, 0, 255, "EPSV", &s->posterize, "EPS0", "EPS1",
                             &s->posterize_level_gen, "EPSG"});
    // The colours: the threshold's high (front) and low (back) colour.
    gui_pfx_text(b, 1, 17, "#0e#FRNT~167~~156~");
    // The three fields are handed over separately in the order red, green, blue.
    gui_pfx_colour(b, 2, 18, &s->high_red, &s->high_green, &s->high_blue, "ECLF");
    gui_pfx_text(b, 9, 17, "#0e#BCGR~167~~156~");
    gui_pfx_colour(b, 10, 18, &s->low_red, &s->low_green, &s->low_blue, "ECLB");
    // OFFSET
    gui_pfx_stage_switch(b, 1, 39, "OFFSET", &s->offset, "EOF0", "EOF1");
    gui_pfx_level_group(b, 1, 41, &s->offset_level, 0, 255, "EOFV", "#02#~169~lvl");
    gui_pfx_selector(b, 9, 45, &s->offset_level_gen, "EOFG");
    // Unlike the zoom thumbnail this one is given no shared picture here.
    gui_pfx_thumbnail(b, 5, 41, "EOFP", gui_page_pfx_offset_click, gui_page_pfx_offset_update);
    // The maximum of 0 is a start value. Its address is registered so that gui_fit_item_ranges can
    // set it from the count of loaded maps, which means the record must not move while later rows
    // are added.
    gui_pfx_fit(&gui_pfx_number(b, 10, 41, "#02#~169~~158~", &s->offset_map, 0, 0, "EOFM")->maximum,
                gui_fit_list_last, &posteffects_offset_count);
    gui_pfx_small_switch(b, 10, 43, "aa", &s->offset_antialias, "EOFa", "EOFA");
    gui_pfx_text(b, 11, 39, "#02#map~146~");
    gui_pfx_text(b, 14, 40, "#02#~157~");
    // FEEDBACK
    gui_pfx_stage_switch(b, 33, 39, "FEEDBACK", &s->feedback, "EFD0", "EFD1");
    // The level is one of several separate fields of this stage: the rows below bind its fader
    // choice, direction, generator and key fader on their own.
    gui_pfx_level_group(b, 33, 41, &s->feedback_level, 0, 255, "EFDV");
    gui_pfx_fader_cycle(b, 37, 41, &s->feedback_fader, {{"KID", "DESC"}, {"KIL", "DESC"}});
    gui_pfx_dir_switch(b, 37, 42, &s->feedback_level_dir, "EFDD", "EFDd");
    gui_pfx_selector(b, 37, 43, &s->feedback_level_gen, "EFDG");
    gui_pfx_key_fader(b, 45, 41, &s->feedback_level_key, "EFDK");
    // SCREENSHOT, RASTER
    gui_pfx_stage_states(b, 33, 33, "SCREENSHOT", gui_page_pfx_get_screenshot, gui_page_pfx_set_screenshot, "ESS0",
                         "ESS1");
    gui_pfx_stage_switch(b, 33, 35, "RASTER", &s->raster, "ERA0", "ERA1");
    gui_pfx_cycle(b, 33, 37, &s->raster_type,
                  {{"#00#~2~X~2~V~1~", "ERAa"},
                   {"#00#~2~X~2~V~2~", "ERAb"},
                   {"#00#~2~X~2~V~3~", "ERAc"},
                   {"#00#~4~X~4~V~1~", "ERAd"},
                   {"#00#~4~X~4~V~2~", "ERAe"},
                   {"#00#~4~X~4~V~3~", "ERAf"},
                   {"#00#~4~X~4~V~4~", "ERAg"},
                   {"#00#~8~X~8~V~1~", "ERAh"}});
    // FONT
    gui_pfx_stage_switch(b, 17, 39, "FONT", &s->font, "EFN0", "EFN1");
    gui_pfx_mix_switch(b, 25, 39, &s->font_mix, "EFNM", "EFNm");
    // The count of -1 is a start value as well; the names come from gui_page_pfx_font_name by
    // number, not from a list in the record.
    gui_rec_cycle_named *fonts = b.add(gui_pfx_kind_cycle_named, 17, 41,
                                       gui_rec_cycle_named{0, &s->font_face, -1, gui_page_pfx_font_name, nullptr,
                                                           nullptr, "EFNF"});
    // A cycle needs the number of entries, whereas the map numbers need the last index, so the
    // rule differs: 12 entries mean a count of 12 here but a maximum of 11 there.
    gui_pfx_fit(&fonts->count, gui_fit_list_count, &posteffects_font_count);
    // The fader snap
    gui_pfx_button(b, 18, 43, "#09#~133~SNAP~2~FMAP~134~", gui_page_pfx_snap_fmap, "EFMS");
    // Follows the mixer's map count in the same way as the offset map number. The SNAP button only
    // raises a request flag, so the map chosen here is a separate field that the button does not
    // touch.
    gui_pfx_fit(&gui_pfx_number(b, 17, 45, "#02#~169~fm", &s->fader_snap_map, 0, 0, "EFMM")->maximum,
                gui_fit_list_last, &mixer_fader_map_count);
    // Bound straight to its own field, independent of the one-time request the SNAP button makes.
    gui_pfx_stage_switch(b, 24, 45, "live", &s->fader_snap_live, "EFMl", "EFML");
}
