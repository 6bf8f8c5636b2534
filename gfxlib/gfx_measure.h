// Which of two ways of the same work is faster on this processor, for
// kernels that choose once between loops whose speed depends on the
// processor more than on its maker.
//
// Threads: any; the calls are the caller's.
#pragma once

#include <algorithm>
#include <chrono>

// True where `second()` beat `first()`: the fastest of seven runs of each,
// taken in turn, so a pause of the thread in one run weighs on neither.
template <class First, class Second> bool gfx_second_faster(First first, Second second)
{
    using clock = std::chrono::steady_clock;
    clock::duration best[2] = {clock::duration::max(), clock::duration::max()};
    for (int round = 0; round < 7; round++)
        for (int way = 0; way < 2; way++) {
            const auto start = clock::now();
            if (way)
                second();
            else
                first();
            best[way] = std::min(best[way], clock::now() - start);
        }
    return best[1] < best[0];
}
