// The geometric drawing and the vector recorder.
#include "channel_fixture.h"

#include "core/crand.h"
#include "sources/picture/aviplay.h"
#include "support/test_fixtures.h"

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

// Each test fills `src`, the frame the drawing takes its colours from, calls the drawing and then
// checks `dst`, the frame it draws on. `draw` doesn't clear `dst`, so a test that compares frames
// has to refill it between calls. The last two tests call `aviplay_draw_geometric` directly, to
// reach arguments that `draw` keeps fixed.
class aviplay_geometric : public channel_fixture {
protected:
    void SetUp() override
    {
        // The size is set before the base set-up runs, and the two buffers are allocated after it,
        // from `x_res` and `y_res`.
        width = 64;
        height = 48;
        channel_fixture::SetUp();
        src.assign((size_t)x_res * y_res, 0);
        dst.assign((size_t)x_res * y_res, 0);
    }
    // The aviplay paint's settings with a few changed.
    void draw(int32_t shader, int32_t alfa, int32_t fill, int32_t col_min = 0, int32_t seed_mode = 0,
              int32_t steps = 96, aviplay_recorder rec = nullptr)
    {
        aviplay_draw_geometric(dst.data(), 0, src.data(), steps, 16, shader, alfa, fill, 8, 16, 0, 360, 360, 10, 0,
                               0, col_min, 1, 291, seed_mode, rec);
    }
    std::vector<uint32_t> src, dst;
};

TEST_F(aviplay_geometric, col_min_255_on_a_dark_frame_draws_nothing)
{
    // Each channel is 0x40 (64), far below the `col_min` of 255. `dst` stays zero from the set-up
    // and isn't cleared between shaders, so pixels drawn by one would fail the later ones too.
    std::fill(src.begin(), src.end(), 0x00404040u);
    for (int shader = 0; shader < 5; shader++) {
        draw(shader, 255, 1, 255);
        EXPECT_EQ(dst, std::vector<uint32_t>(dst.size(), 0)) << shader;
    }
}

TEST_F(aviplay_geometric, seed_mode_2_repeats)
{
    pattern(src.data());
    // Keeps the top four bits of each channel and drops the fourth byte: 0x12345678 becomes
    // 0x00305070.
    for (uint32_t &p : src)
        p &= 0x00F0F0F0u;
    csrand(5);
    draw(4, 255, 1, 0, 2);
    std::vector<uint32_t> first = dst;
    // Without this, two empty frames would pass as a repeat.
    EXPECT_NE(first, std::vector<uint32_t>(dst.size(), 0));
    std::fill(dst.begin(), dst.end(), 0);
    // A different seed from the first run: the frames can match only if mode 2 doesn't depend on
    // the caller's seed.
    csrand(77);
    draw(4, 255, 1, 0, 2);
    EXPECT_EQ(dst, first);
}

// A flat source: every search finds its point at the first distance, so
// the rectangle's opacity is alfa.
TEST_F(aviplay_geometric, filled_rectangles_by_opacity)
{
    std::fill(src.begin(), src.end(), 0x00C08040u);
    const struct {
        int32_t alfa;
        bool flat;      // the colour itself, else the frame unchanged
    } rows[] = {{255, true}, {254, true}, {1, false}, {0, false}, {-1, false}};
    // The row with alfa -1 ends the loop and isn't drawn.
    for (int i = 0; rows[i].alfa >= 0; i++) {
        std::fill(dst.begin(), dst.end(), 0x00102030u);
        draw(2, rows[i].alfa, 1, 0, 1, 8);
        bool any_colour = false, any_other = false;
        // Sorts pixels into source colour, untouched background and anything else, ignoring the
        // fourth byte. A true mix at 254 would give red (192 x 254 + 16) / 255 = 191, not 192, and
        // count as other.
        for (uint32_t p : dst) {
            if ((p & 0xFFFFFF) == 0xC08040)
                any_colour = true;
            else if ((p & 0xFFFFFF) != 0x102030)
                any_other = true;
        }
        EXPECT_EQ(any_colour, rows[i].flat) << rows[i].alfa;
        EXPECT_FALSE(any_other) << rows[i].alfa;
    }
}

