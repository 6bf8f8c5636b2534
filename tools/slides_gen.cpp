// morphotrack-slides: writes the data of the slide show, the text banner and
// the painter's brush:
//   DIR/slider/list.txt                 two banks: 1 shuffled, 2 in order
//   DIR/slider/tints/list.txt, *.jpg    four 1280 x 720 colour fields (the
//                                       slider widens them to the frame)
//   DIR/slider/tall/list.txt, *.jpg     a 1920 x 3240 tower of bands, which
//                                       scrolls, and a 1920 x 1080 horizon
//   DIR/banner/list.txt, *.txt, *.u16   three texts of our own in the pack's
//                                       DejaVu fonts, one of two-byte letters
//   DIR/morphotrack/tools/paintblob.tga 512 x 512 8-bit soft round brush
#include "platform/plat_system.h"
#include "tools/gen_utf16.h"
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

bool write_text(const std::string &path, const std::string &text)
{
    return plat_write_file_atomic(path, text.data(), text.size());
}

// A field of one hue with a soft diagonal light, different for every slide.
gen_colour_fn tint(double hue)
{
    return [hue](int x, int y, double c[3]) {
        const double light = 0.35 + 0.65 * (0.5 + 0.5 * std::sin((x + y) / 240.0 + hue * 6.0));
        for (int k = 0; k < 3; k++)
            c[k] = light * (0.5 + 0.5 * std::cos(6.283185 * (hue + k / 3.0)));
    };
}

void tower(int x, int y, double c[3])
{
    const double band = 0.5 + 0.5 * std::sin(y / 90.0);
    const double depth = (double)y / 3240.0;
    c[0] = 0.2 + 0.7 * band * (1.0 - depth);
    c[1] = 0.3 + 0.4 * depth + 0.1 * std::sin(x / 50.0);
    c[2] = 0.4 + 0.5 * depth * band;
}

void horizon(int x, int y, double c[3])
{
    const double sky = std::clamp(1.0 - y / 600.0, 0.0, 1.0);
    c[0] = 0.9 * sky + 0.2 * (1 - sky);
    c[1] = 0.5 * sky + 0.3 * (1 - sky) + 0.05 * std::sin(x / 30.0);
    c[2] = 0.3 * sky + 0.15 * (1 - sky);
}

// An 8-bit grey TGA (type 3), bottom row first: dense in the middle,
// fading to nothing at the radius.
bool write_brush(const std::string &path)
{
    const int side = 512;
    std::vector<uint8_t> file(18 + side * side, 0);
    file[2] = 3;
    file[12] = side & 255;
    file[13] = side >> 8;
    file[14] = side & 255;
    file[15] = side >> 8;
    file[16] = 8;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            const double d = std::hypot(x - 255.5, y - 255.5) / 240.0;
            const double v = d >= 1.0 ? 0.0 : std::pow(std::cos(d * 1.5707963), 2.0);
            file[18 + (size_t)(side - 1 - y) * side + x] = (uint8_t)std::lround(v * 255.0);
        }
    return plat_write_file_atomic(path, file.data(), file.size());
}

}    // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || std::string(argv[1]) != "--out") {
        fprintf(stderr, "usage: morphotrack-slides --out DIR\n");
        return 2;
    }
    const std::string dir = argv[2];
    for (const char *sub : {"/slider/tints", "/slider/tall", "/banner", "/morphotrack/tools"})
        std::filesystem::create_directories(dir + sub);
    bool ok = write_text(dir + "/slider/list.txt",
                         "# key, folder, show steps, fade steps (20 ms each), \"rand\" to shuffle\n"
                         "1 tints 150 50 rand\n"
                         "2 tall 400 75\n") &&
              write_text(dir + "/slider/tints/list.txt", "tint_1.jpg\ntint_2.jpg\ntint_3.jpg\ntint_4.jpg\n") &&
              write_text(dir + "/slider/tall/list.txt", "tower.jpg\nhorizon.jpg\n");
    for (int i = 1; i <= 4 && ok; i++)
        ok = gen_write_jpg(dir + "/slider/tints/tint_" + std::to_string(i) + ".jpg", 1280, 720, tint(i * 0.23));
    ok = ok && gen_write_jpg(dir + "/slider/tall/tower.jpg", 1920, 3240, tower) &&
         gen_write_jpg(dir + "/slider/tall/horizon.jpg", 1920, 1080, horizon);
    ok = ok &&
         write_text(dir + "/banner/list.txt",
                    "# key, file, then name=, font=, size=, spacing=, shift=, unicode\n"
                    "t title.txt name=title font=dejavusans-bold.ttf size=72\n"
                    "c credits.txt name=credits font=default.ttf size=40 spacing=1.2 shift=1.5\n"
                    "g greeting.u16 name=greeting font=default.ttf size=56 unicode\n") &&
         write_text(dir + "/banner/title.txt", "FENWATER") &&
         write_text(dir + "/banner/credits.txt", "sound and light\nby the Pallux crew") &&
         write_text(dir + "/banner/greeting.u16", gen_utf16(u"Grüße · ¡hola! · ÆØÅ")) &&
         write_brush(dir + "/morphotrack/tools/paintblob.tga");
    if (!ok) {
        fprintf(stderr, "morphotrack-slides: cannot write under %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
