// The launcher playlist's auto-change in the channel tick.
#include "mixer_fixture.h"

#include "show/midi.h"

namespace {
class mixer_playlist_test : public mixer_fixture {
protected:
    void SetUp() override
    {
        mixer_fixture::SetUp();
        midi_launcher_clear();
        midi_launcher.autochange = 1;
        midi_launcher.interval = 100;
        midi_launcher.last_index = -1;
        midi_launcher.bank_header[0] = 1;       // the numbering starts at bank 1
        enable(1, 3);
        enable(1, 9);
        enable(2, 0);
    }
    void TearDown() override
    {
        midi_launcher_clear();
        mixer_fixture::TearDown();
    }
    static void enable(int bank, int item) { midi_launcher.items[bank][item] = {{1, 1}, "", "", 0}; }

    // The items fired over `turns` ticks of 50 ms, as number * 100 + item.
    std::vector<int> fired(int turns)
    {
        std::vector<int> out;
        for (int t = 0; t < turns; t++) {
            midi_launcher.pending_bank = -1;
            mixer_playlist_step(50);
            if (midi_launcher.pending_bank >= 0)
                out.push_back(midi_launcher.pending_bank * 100 + midi_launcher.pending_item);
        }
        return out;
    }
};
}

TEST_F(mixer_playlist_test, forward_walks_the_enabled_items_in_bank_order)
{
    EXPECT_EQ(fired(7), (std::vector<int>{0 * 100 + 3, 0 * 100 + 9, 100 + 0, 3}));
}

TEST_F(mixer_playlist_test, reverse_and_ping_pong)
{
    midi_launcher.mode = 1;
    EXPECT_EQ(fired(6), (std::vector<int>{100, 9, 3, 100}));
    midi_launcher.timer = 0;
    midi_launcher.last_index = -1;
    midi_launcher.mode = 2;
    // Period of five intervals: 0, 1, 2, then 2 and 1 on the way back, and
    // round again.
    EXPECT_EQ(fired(10), (std::vector<int>{3, 9, 100, 100, 9, 3}));
}

TEST_F(mixer_playlist_test, nothing_fires_without_items_or_interval)
{
    midi_launcher.interval = 0;
    EXPECT_TRUE(fired(4).empty());
    midi_launcher.interval = 100;
    midi_launcher_clear();
    midi_launcher.autochange = 1;
    midi_launcher.interval = 100;
    EXPECT_TRUE(fired(4).empty());
    EXPECT_EQ(midi_launcher.timer, 200);   // the timer still runs
}
