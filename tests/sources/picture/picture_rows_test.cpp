// The picture sources' row loops on a frame large enough to split: on one
// thread, over the whole team, inside a render part, and in two parts at
// once, each gives the same bytes.
#include "support/rows_part.h"

#include "core/core_state.h"
#include "gfxlib/gfx_picture.h"
#include "sources/picture/aviplay.h"
#include "sources/picture/picture_source_cut.h"
#include "sources/picture/shifter.h"
#include "support/frame_size.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// The result depends on n and seed alone. The seeds 1, 2 and 3 used below shift the wrapped sum by
// different amounts, so those inputs differ at every index.
std::vector<uint32_t> pattern(size_t n, uint32_t seed)
{
    std::vector<uint32_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = (uint32_t)(i * 2654435761u + seed * 40503u) ^ 0x5A5A5A5Au;
    return v;
}

struct rows_case {
    const char *name;
    // Fills `out` from fixed inputs through the kernel.
    std::function<void(std::vector<uint32_t> &out)> run;
};

TEST(picture_rows, kernels_give_the_same_bytes_on_one_thread_the_team_and_render_parts)
{
    frame_size_guard size(320, 240);
    const size_t n = (size_t)x_res * y_res;
    const std::vector<uint32_t> from = pattern(n, 1), old = pattern(n, 2);
    picture pic{};
    gfx_picture_alloc32(&pic, 211, 157);
    const std::vector<uint32_t> texels = pattern((size_t)pic.width * pic.height, 3);
    memcpy(pic.pixels, texels.data(), texels.size() * 4);

    const rows_case cases[] = {
        {"shifter fire", [&](std::vector<uint32_t> &out) { shifter_fire(out.data(), from.data()); }},
        {"aviplay cross-fade",
         [&](std::vector<uint32_t> &out) {
             // `out` is an input of the blend too, so each run starts it from `from`. The count is
             // 76,800 - 77 = 76,723, which is 239 rows of 320 and 243 more, not a whole number of
             // rows.
             out = from;
             aviplay_xfd_blend(out.data(), old.data(), (int64_t)n - 77, 181);
         }},
        {"bilinear cut",
         [&](std::vector<uint32_t> &out) {
             // The target starts at row 3, column 5 and stays inside the buffer: 5 + 300 = 305
             // columns, 3 + 230 = 233 rows.
             picture_source_bilinear(out.data() + 3 * x_res + 5, 300, 230, x_res, pic, 7, 4, 190, 140, true);
         }},
    };
    for (const rows_case &c : cases) {
        // One fill for every buffer, so pixels a kernel leaves alone compare equal as well.
        auto fresh = [&] { return std::vector<uint32_t>(n, 0x01020304u); };
        std::vector<uint32_t> alone = fresh(), team = fresh(), part = fresh(), first = fresh(), second = fresh();
        rows_in_part(1, [&] { c.run(alone); });
        c.run(team);
        rows_in_part(3, [&] { c.run(part); });
        // Each part writes a buffer of its own, picked by s.
        rows_parts_of(2, 3, [&](int s) { c.run(s == 0 ? first : second); });
        // A kernel that wrote nothing would pass the four equalities below on the bare fill.
        EXPECT_NE(alone, fresh()) << c.name;
        EXPECT_EQ(team, alone) << c.name;
        EXPECT_EQ(part, alone) << c.name;
        EXPECT_EQ(first, alone) << c.name;
        EXPECT_EQ(second, alone) << c.name;
    }
    gfx_picture_release(&pic);
}

}  // namespace
