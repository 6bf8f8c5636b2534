// morphotrack-trailsdata: writes the sample production's data of the
// noise, jpgplay and shifter sources into a folder that the pack build
// takes in.
//
//   morphotrack-trailsdata --out DIR
//
//   DIR/noise/list.txt and its textures: two tall frame-wide 32-bit strips
//       (banded value noise, a ribbed rainbow), a small 32-bit 480 x 360
//       tile that the source widens to the frame, and a frame-wide 8-bit
//       strip of grey grain
//   DIR/jpgplay/list.txt with two sequences: "orbit", 24 JPEG frames of
//       1920 x 1080 at 12 fps (key O), with a restart marker after every
//       MCU row (as `jpegtran -restart 1` writes them: the player decodes
//       such frames in bands over its threads without skipping), and
//       "bloom", 16 PNG frames of 960 x 540 at 8 fps (key P)
//   DIR/shifter/twirl_x.tga, twirl_y.tga, shift.tga: 8-bit maps of
//       480 x 270 that the source scales to the frame
#include "platform/plat_system.h"

#include "tools/gen_jpg.h"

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

// A hash of a lattice point, 0..1: the grain of our value noise.
double lattice(int x, int y, int seed)
{
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + (uint32_t)seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double smooth_noise(double x, double y, int seed)
{
    int ix = (int)std::floor(x), iy = (int)std::floor(y);
    double fx = x - ix, fy = y - iy;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
    double c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

uint8_t byte_of(double v)
{
    return (uint8_t)std::lround(std::clamp(v, 0.0, 1.0) * 255);
}

// An uncompressed TGA, bottom row first: 8 bits (grey) or 32 bits (blue,
// green, red, 255). `pixel` gives red, green, blue (or grey in red) of
// (x, y), y = 0 the top row.
using pixel_fn = std::function<void(int x, int y, uint8_t rgb[3])>;
std::vector<uint8_t> tga(int w, int h, int depth, const pixel_fn &pixel)
{
    std::vector<uint8_t> t(18, 0);
    t[2] = depth == 8 ? 3 : 2;
    t[12] = (uint8_t)(w & 255);
    t[13] = (uint8_t)(w >> 8);
    t[14] = (uint8_t)(h & 255);
    t[15] = (uint8_t)(h >> 8);
    t[16] = (uint8_t)depth;
    t.reserve(18 + (size_t)w * h * depth / 8);
    for (int y = h - 1; y >= 0; y--)
        for (int x = 0; x < w; x++) {
            uint8_t c[3] = {0, 0, 0};
            pixel(x, y, c);
            if (depth == 8) {
                t.push_back(c[0]);
            } else {
                t.insert(t.end(), {c[2], c[1], c[0], 255});
            }
        }
    return t;
}

// Banded value noise in deep blue and amber: scrolls like a tape.
void strip_bands(int x, int y, uint8_t c[3])
{
    double n = smooth_noise(x / 160.0, y / 24.0, 1) * 0.7 + smooth_noise(x / 23.0, y / 5.0, 2) * 0.3;
    double band = 0.5 + 0.5 * std::sin(y / 37.0 + n * 3);
    c[0] = byte_of(band * n * 1.4);
    c[1] = byte_of(n * 0.6 * band);
    c[2] = byte_of(0.25 + 0.75 * (1 - band) * n);
}

// A ribbed rainbow that drifts across the rows.
void strip_ribs(int x, int y, uint8_t c[3])
{
    double phase = x / 1920.0 * tau + y / 90.0;
    double rib = 0.5 + 0.5 * std::sin(x / 11.0 + 4 * std::sin(y / 53.0));
    for (int k = 0; k < 3; k++)
        c[k] = byte_of(rib * (0.5 + 0.5 * std::sin(phase + k * tau / 3)));
}

// A small tile of soft cells; the noise source widens it to the frame.
void tile_cells(int x, int y, uint8_t c[3])
{
    double n = smooth_noise(x / 30.0, y / 30.0, 3);
    double edge = std::fabs(std::sin(x / 19.0) * std::sin(y / 19.0));
    c[0] = byte_of(n * 0.9 + 0.1 * edge);
    c[1] = byte_of(edge);
    c[2] = byte_of(1 - n);
}

// Film grain in grey for the 8-bit strip.
void strip_grain(int x, int y, uint8_t c[3])
{
    c[0] = byte_of(smooth_noise(x / 3.0, y / 2.0, 4) * 0.6 + smooth_noise(x / 90.0, y / 40.0, 5) * 0.4);
}

// Frame k of n of the orbit sequence: three lights circling a glow.
std::vector<uint8_t> orbit_frame(int w, int h, int k, int n)
{
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    double t = (double)k / n * tau;
    double lx[3], ly[3];
    for (int i = 0; i < 3; i++) {
        lx[i] = 0.5 + 0.3 * std::cos(t + i * tau / 3);
        ly[i] = 0.5 + 0.3 * std::sin(t + i * tau / 3) * 0.8;
    }
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double u = (double)x / w, v = (double)y / h;
            double light[3] = {0, 0, 0};
            for (int i = 0; i < 3; i++) {
                double dx = (u - lx[i]) * 1.78, dy = v - ly[i];
                light[i] = 0.004 / (dx * dx + dy * dy + 0.004);
            }
            uint8_t *p = &rgb[((size_t)y * w + x) * 3];
            p[0] = byte_of(light[0] + 0.3 * light[2]);
            p[1] = byte_of(light[1] + 0.2 * light[0]);
            p[2] = byte_of(light[2] + 0.1 + 0.1 * std::sin(v * 9 + t));
        }
    return rgb;
}

// Frame k of n of the bloom sequence: rings opening from the centre.
std::vector<uint8_t> bloom_frame(int w, int h, int k, int n)
{
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double dx = (x - w / 2.0) / h, dy = (y - h / 2.0) / h;
            double r = std::sqrt(dx * dx + dy * dy);
            double ring = 0.5 + 0.5 * std::cos((r * 18 - (double)k / n * tau) * 2);
            uint8_t *p = &rgb[((size_t)y * w + x) * 3];
            p[0] = byte_of(ring * (1 - r));
            p[1] = byte_of(ring * 0.4 + r * 0.3);
            p[2] = byte_of((1 - ring) * 0.8);
        }
    return rgb;
}

