// The posteffect command lines: keywords, value rules, word lists, switches
// with their values, generator and pipeline lines, picture names, unknown
// and overlong lines.
#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/engine/source_registry.h"
#include "gfxlib/gfx_cache.h"
#include "mixer/fader_map_pack.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_lines.h"
#include "posteffects/posteffects_resources.h"
#include "support/frame_size.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each test starts from an all-zero set on a 640x480 frame with the log captured, feeds it text
// lines and then reads the set's fields. Because the set starts at zero, a check for 0 shows
// something only if an earlier line, or the tested one, could have put another value there; that
// is why many tests first store a non-zero value.
class posteffects_lines_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // memset also clears any padding bytes, which matters because several tests compare whole
        // sets with memcmp.
        memset(&set, 0, sizeof set);
        logs = std::make_unique<log_capture>();
    }
    void TearDown() override
    {
        // The list counts are globals and outlive the fixture. Were they left set,
        // list_keywords_wait_for_their_lists and font_switches_without_fonts would no longer start
        // from empty lists.
        posteffects_font_count = posteffects_offset_count = posteffects_mask_count = 0;
        posteffects_overlay_count = 0;
        logs.reset();
    }

    // Runs one line straight through posteffects_load_line, without the unit's message handler.
    // The context is built anew for each line and points into the caller's string, so it is good
    // only for the length of this call.
    void line(const std::string &text, uint8_t slot = 0)
    {
        source_ctx ctx;
        ctx.line = text.c_str();
        ctx.params = &set;
        ctx.slot = slot;
        posteffects_load_line(&ctx);
    }
    void lines(std::initializer_list<const char *> texts)
    {
        for (const char *t : texts)
            line(t);
    }

    // Limits that follow the frame come from this size: "zoom,900" stops at the width, 640, and
    // "zoom2x_pos_y,900" at the last row, 479.
    frame_size_guard size{640, 480};
    posteffect_set set;
    std::unique_ptr<log_capture> logs;
};

// One row of the table: run `before` on a zeroed set, run `text`, then compare the value `field`
// reads with `want`. A line that must be ignored is tested by storing a value in `before` and
// wanting the same value back.
struct line_case {
    std::vector<const char *> before;   // lines run first
    const char *text;
    std::function<int32_t(const posteffect_set &)> field;
    int32_t want;
};

// Builds a reader from a member's name. The int32_t return type lets members of different widths
// share one table.
#define FIELD(name) [](const posteffect_set &s) -> int32_t { return s.name; }

