/*
 * Runs the TGA readers over mapped, 24-bit, 32-bit and grey files in both row orders. Each case is
 * built in memory, placed in a run directory, a pack or both, read back and compared pixel by
 * pixel by expect_decoded. The disk reader, the pack reader and the loader by name differ in the
 * alpha mark they set and in whether they count bytes, and the tests pin down both. That
 * difference also decides how a picture is given back: gfx_picture_release for counted ones, plain
 * free for the rest. Further tests cover cut files, unsupported formats, a TGA inside a larger
 * file, and header-only reads.
 */
#include "gfxlib/gfx_tga.h"

#include "core/log.h"
#include "core/pack.h"
#include "gfxlib/gfx_load.h"
#include "support/test_fixtures.h"
#include "support/picture_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Width and height differ, so swapped axes show up, and a row of 5 bytes or 15 bytes is no
// multiple of 4, so a reader that assumed padded rows would fail.
constexpr int W = 5, H = 3;

struct tga_case {
    const char *label;
    uint8_t type, depth;
    bool top_down;
};

const tga_case tga_cases[] = {
    {"mapped", 1, 8, false},   {"mapped_top_down", 1, 8, true},
    {"bgr24", 2, 24, false},   {"bgr24_top_down", 2, 24, true},
    {"bgra32", 2, 32, false},  {"bgra32_top_down", 2, 32, true},
    {"grey", 3, 8, false},     {"grey_top_down", 3, 8, true},
};

void PrintTo(const tga_case &c, std::ostream *os)
{
    *os << c.label;
}

// The three channels follow different curves, so exchanging two of them is noticed. Green wraps in
// its byte: entry 86 gives 258, stored as 2.
std::vector<uint8_t> colour_map()
{
    std::vector<uint8_t> map(768);
    for (int e = 0; e < 256; e++) {
        map[e * 3 + 0] = (uint8_t)e;            // blue
        map[e * 3 + 1] = (uint8_t)(e * 3);      // green
        map[e * 3 + 2] = (uint8_t)(255 - e);    // red
    }
    return map;
}

std::vector<uint8_t> file_of(const tga_case &c, const std::vector<uint8_t> &px)
{
    // Only type 1 carries a colour map; the other types get an empty one.
    return tga_file(c.type, c.depth, W, H, px, c.top_down, c.type == 1 ? colour_map() : std::vector<uint8_t>{});
}

// What the engine must hold: rows are always taken bottom row first, so a
// top-down file comes out upside down; 24-bit pixels gain a fourth byte of
// 255; mapped indices are complemented and the palettes reversed with them.
void expect_decoded(const tga_case &c, const std::vector<uint8_t> &px, const picture &p, uint8_t alpha32)
{
    // A failed ASSERT in here leaves this helper only; the calling test goes on with its remaining
    // lines.
    ASSERT_NE(p.pixels, nullptr);
    ASSERT_EQ(p.width, W);
    ASSERT_EQ(p.height, H);
    const int in = c.depth / 8;
    const bool colour = c.type == 2;
    EXPECT_EQ(p.kind, colour ? gfx_kind_32bit : gfx_kind_8bit);
    // Only 32-bit files carry an alpha mark, and its value depends on the route: callers pass 2
    // for disk and 0 for the pack.
    EXPECT_EQ(p.alpha, c.depth == 32 ? alpha32 : 0);
    for (int r = 0; r < H; r++) {
        // With H = 3, output row 0 is file row 2 of a top-down file and file row 0 of a bottom-up
        // one. The middle row is the same in both.
        int src_row = c.top_down ? H - 1 - r : r;
        for (int x = 0; x < W; x++) {
            const uint8_t *s = px.data() + (src_row * W + x) * in;
            if (!colour) {
                // A file index of 10 is held as 245; grey values stay as they are.
                uint8_t want = c.type == 1 ? (uint8_t)(255 - s[0]) : s[0];
                ASSERT_EQ(p.pixels[r * W + x], want) << c.label << " row " << r << " col " << x;
                continue;
            }
            const uint8_t *o = p.pixels + (r * W + x) * 4;
            for (int k = 0; k < 3; k++)
                ASSERT_EQ(o[k], s[k]) << c.label << " row " << r << " col " << x;
            // A 32-bit file keeps its own fourth byte, and a 24-bit one gets 255.
            ASSERT_EQ(o[3], in == 4 ? s[3] : 255);
        }
    }
    if (c.type == 1) {
        ASSERT_NE(p.palette_rgb, nullptr);
        ASSERT_NE(p.palette_planes, nullptr);
        std::vector<uint8_t> map = colour_map();
        // Palette entry v is the colour of pixel value v = 255 - file index.
        for (int v = 0; v < 256; v++) {
            int e = 255 - v;
            // palette_rgb holds red first while the file's map holds blue first, so offsets 0 and
            // 2 change places.
            EXPECT_EQ(p.palette_rgb[v * 3 + 0], map[e * 3 + 2]);
            EXPECT_EQ(p.palette_rgb[v * 3 + 1], map[e * 3 + 1]);
            EXPECT_EQ(p.palette_rgb[v * 3 + 2], map[e * 3 + 0]);
            // palette_planes holds the same colours as three runs of 256 bytes: all blue, then
            // green, then red.
            EXPECT_EQ(p.palette_planes[v], map[e * 3 + 0]);
            EXPECT_EQ(p.palette_planes[256 + v], map[e * 3 + 1]);
            EXPECT_EQ(p.palette_planes[512 + v], map[e * 3 + 2]);
        }
    }
}

