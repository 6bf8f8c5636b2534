// mk-3d's renderer: the depth-sorted triangle list with its per-view face
// hooks, the frame paint, the vertex effects and the hooks themselves.
//
// A view is a mixer channel (0..3). Every table here is indexed by the
// view, and mk-3d paints channel n with view n on that channel's render
// thread, so no two threads touch one view's rows at once and no lock is
// taken. The maker-named effect uses a view of its own in the same way.
//
// A drawn vertex keeps its view-space position in owner_f[0], owner_f[1]
// (x, y) and depth (z); sx, sy hold its screen point, and mk3d_no_screen in
// owner_rest marks a vertex in front of which the camera has no screen
// point (view z at or below 0).
#pragma once

#include "sources/generative/mk3d.h"

#include <cstdint>

inline constexpr int mk3d_view_count = mk3d_channel_count;

// ---- the triangle list ------------------------------------------------------

using mk3d_face_hook = void (*)(uint32_t *frame, int view, gfx_triangle *tri);
// The hook each view draws its triangles with; null draws nothing.
extern mk3d_face_hook mk3d_face_hooks[mk3d_view_count];
// A face hook's band form: the face drawn on frame rows first .. end - 1
// only, each row as the whole face's draw leaves it, on the calling
// thread.
using mk3d_face_band_hook = void (*)(uint32_t *frame, int view, const gfx_triangle *tri, int32_t first,
                                     int32_t end);

inline constexpr int32_t mk3d_sort_max = 32768;

// Draws the mesh's visible triangles, farthest first, through the view's
// hook: mode 0 every one, mode 1 the farthest level / 10,000 of them, any
// other mode none. The mesh is culled for the view, its listed vertices
// carry view-space positions and screen points. `band` is the band form of
// a hook of another effect's (null: mk3d_band_hook's, if any).
void mk3d_build_triangles(uint32_t *frame, int view, mk3d_mesh *mesh, int mode, int32_t level,
                          mk3d_face_band_hook band = nullptr);

// The triangles the last call handed (or would have handed) to the hook,
// in drawing order: for tests that check the clipping.
int32_t mk3d_sorted_count(int view);
const gfx_triangle *mk3d_sorted_triangle(int view, int32_t i);

// A screen coordinate: x_res / 2 + 4096 x / z (or y_res / 2 - 4096 y / z)
// held to 8 frame sizes either side before it becomes an integer; a NaN
// goes to the far low end.
int32_t mk3d_screen_x(double x, double z);
int32_t mk3d_screen_y(double y, double z);

// The mesh's listed vertices carried into view space by m (x, y in
// owner_f[0], owner_f[1], z in depth), and its listed normal records
// turned by the 3 x 3 part of `turn` (into the same fields).
void mk3d_view_space(mk3d_mesh *mesh, const gfx_matrix &m, const gfx_matrix &turn);

// The vertex flag for "no screen point".
inline bool mk3d_no_screen(const gfx_vertex &v) { return v.owner_rest[0] != 0; }
inline void mk3d_set_no_screen(gfx_vertex &v, bool none) { v.owner_rest[0] = none ? 1 : 0; }

// ---- the pass style and the face hooks --------------------------------------

struct mk3d_style {
    int32_t opacity;
    int32_t line_mode;          // 1 solid, other values dotted with that step
    int32_t line_width;         // 1 hairline, other values a wide line
    int32_t effect, effect_level;
    const uint8_t *colour;      // R, G, B in the parameter block
    int32_t flat_level;         // 0..255
    mk3d_dot_style_record dots;
};
extern mk3d_style mk3d_pass_style[mk3d_view_count];

void mk3d_face_texture(uint32_t *frame, int view, gfx_triangle *tri);
void mk3d_face_flat(uint32_t *frame, int view, gfx_triangle *tri);
void mk3d_face_shade(uint32_t *frame, int view, gfx_triangle *tri);
void mk3d_face_wire(uint32_t *frame, int view, gfx_triangle *tri);
void mk3d_face_dots(uint32_t *frame, int view, gfx_triangle *tri);

// The band form of `hook` under the view's pass style as it stands, or
// null where there is none (a hook that changes the faces or shares a
// table between them: the faces then go one by one).
mk3d_face_band_hook mk3d_band_hook(mk3d_face_hook hook, int view);

// A line in one of the three styles: mode 1 and width 1 a hairline, mode 1
// and another width a wide line, any other mode dotted with that step.
void mk3d_line(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t mode, int32_t width,
               const uint8_t *rgb, int32_t opacity);
// The flat colour of a face whose view-space normal has x component nx.
void mk3d_shaded_colour(const uint8_t *rgb, int32_t flat_level, float nx, uint8_t out[3]);
// Darkens the pixels under the triangle through coltab by the colour.
void mk3d_fill_multiply(uint32_t *frame, int view, const gfx_triangle *tri, const uint8_t *rgb);

// A dot style's colour index (0..31) and size index (0..39) for the
// phase steps colour_step and size_step and the view depth z.
int32_t mk3d_dot_colour(const mk3d_dot_style_record &s, int64_t colour_step);
int32_t mk3d_dot_size(const mk3d_dot_style_record &s, int64_t size_step, float z);

// The dot overlay of a view: items queued by the dots hook, drawn and
// emptied after the pass.
struct mk3d_overlay_item {
    int32_t x0, y0;
    uint8_t colour_index, opacity, size;
};
inline constexpr int32_t mk3d_overlay_max = 16384;
int32_t mk3d_overlay_count(int view);
const mk3d_overlay_item &mk3d_overlay_at(int view, int32_t i);
void mk3d_draw_overlay(uint32_t *frame, int view);
// One dot sprite centred on (x, y), blended by its alpha at the opacity.
void mk3d_dot_blit(uint32_t *frame, int32_t x, int32_t y, int32_t colour, int32_t size, int32_t opacity);
void mk3d_overlay_clear(int view);

// ---- the vertex effects -------------------------------------------------------

// The mesh drawn for model 1 (second 0) or model 2 (second 1) of the
// channel after the sequence, the spectrum distortion and the object morph,
// or null when the entry holds no mesh.
mk3d_mesh *mk3d_vertex_effects(const mk3d_params &p, int second, int channel, int32_t now);

// A wave of the engine clock: sin(2 pi (now mod period) / period); a period
// of 0 gives 0.
double mk3d_wave(int64_t now, int32_t period);

// ---- the paint ---------------------------------------------------------------

// What msg_render does: both models, their passes, the merge layer, the
// levels and the kept frame.
void mk3d_paint(source_ctx *ctx);
