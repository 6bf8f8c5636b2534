// The shared scheme of the source panels: the steppers and small
// callbacks, the pad background, the previews and the preview refresh.
#include "sources/picture/source_panel.h"
#include "sources/picture/source_panel_steps.h"

#include "picture_source_fixture.h"

#include "core/engine_clock.h"
#include "core/log.h"
#include "gui/gui.h"
#include "gui/gui_canvas.h"
#include "gui/pages/source_panels.h"
#include "gui/pages/tools.h"
#include "sources/picture/alfapic_paint.h"
#include "sources/picture/genetron.h"
#include "sources/picture/lumatron.h"
#include "sources/picture/mkschm.h"
#include "sources/picture/noise.h"
#include "sources/picture/picblock.h"
#include "sources/picture/picliner.h"
#include "sources/picture/picmaze.h"
#include "sources/picture/picplasma.h"
#include "sources/picture/picslicer.h"
#include "sources/picture/picwave.h"
#include "sources/picture/shifter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// ---- steppers ----

struct step_case {
    // The current choice, the button (1 is next, 0 is previous), the number of pictures and the
    // choice expected after the press.
    int32_t v, index, n, want;
};

// Next behaves as the C remainder of v + 1 by n: -4 gives -3 with five pictures but 0 with three.
// Previous is v - 1, and a negative result becomes n - 1, so 5 goes to 4 even with three pictures.
// Without pictures next changes nothing and previous gives -1. Another button number leaves the
// choice alone.
TEST(source_panel_step, prev_and_next_over_the_collected_pictures)
{
    static const step_case cases[] = {
        {0, 1, 3, 1},   {2, 1, 3, 0},   {-4, 1, 5, -3}, {-4, 1, 3, 0},  {-2, 1, 3, -1}, {-1, 1, 3, 0},
        {5, 0, 3, 4},   {1, 0, 3, 0},   {0, 0, 3, 2},   {-3, 0, 3, 2},  {-1, 0, 3, 2},
        {1, 1, 0, 1},   {-2, 1, 0, -2}, {0, 0, 0, -1},  {2, 7, 3, 2},
    };
    for (const step_case &c : cases)
        EXPECT_EQ(source_panel_step(c.v, c.index, c.n), c.want) << c.v << " " << c.index << " " << c.n;
}

// Here the cycle runs from -4 to n - 1, with the channel frames at -4 to -1. Next from the last
// picture enters at -4, and previous from -4 goes to n - 1, which without pictures is -1, the last
// channel frame.
TEST(source_panel_step, the_channel_frames_in_the_cycle)
{
    static const step_case cases[] = {
        {1, 1, 2, -4}, {-4, 1, 2, -3}, {-1, 1, 2, 0},  {-4, 0, 2, 1},
        {0, 0, 2, -1}, {-1, 1, 0, -4}, {-4, 0, 0, -1}, {-2, 5, 2, -2},
    };
    for (const step_case &c : cases)
        EXPECT_EQ(source_panel_step_with_channels(c.v, c.index, c.n), c.want) << c.v << " " << c.index;
}

// ---- the named callbacks on the default blocks ----

class source_panel_callbacks : public ::testing::Test {
protected:
    // One blank picture serves every entry, because the steppers under test need just the number
    // of entries.
    picture pic{};
    std::vector<collected_pictures *> filled;
    // Each collection is remembered because it is global and would otherwise keep pointers to
    // `pic` after the fixture is gone.
    void fill(collected_pictures &c, int n)
    {
        c.pictures.assign((size_t)n, &pic);
        filled.push_back(&c);
    }
    void TearDown() override
    {
        for (collected_pictures *c : filled)
            c->pictures.clear();
        // The panel colour is shared by the whole program, so it goes back to white for the tests
        // that follow.
        panel_colours[0][0] = panel_colours[0][1] = panel_colours[0][2] = 255;
    }
};

