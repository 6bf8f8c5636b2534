// The least number of bytes a picture's header asks for, format by format,
// walked as stb_image walks them; see gfx_truncated.h.
#include "gfxlib/gfx_truncated.h"

#include "core/log.h"
#include "gfxlib/gfx_load_ahead.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// The bytes under test. Reads past the end give 0 and do not move, as
// stb_image's own reads from memory do.
struct truncated_bytes {
    const uint8_t *data;
    size_t size;
    size_t pos = 0;

    bool at_end() const { return pos >= size; }
    uint8_t get8() { return pos < size ? data[pos++] : 0; }
    uint64_t le(size_t at, int n) const
    {
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; i--)
            v = v << 8 | (at + (size_t)i < size ? data[at + (size_t)i] : 0);
        return v;
    }
    uint64_t be(size_t at, int n) const
    {
        uint64_t v = 0;
        for (int i = 0; i < n; i++)
            v = v << 8 | (at + (size_t)i < size ? data[at + (size_t)i] : 0);
        return v;
    }
    bool starts(const char *text) const { return size >= strlen(text) && !memcmp(data, text, strlen(text)); }
};

// stb_image refuses sides past 2^24 itself; below that every count here
// fits 64 bits.
constexpr int64_t side_max = 1 << 24;

std::string too_short(const char *format, int64_t w, int64_t h, int64_t needed, size_t size)
{
    return "a " + std::to_string(w) + "x" + std::to_string(h) + " " + format + " needs " + std::to_string(needed) +
           " bytes, the file holds " + std::to_string(size);
}

std::string judge(const char *format, int64_t w, int64_t h, int64_t needed, size_t size)
{
    return needed > (int64_t)size ? too_short(format, w, h, needed, size) : std::string();
}

// TGA run-length packets from `at`: a count byte, then one pixel for a run
// or `count` pixels for a literal. The end of the last packet, or the
// first byte the file lacks.
int64_t tga_packets_end(const truncated_bytes &b, int64_t at, int64_t pixels, int64_t pixel_bytes)
{
    for (int64_t done = 0; done < pixels;) {
        if (at >= (int64_t)b.size)
            return at + 1;
        const uint8_t cmd = b.data[at++];
        const int64_t count = 1 + (cmd & 127);
        at += cmd & 128 ? pixel_bytes : count * pixel_bytes;
        done += count;
    }
    return at;
}

// Bytes a TGA pixel or palette entry takes for a bit depth, 0 for depths
// stb_image does not read.
int64_t tga_depth_bytes(int bits)
{
    switch (bits) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
    }
}

std::string tga_check(const truncated_bytes &b)
{
    const int indexed = (int)b.le(1, 1);
    const int type = (int)b.le(2, 1) & ~8, rle = (int)b.le(2, 1) & 8;
    if (indexed > 1 || type < 1 || type > 3)
        return "";
    const int64_t w = (int64_t)b.le(12, 2), h = (int64_t)b.le(14, 2);
    const int bits = (int)b.le(16, 1);
    const int64_t pixel = indexed ? (bits == 8 ? 1 : 2) : tga_depth_bytes(bits);
    if (pixel == 0)
        return "";
    int64_t needed = 18 + (int64_t)b.le(0, 1);
    if (indexed)
        needed += (int64_t)b.le(3, 2) + (int64_t)b.le(5, 2) * tga_depth_bytes((int)b.le(7, 1));
    needed = rle ? tga_packets_end(b, needed, w * h, pixel) : needed + w * h * pixel;
    return judge("TGA", w, h, needed, b.size);
}

