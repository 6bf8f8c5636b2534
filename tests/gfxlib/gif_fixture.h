// GIF files made by hand for the reader's tests: LZW codes packed at the
// widths a case gives, data cut into sub-blocks, and a file builder.
#pragma once

#include "gfxlib/gfx_gif.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One LZW code and the width in bits it is written with.
struct gif_code {
    int code;
    int bits;
};

// Codes packed low bit first, as GIF stores them.
inline std::vector<uint8_t> gif_pack_codes(const std::vector<gif_code> &codes)
{
    std::vector<uint8_t> out;
    uint32_t word = 0;
    int held = 0;
    for (const gif_code &c : codes) {
        word |= (uint32_t)c.code << held;
        held += c.bits;
        while (held >= 8) {
            out.push_back((uint8_t)word);
            word >>= 8;
            held -= 8;
        }
    }
    if (held > 0)
        out.push_back((uint8_t)word);
    return out;
}

// Data cut into sub-blocks of at most `chunk` bytes, ended by a 0 length
// byte unless `terminate` is false.
inline std::vector<uint8_t> gif_subblocks(const std::vector<uint8_t> &data, size_t chunk = 255,
                                          bool terminate = true)
{
    std::vector<uint8_t> out;
    for (size_t at = 0; at < data.size(); at += chunk) {
        size_t n = std::min(chunk, data.size() - at);
        out.push_back((uint8_t)n);
        out.insert(out.end(), data.begin() + (long)at, data.begin() + (long)(at + n));
    }
    if (terminate)
        out.push_back(0);
    return out;
}

// A GIF file built block by block. Colour tables are given as red, green,
// blue triples; their size must be a power of two from 2 to 256.
class gif_builder {
public:
    explicit gif_builder(int width, int height, const std::vector<uint8_t> &global = {},
                         const char *signature = "GIF89a")
    {
        append(std::string(signature));
        u16(width);
        u16(height);
        bytes.push_back(global.empty() ? 0x70 : (uint8_t)(0xF0 | table_bits(global)));
        bytes.push_back(0);     // background
        bytes.push_back(0);     // aspect
        append(global);
    }

    // An image descriptor, its local table and its data: the minimum code
    // size and the given sub-block bytes.
    gif_builder &image(int left, int top, int width, int height, int code_size, const std::vector<uint8_t> &data,
                       const std::vector<uint8_t> &local = {}, bool interlaced = false)
    {
        bytes.push_back(',');
        u16(left);
        u16(top);
        u16(width);
        u16(height);
        bytes.push_back((uint8_t)((local.empty() ? 0 : 0x80 | table_bits(local)) | (interlaced ? 0x40 : 0)));
        append(local);
        bytes.push_back((uint8_t)code_size);
        append(data);
        return *this;
    }

    gif_builder &extension(int label, const std::vector<std::vector<uint8_t>> &subs)
    {
        bytes.push_back('!');
        bytes.push_back((uint8_t)label);
        for (const auto &s : subs) {
            bytes.push_back((uint8_t)s.size());
            append(s);
        }
        bytes.push_back(0);
        return *this;
    }

    // A graphic control block; `transparent` -1 sets no transparency.
    gif_builder &control(int transparent)
    {
        return extension(249, {{(uint8_t)(transparent >= 0 ? 1 : 0), 0, 0, (uint8_t)std::max(transparent, 0)}});
    }

    gif_builder &trailer()
    {
        bytes.push_back(';');
        return *this;
    }

    std::vector<uint8_t> bytes;

private:
    void u16(int v)
    {
        bytes.push_back((uint8_t)v);
        bytes.push_back((uint8_t)(v >> 8));
    }
    void append(const std::vector<uint8_t> &more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
    void append(const std::string &more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
    static int table_bits(const std::vector<uint8_t> &table)
    {
        int entries = (int)table.size() / 3, bits = 0;
        while ((2 << bits) < entries)
            bits++;
        return bits;
    }
};

struct gif_model_deleter {
    void operator()(gfx_gif_file *m) const { gfx_gif_file_free(m); }
};
using gif_model_ptr = std::unique_ptr<gfx_gif_file, gif_model_deleter>;

inline gif_model_ptr gif_read(const std::vector<uint8_t> &bytes)
{
    return gif_model_ptr(gfx_gif_read_memory(bytes.data(), bytes.size()));
}

// The images of a model in block order.
inline std::vector<const gfx_gif_image *> gif_images(const gfx_gif_file *model)
{
    std::vector<const gfx_gif_image *> images;
    for (int i = 0; i < model->block_count; i++)
        if (model->blocks[i]->image)
            images.push_back(model->blocks[i]->image);
    return images;
}

inline std::vector<uint8_t> gif_row(const gfx_gif_image *image, int y)
{
    return std::vector<uint8_t>(image->rows[y], image->rows[y] + image->width);
}

// Sets gfx_gif_limits for a test and restores the defaults afterwards.
class gif_limits_guard {
public:
    explicit gif_limits_guard(gfx_gif_limits_record limits) { gfx_gif_limits = limits; }
    ~gif_limits_guard() { gfx_gif_limits = gfx_gif_default_limits; }
    gif_limits_guard(const gif_limits_guard &) = delete;
    gif_limits_guard &operator=(const gif_limits_guard &) = delete;
};
