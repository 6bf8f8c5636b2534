// morphotrack-flockgen: writes the sprites OVERLAY animates in the sample
// show, six phases of one beating shape with alpha:
//   DIR/alfapic/flock_0.png .. flock_5.png   240 x 160 each
// A pair of wings round a glowing body: the wings rise and fall over the
// six phases, so stepping through them reads as flight. The alfapic source
// lists them (alfapic\list.txt) and so caches them at load, where the
// posteffects' overlay list finds them.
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

constexpr double pi = 3.14159265358979;
constexpr int sprite_w = 240, sprite_h = 160, phases = 6;

// Smooth 0..1 edge over one pixel: 1 inside (d < 0), 0 outside.
double cover(double d)
{
    return std::clamp(0.5 - d, 0.0, 1.0);
}

// Distance to the wing of one side: an ellipse swung about the shoulder.
double wing(double x, double y, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    const double u = x * c + y * s - 52, v = -x * s + y * c;
    return std::sqrt(u * u / (56.0 * 56.0) + v * v / (14.0 * 14.0)) * 14.0 - 14.0;
}

std::vector<uint8_t> sprite(int phase)
{
    std::vector<uint8_t> px((size_t)sprite_w * sprite_h * 4, 0);
    const double beat = std::sin(2 * pi * phase / phases);
    const double lift = 0.55 * beat;  // radians above the level line
    for (int y = 0; y < sprite_h; y++)
        for (int x = 0; x < sprite_w; x++) {
            const double dx = x - sprite_w / 2.0 + 0.5, dy = y - sprite_h / 2.0 + 0.5;
            const double body = std::sqrt(dx * dx / 1.6 + dy * dy) - 16;
            const double wings = std::min(wing(dx, dy, -lift), wing(-dx, dy, -lift));
            const double glow = std::exp(-(dx * dx + dy * dy) / (2 * 38.0 * 38.0));
            const double solid = std::max(cover(body), cover(wings));
            const double a = std::max(solid, 0.45 * glow);
            // Warm body, wings fading from gold at the shoulder to rose.
            const double t = std::clamp(std::sqrt(dx * dx + dy * dy) / 110.0, 0.0, 1.0);
            uint8_t *p = &px[((size_t)y * sprite_w + x) * 4];
            p[0] = (uint8_t)std::lround(255 * (1 - 0.1 * t));
            p[1] = (uint8_t)std::lround(210 - 120 * t);
            p[2] = (uint8_t)std::lround(90 + 80 * t);
            p[3] = (uint8_t)std::lround(255 * a);
        }
    return px;
}

void append(void *context, void *data, int size)
{
    auto *out = static_cast<std::vector<uint8_t> *>(context);
    out->insert(out->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
}

bool write_png(const std::string &path, const std::vector<uint8_t> &rgba)
{
    std::vector<uint8_t> bytes;
    if (!stbi_write_png_to_func(append, &bytes, sprite_w, sprite_h, 4, rgba.data(), sprite_w * 4))
        return false;
    return plat_write_file_atomic(path, bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || std::string(argv[1]) != "--out") {
        fprintf(stderr, "usage: morphotrack-flockgen --out DIR\n");
        return 2;
    }
    const std::string dir = argv[2];
    std::filesystem::create_directories(dir + "/alfapic");
    for (int i = 0; i < phases; i++)
        if (!write_png(dir + "/alfapic/flock_" + std::to_string(i) + ".png", sprite(i))) {
            fprintf(stderr, "morphotrack-flockgen: cannot write under %s\n", dir.c_str());
            return 1;
        }
    return 0;
}
