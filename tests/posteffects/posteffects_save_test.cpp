/*
 * Checks that an effect set written out as script lines has the expected text and can be read back
 * into the same set. The fixture fills the global lists that indexes are turned into names with,
 * and its helpers build a set from lines, save it through the message handler and read lines into
 * a set. Saved text passes through one file-wide vector, so only one save can run at a time. The
 * tests go from the full default listing through single lines and bad indexes to a byte-by-byte
 * round trip.
 */
#include "posteffects/posteffects.h"

#include "core/core_state.h"
#include "core/engine_settings.h"
#include "core/source.h"
#include "gfxlib/gfx_cache.h"
#include "mixer/fader_maps.h"
#include "posteffects/posteffects_keywords.h"
#include "posteffects/posteffects_resources.h"
#include "support/frame_size.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> saved;

// The writer is handed nothing but the text, so the lines have to gather in a file-wide vector.
// The string made here is a copy, which leaves the caller free to reuse its buffer.
void collect(const char *line)
{
    saved.push_back(line);
}

// Lists of the sizes the lines clamp to: three fonts, two offset maps,
// four masks, two fader maps and three overlay pictures.
class posteffects_save_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine_settings.gui_visible = 0;
        // Lists left from before are dropped ahead of setting the counts. No fonts or maps are
        // loaded here; the saves under test need only the counts and the names given below.
        posteffects_free_lists();
        posteffects_font_count = 3;
        posteffects_offset_count = 2;
        posteffects_mask_count = 4;
        // The test single_lines expects this whole path in the mask2_file line for index 2.
        posteffects_masks[2].name = "morphotrack\\posteffects\\mask\\two.tga";
        mixer_fader_map_count = 2;
        fader_maps[0].file = "ramp.tga";
        fader_maps[1].file = "ring.tga";
        gfx_cache_clear();
        for (int i = 0; i < 3; i++)
            gfx_cache_add(&pictures[i], ("pic_" + std::to_string(i)).c_str(), "test");
        posteffects_overlay_count = 3;
        // The overlay list holds indexes, not pictures. The cache was emptied just before pic_0 to
        // pic_2 were added, so entry i stands for pic_i, and single_lines relies on index 2 being
        // saved as pic_2.
        for (int i = 0; i < 3; i++)
            posteffects_overlay_list[i] = i;
    }
    // The cache was given addresses of the fixture's own pictures, so it is cleared here before
    // they are destroyed with the fixture. The fader maps belong to the mixer and are emptied by
    // hand.
    void TearDown() override
    {
        posteffects_free_lists();
        mixer_fader_map_count = 0;
        fader_maps[0].file.clear();
        fader_maps[1].file.clear();
        gfx_cache_clear();
    }

    // Gives a set that differs from the defaults only by the given lines, applied in their order.
    // The default set is taken after posteffects_reset has run, and it is copied, so the lines
    // change the copy alone.
    static posteffect_set build(const std::vector<std::string> &lines)
    {
        source_ctx reset;
        posteffects_reset(&reset);
        posteffect_set s = posteffect_default_set;
        read(s, lines);
        return s;
    }
    static void read(posteffect_set &s, const std::vector<std::string> &lines)
    {
        for (const std::string &text : lines) {
            // Each line gets a new context, so the set behind params is the only thing handed on
            // from one line to the next. The pointer to the text stays good because the vector
            // outlives the call.
            source_ctx ctx;
            ctx.line = text.c_str();
            ctx.params = &s;
            posteffects_load_line(&ctx);
        }
    }
    static std::vector<std::string> save(posteffect_set &s)
    {
        // Without this the result would also hold the lines of earlier saves, and the tests that
        // compare by position or search for a line could be misled.
        saved.clear();
        source_ctx ctx;
        ctx.params = &s;
        ctx.line_writer = collect;
        posteffects_handler(msg_save, &ctx);
        return saved;
    }

    // The default listing depends on this size: its resolution line repeats it, 320,240 is the
    // middle, and 160,120 and 480,360 lie a quarter and three quarters of the way across.
    frame_size_guard size{640, 480};
    picture pictures[3] = {};
};

