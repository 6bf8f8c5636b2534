// Stands in for the frame tick until it is built: the quit-script request,
// the frame rate and the mix, which the main loop relies on.
#include "core/frame_tick.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine_thread.h"
#include "mixer/mixer.h"

int32_t frame_prev_time;
float frame_rate;

void engine_frame_tick()
{
    if (engine_state == engine_quit_script) {
        engine_call_quit_script();
        uint8_t expected = engine_quit_script;
        engine_state.compare_exchange_strong(expected, engine_running);
    }
    int32_t old = frame_prev_time;
    frame_prev_time = engine_time;
    if (old == engine_time)
        old = engine_time - 1;
    frame_rate = 1000.0f / (float)(engine_time - old);
    mixer_do(frame_delta);
}
