// morphotrack-cutdata: writes the data of the sources that cut pictures
// apart, all drawn here:
//   DIR/picblock/round.tga           8-bit 320 x 320 soft disc, the round
//                                    blocks' opacity mask
//   DIR/picliner/list.txt            the streak source's own pictures:
//   DIR/picliner/streak_wide.tga     1920 x 1080, 32-bit with alpha (as wide
//                                    as the production's frame: it wobbles
//                                    down)
//   DIR/picliner/streak_narrow.tga   1280 x 720, 32-bit with alpha (narrower:
//                                    it wobbles across and wraps)
//   DIR/pictures/demo/schemes/list.txt
//   DIR/pictures/demo/schemes/scheme_tall.tga
//                                    1920 x 4320, four frames tall, for the
//                                    scheme scroll
#include "platform/plat_system.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979;

// Uncompressed TGA stored bottom row first, as the engine's reader takes
// them: type 3 grey for depth 8, type 2 with alpha for depth 32.
std::vector<uint8_t> tga(int w, int h, int depth, const std::function<uint32_t(int, int)> &pixel)
{
    std::vector<uint8_t> t(18, 0);
    t[2] = depth == 8 ? 3 : 2;
    t[12] = (uint8_t)(w & 0xFF);
    t[13] = (uint8_t)(w >> 8);
    t[14] = (uint8_t)(h & 0xFF);
    t[15] = (uint8_t)(h >> 8);
    t[16] = (uint8_t)depth;
    t[17] = depth == 32 ? 0x08 : 0x00;
    t.reserve(t.size() + (size_t)w * h * depth / 8);
    for (int y = h - 1; y >= 0; y--)
        for (int x = 0; x < w; x++) {
            const uint32_t v = pixel(x, y);
            if (depth == 8) {
                t.push_back((uint8_t)v);
                continue;
            }
            for (int b = 0; b < 4; b++)
                t.push_back((uint8_t)(v >> (8 * b)));
        }
    return t;
}

uint32_t bgra(double r, double g, double b, double a)
{
    auto byte = [](double v) { return (uint32_t)std::lround(std::clamp(v, 0.0, 255.0)); };
    return byte(b) | byte(g) << 8 | byte(r) << 16 | byte(a) << 24;
}

// Opaque in the middle, fading to nothing over the outer 28 pixels.
uint32_t round_mask(int x, int y)
{
    const double d = std::hypot(x - 159.5, y - 159.5);
    return (uint32_t)std::lround(255.0 * std::clamp((160.0 - d) / 28.0, 0.0, 1.0));
}

// Warm diagonal ribbons; the alpha swells in soft horizontal bands, so the
// streaks come and go down each column.
uint32_t streak_wide(int x, int y)
{
    const double u = (x + 0.6 * y) / 240.0;
    const double a = 150 + 105 * std::sin(y / 1080.0 * 6 * pi);
    return bgra(200 + 55 * std::sin(u), 120 + 90 * std::sin(u * 1.7 + 1), 60 + 60 * std::cos(u * 0.7), a);
}

// Cool rings around two centres, fully opaque where they cross.
uint32_t streak_narrow(int x, int y)
{
    const double d1 = std::hypot(x - 400.0, y - 300.0), d2 = std::hypot(x - 900.0, y - 420.0);
    const double v = 0.5 + 0.25 * std::sin(d1 / 18.0) + 0.25 * std::sin(d2 / 23.0);
    return bgra(40 + 60 * v, 110 + 120 * v, 190 + 65 * v, 90 + 165 * v);
}

// Four frames of a tall scheme: bands of colour that drift in hue down the
// picture, a lattice of discs, and a bright rule between the frames, so the
// scroll, the zoom and the tiles all show their motion.
uint32_t scheme_tall(int x, int y)
{
    const double band = y / 4320.0 * 2 * pi;
    const double cx = (x % 240) - 119.5, cy = (y % 240) - 119.5;
    const double disc = std::clamp((70.0 - std::hypot(cx, cy)) / 6.0, 0.0, 1.0);
    const double stripe = 0.5 + 0.5 * std::sin(y / 36.0);
    double r = 90 + 80 * std::sin(band) + 40 * stripe, g = 70 + 70 * std::sin(band + 2.1) + 30 * stripe,
           b = 110 + 90 * std::sin(band + 4.2);
    r += disc * (255 - r) * 0.7;
    g += disc * (230 - g) * 0.7;
    b += disc * (150 - b) * 0.7;
    if (y % 1080 < 6)
        r = g = b = 250;
    return bgra(r, g, b, 255);
}

bool write(const std::filesystem::path &path, const std::vector<uint8_t> &bytes)
{
    std::filesystem::create_directories(path.parent_path());
    if (plat_write_file_atomic(path.string(), bytes.data(), bytes.size()))
        return true;
    fprintf(stderr, "morphotrack-cutdata: cannot write %s\n", path.string().c_str());
    return false;
}

std::vector<uint8_t> text(const std::string &s)
{
    return {s.begin(), s.end()};
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || std::string(argv[1]) != "--out") {
        fprintf(stderr, "usage: morphotrack-cutdata --out DIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[2];
    bool ok = write(out / "picblock/round.tga", tga(320, 320, 8, round_mask));
    ok = ok && write(out / "picliner/list.txt", text("# the streak pictures\nstreak_wide.tga\nstreak_narrow.tga\n"));
    ok = ok && write(out / "picliner/streak_wide.tga", tga(1920, 1080, 32, streak_wide));
    ok = ok && write(out / "picliner/streak_narrow.tga", tga(1280, 720, 32, streak_narrow));
    ok = ok && write(out / "pictures/demo/schemes/list.txt", text("s scheme_tall.tga\n"));
    ok = ok && write(out / "pictures/demo/schemes/scheme_tall.tga", tga(1920, 4320, 32, scheme_tall));
    return ok ? 0 : 1;
}
