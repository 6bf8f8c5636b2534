// Four live posteffect sets of the test's own in place of the engine's,
// each reset, with the combo rows emptied; everything is put back (and the
// rows freed) when it goes.
#pragma once

#include "core/source.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_combos.h"

class posteffect_sets_fixture {
public:
    posteffect_sets_fixture()
    {
        for (int s = 0; s < 4; s++) {
            saved[s] = posteffect_sets[s];
            posteffect_sets[s] = reinterpret_cast<uint8_t *>(&live[s]);
            source_ctx reset;
            reset.slot = (uint8_t)s;
            posteffects_reset(&reset);
            live[s] = posteffect_default_set;
        }
        combo_free_all();
    }
    ~posteffect_sets_fixture()
    {
        combo_free_all();
        for (int s = 0; s < 4; s++) {
            posteffect_sets[s] = saved[s];
            posteffects_combo_fade_clear(s);
        }
    }
    posteffect_sets_fixture(const posteffect_sets_fixture &) = delete;
    posteffect_sets_fixture &operator=(const posteffect_sets_fixture &) = delete;

    posteffect_set live[4];

private:
    uint8_t *saved[4] = {};
};
