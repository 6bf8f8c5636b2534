/*
 * Writes small picture files in memory, offers them by name through a pack or a run directory,
 * loads them and compares kind, size and pixel bytes with the source. Failures are judged by a
 * result of 1, null pixels in most cases, and the lines a log_capture collects, so the capture has
 * to exist before the load it watches. The tests share the counter alloc_mem_total and the flag
 * alloc_mem_error. A baseline of the counter is taken once the fixtures stand and compared after
 * the releases, so a picture still held at that point would count as a leak.
 */
#include "gfxlib/gfx_load.h"

#include "core/log.h"
#include "gfxlib/gfx_cache.h"
#include "support/test_fixtures.h"
#include "support/picture_fixture.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <string>

namespace {

// The engine's 32-bit layout of an RGB(A) or grey(+alpha) pixel as stb
// formats store it.
void expect_bgra(const picture &p, int i, const uint8_t *src, int channels)
{
    // The output always has four bytes a pixel, whatever the source had: pixel 3 starts at byte
    // 12. The caller steps the source by its own channel count before passing src.
    const uint8_t *o = p.pixels + i * 4;
    uint8_t r, g, b, a = 255;
    // One or two channels mean grey, which is repeated into all three colours. With no alpha
    // channel in the source, a keeps its 255.
    if (channels <= 2) {
        r = g = b = src[0];
        if (channels == 2)
            a = src[1];
    } else {
        r = src[0], g = src[1], b = src[2];
        if (channels == 4)
            a = src[3];
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller's pixel
    // loop goes on and may report further pixels.
    ASSERT_EQ(o[0], b) << "pixel " << i;
    ASSERT_EQ(o[1], g) << "pixel " << i;
    ASSERT_EQ(o[2], r) << "pixel " << i;
    ASSERT_EQ(o[3], a) << "pixel " << i;
}

}  // namespace

// Grey PNGs stay 8-bit; grey with alpha, RGB and RGBA become blue, green,
// red, alpha (two channels are asked for as four, never stored as two).
TEST(gfx_picture_load, png_of_one_to_four_channels)
{
    const int w = 7, h = 5;
    std::vector<pack_member> members;
    std::vector<std::vector<uint8_t>> px;
    // The sources are stored in channel order, so px[c - 1] is the one with c channels when the
    // loads are checked below.
    for (int c = 1; c <= 4; c++) {
        px.push_back(pattern_pixels(w, h, c, (uint8_t)(c * 50)));
        members.push_back({"png\\c" + std::to_string(c) + ".png", png_file(w, h, c, px.back())});
    }
    pack_fixture pack(members);
    // Taken after the pack is built, so what the fixture itself may count is not charged to the
    // loads.
    const int64_t start = alloc_mem_total;
    for (int c = 1; c <= 4; c++) {
        SCOPED_TRACE(c);
        picture p{};
        std::string name = "png\\c" + std::to_string(c) + ".png";
        ASSERT_EQ(gfx_picture_load_unscaled(name.c_str(), &p), 0);
        ASSERT_EQ(p.width, w);
        ASSERT_EQ(p.height, h);
        // A grey picture has one byte a pixel, so output and source share the index i. The other
        // kinds step differently: pixel 2 of an RGB file is at source byte 6 and output byte 8.
        if (c == 1) {
            EXPECT_EQ(p.kind, gfx_kind_8bit);
            EXPECT_EQ(p.alpha, 0);
            for (int i = 0; i < w * h; i++)
                ASSERT_EQ(p.pixels[i], px[0][i]);
        } else {
            EXPECT_EQ(p.kind, gfx_kind_32bit);
            EXPECT_EQ(p.alpha, 2);
            for (int i = 0; i < w * h; i++)
                expect_bgra(p, i, px[c - 1].data() + i * c, c);
        }
        gfx_picture_release(&p);
    }
    EXPECT_EQ(alloc_mem_total, start);
}

TEST(gfx_picture_load, jpeg_under_both_extensions_and_bmp_from_disk)
{
    run_dir_fixture dir;
    const int w = 16, h = 8;
    std::vector<uint8_t> flat(w * h * 3);
    // Written red, green, blue as 200, 100, 40, so the engine's blue-first pixel has to read 40,
    // 100, 200. One colour throughout leaves JPEG no edges to blur, which lets a tolerance of 3
    // do.
    for (size_t i = 0; i < flat.size(); i += 3) {
        flat[i] = 200;
        flat[i + 1] = 100;
        flat[i + 2] = 40;
    }
    dir.write_data("a.jpg", jpeg_file(w, h, 3, flat));
    dir.write_data("b.jpeg", jpeg_file(w, h, 3, flat));
    std::vector<uint8_t> px = pattern_pixels(w, h, 3);
    dir.write_data("c.bmp", bmp_file(w, h, 3, px));
    log_capture log;
    // The second name differs in case from the file on disk and must still find it.
    for (const char *name : {"a.jpg", "B.JPEG"}) {
        picture p{};
        ASSERT_EQ(gfx_picture_load_unscaled(name, &p), 0) << name;
        EXPECT_EQ(p.kind, gfx_kind_32bit);
        EXPECT_EQ(p.width, w);
        // A flat colour survives JPEG within a step or two.
        EXPECT_NEAR(p.pixels[0], 40, 3);
        EXPECT_NEAR(p.pixels[1], 100, 3);
        EXPECT_NEAR(p.pixels[2], 200, 3);
        gfx_picture_release(&p);
    }
    // This line is logged although the load succeeds: the pack is missed first, under the
    // lower-case name, and the file then comes from disk.
    EXPECT_TRUE(log.contains("Datapack picture not found: b.jpeg"));
    picture b{};
    ASSERT_EQ(gfx_picture_load_unscaled("c.bmp", &b), 0);
    for (int i = 0; i < w * h; i++)
        expect_bgra(b, i, px.data() + i * 3, 3);
    gfx_picture_release(&b);
}

TEST(gfx_picture_load, gif_first_frame_and_hdr)
{
    // One white pixel, colour 0 of a two-colour table.
    const std::vector<uint8_t> gif = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0,
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B};
    // Four pixels, row by row: white, black, red, blue. Only 0 and 1 are used because stb_image's
    // gamma step leaves both as they are, so they become exactly 0 and 255.
    const float hdr_px[2 * 2 * 3] = {1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<uint8_t> hdr;
    // The writer calls back many times with small pieces, so the callback has to append, not
    // assign.
    stbi_write_hdr_to_func(
        [](void *ctx, void *data, int size) {
            auto *out = static_cast<std::vector<uint8_t> *>(ctx);
            out->insert(out->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
        },
        &hdr, 2, 2, 3, hdr_px);
    pack_fixture pack({{"dot.gif", gif}, {"light.hdr", hdr}});
    picture g{}, h{};
    ASSERT_EQ(gfx_picture_load_unscaled("dot.gif", &g), 0);
    EXPECT_EQ(g.kind, gfx_kind_32bit);
    EXPECT_EQ(g.width, 1);
    EXPECT_EQ(g.pixels[0], 255);
    EXPECT_EQ(g.pixels[3], 255);
    ASSERT_EQ(gfx_picture_load_unscaled("light.hdr", &h), 0);
    // Pixel 2 opens the second row and starts at byte 8: its blue is byte 8 and its red byte 10. A
    // swapped colour order would exchange the 255 and the 0 checked below.
    EXPECT_EQ(h.width, 2);
    EXPECT_EQ(h.pixels[0], 255);
    EXPECT_EQ(h.pixels[4 * 2 + 2], 255) << "red of the third pixel";
    EXPECT_EQ(h.pixels[4 * 2 + 0], 0);
    gfx_picture_release(&g);
    gfx_picture_release(&h);
}

// Every reader hands the stages pixels on a 64-byte line, whichever
// library decoded them, and so does a scaled picture and a bare allocation.
TEST(gfx_picture_load, every_reader_gives_pixels_on_a_cache_line)
{
    const int w = 13, h = 7;
    const std::vector<uint8_t> gif = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0,
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B};
    std::vector<pack_member> members = {
        {"t1.tga", tga_file(1, 8, w, h, pattern_pixels(w, h, 1))},
        {"t2.tga", tga_file(2, 24, w, h, pattern_pixels(w, h, 3))},
        {"t3.tga", tga_file(2, 32, w, h, pattern_pixels(w, h, 4))},
        {"t4.tga", tga_file(3, 8, w, h, pattern_pixels(w, h, 1))},
        {"j1.jpg", jpeg_file(w, h, 1, pattern_pixels(w, h, 1))},
        {"j3.jpg", jpeg_file(w, h, 3, pattern_pixels(w, h, 3))},
        {"cmyk.jpg", turbo_jpeg_file(w, h, 4)},
        {"b.bmp", bmp_file(w, h, 3, pattern_pixels(w, h, 3))},
        {"dot.gif", gif},
    };
    // PNGs of each channel count are added because the loader turns them into both kinds of
    // picture, 8-bit for one channel and 32-bit for the rest.
    for (int c = 1; c <= 4; c++)
        members.push_back({"p" + std::to_string(c) + ".png", png_file(w, h, c, pattern_pixels(w, h, c))});
    pack_fixture pack(members);
    const int64_t start = alloc_mem_total;
    for (const pack_member &m : members) {
        SCOPED_TRACE(m.name);
        picture p{}, scaled{};
        ASSERT_EQ(gfx_picture_load_unscaled(m.name.c_str(), &p), 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p.pixels) % 64, 0u);
        // 11 x 5 matches neither the 13 x 7 sources nor the 1 x 1 GIF, so each of these loads
        // really has to scale.
        ASSERT_EQ(gfx_picture_load(m.name.c_str(), &scaled, 11, 5), 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(scaled.pixels) % 64, 0u);
        gfx_picture_release(&p);
        gfx_picture_release(&scaled);
    }
    // Three rows of these widths take 3, 9, 15 and 111 bytes in 8-bit and four times that in
    // 32-bit. None is a multiple of 64, so the alignment can't come from the size alone.
    for (int32_t side : {1, 3, 5, 37}) {
        picture a{}, b{};
        gfx_picture_alloc8(&a, side, 3);
        gfx_picture_alloc32(&b, side, 3);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a.pixels) % 64, 0u) << side;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.pixels) % 64, 0u) << side;
        gfx_picture_release(&a);
        gfx_picture_release(&b);
    }
    EXPECT_EQ(alloc_mem_total, start);
}

