// Any bytes through the GIF reader and the frame composition at lowered
// limits, so that one input costs little and every limit is reached by
// small inputs. gif_engine_fuzz.cpp runs the same at the engine's own.
#include "gif_fuzz_run.h"

// A 256 x 256 screen, 256 K index bytes, 4 MB of frames.
static const gfx_gif_limits_record fuzz_limits = {1 << 16, 1 << 18, 1 << 22};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return gif_fuzz_run(data, size, fuzz_limits);
}
