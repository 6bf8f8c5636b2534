// What every fader mode shares: the hooks at the end values, and a four
// thread team giving the very frame one thread gives.
#include "mixer/fader_mode_fixture.h"

#include "core/crand.h"
#include "mixer/fader_maps.h"

#include <string>
#include <vector>

namespace {

class fader_protocol_test : public fader_mode_fixture {
protected:
    // The left input and the mix frame after a render (some modes leave
    // their result in the one, some in the other).
    std::vector<uint32_t> result() const
    {
        std::vector<uint32_t> both = in.left;
        const uint32_t *m = static_cast<const uint32_t *>(mix_frame);
        both.insert(both.end(), m, m + in.left.size());
        return both;
    }
};

TEST_F(fader_protocol_test, end_values_call_one_hook_except_where_both_are_needed)
{
    mixer_state.fader[0].mix = 0;
    for (const fader_mode *m = fader_modes_builtin(); m->handler; m++) {
        const std::string name = m->name;
        // The two shift modes fetch both inputs at either end, while alfa does so only at 255 and
        // takes the left one alone at 0.
        const bool shifts = name == "shift1" || name == "shift2";
        for (int32_t v : {0, 255}) {
            fill(0x11, 0x22);
            reset_calls();
            render(m->name, v, 1, "luma");
            const bool both = shifts || (name == "alfa" && v == 255);
            // The condition groups as (both || v == 0) ? 1 : 0, so a case that needs both frames
            // expects one call of each hook.
            EXPECT_EQ(in.left_calls, both || v == 0 ? 1 : 0) << name << " at " << v;
            EXPECT_EQ(in.right_calls, both || v == 255 ? 1 : 0) << name << " at " << v;
        }
        fill(0x11, 0x22);
        reset_calls();
        render(m->name, 100, 1, "luma");
        // Between the ends a mode may leave an input unread, so the bound is at most one call, not
        // exactly one.
        EXPECT_LE(in.left_calls, 1) << name;
        EXPECT_LE(in.right_calls, 1) << name;
    }
}

TEST_F(fader_protocol_test, four_threads_give_the_frame_of_one)
{
    mixer_state.fader[0].outline = 1;
    const uint8_t rgb[3] = {9, 8, 7};
    memcpy(mixer_state.fader[0].outline_color, rgb, 3);
    mixer_state.fader[0].rotate_add = 16;
    mixer_state.fader[0].key_level = 40;
    engine_time = 12345;
    std::vector<uint8_t> map(34 * 18);
    for (size_t i = 0; i < map.size(); i++)
        map[i] = (uint8_t)(i * 13);
    // The fixture does not put the fader maps back, so the test keeps the old entry and count
    // itself.
    picture saved = fader_maps[0].map;
    int32_t saved_count = mixer_fader_map_count;
    for (const fader_mode *m = fader_modes_builtin(); m->handler; m++)
        for (int32_t v : {1, 100, 127, 128, 200, 254})
            for (int mix : {0, 1}) {
                std::vector<uint32_t> got[2];
                for (int run = 0; run < 2; run++) {
                    // A render may overwrite its inputs, so each run starts from new frames, the
                    // same noise and the same random seed; otherwise the second run would work on
                    // the first one's result.
                    resize(34, 18);     // 612 pixels: parts of 153
                    // The entry points into the local vector, so the old one has to be back in
                    // place before that vector is gone.
                    fader_maps[0].map = picture{gfx_kind_8bit, 34, 18, map.data(), nullptr, nullptr, 0};
                    mixer_fader_map_count = 1;
                    mixer_state.fader[0].map = 0;
                    mixer_state.fader[0].mix = mix;
                    fill_noise((uint32_t)v);
                    csrand(3);
                    render("flash", 0);     // the same toggle for both runs
                    fader_threads = run == 0 ? 1 : 4;
                    render(m->name, v, 1, mix ? "rgb" : "luma");
                    got[run] = result();
                }
                EXPECT_EQ(got[0], got[1]) << m->name << " at " << v << " mix " << mix;
            }
    fader_maps[0].map = saved;
    mixer_fader_map_count = saved_count;
}

}  // namespace
