// The sources that cut pictures apart on a 64 x 48 frame: the blend table,
// pictures registered in the picture cache as another module's, the show
// clock, and the channel block read through a copy of the source's record.
#pragma once

#include "picture_source_fixture.h"

#include "core/engine_clock.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_picture.h"
#include "gfxlib/gfx_tables.h"
#include "sources/picture/mkschm.h"
#include "sources/picture/picblock.h"
#include "sources/picture/picliner.h"
#include "sources/picture/picslicer.h"
#include "support/test_fixtures.h"

#include <deque>
#include <functional>

class cut_source_test : public picture_source_fixture {
protected:
    void SetUp() override
    {
        size.set(64, 48);
        picture_source_fixture::SetUp();
        gfxlib_init(false);
        gfx_cache_clear();
        engine_time = 0;
    }
    void TearDown() override
    {
        // The sources' lists point at the pictures freed below: a later
        // test of this program must not find them there.
        for (collected_pictures *c : {&mkschm_pictures, &picblock_pictures, &picliner_pictures, &picslicer_pictures})
            c->pictures.clear();
        gfx_cache_clear();
        for (picture &p : pictures)
            gfx_picture_release(&p);
        gfxlib_free();
        engine_time = 0;
        picture_source_fixture::TearDown();
    }

    // A 32-bit picture registered under `name` by `owner`; colour(x, y)
    // gives each pixel word.
    picture &add_picture(int w, int h, std::function<uint32_t(int, int)> colour, const char *name = "pic",
                         const char *owner = "picblur")
    {
        picture &p = pictures.emplace_back();
        gfx_picture_alloc32(&p, w, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                reinterpret_cast<uint32_t *>(p.pixels)[y * w + x] = colour(x, y);
        gfx_cache_add(&p, name, owner);
        return p;
    }
    // A pattern whose every pixel differs from its neighbours, opaque.
    static uint32_t pattern(int x, int y) { return 0xFF000000u | (uint32_t)(x * 3 + 1) << 16 | (uint32_t)(y * 5 + 2) << 8 | (uint32_t)((x ^ y) + 7); }

    void collect(source_handler handler, const char *name)
    {
        source_ctx ctx;
        ctx.name = name;
        handler(msg_loaded, &ctx);
    }
    void render(source_handler handler, int32_t t, uint8_t slot = 0)
    {
        engine_time = t;
        send(handler, msg_render, slot);
    }
    void tick(source_handler handler, int32_t t)
    {
        engine_time = t;
        send(handler, msg_tick);
    }
    uint32_t *frame_pixels() const { return static_cast<uint32_t *>(mix_frame); }
    template <typename T> T &rec() { return *reinterpret_cast<T *>(block.data()); }

    std::deque<picture> pictures;
};
