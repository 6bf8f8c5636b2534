// The sample production's voxel world "izoload.dat": a colour table of 32
// entries (each a colour with a darker and a lighter one beside it) and
// three objects: a house (walls with a door, a stepped roof), a tree (a
// trunk under a round crown) and a bridge (a deck on two arches, with
// rails). The text is in the form the editor saves, cells of each object
// in z, y, x order and lines ended by CR LF, so loading and saving it gives
// the same bytes back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace izoworld_sample {

struct voxel {
    int value, col, id;
};
// Per object, its cells by packed index x | y << 8 | z << 16.
using object_cells = std::map<int32_t, voxel>;

inline void put(object_cells &cells, int x, int y, int z, int col, int id)
{
    if (x < 0 || y < 0 || z < 0 || x > 255 || y > 255 || z > 255)
        return;
    cells[x | y << 8 | z << 16] = {16 + 8 * (id % 4), col, id};
}

// y is up: the house stands on y 0 at x 20..35, z 20..31.
inline object_cells house()
{
    object_cells c;
    for (int y = 0; y < 10; y++)
        for (int x = 20; x <= 35; x++)
            for (int z = 20; z <= 31; z++) {
                const bool wall = x == 20 || x == 35 || z == 20 || z == 31;
                const bool door = z == 20 && x >= 26 && x <= 28 && y < 6;
                const bool window = (x == 20 || x == 35) && y >= 4 && y <= 6 && (z == 24 || z == 27);
                if (wall && !door && !window)
                    put(c, x, y, z, 3, 1);
            }
    for (int step = 0; step < 7; step++)
        for (int x = 19 + step; x <= 36 - step; x++)
            for (int z = 19; z <= 32; z++)
                if (x == 19 + step || x == 36 - step || step == 6)
                    put(c, x, 10 + step, z, 5, 2);
    return c;
}

inline object_cells tree()
{
    object_cells c;
    for (int y = 0; y < 12; y++)
        for (int x = 60; x <= 61; x++)
            for (int z = 40; z <= 41; z++)
                put(c, x, y, z, 7, 3);
    for (int y = 10; y <= 24; y++)
        for (int x = 52; x <= 69; x++)
            for (int z = 32; z <= 49; z++) {
                const int dx = 2 * x - 121, dy = 2 * y - 34, dz = 2 * z - 81;
                const int r = dx * dx + dy * dy + dz * dz;
                if (r <= 17 * 17 && r > 13 * 13)
                    put(c, x, y, z, 9 + (x + y + z) % 3, 4);
            }
    return c;
}

inline object_cells bridge()
{
    object_cells c;
    for (int x = 90; x <= 150; x++) {
        for (int z = 60; z <= 66; z++)
            put(c, x, 14, z, 12, 5);
        if (x % 3 == 0)
            for (int z : {60, 66})
                put(c, x, 15, z, 13, 6);
        for (int z : {60, 66})
            put(c, x, 16, z, 13, 6);
        // Two arches meet the deck at x 90, 120 and 150.
        const int u = (x - 90) % 30;
        const int arch = 14 - std::min(14, (u - 15) * (u - 15) / 16);
        for (int y = 0; y < 14; y++)
            if (y >= arch - 1 && y <= arch)
                for (int z : {61, 65})
                    put(c, x, y, z, 14, 7);
    }
    return c;
}

inline std::string text()
{
    std::string out;
    char line[96];
    for (int n = 0; n < 32; n++) {
        // A hue walk: the entry's colour, a darker and a lighter one.
        const int r = (n * 97 + 60) % 200 + 30, g = (n * 53 + 120) % 200 + 30, b = (n * 29 + 200) % 200 + 30;
        snprintf(line, sizeof line, "c,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\r\n", n, r, g, b, r * 3 / 5, g * 3 / 5,
                 b * 3 / 5, std::min(255, r + 40), std::min(255, g + 40), std::min(255, b + 40));
        out += line;
    }
    const object_cells objects[] = {house(), tree(), bridge()};
    for (int o = 0; o < 3; o++) {
        snprintf(line, sizeof line, "; ---------------- obj %d\r\no,%d\r\n", o + 1, o + 1);
        out += line;
        for (const auto &[i, v] : objects[o]) {
            snprintf(line, sizeof line, "i,%d,%d,%d,%d,%d,%d,%d,%d\r\n", i & 255, i >> 8 & 255, i >> 16, v.value,
                     v.value, v.value, v.col, v.id);
            out += line;
        }
    }
    return out;
}

}  // namespace izoworld_sample
