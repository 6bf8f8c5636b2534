// Runs one stage over a rig's render slot 0 with the given pixels shown
// and gives what the slot shows afterwards.
#pragma once

#include "posteffects/stage_rig.h"

inline std::vector<uint32_t> stage_run(stage_rig &rig, posteffect_set &set, void (*stage)(source_ctx *),
                                       const std::vector<uint32_t> &in)
{
    rig.show(in);
    source_ctx c = rig.ctx(set);
    stage(&c);
    return rig.shown();
}
