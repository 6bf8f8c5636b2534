// Keywords of the 3D, pattern and geometry stages and of the overlay,
// split and gradient stages, with the picture names of "overlay_pic" and
// "grad_map_pic".
#include "posteffects/posteffects_keywords.h"

#include "core/log.h"
#include "gfxlib/gfx_cache.h"
#include "mixer/fader_maps.h"
#include "posteffects/posteffects_lines.h"
#include "posteffects/posteffects_resources.h"

#include <algorithm>

// Ties the keywords of the 3D, pattern, geometry, overlay, split and gradient stages to fields of
// a posteffect_set. Nearly all of it is a table of rows made by the pe_ helpers. The two picture
// keywords take either a number or a name, so they run through handlers that first try
// pe_picture_number and then look the name up, one in the picture cache and the overlay list, the
// other among the fader maps. Both end with an index in the set, never a pointer or a name, so its
// meaning depends on the order of the list behind it.
const char pe_stretch_kinds[] = "hor|ver|skew_hor|skew_ver";
// Serves the third part of a "copper" line and the "copper_type" row; both write copper_type.
const char pe_copper_kinds[] = "left|right|top|bottom|all|left_right|top_bottom";
const char pe_median_directions[] = "hor|ver";
const char pe_crt_kinds[] = "v1|v2|v3";
// Words are divided by the bar only, so "int+rot" is one choice and not two.
const char pe_split_level_kinds[] = "int|rot|int+rot";
// Offered by "grad_interval_type" alone; the other gradient rows take numbers, colours or
// generators.
const char pe_gradient_waves[] = "saw|trg|sin|sqr|rnd";

// A picture given by number: an entry of a list of `count`, left alone
// while the list is empty. False when the value is a name.
static bool pe_picture_number(const char *v, int32_t count, int32_t &field)
{
    // Tells the caller to go on and treat the text as a name.
    if (!posteffects_is_integer(v))
        return false;
    // With an empty list the top would be -1, below the bottom of 0, so the field keeps its old
    // value. With 5 entries the range is 0 to 4.
    if (count > 0)
        field = posteffects_parse_int(v, 0, count - 1);
    // True even when nothing was stored: the value was a number, and the caller must not go on to
    // look it up as a name.
    return true;
}

// A number picks an overlay list entry; a name picks the entry that holds
// the cached picture of that name.
static void pe_overlay_pic(const pe_keyword &, posteffect_set &s, const pe_line &line, source_ctx *)
{
    const char *v = line.value.c_str();
    // The number is a position in the overlay list, not a row of the picture cache.
    if (pe_picture_number(v, posteffects_overlay_count, s.overlay_pic))
        return;
    // The cache answers with a picture, but the set stores a position in the overlay list, so the
    // list has to be searched for the entry that leads to that picture.
    if (const picture *pic = gfx_cache_find(v)) {
        // The smaller of the two ends the walk, so a count above posteffects_overlay_max cannot
        // carry it past that bound.
        int32_t count = std::min(posteffects_overlay_count, posteffects_overlay_max);
        for (int32_t i = 0; i < count; i++) {
            // Each list entry is itself a row number of gfx_cache, so the search goes from list
            // position to cache row to picture.
            int32_t row = posteffects_overlay_list[i];
            // The order of the tests matters: the range is checked before the cache is indexed,
            // and the row is checked for null before its picture is read. Pictures are compared by
            // pointer, so it must be the very picture found above.
            if (row >= 0 && row < gfx_cache_count && gfx_cache[row] && gfx_cache[row]->pic == pic) {
                // Stores the list position, not the cache row: with a list of 7, 3, 9 and the
                // picture in row 3, overlay_pic becomes 1. The first match wins if the picture is
                // listed twice.
                s.overlay_pic = i;
                return;
            }
        }
    }
    // Reached when the name is not cached, and also when it is cached but no list entry leads to
    // it. overlay_pic keeps its old value either way, and the message is held back while the
    // overlay is off.
    if (s.overlay)
        engine_log("Posteffects overlay map: image %s not found", v);
}

// A number picks a fader map; a name the first map of that file name.
static void pe_grad_map_pic(const pe_keyword &, posteffect_set &s, const pe_line &line, source_ctx *)
{
    const char *v = line.value.c_str();
    // Same split as for the overlay, but the number is bounded by the count of fader maps.
    if (pe_picture_number(v, mixer_fader_map_count, s.grad_map_pic))
        return;
    int32_t index = fader_map_find(v);
    // A negative index means no such map. It must not reach the set, so the earlier map stays and
    // the name is logged, whether or not the stage is on.
    if (index >= 0)
        s.grad_map_pic = index;
    else
        engine_log("Posteffects grad map: offset map image %s not found", v);
}

