// The mixer's defaults, its start-up buffers and tables.
#include "mixer_fixture.h"

#include "core/core_state.h"
#include "gfxlib/gfx_picture.h"

#include <string>

using mixer_state_test = mixer_fixture;

// Checks what mixer_reset and mixer_init leave behind in the mixer's globals: field defaults,
// heights read from the configuration, frame slots, look-up tables and the motion mask. The
// fixture has already initialised the mixer, so a test either inspects that result or changes the
// configuration or data and calls again. Configuration lines and the data pack must be in place
// before the call that reads them.
TEST_F(mixer_state_test, reset_gives_the_defaults)
{
    // Two fields are spoiled first, so the reset has to restore them.
    mixer_state.cross_fade[0] = 99;
    mixer_state.brightness = 3;
    mixer_reset();
    const mixer_state_record &m = mixer_state;
    for (int n = 0; n < 3; n++) {
        EXPECT_EQ(m.cross_fade[n], 0);
        EXPECT_STREQ(m.fader[n].mode_name, "cross");
        EXPECT_STREQ(m.fader[n].param, "");
        for (const auto &entry : m.fader[n].seq)
            EXPECT_STREQ(entry, "cross");
        for (const auto &entry : m.fader[n].seq_param)
            EXPECT_STREQ(entry, "");
        EXPECT_EQ(m.fader[n].rotate_add, 32);
        EXPECT_EQ(m.fader[n].rotate_dir, 1);
        EXPECT_EQ(m.fader[n].outline_fade_dir, 1);
        // The three fader generators start switched on, while gen and mouse_gen below start off.
        EXPECT_EQ(m.fader_gen[n].on, 1);
        EXPECT_EQ(m.fader_gen[n].freq, 8);
    }
    EXPECT_STREQ(m.blur_mode_name, "motion");
    for (const auto &entry : m.blur_seq)
        EXPECT_STREQ(entry, "motion");
    EXPECT_EQ(m.brightness, 64);
    EXPECT_EQ(m.master_levels, 255);
    EXPECT_EQ(m.midi_note, 255);
    EXPECT_EQ(m.gen_level, 127);
    EXPECT_EQ(m.gen.on, 0);
    EXPECT_EQ(m.gen.len, 127);
    EXPECT_EQ(m.mouse_gen.amp, 127);
    EXPECT_EQ(m.mouse_gen.on, 0);
    EXPECT_EQ(m.time_distort, 0);
}

TEST_F(mixer_state_test, scanline_heights_follow_the_configuration)
{
    struct row {
        const char *line;
        int32_t top;
    };
    // y_res is 4 here: half the frame is 2.
    const row cases[] = {
        {nullptr, 60},
        {"output_scanline_blank_top_hei=0", 1},
        {"output_scanline_blank_top_hei=-7", 1},
        {"output_scanline_blank_top_hei=1", 1},
        {"output_scanline_blank_top_hei=50", 2},
    };
    for (const row &c : cases) {
        // Clearing each time leaves at most one line in force per case.
        config_clear();
        if (c.line)
            config_add_line(c.line);
        mixer_reset();
        // Without a line the default of 60 stands, even above half the frame. A configured height
        // is held between 1 and that half: -7 gives 1 and 50 gives 2.
        EXPECT_EQ(mixer_state.scanline_top_hei, c.top) << (c.line ? c.line : "absent");
        EXPECT_EQ(mixer_state.scanline_bottom_hei, 60);
        EXPECT_EQ(mixer_state.output_scanline_blank, 0);
    }
    // A bare name without a value switches the option on. The line from the last case is still
    // present.
    config_add_line("output_scanline_blank");
    config_add_line("output_scanline_blank_bottom_hei=3");
    mixer_reset();
    EXPECT_EQ(mixer_state.output_scanline_blank, 1);
    EXPECT_EQ(mixer_state.scanline_bottom_hei, 2);
}

TEST_F(mixer_state_test, init_makes_its_buffers_and_tables)
{
    for (int slot : {8, 9, 10, 11, 40, 41, 43, 44, 45, 46, 47, 74, 122})
        EXPECT_NE(frame_pool[slot], nullptr) << slot;
    // Entries keep their index up to 255 and stay at 255 from there, so the sum of two bytes, at
    // most 510, can be looked up without a separate clamp.
    EXPECT_EQ(mixer_clamp_table[0], 0);
    EXPECT_EQ(mixer_clamp_table[200], 200);
    EXPECT_EQ(mixer_clamp_table[255], 255);
    EXPECT_EQ(mixer_clamp_table[256], 255);
    EXPECT_EQ(mixer_clamp_table[511], 255);
    // Each gray level takes three equal bytes: level 77 starts at 231, and its third byte is at
    // 233.
    EXPECT_EQ(mixer_gray_table[3 * 77], 77);
    EXPECT_EQ(mixer_gray_table[3 * 77 + 2], 77);
    // No data here: the missing mask is reported and the mixer carries on.
    EXPECT_TRUE(logs->contains("> mixer < init"));
    EXPECT_TRUE(logs->contains_text("mask.tga"));
}

TEST_F(mixer_state_test, channel_rows_keep_their_names)
{
    const char *names[6] = {"down", "up", "right", "master", "tool", "tool2"};
    // "tool" and "tool2" share the short name "tl", so a short name does not identify a channel.
    const char *shorts[6] = {"s1", "s2", "s3", "mst", "tl", "tl"};
    for (int r = 0; r < 6; r++) {
        EXPECT_STREQ(mixer_channels[r].name, names[r]);
        EXPECT_STREQ(mixer_channels[r].short_name, shorts[r]);
    }
}

TEST_F(mixer_state_test, the_production_mask_loads_at_frame_size)
{
    pack_fixture pack(members_of_dir(MORPHOTRACK_GFXDATA_DIR));
    ASSERT_TRUE(pack.opened());
    // Initialises again now that the pack is open; the fixture's own run found no mask.
    mixer_init();
    // Stops here if nothing loaded, before the size and kind are compared.
    ASSERT_NE(mixer_motion_mask.pixels, nullptr);
    EXPECT_EQ(mixer_motion_mask.kind, gfx_kind_8bit);
    EXPECT_EQ(mixer_motion_mask.width, x_res);
    EXPECT_EQ(mixer_motion_mask.height, y_res);
    // The mask is a global that outlives the test, so its pixels are released here.
    gfx_picture_release(&mixer_motion_mask);
}
