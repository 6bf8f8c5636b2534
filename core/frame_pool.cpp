// The frame pool's slots and the whole-frame helpers (see frame_pool.h).
#include "core/frame_pool.h"

#include "core/core_state.h"

#include <cstring>

void *frame_pool[frame_pool_slots];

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
