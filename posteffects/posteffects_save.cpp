// The save lines: one posteffect set written as the command lines that
// rebuild it when read back after "init" (combo files are made of them).
// Switches are written only when on, picked fields by their word, and the
// generators and the stage positions in full.
//
// Every line is formatted whole: lines carrying a file name can be far
// longer than any fixed buffer.
//
// Threads: engine thread (msg_save).
#include "posteffects/posteffects.h"

#include "core/core_state.h"
#include "core/source.h"
#include "gfxlib/gfx_cache.h"
#include "mixer/fader_maps.h"
#include "posteffects/posteffects_keywords.h"
#include "posteffects/posteffects_resources.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Writes a posteffect set as text lines, one at a time, to the writer the caller supplies.
// posteffects_save walks the table pe_save_rows from the top, reads the row's field out of the set
// and passes the value to the pe_saver method for the row's kind; rows whose output needs several
// fields run a function of their own instead. Those methods end in line(), which formats the text
// and hands it on. The order of the table is the order of the output, so a line that relies on an
// earlier one has to stay below it.
struct pe_saver {
    source_line_writer out;

    // Formats in two passes: the first measures the text, the second writes it into a string of
    // that length. The attribute counts the hidden this as argument 1, hence 2 and 3.
    void line(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args, again;
        va_start(args, format);
        // The first vsnprintf uses up args, so the second needs a copy taken before it.
        va_copy(again, args);
        int n = vsnprintf(nullptr, 0, format, args);
        va_end(args);
        // A formatting error gives a negative count, which becomes an empty text here instead of a
        // huge size.
        std::string text(n > 0 ? (size_t)n : 0, '\0');
        // The size passed includes the terminating null, for which the string keeps room behind
        // its last character.
        vsnprintf(text.data(), text.size() + 1, format, again);
        va_end(again);
        out(text.c_str());
    }
    // A switch that is off leaves no line, so reading back relies on "init" having cleared it.
    void on(const char *keyword, int32_t v)
    {
        if (v)
            line("%s", keyword);
    }
    // Zero is written too. That matters for fields whose default is something else, such as
    // blur_size with 1, where a missing line would bring the default back.
    void num(const char *keyword, int32_t v) { line("%s,%d", keyword, v); }
    // Generator 0 means none and is also what the defaults hold, so its line can be left out.
    void gen(const char *keyword, int32_t v)
    {
        if (v)
            line("%s,%d", keyword, v);
    }
    void word(const char *keyword, const std::string &w) { line("%s,%s", keyword, w.c_str()); }
    // Writes both states, which suits switches that start as on, such as offset_antialias and
    // gapper_xfd.
    void on_off(const char *keyword, int32_t v) { line("%s,%s", keyword, v ? "on" : "off"); }
    // Zero is "up", any other value "down".
    void up_down(const char *keyword, int32_t v) { line("%s,%s", keyword, v ? "down" : "up"); }
    // A picked field by its word; past its list by its number, which the
    // reader's pick takes as well (and ignores, as no entry has it).
    void pick(const char *keyword, int32_t v, const char *list)
    {
        std::string_view rest = list;
        // Walks the list, dropping one entry a turn, until the count reaches v. With "x|y|z", 2
        // writes "z", while 5 or a negative value matches no entry and is written as a number.
        for (int32_t i = 0;; i++) {
            size_t bar = rest.find('|');
            if (i == v) {
                // For the last entry bar is npos, and substr then takes all that is left.
                word(keyword, std::string(rest.substr(0, bar)));
                return;
            }
            if (bar == std::string_view::npos)
                break;
            rest.remove_prefix(bar + 1);
        }
        num(keyword, v);
    }
};

// Written in place of a name when an index lies outside its list or a mask has an empty name, so
// the line still has its second field.
const char posteffects_unknown[] = "unknown";

