// The drawing workloads that draw_bench (ours) and draw_ref_bench (cairo and
// Mesa llvmpipe) both time, made from one seeded generator so that both
// draw exactly the same shapes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace draw_workload {

inline constexpr int frame_w = 1920, frame_h = 1080;
inline constexpr int line_count = 2000, fill_count = 300, textured_count = 300;
inline constexpr int texture_side = 256;
inline constexpr const char *text = "The quick brown fox jumps over the lazy dog 0123456789";
inline constexpr int text_size = 32;

struct point {
    int32_t x, y;
    float depth, u, v;
};
struct segment {
    point a, b;
};
struct triangle {
    point p[3];
};

struct lcg {
    uint32_t state = 12345;
    int32_t next(int32_t n)
    {
        state = state * 1103515245u + 12345u;
        return (int32_t)((state >> 8) % (uint32_t)n);
    }
};

inline std::vector<segment> lines()
{
    lcg r;
    std::vector<segment> out(line_count);
    for (auto &s : out)
        s = {{r.next(frame_w), r.next(frame_h), 1, 0, 0}, {r.next(frame_w), r.next(frame_h), 1, 0, 0}};
    return out;
}

// Triangles of about 40 to 200 pixels a side, with depths and texture
// coordinates for the textured runs.
inline std::vector<triangle> triangles(int count)
{
    lcg r;
    std::vector<triangle> out((size_t)count);
    for (auto &t : out) {
        int32_t cx = 100 + r.next(frame_w - 200), cy = 100 + r.next(frame_h - 200);
        const float uv[3][2] = {{0, 0}, {1, 0}, {0.5f, 1}};
        for (int k = 0; k < 3; k++)
            t.p[k] = {cx + r.next(200) - 100, cy + r.next(200) - 100, 1.0f + (float)r.next(100) / 25.0f,
                      uv[k][0], uv[k][1]};
    }
    return out;
}

// 10,000 circles of radius 4..200 with their centres on the frame.
inline constexpr int circle_count = 10000;
struct circle {
    int32_t x, y, r;
};
inline std::vector<circle> circles()
{
    lcg r;
    std::vector<circle> out(circle_count);
    for (auto &c : out)
        c = {r.next(frame_w), r.next(frame_h), 4 + r.next(197)};
    return out;
}

inline std::vector<uint32_t> texture()
{
    std::vector<uint32_t> t((size_t)texture_side * texture_side);
    for (int y = 0; y < texture_side; y++)
        for (int x = 0; x < texture_side; x++)
            t[(size_t)(y * texture_side + x)] = 0xFF000000u | (uint32_t)(x ^ y) << 16 | (uint32_t)x << 8 | (uint32_t)y;
    return t;
}

}    // namespace draw_workload