// Each row ties a callback to the collection it counts and the field it changes, so a callback
// wired to the wrong picture or block fails under its own name.
TEST_F(source_panel_callbacks, steppers_at_the_ends)
{
    struct row {
        const char *name;
        void (*step)(int32_t);
        collected_pictures *pictures;
        int32_t *choice;
    } rows[] = {
        {"genetron 1", genetron_panel_step_pic1, &genetron_pictures, &genetron_default_block.pic1},
        {"genetron 2", genetron_panel_step_pic2, &genetron_pictures, &genetron_default_block.pic2},
        {"picwave 1", picwave_panel_step_pic1, &picwave_pictures, &picwave_default_block.pic1},
        {"picwave 2", picwave_panel_step_pic2, &picwave_pictures, &picwave_default_block.pic2},
        {"picmaze 1", picmaze_panel_step_pic1, &picmaze_pictures, &picmaze_default_block.pic1},
        {"picmaze 2", picmaze_panel_step_pic2, &picmaze_pictures, &picmaze_default_block.pic2},
        {"picblock", picblock_panel_step_photo, &picblock_pictures, &picblock_default_block.photo},
        {"picliner", picliner_panel_step_photo, &picliner_pictures, &picliner_default_block.photo},
        {"picslicer", picslicer_panel_step_photo, &picslicer_pictures, &picslicer_default_block.photo},
        {"mkschm", mkschm_panel_step_scheme, &mkschm_pictures, &mkschm_default_block.scheme},
        {"lumatron 1", lumatron_panel_step_pic1, &lumatron_pictures, &lumatron_default_block.pic1},
        {"lumatron 2", lumatron_panel_step_pic2, &lumatron_pictures, &lumatron_default_block.pic2},
    };
    for (row &r : rows) {
        SCOPED_TRACE(r.name);
        // With three pictures the choices run to 2. From -3 the next step gives -2, as -3 + 1 is
        // still inside the remainder of 3.
        fill(*r.pictures, 3);
        *r.choice = 2;
        r.step(1);
        EXPECT_EQ(*r.choice, 0);       // next at the last picture wraps to the first
        r.step(0);
        EXPECT_EQ(*r.choice, 2);       // prev at the first goes to the last
        *r.choice = -3;
        r.step(1);
        EXPECT_EQ(*r.choice, -2);      // from a channel frame up towards 0
        // Emptied within the loop, since several rows share a collection and the next one fills it
        // again.
        r.pictures->pictures.clear();
        *r.choice = 1;
        r.step(1);
        EXPECT_EQ(*r.choice, 1);       // no picture: next leaves the choice
    }
    // Without pictures prev still follows its rule, except picliner's row,
    // which then ignores both buttons.
    genetron_default_block.pic1 = 0;
    // Previous computes 0 - 1 = -1 and, being negative, takes n - 1, which is -1 again with no
    // pictures.
    genetron_panel_step_pic1(0);
    EXPECT_EQ(genetron_default_block.pic1, -1);
    picliner_default_block.photo = 0;
    picliner_panel_step_photo(0);
    EXPECT_EQ(picliner_default_block.photo, 0);
}

TEST_F(source_panel_callbacks, picplasma_steps_through_the_channel_frames)
{
    fill(picplasma_pictures, 2);
    // This reference hides the fixture's member `pic` from here on; fill() above has already
    // stored the member's address.
    int32_t &pic = picplasma_default_block.pic;
    pic = 1;
    // Two pictures and four channel frames make a cycle of six, so the seventh step is back at the
    // first value.
    const int32_t forward[] = {-4, -3, -2, -1, 0, 1, -4};
    for (int32_t want : forward) {
        picplasma_panel_step_pic(1);
        EXPECT_EQ(pic, want);
    }
    picplasma_panel_step_pic(0);
    EXPECT_EQ(pic, 1);
    picplasma_pictures.pictures.clear();
    pic = -1;
    picplasma_panel_step_pic(1);
    EXPECT_EQ(pic, -4);
    picplasma_panel_step_pic(0);
    EXPECT_EQ(pic, -1);
}