// The name of the overlay picture: the first cache row holding the same
// picture as the row the overlay list names.
std::string posteffects_overlay_name(int32_t index)
{
    // The test for an empty cache also serves the clamping below: with at least one row, count - 1
    // is a valid index.
    if (index < 0 || index >= posteffects_overlay_count || gfx_cache_count <= 0)
        return posteffects_unknown;
    int32_t row = posteffects_overlay_list[index];
    // The listed row is forced into the cache as it is now: with 6 rows cached, row 9 becomes 5
    // and a negative row becomes 0.
    if (row < 0)
        row = 0;
    if (row >= gfx_cache_count)
        row = gfx_cache_count - 1;
    const picture *pic = gfx_cache[row]->pic;
    // Several rows may share one picture, and the lowest of them gives the name. The search
    // includes row itself, so it finds a match at the latest there.
    for (int32_t i = 0; i <= row; i++)
        if (gfx_cache[i]->pic == pic)
            return gfx_cache[i]->name;
    return gfx_cache[row]->name;
}

std::string posteffects_fader_map_name(int32_t index)
{
    // Checked against the number of maps as well as the size of the array, so neither a short list
    // nor a large count leads to a read past the end.
    if (index < 0 || index >= mixer_fader_map_count || index >= fader_map_max)
        return posteffects_unknown;
    return fader_maps[index].file;
}

std::string posteffects_mask_name(int32_t index)
{
    // The limit is the size of the array, not the number of masks loaded, so a row in range that
    // holds no mask gives whatever name is stored in it.
    if (index < 0 || index >= posteffects_list_max || posteffects_masks[index].name.empty())
        return posteffects_unknown;
    return posteffects_masks[index].name;
}

// The level of one colour: its preset word, or the number.
void posteffects_save_level(pe_saver &w, const char *colour, int32_t level, int32_t gen)
{
    // Only exact levels have a word: 127 is written as "red_50%", but 128 as "red_level,128". The
    // row with the null suffix ends the search.
    static const struct {
        int32_t level;
        const char *suffix;
    } presets[] = {{0, "off"}, {63, "25%"}, {127, "50%"}, {191, "75%"}, {255, "on"}, {-1, nullptr}};
    int i = 0;
    // The suffix is tested before the level, so a level of -1 does not match the end row and is
    // written as a number.
    while (presets[i].suffix && presets[i].level != level)
        i++;
    if (presets[i].suffix)
        w.line("%s_%s", colour, presets[i].suffix);
    else
        w.line("%s_level,%d", colour, level);
    // The generator gets a line of its own after the level, whether the level was a word or a
    // number.
    if (gen)
        w.line("%s_level_gen,%d", colour, gen);
}

// ---- lines that are more than one field ----

void save_head(pe_saver &w, const posteffect_set &s)
{
    // Has to come first: it resets the set on reading, and would undo lines placed above it.
    w.line("init");
    // Taken from the current frame size, not from the set.
    w.line("resolution,%d,%d", x_res, y_res);
    // On is the default here, so it is the off state that needs a line.
    if (!s.allfx)
        w.line("allfx_off");
    // The position is written only together with its switch; with the switch off it is dropped.
    if (s.plusfx) {
        w.line("plusfx_on");
        w.num("plusfx_pos", s.plusfx_pos);
    }
    w.on("nega", s.nega);
    if (s.strobo)
        w.line("strobo,on");
}

// Three components share a line, which the one-field kinds of the table cannot express. Both
// colours are written even at their defaults.
void save_colours(pe_saver &w, const posteffect_set &s)
{
    w.line("high_color,%d,%d,%d", s.high_red, s.high_green, s.high_blue);
    w.line("low_color,%d,%d,%d", s.low_red, s.low_green, s.low_blue);
}

// Only the mode in use is written; the other mode's level and size come
// back with their defaults.
void save_lens_twirl(pe_saver &w, const posteffect_set &s)
{
    if (!s.lens_twirl)
        return;
    // The mode word is the switch line and also the prefix of the two lines after it: a twirl of
    // level 64 and size 440 gives "twirl", "twirl_level,64" and "twirl_size,440".
    const char *mode = s.twirl_mode ? "twirl" : "lens";
    w.line("%s", mode);
    w.line("%s_level,%d", mode, s.twirl_mode ? s.twirl_level : s.lens_level);
    w.line("%s_size,%d", mode, s.twirl_mode ? s.twirl_size : s.lens_size);
}

