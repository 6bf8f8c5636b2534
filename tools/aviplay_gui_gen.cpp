// morphotrack-aviplaygui: writes the pictures of aviplay's operator panel,
// 32-bit TGA files under OUT/morphotrack/gui/aviplay/:
//   buttons.tga  128 x 63: the ten 11 x 11 transport icons at x 0, 14, 28,
//                39, 50, 64, 78, 92, 106, 117 in four looks stacked 11 rows
//                apart (plain, lit, hovered, lit and hovered); below them,
//                from row 44, the marker glyphs: the end marker 6 x 19 at
//                x 0, the start marker 6 x 19 at x 10, the play position
//                9 x 16 at x 20
//   banks.tga    110 x 44: the digits 0..9 of the bank row, 11 x 11 each at
//                x 0, 11, ..., 99, in the same four looks
//   icons.tga    24 x 5: the cell marks group, next, previous, sound, 5 x 5
//                each at x 0, 6, 12, 18
//   info.tga     36 x 27: the cell of a clip without a thumbnail
//   corrupt.tga  36 x 27: the thumbnail of a clip that cannot be opened
// Pixels 0xFF000000 (black, fourth byte 255) are transparent to the
// panel's glyph drawing; every other pixel has a fourth byte of 0.
#include "platform/plat_system.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t clear = 0xFF000000u;

struct canvas {
    int w, h;
    std::vector<uint32_t> px;
    canvas(int width, int height, uint32_t fill) : w(width), h(height), px((size_t)width * height, fill) {}
    void set(int x, int y, uint32_t c)
    {
        if (x >= 0 && x < w && y >= 0 && y < h)
            px[(size_t)y * w + x] = c;
    }
    void fill(int x, int y, int fw, int fh, uint32_t c)
    {
        for (int j = 0; j < fh; j++)
            for (int i = 0; i < fw; i++)
                set(x + i, y + j, c);
    }
    // Rows of a little bitmap: '#' is ink, anything else is left alone.
    void stamp(int x, int y, const std::vector<std::string> &rows, uint32_t ink, int scale = 1)
    {
        for (int j = 0; j < (int)rows.size(); j++)
            for (int i = 0; i < (int)rows[j].size(); i++)
                if (rows[j][i] == '#')
                    fill(x + i * scale, y + j * scale, scale, scale, ink);
    }
};

// Uncompressed 32-bit TGA, bottom row first as the engine's reader takes it.
bool write_tga(const std::string &path, const canvas &c)
{
    std::vector<uint8_t> t(18, 0);
    t[2] = 2;
    t[12] = (uint8_t)(c.w & 0xFF);
    t[13] = (uint8_t)(c.w >> 8);
    t[14] = (uint8_t)(c.h & 0xFF);
    t[15] = (uint8_t)(c.h >> 8);
    t[16] = 32;
    for (int y = c.h - 1; y >= 0; y--)
        for (int x = 0; x < c.w; x++) {
            const uint32_t v = c.px[(size_t)y * c.w + x];
            t.insert(t.end(), {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)});
        }
    if (plat_write_file_atomic(path, t.data(), t.size()))
        return true;
    fprintf(stderr, "morphotrack-aviplaygui: cannot write %s\n", path.c_str());
    return false;
}

// Face and ink of the four looks: plain, lit, hovered, lit and hovered.
constexpr uint32_t look_face[4] = {0x303038, 0x2C6E2C, 0x505868, 0x3FA03F};
constexpr uint32_t look_ink[4] = {0xB0B0B8, 0xE8FFE0, 0xFFFFFF, 0xFFFFFF};

// The 11 x 11 key of one look: a face with a lighter top-left edge.
void key_face(canvas &c, int x, int y, int look)
{
    c.fill(x, y, 11, 11, look_face[look]);
    c.fill(x, y, 11, 1, look_face[look] + 0x202020);
    c.fill(x, y, 1, 11, look_face[look] + 0x202020);
    c.fill(x + 10, y, 1, 11, 0x101010);
    c.fill(x, y + 10, 11, 1, 0x101010);
}

