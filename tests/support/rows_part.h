// Code run as the threaded render modes run a share of the channels: on
// the leader of a part of the OpenMP team, so the row loops of core/rows.h
// inside it split over the part's threads instead of opening a team.
#pragma once

#include "core/rows.h"

#include <omp.h>

#include <algorithm>

// f() on the leader of a part of `threads` threads of the whole team (fewer
// when the team is smaller); returns the part's size. A part of one runs
// every loop on the leader alone. The region keeps the whole team, as the
// render stretch does: a smaller one would make the OpenMP runtime end the
// rest of its pool and start it again at the next loop.
template <class F> int rows_in_part(int threads, F &&f)
{
    rows_team part;
#pragma omp parallel
    {
#pragma omp single
        part.size = std::max(1, std::min(threads, omp_get_num_threads()));
        // The single's barrier: every member sees the size before a loop.
        const int member = omp_get_thread_num();
        if (member == 0) {
            rows_team_current = &part;
            f();
            rows_team_current = nullptr;
            rows_team_release(&part);
        } else if (member < part.size) {
            rows_team_serve(&part, member);
        }
    }
    return part.size;
}
