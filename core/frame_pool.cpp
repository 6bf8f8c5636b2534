// The frame pool's slots and the whole-frame helpers (see frame_pool.h).
#include "core/frame_pool.h"

#include "core/core_state.h"
#include "core/log.h"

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

void frame_copy(void *to, const void *from)
{
    if (to && from && to != from)
        memcpy(to, from, frame_bytes());
}

void frame_clear(void *frame)
{
    if (frame)
        memset(frame, 0, frame_bytes());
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
