// What a draw leaves on a team of one thread and on a team of four: a
// paint that shares its rows out over the threads must leave the bytes one
// thread leaves.
#pragma once

#include <omp.h>

#include <array>
#include <cstdint>
#include <vector>

// draw() on a team of one, then of four; the team size is put back.
template <class Draw> std::array<std::vector<uint32_t>, 2> frames_of_one_and_four(Draw &&draw)
{
    const int before = omp_get_max_threads();
    std::array<std::vector<uint32_t>, 2> frames;
    for (int k = 0; k < 2; k++) {
        omp_set_num_threads(k == 0 ? 1 : 4);
        frames[(size_t)k] = draw();
    }
    omp_set_num_threads(before);
    return frames;
}