// The row ignores which button was pressed: with two types, next and previous lead to the same
// place.
TEST_F(source_panel_callbacks, picmaze_type_row_flips_between_0_and_1)
{
    int32_t &type = picmaze_default_block.type;
    for (int32_t index : {0, 1}) {
        type = 0;
        picmaze_panel_type(index);
        EXPECT_EQ(type, 1);
        picmaze_panel_type(index);
        EXPECT_EQ(type, 0);
    }
}

// The types run from 0 to 6 and wrap at both ends. The three values are set on arriving at type 6
// from either side, and leaving it does not touch them, which the 7 written into v1 shows.
TEST_F(source_panel_callbacks, mkschm_type_wraps_and_type_6_sets_its_values)
{
    mkschm_params &p = mkschm_default_block;
    p = mkschm_params{};
    mkschm_pictures.pictures.clear();     // no window to measure: the tick returns at once
    // An unusual time, so that a start_time of 4321 can have come from the engine clock alone.
    engine_time = 4321;
    p.type = 5;
    mkschm_panel_step_type(1);
    EXPECT_EQ(p.type, 6);
    EXPECT_EQ(p.v1, 256);
    EXPECT_EQ(p.v2, 4);
    EXPECT_EQ(p.v3, 3);
    EXPECT_EQ(p.start_time, 4321);
    p.v1 = 7;
    mkschm_panel_step_type(1);
    EXPECT_EQ(p.type, 0);
    EXPECT_EQ(p.v1, 7);
    mkschm_panel_step_type(0);
    EXPECT_EQ(p.type, 6);
    EXPECT_EQ(p.v1, 256);
    mkschm_panel_step_type(0);
    EXPECT_EQ(p.type, 5);
    engine_time = 0;
}

// Every field is first given a value that is not its reset value, so both halves of a reset can be
// checked: what it clears and what it leaves.
TEST_F(source_panel_callbacks, resets_and_colour_takers)
{
    noise_default_block.attr_addw = -900;
    noise_default_block.attr_hadd = 55;
    noise_panel_reset(0);
    EXPECT_EQ(noise_default_block.attr_addw, 0);
    EXPECT_EQ(noise_default_block.attr_hadd, 55);
    noise_panel_reset(1);
    EXPECT_EQ(noise_default_block.attr_hadd, 0);

    shifter_params &s = shifter_default_block;
    // Index 0 clears both shifts, 1 the horizontal one and 2 the vertical one.
    const struct {
        int32_t index, want_x, want_y;
    } shifts[] = {{0, 0, 0}, {1, 0, 9}, {2, 9, 0}};
    for (const auto &c : shifts) {
        s.shift_x = s.shift_y = 9;
        shifter_panel_reset(c.index);
        EXPECT_EQ(s.shift_x, c.want_x) << c.index;
        EXPECT_EQ(s.shift_y, c.want_y) << c.index;
    }

    alfapic_params &a = alfapic_default_block;
    for (int layer = 0; layer < 2; layer++) {
        a.path[layer] = {1, 2, 3, 4, 5, 6};
        a.time_start[layer] = 1;
    }
    engine_time = 777;
    // The index packs layer and kind: index / 2 is the layer, an even index clears its path and an
    // odd one sets its start time to the engine clock. So 3 is the start time of layer 1.
    alfapic_panel_reset_time(0);
    const alfapic_path zero{};
    // Comparing the bytes covers all six path values at once.
    EXPECT_EQ(std::memcmp(&a.path[0], &zero, sizeof zero), 0);
    EXPECT_EQ(a.path[1].xx, 1);
    alfapic_panel_reset_time(3);
    EXPECT_EQ(a.time_start[1], 777);
    EXPECT_EQ(a.time_start[0], 1);
    alfapic_panel_reset_time(2);
    EXPECT_EQ(a.path[1].yye, 0);
    alfapic_panel_reset_time(1);
    EXPECT_EQ(a.time_start[0], 777);
    engine_time = 0;

    // Three different values, so a callback that mixes up red and blue is caught.
    panel_colours[0][0] = 30, panel_colours[0][1] = 20, panel_colours[0][2] = 10;   // red, green, blue
    struct colour_row {
        void (*take)();
        uint8_t *rgb[3];
    } takers[] = {
        {picwave_panel_take_colour, {&picwave_default_block.col_r, &picwave_default_block.col_g, &picwave_default_block.col_b}},
        {picmaze_panel_take_colour, {&picmaze_default_block.col_r, &picmaze_default_block.col_g, &picmaze_default_block.col_b}},
        {lumatron_panel_take_colour, {&lumatron_default_block.col_r, &lumatron_default_block.col_g, &lumatron_default_block.col_b}},
        {picslicer_panel_take_colour, {&picslicer_default_block.col_r, &picslicer_default_block.col_g, &picslicer_default_block.col_b}},
    };
    for (colour_row &t : takers) {
        t.take();
        EXPECT_EQ(*t.rgb[0], 30);
        EXPECT_EQ(*t.rgb[1], 20);
        EXPECT_EQ(*t.rgb[2], 10);
    }
}

