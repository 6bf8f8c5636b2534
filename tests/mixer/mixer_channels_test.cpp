// The channel operations: deactivate, reset, copy and swap.
#include "mixer_fixture.h"

#include <cstring>

using mixer_channels_test = mixer_fixture;

// Drives the channel operations against fake sources and checks both the channel rows and the
// messages the sources receive. Each test puts sources on rows with take(row, source), runs one or
// more operations, then reads the row fields, the parameter blocks, the effect sets and the
// ordered record in fakes.calls. A source of -1 means the row is empty. The record keeps growing
// across operations, so a test that counts again after a second step clears it first or expects
// the running total.
TEST_F(mixer_channels_test, deactivating_a_row_without_source_clears_its_pending_source)
{
    strcpy(mixer_channels[2].pending_source, "noise");
    mixer_channel_deactivate(2);
    EXPECT_STREQ(mixer_channels[2].pending_source, "");
    EXPECT_EQ(mixer_channels[2].source, -1);
    // With no source on the row there is nobody to tell, so no message may go out.
    EXPECT_TRUE(fakes.calls.empty());
}

TEST_F(mixer_channels_test, deactivation_repeats_while_asked_and_then_ends)
{
    take(1, 0);
    // Two requests give three messages: the first two are each answered with a request for
    // another, the third is not.
    fakes.deactivate_requests = 2;
    mixer_channel_deactivate(1);
    EXPECT_EQ(fakes.count(msg_deactivate), 3);
    EXPECT_EQ(mixer_channels[1].source, -1);
    EXPECT_EQ(mixer_channels[1].active, 0);

    // A source that never stops asking is let go after a bounded number.
    fakes.calls.clear();
    take(1, 0);
    // Far more requests than the loop may honour. The check below only asks for fewer than 20
    // messages, so the exact bound is free to change.
    fakes.deactivate_requests = 1000;
    mixer_channel_deactivate(1);
    EXPECT_LT(fakes.count(msg_deactivate), 20);
    EXPECT_EQ(mixer_channels[1].source, -1);
}

TEST_F(mixer_channels_test, rows_above_five_are_ignored)
{
    // Row 6 is the first one past the valid range of 0 to 5.
    mixer_channel_deactivate(6);
    mixer_channel_reset_params(6);
    mixer_copy_channel(0, 9, 1);
    mixer_swap_channels(9, 0, 1);
    EXPECT_TRUE(fakes.calls.empty());
}

TEST_F(mixer_channels_test, reset_copies_the_default_block_and_keeps_the_fine_speed_answer)
{
    take(3, 1);
    fakes.reset_answer = 1;
    mixer_channel_reset_params(3);
    ASSERT_EQ(fakes.count(msg_reset), 1);
    EXPECT_EQ(fakes.calls[0].slot, 3);
    EXPECT_EQ(mixer_channels[3].fine_speed, 1);
    // Entries 0 and 47 are the two ends of the copied block, and entry 48 shows that the copy
    // stops there.
    EXPECT_EQ(blocks[3][0], 0x11);
    EXPECT_EQ(blocks[3][47], 0x11);
    EXPECT_EQ(blocks[3][48], 0);     // beyond the source's block size

    mixer_channel_reset_params(2);   // no source: nothing happens
    EXPECT_EQ(fakes.count(msg_reset), 1);
}

// A row the configuration did not load keeps no block of its own: the
// channel takes the block its reset reports, not the last source's bytes.
TEST_F(mixer_channels_test, a_row_never_loaded_still_gets_the_reported_block)
{
    fake_source_rows[1].default_block = nullptr;
    take(3, 1);
    // The filler differs from the reported 0x11, so entry 48 still holding 0x77 proves it was not
    // written.
    blocks[3].fill(0x77);
    mixer_channel_reset_params(3);
    EXPECT_EQ(blocks[3][0], 0x11);
    EXPECT_EQ(blocks[3][47], 0x11);
    EXPECT_EQ(blocks[3][48], 0x77);
}

TEST_F(mixer_channels_test, swapping_rows_of_one_source_tells_it_once)
{
    take(0, 1);
    take(2, 1);
    mixer_swap_channels(0, 2, 0);
    // One message carries both row numbers, where two different sources would get one each.
    ASSERT_EQ(fakes.count(msg_swap), 1);
    EXPECT_EQ(fakes.calls[0].slot, 0);
    EXPECT_EQ(fakes.calls[0].swap_a, 0);
    EXPECT_EQ(fakes.calls[0].swap_b, 2);
}

