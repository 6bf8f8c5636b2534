// Geneviz, the autonomous generative visual: a 128 x 128 lattice of nodes
// joined by links (grown by a pen, cut by an eraser, inside a window the
// narrative opens), a 120 x 67 Gray-Scott field seeded by walkers, the
// mouse and the spectrum, and the rectangles, runners and full blocks found
// on the lattice every frame. Slow control values from MIDI controllers
// steer it, and every frame it records posteffect lines for the first
// channel's chain.
//
// Threads: everything but the channel block is one shared world. msg_load
// fills it on the engine thread before any render. msg_tick (the field
// step), the keys and the mouse run on the engine thread before the
// channels render, the MIDI controllers and notes after the render workers
// finished. Channels that run geneviz render at once (the engine thread for
// channel 0, workers for the others), so a render and an overlay take
// geneviz_render_lock for their whole length: such channels take turns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

struct source_ctx;

// The channel's parameter block (the static default block has the same
// layout).
struct geneviz_block {
    int32_t red_level, green_level, blue_level;     // background, 0..255
    int32_t unused;
    int32_t show_status;                            // 1: the overlay prints the status
    int32_t show_markers;                           // 1: the overlay draws the corner markers
    int32_t reserved[1152];
    int32_t pen_request;                            // 1: the next render takes one pen step
    int32_t eraser_request;                         // 1: the next render takes one eraser step
};
static_assert(sizeof(geneviz_block) == 4640);

// One node of the lattice.
struct geneviz_node {
    uint8_t on;             // link_mask != 0
    uint8_t completed;      // a pen step made the mask 15; the runner step takes it
    uint8_t link_up, link_right, link_down, link_left;
    uint8_t link_mask;      // up 1, right 2, down 4, left 8
};
static_assert(sizeof(geneviz_node) == 7);

inline constexpr int geneviz_lattice_size = 128;
inline constexpr int geneviz_grid_w = 120, geneviz_grid_h = 67;
inline constexpr int geneviz_rect_max = 256, geneviz_runner_max = 256, geneviz_block_max = 64;
// Direction numbers: 0 up, 1 right, 2 down, 3 left; -1 none.
inline constexpr int geneviz_no_dir = -1;

struct geneviz_rect {
    int32_t x, y, w, h;
    int32_t type;           // 0 1x1, 1 2x1, 2 1x2, 3 2x2
    int32_t pair;           // 0 single, 1 absorbs its partner, -1 absorbed
    int32_t pair_w, pair_h;
};
struct geneviz_runner {
    int32_t time_ctl;       // engine time of the last move
    int32_t x, y, dir;
    int32_t period;         // ms between moves
};
struct geneviz_block4 {
    int32_t x, y, w, h;
    int32_t time_ctl;       // engine time when found
    int32_t dying;
    int32_t death_time;
};

// The shared control values and world state.
struct geneviz_state_record {
    int32_t pen_x, pen_y;
    int32_t eraser_x, eraser_y;
    int32_t paint_x, paint_y, paint_w, paint_h;
    int32_t top, right, bottom, left;
    int32_t rect_count, runner_count, block_count;
    int32_t walker1_x, walker1_y, walker2_x, walker2_y;
    int32_t narativ, time_ctl, speed, chaos, speed_smooth;
    int32_t snd1, snd2, snd1_mod, snd2_mod;
    int32_t glitch, glitch_type;
    int32_t ring_a[32], ring_b[32];
    int32_t ring_a_pos, ring_b_pos;
    const float *spectrum;
    float spec_min, spec_max, spec_range;
    int32_t markers[8];     // large TL, TR, BL, BR, then small TL, TR, BL, BR
};
extern geneviz_state_record geneviz_state;
extern geneviz_block geneviz_default_block;

extern geneviz_node *geneviz_lattice[geneviz_lattice_size];
extern geneviz_rect geneviz_rects[geneviz_rect_max];
extern geneviz_runner geneviz_runners[geneviz_runner_max];
extern geneviz_block4 geneviz_blocks[geneviz_block_max];

// The reaction-diffusion field: cell (x, y) is element y * width + x.
struct geneviz_rd_grid {
    uint64_t width, height;
    double feed, kill, diffusion_u, diffusion_v;
    double *u, *v, *u_next, *v_next;
};
extern geneviz_rd_grid geneviz_grid;
extern uint8_t *geneviz_shade_map;      // 120 x 67 bytes

// Held by a render and an overlay for their whole length.
extern std::mutex geneviz_render_lock;
// Set once msg_load got every block; nothing simulates or paints before.
extern bool geneviz_ready;

// geneviz.cpp
void geneviz_handler(uint8_t code, source_ctx *ctx);
// The palette pixel at (column, row) as red, green, blue; black when the
// palette is missing, smaller than 1,024 x 1,024 or not 32-bit (logged once).
void geneviz_palette_rgb(int32_t column, int32_t row, uint8_t rgb[3]);
inline constexpr const char geneviz_palette_name[] = "tesk\\colore.png";
// Test seam: when > 0, the allocation with this number (counted from 1 at
// each msg_load) fails as if the heap were out.
extern int32_t geneviz_fail_alloc_at;
// A zeroed block (counted in alloc_mem_total when `counted`); null on
// failure, with "ALLOC_MEM ERROR [size:%d]" logged and alloc_mem_error set.
void *geneviz_alloc(size_t bytes, bool counted);
void geneviz_release(void *block, size_t bytes, bool counted);