// Uncompressed and bit-field BMPs only: stb_image refuses the run-length
// kinds. The header's sizes are any 32-bit values: the rows the file holds
// are counted by division, so no product wraps.
std::string bmp_check(const truncated_bytes &b)
{
    const uint64_t header = b.le(14, 4);
    if (header != 12 && header != 40 && header != 56 && header != 108 && header != 124)
        return "";
    int64_t w, h, depth;
    if (header == 12) {
        w = (int64_t)b.le(18, 2);
        h = (int64_t)b.le(20, 2);
        depth = (int64_t)b.le(24, 2);
    } else {
        const uint64_t compression = b.le(30, 4);
        if (compression != 0 && compression != 3)
            return "";
        w = (int32_t)b.le(18, 4);
        h = (int32_t)b.le(22, 4);
        depth = (int64_t)b.le(28, 2);
    }
    h = h < 0 ? -h : h;
    const int64_t offset = (int64_t)b.le(10, 4), row = (w * depth + 31) / 32 * 4;
    if (w <= 0 || row <= 0)
        return "";
    const int64_t size = (int64_t)b.size;
    if (size >= offset && (size - offset) / row >= h)
        return "";
    // Only for the line: a size past 63 bits is said as the largest.
    const int64_t needed = h > 0 && row > (INT64_MAX - offset) / h ? INT64_MAX : offset + row * h;
    return too_short("BMP", w, h, needed, b.size);
}

// PSD run-length channels from `at`: a byte n, then n + 1 literal bytes
// (n < 128), one byte repeated 257 - n times (n > 128) or nothing (128).
// The end of the data, the first byte the file lacks, or -1 where a run
// passes its channel (stb_image refuses that itself).
int64_t psd_packets_end(const truncated_bytes &b, int64_t at, int64_t channels, int64_t pixels)
{
    for (int64_t channel = 0; channel < channels; channel++) {
        for (int64_t done = 0; done < pixels;) {
            if (at >= (int64_t)b.size)
                return at + 1;
            const int64_t n = b.data[at++];
            const int64_t count = n < 128 ? n + 1 : n > 128 ? 257 - n : 0;
            if (count > pixels - done)
                return -1;
            at += n < 128 ? count : n > 128 ? 1 : 0;
            done += count;
        }
    }
    return at;
}

// Raw or run-length channels after three sections of any length; stb_image
// reads at most four channels.
std::string psd_check(const truncated_bytes &b)
{
    const int64_t channels = (int64_t)b.be(12, 2), h = (int64_t)b.be(14, 4), w = (int64_t)b.be(18, 4);
    const int64_t depth = (int64_t)b.be(22, 2);
    if (w > side_max || h > side_max || (depth != 8 && depth != 16))
        return "";
    int64_t at = 26;
    for (int section = 0; section < 3; section++)
        at += 4 + (int64_t)b.be((size_t)at, 4);
    const uint64_t compression = b.be((size_t)at, 2);
    at += 2;
    const int64_t read = std::min<int64_t>(channels, 4), pixels = w * h;
    if (compression == 1)
        at = psd_packets_end(b, at + h * channels * 2, read, pixels);
    else if (compression == 0)
        at += read * pixels * (depth / 8);
    else
        return "";
    return judge("PSD", w, h, at, b.size);
}

// The PNM header as stb_image reads it: blanks and comments between three
// numbers, one character after the last; a digit that is the file's last
// byte is not read.
bool pnm_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void pnm_skip(truncated_bytes &b, char &c)
{
    for (;;) {
        while (!b.at_end() && pnm_space(c))
            c = (char)b.get8();
        if (b.at_end() || c != '#')
            break;
        while (!b.at_end() && c != '\n' && c != '\r')
            c = (char)b.get8();
    }
}

int64_t pnm_number(truncated_bytes &b, char &c)
{
    int64_t value = 0;
    while (!b.at_end() && c >= '0' && c <= '9') {
        value = std::min<int64_t>(value * 10 + (c - '0'), (int64_t)INT_MAX + 1);
        c = (char)b.get8();
    }
    return value;
}

