// The picture walks (picplasma, picwave, picmaze, genetron, lumatron): the
// cut sources' fixture with a pixel pattern that names its own index, the
// sentinel a render must not leave, and channels rendered on threads of
// their own.
#pragma once

#include "cut_source_fixture.h"

#include "core/crand.h"

#include <thread>

class walk_test : public cut_source_test {
protected:
    static constexpr uint32_t sentinel = 0x5A123456u;

    // A frame of another size, with the frame pool made for it.
    void resize(int32_t w, int32_t h)
    {
        frame_pool_release();
        size.set(w, h);
        frame_pool_alloc();
        mix_frame = frame_pool[121];
    }

    // A picture whose pixel i holds i in its green and red bytes and
    // `blue` in its blue byte, opaque.
    picture &index_picture(int w, int h, uint8_t blue, const char *name = "pic")
    {
        return add_picture(w, h, [w, blue](int x, int y) {
            return 0xFF000000u | (uint32_t)((y * w + x) & 0xFFFF) << 8 | blue;
        }, name);
    }
    static uint32_t index_of(uint32_t pixel) { return pixel >> 8 & 0xFFFF; }

    // Renders `slots` channels with their own blocks and frames, each on a
    // fresh thread (a fresh random state): all at once, or one at a time.
    std::vector<std::vector<uint32_t>> render_channels(source_handler handler,
                                                       std::vector<std::vector<uint8_t>> &blocks, bool at_once)
    {
        std::vector<std::vector<uint32_t>> frames(blocks.size(), std::vector<uint32_t>((size_t)x_res * y_res, 0));
        std::vector<void *> pointers(blocks.size());
        auto one = [&](size_t k) {
            source_ctx ctx;
            ctx.slot = (uint8_t)k;
            ctx.params = blocks[k].data();
            ctx.input = &input;
            pointers[k] = frames[k].data();
            ctx.frame = &pointers[k];
            handler(msg_render, &ctx);
        };
        std::vector<std::thread> threads;
        for (size_t k = 0; k < blocks.size(); k++) {
            threads.emplace_back(one, k);
            if (!at_once)
                threads.back().join();
        }
        for (std::thread &t : threads)
            if (t.joinable())
                t.join();
        return frames;
    }

    log_capture log;
};
