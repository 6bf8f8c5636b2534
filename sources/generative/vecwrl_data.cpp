// vecwrl's data files: the camera paths (int.txt), the outline polylines
// (vvv2.txt), the event records (seismic.txt), the cities (cities.txt) and
// the two pictures, read into the fixed tables of vecwrl.h.
//
// Threads: see vecwrl.h; everything here runs on the engine thread (the
// panel's "load pos" on the screen's thread) while no channel renders.
#include "sources/generative/vecwrl.h"

#include "core/log.h"
#include "core/pack.h"
#include "core/text.h"
#include "gfxlib/gfx_load.h"
#include "gui/gui_item.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

vecwrl_path_table vecwrl_paths;
vecwrl_point vecwrl_outline[vecwrl_point_max];
int32_t vecwrl_outline_count;
vecwrl_quake vecwrl_quakes[vecwrl_record_max];
int32_t vecwrl_quake_count;
vecwrl_city vecwrl_cities[vecwrl_record_max];
int32_t vecwrl_city_count;
picture vecwrl_map;
picture vecwrl_relief;
bool vecwrl_relief_fits;

namespace {

// One field of a line as a text: with trim, blanks cut and lower-cased.
std::string field(const std::string &line, int32_t n, char separator, bool trim = true)
{
    std::array<char, 1024> out;
    str_field(line.c_str(), out, n, separator, trim);
    return out.data();
}

int32_t field_int(const std::string &line, int32_t n, char separator)
{
    return text_atoi(field(line, n, separator));
}

float field_float(const std::string &line, int32_t n, char separator)
{
    return strtof(field(line, n, separator).c_str(), nullptr);
}

// Field n into a fixed text of the records, cut to fit with its terminator.
template <size_t size> void field_text(char (&out)[size], const std::string &line, int32_t n, char separator,
                                       bool trim)
{
    str_field(line.c_str(), out, n, separator, trim);
}

// Reads a member whole and hands it to `read`; false when it is missing.
bool with_file(const char *name, void (*read)(std::string_view))
{
    char *buffer = nullptr;
    const int32_t length = pack_read_file(name, &buffer);
    if (length < 0 || !buffer)
        return false;
    read(std::string_view(buffer, (size_t)length));
    pack_buffer_free(buffer);
    return true;
}

}  // namespace

void vecwrl_each_line(std::string_view data, size_t max, const std::function<bool(std::string_view)> &each)
{
    std::string line;
    for (size_t i = 0;; i++) {
        const bool at_end = i >= data.size();
        const char c = at_end ? 0 : data[i];
        if (at_end || c == 0x0F) {
            // An empty line here ends the reading; a full one is read first.
            if (line.empty() || !each(line) || at_end)
                return;
            line.clear();
        } else if (c == '\n') {
            if (!each(line))
                return;
            line.clear();
        } else if (c != '\r') {
            line += c;
            if (line.size() >= max) {
                if (!each(line))
                    return;
                line.clear();
            }
        }
    }
}

// A fourth keyframe or a sixth path has no room in the table, and a
// keyframe under 1 ms would divide the tick by zero: such lines are left
// out with a log line. A path begins cleared, so reading the file again
// leaves no keyframes of the earlier reading behind.
void vecwrl_read_int(std::string_view data)
{
    int32_t path = 0, separators = 0;
    vecwrl_paths.paths[0] = {};
    vecwrl_each_line(data, 1022, [&](std::string_view text) {
        const std::string line(text);
        if (line == "---") {
            separators++;
            if (separators >= vecwrl_path_max) {
                engine_log("vecwrl: int.txt: paths past %d ignored", vecwrl_path_max);
                return false;
            }
            vecwrl_paths.paths[++path] = {};
            return true;
        }
        vecwrl_path &p = vecwrl_paths.paths[path];
        vecwrl_keyframe k;
        k.duration = field_int(line, 0, ',');
        k.lon = field_int(line, 1, ',');
        k.lat = field_int(line, 2, ',');
        k.width = field_int(line, 3, ',');
        k.tilt_x = field_int(line, 4, ',');
        k.tilt_y = field_int(line, 5, ',');
        k.depth = field_int(line, 6, ',');
        if (p.count >= vecwrl_keyframe_max) {
            engine_log("vecwrl: int.txt: path %d: keyframes past %d ignored", (int)path, vecwrl_keyframe_max);
        } else if (k.duration < 1) {
            engine_log("vecwrl: int.txt: path %d: a keyframe of %d ms ignored", (int)path, (int)k.duration);
        } else {
            p.keys[p.count++] = k;
            p.total = (int32_t)std::min<int64_t>((int64_t)p.total + k.duration, INT32_MAX);
        }
        return true;
    });
    vecwrl_paths.count = std::min(separators + 1, vecwrl_path_max);
}

