// Time distortion turn by turn on small frames: the output frame of turn n
// holds frame n when the step runs, and the map comes from two fader maps
// the test paints.
#include "master_fx_fixture.h"

#include "mixer/fader_maps.h"
#include "support/isa_levels.h"
#include "support/rows_part.h"

#include <array>
#include <cmath>

namespace {

class time_distort_test : public master_fx_fixture {
protected:
    void SetUp() override
    {
        master_fx_fixture::SetUp();
        saved_count = mixer_fader_map_count;
        for (int k = 0; k < 2; k++)
            saved_maps[k] = fader_maps[k].map;
        mixer_fader_map_count = 2;
        paint_map(0, 0);
        paint_map(1, 0);
        // A framemap turn forgets the fader map the step built last; a turn
        // switched off empties the ring.
        mixer_state.time_distort_type = 3;
        mixer_state.time_distort = 1;
        time_distort_step();
        mixer_state.time_distort_type = 0;
        time_distort_step();
    }

    void TearDown() override
    {
        for (int k = 0; k < 2; k++)
            fader_maps[k].map = saved_maps[k];
        mixer_fader_map_count = saved_count;
        master_fx_fixture::TearDown();
    }

    // Fader map k as one byte everywhere, at the frame size.
    void paint_map(int k, uint8_t v)
    {
        bytes[k].assign(pixels(), v);
        fader_maps[k].map = picture{gfx_kind_8bit, x_res, y_res, bytes[k].data(), nullptr, nullptr, 0};
    }

    void set(int32_t type, int32_t level, int32_t map = 0)
    {
        mixer_state.time_distort_type = type;
        mixer_state.time_distort = level;
        mixer_state.time_distort_map = map;
    }

    // Frame n: every byte (the fourth too) n x 13 + the pixel index.
    static uint32_t frame_pixel(int n, size_t i) { return (uint32_t)((n * 13 + i) & 255) * 0x01010101u; }

    // Turn n: frame n in out_frame, the step, the output.
    std::vector<uint32_t> turn(int n)
    {
        fill(out_frame, [n](size_t i) { return frame_pixel(n, i); });
        time_distort_step();
        return read(out_frame);
    }

    // The output of a turn that shows frame `shown` everywhere.
    void expect_frame(const std::vector<uint32_t> &out, int shown, const char *what)
    {
        for (size_t i = 0; i < pixels(); i++)
            ASSERT_EQ(out[i], frame_pixel(shown, i)) << what << ": pixel " << i;
    }