class gfx_tga : public ::testing::TestWithParam<tga_case> {};

}  // namespace

TEST_P(gfx_tga, decodes_from_disk_pixel_exact)
{
    const tga_case &c = GetParam();
    run_dir_fixture dir;
    std::vector<uint8_t> px = pattern_pixels(W, H, c.depth / 8);
    dir.write("pic.tga", file_of(c, px));
    const int64_t start = alloc_mem_total;
    picture p{};
    ASSERT_EQ(gfx_tga_read("pic.tga", 0, &p, 1), 0);
    expect_decoded(c, px, p, 2);
    // With the last argument at 1 the reader adds its bytes to alloc_mem_total, so
    // gfx_picture_release can subtract them again.
    EXPECT_EQ(alloc_mem_total - start, gfx_picture_bytes(p)) << "count flag 1";
    gfx_picture_release(&p);
    EXPECT_EQ(alloc_mem_total, start);
}

TEST_P(gfx_tga, decodes_from_the_pack_pixel_exact)
{
    const tga_case &c = GetParam();
    std::vector<uint8_t> px = pattern_pixels(W, H, c.depth / 8, 90);
    pack_fixture pack({{"pics\\p.tga", file_of(c, px)}});
    ASSERT_TRUE(pack.opened());
    const pack_dir_entry *e = pack_find("pics\\p.tga");
    ASSERT_NE(e, nullptr);
    const int64_t start = alloc_mem_total;
    picture p{};
    ASSERT_EQ(gfx_tga_read_pack(pack_path.c_str(), e->distance, e->size, &p), 0);
    expect_decoded(c, px, p, 0);
    EXPECT_EQ(alloc_mem_total, start) << "the pack reader counts nothing";
    // Plain free, because gfx_picture_release would subtract bytes that were never added to the
    // total.
    free(p.pixels);
    free(p.palette_planes);
    free(p.palette_rgb);
}

TEST_P(gfx_tga, loads_by_name_from_pack_and_disk)
{
    const tga_case &c = GetParam();
    std::vector<uint8_t> px = pattern_pixels(W, H, c.depth / 8, 7);
    run_dir_fixture dir;
    dir.write_data("disk\\pic.tga", file_of(c, px));
    pack_fixture pack({{"packed\\pic.tga", file_of(c, px)}});
    const int64_t start = alloc_mem_total;

    picture from_pack{}, from_disk{};
    // The entry is stored in lower case, so this also needs a lookup that ignores case.
    ASSERT_EQ(gfx_picture_load_unscaled("PACKED\\Pic.TGA", &from_pack), 0);
    expect_decoded(c, px, from_pack, 0);
    ASSERT_EQ(gfx_picture_load_unscaled("disk\\pic.tga", &from_disk), 0);
    expect_decoded(c, px, from_disk, 2);
    // Both pictures are counted here, although the pack reader on its own counts nothing. Pictures
    // loaded by name can therefore be released the same way whichever source they came from.
    EXPECT_EQ(alloc_mem_total - start, gfx_picture_bytes(from_pack) + gfx_picture_bytes(from_disk));
    gfx_picture_release(&from_pack);
    gfx_picture_release(&from_disk);
    EXPECT_EQ(alloc_mem_total, start);
}