TEST(gfx_picture_load, failures_report_fileread_error_and_leave_nothing)
{
    run_dir_fixture dir;
    // Valid PNG bytes under an extension that is refused: good contents don't rescue the name.
    dir.write_data("pic.tiff", png_file(2, 2, 3, pattern_pixels(2, 2, 3)));
    dir.write_data("junk.png", std::vector<uint8_t>(100, 0x5A));
    // A pack without members, so each lookup misses and the disk is tried next.
    pack_fixture pack;
    const int64_t start = alloc_mem_total;
    struct {
        const char *name;
        const char *not_found;
    } cases[] = {
        {"Nowhere\\Logo.PNG", "Datapack picture not found: nowhere\\logo.png"},
        {"pic.tiff", "Datapack picture not found: pic.tiff"},
        {"junk.png", "Datapack picture not found: junk.png"},
        {"..\\outside.png", "Datapack picture not found: ..\\outside.png"},
        {"c:\\windows\\x.png", "Datapack picture not found: c:\\windows\\x.png"},
        {"ga", "Datapack picture not found: ga"},
        {"x.tga", "Datapack picture not found: x.tga"},
    };
    // Two lines are expected for each failure. The pack's line has the name in lower case, while
    // the error line keeps the caller's spelling: Nowhere\Logo.PNG is reported as nowhere\logo.png
    // first and unchanged second. The name "ga" is too short to hold a dot and an extension.
    for (const auto &c : cases) {
        log_capture log;
        picture p{};
        EXPECT_EQ(gfx_picture_load(c.name, &p, 10, 10), 1) << c.name;
        EXPECT_TRUE(log.contains(c.not_found)) << c.name;
        EXPECT_TRUE(log.contains(std::string("FILEREAD ERROR: ") + c.name)) << c.name;
        EXPECT_EQ(p.pixels, nullptr);
        EXPECT_EQ(p.width, 0);
        // A missing or unreadable file is not an allocation failure, so the flag must stay down.
        EXPECT_EQ(alloc_mem_error, 0);
    }
    EXPECT_EQ(alloc_mem_total, start);
}

