// Frames for the benchmarks that compare with ffmpeg: filled with the same
// pseudo-random bytes on every run, and written out raw so the script can
// hand the very same bytes to the peer.
#pragma once

#include <cstdint>
#include <cstdio>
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

inline void bench_write_raw(const std::string &path, const std::vector<uint32_t> &frame)
{
    if (FILE *f = fopen(path.c_str(), "wb")) {
        fwrite(frame.data(), 4, frame.size(), f);
        fclose(f);
    }
}
