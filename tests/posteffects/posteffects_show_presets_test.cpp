// The sample show's posteffect presets: their lines for the down channel,
// read in order (the timed ones too), switch on what they name.
#include "posteffects/posteffects.h"

#include "core/source.h"
#include "posteffects/posteffects_resources.h"
#include "support/frame_size.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Every "posteffect,down," line of a preset, up to `stop` of them, read
// into the set.
void play(const char *file, posteffect_set &set, int stop)
{
    // Each call opens the file afresh, so a second play of the same preset with a larger `stop`
    // repeats the earlier lines on the set before it reaches the new ones.
    std::ifstream in(std::string(MORPHOTRACK_SOURCE_DIR "/data/pack/state.fenwater/") + file);
    // A failed ASSERT leaves play but not the test that called it, so that test's checks still
    // run, on a set that received no lines.
    ASSERT_TRUE(in.good()) << file;
    std::string text;
    const std::string tag = "posteffect,down,";
    int n = 0;
    while (std::getline(in, text) && n < stop) {
        // The tag may stand anywhere in the text. Lines without it are passed over before n++, so
        // `stop` counts matching lines and not lines of the file.
        size_t at = text.find(tag);
        if (at == std::string::npos)
            continue;
        // Whatever stands before the tag is dropped along with it, so a timed line takes effect at
        // once, in file order.
        std::string line = text.substr(at + tag.size());
        source_ctx ctx;
        // ctx.line points into `line`, which therefore has to live until the load call below
        // returns.
        ctx.line = line.c_str();
        ctx.params = &set;
        posteffects_load_line(&ctx);
        n++;
    }
}

// Puts fixed offset and mask counts in place for one test without loading any maps or masks, and
// restores the old ones when it goes out of scope, even if an ASSERT ends the test early.
struct counts {
    // These initialisers run before the constructor body, so they save the old counts before the
    // body overwrites them.
    int32_t offsets = posteffects_offset_count, masks = posteffects_mask_count;
    counts()
    {
        posteffects_offset_count = 3;
        posteffects_mask_count = 4;
    }
    ~counts()
    {
        posteffects_offset_count = offsets;
        posteffects_mask_count = masks;
    }
};

TEST(posteffects_show_presets, fold_and_veil_switch_on_their_stages)
{
    frame_size_guard size(640, 480);
    counts lists;
    posteffect_set set{};
    play("fold.crs", set, 8);
    EXPECT_EQ(set.mirror_hor, 1);
    EXPECT_EQ(set.shift_x, 12);
    EXPECT_EQ(set.shift_y, -4);
    EXPECT_EQ(set.offset, 1);
    EXPECT_EQ(set.offset_level, 180);
    EXPECT_EQ(set.offset_map, 1);
    EXPECT_EQ(set.feedback, 1);
    EXPECT_EQ(set.feedback_level, 120);
    EXPECT_EQ(set.feedback_fader, 4);
    EXPECT_EQ(set.gapper, 1);
    EXPECT_EQ(set.gapper_frames, 4);

    // Clearing the set keeps the fold values out of the veil checks.
    set = {};
    play("veil.crs", set, 8);
    EXPECT_EQ(set.merge, 1);
    EXPECT_EQ(set.merge_level, 160);
    EXPECT_EQ(set.merge_fader, 6);
    EXPECT_EQ(set.flip_ver, 1);
    EXPECT_EQ(set.mask, 1);
    EXPECT_EQ(set.mask2, 2);
    EXPECT_EQ(set.mask_xfade_level, 128);
    EXPECT_EQ(set.mask_intensity, 255);
    // The first eight lines run again and set merge_fader back to 6. One of the three lines after
    // them then has to bring it to 1.
    play("veil.crs", set, 11);
    EXPECT_EQ(set.merge_fader, 1);
    EXPECT_EQ(set.merge_level_key, 90);
}