// A flag raised by some other allocation (another thread's, or one nobody
// reported) must not turn a good load into a failure.
TEST(gfx_picture_load, judges_only_its_own_failures)
{
    pack_fixture pack({{"ok.tga", tga_file(3, 8, 2, 2, {1, 2, 3, 4})}});
    // Raised before the load, as if left over from elsewhere; the load must go by its own
    // allocations.
    alloc_mem_error = 1;
    picture p{};
    EXPECT_EQ(gfx_picture_load_unscaled("ok.tga", &p), 0);
    EXPECT_NE(p.pixels, nullptr);
    gfx_picture_release(&p);
    // The flag outlives the test, and the failure test above expects to find it at 0.
    alloc_mem_error = 0;
}

TEST(gfx_picture_load, scales_on_request_with_bilinear_weights)
{
    // Steps of one source pixel land on whole pixels, where the weights are
    // {255, 0, 0, 0}: every output byte is source x 255 >> 8.
    std::vector<uint8_t> grey(16);
    // Gives 10, 26, 42 and so on up to 250, all different and within a byte, so a sample taken
    // from the wrong place shows.
    for (int i = 0; i < 16; i++)
        grey[i] = (uint8_t)(i * 16 + 10);
    pack_fixture pack({{"g.tga", tga_file(3, 8, 4, 4, grey)},
                       {"c.tga", tga_file(2, 32, 4, 4, pattern_pixels(4, 4, 4))},
                       {"big.tga", tga_file(3, 8, 64, 48, pattern_pixels(64, 48, 1))}});
    picture g{};
    // Going from 4 x 4 to 2 x 2 samples the source's top left four pixels: 10, 26, 74 and 90 come
    // out as 9, 25, 73 and 89. For the second, 26 x 255 is 6630, and 6630 >> 8 is 25.
    ASSERT_EQ(gfx_picture_load("g.tga", &g, 2, 2), 0);
    ASSERT_EQ(g.width, 2);
    ASSERT_EQ(g.height, 2);
    auto src = [&](int x, int y) { return grey[y * 4 + x]; };
    EXPECT_EQ(g.pixels[0], src(0, 0) * 255 >> 8);
    EXPECT_EQ(g.pixels[1], src(1, 0) * 255 >> 8);
    EXPECT_EQ(g.pixels[2], src(0, 1) * 255 >> 8);
    EXPECT_EQ(g.pixels[3], src(1, 1) * 255 >> 8);

    picture c{};
    // 3 x 5 gives the 15 pixels of the loop below. The source has four channels, yet its fourth
    // bytes don't come through the scaling.
    ASSERT_EQ(gfx_picture_load("c.tga", &c, 3, 5), 0);
    EXPECT_EQ(c.kind, gfx_kind_32bit);
    for (int i = 0; i < 15; i++)
        EXPECT_EQ(c.pixels[i * 4 + 3], 0) << "fourth bytes are 0 after scaling";

    log_capture log;
    picture bad{};
    // Unlike a failed read, a failed scaling returns 1 and still leaves pixels in the record, so
    // the caller has to release it even after the error.
    EXPECT_EQ(gfx_picture_load("g.tga", &bad, 0, 5), 1) << "no size to scale to";
    EXPECT_TRUE(log.contains("FILEREAD ERROR: g.tga"));
    EXPECT_EQ(bad.width, 4) << "the picture stays unscaled";
    gfx_picture_release(&bad);

    picture keep{}, same{};
    // A height of -1 asks for no scaling, so all 48 rows stay.
    ASSERT_EQ(gfx_picture_load("big.tga", &keep, 64, -1), 0);
    EXPECT_EQ(keep.height, 48);
    // The width already fits and only the height differs, which must be enough to scale.
    ASSERT_EQ(gfx_picture_load("big.tga", &same, 64, 36), 0);
    EXPECT_EQ(same.width, 64);
    EXPECT_EQ(same.height, 36);
    for (picture *p : {&g, &c, &keep, &same})
        gfx_picture_release(p);
}

