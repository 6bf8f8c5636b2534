// Inside our Flash player: the device-space scene of one frame and the
// rasteriser that draws it. Only platform/plat_swf*.cpp use this.
#pragma once

#include "platform/plat_swf.h"

#include <cstdint>
#include <vector>

// A y-monotonic line or quadratic piece in device pixels, top (y0) to
// bottom (y1); dir is +1 when the original edge ran downwards.
struct plat_swf_dev_edge {
    double x0, y0, cx, cy, x1, y1;
    bool curve;
    int dir;
};

// One filled region: edges [first, first + count) of the scene, its colour
// (0xAARRGGBB) and its rule (even-odd for fills, nonzero for strokes).
struct plat_swf_path {
    uint32_t first, count;
    uint32_t colour;
    bool nonzero;
    double xmin, xmax, ymin, ymax;
};

struct plat_swf_scene {
    std::vector<plat_swf_dev_edge> edges;
    std::vector<plat_swf_path> paths;
};

// The paths of `frame` of the movie under `view` (movie twips to device
// pixels), in drawing order. The vectors are reused: after the first
// frames nothing is allocated.
void plat_swf_build_scene(const plat_swf_movie &movie, int32_t frame, const plat_swf_matrix &view,
                          plat_swf_scene &scene);
// The background, then every path over it.
void plat_swf_draw_scene(const plat_swf_scene &scene, uint32_t background, uint32_t *pixels, int32_t width,
                         int32_t height);
