// Keywords of the relief, luma and blur stages and of the frame-store and
// blended stages.
#include "posteffects/posteffects_keywords.h"

#include "posteffects/posteffects_lines.h"

// Ties the keywords of the relief, luma, blur, frame-store and blended stages to fields of a
// posteffect_set, and defines the blend mode lists that the keyword tables of other stages use
// too. Stages that take the same set of keywords are written as macros, which paste the stage name
// into both the keyword text and the field names, so a stage's fields must follow that naming
// pattern. "gapper" alone needs a handler, because its value can be a switch or a frame count and
// either one restarts the run.
const char pe_blend_modes[] = "cross|lumakey|lumashade|colorize|add|addsatur|dif|offset|lumacut|lumacutinv";
// Holds the ten words of pe_blend_modes in the same order, with "alfa" added at the end. Keep the
// shared part in step, so that a mode has the same place in both lists.
const char pe_overlay_blend_modes[] =
    "cross|lumakey|lumashade|colorize|add|addsatur|dif|offset|lumacut|lumacutinv|alfa";
const char pe_vertical3d_kinds[] = "line_luma|line_rgb|wire_luma|wire_rgb|alfa_luma";
// Used for "emboss" and for "difference", in the switch rows and the type rows alike.
const char pe_emboss_kinds[] = "normal|light|shadow";
// Serves both stages made with PE_SIZED_ROWS, luma_pixel and luma_blur.
const char pe_luma_kinds[] = "light_luma|dark_luma|light_rgb|dark_rgb";
const char pe_countour_kinds[] = "cntr_luma|light_luma|dark_luma|cntr_rgb|light_rgb|dark_rgb";
// Reaches the table through PE_BLEND_ROWS, for the key direction of each blended stage.
const char pe_up_down[] = "up|down";

// "gapper": on, 1 and the empty value restart the run with the frames set;
// another value sets the frames (2..64) and restarts with them.
static void pe_gapper(const pe_keyword &, posteffect_set &s, const pe_line &line, source_ctx *)
{
    const std::string &v = line.value;
    // Switching off leaves the frame count and the run alone, so a later "on" starts again with
    // the count set before.
    if (v == "off" || v == "0") {
        s.gapper = 0;
        return;
    }
    s.gapper = 1;
    // "1" means on and not one frame, which fits the lowest count of 2. The value 8 stores 8
    // frames, while an empty value, "on" or "1" keeps the count already held.
    if (v != "on" && v != "1" && !v.empty())
        s.gapper_frames = posteffects_parse_int(v.c_str(), 2, 64);
    // Must follow the line above: copied earlier, a new count of 8 would still start a run of the
    // old length. It also runs when the gapper was on already, so a repeated line begins the run
    // afresh.
    s.gapper_run = s.gapper_frames;
}