// ---- the pad background ----

TEST(source_panel_pad, cross_of_grey_128_on_the_65_pixel_pads)
{
    gui_rec_xypad pad = source_panel_pad(65, -64, 64, -64, 64, 0, 0, nullptr, nullptr, source_panel_pad_cross);
    gfx_picture_alloc8(&pad.pad, 65, 65);
    std::memset(pad.pad.pixels, 64, 65 * 65);
    pad.paint(&pad);
    for (int y = 0; y < 65; y++)
        for (int x = 0; x < 65; x++)
            ASSERT_EQ(pad.pad.pixels[y * 65 + x], x == 32 || y == 32 ? 128 : 64) << x << "," << y;
    gfx_picture_release(&pad.pad);
    source_panel_pad_cross(nullptr);     // nothing to paint
}

// ---- previews and the refresh ----

struct refresh_calls {
    int count = 0;
    uint8_t slot = 0, shown = 0;
    void *params = nullptr;
    void *frame = nullptr;
    bool ask_deactivate = false, ask_overcontrol = false, swap = false;
};
// Global because the handler is a plain function and has no other way to reach the running test;
// SetUp clears it.
refresh_calls calls;

void counting_handler(uint8_t code, source_ctx *ctx)
{
    // Other messages are ignored, so `count` is the number of renders and nothing else.
    if (code != msg_render)
        return;
    calls.count++;
    calls.slot = ctx->slot;
    calls.shown = ctx->shown;
    calls.params = ctx->params;
    // Recorded before the optional swap below, so it is the frame handed in and not the one left
    // behind.
    calls.frame = *ctx->frame;
    // A full frame of one known colour lets a test find out afterwards which buffer was drawn
    // into.
    std::fill_n(static_cast<uint32_t *>(*ctx->frame), (size_t)x_res * y_res, 0x123456u);
    ctx->want_deactivate = calls.ask_deactivate;
    ctx->want_overcontrol = calls.ask_overcontrol;
    if (calls.swap)
        std::swap(*ctx->frame, frame_pool[ctx->slot]);
}

