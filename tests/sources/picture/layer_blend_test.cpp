// The ten layer blends: the stated edge cases on tiny frames, every mode at
// several levels against a plain per-pixel loop of the formulas on frames
// of odd width and of heights that are not a multiple of four, and team
// sizes that never change the frame.
#include "layer_fixture.h"

#include "sources/picture/layer_blend.h"
#include "support/frame_size.h"
#include "support/isa_levels.h"
#include "support/thread_ids.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace {

int mix(int a, int b, int w)
{
    return a + (int)std::floor((double)(b - a) * w / 256.0);
}

int byte_of(uint32_t px, int i)
{
    return (int)(px >> (8 * i) & 255);
}

int colour_sum(uint32_t px)
{
    return byte_of(px, 0) + byte_of(px, 1) + byte_of(px, 2);
}

uint32_t per_byte(uint32_t f, uint32_t p, int bytes, int (*op)(int, int, int), int level)
{
    uint32_t out = f;
    for (int i = 0; i < bytes; i++) {
        const uint32_t v = (uint32_t)op(byte_of(f, i), byte_of(p, i), level) & 255;
        out = (out & ~(255u << (8 * i))) | v << (8 * i);
    }
    return out;
}

// The formulas, one pixel at a time, straight from their statement.
struct reference {
    const coltab_guard &table;
    int32_t w, h;

    void run(int mode, int level, std::vector<uint32_t> &f, std::vector<uint32_t> &p, bool &swapped) const
    {
        swapped = false;
        if (mode == 7) {
            offset(level, f, p);
            swapped = true;
            return;
        }
        for (size_t i = 0; i < f.size(); i++)
            f[i] = pixel(mode, level, f[i], p[i]);
    }

    uint32_t pixel(int mode, int L, uint32_t f, uint32_t p) const
    {
        const int s = colour_sum(p), e = 6 * L + s - 768;
        switch (mode) {
        case 0: return per_byte(f, p, 4, [](int a, int b, int l) { return mix(a, b, l); }, L);
        case 1: {
            const int w = e < 0 ? 0 : e < 768 ? ((e / 3) * 255) >> 8 : 255;
            return per_byte(f, p, 4, [](int a, int b, int k) { return mix(a, b, k); }, w);
        }
        case 2: {
            const int r = e < 0 ? 0 : e < 768 ? ((e / 3) * 127) >> 8 : 127;
            uint32_t out = f & 0xFF000000u;
            for (int i = 0; i < 3; i++)
                out |= (uint32_t)table.at(127 - r, byte_of(f, i)) << (8 * i);
            return out;
        }
        case 3:
            return per_byte(f, p, 4, [](int a, int b, int l) {
                const int m = (a * b) >> 8;
                return l < 128 ? mix(a, m, 2 * l) : mix(m, b, 2 * l - 256);
            }, L);
        case 4:
            return per_byte(f, p, 4, [](int a, int b, int l) {
                const int v = l < 127 ? a + ((b * l) >> 7) : b + ((a * (255 - l)) >> 7);
                return v <= 255 ? v : 511 - v;
            }, L);
        case 5:
            return per_byte(f, p, 4, [](int a, int b, int l) {
                return std::min(255, l < 128 ? a + ((b * l) >> 7) : b + ((a * (255 - l)) >> 7));
            }, L);
        case 6:
            return per_byte(f, p, 4, [](int a, int b, int l) {
                const int v = l < 127 ? a - ((b * l) >> 7) : ((a * (255 - l)) >> 7) - b;
                return v >= 0 ? v : -1 - v;
            }, L);
        case 8: return s > 765 - 3 * L ? p : f;
        case 9: return s < 3 * L ? p : f;
        default: return f;
        }
    }

