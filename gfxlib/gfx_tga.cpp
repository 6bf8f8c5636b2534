/*
 * Turns TGA bytes from a buffer, a disk file or a pack member into a picture record. The disk and
 * pack readers fetch the bytes and pass them to gfx_tga_decode, which parses the header, checks
 * size and length, allocates, and only then converts. The header-only reader shares the parser but
 * stops before the pixels. Failures go through tga_fail, so the caller sees -1 together with an
 * empty size and a null pixel pointer.
 */
#include "gfxlib/gfx_tga.h"

#include "core/log.h"
#include "core/pack.h"
#include "gfxlib/gfx_file.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

enum tga_type : uint8_t { tga_mapped = 1, tga_true_colour = 2, tga_grey = 3 };

constexpr int64_t tga_map_bytes = 768;

struct tga_header {
    uint8_t type;
    int32_t width;
    int32_t height;
    uint8_t depth;
};

// Fills h and says whether the type can be decoded. Depth is tested for true colour only; mapped
// and grey pixels are taken as one byte each whatever the header says.
bool tga_parse_header(std::span<const uint8_t> b, tga_header &h)
{
    if (b.size() < (size_t)gfx_tga_header_size)
        return false;
    h.type = b[2];
    // Sizes are 16-bit, low byte first: bytes 0x80 0x02 give 128 + 2 * 256 = 640.
    h.width = b[12] | b[13] << 8;
    h.height = b[14] | b[15] << 8;
    h.depth = b[16];
    switch (h.type) {
    case tga_mapped:
    case tga_grey:
        return true;
    case tga_true_colour:
        return h.depth == 24 || h.depth == 32;
    default:
        // Run-length and other types are not pictures the engine can show.
        return false;
    }
}

// The bytes of image data (and colour map) the header promises.
int64_t tga_data_bytes(const tga_header &h)
{
    // Widened before multiplying, because 65535 x 65535 does not fit 32 bits.
    int64_t n = (int64_t)h.width * h.height;
    switch (h.type) {
    case tga_mapped: return tga_map_bytes + n;
    case tga_grey: return n;
    default: return n * (h.depth / 8);
    }
}

// Drops the pixel pointer without freeing it, so a caller holding a buffer has to release that
// itself first.
void tga_fail(picture *p)
{
    p->kind = gfx_kind_none;
    p->width = 0;
    p->height = 0;
    p->pixels = nullptr;
}

}  // namespace

