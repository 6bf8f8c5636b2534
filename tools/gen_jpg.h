// The generators' JPEG writer: a picture given by a colour function,
// encoded by stb_image_write and written through a temporary name.
#pragma once

#include "platform/plat_system.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// red, green, blue of pixel (x, y), each 0..1
using gen_colour_fn = std::function<void(int x, int y, double rgb[3])>;

inline bool gen_write_jpg(const std::string &path, int w, int h, const gen_colour_fn &colour, int quality = 90)
{
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double c[3];
            colour(x, y, c);
            for (int k = 0; k < 3; k++)
                rgb[((size_t)y * w + x) * 3 + k] = (uint8_t)std::lround(std::clamp(c[k], 0.0, 1.0) * 255);
        }
    std::vector<uint8_t> bytes;
    auto append = [](void *context, void *data, int size) {
        auto *out = static_cast<std::vector<uint8_t> *>(context);
        out->insert(out->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
    };
    if (!stbi_write_jpg_to_func(append, &bytes, w, h, 3, rgb.data(), quality))
        return false;
    return plat_write_file_atomic(path, bytes.data(), bytes.size());
}