TEST(gfx_picture_load, one_pixel_sources_scale_without_reading_outside)
{
    pack_fixture pack({{"dot.tga", tga_file(2, 24, 1, 1, {9, 8, 7})},
                       {"line.tga", tga_file(3, 8, 5, 1, {1, 2, 3, 4, 5})}});
    // A source one pixel wide or high has no right or lower neighbour to blend with, so the scaler
    // must not step past the only row or column.
    picture d{}, l{};
    ASSERT_EQ(gfx_picture_load("dot.tga", &d, 4, 3), 0);
    // The last of 4 x 3 pixels is number 11, at byte 44. TGA stores blue first, so its blue comes
    // from the 9: 2295 >> 8 is 8.
    EXPECT_EQ(d.pixels[4 * 11], 9 * 255 >> 8);
    // Only the result is checked here; a read beyond the single row would show under a memory
    // checker.
    ASSERT_EQ(gfx_picture_load("line.tga", &l, 10, 4), 0);
    gfx_picture_release(&d);
    gfx_picture_release(&l);
}

TEST(gfx_picture_load, memory_returns_to_start_over_load_scale_cache_free)
{
    run_dir_fixture dir;
    dir.write_data("d.png", png_file(9, 6, 4, pattern_pixels(9, 6, 4)));
    pack_fixture pack({{"p.tga", tga_file(2, 24, 12, 10, pattern_pixels(12, 10, 3))},
                       {"m.tga", tga_file(1, 8, 5, 5, pattern_pixels(5, 5, 1))}});
    const int64_t start = alloc_mem_total;
    // Repeated so that anything one round leaves in the cache or the counter meets the next one.
    for (int round = 0; round < 3; round++) {
        picture a{}, b{}, c{}, h{};
        ASSERT_EQ(gfx_picture_load("p.tga", &a, 30, 20), 0);
        ASSERT_EQ(gfx_picture_load("d.png", &b, 4, 4), 0);
        ASSERT_EQ(gfx_picture_load_unscaled("m.tga", &c), 0);
        ASSERT_EQ(gfx_picture_read_header("d.png", &h), 0);
        // Reuses the record the header read filled. Neither call may leave pixels in it, as h is
        // never released and the count must still come out even.
        EXPECT_EQ(gfx_picture_load("missing.png", &h, 4, 4), 1);
        // The cache gets one scaled and one unscaled picture and is cleared before the pictures
        // are released. The count at the end of the round shows whether that order leaks bytes or
        // takes them off twice.
        gfx_cache_add(&a, "a", "test");
        gfx_cache_add(&c, "c", "test");
        gfx_cache_clear();
        gfx_picture_release(&a);
        gfx_picture_release(&b);
        gfx_picture_release(&c);
        ASSERT_EQ(alloc_mem_total, start) << "round " << round;
    }
}