// A blended stage: its switch (level and blend mode), level, key,
// direction and generator.
#define PE_BLEND_ROWS(stage)                                                                              \
    pe_switch_row(#stage, PE_FIELD(stage), pe_if_set, pe_num_rule(PE_FIELD(stage##_level), 0, 255),      \
                  pe_pick_rule(PE_FIELD(stage##_fader), pe_blend_modes)),                                \
        pe_pick_row(#stage "_fader", PE_FIELD(stage##_fader), pe_blend_modes),                           \
        pe_num(#stage "_level", PE_FIELD(stage##_level), 0, 255),                                        \
        pe_num(#stage "_level_key", PE_FIELD(stage##_level_key), 0, 127),                                \
        pe_words_row(#stage "_level_dir", PE_FIELD(stage##_level_dir), pe_up_down),                      \
        pe_gen_row(#stage "_level_gen", PE_FIELD(stage##_level_gen))

// A stage switched on with its size or level, typed by the third field.
#define PE_SIZED_ROWS(keyword, stage, size, kinds)                                                       \
    pe_switch_row(keyword, PE_FIELD(stage), pe_if_set, pe_num_rule(PE_FIELD(stage##_##size), 0, 255),    \
                  pe_words_rule(PE_FIELD(stage##_type), kinds)),                                         \
        pe_words_row(keyword "_type", PE_FIELD(stage##_type), kinds),                                    \
        pe_num(keyword "_" #size, PE_FIELD(stage##_##size), 0, 255),                                     \
        pe_gen_row(keyword "_" #size "_gen", PE_FIELD(stage##_##size##_gen))

// A stage switched on with a size or level when one is given.
#define PE_LEVEL_ROWS(stage, level, hi)                                                                  \
    pe_switch_row(#stage, PE_FIELD(stage), pe_if_set, pe_num_rule(PE_FIELD(stage##_##level), 0, hi)),    \
        pe_num(#stage "_" #level, PE_FIELD(stage##_##level), 0, hi),                                     \
        pe_gen_row(#stage "_" #level "_gen", PE_FIELD(stage##_##level##_gen))

// PE_BLEND_ROWS(merge) unfolds to six rows: "merge", "merge_fader", "merge_level",
// "merge_level_key", "merge_level_dir" and "merge_level_gen". PE_LEVEL_ROWS(saturation, level,
// 127) gives "saturation", "saturation_level" and "saturation_level_gen" with a top of 127. The
// colour keywords have a macro of that same name with one parameter, so the two sources cannot be
// joined into one translation unit as they stand. "gapper_frames" names both the frame count and
// the run, within 2..64, but not the gapper switch, unlike a count given to "gapper" itself.
const pe_keyword posteffects_keywords_relief[] = {
    pe_switch_row("vertical3d", PE_FIELD(vertical3d), pe_if_set, pe_num_rule(PE_FIELD(vertical3d_size), 0, 255),
                  pe_pick_rule(PE_FIELD(vertical3d_type), pe_vertical3d_kinds)),
    pe_pick_row("vertical3d_type", PE_FIELD(vertical3d_type), pe_vertical3d_kinds),
    pe_num("vertical3d_size", PE_FIELD(vertical3d_size), 0, 255),
    pe_gen_row("vertical3d_size_gen", PE_FIELD(vertical3d_size_gen)),
    pe_switch_row("3dsphere", PE_FIELD(sphere3d), pe_if_set, pe_num_rule(PE_FIELD(sphere3d_size), 0, 255),
                  pe_words_rule(PE_FIELD(sphere3d_type), "light|dark")),
    pe_num("3dsphere_size", PE_FIELD(sphere3d_size), 0, 255),
    pe_words_row("3dsphere_type", PE_FIELD(sphere3d_type), "light|dark"),
    pe_gen_row("3dsphere_size_gen", PE_FIELD(sphere3d_size_gen)),
    pe_switch_row("emboss", PE_FIELD(emboss), pe_also_empty, pe_words_rule(PE_FIELD(emboss_type), pe_emboss_kinds)),
    pe_words_row("emboss_type", PE_FIELD(emboss_type), pe_emboss_kinds),
    pe_num("emboss_level", PE_FIELD(emboss_level), 0, 127),
    pe_num("emboss_x", PE_FIELD(emboss_x), -32, 32),
    pe_num("emboss_y", PE_FIELD(emboss_y), -32, 32),
    pe_switch_row("difference", PE_FIELD(difference), pe_also_empty,
                  pe_words_rule(PE_FIELD(difference_type), pe_emboss_kinds)),
    pe_words_row("difference_type", PE_FIELD(difference_type), pe_emboss_kinds),
    PE_SIZED_ROWS("luma_pixel", luma_pixel, size, pe_luma_kinds),
    PE_SIZED_ROWS("luma_blur", luma_blur, size, pe_luma_kinds),
    PE_LEVEL_ROWS(emboss_blur, size, 255),
    PE_LEVEL_ROWS(pixelate_interpol, size, 255),
    pe_switch_row("offset", PE_FIELD(offset), pe_if_set, pe_num_rule(PE_FIELD(offset_level), 0, 255)),
    pe_on_off_row("offset_antialias", PE_FIELD(offset_antialias)),
    pe_num("offset_map", PE_FIELD(offset_map), 0, 0, pe_offsets),
    pe_num("offset_level", PE_FIELD(offset_level), 0, 255),
    pe_gen_row("offset_level_gen", PE_FIELD(offset_level_gen)),
    pe_switch_row("gausian", PE_FIELD(gausian), pe_if_set, pe_num_rule(PE_FIELD(gausian_size), 0, 255)),
    pe_num("gausian_size", PE_FIELD(gausian_size), 0, 255),
    pe_num("gausian_type", PE_FIELD(gausian_type), 0, 2),
    pe_gen_row("gausian_size_gen", PE_FIELD(gausian_size_gen)),
    pe_switch_row("modulo", PE_FIELD(modulo), pe_if_set, pe_num_rule(PE_FIELD(modulo_type), 0, 2)),
    pe_num("modulo_type", PE_FIELD(modulo_type), 0, 2),
    pe_switch_row("countour", PE_FIELD(countour), pe_if_set, pe_num_rule(PE_FIELD(countour_step), 16, 255),
                  pe_words_rule(PE_FIELD(countour_type), pe_countour_kinds)),
    pe_words_row("countour_type", PE_FIELD(countour_type), pe_countour_kinds),
    pe_num("countour_step", PE_FIELD(countour_step), 16, 255),
    pe_gen_row("countour_step_gen", PE_FIELD(countour_step_gen)),
    // Frame-store and blended stages.
    PE_BLEND_ROWS(feedback),
    PE_BLEND_ROWS(merge),
    pe_switch_row("merge_swap", PE_FIELD(merge_swap)),
    PE_LEVEL_ROWS(gamma, level, 255),
    pe_special_row("gapper", pe_gapper),
    pe_num2("gapper_frames", PE_FIELD(gapper_frames), PE_FIELD(gapper_run), 2, 64),
    pe_on_off_row("gapper_xfd", PE_FIELD(gapper_xfd)),
    PE_LEVEL_ROWS(saturation, level, 127),
    {},
};
