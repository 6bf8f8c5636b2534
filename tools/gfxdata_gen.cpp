// morphotrack-gfxdata: writes the graphics library's data files of the
// sample production into a folder that the pack build takes in.
//
//   morphotrack-gfxdata --out DIR
//
//   DIR/morphotrack/coltab.dat   the blend table: 256 rows of 256 bytes
//   DIR/morphotrack/dotcol.tga   the 32 dot colours, one 24-bit row
//   DIR/morphotrack/motionblur/mask.tga   the master blur's motion mask:
//                                a grey ramp, dark in the middle, light at
//                                the edges
//   DIR/morphotrack/fadermaps/list.txt and four grey 320 x 180 fader maps:
//                                a horizontal ramp, a radial ring, a box
//                                wipe and blotchy noise
#include "gfxlib/gfx_tables.h"
#include "platform/plat_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct rgb {
    uint8_t r, g, b;
};

// A wheel of 24 saturated hues, then eight softer colours of our own.
std::vector<rgb> dot_colours()
{
    std::vector<rgb> c;
    for (int i = 0; i < 24; i++) {
        double h = i / 4.0;     // six sectors of four
        int sector = (int)h;
        double f = h - sector;
        uint8_t up = (uint8_t)std::lround(255 * f), down = (uint8_t)std::lround(255 * (1 - f));
        switch (sector) {
        case 0: c.push_back({255, up, 0}); break;
        case 1: c.push_back({down, 255, 0}); break;
        case 2: c.push_back({0, 255, up}); break;
        case 3: c.push_back({0, down, 255}); break;
        case 4: c.push_back({up, 0, 255}); break;
        default: c.push_back({255, 0, down}); break;
        }
    }
    const rgb soft[8] = {{255, 255, 255}, {176, 176, 176}, {96, 96, 96}, {255, 236, 196},
                         {196, 236, 255}, {255, 196, 224}, {255, 150, 40}, {40, 60, 200}};
    c.insert(c.end(), soft, soft + 8);
    return c;
}

std::vector<uint8_t> coltab_file()
{
    std::vector<uint8_t> t(coltab_file_bytes);
    for (int k = 0; k < 256; k++)
        for (int v = 0; v < 256; v++)
            t[k * 256 + v] = gfx_coltab_value(k, v);
    return t;
}

// An uncompressed true-colour TGA of one row.
std::vector<uint8_t> dotcol_file()
{
    std::vector<rgb> c = dot_colours();
    std::vector<uint8_t> t(18, 0);
    t[2] = 2;
    t[12] = (uint8_t)c.size();
    t[14] = 1;
    t[16] = 24;
    for (const rgb &p : c) {
        t.push_back(p.b);
        t.push_back(p.g);
        t.push_back(p.r);
    }
    return t;
}

// An uncompressed grey TGA, bottom row first; `level` gives each pixel
// from its position as x and y in 0..1 (y = 0 the top row).
template <typename level_fn>
std::vector<uint8_t> grey_tga(int w, int h, level_fn level)
{
    std::vector<uint8_t> t(18, 0);
    t[2] = 3;
    t[12] = (uint8_t)(w & 255);
    t[13] = (uint8_t)(w >> 8);
    t[14] = (uint8_t)(h & 255);
    t[15] = (uint8_t)(h >> 8);
    t[16] = 8;
    for (int y = h - 1; y >= 0; y--)
        for (int x = 0; x < w; x++) {
            double v = level((x + 0.5) / w, (y + 0.5) / h);
            t.push_back((uint8_t)std::lround(std::clamp(v, 0.0, 1.0) * 255));
        }
    return t;
}

// The distance from the centre, so a motion blur smears the edges more
// than the middle.
std::vector<uint8_t> motion_mask_file()
{
    return grey_tga(256, 144, [](double x, double y) {
        double dx = 2 * x - 1, dy = 2 * y - 1;
        return std::min(1.0, std::sqrt(dx * dx + dy * dy) / 1.4142);
    });
}

// Value noise of four octaves on a lattice of our own hash: soft blotches
// that a fader map turns into an irregular dissolve.
double blotch_lattice(int x, int y, int octave)
{
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + (uint32_t)octave * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double blotch_level(double x, double y)
{
    double sum = 0, weight = 0, amp = 1;
    for (int octave = 0; octave < 4; octave++) {
        int cells = 4 << octave;
        double fx = x * cells, fy = y * cells * 9 / 16;
        int ix = (int)fx, iy = (int)fy;
        double tx = fx - ix, ty = fy - iy;
        tx = tx * tx * (3 - 2 * tx);
        ty = ty * ty * (3 - 2 * ty);
        double top = blotch_lattice(ix, iy, octave) * (1 - tx) + blotch_lattice(ix + 1, iy, octave) * tx;
        double bottom = blotch_lattice(ix, iy + 1, octave) * (1 - tx) + blotch_lattice(ix + 1, iy + 1, octave) * tx;
        sum += amp * (top * (1 - ty) + bottom * ty);
        weight += amp;
        amp /= 2;
    }
    // Stretched from its usual middle band to the whole range.
    return (sum / weight - 0.2) / 0.6;
}

struct fader_map_file {
    const char *key;
    const char *name;
    double (*level)(double x, double y);
};

const fader_map_file fader_map_files[] = {
    {"h", "ramp.tga", [](double x, double) { return x; }},
    {"r", "ring.tga",
     [](double x, double y) {
         double dx = 2 * x - 1, dy = (2 * y - 1) * 9 / 16;
         return std::sqrt(dx * dx + dy * dy) / std::sqrt(1 + 81.0 / 256);
     }},
    {"b", "box.tga", [](double x, double y) { return std::max(std::fabs(2 * x - 1), std::fabs(2 * y - 1)); }},
    {"n", "blotch.tga", blotch_level},
};

std::vector<uint8_t> fader_map_list()
{
    std::string text = "# fader maps: key and file, one map a line\r\n";
    for (const fader_map_file &m : fader_map_files)
        text += std::string(m.key) + " " + m.name + "\r\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool write(const std::string &path, const std::vector<uint8_t> &bytes)
{
    if (plat_write_file_atomic(path, bytes.data(), bytes.size()))
        return true;
    fprintf(stderr, "morphotrack-gfxdata: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || std::string(argv[1]) != "--out") {
        fprintf(stderr, "usage: morphotrack-gfxdata --out DIR\n");
        return 2;
    }
    std::string dir = std::string(argv[2]) + "/morphotrack";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        fprintf(stderr, "morphotrack-gfxdata: cannot make %s\n", dir.c_str());
        return 1;
    }
    std::filesystem::create_directories(dir + "/motionblur", ec);
    std::filesystem::create_directories(dir + "/fadermaps", ec);
    bool ok = write(dir + "/coltab.dat", coltab_file()) && write(dir + "/dotcol.tga", dotcol_file()) &&
              write(dir + "/motionblur/mask.tga", motion_mask_file()) &&
              write(dir + "/fadermaps/list.txt", fader_map_list());
    for (const fader_map_file &m : fader_map_files)
        ok = ok && write(dir + "/fadermaps/" + m.name, grey_tga(320, 180, m.level));
    return ok ? 0 : 1;
}
