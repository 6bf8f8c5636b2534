// Stands in for the parts of the mixer not built yet: the fader frames of
// the fader start-up, the parameter table, the fader-mode and blur tables
// and the fader selection (empty), the scene-fade and overlay start-up
// (nothing), and a frame mix that shows channel 0 and keeps the render
// history.
#include "mixer/mixer.h"

#include "core/core_state.h"
#include "core/engine_frames.h"
#include "core/engine_loop.h"

#include <cstring>

mixer_param mixer_params[] = {{nullptr, nullptr, 0, 0, 0, nullptr}};

void mixer_faders_init()
{
    size_t frame = (size_t)x_res * (size_t)(y_res + 1) * 4;
    for (int slot : {8, 9, 10, 11, 44, 45, 46, 47, 74})
        frame_pool_take(&frame_pool[slot], frame);
    frame_pool_take(&frame_pool[122], 262144);
}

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

const mixer_fader_mode_row mixer_fader_modes[] = {{0, nullptr, nullptr}};
const mixer_blur_mode_row mixer_blur_modes[] = {{0, nullptr}};
int32_t mixer_fader_map_count;
char mixer_fader_map_keys[64];
char mixer_fkey_sources[10][64];
char mixer_ctrl_fkey_sources[10][64];

void mixer_set_fader1_mode(const char *) {}
void mixer_set_fader2_mode(const char *) {}
void mixer_set_fader3_mode(const char *) {}