TEST(posteffects_show_presets, tint_turns_the_hue_and_strobes_softly)
{
    frame_size_guard size(640, 480);
    posteffect_set set{};
    play("tint.crs", set, 7);
    EXPECT_EQ(set.hue, 1);
    EXPECT_EQ(set.hue_level, 96);
    EXPECT_EQ(set.gausian, 1);
    EXPECT_EQ(set.gausian_size, 24);
    EXPECT_EQ(set.gausian_type, 2);
    EXPECT_EQ(set.strobo, 1);
    EXPECT_EQ(set.strobo_dir, 1);
    EXPECT_EQ(set.strobo_delay, 3);
    EXPECT_NE(set.strobo_xfd, 0);
    // Lines eight and nine carry the change: hue_level goes from 96 to 200 and the strobe that
    // line seven left on is off again.
    play("tint.crs", set, 9);
    EXPECT_EQ(set.hue_level, 200);
    EXPECT_EQ(set.strobo, 0);
}

TEST(posteffects_show_presets, relief_and_contour_switch_on_their_filters)
{
    frame_size_guard size(640, 480);
    posteffect_set set{};
    play("relief.crs", set, 5);
    EXPECT_EQ(set.emboss, 1);
    EXPECT_EQ(set.emboss_type, 0);
    EXPECT_EQ(set.emboss_level, 100);
    EXPECT_EQ(set.emboss_x, -12);
    EXPECT_EQ(set.emboss_y, -8);
    play("relief.crs", set, 7);
    EXPECT_EQ(set.emboss_x, 16);
    EXPECT_EQ(set.emboss_type, 1);
    // Starting again from an empty set still proves the switch-off below: the first five lines
    // turn emboss on, so 0 after nine lines can come only from a later one.
    set = {};
    play("relief.crs", set, 9);
    EXPECT_EQ(set.emboss, 0);
    EXPECT_EQ(set.vertical3d, 1);
    EXPECT_EQ(set.vertical3d_size, 40);
    EXPECT_EQ(set.vertical3d_type, 0);

    set = {};
    play("contour.crs", set, 3);
    EXPECT_EQ(set.countour, 1);
    EXPECT_EQ(set.countour_type, 0);
    EXPECT_EQ(set.countour_step, 48);
    // Three more lines replace the values just checked: the type goes from 0 to 4 and the step
    // from 48 to 80.
    play("contour.crs", set, 6);
    EXPECT_EQ(set.countour_type, 4);
    EXPECT_EQ(set.countour_step, 80);
    EXPECT_EQ(set.sharpen, 1);
}

TEST(posteffects_show_presets, closeup_and_tiles_zoom_in_and_out)
{
    frame_size_guard size(640, 480);
    posteffect_set set{};
    play("closeup.crs", set, 3);
    EXPECT_EQ(set.zoom, 1);
    EXPECT_EQ(set.zoom_aa, 1);
    EXPECT_EQ(set.zoom_size, 160);
    play("closeup.crs", set, 5);
    EXPECT_EQ(set.zoom_size, 320);
    EXPECT_EQ(set.median, 1);
    EXPECT_EQ(set.median_level, 3);
    // Stopping at five and then at six pins the change to one line: the sixth raises median_level
    // from 3 to 24.
    play("closeup.crs", set, 6);
    EXPECT_EQ(set.median_level, 24);

    set = {};
    play("tiles.crs", set, 7);
    EXPECT_EQ(set.zoom_out, 1);
    EXPECT_EQ(set.zoom_out_size, 240);
    EXPECT_EQ(set.zoom_out_pos_x, 60);
    EXPECT_EQ(set.zoom_out_pos_y, -30);
    EXPECT_EQ(set.zoom_out_tile, 1);
    EXPECT_EQ(set.zoom_out_tile_type, 0);
    play("tiles.crs", set, 11);
    EXPECT_EQ(set.zoom_out_tile_type, 1);
    EXPECT_EQ(set.zoom_out_bgcol, 1);
    EXPECT_EQ(set.zoom_out_bgcol_type, 1);
    EXPECT_EQ(set.low_red, 20);
    EXPECT_EQ(set.low_blue, 40);
}

