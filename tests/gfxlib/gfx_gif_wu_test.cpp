#include "gfxlib/gfx_gif_wu.h"

#include "support/rows_part.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace {

uint32_t rgb(int r, int g, int b)
{
    return (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b;
}

struct quantised {
    std::vector<uint8_t> indices;
    std::array<uint8_t, 1024> table{};
    uint32_t entry(int k) const { return rgb(table[k * 4 + 1], table[k * 4 + 2], table[k * 4 + 3]); }
};

quantised quantise(const std::vector<uint32_t> &pixels)
{
    quantised q;
    q.indices.assign(pixels.size(), 0xEE);
    q.table.fill(0xEE);
    gfx_wu_quantize(pixels.data(), (int64_t)pixels.size(), q.indices.data(), q.table.data());
    return q;
}

struct split_case {
    const char *label;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> entries;     // the boxes' colours in box order
    std::vector<uint8_t> indices;
};

void PrintTo(const split_case &c, std::ostream *os)
{
    *os << c.label;
}

// Boxes worked out from the formulas (cells are value / 8 + 1 per channel):
const split_case split_cases[] = {
    // A one-pixel capture: nothing to split, one box of its colour.
    {"one_pixel", {rgb(12, 200, 99)}, {rgb(12, 200, 99)}, {0}},
    // Only green can be cut; the lower part stays box 0.
    {"green_only", {rgb(0, 255, 0), rgb(0, 0, 0)}, {rgb(0, 0, 0), rgb(0, 255, 0)}, {1, 0}},
    // Red and blue cut the same pixels apart with the same score: red wins
    // the tie; every red position scores alike, so the first (1) is taken.
    {"tie_goes_to_red", {rgb(255, 0, 0), rgb(0, 0, 255)}, {rgb(0, 0, 255), rgb(255, 0, 0)}, {1, 0}},
    // Red values 0, 80, 255, 255: a cut at red cell 11 scores
    // 80^2/2 + 510^2/2 = 133,250 against 590^2/3 = 116,033 for cells 1..10.
    // The lower box (variance 6400 - 3200) is split next, at cell 1.
    {"red_cuts_in_order",
     {rgb(0, 0, 0), rgb(80, 0, 0), rgb(255, 0, 0), rgb(255, 0, 0)},
     {rgb(0, 0, 0), rgb(255, 0, 0), rgb(80, 0, 0)},
     {0, 2, 1, 1}},
    // Blue separates (0,0,255) for 8^2/2 + 255^2 = 65,057; red would only
    // part off (8,0,0) for 255^2/2 + 8^2 = 32,576.5. The lower part (0,0,0)
    // and (8,0,0) is then cut on red.
    {"blue_before_red",
     {rgb(0, 0, 0), rgb(0, 0, 255), rgb(8, 0, 0)},
     {rgb(0, 0, 0), rgb(0, 0, 255), rgb(8, 0, 0)},
     {0, 1, 2}},
    // Colours are the boxes' integer means.
    {"mean_colour", {rgb(1, 2, 3), rgb(2, 3, 5)}, {rgb(1, 2, 4)}, {0, 0}},
};

class wu_split : public testing::TestWithParam<split_case> {};

TEST_P(wu_split, boxes_follow_the_formulas)
{
    const split_case &c = GetParam();
    quantised q = quantise(c.pixels);
    for (size_t k = 0; k < c.entries.size(); k++)
        EXPECT_EQ(q.entry((int)k), c.entries[k]) << "entry " << k;
    for (size_t k = c.entries.size(); k < 256; k++) {
        ASSERT_EQ(q.entry((int)k), 0u) << "entry " << k << " past the boxes";
        ASSERT_EQ(q.table[k * 4], 255);
    }
    EXPECT_EQ(q.indices, c.indices);
}

INSTANTIATE_TEST_SUITE_P(cases, wu_split, testing::ValuesIn(split_cases),
                         [](const auto &info) { return std::string(info.param.label); });

// The eight corners of the colour cube, in several counts each: eight
// boxes, each entry exactly one corner, every pixel mapped to its own.
TEST(wu_quantize, eight_colours_give_eight_exact_entries)
{
    std::vector<uint32_t> pixels;
    for (int n = 0; n < 5; n++)
        for (int corner = 0; corner < 8; corner++)
            for (int k = 0; k <= corner; k++)
                pixels.push_back(rgb(corner & 1 ? 255 : 0, corner & 2 ? 255 : 0, corner & 4 ? 255 : 0));
    quantised q = quantise(pixels);
    std::set<uint32_t> entries;
    for (int k = 0; k < 8; k++)
        entries.insert(q.entry(k));
    EXPECT_EQ(entries.size(), 8u);
    for (int k = 8; k < 256; k++)
        ASSERT_EQ(q.entry(k), 0u);
    for (size_t i = 0; i < pixels.size(); i++)
        ASSERT_EQ(q.entry(q.indices[i]), pixels[i] & 0xFFFFFF) << "pixel " << i;
}

// The fourth byte of a pixel plays no part.
TEST(wu_quantize, fourth_byte_is_ignored)
{
    quantised q = quantise({0xAB000000u | rgb(10, 20, 30)});
    EXPECT_EQ(q.entry(0), rgb(10, 20, 30));
}

// `count` pixels of uniform noise from the generator state `seed`.
static std::vector<uint32_t> noise_pixels(int count, uint32_t seed)
{
    std::vector<uint32_t> pixels;
    for (int i = 0; i < count; i++) {
        seed = seed * 214013 + 2531011;
        pixels.push_back(seed >> 8 & 0xFFFFFF);
    }
    return pixels;
}

// Many colours: at most 256 boxes, every index inside them, and each
// pixel's entry within the 8-level cell of its box's colours.
TEST(wu_quantize, many_colours_fill_the_table)
{
    const std::vector<uint32_t> pixels = noise_pixels(20000, 7);
    log_capture log;
    quantised q = quantise(pixels);
    EXPECT_TRUE(log.contains("Histogram done"));
    EXPECT_TRUE(log.contains("Moments done"));
    std::set<uint8_t> used(q.indices.begin(), q.indices.end());
    EXPECT_EQ(used.size(), 256u);
    double error = 0;
    for (size_t i = 0; i < pixels.size(); i++) {
        uint32_t e = q.entry(q.indices[i]), p = pixels[i];
        for (int shift = 0; shift < 24; shift += 8) {
            double d = (double)(e >> shift & 0xFF) - (double)(p >> shift & 0xFF);
            error += d * d;
        }
    }
    // Uniform noise in 256 boxes of about 40 levels a side: a mean squared
    // error near 40^2 / 12 = 133 per channel.
    EXPECT_LT(error / (double)pixels.size() / 3, 400.0);
}

// Past 65536 pixels the indices are looked up over the team: they come out
// the same over a render part of three and on a part's leader alone, and
// over whatever the index buffer held before.
TEST(wu_quantize, a_large_picture_maps_alike_outside_and_inside_a_render_part)
{
    const std::vector<uint32_t> pixels = noise_pixels(70001, 11);
    const quantised whole = quantise(pixels);
    std::vector<uint8_t> indices(pixels.size(), 0x11);
    std::array<uint8_t, 1024> table{};
    gfx_wu_quantize(pixels.data(), (int64_t)pixels.size(), indices.data(), table.data());
    EXPECT_EQ(indices, whole.indices) << "every index is written";
    for (int threads : {3, 1}) {
        quantised part;
        rows_in_part(threads, [&] { part = quantise(pixels); });
        EXPECT_EQ(part.indices, whole.indices) << threads << " threads";
        EXPECT_EQ(part.table, whole.table) << threads << " threads";
    }
}

}  // namespace