// Each row checks a single field, so a line that writes several appears several times, as
// "trashhold,100,rgb" does for its level and its mix. To add a keyword, add one row per field it
// writes and one for a value it must refuse.
TEST_F(posteffects_lines_test, lines_write_their_fields)
{
    // Keywords treat odd values differently, so don't carry one row's rule over to another.
    // "zoom,1" reads 1 as on and keeps size 77, while "zoom,300" stores 300. A bare "posterize"
    // puts its level back to 0, but a bare "mosaic" keeps 40. An unknown word or number leaves
    // mosaic_type at 2, yet an empty value sets it to 0. pop_shift keeps the low two bits instead
    // of clamping: -1 gives 3, 5 gives 1 and 2147483647 gives 3. "green_75%" is 255 * 0.75 =
    // 191.25, cut to 191.
    const line_case cases[] = {
        // Switches with a size when one is given.
        {{"zoom_size,77"}, "zoom", FIELD(zoom), 1},
        {{"zoom_size,77"}, "zoom", FIELD(zoom_size), 77},
        {{}, "zoom,300", FIELD(zoom_size), 300},
        {{"zoom_size,77"}, "zoom,1", FIELD(zoom_size), 77},
        {{"zoom"}, "zoom,off", FIELD(zoom), 0},
        {{"zoom"}, "zoom,0", FIELD(zoom), 0},
        {{}, "zoom,900", FIELD(zoom_size), 640},
        {{"posterize_level,40"}, "posterize", FIELD(posterize_level), 0},
        {{"posterize_level,40"}, "posterize", FIELD(posterize), 1},
        {{"mosaic_size,40"}, "mosaic", FIELD(mosaic_size), 40},
        {{}, "zoom_aa,yes", FIELD(zoom_aa), 1},
        {{}, "zoom2x,yes", FIELD(zoom2x_dir), 1},
        {{}, "gray,whatever", FIELD(gray), 1},
        // Flags.
        {{}, "strobo", FIELD(strobo), 0},
        {{}, "strobo,on", FIELD(strobo_dir), 1},
        {{}, "nega", FIELD(nega), 1},
        {{"nega"}, "nega,maybe", FIELD(nega), 1},
        {{"nega"}, "nega,off", FIELD(nega), 0},
        {{}, "copper_shade", FIELD(copper_shade), 0},
        {{}, "strobo_xfd,7", FIELD(strobo_xfd), 1},
        {{}, "gpf_on", FIELD(gpf_on), 0},
        {{}, "gpf_fill,1", FIELD(gpf_fill), 1},
        // Picks and words.
        {{}, "mosaic_type,hor", FIELD(mosaic_type), 1},
        {{}, "mosaic_type,1", FIELD(mosaic_type), 1},
        {{"mosaic_type,2"}, "mosaic_type,7", FIELD(mosaic_type), 2},
        {{"mosaic_type,2"}, "mosaic_type,diag", FIELD(mosaic_type), 2},
        {{"mosaic_type,2"}, "mosaic_type", FIELD(mosaic_type), 0},
        {{}, "noise_type,b&w", FIELD(noise_type), 1},
        {{}, "mosaic816_type,4", FIELD(mosaic816_type), 4},
        {{"mosaic816_type,2"}, "mosaic816_type,16", FIELD(mosaic816_type), 3},     // as saved
        {{"mosaic816_type,2"}, "mosaic816,8", FIELD(mosaic816_type), 0},
        {{}, "overlay_fader,alfa", FIELD(overlay_fader), 10},
        {{"feedback_fader,3"}, "feedback_fader,alfa", FIELD(feedback_fader), 3},
        {{}, "pop_g_type,rgbi", FIELD(pop_g_type), 13},
        {{}, "vectorize_type,flat_luma", FIELD(vectorize_type), 1},
        {{"vectorize_type,flat_luma"}, "vectorize_type,0", FIELD(vectorize_type), 1},
        {{}, "anaglyph_type,r-g", FIELD(anaglyph_type), 1},
        {{}, "3dplane_angle_control,z", FIELD(plane3d_angle_control), 2},
        // Switches with a value and a third field.
        {{}, "emboss,light", FIELD(emboss_type), 1},
        {{"emboss_type,shadow"}, "emboss,on", FIELD(emboss_type), 2},
        {{}, "trashhold,100,rgb", FIELD(trashhold_level), 100},
        {{}, "trashhold,100,rgb", FIELD(trashhold_mix), 1},
        {{}, "trashhold,on,rgb", FIELD(trashhold_mix), 0},
        {{}, "dither,,3", FIELD(dither_type), 3},
        {{}, "luma_blur,20,dark_rgb", FIELD(luma_blur_type), 3},
        {{}, "vertical3d,9,wire_rgb", FIELD(vertical3d_type), 3},
        {{}, "countour,3", FIELD(countour_step), 16},
        {{}, "merge,50,dif", FIELD(merge_fader), 6},
        {{}, "median,,ver", FIELD(median_type), 1},
        {{}, "kaleido,5", FIELD(kaleido_size), 32},
        {{}, "kaleido,999,v2", FIELD(kaleido_type), 1},
        {{}, "twirl", FIELD(twirl_mode), 1},
        {{"twirl"}, "lens,100", FIELD(twirl_mode), 0},
        {{}, "lens,100", FIELD(lens_level), 100},
        {{"lens_level,9"}, "lens,off", FIELD(lens_level), 9},
        {{}, "pixel_sort,gray_dsc", FIELD(pixel_sort_type), 3},
        {{}, "grad_vect,angle", FIELD(grad_vect_type), 3},
        {{}, "grad_vect,off", FIELD(grad_vect_map_type), 255},
        {{}, "block_swap,600", FIELD(block_swap_rand), 512},
        // Gapper.
        {{}, "gapper,12", FIELD(gapper_frames), 12},
        {{}, "gapper,12", FIELD(gapper_run), 12},
        {{"gapper_frames,9", "gapper_xfd,off"}, "gapper,1", FIELD(gapper_run), 9},
        {{"gapper_frames,9"}, "gapper,1", FIELD(gapper_frames), 9},
        {{}, "gapper_frames,100", FIELD(gapper_frames), 64},
        {{"gapper,on"}, "gapper,off", FIELD(gapper), 0},
        // Numbers.
        {{}, "modulo_type,5", FIELD(modulo_type), 2},
        {{}, "len_size,300", FIELD(lens_size), 300},
        {{}, "lens_size,300", FIELD(lens_size), 300},
        {{}, "lens_size,3000", FIELD(lens_size), 640},
        {{}, "zoom2x_pos_y,900", FIELD(zoom2x_pos_y), 479},
        {{}, "vectorize_level,3", FIELD(vectorize_level), 200},
        {{}, "shift_x,-100", FIELD(shift_x), -64},
        {{}, "overlay_pos_x,-12345", FIELD(overlay_pos_x), -9999},
        {{}, "plusfx_pos,9", FIELD(plusfx_pos), 3},
        {{}, "hue,400", FIELD(hue_level), 383},
        {{}, "rgb_level,77", FIELD(green_level), 77},
        {{}, "levels,1,2,3", FIELD(blue_level), 3},
        {{}, "green_75%", FIELD(green_level), 191},
        {{"blue_level,5"}, "blue_on,0", FIELD(blue_level), 255},
        {{}, "grad_low_color,300,-3,7", FIELD(grad_low_red), 255},
        {{}, "grad_low_color,300,-3,7", FIELD(grad_low_green), 0},
        // Generator selectors.
        {{}, "zoom_size_gen,34", FIELD(zoom_size_gen), 34},
        {{}, "zoom_size_gen,9", FIELD(zoom_size_gen), 8},
        {{}, "pos_gen,-2", FIELD(pos_gen), 0},
        {{"pos_gen,3"}, "pos_gen,off", FIELD(pos_gen), 0},
        {{}, "vecetoriz_level_gen,5", FIELD(vectorize_level_gen), 5},
        {{}, "vectorize_level_gen,77", FIELD(vectorize_level_gen), 77},
        // Frame stack.
        {{}, "push", FIELD(push), 1},
        {{"push"}, "push,off", FIELD(push), 0},
        {{}, "pop_b,7", FIELD(pop_b), 1},
        {{}, "pop_shift,-1", FIELD(pop_shift), 3},
        {{}, "pop_shift,5", FIELD(pop_shift), 1},
        {{}, "pop_shift,2147483647", FIELD(pop_shift), 3},
        // Set as a whole and the mask pass.
        {{}, "allfx_on,0", FIELD(allfx), 1},
        {{"plusfx_on"}, "plusfx_off", FIELD(plusfx), 0},
        {{}, "mask,off", FIELD(mask), 1},
        {{"mask", "nega"}, "reset", FIELD(mask), 0},
        {{"nega"}, "init", FIELD(nega), 0},
        // Case and blanks do not matter.
        {{}, "  HIGH_COLOR , 255 ,  10 , 20 ", FIELD(high_red), 255},
        {{}, "  HIGH_COLOR , 255 ,  10 , 20 ", FIELD(high_blue), 20},
        {{}, "Mosaic_Type , VER", FIELD(mosaic_type), 2},
    };
    for (const line_case &c : cases) {
        // Without this, fields written by one row would leak into the next and the result would
        // depend on the table's order.
        memset(&set, 0, sizeof set);
        for (const char *b : c.before)
            line(b);
        line(c.text);
        // Only the tested line is printed on failure, not the lines before it; rows with the same
        // text are told apart by the wanted value.
        EXPECT_EQ(c.field(set), c.want) << c.text;
    }
}

