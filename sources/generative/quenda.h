// The maker-named 3D effect: a full-output show piece that the mixer draws
// in place of the mix while the record command "quenda" has it on. A
// rotating mesh drawn three times (textured faces, red shrinking edges,
// scattered dotted edges), smeared, trailed, blurred, wobbled, with credit
// lines and an overlay picture, slightly zoomed and outlined in black.
//
// Threads: everything runs on the engine thread: quenda_init at start-up,
// the rest inside mixer_do (the channels are not rendered that turn, so
// view 0 and its face hook are free). No lock.
#pragma once

#include "gfxlib/gfx_3d.h"
#include "gfxlib/gfx_picture.h"
#include "sources/generative/mk3d_model.h"

#include <cstddef>
#include <cstdint>

struct source_ctx;

struct quenda_record {
    float angle_z, angle_x;     // the mesh's turn about z and x, radians
    float phase_c;              // blur level and wobble gain
    float phase_d;              // edge shrink and edge scatter
    uint8_t dot_counter;        // 0..31, spacing of the dotted edges
    int32_t colour_index;       // 0..127, row of the texture window
    gfx_matrix camera;
    uint8_t reserved[36];       // the block keeps its full size
};
static_assert(sizeof(quenda_record) == 124);

extern uint8_t quenda_on;
extern quenda_record quenda_state;

// Advances the state by ctx's step count (dot_counter by one per call).
void quenda_tick(source_ctx *ctx);
// Draws the effect into *ctx->frame (view ctx->slot). The buffer the
// pointer designates keeps its place; the effect works in frames of its
// own. Frames below 640 x 360 are cleared (logged once).
void quenda_paint(source_ctx *ctx);
// Zeroes the state, clears the trail, camera at z = -200.
void quenda_reset();

// The resources, made by quenda_init (again on every call, for the frame
// size of the moment) and read by the paint. A missing one is logged once
// and its layer left out.
extern mk3d_mesh *quenda_mesh;
extern uint32_t *quenda_trail;
extern picture quenda_texture_source;       // 256 wide: the window at every row offset 0..127
extern picture quenda_font;                 // 8-bit font strip
extern picture quenda_overlay;
extern const char *const *quenda_credits;   // ended by a null pointer
void quenda_init();
void quenda_release();
// The paint's two frames of its own (x_res x y_res each), made with the
// trail; quenda_frame_pixels is the size all three were made for. The
// frame size may change after they are made: a reset or paint at another
// size leaves them alone.
extern uint32_t *quenda_frames[2];
extern size_t quenda_frame_pixels;

// The texture window: quenda_texture_size square, starting
// colour_index x 1,024 bytes into the source's pixels.
inline constexpr int32_t quenda_texture_size = 256;
inline constexpr int32_t quenda_window_rows = 128;
// The frame the effect is laid out for: the wobble reads column 320, the
// zoom a 638 x 358 region.
inline constexpr int32_t quenda_min_width = 640, quenda_min_height = 360;

// The three face hooks of the passes.
void quenda_face_texture(uint32_t *frame, int view, gfx_triangle *tri);
void quenda_face_flat(uint32_t *frame, int view, gfx_triangle *tri);
void quenda_face_shaded(uint32_t *frame, int view, gfx_triangle *tri);

// ---- the layers (quenda_layers.cpp) ----------------------------------------

// `count` rows from dst: mode 0 copies src_row into each; mode 1 fades it
// in (level 0 up by 0xFF00 / count a row), mode 2 out (from 0xFF00 down),
// each byte (byte x (level >> 8)) >> 8. Rows are x_res pixels.
void quenda_smear_rows(uint32_t *dst, const uint32_t *src_row, int32_t count, int32_t mode);
// The colour bytes of a row of x_res pixels, moved by `shift`: negative
// shifts wrap by x_res once, the vacated pixels' colour bytes 0; dst's
// fourth bytes stay.
void quenda_shift_row(const uint32_t *src, uint32_t *dst, int32_t shift);
// The mesh's listed vertices into view space (mesh matrix x inverse
// camera) and its listed normals by the inverse camera's rotation.
void quenda_mesh_transform(mk3d_mesh *mesh, const gfx_matrix *camera);
// Screen points of the listed vertices: focal length 4,096, frame centre.
void quenda_mesh_project(mk3d_mesh *mesh);

// d = min(255, a + ((d x 127) >> 7)) or with >> 7 and 125: the trail and
// the composite blends, per byte over x_res x y_res pixels.
void quenda_add_scaled(uint32_t *d, const uint32_t *a, uint32_t mul);
// quenda_add_scaled(d, a, mul) and then (d, b, mul), a row at a time.
void quenda_add_scaled_twice(uint32_t *d, const uint32_t *a, const uint32_t *b, uint32_t mul);
// The paint's trail, a row at a time: the trail t = o added over t scaled by
// 125, its border (first and last rows, first and last pixel of every
// row) cleared; then o = the trail, and k added over o scaled by 127
// twice.
void quenda_trail_step(uint32_t *t, uint32_t *o, const uint32_t *k);
// The credit lines over the frame (pen from (10, 10 + 15 i) per line).
void quenda_draw_credits(uint32_t *frame);
// The overlay picture added at (58, 7), clipped to the frame.
void quenda_add_overlay(uint32_t *frame);
// dst = the top-left 638 x 358 of src scaled to the frame, bilinear.
void quenda_zoom(uint32_t *dst, const uint32_t *src);
// The black outline of the zoomed layer z over o, then z's lit pixels
// over o in the first 4 x (y_res / 4) rows.
void quenda_outline(uint32_t *o, const uint32_t *z);
// Step 13: row y of dst gets row y of src shifted by the brightness walk
// down column 320 of probe, at gain g.
void quenda_wobble(uint32_t *dst, const uint32_t *src, const uint32_t *probe, int32_t gain);

// The font strip's layout, found once when the strip is made: glyph
// height and each character's first column and width (width -1: the
// strip lacks it).
struct quenda_glyph {
    int32_t column, width;
};
extern int32_t quenda_font_height;
extern quenda_glyph quenda_glyphs[256];
void quenda_font_index();