// While this table stands in for the registry, a mixer source of 0 means the counting row.
source_entry refresh_rows[] = {
    {counting_handler, "counting", "count", source_kind_source, 1, "TEST", nullptr, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// Puts refresh_rows in place of the source registry and starts all four channels without a source
// but with a parameter block. A test then gives a channel source 0, picks it through the side and
// its slot, and calls source_panel_refresh.
class source_panel_refresh_test : public picture_source_fixture {
protected:
    source_panel_previews previews{};
    gui_rec_picture preview{};
    source_entry *saved_registry = nullptr;
    void SetUp() override
    {
        picture_source_fixture::SetUp();
        saved_registry = source_registry;
        // Changed after the base SetUp and put back before the base TearDown, so the base fixture
        // works with the real registry at both ends.
        source_registry = refresh_rows;
        calls = refresh_calls{};
        for (int k = 0; k < 4; k++) {
            mixer_channels[k].source = -1;
            mixer_channels[k].params = block.data();
            mixer_channels[k].direct_out = 0;
        }
        gui_side = 0;
        gui_side_slot[0] = gui_side_slot[1] = 0;
        input_selection = 0;
        source_panel_make_previews(previews);
    }
    void TearDown() override
    {
        // The previews go first, while the graphics set up by the base fixture still exist.
        source_panel_free_previews(previews);
        // The params pointers lead into the fixture's block, so they must not stay in the global
        // mixer after it.
        for (int k = 0; k < 4; k++)
            mixer_channels[k].source = -1, mixer_channels[k].params = nullptr;
        gui_side = 0;
        gui_side_slot[0] = gui_side_slot[1] = 0;
        input_selection = 0;
        source_registry = saved_registry;
        picture_source_fixture::TearDown();
    }
};

// Making previews that exist already must neither leak nor count twice, so the total stays level
// over two more calls. Freeing gives back four pictures of 80 x 60 x 4 = 19200 bytes, 76800 in
// all.
TEST_F(source_panel_refresh_test, previews_are_black_and_counted_exactly)
{
    for (const picture &p : previews.pic) {
        ASSERT_NE(p.pixels, nullptr);
        EXPECT_EQ(p.width, 80);
        EXPECT_EQ(p.height, 60);
        EXPECT_EQ(p.kind, gfx_kind_32bit);
        for (int i = 0; i < 80 * 60 * 4; i++)
            ASSERT_EQ(p.pixels[i], 0);
    }
    // Sets a flag so that the check further down can show that making the previews again clears
    // it.
    source_panel_mark_rendered(previews, 2);
    source_panel_mark_rendered(previews, 9);     // not a channel: ignored
    const int64_t before = alloc_mem_total;
    source_panel_make_previews(previews);
    source_panel_make_previews(previews);
    EXPECT_EQ(alloc_mem_total, before);
    EXPECT_EQ(previews.rendered[2], 0);
    source_panel_free_previews(previews);
    EXPECT_EQ(alloc_mem_total, before - 4 * 80 * 60 * 4);
    // Made once more so that TearDown finds previews to free, as after any other test.
    source_panel_make_previews(previews);
}

// The flag means that the mixer has already rendered the channel and its preview is current. The
// refresh then just shows that preview and clears the flag, so a mark saves one render and no
// more.
TEST_F(source_panel_refresh_test, a_rendered_channel_is_not_rendered_again)
{
    mixer_channels[1].source = 0;
    gui_side = 1;
    gui_side_slot[1] = 1;
    previews.rendered[1] = 1;
    source_panel_refresh(previews, preview);
    EXPECT_EQ(preview.pic, &previews.pic[1]);
    EXPECT_EQ(preview.repaint, gui_repaint_count);
    EXPECT_EQ(calls.count, 0);
    EXPECT_EQ(previews.rendered[1], 0);
    source_panel_refresh(previews, preview);     // the flag is spent: now it renders
    EXPECT_EQ(calls.count, 1);
}

// A channel counts as shown when the selection names it. Selection 4 also shows channels 0 and 1
// but not channel 2. The source draws into the channel's spare frame, and mix_frame must come back
// afterwards with its old buffer.
TEST_F(source_panel_refresh_test, the_shown_channel_renders_as_the_mixer_renders_it)
{
    void *const mix = mix_frame;
    void *const spare = frame_pool[2];
    mixer_channels[2].source = 0;
    gui_side_slot[0] = 2;
    const struct {
        int32_t selection;
        int32_t channel;
        uint8_t shown;
    } cases[] = {{2, 2, 1}, {3, 2, 0}, {4, 2, 0}, {4, 1, 1}, {4, 0, 1}, {0, 0, 1}};
    for (const auto &c : cases) {
        mixer_channels[c.channel].source = 0;
        gui_side_slot[0] = c.channel;
        input_selection = c.selection;
        calls.count = 0;
        // The refresh takes the channel from side 0's slot, so that slot is set anew for each case
        // along with the selection.
        source_panel_refresh(previews, preview);
        ASSERT_EQ(calls.count, 1);
        EXPECT_EQ(calls.slot, c.channel);
        EXPECT_EQ(calls.shown, c.shown) << c.selection << " " << c.channel;
        EXPECT_EQ(calls.params, block.data());
        EXPECT_EQ(calls.frame, frame_pool[c.channel]) << "rendered into the channel's spare frame";
    }
    // The frames are back in their places; the picture went to the spare.
    EXPECT_EQ(mix_frame, mix);
    EXPECT_EQ(frame_pool[2], spare);
    EXPECT_EQ(static_cast<uint32_t *>(frame_pool[2])[0], 0x123456u);
}

// What the source asks for during a render is carried out on its channel: overcontrol sets
// direct_out, and deactivate takes the source off by setting it to -1.
TEST_F(source_panel_refresh_test, requests_and_a_channel_without_source)
{
    mixer_channels[0].source = 0;
    calls.ask_overcontrol = true;
    source_panel_refresh(previews, preview);
    EXPECT_EQ(mixer_channels[0].direct_out, 1);
    calls.ask_overcontrol = false;
    calls.ask_deactivate = true;
    source_panel_refresh(previews, preview);
    EXPECT_EQ(mixer_channels[0].source, -1);

    // No source: a cleared frame where the source would have drawn.
    fill(frame_pool[0], 0xFFFFFFu);
    calls.count = 0;
    source_panel_refresh(previews, preview);
    EXPECT_EQ(calls.count, 0);
    for (int i = 0; i < x_res * y_res; i++)
        ASSERT_EQ(static_cast<uint32_t *>(frame_pool[0])[i], 0u);
}

TEST_F(source_panel_refresh_test, a_source_that_swaps_frames_keeps_its_swap)
{
    void *const mix = mix_frame;
    void *const spare = frame_pool[3];
    mixer_channels[3].source = 0;
    gui_side_slot[0] = 3;
    // Call the buffers M for mix_frame and S for the spare. The refresh puts S in mix_frame, the
    // source swaps it back to M, and the final swap leaves S in mix_frame and M in the pool.
    calls.swap = true;
    source_panel_refresh(previews, preview);
    // mix_frame went to the slot during the render, the source swapped the
    // two, and the swap back hands the slot the frame mix_frame held.
    EXPECT_EQ(mix_frame, spare);
    EXPECT_EQ(frame_pool[3], mix);
}

// Sides are 0 and 1 and slots 0 to 3. The cases lie just outside those ranges or further off, and
// none may index the tables.
TEST_F(source_panel_refresh_test, sides_and_slots_outside_their_ranges_draw_nothing)
{
    mixer_channels[0].source = 0;
    const struct {
        int32_t side, slot;
    } cases[] = {{0, 4}, {0, -1}, {0, 7}, {2, 0}, {-1, 0}};
    for (const auto &c : cases) {
        gui_side = c.side;
        gui_side_slot[0] = c.slot;
        // Blanked for each case, so a null picture shows that this very call left the preview
        // alone.
        preview = gui_rec_picture{};
        source_panel_refresh(previews, preview);
        EXPECT_EQ(preview.pic, nullptr) << c.side << " " << c.slot;
        EXPECT_EQ(calls.count, 0);
    }
    // The last case left the side at -1, for which the channel lookup answers -1.
    EXPECT_EQ(source_panel_side_channel(), -1);
}

}  // namespace
