// The shapes geneviz's composer draws most, as fixed lists for the ratios
// of bench/compare_draw.sh: filled discs (runners, cursors, the scenes'
// dots) and rectangle blends (halftone squares, pairs, full blocks) on a
// 1920 x 1080 frame. geneviz_scene_bench draws them with the engine,
// draw_ref_bench with cairo.
#pragma once

#include <cstdint>
#include <vector>

namespace geneviz_workload {

constexpr int frame_w = 1920, frame_h = 1080;
constexpr int disc_count = 2000, blend_count = 2000;
// The blend weight of a paired rectangle, out of 127.
constexpr int blend_weight = 96;

struct disc {
    int32_t x, y, r;
};
struct box {
    int32_t x0, y0, x1, y1;
};

inline uint32_t next(uint32_t &s)
{
    s = s * 1664525u + 1013904223u;
    return s >> 8;
}

inline std::vector<disc> discs()
{
    std::vector<disc> out;
    uint32_t s = 7;
    for (int i = 0; i < disc_count; i++)
        out.push_back({(int32_t)(next(s) % frame_w), (int32_t)(next(s) % frame_h), (int32_t)(2 + next(s) % 30)});
    return out;
}

inline std::vector<box> boxes()
{
    std::vector<box> out;
    uint32_t s = 11;
    for (int i = 0; i < blend_count; i++) {
        const int32_t x = (int32_t)(next(s) % (frame_w - 80)), y = (int32_t)(next(s) % (frame_h - 80));
        out.push_back({x, y, x + 8 + (int32_t)(next(s) % 64), y + 8 + (int32_t)(next(s) % 64)});
    }
    return out;
}

}  // namespace geneviz_workload