// The transport icons, 7 x 7 each, drawn at (2, 2) inside the key.
const std::vector<std::string> transport[10] = {
    {"...#..#", "..##.##", ".######", "#######", ".######", "..##.##", "...#..#"},   // rewind back
    {"#..#...", "##.##..", "######.", "#######", "######.", "##.##..", "#..#..."},   // rewind forward
    {"....#..", "...##..", "..###..", ".####..", "..###..", "...##..", "....#.."},   // play backward
    {"..#....", "..##...", "..###..", "..####.", "..###..", "..##...", "..#...."},   // play forward
    {".##.##.", ".##.##.", ".##.##.", ".##.##.", ".##.##.", ".##.##.", ".##.##."},   // hold
    {"#...#..", "#..##..", "#.###..", "#####..", "#.###..", "#..##..", "#...#.."},   // step back
    {"..#...#", "..##..#", "..###.#", "..#####", "..###.#", "..##..#", "..#...#"},   // step forward
    {"#.....#", ".#...#.", "..#.#..", "...#...", "..#.#..", ".#...#.", "#.....#"},   // release
    {"####...", "#......", "#......", "#......", "#......", "#......", "####..."},   // start here
    {"...####", "......#", "......#", "......#", "......#", "......#", "...####"},   // end here
};

// Digits of the bank row, 3 x 5, drawn twice as large.
const std::vector<std::string> digits[10] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "###", "#..", "###"},
    {"###", "..#", "###", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", ".#.", ".#.", ".#."}, {"###", "#.#", "###", "#.#", "###"},
    {"###", "#.#", "###", "..#", "###"},
};

canvas buttons()
{
    canvas c(128, 63, clear);
    const int xs[10] = {0, 14, 28, 39, 50, 64, 78, 92, 106, 117};
    for (int look = 0; look < 4; look++)
        for (int i = 0; i < 10; i++) {
            key_face(c, xs[i], 11 * look, look);
            c.stamp(xs[i] + 2, 11 * look + 2, transport[i], look_ink[look]);
        }
    // End marker: a post with its foot to the right; start marker: to the
    // left; both 6 x 19 from row 44.
    const uint32_t marker = 0xF0D040, play = 0x60E0FF;
    c.fill(0, 44, 1, 19, marker);
    c.fill(0, 58, 6, 5, marker);
    c.fill(15, 44, 1, 19, marker);
    c.fill(10, 58, 6, 5, marker);
    // Play position: a 9 x 16 needle with a head.
    c.stamp(20, 44, {"#########", ".#######.", "..#####..", "...###...", "....#...."}, play);
    c.fill(24, 49, 1, 11, play);
    return c;
}

canvas banks()
{
    canvas c(110, 44, clear);
    for (int look = 0; look < 4; look++)
        for (int i = 0; i < 10; i++) {
            key_face(c, 11 * i, 11 * look, look);
            c.stamp(11 * i + 3, 11 * look + 1, digits[i], look_ink[look], 2);
        }
    return c;
}

canvas icons()
{
    canvas c(24, 5, clear);
    c.stamp(0, 0, {".###.", "#....", "#.##.", "#..#.", ".###."}, 0xFFC040);   // group
    c.stamp(6, 0, {"..#..", "...#.", "#####", "...#.", "..#.."}, 0x80FF80);   // next
    c.stamp(12, 0, {"..#..", ".#...", "#####", ".#...", "..#.."}, 0x80C0FF);  // previous
    c.stamp(18, 0, {"...##", "..#.#", "..#..", "###..", "##..."}, 0xFF80FF);  // sound
    return c;
}

canvas info()
{
    canvas c(36, 27, 0x182030);
    c.fill(0, 0, 36, 1, 0x506080);
    c.fill(0, 26, 36, 1, 0x506080);
    c.fill(0, 0, 1, 27, 0x506080);
    c.fill(35, 0, 1, 27, 0x506080);
    c.stamp(16, 5, {"##", "..", "##", "##", "##", "##", "##", "##"}, 0xC0D0FF, 2);
    return c;
}

canvas corrupt()
{
    canvas c(36, 27, 0x300808);
    for (int i = 0; i < 27; i++) {
        // A red cross from corner to corner.
        const int x = i * 35 / 26;
        c.fill(x, i, 2, 1, 0xE03030);
        c.fill(34 - x, i, 2, 1, 0xE03030);
    }
    return c;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || std::string(argv[1]) != "--out") {
        fprintf(stderr, "usage: morphotrack-aviplaygui --out DIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[2]) + "/morphotrack/gui/aviplay";
    std::filesystem::create_directories(dir);
    bool ok = write_tga(dir + "/buttons.tga", buttons());
    ok = write_tga(dir + "/banks.tga", banks()) && ok;
    ok = write_tga(dir + "/icons.tga", icons()) && ok;
    ok = write_tga(dir + "/info.tga", info()) && ok;
    ok = write_tga(dir + "/corrupt.tga", corrupt()) && ok;
    return ok ? 0 : 1;
}