    void offset(int L, const std::vector<uint32_t> &f, std::vector<uint32_t> &p) const
    {
        const int k = L < 128 ? L : 255 - L;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const uint32_t m = p[(size_t)y * w + x];
                const int dx = ((byte_of(m, 0) + byte_of(m, 1)) * k) >> 9;
                const int dy = ((byte_of(m, 1) + byte_of(m, 2)) * k) >> 9;
                p[(size_t)y * w + x] = f[(size_t)std::min(y + dy, h - 1) * w + std::min(x + dx, w - 1)];
            }
        if (L >= 128)
            for (size_t i = 0; i < p.size(); i++)
                p[i] = per_byte(p[i], f[i], 4, [](int a, int b, int l) { return mix(a, b, l); }, 2 * L - 256);
    }
};

class layer_blend_test : public ::testing::Test {
protected:
    void TearDown() override { layer_blend_threads = 0; }

    // Blends copies of f and p; answers the frame that shows (F, or P after
    // the exchange of offset) and the other one.
    std::pair<std::vector<uint32_t>, std::vector<uint32_t>> blend(int mode, int level, std::vector<uint32_t> f,
                                                                  std::vector<uint32_t> p)
    {
        void *first = f.data(), *second = p.data();
        layer_blend(mode, level, &first, &second);
        const bool swapped = first != f.data();
        return swapped ? std::pair{p, f} : std::pair{f, p};
    }

    coltab_guard table;
};

}  // namespace

TEST_F(layer_blend_test, edge_cases_of_the_modes_on_one_pixel)
{
    frame_size_guard size(1, 1);
    struct {
        int mode, level;
        uint32_t f, p, expected;
    } cases[] = {
        {0, 128, 0x00000000, 0xFFFFFFFF, 0x7F7F7F7F},   // floor of a half toward the first input
        {0, 128, 0xFFFFFFFF, 0x00000000, 0x7F7F7F7F},   // 255 + floor(-32640 / 256)
        {4, 127, 0x00C8C8C8, 0x00C8C8C8, 0x006F6F6F},   // 400 folded back to 111
        {6, 127, 0x000A0A0A, 0x00646464, 0x00595959},   // -90 folded up to 89
        {8, 1, 0x00112233, 0x00FFFFFD, 0x00FFFFFD},     // sum 763 passes at level 1
        {8, 1, 0x00112233, 0x00FFFFFC, 0x00112233},     // sum 762 does not
        {9, 254, 0x00112233, 0x00FFFFFB, 0x00FFFFFB},   // sum 761 passes at 254
        {9, 254, 0x00112233, 0x00FFFFFC, 0x00112233},   // sum 762 does not
        {1, 128, 0x00123456, 0x00000000, 0x00123456},   // dark key: weight 0
        {1, 128, 0x00000000, 0x00FFFFFF, 0x00FDFDFD},   // brightest key: weight 254
        {2, 254, 0x80C8C8C8, 0x00FFFFFF, 0x80000000},   // brightest P shades to row 0
        {2, 1, 0x80C8C8C8, 0x00000000, 0x80C8C8C8},     // dark P leaves F
        {5, 64, 0x00F0F0F0, 0x00FFFFFF, 0x00FFFFFF},    // saturates at white
        {0, 0, 0x00000000, 0x00FFFFFF, 0x00000000},     // level 0: nothing
        {0, 255, 0x00000000, 0x00FFFFFF, 0x00000000},   // level 255: nothing
        {10, 128, 0x00000000, 0x00FFFFFF, 0x00000000},  // no such mode
    };
    for (const auto &c : cases) {
        auto [shown, other] = blend(c.mode, c.level, {c.f}, {c.p});
        EXPECT_EQ(shown[0], c.expected) << "mode " << c.mode << " level " << c.level;
    }
}