void vecwrl_read_vvv2(std::string_view data)
{
    vecwrl_outline_count = 0;
    vecwrl_each_line(data, 254, [](std::string_view text) {
        const std::string line(text_trim_blanks(text_lower(text)));
        if (line == "----") {
            if (vecwrl_outline_count > 0)
                vecwrl_outline[vecwrl_outline_count - 1].end = 1;
        } else if (!line.empty()) {
            vecwrl_point &p = vecwrl_outline[vecwrl_outline_count++];
            p.lon = field_float(line, 0, ',');
            p.lat = field_float(line, 1, ',');
            p.end = 0;
            p.move = field(line, 2, ',').starts_with("!") ? 1 : 0;
        }
        return vecwrl_outline_count < vecwrl_point_max;
    });
}

void vecwrl_read_seismic(std::string_view data)
{
    vecwrl_quake_count = 0;
    vecwrl_each_line(data, 1021, [](std::string_view text) {
        const std::string line(text_trim_blanks(text_lower(text)));
        vecwrl_quake &q = vecwrl_quakes[vecwrl_quake_count++];
        q = {};
        for (int i = 0; i < 6; i++)
            q.values[i] = field_int(line, 2 + i, '\t');
        q.f19 = field_float(line, 19, '\t');
        q.f20 = field_float(line, 20, '\t');
        field_text(q.text_a, line, 16, '\t', true);
        field_text(q.text_b, line, 18, '\t', true);
        q.f10 = field_float(line, 10, '\t');
        q.f8 = field_float(line, 8, '\t');
        return vecwrl_quake_count < vecwrl_record_max;
    });
}

void vecwrl_read_cities(std::string_view data)
{
    vecwrl_city_count = 0;
    vecwrl_each_line(data, 1022, [](std::string_view text) {
        const std::string line(text);
        vecwrl_city &c = vecwrl_cities[vecwrl_city_count++];
        c = {};
        field_text(c.name, line, 2, ',', false);
        c.weight = field_int(line, 4, ',');
        c.lat = field_float(line, 5, ',');
        c.lon = field_float(line, 6, ',');
        return vecwrl_city_count < vecwrl_record_max;
    });
}

void vecwrl_load_int()
{
    with_file("vectorworld\\int.txt", vecwrl_read_int);
}

void vecwrl_load_vvv2()
{
    with_file("vectorworld\\vvv2.txt", vecwrl_read_vvv2);
}

void vecwrl_load_seismic()
{
    with_file("vectorworld\\seismic.txt", vecwrl_read_seismic);
}

void vecwrl_load_cities()
{
    with_file("vectorworld\\cities.txt", vecwrl_read_cities);
}

// The map is drawn as texels of 32 bits: an 8-bit file becomes 32 bits
// here, through its colour map when it has one, else as grey. The relief
// step reads one byte per pixel over W columns and W / 2 rows, so any other
// picture is kept out of it.
void vecwrl_load_pictures()
{
    gfx_picture_release(&vecwrl_map);
    gfx_picture_release(&vecwrl_relief);
    if (gfx_picture_load_unscaled(vecwrl_map_name, &vecwrl_map) == 0 &&
        vecwrl_map.kind == gfx_kind_8bit) {
        picture wide{};
        gfx_picture_alloc32(&wide, vecwrl_map.width, vecwrl_map.height);
        if (wide.pixels) {
            const int64_t n = (int64_t)vecwrl_map.width * vecwrl_map.height;
            uint32_t *out = reinterpret_cast<uint32_t *>(wide.pixels);
            const uint8_t *rgb = vecwrl_map.palette_rgb;
            for (int64_t i = 0; i < n; i++) {
                const uint8_t v = vecwrl_map.pixels[i];
                out[i] = rgb ? (uint32_t)rgb[3 * v] << 16 | (uint32_t)rgb[3 * v + 1] << 8 | rgb[3 * v + 2]
                             : 0x010101u * v;
            }
        }
        gfx_picture_release(&vecwrl_map);
        vecwrl_map = wide;
    }
    vecwrl_relief_fits = false;
    if (gfx_picture_load_unscaled(vecwrl_relief_name, &vecwrl_relief) == 0) {
        const picture &r = vecwrl_relief;
        vecwrl_relief_fits = r.kind == gfx_kind_8bit && r.pixels && r.width >= 2 && r.height >= r.width / 2;
        if (!vecwrl_relief_fits)
            engine_log("vecwrl: deepness_.tga is not an 8-bit picture of %d x %d or more: no relief",
                       (int)r.width, (int)(r.width / 2));
    }
}

void vecwrl_clear()
{
    vecwrl_paths = {};
    vecwrl_outline_count = 0;
    memset(vecwrl_quakes, 0, sizeof vecwrl_quakes);
    vecwrl_quake_count = 0;
    memset(vecwrl_cities, 0, sizeof vecwrl_cities);
    vecwrl_city_count = 0;
    gfx_picture_release(&vecwrl_map);
    gfx_picture_release(&vecwrl_relief);
    vecwrl_relief_fits = false;
}
