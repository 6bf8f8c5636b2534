#include "gfxlib/gfx_jpeg.h"

#include "core/mem.h"

#include <turbojpeg.h>

#include <climits>
#include <cstdlib>

bool gfx_jpeg_signature(const uint8_t *bytes, size_t size)
{
    if (!bytes || size < 2 || bytes[0] != 0xFF)
        return false;
    size_t i = 1;
    while (i < size && bytes[i] == 0xFF)
        i++;
    return i < size && bytes[i] == 0xD8;
}

namespace {

// x * y / 255, rounded: a colour channel darkened by black.
inline uint8_t ink(uint32_t x, uint32_t y)
{
    const uint32_t t = x * y + 128;
    return (uint8_t)((t + (t >> 8)) >> 8);
}

struct turbo_handle {
    tjhandle handle = tjInitDecompress();
    ~turbo_handle()
    {
        if (handle)
            tjDestroy(handle);
    }
};

} // namespace

bool gfx_jpeg_decode(const uint8_t *bytes, size_t size, picture *p)
{
    if (!bytes || size == 0 || size > ULONG_MAX)
        return false;
    turbo_handle tj;
    if (!tj.handle)
        return false;
    int w, h, subsampling, colourspace;
    if (tjDecompressHeader3(tj.handle, bytes, (unsigned long)size, &w, &h, &subsampling, &colourspace) != 0 ||
        !gfx_picture_size_ok(w, h))
        return false;
    const bool grey = colourspace == TJCS_GRAY;
    const bool ink_file = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
    const int bpp = grey ? 1 : 4;
    // Our own block (on a cache line, released as every picture's pixels).
    auto *data = static_cast<uint8_t *>(mem_block_new((size_t)w * h * bpp, false));
    if (!data)
        return false;
    const int format = grey ? TJPF_GRAY : ink_file ? TJPF_CMYK : TJPF_BGRA;
    // A warning (data cut short, a damaged stretch of entropy data) fails
    // the call too: the picture would be partly grey.
    if (tjDecompress2(tj.handle, bytes, (unsigned long)size, data, w, 0, h, format, 0) != 0) {
        mem_block_free(data);
        return false;
    }
    if (ink_file) {
        // Adobe files store the inks inverted, so each byte is already the
        // light left by its ink; black darkens all three.
        const int64_t n = (int64_t)w * h;
        for (int64_t i = 0; i < n; i++) {
            uint8_t *px = data + i * 4;
            const uint8_t c = px[0], m = px[1], y = px[2], k = px[3];
            px[0] = ink(y, k);
            px[1] = ink(m, k);
            px[2] = ink(c, k);
            px[3] = 255;
        }
    }
    p->width = w;
    p->height = h;
    p->pixels = data;
    p->kind = grey ? gfx_kind_8bit : gfx_kind_32bit;
    p->alpha = grey ? 0 : 2;
    return true;
}