// Keywords may begin with a digit but C++ members may not, so "3dplane" and its kin write the
// plane3d fields. Many switches take further values on the same line: "stretch" has room for a
// level and a kind, and each also has its own row, so ranges and lists must match in both places.
// "kaleido" repeats the literal "v1|v2" and "anaglyph" repeats "r-b|r-g"; edit both copies. The
// kaleido size starts at 32 and has pe_y as its upper limit. "overlay" uses the longer blend list,
// "grad_map_fader" the common one.
const pe_keyword posteffects_keywords_pattern[] = {
    pe_switch_row("3dplane", PE_FIELD(plane3d)),
    pe_num("3dplane_angle_x", PE_FIELD(plane3d_angle_x), 0, 511),
    pe_num("3dplane_angle_y", PE_FIELD(plane3d_angle_y), 0, 511),
    pe_num("3dplane_angle_z", PE_FIELD(plane3d_angle_z), 0, 511),
    pe_gen_row("3dplane_angle_gen", PE_FIELD(plane3d_angle_gen)),
    pe_words_row("3dplane_angle_control", PE_FIELD(plane3d_angle_control), "x|y|z"),
    pe_num("3dplane_scale", PE_FIELD(plane3d_scale), 0, 255),
    pe_num("3dplane_pos_x", PE_FIELD(plane3d_pos_x), -64, 64),
    pe_num("3dplane_pos_y", PE_FIELD(plane3d_pos_y), -64, 64),
    pe_switch_row("raster", PE_FIELD(raster), pe_if_set, pe_num_rule(PE_FIELD(raster_type), 0, 7)),
    pe_num("raster_type", PE_FIELD(raster_type), 0, 7),
    pe_switch_row("stretch", PE_FIELD(stretch), pe_if_set, pe_num_rule(PE_FIELD(stretch_level), 0, 255),
                  pe_words_rule(PE_FIELD(stretch_type), pe_stretch_kinds)),
    pe_words_row("stretch_type", PE_FIELD(stretch_type), pe_stretch_kinds),
    pe_num("stretch_level", PE_FIELD(stretch_level), 0, 255),
    pe_gen_row("stretch_level_gen", PE_FIELD(stretch_level_gen)),
    pe_switch_row("tile", PE_FIELD(tile), pe_if_set, pe_num_rule(PE_FIELD(tile_size), 0, 255)),
    pe_num("tile_size", PE_FIELD(tile_size), 0, 255),
    pe_gen_row("tile_size_gen", PE_FIELD(tile_size_gen)),
    pe_switch_row("copper", PE_FIELD(copper), pe_if_set, pe_num_rule(PE_FIELD(copper_level), 0, 255),
                  pe_words_rule(PE_FIELD(copper_type), pe_copper_kinds)),
    pe_words_row("copper_type", PE_FIELD(copper_type), pe_copper_kinds),
    pe_num("copper_level", PE_FIELD(copper_level), 0, 255),
    pe_gen_row("copper_level_gen", PE_FIELD(copper_level_gen)),
    pe_flag_set_row("copper_shade", PE_FIELD(copper_shade)),
    pe_switch_row("kaleido", PE_FIELD(kaleido), pe_if_set, pe_num_rule(PE_FIELD(kaleido_size), 32, 0, pe_y),
                  pe_words_rule(PE_FIELD(kaleido_type), "v1|v2")),
    pe_words_row("kaleido_type", PE_FIELD(kaleido_type), "v1|v2"),
    pe_num("kaleido_size", PE_FIELD(kaleido_size), 32, 0, pe_y),
    pe_gen_row("kaleido_size_gen", PE_FIELD(kaleido_size_gen)),
    pe_num("kaleido_rot", PE_FIELD(kaleido_rot), -64, 64),
    pe_num("kaleido_pos_x", PE_FIELD(kaleido_pos_x), -64, 64),
    pe_num("kaleido_pos_y", PE_FIELD(kaleido_pos_y), -64, 64),
    pe_switch_row("histodistort", PE_FIELD(histodistort), pe_if_set, pe_num_rule(PE_FIELD(histodistort_level), 0, 320)),
    pe_num("histodistort_level", PE_FIELD(histodistort_level), 0, 320),
    pe_gen_row("histodistort_level_gen", PE_FIELD(histodistort_level_gen)),
    pe_switch_row("anaglyph", PE_FIELD(anaglyph), pe_if_set, pe_num_rule(PE_FIELD(anaglyph_level), 0, 320),
                  pe_words_rule(PE_FIELD(anaglyph_type), "r-b|r-g")),
    pe_num("anaglyph_level", PE_FIELD(anaglyph_level), 0, 320),
    pe_gen_row("anaglyph_level_gen", PE_FIELD(anaglyph_level_gen)),
    pe_words_row("anaglyph_type", PE_FIELD(anaglyph_type), "r-b|r-g"),
    pe_switch_row("median", PE_FIELD(median), pe_also_empty, pe_num_rule(PE_FIELD(median_level), 0, 127),
                  pe_pick_rule(PE_FIELD(median_type), pe_median_directions)),
    pe_pick_row("median_type", PE_FIELD(median_type), pe_median_directions),
    pe_num("median_level", PE_FIELD(median_level), 0, 127),
    pe_gen_row("median_level_gen", PE_FIELD(median_level_gen)),
    pe_switch_row("crt", PE_FIELD(crt)),
    pe_pick_row("crt_type", PE_FIELD(crt_type), pe_crt_kinds),
    pe_num("crt_size", PE_FIELD(crt_size), 1, 255),
    pe_switch_row("sharpen", PE_FIELD(sharpen)),
    // Overlay, split and gradient stages.
    pe_switch_row("overlay", PE_FIELD(overlay), pe_if_set, pe_num_rule(PE_FIELD(overlay_level), 0, 255),
                  pe_pick_rule(PE_FIELD(overlay_fader), pe_overlay_blend_modes)),
    pe_special_row("overlay_pic", pe_overlay_pic),
    pe_pick_row("overlay_fader", PE_FIELD(overlay_fader), pe_overlay_blend_modes),
    pe_num("overlay_level", PE_FIELD(overlay_level), 0, 255),
    pe_num("overlay_level_key", PE_FIELD(overlay_level_key), 0, 127),
    pe_words_row("overlay_level_dir", PE_FIELD(overlay_level_dir), "up|down"),
    pe_gen_row("overlay_level_gen", PE_FIELD(overlay_level_gen)),
    pe_num("overlay_pic_len", PE_FIELD(overlay_pic_len), 0, 999),
    pe_gen_row("overlay_pic_len_gen", PE_FIELD(overlay_pic_len_gen)),
    pe_num("overlay_pos_x", PE_FIELD(overlay_pos_x), -9999, 9999),
    pe_num("overlay_pos_y", PE_FIELD(overlay_pos_y), -9999, 9999),
    pe_gen_row("overlay_pos_gen", PE_FIELD(overlay_pos_gen)),
    pe_switch_row("rgb_split", PE_FIELD(rgb_split)),
    pe_num("rgb_split_level", PE_FIELD(rgb_split_level), 0, 127),
    pe_pick_row("rgb_split_level_type", PE_FIELD(rgb_split_level_type), pe_split_level_kinds),
    pe_gen_row("rgb_split_level_gen", PE_FIELD(rgb_split_level_gen)),
    pe_num("rgb_split_rx", PE_FIELD(rgb_split_rx), -9999, 9999),
    pe_num("rgb_split_ry", PE_FIELD(rgb_split_ry), -9999, 9999),
    pe_num("rgb_split_gx", PE_FIELD(rgb_split_gx), -9999, 9999),
    pe_num("rgb_split_gy", PE_FIELD(rgb_split_gy), -9999, 9999),
    pe_num("rgb_split_bx", PE_FIELD(rgb_split_bx), -9999, 9999),
    pe_num("rgb_split_by", PE_FIELD(rgb_split_by), -9999, 9999),
    pe_num("rgb_split_r_wrap", PE_FIELD(rgb_split_r_wrap), 0, 1),
    pe_num("rgb_split_g_wrap", PE_FIELD(rgb_split_g_wrap), 0, 1),
    pe_num("rgb_split_b_wrap", PE_FIELD(rgb_split_b_wrap), 0, 1),
    pe_gen_row("rgb_split_r_gen", PE_FIELD(rgb_split_r_gen)),
    pe_gen_row("rgb_split_g_gen", PE_FIELD(rgb_split_g_gen)),
    pe_gen_row("rgb_split_b_gen", PE_FIELD(rgb_split_b_gen)),
    pe_switch_row("grad_map", PE_FIELD(grad_map), pe_if_set, pe_num_rule(PE_FIELD(grad_map_level), 0, 255)),
    pe_special_row("grad_map_pic", pe_grad_map_pic),
    pe_num("grad_map_inv", PE_FIELD(grad_map_inv), 0, 1),
    pe_num("grad_map_level", PE_FIELD(grad_map_level), 0, 255),
    pe_num("grad_map_level_key", PE_FIELD(grad_map_level_key), 0, 127),
    pe_words_row("grad_map_level_dir", PE_FIELD(grad_map_level_dir), "up|down"),
    pe_gen_row("grad_map_level_gen", PE_FIELD(grad_map_level_gen)),
    pe_pick_row("grad_map_fader", PE_FIELD(grad_map_fader), pe_blend_modes),
    pe_rgb_row("grad_high_color", PE_FIELD(grad_high_red), PE_FIELD(grad_high_green), PE_FIELD(grad_high_blue)),
    pe_rgb_row("grad_low_color", PE_FIELD(grad_low_red), PE_FIELD(grad_low_green), PE_FIELD(grad_low_blue)),
    pe_num("grad_interval", PE_FIELD(grad_interval), 0, 256),
    pe_num("grad_interval_pos", PE_FIELD(grad_interval_pos), 0, 255),
    pe_pick_row("grad_interval_type", PE_FIELD(grad_interval_type), pe_gradient_waves),
    pe_gen_row("grad_interval_gen", PE_FIELD(grad_interval_gen)),
    pe_gen_row("grad_interval_pos_gen", PE_FIELD(grad_interval_pos_gen)),
    {},
};
