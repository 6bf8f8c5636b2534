// morphotrack-pedata: writes the posteffects' data files of the sample
// production into a folder that the pack build takes in.
//
//   morphotrack-pedata --out DIR
//
//   DIR/morphotrack/posteffects/font/list.txt and three glyph sets of our
//       own for the FONT stage: dots.fnt (8x8, ordered-dither dots),
//       rings.fnt (16x16, growing rings and discs) and bars.fnt (8x16,
//       rising bars and slashes); the loader orders them by brightness
//   DIR/morphotrack/posteffects/offset/list.txt and three offset map pairs
//       (horizontal and vertical source position, 320 x 180 grey): ripple,
//       swirl and bulge
//   DIR/morphotrack/posteffects/mask/list.txt and four masks (320 x 180
//       grey): an iris, a diagonal split, bands and a diamond
//   DIR/morphotrack/posteffects/emboss_light.tga   the emboss light, a
//       256 x 256 grey spot lit from the upper left
#include "platform/plat_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;
using level_fn = std::function<double(double x, double y)>;

constexpr int map_w = 320, map_h = 180;

// An uncompressed grey TGA (bottom row first, as the engine reads it) of
// `level` in 0..1 at each pixel centre, x and y in 0..1 from the top left.
bytes grey_picture(int w, int h, const level_fn &level)
{
    bytes t(18, 0);
    t[2] = 3;
    t[12] = (uint8_t)w;
    t[13] = (uint8_t)(w >> 8);
    t[14] = (uint8_t)h;
    t[15] = (uint8_t)(h >> 8);
    t[16] = 8;
    for (int row = h - 1; row >= 0; row--)
        for (int col = 0; col < w; col++) {
            double v = std::clamp(level((col + 0.5) / w, (row + 0.5) / h), 0.0, 1.0);
            t.push_back((uint8_t)std::lround(v * 255));
        }
    return t;
}

bytes text_file(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &l : lines)
        text += l + "\r\n";
    return bytes(text.begin(), text.end());
}

// ---- glyph sets: rows of width / 8 bytes, bit 7 the leftmost pixel ----

using pixel_fn = std::function<bool(int glyph, int x, int y)>;

bytes glyph_set(int count, int w, int h, const pixel_fn &lit)
{
    bytes out;
    for (int g = 0; g < count; g++)
        for (int y = 0; y < h; y++)
            for (int byte = 0; byte < w / 8; byte++) {
                uint8_t v = 0;
                for (int bit = 0; bit < 8; bit++)
                    if (lit(g, byte * 8 + bit, y))
                        v |= (uint8_t)(0x80 >> bit);
                out.push_back(v);
            }
    return out;
}

// The 8 x 8 Bayer matrix: glyph g lights the cells whose rank is below g.
int bayer_rank(int x, int y)
{
    int r = 0;
    for (int bit = 2; bit >= 0; bit--) {
        int bx = (x >> (2 - bit)) & 1, by = (y >> (2 - bit)) & 1;
        r |= ((bx ^ by) << (2 * bit + 1)) | (by << (2 * bit));
    }
    return r;
}

bytes dots_font()
{
    return glyph_set(65, 8, 8, [](int g, int x, int y) { return bayer_rank(x, y) < g; });
}

// Rings that grow and thicken into discs.
bytes rings_font()
{
    return glyph_set(48, 16, 16, [](int g, int x, int y) {
        double d = std::hypot(x - 7.5, y - 7.5);
        double outer = 1 + g * 7.0 / 47, inner = outer - 1 - g / 12.0;
        return d <= outer && d >= inner;
    });
}

// A bar rising from the bottom, crossed by a slash in the odd glyphs.
bytes bars_font()
{
    return glyph_set(34, 8, 16, [](int g, int x, int y) {
        bool bar = 15 - y < g / 2;
        bool slash = (g & 1) && x == 7 - y / 2;
        return bar || slash;
    });
}

// ---- offset maps: the source position of every pixel ----

struct offset_pair {
    const char *name;
    // The source position (0..1) of the pixel at (x, y).
    void (*source)(double x, double y, double &sx, double &sy);
};

