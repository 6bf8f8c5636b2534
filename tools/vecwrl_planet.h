// The invented planet of the sample production's vector world, made from
// seeded noise: the six files of "vectorworld\" as vecwrl reads them.
// Shared by the generator (tools/vecwrl_gen.cpp) and vecwrl's golden
// tests, which load the same planet.
//   int.txt        three camera paths of up to three keyframes
//   vvv2.txt       the coastlines traced from the noise into polylines
//                  ("----" ends one; small islands join the polyline before
//                  them through a "!" move)
//   seismic.txt    4,096 events along two invented fault belts, TAB fields
//   cities.txt     invented city names with their weights
//   heightmap_.tga the map, 720 x 360, 32 bits, coloured by height
//   deepness_.tga  the relief, 360 x 180, 8 bits: height above the sea
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vecwrl_planet {

inline constexpr double pi = 3.14159265358979;

// The project's 15-bit generator, seeded, so every build makes one planet.
struct rng {
    uint32_t state;
    int next() { return (int)((state = state * 214013u + 2531011u) >> 16 & 0x7FFF); }
    double unit() { return next() / 32767.0; }
};

// Value noise on a lattice that wraps around in longitude; smoothstep
// between corners, five octaves.
struct noise {
    std::vector<std::vector<double>> lattice;   // per octave, (cells + 1) rows of cells
    explicit noise(uint32_t seed)
    {
        rng r{seed};
        for (int o = 0; o < 5; o++) {
            const int cells = 6 << o;
            std::vector<double> v((size_t)cells * (cells / 2 + 1));
            for (double &x : v)
                x = r.unit() * 2 - 1;
            lattice.push_back(std::move(v));
        }
    }
    // lon in 0..1 around, lat in 0..1 from pole to pole.
    double at(double lon, double lat) const
    {
        double sum = 0, amplitude = 1;
        for (int o = 0; o < 5; o++, amplitude *= 0.5) {
            const int cells = 6 << o, rows = cells / 2;
            const double x = lon * cells, y = lat * rows;
            const int x0 = (int)std::floor(x), y0 = std::min((int)std::floor(y), rows - 1);
            const double fx = x - x0, fy = y - y0;
            auto v = [&](int cx, int cy) {
                cx = ((cx % cells) + cells) % cells;
                cy = std::clamp(cy, 0, rows);
                return lattice[(size_t)o][(size_t)cy * cells + cx];
            };
            const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
            const double top = v(x0, y0) + (v(x0 + 1, y0) - v(x0, y0)) * sx;
            const double bottom = v(x0, y0 + 1) + (v(x0 + 1, y0 + 1) - v(x0, y0 + 1)) * sx;
            sum += amplitude * (top + (bottom - top) * sy);
        }
        return sum;
    }
};

// Height above the sea (negative: depth) at a longitude and latitude in
// degrees; the poles sink so the ice-free planet has open polar seas.
inline double height(const noise &n, double lon, double lat)
{
    const double pole = std::pow(std::fabs(lat) / 90.0, 4);
    return n.at((lon + 180) / 360, (90 - lat) / 180) - 0.12 - 0.9 * pole;
}

// An uncompressed TGA of `pixels` given top row first, stored bottom row
// first as the engine reads every TGA.
inline std::string tga(int width, int height, int depth, const std::vector<uint8_t> &pixels)
{
    std::string out(18, '\0');
    out[2] = depth == 8 ? 3 : 2;
    out[12] = (char)(width & 255), out[13] = (char)(width >> 8);
    out[14] = (char)(height & 255), out[15] = (char)(height >> 8);
    out[16] = (char)depth;
    out[17] = (char)(depth == 32 ? 8 : 0);
    const size_t row = (size_t)width * (size_t)(depth / 8);
    for (int y = height - 1; y >= 0; y--)
        out.append(reinterpret_cast<const char *>(pixels.data()) + (size_t)y * row, row);
    return out;
}

inline std::string heightmap(const noise &n)
{
    const int w = 720, h = 360;
    std::vector<uint8_t> px((size_t)w * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const double e = height(n, -180 + (x + 0.5) / 2, 90 - (y + 0.5) / 2);
            double r, g, b;
            if (e < 0) {    // deep blue to a lighter shelf
                const double s = std::clamp(1 + e * 1.5, 0.0, 1.0);
                r = 10 + 30 * s, g = 30 + 70 * s, b = 70 + 110 * s;
            } else {        // green lowlands, brown hills, pale peaks
                const double s = std::clamp(e / 0.6, 0.0, 1.0);
                r = 40 + 110 * s, g = 110 + 30 * s - 30 * s * s, b = 40 + 50 * s * s;
            }
            // Dim, so that the vector lines over the map carry the picture.
            uint8_t *p = &px[((size_t)y * w + x) * 4];
            p[0] = (uint8_t)(b * 0.6), p[1] = (uint8_t)(g * 0.6), p[2] = (uint8_t)(r * 0.6), p[3] = 255;
        }
    return tga(w, h, 32, px);
}

inline std::string deepness(const noise &n)
{
    const int w = 360, h = 180;
    std::vector<uint8_t> px((size_t)w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const double e = height(n, -180 + x + 0.5, 90 - y - 0.5);
            px[(size_t)y * w + x] = (uint8_t)std::clamp(e * 200, 0.0, 160.0);
        }
    return tga(w, h, 8, px);
}

// The coastlines: marching squares on a half-degree grid, the crossing on
// each cell edge named by the edge, segments chained into polylines.
inline std::vector<std::vector<std::pair<double, double>>> coastlines(const noise &n)
{
    const double step = 0.5;
    const int cols = 720, rows = 360;
    auto lon_of = [&](int c) { return -180 + c * step; };
    auto lat_of = [&](int r) { return 90 - r * step; };
    std::vector<double> v((size_t)(cols + 1) * (rows + 1));
    for (int r = 0; r <= rows; r++)
        for (int c = 0; c <= cols; c++)
            v[(size_t)r * (cols + 1) + c] = height(n, lon_of(c), lat_of(r));
    auto at = [&](int c, int r) { return v[(size_t)r * (cols + 1) + c]; };
    // Edge ids: horizontal edges 2 * node, vertical edges 2 * node + 1.
    auto crossing = [&](int64_t id) {
        const int64_t node = id / 2;
        const int c = (int)(node % (cols + 1)), r = (int)(node / (cols + 1));
        const int c2 = id % 2 ? c : c + 1, r2 = id % 2 ? r + 1 : r;
        const double a = at(c, r), b = at(c2, r2), t = a / (a - b);
        return std::pair{lon_of(c) + (lon_of(c2) - lon_of(c)) * t, lat_of(r) + (lat_of(r2) - lat_of(r)) * t};
    };
    std::map<int64_t, std::vector<int64_t>> links;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < cols; c++) {
            const int64_t node = (int64_t)r * (cols + 1) + c;
            const int64_t top = 2 * node, left = 2 * node + 1, bottom = 2 * (node + cols + 1),
                          right = 2 * (node + 1) + 1;
            const int mask = (at(c, r) > 0) | (at(c + 1, r) > 0) << 1 | (at(c + 1, r + 1) > 0) << 2 |
                             (at(c, r + 1) > 0) << 3;
            std::vector<std::pair<int64_t, int64_t>> seg;
            switch (mask) {
            case 1: case 14: seg = {{left, top}}; break;
            case 2: case 13: seg = {{top, right}}; break;
            case 3: case 12: seg = {{left, right}}; break;
            case 4: case 11: seg = {{right, bottom}}; break;
            case 6: case 9: seg = {{top, bottom}}; break;
            case 7: case 8: seg = {{left, bottom}}; break;
            case 5: seg = {{left, top}, {right, bottom}}; break;
            case 10: seg = {{top, right}, {left, bottom}}; break;
            default: break;
            }
            for (auto [a, b] : seg)
                links[a].push_back(b), links[b].push_back(a);
        }
    std::vector<std::vector<std::pair<double, double>>> lines;
    auto walk = [&](int64_t start) {
        std::vector<std::pair<double, double>> line;
        int64_t prev = -1, at_id = start;
        while (true) {
            line.push_back(crossing(at_id));
            auto &next = links[at_id];
            int64_t go = -1;
            for (int64_t e : next)
                if (e != prev && links.count(e) && !links[e].empty()) {
                    go = e;
                    break;
                }
            next.clear();
            if (go < 0)
                break;
            prev = at_id, at_id = go;
            if (at_id == start) {
                line.push_back(crossing(at_id));
                links[at_id].clear();
                break;
            }
        }
        if (line.size() > 2)
            lines.push_back(std::move(line));
    };
    for (auto &[id, next] : links)     // open lines first, from an end
        if (next.size() == 1)
            walk(id);
    for (auto &[id, next] : links)
        if (!next.empty())
            walk(id);
    return lines;
}

