// Keywords of the set as a whole and of the colour, remap and zoom stages.
#include "posteffects/posteffects_keywords.h"

#include "core/source.h"
#include "posteffects/posteffects_lines.h"
#include "posteffects/posteffects_resources.h"

#include <cstring>

// Ties the keywords for the whole set and for the colour, remap and zoom stages to fields of a
// posteffect_set. The table is mostly data, but "init" and "reset" replace the entire set and
// "zoom_size" also has the slot's zoom map made, so these go through handlers that need the slot
// from the source context. Rows that the helpers cannot build in one call are finished by
// pe_lens_row or by a lambda inside the table. Lines act on the set as they come, so an "init" or
// "reset" wipes what earlier lines stored and later lines build on the defaults.
const char pe_mosaic_shapes[] = "sqr|hor|ver";
const char pe_mosaic816_kinds[] = "8|8_interpol|8_smooth|16|16_interpol|16_smooth";
// Shared by the threshold, dither and font mixes, so a new word here would be offered by all of
// them.
const char pe_luma_rgb[] = "luma|rgb";

// "init" and "reset": the slot's reset, then the default set over the set.
static void pe_reset(const pe_keyword &, posteffect_set &s, const pe_line &, source_ctx *ctx)
{
    // A fresh context that carries the slot and nothing else of the caller's, so the reset works
    // from the slot number alone.
    source_ctx reset{};
    reset.slot = ctx->slot;
    posteffects_reset(&reset);
    // Comes last so that the defaults have the final say over the set, whatever the reset did. It
    // copies raw bytes over the whole struct, which holds only while posteffect_set stays
    // trivially copyable: a std::string or other owning member would break it.
    memcpy(&s, &posteffect_default_set, sizeof s);
}

// The size is stored and the slot's zoom map follows at once.
static void pe_zoom_size(const pe_keyword &row, posteffect_set &s, const pe_line &line, source_ctx *ctx)
{
    // The range 0..640 matches the rule for zoom_size on the "zoom" row; the two should change
    // together.
    s.zoom_size = posteffects_parse_int(line.value.c_str(), 0, 640);
    // Given the stored number and not the text, so the map and the set agree on the size. The
    // field has to be written first.
    posteffects_zoom_map(ctx->slot, s.zoom_size);
}

