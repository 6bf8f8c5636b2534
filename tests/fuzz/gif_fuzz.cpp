// Any bytes through the GIF reader (from memory, and through the file
// stream) and the frame composition. The limits are lowered so that one
// input costs little; the target checks that nothing passes them.
#include "fuzz_support.h"

#include "core/log.h"
#include "gfxlib/gfx_gif.h"
#include "gfxlib/gfx_gif_stream.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

// A 256 x 256 screen, 256 K index bytes, 4 MB of frames: every limit is
// still reached by small inputs, and none costs much time.
static const gfx_gif_limits_record fuzz_limits = {1 << 16, 1 << 18, 1 << 22};


static void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "gif_fuzz: %s\n", what);
        abort();
    }
}

static gfx_gif_file *read_through_file(const uint8_t *data, size_t size)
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_setup();
    gfx_gif_limits = fuzz_limits;
    // One input in eight goes through the file stream (fmemopen has no
    // empty buffer, so empty inputs stay in memory).
    gfx_gif_file *model = size && (data[size - 1] & 7) == 0 ? read_through_file(data, size)
                                                            : gfx_gif_read_memory(data, size);
    if (!model)
        return 0;
    check(model->decoded_pixels <= fuzz_limits.model_pixels, "model past its index bytes");
    const int64_t before = alloc_mem_total;
    int32_t count = 0;
    picture **frames = gfx_gif_to_frames(&count, model);
    check(alloc_mem_total - before <= fuzz_limits.frame_bytes, "frames past their bytes");
    for (int32_t i = 0; i < count; i++)
        check(frames[i]->width == model->screen->width && frames[i]->height == model->screen->height,
              "a frame not of the screen size");
    gfx_gif_frames_free(frames, count);
    check(alloc_mem_total == before, "frame bytes not given back");
    gfx_gif_file_free(model);
    fuzz_done();
    return 0;
}
