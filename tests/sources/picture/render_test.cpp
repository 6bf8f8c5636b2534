// The render source: the output history some frames back.
#include "picture_source_fixture.h"

namespace {
// Gives each of the eight history frames its own colour, 0x100 to 0x107, so that a pixel tells
// which frame it came from. Messages and text lines go to the handler, and the tests read the
// outcome from the mix frame, from render_history or from the channel's block through this struct.
// The position lives in the block, while the store point and the user count are shared through
// render_history. The block is only cast, so these fields must keep the handler's layout.
struct render_block {
    int32_t skip_once;
    int32_t render_pos;
    uint8_t clear;
};

class render_test : public picture_source_fixture {
protected:
    void SetUp() override
    {
        picture_source_fixture::SetUp();
        for (int i = 0; i < 8; i++)
            fill(render_history.frames[i], 0x100u + (uint32_t)i);
        reset(render_handler);
    }
    render_block &p() { return *reinterpret_cast<render_block *>(block.data()); }
};
}

TEST_F(render_test, the_first_render_after_a_reset_skips_then_shows_the_oldest)
{
    EXPECT_EQ(render_history.use_count, 1);
    EXPECT_EQ(p().render_pos, 7);
    fill(mix_frame, 0xABCDEFu);
    render_history.newest = 3;
    send(render_handler, msg_render);
    EXPECT_EQ(pixel(0, 0), 0xABCDEFu);
    send(render_handler, msg_render);
    EXPECT_EQ(pixel(0, 0), 0x104u);      // 3 - 7 + 8
}

TEST_F(render_test, the_index_is_newest_minus_position)
{
    // Drops the skip the reset left pending, or the first case would still show the old mix frame.
    p().skip_once = 0;
    struct row {
        uint8_t newest;
        const char *line;
        uint32_t shown;
    };
    const row cases[] = {
        {2, "render_pos,5", 0x105},
        {2, "render_pos,0", 0x102},
        {0, "render_pos,1", 0x107},
        {6, "render_pos,99", 0x107},    // kept to the oldest of the eight
        {6, "render_pos,-4", 0x106},
    };
    // At newest 0 and position 1 the index is 0 - 1 + 8 = 7; position 99 becomes 7, and 6 - 7 + 8
    // is 7 again.
    for (const row &c : cases) {
        render_history.newest = c.newest;
        line(render_handler, c.line);
        send(render_handler, msg_render);
        EXPECT_EQ(pixel(5, 2), c.shown) << c.line;
    }
}

TEST_F(render_test, clear_blanks_the_frame_before_the_skip)
{
    fill(mix_frame, 0xABCDEFu);
    line(render_handler, "clear");
    send(render_handler, msg_render);
    // The skip is still pending, so this 0 can only come from the clear: the history frames are
    // all nonzero.
    EXPECT_EQ(pixel(0, 0), 0u);
    EXPECT_EQ(p().clear, 0);
}

TEST_F(render_test, store_point_is_shared_and_a_reset_turns_it_back_to_mixer)
{
    line(render_handler, "store_point,output");
    p().render_pos = 4;
    EXPECT_EQ(save(render_handler), (std::vector<std::string>{"store_point,output", "render_pos,4"}));
    send(render_handler, msg_reset);    // another channel takes render
    EXPECT_EQ(render_history.use_count, 2);
    EXPECT_EQ(save(render_handler)[0], "store_point,mixer");
    send(render_handler, msg_deactivate);
    send(render_handler, msg_deactivate);
    // One deactivation more than the two resets: the count has to stop at 0.
    send(render_handler, msg_deactivate);
    EXPECT_EQ(render_history.use_count, 0);
}

TEST_F(render_test, keys_and_encoder)
{
    key('3');
    send(render_handler, msg_input);
    EXPECT_EQ(p().render_pos, 2);
    // Digit n picks position n - 1, so 9 would mean 8, past the oldest frame, and changes nothing.
    key('9');
    send(render_handler, msg_input);
    EXPECT_EQ(p().render_pos, 2);
    key('O', true);
    send(render_handler, msg_input);
    EXPECT_EQ(render_history.store_point, 0);
    key('O');
    send(render_handler, msg_input);
    EXPECT_EQ(render_history.store_point, 1);
    key('M');
    send(render_handler, msg_input);
    EXPECT_EQ(render_history.store_point, 0);
    encoder(0, 0, 9);
    send(render_handler, msg_input);
    EXPECT_EQ(p().render_pos, 7);
}