TEST_F(aviplay_geometric, extreme_arguments_end)
{
    // A flat source: every search succeeds at once, so each call walks as
    // far as its bounds let it.
    std::fill(src.begin(), src.end(), 0x00808080u);
    const int32_t big = INT32_MAX, small = INT32_MIN;
    // The columns aren't in call order: alfa, `r[6]`, is passed ahead of the distances and angles.
    const int32_t rows[][8] = {
        // walk_steps, angle_start, angle_start_rand, arc_length, pixel_start_dist, pixel_dist, alfa, line_wid
        {0, 0, 0, 360, 8, 16, 255, 1},
        {16, big, 360, 360, 8, 16, 255, 1},
        {16, small, -5, big, small, big, big, big},
        {big, 1000000, 1, 360, 0, big, small, 0},
    };
    for (const auto &r : rows)
        for (int shader : {0, 1, 2, 3, 4})
            aviplay_draw_geometric(dst.data(), 0, src.data(), 4, r[0], shader, r[6], 1, r[4], r[5], r[1], r[2], r[3],
                                   10, 0, 0, 0, r[7], 291, 1, nullptr);
    // Returning from all 20 calls is the whole test; no pixels are compared.
    SUCCEED();
}

TEST_F(aviplay_geometric, vector_records_whole_under_four_threads)
{
    run_dir_fixture run;
    std::fill(src.begin(), src.end(), 0x00C08040u);
    std::atomic<int> go{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; k++)
        threads.emplace_back([&, k] {
            // Each thread draws on its own frame; they share only the read-only `src` and the
            // recorder.
            std::vector<uint32_t> mine(src.size(), 0);
            csrand((uint32_t)k + 1);
            // Holds the threads until all four are created, so that their recording overlaps.
            while (!go.load()) {
            }
            for (int f = 0; f < 5; f++) {
                aviplay_draw_geometric(mine.data(), k, src.data(), 6, 4, 4, 255, 1, 8, 16, 0, 360, 360, 10, 0, 0, 0,
                                       1, 0, 0, aviplay_vector_record);
                aviplay_vector_frame_mark();
            }
        });
    go = 1;
    for (auto &t : threads)
        t.join();
    // Closed only after the joins, when no thread can still be recording.
    aviplay_vector_close();
    std::vector<uint8_t> file = read_file((run.path() / "dat" / "dolmet.vcv").string());
    ASSERT_FALSE(file.empty());
    // Parse: frame marks (7 x 0xFF), poly-line starts (0xFF 0xFF + 8) and
    // continuations (2 bytes); the file must split into whole records.
    size_t i = 0;
    int marks = 0, starts = 0;
    while (i < file.size()) {
        // Frame marks are tested first, because their seven 0xFF bytes also match the two that
        // open a poly-line.
        if (i + 7 <= file.size() && std::all_of(file.begin() + i, file.begin() + i + 7, [](uint8_t b) { return b == 0xFF; })) {
            marks++;
            i += 7;
        } else if (file[i] == 0xFF && i + 1 < file.size() && file[i + 1] == 0xFF) {
            ASSERT_LE(i + 10, file.size());
            // 0xC0 is the red of the flat source and the 255 at offset 9 equals the alfa passed;
            // bytes mixed in from another thread would shift these offsets.
            EXPECT_EQ(file[i + 6], 0xC0);
            EXPECT_EQ(file[i + 9], 255);
            starts++;
            i += 10;
        } else {
            ASSERT_LE(i + 2, file.size());
            i += 2;
        }
    }
    // Four threads times five frames. The number of poly-lines depends on the drawing, so it need
    // only be above zero.
    EXPECT_EQ(marks, 20);
    EXPECT_GT(starts, 0);

    // The next file takes the next free name.
    aviplay_draw_geometric(dst.data(), 0, src.data(), 2, 2, 1, 255, 1, 8, 16, 0, 360, 360, 10, 0, 0, 0, 1, 0, 1,
                           aviplay_vector_record);
    aviplay_vector_close();
    EXPECT_TRUE(std::filesystem::exists(run.path() / "dat" / "aviplay001.vec") ||
                std::filesystem::exists(run.path() / "dat" / "aviplay.vec"));
}

} // namespace
