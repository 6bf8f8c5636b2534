// The source source: another channel's finished frame, never its own.
#include "picture_source_fixture.h"

namespace {
// Each channel's finished frame carries its own colour, 0x200 plus the channel number, so a single
// pixel tells which channel a render showed.
class source_test : public picture_source_fixture {
protected:
    void SetUp() override
    {
        picture_source_fixture::SetUp();
        // Pool index of each channel's finished frame: channel 2 lives in frame 8 and shows 0x202,
        // channel 3 lives in frame 9.
        const int finished[4] = {11, 10, 8, 9};
        for (int ch = 0; ch < 4; ch++)
            fill(frame_pool[finished[ch]], 0x200u + (uint32_t)ch);
        reset(srcslot_handler);
    }
    int32_t &shown() { return *reinterpret_cast<int32_t *>(block.data()); }
};
}

TEST_F(source_test, shows_the_chosen_channel_and_marks_its_use)
{
    line(srcslot_handler, "source,2");
    send(srcslot_handler, msg_render, 1);
    EXPECT_EQ(pixel(4, 2), 0x202u);
    // The first index is the channel that rendered, the second the channel it showed.
    EXPECT_EQ(mixer_input_used[1][2], 1);
}

TEST_F(source_test, never_shows_its_own_channel)
{
    // A non-black start makes the check fail if the render leaves the frame untouched.
    fill(mix_frame, 0xABCDEFu);
    send(srcslot_handler, msg_render, 0);     // default source 0 in channel 0
    EXPECT_EQ(pixel(4, 2), 0u);
    EXPECT_EQ(mixer_input_used[0][0], 0);
}

TEST_F(source_test, a_missing_frame_shows_black)
{
    line(srcslot_handler, "source,3");
    void *kept = frame_pool[9];
    frame_pool[9] = nullptr;
    fill(mix_frame, 0xABCDEFu);
    send(srcslot_handler, msg_render, 0);
    EXPECT_EQ(pixel(4, 2), 0u);
    frame_pool[9] = kept;
}

TEST_F(source_test, lines_clamp_and_save_reads_back)
{
    line(srcslot_handler, "source,7");
    EXPECT_EQ(shown(), 3);
    line(srcslot_handler, "source,-1");
    EXPECT_EQ(shown(), 0);
    line(srcslot_handler, "SOURCE , 2");
    std::vector<std::string> lines = save(srcslot_handler);
    EXPECT_EQ(lines, (std::vector<std::string>{"source,2"}));
    reset(srcslot_handler);
    line(srcslot_handler, lines[0].c_str());
    EXPECT_EQ(shown(), 2);
}

TEST_F(source_test, keys_and_encoder_pick_the_channel)
{
    // Keys count from 1, so '4' picks channel 3; '5' has no channel and the choice stays at 3.
    key('4');
    send(srcslot_handler, msg_input);
    EXPECT_EQ(shown(), 3);
    key('5');
    send(srcslot_handler, msg_input);
    EXPECT_EQ(shown(), 3);
    // Nine steps down from 3 stop at 0.
    encoder(2, 0, -9);
    send(srcslot_handler, msg_input, 2);
    EXPECT_EQ(shown(), 0);
    // The tool slot reads a channel without a row of its own to mark.
    send(srcslot_handler, msg_render, 4);
    EXPECT_EQ(pixel(0, 0), 0x200u);
}
