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

// An uncompressed grey TGA of 256 x 144: the distance from the centre,
// so a motion blur smears the edges more than the middle.
std::vector<uint8_t> motion_mask_file()
{
    const int w = 256, h = 144;
    std::vector<uint8_t> t(18, 0);
    t[2] = 3;
    t[12] = (uint8_t)(w & 255);
    t[13] = (uint8_t)(w >> 8);
    t[14] = (uint8_t)h;
    t[16] = 8;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
            t.push_back((uint8_t)std::lround(std::min(1.0, std::sqrt(dx * dx + dy * dy) / 1.4142) * 255));
        }
    return t;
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
    bool ok = write(dir + "/coltab.dat", coltab_file()) && write(dir + "/dotcol.tga", dotcol_file()) &&
              write(dir + "/motionblur/mask.tga", motion_mask_file());
    return ok ? 0 : 1;
}
