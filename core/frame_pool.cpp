// The frame pool's slots and the whole-frame helpers (see frame_pool.h).
#include "core/frame_pool.h"

#include "core/core_state.h"
#include "core/log.h"
#include "core/rows.h"

#include <omp.h>

#include <algorithm>
#include <cstring>
#include <vector>

void *frame_pool[frame_pool_slots];
void *stage_frames[5];
uint8_t channel_rendered[4];
uint8_t mixer_input_used[4][4];

// Written by the engine thread while no worker runs.
static int render_worker_total;

int render_workers_count()
{
    return render_worker_total;
}

void render_workers_count_set(int count)
{
    render_worker_total = count;
}

size_t frame_bytes()
{
    return (size_t)x_res * (size_t)y_res * 4;
}

size_t frame_square_bytes()
{
    return (size_t)x_res * (size_t)(std::max(x_res, y_res) + 1) * 4;
}

// One thread moves about half of what the memory can take: a whole frame
// (8 MB at 1920x1080) goes over the OpenMP team in bands of rows. Smaller
// frames are not worth waking the team for. Inside a parallel region (or a
// worker's team of one) the loop runs on the calling thread alone.
static constexpr size_t frame_parallel_bytes = size_t{1} << 20;

template <class F> static void frame_bands(size_t bytes, F f)
{
    const int64_t rows = y_res, row = (int64_t)x_res * 4;
    if (bytes < frame_parallel_bytes || rows <= 1 || (size_t)(rows * row) != bytes) {
        f(0, bytes);
        return;
    }
    // Blocks of sixteen whole rows (long moves), taken as threads come
    // free: a thread the system wakes late does not hold the frame up, the
    // others take its blocks.
    constexpr int64_t block = 16;
    const int64_t blocks = (rows + block - 1) / block;
    rows_for_dynamic(0, blocks, 1, [&](int64_t b) {
        const int64_t first = b * block, end = std::min(rows, first + block);
        f((size_t)(first * row), (size_t)((end - first) * row));
    });
}

void frame_copy(void *to, const void *from)
{
    if (!to || !from || to == from)
        return;
    auto *d = static_cast<uint8_t *>(to);
    const auto *s = static_cast<const uint8_t *>(from);
    frame_bands(frame_bytes(), [=](size_t at, size_t n) { memcpy(d + at, s + at, n); });
}

void frame_clear(void *frame)
{
    if (!frame)
        return;
    auto *d = static_cast<uint8_t *>(frame);
    frame_bands(frame_bytes(), [=](size_t at, size_t n) { memset(d + at, 0, n); });
}

void frame_fill(void *frame, uint32_t pixel)
{
    if (!frame)
        return;
    auto *d = static_cast<uint32_t *>(frame);
    frame_bands(frame_bytes(), [=](size_t at, size_t n) { std::fill_n(d + at / 4, n / 4, pixel); });
}

namespace {
struct frame_block {
    void *pixels;
    size_t bytes;
};
}

// Engine thread only: every buffer frame_pool_take made, for the release.
static std::vector<frame_block> frame_blocks;

void frame_pool_take(void **where, size_t bytes)
{
    *where = mem_alloc(bytes);
    if (*where)
        frame_blocks.push_back({*where, bytes});
}

void frame_pool_drop(void **where)
{
    for (size_t i = 0; i < frame_blocks.size(); i++)
        if (*where && *where == frame_blocks[i].pixels) {
            mem_free(frame_blocks[i].pixels, frame_blocks[i].bytes);
            frame_blocks.erase(frame_blocks.begin() + (std::ptrdiff_t)i);
            *where = nullptr;
            return;
        }
}

void frame_pool_forget(void *&pointer)
{
    for (const frame_block &block : frame_blocks)
        if (pointer == block.pixels)
            pointer = nullptr;
}

void frame_pool_free_blocks()
{
    for (const frame_block &block : frame_blocks)
        mem_free(block.pixels, block.bytes);
    frame_blocks.clear();
}
