#include "gfxlib/gfx_jpeg.h"

#include "core/log.h"
#include "gfxlib/gfx_load.h"
#include "sources/picture/jpgplay.h"
#include "support/picture_fixture.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> read_source_file(const std::string &rel)
{
    std::ifstream f(std::string(MORPHOTRACK_SOURCE_DIR) + "/" + rel, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(gfx_jpeg, signature_is_what_stb_image_would_read_as_a_jpeg)
{
    const struct {
        std::vector<uint8_t> bytes;
        bool jpeg;
    } cases[] = {
        {{0xFF, 0xD8, 0xFF, 0xE0}, true},
        {{0xFF, 0xFF, 0xFF, 0xD8}, true},  // fill bytes before the start marker
        {{0xFF, 0xD8}, true},
        {{0xFF}, false},
        {{0xFF, 0xFF}, false},
        {{0xFF, 0x00, 0xD8}, false},
        {{0xD8, 0xFF}, false},
        {{0x89, 'P', 'N', 'G'}, false},
        {{}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(gfx_jpeg_signature(c.bytes.data(), c.bytes.size()), c.jpeg) << c.bytes.size() << " bytes";
    EXPECT_FALSE(gfx_jpeg_signature(nullptr, 4));
}

// A fuzzer's progressive JPEG whose Huffman data stb_image's reader meets
// with a failed assertion, which ends the program: under any picture name
// and as a clip frame it is refused with the usual error, and the engine
// carries on.
TEST(gfx_jpeg, a_file_that_stops_stb_image_is_refused_under_any_name)
{
    std::vector<uint8_t> input = read_source_file("tests/fuzz/regressions/picture/stb-jpeg-huffman-assert");
    ASSERT_GT(input.size(), 100u);
    // The fuzz target's first byte picks the name; the file follows.
    const std::vector<uint8_t> file(input.begin() + 1, input.end());
    ASSERT_TRUE(gfx_jpeg_signature(file.data(), file.size()));
    std::vector<uint8_t> filled = file;
    filled.insert(filled.begin(), 0xFF);  // stb_image skips fill bytes; libjpeg does not
    run_dir_fixture dir;
    log_capture log;
    const int64_t start = alloc_mem_total;
    for (const char *name : {"bad.jpg", "bad.gif", "bad.png", "bad.bmp"}) {
        dir.write_data(name, file);
        picture p{};
        EXPECT_EQ(gfx_picture_load_unscaled(name, &p), 1) << name;
        EXPECT_EQ(p.pixels, nullptr) << name;
        EXPECT_TRUE(log.contains(std::string("FILEREAD ERROR: ") + name)) << name;
    }
    dir.write_data("filled.jpg", filled);
    picture p{};
    EXPECT_EQ(gfx_picture_load_unscaled("filled.jpg", &p), 1);
    EXPECT_EQ(alloc_mem_total, start);
    for (const std::vector<uint8_t> *bytes : {&file, (const std::vector<uint8_t> *)&filled}) {
        picture frame{};
        EXPECT_FALSE(jpgplay_decode(bytes->data(), bytes->size(), frame));
        EXPECT_EQ(frame.pixels, nullptr);
    }
    EXPECT_EQ(alloc_mem_total, start);
}

// JPEG pictures read as stb_image read them: the same kind and size, grey
// files 8-bit, CMYK files mixed to colour, and the pixels within the two
// decoders' rounding of each other.
TEST(gfx_jpeg, pictures_decode_as_stb_image_decoded_them)
{
    const int w = 37, h = 23;
    const struct {
        const char *name;
        std::vector<uint8_t> bytes;
        int kind;
    } cases[] = {
        {"rgb444.jpg", jpeg_file(w, h, 3, pattern_pixels(w, h, 3)), gfx_kind_32bit},
        // stb_image_write stores grey pixels as a colour file.
        {"grey_as_colour.jpg", jpeg_file(w, h, 1, pattern_pixels(w, h, 1)), gfx_kind_32bit},
        {"rgb420.jpg", turbo_jpeg_file(w, h, 3), gfx_kind_32bit},
        {"grey_turbo.jpg", turbo_jpeg_file(w, h, 1), gfx_kind_8bit},
        {"cmyk.jpg", turbo_jpeg_file(w, h, 4), gfx_kind_32bit},
    };
    run_dir_fixture dir;
    for (const auto &c : cases) {
        dir.write_data(c.name, c.bytes);
        picture p{};
        ASSERT_EQ(gfx_picture_load_unscaled(c.name, &p), 0) << c.name;
        EXPECT_EQ(p.kind, c.kind) << c.name;
        ASSERT_EQ(p.width, w) << c.name;
        ASSERT_EQ(p.height, h) << c.name;
        int sw, sh, sc;
        const int bpp = c.kind == gfx_kind_8bit ? 1 : 4;
        uint8_t *ref = stbi_load_from_memory(c.bytes.data(), (int)c.bytes.size(), &sw, &sh, &sc, bpp);
        ASSERT_NE(ref, nullptr) << c.name;
        int worst = 0;
        for (int i = 0; i < w * h; i++)
            for (int k = 0; k < bpp; k++) {
                // stb_image's order is red, green, blue; the engine's blue first.
                const int from = bpp == 4 && k < 3 ? 2 - k : k;
                worst = std::max(worst, std::abs((int)p.pixels[i * bpp + k] - (int)ref[i * bpp + from]));
            }
        EXPECT_LE(worst, 3) << c.name;
        if (bpp == 4) {
            EXPECT_EQ(p.pixels[3], 255) << c.name;
        }
        stbi_image_free(ref);
        gfx_picture_release(&p);
    }
}