TEST_F(posteffects_lines_test, jscode_slot_restarts_the_script)
{
    // An arbitrary non-zero time, so that a matching stamp can only have been taken from the
    // clock. Slot 30 is clamped to 25.
    engine_time = 4321;
    line("jscode_slot,30");
    EXPECT_EQ(set.jscode_slot, 25);
    EXPECT_EQ(set.jscode_reload, 1);
    EXPECT_EQ(set.jscode_stamp, 4321);
}

TEST_F(posteffects_lines_test, generator_lines)
{
    // Generators are numbered from 1 in the text and from 0 in the set, so "gen,3" writes gen[2].
    // Values clamp: sin 500 becomes 100 and freq 999 becomes 128, while any non-zero neg is stored
    // as 1.
    line("gen,3,amp,100");
    line("gen,3,sin,500");
    EXPECT_EQ(set.gen[2].amp, 100);
    EXPECT_EQ(set.gen[2].sin, 100);
    line("gen,1,freq,999");
    EXPECT_EQ(set.gen[0].freq, 128);
    line("gen,8,neg,4");
    EXPECT_EQ(set.gen[7].neg, 1);
    posteffect_set before = set;
    // Unlike values, the generator number is not clamped: 9, 0 and -1 lie outside 1 to 8 and the
    // whole line is dropped, as it is for an unknown field name or no fields at all. Comparing the
    // whole set also catches a write to a neighbouring generator.
    lines({"gen,9,wave,3", "gen,0,wave,3", "gen,-1,wave,3", "gen,2,shape,3", "gen"});
    EXPECT_EQ(memcmp(&before, &set, sizeof set), 0);
}