    int32_t saved_count = 0;
    picture saved_maps[2]{};
    std::array<std::vector<uint8_t>, 2> bytes;
};

TEST_F(time_distort_test, a_map_of_0_runs_one_frame_late)
{
    set(1, 100);
    expect_frame(turn(1), 1, "the first turn fills the ring");
    for (int n = 2; n < 22; n++)
        expect_frame(turn(n), n - 1, "one late");
}

TEST_F(time_distort_test, fast_with_0x10_shows_the_frame_of_age_2)
{
    paint_map(0, 0x80);
    set(2, 16);     // 0x80 x 32 >> 8 = 0x10
    for (int n = 1; n < 22; n++)
        expect_frame(turn(n), std::max(1, n - 2), "age 2");
}

TEST_F(time_distort_test, map_byte_253_blends_13_16_of_the_way_to_the_current_frame)
{
    paint_map(0, 255);
    set(1, 127);    // 255 x 254 >> 8 = 253: oldest frame, f = 13
    for (int n = 1; n < 40; n++) {
        std::vector<uint32_t> out = turn(n);
        for (size_t i = 0; i < pixels(); i++) {
            uint32_t want = 0;
            for (int c = 0; c < 32; c += 8) {
                const int32_t a = (int32_t)(frame_pixel(std::max(1, n - 16), i) >> c & 255);
                const int32_t b = (int32_t)(frame_pixel(n, i) >> c & 255);
                want |= (uint32_t)(a + (int32_t)std::floor((b - a) * 208 / 256.0)) << c;
            }
            ASSERT_EQ(out[i], want) << "turn " << n << " pixel " << i;
        }
    }
}

// Level 128 scales the map by 1: every byte picks its own two ages
// (E[j] of age j + 1, E[16] the current frame) and its own sixteenth, at
// every instruction set (the rows are eight pixels, one vector step).
TEST_F(time_distort_test, every_map_byte_blends_its_two_ages)
{
    for (size_t i = 0; i < pixels(); i++)
        bytes[0][i] = (uint8_t)(i * 8 + i % 8);    // every age, sixteenths 0..15
    isa_cap_guard guard;
    for (int32_t isa : isa_cap_guard::levels()) {
        guard.cap(isa);
        // A turn switched off empties the ring.
        set(0, 0);
        time_distort_step();
        set(1, 128);
        for (int n = 1; n < 30; n++) {
            std::vector<uint32_t> out = turn(n);
            for (size_t i = 0; i < pixels(); i++) {
                const int j = bytes[0][i] >> 4, f = bytes[0][i] & 15;
                const int older = std::max(1, n - 1 - j), newer = j == 15 ? n : std::max(1, n - 2 - j);
                uint32_t want = 0;
                for (int c = 0; c < 32; c += 8) {
                    const int32_t a = (int32_t)(frame_pixel(older, i) >> c & 255);
                    const int32_t b = (int32_t)(frame_pixel(newer, i) >> c & 255);
                    want |= (uint32_t)(a + (int32_t)std::floor((b - a) * 16 * f / 256.0)) << c;
                }
                ASSERT_EQ(out[i], want) << "isa " << isa << " turn " << n << " pixel " << i;
            }
        }
    }
}

// The scaled map is kept while the level and the map number stay: new
// pixels in the fader map show only after either changes.
TEST_F(time_distort_test, the_map_is_rebuilt_when_the_level_or_the_map_changes)
{
    paint_map(0, 0x80);
    paint_map(1, 0xFF);
    set(2, 16);
    int n = 1;
    for (; n < 5; n++)
        turn(n);
    expect_frame(turn(n), n - 2, "built for level 16, map 0");
    paint_map(0, 0);
    n++;
    expect_frame(turn(n), n - 2, "same level and map: kept");
    set(2, 17);
    n++;
    expect_frame(turn(n), n - 1, "level 17: rebuilt from the black map");
    set(2, 17, 1);  // 255 x 34 >> 8 = 33: age 3
    n++;
    expect_frame(turn(n), n - 3, "map 1: rebuilt");
    paint_map(1, 0);
    n++;
    expect_frame(turn(n), n - 3, "same level and map: kept");
}

TEST_F(time_distort_test, switching_off_and_on_again_refills_the_ring)
{
    set(1, 100);
    for (int n = 1; n < 5; n++)
        turn(n);
    set(0, 100);
    expect_frame(turn(5), 5, "off: the frame untouched");
    set(1, 100);
    expect_frame(turn(6), 6, "on again: the ring holds only the new frame");
    expect_frame(turn(7), 6, "one late again");
}

TEST_F(time_distort_test, level_0_records_without_showing)
{
    set(1, 0);
    for (int n = 1; n < 4; n++)
        expect_frame(turn(n), n, "level 0");
    set(1, 100);
    expect_frame(turn(4), 3, "the ring kept recording");
}

TEST_F(time_distort_test, framemap_of_a_black_frame_shows_the_previous_frame)
{
    set(3, 127);
    fill(out_frame, [](size_t) { return 0xFFFFFFFFu; });
    time_distort_step();
    fill(out_frame, [](size_t) { return 0u; });
    time_distort_step();
    for (uint32_t p : read(out_frame))
        EXPECT_EQ(p, 0xFFFFFFFFu);
}

// Nothing to read from leaves the frame as it was: a map number with no
// picture behind it, or a ring whose allocation failed.
TEST_F(time_distort_test, without_a_map_or_a_ring_the_frame_stays)
{
    set(1, 100);
    turn(1);
    mixer_fader_map_count = 0;
    expect_frame(turn(2), 2, "no fader map loaded");
    mixer_fader_map_count = 2;
    set(1, 100, 5);
    expect_frame(turn(3), 3, "a number beyond the maps");
    set(1, 100);
    void *ring = frame_pool[pool_time_distort];
    frame_pool[pool_time_distort] = nullptr;
    expect_frame(turn(4), 4, "no ring");
    frame_pool[pool_time_distort] = ring;
}

// The copper source's way in: the same ring, the same index.
TEST_F(time_distort_test, a_second_user_advances_the_same_ring)
{
    set(1, 100);
    turn(1);
    const int32_t index = time_distort_index;
    std::vector<uint32_t> other(pixels(), 0x01020304u);
    ASSERT_TRUE(time_distort_store(other.data(), false));
    time_distort(100, other.data());
    time_distort_advance();
    EXPECT_EQ(time_distort_index, (index + 1) % 17);
    expect_frame(other, 1, "the copper frame one late");
    for (uint32_t p : turn(2))
        EXPECT_EQ(p, 0x01020304u);
}

// Every type over a ring's worth of turns shows the same frames over the
// team, over a render part of three and on a part's leader alone.
TEST_F(time_distort_test, every_type_shows_alike_outside_and_inside_a_render_part)
{
    for (size_t i = 0; i < pixels(); i++)
        bytes[0][i] = (uint8_t)(i * 37 + 5);
    for (int32_t type : {1, 2, 3}) {
        auto turns = [&](auto run) {
            std::vector<uint32_t> out;
            run([&] {
                set(0, 0);
                time_distort_step();
                set(type, 90);
                for (int n = 1; n < 20; n++) {
                    std::vector<uint32_t> t = turn(n);
                    out.insert(out.end(), t.begin(), t.end());
                }
            });
            return out;
        };
        const std::vector<uint32_t> whole = turns([](auto f) { f(); });
        EXPECT_EQ(turns([](auto f) { rows_in_part(3, f); }), whole) << "type " << type;
        EXPECT_EQ(turns([](auto f) { rows_in_part(1, f); }), whole) << "type " << type;
    }
}

// Pixel counts that are no multiple of four: the last run takes the rest.
TEST_F(time_distort_test, the_last_run_takes_the_remainder)
{
    size.set(6, 3);
    paint_map(0, 0);
    set(1, 100);
    turn(1);
    expect_frame(turn(2), 1, "6 x 3");
}

}  // namespace
