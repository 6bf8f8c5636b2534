#include "core/engine/engine_frames.h"

#include "core/core_state.h"
#include "core/log.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects.h"

#include <cstddef>


void frame_pool_release()
{
    for (void *&slot : frame_pool)
        frame_pool_forget(slot);
    for (int k = 0; k < 5; k++) {
        frame_pool_forget(slot_work_a[k]);
        frame_pool_forget(slot_work_b[k]);
        frame_pool_forget(stage_frames[k]);
    }
    for (void *&history : render_history.frames)
        frame_pool_forget(history);
    frame_pool_forget(out_frame);
    frame_pool_forget(mix_frame);
    // The posteffects' gapper stores live outside the pool's slots; a
    // pointer left behind could name a block of the next start.
    for (auto &stores : posteffect_gapper_stores)
        for (void *&store : stores)
            frame_pool_forget(store);
    frame_pool_free_blocks();
}

void frame_pool_alloc()
{
    frame_pool_release();
    // Sized by the larger side: a frame taller than wide must still fit
    // whole, and the rotating stages read up to a square of the width.
    size_t square = frame_square_bytes();
    size_t frame = (size_t)x_res * (size_t)(y_res + 1) * 4;
    frame_pool_take(&frame_pool[pool_mix_start], square);
    frame_pool_take(&out_frame, square);
    frame_pool_take(&frame_pool[pool_fade_result], square);
    for (int slot = 0; slot <= 5; slot++)
        frame_pool_take(&frame_pool[slot], square);
    for (int k = 0; k < 5; k++) {
        frame_pool_take(&slot_work_a[k], square);
        frame_pool_take(&slot_work_b[k], frame);
        frame_pool_take(&stage_frames[k], square);
    }
    frame_pool_take(&frame_pool[pool_fade_snapshot], frame);
    frame_pool_take(&frame_pool[pool_fade_work], frame);
    for (void *&history : render_history.frames)
        frame_pool_take(&history, frame);
}
