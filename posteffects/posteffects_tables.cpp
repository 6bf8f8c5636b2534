// The posteffects' look-up tables: polar angle and distance tables, the
// sphere work buffers, the ray tables with their lengths, the cell weights,
// the zoom maps and the VECTORIZE buffers with their point set.
//
// Threads: see posteffects_tables.h.
#include "posteffects/posteffects_tables.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/frame_pool.h"
#include "core/log.h"
#include "core/rows.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_resources.h"
#include "posteffects/posteffects_vectorize.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

uint8_t posteffects_grey_palette[768];
std::vector<int32_t> posteffects_row_offsets;
int32_t posteffects_ray_lengths[posteffects_ray_count];
int32_t posteffects_grid_ray_lengths[posteffects_grid_ray_count];
bool posteffects_grid_tables_usable;
uint8_t posteffects_cell_weights[4][256];
int32_t vectorize_point_count;
std::atomic<int32_t> vectorize_point_start;
int32_t vectorize_clip[4];
float vectorize_triangle[6];
void *(*posteffects_vectorize_alloc)(size_t, size_t) = calloc;

int32_t posteffects_angle_code(int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return 0;
    // A quarter turn is 127 steps; straight up and down take the left
    // half's codes (129, 383) and straight right 511, as the stages expect.
    int32_t l = 0;
    if (dx == 0)
        l = 127;
    else if (dy != 0)
        l = (int32_t)(atanf((float)std::abs(dy) / (float)std::abs(dx)) * 80.85071f);
    if (dy > 0)
        return dx > 0 ? l : 256 - l;
    if (dy < 0)
        return dx > 0 ? 511 - l : 256 + l;
    return dx < 0 ? 256 : 511;
}

static int32_t posteffects_distance(int32_t dx, int32_t dy)
{
    return (int32_t)std::sqrt((double)dx * dx + (double)dy * dy);
}

void *posteffects_take(void **where, size_t bytes)
{
    frame_pool_drop(where);
    frame_pool_take(where, bytes);
    return *where;
}

static int32_t *posteffects_take_slot(int slot, size_t bytes)
{
    return static_cast<int32_t *>(posteffects_take(&frame_pool[slot], bytes));
}

// Angle codes and distances of every pixel of a w x h grid around (cx, cy).
static void posteffects_fill_polar(int32_t *angles, int32_t *distances, int32_t w, int32_t h, int32_t cx,
                                   int32_t cy, bool grid)
{
    rows_for(0, h, [&](int64_t r) {
        const int32_t row = (int32_t)r;
        for (int32_t col = 0; col < w; col++) {
            int32_t dx = col - cx, dy = row - cy;
            size_t i = (size_t)row * (size_t)w + (size_t)col;
            if (angles) {
                int32_t a = posteffects_angle_code(dx, dy);
                angles[i] = grid ? (a & ~1) << 7 : a << 9;
            }
            if (distances)
                distances[i] = posteffects_distance(dx, dy);
        }
    });
}

// Rays of `steps` steps of `stride` pixels from (cx, cy) in a w x h image,
// ray k at the angle 2 pi k / (count - 1); each ray's length is its first
// step outside the image.
static void posteffects_fill_rays(int32_t *rays, int32_t *lengths, int32_t count, int32_t steps, int32_t stride,
                                  int32_t w, int32_t h, int32_t cx, int32_t cy)
{
    for (int32_t k = 0; k < count; k++) {
        double theta = 2.0 * M_PI * k / (count - 1);
        double c = std::cos(theta), s = std::sin(theta);
        lengths[k] = steps;
        for (int32_t m = 0; m < steps; m++) {
            double d = (double)stride * m;
            int32_t col = (int32_t)(c * d + cx), row = (int32_t)(s * d + cy);
            bool inside = col >= 0 && col < w && row >= 0 && row < h;
            int32_t entry = inside ? col + w * row : -1;
            if (rays)
                rays[(size_t)k * steps + m] = entry;
            if (!inside && lengths[k] == steps)
                lengths[k] = m;
        }
    }
}

