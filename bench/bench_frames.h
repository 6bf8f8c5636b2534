// Frames for the benchmarks that compare with ffmpeg: filled with the same
// pseudo-random bytes on every run, and written out raw so the script can
// hand the very same bytes to the peer.
#pragma once

#include "gfxlib/gfx_tables.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline void bench_fill(uint8_t *p, size_t n, uint32_t seed)
{
    uint32_t s = seed;
    for (size_t i = 0; i < n; i++) {
        s = s * 214013 + 2531011;
        p[i] = (uint8_t)(s >> 16);
    }
}

template <class A> inline void bench_write_raw(const std::string &path, const std::vector<uint32_t, A> &frame)
{
    if (FILE *f = fopen(path.c_str(), "wb")) {
        fwrite(frame.data(), 4, frame.size(), f);
        fclose(f);
    }
}

// The OpenMP team a benchmark runs with: the number in the environment
// variable `name`, 1 when it is unset.
inline int bench_threads_from(const char *name)
{
    const char *t = getenv(name);
    return t ? std::max(1, atoi(t)) : 1;
}

// A smooth picture with some grain, as video: gradients in red and green
// across and down, diagonal bands in blue, 5 bits of noise on all three.
inline void bench_video_frame(uint32_t *p, int w, int h, uint32_t seed)
{
    uint32_t s = seed;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            s = s * 214013 + 2531011;
            const uint32_t n = s >> 16 & 31;
            p[(size_t)y * w + x] = (uint32_t)((x * 255 / w + n) & 255) << 16 |
                                   (uint32_t)((y * 255 / h + n) & 255) << 8 | (uint32_t)(((x + y) / 12 + n) & 255);
        }
}

// The same picture into a vector of w x h pixels, from the classic seed 777.
inline void bench_video_frame(std::vector<uint32_t> &frame, int w, int h)
{
    frame.assign((size_t)w * h, 0);
    bench_video_frame(frame.data(), w, h, 777);
}

// The engine's blend table, rows 0..383 by the data file's rule (rows
// 256.. mirror 127..0).
inline std::vector<uint8_t> bench_coltab_rows()
{
    std::vector<uint8_t> rows(384 * 256);
    for (int k = 0; k < 384; k++)
        for (int v = 0; v < 256; v++)
            rows[(size_t)k * 256 + v] = gfx_coltab_value(k < 256 ? k : 383 - k, v);
    return rows;
}

inline void bench_coltab(std::vector<uint8_t> &rows)
{
    rows = bench_coltab_rows();
}
