// Panel B of the posteffect pages: hue, saturation, gapper, histogram
// distortion, lens/twirl, the blurs, vertical 3D, vectorize, stretch,
// tile, pixel sort, copper, the pixel stages, contour, radial 3D, merge,
// modulo, gamma, the 3D plane and kaleido.
//
// Threads: the engine thread.
#include "gui/gui_fader.h"
#include "gui/gui_knob.h"
#include "gui/gui_number.h"
#include "gui/pages/gui_page_pfx.h"
#include "gui/pages/gui_page_pfx_panels.h"
#include "posteffects/posteffects.h"

namespace {

// The four looks LUMA BLUR and LUMA PIX share.
void luma_cycle(gui_pfx_rows &b, int32_t x, int32_t y, uint8_t *value, const char *h0, const char *h1,
                const char *h2, const char *h3)
{
    // Both callers have to offer the same four labels in the same order, so the list stands here
    // once and they differ only in position, bound field and the four help strings. Reordering the
    // entries changes both cycles together.
    gui_pfx_cycle(b, x, y, value, {{"lite~136~~137~", h0}, {"dark~136~~137~", h1}, {"lite~138~~190~", h2}, {"dark~138~~190~", h3}});
}

}  // namespace

// Fills b with this panel's controls and binds them to b.set by address, so b.set has to be
// non-null and has to outlive the rows. Fields that need more than a plain write go through getter
// and setter functions instead. Positions are in cells and are tied to gui_page_pfx_panel_b_paint:
// its separator for row 5 falls at y + 3 + 8 * 5 = y + 43, just above the group that starts at row
// 6, or y + 48. When a group moves, its separator has to move with it.
void gui_pfx_panel_b(gui_pfx_rows &b)
{
    posteffect_set *s = b.set;
    // The braces are filled by position: label, value with minimum, maximum and help, then the
    // switch with its two help strings, then the generator selector with its help. The other
    // groups follow the same order, so a pointer in the wrong slot binds a control to the wrong
    // field.
    gui_pfx_knob_group_rows(b, 1, 1,
                            {"HUE", &s->hue_level, 0, 383, "EHUV", &s->hue, "EHU0", "EHU1", &s->hue_level_gen, "EHUG"});
    gui_pfx_knob_group_rows(b, 1, 6,
                            {"SATURE", &s->saturation_level, 0, 127, "ESAV", &s->saturation, "ESA0", "ESA1",
                             &s->saturation_level_gen, "ESAG"});
    // GAPPER: switching it on restarts its run, so its switch is a state
    // label through the gapper's setter.
    gui_pfx_knob_group_rows(b, 1, 11, {"GAPPER", &s->gapper_frames, 2, 64, "EGAV", nullptr, "", "", nullptr, ""});
    // The group above gets nullptr for both its switch and its selector, which leaves this pair at
    // column 4 as the group's on/off control. A switch bound straight to a field would bypass the
    // setter and with it the restart.
    gui_pfx_states(b, 4, 11,
                   {{"#0e#~159~~166~#05#~160~~161~", "EGA0"}, {"#0e#~159~~166~#01#~162~~163~", "EGA1"}},
                   gui_page_pfx_get_gapper, gui_page_pfx_set_gapper);
    gui_pfx_small_switch(b, 9, 11, "xfd", &s->gapper_xfd, "EGAx", "EGAX");
    gui_pfx_knob_group_rows(b, 1, 16,
                            {"HISTO-DST", &s->histodistort_level, 0, 320, "EHDV", &s->histodistort, "EHD0", "EHD1",
                             &s->histodistort_level_gen, "EHDG"});
    // LENS/TWRL: the selector's getter points these at the lens or the
    // twirl values.
    gui_pfx_lens.fader = gui_pfx_fader(b, 1, 21, "", gui_fader_vertical, 3, 4, &s->lens_level, 0, 255, "ELTV");
    // Row 25 is the first free row under the fader, which starts at row 21 and is 4 cells high.
    // Fader and number edit one value, so they have to be repointed together or they would show
    // different values. The records have to stay at their addresses for as long as gui_pfx_lens
    // refers to them.
    gui_pfx_lens.level = gui_pfx_number(b, 1, 25, "#0e#~169~~170~LENS/TWRL", &s->lens_level, 0, 255, "ELTV");
    gui_pfx_glyph_switch(b, 5, 21, &s->lens_twirl, "ELT0", "ELT1");
    // The leading 2 has to match the number of entries in the table.
    b.add(gui_pfx_kind_cycle_fn, 5, 22,
          gui_rec_cycle_fn{2, gui_page_pfx_get_lens_twirl, gui_page_pfx_set_lens_twirl, -1,
                           b.table<gui_cycle_entry>({{"lens#0a#~182~", "ELTa"}, {"twirl", "ELTb"}})});
    // Starts out on the lens size, just as the fader and the level number start on the lens level.
    // The format pads with zeros to four characters, so 32 shows as 0032 and 480 as 0480.
    gui_pfx_lens.size = gui_pfx_number_fmt(b, 5, 23, "%04d#02#~169~size", 4, &s->lens_size, 32, 480, "ELTS");
    gui_pfx_knob_group_rows(b, 1, 27,
                            {"LUMA BLUR", &s->luma_blur_size, 0, 255, "ELBV", &s->luma_blur, "ELB0", "ELB1",
                             &s->luma_blur_size_gen, "ELBG"});
    luma_cycle(b, 5, 28, &s->luma_blur_type, "ELBa", "ELBb", "ELBc", "ELBd");
    gui_pfx_knob_group_rows(b, 1, 32,
                            {"EMBOSS BL", &s->emboss_blur_size, 0, 255, "EEBV", &s->emboss_blur, "EEB0", "EEB1",
                             &s->emboss_blur_size_gen, "EEBG"});
    gui_pfx_knob_group_rows(b, 1, 37,
                            {"GAUSS. BL", &s->gausian_size, 0, 255, "EGBV", &s->gausian, "EGB0", "EGB1",
                             &s->gausian_size_gen, "EGBG"});
    gui_pfx_cycle(b, 5, 38, &s->gausian_type, {{"hor", "EGBa"}, {"ver", "EGBb"}, {"gau", "EGBc"}});
    gui_pfx_knob_group_rows(b, 1, 42,
                            {"VERTIC ~3~D", &s->vertical3d_size, 0, 255, "E3VV", &s->vertical3d, "E3V0", "E3V1",
                             &s->vertical3d_size_gen, "E3VG"});
    gui_pfx_cycle(b, 5, 43, &s->vertical3d_type,
                  {{"line~136~~137~", "E3Va"},
                   {"line~138~~190~", "E3Vb"},
                   {"wire~136~~137~", "E3Vc"},
                   {"wire~138~~190~", "E3Vd"},
                   {"alfa~136~~137~", "E3Ve"}});
    // The middle third.
    gui_pfx_knob_group_rows(b, 17, 1,
                            {"VECTORIZE", &s->vectorize_level, 200, 999, "EVEV", &s->vectorize, "EVE0", "EVE1",
                             &s->vectorize_level_gen, "EVEG", 1000});
    gui_pfx_cycle(b, 21, 2, &s->vectorize_type, {{"wire~136~~137~", "EVEa"}, {"flat~136~~137~", "EVEb"}});
    // Groups in this column have to start on the same rows as those on the left (1, 6, 11, 16, 21,
    // 27, 32, 37, 42), because the paint draws each of those separators in one stroke from x to x
    // + 255, across both columns.
    gui_pfx_knob_group_rows(b, 17, 6,
                            {"STRETCH", &s->stretch_level, 0, 255, "ESRV", &s->stretch, "ESR0", "ESR1",
                             &s->stretch_level_gen, "ESRG"});
    gui_pfx_cycle(b, 21, 7, &s->stretch_type,
                  {{"horizn", "ESRa"}, {"vertic", "ESRb"}, {"skwhor", "ESRc"}, {"skwver", "ESRd"}});
    gui_pfx_knob_group_rows(b, 17, 11,
                            {"TILE", &s->tile_size, 0, 255, "ETLV", &s->tile, "ETL0", "ETL1", &s->tile_size_gen, "ETLG"});
    gui_pfx_stage_switch(b, 17, 16, "PIXEL SORT", &s->pixel_sort, "EPR0", "EPR1");
    gui_pfx_cycle(b, 17, 18, &s->pixel_sort_type,
                  {{"#00#RGB ASC", "EPRa"}, {"#00#RGB DES", "EPRb"}, {"#00#B&W ASC", "EPRc"}, {"#00#B&W DES", "EPRd"}});
    // COPPER is put together from single controls because it has a shade switch besides the usual
    // switch, cycle and selector. Its five parts are placed separately, so they have to be moved
    // together and have to end above the separator at row 26.
    gui_pfx_level_group(b, 17, 21, &s->copper_level, 0, 255, "ECOV", "#0e#~169~~170~COPPER");
    gui_pfx_glyph_switch(b, 21, 21, &s->copper, "ECO0", "ECO1");
    gui_pfx_cycle(b, 21, 22, &s->copper_type,
                  {{"lft", "ECOa"},
                   {"rgt", "ECOb"},
                   {"top", "ECOc"},
                   {"btm", "ECOd"},
                   {"all", "ECOe"},
                   {"l+r", "ECOf"},
                   {"t+b", "ECOg"}});
    gui_pfx_selector(b, 21, 23, &s->copper_level_gen, "ECOG");
    gui_pfx_small_switch(b, 26, 21, "sh", &s->copper_shade, "ECOs", "ECOS");
    gui_pfx_knob_group_rows(b, 17, 27,
                            {"PIXEL INT", &s->pixelate_interpol_size, 0, 255, "EPIV", &s->pixelate_interpol, "EPI0",
                             "EPI1", &s->pixelate_interpol_size_gen, "EPIG"});
    gui_pfx_knob_group_rows(b, 17, 32,
                            {"LUMA PIX", &s->luma_pixel_size, 0, 255, "ELPV", &s->luma_pixel, "ELP0", "ELP1",
                             &s->luma_pixel_size_gen, "ELPG"});
    luma_cycle(b, 21, 33, &s->luma_pixel_type, "ELPa", "ELPb", "ELPc", "ELPd");
    gui_pfx_knob_group_rows(b, 17, 37,
                            {"CONTOUR", &s->countour_step, 16, 255, "ECNV", &s->countour, "ECN0", "ECN1",
                             &s->countour_step_gen, "ECNG"});
    gui_pfx_cycle(b, 21, 38, &s->countour_type,
                  {{"cntr~136~~137~", "ECNa"},
                   {"lite~136~~137~", "ECNb"},
                   {"shad~136~~137~", "ECNc"},
                   {"cntr~138~~190~", "ECNd"},
                   {"lite~138~~190~", "ECNe"},
                   {"shad~138~~190~", "ECNf"}});
    gui_pfx_knob_group_rows(b, 17, 42,
                            {"RADIAL ~3~D", &s->sphere3d_size, 0, 255, "ER3V", &s->sphere3d, "ER30", "ER31",
                             &s->sphere3d_size_gen, "ER3G"});
    // The type goes through a getter and a setter, while the size and the switch of the group
    // above are bound to their fields directly.
    gui_pfx_states(b, 22, 43, {{"#09#~175~lite~134~", "ER3a"}, {"#09#~175~dark~134~", "ER3b"}},
                   gui_page_pfx_get_sphere_type, gui_page_pfx_set_sphere_type);
    // The right third.
    gui_pfx_stage_switch(b, 33, 1, "MERGE", &s->merge, "EME0", "EME1");
    // The level cluster has a fixed shape, counted from the level group's corner: fader cycle at
    // +4 columns, direction switch one row below it, selector two rows below it, key fader at +12
    // columns. Here that gives 37,3 then 37,4 then 37,5 and 45,3. Panel C repeats the same offsets
    // for its own level clusters.
    gui_pfx_level_group(b, 33, 3, &s->merge_level, 0, 255, "EMEV");
    gui_pfx_fader_cycle(b, 37, 3, &s->merge_fader);
    gui_pfx_dir_switch(b, 37, 4, &s->merge_level_dir, "EMED", "EMEd");
    gui_pfx_selector(b, 37, 5, &s->merge_level_gen, "EMEG");
    gui_pfx_key_fader(b, 45, 3, &s->merge_level_key, "EMEK");
    gui_pfx_stage_switch(b, 33, 9, "MERGE SWAP", &s->merge_swap, "EMES", "EMES");
    gui_pfx_stage_switch(b, 33, 11, "MODULO", &s->modulo, "EMD0", "EMD1");
    gui_pfx_cycle(b, 33, 13, &s->modulo_type, {{"v1", "EMDa"}, {"v2", "EMDb"}, {"v3", "EMDc"}});
    gui_pfx_stage_switch(b, 33, 15, "GAMMA", &s->gamma, "EGM0", "EGM1");
    gui_pfx_level_group(b, 33, 17, &s->gamma_level, 0, 255, "EGMV");
    b.add(gui_pfx_kind_dyntext, 37, 19, gui_rec_dyntext{{}, gui_page_pfx_gamma_text, nullptr, nullptr, "EGMG", 0});
    // The nullptr leaves the thumbnail without a click handler, so the curve is for display only
    // and the level group edits the gamma. The picture is attached to the returned record
    // afterwards, and since only its address is stored, it has to outlive the record.
    gui_pfx_thumbnail(b, 42, 15, "EGMP", nullptr, gui_page_pfx_gamma_curve)->pic = &gui_pfx_gamma_picture;
    gui_pfx_stage_switch(b, 33, 23, "~3~D PLANE", &s->plane3d, "E3D0", "E3D1");
    // The knob and the number below share one getter, one setter and the range 0 to 511, so both
    // show the same angle. A change to the range has to be made in both.
    b.add(gui_pfx_kind_knob_fn, 33, 25,
          gui_rec_knob_fn{"", 0, 511, gui_page_pfx_get_rotate, gui_page_pfx_set_rotate, -1, "E3DR", 0, {}});
    b.add(gui_pfx_kind_number_fn, 33, 28,
          gui_rec_number_fn{"#02#~169~rotate", 0, 511, gui_page_pfx_get_rotate, gui_page_pfx_set_rotate, -1, "E3DR"});
    gui_pfx_selector(b, 38, 25, &s->plane3d_angle_gen, "E3DG");
    gui_pfx_cycle(b, 37, 26, &s->plane3d_angle_control, {{"x-ax", "E3Dx"}, {"y-ax", "E3Dy"}, {"z-ax", "E3Dz"}});
    gui_pfx_level_group(b, 33, 30, &s->plane3d_scale, 0, 255, "E3DS", "#02#~169~scale");
    // Along each axis 25 pixels have to cover the 129 values from -64 to 64, which is a step of
    // 128 / 24, or a little over 5, per pixel. The x and y numbers beside the pad edit the same
    // two fields and reach the values in between.
    gui_pfx_pad(b, 37, 30, 25, 25, &s->plane3d_pos_x, &s->plane3d_pos_y, {-64, 64, -64, 64}, "E3DP",
                gui_page_pfx_small_pad);
    gui_pfx_text(b, 41, 30, "#02#pos");
    gui_pfx_number(b, 41, 31, "#02#~169~x", &s->plane3d_pos_x, -64, 64, "E3DX");
    gui_pfx_number(b, 41, 32, "#02#~169~y", &s->plane3d_pos_y, -64, 64, "E3DY");
    gui_pfx_stage_switch(b, 33, 36, "KALEIDO", &s->kaleido, "EKA0", "EKA1");
    gui_pfx_cycle(b, 33, 38, &s->kaleido_type, {{"v1", "EKAa"}, {"v2", "EKAb"}});
    gui_pfx_selector(b, 33, 39, &s->kaleido_size_gen, "EKAG");
    gui_pfx_level_group(b, 33, 41, &s->kaleido_size, 32, 480, "EKAV", "#02#~169~size");
    gui_pfx_knob_number(b, 41, 38, "#02#~169~r", &s->kaleido_rot, -64, 64, "EKAR");
    // The pad and the two numbers below edit the same two fields, so the limits of -64 and 64 have
    // to agree in all three calls.
    gui_pfx_pad(b, 37, 41, 25, 25, &s->kaleido_pos_x, &s->kaleido_pos_y, {-64, 64, -64, 64}, "EKAP",
                gui_page_pfx_small_pad);
    gui_pfx_number(b, 41, 42, "#02#~169~x", &s->kaleido_pos_x, -64, 64, "EKAX");
    gui_pfx_number(b, 41, 43, "#02#~169~y", &s->kaleido_pos_y, -64, 64, "EKAY");
    gui_pfx_text(b, 41, 44, "#02#pos");
}