// The default set's lines up to the generators.
const char default_lines[] = R"(init
resolution,640,480
strobo_delay,0
strobo_xfd,off
zoom,1
zoom_size,0
zoom_aa,off
zoom2x_mouse,1
zoom2x_pos_x,320
zoom2x_pos_y,240
mosaic,1
mosaic_type,sqr
mosaic_size,0
mosaic816_type,8
vectorize_level,200
vectorize_type,flat_luma
blur_size,1
pos_x,0
pos_y,0
pos_gen,0
shift_x,0
shift_y,0
shift_delay,0
trashhold_mix,luma
trashhold_level,128
high_color,255,255,255
low_color,0,0,0
posterize_level,64
dither_type,0
dither_mix,luma
dither_level,0
font_face,0
font_mix,luma
hue_level,0
red_on
green_on
blue_on
vertical3d_type,line_luma
vertical3d_size,0
3dsphere_type,light
3dsphere_size,0
emboss_type,normal
emboss_level,127
emboss_x,0
emboss_y,0
difference_type,normal
luma_pixel_type,light_luma
luma_pixel_size,0
luma_blur_type,light_luma
luma_blur_size,0
emboss_blur_size,0
pixelate_interpol_size,0
offset_antialias,on
offset_map,0
offset_level,255
gausian_size,32
gausian_type,0
modulo_type,0
countour_type,cntr_luma
countour_step,64
feedback_fader,cross
feedback_level,0
feedback_level_key,0
feedback_level_dir,up
merge_fader,cross
merge_level,0
merge_level_key,0
merge_level_dir,up
gamma_level,128
gapper_frames,8
gapper_xfd,on
saturation_level,64
3dplane_angle_x,256
3dplane_angle_y,256
3dplane_angle_z,256
3dplane_scale,64
3dplane_pos_x,0
3dplane_pos_y,0
raster_type,0
stretch_type,hor
stretch_level,128
tile_size,0
copper_type,left
copper_level,0
copper_shade,off
kaleido_type,v1
kaleido_size,256
kaleido_rot,0
kaleido_pos_x,0
kaleido_pos_y,0
histodistort_level,0
anaglyph_level,0
anaglyph_type,r-b
median_type,hor
median_level,0
crt_type,0
crt_size,1
pixel_sort_type,rgb_asc
rgb_split_level,127
rgb_split_level_type,int
rgb_split_rx,0
rgb_split_ry,0
rgb_split_r_wrap,1
rgb_split_gx,0
rgb_split_gy,0
rgb_split_g_wrap,1
rgb_split_bx,0
rgb_split_by,0
rgb_split_b_wrap,1
grad_map_pic,ramp.tga
grad_map_inv,0
grad_map_level,0
grad_map_level_key,0
grad_map_level_dir,up
grad_map_fader,cross
grad_high_color,255,255,255
grad_low_color,0,0,0
grad_interval,256
grad_interval_pos,0
grad_interval_type,saw
overlay_pic,pic_0
overlay_fader,cross
overlay_level,0
overlay_level_key,0
overlay_level_dir,up
overlay_pic_len,0
overlay_pos_x,0
overlay_pos_y,0
block_swap_size,64
block_swap_type,sqr
block_swap_rand,0
block_swap_rand_type,all
block_swap_rand_seed,23
zoom_out_size,0
zoom_out_pos_x,0
zoom_out_pos_y,0
zoom_out_tile_type,all
zoom_out_bgcol_type,bg
noise_type,rgb
noise_delay,0
noise_fader,cross
noise_level,0
noise_level_key,0
noise_level_dir,up
noise_grain,0
grad_vect_type,radial
grad_vect_exp,0
grad_vect_pos1_x,160
grad_vect_pos1_y,120
grad_vect_pos2_x,480
grad_vect_pos2_y,360
grad_vect_fader,cross
grad_vect_level,0
grad_vect_level_key,0
grad_vect_level_dir,up
fader_snap_map,0
pop_r_type,g
pop_g_type,b
pop_b_type,r
gpf_on,0
gpf_fill,0
gpf_clear,0
gpf_shader,0
gpf_line_wid,1
gpf_steps,256
gpf_walk_steps,25
gpf_alfa,255
gpf_pixel_start_dist,64
gpf_pixel_dist,128
gpf_pixel_similiar,32
gpf_angle_start,0
gpf_angle_start_rand,359
gpf_arc_length,360
gpf_dist_fade,0
gpf_dist_inv,0
gpf_col_min,32
gpf_seed,291
gpf_seed_mode,0
jscode_slot,0
jscode_slider1,0
jscode_slider2,0
jscode_slider3,0
jscode_button1,0
jscode_button2,0
jscode_button3,0
jscode_value1,0
jscode_value2,0
jscode_mouse_x,320
jscode_mouse_y,240
mask1,0
mask1_file,<none>
mask2,0
mask2_file,<none>
mask_xfade_level,0
mask_xfade_gen,0
mask_intensity,255
mask_intensity_gen,0
mask1_len,0
mask1_len_gen,0
mask2_len,0
mask2_len_gen,0
)";

