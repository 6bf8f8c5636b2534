/*
 * Builds picture files in memory from raw pixels. TGA files are laid out byte by byte, tga_file
 * adding colour map and rows to the header from tga_header. The PNG, BMP and plain JPEG writers
 * hand their output to append, which gathers it in a vector. turbo_jpeg_file draws its own
 * gradient and compresses it with TurboJPEG, which also gives CMYK files.
 */
#include "support/picture_fixture.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <turbojpeg.h>

#include <cstddef>

std::vector<uint8_t> tga_header(uint8_t type, uint8_t depth, int width, int height, bool top_down)
{
    std::vector<uint8_t> f(18, 0);
    f[1] = type == 1 ? 1 : 0;
    f[2] = type;
    // Sizes are stored low byte first: a width of 300 becomes 44, 1.
    f[12] = (uint8_t)(width & 255);
    f[13] = (uint8_t)(width >> 8);
    f[14] = (uint8_t)(height & 255);
    f[15] = (uint8_t)(height >> 8);
    f[16] = depth;
    // Bit 5 marks the top row as stored first.
    f[17] = top_down ? 0x20 : 0;
    return f;
}

std::vector<uint8_t> tga_file(uint8_t type, uint8_t depth, int width, int height,
                              const std::vector<uint8_t> &pixels, bool top_down,
                              const std::vector<uint8_t> &colour_map)
{
    std::vector<uint8_t> f = tga_header(type, depth, width, height, top_down);
    if (type == 1) {
        f[5] = 0;       // 256 entries of 24 bits
        f[6] = 1;
        f[7] = 24;
        std::vector<uint8_t> map = colour_map;
        // Exactly 256 entries of 3 bytes, as the header says: a short map is padded with zeros, a
        // long one cut.
        map.resize(768);
        f.insert(f.end(), map.begin(), map.end());
    }
    const size_t row = (size_t)width * (depth / 8);
    for (int r = 0; r < height; r++) {
        // The pixels come top row first, so a bottom-up file of height 3 takes rows 2, 1, 0.
        int src = top_down ? r : height - 1 - r;
        f.insert(f.end(), pixels.begin() + (std::ptrdiff_t)(src * row), pixels.begin() + (std::ptrdiff_t)((src + 1) * row));
    }
    return f;
}

namespace {

void append(void *context, void *data, int size)
{
    auto *out = static_cast<std::vector<uint8_t> *>(context);
    const uint8_t *p = static_cast<const uint8_t *>(data);
    out->insert(out->end(), p, p + size);
}

}  // namespace

std::vector<uint8_t> png_file(int width, int height, int channels, const std::vector<uint8_t> &pixels)
{
    std::vector<uint8_t> out;
    stbi_write_png_to_func(append, &out, width, height, channels, pixels.data(), width * channels);
    return out;
}

std::vector<uint8_t> jpeg_file(int width, int height, int channels, const std::vector<uint8_t> &pixels)
{
    std::vector<uint8_t> out;
    // Even at quality 100 JPEG is lossy, so decoded pixels may differ slightly from these.
    stbi_write_jpg_to_func(append, &out, width, height, channels, pixels.data(), 100);
    return out;
}

std::vector<uint8_t> turbo_jpeg_file(int w, int h, int channels)
{
    // Any channel count other than 1 or 4 is drawn as RGB.
    std::vector<uint8_t> px((size_t)w * h * (channels == 1 ? 1 : channels == 4 ? 4 : 3));
    const int bpp = (int)(px.size() / ((size_t)w * h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < bpp; c++)
                px[((size_t)y * w + x) * bpp + c] = (uint8_t)(x * 255 / w * (c + 1) / bpp + y * 97 / h + c * 40);
    tjhandle tj = tjInitCompress();
    unsigned char *out = nullptr;
    unsigned long size = 0;
    const int format = bpp == 1 ? TJPF_GRAY : bpp == 4 ? TJPF_CMYK : TJPF_RGB;
    const int sampling = bpp == 1 ? TJSAMP_GRAY : TJSAMP_420;
    EXPECT_EQ(tjCompress2(tj, px.data(), w, 0, h, format, &out, &size, sampling, 92, 0), 0) << tjGetErrorStr2(tj);
    // TurboJPEG allocated this buffer, so it is copied before tjFree releases it.
    std::vector<uint8_t> file(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return file;
}

std::vector<uint8_t> bmp_file(int width, int height, int channels, const std::vector<uint8_t> &pixels)
{
    std::vector<uint8_t> out;
    stbi_write_bmp_to_func(append, &out, width, height, channels, pixels.data());
    return out;
}

std::vector<uint8_t> pattern_pixels(int width, int height, int bpp, uint8_t seed)
{
    std::vector<uint8_t> px((size_t)width * height * bpp);
    // The same arguments give the same bytes: with seed 5 and bpp 3, byte 4 is 5 + 148 + 11 + 0 =
    // 164. Sums past 255 wrap.
    for (size_t i = 0; i < px.size(); i++)
        px[i] = (uint8_t)(seed + i * 37 + (i / bpp) * 11 + (i >> 7));
    return px;
}