TEST(posteffects_show_presets, tube_and_glyphs_switch_on_the_look_and_cell_stages)
{
    frame_size_guard size(640, 480);
    // Saved by hand and put back on the last line of the test. The checks between are EXPECTs,
    // which do not return, so that line is reached even when one of them fails.
    const int32_t fonts = posteffects_font_count;
    posteffects_font_count = 3;
    posteffect_set set{};
    play("tube.crs", set, 14);
    EXPECT_EQ(set.gen[0].sin, 60);
    EXPECT_EQ(set.rgb_split, 1);
    EXPECT_EQ(set.rgb_split_rx, 10);
    EXPECT_EQ(set.rgb_split_bx, -10);
    EXPECT_EQ(set.rgb_split_r_gen, 12);
    EXPECT_EQ(set.crt, 1);
    EXPECT_EQ(set.crt_type, 1);
    EXPECT_EQ(set.crt_size, 3);
    EXPECT_EQ(set.noise, 1);
    EXPECT_EQ(set.noise_level, 60);
    EXPECT_EQ(set.noise_grain, 200);
    EXPECT_EQ(set.noise_delay, 1);
    // Four more lines swap one look for another: crt, on after line fourteen, has to be off once
    // copper is on.
    play("tube.crs", set, 18);
    EXPECT_EQ(set.copper, 1);
    EXPECT_EQ(set.copper_level, 90);
    EXPECT_EQ(set.copper_shade, 1);
    EXPECT_EQ(set.copper_type, 5);
    EXPECT_EQ(set.crt, 0);

    set = {};
    play("glyphs.crs", set, 3);
    EXPECT_EQ(set.dither, 1);
    EXPECT_EQ(set.dither_level, 40);
    EXPECT_EQ(set.dither_mix, 1);
    play("glyphs.crs", set, 8);
    EXPECT_EQ(set.dither, 0);
    EXPECT_EQ(set.font, 0);
    EXPECT_EQ(set.pixel_sort, 1);
    EXPECT_EQ(set.pixel_sort_type, 2);
    // Goes back to an earlier point of the same preset. The font is on after six lines, which
    // shows that the 0 seen after eight is the work of line seven or eight.
    set = {};
    play("glyphs.crs", set, 6);
    EXPECT_EQ(set.font, 1);
    EXPECT_EQ(set.font_mix, 0);
    posteffects_font_count = fonts;
}

TEST(posteffects_show_presets, mesh_gradient_and_flock_switch_on_their_stages)
{
    // A larger frame than in the other tests: the 1400 expected for grad_vect_pos2_x lies inside a
    // width of 1920 but outside one of 640.
    frame_size_guard size(1920, 1080);
    posteffect_set set{};
    play("mesh.crs", set, 3);
    EXPECT_EQ(set.vectorize, 1);
    EXPECT_EQ(set.vectorize_level, 400);
    EXPECT_EQ(set.vectorize_type, 1);
    play("mesh.crs", set, 5);
    EXPECT_EQ(set.vectorize_type, 0);
    EXPECT_EQ(set.vectorize_level, 900);

    set = {};
    play("gradient.crs", set, 8);
    EXPECT_EQ(set.grad_map, 1);
    EXPECT_EQ(set.grad_map_level, 150);
    EXPECT_EQ(set.grad_map_fader, 3);
    EXPECT_EQ(set.grad_low_blue, 120);
    EXPECT_EQ(set.grad_high_green, 200);
    EXPECT_EQ(set.grad_interval, 64);
    EXPECT_EQ(set.grad_interval_type, 1);
    // The run of 22 lines passes through the state checked above, so grad_map has to be switched
    // off by a line after the eighth.
    play("gradient.crs", set, 22);
    EXPECT_EQ(set.grad_map, 0);
    EXPECT_EQ(set.grad_vect, 1);
    EXPECT_EQ(set.grad_vect_type, 0);
    EXPECT_EQ(set.grad_vect_pos1_gen, 12);
    EXPECT_EQ(set.grad_vect_fader, 4);
    EXPECT_EQ(set.grad_vect_level, 110);
    EXPECT_EQ(set.grad_vect_pos2_x, 1400);

    set = {};
    play("flock.crs", set, 8);
    EXPECT_EQ(set.overlay, 1);
    EXPECT_EQ(set.overlay_level, 255);
    EXPECT_EQ(set.overlay_fader, 10);
    EXPECT_EQ(set.overlay_pic_len, 5);
    EXPECT_EQ(set.overlay_pic_len_gen, 1);
    // Lines nine to sixteen lower overlay_fader from 10 to 4 and tie the position to a generator
    // value of 34.
    play("flock.crs", set, 16);
    EXPECT_EQ(set.overlay_fader, 4);
    EXPECT_EQ(set.overlay_pos_gen, 34);
}

} // namespace