TEST_F(layer_blend_test, offset_displaces_right_and_down_within_the_frame)
{
    frame_size_guard size(7, 6);
    const auto f = random_pixels(42, 3);
    // P white: the largest displacement, held to the last column and row.
    auto [at127, rest127] = blend(7, 127, f, std::vector<uint32_t>(42, 0xFFFFFFFF));
    auto [at128, rest128] = blend(7, 128, f, std::vector<uint32_t>(42, 0xFFFFFFFF));
    EXPECT_EQ(at127, std::vector<uint32_t>(42, f[41]));
    EXPECT_EQ(at127, at128);        // k 127 both times, cross-faded at weight 0
    EXPECT_EQ(rest127, f);          // the spare frame holds the undisplaced F
}

TEST_F(layer_blend_test, every_mode_matches_the_per_pixel_formulas)
{
    isa_cap_guard guard;
    for (auto [w, h] : {std::pair{7, 6}, std::pair{16, 10}, std::pair{300, 9}}) {
        for (int32_t isa : isa_cap_guard::levels()) {
            guard.cap(isa);
            frame_size_guard size(w, h);
            const size_t n = (size_t)w * h;
            for (int mode = 0; mode < 10; mode++)
                for (int level : {1, 2, 63, 126, 127, 128, 129, 200, 253, 254}) {
                    auto f = random_pixels(n, (uint32_t)(mode * 1000 + level));
                    auto p = random_pixels(n, (uint32_t)(mode * 1000 + level + 7));
                    // Dark and bright keys too, so the cut and key modes see both sides.
                    for (size_t i = 0; i < n; i += 3)
                        p[i] = i % 2 ? p[i] | 0xF0F0F0 : p[i] & 0xFF0F0F0F;
                    auto [shown, other] = blend(mode, level, f, p);
                    bool swapped;
                    reference r{table, w, h};
                    r.run(mode, level, f, p, swapped);
                    EXPECT_EQ(shown, swapped ? p : f) << w << "x" << h << " mode " << mode << " level " << level
                                                      << " isa " << isa;
                    EXPECT_EQ(other, swapped ? f : p) << w << "x" << h << " mode " << mode << " level " << level
                                                      << " isa " << isa;
                }
        }
    }
}

TEST_F(layer_blend_test, team_size_never_changes_the_frame)
{
    for (auto [w, h] : {std::pair{7, 6}, std::pair{16, 10}, std::pair{33, 13}}) {
        frame_size_guard size(w, h);
        const size_t n = (size_t)w * h;
        const auto f = random_pixels(n, 11), p = random_pixels(n, 12);
        for (int mode = 0; mode < 10; mode++)
            for (int level : {5, 127, 250}) {
                layer_blend_threads = 1;
                const auto one = blend(mode, level, f, p);
                for (int threads : {2, 4}) {
                    layer_blend_threads = threads;
                    EXPECT_EQ(blend(mode, level, f, p), one) << "mode " << mode << " threads " << threads;
                }
            }
    }
}

// A frame large enough for a team blends over the caller's whole team: a
// smaller one would make the OpenMP runtime end the pool's other threads
// and start them again at the next full-team loop, every turn.
TEST_F(layer_blend_test, a_large_frame_keeps_the_callers_team_and_its_threads)
{
    frame_size_guard size(256, 256);
    EXPECT_EQ(layer_blend_team(), omp_get_max_threads());
    const size_t n = (size_t)256 * 256;
    std::vector<uint32_t> f = random_pixels(n, 21), p = random_pixels(n, 22);
    void *first = f.data(), *second = p.data();
    std::atomic<int> rows{0};
    auto full_team_loop = [&rows] {
#pragma omp parallel for schedule(static)
        for (int k = 0; k < 64; k++)
            rows++;
    };
    // The first of each kind of loop starts its threads (the row loops'
    // pool starts its workers in its first loop); after that none may end
    // or start.
    layer_blend(3, 100, &first, &second);
    full_team_loop();
    const std::set<long> before = thread_ids_now();
    for (int turn = 0; turn < 10; turn++) {
        layer_blend(3, 100, &first, &second);
        full_team_loop();
    }
    EXPECT_EQ(thread_ids_now(), before);
    EXPECT_EQ(rows, 11 * 64);
}