void posteffects_alloc_buffers()
{
    int32_t x = x_res, y = y_res;
    size_t frame = (size_t)x * (size_t)y * 4;
    // The 320 x 240 grids are allocated at their own size: sized from the
    // frame they would be too small under 640 x 480.
    size_t grid = (size_t)posteffects_grid_w * posteffects_grid_h * 4;
    int32_t *angles = posteffects_take_slot(pool_polar, frame);
    int32_t *grid_angles = posteffects_take_slot(pool_polar + 1, grid);
    int32_t *distances = posteffects_take_slot(pool_polar + 2, frame);
    int32_t *grid_distances = posteffects_take_slot(pool_polar + 3, grid);
    for (int s = 0; s < 4; s++)
        posteffects_take_slot(pool_sphere + s, posteffects_sphere_bytes);
    int32_t *rays = posteffects_take_slot(pool_rays, (size_t)posteffects_ray_count * posteffects_ray_count * 4);
    int32_t *grid_rays =
        posteffects_take_slot(pool_rays + 1, (size_t)posteffects_grid_ray_count * posteffects_grid_ray_count * 4);

    // A missing table is skipped; the other half of a pair is still built.
    posteffects_fill_polar(angles, distances, x, y, x / 2, y / 2, false);
    posteffects_fill_polar(grid_angles, grid_distances, posteffects_grid_w, posteffects_grid_h,
                           posteffects_grid_w / 2, posteffects_grid_h / 2, true);
    posteffects_fill_rays(rays, posteffects_ray_lengths, posteffects_ray_count, posteffects_ray_count, 1, x, y,
                          x / 2, y / 2);
    posteffects_fill_rays(grid_rays, posteffects_grid_ray_lengths, posteffects_grid_ray_count,
                          posteffects_grid_ray_count, 2, 640, 480, 320, 240);
    posteffects_grid_tables_usable = x >= 640 && y >= 480;
    if (!posteffects_grid_tables_usable)
        engine_log("> posteffects < frame %dx%d under 640x480: the 320x240 and 640x480 tables stay unused", x,
                   y);
}

void posteffects_build_lens_tables()
{
    for (int i = 0; i < 2; i++)
        posteffects_take_slot(pool_lens_unused + i, (size_t)1280 * 960 * 4);
}

static uint8_t posteffects_weight(float v)
{
    int32_t w = (int32_t)v;
    return (uint8_t)(w < 0 ? 0 : w > 255 ? 255 : w);
}

void posteffects_build_cell_weights()
{
    for (int32_t i = 0; i < 16; i++)
        for (int32_t k = 0; k < 16; k++) {
            float u = k / 16.0f, v = i / 16.0f;
            int32_t e = i * 16 + k;
            posteffects_cell_weights[0][e] = posteffects_weight(255.0f * (1 - u) * (1 - v));
            posteffects_cell_weights[1][e] = posteffects_weight(255.0f * u * (1 - v));
            posteffects_cell_weights[2][e] = posteffects_weight(255.0f * (1 - u) * v);
            posteffects_cell_weights[3][e] = posteffects_weight(i * k * 255 / 256.0f);
        }
}

int32_t posteffects_zoom_map(int32_t slot, int32_t size)
{
    if (slot < 0 || slot > 3)
        return 0;
    // 16.16 fixed point in 64 bits: a * y_res << 16 passes 32 bits at
    // 640 x 1080.
    uint64_t x = (uint64_t)(x_res > 0 ? x_res : 1), y = (uint64_t)(y_res > 0 ? y_res : 1);
    uint64_t a = size < 0 ? 0 : (uint64_t)size;
    if (2 * a > x)
        a = x / 2;
    uint64_t step_x = ((x - 2 * a) << 16) / x;
    uint64_t top = ((a * y) << 16) / x;
    uint64_t step_y = ((y << 16) - 2 * top) / y;
    int32_t *map = static_cast<int32_t *>(frame_pool[pool_zoom_map + slot]);
    if (map && x_res > 0 && y_res > 0) {
        rows_for(0, y_res, [&](int64_t r) {
            uint64_t row = (top + (uint64_t)r * step_y) >> 16;
            int32_t *out = map + (size_t)r * (size_t)x_res;
            for (int32_t n = 0; n < x_res; n++) {
                uint64_t col = ((a << 16) + (uint64_t)n * step_x) >> 16;
                out[n] = (int32_t)((row * x + col) * 4);
            }
        });
    }
    return (int32_t)step_x;
}

