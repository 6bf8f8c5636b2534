// Code run as the threaded render modes run a share of the channels: on
// the leader of a part of an OpenMP team, so the row loops of core/rows.h
// inside it split over the part's threads instead of opening a team.
#pragma once

#include "core/rows.h"

// f() on the leader of one part of a team of `threads` threads; returns the
// part's size (a part of one runs every loop on the leader alone).
template <class F> int rows_in_part(int threads, F &&f)
{
    int size = 1;
    rows_parts(
        1,
        [&](int) {
            size = rows_team_size();
            f();
        },
        threads);
    return size;
}

// share(s) for s in 0..shares-1 side by side, each on a part of
// `part_threads` threads of one team (cut as evenly as the runtime's team
// allows when it gives fewer threads).
template <class Share> void rows_parts_of(int shares, int part_threads, Share &&share)
{
    rows_parts(shares, share, shares * (part_threads > 1 ? part_threads : 1));
}
