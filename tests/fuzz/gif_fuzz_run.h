// The GIF target's one run, shared by the run at lowered limits (gif) and
// the run at the engine's own limits (gif_engine): any bytes through the
// reader (from memory, and through the file stream) and the frame
// composition, checked against the limits in force.
#pragma once

#include "fuzz_support.h"

#include "core/log.h"
#include "gfxlib/gfx_gif.h"
#include "gfxlib/gfx_gif_stream.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

inline void gif_fuzz_check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "gif_fuzz: %s\n", what);
        abort();
    }
}

inline gfx_gif_file *gif_fuzz_read_through_file(const uint8_t *data, size_t size)
{
    FILE *file = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!file)
        return nullptr;
    std::unique_ptr<gfx_gif_stream> s(new gfx_gif_stream);
    gfx_gif_stream_file(s.get(), file);
    gfx_gif_file *model = gfx_gif_new();
    gfx_gif_read_stream(s.get(), model);
    fclose(file);
    return model;
}

inline int gif_fuzz_run(const uint8_t *data, size_t size, const gfx_gif_limits_record &limits)
{
    fuzz_setup();
    gfx_gif_limits = limits;
    // One input in eight goes through the file stream (fmemopen has no
    // empty buffer, so empty inputs stay in memory).
    gfx_gif_file *model = size && (data[size - 1] & 7) == 0 ? gif_fuzz_read_through_file(data, size)
                                                            : gfx_gif_read_memory(data, size);
    if (!model)
        return 0;
    gif_fuzz_check(model->decoded_pixels <= limits.model_pixels, "model past its index bytes");
    const int64_t before = alloc_mem_total;
    int32_t count = 0;
    picture **frames = gfx_gif_to_frames(&count, model);
    gif_fuzz_check(alloc_mem_total - before <= limits.frame_bytes, "frames past their bytes");
    for (int32_t i = 0; i < count; i++)
        gif_fuzz_check(frames[i]->width == model->screen->width && frames[i]->height == model->screen->height,
                       "a frame not of the screen size");
    gfx_gif_frames_free(frames, count);
    gif_fuzz_check(alloc_mem_total == before, "frame bytes not given back");
    gfx_gif_file_free(model);
    fuzz_done();
    return 0;
}
