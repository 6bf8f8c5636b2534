// The weighted blend of mapalfa and mapalfarot at every instruction level
// the processor has: each wider loop against the blend rule written out,
// and so against the portable loop's bytes.
#include "mixer/faders/fader_modes.h"

#include "support/isa_levels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// The blend rule per byte: the difference wraps in 16 bits, the product
// keeps its low 16 bits, is shifted without sign and added as a byte.
uint32_t blend_rule(uint32_t l, uint32_t r, uint8_t a)
{
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const uint16_t lb = l >> s & 255, rb = r >> s & 255;
        const uint16_t d = (uint16_t)(rb - lb), t = (uint16_t)(d * a);
        out |= (uint32_t)(uint8_t)(lb + (t >> 8)) << s;
    }
    return out;
}

// Bytes drawn mostly from the edges (0, 1, 127, 128, 254, 255), the rest
// at random, so each pair of extremes meets at every weight.
uint8_t edgy_byte(std::mt19937 &rng)
{
    static const uint8_t edges[] = {0, 1, 127, 128, 254, 255};
    const uint32_t x = rng();
    return x % 3 ? edges[(x >> 8) % 6] : (uint8_t)(x >> 16);
}

TEST(fader_map_blend, every_level_gives_the_rule_on_odd_spans_and_edge_bytes)
{
    std::mt19937 rng(60);
    const int64_t pixels = 300;
    std::vector<uint32_t> right(pixels), original(pixels);
    std::vector<uint8_t> map(pixels), weight(256);
    for (int64_t p = 0; p < pixels; p++) {
        for (int s = 0; s < 32; s += 8) {
            original[p] |= (uint32_t)edgy_byte(rng) << s;
            right[p] |= (uint32_t)edgy_byte(rng) << s;
        }
        map[p] = (uint8_t)rng();
    }
    map[0] = 0;
    map[1] = 255;
    map[2] = 128;
    map[3] = 127;
    for (int m = 0; m < 256; m++)
        weight[m] = edgy_byte(rng);
    // Spans that start off a vector's boundary and end short of, on and
    // just past one (the AVX-512 loop takes 64 pixels a step, unmasked, and
    // masks the last, 16 at a time; AVX2 takes 8, the portable loop 4).
    const int64_t spans[][2] = {{0, 0},  {0, 1},   {0, 3},    {1, 8},   {3, 18},  {0, 16},
                                {5, 21}, {7, 40},  {16, 79},  {0, 64},  {2, 67},  {0, 300}};
    isa_cap_guard guard;
    for (int32_t isa : isa_cap_guard::levels()) {
        guard.cap(isa);
        for (const auto &span : spans) {
            std::vector<uint32_t> left = original;
            fader_map_blend_span(left.data(), right.data(), map.data(), weight.data(), span[0], span[1]);
            for (int64_t p = 0; p < pixels; p++) {
                const bool inside = p >= span[0] && p < span[1];
                const uint32_t want = inside ? blend_rule(original[p], right[p], weight[map[p]]) : original[p];
                ASSERT_EQ(left[p], want) << "isa " << isa << " span " << span[0] << ".." << span[1] << " pixel " << p;
            }
        }
    }
}

} // namespace