TEST(gfx_picture_read_header, sizes_without_pixels_from_pack_and_disk)
{
    run_dir_fixture dir;
    // The same PNG goes to disk and into the pack, yet its header reads differ in alpha, 0 against
    // 2. Code that relies on alpha after a header read has to allow for where the file came from.
    std::vector<uint8_t> rgb = png_file(6, 3, 3, pattern_pixels(6, 3, 3));
    dir.write_data("d.png", rgb);
    dir.write_data("d.tga", tga_file(2, 32, 4, 2, pattern_pixels(4, 2, 4)));
    pack_fixture pack({{"p.png", rgb}, {"p.tga", tga_file(3, 8, 5, 7, pattern_pixels(5, 7, 1))}});
    const int64_t start = alloc_mem_total;
    struct {
        const char *name;
        uint8_t kind;
        int w, h;
        uint8_t alpha;
    } cases[] = {
        {"d.png", gfx_kind_32bit, 6, 3, 0},     // the file header: 3 channels, no alpha
        {"p.png", gfx_kind_32bit, 6, 3, 2},     // decoded as the loader does
        {"d.tga", gfx_kind_32bit, 4, 2, 0},
        {"p.tga", gfx_kind_8bit, 5, 7, 0},
    };
    for (const auto &c : cases) {
        picture p{};
        ASSERT_EQ(gfx_picture_read_header(c.name, &p), 0) << c.name;
        EXPECT_EQ(p.kind, c.kind) << c.name;
        EXPECT_EQ(p.width, c.w) << c.name;
        EXPECT_EQ(p.height, c.h) << c.name;
        EXPECT_EQ(p.alpha, c.alpha) << c.name;
        EXPECT_EQ(p.pixels, nullptr) << c.name;
    }
    EXPECT_EQ(alloc_mem_total, start);
    log_capture log;
    picture p{};
    // Header reads have an error line of their own, distinct from the one a full load logs.
    EXPECT_EQ(gfx_picture_read_header("none.tga", &p), 1);
    EXPECT_TRUE(log.contains("FILEREAD PIC HEADER ERROR: none.tga"));
}