void save_levels(pe_saver &w, const posteffect_set &s)
{
    posteffects_save_level(w, "red", s.red_level, s.red_level_gen);
    posteffects_save_level(w, "green", s.green_level, s.green_level_gen);
    posteffects_save_level(w, "blue", s.blue_level, s.blue_level_gen);
}

// The axis a generator turns means nothing without the generator.
void save_plane_control(pe_saver &w, const posteffect_set &s)
{
    if (!s.plane3d_angle_gen)
        return;
    w.num("3dplane_angle_gen", s.plane3d_angle_gen);
    // Written as the axis word, counted from 0, so the default of 2 comes out as "z".
    w.pick("3dplane_angle_control", s.plane3d_angle_control, "x|y|z");
}

void save_split_channels(pe_saver &w, const posteffect_set &s)
{
    // Gathers the three channels in one shape so that a single loop can build their keywords from
    // the letter; the r channel gives "rgb_split_rx", "rgb_split_ry" and so on.
    const struct {
        char c;
        int32_t x, y;
        uint8_t gen, wrap;
    } channels[] = {{'r', s.rgb_split_rx, s.rgb_split_ry, s.rgb_split_r_gen, s.rgb_split_r_wrap},
                    {'g', s.rgb_split_gx, s.rgb_split_gy, s.rgb_split_g_gen, s.rgb_split_g_wrap},
                    {'b', s.rgb_split_bx, s.rgb_split_by, s.rgb_split_b_gen, s.rgb_split_b_wrap}};
    for (const auto &c : channels) {
        w.line("rgb_split_%cx,%d", c.c, c.x);
        w.line("rgb_split_%cy,%d", c.c, c.y);
        if (c.gen)
            w.line("rgb_split_%c_gen,%d", c.c, c.gen);
        // Written even when 0, because the default is 1 and a missing line would turn wrapping
        // back on.
        w.line("rgb_split_%c_wrap,%d", c.c, c.wrap);
    }
}

// Stores the file name of the map in place of its index, so the line does not depend on the map's
// position in the list.
void save_grad_map_pic(pe_saver &w, const posteffect_set &s)
{
    w.word("grad_map_pic", posteffects_fader_map_name(s.grad_map_pic));
}

void save_grad_colours(pe_saver &w, const posteffect_set &s)
{
    w.line("grad_high_color,%d,%d,%d", s.grad_high_red, s.grad_high_green, s.grad_high_blue);
    w.line("grad_low_color,%d,%d,%d", s.grad_low_red, s.grad_low_green, s.grad_low_blue);
}

// The set holds an index into the overlay list; what goes out is the name of the picture that
// index leads to.
void save_overlay_pic(pe_saver &w, const posteffect_set &s)
{
    w.word("overlay_pic", posteffects_overlay_name(s.overlay_pic));
}

// Left out at zero, which is also the default, so nothing is lost on reading back.
void save_pop_shift(pe_saver &w, const posteffect_set &s)
{
    if (s.pop_shift)
        w.num("pop_shift", s.pop_shift);
}

// The table also writes the plain index as "mask1" just before this line, so the mask is given
// both by number and by name.
void save_mask1_file(pe_saver &w, const posteffect_set &s)
{
    w.word("mask1_file", posteffects_mask_name(s.mask1));
}

void save_mask2_file(pe_saver &w, const posteffect_set &s)
{
    w.word("mask2_file", posteffects_mask_name(s.mask2));
}

// Ten lines per generator; amp before sin, as reading sin back clamps it
// to the generator's amp.
void save_generators(pe_saver &w, const posteffect_set &s)
{
    // Lines count generators from 1 while the array counts from 0: gen[0] is written as
    // "gen,1,...". The eight generators make 80 lines.
    for (int n = 0; n < 8; n++) {
        const lfo_gen &g = s.gen[n];
        // The array order is the output order, so moving an entry changes what a later line meets
        // when it is read.
        const struct {
            const char *name;
            int32_t v;
        } fields[] = {{"wave", g.wave}, {"amp", g.amp}, {"rand", g.rand}, {"sin", g.sin}, {"freq", g.freq},
                      {"off", g.off},   {"len", g.len}, {"inv", g.inv},   {"neg", g.neg}, {"hold", g.hold}};
        for (const auto &f : fields)
            w.line("gen,%d,%s,%d", n + 1, f.name, f.v);
    }
}

