// The sample production's fader presets: each selects its mode at its
// bar with the settings it names, and hands fader 1 back to cross at 0.
#include "show_fixture.h"

#include "core/pack.h"
#include "mixer/mixer.h"

#include <string>
#include <vector>

namespace {

// Plays the sample timeline without sound output in 20 ms steps and compares the first fader's
// state with a table of expected modes and values. The mixer's state is global, so the fixture
// copies it once the base set-up is done and puts it back before the base tear-down. Beside the
// table check, the test records every change of mode it sees, which shows the return to cross
// between two presets.
class sample_faders : public silent_show_test {
protected:
    void SetUp() override
    {
        silent_show_test::SetUp();
        saved = mixer_state;
    }
    void TearDown() override
    {
        mixer_state = saved;
        silent_show_test::TearDown();
    }
    mixer_state_record saved;
};

struct fader_use {
    int32_t bar;
    std::string mode, param;
    int32_t outline, value;
};

TEST_F(sample_faders, presets_select_their_modes_at_their_bars)
{
    pack_fixture pack(members_of_dir(MORPHOTRACK_SOURCE_DIR "/data/pack"));
    config_add_defaults(0, 0);
    mixer_set_fader1_mode("cross");
    timeline_init();
    timeline_start();
    const double bar = 4 * 60000.0 / 94;
    const fader_use uses[] = {
        {6, "stripe", "16", 1, 96},   {16, "map", "", 1, 16},  {22, "lumakey", "luma", 0, 120},
        {26, "lumacut", "luma", 1, 110}, {38, "addsatur", "", 0, 100}, {42, "offset", "", 0, 90},
    };
    std::vector<std::string> seen;
    size_t next = 0;
    const mixer_fader_state &f = mixer_state.fader[0];
    for (int32_t t = 0; t <= 48 * 4 * 60000 / 94 && engine_state != engine_quitting; t += 20) {
        run_due(t);
        // Bar 6 begins at 6 × 2553.19 = 15319 ms, so with the 20 ms margin the check falls on t =
        // 15340, one step after the first turn past the bar.
        if (next < std::size(uses) && t >= (int32_t)(uses[next].bar * bar) + 20) {
            const fader_use &u = uses[next];
            EXPECT_EQ(f.mode_name, u.mode) << "bar " << u.bar;
            EXPECT_EQ(f.param, u.param) << "bar " << u.bar;
            EXPECT_EQ(f.outline, u.outline) << "bar " << u.bar;
            EXPECT_EQ(mixer_state.cross_fade[0], u.value) << "bar " << u.bar;
            next++;
        }
        if (seen.empty() || seen.back() != f.mode_name)
            seen.push_back(f.mode_name);
    }
    // If the show quit early, rows would go unchecked without any failure in the loop; this count
    // catches that.
    EXPECT_EQ(next, std::size(uses));
    EXPECT_EQ(seen, (std::vector<std::string>{"cross", "stripe", "cross", "map", "cross", "lumakey", "cross",
                                              "lumacut", "cross", "addsatur", "cross", "offset", "cross"}));
    EXPECT_EQ(mixer_state.cross_fade[0], 0);
}

}  // namespace