bool write(const std::string &path, const std::vector<uint8_t> &bytes)
{
    if (plat_write_file_atomic(path, bytes.data(), bytes.size()))
        return true;
    fprintf(stderr, "morphotrack-trailsdata: cannot write %s\n", path.c_str());
    return false;
}

void append(void *context, void *data, int size)
{
    auto *out = static_cast<std::vector<uint8_t> *>(context);
    out->insert(out->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
}

bool write_sequence(const std::string &dir, bool jpeg, int w, int h, int count,
                    std::vector<uint8_t> (*frame)(int, int, int, int))
{
    bool ok = true;
    for (int k = 0; k < count && ok; k++) {
        std::vector<uint8_t> rgb = frame(w, h, k, count), file;
        char name[32];
        snprintf(name, sizeof name, jpeg ? "/f%04d.jpg" : "/f%03d.png", k + 1);
        if (!jpeg)
            stbi_write_png_to_func(append, &file, w, h, 3, rgb.data(), w * 3);
        else if (stbi_write_jpg_to_func(append, &file, w, h, 3, rgb.data(), 85))
            file = gen_jpg_restart_rows(file);
        else
            file.clear();
        ok = !file.empty() && write(dir + name, file);
    }
    return ok;
}

std::vector<uint8_t> text(const std::string &s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || std::string(argv[1]) != "--out") {
        fprintf(stderr, "usage: morphotrack-trailsdata --out DIR\n");
        return 2;
    }
    const std::string out = argv[2];
    std::error_code ec;
    for (const char *sub : {"/noise", "/jpgplay/orbit", "/jpgplay/bloom", "/shifter"})
        std::filesystem::create_directories(out + sub, ec);
    if (ec) {
        fprintf(stderr, "morphotrack-trailsdata: cannot make folders under %s\n", out.c_str());
        return 1;
    }
    bool ok = write(out + "/noise/list.txt", text("# noise textures: strips of the frame's width, taller than it\r\n"
                                                  "bands.tga\r\nribs.tga\r\ncells.tga\r\ngrain.tga\r\n")) &&
              write(out + "/noise/bands.tga", tga(1920, 1400, 32, strip_bands)) &&
              write(out + "/noise/ribs.tga", tga(1920, 1400, 32, strip_ribs)) &&
              write(out + "/noise/cells.tga", tga(480, 360, 32, tile_cells)) &&
              write(out + "/noise/grain.tga", tga(1920, 1200, 8, strip_grain));

    ok = ok && write(out + "/jpgplay/list.txt", text("O orbit f%04d.jpg 1 24 12\r\n"
                                                     "P bloom f%03d.png 1 16 8\r\n")) &&
         write_sequence(out + "/jpgplay/orbit", true, 1920, 1080, 24, orbit_frame) &&
         write_sequence(out + "/jpgplay/bloom", false, 960, 540, 16, bloom_frame);

    // The twirl maps hold 0..7 in their top three bits: columns x + tx - 4
    // and rows y + ty, so a swirl round the centre that always draws from
    // below; the shift map pulls each pixel from up to 255 pixels before it.
    auto angle = [](int x, int y) { return std::atan2((y - 135) / 135.0, (x - 240) / 240.0); };
    ok = ok &&
         write(out + "/shifter/twirl_x.tga", tga(480, 270, 8, [&](int x, int y, uint8_t c[3]) {
             int tx = 4 + (int)std::lround(3 * -std::sin(angle(x, y)));
             c[0] = (uint8_t)(tx * 32 + 16);
         })) &&
         write(out + "/shifter/twirl_y.tga", tga(480, 270, 8, [&](int x, int y, uint8_t c[3]) {
             int ty = 1 + (int)std::lround(1.5 + 1.5 * std::cos(angle(x, y)));
             c[0] = (uint8_t)(ty * 32 + 16);
         })) &&
         write(out + "/shifter/shift.tga", tga(480, 270, 8, [](int x, int y, uint8_t c[3]) {
             double dx = (x - 240) / 240.0, dy = (y - 135) / 135.0;
             c[0] = byte_of(0.5 + 0.5 * std::sin(std::sqrt(dx * dx + dy * dy) * 14));
         }));
    return ok ? 0 : 1;
}
