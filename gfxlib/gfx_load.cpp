#include "gfxlib/gfx_load.h"

#include "core/log.h"
#include "core/pack.h"
#include "core/text.h"
#include "gfxlib/gfx_file.h"
#include "gfxlib/gfx_jpeg.h"
#include "gfxlib/gfx_load_ahead.h"
#include "gfxlib/gfx_resample.h"
#include "gfxlib/gfx_tables.h"
#include "gfxlib/gfx_tga.h"
#include "gfxlib/gfx_truncated.h"
#include "platform/plat_system.h"

#include <stb/stb_image.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

enum class decoder { tga, stb };

struct decoder_row {
    const char *extension;      // the last three characters of the name
    decoder kind;
};

const decoder_row decoder_table[] = {
    {"tga", decoder::tga}, {"jpg", decoder::stb}, {"peg", decoder::stb},
    {"png", decoder::stb}, {"gif", decoder::stb}, {"psd", decoder::stb},
    {"pic", decoder::stb}, {"hdr", decoder::stb}, {"bmp", decoder::stb},
    {nullptr, decoder::tga},
};

const decoder_row *decoder_for(const std::string &lower)
{
    if (lower.size() < 3)
        return nullptr;
    std::string ext = lower.substr(lower.size() - 3);
    for (const decoder_row *r = decoder_table; r->extension; r++)
        if (ext == r->extension)
            return r;
    return nullptr;
}

// Where a picture comes from: a pack member, or a disk path under "dat\".
struct picture_source {
    std::string lower;
    const pack_dir_entry *member = nullptr;
    std::string path;           // empty when the name may not become a disk path
};

picture_source resolve(const char *name)
{
    picture_source s;
    s.lower = text_lower(name);
    // Pack names hold at most 255 characters; a longer name is no member,
    // whatever its first 255 characters match.
    if (s.lower.size() <= 255)
        s.member = pack_find(s.lower.c_str());
    if (!s.member) {
        engine_log("Datapack picture not found: %s", s.lower.c_str());
        if (pack_name_is_safe(s.lower.c_str()))
            s.path = "dat\\" + s.lower;
    }
    return s;
}

bool source_bytes(const picture_source &s, std::vector<uint8_t> &bytes)
{
    if (s.member) {
        int32_t length = 0;
        uint8_t *data = pack_read_entry(pack_path.c_str(), s.member->distance, s.member->size, &length);
        if (!data)
            return false;
        bytes.assign(data, data + length);
        pack_buffer_free(data);
        return true;
    }
    return !s.path.empty() && gfx_file_read(s.path, 0, bytes);
}

// stb_image's decode of a whole file in memory (a JPEG goes to
// libjpeg-turbo instead, whatever its name), into the engine's layout:
// one channel stays 8-bit; everything else becomes blue, green, red, alpha.
// Two-channel files (grey and alpha) are asked for as four channels too,
// since the 32-bit layout cannot hold two.
bool stb_decode(const std::vector<uint8_t> &bytes, picture *p)
{
    if (gfx_jpeg_signature(bytes.data(), bytes.size()))
        return gfx_jpeg_decode(bytes.data(), bytes.size(), p);
    if (bytes.size() > INT_MAX)
        return false;
    int w, h, channels;
    const int len = (int)bytes.size();
    // The header first: a few bytes may claim any size, and stb_image would
    // allocate and decode all of it. A header cut inside its size reads as
    // a side of 0: no picture either. A picture whose data ends early would
    // come back padded to its header's size: refused, not shown as a large
    // picture of nothing.
    if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &channels) || !gfx_picture_size_ok(w, h) || w == 0 ||
        h == 0 || gfx_truncated_refuse(bytes.data(), bytes.size()))
        return false;
    const int request = channels == 1 ? 1 : 4;
    int dw, dh, dc;
    uint8_t *data = stbi_load_from_memory(bytes.data(), len, &dw, &dh, &dc, request);
    if (!data)
        return false;
    if (!gfx_picture_size_ok(dw, dh)) {
        stbi_image_free(data);
        return false;
    }
    // Into a block of ours (blue, green, red, alpha for four channels), so
    // the picture starts on a cache line and goes back like any other.
    p->pixels = gfx_pixels_copy(data, (int64_t)dw * dh * request, request == 4);
    stbi_image_free(data);
    if (!p->pixels)
        return false;
    p->width = dw;
    p->height = dh;
    p->kind = request == 1 ? gfx_kind_8bit : gfx_kind_32bit;
    p->alpha = request == 1 ? 0 : 2;
    return true;
}

// The decoding step of every by-name operation; false when nothing usable
// came out (the picture is then empty).
bool decode(const picture_source &s, const decoder_row *d, picture *p)
{
    if (!d)
        return false;
    if (d->kind == decoder::tga) {
        if (s.member)
            return gfx_tga_read_pack(pack_path.c_str(), s.member->distance, s.member->size, p) == 0;
        return !s.path.empty() && gfx_tga_read(s.path.c_str(), 0, p, 0) == 0;
    }
    std::vector<uint8_t> bytes;
    return source_bytes(s, bytes) && stb_decode(bytes, p);
}

