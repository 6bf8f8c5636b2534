// The mapping source's block and picture table, for the tests; the engine
// reaches the source only through its handler.
//
// Threads: mapping_pictures is filled on msg_loaded (engine thread) and only
// read by renders; a render writes only its own channel's block.
#pragma once

#include "sources/picture/picture_source_pictures.h"

#include <cstdint>

struct mapping_vertex {
    float x, y, z;                  // the eye looks along +z, y downwards
    float screen_x, screen_y;       // written by the render
    float depth;                    // written by the render (z)
    int32_t screen_xi, screen_yi;   // written by the render
    float u, v;                     // 0..1 across the picture
    uint8_t reserved[24];
};
static_assert(sizeof(mapping_vertex) == 64);

struct mapping_triangle {
    mapping_vertex v[3];
    int32_t texture;                // index into mapping_pictures
    uint8_t reserved[12];
};
static_assert(sizeof(mapping_triangle) == 208);

inline constexpr int32_t mapping_triangle_max = 32;

struct mapping_params {
    int32_t edit_target;            // 1..32: where the tick copies triangle 0
    int32_t count;                  // triangles 1..count are drawn
    mapping_triangle triangles[mapping_triangle_max + 1];  // 0 is the edit triangle
};
static_assert(sizeof(mapping_params) == 6872);

extern collected_pictures mapping_pictures;

// The static default block that msg_reset refills and the panel edits.
extern mapping_params mapping_default_block;

// One vertex projected onto an x_res x y_res frame (z 0 counts as 0.0001);
// the screen fields of the vertex are written.
void mapping_project(mapping_vertex &v);
