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

struct pe_saver {
    source_line_writer out;

    void line(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args, again;
        va_start(args, format);
        va_copy(again, args);
        int n = vsnprintf(nullptr, 0, format, args);
        va_end(args);
        std::string text(n > 0 ? (size_t)n : 0, '\0');
        vsnprintf(text.data(), text.size() + 1, format, again);
        va_end(again);
        out(text.c_str());
    }
    void on(const char *keyword, int32_t v)
    {
        if (v)
            line("%s", keyword);
    }
    void num(const char *keyword, int32_t v) { line("%s,%d", keyword, v); }
    void gen(const char *keyword, int32_t v)
    {
        if (v)
            line("%s,%d", keyword, v);
    }
    void word(const char *keyword, const std::string &w) { line("%s,%s", keyword, w.c_str()); }
    void on_off(const char *keyword, int32_t v) { line("%s,%s", keyword, v ? "on" : "off"); }
    void up_down(const char *keyword, int32_t v) { line("%s,%s", keyword, v ? "down" : "up"); }
    // A picked field by its word; past its list by its number, which the
    // reader's pick takes as well (and ignores, as no entry has it).
    void pick(const char *keyword, int32_t v, const char *list)
    {
        std::string_view rest = list;
        for (int32_t i = 0;; i++) {
            size_t bar = rest.find('|');
            if (i == v) {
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

const char posteffects_unknown[] = "unknown";

// The name of the overlay picture: the first cache row holding the same
// picture as the row the overlay list names.
std::string posteffects_overlay_name(int32_t index)
{
    if (index < 0 || index >= posteffects_overlay_count || gfx_cache_count <= 0)
        return posteffects_unknown;
    int32_t row = posteffects_overlay_list[index];
    if (row < 0)
        row = 0;
    if (row >= gfx_cache_count)
        row = gfx_cache_count - 1;
    const picture *pic = gfx_cache[row]->pic;
    for (int32_t i = 0; i <= row; i++)
        if (gfx_cache[i]->pic == pic)
            return gfx_cache[i]->name;
    return gfx_cache[row]->name;
}

std::string posteffects_fader_map_name(int32_t index)
{
    if (index < 0 || index >= mixer_fader_map_count || index >= fader_map_max)
        return posteffects_unknown;
    return fader_maps[index].file;
}

std::string posteffects_mask_name(int32_t index)
{
    if (index < 0 || index >= posteffects_list_max || posteffects_masks[index].name.empty())
        return posteffects_unknown;
    return posteffects_masks[index].name;
}

// The level of one colour: its preset word, or the number.
void posteffects_save_level(pe_saver &w, const char *colour, int32_t level, int32_t gen)
{
    static const struct {
        int32_t level;
        const char *suffix;
    } presets[] = {{0, "off"}, {63, "25%"}, {127, "50%"}, {191, "75%"}, {255, "on"}, {-1, nullptr}};
    std::string name(colour);
    bool done = false;
    for (int i = 0; presets[i].suffix && !done; i++)
        if (presets[i].level == level) {
            w.line("%s_%s", colour, presets[i].suffix);
            done = true;
        }
    if (!done)
        w.num((name + "_level").c_str(), level);
    w.gen((name + "_level_gen").c_str(), gen);
}

// The six lines of a stage blended by the stage fader.
void posteffects_save_blended(pe_saver &w, const char *stage, int32_t on, int32_t fader, int32_t level,
                              int32_t key, int32_t dir, int32_t gen)
{
    std::string s(stage);
    w.on(stage, on);
    w.pick((s + "_fader").c_str(), fader, pe_blend_modes);
    w.num((s + "_level").c_str(), level);
    w.num((s + "_level_key").c_str(), key);
    w.up_down((s + "_level_dir").c_str(), dir);
    w.gen((s + "_level_gen").c_str(), gen);
}

}  // namespace

// The stages from the set header to EMBOSS (posteffects_save_late follows).
static void posteffects_save_early(pe_saver &w, const posteffect_set &s)
{
    w.line("init");
    w.line("resolution,%d,%d", x_res, y_res);
    if (!s.allfx)
        w.line("allfx_off");
    if (s.plusfx) {
        w.line("plusfx_on");
        w.num("plusfx_pos", s.plusfx_pos);
    }
    w.on("nega", s.nega);
    if (s.strobo)
        w.line("strobo,on");
    w.num("strobo_delay", s.strobo_delay);
    w.on_off("strobo_xfd", s.strobo_xfd);
    w.on("flip_hor", s.flip_hor);
    w.on("flip_ver", s.flip_ver);
    w.on("mirror_hor", s.mirror_hor);
    w.on("mirror_ver", s.mirror_ver);
    w.on("mirror_hor_cross", s.mirror_hor_cross);
    w.on("mirror_ver_cross", s.mirror_ver_cross);

    w.num("zoom", s.zoom);
    w.num("zoom_size", s.zoom_size);
    w.on_off("zoom_aa", s.zoom_aa);
    w.gen("zoom_size_gen", s.zoom_size_gen);
    w.on("zoom2x", s.zoom2x);
    w.num("zoom2x_mouse", s.zoom2x_mouse);
    w.num("zoom2x_pos_x", s.zoom2x_pos_x);
    w.num("zoom2x_pos_y", s.zoom2x_pos_y);

    w.num("mosaic", s.mosaic);
    w.pick("mosaic_type", s.mosaic_type, pe_mosaic_shapes);
    w.num("mosaic_size", s.mosaic_size);
    w.gen("mosaic_size_gen", s.mosaic_size_gen);
    w.on("mosaic816", s.mosaic816);
    w.pick("mosaic816_type", s.mosaic816_type, pe_mosaic816_kinds);

    w.on("vectorize", s.vectorize);
    w.num("vectorize_level", s.vectorize_level);
    w.gen("vectorize_level_gen", s.vectorize_level_gen);
    w.pick("vectorize_type", s.vectorize_type, "wire_luma|flat_luma");

    w.on("blur", s.blur);
    w.num("blur_size", s.blur_size);
    w.num("pos_x", s.pos_x);
    w.num("pos_y", s.pos_y);
    w.num("pos_gen", s.pos_gen);
    w.num("shift_x", s.shift_x);
    w.num("shift_y", s.shift_y);
    w.num("shift_delay", s.shift_delay);

    w.on("gray", s.gray);
    w.on("trashhold", s.trashhold);
    w.pick("trashhold_mix", s.trashhold_mix, pe_luma_rgb);
    w.num("trashhold_level", s.trashhold_level);
    w.gen("trashhold_level_gen", s.trashhold_level_gen);
    w.line("high_color,%d,%d,%d", s.high_red, s.high_green, s.high_blue);
    w.line("low_color,%d,%d,%d", s.low_red, s.low_green, s.low_blue);

    w.on("posterize", s.posterize);
    w.num("posterize_level", s.posterize_level);
    w.gen("posterize_level_gen", s.posterize_level_gen);
    w.on("dither", s.dither);
    w.num("dither_type", s.dither_type);
    w.pick("dither_mix", s.dither_mix, pe_luma_rgb);
    w.num("dither_level", s.dither_level);
    w.gen("dither_level_gen", s.dither_level_gen);

    // Only the mode in use is written; the other mode's level and size come
    // back with their defaults.
    if (s.lens_twirl && !s.twirl_mode) {
        w.line("lens");
        w.num("lens_level", s.lens_level);
        w.num("lens_size", s.lens_size);
    } else if (s.lens_twirl) {
        w.line("twirl");
        w.num("twirl_level", s.twirl_level);
        w.num("twirl_size", s.twirl_size);
    }

    w.on("font", s.font);
    w.num("font_face", s.font_face);
    w.pick("font_mix", s.font_mix, pe_luma_rgb);
    w.on("hue", s.hue);
    w.num("hue_level", s.hue_level);
    w.gen("hue_level_gen", s.hue_level_gen);
    posteffects_save_level(w, "red", s.red_level, s.red_level_gen);
    posteffects_save_level(w, "green", s.green_level, s.green_level_gen);
    posteffects_save_level(w, "blue", s.blue_level, s.blue_level_gen);

    w.on("vertical3d", s.vertical3d);
    w.pick("vertical3d_type", s.vertical3d_type, pe_vertical3d_kinds);
    w.num("vertical3d_size", s.vertical3d_size);
    w.gen("vertical3d_size_gen", s.vertical3d_size_gen);
    w.on("3dsphere", s.sphere3d);
    w.pick("3dsphere_type", s.sphere3d_type, "light|dark");
    w.num("3dsphere_size", s.sphere3d_size);
    w.gen("3dsphere_size_gen", s.sphere3d_size_gen);
    w.on("emboss", s.emboss);
    w.pick("emboss_type", s.emboss_type, pe_emboss_kinds);
    w.num("emboss_level", s.emboss_level);
    w.num("emboss_x", s.emboss_x);
    w.num("emboss_y", s.emboss_y);
}

// A stage's on line, its size line and its generator line if set.
static void posteffects_save_sized(pe_saver &w, const char *stage, int32_t on, const char *size_name,
                                   int32_t size, int32_t gen)
{
    std::string s(stage), n(size_name);
    w.on(stage, on);
    w.num((s + "_" + n).c_str(), size);
    w.gen((s + "_" + n + "_gen").c_str(), gen);
}

static void posteffects_save_middle(pe_saver &w, const posteffect_set &s)
{
    w.on("difference", s.difference);
    w.pick("difference_type", s.difference_type, pe_emboss_kinds);
    w.on("luma_pixel", s.luma_pixel);
    w.pick("luma_pixel_type", s.luma_pixel_type, pe_luma_kinds);
    w.num("luma_pixel_size", s.luma_pixel_size);
    w.gen("luma_pixel_size_gen", s.luma_pixel_size_gen);
    w.on("luma_blur", s.luma_blur);
    w.pick("luma_blur_type", s.luma_blur_type, pe_luma_kinds);
    w.num("luma_blur_size", s.luma_blur_size);
    w.gen("luma_blur_size_gen", s.luma_blur_size_gen);
    posteffects_save_sized(w, "emboss_blur", s.emboss_blur, "size", s.emboss_blur_size, s.emboss_blur_size_gen);
    posteffects_save_sized(w, "pixelate_interpol", s.pixelate_interpol, "size", s.pixelate_interpol_size,
                           s.pixelate_interpol_size_gen);

    w.on("offset", s.offset);
    w.on_off("offset_antialias", s.offset_antialias);
    w.num("offset_map", s.offset_map);
    w.num("offset_level", s.offset_level);
    w.gen("offset_level_gen", s.offset_level_gen);
    w.on("gausian", s.gausian);
    w.num("gausian_size", s.gausian_size);
    w.num("gausian_type", s.gausian_type);
    w.gen("gausian_size_gen", s.gausian_size_gen);
    w.on("modulo", s.modulo);
    w.num("modulo_type", s.modulo_type);
    w.on("countour", s.countour);
    w.pick("countour_type", s.countour_type, pe_countour_kinds);
    w.num("countour_step", s.countour_step);
    w.gen("countour_step_gen", s.countour_step_gen);

    posteffects_save_blended(w, "feedback", s.feedback, s.feedback_fader, s.feedback_level,
                             s.feedback_level_key, s.feedback_level_dir, s.feedback_level_gen);
    posteffects_save_blended(w, "merge", s.merge, s.merge_fader, s.merge_level, s.merge_level_key,
                             s.merge_level_dir, s.merge_level_gen);
    w.on("merge_swap", s.merge_swap);
    posteffects_save_sized(w, "gamma", s.gamma, "level", s.gamma_level, s.gamma_level_gen);
    w.on("gapper", s.gapper);
    w.num("gapper_frames", s.gapper_frames);
    w.on_off("gapper_xfd", s.gapper_xfd);
    posteffects_save_sized(w, "saturation", s.saturation, "level", s.saturation_level, s.saturation_level_gen);

    w.on("3dplane", s.plane3d);
    w.num("3dplane_angle_x", s.plane3d_angle_x);
    w.num("3dplane_angle_y", s.plane3d_angle_y);
    w.num("3dplane_angle_z", s.plane3d_angle_z);
    // The axis a generator turns means nothing without the generator.
    if (s.plane3d_angle_gen) {
        w.num("3dplane_angle_gen", s.plane3d_angle_gen);
        w.pick("3dplane_angle_control", s.plane3d_angle_control, "x|y|z");
    }
    w.num("3dplane_scale", s.plane3d_scale);
    w.num("3dplane_pos_x", s.plane3d_pos_x);
    w.num("3dplane_pos_y", s.plane3d_pos_y);
    w.on("raster", s.raster);
    w.num("raster_type", s.raster_type);
    w.on("stretch", s.stretch);
    w.pick("stretch_type", s.stretch_type, pe_stretch_kinds);
    w.num("stretch_level", s.stretch_level);
    w.gen("stretch_level_gen", s.stretch_level_gen);
    posteffects_save_sized(w, "tile", s.tile, "size", s.tile_size, s.tile_size_gen);
    w.on("copper", s.copper);
    w.pick("copper_type", s.copper_type, pe_copper_kinds);
    w.num("copper_level", s.copper_level);
    w.gen("copper_level_gen", s.copper_level_gen);
    w.on_off("copper_shade", s.copper_shade);
    w.on("kaleido", s.kaleido);
    w.pick("kaleido_type", s.kaleido_type, "v1|v2");
    w.num("kaleido_size", s.kaleido_size);
    w.gen("kaleido_size_gen", s.kaleido_size_gen);
    w.num("kaleido_rot", s.kaleido_rot);
    w.num("kaleido_pos_x", s.kaleido_pos_x);
    w.num("kaleido_pos_y", s.kaleido_pos_y);
    posteffects_save_sized(w, "histodistort", s.histodistort, "level", s.histodistort_level,
                           s.histodistort_level_gen);
    posteffects_save_sized(w, "anaglyph", s.anaglyph, "level", s.anaglyph_level, s.anaglyph_level_gen);
    w.pick("anaglyph_type", s.anaglyph_type, "r-b|r-g");
    w.on("median", s.median);
    w.pick("median_type", s.median_type, pe_median_directions);
    w.num("median_level", s.median_level);
    w.gen("median_level_gen", s.median_level_gen);
    w.on("crt", s.crt);
    w.num("crt_type", s.crt_type);
    w.num("crt_size", s.crt_size);
    w.on("sharpen", s.sharpen);
    w.on("pixel_sort", s.pixel_sort);
    w.pick("pixel_sort_type", s.pixel_sort_type, pe_sort_orders);
}

static void posteffects_save_split(pe_saver &w, const posteffect_set &s)
{
    w.on("rgb_split", s.rgb_split);
    w.num("rgb_split_level", s.rgb_split_level);
    w.pick("rgb_split_level_type", s.rgb_split_level_type, pe_split_level_kinds);
    w.gen("rgb_split_level_gen", s.rgb_split_level_gen);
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
        w.line("rgb_split_%c_wrap,%d", c.c, c.wrap);
    }
}

static void posteffects_save_gradients(pe_saver &w, const posteffect_set &s)
{
    w.on("grad_map", s.grad_map);
    w.word("grad_map_pic", posteffects_fader_map_name(s.grad_map_pic));
    w.num("grad_map_inv", s.grad_map_inv);
    w.num("grad_map_level", s.grad_map_level);
    w.num("grad_map_level_key", s.grad_map_level_key);
    w.up_down("grad_map_level_dir", s.grad_map_level_dir);
    w.gen("grad_map_level_gen", s.grad_map_level_gen);
    w.pick("grad_map_fader", s.grad_map_fader, pe_blend_modes);
    w.line("grad_high_color,%d,%d,%d", s.grad_high_red, s.grad_high_green, s.grad_high_blue);
    w.line("grad_low_color,%d,%d,%d", s.grad_low_red, s.grad_low_green, s.grad_low_blue);
    w.num("grad_interval", s.grad_interval);
    w.num("grad_interval_pos", s.grad_interval_pos);
    w.pick("grad_interval_type", s.grad_interval_type, pe_gradient_waves);
    w.gen("grad_interval_gen", s.grad_interval_gen);
    w.gen("grad_interval_pos_gen", s.grad_interval_pos_gen);

    w.on("overlay", s.overlay);
    w.word("overlay_pic", posteffects_overlay_name(s.overlay_pic));
    w.pick("overlay_fader", s.overlay_fader, pe_overlay_blend_modes);
    w.num("overlay_level", s.overlay_level);
    w.num("overlay_level_key", s.overlay_level_key);
    w.up_down("overlay_level_dir", s.overlay_level_dir);
    w.gen("overlay_level_gen", s.overlay_level_gen);
    w.num("overlay_pic_len", s.overlay_pic_len);
    w.gen("overlay_pic_len_gen", s.overlay_pic_len_gen);
    w.num("overlay_pos_x", s.overlay_pos_x);
    w.num("overlay_pos_y", s.overlay_pos_y);
    w.gen("overlay_pos_gen", s.overlay_pos_gen);
}

static void posteffects_save_blocks(pe_saver &w, const posteffect_set &s)
{
    w.on("block_swap", s.block_swap);
    w.num("block_swap_size", s.block_swap_size);
    w.gen("block_swap_size_gen", s.block_swap_size_gen);
    w.pick("block_swap_type", s.block_swap_type, pe_block_shapes);
    w.num("block_swap_rand", s.block_swap_rand);
    w.gen("block_swap_rand_gen", s.block_swap_rand_gen);
    w.pick("block_swap_rand_type", s.block_swap_rand_type, pe_block_kinds);
    w.num("block_swap_rand_seed", s.block_swap_rand_seed);

    posteffects_save_sized(w, "zoom_out", s.zoom_out, "size", s.zoom_out_size, s.zoom_out_size_gen);
    w.num("zoom_out_pos_x", s.zoom_out_pos_x);
    w.num("zoom_out_pos_y", s.zoom_out_pos_y);
    w.gen("zoom_out_pos_gen", s.zoom_out_pos_gen);
    w.on("zoom_out_tile", s.zoom_out_tile);
    w.pick("zoom_out_tile_type", s.zoom_out_tile_type, pe_block_kinds);
    w.on("zoom_out_bgcol", s.zoom_out_bgcol);
    w.pick("zoom_out_bgcol_type", s.zoom_out_bgcol_type, pe_zoom_out_backgrounds);

    w.on("noise", s.noise);
    w.pick("noise_type", s.noise_type, pe_noise_kinds);
    w.num("noise_delay", s.noise_delay);
    w.pick("noise_fader", s.noise_fader, pe_blend_modes);
    w.num("noise_level", s.noise_level);
    w.num("noise_level_key", s.noise_level_key);
    w.up_down("noise_level_dir", s.noise_level_dir);
    w.gen("noise_level_gen", s.noise_level_gen);
    w.num("noise_grain", s.noise_grain);
    w.gen("noise_grain_gen", s.noise_grain_gen);

    w.on("grad_vect", s.grad_vect);
    w.pick("grad_vect_type", s.grad_vect_type, pe_vector_shapes);
    w.num("grad_vect_exp", s.grad_vect_exp);
    w.num("grad_vect_pos1_x", s.grad_vect_pos1_x);
    w.num("grad_vect_pos1_y", s.grad_vect_pos1_y);
    w.num("grad_vect_pos2_x", s.grad_vect_pos2_x);
    w.num("grad_vect_pos2_y", s.grad_vect_pos2_y);
    w.gen("grad_vect_pos1_gen", s.grad_vect_pos1_gen);
    w.gen("grad_vect_pos2_gen", s.grad_vect_pos2_gen);
    w.pick("grad_vect_fader", s.grad_vect_fader, pe_blend_modes);
    w.num("grad_vect_level", s.grad_vect_level);
    w.num("grad_vect_level_key", s.grad_vect_level_key);
    w.up_down("grad_vect_level_dir", s.grad_vect_level_dir);
    w.gen("grad_vect_level_gen", s.grad_vect_level_gen);

    w.num("fader_snap_map", s.fader_snap_map);
    w.on("fader_snap_live", s.fader_snap_live);
    w.on("push", s.push);
    w.on("pop_r", s.pop_r);
    w.pick("pop_r_type", s.pop_r_type, pe_pop_channels);
    w.on("pop_g", s.pop_g);
    w.pick("pop_g_type", s.pop_g_type, pe_pop_channels);
    w.on("pop_b", s.pop_b);
    w.pick("pop_b_type", s.pop_b_type, pe_pop_channels);
    if (s.pop_shift)
        w.num("pop_shift", s.pop_shift);
}

static void posteffects_save_control(pe_saver &w, const posteffect_set &s)
{
    const struct {
        const char *name;
        int32_t v;
    } gpf[] = {
        {"gpf_on", s.gpf_on}, {"gpf_fill", s.gpf_fill}, {"gpf_clear", s.gpf_clear},
        {"gpf_shader", s.gpf_shader}, {"gpf_line_wid", s.gpf_line_wid}, {"gpf_steps", s.gpf_steps},
        {"gpf_walk_steps", s.gpf_walk_steps}, {"gpf_alfa", s.gpf_alfa},
        {"gpf_pixel_start_dist", s.gpf_pixel_start_dist}, {"gpf_pixel_dist", s.gpf_pixel_dist},
        {"gpf_pixel_similiar", s.gpf_pixel_similiar}, {"gpf_angle_start", s.gpf_angle_start},
        {"gpf_angle_start_rand", s.gpf_angle_start_rand}, {"gpf_arc_length", s.gpf_arc_length},
        {"gpf_dist_fade", s.gpf_dist_fade}, {"gpf_dist_inv", s.gpf_dist_inv}, {"gpf_col_min", s.gpf_col_min},
        {"gpf_seed", s.gpf_seed}, {"gpf_seed_mode", s.gpf_seed_mode}, {nullptr, 0},
    };
    for (int i = 0; gpf[i].name; i++)
        w.num(gpf[i].name, gpf[i].v);

    w.on("jscode", s.jscode);
    w.num("jscode_slot", s.jscode_slot);
    w.num("jscode_slider1", s.jscode_slider1);
    w.num("jscode_slider2", s.jscode_slider2);
    w.num("jscode_slider3", s.jscode_slider3);
    w.num("jscode_button1", s.jscode_button1);
    w.num("jscode_button2", s.jscode_button2);
    w.num("jscode_button3", s.jscode_button3);
    w.num("jscode_value1", s.jscode_value1);
    w.num("jscode_value2", s.jscode_value2);
    w.num("jscode_mouse_x", s.jscode_mouse_x);
    w.num("jscode_mouse_y", s.jscode_mouse_y);

    w.on("mask", s.mask);
    w.num("mask1", s.mask1);
    w.word("mask1_file", posteffects_mask_name(s.mask1));
    w.num("mask2", s.mask2);
    w.word("mask2_file", posteffects_mask_name(s.mask2));
    w.num("mask_xfade_level", s.mask_xfade_level);
    w.num("mask_xfade_gen", s.mask_xfade_gen);
    w.num("mask_intensity", s.mask_intensity);
    w.num("mask_intensity_gen", s.mask_intensity_gen);
    w.num("mask1_len", s.mask1_len);
    w.num("mask1_len_gen", s.mask1_len_gen);
    w.num("mask2_len", s.mask2_len);
    w.num("mask2_len_gen", s.mask2_len_gen);

    // amp before sin: reading sin back clamps it to the generator's amp.
    for (int n = 0; n < 8; n++) {
        const lfo_gen &g = s.gen[n];
        const struct {
            const char *name;
            int32_t v;
        } fields[] = {{"wave", g.wave}, {"amp", g.amp}, {"rand", g.rand}, {"sin", g.sin}, {"freq", g.freq},
                      {"off", g.off},   {"len", g.len}, {"inv", g.inv},   {"neg", g.neg}, {"hold", g.hold}};
        for (const auto &f : fields)
            w.line("gen,%d,%s,%d", n + 1, f.name, f.v);
    }
    for (int32_t id = 0; id < posteffect_stage_count && posteffect_stages[id].id_name; id++)
        w.line("pipeline,%s,%d,%d", posteffect_stages[id].id_name, s.pipeline[id].a, s.pipeline[id].key);
}

void posteffects_save(source_ctx *ctx)
{
    if (!ctx || !ctx->params || !ctx->line_writer)
        return;
    const posteffect_set &s = *static_cast<const posteffect_set *>(ctx->params);
    pe_saver w{ctx->line_writer};
    posteffects_save_early(w, s);
    posteffects_save_middle(w, s);
    posteffects_save_split(w, s);
    posteffects_save_gradients(w, s);
    posteffects_save_blocks(w, s);
    posteffects_save_control(w, s);
}
