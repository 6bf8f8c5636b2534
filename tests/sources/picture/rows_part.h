// Work run the way the threaded render modes run it: one OpenMP parallel
// region cut into parts of consecutive threads, each part's first thread
// running its share with the part set as its row-loop team (core/rows.h)
// while the others serve its loops.
#pragma once

#include "core/rows.h"

#include <omp.h>

#include <algorithm>

// share(s) for s in 0..shares-1, share s on the leader of part s of a team
// of shares x part_threads threads (a smaller team, when the runtime gives
// fewer threads, cut as evenly as it allows, a part taking every parts-th
// share in turn).
template <class Share> void rows_parts_run(int shares, int part_threads, Share &&share)
{
    static rows_team parts_of[8];
    shares = std::clamp(shares, 1, 8);
    const int was_levels = omp_get_max_active_levels();
    // Loops that are not the part's own run on the calling thread, as in the
    // render stretch.
    omp_set_max_active_levels(1);
    int parts = 1;
#pragma omp parallel num_threads(shares * std::max(part_threads, 1))
    {
#pragma omp single
        {
            const int threads = omp_get_num_threads();
            parts = std::min(shares, threads);
            for (int p = 0; p < parts; p++) {
                rows_team &part = parts_of[p];
                part.size = threads * (p + 1) / parts - threads * p / parts;
                part.generation.store(0, std::memory_order_relaxed);
                part.pending.store(0, std::memory_order_relaxed);
                part.done = false;
            }
        }
        const int threads = omp_get_num_threads(), t = omp_get_thread_num();
        int p = 0;
        while (p + 1 < parts && threads * (p + 1) / parts <= t)
            p++;
        rows_team &part = parts_of[p];
        const int member = t - threads * p / parts;
        if (member == 0) {
            rows_team_current = &part;
            for (int s = p; s < shares; s += parts)
                share(s);
            rows_team_current = nullptr;
            rows_team_release(&part);
        } else {
            rows_team_serve(&part, member);
        }
    }
    omp_set_max_active_levels(was_levels);
}

// body() on the leader of one part of `threads` threads.
template <class Body> void rows_in_part(int threads, Body &&body)
{
    rows_parts_run(1, threads, [&](int) { body(); });
}
