// Keywords of the block, zoom-out, sort, noise, vector gradient and
// frame-stack stages.
#include "posteffects/posteffects_keywords.h"

#include "core/text.h"
#include "posteffects/posteffects_lines.h"

// Ties the text keywords of these stages to fields of a posteffect_set by way of one table of
// rows. Most rows are plain data made by the pe_ helpers: a keyword, the field it writes and the
// range, word list or generator that goes with it. Keywords with rules of their own point to a
// handler, and the handlers share one signature: the row, the set, the parsed line and the source
// context. The word lists come first because both the rows and a handler refer to them.
const char pe_block_shapes[] = "sqr|hor|ver";
const char pe_block_kinds[] = "all|hor|ver";
const char pe_zoom_out_backgrounds[] = "fr|bg|st|en";
// Read by the "pixel_sort" switch and by "pixel_sort_type", so a change to the words here reaches
// both keywords.
const char pe_sort_orders[] = "rgb_asc|rgb_dsc|gray_asc|gray_dsc";
const char pe_noise_kinds[] = "rgb|b&w";
// Used in two places: the switch row inside pe_grad_vect and the "grad_vect_type" row of the
// table. Both write grad_vect_type, so they have to read the same words.
const char pe_vector_shapes[] = "radial|linear|reflect|angle|sinus|linear_inf";
// One list for pop_r_type, pop_g_type and pop_b_type, so each of the three pops accepts the same
// channel names.
const char pe_pop_channels[] = "r|g|b|rg|gb|br|rgb|ri|gi|bi|rgi|gbi|bri|rgbi";

// "grad_vect" first marks the vector map for a rebuild, then switches.
static void pe_grad_vect(const pe_keyword &, posteffect_set &s, const pe_line &line, source_ctx *ctx)
{
    // Runs before the value is looked at, so a line that switches off or names the shape already
    // held sets the mark too.
    s.grad_vect_map_type = 255;
    // The table's own "grad_vect" row only leads to this handler, so the ordinary switch row has
    // to live here. Being static, it is built on the first call and reused after that.
    static const pe_keyword sw = pe_switch_row("grad_vect", PE_FIELD(grad_vect), pe_if_set,
                                               pe_pick_rule(PE_FIELD(grad_vect_type), pe_vector_shapes));
    pe_apply(sw, s, line, ctx);
}

// "push" and the pops: an empty value switches on, any other is on/off.
static void pe_push_pop(const pe_keyword &row, posteffect_set &s, const pe_line &line, source_ctx *)
{
    // The target comes from the row, which lets one handler serve "push", "pop_r", "pop_g" and
    // "pop_b". The empty value is settled here as 1 and never reaches the on/off parser.
    pe_put(s, row.rule.field, line.value.empty() ? 1 : posteffects_parse_on_off(line.value.c_str()));
}

// Makes a handler row that also carries a target field. A row straight from pe_special_row is
// given just a name and a function, and pe_push_pop would not know where to write.
static pe_keyword pe_push_pop_row(const char *name, pe_field f)
{
    pe_keyword k = pe_special_row(name, pe_push_pop);
    // Only the field of the rule is filled in; pe_push_pop reads nothing else from the row.
    k.rule.field = f;
    return k;
}

// The lane rotation is kept as its remainder 0..3: the POP stage adds small
// offsets to it, and a true modulo here keeps every lane in the pixel.
static void pe_pop_shift(const pe_keyword &, posteffect_set &s, const pe_line &line, source_ctx *)
{
    // C++ gives a remainder the sign of the left operand, so one % is not enough: -1 % 4 is -1,
    // plus 4 is 3, and 3 % 4 stays 3. The last % brings positive input back into range: 6 gives 2,
    // then 6, then 2.
    s.pop_shift = ((text_atoi(line.value) % 4) + 4) % 4;
}