const offset_pair offset_pairs[] = {
    {"ripple",
     [](double x, double y, double &sx, double &sy) {
         sx = x + 0.025 * std::sin(2 * M_PI * 4 * y);
         sy = y + 0.035 * std::sin(2 * M_PI * 3 * x);
     }},
    {"swirl",
     [](double x, double y, double &sx, double &sy) {
         double dx = x - 0.5, dy = y - 0.5, r = std::hypot(dx, dy);
         double turn = 2.2 * std::max(0.0, 0.5 - r);
         sx = 0.5 + dx * std::cos(turn) - dy * std::sin(turn);
         sy = 0.5 + dx * std::sin(turn) + dy * std::cos(turn);
     }},
    {"bulge",
     [](double x, double y, double &sx, double &sy) {
         double dx = x - 0.5, dy = y - 0.5, r = std::hypot(dx, dy);
         double k = r < 0.5 ? std::pow(r / 0.5, 0.6) * 0.5 / std::max(r, 1e-9) : 1.0;
         sx = 0.5 + dx * k;
         sy = 0.5 + dy * k;
     }},
};

bytes offset_map(const offset_pair &p, bool vertical)
{
    return grey_picture(map_w, map_h, [&p, vertical](double x, double y) {
        double sx, sy;
        p.source(x, y, sx, sy);
        return vertical ? sy : sx;
    });
}

// ---- masks ----

struct mask_file {
    const char *name;
    double (*level)(double x, double y);
};

const mask_file mask_files[] = {
    {"iris.tga",
     [](double x, double y) {
         double r = std::hypot((x - 0.5) * 16 / 9, y - 0.5);
         return 1 - std::clamp((r - 0.25) / 0.2, 0.0, 1.0);
     }},
    {"split.tga", [](double x, double y) { return std::clamp((x + y - 0.9) / 0.2, 0.0, 1.0); }},
    {"bands.tga", [](double, double y) { return 0.5 + 0.5 * std::sin(2 * M_PI * 6 * y); }},
    {"diamond.tga",
     [](double x, double y) {
         double d = std::fabs(x - 0.5) + std::fabs(y - 0.5);
         return 1 - std::clamp((d - 0.3) / 0.15, 0.0, 1.0);
     }},
};

bytes emboss_light()
{
    return grey_picture(256, 256, [](double x, double y) {
        double d = std::hypot(x - 0.35, y - 0.35);
        return std::exp(-d * d * 9);
    });
}

bool write(const std::string &path, const bytes &data)
{
    if (plat_write_file_atomic(path, data.data(), data.size()))
        return true;
    fprintf(stderr, "morphotrack-pedata: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || std::string(argv[1]) != "--out") {
        fprintf(stderr, "usage: morphotrack-pedata --out DIR\n");
        return 2;
    }
    std::string dir = std::string(argv[2]) + "/morphotrack/posteffects";
    std::error_code ec;
    for (const char *sub : {"/font", "/offset", "/mask"})
        std::filesystem::create_directories(dir + sub, ec);
    if (ec) {
        fprintf(stderr, "morphotrack-pedata: cannot make %s\n", dir.c_str());
        return 1;
    }
    bool ok = write(dir + "/font/dots.fnt", dots_font()) && write(dir + "/font/rings.fnt", rings_font()) &&
              write(dir + "/font/bars.fnt", bars_font()) &&
              write(dir + "/font/list.txt", text_file({"dots.fnt 8x8", "rings.fnt 16x16", "bars.fnt 8x16"}));
    std::vector<std::string> offsets;
    for (const offset_pair &p : offset_pairs) {
        std::string h = std::string(p.name) + "_h.tga", v = std::string(p.name) + "_v.tga";
        ok = ok && write(dir + "/offset/" + h, offset_map(p, false)) && write(dir + "/offset/" + v, offset_map(p, true));
        offsets.push_back(h + " " + v);
    }
    ok = ok && write(dir + "/offset/list.txt", text_file(offsets));
    std::vector<std::string> masks;
    for (const mask_file &m : mask_files) {
        ok = ok && write(dir + "/mask/" + m.name, grey_picture(map_w, map_h, m.level));
        masks.push_back(m.name);
    }
    ok = ok && write(dir + "/mask/list.txt", text_file(masks)) && write(dir + "/emboss_light.tga", emboss_light());
    return ok ? 0 : 1;
}
