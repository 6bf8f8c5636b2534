// TrueType text with FreeType and DejaVu Sans.
#include "gfxlib/gfx_ttf.h"

#include "core/log.h"
#include "gfxlib/gfx_picture.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <thread>

namespace {

const char *dejavu_dir = "/usr/share/fonts/truetype/dejavu/";

// A missing file is reported here without ending the test, and the caller gets an empty vector.
std::vector<uint8_t> dejavu(const char *file)
{
    std::vector<uint8_t> bytes = read_file(std::string(dejavu_dir) + file);
    EXPECT_FALSE(bytes.empty()) << "fonts-dejavu-core is missing: " << file;
    return bytes;
}

// DejaVu Sans as "fonts\dejavusans.ttf" in the pack, FreeType started.
class ttf_test : public testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so run is set up before pack and
    // outlasts it.
    run_dir_fixture run;
    pack_fixture pack{{{"fonts\\dejavusans.ttf", dejavu("DejaVuSans.ttf")}}};
    picture pic{};

    void SetUp() override { gfx_ttf_init(); }
    // Both calls can be the second of their kind, since some tests release the picture or shut
    // FreeType down themselves. They have to stand being repeated.
    void TearDown() override
    {
        gfx_picture_release(&pic);
        gfx_ttf_shutdown();
    }
    // A length of -2 is this helper's own mark for the size of s. Other values go through
    // unchanged, among them -1, which makes gfx_ttf_text stop at a zero byte. The spacing before
    // line stays at 1; tests that vary it call gfx_ttf_text directly.
    void text(const std::string &s, int32_t size, int32_t mx = 0, int32_t my = 0, float line = 1.0f,
              uint8_t two_byte = 0, int32_t length = -2, uint8_t reuse = 0)
    {
        gfx_ttf_text(s.data(), two_byte, length == -2 ? (int32_t)s.size() : length, "fonts\\dejavusans.ttf",
                     size, 1.0f, line, &pic, mx, my, reuse);
    }
    size_t ink() const
    {
        return (size_t)std::count_if(pic.pixels, pic.pixels + pic.width * pic.height, [](uint8_t v) { return v; });
    }
};

TEST_F(ttf_test, picture_sizes)
{
    // Width is the widest line plus both side margins, rounded down to a multiple of 4, plus 4.
    // Height is 1 + 2 x size, plus both vertical margins, plus size x line for each newline. The
    // last row gives 41 + 2 x 20 = 81, so a newline at the end counts although no text follows it.
    struct size_case {
        std::string text;
        int32_t size, mx, my;
        float line;
        int32_t w, h;
    } cases[] = {
        {"", 20, 0, 0, 1.0f, 4, 41},                // 0 + 4 by 1 + 40
        {"abc", 20, 2, 0, 1.0f, 44, 41},            // 37 pixels: ((37 + 4) down to 40) + 4
        {"abc", 20, 0, 3, 1.0f, 40, 47},            // 37 down to 36, + 4
        {"abc\nab", 20, 0, 0, 1.3f, 40, 67},        // one line move of 26
        {"ab\r\nabc\n", 20, 0, 0, 1.0f, 40, 81},    // CR skipped, two line moves
    };
    for (const size_case &c : cases) {
        SCOPED_TRACE(c.text);
        text(c.text, c.size, c.mx, c.my, c.line);
        EXPECT_EQ(pic.kind, gfx_kind_8bit);
        EXPECT_EQ(pic.width, c.w);
        EXPECT_EQ(pic.height, c.h);
        ASSERT_NE(pic.pixels, nullptr);
    }
}

TEST_F(ttf_test, five_grey_levels)
{
    text("Morphotrack gfx 42", 24, 4, 4);
    // The set keeps each value once. With the loop admitting just five values, a size of 5 means
    // that each of them occurs.
    std::set<uint8_t> levels(pic.pixels, pic.pixels + pic.width * pic.height);
    for (uint8_t v : levels)
        EXPECT_TRUE(v == 0 || v == 64 || v == 128 || v == 192 || v == 255) << (int)v;
    EXPECT_EQ(levels.size(), 5u);
}