// Every prefix and a spread of corrupted bytes of each stb format: the
// loader either refuses or returns a picture of a sane size, and never
// reads outside its buffers (the sanitizers watch).
TEST(gfx_picture_load, truncated_and_corrupt_stb_files_are_safe)
{
    const int w = 12, h = 9;
    struct {
        const char *ext;
        std::vector<uint8_t> bytes;
    } formats[] = {
        {"png", png_file(w, h, 4, pattern_pixels(w, h, 4))},
        {"jpg", jpeg_file(w, h, 3, pattern_pixels(w, h, 3))},
        {"bmp", bmp_file(w, h, 3, pattern_pixels(w, h, 3))},
    };
    for (const auto &f : formats) {
        std::vector<pack_member> members;
        const size_t n = f.bytes.size();
        // Spreads about 60 cuts over the file: 600 bytes give a step of 10, and files under 120
        // bytes are cut at every length. The max keeps the step from being 0, which would never
        // end. The first cut is an empty file.
        for (size_t cut = 0; cut < n; cut += std::max<size_t>(1, n / 60))
            members.push_back({"cut" + std::to_string(cut) + "." + f.ext,
                               std::vector<uint8_t>(f.bytes.begin(), f.bytes.begin() + (std::ptrdiff_t)cut)});
        for (size_t at = 0; at < n; at += std::max<size_t>(1, n / 40)) {
            std::vector<uint8_t> bad = f.bytes;
            // XOR with a non-zero value changes the byte whatever it was: 0x89 becomes 0x2C. The
            // 0xFF after it can turn a length huge or look like the start of a JPEG marker.
            bad[at] ^= 0xA5;
            if (at + 1 < n)
                bad[at + 1] = 0xFF;
            members.push_back({"bad" + std::to_string(at) + "." + f.ext, bad});
        }
        pack_fixture pack(members);
        const int64_t start = alloc_mem_total;
        for (const pack_member &m : members) {
            picture p{};
            // Scaling to 8 x 8 gives each success the same expected width, even where the damage
            // changed the size in the header.
            int rc = gfx_picture_load(m.name.c_str(), &p, 8, 8);
            if (rc == 0) {
                EXPECT_EQ(p.width, 8) << m.name;
                EXPECT_NE(p.pixels, nullptr) << m.name;
            } else {
                EXPECT_EQ(p.pixels, nullptr) << m.name;
            }
            // A PNG may lose its end chunk and keep its pixels; anything
            // shorter than the pixel data is refused.
            const bool cut = m.name.rfind("cut", 0) == 0;
            // The end chunk is 12 bytes long: length, type and checksum of four each. In a PNG of
            // 500 bytes, cuts below 488 must fail, while longer ones may go either way. Damaged
            // files have no fixed result, since a flipped byte may do no harm.
            if (cut && (f.ext != std::string("png") || m.bytes.size() + 12 < n)) {
                EXPECT_EQ(rc, 1) << m.name << ": cut before its pixels end";
            }
            gfx_picture_release(&p);
        }
        EXPECT_EQ(alloc_mem_total, start) << f.ext;
    }
}

namespace {
// A bare TGA header claiming width x height, then `tail` bytes of data.
std::vector<uint8_t> tga_claim(uint8_t type, uint8_t depth, int width, int height, size_t tail)
{
    // The header comes first and the tail is zeros, so the caller decides whether the data is far
    // too short or complete for the claimed size.
    std::vector<uint8_t> f = tga_header(type, depth, width, height);
    f.resize(f.size() + tail, 0);
    return f;
}
}  // namespace

