#include "core/engine/engine_loop.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "core/engine/event_queue.h"
#include "core/engine/frame_tick.h"
#include "core/gpu_pass.h"
#include "core/engine/input.h"
#include "core/log.h"
#include "core/engine/output.h"
#include "core/engine/render_workers.h"
#include "mixer/mixer.h"

#include <chrono>
#include <cstring>
#include <utility>

// Engine thread (see engine_loop.h).
float fps_sum;
std::atomic<int32_t> turn_count;
std::atomic<bool> engine_loop_started{false};
std::atomic<int32_t> engine_turn_limit{0};
void (*engine_turn_hook)();
double engine_present_seconds;

void engine_loop_reset()
{
    memset(channel_rendered, 0, sizeof channel_rendered);
    memset(mixer_input_used, 0, sizeof mixer_input_used);
    fps_sum = 0;
    turn_count = 0;
    engine_present_seconds = 0;
}

// need[k]: how many channels' sources read channel k's frame. Fader 1
// reads channel 2's too when it takes its map from it (the "map" mode).
static int engine_channel_need(int k)
{
    int need = k == 2 && mixer_state.fader_map_3rd ? 1 : 0;
    for (int r = 0; r < 4; r++)
        need += mixer_input_used[r][k];
    return need;
}

// The channel the GPU pass takes as its input (0..3), -1 none.
static int32_t engine_gpu_channel()
{
    return engine_settings.glgpu ? gpu_pass_input_channel() : -1;
}

// The channels whose frames a source reads (bit k: channel k).
static uint8_t engine_channels_read()
{
    uint8_t read = 0;
    for (int k = 0; k < 4; k++)
        if (engine_channel_need(k) != 0)
            read |= (uint8_t)(1u << k);
    return read;
}

// Channel 1 is read by fader 1 away from 0 while that fader runs (fader 2
// short of 255, or the GUI's page 5), by another channel's source and by
// the GUI's pages 2 and 7; otherwise the mixer renders it on demand when
// it is. A scene that shows channel 0 alone spent a worker's render of
// channel 1 a turn on a frame nobody looked at.
static bool engine_channel1_needed()
{
    const uint8_t page = engine_settings.gui_page;
    const bool fader1_runs = mixer_state.cross_fade[1] != 255 || page == 5;
    return engine_channel_need(1) != 0 || (fader1_runs && mixer_state.cross_fade[0] != 0) || page == 2 ||
           page == 7;
}

// Mode 2 renders channel 2 on the engine thread when something shows or
// reads it; otherwise the mixer renders it on demand.
static bool engine_channel2_needed()
{
    int32_t fader = mixer_crossfade2_live();
    uint8_t page = engine_settings.gui_page;
    return engine_channel_need(2) != 0 || (fader != 0 && fader != 255) || page == 3 || page == 7 ||
           (fader == 255 && page == 1);
}

// Channel 3 is read by fader 3, by another channel's source and by the
// GUI's page 4; otherwise the mixer renders it on demand when it is.
static bool engine_channel3_needed()
{
    return engine_channel_need(3) != 0 || mixer_state.cross_fade[2] != 0 || engine_settings.gui_page == 4;
}

// Slot 44 is read after the turn's mix by the GUI's previews of channel 0
// (pages 1 and 7) and, once exchanged into slot 11, by the sources that
// read channel 0 next turn: the channels' (counted in need[0]) and the
// tool row's, which renders on page 8 only. Nothing else looks at it, so
// without any of them channel 0 stays in the mix frame alone: the copy is
// a whole frame a turn.
static bool engine_channel0_copy_needed()
{
    uint8_t page = engine_settings.gui_page;
    return engine_channel_need(0) != 0 || page == 1 || page == 7 || (page == 8 && engine_settings.tool_count > 0);
}

// The frames the channels rendered last turn become the ones the sources
// read (bit k of `channels`: channel k); this turn's renders go into the
// frames the sources read before.
static void engine_exchange_frames(uint8_t channels)
{
    for (int k = 0; k < 4; k++)
        if (channels & (1u << k))
            std::swap(frame_pool[pool_prev_channel[k]], frame_pool[pool_channel0 + k]);
}

// The engine thread's share of the render stretch, rendered beside the
// workers' shares: channel 0 into the mix frame, and in mode 2 channel 2
// when it is needed. Whether it is needed is settled before the stretch:
// during it a worker's channel clears and sets again the marks of what its
// source reads, and a look at them then could miss a mark and leave the
// channel that source reads unrendered.
static uint8_t engine_share_mode;
static bool engine_share_channel2;
static void engine_render_share()
{
    mixer_render_channel(0, &mix_frame);
    if (engine_share_mode == 2 && engine_share_channel2) {
        mixer_render_channel(2, &frame_pool[pool_channel2]);
        channel_rendered[2] = channel_rendered_ahead;
    }
}