int gfx_tga_decode(std::span<const uint8_t> bytes, picture *p, bool keep_alpha)
{
    tga_header h;
    // The order matters: h is filled only if the parse succeeds, and the parse also guarantees the
    // 18 bytes subtracted here.
    if (!tga_parse_header(bytes, h) || !gfx_picture_size_ok(h.width, h.height) ||
        (int64_t)bytes.size() - gfx_tga_header_size < tga_data_bytes(h)) {
        tga_fail(p);
        return -1;
    }
    const uint8_t *data = bytes.data() + gfx_tga_header_size;
    const int64_t w = h.width, rows = h.height;
    const int bpp_in = h.type == tga_true_colour ? h.depth / 8 : 1;
    const int bpp_out = h.type == tga_true_colour ? 4 : 1;

    uint8_t *out = gfx_pixels_new(w * rows * bpp_out, false);
    if (!out) {
        tga_fail(p);
        return -1;
    }
    uint8_t *planes = nullptr, *rgb = nullptr;
    if (h.type == tga_mapped) {
        planes = static_cast<uint8_t *>(calloc(1, tga_map_bytes));
        rgb = static_cast<uint8_t *>(calloc(1, tga_map_bytes));
        // Either allocation may have failed; free accepts null, so one branch releases whatever
        // was made, the pixels included.
        if (!planes || !rgb) {
            free(planes);
            free(rgb);
            gfx_pixels_free(out);
            alloc_mem_error = 1;
            tga_fail(p);
            return -1;
        }
        // The map is stored reversed and every index complemented, so that
        // palette entry v is the colour of pixel value v.
        for (int e = 0; e < 256; e++) {
            // One map entry goes into two layouts: three planes of 256 in file byte order, and
            // packed triples in reverse byte order. Entry 3 lands in slot 252, and a pixel stored
            // as 3 becomes 252 below, so the two still meet.
            const uint8_t *m = data + e * 3;
            planes[255 - e] = m[0];
            planes[511 - e] = m[1];
            planes[767 - e] = m[2];
            rgb[(255 - e) * 3 + 0] = m[2];
            rgb[(255 - e) * 3 + 1] = m[1];
            rgb[(255 - e) * 3 + 2] = m[0];
        }
        data += tga_map_bytes;
    }

    // File row rows - 1 - r becomes picture row r.
    for (int64_t r = 0; r < rows; r++) {
        const uint8_t *src = data + (rows - 1 - r) * w * bpp_in;
        uint8_t *dst = out + r * w * bpp_out;
        if (h.type == tga_mapped) {
            for (int64_t x = 0; x < w; x++)
                dst[x] = (uint8_t)(255 - src[x]);
        } else if (bpp_in == bpp_out) {
            // Grey and 32-bit rows need no conversion. The fourth byte is copied even when
            // keep_alpha is false; only the alpha field then differs.
            memcpy(dst, src, (size_t)(w * bpp_out));
        } else {
            for (int64_t x = 0; x < w; x++) {
                dst[x * 4 + 0] = src[x * 3 + 0];
                dst[x * 4 + 1] = src[x * 3 + 1];
                dst[x * 4 + 2] = src[x * 3 + 2];
                dst[x * 4 + 3] = 255;
            }
        }
    }

    // The record is filled only now, when nothing can fail any more, and takes ownership of the
    // buffers.
    p->kind = bpp_out == 4 ? gfx_kind_32bit : gfx_kind_8bit;
    p->width = h.width;
    p->height = h.height;
    p->pixels = out;
    p->alpha = keep_alpha && bpp_in == 4 ? 2 : 0;
    if (h.type == tga_mapped) {
        p->palette_planes = planes;
        p->palette_rgb = rgb;
    }
    return 0;
}

int gfx_tga_read(const char *path, int64_t distance, picture *p, int count)
{
    std::vector<uint8_t> bytes;
    if (!path || !gfx_file_read(path, distance, bytes)) {
        tga_fail(p);
        return -1;
    }
    // The decoder has already emptied the record on failure.
    if (gfx_tga_decode(bytes, p, true) != 0)
        return -1;
    if (count == 1)
        alloc_mem_total += gfx_picture_bytes(*p);
    return 0;
}

int gfx_tga_read_pack(const char *pack_file, int64_t distance, uint32_t stored_size, picture *p)
{
    int32_t length = 0;
    uint8_t *member = pack_read_entry(pack_file, distance, stored_size, &length);
    if (!member) {
        tga_fail(p);
        return -1;
    }
    int rc = gfx_tga_decode(std::span<const uint8_t>(member, (size_t)length), p, false);
    // The decoder copies what it needs, so the member is released whether or not it succeeded.
    pack_buffer_free(member);
    return rc;
}

int gfx_tga_read_header(const char *path, int64_t distance, picture *p)
{
    std::vector<uint8_t> bytes;
    tga_header h;
    if (!path || !gfx_file_read(path, distance, bytes, gfx_tga_header_size) ||
        !tga_parse_header(bytes, h) || !gfx_picture_size_ok(h.width, h.height)) {
        tga_fail(p);
        return -1;
    }
    // The amount of image data is not checked here, so a file that passes can still fail in
    // gfx_tga_decode.
    p->kind = h.type == tga_true_colour ? gfx_kind_32bit : gfx_kind_8bit;
    p->width = h.width;
    p->height = h.height;
    p->pixels = nullptr;
    p->alpha = 0;
    return 0;
}
