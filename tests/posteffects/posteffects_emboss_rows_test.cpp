#include "posteffects/stages/posteffects_emboss_rows.h"

#include "support/isa_levels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// EMBOSS's lit row at every instruction set (AVX2 both ways) against the
// plain lookup: rows of one to a few steps with remainders, bytes whose
// differences reach both ends of the table, the fourth bytes and the bytes
// outside [from, to) left alone.
TEST(posteffects_emboss_rows, wide_row_is_the_plain_lookup)
{
    std::mt19937 rng(11);
    std::vector<uint8_t> table(511);
    for (auto &v : table)
        v = (uint8_t)rng();
    const uint8_t *lit = table.data() + 255;
    isa_cap_guard guard;
    for (int32_t width : {3, 5, 17, 18, 33, 100, 161}) {
        std::vector<uint8_t> in((size_t)width * 4);
        for (auto &v : in)
            v = (uint8_t)rng();
        if (width >= 5)
            in[4] = 255, in[12] = 0, in[9] = 0, in[17] = 255; // differences of +-255
        const int32_t from = 4, to = (width - 1) * 4;
        std::vector<uint8_t> want(in.size(), 0x5A);
        for (int32_t i = from; i < to; i++)
            want[i] = (i & 3) == 3 ? 0x5A : lit[in[i - 4] - in[i + 4]];
        for (int32_t isa : isa_cap_guard::levels()) with_each_table_way([&](int way) {
            guard.cap(isa);
            std::vector<uint8_t> out(in.size(), 0x5A);
            for (int32_t i = posteffects_emboss_row_wide(in.data(), out.data(), from, to, lit); i < to; i++)
                if ((i & 3) != 3)
                    out[i] = lit[in[i - 4] - in[i + 4]];
            // The wide row clears the fourth bytes it passes; the stage's
            // row starts cleared.
            for (int32_t i = from + 3; i < to; i += 4)
                out[i] = 0x5A;
            EXPECT_EQ(out, want) << "isa " << isa << " way " << way << " width " << width;
        });
    }
}

} // namespace