std::string pnm_check(truncated_bytes &b)
{
    const int64_t channels = b.le(1, 1) == '6' ? 3 : 1;
    b.pos = 2;
    char c = (char)b.get8();
    pnm_skip(b, c);
    const int64_t w = pnm_number(b, c);
    pnm_skip(b, c);
    const int64_t h = pnm_number(b, c);
    pnm_skip(b, c);
    const int64_t maxv = pnm_number(b, c);
    // stb_image's own sums wrap past 32 bits into sizes of its choosing.
    if (w > INT_MAX || h > INT_MAX)
        return "a PNM whose size is past 32 bits";
    if (maxv > 65535 || w > side_max || h > side_max)
        return "";
    return judge("PNM", w, h, (int64_t)b.pos + channels * w * h * (maxv > 255 ? 2 : 1), b.size);
}

// A header line as stb_image reads it: up to a newline or the end.
std::string hdr_line(truncated_bytes &b)
{
    std::string line;
    char c = (char)b.get8();
    while (!b.at_end() && c != '\n') {
        line += c;
        if (line.size() == 1023) {
            while (!b.at_end() && b.get8() != '\n') {
            }
            break;
        }
        c = (char)b.get8();
    }
    return line;
}

// Radiance pictures: flat pixels of four bytes, or rows of four run-length
// channels. Past the end every byte reads as a count of 0, which stb_image
// takes for a run of no pixels: a file cut inside its runs would keep it
// turning for ever, so the runs are walked here first.
std::string hdr_check(truncated_bytes &b)
{
    const std::string magic = hdr_line(b);
    if (magic != "#?RADIANCE" && magic != "#?RGBE")
        return "";
    while (!hdr_line(b).empty()) {
    }
    const std::string size_line = hdr_line(b);
    long w = 0, h = 0;
    if (sscanf(size_line.c_str(), "-Y %ld +X %ld", &h, &w) != 2 || w <= 0 || h <= 0 || w > side_max ||
        h > side_max)
        return "";
    const int64_t flat = (int64_t)b.pos + w * h * 4;
    if (w < 8 || w >= 32768)
        return judge("HDR", w, h, flat, b.size);
    for (int64_t row = 0; row < h; row++) {
        if (b.size - std::min(b.pos, b.size) < 4)
            return too_short("HDR", w, h, (int64_t)b.pos + 4, b.size);
        const size_t at = b.pos;
        if (b.data[at] != 2 || b.data[at + 1] != 2 || (b.data[at + 2] & 0x80))
            return judge("HDR", w, h, (int64_t)at + (w * h) * 4, b.size);
        if ((int64_t)b.be(at + 2, 2) != w)
            return "";
        b.pos += 4;
        for (int channel = 0; channel < 4; channel++) {
            for (int64_t x = 0; x < w;) {
                if (b.at_end())
                    return too_short("HDR", w, h, (int64_t)b.pos + 1, b.size);
                int64_t count = b.get8();
                const bool run = count > 128;
                count -= run ? 128 : 0;
                if (count > w - x)
                    return "";
                b.pos += run ? 1 : (size_t)count;
                x += count;
            }
        }
        if (b.pos > b.size)
            return too_short("HDR", w, h, (int64_t)b.pos, b.size);
    }
    return "";
}

}  // namespace

std::string gfx_truncated_check(const uint8_t *data, size_t size)
{
    if (!data || size == 0)
        return "";
    truncated_bytes b{data, size};
    // The signatures stb_image tries before TGA's weak test; none of them
    // has a second byte TGA would take (0 or 1).
    if (b.starts("BM"))
        return bmp_check(b);
    if (b.starts("8BPS"))
        return psd_check(b);
    if (b.starts("P5") || b.starts("P6"))
        return pnm_check(b);
    if (b.starts("#?"))
        return hdr_check(b);
    return tga_check(b);
}

bool gfx_truncated_refuse(const uint8_t *data, size_t size)
{
    const std::string why = gfx_truncated_check(data, size);
    if (why.empty())
        return false;
    if (!gfx_load_ahead_quiet)
        engine_log("> gfxlib < %s: refused", why.c_str());
    return true;
}
