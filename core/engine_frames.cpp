#include "core/engine_frames.h"

#include "core/core_state.h"
#include "core/log.h"
#include "mixer/mixer.h"

#include <cstddef>
#include <vector>


namespace {
struct frame_block {
    void *pixels;
    size_t bytes;
};
}

// Engine thread only: what frame_pool_alloc made, for the release. The
// mixer exchanges these pointers between slots freely, so the release goes
// by address, not by slot.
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

static void frame_forget(void *&pointer)
{
    for (const frame_block &block : frame_blocks)
        if (pointer == block.pixels)
            pointer = nullptr;
}

void frame_pool_release()
{
    for (void *&slot : frame_pool)
        frame_forget(slot);
    for (int k = 0; k < 5; k++) {
        frame_forget(slot_work_a[k]);
        frame_forget(slot_work_b[k]);
    }
    for (void *&history : render_history.frames)
        frame_forget(history);
    frame_forget(out_frame);
    frame_forget(mix_frame);
    for (const frame_block &block : frame_blocks)
        mem_free(block.pixels, block.bytes);
    frame_blocks.clear();
}

void frame_pool_alloc()
{
    frame_pool_release();
    // Square-ish buffers are one row taller than wide: the rotating and
    // zooming stages read a little past the frame.
    size_t square = (size_t)x_res * (size_t)(x_res + 1) * 4;
    size_t frame = (size_t)x_res * (size_t)(y_res + 1) * 4;
    frame_pool_take(&frame_pool[pool_mix_start], square);
    frame_pool_take(&out_frame, square);
    frame_pool_take(&frame_pool[pool_fade_result], square);
    for (int slot = 0; slot <= 5; slot++)
        frame_pool_take(&frame_pool[slot], square);
    for (int k = 0; k < 5; k++) {
        frame_pool_take(&slot_work_a[k], square);
        frame_pool_take(&slot_work_b[k], frame);
    }
    frame_pool_take(&frame_pool[pool_fade_snapshot], frame);
    frame_pool_take(&frame_pool[pool_fade_work], frame);
    for (void *&history : render_history.frames)
        frame_pool_take(&history, frame);
}
