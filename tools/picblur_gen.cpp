// morphotrack-picblurdata: writes picblur's picture banks of the sample
// production.
//
//   morphotrack-picblurdata --out PACKDIR --dat DATDIR
//
//   PACKDIR/pictures/demo/list.txt   the top list: letter lines, a
//       wildcard, a browse folder and the bank lines (1 schemes, 2 gifs,
//       3 large as noload)
//   PACKDIR/pictures/demo/dawn.jpg   1920 x 1080, the frame's own size
//   PACKDIR/pictures/demo/tower.jpg  1920 x 1600, frame wide and taller
//   PACKDIR/pictures/demo/bloom.jpg  1024 x 768, widened to 1920 x 1440
//   PACKDIR/pictures/demo/grain.jpg  1280 x 720 in grey: an 8-bit picture
//   PACKDIR/pictures/demo/large/list.txt and vista.jpg (3840 x 2160),
//       loaded only while a channel shows it
//   DATDIR/pictures/demo/spot_1.jpg .. spot_3.jpg  what the wildcard finds
//   DATDIR/pictures/demo/browse/shot_1.jpg .. shot_5.jpg  the browse folder
// The spots and shots go into the pack as well: picblur lists them on disk,
// but loads every picture by name, the pack first, and logs each one it has
// to read from disk.
#include "platform/plat_system.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double tau = 6.283185307179586;

uint8_t byte_of(double v)
{
    return (uint8_t)std::lround(std::clamp(v, 0.0, 1.0) * 255);
}

// u, v in 0..1 over the picture; colour in red, green, blue.
using pixel_fn = std::function<void(double u, double v, uint8_t rgb[3])>;

void append(void *context, void *data, int size)
{
    auto *out = static_cast<std::vector<uint8_t> *>(context);
    out->insert(out->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
}

std::vector<uint8_t> jpeg(int w, int h, int channels, const pixel_fn &pixel)
{
    std::vector<uint8_t> px((size_t)w * h * channels);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t c[3] = {0, 0, 0};
            pixel((x + 0.5) / w, (y + 0.5) / h, c);
            std::copy(c, c + channels, &px[((size_t)y * w + x) * channels]);
        }
    std::vector<uint8_t> file;
    stbi_write_jpg_to_func(append, &file, w, h, channels, px.data(), 88);
    return file;
}

// A sunrise: warm bands over a dark sea with a bright disc.
void dawn(double u, double v, uint8_t c[3])
{
    double sky = std::clamp(1.2 - v * 1.6, 0.0, 1.0);
    double sun = 0.02 / ((u - 0.5) * (u - 0.5) * 3 + (v - 0.55) * (v - 0.55) + 0.02);
    double sea = v > 0.6 ? 0.3 + 0.2 * std::sin(v * 180 + std::sin(u * 40) * 2) : 0;
    c[0] = byte_of(sky * 0.9 + sun * 0.8 + sea * 0.4);
    c[1] = byte_of(sky * 0.45 + sun * 0.6 + sea * 0.3);
    c[2] = byte_of(0.25 * (1 - sky) + sea * 0.6 + sun * 0.2);
}

// A lattice tower of blue and white rungs.
void tower(double u, double v, uint8_t c[3])
{
    double rung = std::fabs(std::sin(v * 60)) > 0.92 ? 1 : 0;
    double beam = std::fabs(u - 0.5) < 0.18 - v * 0.1 ? 1 : 0;
    double diag = std::fabs(std::sin((u + v) * 40)) > 0.95 ? 0.7 : 0;
    double l = beam * std::max(rung, diag);
    c[0] = byte_of(0.1 + l * 0.9);
    c[1] = byte_of(0.2 + l * 0.8 + v * 0.2);
    c[2] = byte_of(0.5 + l * 0.5);
}

// Soft green and magenta petals around a centre.
void bloom(double u, double v, uint8_t c[3])
{
    double dx = (u - 0.5) * 1.33, dy = v - 0.5;
    double r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
    double petal = 0.5 + 0.5 * std::cos(a * 7 + r * 12);
    double fade = std::clamp(1 - r * 1.6, 0.0, 1.0);
    c[0] = byte_of(petal * fade * 0.95);
    c[1] = byte_of((1 - petal) * fade * 0.8 + 0.05);
    c[2] = byte_of(petal * fade * 0.7 + 0.1);
}

// Grey ripples for the 8-bit picture.
void grain(double u, double v, uint8_t c[3])
{
    double r = std::hypot((u - 0.3) * 1.78, v - 0.4);
    c[0] = byte_of(0.5 + 0.45 * std::sin(r * 70) * std::exp(-r * 2));
}

