/*
 * Gives pictures their pixel memory and keeps the engine's running byte total in step with it. Two
 * layers do this: the raw pixel buffers touch no total, while the picture allocators add a
 * buffer's bytes and release subtracts them. The subtraction is worked out from the record's
 * current fields, so kind, width and height must stay unchanged while counted pixels are held.
 */
#include "gfxlib/gfx_picture.h"

#include "core/log.h"
#include "core/mem.h"

#include <cstdlib>
#include <cstring>

int64_t gfx_picture_bytes(const picture &p)
{
    if (!p.pixels || p.width <= 0 || p.height <= 0)
        return 0;
    int64_t n = (int64_t)p.width * (int64_t)p.height;
    return p.kind == gfx_kind_32bit ? n * 4 : n;
}

bool gfx_picture_size_ok(int64_t width, int64_t height)
{
    // Both sides are bounded before the product is formed, so it cannot overflow: 16384 x 2048 is
    // exactly the pixel limit and passes, 16384 x 2049 fails.
    if (width >= 0 && height >= 0 && width <= gfx_picture_max_side && height <= gfx_picture_max_side &&
        width * height <= gfx_picture_max_pixels)
        return true;
    engine_log("> gfxlib < a %lldx%lld picture is over the size limit", (long long)width, (long long)height);
    return false;
}

uint8_t *gfx_pixels_new(int64_t size, bool clear)
{
    void *block = nullptr;
    // A negative size skips the allocation and takes the same failure path as exhausted memory.
    if (size >= 0 && (uint64_t)size <= SIZE_MAX / 2)
        block = mem_block_new((size_t)size, clear);
    if (!block) {
        alloc_mem_error = 1;
        engine_log("ALLOC_MEM ERROR [size:%d]", (int)(uint32_t)size);
    }
    return static_cast<uint8_t *>(block);
}

void gfx_pixels_free(uint8_t *pixels)
{
    mem_block_free(pixels);
}

uint8_t *gfx_pixels_copy(const uint8_t *from, int64_t size, bool swap_red_blue)
{
    uint8_t *to = gfx_pixels_new(size, false);
    if (!to)
        return nullptr;
    if (!swap_red_blue) {
        memcpy(to, from, (size_t)size);
        return to;
    }
    for (int64_t i = 0; i + 3 < size; i += 4) {
        to[i] = from[i + 2];
        to[i + 1] = from[i + 1];
        to[i + 2] = from[i];
        to[i + 3] = from[i + 3];
    }
    return to;
}

static void picture_alloc(picture *p, int32_t width, int32_t height, uint8_t kind, int64_t bpp)
{
    // The old bytes are subtracted while the record still describes the old buffer.
    if (p->pixels) {
        alloc_mem_total -= gfx_picture_bytes(*p);
        gfx_pixels_free(p->pixels);
        p->pixels = nullptr;
    }
    int64_t size;
    if (width < 0 || height < 0 || __builtin_mul_overflow((int64_t)width * bpp, (int64_t)height, &size))
        size = -1;      // refused as a failed allocation
    p->pixels = gfx_pixels_new(size, true);
    if (!p->pixels) {
        // An empty record releases nothing later: the accounting stays exact.
        p->kind = gfx_kind_none;
        p->width = 0;
        p->height = 0;
        return;
    }
    alloc_mem_total += size;
    p->kind = kind;
    p->width = width;
    p->height = height;
}

void gfx_picture_alloc8(picture *p, int32_t width, int32_t height)
{
    picture_alloc(p, width, height, gfx_kind_8bit, 1);
}

void gfx_picture_alloc32(picture *p, int32_t width, int32_t height)
{
    picture_alloc(p, width, height, gfx_kind_32bit, 4);
}

void gfx_picture_release(picture *p)
{
    if (!p)
        return;
    if (p->pixels) {
        alloc_mem_total -= gfx_picture_bytes(*p);
        gfx_pixels_free(p->pixels);
    }
    // Freed outside the pixel test, since a failed allocation can leave a record with palettes but
    // no pixels.
    free(p->palette_planes);
    free(p->palette_rgb);
    *p = picture{};
}

void gfx_picture_to_grey(picture *p)
{
    if (!p || p->kind != gfx_kind_32bit || !p->pixels)
        return;
    picture grey{};
    gfx_picture_alloc8(&grey, p->width, p->height);
    if (!grey.pixels) {
        gfx_picture_release(p);
        return;
    }
    int64_t n = (int64_t)p->width * p->height;
    for (int64_t i = 0; i < n; i++) {
        const uint8_t *c = p->pixels + i * 4;
        // The weights sum to 255, so the result always fits a byte: white gives 65025 >> 8 = 254.
        grey.pixels[i] = (uint8_t)((28 * c[0] + 151 * c[1] + 76 * c[2]) >> 8);
    }
    // The source goes only after its last pixel is read; its palettes go too, and ownership of the
    // grey buffer then passes to the caller's record.
    gfx_picture_release(p);
    *p = grey;
}