// geneviz_panel.cpp
extern struct gui_panel geneviz_panels[2];
void geneviz_panel(int32_t index);
void geneviz_free_panels();

// geneviz_controls.cpp
// The controller part of msg_input (after the colour encoders).
void geneviz_controllers(const source_ctx *ctx);
// The window for the current narativ and time_ctl.
void geneviz_window();
// One frame: background, window, lattice, field seeds, lists, glitch lines.
void geneviz_paint(source_ctx *ctx);
// Every glitch line of the current glitch type, recorded at `clock`.
void geneviz_glitch_lines(int32_t clock);

// geneviz_field.cpp
// false when an array cannot be allocated (logged, the others released).
bool geneviz_alloc_grid(geneviz_rd_grid &grid, uint64_t width, uint64_t height, double feed, double kill,
                        double diffusion_u, double diffusion_v);
void geneviz_free_grid(geneviz_rd_grid &grid);
void geneviz_tick(geneviz_rd_grid &grid, double dt);
// V at the cell and at its four neighbours, coordinates taken modulo the grid.
void geneviz_plus_stamp(geneviz_rd_grid &grid, int32_t x, int32_t y, double centre, double neighbour);
void geneviz_shade_rebuild(const geneviz_rd_grid &grid, uint8_t *shade);

// geneviz_lattice.cpp
geneviz_node *geneviz_node_at(int32_t x, int32_t y);     // null off the lattice
void geneviz_node_clear(int32_t x, int32_t y);
int geneviz_pen_step();
int geneviz_eraser_step();
// Collapse (one empty row, one empty column of the last painted box), the
// painted box and the eraser kept inside it.
void geneviz_upkeep();
void geneviz_cell_rule(int32_t x, int32_t y);
void geneviz_rect_pass();
void geneviz_pairing();
void geneviz_runners_step();
void geneviz_block_pass();
// Whether the node has its link in direction d.
bool geneviz_has_link(const geneviz_node &n, int d);
// Removes the row (column) when none of its nodes has a link: the rows
// below move up (the columns right of it move left), the last is cleared.
void geneviz_remove_row_if_empty(int32_t y);
void geneviz_remove_column_if_empty(int32_t x);

// geneviz_scene.cpp: the composer. Colours are red, green, blue.
void geneviz_paint_scene(uint32_t *frame);
void geneviz_shade_overlay(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t rgb[3]);
void geneviz_scene_switch(uint32_t *frame, int32_t x, int32_t y, int32_t cell_w, int32_t cell_h, uint8_t mask);
// The rectangle (corners in any order, clipped) blended at weight k 0..127
// through coltab.
void geneviz_blend_rect(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t rgb[3],
                        int32_t k);
// The rectangle (corners in any order, clipped) set to the pixel value.
void geneviz_fill_rect(uint32_t *frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
// A filled disc: one span a row by the midpoint method, each row once.
void geneviz_fill_disc(uint32_t *frame, int32_t cx, int32_t cy, int32_t radius, const uint8_t rgb[3]);
// The same shapes drawn as on a frame-sized `target` and clipped to it,
// their pixels then kept ox, oy further on (those that land outside the
// frame left out) and only on frame rows [first, end). The colour is
// 0xRRGGBB.
void geneviz_fill_rect_at(uint32_t *target, int32_t ox, int32_t oy, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                          uint32_t colour, int32_t first, int32_t end);
void geneviz_fill_disc_at(uint32_t *target, int32_t ox, int32_t oy, int32_t cx, int32_t cy, int32_t radius,
                          uint32_t colour, int32_t first, int32_t end);
// Each channel becomes g + n x (channel - g) / 127 with g the grey.
void geneviz_desaturate(uint8_t rgb[3], int32_t n);

// geneviz_scenes.cpp: the node scene of a link mask on the cell-sized
// canvas whose top-left is (x, y), added to the frame. The canvas is the
// rendering channel's own scratch frame, set by the render.
extern thread_local uint32_t *geneviz_canvas;
void geneviz_scene_draw(uint32_t *frame, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t mask);

// The node scenes as steps kept to be drawn later: a scene's colours and
// random draws are taken as it is recorded, in order, and its steps can
// then be drawn over any rows of the frame, so a frame's scenes go in
// bands of rows over the team, each band drawing every step in order.
struct geneviz_step {
    enum kind_t : uint8_t { rect, disc, add, line } kind;
    bool on_canvas;         // rect, disc: into the canvas, else the frame
    int32_t ox, oy;         // where the canvas's pixel (0, 0) is kept
    int32_t a, b, c, d;     // rect: corners; disc: centre, radius; add: place, size; line: ends
    uint32_t value;         // rect, disc, line: the colour 0xRRGGBB; add: the level
};
using geneviz_steps = std::vector<geneviz_step>;
// Records the scene geneviz_scene_draw draws. With at_cell the canvas's
// pixels are kept where they land on the frame (the canvas then holds each
// scene at its own place, and bands of rows never share canvas rows), else
// at the canvas's top-left, as geneviz_scene_draw keeps them.
void geneviz_scene_record(geneviz_steps &steps, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t mask,
                          bool at_cell);
// The steps drawn on frame rows [first, end) of `frame`, with `canvas`;
// steps on a canvas keep the rows of the frame only when recorded at_cell.
void geneviz_steps_draw(const geneviz_steps &steps, uint32_t *frame, uint32_t *canvas, int32_t first, int32_t end);
// The colour of the end_right and end_left scenes.
void geneviz_scene_colour(uint8_t rgb[3]);