// A wide landscape of ridges, twice the frame in each direction.
void vista(double u, double v, uint8_t c[3])
{
    double ridge = 0.55 + 0.08 * std::sin(u * 23) + 0.05 * std::sin(u * 71 + 1);
    double ground = v > ridge ? 1 : 0;
    double stars = std::fabs(std::sin(u * 997) * std::sin(v * 631)) > 0.999 ? 1 : 0;
    c[0] = byte_of(ground * (0.2 + 0.3 * v) + (1 - ground) * (0.05 + stars));
    c[1] = byte_of(ground * (0.35 + 0.2 * std::sin(u * 300)) + (1 - ground) * (0.08 + stars));
    c[2] = byte_of(ground * 0.15 + (1 - ground) * (0.25 + 0.4 * v + stars));
}

// Spots: one coloured disc, placed by n.
pixel_fn spot(int n)
{
    return [n](double u, double v, uint8_t c[3]) {
        double cx = 0.25 + 0.25 * n, d = std::hypot((u - cx) * 1.78, v - 0.5);
        double l = std::clamp(1 - d * 4, 0.0, 1.0);
        c[0] = byte_of(l * (n == 0 ? 1 : 0.3));
        c[1] = byte_of(l * (n == 1 ? 1 : 0.3));
        c[2] = byte_of(l * (n == 2 ? 1 : 0.3));
    };
}

// Browse shots: a colour wheel turned by n fifths.
pixel_fn shot(int n)
{
    return [n](double u, double v, uint8_t c[3]) {
        double a = std::atan2(v - 0.5, (u - 0.5) * 1.78) + n * tau / 5;
        double r = std::hypot((u - 0.5) * 1.78, v - 0.5);
        for (int k = 0; k < 3; k++)
            c[k] = byte_of((0.5 + 0.5 * std::cos(a + k * tau / 3)) * std::clamp(1.2 - r * 2, 0.0, 1.0));
    };
}

bool write(const std::filesystem::path &path, const std::vector<uint8_t> &bytes)
{
    std::filesystem::create_directories(path.parent_path());
    if (plat_write_file_atomic(path.string(), bytes.data(), bytes.size()))
        return true;
    fprintf(stderr, "morphotrack-picblurdata: cannot write %s\n", path.string().c_str());
    return false;
}

std::vector<uint8_t> text(const std::string &s)
{
    return {s.begin(), s.end()};
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 5 || std::string(argv[1]) != "--out" || std::string(argv[3]) != "--dat") {
        fprintf(stderr, "usage: morphotrack-picblurdata --out PACKDIR --dat DATDIR\n");
        return 2;
    }
    const std::filesystem::path out = std::filesystem::path(argv[2]) / "pictures/demo";
    const std::filesystem::path dat = std::filesystem::path(argv[4]) / "pictures/demo";
    bool ok = write(out / "list.txt", text("# picblur's banks: Ctrl and a letter picks a picture of the bank,\n"
                                           "# digits switch banks, Alt+Q/W browse the shots\n"
                                           "a dawn.jpg\n"
                                           "b tower.jpg\n"
                                           "c bloom.jpg\n"
                                           "d grain.jpg\n"
                                           "x spot_*.jpg\n"
                                           "f <browse> browse\n"
                                           "bank,1,schemes\n"
                                           "bank,2,gifs\n"
                                           "bank,3,large,noload\n"
                                           "bank,4,walks\n"));
    ok = ok && write(out / "dawn.jpg", jpeg(1920, 1080, 3, dawn));
    ok = ok && write(out / "tower.jpg", jpeg(1920, 1600, 3, tower));
    ok = ok && write(out / "bloom.jpg", jpeg(1024, 768, 3, bloom));
    ok = ok && write(out / "grain.jpg", jpeg(1280, 720, 1, grain));
    ok = ok && write(out / "large/list.txt", text("v vista.jpg\n"));
    ok = ok && write(out / "large/vista.jpg", jpeg(3840, 2160, 3, vista));
    auto both = [&](const std::string &name, const std::vector<uint8_t> &bytes) {
        return write(dat / name, bytes) && write(out / name, bytes);
    };
    for (int n = 0; n < 3 && ok; n++)
        ok = both("spot_" + std::to_string(n + 1) + ".jpg", jpeg(640, 360, 3, spot(n)));
    for (int n = 0; n < 5 && ok; n++)
        ok = both("browse/shot_" + std::to_string(n + 1) + ".jpg", jpeg(960, 540, 3, shot(n)));
    return ok ? 0 : 1;
}