// The whole listing is compared by position, so a new, dropped or moved line fails here. A keyword
// added to the save needs its line in default_lines at the same place.
TEST_F(posteffects_save_test, the_default_set_line_by_line)
{
    posteffect_set s = build({});
    std::vector<std::string> lines = save(s);
    std::vector<std::string> want;
    std::istringstream in(default_lines);
    // The text opens right after the bracket and ends in a line break, and getline yields no empty
    // line at either end.
    for (std::string l; std::getline(in, l);)
        want.push_back(l);
    // Generators are numbered from 1 in the script, and each writes ten lines, 80 in all.
    for (int n = 1; n <= 8; n++)
        for (const char *g : {"wave,0", "amp,127", "rand,0", "sin,0", "freq,8", "off,0", "len,127", "inv,0",
                              "neg,0", "hold,0"})
            want.push_back("gen," + std::to_string(n) + "," + g);
    // The stage names come from the program's own table, in id order, so a new stage extends the
    // expected listing by itself.
    for (int id = 0; id < posteffect_stage_count; id++)
        want.push_back(std::string("pipeline,") + posteffect_stages[id].id_name + ",0,0");
    // The loop below indexes both vectors with one counter, so unequal lengths must end the test
    // here.
    ASSERT_EQ(lines.size(), want.size());
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_EQ(lines[i], want[i]) << "line " << i;
}

struct single_line_case {
    std::vector<std::string> lines;     // applied to the default set
    const char *want;                   // a line the save must hold
};

TEST_F(posteffects_save_test, single_lines)
{
    // Colour levels at the quarter marks are saved as keywords: 63, 127 and 191 are 64 * n - 1 for
    // 25, 50 and 75 percent, and 0 is off. A level of 128 matches no mark and stays a number. For
    // pop_shift, -3 becomes 1, which is what the low two bits give (-3 & 3 = 1); a clamp to the
    // range would give 0.
    const single_line_case cases[] = {
        {{"red_level,127"}, "red_50%"},
        {{"red_level,128"}, "red_level,128"},
        {{"green_level,191"}, "green_75%"},
        {{"blue_level,0"}, "blue_off"},
        {{"blue_level,63"}, "blue_25%"},
        {{"feedback_level_dir,down"}, "feedback_level_dir,down"},
        {{"overlay_level_dir,down"}, "overlay_level_dir,down"},
        {{"allfx_off"}, "allfx_off"},
        {{"plusfx_on", "plusfx_pos,2"}, "plusfx_pos,2"},
        {{"twirl,80"}, "twirl_level,80"},
        {{"lens,90"}, "lens_level,90"},
        {{"3dplane_angle_gen,4", "3dplane_angle_control,y"}, "3dplane_angle_control,y"},
        {{"pop_shift,-3"}, "pop_shift,1"},     // the reader keeps it to 0..3
        {{"mask", "mask2,2"}, "mask2_file,morphotrack\\posteffects\\mask\\two.tga"},
        {{"overlay_pic,2"}, "overlay_pic,pic_2"},
        {{"grad_map_pic,ring.tga"}, "grad_map_pic,ring.tga"},
        {{"mosaic816,16_smooth"}, "mosaic816_type,16_smooth"},
    };
    // Only the presence of the line is checked; its place in the listing is left to the default
    // set's test.
    for (const auto &c : cases) {
        posteffect_set s = build(c.lines);
        std::vector<std::string> lines = save(s);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.want), lines.end()) << c.want;
    }
}

