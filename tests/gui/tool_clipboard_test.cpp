// The clipboard tool: its block, the copy into the stores and the paste
// that the frame tick serves, with the channels' sources told when a paste
// takes their channel away; and once through the engine's own rows, the
// TOOL list, a preset and the frame tick.
#include "core/config.h"
#include "core/core_state.h"
#include "core/engine/frame_tick.h"
#include "core/engine/source_registry.h"
#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "gui/gui_button.h"
#include "core/source.h"
#include "gui/pages/gui_page_slots.h"
#include "gui/pages/tools.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects.h"
#include "show/records.h"
#include "sources/picture/black.h"
#include "support/frame_size.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What the fake sources received: row, message, channel.
struct received {
    int32_t row;
    uint8_t code;
    uint8_t slot;
    // Lets whole vectors of messages be compared, which checks their order and number as well as
    // their content.
    bool operator==(const received &) const = default;
};
// Filled by the fake sources of both rows, so the order across sources is kept; SetUp empties it.
std::vector<received> messages;

// Each row gets its own function and, through the static inside, its own block.
template <int32_t row>
void fake_source(uint8_t code, source_ctx *ctx)
{
    static uint8_t block[8];
    // Ticks and renders are left out, so the frame tick's regular traffic does not mix with the
    // messages that a paste causes.
    if (code != msg_tick && code != msg_render)
        messages.push_back({row, code, ctx->slot});
    // The size given here is the 8 that ends each row below; a restore copies that many bytes.
    source_answer(ctx, block, sizeof block);
}