void save_pipeline(pe_saver &w, const posteffect_set &s)
{
    // Stops at the stage count or at the first stage without an id name. Stages are written by
    // name, each with its two position values, a before key.
    for (int32_t id = 0; id < posteffect_stage_count && posteffect_stages[id].id_name; id++)
        w.line("pipeline,%s,%d,%d", posteffect_stages[id].id_name, s.pipeline[id].a, s.pipeline[id].key);
}

// ---- the table of lines, in the order they are written ----

enum pe_save_kind : uint8_t {
    // Marks the end of the table; the loop in posteffects_save has no other stop.
    sv_end,
    sv_on,          // the bare keyword when the field is not 0
    sv_num,         // "keyword,%d"
    sv_gen,         // "keyword,%d" when the generator is set
    sv_pick,        // the field's word of the list
    sv_on_off,      // "keyword,on" or "keyword,off"
    sv_up_down,     // "keyword,up" or "keyword,down"
    sv_special,     // a function of its own
};

// One step of the output. Which members count depends on the kind: list is used by sv_pick alone
// and special by sv_special alone, and they are null elsewhere.
struct pe_save_row {
    pe_save_kind kind;
    const char *keyword;
    // Tells pe_get where the value lies in the set. Left empty it has size 0, and no value is
    // read.
    pe_field field;
    const char *list;
    // Gets the whole set, as such lines combine several fields or depend on one another.
    void (*special)(pe_saver &w, const posteffect_set &s);
};

