// Any bytes as a Flash movie for our player: parsed, and when it is taken,
// played and drawn at a few frames, zoomed and panned, into a small
// picture. A refused movie must leave the player empty and black; nothing
// may read or write outside the movie or the picture, or run unbounded.
#include "fuzz_support.h"

#include "platform/plat_swf.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_setup();
    constexpr int32_t w = 40, h = 30;
    static plat_swf_player *player = plat_swf_create(w, h);
    static std::vector<uint32_t> pixels((size_t)w * h);
    const bool loaded = plat_swf_load_bytes(player, data, size, "fuzz", 0);
    if (loaded != plat_swf_loaded(player) || (plat_swf_total_frames(player) > 0) != loaded) {
        fprintf(stderr, "swf_fuzz: a %s movie reports %d frames\n", loaded ? "taken" : "refused",
                (int)plat_swf_total_frames(player));
        abort();
    }
    const int32_t total = plat_swf_total_frames(player);
    for (int64_t now : {0, 400, 100000}) {
        const int32_t frame = plat_swf_current_frame(player, now);
        if (loaded && (frame < 0 || frame >= total))
            abort();
        plat_swf_draw(player, frame, pixels.data());
    }
    if (!loaded) {
        for (uint32_t p : pixels)
            if (p != 0)
                abort();
    } else {
        plat_swf_zoom(player, 400);
        plat_swf_pan(player, 1000, -1000, 0);
        plat_swf_draw(player, total - 1, pixels.data());
        plat_swf_zoom(player, 0);
    }
    fuzz_done();
    return 0;
}