TEST_F(posteffects_save_test, indexes_past_their_lists)
{
    posteffect_set s = build({});
    // The indexes are stored straight into the set, without going through the reader. Types that
    // have no keyword for their value are saved as the bare number, while pictures and masks are
    // saved as the word unknown. With three overlay pictures, index 3 is the first one past the
    // end, and the negative values test the lower side.
    s.mosaic_type = 7;
    s.pop_g_type = 200;
    s.trashhold_mix = 9;
    s.overlay_pic = 3;
    s.grad_map_pic = -1;
    s.mask1 = 40;
    s.mask2 = -2;
    std::vector<std::string> lines = save(s);
    for (const char *want : {"mosaic_type,7", "pop_g_type,200", "trashhold_mix,9", "overlay_pic,unknown",
                             "grad_map_pic,unknown", "mask1_file,unknown", "mask2_file,unknown"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want;
    // Reading them back leaves the fields as they were.
    posteffect_set back = build({});
    read(back, lines);
    // A default set has 0 in both fields, so 0 here means that neither the type 7 nor the name
    // unknown was taken over.
    EXPECT_EQ(back.mosaic_type, 0);
    EXPECT_EQ(back.overlay_pic, 0);
}

TEST_F(posteffects_save_test, long_mask_names_are_written_whole)
{
    // The folder part is 29 characters long, so 230 letters bring the name to 259. With mask1_file
    // and its comma in front, the saved line has 270 characters, and none may be cut off.
    std::string name = "morphotrack\\posteffects\\mask\\" + std::string(259 - 29, 'm');
    ASSERT_EQ(name.size(), 259u);
    posteffects_masks[1].name = name;
    posteffect_set s = build({"mask", "mask1,1"});
    std::vector<std::string> lines = save(s);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "mask1_file," + name), lines.end());
}

TEST_F(posteffects_save_test, an_empty_picture_cache_writes_unknown)
{
    // The default set points at overlay 0, which SetUp made valid. Emptying both the cache and the
    // list leaves even that index without a picture.
    gfx_cache_clear();
    posteffects_overlay_count = 0;
    posteffect_set s = build({});
    std::vector<std::string> lines = save(s);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "overlay_pic,unknown"), lines.end());
}

// The name of a field at a byte offset, from the keyword tables.
std::string field_name(size_t offset)
{
    // A row can describe up to four fields, and one of size 0 is unused. A field at offset 8 with
    // size 4 answers for bytes 8 to 11. The first keyword that covers the byte wins, even if a
    // later one sets the same field.
    for (const pe_keyword *table : {posteffects_keywords_colour, posteffects_keywords_relief,
                                    posteffects_keywords_pattern, posteffects_keywords_block,
                                    posteffects_keywords_control})
        for (const pe_keyword *row = table; row->name; row++)
            for (const pe_field &f : {row->rule.field, row->also, row->value_rule.field, row->third_rule.field})
                if (f.size && offset >= f.offset && offset < (size_t)f.offset + f.size)
                    return row->name;
    // Bytes that no keyword in these tables covers are reported by their number.
    return "byte " + std::to_string(offset);
}

// What the save does not carry: the script restart stamp of "jscode_slot",
// the level and size of the lens/twirl mode not in use, the 3D plane axis
// without its generator. The default arc length 360 also reads back as
// 359, the top of the keyword's range.
void forget_uncarried(posteffect_set &s, const posteffect_set &defaults)
{
    // Both sides of the comparison have to pass through this function with the same defaults. A
    // field overwritten in only one of them would show up as a difference.
    s.jscode_reload = s.jscode_stamp = 0;
    // The lens pair survives only with lens_twirl on and twirl_mode zero, the twirl pair only with
    // both on. With lens_twirl off, both conditions hold and both pairs return to the defaults.
    if (!s.lens_twirl || s.twirl_mode) {
        s.lens_level = defaults.lens_level;
        s.lens_size = defaults.lens_size;
    }
    if (!s.lens_twirl || !s.twirl_mode) {
        s.twirl_level = defaults.twirl_level;
        s.twirl_size = defaults.twirl_size;
    }
    if (!s.plane3d_angle_gen)
        s.plane3d_angle_control = defaults.plane3d_angle_control;
    // The change is made on both sides, so this test cannot tell 360 from 359.
    if (s.gpf_arc_length == 360)
        s.gpf_arc_length = 359;
}

struct round_trip_case {
    const char *name;
    std::vector<std::string> lines;
};

