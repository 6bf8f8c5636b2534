// What the tests of the two-layer sources share: the blend table in place,
// random frames and pictures, and the picture table a source collects.
#pragma once

#include "picture_source_fixture.h"

#include "core/crand.h"
#include "core/engine_clock.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_picture.h"
#include "gfxlib/gfx_tables.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

// coltab as the engine lays it out (rows 0..383), installed while it lives.
class coltab_guard {
public:
    coltab_guard() : saved(coltab), rows(coltab_bytes)
    {
        for (int k = 0; k < 256; k++)
            for (int v = 0; v < 256; v++)
                rows[(size_t)k * 256 + v] = gfx_coltab_value(k, v);
        for (int i = 0; i < 128; i++)
            memcpy(&rows[(size_t)(256 + i) * 256], &rows[(size_t)(127 - i) * 256], 256);
        coltab = rows.data();
    }
    ~coltab_guard() { coltab = saved; }
    coltab_guard(const coltab_guard &) = delete;
    coltab_guard &operator=(const coltab_guard &) = delete;
    uint8_t at(int k, int v) const { return rows[(size_t)k * 256 + v]; }

private:
    uint8_t *saved;
    std::vector<uint8_t> rows;
};

inline std::vector<uint32_t> random_pixels(size_t n, uint32_t seed)
{
    csrand(seed);
    std::vector<uint32_t> v(n);
    for (uint32_t &px : v)
        px = (uint32_t)crand() << 17 ^ (uint32_t)crand() << 2 ^ (uint32_t)crand() >> 7;
    return v;
}

// 32-bit pictures of random texels (alpha set where asked), released with
// the owner; each registered in the cache under `owner`.
class owned_pictures {
public:
    ~owned_pictures()
    {
        for (picture &p : pics)
            gfx_picture_release(&p);
    }
    picture &add32(int32_t w, int32_t h, uint32_t seed, const char *name, const char *owner, bool opaque = true)
    {
        picture &p = pics.emplace_back();
        gfx_picture_alloc32(&p, w, h);
        auto px = random_pixels((size_t)w * h, seed);
        if (opaque)
            for (uint32_t &v : px)
                v |= 0xFF000000u;
        memcpy(p.pixels, px.data(), px.size() * 4);
        p.alpha = 2;
        gfx_cache_add(&p, name, owner);
        return p;
    }
    picture &add8(int32_t w, int32_t h, const char *name, const char *owner)
    {
        picture &p = pics.emplace_back();
        gfx_picture_alloc8(&p, w, h);
        memset(p.pixels, 200, (size_t)w * h);
        gfx_cache_add(&p, name, owner);
        return p;
    }
    const uint32_t *texels(size_t i) const { return reinterpret_cast<const uint32_t *>(pics[i].pixels); }

private:
    std::deque<picture> pics;
};

// A channel of a two-layer source on a `width` x `height` frame at show
// time 0, with the blend table and an empty picture cache; `collect` runs
// the source's list reading and collection.
class two_layer_fixture : public picture_source_fixture {
protected:
    two_layer_fixture(int32_t w, int32_t h, source_handler source, const char *name)
        : width(w), height(h), handler(source), source_name(name)
    {
    }
    void SetUp() override
    {
        picture_source_fixture::SetUp();
        size.set(width, height);
        frame_pool_alloc();
        mix_frame = frame_pool[121];
        gfx_cache_clear();
        saved_time = engine_time;
        engine_time = 0;
    }
    void TearDown() override
    {
        engine_time = saved_time;
        gfx_cache_clear();
        picture_source_fixture::TearDown();
    }
    // The source's own list (from the open pack, if any), then the pictures
    // of other modules.
    void collect()
    {
        source_ctx ctx;
        ctx.name = source_name;
        handler(msg_load, &ctx);
        handler(msg_loaded, &ctx);
    }
    std::vector<uint32_t> frame_of(void *f) const
    {
        const auto *p = static_cast<const uint32_t *>(f);
        return {p, p + (size_t)x_res * y_res};
    }
    std::vector<uint32_t> render(uint8_t slot = 0)
    {
        send(handler, msg_render, slot);
        return frame_of(mix_frame);
    }

    int32_t width, height;
    source_handler handler;
    const char *source_name;
    coltab_guard table;
    owned_pictures pics;
    int32_t saved_time = 0;
};
