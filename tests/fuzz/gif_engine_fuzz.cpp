// Any bytes through the GIF reader and the frame composition at the
// limits the engine itself reads with: what a picture bank meets. An input
// may cost hundreds of megabytes here (a large screen, many images); the
// limits are what keeps it from costing more.
#include "gif_fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return gif_fuzz_run(data, size, gfx_gif_default_limits);
}
