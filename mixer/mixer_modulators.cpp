// The mixer's five generators, stepped once per turn, and the fader values
// they move.
//
// Threads: engine thread.
#include "mixer/mixer.h"

#include "core/engine_clock.h"

#include <algorithm>
#include <utility>

void mixer_modulators_step()
{
    mixer_state_record &m = mixer_state;
    m.tick_steps = frame_delta;
    for (int n = 0; n < 3; n++)
        m.cross_fade_eff[n] = m.cross_fade[n];
    lfo_gen_step(&m.gen, m.tick_steps);
    lfo_gen_step_x4(&m.mouse_gen, m.tick_steps);
    for (int n = 0; n < 3; n++) {
        lfo_gen &g = m.fader_gen[n];
        // Whole 20 ms steps only: the remainder is dropped every turn.
        lfo_gen_step_x2(&g, m.tick_steps / 20);
        if (g.on && g.out_x != 0)
            m.cross_fade[n] = std::clamp(m.cross_fade[n] + g.out_x, 0, 255);
    }
}

// After the exchange the frame tick records the operator's values from
// cross_fade while the mix reads the moved ones from cross_fade_eff.
void mixer_crossfaders_exchange()
{
    for (int n = 0; n < 3; n++)
        std::swap(mixer_state.cross_fade[n], mixer_state.cross_fade_eff[n]);
}

int32_t mixer_crossfade2_live()
{
    return mixer_state.cross_fade[1];
}
