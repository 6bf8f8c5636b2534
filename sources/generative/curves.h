// curves: 32 random quadratic spline curves of which only a short piece,
// travelling along each curve, is drawn as a white anti-aliased line on
// black.
//
// Threads: a render and a tick touch only the channel's block; the default
// block is written on the engine thread (msg_reset).
#pragma once

#include <cstdint>

inline constexpr int curves_count = 32;
inline constexpr int curves_points = 61;

struct curves_curve {
    int32_t count;                  // points written (61)
    float position;                 // start of the visible piece, in segments
    float length;                   // segments drawn (29)
    float span;                     // length of the visible piece, in segments
    float points[curves_points][2]; // P0..P60, frame pixels
    float rest[6];
};
static_assert(sizeof(curves_curve) == 528);

struct curves_params {
    curves_curve curve[curves_count];
};
static_assert(sizeof(curves_params) == 16896);

extern curves_params curves_default_block;

struct gui_panel;
extern gui_panel curves_panels[1];