// Every prefix of every type is refused, from disk and from the pack, and
// leaves nothing behind.
TEST_P(gfx_tga, truncated_files_are_refused)
{
    const tga_case &c = GetParam();
    std::vector<uint8_t> whole = file_of(c, pattern_pixels(W, H, c.depth / 8));
    run_dir_fixture dir;
    std::vector<pack_member> members;
    // Lengths run from 0, the empty file, to one byte short of the whole, so cuts fall in the
    // header, the colour map and the pixels.
    for (size_t n = 0; n < whole.size(); n++) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + (std::ptrdiff_t)n);
        dir.write("cut" + std::to_string(n) + ".tga", part);
        members.push_back({"cut" + std::to_string(n) + ".tga", part});
    }
    pack_fixture pack(members);
    // Taken after the files and the pack are set up, so only the reads themselves can move the
    // total.
    const int64_t start = alloc_mem_total;
    for (size_t n = 0; n < whole.size(); n++) {
        std::string name = "cut" + std::to_string(n) + ".tga";
        picture p{};
        EXPECT_EQ(gfx_tga_read(name.c_str(), 0, &p, 1), -1) << name;
        EXPECT_EQ(p.pixels, nullptr);
        const pack_dir_entry *e = pack_find(name.c_str());
        ASSERT_NE(e, nullptr);
        // The same record goes to both readers, which works because the refused disk read has left
        // it without pixels.
        EXPECT_EQ(gfx_tga_read_pack(pack_path.c_str(), e->distance, e->size, &p), -1) << name;
        EXPECT_EQ(p.pixels, nullptr);
        EXPECT_EQ(p.width, 0);
    }
    EXPECT_EQ(alloc_mem_total, start);
}

// The label becomes part of the test name, so labels must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(types, gfx_tga, ::testing::ValuesIn(tga_cases),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(gfx_tga_reader, unknown_types_and_depths_fail)
{
    run_dir_fixture dir;
    // Type 10 and a depth of 16 are both outside the supported set. Disk, header and pack reads
    // must each refuse them, so a header read never accepts what the full read would reject.
    std::vector<uint8_t> rle = tga_file(10, 24, 2, 2, pattern_pixels(2, 2, 3));
    std::vector<uint8_t> depth16 = tga_file(2, 16, 2, 2, pattern_pixels(2, 2, 2));
    dir.write("rle.tga", rle);
    dir.write("d16.tga", depth16);
    pack_fixture pack({{"rle.tga", rle}, {"d16.tga", depth16}});
    for (const char *name : {"rle.tga", "d16.tga"}) {
        picture p{};
        EXPECT_EQ(gfx_tga_read(name, 0, &p, 0), -1) << name;
        EXPECT_EQ(gfx_tga_read_header(name, 0, &p), -1) << name;
        const pack_dir_entry *e = pack_find(name);
        EXPECT_EQ(gfx_tga_read_pack(pack_path.c_str(), e->distance, e->size, &p), -1) << name;
        EXPECT_EQ(p.pixels, nullptr);
    }
}

TEST(gfx_tga_reader, reads_a_tga_at_a_distance_from_the_end_of_a_file)
{
    run_dir_fixture dir;
    std::vector<uint8_t> px = pattern_pixels(W, H, 3);
    std::vector<uint8_t> tga = tga_file(2, 24, W, H, px);
    std::vector<uint8_t> file(1000, 0xAB);
    file.insert(file.end(), tga.begin(), tga.end());
    dir.write("bundle.bin", file);
    picture p{};
    // The distance counts back from the end of the file: tga.size() bytes back lands on offset
    // 1000, the first byte after the filler. A distance of 0, as used elsewhere, reads from the
    // start.
    ASSERT_EQ(gfx_tga_read("bundle.bin", (int64_t)tga.size(), &p, 0), 0);
    expect_decoded({"bgr24", 2, 24, false}, px, p, 2);
    // The count argument was 0, so the pixels are freed directly and the total is left alone.
    free(p.pixels);
    picture h{};
    ASSERT_EQ(gfx_tga_read_header("bundle.bin", (int64_t)tga.size(), &h), 0);
    EXPECT_EQ(h.width, W);
    EXPECT_EQ(h.kind, gfx_kind_32bit);
    // One byte more than the file holds would start before its beginning, so the read has to fail.
    EXPECT_EQ(gfx_tga_read("bundle.bin", (int64_t)file.size() + 1, &p, 0), -1);
}

TEST(gfx_tga_reader, header_reports_size_and_kind_without_pixels)
{
    run_dir_fixture dir;
    dir.write("g.tga", tga_file(3, 8, 640, 2, std::vector<uint8_t>(1280)));
    dir.write("c.tga", tga_file(2, 32, 3, 4, std::vector<uint8_t>(48)));
    picture g{}, c{};
    ASSERT_EQ(gfx_tga_read_header("g.tga", 0, &g), 0);
    EXPECT_EQ(g.kind, gfx_kind_8bit);
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 2);
    EXPECT_EQ(g.pixels, nullptr);
    ASSERT_EQ(gfx_tga_read_header("c.tga", 0, &c), 0);
    EXPECT_EQ(c.kind, gfx_kind_32bit);
    // The header read leaves alpha at 0, although a full read of a 32-bit file from disk sets it
    // to 2.
    EXPECT_EQ(c.alpha, 0);
    EXPECT_EQ(gfx_tga_read_header("missing.tga", 0, &c), -1);
}
