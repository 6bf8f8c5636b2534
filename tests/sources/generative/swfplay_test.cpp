// swfplay: the list (web addresses and paths outside the data folder
// refused), the bank and key selection, the steering keys and the tick's
// zoom, the render with its preview of the channel's own frame, and the
// panel's preview callback rendering a channel in its own scratch slot.
#include "sources/generative/swfplay.h"

#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "gfxlib/gfx_picture.h"
#include "gui/gui.h"
#include "gui/gui_pad.h"
#include "gui/pages/source_panels.h"
#include "sources/picture/picture_source_fixture.h"
#include "support/panel_screen.h"
#include "support/test_fixtures.h"
#include "tools/swf_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A 40 x 30 pixel movie of `frames` frames on a plain background.
swf_bytes plain_movie(uint32_t background, int frames)
{
    swf_movie_writer m;
    m.width_twips = 40 * 20, m.height_twips = 30 * 20;
    m.background(background);
    for (int f = 0; f < frames; f++)
        m.show_frame();
    return m.file(true);
}

class swfplay_test : public picture_source_fixture {
protected:
    swfplay_test() { size.set(80, 60); }

    void SetUp() override
    {
        picture_source_fixture::SetUp();
        engine_time = 1000;
        run.write_data("swfplay\\red.swf", plain_movie(0xFF0000, 3));
        run.write_data("swfplay\\green.swf", plain_movie(0x00FF00, 4));
    }
    void TearDown() override
    {
        send(swfplay_handler, msg_free);
        engine_settings.gui_visible = 0;
        gui_side = 0;
        gui_side_slot[0] = gui_side_slot[1] = 0;
        engine_time = 0;
        picture_source_fixture::TearDown();
    }

    void load(const std::string &list)
    {
        pack = std::make_unique<pack_fixture>(std::vector<pack_member>{text_member("swfplay\\list.txt", list)});
        ASSERT_EQ(send(swfplay_handler, msg_load).load_error, 0);
        reset(swfplay_handler);
    }
    swfplay_params &params() { return *reinterpret_cast<swfplay_params *>(block.data()); }
    void press(uint8_t vk, uint8_t slot = 0, bool alt = false)
    {
        key(vk);
        input.alt = alt;
        send(swfplay_handler, msg_input, slot);
    }
    uint32_t rendered(uint8_t slot = 0)
    {
        send(swfplay_handler, msg_render, slot);
        return pixel(40, 30);
    }

    run_dir_fixture run;
    log_capture log;
    std::unique_ptr<pack_fixture> pack;
};

TEST_F(swfplay_test, the_list_keeps_data_files_and_refuses_web_addresses_and_other_paths)
{
    load("1 a red.swf\n1 h \"http://localhost/x.swf\"\n1 b ..\\up.swf\n2 c missing.swf\n");
    ASSERT_EQ(swfplay_movies.size(), 2u);
    EXPECT_EQ(swfplay_movies[0].url, "file://swfplay\\red.swf");
    EXPECT_EQ(swfplay_movies[0].bank, 1);
    EXPECT_EQ(swfplay_movies[0].key, 'A');
    EXPECT_EQ(swfplay_movies[1].url, "file://swfplay\\missing.swf");
    EXPECT_TRUE(log.contains("SWFPLAY: row 2 refused: web address http://localhost/x.swf"));
    EXPECT_TRUE(log.contains_text("SWFPLAY: row 3 refused: ..\\up.swf"));
}

TEST_F(swfplay_test, a_digit_only_changes_the_bank_and_a_letter_loads_every_match_in_order)
{
    load("1 a red.swf\n2 a missing.swf\n2 a green.swf\n2 h \"http://localhost/x.swf\"\n");
    EXPECT_EQ(rendered(), 0u);                       // no movie: black
    press('2');
    EXPECT_EQ(params().bank, 2);
    EXPECT_EQ(params().movie, -1);
    press('A');
    // Both rows of bank 2 and key A load, in order: the missing one is
    // logged, the last one stays.
    EXPECT_TRUE(log.contains("SWF: swfplay\\missing.swf: No such file or directory"));
    EXPECT_EQ(params().movie, 2);
    EXPECT_EQ(params().total_frames, 4);
    EXPECT_EQ(params().rate, 25);
    EXPECT_EQ(params().load_time, 1000);
    EXPECT_EQ(params().zoom, 0);
    EXPECT_EQ(rendered(), 0x00FF00u);
    press('H');                                     // the web address row was never kept
    EXPECT_EQ(params().movie, 2);
    key('A', true);                                 // Ctrl: not a selection
    send(swfplay_handler, msg_input);
    EXPECT_EQ(params().movie, 2);
    send(swfplay_handler, msg_deactivate);          // unloaded: black again
    EXPECT_EQ(rendered(), 0u);
}

