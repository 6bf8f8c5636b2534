// The sample production's combos: the generated combo files load into rows
// 0 to 2 with their icons from the pack, and the "combos" preset applies
// ember at once, cross-fades to frost and steps through the three by
// autochange before the clean set comes back.
#include "show_fixture.h"

#include "core/log.h"
#include "core/pack.h"
#include "core/source.h"
#include "posteffects/posteffects_combos.h"
#include "support/posteffect_sets_fixture.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class sample_combos : public silent_show_test {
protected:
    void SetUp() override
    {
        silent_show_test::SetUp();
        // The combos the build generated into the run folder's data folder,
        // and their icons among the pack's members.
        std::filesystem::path build = std::filesystem::path(MORPHOTRACK_EXE).parent_path();
        std::filesystem::copy(build / "run" / "dat" / "morphotrack", run.path() / "dat" / "morphotrack",
                              std::filesystem::copy_options::recursive);
        icons = std::make_unique<pack_fixture>(members_of_dir((build / "generated" / "pack-combos").string()));
        combo_load_all();
    }

    run_dir_fixture run;
    std::unique_ptr<pack_fixture> icons;
    posteffect_sets_fixture sets;
    posteffect_set (&live)[4] = sets.live;
};

TEST_F(sample_combos, three_combos_with_icons)
{
    ASSERT_EQ(combo_count, 3);
    // Every icon came from the pack.
    EXPECT_FALSE(log.contains_text("Datapack picture not found"));
    const char *names[] = {"EMBER", "FROST", "TIDE"};
    for (int row = 0; row < 3; row++) {
        EXPECT_STREQ(combo_slots[row].name, names[row]);
        EXPECT_EQ(combo_slots[row].icon.width, 64);
        EXPECT_EQ(combo_slots[row].icon.height, 24);
        ASSERT_NE(combo_slots[row].set, nullptr);
        EXPECT_EQ(combo_slots[row].set->hue, 1);
    }
    // Each its own gradient, not the grey default icon: the top left pixels
    // differ.
    const picture *a = &combo_slots[0].icon, *b = &combo_slots[1].icon;
    ASSERT_NE(a->pixels, nullptr);
    ASSERT_NE(b->pixels, nullptr);
    EXPECT_NE(std::memcmp(a->pixels, b->pixels, 4), 0);
    EXPECT_EQ(combo_slots[0].set->feedback, 1);
    EXPECT_EQ(combo_slots[1].set->merge, 1);
    EXPECT_EQ(combo_slots[2].set->offset, 1);
}

TEST_F(sample_combos, the_preset_applies_fades_and_autochanges)
{
    pack_fixture pack(members_of_dir(MORPHOTRACK_SOURCE_DIR "/data/pack"));
    config_add_defaults(0, 0);
    timeline_init();
    timeline_start();
    const int32_t bar = 4 * 60000 / 94, beat = 60000 / 94;
    int32_t start = -1;
    std::vector<int32_t> targets;
    bool was_active = false;
    for (int32_t t = 0; t <= 27 * bar + 200; t += 20) {
        run_due(t);
        source_ctx tick;
        tick.step = 1;
        tick.params = &live[0];
        posteffects_tick(&tick);
        if (start < 0 && log.contains("fenwater > combos")) {
            start = t;
            EXPECT_EQ(live[0].hue_level, 40);   // ember at once
            EXPECT_EQ(live[0].feedback, 1);
        }
        // The autochange waits while a fade runs: every fade starts from
        // none running.
        const combo_fade &f = combo_fades[0];
        if (f.active && !was_active)
            targets.push_back(f.combo);
        was_active = f.active;
    }
    ASSERT_GE(start, 24 * bar + beat);
    // Frost by hand, then the autochange: ember, frost, tide.
    std::vector<int32_t> expected = {1, 0, 1, 2};
    EXPECT_EQ(targets, expected);
    EXPECT_FALSE(combo_fades[0].autochange);
    EXPECT_EQ(live[0].hue, 0);
    EXPECT_EQ(live[0].feedback, 0);
}

}  // namespace