TEST_F(posteffects_lines_test, pipeline_lines_set_a_stage_position)
{
    // The third field goes to `a` and the fourth to `key`, both held within 0 to 360. The indices
    // 22 and 16 are the places of these stages in the stage order, so a stage added before them
    // means changing the numbers here.
    line("pipeline,nega,10,360");
    EXPECT_EQ(set.pipeline[22].key, 360);
    EXPECT_EQ(set.pipeline[22].a, 10);
    line("pipeline,mosaic_8/16,999,-4");
    EXPECT_EQ(set.pipeline[16].a, 360);
    EXPECT_EQ(set.pipeline[16].key, 0);
    posteffect_set before = set;
    // An unknown or empty stage name must match no stage, rather than fall back to the first one.
    lines({"pipeline,nosuchstage,5,5", "pipeline,,5,5"});
    EXPECT_EQ(memcmp(&before, &set, sizeof set), 0);
}

TEST_F(posteffects_lines_test, unknown_and_overlong_keywords_change_nothing)
{
    set.nega = 0;
    // Gives "zoom_size_plus,9" something to spoil: if a keyword matched by its beginning alone,
    // the 5 would become 9.
    set.zoom_size = 5;
    posteffect_set before = set;
    lines({"nosuchkeyword,1", "", ",,,", "zoom_size_plus,9"});
    EXPECT_EQ(memcmp(&before, &set, sizeof set), 0);
    // A keyword over 31 characters is no keyword, even when cut it would be.
    line("nega" + std::string(40, 'x'));
    // 31 letters and one more make 32 characters, the shortest keyword that is too long.
    line(std::string(31, 'a') + "b,1");
    EXPECT_EQ(memcmp(&before, &set, sizeof set), 0);
    EXPECT_TRUE(logs->lines().empty());
}

TEST_F(posteffects_lines_test, list_keywords_wait_for_their_lists)
{
    // All list counts are 0 here, so there is no entry a number could be clamped to, and even the
    // "rgb" of the font line must not be stored.
    lines({"font,5,rgb", "font_face,1", "offset_map,2", "mask1,3", "mask2_len,1", "overlay_pic,4"});
    EXPECT_EQ(set.font, 0);
    EXPECT_EQ(set.font_mix, 0);
    EXPECT_EQ(set.offset_map, 0);
    EXPECT_EQ(set.mask1, 0);
    EXPECT_EQ(set.overlay_pic, 0);
    // Only the counts are set, as numeric values are checked against the count alone. Numbers past
    // the end go to the last entry: face 5 of 3 fonts gives 2, offset map 9 of 2 gives 1, and
    // overlay 40 of 5 gives 4 below. Negative ones go to 0.
    posteffects_font_count = 3;
    posteffects_offset_count = 2;
    posteffects_mask_count = 4;
    posteffects_overlay_count = 5;
    lines({"font,5,rgb", "offset_map,9", "mask1,3", "mask2_len,-1", "overlay_pic,-4"});
    EXPECT_EQ(set.font, 1);
    EXPECT_EQ(set.font_face, 2);
    EXPECT_EQ(set.font_mix, 1);
    EXPECT_EQ(set.offset_map, 1);
    EXPECT_EQ(set.mask1, 3);
    EXPECT_EQ(set.mask2_len, 0);
    line("overlay_pic,40");
    EXPECT_EQ(set.overlay_pic, 4);
}