TEST_F(swfplay_test, zoom_keys_stay_in_range_and_zoom_0_reads_as_100_on_the_next_tick)
{
    load("1 a red.swf\n");
    press('A');
    ASSERT_EQ(params().zoom, 0);
    send(swfplay_handler, msg_tick);
    EXPECT_EQ(params().zoom, 100);
    EXPECT_EQ(params().zoom_applied, 100);

    press('A');                                     // zoom 0 again
    press('Z', 0, true);                            // Z from 0: from 100, not below 0
    EXPECT_EQ(params().zoom, 95);
    for (int i = 0; i < 40; i++)
        press('Z', 0, true);
    EXPECT_EQ(params().zoom, 5);
    send(swfplay_handler, msg_tick);
    EXPECT_EQ(params().zoom_applied, 5);
    for (int i = 0; i < 100; i++)
        press('X', 0, true);
    EXPECT_EQ(params().zoom, 400);
    send(swfplay_handler, msg_tick);
    EXPECT_EQ(params().zoom_applied, 400);
    EXPECT_EQ(params().movie, 0);                   // steering keys never select
    EXPECT_EQ(rendered(), 0xFF0000u);
}

// The movie is drawn straight into the channel's frame, which the
// posteffects then change in place: a turn that shows the same movie
// frame must bring the movie's picture back whole, as it was drawn.
TEST_F(swfplay_test, a_render_of_the_same_movie_frame_brings_the_picture_back_over_the_channel_frame)
{
    load("1 a red.swf\n");
    press('A');
    send(swfplay_handler, msg_tick);
    EXPECT_EQ(rendered(), 0xFF0000u);
    const std::vector<uint32_t> drawn(static_cast<uint32_t *>(mix_frame),
                                      static_cast<uint32_t *>(mix_frame) + (size_t)x_res * y_res);
    fill(mix_frame, 0x123456);                      // a posteffect's work over the frame
    EXPECT_EQ(rendered(), 0xFF0000u);               // no tick: the kept scene again
    EXPECT_EQ(std::vector<uint32_t>(static_cast<uint32_t *>(mix_frame),
                                    static_cast<uint32_t *>(mix_frame) + (size_t)x_res * y_res),
              drawn);
}

TEST_F(swfplay_test, a_render_samples_the_channels_own_frame_into_its_preview)
{
    load("1 a red.swf\n");
    source_panel_make_previews(swfplay_previews);
    engine_settings.gui_visible = 1;
    gui_side_slot[0] = 2;
    frame_clear(mix_frame);
    std::vector<uint32_t> own((size_t)x_res * y_res);
    frame = own.data();                             // the channel's frame, not mix_frame
    press('A', 2);
    send(swfplay_handler, msg_render, 2);
    EXPECT_EQ(swfplay_previews.rendered[2], 1);
    EXPECT_EQ(reinterpret_cast<uint32_t *>(swfplay_previews.pic[2].pixels)[0], 0xFF0000u);
    EXPECT_EQ(static_cast<uint32_t *>(mix_frame)[0], 0u);
    send(swfplay_handler, msg_render, 1);           // not the shown channel
    EXPECT_EQ(swfplay_previews.rendered[1], 0);
    source_panel_free_previews(swfplay_previews);
}

TEST(swfplay_pad, the_pad_paint_draws_the_centre_cross)
{
    gui_rec_xypad pad{};
    gfx_picture_alloc8(&pad.pad, 59, 59);
    swfplay_pad_paint(&pad);
    for (int32_t i = 0; i < 59; i++) {
        EXPECT_EQ(pad.pad.pixels[29 * 59 + i], 128);
        EXPECT_EQ(pad.pad.pixels[i * 59 + 29], 128);
    }
    EXPECT_EQ(pad.pad.pixels[0], 0);
    gfx_picture_release(&pad.pad);
}

