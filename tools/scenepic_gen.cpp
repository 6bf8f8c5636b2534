// morphotrack-scenepic: writes the picture the sample production's picture
// overlays draw over the output:
//   DIR/pallux_emblem.tga   1920 x 1080 (the production's frame), 32-bit
//                           with alpha: a gold sun of six rays inside two
//                           rings on a transparent black field
// Colours are premultiplied by the coverage, so the picture serves the
// additive overlay (which ignores alpha) as well as the alpha blend.
#include "platform/plat_system.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int W = 1920, H = 1080;
constexpr double S = 3.0;   // the figure was drawn for a 640 x 360 field

// Coverage 0..1 of a soft band of half-width `half` around distance `at`.
double band(double d, double at, double half)
{
    return std::clamp(1.0 - std::abs(d - at) / half, 0.0, 1.0);
}

// Uncompressed 32-bit TGA, rows stored bottom row first as the engine's
// reader takes them.
std::vector<uint8_t> emblem_tga()
{
    std::vector<uint8_t> t(18, 0);
    t[2] = 2;
    t[12] = W & 0xFF;
    t[13] = W >> 8;
    t[14] = H & 0xFF;
    t[15] = H >> 8;
    t[16] = 32;
    const double cx = (W - 1) / 2.0, cy = (H - 1) / 2.0, pi = 3.14159265358979;
    for (int row = H - 1; row >= 0; row--) {
        for (int x = 0; x < W; x++) {
            const double dx = x - cx, dy = row - cy, d = std::hypot(dx, dy) / S;
            const double a = std::atan2(dy, dx);
            // Six rays that narrow outwards, a solid core, two rings.
            const double ray = std::pow(std::max(0.0, std::cos(6.0 * a)), 8.0) * std::clamp(1.0 - d / 170.0, 0.0, 1.0);
            const double core = std::clamp(1.0 - d / 42.0, 0.0, 1.0);
            const double rings = std::max(band(d, 96.0, 4.0), band(d, 150.0, 2.5));
            const double cover = std::clamp(std::max({ray, core * 1.4, rings}), 0.0, 1.0);
            const double warm = 0.5 + 0.5 * std::cos(a * 3.0 + d / 30.0 * pi / 3.0);
            const double r = 255, g = 170 + 70 * warm, b = 40 + 60 * core;
            t.push_back((uint8_t)std::lround(b * cover));
            t.push_back((uint8_t)std::lround(g * cover));
            t.push_back((uint8_t)std::lround(r * cover));
            t.push_back((uint8_t)std::lround(255 * cover));
        }
    }
    return t;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || std::string(argv[1]) != "--out") {
        fprintf(stderr, "usage: morphotrack-scenepic --out DIR\n");
        return 2;
    }
    const std::string path = std::string(argv[2]) + "/pallux_emblem.tga";
    std::filesystem::create_directories(argv[2]);
    const std::vector<uint8_t> bytes = emblem_tga();
    if (!plat_write_file_atomic(path, bytes.data(), bytes.size())) {
        fprintf(stderr, "morphotrack-scenepic: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
