// COUNTOUR by the book, for the tests that hold its loops to it: every
// threshold in turn over the memory-order run, then the mode. Reads the
// frame size from x_res and y_res.
#pragma once

#include "core/core_state.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// What the stage of type `type` (0..5) with step q leaves in the frame.
inline std::vector<uint32_t> countour_reference(const std::vector<uint32_t> &in, int32_t q, int32_t type)
{
    std::vector<uint32_t> work(in.size(), 0u);
    const size_t first = (size_t)x_res + 1, last = (size_t)(y_res - 2) * x_res + x_res - 2;
    auto sum = [&](size_t p) { return (in[p] & 255) + (in[p] >> 8 & 255) + (in[p] >> 16 & 255); };
    if (type < 3) {
        for (uint32_t e = 3 * q; e <= 767; e += 3 * q)
            for (size_t p = first; p <= last; p++) {
                const bool a = sum(p + 1) > e, u = sum(p - x_res) > e, d = sum(p + x_res) > e;
                if (a != u || u != d)
                    work[p] = in[p];
            }
    } else {
        for (uint32_t t = q; t <= 255; t += q)
            for (size_t p = first; p <= last; p++)
                for (int b = 0; b < 3; b++) {
                    auto side = [&](size_t at) { return (in[at] >> (8 * b) & 255) > t; };
                    const bool l = side(p - 1), r = side(p + 1), u = side(p - x_res), d = side(p + x_res);
                    if (!(l == r && r == u && u == d))
                        work[p] = (work[p] & ~(255u << (8 * b))) | (in[p] & (255u << (8 * b)));
                }
    }
    std::vector<uint32_t> out(in.size());
    for (size_t p = 0; p < in.size(); p++) {
        uint32_t v = 0;
        for (int b = 0; b < 4; b++) {
            const int32_t f = in[p] >> (8 * b) & 255, w = work[p] >> (8 * b) & 255;
            const int32_t r = type % 3 == 0 ? w : type % 3 == 1 ? std::min(f + w, 255) : std::max(f - w, 0);
            v |= (uint32_t)r << (8 * b);
        }
        out[p] = v;
    }
    return out;
}
