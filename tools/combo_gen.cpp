// morphotrack-combogen: writes the sample production's posteffect combos
// into a data folder and their pictures into a folder for the pack
// (morphotrack-combogen --out PACK --dat DAT):
//   DAT/morphotrack/combos/mrph-<name>.cmb    three combos, rows 0 to 2
//   PACK/morphotrack/combos/mrph-<name>.tga   their 64 x 24 icons
//   PACK/morphotrack/gui/wpe_combo_noicon.tga the icon of a combo without one
// The engine lists combo files on disk only, but looks for every picture in
// the pack first and logs each one it has to read from disk, so the icons
// of the production's own combos travel in the pack.
// Each combo is built the way the operator makes one: a set reset, a few
// posteffect lines read into it, and the set written by the unit's own save
// lines behind the four header lines, CR LF.
#include "core/core_state.h"
#include "core/source.h"
#include "mixer/fader_maps.h"
#include "platform/plat_system.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_resources.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct combo_recipe {
    const char *name;           // file stamp and header name
    const char *description;
    const char *lines;          // posteffect lines, '\n' between them
    uint8_t from[3], to[3];     // the icon's gradient, red, green, blue
};

// Three looks that differ in the stages the cross-fade treats differently:
// FEEDBACK only in the first, MERGE only in the second, OFFSET and SHIFT
// only in the third; HUE in all three at other levels; a mirror, a flip
// and a mirror again.
const combo_recipe recipes[] = {
    {"ember", "warm feedback mirrored",
     "hue,40\nfeedback,140,add\nmirror_hor,1\nsaturation,110\n", {255, 120, 20}, {90, 10, 0}},
    {"frost", "cold difference merge upside down",
     "hue,200\nmerge,160,dif\nflip_ver,1\ngausian,12\n", {200, 240, 255}, {20, 60, 140}},
    {"tide", "a drifting ripple",
     "hue,120\nshift_x,12\nshift_y,-4\noffset_map,0\noffset,180\nmirror_ver,1\n", {30, 200, 160}, {0, 40, 90}},
    {nullptr, nullptr, nullptr, {0, 0, 0}, {0, 0, 0}},
};

std::string body;

void collect(const char *line)
{
    body += line;
    body += "\r\n";
}

std::string combo_text(const combo_recipe &r, int row)
{
    source_ctx reset;
    posteffects_reset(&reset);
    posteffect_set set = posteffect_default_set;
    std::string lines = r.lines;
    for (size_t start = 0; start < lines.size();) {
        size_t end = lines.find('\n', start);
        std::string line = lines.substr(start, end - start);
        source_ctx ctx;
        ctx.params = &set;
        ctx.line = line.c_str();
        posteffects_load_line(&ctx);
        start = end == std::string::npos ? lines.size() : end + 1;
    }
    body.clear();
    collect(("$combo_name," + std::string(r.name)).c_str());
    collect(("$combo_desc," + std::string(r.description)).c_str());
    collect(("$combo_pos," + std::to_string(row)).c_str());
    collect(("$combo_icon,mrph-" + std::string(r.name) + ".tga").c_str());
    source_ctx save;
    save.params = &set;
    save.line_writer = collect;
    posteffects_save(&save);
    return body;
}

// A 64 x 24 icon: a diagonal gradient with a light band, 24-bit, bottom
// row first, pixels B, G, R.
std::vector<uint8_t> icon_tga(const uint8_t from[3], const uint8_t to[3], bool crossed)
{
    std::vector<uint8_t> t = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 24, 0, 24, 0};
    for (int y = 23; y >= 0; y--) {
        for (int x = 0; x < 64; x++) {
            double k = (x + 2.0 * y) / (63.0 + 46.0);
            double band = std::exp(-std::pow((x - 2.0 * y - 10.0) / 6.0, 2.0)) * 0.35;
            bool cross = crossed && (std::abs(x - 20 - y) <= 1 || std::abs(x - 44 + y) <= 1);
            uint8_t px[3];
            for (int c = 0; c < 3; c++) {
                double v = from[c] + (to[c] - from[c]) * k;
                v = v + (255.0 - v) * band;
                px[c] = cross ? 230 : (uint8_t)std::lround(std::min(255.0, v));
            }
            t.push_back(px[2]);
            t.push_back(px[1]);
            t.push_back(px[0]);
        }
    }
    return t;
}

bool write(const std::string &path, const void *data, size_t size)
{
    if (!plat_create_exclusive(path) && !plat_path_exists(path))
        return false;
    return plat_write_file_atomic(path, data, size);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 5 || std::string(argv[1]) != "--out" || std::string(argv[3]) != "--dat") {
        fprintf(stderr, "usage: morphotrack-combogen --out PACK_DIR --dat DAT_DIR\n");
        return 2;
    }
    std::string pack_dir = argv[2], dir = argv[4];
    // The production's frame, the offset maps of its posteffect data and the
    // first of its fader maps (morphotrack-gfxdata's list), which the saved
    // sets name as their gradient map: a set names its map by file, and a
    // name the engine does not know is reported at every start.
    x_res = 1920;
    y_res = 1080;
    posteffects_offset_count = 3;
    fader_maps[0].file = "ramp.tga";
    mixer_fader_map_count = 1;
    bool ok = true;
    for (int row = 0; recipes[row].name; row++) {
        const combo_recipe &r = recipes[row];
        std::string stem = "/morphotrack/combos/mrph-" + std::string(r.name);
        std::string text = combo_text(r, row);
        std::vector<uint8_t> icon = icon_tga(r.from, r.to, false);
        ok = write(dir + stem + ".cmb", text.data(), text.size()) && ok;
        ok = write(pack_dir + stem + ".tga", icon.data(), icon.size()) && ok;
    }
    const uint8_t grey_a[3] = {70, 70, 78}, grey_b[3] = {30, 30, 36};
    std::vector<uint8_t> none = icon_tga(grey_a, grey_b, true);
    ok = write(pack_dir + "/morphotrack/gui/wpe_combo_noicon.tga", none.data(), none.size()) && ok;
    if (!ok) {
        fprintf(stderr, "morphotrack-combogen: cannot write under %s or %s\n", dir.c_str(), pack_dir.c_str());
        return 1;
    }
    return 0;
}