// Three rows per colour: the level, its five fixed steps and its generator.
#define PE_LEVEL_ROWS(colour)                                                                  \
    pe_num(#colour "_level", PE_FIELD(colour##_level), 0, 255),                                \
        pe_const_row(#colour "_on", PE_FIELD(colour##_level), 255),                            \
        pe_const_row(#colour "_75%", PE_FIELD(colour##_level), 191),                           \
        pe_const_row(#colour "_50%", PE_FIELD(colour##_level), 127),                           \
        pe_const_row(#colour "_25%", PE_FIELD(colour##_level), 63),                            \
        pe_const_row(#colour "_off", PE_FIELD(colour##_level), 0),                             \
        pe_gen_row(#colour "_level_gen", PE_FIELD(colour##_level_gen))

// "twirl" and "lens" share the one switch lens_twirl and differ in the mode, 1 for twirl and 0 for
// lens, and in the level field they fill. As they write the same switch and mode, the set can hold
// one of the two at a time, while each keeps its own level.
static pe_keyword pe_lens_row(const char *name, int32_t mode, pe_field level)
{
    pe_keyword k = pe_switch_row(name, PE_FIELD(lens_twirl), pe_also_empty, pe_num_rule(level, 0, 255));
    // Names the extra field and the value that belongs to this keyword. Without the pair, "twirl"
    // and "lens" would set the same switch with nothing to tell them apart.
    k.on_field = PE_FIELD(twirl_mode);
    k.on_value = mode;
    return k;
}

// PE_LEVEL_ROWS(red) unfolds to seven rows: "red_level", the fixed steps "red_on", "red_75%",
// "red_50%", "red_25%" and "red_off", and "red_level_gen". The steps are fractions of 255 rounded
// down: three quarters is 191.25, stored as 191, then 127 and 63. Some fields answer to two
// spellings, such as "len_size" and "lens_size" or "vecetoriz_level_gen" and
// "vectorize_level_gen"; dropping either would stop lines that use it. "strobo_nega" and "strobo"
// are likewise the same row under two names.
const pe_keyword posteffects_keywords_colour[] = {
    // The set as a whole.
    pe_special_row("init", pe_reset),
    pe_special_row("reset", pe_reset),
    pe_const_row("allfx_on", PE_FIELD(allfx), 1),
    pe_const_row("allfx_off", PE_FIELD(allfx), 0),
    pe_const_row("plusfx_on", PE_FIELD(plusfx), 1),
    pe_const_row("plusfx_off", PE_FIELD(plusfx), 0),
    pe_num("plusfx_pos", PE_FIELD(plusfx_pos), 0, 3),
    // Colour, remap and zoom.
    pe_flag_row("nega", PE_FIELD(nega)),
    pe_flag_set_row("strobo_nega", PE_FIELD(strobo), PE_FIELD(strobo_dir)),
    pe_flag_set_row("strobo", PE_FIELD(strobo), PE_FIELD(strobo_dir)),
    pe_num("strobo_delay", PE_FIELD(strobo_delay), 0, 255),
    pe_on_off_row("strobo_xfd", PE_FIELD(strobo_xfd)),
    pe_flag_row("flip_hor", PE_FIELD(flip_hor)),
    pe_flag_row("flip_ver", PE_FIELD(flip_ver)),
    pe_flag_row("mirror_hor", PE_FIELD(mirror_hor)),
    pe_flag_row("mirror_ver", PE_FIELD(mirror_ver)),
    pe_flag_row("mirror_hor_cross", PE_FIELD(mirror_hor_cross)),
    pe_flag_row("mirror_ver_cross", PE_FIELD(mirror_ver_cross)),
    pe_switch_row("zoom", PE_FIELD(zoom), pe_if_set, pe_num_rule(PE_FIELD(zoom_size), 0, 640)),
    pe_special_row("zoom_size", pe_zoom_size),
    pe_gen_row("zoom_size_gen", PE_FIELD(zoom_size_gen)),
    pe_switch_row("zoom_aa", PE_FIELD(zoom_aa)),
    [] {
        // The lambda is called on the spot while the table is being built, since the row needs one
        // more member set after the helper returns it.
        pe_keyword k = pe_switch_row("zoom2x", PE_FIELD(zoom2x));
        // Names zoom2x_dir as a further field of this keyword, next to the zoom2x switch itself.
        k.also = PE_FIELD(zoom2x_dir);
        return k;
    }(),
    pe_on_off_row("zoom2x_mouse", PE_FIELD(zoom2x_mouse)),
    pe_num("zoom2x_pos_x", PE_FIELD(zoom2x_pos_x), 0, 0, pe_x_last),
    pe_num("zoom2x_pos_y", PE_FIELD(zoom2x_pos_y), 0, 0, pe_y_last),
    pe_switch_row("mosaic", PE_FIELD(mosaic), pe_if_set, pe_num_rule(PE_FIELD(mosaic_size), 0, 255)),
    pe_pick_row("mosaic_type", PE_FIELD(mosaic_type), pe_mosaic_shapes),
    pe_num("mosaic_size", PE_FIELD(mosaic_size), 0, 255),
    pe_gen_row("mosaic_size_gen", PE_FIELD(mosaic_size_gen)),
    pe_switch_row("mosaic816", PE_FIELD(mosaic816), pe_if_set,
                  pe_pick_rule(PE_FIELD(mosaic816_type), pe_mosaic816_kinds)),
    pe_pick_row("mosaic816_type", PE_FIELD(mosaic816_type), pe_mosaic816_kinds),
    pe_switch_row("vectorize", PE_FIELD(vectorize), pe_if_set, pe_num_rule(PE_FIELD(vectorize_level), 200, 1000)),
    pe_num("vectorize_level", PE_FIELD(vectorize_level), 200, 1000),
    pe_gen_row("vecetoriz_level_gen", PE_FIELD(vectorize_level_gen)),
    pe_gen_row("vectorize_level_gen", PE_FIELD(vectorize_level_gen)),
    pe_words_row("vectorize_type", PE_FIELD(vectorize_type), "wire_luma|flat_luma"),
    pe_switch_row("blur", PE_FIELD(blur), pe_if_set, pe_num_rule(PE_FIELD(blur_size), 1, 6)),
    pe_num("blur_size", PE_FIELD(blur_size), 1, 6),
    pe_num("pos_x", PE_FIELD(pos_x), 0, 0, pe_x_last),
    pe_num("pos_y", PE_FIELD(pos_y), 0, 0, pe_y_last),
    pe_gen_row("pos_gen", PE_FIELD(pos_gen)),
    pe_num("shift_x", PE_FIELD(shift_x), -64, 64),
    pe_num("shift_y", PE_FIELD(shift_y), -64, 64),
    pe_num("shift_delay", PE_FIELD(shift_delay), 0, 255),
    pe_switch_row("gray", PE_FIELD(gray)),
    pe_switch_row("trashhold", PE_FIELD(trashhold), pe_if_set, pe_num_rule(PE_FIELD(trashhold_level), 0, 255),
                  pe_words_rule(PE_FIELD(trashhold_mix), pe_luma_rgb)),
    pe_words_row("trashhold_mix", PE_FIELD(trashhold_mix), pe_luma_rgb),
    pe_num("trashhold_level", PE_FIELD(trashhold_level), 0, 255),
    pe_gen_row("trashhold_level_gen", PE_FIELD(trashhold_level_gen)),
    pe_rgb_row("high_color", PE_FIELD(high_red), PE_FIELD(high_green), PE_FIELD(high_blue)),
    pe_rgb_row("low_color", PE_FIELD(low_red), PE_FIELD(low_green), PE_FIELD(low_blue)),
    pe_switch_row("posterize", PE_FIELD(posterize), pe_also_empty, pe_num_rule(PE_FIELD(posterize_level), 0, 255)),
    pe_num("posterize_level", PE_FIELD(posterize_level), 0, 255),
    pe_gen_row("posterize_level_gen", PE_FIELD(posterize_level_gen)),
    pe_switch_row("dither", PE_FIELD(dither), pe_also_empty, pe_num_rule(PE_FIELD(dither_level), 0, 127),
                  pe_num_rule(PE_FIELD(dither_type), 0, 4)),
    pe_words_row("dither_mix", PE_FIELD(dither_mix), pe_luma_rgb),
    pe_num("dither_type", PE_FIELD(dither_type), 0, 4),
    pe_num("dither_level", PE_FIELD(dither_level), 0, 127),
    pe_gen_row("dither_level_gen", PE_FIELD(dither_level_gen)),
    pe_lens_row("twirl", 1, PE_FIELD(twirl_level)),
    pe_num("twirl_level", PE_FIELD(twirl_level), 0, 255),
    pe_num("twirl_size", PE_FIELD(twirl_size), 0, 0, pe_x),
    pe_lens_row("lens", 0, PE_FIELD(lens_level)),
    pe_num("lens_level", PE_FIELD(lens_level), 0, 255),
    pe_num("len_size", PE_FIELD(lens_size), 0, 0, pe_x),
    pe_num("lens_size", PE_FIELD(lens_size), 0, 0, pe_x),
    [] {
        // The line can carry the switch, a face number bounded by the fonts present and a mix
        // word, each with a field of its own.
        pe_keyword k = pe_switch_row("font", PE_FIELD(font), pe_also_empty,
                                     pe_num_rule(PE_FIELD(font_face), 0, 0, pe_fonts),
                                     pe_words_rule(PE_FIELD(font_mix), pe_luma_rgb));
        // This is the limit of the switch's own rule, apart from the pe_fonts limit given above,
        // which bounds the face number only.
        k.rule.limit = pe_fonts;    // no font, no line
        return k;
    }(),
    pe_num("font_face", PE_FIELD(font_face), 0, 0, pe_fonts),
    pe_words_row("font_mix", PE_FIELD(font_mix), pe_luma_rgb),
    pe_switch_row("hue", PE_FIELD(hue), pe_also_empty, pe_num_rule(PE_FIELD(hue_level), 0, 383)),
    pe_num("hue_level", PE_FIELD(hue_level), 0, 383),
    pe_gen_row("hue_level_gen", PE_FIELD(hue_level_gen)),
    pe_rgb_row("levels", PE_FIELD(red_level), PE_FIELD(green_level), PE_FIELD(blue_level)),
    PE_LEVEL_ROWS(red),
    PE_LEVEL_ROWS(green),
    PE_LEVEL_ROWS(blue),
    pe_all_three_row("rgb_level", PE_FIELD(red_level), PE_FIELD(green_level), PE_FIELD(blue_level)),
    {},
};