TEST_F(ttf_test, two_byte_characters)
{
    // The low byte comes first, so these two bytes are U+0041. The string's size is given because
    // a plain literal would end at the zero byte, and the length passed below counts bytes, not
    // characters.
    const std::string a0("A\0", 2);
    text(a0, 20, 0, 0, 1.0f, 1, 2);
    EXPECT_GT(pic.width, 4);
    EXPECT_GT(ink(), 0u);
    // The zero is the second byte of 'A', so just half a character is left and the picture has the
    // size of an empty text.
    text(a0, 20, 0, 0, 1.0f, 1, -1);             // the length stops at the zero byte
    EXPECT_EQ(pic.width, 4);
    EXPECT_EQ(ink(), 0u);
    text(std::string("\x0a\x01", 2), 20, 0, 0, 1.0f, 1, 2);    // U+010A is a letter, not a newline
    EXPECT_EQ(pic.height, 41);
    EXPECT_GT(ink(), 0u);
    // Six bytes are three characters, and U+000A in the middle moves down one line: 41 + 20 = 61.
    text(std::string("A\0\n\0B\0", 6), 20, 0, 0, 1.0f, 1, 6);
    EXPECT_EQ(pic.height, 61);
    text(std::string("A\0B", 3), 20, 0, 0, 1.0f, 1, 3);         // a lone last byte is no character
    text(std::string("A\0", 2), 20, 0, 0, 1.0f, 1, 2);
    // The width of 'A' alone is the measure for the three-byte text, whose odd last byte must add
    // nothing.
    const int32_t one = pic.width;
    text(std::string("A\0B", 3), 20, 0, 0, 1.0f, 1, 3);
    EXPECT_EQ(pic.width, one);
}

// Ink above the first line's room or below the last line's is cut at the
// picture's edges instead of being written outside it.
TEST_F(ttf_test, tall_glyph_and_margins_are_clipped)
{
    // Only the top row is counted, since ink there shows that the glyph reaches the edge where it
    // is cut.
    text(std::string("\xb2\x1e", 2), 20, 0, 0, 1.0f, 1, 2);    // U+1EB2 rises above the em
    EXPECT_GT(std::count_if(pic.pixels, pic.pixels + pic.width, [](uint8_t v) { return v; }), 0);
    text("gjpqy|", 30, 0, 40);
    EXPECT_EQ(pic.height, 1 + 60 + 80);
    EXPECT_GT(ink(), 0u);
}

TEST_F(ttf_test, reuse_keeps_a_fitting_buffer_and_accounting_stays_exact)
{
    text("x", 20);      // the font's bytes stay counted while it is cached
    gfx_picture_release(&pic);
    // At this point the font is cached and no picture is held, so differences from here on are the
    // picture's bytes alone.
    const int64_t before = alloc_mem_total;
    text("Hello", 20);
    const uint8_t *first = pic.pixels;
    const std::vector<uint8_t> drawn(pic.pixels, pic.pixels + pic.width * pic.height);
    // The old pixels are wiped so that the comparison below proves a fresh drawing in the same
    // buffer, not a leftover.
    std::fill(pic.pixels, pic.pixels + pic.width * pic.height, 0);
    text("Hello", 20, 0, 0, 1.0f, 0, -2, 1);
    EXPECT_EQ(pic.pixels, first);
    EXPECT_EQ(std::vector<uint8_t>(pic.pixels, pic.pixels + pic.width * pic.height), drawn);
    text("Hello, a longer text", 20, 0, 0, 1.0f, 0, -2, 1);     // does not fit: new pixels
    EXPECT_EQ(alloc_mem_total - before, gfx_picture_bytes(pic));
    text("Hi", 20);                                             // without reuse: old pixels released
    EXPECT_EQ(alloc_mem_total - before, gfx_picture_bytes(pic));
    gfx_picture_release(&pic);
    EXPECT_EQ(alloc_mem_total, before);
}