inline std::string vvv2(const noise &n)
{
    std::string out;
    char text[64];
    bool open = false;
    for (const auto &line : coastlines(n)) {
        // An island of a few points joins the polyline before it.
        const bool island = open && line.size() < 24;
        if (open && !island)
            out += "----\n";
        for (size_t i = 0; i < line.size(); i++) {
            snprintf(text, sizeof text, "%.3f,%.3f%s\n", line[i].first, line[i].second, island && i == 0 ? ",!" : "");
            out += text;
        }
        open = true;
    }
    return out + "----\n";
}

inline std::string cities(const noise &n)
{
    static const char *first[] = {"KAR", "VEL", "OS", "TIR", "MAN", "SE", "DRU", "ALO", "BRE", "QUI", "NOR", "ZA"};
    static const char *second[] = {"ANDA", "OMIR", "ESTE", "ULA", "ARIS", "ONNE", "IK", "AVEN", "ORO", "ETH"};
    rng r{4242};
    std::string out;
    char text[160];
    int made = 0;
    for (int tries = 0; made < 60 && tries < 20000; tries++) {
        const double lon = -180 + r.unit() * 360, lat = -60 + r.unit() * 120;
        if (height(n, lon, lat) < 0.02)
            continue;
        const std::string name = std::string(first[r.next() % 12]) + second[r.next() % 10];
        // A few capitals of many millions, most towns much smaller.
        const double u = r.unit();
        const int weight = (int)(50000 + 24000000 * u * u * u * u);
        snprintf(text, sizeof text, "%d,pl,%s,land,%d,%.2f,%.2f\n", made, name.c_str(), weight, lat, lon);
        out += text;
        made++;
    }
    return out;
}

