#include "core/engine/render_workers.h"

#include "core/engine/engine_loop.h"
#include "mixer/mixer.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <thread>

// The hand-over counts turns: the engine thread raises `released` and the
// worker answers by raising `finished` to the same number once its channels
// are done. A pair of locks handed back and forth lets a fast worker take
// both again before the engine thread gets round to the gate, and render a
// turn twice; counting cannot. Waiting uses the atomics' own wait/notify.
namespace {
struct render_worker {
    std::thread thread;
    std::atomic<uint32_t> released{0};
    std::atomic<uint32_t> finished{0};
    int channels[2] = {0, 0};
    int channel_count = 0;
    bool stand_in = false;  // renders the engine thread's share instead
};
}

// Written by the engine thread before a worker starts and after it ended;
// the counters are the only state shared while it runs. The last one in
// use is the engine thread's stand-in.
static render_worker render_worker_table[4];
// The channels the workers render this turn (bit per channel) and the
// engine thread's share; written by the engine thread before the release,
// read by the workers after it.
static uint8_t render_channels_wanted = 0x0F;
static void (*render_engine_share)() = nullptr;
static int render_worker_count;  // the workers of the mode, without the stand-in
static int render_thread_count;  // with it
static std::atomic<bool> render_workers_quit{false};

// Each channel's frame slot this turn.
static const int render_channel_slot[4] = {-1, 45, 46, 47};

static void render_worker_main(render_worker *w, int team)
{
    // OpenMP teams inside renderers run per worker: keep their sum near the
    // processor count. The team never changes size: libgomp ends a pool's
    // threads beyond a smaller team and starts them again for a larger one.
    omp_set_num_threads(team);
    uint32_t turn = 0;
    for (;;) {
        w->released.wait(turn);
        turn = w->released;
        if (render_workers_quit)
            return;
        if (w->stand_in) {
            if (render_engine_share)
                render_engine_share();
        } else {
            for (int i = 0; i < w->channel_count; i++) {
                int ch = w->channels[i];
                if (!(render_channels_wanted & (1u << ch)))
                    continue;
                mixer_render_channel(ch, &frame_pool[render_channel_slot[ch]]);
                channel_rendered[ch] = 1;
            }
        }
        w->finished = turn;
        w->finished.notify_one();
    }
}

void render_workers_start(uint8_t mode)
{
    render_workers_quit = false;
    render_worker_count = mode == 4 ? 3 : mode == 2 ? 1 : 0;
    render_workers_count_set(render_worker_count);
    if (render_worker_count == 0) {
        render_thread_count = 0;
        return;
    }
    // The processors this process may run on (its affinity mask), not all
    // the machine has: a run held to two cores gets teams for two.
    unsigned processors = (unsigned)std::max(1, omp_get_num_procs());
    int team = std::max(1, (int)processors / (render_worker_count + 1));
    // The engine thread's share of the channels is rendered by a stand-in
    // with a team of its own, so the engine thread's team keeps its size
    // for the mix: shrinking it for the render stretch and growing it back
    // would end and start its team's threads every turn.
    render_thread_count = render_worker_count + 1;
    for (int k = 0; k < render_thread_count; k++) {
        render_worker &w = render_worker_table[k];
        w.stand_in = k == render_worker_count;
        if (w.stand_in) {
            w.channel_count = 0;
        } else if (mode == 4) {
            w.channels[0] = k + 1;
            w.channel_count = 1;
        } else {
            w.channels[0] = 1;
            w.channels[1] = 3;
            w.channel_count = 2;
        }
        w.released = 0;
        w.finished = 0;
        w.thread = std::thread(render_worker_main, &w, team);
    }
}

void render_workers_release(uint8_t wanted, void (*engine_share)())
{
    render_channels_wanted = wanted;
    render_engine_share = engine_share;
    for (int k = 0; k < render_thread_count; k++) {
        render_worker &w = render_worker_table[k];
        w.released++;
        w.released.notify_one();
    }
}

void render_workers_collect()
{
    for (int k = 0; k < render_thread_count; k++) {
        render_worker &w = render_worker_table[k];
        uint32_t turn = w.released;
        for (uint32_t seen = w.finished; seen != turn; seen = w.finished)
            w.finished.wait(seen);
    }
}

void render_workers_stop()
{
    render_workers_quit = true;
    for (int k = 0; k < render_thread_count; k++) {
        render_worker &w = render_worker_table[k];
        w.released++;
        w.released.notify_one();
        w.thread.join();
    }
    render_worker_count = 0;
    render_thread_count = 0;
    render_workers_count_set(0);
}
