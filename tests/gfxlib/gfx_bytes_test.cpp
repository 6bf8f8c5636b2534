// The byte rules against their plain form at every instruction set, on
// runs shorter than one vector step, whole steps and steps with a tail.
#include "gfxlib/gfx_bytes.h"

#include "support/isa_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Two runs of 301 pseudo-random bytes.
void random_runs(std::vector<uint8_t> &a, std::vector<uint8_t> &b, uint32_t seed)
{
    a.resize(301);
    b.resize(301);
    for (size_t i = 0; i < a.size(); i++) {
        // Both bytes come from the upper half of the state, because the low bits of such a
        // generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        a[i] = (uint8_t)(seed >> 16);
        b[i] = (uint8_t)(seed >> 24);
    }
}

// Checks the blend into a separate run and in place over its first input, with the plain formula
// as the reference. Weight 0 keeps a and 256 gives exactly b, while 255 falls just short: from 0
// towards 255 it reaches 254.
TEST(gfx_bytes, blend_follows_the_byte_rule_at_every_length)
{
    isa_cap_guard guard;
    std::vector<uint8_t> a, b;
    random_runs(a, b, 99);
    for (int32_t isa : isa_cap_guard::levels())
        for (size_t n : {0, 1, 3, 63, 64, 65, 200, 301})
            // 65534 is a negative weight (-2) as picblur's trail makes it.
            for (uint16_t w : {0, 1, 127, 128, 255, 256, 65534}) {
                guard.cap(isa);
                // The 0xEE filling shows a write past n, since the runs are longer than most of
                // the lengths tried.
                std::vector<uint8_t> out(a.size(), 0xEE), in_place = a;
                gfx_blend_bytes(out.data(), a.data(), b.data(), n, w);
                gfx_blend_bytes(in_place.data(), in_place.data(), b.data(), n, w);
                for (size_t i = 0; i < a.size(); i++) {
                    // The difference is taken modulo 65536, and the upper byte of the 16-bit
                    // product is added modulo 256. For a = 200, b = 100 and w = 128 the product
                    // keeps 52736, its upper byte is 206, and 200 + 206 wraps to 150, halfway
                    // between the two.
                    const uint8_t want =
                        i < n ? (uint8_t)(a[i] + ((uint16_t)((uint16_t)(b[i] - a[i]) * w) >> 8)) : 0xEE;
                    ASSERT_EQ(out[i], want) << "isa " << isa << " n " << n << " w " << w << " byte " << i;
                    ASSERT_EQ(in_place[i], i < n ? want : a[i]) << "isa " << isa << " n " << n << " in place";
                }
            }
}

TEST(gfx_bytes, scaled_sum_follows_the_byte_rule_at_every_length)
{
    isa_cap_guard guard;
    std::vector<uint8_t> a, b;
    random_runs(a, b, 7);
    for (int32_t isa : isa_cap_guard::levels())
        for (size_t n : {0, 1, 15, 16, 17, 63, 64, 65, 301})
            for (uint16_t k : {0, 1, 42, 64, 127, 128}) {
                guard.cap(isa);
                // Into a third run, over a, over b, and from zeros.
                std::vector<uint8_t> out(a.size(), 0xEE), over_a = a, over_b = b, fresh(a.size(), 0xEE);
                gfx_add_scaled_bytes(out.data(), a.data(), b.data(), n, k);
                gfx_add_scaled_bytes(over_a.data(), over_a.data(), b.data(), n, k);
                gfx_add_scaled_bytes(over_b.data(), a.data(), over_b.data(), n, k);
                // A null first input stands for a run of zeros, so the result is the scaled b
                // alone.
                gfx_add_scaled_bytes(fresh.data(), nullptr, b.data(), n, k);
                for (size_t i = 0; i < a.size(); i++) {
                    // A factor of 128 is the whole byte. With k = 42, b = 200 adds 8400 >> 7 = 65;
                    // on a = 220 that makes 285, which is held at 255.
                    const uint32_t t = (uint32_t)b[i] * k >> 7;
                    const uint8_t want = (uint8_t)std::min<uint32_t>(255, a[i] + t);
                    ASSERT_EQ(out[i], i < n ? want : 0xEE) << "isa " << isa << " n " << n << " k " << k << " byte " << i;
                    ASSERT_EQ(over_a[i], i < n ? want : a[i]) << "over a";
                    ASSERT_EQ(over_b[i], i < n ? want : b[i]) << "over b";
                    // No cap is needed here, as k is at most 128 and the scaled byte can't pass
                    // 255.
                    ASSERT_EQ(fresh[i], i < n ? (uint8_t)t : 0xEE) << "fresh";
                }
            }
}

// The shader pass's folded sum and difference, either side scaled, in
// place over either input as the pass runs them.
TEST(gfx_bytes, folded_sum_and_difference_follow_the_byte_rules_at_every_length)
{
    isa_cap_guard guard;
    std::vector<uint8_t> a, b;
    random_runs(a, b, 23);
    // Both extremes of each side, so the sum reaches 510 and the
    // difference -255.
    a[5] = b[6] = 255;
    a[6] = b[5] = 0;
    for (bool dif : {false, true})
        for (int32_t isa : isa_cap_guard::levels())
            for (size_t n : {0, 1, 15, 16, 17, 63, 64, 65, 301})
                for (auto [ka, kb] : {std::pair<uint16_t, uint16_t>{128, 0}, {128, 1}, {128, 126}, {128, 128},
                                      {127, 128}, {64, 128}, {0, 128}, {37, 91}}) {
                    guard.cap(isa);
                    // Both functions take the same arguments, so one body serves the sum and the
                    // difference.
                    const auto run = dif ? gfx_dif_bytes : gfx_add_fold_bytes;
                    std::vector<uint8_t> out(a.size(), 0xEE), over_a = a, over_b = b;
                    // A separate output first, then the output over a and over b; in the last two
                    // a step has to read its input before writing over it.
                    run(out.data(), a.data(), b.data(), n, ka, kb);
                    run(over_a.data(), over_a.data(), b.data(), n, ka, kb);
                    run(over_b.data(), a.data(), over_b.data(), n, ka, kb);
                    for (size_t i = 0; i < a.size(); i++) {
                        // Each side is scaled and cut to a whole number before the two are
                        // combined, so the rounding of one doesn't depend on the other.
                        const int32_t s = (a[i] * ka) >> 7, t = (b[i] * kb) >> 7;
                        const int32_t r = dif ? s - t : s + t;
                        // Out-of-range results are folded back instead of capped. A sum of 256
                        // gives 255, 300 gives 211 and 510 gives 1. A negative difference becomes
                        // -r - 1, so -1 gives 0, -20 gives 19 and -255 gives 254, and the result
                        // still fits a byte.
                        const uint8_t want = (uint8_t)(dif ? (r >= 0 ? r : -r - 1) : (r <= 255 ? r : 511 - r));
                        ASSERT_EQ(out[i], i < n ? want : 0xEE)
                            << (dif ? "dif" : "add") << " isa " << isa << " n " << n << " ka " << ka << " kb " << kb
                            << " byte " << i;
                        ASSERT_EQ(over_a[i], i < n ? want : a[i]) << "over a";
                        ASSERT_EQ(over_b[i], i < n ? want : b[i]) << "over b";
                    }
                }
}

} // namespace