// With no font at all the words on and off still switch FONT; a face
// number or an empty value names an entry and waits.
TEST_F(posteffects_lines_test, font_switches_without_fonts)
{
    // The on and off rows start from the opposite state, so the line itself must make the change.
    // "font,1" counts as on, not as face 1, whereas "font,2" is a face number.
    static const struct {
        const char *line;
        uint8_t before, after;
    } cases[] = {
        {"font,off", 1, 0}, {"font,0", 1, 0}, {"font,on", 0, 1}, {"font,1", 0, 1},
        {"font,2", 0, 0},   {"font", 0, 0},   {"font,,rgb", 0, 0},
    };
    for (const auto &c : cases) {
        set.font = c.before;
        line(c.line);
        EXPECT_EQ(set.font, c.after) << c.line;
        EXPECT_EQ(set.font_face, 0) << c.line;
        EXPECT_EQ(set.font_mix, 0) << c.line;
    }
}

TEST_F(posteffects_lines_test, picture_names)
{
    // The cache is given the addresses of these locals, so it is cleared while they still exist.
    // The checks in between are EXPECT and not ASSERT so that a failure still reaches the
    // clearing.
    picture a{}, b{};
    gfx_cache_add(&a, "pics\\a.tga", "<engine>");
    gfx_cache_add(&b, "pics\\b.tga", "<engine>");
    // The list runs against the cache order on purpose: a.tga is cached first but stands second in
    // the list. Getting 1 for it below proves that the set stores the place in the list, not the
    // cache index.
    posteffects_overlay_list[0] = 1;
    posteffects_overlay_list[1] = 0;
    posteffects_overlay_count = 2;
    line("overlay_pic,pics\\a.tga");
    EXPECT_EQ(set.overlay_pic, 1);
    // A name that is not found keeps the earlier choice.
    line("overlay_pic,gone.tga");
    EXPECT_EQ(set.overlay_pic, 1);
    EXPECT_TRUE(logs->lines().empty());     // overlay off: no message
    line("overlay");
    line("overlay_pic,gone.tga");
    EXPECT_TRUE(logs->contains("Posteffects overlay map: image gone.tga not found"));
    gfx_cache_clear();

    // The maps are loaded from this pack, which holds two, so 7 and 9 below both clamp to map 1.
    // They are freed at the end while the pack is still in scope.
    pack_fixture pack(two_map_pack());
    fader_maps_load();
    line("grad_map_pic,ring.tga");
    EXPECT_EQ(set.grad_map_pic, 1);
    line("grad_map_pic,7");
    EXPECT_EQ(set.grad_map_pic, 1);
    line("grad_map_pic,0");
    EXPECT_EQ(set.grad_map_pic, 0);
    // A missing map name keeps the choice too, but is logged without any switch line run first,
    // unlike the overlay's.
    line("grad_map_pic,plasma.tga");
    EXPECT_EQ(set.grad_map_pic, 0);
    EXPECT_TRUE(logs->contains("Posteffects grad map: offset map image plasma.tga not found"));
    line("fader_snap_live,9");
    EXPECT_EQ(set.fader_snap_live, 1);
    EXPECT_EQ(set.fader_snap_map, 1);
    fader_maps_free();
}