TEST_F(swfplay_test, the_vflash_panel_at_its_defaults)
{
    pack_fixture font({panel_screen_font()});
    panel_screen screen;
    ASSERT_TRUE(screen.setup_ok);
    reset(swfplay_handler);
    source_ctx ctx = send(swfplay_handler, msg_build_panels);
    ASSERT_NE(ctx.panel_a, nullptr);
    gui_panel &panel = *static_cast<gui_panel *>(ctx.panel_a);
    EXPECT_EQ(panel.name, std::string("VFLASH"));
    screen.show(panel);
    panel_screen::update(3);
    EXPECT_EQ(screen.golden("sources/generative", "panel_vflash.ppm"), "");
    // The pad moves the default block's pan, the fader its zoom.
    panel_screen::mouse(12 * 8 + 29 + 10, 29, true);
    panel_screen::mouse(12 * 8 + 29 + 10, 29);
    EXPECT_GT(swfplay_defaults.pan_x, 0);
    EXPECT_NEAR(swfplay_defaults.pan_y, 0, 10);
}

// ---- the panel's preview callback ----

source_entry preview_rows[] = {
    {swfplay_handler, "swfplay", "swfplay", source_kind_source, 1, "=SWF", nullptr, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

class swfplay_preview_test : public swfplay_test {
protected:
    void SetUp() override
    {
        swfplay_test::SetUp();
        saved_registry = source_registry;
        source_registry = preview_rows;
        for (int k = 0; k < 4; k++)
            mixer_channels[k].source = -1, mixer_channels[k].params = block.data();
        source_panel_make_previews(swfplay_previews);
        gui_side_slot[0] = 2;
    }
    void TearDown() override
    {
        source_panel_free_previews(swfplay_previews);
        for (int k = 0; k < 4; k++)
            mixer_channels[k].source = -1, mixer_channels[k].params = nullptr;
        source_registry = saved_registry;
        swfplay_test::TearDown();
    }
    void preview() { source_panel_preview(0, nullptr); }

    source_entry *saved_registry = nullptr;
};

TEST_F(swfplay_preview_test, a_channel_without_source_gives_a_cleared_scratch_frame)
{
    void *const mix = mix_frame, *const kept = frame_pool[0], *const slot2 = frame_pool[2];
    fill(kept, 0x445566u);
    fill(slot2, 0xFFFFFFu);
    preview();
    EXPECT_EQ(mix_frame, mix);
    EXPECT_EQ(frame_pool[0], kept);
    EXPECT_EQ(frame_pool[2], slot2);
    EXPECT_EQ(static_cast<uint32_t *>(slot2)[0], 0u);
    EXPECT_EQ(static_cast<uint32_t *>(kept)[0], 0x445566u);   // channel 0's kept frame
}

TEST_F(swfplay_preview_test, the_shown_channel_renders_in_its_own_slot_once_unless_it_rendered)
{
    load("1 a green.swf\n");
    mixer_channels[2].source = 0;
    press('A', 2);
    void *const mix = mix_frame, *const kept = frame_pool[0], *const slot2 = frame_pool[2];
    fill(kept, 0x445566u);
    fill(mix, 0x778899u);
    engine_settings.gui_visible = 1;
    swfplay_previews.rendered[2] = 1;               // the channel's render refreshed it already
    preview();
    EXPECT_EQ(swfplay_previews.rendered[2], 0);
    EXPECT_NE(static_cast<uint32_t *>(slot2)[0], 0x00FF00u);   // nothing rendered
    preview();
    EXPECT_EQ(static_cast<uint32_t *>(slot2)[0], 0x00FF00u);
    EXPECT_EQ(reinterpret_cast<uint32_t *>(swfplay_previews.pic[2].pixels)[0], 0x00FF00u);
    EXPECT_EQ(swfplay_previews.rendered[2], 0);     // cleared after the render
    EXPECT_EQ(mix_frame, mix);
    EXPECT_EQ(frame_pool[2], slot2);
    EXPECT_EQ(static_cast<uint32_t *>(kept)[0], 0x445566u);
    EXPECT_EQ(static_cast<uint32_t *>(mix)[0], 0x778899u);
}

}  // namespace