// A header may claim any size: pictures over the size limit are refused
// before anything is allocated or decoded, by the loader and the header
// reads alike, from the pack and from disk.
TEST(gfx_picture_load, pictures_over_the_size_limit_are_refused_from_their_header)
{
    // 26 bytes that stb_image takes for a 26112 x 4098 TGA (428 MB).
    const std::vector<uint8_t> huge = tga_claim(2, 24, 26112, 4098, 8);
    // Each side within the limit, the pixel count over it.
    const std::vector<uint8_t> many = tga_claim(2, 24, 8193, 4096, 8);
    // The engine's own reader: one pixel wider than the limit, data complete.
    const std::vector<uint8_t> wide = tga_claim(3, 8, 16385, 1, 16385);
    // The 8193 x 4096 case has sides below 16384 but 33,558,528 pixels, so only a check of the
    // product catches it. The TGA bytes under .jpg and .png names reach stb_image, which goes by
    // contents and not by name.
    struct {
        const char *name;
        const std::vector<uint8_t> &bytes;
    } cases[] = {{"huge.jpg", huge}, {"many.png", many}, {"wide.tga", wide}};
    run_dir_fixture dir;
    std::vector<pack_member> members;
    // The same bytes go to both places, and the prefix d or p in the name then tells which one a
    // load reads.
    for (const auto &c : cases) {
        dir.write_data(std::string("d") + c.name, c.bytes);
        members.push_back({std::string("p") + c.name, c.bytes});
    }
    pack_fixture pack(members);
    const int64_t start = alloc_mem_total;
    for (const auto &c : cases) {
        for (const char *where : {"d", "p"}) {
            const std::string name = where + std::string(c.name);
            log_capture log;
            picture p{};
            EXPECT_EQ(gfx_picture_load(name.c_str(), &p, 8, 8), 1) << name;
            EXPECT_EQ(p.pixels, nullptr) << name;
            EXPECT_TRUE(log.contains("FILEREAD ERROR: " + name)) << name;
            EXPECT_TRUE(log.contains_text("over the size limit")) << name;
            // A fresh record for the header read, so nothing from the failed load can affect it.
            picture h{};
            EXPECT_EQ(gfx_picture_read_header(name.c_str(), &h), 1) << name;
            EXPECT_TRUE(log.contains("FILEREAD PIC HEADER ERROR: " + name)) << name;
        }
    }
    EXPECT_EQ(alloc_mem_total, start);
    // The limit itself still loads.
    dir.write_data("edge.tga", tga_claim(3, 8, 16384, 1, 16384));
    // 16384 passes where 16385 was refused, so the limit on a side is inclusive.
    picture edge{};
    ASSERT_EQ(gfx_picture_load_unscaled("edge.tga", &edge), 0);
    EXPECT_EQ(edge.width, 16384);
    gfx_picture_release(&edge);
}

// An uncompressed BMP whose header claims the largest sizes: the engine's
// check for a cut-off file must not overflow, and the file is refused.
TEST(gfx_picture_load, bmp_headers_with_huge_sizes_are_refused)
{
    std::vector<uint8_t> bmp = bmp_file(4, 4, 3, pattern_pixels(4, 4, 3));
    // Writes v lowest byte first, as BMP stores numbers: 40000 in four bytes becomes 0x40, 0x9C,
    // 0, 0.
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++)
            bmp[at + i] = (uint8_t)(v >> (8 * i));
    };
    // The first size needs about 2^78 bits, more than 64-bit arithmetic holds. The second height
    // is the lowest 32-bit signed value, whose negation doesn't fit 32 bits; BMP uses negative
    // heights for rows stored top down. The third needs 4,800,000,000 bytes, just past what 32
    // bits can count.
    struct {
        uint32_t width, height, depth;
    } sizes[] = {{0x7FFFFFFF, 0x7FFFFFFF, 0xFFFF}, {0x7FFFFFFF, 0x80000000, 32}, {40000, 40000, 24}};
    std::vector<pack_member> members;
    for (size_t i = 0; i < std::size(sizes); i++) {
        // Bytes 18, 22 and 28 hold the width, height and bits per pixel. Each round overwrites all
        // three, so one buffer serves every case and the pack gets its own copy.
        put(18, sizes[i].width, 4);
        put(22, sizes[i].height, 4);
        put(28, sizes[i].depth, 2);
        members.push_back({"big" + std::to_string(i) + ".bmp", bmp});
    }
    pack_fixture pack(members);
    for (const pack_member &m : members) {
        picture p{};
        EXPECT_EQ(gfx_picture_load_unscaled(m.name.c_str(), &p), 1) << m.name;
        EXPECT_EQ(p.pixels, nullptr) << m.name;
    }
}