inline std::string seismic()
{
    rng r{777};
    std::string out;
    char text[400];
    for (int i = 0; i < 4096; i++) {
        // Two belts winding around the planet.
        const int belt = r.next() & 1;
        const double lon = -180 + r.unit() * 360;
        const double lat = belt ? 25 + 18 * std::sin(lon * pi / 90) : -30 + 12 * std::sin(lon * pi / 60 + 1);
        const double magnitude = 2.5 + 4.5 * std::pow(r.unit(), 3);
        const int day = 1 + r.next() % 28, month = 1 + r.next() % 12;
        snprintf(text, sizeof text,
                 "ev%04d\tpl\t%d\t%d\t%d\t%d\t%d\t%d\t%.1f\tml\t%.1f\t0\t0\t0\t0\t0\tbelt %d\tx\tm%.1f belt %d\t%.2f\t%.2f\n",
                 i, 3017, month, day, r.next() % 24, r.next() % 60, r.next() % 60, 5 + r.unit() * 60, magnitude,
                 belt, magnitude, belt, lat + (r.unit() - 0.5) * 4, lon);
        out += text;
    }
    return out;
}

// Duration, longitude + 360, latitude + 180, width, tilt x, tilt y, depth.
// The window of a keyframe runs from its longitude half its width to the
// west, and from its latitude a quarter of its width to the north. Path 0
// sweeps the great eastern continent and crosses to the western one; path
// 1 opens on the whole planet and closes in; path 2 swings a close, tilted
// box down the western continent's coast.
inline const char *paths =
    "9000,530,180,200,0,60,260\n"
    "9000,500,200,120,-60,120,320\n"
    "9000,320,190,160,40,30,200\n"
    "---\n"
    "12000,540,90,720,0,0,320\n"
    "12000,540,90,540,0,160,400\n"
    "---\n"
    "8000,310,200,80,80,90,300\n"
    "8000,330,185,100,-80,90,300\n";

// Every file by its name under "vectorworld\".
inline std::vector<std::pair<std::string, std::string>> files()
{
    const noise n(20261213);
    return {{"int.txt", paths}, {"vvv2.txt", vvv2(n)}, {"seismic.txt", seismic()}, {"cities.txt", cities(n)},
            {"heightmap_.tga", heightmap(n)}, {"deepness_.tga", deepness(n)}};
}

}  // namespace vecwrl_planet
