// morphotrack-genevizpal: writes geneviz's palette picture:
//   DIR/tesk/colore.png   1024 x 1024, 32-bit: the hue turns once along
//                         the columns, the brightness climbs from dark at
//                         the top to full at the middle row and fades to
//                         white below it
// Geneviz picks every colour from it by position; the four corners of its
// type colours (128 or 768 in each direction) and the centre all differ.
#include "platform/plat_system.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int side = 1024;

// Hue h (0..1) at full saturation and value as red, green, blue 0..1.
void hue_rgb(double h, double rgb[3])
{
    for (int c = 0; c < 3; c++) {
        const double k = std::fmod(h * 6.0 + (c == 0 ? 5.0 : c == 1 ? 3.0 : 1.0), 6.0);
        rgb[c] = 1.0 - std::clamp(std::min(k, 4.0 - k), 0.0, 1.0);
    }
}

std::vector<uint8_t> palette_pixels()
{
    std::vector<uint8_t> px((size_t)side * side * 4);
    for (int row = 0; row < side; row++) {
        const double t = row / (double)(side - 1);
        // Dark to full colour over the upper half, full colour to white
        // over the lower half.
        const double value = t < 0.5 ? 0.15 + 1.7 * t : 1.0;
        const double white = t < 0.5 ? 0.0 : (t - 0.5) * 1.6;
        for (int col = 0; col < side; col++) {
            double rgb[3];
            hue_rgb(col / (double)side, rgb);
            uint8_t *p = &px[((size_t)row * side + col) * 4];
            for (int c = 0; c < 3; c++)
                p[c] = (uint8_t)std::lround(255.0 * std::min(1.0, (rgb[c] * (1.0 - white) + white) * value));
            p[3] = 255;
        }
    }
    return px;
}

void append(void *context, void *data, int size)
{
    auto *out = static_cast<std::vector<uint8_t> *>(context);
    out->insert(out->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || std::string(argv[1]) != "--out") {
        fprintf(stderr, "usage: morphotrack-genevizpal --out DIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[2]) + "/tesk";
    std::filesystem::create_directories(dir);
    const std::vector<uint8_t> px = palette_pixels();
    std::vector<uint8_t> bytes;
    if (!stbi_write_png_to_func(append, &bytes, side, side, 4, px.data(), side * 4) ||
        !plat_write_file_atomic(dir + "/colore.png", bytes.data(), bytes.size())) {
        fprintf(stderr, "morphotrack-genevizpal: cannot write %s/colore.png\n", dir.c_str());
        return 1;
    }
    return 0;
}
