// The posteffects' shared look-up tables and per-slot work buffers, built
// once by the unit's start-up (posteffects_init) for the stages to read.
//
// Where they live (x = x_res, y = y_res, sizes in bytes):
//   frame_pool[pool_snapshot/zoom_map/feedback/merge/noise/offset_map + s]
//       per render slot s: 4*x*y each, cleared at start-up
//   frame_pool[pool_grad_vect_map + s]  x*y index map of VECT GRAD
//   frame_pool[pool_emboss_map + s]     262,144
//   posteffect_gapper_stores[s][0..1]   4*x*y each
//   frame_pool[pool_noise_work]         4*x*y noise frame (bytes 0..254)
//   frame_pool[pool_lens_tables + i]    8 lens/twirl tables of 4*x*x
//   frame_pool[pool_difference]         65,536: [a*256 + b] = max(a - b, 0)
//   frame_pool[pool_polar + 0]          4*x*y angle codes << 9 around (x/2, y/2)
//   frame_pool[pool_polar + 1]          320 x 240 int32: (code & ~1) << 7 around (160, 120)
//   frame_pool[pool_polar + 2]          4*x*y distances from (x/2, y/2)
//   frame_pool[pool_polar + 3]          320 x 240 int32 distances from (160, 120)
//   frame_pool[pool_sphere + s]         1,048,576 per render slot s, cleared
//   frame_pool[pool_rays]               512 rays x 512 steps: pixel index or -1
//   frame_pool[pool_rays + 1]           256 rays x 256 steps in a 640 x 480
//                                       image: x + 640*y or -1
//   frame_pool[pool_vectorize + 0..4]   the VECTORIZE point set and work areas
// A buffer whose allocation failed stays null: a stage that finds its
// buffer null does nothing.
//
// Threads: built on the engine thread before any render. The shared tables
// are read-only afterwards and read by every render thread at once. A
// per-slot buffer belongs to the thread rendering that slot's set; the
// engine thread touches it only between renders (resets, copies, swaps).
// The zoom map of a slot is also rebuilt by a "zoom_size" line, which
// arrives on the engine thread between the slot's renders.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// Angle codes: one step is 1/512 turn.
inline constexpr int32_t posteffects_ray_count = 512;
inline constexpr int32_t posteffects_grid_ray_count = 256;
inline constexpr int32_t posteffects_grid_w = 320, posteffects_grid_h = 240;
inline constexpr int32_t posteffects_sphere_bytes = 1048576;
inline constexpr int32_t posteffects_emboss_map_bytes = 262144;

// The grey palette of GRAY and DITHER: 256 entries (i, i, i).
extern uint8_t posteffects_grey_palette[768];
// Byte offset of each frame row (r * x_res * 4), y_res entries.
extern std::vector<int32_t> posteffects_row_offsets;
// Per ray of the frame ray table: the first step outside the frame, or 512.
extern int32_t posteffects_ray_lengths[posteffects_ray_count];
// Per ray of the 640 x 480 ray table: the first step outside, or 256.
extern int32_t posteffects_grid_ray_lengths[posteffects_grid_ray_count];
// The 320 x 240 polar tables and the 640 x 480 ray table describe a
// 640 x 480 image: on a smaller frame they exist but must not be used, and
// this is false.
extern bool posteffects_grid_tables_usable;
// MOSAIC 8/16's bilinear corner weights of a 16 x 16 cell: entry i*16 + k
// (row i, column k) of top-left, top-right, bottom-left, bottom-right.
extern uint8_t posteffects_cell_weights[4][256];

// VECTORIZE: the number of points in use (0 while its buffers are missing,
// and after msg_free), the running start into the point set, the clip
// window and the enclosing triangle's corners (x, y pairs). The start is
// moved by every render thread running the stage, hence atomic.
extern int32_t vectorize_point_count;
extern std::atomic<int32_t> vectorize_point_start;
extern int32_t vectorize_clip[4];
extern float vectorize_triangle[6];
inline constexpr int32_t vectorize_point_max = 2048;

// A zeroed buffer of the frame pool into *where (released with the pool),
// after giving back the one *where held from an earlier start-up; null
// when the allocation failed (logged, alloc_mem_error set).
void *posteffects_take(void **where, size_t bytes);
// Gives back every buffer and list the start-up took: a second start-up
// begins with it, and tests end with it.
void posteffects_release();
// Frees one VECTORIZE buffer of the frame pool and nulls its slot.
void vectorize_release(int slot);

// The angle code (0..511) of a point at (dx, dy) from a centre, rows
// growing downwards; 0 at the centre.
int32_t posteffects_angle_code(int32_t dx, int32_t dy);

// Allocates and fills the polar, sphere and ray tables and the ray lengths.
void posteffects_alloc_buffers();
// Two tables of 1280 x 960 int32 (pool_lens_unused) that no stage reads.
void posteffects_build_lens_tables();
void posteffects_build_cell_weights();
// The VECTORIZE buffers (not counted in alloc_mem_total; the work areas
// hold one region per render slot, posteffects_vectorize.h) and its point
// set inside 0..max_x, 0..max_y. Stops at the first failed allocation,
// releases what it took and leaves vectorize_point_count 0 (posteffects_free
// then has nothing to release twice).
void posteffects_setup_3d(int32_t max_x, int32_t max_y);
// The allocator of the VECTORIZE buffers (calloc); tests make it fail.
extern void *(*posteffects_vectorize_alloc)(size_t count, size_t size);
