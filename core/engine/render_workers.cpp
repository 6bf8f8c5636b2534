#include "core/engine/render_workers.h"

#include "core/engine/engine_loop.h"
#include "core/rows.h"
#include "mixer/mixer.h"

#include <omp.h>

#include <algorithm>
#include <atomic>

namespace {
// A share of the render stretch: the engine thread's, or a worker's
// channels.
struct render_share {
    int channels[2] = {0, 0};
    int channel_count = 0;
    bool engine = false;
};
}

// Written by the engine thread outside the render stretch only.
static render_share render_shares[4];
static int render_share_count;  // 0 without workers
static rows_team render_parts[4];
static std::atomic<int> render_parts_running;
static uint8_t render_channels_wanted = 0x0F;
static void (*render_engine_share)() = nullptr;

// Each channel's frame slot this turn.
static const int render_channel_slot[4] = {-1, 45, 46, 47};

static void render_share_run(const render_share &share)
{
    if (share.engine) {
        if (render_engine_share)
            render_engine_share();
        return;
    }
    for (int i = 0; i < share.channel_count; i++) {
        int ch = share.channels[i];
        if (!(render_channels_wanted & (1u << ch)))
            continue;
        mixer_render_channel(ch, &frame_pool[render_channel_slot[ch]]);
        channel_rendered[ch] = 1;
    }
}

void render_workers_start(uint8_t mode)
{
    int workers = mode == 4 ? 3 : mode == 2 ? 1 : 0;
    render_workers_count_set(workers);
    if (workers == 0) {
        render_share_count = 0;
        return;
    }
    // A loop inside a part that is not one of the part's own runs on the
    // calling thread: OpenMP must not start a nested team for it.
    omp_set_max_active_levels(1);
    render_share_count = workers + 1;
    render_shares[0] = render_share{};
    render_shares[0].engine = true;
    for (int k = 1; k <= workers; k++) {
        render_share &s = render_shares[k];
        s = render_share{};
        if (mode == 4) {
            s.channels[0] = k;
            s.channel_count = 1;
        } else {
            s.channels[0] = 1;
            s.channels[1] = 3;
            s.channel_count = 2;
        }
    }
}

void render_workers_run(uint8_t wanted, void (*engine_share)())
{
    render_channels_wanted = wanted;
    render_engine_share = engine_share;
    const int shares = render_share_count;
    if (shares == 0) {
        if (engine_share)
            engine_share();
        return;
    }
    int parts = 1;
    // The team of the engine thread's own loops: no thread starts or ends.
#pragma omp parallel
    {
        // Cut the team into parts of consecutive threads, as even as the
        // count allows; the engine thread (thread 0) leads the first part,
        // whose share is its own.
#pragma omp single
        {
            const int threads = omp_get_num_threads();
            parts = std::min(shares, threads);
            for (int p = 0; p < parts; p++) {
                rows_team &part = render_parts[p];
                part.size = threads * (p + 1) / parts - threads * p / parts;
                part.generation.store(0, std::memory_order_relaxed);
                part.pending.store(0, std::memory_order_relaxed);
                part.done = false;
                part.help.store(0, std::memory_order_relaxed);
            }
            render_parts_running.store(parts, std::memory_order_relaxed);
        }
        const int threads = omp_get_num_threads(), t = omp_get_thread_num();
        int p = 0;
        while (p + 1 < parts && threads * (p + 1) / parts <= t)
            p++;
        rows_team &part = render_parts[p];
        const int member = t - threads * p / parts;
        if (member == 0) {
            rows_team_current = &part;
            // More shares than parts (a team smaller than four): a part
            // takes every parts-th share in turn.
            for (int s = p; s < shares; s += parts)
                render_share_run(render_shares[s]);
            rows_team_current = nullptr;
            rows_team_release(&part);
            render_parts_running.fetch_sub(1, std::memory_order_release);
        } else {
            rows_team_serve(&part, member);
        }
        // A part done early lends its threads to the others' loops.
        rows_team_float(render_parts, parts, render_parts_running);
    }
}

void render_workers_stop()
{
    render_share_count = 0;
    render_workers_count_set(0);
}