TEST_F(posteffects_save_test, sets_read_back_as_they_were)
{
    // One set cannot use lens and twirl together, so the second case takes twirl and the last one
    // lens. The generator case sets the generator fields of the effects and also changes something
    // in each of the eight generators. A new keyword should be added here with a value other than
    // its default, as a line the save forgets would otherwise go unnoticed.
    const round_trip_case cases[] = {
        {"default", {}},
        {"every stage on",
         {"allfx_off", "plusfx_on", "plusfx_pos,3", "nega", "strobo,on", "strobo_delay,7", "strobo_xfd,on",
          "flip_hor", "flip_ver", "mirror_hor", "mirror_ver", "mirror_hor_cross", "mirror_ver_cross", "zoom,300",
          "zoom_aa,on", "zoom2x", "zoom2x_mouse,off", "zoom2x_pos_x,5", "zoom2x_pos_y,6", "mosaic,12",
          "mosaic_type,hor", "mosaic816,16_interpol", "vectorize,500", "vectorize_type,wire_luma", "blur,3",
          "pos_x,10", "pos_y,7", "shift_x,-5", "shift_y,9", "shift_delay,100", "gray", "trashhold,99,rgb",
          "high_color,1,2,3", "low_color,4,5,6", "posterize,17", "dither,40,3", "dither_mix,rgb", "twirl,77",
          "twirl_size,30", "font,2,rgb", "hue,200", "red_level,127", "green_level,128", "blue_75%",
          "vertical3d,50,wire_rgb", "3dsphere,60,dark", "emboss,light", "emboss_level,90", "emboss_x,-3",
          "emboss_y,4", "difference,shadow", "luma_pixel,30,dark_rgb", "luma_blur,31,light_rgb",
          "emboss_blur,20", "pixelate_interpol,21", "offset,200", "offset_antialias,off", "offset_map,1",
          "gausian,40", "gausian_type,2", "modulo,1", "countour,100,dark_rgb", "feedback", "feedback_fader,add",
          "feedback_level,120", "feedback_level_key,50", "feedback_level_dir,down", "merge", "merge_fader,dif",
          "merge_level,130", "merge_level_key,51", "merge_swap", "gamma,140", "gapper,12", "gapper_xfd,off",
          "saturation,90", "3dplane", "3dplane_angle_x,10", "3dplane_angle_y,20", "3dplane_angle_z,30",
          "3dplane_scale,99", "3dplane_pos_x,-4", "3dplane_pos_y,5", "raster,3", "stretch,200,skew_ver",
          "tile,40", "copper,90,top_bottom", "copper_shade,on", "kaleido,100,v2", "kaleido_rot,-7",
          "kaleido_pos_x,8", "kaleido_pos_y,-9", "histodistort,150", "anaglyph,100,r-g", "median,50,ver",
          "crt", "crt_type,v2", "crt_size,4", "sharpen", "pixel_sort,gray_dsc", "rgb_split",
          "rgb_split_level,60", "rgb_split_level_type,int+rot", "rgb_split_rx,-11", "rgb_split_gy,12",
          "rgb_split_b_wrap,0", "grad_map,100", "grad_map_pic,ring.tga", "grad_map_inv,1",
          "grad_map_level_key,9", "grad_map_level_dir,down", "grad_map_fader,lumacut", "grad_high_color,9,8,7",
          "grad_low_color,6,5,4", "grad_interval,100", "grad_interval_pos,30", "grad_interval_type,rnd",
          "overlay,70,alfa", "overlay_pic,pic_1", "overlay_level_key,3", "overlay_level_dir,down",
          "overlay_pic_len,500", "overlay_pos_x,-100", "overlay_pos_y,200", "block_swap,300",
          "block_swap_size,100", "block_swap_type,ver", "block_swap_rand_type,hor", "block_swap_rand_seed,99",
          "zoom_out", "zoom_out_size,320", "zoom_out_pos_x,-50", "zoom_out_pos_y,60", "zoom_out_tile",
          "zoom_out_tile_type,ver", "zoom_out_bgcol", "zoom_out_bgcol_type,en", "noise,b&w", "noise_delay,4",
          "noise_fader,offset", "noise_level,33", "noise_level_key,44", "noise_level_dir,down",
          "noise_grain,55", "grad_vect,sinus", "grad_vect_exp,66", "grad_vect_pos1_x,1", "grad_vect_pos1_y,2",
          "grad_vect_pos2_x,3", "grad_vect_pos2_y,4", "grad_vect_fader,colorize", "grad_vect_level,77",
          "grad_vect_level_key,88", "grad_vect_level_dir,down", "fader_snap_live,1", "push", "pop_r", "pop_g",
          "pop_b", "pop_r_type,rgi", "pop_g_type,bri", "pop_b_type,rgbi", "pop_shift,3", "gpf_on,1",
          "gpf_fill,1", "gpf_clear,1", "gpf_shader,3", "gpf_line_wid,5", "gpf_steps,1000",
          "gpf_walk_steps,100", "gpf_alfa,128", "gpf_pixel_start_dist,10", "gpf_pixel_dist,20",
          "gpf_pixel_similiar,64", "gpf_angle_start,45", "gpf_angle_start_rand,90", "gpf_arc_length,180",
          "gpf_dist_fade,50", "gpf_dist_inv,1", "gpf_col_min,10", "gpf_seed,1234", "gpf_seed_mode,2",
          "jscode", "jscode_slot,4", "jscode_slider1,100", "jscode_slider2,200", "jscode_slider3,300",
          "jscode_button1,1", "jscode_button3,1", "jscode_value1,11", "jscode_value2,22", "jscode_mouse_x,3",
          "jscode_mouse_y,4", "mask", "mask1,2", "mask2,3", "mask_xfade_level,100", "mask_intensity,200",
          "mask1_len,1", "mask2_len,2"}},
        {"generators set",
         {"zoom_size_gen,3", "mosaic_size_gen,12", "vectorize_level_gen,5", "pos_gen,76", "trashhold_level_gen,1",
          "posterize_level_gen,2", "dither_level_gen,3", "hue_level_gen,77", "red_level_gen,1",
          "green_level_gen,2", "blue_level_gen,34", "vertical3d_size_gen,4", "3dsphere_size_gen,5",
          "luma_pixel_size_gen,6", "luma_blur_size_gen,7", "emboss_blur_size_gen,8",
          "pixelate_interpol_size_gen,1", "offset_level_gen,2", "gausian_size_gen,3", "countour_step_gen,4",
          "feedback_level_gen,5", "merge_level_gen,6", "gamma_level_gen,7", "saturation_level_gen,8",
          "3dplane_angle_gen,56", "3dplane_angle_control,x", "stretch_level_gen,1", "tile_size_gen,2",
          "copper_level_gen,3", "kaleido_size_gen,4", "histodistort_level_gen,5", "anaglyph_level_gen,6",
          "median_level_gen,7", "rgb_split_level_gen,8", "rgb_split_r_gen,1", "rgb_split_g_gen,2",
          "rgb_split_b_gen,3", "grad_map_level_gen,4", "grad_interval_gen,5", "grad_interval_pos_gen,6",
          "overlay_level_gen,7", "overlay_pic_len_gen,8", "overlay_pos_gen,75", "block_swap_size_gen,1",
          "block_swap_rand_gen,2", "zoom_out_size_gen,3", "zoom_out_pos_gen,4", "noise_level_gen,5",
          "noise_grain_gen,6", "grad_vect_pos1_gen,7", "grad_vect_pos2_gen,12", "grad_vect_level_gen,8",
          "mask_xfade_gen,1", "mask_intensity_gen,2", "mask1_len_gen,3", "mask2_len_gen,4", "gen,1,wave,3",
          "gen,1,amp,500", "gen,1,sin,400", "gen,2,inv,1", "gen,3,neg,1", "gen,4,rand,50", "gen,5,hold,9",
          "gen,6,off,7", "gen,7,len,30", "gen,8,freq,100"}},
        {"pipeline moved",
         {"pipeline,nega,10,360", "pipeline,flip,100,5", "pipeline,jscode,3,0", "pipeline,rotate_90,360,359",
          "lens,90", "lens_size,200"}},
    };
    for (const auto &c : cases) {
        posteffect_set original = build(c.lines);
        std::vector<std::string> lines = save(original);
        ASSERT_FALSE(lines.empty());
        // The set read into below starts as garbage, so the listing has to open with the line that
        // puts the defaults in place.
        ASSERT_EQ(lines[0], "init");
        posteffect_set back;
        // A byte that reading leaves alone keeps the value 0x5a and then differs from the
        // original, unless that happens to hold 0x5a too. Starting from a default set would hide
        // such a gap.
        memset(&back, 0x5a, sizeof back);
        read(back, lines);
        source_ctx reset;
        posteffects_reset(&reset);
        forget_uncarried(original, posteffect_default_set);
        forget_uncarried(back, posteffect_default_set);
        // Comparing raw bytes takes in fields added later without a list to maintain. It also
        // takes in any padding between fields, so reading must leave the same bytes there as build
        // does.
        const uint8_t *a = reinterpret_cast<const uint8_t *>(&original);
        const uint8_t *b = reinterpret_cast<const uint8_t *>(&back);
        for (size_t i = 0; i < sizeof original; i++)
            if (a[i] != b[i]) {
                // The byte number is turned into a keyword so that the failure names the setting
                // that was lost.
                ADD_FAILURE() << c.name << ": " << field_name(i) << " differs (byte " << i << ")";
                // One report a case is enough, since a wide field could differ in several bytes;
                // the remaining cases still run.
                break;
            }
    }
}

}  // namespace
