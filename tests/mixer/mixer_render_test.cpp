// Channel ticks at their speed, channel rendering, the fader input hooks
// and the stand-in mix that shows channel 0.
#include "mixer_fixture.h"

using mixer_render_test = mixer_fixture;

// Runs the mixer against fake sources that log each message and paint a plain colour. A test puts
// a source into a channel, calls the mixer, then reads the log for order and count and a frame's
// pixels for the result. Frames, fade levels and the channel_rendered flags are globals, so a test
// sets those it depends on before the call.
static std::vector<uint8_t> tick_steps_of(int row, const fake_sources &f)
{
    std::vector<uint8_t> steps;
    for (const fake_call &c : f.calls)
        if (c.code == msg_tick && c.slot == row)
            steps.push_back(c.step);
    return steps;
}

TEST_F(mixer_render_test, half_speed_at_33_ms_ticks_16)
{
    // 33 ms at 50 percent is 16.5 ms; the half is dropped each turn and not carried over, so all
    // five steps are 16.
    take(1, 0);
    mixer_channels[1].speed = 50;
    for (int t = 0; t < 5; t++)
        mixer_channels_tick(33);
    EXPECT_EQ(tick_steps_of(1, fakes), std::vector<uint8_t>(5, 16));
}

TEST_F(mixer_render_test, fine_speed_loses_nothing_over_many_turns)
{
    take(2, 0);
    mixer_channels[2].speed = 50;
    mixer_channels[2].fine_speed = 1;
    const int turns = 400;
    int total = 0;
    for (int t = 0; t < turns; t++)
        mixer_channels_tick(33);
    for (uint8_t s : tick_steps_of(2, fakes)) {
        // A turn adds less than one 20 ms step, so it gives 0 or 1.
        EXPECT_LE(s, 1);
        total += s;
    }
    // 16.5 ms of show time a turn in 20 ms steps; a remainder from an
    // earlier tick may add one.
    int expected = turns * 33 * 50 / 2000;
    // 400 turns of 16.5 ms make 6600 ms, or 330 steps. If remainders were dropped, no turn would
    // ever reach a step and the total would be 0.
    EXPECT_GE(total, expected);
    EXPECT_LE(total, expected + 1);
}

TEST_F(mixer_render_test, channels_without_source_are_not_ticked)
{
    take(0, 1);
    mixer_channels_tick(40);
    ASSERT_EQ(fakes.count(msg_tick), 1);
    EXPECT_EQ(fakes.calls[0].slot, 0);
    EXPECT_EQ(fakes.calls[0].params, mixer_channels[0].params);
}

TEST_F(mixer_render_test, a_channel_renders_source_then_overlay)
{
    take(1, 1);
    void **frame = &frame_pool[45];
    mixer_render_channel(1, frame);
    EXPECT_EQ(pixel(*frame), 0x445566u);
    ASSERT_EQ(fakes.calls.size(), 2u);
    EXPECT_EQ(fakes.calls[0].code, msg_render);
    EXPECT_EQ(fakes.calls[1].code, msg_overlay);
}

TEST_F(mixer_render_test, empty_channels_and_channels_above_four_render_black)
{
    // The frame starts white, so black at pixel 31, the last of 8 x 4, proves that the whole frame
    // was cleared.
    std::fill_n(static_cast<uint32_t *>(mix_frame), 32, 0xFFFFFFu);
    // With a null frame the channel renders into mix_frame.
    mixer_render_channel(2, nullptr);
    EXPECT_EQ(pixel(mix_frame, 31), 0u);
    std::fill_n(static_cast<uint32_t *>(frame_pool[46]), 32, 0xFFFFFFu);
    // Channel 5 does have a source, yet the frame turns black and the source gets no call.
    take(5, 0);
    mixer_render_channel(5, &frame_pool[46]);
    EXPECT_EQ(pixel(frame_pool[46], 31), 0u);
    EXPECT_TRUE(fakes.calls.empty());
}

TEST_F(mixer_render_test, right_hooks_at_255_deliver_the_channel_in_the_mix_frame)
{
    take(1, 1);
    mixer_state.cross_fade_eff[0] = 255;
    void *got = mixer_input_src2();
    EXPECT_EQ(got, mix_frame);
    EXPECT_EQ(pixel(mix_frame), 0x445566u);
    EXPECT_EQ(channel_rendered[1], 1);

    // Below 255 the hook hands out the channel's own pool frame, slot 45, instead of mix_frame.
    mixer_state.cross_fade_eff[0] = 100;
    got = mixer_input_src2();
    EXPECT_EQ(got, frame_pool[45]);
    EXPECT_EQ(pixel(frame_pool[45]), 0x445566u);
}

TEST_F(mixer_render_test, master_hook_at_255_fills_the_output_and_runs_no_overlay)
{
    take(3, 0);
    mixer_state.cross_fade_eff[2] = 255;
    // The hook still returns mix_frame although the picture lands in out_frame.
    void *got = mixer_input_src4();
    EXPECT_EQ(got, mix_frame);
    EXPECT_EQ(pixel(out_frame), 0x112233u);
    EXPECT_EQ(fakes.count(msg_overlay), 0);   // without master_with_fx
    // Asked again in the same turn, the hook does not render twice.
    mixer_input_src4();
    EXPECT_EQ(fakes.count(msg_render), 1);
}

TEST_F(mixer_render_test, the_mix_shows_channel_0_and_keeps_the_history)
{
    take(0, 0);
    take(1, 1);
    // The record is emptied before the pool is allocated, since the allocation supplies its
    // frames; mix_frame is then taken from that pool.
    render_history = render_history_record{};
    frame_pool_alloc();   // history frames come with the pool
    mix_frame = frame_pool[121];
    mixer_faders_init();
    render_history.use_count = 1;
    mixer_do(20);
    EXPECT_EQ(pixel(out_frame), 0x112233u);
    EXPECT_EQ(fakes.count(msg_render), 1) << "fader 1 at 0 needs channel 0 only";
    // Filling all eight at once means a new user never reads a frame from before it joined.
    for (void *h : render_history.frames)    // a new user: all eight filled
        EXPECT_EQ(pixel(h), 0x112233u);
    EXPECT_EQ(render_history.newest, 1);
    // Clears the flags by hand so that the second mix counts as a new turn.
    memset(channel_rendered, 0, sizeof channel_rendered);
    mixer_do(20);
    EXPECT_EQ(render_history.newest, 2);
    // The history is global, so its user is signed off for later tests.
    render_history.use_count = 0;
}

TEST_F(mixer_render_test, state_name_entry_keys)
{
    state_name_entry[0] = 0;
    // 13 adds nothing and 8 removes the last character, so C is typed and taken away again.
    for (int k : {(int)'A', (int)'B', 13, (int)'C', 8})
        state_name_entry_key((uint8_t)k);
    EXPECT_STREQ(state_name_entry, "AB");
    for (int i = 0; i < 80; i++)
        state_name_entry_key('x');
    EXPECT_EQ(strlen(state_name_entry), 64u);
    // Six more deletions than characters: the surplus must leave the empty text alone.
    for (int i = 0; i < 70; i++)
        state_name_entry_key(8);
    EXPECT_STREQ(state_name_entry, "");
}
