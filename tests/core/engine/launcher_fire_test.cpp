// A launcher item fired from the playlist page behind a motion fade, played
// by the frame tick: its preset reaches the channel's source at the due
// time and not a millisecond before.
#include "core/core_state.h"
#include "core/engine/frame_tick.h"
#include "core/engine_clock.h"
#include "core/source.h"
#include "gui/pages/gui_page_playlist.h"
#include "mixer/mixer.h"
#include "show/midi.h"
#include "show/records.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A source is a plain function without an object of its own, so what it receives is kept in this
// global; SetUp empties it before each test.
std::vector<std::string> lines_seen;
uint8_t fake_block[16];

// Answers every message with the same 16-byte block, but records text for msg_load_line alone, so
// other messages can't blur the check.
void fake_source(uint8_t code, source_ctx *ctx)
{
    if (code == msg_load_line && ctx->line)
        lines_seen.emplace_back(ctx->line);
    source_answer(ctx, fake_block, sizeof fake_block);
}

class launcher_fire : public ::testing::Test {
protected:
    // One usable source at index 0, then an all-null row that closes the table. Index 0 is what
    // the channel must hold once the item has played.
    source_entry rows[2] = {
        {fake_source, "fake", "fake", source_kind_source, 1, "", nullptr, nullptr, fake_block, 16},
        {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
    };
    source_entry *saved_registry = source_registry;
    mixer_channel saved_channel = mixer_channels[0];
    // The channel points into this block without owning it. TearDown puts the old channel back
    // before the fixture's members are destroyed, so no pointer to freed memory stays behind.
    std::unique_ptr<uint8_t[]> block{new uint8_t[16]()};
    void SetUp() override
    {
        source_registry = rows;
        mixer_channels[0].source = -1;
        mixer_channels[0].params = block.get();
        mixer_channels[0].params_size = 16;
        frame_tick_calls = frame_tick_default_calls;
        // An empty mix lets the tick run its timing and loading without drawing a picture.
        frame_tick_calls.mix = [](int32_t) {};
        records_free_all();
        records_recording = 1;
        records_norecord = 0;
        engine_state_restart();
        midi_launcher_clear();
        midi_conductor = midi_conductor_calls{};
        gui_page_playlist_reset();
        lines_seen.clear();
        mixer_params_mark_logged();
    }
    void TearDown() override
    {
        frame_tick_calls = frame_tick_default_calls;
        records_free_all();
        midi_launcher_clear();
        playlist_scene_fade = {};
        gui_page_playlist_reset();
        mixer_channels[0] = saved_channel;
        source_registry = saved_registry;
    }
};

TEST_F(launcher_fire, a_fired_items_preset_reaches_the_channel_at_its_due_time)
{
    midi_launcher_item &it = midi_launcher.items[0][2];
    it.enable[0] = 1;
    it.text = "warm look";
    // The first line picks the source by name. The second carries its preset, and the source sees
    // just the part after "state,down,".
    it.payload = "source,down,fake\r\nstate,down,speed,5\r\n";
    playlist_scene_fade = {1, 1000, 5, 7};
    engine_time = 2000;
    gui_page_playlist_item_click(2, 0, 0);
    ASSERT_TRUE(launcher_pending.set);

    // The limit itself is still too early: the item clicked at 2000 stays pending at 2500 and
    // plays in the tick at 2501.
    engine_time = 2500;
    engine_frame_tick();
    EXPECT_EQ(mixer_channels[0].source, -1);
    EXPECT_TRUE(lines_seen.empty());

    engine_time = 2501;
    engine_frame_tick();
    EXPECT_EQ(mixer_channels[0].source, 0);
    EXPECT_EQ(lines_seen, std::vector<std::string>{"speed,5"});
    EXPECT_FALSE(launcher_pending.set);
}

}  // namespace
