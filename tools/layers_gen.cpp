// morphotrack-layers: writes the pictures of the two-layer sources:
//   DIR/alfapic/list.txt      logo.png, shapes.png, halo.png and the six
//                             overlay sprites of morphotrack-flockgen
//   DIR/alfapic/logo.png      480 x 240, the Pallux mark: a ring and a bar
//                             with soft edges on a transparent field
//   DIR/alfapic/shapes.png    1920 x 1080, soft discs of many colours
//   DIR/alfapic/halo.png      360 x 360, a glowing ring fading outwards
//   DIR/rotozoom/list.txt     weave.png, tiles.png
//   DIR/rotozoom/weave.png    256 x 256, woven bands that tile seamlessly
//   DIR/rotozoom/tiles.png    256 x 256, bevelled squares that tile
// The alfapic pictures carry alpha; the rotozoom textures are opaque.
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

struct rgba_picture {
    int w, h;
    std::vector<uint8_t> px;    // red, green, blue, alpha
    rgba_picture(int width, int height) : w(width), h(height), px((size_t)width * height * 4, 0) {}
    void set(int x, int y, double r, double g, double b, double a)
    {
        uint8_t *p = &px[((size_t)y * w + x) * 4];
        auto byte = [](double v) { return (uint8_t)std::lround(std::clamp(v, 0.0, 255.0)); };
        p[0] = byte(r);
        p[1] = byte(g);
        p[2] = byte(b);
        p[3] = byte(a);
    }
};

double soft(double edge_distance, double width)
{
    return std::clamp(0.5 - edge_distance / width, 0.0, 1.0);
}

rgba_picture logo()
{
    rgba_picture p(480, 240);
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++) {
            const double d = std::hypot(x - 120.0, y - 120.0);
            const double ring = soft(std::abs(d - 80.0) - 18.0, 4.0);
            const double bar = soft(std::max(std::abs(x - 330.0) - 110.0, std::abs(y - 120.0) - 22.0), 4.0);
            const double cover = std::max(ring, bar);
            const double warm = 0.5 + 0.5 * std::sin(x / 60.0);
            p.set(x, y, 255 * cover, (150 + 90 * warm) * cover, 60 * cover, 255 * cover);
        }
    return p;
}

rgba_picture shapes()
{
    rgba_picture p(1920, 1080);
    struct disc {
        double x, y, r, red, green, blue;
    };
    const disc discs[] = {
        {360, 300, 220, 40, 180, 255}, {960, 620, 300, 255, 90, 160}, {1500, 320, 180, 255, 220, 80},
        {1650, 860, 240, 80, 255, 170}, {520, 860, 160, 170, 110, 255},
    };
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++) {
            double r = 0, g = 0, b = 0, a = 0;
            for (const disc &c : discs) {
                const double k = std::clamp(1.0 - std::hypot(x - c.x, y - c.y) / c.r, 0.0, 1.0);
                const double w = k * k * (3 - 2 * k);
                r = std::max(r, c.red * w);
                g = std::max(g, c.green * w);
                b = std::max(b, c.blue * w);
                a = std::max(a, 255 * w);
            }
            p.set(x, y, r, g, b, a);
        }
    return p;
}

rgba_picture halo()
{
    rgba_picture p(360, 360);
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++) {
            const double d = std::hypot(x - 179.5, y - 179.5);
            const double glow = std::exp(-std::pow((d - 120.0) / 26.0, 2.0));
            p.set(x, y, 200 * glow + 55 * glow * glow, 230 * glow, 255 * glow, 255 * glow);
        }
    return p;
}

// Both textures repeat every 256 pixels: every term has a whole number of
// periods across the side.
rgba_picture weave()
{
    rgba_picture p(256, 256);
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++) {
            const double u = x * 2 * pi / 256, v = y * 2 * pi / 256;
            const double a = 0.5 + 0.5 * std::sin(4 * u + std::sin(2 * v)), b = 0.5 + 0.5 * std::sin(4 * v + std::sin(2 * u));
            const double over = std::sin(4 * u) * std::sin(4 * v) > 0 ? a : b;
            p.set(x, y, 30 + 200 * over, 60 + 120 * a * b, 120 + 120 * (1 - over), 255);
        }
    return p;
}

rgba_picture tiles()
{
    rgba_picture p(256, 256);
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++) {
            const int cx = x % 64, cy = y % 64;
            const double edge = std::min({cx, cy, 63 - cx, 63 - cy}) / 8.0;
            const double bevel = std::clamp(edge, 0.0, 1.0);
            const bool odd = ((x / 64) + (y / 64)) % 2 != 0;
            const double light = (cx < cy ? 0.8 : 1.2) * (1 - bevel) + bevel;
            p.set(x, y, (odd ? 230 : 40) * light, (odd ? 150 : 90) * light, (odd ? 50 : 200) * light, 255);
        }
    return p;
}

void append(void *context, void *data, int size)
{
    auto *out = static_cast<std::vector<uint8_t> *>(context);
    out->insert(out->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
}

bool write_png(const std::string &path, const rgba_picture &p)
{
    std::vector<uint8_t> bytes;
    if (!stbi_write_png_to_func(append, &bytes, p.w, p.h, 4, p.px.data(), p.w * 4))
        return false;
    return plat_write_file_atomic(path, bytes.data(), bytes.size());
}

bool write_text(const std::string &path, const std::string &text)
{
    return plat_write_file_atomic(path, text.data(), text.size());
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || std::string(argv[1]) != "--out") {
        fprintf(stderr, "usage: morphotrack-layers --out DIR\n");
        return 2;
    }
    const std::string dir = argv[2];
    std::filesystem::create_directories(dir + "/alfapic");
    std::filesystem::create_directories(dir + "/rotozoom");
    // The list readers take every line as a picture: no blank line, no
    // comment, and the last line ends the file.
    const bool ok = write_text(dir + "/alfapic/list.txt",
                               "logo.png\r\nshapes.png\r\nhalo.png\r\nflock_0.png\r\nflock_1.png\r\n"
                               "flock_2.png\r\nflock_3.png\r\nflock_4.png\r\nflock_5.png") &&
                    write_png(dir + "/alfapic/logo.png", logo()) && write_png(dir + "/alfapic/shapes.png", shapes()) &&
                    write_png(dir + "/alfapic/halo.png", halo()) &&
                    write_text(dir + "/rotozoom/list.txt", "weave.png\r\ntiles.png") &&
                    write_png(dir + "/rotozoom/weave.png", weave()) && write_png(dir + "/rotozoom/tiles.png", tiles());
    if (!ok) {
        fprintf(stderr, "morphotrack-layers: cannot write under %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
