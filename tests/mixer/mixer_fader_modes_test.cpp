// Fader modes inside the frame mix: the map modes' channel 2 rendered once
// a turn, and the master fader's modes that build their result in a frame
// of their own showing in the output with and without master_last.
#include "mixer_fixture.h"

#include "mixer/faders/fader_modes.h"

#include <string>

namespace {

class mixer_fader_modes_test : public mixer_fixture {
protected:
    void SetUp() override
    {
        mixer_fixture::SetUp();
        take(0, 0);     // 0x112233
        take(1, 1);     // 0x445566
        take(2, 0);
        take(3, 1);
    }

    void mode(int fader, const char *name)
    {
        snprintf(mixer_state.fader[fader].mode_name, sizeof mixer_state.fader[fader].mode_name, "%s", name);
    }

    void mix(int32_t f1, int32_t f2, int32_t f3)
    {
        mixer_state.cross_fade_eff[0] = f1;
        mixer_state.cross_fade_eff[1] = f2;
        mixer_state.cross_fade_eff[2] = f3;
        memset(channel_rendered, 0, sizeof channel_rendered);
        fakes.calls.clear();
        mixer_do(20);
    }

    int renders_of_slot(uint8_t slot) const
    {
        int n = 0;
        for (const fake_call &c : fakes.calls)
            n += c.code == msg_render && c.slot == slot;
        return n;
    }
};

TEST_F(mixer_fader_modes_test, weighted_map_modes_render_channel_2_once_a_turn)
{
    for (const char *name : {"mapalfa", "mapalfarot"}) {
        mode(0, name);
        mixer_state.fader_map_3rd = 1;
        mix(128, 100, 0);
        EXPECT_EQ(renders_of_slot(2), 1) << name << ": fader 2's right input takes the same frame";
        EXPECT_EQ(channel_rendered[2], 1);
    }
}

TEST_F(mixer_fader_modes_test, master_modes_with_a_frame_of_their_own_show_in_the_output)
{
    struct master_case {
        const char *mode;
        int32_t value;
        uint32_t out;
    };
    // shift1 at 127 is all of the right input (channel 3), at 128
    // all of the left.
    const master_case cases[] = {{"shift1", 127, 0x445566u}, {"shift1", 128, 0x112233u}};
    for (uint8_t last : {0, 1})
        for (const master_case &c : cases) {
            engine_settings.master_last = last;
            mode(2, c.mode);
            mix(0, 0, c.value);
            EXPECT_EQ(pixel(out_frame, 5), c.out) << c.mode << " " << c.value << " master_last " << int(last);
        }
    for (uint8_t last : {0, 1}) {
        engine_settings.master_last = last;
        mode(2, "flash");
        mix(0, 0, 255);     // sets the master's toggle
        mix(0, 0, 100);
        EXPECT_EQ(pixel(out_frame, 5), 0x445566u) << "flash after 255, master_last " << int(last);
        mode(2, "offset");
        mix(0, 0, 254);
        // D = L (uniform), then min(255, R + (D * 3 >> 7)) per byte.
        EXPECT_EQ(pixel(out_frame, 5), 0x445567u) << "offset, master_last " << int(last);
    }
}

}  // namespace