// Lines reach a set as the unit's msg_load_line; "init" brings back the
// default set.
TEST_F(posteffects_lines_test, lines_through_the_unit)
{
    // Goes through posteffects_handler instead of the fixture's `line`, and checks on every call
    // that the handler has put the default set into the context.
    auto send = [this](const char *text) {
        source_ctx ctx;
        ctx.line = text;
        ctx.params = &set;
        ctx.slot = 2;
        posteffects_handler(msg_load_line, &ctx);
        EXPECT_EQ(ctx.default_block, &posteffect_default_set);
    };
    send("nega,on");
    send("pipeline,nega,0,360");
    EXPECT_EQ(set.nega, 1);
    EXPECT_EQ(set.pipeline[posteffects_stage_find("nega")].key, 360);
    send("init");
    EXPECT_EQ(set.nega, 0);
    EXPECT_EQ(set.allfx, posteffect_default_set.allfx);
    // The whole set must match, which also covers the pipeline key changed above; the two single
    // checks before it merely name a field when something differs.
    EXPECT_EQ(memcmp(&set, &posteffect_default_set, sizeof set), 0);
}

TEST_F(posteffects_lines_test, field_readers)
{
    // Fields come back trimmed and in lower case, a missing one as an empty string, and a long one
    // cut to 15 characters.
    EXPECT_EQ(posteffects_param_third("a,b, C ,d,e"), "c");
    EXPECT_EQ(posteffects_param_fourth("a,b,c, D "), "d");
    EXPECT_EQ(posteffects_param_fourth("a,b,c"), "");
    EXPECT_EQ(posteffects_param_third("a,b,0123456789abcdefghij"), "0123456789abcde");
    // An empty string and a lone minus count as integers, so callers can't take true to mean that
    // a digit is present. A minus anywhere but in front makes the text a word.
    EXPECT_TRUE(posteffects_is_integer(""));
    EXPECT_TRUE(posteffects_is_integer("-"));
    EXPECT_TRUE(posteffects_is_integer("-12"));
    EXPECT_FALSE(posteffects_is_integer("1-2"));
    EXPECT_FALSE(posteffects_is_integer("a.tga"));
    EXPECT_EQ(posteffects_parse_on_off_strict(""), -1);
    EXPECT_EQ(posteffects_parse_gen("76"), 76);
    EXPECT_EQ(posteffects_parse_gen("13"), 8);
    // 9 is no valid pick from a two-word list, so any write to `v` would show. The number has 20
    // digits and fits no 64-bit integer; it must be refused, not wrapped into range.
    uint8_t v = 9;
    EXPECT_FALSE(posteffects_parse_pick(&v, "99999999999999999999", "a|b"));
    EXPECT_EQ(v, 9);
}

// Every line of a long random preset, well-formed or not, is read without
// running off a buffer; long fields are cut.
TEST_F(posteffects_lines_test, a_long_random_preset_reads_safely)
{
    // Mixes real keywords with empty fields, bare separators, the smallest 32-bit integer and a
    // number too large for 32 bits.
    static const char *const words[] = {
        "zoom", "mosaic", "gen", "pipeline", "overlay_pic", "grad_map_pic", "font", "trashhold", "high_color",
        "gapper", "pop_shift", "mosaic_type", "emboss", "kaleido", "levels", "init", "fader_snap_live",
        "mask1", "jscode_slot", "noise", "on", "off", "", "-", "1", "-2147483648", "99999999999", "hor", "|",
        "rgb", ",", " ", "nega", "x"};
    // The fixed seed makes a failure repeatable. The two crand calls inside the std::string
    // constructor below may run in either order, so the lines can differ between compilers.
    csrand(7);
    std::string text;
    for (int i = 0; i < 4000; i++) {
        text.clear();
        // Zero to six fields; zero gives an empty line. The set is not cleared between lines, so
        // later lines meet whatever state the earlier ones left.
        int fields = crand() % 7;
        for (int f = 0; f < fields; f++) {
            text += words[crand() % (sizeof words / sizeof *words)];
            if (crand() % 8 == 0)
                text += std::string((size_t)(crand() % 900), (char)('a' + crand() % 26));
            text += ',';
        }
        line(text, (uint8_t)(crand() % 4));
    }
    line(std::string(5000, ','));
    line("nega," + std::string(5000, 'o'));
    // Nothing is compared: the test passes by getting here, so an overrun shows only if it crashes
    // or a memory checker is running.
    SUCCEED();
}

}  // namespace