// Both sources are marked as loaded, and the row with a null handler ends the table.
source_entry fake_rows[] = {
    {fake_source<0>, "alpha", "alpha", source_kind_source, 1, "", nullptr, nullptr, nullptr, 8},
    {fake_source<1>, "beta", "beta", source_kind_source, 1, "", nullptr, nullptr, nullptr, 8},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// The frame tick with nothing of the show control or the mixer behind it.
const frame_tick_call_table quiet_calls = {
    [] {}, [] {}, [](int32_t, int32_t, int32_t) {}, [] {}, [](uint8_t, uint8_t) {},
    [](int32_t, const char *, const char *, uint8_t) {}, [](records_trigger *) -> uint8_t { return 0; },
    [](record_event *) -> int32_t { return 0; }, [](record_event *) {}, [](record_event *) {}, [](int32_t) {},
    [](uint8_t, uint8_t, uint8_t) {}, [](uint8_t, uint8_t, uint8_t) {},
};

// Twice the size of a fake source's block, so a test can see whether a restore writes past the
// source's own bytes.
constexpr int32_t block_bytes = 16;

// The clipboard works on the global channels, effect sets, registry and mixer state. The fixture
// saves them and puts small known ones in their place, each channel with values of its own.
class clipboard_tool : public ::testing::Test {
protected:
    void SetUp() override
    {
        memcpy(saved_channels, mixer_channels, sizeof saved_channels);
        memcpy(saved_sets, posteffect_sets, sizeof saved_sets);
        saved_registry = source_registry;
        saved_block_max = source_block_max;
        saved_mixer = mixer_state;
        source_registry = fake_rows;
        source_block_max = block_bytes;
        frame_tick_calls = quiet_calls;
        records_free_all();
        for (int ch = 0; ch < 4; ch++) {
            // Channels 0 to 3 hold 0x10, 0x20, 0x30 and 0x40, so a byte tells which channel it
            // came from.
            blocks[ch].fill((uint8_t)(0x10 * (ch + 1)));
            mixer_channels[ch].params = blocks[ch].data();
            mixer_channels[ch].params_size = block_bytes;
            // -1 stands for a channel without a source; tests fill the ones they need with put.
            mixer_channels[ch].source = -1;
            mixer_channels[ch].active = 0;
            // The storage is taken at the set's full run-time size before the pointer is
            // published. The amplitudes 100 to 103 then mark the four sets.
            sets[ch].assign((size_t)posteffect_set_size, 0);
            posteffect_sets[ch] = sets[ch].data();
            set(ch).gen[0].amp = 100 + ch;
        }
        source_ctx ctx;
        clipboard_handler(msg_load, &ctx);
        // Sets the maps and flags to their defaults, so a test writes only the ones it is about.
        clipboard_reset();
        clipboard_restore_request = 0;
        messages.clear();
    }
    void TearDown() override
    {
        frame_tick_calls = frame_tick_default_calls;
        // The channel rows point into this fixture's arrays, so the saved ones go back before the
        // arrays are destroyed.
        memcpy(mixer_channels, saved_channels, sizeof saved_channels);
        memcpy(posteffect_sets, saved_sets, sizeof saved_sets);
        source_registry = saved_registry;
        source_block_max = saved_block_max;
        mixer_state = saved_mixer;
        clipboard_restore_request = 0;
        // The clipboard's state is global; clearing it keeps a copy or request of this test from
        // reaching the next.
        clipboard_block = {};
    }

    // The storage is plain bytes, so this view of it holds only while the vector is not resized.
    posteffect_set &set(int ch) { return *reinterpret_cast<posteffect_set *>(sets[ch].data()); }
    // Changes the row number alone: no message is sent and the block stays as it was.
    static void put(int ch, int32_t row) { mixer_channels[ch].source = row; }
    static void copy() { clipboard_panel_update(0); }
    // The paste button, then the turn's frame tick.
    static void paste_and_tick()
    {
        // The button only leaves a request; the channels change in the tick that follows.
        clipboard_panel_update(1);
        engine_frame_tick();
    }

    std::array<uint8_t, block_bytes> blocks[4];
    std::vector<uint8_t> sets[4];
    mixer_channel saved_channels[mixer_channel_rows];
    uint8_t *saved_sets[4] = {};
    source_entry *saved_registry = nullptr;
    int32_t saved_block_max = 0;
    mixer_state_record saved_mixer{};
};

TEST_F(clipboard_tool, reset_maps_every_channel_to_itself_and_clears_the_flags)
{
    // Every byte is made wrong first, so a field that the reset skips cannot pass by already being
    // zero.
    memset(&clipboard_param_block, 0xEE, sizeof clipboard_param_block);
    source_ctx ctx;
    clipboard_handler(msg_reset, &ctx);
    const clipboard_params &p = clipboard_param_block;
    EXPECT_EQ(p.unused, 0);
    EXPECT_EQ(p.mixer, 0);
    for (uint8_t j = 0; j < 4; j++) {
        EXPECT_EQ(p.source_map[j], j);
        EXPECT_EQ(p.posteffect_map[j], j);
        EXPECT_EQ(p.source_flag[j], 0);
        EXPECT_EQ(p.posteffect_flag[j], 0);
    }
}

TEST_F(clipboard_tool, a_channel_empty_at_the_copy_is_emptied_and_its_new_source_let_go)
{
    put(0, 0);
    copy();
    // An empty channel is stored as empty, and that too is a state the paste brings back.
    EXPECT_EQ(clipboard_stores[2].source, -1);
    put(2, 1);
    // The flags are indexed by the channel that receives, so this asks for channel 2 only.
    clipboard_param_block.source_flag[2] = 1;
    paste_and_tick();
    EXPECT_EQ(clipboard_restore_request, 0);
    EXPECT_EQ(mixer_channels[2].source, -1);
    EXPECT_EQ(mixer_channels[0].source, 0) << "channel 0 was not asked for";
    // The source that came after the copy, row 1, is told to let go of channel 2.
    EXPECT_EQ(messages, (std::vector<received>{{1, msg_deactivate, 2}})) << "no restore for an empty channel";
}

TEST_F(clipboard_tool, a_channel_takes_another_channels_source_and_block_as_copied)
{
    put(0, 0);
    put(2, 1);
    copy();
    blocks[2].fill(0x77);                       // changed after the copy
    // The index is the channel that receives and the value the stored channel it takes from:
    // channel 0 gets what channel 2 held.
    clipboard_param_block.source_map[0] = 2;    // "#00#src3"
    clipboard_param_block.source_flag[0] = 1;
    paste_and_tick();
    EXPECT_EQ(mixer_channels[0].source, 1);
    EXPECT_EQ(mixer_channels[0].active, 1);
    std::array<uint8_t, block_bytes> want;
    want.fill(0x30);
    // Only the source's 8 bytes are replaced: the first half becomes the 0x30 stored from channel
    // 2, not the later 0x77, and the second half keeps channel 0's own 0x10.
    std::fill(want.begin() + 8, want.end(), 0x10);     // beta's block is 8 bytes
    EXPECT_EQ(blocks[0], want);
    EXPECT_EQ(mixer_channels[2].source, 1);
    // Order matters: the old source lets go of the channel before the new one is told to restore,
    // and both messages name channel 0, the one that receives.
    EXPECT_EQ(messages, (std::vector<received>{{0, msg_deactivate, 0}, {1, msg_restore, 0}}));
}

TEST_F(clipboard_tool, the_same_source_pasted_back_is_not_deactivated)
{
    put(1, 0);
    copy();
    blocks[1].fill(0);
    clipboard_param_block.source_flag[1] = 1;
    paste_and_tick();
    // The source keeps its channel, so it hears only that its block has new contents.
    EXPECT_EQ(messages, (std::vector<received>{{0, msg_restore, 1}}));
    EXPECT_EQ(blocks[1][0], 0x20);
}

TEST_F(clipboard_tool, posteffect_flags_alone_change_only_the_sets)
{
    put(0, 0);
    put(1, 1);
    copy();
    // Changed after the copy, so 103 can come only from the store and the 900s show which sets
    // were left alone.
    for (int ch = 0; ch < 4; ch++)
        set(ch).gen[0].amp = 900 + ch;
    blocks[1].fill(0x55);
    // Source and effect flags work separately: with this one alone, set 1 takes the stored set 3,
    // and the source and block of channel 1 stay.
    clipboard_param_block.posteffect_flag[1] = 1;
    clipboard_param_block.posteffect_map[1] = 3;
    paste_and_tick();
    EXPECT_EQ(set(1).gen[0].amp, 103);
    EXPECT_EQ(set(0).gen[0].amp, 900);
    EXPECT_EQ(set(3).gen[0].amp, 903);
    EXPECT_EQ(mixer_channels[0].source, 0);
    EXPECT_EQ(mixer_channels[1].source, 1);
    EXPECT_EQ(blocks[1][0], 0x55);
    EXPECT_TRUE(messages.empty());
}

TEST_F(clipboard_tool, the_mixer_flag_restores_the_mixer_state)
{
    mixer_state.gen_level = 64;
    copy();
    mixer_state.gen_level = 3;
    paste_and_tick();
    EXPECT_EQ(mixer_state.gen_level, 3) << "the flag is off";
    // The second paste uses the same copy, so a paste does not use up the store.
    clipboard_param_block.mixer = 1;
    paste_and_tick();
    EXPECT_EQ(mixer_state.gen_level, 64);
}

TEST_F(clipboard_tool, a_paste_before_any_copy_does_nothing)
{
    put(0, 0);
    clipboard_param_block.source_flag[0] = 1;
    clipboard_param_block.source_map[0] = 1;
    clipboard_param_block.mixer = 1;
    clipboard_panel_update(1);
    // The button itself turns the paste down, so no request waits for a later copy to serve it.
    EXPECT_EQ(clipboard_restore_request, 0);
    engine_frame_tick();
    EXPECT_EQ(mixer_channels[0].source, 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(clipboard_tool, a_mapping_outside_the_four_channels_restores_nothing)
{
    put(0, 0);
    put(1, 1);
    copy();
    // 4 is the first value past the last channel and 255 the largest the byte can hold; each is
    // tried in both maps.
    for (uint8_t mapping : {4, 7, 255}) {
        clipboard_param_block.source_map[0] = mapping;
        clipboard_param_block.source_flag[0] = 1;
        clipboard_param_block.posteffect_map[0] = mapping;
        clipboard_param_block.posteffect_flag[0] = 1;
        set(0).gen[0].amp = 5;
        paste_and_tick();
        EXPECT_EQ(mixer_channels[0].source, 0) << (int)mapping;
        EXPECT_EQ(set(0).gen[0].amp, 5) << (int)mapping;
    }
    // Not even a deactivate may be sent: a bad mapping has to be caught before the channel's
    // present source is let go.
    EXPECT_TRUE(messages.empty());
}

// The engine's own rows: the clipboard loaded by its "tool_clipboard" line,
// chosen in the TOOL list, its panel's copy button; a preset's events put
// another source and level into channel 1 in one frame tick, and after the
// paste the next tick gives channel 1 its source and block back.
class clipboard_through_the_engine : public ::testing::Test {
protected:
    void SetUp() override
    {
        memcpy(saved_channels, mixer_channels, sizeof saved_channels);
        config_clear();
        // Three rows are asked for by name: two sources to switch between and the tool itself.
        for (const char *line : {"source_black", "source_shifter", "tool_clipboard"})
            config_add_line(line);
        // The rows must be in place before the load, which works on the registry.
        source_registry = source_registry_builtin();
        source_load_all();
        frame_tick_calls = quiet_calls;
        // These three calls are real, unlike in the quiet table, so that the preset's events are
        // carried out by the tick.
        frame_tick_calls.trigger_commands = records_trigger_commands;
        frame_tick_calls.expand_macros = records_expand_macros;
        frame_tick_calls.execute = records_execute;
        records_free_all();
        records_recording = 1;
        records_norecord = 0;
    }
    void TearDown() override
    {
        frame_tick_calls = frame_tick_default_calls;
        records_free_all();
        gui_page_slots_none_init(0);
        source_unload_all();
        source_free_channel_blocks();
        config_clear();
        memcpy(mixer_channels, saved_channels, sizeof saved_channels);
        // After the restore each channel still loses its source, block pointer and size, so none
        // refers to a row or block released above.
        for (int ch = 0; ch < mixer_channel_rows; ch++) {
            mixer_channels[ch].source = -1;
            mixer_channels[ch].params = nullptr;
            mixer_channels[ch].params_size = 0;
        }
        // Filled again after the unload, so the lists no longer offer the rows of this test.
        gui_page_slots_fill_lists();
        clipboard_restore_request = 0;
        clipboard_block = {};
        clipboard_reset();
    }
    // Row numbers depend on the engine's table, so tests look them up by name; the table ends at a
    // null handler.
    static int32_t row_of(const char *name)
    {
        for (int32_t i = 0; source_registry[i].handler; i++)
            if (strcmp(source_registry[i].name, name) == 0)
                return i;
        return -1;
    }
    // Events due now, run by the frame tick.
    static void preset(std::initializer_list<std::pair<const char *, const char *>> events)
    {
        // Each event is due at the current time, so the single tick below runs the whole preset.
        for (const auto &[command, argument] : events)
            records_add_event(engine_time, command, argument, 0);
        engine_frame_tick();
    }
    // Has meaning only while black is the channel's source, because the block is read as black's
    // without a check.
    static int32_t red_level(int ch) { return static_cast<black_params *>(mixer_channels[ch].params)->red_level; }

    frame_size_guard size{16, 8};
    log_capture logs;
    mixer_channel saved_channels[mixer_channel_rows];
};

TEST_F(clipboard_through_the_engine, a_paste_gives_channel_1_its_source_and_block_back)
{
    const int32_t clipboard = row_of("clipboard"), black = row_of("black"), shifter = row_of("shifter");
    ASSERT_EQ(source_registry[clipboard].state, 1);
    ASSERT_EQ(source_registry[black].state, 1);
    ASSERT_EQ(source_registry[shifter].state, 1) << "shifter did not load";
    EXPECT_EQ(engine_settings.tool_count, 0) << "the clipboard does not take the tool slot's turns";

    gui_page_slots_fill_lists();
    // With a single tool in the list, index 0 chosen below must be the clipboard.
    ASSERT_EQ(gui_page_slots_tool_count(), 1);
    gui_page_slots_show(0, 4);
    gui_page_slots_set_tool(0);
    ASSERT_EQ(mixer_channels[mixer_tool_row].source, clipboard);
    // The panels are asked for by hand and stored in the row, since this test sets up no GUI to do
    // it.
    source_ctx built;
    source_registry[clipboard].handler(msg_build_panels, &built);
    source_registry[clipboard].panel_a = built.panel_a;
    source_registry[clipboard].panel_b = built.panel_b;
    ASSERT_NE(built.panel_a, nullptr);
    // The copy and paste buttons are the row after the background.
    const gui_item *buttons = static_cast<gui_panel *>(built.panel_a)->first->next;
    auto *row = static_cast<gui_rec_buttonrow *>(buttons->record);
    // Confirms that the item found by position is the row with the two buttons before its callback
    // is used.
    ASSERT_EQ(row->count, 2);

    engine_time = 1000;
    // The source comes first because red_level is a value in black's block, which channel 1 has
    // only once black is there.
    preset({{"source", "up,black"}, {"state", "up,red_level,77"}});
    ASSERT_EQ(mixer_channels[1].source, black);
    ASSERT_EQ(red_level(1), 77);
    // Button 0 copies, so the stores now hold black with level 77.
    row->callback(0);

    engine_time = 2000;
    // A different source now holds channel 1, so both the source and the level have to come from
    // the stores.
    preset({{"source", "up,shifter"}});
    ASSERT_EQ(mixer_channels[1].source, shifter);

    // Only the flag is set; the maps are untouched, and channel 1 takes its own stored state.
    clipboard_param_block.source_flag[1] = 1;
    row->callback(1);
    EXPECT_EQ(mixer_channels[1].source, shifter) << "nothing changes before the frame tick";
    engine_frame_tick();
    EXPECT_EQ(mixer_channels[1].source, black);
    EXPECT_EQ(red_level(1), 77);
}

}  // namespace
