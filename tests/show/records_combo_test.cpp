// The "combo" command on the combos of a posteffect set: marking, applying
// at once and through the cross-fade, the random choices and the
// autochange options.
#include "show_fixture.h"

#include "core/crand.h"
#include "core/log.h"
#include "core/source.h"
#include "posteffects/posteffects_combos.h"
#include "support/frame_size.h"
#include "support/posteffect_sets_fixture.h"

#include <cstring>
#include <set>
#include <string>

namespace {

// Runs "combo" record events and checks what they do to the four live posteffect sets and to the
// fade records beside them. A numbered combo row in use has the hue level 10 + row, so the level
// found in a live set tells which row was stored there: 19 means row 9. The channel words pick the
// set: down is 0, up or s2 is 1, right is 2 and mst is 3.
class records_combo_test : public show_test {
protected:
    void SetUp() override
    {
        show_test::SetUp();
        // Rows 0, 9, 18 and 49 in use, each with its own hue; row 450 clean.
        for (int row : {0, 9, 18, 49, combo_row_default}) {
            put(row, row == combo_row_default ? 0 : 10 + row);
        }
    }
    void put(int row, int32_t hue)
    {
        // The default row is filled but not marked as used, so it can be reached by "def" but not
        // counted among the rows in use.
        combo_slots[row].used = row != combo_row_default;
        combo_slots[row].set = static_cast<posteffect_set *>(mem_alloc(sizeof(posteffect_set)));
        *combo_slots[row].set = live[0];
        combo_slots[row].set->hue = hue != 0;
        combo_slots[row].set->hue_level = hue;
    }
    // One "combo" record event run by the interpreter.
    void combo(const std::string &argument)
    {
        // The event is stamped with the current time, so it is due at once and the clock does not
        // move.
        records_add_event(engine_time, "combo", argument.c_str(), 0);
        run_due(engine_time);
    }

    // Members are built in this order: the frame size is set before the sets exist, and the
    // reference below needs the sets already there.
    frame_size_guard size{64, 48};
    posteffect_sets_fixture sets;
    posteffect_set (&live)[4] = sets.live;
};

TEST_F(records_combo_test, apply_at_once_stores_the_combos_fields)
{
    // Numbers outside the rows are brought to the nearest end: -3 gives row 0, level 10, and 60
    // gives row 49, level 59.
    combo("up,apply,9");
    EXPECT_EQ(live[1].hue_level, 19);
    EXPECT_EQ(live[1].hue, 1);
    EXPECT_EQ(live[1].zoom_cache, -1);
    EXPECT_EQ(posteffect_default_set.hue_level, 19);
    combo("up,apply,-3");
    EXPECT_EQ(live[1].hue_level, 10);
    combo("up,apply,60");
    EXPECT_EQ(live[1].hue_level, 59);
    combo("up,apply,5");        // not in use
    EXPECT_EQ(live[1].hue_level, 59);
    combo("up,apply,def");
    EXPECT_EQ(live[1].hue, 0);
    combo("up,apply,");
    combo("nowhere,apply,9");
    EXPECT_EQ(live[1].hue, 0);
    EXPECT_EQ(live[0].hue, 0);
}

TEST_F(records_combo_test, apply_through_the_cross_fade)
{
    // Marks the set as it was before the fade, so that the mark can be found again in the fade's
    // "from" copy.
    live[2].gray = 1;
    combo("right,autochange_fade,on");
    combo("right,autochange_fade_delux,1");
    combo("right,apply,18");
    const combo_fade &f = combo_fades[2];
    EXPECT_TRUE(f.active);
    EXPECT_TRUE(f.position_shown);
    EXPECT_EQ(f.combo, 18);
    EXPECT_EQ(f.from.gray, 1);
    EXPECT_EQ(live[2].hue_level, 0);    // the fade has not run yet
    EXPECT_EQ(posteffect_default_set.gray, 1);
}

TEST_F(records_combo_test, select_and_random_choices)
{
    // 60 is brought down to row 49, which is in use. Row 5 is not in use and stays unmarked.
    combo("down,select,60,on");
    combo("down,select,5,on");
    combo("down,select,18,yes");
    EXPECT_TRUE(combo_fades[0].selected[49]);
    EXPECT_FALSE(combo_fades[0].selected[5]);
    EXPECT_FALSE(combo_fades[0].selected[18]);   // "yes" has no number: off
    combo("down,select,all,on");
    for (int row = 0; row < combo_slot_count; row++)
        EXPECT_EQ(combo_fades[0].selected[row], combo_slots[row].used) << row;
    combo("down,select,all,off");
    combo("mst,select,18,1");
    // A fixed seed makes the random choices the same on each run.
    csrand(7);
    std::set<int32_t> picked;
    for (int i = 0; i < 40; i++) {
        combo("down,apply,rnd");
        if (live[0].hue)
            picked.insert(live[0].hue_level - 10);
        // One slot in 50 is selected: a run of 100 draws may miss it.
        combo("mst,apply,rnd_sel");
        // Level 0 means that no draw has hit the selected row yet; 28 is row 18.
        EXPECT_TRUE(live[3].hue_level == 0 || live[3].hue_level == 28);
    }
    EXPECT_EQ(live[3].hue_level, 28);
    EXPECT_FALSE(picked.empty());
    // Row 49 is in use too, yet a plain random choice is expected to stay among the other three.
    for (int32_t row : picked)
        EXPECT_TRUE(row == 0 || row == 9 || row == 18) << row;
}

TEST_F(records_combo_test, autochange_options)
{
    // The order matters for the modes: "sideways" is unknown and must keep the 2 that "pingpong"
    // set just before. Times are held to 1..255.
    const struct {
        const char *line;
        int32_t combo_fade::*field;
        int32_t expected;
    } numbers[] = {
        {"s2,autochange_time,0", &combo_fade::autochange_time, 1},
        {"s2,autochange_time,900", &combo_fade::autochange_time, 255},
        {"s2,autochange_time,12", &combo_fade::autochange_time, 12},
        {"s2,autochange_mode,pingpong", &combo_fade::autochange_mode, 2},
        {"s2,autochange_mode,sideways", &combo_fade::autochange_mode, 2},
        {"s2,autochange_mode,rand", &combo_fade::autochange_mode, 3},
    };
    for (const auto &c : numbers) {
        combo(c.line);
        EXPECT_EQ(combo_fades[1].*c.field, c.expected) << c.line;
    }
    combo("s2,autochange,on");
    EXPECT_TRUE(combo_fades[1].autochange);
    combo("s2,autochange,off");
    EXPECT_FALSE(combo_fades[1].autochange);
    // An unknown option has nothing to check afterwards; it only has to be survived.
    combo("s2,unknown,on");
}

}  // namespace
