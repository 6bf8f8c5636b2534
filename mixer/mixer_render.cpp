// Channel rendering: every turn the channels' sources tick at their speed,
// then each needed channel renders (source, posteffect set, overlay).
//
// Threads: mixer_channels_tick runs on the engine thread. mixer_render_channel
// runs there for channel 0, the tool row, the hooks and the channels that
// other channels' sources read (without workers), and on a render worker
// for channels 1..3 (each only for its own channel). The tick accumulators
// are engine-thread state.
#include "mixer/mixer.h"

#include "core/core_state.h"
#include "core/engine_settings.h"
#include "core/input_event.h"
#include "mixer/mixer_ctx.h"
#include "posteffects/posteffects.h"

#include <algorithm>
#include <chrono>
#include <cstring>

double mixer_render_seconds[4];

namespace {
// Adds the time of the scope it lives in to channel `channel`'s seconds.
class mixer_render_timer {
public:
    explicit mixer_render_timer(int32_t channel)
        : channel_(channel), start_(std::chrono::steady_clock::now())
    {
    }
    ~mixer_render_timer()
    {
        if (channel_ >= 0 && channel_ < 4)
            mixer_render_seconds[channel_] +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    mixer_render_timer(const mixer_render_timer &) = delete;
    mixer_render_timer &operator=(const mixer_render_timer &) = delete;

private:
    int32_t channel_;
    std::chrono::steady_clock::time_point start_;
};
}

// What is not yet worth a 20 ms step: milliseconds for the global steps,
// milliseconds times speed percent per channel 0..3 and the tool row.
// Engine thread only.
static int32_t tick_rest_global;
static int64_t tick_rest[5];

// 20 ms is the unit of the sources' fine steps and of the posteffects.
static constexpr int32_t tick_unit_ms = 20;

static uint8_t mixer_step_byte(int64_t steps)
{
    // A long stall must not wrap round to a small step.
    return (uint8_t)std::clamp<int64_t>(steps, 0, 255);
}

static void mixer_tick_row(int32_t row, int32_t target, uint8_t step)
{
    if (mixer_channels[row].source < 0)
        return;
    mixer_call call;
    mixer_call_prepare(call, target, row, mixer_channels[row].params);
    call.ctx.step = step;
    source_send_channel(row, msg_tick, call.ctx);
}

// The step a row's source receives for `ms` milliseconds at its speed.
// The fine steps gather milliseconds times percent, so the part of a
// millisecond that the speed leaves over is kept as well.
static uint8_t mixer_row_step(int32_t row, int32_t ms)
{
    const mixer_channel &ch = mixer_channels[row];
    int64_t scaled = (int64_t)ms * ch.speed;
    tick_rest[row] += scaled;
    int64_t whole = tick_rest[row] / (tick_unit_ms * 100);
    tick_rest[row] %= tick_unit_ms * 100;
    return mixer_step_byte(ch.fine_speed ? whole : scaled / 100);
}

void mixer_channels_tick(int32_t ms)
{
    ms = std::max(ms, 0);
    tick_rest_global += ms;
    uint8_t global_steps = mixer_step_byte(tick_rest_global / tick_unit_ms);
    tick_rest_global %= tick_unit_ms;

    uint8_t steps[4];
    for (int32_t k = 0; k < 4; k++)
        steps[k] = mixer_row_step(k, ms);
    for (int32_t k = 0; k < 4; k++)
        mixer_tick_row(k, k + 3, steps[k]);

    if (engine_settings.tool_count > 0) {
        // The tool row runs at its own speed like a channel.
        mixer_tick_row(mixer_tool_row, 7, mixer_row_step(mixer_tool_row, ms));
        if (engine_settings.gui_page == 8)
            mixer_render_channel(mixer_tool_row, &frame_pool[pool_tool_frame]);
    }
    mixer_playlist_step(ms);
    source_tick_overcontrol(global_steps);

    for (int32_t k = 0; k < 4; k++) {
        mixer_call call;
        call.ctx.step = global_steps;
        if (posteffect_sets[k])
            mixer_channels[k].pe_status = mixer_posteffects_send(msg_tick, k, call);
    }
}

static uint8_t mixer_shown(int32_t channel)
{
    int32_t code = channel == mixer_tool_row ? 8 : channel;
    return input_selection == code || (input_selection == 4 && channel <= 1);
}

// The channel's posteffect set, then a set it chains to, on the same frame.
static void mixer_render_posteffects(int32_t channel, void **frame)
{
    if (channel > 3 || (channel == 3 && !engine_settings.master_with_fx))
        return;
    mixer_call call;
    call.ctx.frame = frame;
    call.ctx.next_set = -1;
    mixer_channels[channel].pe_status = mixer_posteffects_send(msg_render, channel, call);
    int32_t next = call.ctx.next_set;
    if (next < 0 || next > 3)
        return;
    mixer_call chained;
    chained.ctx.frame = frame;
    chained.ctx.next_set = -1;
    mixer_channels[next].pe_status = mixer_posteffects_send(msg_render, next, chained);
}

void mixer_render_channel(int32_t channel, void **target)
{
    const mixer_render_timer timer(channel);
    void **frame = target ? target : &mix_frame;
    if (channel < 0 || channel > mixer_tool_row) {
        frame_clear(*frame);
        return;
    }
    mixer_channel &ch = mixer_channels[channel];
    // The source marks again what it reads as it renders: a channel that
    // no source reads any more is neither copied nor rendered ahead for it.
    if (channel < 4)
        std::fill(std::begin(mixer_input_used[channel]), std::end(mixer_input_used[channel]), 0);
    if (ch.source < 0) {
        frame_clear(*frame);
    } else {
        mixer_call call;
        mixer_call_for_row(call, channel);
        call.ctx.frame = frame;
        call.ctx.shown = mixer_shown(channel);
        call.ctx.speed = ch.speed;
        source_send_channel(channel, msg_render, call.ctx);
    }
    mixer_render_posteffects(channel, frame);
    if (ch.source >= 0) {
        mixer_call call;
        mixer_call_for_row(call, channel);
        call.ctx.frame = frame;
        source_send_channel(channel, msg_overlay, call.ctx);
    }
}

// Channel 3 without the master set (it runs over the whole mix instead):
// the source alone, no overlay.
static void mixer_render_bare_master(void **frame)
{
    const mixer_render_timer timer(3);
    mixer_channel &ch = mixer_channels[3];
    std::fill(std::begin(mixer_input_used[3]), std::end(mixer_input_used[3]), 0);
    if (ch.source < 0) {
        frame_clear(*frame);
        return;
    }
    mixer_call call;
    mixer_call_for_row(call, 3);
    call.ctx.frame = frame;
    call.ctx.shown = input_selection == 3;
    call.ctx.speed = ch.speed;
    source_send_channel(3, msg_render, call.ctx);
}

static void mixer_render_master(void **frame)
{
    if (engine_settings.master_with_fx)
        mixer_render_channel(3, frame);
    else
        mixer_render_bare_master(frame);
}

// Renders a channel into pool slot `slot`, leaving mix_frame as it was.
static void mixer_render_into_slot(int32_t channel, int32_t slot)
{
    std::swap(mix_frame, frame_pool[slot]);
    mixer_render_channel(channel, nullptr);
    std::swap(mix_frame, frame_pool[slot]);
}

// The channel was rendered before the frame tick, by the render workers
// or because another channel's source or the GPU pass reads it: its frame
// is in its slot. A channel not rendered ahead is left to the hooks.
static bool mixer_worker_rendered(int32_t channel)
{
    return channel_rendered[channel] == channel_rendered_ahead;
}

static bool mixer_page_is(int a, int b)
{
    int page = engine_settings.gui_page;
    return page == a || page == b;
}

void *mixer_input_src1()
{
    if (channel_rendered[0])
        return mix_frame;
    mixer_render_channel(0, nullptr);
    if (mixer_page_is(1, 7))
        frame_copy(frame_pool[pool_channel0], mix_frame);
    channel_rendered[0] = 1;
    return mix_frame;
}

// Channels 1 and 2 on the right of faders 1 and 2.
static void *mixer_input_right(int32_t channel, int32_t slot, int page)
{
    int32_t value = mixer_state.cross_fade_eff[channel - 1];
    if (mixer_worker_rendered(channel)) {
        if (value < 255)
            return frame_pool[slot];
        frame_copy(mix_frame, frame_pool[slot]);
        return mix_frame;
    }
    // Fader 2's input is rendered once a turn; fader 1's again when asked.
    if (channel == 2 && channel_rendered[channel])
        return frame_pool[slot];
    channel_rendered[channel] = 1;
    if (value < 255) {
        mixer_render_into_slot(channel, slot);
        return frame_pool[slot];
    }
    mixer_render_channel(channel, nullptr);
    if (mixer_page_is(page, 7))
        frame_copy(frame_pool[slot], mix_frame);
    return mix_frame;
}

void *mixer_input_src2()
{
    return mixer_input_right(1, 45, 2);
}

void *mixer_input_src3()
{
    return mixer_input_right(2, 46, 3);
}

void *mixer_input_src4()
{
    int32_t value = mixer_state.cross_fade_eff[2];
    if (mixer_worker_rendered(3)) {
        if (value < 255)
            return frame_pool[pool_channel3];
        // At the end stop channel 3 is the result in both frames: the chain
        // goes on from mix_frame (master_last: from out_frame).
        frame_copy(mix_frame, frame_pool[pool_channel3]);
        frame_copy(out_frame, frame_pool[pool_channel3]);
        return mix_frame;
    }
    if (channel_rendered[3])
        return frame_pool[pool_channel3];
    channel_rendered[3] = 1;
    if (value < 255) {
        mixer_render_master(&frame_pool[pool_channel3]);
        if (engine_settings.gui_page == 4)
            frame_copy(mix_frame, frame_pool[pool_channel3]);
        return frame_pool[pool_channel3];
    }
    mixer_render_master(&mix_frame);
    frame_copy(out_frame, mix_frame);
    if (engine_settings.gui_page == 4)
        frame_copy(frame_pool[pool_channel3], out_frame);
    return mix_frame;
}

void *mixer_input_mix1()
{
    if (mixer_state.cross_fade_eff[1] == 255)
        return mix_frame;
    std::swap(mix_frame, frame_pool[pool_channel0]);
    return mix_frame;
}

void *mixer_input_mix()
{
    return mix_frame;
}

void *mixer_input_out()
{
    return out_frame;
}

char state_name_entry[65];

void state_name_entry_key(uint8_t key)
{
    size_t n = strlen(state_name_entry);
    if (key == 8) {
        if (n > 0)
            state_name_entry[n - 1] = 0;
    } else if (key != 13 && n < 64) {
        state_name_entry[n] = (char)key;
        state_name_entry[n + 1] = 0;
    }
}