// ---- VECTORIZE ----

namespace {
struct vectorize_buffer {
    int slot;
    size_t bytes;
};
// In allocation order; the point set (slot 55) stays for the whole run.
// The work areas repeat per render slot: channels render VECTORIZE on
// different threads at once, and one shared mesh would mix their frames.
constexpr size_t vectorize_per_slot = vectorize_render_slots;
const vectorize_buffer vectorize_buffers[] = {
    {pool_vectorize + 1, 8 * vectorize_work_points * vectorize_per_slot},
    {pool_vectorize, 8 * vectorize_set_points},
    {pool_vectorize + 4, 8 * vectorize_edges * vectorize_per_slot},
    {pool_vectorize + 3, vectorize_triangles * vectorize_per_slot},
    {pool_vectorize + 2, sizeof(vectorize_triangle_record) * vectorize_triangles * vectorize_per_slot},
    {0, 0},
};
}  // namespace

void vectorize_release(int slot)
{
    free(frame_pool[slot]);
    frame_pool[slot] = nullptr;
}

static void vectorize_fill_points(float *points, int32_t max_x, int32_t max_y)
{
    for (int32_t i = 0; i < vectorize_point_max; i++) {
        float px, py;
        bool repeated;
        do {
            int32_t dx = crand() % (max_x + 80) - 40;
            int32_t dy = crand() % (max_y + 80) - 40;
            px = (float)dx;
            py = (float)dy;
            repeated = false;
            for (int32_t j = 0; j < i && !repeated; j++)
                repeated = points[2 * j] == px && points[2 * j + 1] == py;
            points[2 * i] = (float)(dx < 0 ? 0 : dx > max_x ? max_x : dx);
            points[2 * i + 1] = (float)(dy < 0 ? 0 : dy > max_y ? max_y : dy);
        } while (repeated);
    }
    memcpy(points + 2 * vectorize_point_max, points, sizeof(float) * 2 * 1024);
}

void posteffects_setup_3d(int32_t max_x, int32_t max_y)
{
    vectorize_point_count = 1000;
    vectorize_point_start = 0;
    vectorize_clip[0] = 0;
    vectorize_clip[1] = 0;
    vectorize_clip[2] = max_x;
    vectorize_clip[3] = max_y;
    float cx = (float)(x_res - 1) / 2, cy = (float)(y_res - 1) / 2;
    float h = (float)(x_res > y_res ? x_res + 1 : y_res + 1);
    const float corners[6] = {cx - 2 * h, cy - h, cx, cy + h, cx + 2 * h, cy - h};
    memcpy(vectorize_triangle, corners, sizeof corners);
    for (const vectorize_buffer *b = vectorize_buffers; b->bytes; b++) {
        vectorize_release(b->slot);
        frame_pool[b->slot] = posteffects_vectorize_alloc(1, b->bytes);
        if (!frame_pool[b->slot]) {
            // The stage must not run on a partial set: give back what was
            // taken here, so nothing is released twice later.
            for (const vectorize_buffer *t = vectorize_buffers; t != b; t++)
                vectorize_release(t->slot);
            vectorize_point_count = 0;
            return;
        }
    }
    vectorize_fill_points(static_cast<float *>(frame_pool[pool_vectorize]), max_x < 0 ? 0 : max_x,
                          max_y < 0 ? 0 : max_y);
}

void posteffects_free()
{
    for (int slot : {pool_vectorize + 1, pool_vectorize + 4, pool_vectorize + 3, pool_vectorize + 2})
        vectorize_release(slot);
    vectorize_point_count = 0;
}
