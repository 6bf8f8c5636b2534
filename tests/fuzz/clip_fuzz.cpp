// Any bytes as a video clip through the platform's clip reader (FFmpeg):
// opened as aviplay opens its clips, then frames fetched as the player
// fetches them (the first, the next, the last, one the input picks, and a
// step back), each read whole so that the sanitizers see a frame shorter
// than the size the clip reports.
#include "fuzz_support.h"

#include "platform/plat_clip.h"

#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "clip_fuzz: %s\n", what);
        abort();
    }
}

uint32_t frame_sum(const uint32_t *frame, const plat_clip_info &info)
{
    uint32_t sum = 0;
    for (size_t i = 0, n = (size_t)info.width * info.height; i < n; i++)
        sum += frame[i];
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_setup();
    const std::string path = fuzz_data_path("fuzz.avi");
    if (!fuzz_write(path, data, size))
        return 0;
    plat_clip_info info;
    plat_clip *clip = plat_clip_open(path, &info);
    if (!clip)
        return 0;
    check(info.width > 0 && info.height > 0 && info.width <= plat_clip_max_side && info.height <= plat_clip_max_side,
          "a clip opened outside the size bounds");
    check(info.length > 0 && info.fps > 0 && info.fps <= plat_clip_max_fps, "a clip opened without length or rate");
    const int32_t picked = size ? (int32_t)(data[size / 2] % info.length) : 0;
    const int32_t order[] = {0, 1, info.length - 1, picked, picked - 1, info.length, -1};
    volatile uint32_t sink = 0;
    for (int32_t index : order) {
        const uint32_t *frame = plat_clip_frame(clip, index);
        check(!frame || (index >= 0 && index < info.length), "a frame outside the stream");
        if (frame)
            sink = sink + frame_sum(frame, info);
    }
    plat_clip_close(clip);
    fuzz_done();
    return 0;
}