// Takes the keyword apart from the field, for keywords that cannot be C++ names, such as
// "3dsphere" for sphere3d.
#define SV(kind, keyword, field) {kind, keyword, PE_FIELD(field), nullptr, nullptr}
// The keyword is the spelling of the member, here and in the macros below. Renaming a member
// therefore also changes the line written, and files saved earlier would still hold the old word.
#define SV_ON(field) SV(sv_on, #field, field)
#define SV_NUM(field) SV(sv_num, #field, field)
#define SV_GEN(field) SV(sv_gen, #field, field)
#define SV_ON_OFF(field) SV(sv_on_off, #field, field)
#define SV_PICK(field, list) {sv_pick, #field, PE_FIELD(field), list, nullptr}
// Has neither keyword nor field; the function supplies its own keywords.
#define SV_SPECIAL(fn) {sv_special, nullptr, {}, nullptr, fn}
// A stage's switch, its size or level and that one's generator.
#define SV_SIZED(stage, size) SV_ON(stage), SV_NUM(stage##_##size), SV_GEN(stage##_##size##_gen)
// A stage blended by the stage fader: switch, blend mode, level, key,
// direction, generator.
#define SV_BLENDED(stage)                                                                                  \
    SV_ON(stage), SV_PICK(stage##_fader, pe_blend_modes), SV_NUM(stage##_level), SV_NUM(stage##_level_key), \
        SV(sv_up_down, #stage "_level_dir", stage##_level_dir), SV_GEN(stage##_level_gen)

// A field without a row here, or without a function that writes it, is not saved. One macro may
// stand for several rows: SV_SIZED(hue, level) gives the switch "hue", then "hue_level", then
// "hue_level_gen" if a generator is set. Some generator fields use SV_NUM, such as pos_gen and
// mask1_len_gen, and so are written at 0 as well. New rows belong above the sv_end row.
const pe_save_row pe_save_rows[] = {
    SV_SPECIAL(save_head), SV_NUM(strobo_delay), SV_ON_OFF(strobo_xfd),
    SV_ON(flip_hor), SV_ON(flip_ver), SV_ON(mirror_hor), SV_ON(mirror_ver), SV_ON(mirror_hor_cross),
    SV_ON(mirror_ver_cross),
    SV_NUM(zoom), SV_NUM(zoom_size), SV_ON_OFF(zoom_aa), SV_GEN(zoom_size_gen), SV_ON(zoom2x),
    SV_NUM(zoom2x_mouse), SV_NUM(zoom2x_pos_x), SV_NUM(zoom2x_pos_y),
    SV_NUM(mosaic), SV_PICK(mosaic_type, pe_mosaic_shapes), SV_NUM(mosaic_size), SV_GEN(mosaic_size_gen),
    SV_ON(mosaic816), SV_PICK(mosaic816_type, pe_mosaic816_kinds),
    SV_ON(vectorize), SV_NUM(vectorize_level), SV_GEN(vectorize_level_gen),
    SV_PICK(vectorize_type, "wire_luma|flat_luma"),
    SV_ON(blur), SV_NUM(blur_size), SV_NUM(pos_x), SV_NUM(pos_y), SV_NUM(pos_gen), SV_NUM(shift_x),
    SV_NUM(shift_y), SV_NUM(shift_delay),
    SV_ON(gray), SV_ON(trashhold), SV_PICK(trashhold_mix, pe_luma_rgb), SV_NUM(trashhold_level),
    SV_GEN(trashhold_level_gen), SV_SPECIAL(save_colours),
    SV_SIZED(posterize, level),
    SV_ON(dither), SV_NUM(dither_type), SV_PICK(dither_mix, pe_luma_rgb), SV_NUM(dither_level),
    SV_GEN(dither_level_gen),
    SV_SPECIAL(save_lens_twirl),
    SV_ON(font), SV_NUM(font_face), SV_PICK(font_mix, pe_luma_rgb),
    SV_SIZED(hue, level), SV_SPECIAL(save_levels),
    SV_ON(vertical3d), SV_PICK(vertical3d_type, pe_vertical3d_kinds), SV_NUM(vertical3d_size),
    SV_GEN(vertical3d_size_gen),
    SV(sv_on, "3dsphere", sphere3d), {sv_pick, "3dsphere_type", PE_FIELD(sphere3d_type), "light|dark", nullptr},
    SV(sv_num, "3dsphere_size", sphere3d_size), SV(sv_gen, "3dsphere_size_gen", sphere3d_size_gen),
    SV_ON(emboss), SV_PICK(emboss_type, pe_emboss_kinds), SV_NUM(emboss_level), SV_NUM(emboss_x),
    SV_NUM(emboss_y),
    SV_ON(difference), SV_PICK(difference_type, pe_emboss_kinds),
    SV_ON(luma_pixel), SV_PICK(luma_pixel_type, pe_luma_kinds), SV_NUM(luma_pixel_size),
    SV_GEN(luma_pixel_size_gen),
    SV_ON(luma_blur), SV_PICK(luma_blur_type, pe_luma_kinds), SV_NUM(luma_blur_size),
    SV_GEN(luma_blur_size_gen),
    SV_SIZED(emboss_blur, size), SV_SIZED(pixelate_interpol, size),
    SV_ON(offset), SV_ON_OFF(offset_antialias), SV_NUM(offset_map), SV_NUM(offset_level),
    SV_GEN(offset_level_gen),
    SV_ON(gausian), SV_NUM(gausian_size), SV_NUM(gausian_type), SV_GEN(gausian_size_gen),
    SV_ON(modulo), SV_NUM(modulo_type),
    SV_ON(countour), SV_PICK(countour_type, pe_countour_kinds), SV_NUM(countour_step),
    SV_GEN(countour_step_gen),
    SV_BLENDED(feedback), SV_BLENDED(merge), SV_ON(merge_swap),
    SV_SIZED(gamma, level),
    SV_ON(gapper), SV_NUM(gapper_frames), SV_ON_OFF(gapper_xfd),
    SV_SIZED(saturation, level),
    SV(sv_on, "3dplane", plane3d), SV(sv_num, "3dplane_angle_x", plane3d_angle_x),
    SV(sv_num, "3dplane_angle_y", plane3d_angle_y), SV(sv_num, "3dplane_angle_z", plane3d_angle_z),
    SV_SPECIAL(save_plane_control), SV(sv_num, "3dplane_scale", plane3d_scale),
    SV(sv_num, "3dplane_pos_x", plane3d_pos_x), SV(sv_num, "3dplane_pos_y", plane3d_pos_y),
    SV_ON(raster), SV_NUM(raster_type),
    SV_ON(stretch), SV_PICK(stretch_type, pe_stretch_kinds), SV_NUM(stretch_level), SV_GEN(stretch_level_gen),
    SV_SIZED(tile, size),
    SV_ON(copper), SV_PICK(copper_type, pe_copper_kinds), SV_NUM(copper_level), SV_GEN(copper_level_gen),
    SV_ON_OFF(copper_shade),
    SV_ON(kaleido), SV_PICK(kaleido_type, "v1|v2"), SV_NUM(kaleido_size), SV_GEN(kaleido_size_gen),
    SV_NUM(kaleido_rot), SV_NUM(kaleido_pos_x), SV_NUM(kaleido_pos_y),
    SV_SIZED(histodistort, level),
    SV_SIZED(anaglyph, level), SV_PICK(anaglyph_type, "r-b|r-g"),
    SV_ON(median), SV_PICK(median_type, pe_median_directions), SV_NUM(median_level), SV_GEN(median_level_gen),
    SV_ON(crt), SV_NUM(crt_type), SV_NUM(crt_size), SV_ON(sharpen),
    SV_ON(pixel_sort), SV_PICK(pixel_sort_type, pe_sort_orders),
    SV_ON(rgb_split), SV_NUM(rgb_split_level), SV_PICK(rgb_split_level_type, pe_split_level_kinds),
    SV_GEN(rgb_split_level_gen), SV_SPECIAL(save_split_channels),
    SV_ON(grad_map), SV_SPECIAL(save_grad_map_pic), SV_NUM(grad_map_inv), SV_NUM(grad_map_level),
    SV_NUM(grad_map_level_key), SV(sv_up_down, "grad_map_level_dir", grad_map_level_dir),
    SV_GEN(grad_map_level_gen), SV_PICK(grad_map_fader, pe_blend_modes),
    SV_SPECIAL(save_grad_colours), SV_NUM(grad_interval), SV_NUM(grad_interval_pos),
    SV_PICK(grad_interval_type, pe_gradient_waves), SV_GEN(grad_interval_gen), SV_GEN(grad_interval_pos_gen),
    SV_ON(overlay), SV_SPECIAL(save_overlay_pic), SV_PICK(overlay_fader, pe_overlay_blend_modes),
    SV_NUM(overlay_level), SV_NUM(overlay_level_key), SV(sv_up_down, "overlay_level_dir", overlay_level_dir),
    SV_GEN(overlay_level_gen), SV_NUM(overlay_pic_len), SV_GEN(overlay_pic_len_gen), SV_NUM(overlay_pos_x),
    SV_NUM(overlay_pos_y), SV_GEN(overlay_pos_gen),
    SV_ON(block_swap), SV_NUM(block_swap_size), SV_GEN(block_swap_size_gen),
    SV_PICK(block_swap_type, pe_block_shapes), SV_NUM(block_swap_rand), SV_GEN(block_swap_rand_gen),
    SV_PICK(block_swap_rand_type, pe_block_kinds), SV_NUM(block_swap_rand_seed),
    SV_SIZED(zoom_out, size), SV_NUM(zoom_out_pos_x), SV_NUM(zoom_out_pos_y), SV_GEN(zoom_out_pos_gen),
    SV_ON(zoom_out_tile), SV_PICK(zoom_out_tile_type, pe_block_kinds), SV_ON(zoom_out_bgcol),
    SV_PICK(zoom_out_bgcol_type, pe_zoom_out_backgrounds),
    SV_ON(noise), SV_PICK(noise_type, pe_noise_kinds), SV_NUM(noise_delay),
    SV_PICK(noise_fader, pe_blend_modes), SV_NUM(noise_level), SV_NUM(noise_level_key),
    SV(sv_up_down, "noise_level_dir", noise_level_dir), SV_GEN(noise_level_gen), SV_NUM(noise_grain),
    SV_GEN(noise_grain_gen),
    SV_ON(grad_vect), SV_PICK(grad_vect_type, pe_vector_shapes), SV_NUM(grad_vect_exp),
    SV_NUM(grad_vect_pos1_x), SV_NUM(grad_vect_pos1_y), SV_NUM(grad_vect_pos2_x), SV_NUM(grad_vect_pos2_y),
    SV_GEN(grad_vect_pos1_gen), SV_GEN(grad_vect_pos2_gen), SV_PICK(grad_vect_fader, pe_blend_modes),
    SV_NUM(grad_vect_level), SV_NUM(grad_vect_level_key), SV(sv_up_down, "grad_vect_level_dir", grad_vect_level_dir),
    SV_GEN(grad_vect_level_gen),
    SV_NUM(fader_snap_map), SV_ON(fader_snap_live),
    SV_ON(push), SV_ON(pop_r), SV_PICK(pop_r_type, pe_pop_channels), SV_ON(pop_g),
    SV_PICK(pop_g_type, pe_pop_channels), SV_ON(pop_b), SV_PICK(pop_b_type, pe_pop_channels),
    SV_SPECIAL(save_pop_shift),
    SV_NUM(gpf_on), SV_NUM(gpf_fill), SV_NUM(gpf_clear), SV_NUM(gpf_shader), SV_NUM(gpf_line_wid),
    SV_NUM(gpf_steps), SV_NUM(gpf_walk_steps), SV_NUM(gpf_alfa), SV_NUM(gpf_pixel_start_dist),
    SV_NUM(gpf_pixel_dist), SV_NUM(gpf_pixel_similiar), SV_NUM(gpf_angle_start), SV_NUM(gpf_angle_start_rand),
    SV_NUM(gpf_arc_length), SV_NUM(gpf_dist_fade), SV_NUM(gpf_dist_inv), SV_NUM(gpf_col_min), SV_NUM(gpf_seed),
    SV_NUM(gpf_seed_mode),
    SV_ON(jscode), SV_NUM(jscode_slot), SV_NUM(jscode_slider1), SV_NUM(jscode_slider2), SV_NUM(jscode_slider3),
    SV_NUM(jscode_button1), SV_NUM(jscode_button2), SV_NUM(jscode_button3), SV_NUM(jscode_value1),
    SV_NUM(jscode_value2), SV_NUM(jscode_mouse_x), SV_NUM(jscode_mouse_y),
    SV_ON(mask), SV_NUM(mask1), SV_SPECIAL(save_mask1_file), SV_NUM(mask2), SV_SPECIAL(save_mask2_file),
    SV_NUM(mask_xfade_level), SV_NUM(mask_xfade_gen), SV_NUM(mask_intensity), SV_NUM(mask_intensity_gen),
    SV_NUM(mask1_len), SV_NUM(mask1_len_gen), SV_NUM(mask2_len), SV_NUM(mask2_len_gen),
    SV_SPECIAL(save_generators), SV_SPECIAL(save_pipeline),
    {sv_end, nullptr, {}, nullptr, nullptr},
};

}  // namespace

void posteffects_save(source_ctx *ctx)
{
    // Without a set or a writer there is nothing to do, and the call returns without a sign to the
    // caller.
    if (!ctx || !ctx->params || !ctx->line_writer)
        return;
    const posteffect_set &s = *static_cast<const posteffect_set *>(ctx->params);
    pe_saver w{ctx->line_writer};
    for (const pe_save_row *row = pe_save_rows; row->kind != sv_end; row++) {
        // Fields of different widths all arrive as one int32_t. Special rows have an empty field
        // and get 0, which they do not use.
        int32_t v = row->field.size ? pe_get(s, row->field) : 0;
        switch (row->kind) {
        case sv_on: w.on(row->keyword, v); break;
        case sv_num: w.num(row->keyword, v); break;
        case sv_gen: w.gen(row->keyword, v); break;
        case sv_pick: w.pick(row->keyword, v, row->list); break;
        case sv_on_off: w.on_off(row->keyword, v); break;
        case sv_up_down: w.up_down(row->keyword, v); break;
        case sv_special: row->special(w, s); break;
        // The loop condition ends the walk before this case; it is listed so that the switch names
        // every kind.
        case sv_end: break;
        }
    }
}