TEST_F(ttf_test, failures_leave_the_picture_alone)
{
    log_capture log;
    text("x", 20);
    // The next three calls must all keep this buffer: a font that doesn't exist, a path that
    // climbs out with "..", and a size of 0.
    const uint8_t *kept = pic.pixels;
    gfx_ttf_text("x", 0, -1, "fonts\\missing.ttf", 20, 1.0f, 1.0f, &pic, 0, 0, 0);
    EXPECT_TRUE(log.contains("!! freetype: can't load fonts\\missing.ttf font !!"));
    gfx_ttf_text("x", 0, -1, "..\\outside.ttf", 20, 1.0f, 1.0f, &pic, 0, 0, 0);
    EXPECT_TRUE(log.contains("!! freetype: can't load ..\\outside.ttf font !!"));
    gfx_ttf_text("x", 0, -1, "fonts\\dejavusans.ttf", 0, 1.0f, 1.0f, &pic, 0, 0, 0);
    EXPECT_EQ(pic.pixels, kept);
    // Absurd spacings neither crash nor ask for absurd pictures.
    gfx_ttf_text("x\nx", 0, -1, "fonts\\dejavusans.ttf", 20, NAN, 1e30f, &pic, 0, 0, 0);
    // A spacing of 1e30 is held to a million rows for the one newline, on top of the 41 rows that
    // size 20 takes.
    EXPECT_LE(pic.height, 1000000 + 41);
    // Negative spacings and margins can't push the width below the 4 of an empty text.
    gfx_ttf_text("xx", 0, -1, "fonts\\dejavusans.ttf", 20, -5.0f, -1.0f, &pic, -3, -3, 0);
    EXPECT_EQ(pic.width, 4);
    gfx_ttf_shutdown();
    gfx_ttf_text("x", 0, -1, "fonts\\dejavusans.ttf", 20, 1.0f, 1.0f, &pic, 0, 0, 0);
    EXPECT_TRUE(log.contains("!! freetype uninitialised !!"));
}

TEST_F(ttf_test, a_picture_too_large_is_refused_like_a_failed_allocation)
{
    log_capture log;
    text("x", 20);
    // Size 100 x 1e5 would be 10^7 rows a line, held to 10^6. Unlike the refusals above, this
    // failure comes after the old picture has been given up, so the pixels end up null.
    text("x" + std::string(20, '\n') + "x", 100, 0, 0, 1.0e5f);     // 20 line moves of 10^6 rows
    EXPECT_EQ(pic.pixels, nullptr);
    EXPECT_TRUE(log.contains_text("ALLOC_MEM ERROR [size:"));
    EXPECT_TRUE(log.contains_text("!! freetype: no memory for allocing image ("));
    EXPECT_EQ(alloc_mem_error, 1);
    // The flag stays set after a failure, so it is cleared here for the tests that follow.
    alloc_mem_error = 0;
}

TEST_F(ttf_test, a_33rd_font_is_refused)
{
    const auto bytes = dejavu("DejaVuSansMono-Oblique.ttf");
    // The files share the same bytes but have different names, and each name takes a place of its
    // own.
    for (int i = 0; i <= gfx_ttf_font_max; i++)
        run.write_data("fonts\\f" + std::to_string(i) + ".ttf", bytes);
    log_capture log;
    text("x", 10);     // the pack's font is the first of the 32
    // f0 to f30 fill the 31 places left beside the pack's font. The log must still be empty after
    // them, which shows that all 32 were accepted.
    for (int i = 0; i < gfx_ttf_font_max - 1; i++) {
        std::string name = "fonts\\f" + std::to_string(i) + ".ttf";
        gfx_ttf_text("x", 0, -1, name.c_str(), 10, 1.0f, 1.0f, &pic, 0, 0, 0);
    }
    EXPECT_TRUE(log.lines().empty());
    // The file exists on disk, so this refusal comes from the full table and not from a missing
    // font.
    gfx_ttf_text("x", 0, -1, "fonts\\f31.ttf", 10, 1.0f, 1.0f, &pic, 0, 0, 0);
    EXPECT_TRUE(log.contains("!! freetype: can't load fonts\\f31.ttf font !!"));
}

// Render threads may ask for text at once; they take turns.
TEST_F(ttf_test, two_threads_at_once)
{
    // Each thread draws into its own picture, while the font and FreeType are shared. Both end on
    // size 12 + 19 % 5 = 16, so the final sizes can be compared: one long line against two short
    // ones.
    picture a{}, b{};
    auto work = [](picture *p, const char *s) {
        for (int i = 0; i < 20; i++)
            gfx_ttf_text(s, 0, -1, "fonts\\dejavusans.ttf", 12 + i % 5, 1.0f, 1.0f, p, 1, 1, 0);
    };
    std::thread t1(work, &a, "first thread"), t2(work, &b, "second\nthread");
    t1.join();
    t2.join();
    EXPECT_GT(a.width, b.width);
    EXPECT_LT(a.height, b.height);
    // TearDown releases only pic, so these two are released here.
    gfx_picture_release(&a);
    gfx_picture_release(&b);
}

}    // namespace
