// What the tests of the two-layer sources share: the blend table in place,
// random frames and pictures, and the picture table a source collects.
#pragma once

#include "core/crand.h"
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