// Frees a decoded picture that was never counted.
void drop_uncounted(picture *p)
{
    gfx_pixels_free(p->pixels);
    free(p->palette_planes);
    free(p->palette_rgb);
    p->pixels = p->palette_planes = p->palette_rgb = nullptr;
}

int report_failure(const char *format, const char *name, picture *p)
{
    drop_uncounted(p);
    p->kind = gfx_kind_none;
    p->width = p->height = 0;
    alloc_mem_error = 0;
    engine_log(format, name);
    return 1;
}

int load(const char *name, picture *p, bool scale, int32_t width, int32_t height)
{
    if (!name)
        return report_failure("FILEREAD ERROR: %s", "", p);
    // A picture decoded ahead is the decoder's own output for this name,
    // and when it was scaled there, the scaling's output for this size.
    const bool scaling = scale && height != -1;
    const gfx_ahead_got got = gfx_load_ahead_take(text_lower(name), p, scaling ? width : 0, scaling ? height : -1);
    if (got == gfx_ahead_got::none) {
        picture_source s = resolve(name);
        if (!decode(s, decoder_for(s.lower), p))
            return report_failure("FILEREAD ERROR: %s", name, p);
    }
    alloc_mem_total += gfx_picture_bytes(*p);
    if (got == gfx_ahead_got::scaled || !scaling || (p->width == width && p->height == height))
        return 0;
    if (!gfx_picture_scale(p, width, height)) {
        // The picture stays, unscaled and counted, with a failed result.
        alloc_mem_error = 0;
        engine_log("FILEREAD ERROR: %s", name);
        return 1;
    }
    return 0;
}

}  // namespace

bool gfx_picture_decodable(const std::string &lower)
{
    return lower.size() <= 255 && decoder_for(lower) && pack_find(lower.c_str());
}

bool gfx_picture_decode_member(const std::string &lower, picture *p)
{
    picture_source s;
    s.lower = lower;
    s.member = lower.size() <= 255 ? pack_find(lower.c_str()) : nullptr;
    if (s.member && decode(s, decoder_for(lower), p))
        return true;
    drop_uncounted(p);
    return false;
}

int gfx_picture_load(const char *name, picture *p, int32_t width, int32_t height)
{
    return load(name, p, true, width, height);
}

int gfx_picture_load_unscaled(const char *name, picture *p)
{
    return load(name, p, false, 0, -1);
}

int gfx_picture_read_header(const char *name, picture *p)
{
    if (!name)
        return report_failure("FILEREAD PIC HEADER ERROR: %s", "", p);
    picture_source s = resolve(name);
    const decoder_row *d = decoder_for(s.lower);
    bool ok;
    if (d && !s.member && d->kind == decoder::tga)
        ok = !s.path.empty() && gfx_tga_read_header(s.path.c_str(), 0, p) == 0;
    else if (d && !s.member)
        ok = !s.path.empty() && gfx_picture_header_file(s.path.c_str(), p) == 0;
    else
        ok = (s.member && gfx_load_ahead_take(s.lower, p) != gfx_ahead_got::none) || decode(s, d, p);
    if (!ok)
        return report_failure("FILEREAD PIC HEADER ERROR: %s", name, p);
    drop_uncounted(p);
    return 0;
}

int gfx_picture_header_file(const char *path, picture *p)
{
    if (!path)
        return -1;
    FILE *f = fopen(plat_path(path).c_str(), "rb");
    if (!f)
        return -1;
    int w, h, channels;
    int ok = stbi_info_from_file(f, &w, &h, &channels);
    fclose(f);
    if (!ok || !gfx_picture_size_ok(w, h))
        return -1;
    p->width = w;
    p->height = h;
    p->pixels = nullptr;
    p->kind = channels == 1 ? gfx_kind_8bit : gfx_kind_32bit;
    p->alpha = channels == 4 ? 2 : 0;
    return 0;
}

bool gfx_picture_scale(picture *p, int32_t width, int32_t height)
{
    if (!p->pixels || width <= 0 || height <= 0) {
        engine_log("> gfxlib < can't scale a picture to %dx%d", width, height);
        return false;
    }
    const int64_t before = gfx_picture_bytes(*p);
    if (!gfx_picture_scale_uncounted(p, width, height, gfx_bilinear))
        return false;
    alloc_mem_total += gfx_picture_bytes(*p) - before;
    return true;
}

bool gfx_picture_scale_uncounted(picture *p, int32_t width, int32_t height, const gfx_weight_table &weights)
{
    if (!p->pixels || width <= 0 || height <= 0)
        return false;
    const int bpp = p->kind == gfx_kind_32bit ? 4 : 1;
    const int64_t size = (int64_t)width * height * bpp;
    uint8_t *out = gfx_pixels_new(size, true);
    if (!out)
        return false;
    gfx_resample_job job{};
    job.src = p->pixels;
    job.src_width = p->width;
    job.src_height = p->height;
    job.bpp = bpp;
    job.dst = out;
    job.dst_width = width;
    job.dst_height = height;
    job.dx = (((int64_t)p->width << 16) - 131072) / width;
    job.dy = (((int64_t)p->height << 16) - 131072) / height;
    job.weights = &weights;
    job.fourth = 0;
    gfx_resample_bilinear(job);
    gfx_pixels_free(p->pixels);
    p->pixels = out;
    p->width = width;
    p->height = height;
    return true;
}