// A switch row may carry a rule for a second field, so "block_swap" can set block_swap_rand and
// "noise" can set noise_type; the same field then has a row of its own, and the two ranges or
// lists must be kept equal. Rows with the bounds 0, 0 name a limit such as pe_x_last or
// pe_fader_maps in place of a fixed top. The empty row closes the table, so new rows go above it.
const pe_keyword posteffects_keywords_block[] = {
    pe_switch_row("block_swap", PE_FIELD(block_swap), pe_if_set, pe_num_rule(PE_FIELD(block_swap_rand), 0, 512)),
    pe_num("block_swap_size", PE_FIELD(block_swap_size), 16, 512),
    pe_gen_row("block_swap_size_gen", PE_FIELD(block_swap_size_gen)),
    pe_pick_row("block_swap_type", PE_FIELD(block_swap_type), pe_block_shapes),
    pe_num("block_swap_rand", PE_FIELD(block_swap_rand), 0, 512),
    pe_gen_row("block_swap_rand_gen", PE_FIELD(block_swap_rand_gen)),
    pe_pick_row("block_swap_rand_type", PE_FIELD(block_swap_rand_type), pe_block_kinds),
    pe_num("block_swap_rand_seed", PE_FIELD(block_swap_rand_seed), 0, 256),
    pe_switch_row("zoom_out", PE_FIELD(zoom_out)),
    pe_num("zoom_out_size", PE_FIELD(zoom_out_size), 0, 640),
    pe_gen_row("zoom_out_size_gen", PE_FIELD(zoom_out_size_gen)),
    pe_num("zoom_out_pos_x", PE_FIELD(zoom_out_pos_x), -960, 960),
    pe_num("zoom_out_pos_y", PE_FIELD(zoom_out_pos_y), -960, 960),
    pe_gen_row("zoom_out_pos_gen", PE_FIELD(zoom_out_pos_gen)),
    pe_switch_row("zoom_out_tile", PE_FIELD(zoom_out_tile)),
    pe_pick_row("zoom_out_tile_type", PE_FIELD(zoom_out_tile_type), pe_block_kinds),
    pe_switch_row("zoom_out_bgcol", PE_FIELD(zoom_out_bgcol)),
    pe_pick_row("zoom_out_bgcol_type", PE_FIELD(zoom_out_bgcol_type), pe_zoom_out_backgrounds),
    pe_switch_row("pixel_sort", PE_FIELD(pixel_sort), pe_if_set,
                  pe_pick_rule(PE_FIELD(pixel_sort_type), pe_sort_orders)),
    pe_pick_row("pixel_sort_type", PE_FIELD(pixel_sort_type), pe_sort_orders),
    pe_switch_row("noise", PE_FIELD(noise), pe_if_set, pe_pick_rule(PE_FIELD(noise_type), pe_noise_kinds)),
    pe_pick_row("noise_type", PE_FIELD(noise_type), pe_noise_kinds),
    pe_num("noise_delay", PE_FIELD(noise_delay), 0, 255),
    pe_pick_row("noise_fader", PE_FIELD(noise_fader), pe_blend_modes),
    pe_num("noise_level", PE_FIELD(noise_level), 0, 255),
    pe_num("noise_level_key", PE_FIELD(noise_level_key), 0, 127),
    pe_words_row("noise_level_dir", PE_FIELD(noise_level_dir), "up|down"),
    pe_gen_row("noise_level_gen", PE_FIELD(noise_level_gen)),
    pe_num("noise_grain", PE_FIELD(noise_grain), 0, 640),
    pe_gen_row("noise_grain_gen", PE_FIELD(noise_grain_gen)),
    pe_special_row("grad_vect", pe_grad_vect),
    pe_pick_row("grad_vect_type", PE_FIELD(grad_vect_type), pe_vector_shapes),
    pe_num("grad_vect_exp", PE_FIELD(grad_vect_exp), 0, 255),
    pe_num("grad_vect_pos1_x", PE_FIELD(grad_vect_pos1_x), 0, 0, pe_x_last),
    pe_num("grad_vect_pos2_x", PE_FIELD(grad_vect_pos2_x), 0, 0, pe_x_last),
    pe_num("grad_vect_pos1_y", PE_FIELD(grad_vect_pos1_y), 0, 0, pe_y_last),
    pe_num("grad_vect_pos2_y", PE_FIELD(grad_vect_pos2_y), 0, 0, pe_y_last),
    pe_gen_row("grad_vect_pos1_gen", PE_FIELD(grad_vect_pos1_gen)),
    pe_gen_row("grad_vect_pos2_gen", PE_FIELD(grad_vect_pos2_gen)),
    pe_pick_row("grad_vect_fader", PE_FIELD(grad_vect_fader), pe_blend_modes),
    pe_num("grad_vect_level", PE_FIELD(grad_vect_level), 0, 255),
    pe_num("grad_vect_level_key", PE_FIELD(grad_vect_level_key), 0, 127),
    pe_words_row("grad_vect_level_dir", PE_FIELD(grad_vect_level_dir), "up|down"),
    pe_gen_row("grad_vect_level_gen", PE_FIELD(grad_vect_level_gen)),
    pe_switch_row("fader_snap_live", PE_FIELD(fader_snap_live), pe_if_set,
                  pe_num_rule(PE_FIELD(fader_snap_map), 0, 0, pe_fader_maps)),
    pe_num("fader_snap_map", PE_FIELD(fader_snap_map), 0, 0, pe_fader_maps),
    pe_push_pop_row("push", PE_FIELD(push)),
    pe_push_pop_row("pop_r", PE_FIELD(pop_r)),
    pe_push_pop_row("pop_g", PE_FIELD(pop_g)),
    pe_push_pop_row("pop_b", PE_FIELD(pop_b)),
    pe_pick_row("pop_r_type", PE_FIELD(pop_r_type), pe_pop_channels),
    pe_pick_row("pop_g_type", PE_FIELD(pop_g_type), pe_pop_channels),
    pe_pick_row("pop_b_type", PE_FIELD(pop_b_type), pe_pop_channels),
    pe_special_row("pop_shift", pe_pop_shift),
    {},
};
