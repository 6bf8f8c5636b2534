// Stands in for the parts of the mixer not built yet: the blur table
// (empty), the scene-fade and overlay start-up (nothing), and a frame mix
// that shows channel 0 and keeps the render history.
#include "mixer/mixer.h"

#include "core/core_state.h"
#include "core/engine_frames.h"
#include "core/engine_loop.h"

#include <cstring>

void fx_scene_fade_setup() {}
void mixer_alloc_overlay_buffers() {}
void mixer_effect_rows_clear() {}

static void mixer_history_store(const void *frame)
{
    static uint8_t last_use_count;
    render_history_record &h = render_history;
    size_t bytes = (size_t)x_res * (size_t)y_res * 4;
    if (h.use_count != 0 && frame) {
        if (h.use_count != last_use_count) {
            for (void *entry : h.frames)
                if (entry)
                    memcpy(entry, frame, bytes);
        } else {
            h.newest = (uint8_t)((h.newest + 1) & 7);
            if (h.frames[h.newest])
                memcpy(h.frames[h.newest], frame, bytes);
        }
    }
    last_use_count = h.use_count;
}

void mixer_do(int32_t)
{
    mixer_input_src1();
    // The other channels still render, so their sources run and readers of
    // their frames see them.
    for (int ch = 1; ch < 4; ch++) {
        if (channel_rendered[ch])
            continue;
        mixer_render_channel(ch, &frame_pool[44 + ch]);
        channel_rendered[ch] = 1;
    }
    if (out_frame && mix_frame)
        memcpy(out_frame, mix_frame, (size_t)x_res * (size_t)y_res * 4);
    mixer_history_store(out_frame);
}

const mixer_blur_mode_row mixer_blur_modes[] = {{0, nullptr}};
char mixer_fkey_sources[10][64];
char mixer_ctrl_fkey_sources[10][64];