TEST_F(mixer_channels_test, swapping_rows_exchanges_blocks_fields_and_sets)
{
    take(0, 0);
    take(1, 1);
    blocks[0].fill(7);
    blocks[1].fill(9);
    mixer_channels[0].speed = 50;
    mixer_channels[1].fine_speed = 1;
    strcpy(mixer_channels[1].pending_source, "render");
    // Saved before the swap because blocks and sets are exchanged differently: params pointers
    // stay and their contents move, while the posteffect_sets pointers themselves change places.
    void *param_block0 = mixer_channels[0].params;
    uint8_t *set0 = posteffect_sets[0];
    uint8_t *set1 = posteffect_sets[1];

    mixer_swap_channels(0, 1, 1);
    ASSERT_EQ(fakes.count(msg_swap), 2);
    EXPECT_EQ(fakes.calls[0].row, 0);   // a's source first, then b's
    EXPECT_EQ(fakes.calls[1].row, 1);
    EXPECT_EQ(fakes.calls[1].slot, 1);

    EXPECT_EQ(mixer_channels[0].source, 1);
    EXPECT_EQ(mixer_channels[1].source, 0);
    EXPECT_EQ(mixer_channels[0].params, param_block0);   // the blocks stay, their contents move
    EXPECT_EQ(blocks[0][5], 9);
    EXPECT_EQ(blocks[1][5], 7);
    EXPECT_EQ(mixer_channels[1].speed, 50);
    EXPECT_EQ(mixer_channels[0].fine_speed, 1);
    EXPECT_STREQ(mixer_channels[0].pending_source, "render");
    EXPECT_STREQ(mixer_channels[0].name, "down");
    EXPECT_EQ(posteffect_sets[0], set1);
    EXPECT_EQ(posteffect_sets[1], set0);
}

TEST_F(mixer_channels_test, copying_moves_source_block_and_set)
{
    take(1, 1);
    take(2, 0);
    blocks[1].fill(5);
    mixer_copy_channel(1, 2, 1);
    EXPECT_EQ(fakes.calls[0].code, msg_deactivate);   // the old source of row 2 goes first
    EXPECT_EQ(fakes.calls[0].row, 0);
    EXPECT_EQ(fakes.calls[1].code, msg_copy);
    EXPECT_EQ(fakes.calls[1].row, 1);
    EXPECT_EQ(fakes.calls[1].slot, 2);
    EXPECT_EQ(mixer_channels[2].source, 1);
    EXPECT_EQ(blocks[2][47], 5);
    EXPECT_EQ(blocks[2][48], 0);
    // Copying duplicates the set's contents, so slot 1 keeps its own.
    EXPECT_EQ(sets[2][100], 0xA1);     // set of slot 1 copied over slot 2's
    EXPECT_EQ(sets[1][100], 0xA1);
}

TEST_F(mixer_channels_test, copying_without_fx_leaves_the_sets_and_onto_itself_does_nothing)
{
    take(1, 1);
    mixer_copy_channel(1, 2, 0);
    EXPECT_EQ(sets[2][0], 0xA2);
    fakes.calls.clear();
    // A copy deactivates the destination first, so without an early exit row 1 would lose the very
    // source being copied.
    mixer_copy_channel(1, 1, 1);
    EXPECT_TRUE(fakes.calls.empty());
    EXPECT_EQ(mixer_channels[1].source, 1);
}

TEST_F(mixer_channels_test, rotating_moves_sources_and_blocks_but_not_names)
{
    take(0, 0);
    take(2, 1);
    mixer_channels[2].speed = 30;
    void *block2 = mixer_channels[2].params;
    // Each row moves one down and the last wraps to the top: row 2 goes to 0, row 0 to 1, and the
    // empty row 1 to 2. Unlike a swap, the params pointers travel with the sources.
    mixer_rotate_rows(3);
    EXPECT_EQ(mixer_channels[0].source, 1);
    EXPECT_EQ(mixer_channels[0].params, block2);
    EXPECT_EQ(mixer_channels[0].speed, 30);
    EXPECT_EQ(mixer_channels[1].source, 0);
    EXPECT_EQ(mixer_channels[2].source, -1);
    EXPECT_EQ(mixer_channels[3].source, -1);    // outside a rotation of three
    const char *names[4] = {"down", "up", "right", "master"};
    for (int r = 0; r < 4; r++)
        EXPECT_STREQ(mixer_channels[r].name, names[r]);
}
