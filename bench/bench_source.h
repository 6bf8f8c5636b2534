// A picture source driven as a channel drives it, for the benchmarks of
// whole sources: its load and reset messages, its lines, and renders into
// a frame of its own; and the opaque test picture they walk.
#pragma once

#include "bench_frames.h"

#include "core/source.h"
#include "gfxlib/gfx_picture.h"

#include <cstring>
#include <vector>

// An opaque w x h picture of seeded pseudo-random colours.
inline void bench_opaque_picture(picture *p, int w, int h, uint32_t seed)
{
    gfx_picture_alloc32(p, w, h);
    const size_t bytes = (size_t)w * h * 4;
    bench_fill(p->pixels, bytes, seed);
    for (size_t i = 3; i < bytes; i += 4)
        p->pixels[i] = 255;
}

struct bench_source {
    std::vector<uint32_t> frame;
    std::vector<uint8_t> block;

    // `block_size` is at least the largest record of the sources driven.
    bench_source(int w, int h, size_t block_size) : frame((size_t)w * h, 0), block(block_size) {}

    // The source's load, then its defaults into the record.
    void start(source_handler handler, const char *name)
    {
        source_ctx loaded;
        loaded.name = name;
        handler(msg_loaded, &loaded);
        source_ctx reset;
        handler(msg_reset, &reset);
        memcpy(block.data(), reset.default_block, (size_t)reset.default_size);
    }

    void line(source_handler handler, const char *text)
    {
        source_ctx ctx;
        ctx.params = block.data();
        ctx.line = text;
        handler(msg_load_line, &ctx);
    }

    void render(source_handler handler)
    {
        source_ctx ctx;
        ctx.params = block.data();
        void *f = frame.data();
        ctx.frame = &f;
        handler(msg_render, &ctx);
    }
};
