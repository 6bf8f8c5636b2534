#include "gfxlib/gfx_truncated.h"

#include "core/log.h"
#include "gfxlib/gfx_load.h"
#include "sources/picture/jpgplay.h"
#include "support/picture_fixture.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <string>
#include <vector>

namespace {

constexpr int w = 9, h = 5;

void put_be(std::vector<uint8_t> &f, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; i--)
        f.push_back((uint8_t)(v >> (8 * i)));
}

// A 24-bit TGA of run-length packets: a run of the first pixel of each
// row over half of it, literals for the rest.
std::vector<uint8_t> tga_rle_file()
{
    std::vector<uint8_t> f = tga_header(10, 24, w, h);
    const std::vector<uint8_t> px = pattern_pixels(w, h, 3);
    for (int y = 0; y < h; y++) {
        const int run = w / 2;
        f.push_back((uint8_t)(0x80 | (run - 1)));
        f.insert(f.end(), px.begin() + y * w * 3, px.begin() + y * w * 3 + 3);
        f.push_back((uint8_t)(w - run - 1));
        f.insert(f.end(), px.begin() + (y * w + run) * 3, px.begin() + (y + 1) * w * 3);
    }
    return f;
}

// A three-channel 8-bit PSD, raw planes or run-length rows (each row one
// literal packet).
std::vector<uint8_t> psd_file(bool rle)
{
    std::vector<uint8_t> f = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    put_be(f, 3, 2);
    put_be(f, h, 4);
    put_be(f, w, 4);
    put_be(f, 8, 2);
    put_be(f, 3, 2);        // RGB
    for (int section = 0; section < 3; section++)
        put_be(f, 0, 4);
    put_be(f, rle ? 1 : 0, 2);
    if (rle)
        for (int i = 0; i < 3 * h; i++)
            put_be(f, w + 1, 2);
    for (int c = 0; c < 3; c++)
        for (int y = 0; y < h; y++) {
            if (rle)
                f.push_back((uint8_t)(w - 1));
            for (int x = 0; x < w; x++)
                f.push_back((uint8_t)(c * 70 + y * w + x));
        }
    return f;
}

std::vector<uint8_t> pnm_file()
{
    const std::string header = "P6\n# made for the test\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> f(header.begin(), header.end());
    const std::vector<uint8_t> px = pattern_pixels(w, h, 3);
    f.insert(f.end(), px.begin(), px.end());
    return f;
}

// stb_image_write stores rows of 8 pixels or more as run-length rows.
std::vector<uint8_t> hdr_file()
{
    std::vector<float> px(w * h * 3);
    for (size_t i = 0; i < px.size(); i++)
        px[i] = (float)(i % 7) / 7.0f;
    std::vector<uint8_t> out;
    stbi_write_hdr_to_func(
        [](void *ctx, void *data, int size) {
            auto *o = static_cast<std::vector<uint8_t> *>(ctx);
            o->insert(o->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
        },
        &out, w, h, 3, px.data());
    return out;
}

struct format_case {
    const char *format;
    std::vector<uint8_t> bytes;
};

std::vector<format_case> format_cases()
{
    return {
        {"tga", tga_file(2, 24, w, h, pattern_pixels(w, h, 3))},
        {"tga-rle", tga_rle_file()},
        {"tga-palette", tga_file(1, 8, w, h, pattern_pixels(w, h, 1), false, pattern_pixels(16, 16, 3))},
        {"bmp", bmp_file(w, h, 3, pattern_pixels(w, h, 3))},
        {"psd", psd_file(false)},
        {"psd-rle", psd_file(true)},
        {"pnm", pnm_file()},
        {"hdr", hdr_file()},
    };
}

}  // namespace

// The 17 bytes that stb_image took for a 1536 x 8256 TGA, named ".jpg":
// refused with a line that says why, from the pack and from disk, and
// nothing is allocated for it.
TEST(gfx_truncated, a_header_without_data_is_refused)
{
    std::vector<uint8_t> tiny = tga_header(2, 24, 1536, 8256);
    tiny.resize(17);
    EXPECT_EQ(gfx_truncated_check(tiny.data(), tiny.size()), "a 1536x8256 TGA needs 38043666 bytes, the file holds 17");
    run_dir_fixture dir;
    dir.write_data(".jpg", tiny);
    pack_fixture pack({{"p.jpg", tiny}});
    const int64_t start = alloc_mem_total;
    for (const char *name : {".jpg", "p.jpg"}) {
        log_capture log;
        picture p{};
        EXPECT_EQ(gfx_picture_load_unscaled(name, &p), 1) << name;
        EXPECT_EQ(p.pixels, nullptr) << name;
        EXPECT_EQ(p.width, 0) << name;
        EXPECT_TRUE(log.contains("> gfxlib < a 1536x8256 TGA needs 38043666 bytes, the file holds 17: refused"))
            << name;
        EXPECT_TRUE(log.contains(std::string("FILEREAD ERROR: ") + name)) << name;
    }
    EXPECT_EQ(alloc_mem_total, start);
}

// Each format whole loads at its size; every shorter prefix of it is
// refused, whether the header, the table or the pixel data is cut, by the
// loader and by the frame decoder of the picture-sequence player alike.
TEST(gfx_truncated, every_cut_of_a_small_picture_is_refused)
{
    for (const format_case &c : format_cases()) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(gfx_truncated_check(c.bytes.data(), c.bytes.size()), "");
        std::vector<pack_member> members = {{"whole.png", c.bytes}};
        for (size_t cut = 1; cut < c.bytes.size(); cut++)
            members.push_back({"cut" + std::to_string(cut) + ".png",
                               std::vector<uint8_t>(c.bytes.begin(), c.bytes.begin() + (std::ptrdiff_t)cut)});
        pack_fixture pack(members);
        picture whole{};
        ASSERT_EQ(gfx_picture_load_unscaled("whole.png", &whole), 0);
        EXPECT_EQ(whole.width, w);
        EXPECT_EQ(whole.height, h);
        gfx_picture_release(&whole);
        const int64_t start = alloc_mem_total;
        for (size_t i = 1; i < members.size(); i++) {
            picture p{};
            EXPECT_EQ(gfx_picture_load_unscaled(members[i].name.c_str(), &p), 1) << members[i].name;
            EXPECT_EQ(p.pixels, nullptr) << members[i].name;
            picture frame{};
            EXPECT_FALSE(jpgplay_decode(members[i].bytes.data(), members[i].bytes.size(), frame)) << members[i].name;
        }
        EXPECT_EQ(alloc_mem_total, start);
    }
}

// A Radiance file cut inside its run-length rows: past the end stb_image
// reads counts of 0 and never finishes the row. Refused before it is
// decoded, with the line that says why.
TEST(gfx_truncated, a_cut_hdr_is_refused_before_it_is_decoded)
{
    std::vector<uint8_t> hdr = hdr_file();
    hdr.resize(hdr.size() - 10);
    pack_fixture pack({{"cut.hdr", hdr}});
    log_capture log;
    picture p{};
    EXPECT_EQ(gfx_picture_load_unscaled("cut.hdr", &p), 1);
    EXPECT_TRUE(log.contains_text("x5 HDR needs ")) << "no line naming the cut";
    EXPECT_TRUE(log.contains("FILEREAD ERROR: cut.hdr"));
}
