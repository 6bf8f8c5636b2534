// morphotrack-walks: writes the picture walks' bank of the picture banks:
//   DIR/pictures/demo/walks/list.txt   the bank's list
//   DIR/pictures/demo/walks/dunes.jpg  1920 x 1080, warm dunes whose blue
//                                      swings across the ridges, so a
//                                      brightness-driven walk strides
//   DIR/pictures/demo/walks/reef.jpg   1920 x 1080, cells of many colours
//   DIR/pictures/demo/walks/cliff.jpg  1920 x 1600, strata taller than the
//                                      frame, for a wave that reads lower rows
// The frame-sized pictures are the ones the sources that read two pictures
// pixel for pixel collect; the tall one feeds a vertical wave.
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

void dunes(int x, int y, double c[3])
{
    const double ridge = std::sin(x / 170.0 + 2.5 * std::sin(y / 140.0)) * 0.5 + 0.5;
    const double fine = std::sin(x / 23.0 + y / 31.0) * 0.5 + 0.5;
    const double sky = std::clamp(1.0 - y / 380.0, 0.0, 1.0);
    c[0] = 0.85 * (1 - sky) * (0.6 + 0.4 * ridge) + 0.25 * sky;
    c[1] = 0.55 * (1 - sky) * (0.5 + 0.5 * ridge) + 0.45 * sky;
    c[2] = (0.15 + 0.75 * ridge * fine) * (1 - sky) + 0.9 * sky;
}

void reef(int x, int y, double c[3])
{
    // Cells of a distorted grid, each with a hue of its own.
    const double u = x / 96.0 + 0.4 * std::sin(y / 57.0), v = y / 96.0 + 0.4 * std::sin(x / 71.0);
    const double cell = std::floor(u) * 7.0 + std::floor(v) * 13.0;
    const double fu = u - std::floor(u) - 0.5, fv = v - std::floor(v) - 0.5;
    const double shade = std::clamp(1.2 - 2.2 * std::sqrt(fu * fu + fv * fv), 0.0, 1.0);
    for (int k = 0; k < 3; k++)
        c[k] = shade * (0.5 + 0.5 * std::sin(cell * 0.9 + k * 2.1));
}

void cliff(int x, int y, double c[3])
{
    const double layer = y / 40.0 + 0.8 * std::sin(x / 210.0) + 0.3 * std::sin(x / 37.0 + y / 90.0);
    const double band = std::sin(layer * 3.14159265358979) * 0.5 + 0.5;
    const double depth = y / 1600.0;
    c[0] = 0.35 + 0.45 * band * (1 - depth);
    c[1] = 0.25 + 0.35 * band;
    c[2] = 0.2 + 0.5 * depth + 0.2 * (1 - band);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || std::string(argv[1]) != "--out") {
        fprintf(stderr, "usage: morphotrack-walks --out DIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[2]) + "/pictures/demo/walks";
    std::filesystem::create_directories(dir);
    const std::string list = "# the picture walks' pictures\nd dunes.jpg\nr reef.jpg\nc cliff.jpg\n";
    const bool ok = plat_write_file_atomic(dir + "/list.txt", list.data(), list.size()) &&
                    gen_write_jpg(dir + "/dunes.jpg", 1920, 1080, dunes) &&
                    gen_write_jpg(dir + "/reef.jpg", 1920, 1080, reef) &&
                    gen_write_jpg(dir + "/cliff.jpg", 1920, 1600, cliff);
    if (!ok) {
        fprintf(stderr, "morphotrack-walks: cannot write under %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
