// Stands in for the mixer until it is built: the channel table and the frame
// pool exist, channels render their sources (message, overlay, no
// posteffects) and nothing is mixed.
#include "mixer/mixer.h"

#include "core/core_state.h"
#include "core/engine_loop.h"
#include "core/source_registry.h"

#include <algorithm>
#include <cstring>

mixer_channel mixer_channels[mixer_channel_rows] = {
    {"down", -1, 0, nullptr, 0, 0, 0, 100, 0},  {"up", -1, 0, nullptr, 0, 0, 0, 100, 0},
    {"right", -1, 0, nullptr, 0, 0, 0, 100, 0}, {"master", -1, 0, nullptr, 0, 0, 0, 100, 0},
    {"tool", -1, 0, nullptr, 0, 0, 0, 100, 0},  {"tool2", -1, 0, nullptr, 0, 0, 0, 100, 0},
    {"swap", -1, 0, nullptr, 0, 0, 0, 100, 0},
};
void *frame_pool[frame_pool_slots];
void *out_frame;
void *mix_frame;
void *slot_work_a[5];
void *slot_work_b[5];
render_history_record render_history;
uint8_t mixer_input_used[4][4];
mixer_param mixer_params[] = {{nullptr, nullptr, 0, 0, 0}};

static int32_t crossfade_live[3], crossfade_effective[3];

void mixer_faders_init() {}
void mixer_init() {}
void mixer_reset() {}
void mixer_modulators_step() {}
void mixer_effect_rows_clear() {}

void mixer_channels_tick(int32_t frame_delta)
{
    uint8_t step = (uint8_t)std::clamp(frame_delta, 0, 255);
    for (int32_t ch = 0; ch < 4; ch++) {
        if (!mixer_channels[ch].active || mixer_channels[ch].source < 0)
            continue;
        source_ctx ctx;
        ctx.step = step;
        ctx.slot = (uint8_t)ch;
        ctx.params = mixer_channels[ch].params;
        source_send_channel(ch, msg_tick, ctx);
    }
    source_tick_overcontrol(step);
}

void mixer_render_channel(int32_t channel, void **frame)
{
    if (!frame)
        frame = &mix_frame;
    if (channel < 0 || channel > 4)
        return;
    mixer_channel &row = mixer_channels[channel];
    if (!row.active || row.source < 0) {
        if (*frame)
            memset(*frame, 0, (size_t)x_res * (size_t)y_res * 4);
        return;
    }
    source_ctx ctx;
    ctx.slot = (uint8_t)channel;
    ctx.speed = row.speed;
    ctx.params = row.params;
    ctx.frame = frame;
    source_send_channel(channel, msg_render, ctx);
    source_ctx overlay;
    overlay.slot = (uint8_t)channel;
    overlay.params = row.params;
    overlay.frame = frame;
    source_send_channel(channel, msg_overlay, overlay);
}

void mixer_do(int32_t)
{
    static const int channel_slot[4] = {-1, 45, 46, 47};
    for (int ch = 0; ch < 4; ch++) {
        if (channel_rendered[ch])
            continue;
        mixer_render_channel(ch, ch == 0 ? &mix_frame : &frame_pool[channel_slot[ch]]);
        channel_rendered[ch] = 1;
    }
}

void mixer_crossfaders_exchange()
{
    for (int i = 0; i < 3; i++)
        std::swap(crossfade_live[i], crossfade_effective[i]);
}

int32_t mixer_crossfade2_live()
{
    return crossfade_live[1];
}

void mixer_channel_deactivate(int32_t channel)
{
    if (channel < 0 || channel > 5)
        return;
    mixer_channel &row = mixer_channels[channel];
    if (row.source >= 0) {
        source_ctx ctx;
        ctx.slot = (uint8_t)channel;
        ctx.params = row.params;
        source_send(row.source, msg_deactivate, ctx);
        if (ctx.want_deactivate) {
            source_ctx again;
            again.slot = (uint8_t)channel;
            again.params = row.params;
            source_send(row.source, msg_deactivate, again);
        }
        if (ctx.want_overcontrol)
            row.direct_out = 1;
    }
    row.source = -1;
    row.active = 0;
}

void mixer_channel_reset_params(int32_t channel)
{
    if (channel < 0 || channel > 5 || mixer_channels[channel].source < 0)
        return;
    mixer_channel &row = mixer_channels[channel];
    source_ctx ctx;
    ctx.slot = (uint8_t)channel;
    source_send(row.source, msg_reset, ctx);
    row.reset_result = ctx.reset_result;
    const source_entry &entry = source_registry[row.source];
    int32_t n = std::min(entry.default_size, row.params_size);
    if (n > 0 && entry.default_block && row.params)
        memcpy(row.params, entry.default_block, (size_t)n);
}

mixer_state_record mixer_state;
const mixer_fader_mode_row mixer_fader_modes[] = {{0, nullptr, nullptr}};
const mixer_blur_mode_row mixer_blur_modes[] = {{0, nullptr}};
int32_t mixer_fader_map_count;
char mixer_fader_map_keys[64];
char mixer_fkey_sources[10][64];
char mixer_ctrl_fkey_sources[10][64];

void mixer_copy_channel(uint8_t, uint8_t, uint8_t) {}
void mixer_swap_channels(uint8_t, uint8_t, uint8_t) {}
void mixer_set_fader1_mode(const char *) {}
void mixer_set_fader2_mode(const char *) {}
void mixer_set_fader3_mode(const char *) {}
