// The master blur over several turns on small frames, each turn as
// mixer_do runs it: the blur step, the result read from mix_frame (what
// colorize maps), then the exchange of mix_frame and slot 43.
#include "master_fx_fixture.h"

#include "support/rows_part.h"

#include <cmath>
#include <cstdlib>

namespace {

class mixer_blur : public master_fx_fixture {
protected:
    mixer_blur() { size.set(8, 8); }

    // One turn over a mix of f(i); the frame colorize would read.
    std::vector<uint32_t> turn(int32_t strength, const char *mode, const std::function<uint32_t(size_t)> &f)
    {
        fill(mix_frame, f);
        exchanged = mixer_blur_step(strength, mode);
        std::vector<uint32_t> result = read(mix_frame);
        if (exchanged)
            std::swap(mix_frame, frame_pool[pool_master_blur]);
        return result;
    }

    bool exchanged = false;
};

uint32_t byte_of(uint32_t p, int c)
{
    return p >> (8 * c) & 255;
}

// a + floor((m - a) k / 256) per byte, all four.
uint32_t motion_rule(uint32_t a, uint32_t m, int32_t k)
{
    uint32_t out = 0;
    for (int c = 0; c < 4; c++) {
        const int32_t x = (int32_t)byte_of(a, c), d = (int32_t)byte_of(m, c) - x;
        out |= (uint32_t)(x + (int32_t)std::floor(d * k / 256.0)) << (8 * c);
    }
    return out;
}

uint32_t pixel_a(size_t i)
{
    return (uint32_t)(i * 0x03070B0D + 0x40302010);
}

uint32_t pixel_b(size_t i)
{
    return (uint32_t)(0xF0E0D0C0 - i * 0x01050309);
}

TEST_F(mixer_blur, motion_blends_each_turn_into_the_trail)
{
    struct motion_case {
        int32_t strength, k;
    } cases[] = {{1, 253}, {40, 175}, {126, 3}, {127, 0}};
    for (const motion_case &c : cases) {
        turn(0, "motion", pixel_a);
        // The first turn starts the trail from its own mix.
        std::vector<uint32_t> trail(pixels());
        for (size_t i = 0; i < pixels(); i++)
            trail[i] = pixel_a(i);
        EXPECT_EQ(turn(c.strength, "motion", pixel_a), trail) << c.strength;
        for (int n = 0; n < 3; n++) {
            std::vector<uint32_t> out = turn(c.strength, "motion", n % 2 ? pixel_a : pixel_b);
            for (size_t i = 0; i < pixels(); i++) {
                trail[i] = motion_rule(trail[i], n % 2 ? pixel_a(i) : pixel_b(i), c.k);
                ASSERT_EQ(out[i], trail[i]) << c.strength << " turn " << n << " pixel " << i;
            }
        }
    }
}

TEST_F(mixer_blur, strength_127_keeps_the_first_frame)
{
    turn(127, "motion", pixel_a);
    EXPECT_EQ(turn(127, "motion", pixel_b), turn(127, "motion", pixel_b));
    std::vector<uint32_t> first(pixels());
    for (size_t i = 0; i < pixels(); i++)
        first[i] = pixel_a(i);
    EXPECT_EQ(turn(127, "motion", pixel_b), first);
}

// The trail's brightness picks the coltab row s x (sum / 3) / 255 for both
// feedback modes; lumasatur adds and clamps, luma blends.
TEST_F(mixer_blur, lumasatur_and_luma_follow_the_trail_brightness)
{
    struct luma_case {
        const char *mode;
        uint32_t (*rule)(uint32_t a, uint32_t m, int k);
    } cases[] = {
        {"lumasatur",
         [](uint32_t a, uint32_t m, int k) { return std::min(255u, m + blend_row(k, a)); }},
        {"luma", [](uint32_t a, uint32_t m, int k) { return (blend_row(127 - k, m) + blend_row(k, a)) & 255; }},
    };
    for (const luma_case &c : cases)
        for (int32_t s : {1, 60, 127}) {
            turn(0, c.mode, pixel_a);
            std::vector<uint32_t> trail(pixels());
            for (int n = 0; n < 3; n++) {
                auto mix = n % 2 ? pixel_a : pixel_b;
                // The first turn starts the trail from its own mix.
                if (n == 0)
                    for (size_t i = 0; i < pixels(); i++)
                        trail[i] = mix(i);
                std::vector<uint32_t> out = turn(s, c.mode, mix);
                for (size_t i = 0; i < pixels(); i++) {
                    const uint32_t a = trail[i], m = mix(i);
                    const int k = s * (int)((byte_of(a, 0) + byte_of(a, 1) + byte_of(a, 2)) / 3) / 255;
                    uint32_t want = a & 0xFF000000u;
                    for (int b = 0; b < 3; b++)
                        want |= c.rule(byte_of(a, b), byte_of(m, b), k) << (8 * b);
                    trail[i] = want;
                    ASSERT_EQ(out[i], want) << c.mode << " " << s << " turn " << n << " pixel " << i;
                }
            }
        }
}

// The feedback modes over a few turns give the same trail over the team,
// over a render part of three and on a part's leader alone.
TEST_F(mixer_blur, feedback_modes_blur_alike_outside_and_inside_a_render_part)
{
    size.set(8, 7);
    for (const char *mode : {"lumasatur", "luma"}) {
        auto turns = [&](auto run) {
            std::vector<uint32_t> out;
            run([&] {
                turn(0, mode, pixel_a);
                for (int n = 0; n < 3; n++) {
                    std::vector<uint32_t> t = turn(90, mode, n % 2 ? pixel_a : pixel_b);
                    out.insert(out.end(), t.begin(), t.end());
                }
            });
            return out;
        };
        const std::vector<uint32_t> whole = turns([](auto f) { f(); });
        EXPECT_EQ(turns([](auto f) { rows_in_part(3, f); }), whole) << mode;
        EXPECT_EQ(turns([](auto f) { rows_in_part(1, f); }), whole) << mode;
    }
}

// Rows r of the mix all hold 10 r: the column means are easy to read.
uint32_t row_tens(size_t i)
{
    return grey((uint32_t)(i / 8 * 10));
}

TEST_F(mixer_blur, vertical_box_and_its_end_rows)
{
    struct vertical_case {
        int32_t strength;
        uint32_t rows[8];
    } cases[] = {
        // Every row its own mean; the last row copies the one above it.
        {1, {0, 10, 20, 30, 40, 50, 60, 60}},
        // Row 0 copies row 1; rows 7 and 6 are rewritten from rows 5 and 6.
        {2, {5, 5, 15, 25, 35, 45, 55, 45}},
    };
    for (const vertical_case &c : cases) {
        std::vector<uint32_t> out = turn(c.strength, "vertical", row_tens);
        for (size_t i = 0; i < pixels(); i++)
            ASSERT_EQ(out[i] & 0xFFFFFF, grey(c.rows[i / 8])) << c.strength << " pixel " << i;
    }
}

TEST_F(mixer_blur, horizontal_and_gausian_are_box_blurs_of_the_mix)
{
    // A flat frame stays flat under any box.
    for (const char *mode : {"horizontal", "vertical", "gausian"})
        for (int32_t s : {1, 3}) {
            std::vector<uint32_t> out = turn(s, mode, [](size_t) { return 0x00405060u; });
            for (uint32_t p : out)
                ASSERT_EQ(p & 0xFFFFFF, 0x405060u) << mode << " " << s;
        }
    // Alternating columns 0 and 100 under a box of 2 give 50 between them.
    std::vector<uint32_t> out = turn(2, "horizontal", [](size_t i) { return grey(i % 2 ? 100 : 0); });
    EXPECT_EQ(out[3] & 0xFFFFFF, grey(50));
}

// Strengths as tall as the frame are held to y_res - 1 rows: the sums stay
// in the columns (the sanitizers watch).
TEST_F(mixer_blur, strengths_beyond_the_frame_stay_inside_it)
{
    size.set(8, 4);
    for (const char *mode : {"vertical", "gausian", "horizontal"})
        for (int32_t s : {3, 4, 5, 127})
            EXPECT_TRUE(mixer_blur_step(s, mode)) << mode << " " << s;
}

TEST_F(mixer_blur, an_unknown_mode_blurs_nothing_but_still_exchanges)
{
    void *mix = mix_frame, *accumulation = frame_pool[pool_master_blur];
    std::vector<uint32_t> out = turn(5, "smudge", pixel_a);
    EXPECT_TRUE(exchanged);
    EXPECT_EQ(mix_frame, accumulation);
    EXPECT_EQ(frame_pool[pool_master_blur], mix);
    for (size_t i = 0; i < pixels(); i++)
        ASSERT_EQ(out[i], pixel_a(i));
}

TEST_F(mixer_blur, strength_0_bypasses_and_the_next_strength_restarts_the_trail)
{
    turn(5, "motion", pixel_a);
    turn(5, "motion", pixel_b);
    void *mix = mix_frame;
    turn(0, "motion", pixel_b);
    EXPECT_FALSE(exchanged);
    EXPECT_EQ(mix_frame, mix);
    // A fresh start: the trail is this turn's mix, not a blend with the old.
    std::vector<uint32_t> out = turn(5, "motion", pixel_a);
    for (size_t i = 0; i < pixels(); i++)
        ASSERT_EQ(out[i], pixel_a(i));
}

TEST_F(mixer_blur, the_hot_keys_are_the_bottom_letter_row)
{
    const char keys[] = "ZXCVBN";
    int n = 0;
    for (const mixer_blur_mode_row *row = mixer_blur_modes; row->apply; row++, n++) {
        EXPECT_EQ(row->key & 255, keys[n]) << row->name;
        EXPECT_EQ(row->key >> 8, n) << row->name;
    }
    EXPECT_EQ(n, 6);
}

// Without the accumulation frame (its allocation failed) the step runs
// nothing and exchanges nothing.
TEST_F(mixer_blur, a_missing_accumulation_frame_is_no_blur)
{
    void *accumulation = frame_pool[pool_master_blur];
    frame_pool[pool_master_blur] = nullptr;
    EXPECT_FALSE(mixer_blur_step(20, "motion"));
    frame_pool[pool_master_blur] = accumulation;
}

}  // namespace
