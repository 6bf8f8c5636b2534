#include "core/render_workers.h"

#include "core/engine_loop.h"
#include "mixer/mixer.h"
#include "platform/plat_system.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace {
struct render_worker {
    std::mutex run_lock;    // held by the worker while it renders, by the engine between turns
    std::mutex gate_lock;   // keeps the two sides in step
    std::thread thread;
    std::atomic<bool> waiting{false};
    int channels[2] = {0, 0};
    int channel_count = 0;
};
}

// Engine thread writes these before a worker starts and after it ended.
static render_worker render_worker_table[3];
static int render_worker_count;
static std::atomic<bool> render_workers_quit{false};

// Each channel's frame slot this turn.
static const int render_channel_slot[4] = {-1, 45, 46, 47};

static void render_worker_main(render_worker *w, int team)
{
    // OpenMP teams inside renderers run per worker: keep their sum near the
    // processor count.
    omp_set_num_threads(team);
    w->gate_lock.lock();
    w->waiting = true;
    w->run_lock.lock();     // the engine thread's first release
    w->gate_lock.unlock();
    while (!render_workers_quit) {
        for (int i = 0; i < w->channel_count; i++) {
            int ch = w->channels[i];
            mixer_render_channel(ch, &frame_pool[render_channel_slot[ch]]);
            channel_rendered[ch] = 1;
        }
        w->run_lock.unlock();
        w->gate_lock.lock();
        w->run_lock.lock();
        w->gate_lock.unlock();
    }
    w->run_lock.unlock();
}

int render_workers_count()
{
    return render_worker_count;
}

void render_workers_start(uint8_t mode)
{
    render_workers_quit = false;
    render_worker_count = mode == 4 ? 3 : mode == 2 ? 1 : 0;
    if (render_worker_count == 0)
        return;
    unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    int team = std::max(1, (int)processors / (render_worker_count + 1));
    omp_set_num_threads(team);
    for (int k = 0; k < render_worker_count; k++) {
        render_worker &w = render_worker_table[k];
        if (mode == 4) {
            w.channels[0] = k + 1;
            w.channel_count = 1;
        } else {
            w.channels[0] = 1;
            w.channels[1] = 3;
            w.channel_count = 2;
        }
        w.waiting = false;
        w.run_lock.lock();
        w.thread = std::thread(render_worker_main, &w, team);
    }
    // A worker that has not reached its gate yet would miss the first turn:
    // wait until each one holds its gate and waits on its run lock.
    for (int k = 0; k < render_worker_count; k++)
        while (!render_worker_table[k].waiting)
            plat_sleep_ms(1);
}

void render_workers_release()
{
    for (int k = 0; k < render_worker_count; k++)
        render_worker_table[k].run_lock.unlock();
    for (int k = 0; k < render_worker_count; k++)
        render_worker_table[k].gate_lock.lock();
}

void render_workers_collect()
{
    for (int k = 0; k < render_worker_count; k++)
        render_worker_table[k].run_lock.lock();
    for (int k = 0; k < render_worker_count; k++)
        render_worker_table[k].gate_lock.unlock();
}

void render_workers_stop()
{
    render_workers_quit = true;
    for (int k = 0; k < render_worker_count; k++) {
        render_worker &w = render_worker_table[k];
        w.run_lock.unlock();
        w.thread.join();
    }
    render_worker_count = 0;
}