static void engine_render_stage(uint8_t mode)
{
    // Sources that read another channel see its previous frame. A channel
    // nobody reads renders into the same frame every turn, as without
    // workers: exchanging every channel's frames made each render write the
    // frame of two turns before, and the heavy scenes were a few percent
    // slower for it (more in some runs). Channel 0's frame is exchanged too
    // when its copy is kept for the tool row.
    uint8_t read = engine_channels_read();
    if (engine_settings.gui_page == 8 && engine_settings.tool_count > 0)
        read |= 1;
    engine_exchange_frames(read);
    // A worker renders channels 1, 2 and 3 only when the mix will read
    // them: a channel nobody shows would cost a whole render (or a whole
    // clear) a turn for nothing.
    uint8_t wanted = 0x01;
    if (engine_channel1_needed())
        wanted |= 0x02;
    engine_share_channel2 = engine_channel2_needed();
    if (engine_share_channel2)
        wanted |= 0x04;
    if (engine_channel3_needed())
        wanted |= 0x08;
    const int32_t gpu_channel = engine_gpu_channel();
    if (gpu_channel >= 1)
        wanted |= (uint8_t)(1u << gpu_channel);
    engine_share_mode = mode;
    render_workers_run(wanted, engine_render_share);

    // The GPU pass and the copy stay on the engine thread (the GL context
    // is its own).
    if (engine_gpu_channel() == 0)
        gpu_pass_run(mix_frame);
    if (engine_channel0_copy_needed())
        frame_copy(frame_pool[pool_channel0], mix_frame);
    channel_rendered[0] = 1;
}

// Without workers, and in a turn whose channels render one after another,
// the mixer renders each channel when a fader asks for it, into the mix
// frame at a fader's end: a channel that another channel's source reads
// is rendered here instead, before the frame tick, into the frame the
// sources read next turn, as the render stage does; so is the channel the
// GPU pass takes as its input, which the pass must see before the mix.
// A channel nobody reads costs nothing here.
static void engine_render_ahead()
{
    const uint8_t read = engine_channels_read();
    const int32_t gpu_channel = engine_gpu_channel();
    uint8_t ahead = read;
    if (gpu_channel >= 0)
        ahead |= (uint8_t)(1u << gpu_channel);
    if (ahead == 0)
        return;
    engine_exchange_frames(read);
    if (ahead & 1) {
        mixer_render_channel(0, &mix_frame);
        if (gpu_channel == 0)
            gpu_pass_run(mix_frame);
        if (engine_channel0_copy_needed())
            frame_copy(frame_pool[pool_channel0], mix_frame);
        channel_rendered[0] = 1;
    }
    for (int k = 1; k < 4; k++)
        if (ahead & (1u << k)) {
            mixer_render_channel(k, &frame_pool[pool_channel0 + k]);
            channel_rendered[k] = channel_rendered_ahead;
        }
}

void engine_loop_turn()
{
    const auto turn_start = std::chrono::steady_clock::now();
    event_pump();
    event_queue_drain(engine_time);
    input_keys();
    if (!gui_display_released)
        input_mouse();

    memset(channel_rendered, 0, sizeof channel_rendered);
    engine_clock_advance();
    mixer_modulators_step();
    mixer_channels_tick(frame_delta);
    beat_clock_advance();

    const uint8_t mode = engine_settings.render_threads;
    const bool workers = mode == 2 || mode == 4;
    if (workers && render_workers_begin() == render_way::parts)
        engine_render_stage(mode);
    else
        engine_render_ahead();
    const int32_t gpu_channel = engine_gpu_channel();
    if (gpu_channel >= 1)
        gpu_pass_run(frame_pool[pool_channel0 + gpu_channel]);

    mixer_crossfaders_exchange();
    engine_frame_tick();
    fps_sum += frame_rate;
    turn_count++;
    const auto present_start = std::chrono::steady_clock::now();
    output_present_displays(engine_time);
    const auto present_end = std::chrono::steady_clock::now();
    engine_present_seconds += std::chrono::duration<double>(present_end - present_start).count();
    if (workers)
        render_workers_end(std::chrono::duration<double>(present_end - turn_start).count());
    engine_frame_limiter();
}

void engine_loop_run()
{
    while (engine_state != engine_quitting) {
        engine_loop_turn();
        if (engine_turn_hook)
            engine_turn_hook();
        int32_t limit = engine_turn_limit;
        if (limit > 0 && turn_count >= limit && engine_state != engine_quitting) {
            engine_log("> core < turn limit %d reached", limit);
            engine_state_request(engine_quitting);
        }
    }
}
