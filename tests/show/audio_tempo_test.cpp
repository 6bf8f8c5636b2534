// The tempo detector: its blocks and histories, the estimate's edge cases,
// silence and noise, and the tempo table over generated drum tracks fed
// through the file capture.
#include "audio_fixture.h"

#include "tools/tempo_track.h"

#include <cmath>
#include <cstdio>

class bpm_detector_case : public ::testing::Test {
protected:
    bpm_detector d;
    void SetUp() override { bpm_detector_init(d); }
    // n blocks of histories: low_flux from `low`, the others zero.
    void histories(size_t n, const std::function<double(size_t)> &low)
    {
        bpm_clear_histories(d);
        for (size_t i = 0; i < n; i++) {
            d.low_flux.push_back(low(i));
            d.high_flux.push_back(0);
            d.rms_history.push_back(0);
        }
    }
};

TEST_F(bpm_detector_case, constants_and_bands)
{
    EXPECT_EQ(d.window_len, 481);
    EXPECT_EQ(d.hop_len, 240);
    EXPECT_EQ(d.band1.first_bin, 0);
    EXPECT_EQ(d.band1.bin_count, 6);
    EXPECT_EQ(d.band2.first_bin, 98);
    EXPECT_EQ(d.band2.bin_count, 1);
    EXPECT_EQ(d.magnitudes.size(), 6u);
}

TEST_F(bpm_detector_case, a_buffer_yields_four_or_five_blocks)
{
    std::vector<float> buffer(1024, 0.25f);
    std::vector<size_t> sizes;
    for (int b = 0; b < 15; b++) {
        bpm_feed(d, buffer);
        sizes.push_back(d.rms_history.size());
    }
    // 15 x 1,024 samples make 64 hops of 240 exactly.
    EXPECT_EQ(sizes.back(), 64u);
    EXPECT_EQ(d.pending_count, 0);
    for (size_t b = 1; b < sizes.size(); b++)
        EXPECT_TRUE(sizes[b] - sizes[b - 1] == 4 || sizes[b] - sizes[b - 1] == 5);
    // A full window of 0.25 with the analysis's own window length.
    EXPECT_NEAR(d.rms_history.back(), 0.25, 1e-12);
    std::vector<float> part(100, 0.5f);
    bpm_feed(d, part);
    EXPECT_EQ(d.pending_count, 100);
    bpm_flush(d);
    EXPECT_EQ(d.pending_count, 0);
    EXPECT_EQ(d.rms_history.size(), 65u);
    EXPECT_EQ(d.window[241 + 99], 0.5);
    EXPECT_EQ(d.window[241 + 100], 0.0);
}

TEST_F(bpm_detector_case, estimates_of_the_edge_cases)
{
    struct row {
        const char *what;
        size_t blocks;
        std::function<double(size_t)> low;
        double expected;
    };
    const row rows[] = {
        {"too short for the slowest tempo", 199, [](size_t i) { return i % 120 == 0 ? 1.0 : 0.0; }, 0.0},
        {"a flat autocorrelation", 550, [](size_t) { return 0.0; }, 0.0},
        {"a pulse every 120th block", 550, [](size_t i) { return i % 120 == 0 ? 1.0 : 0.0; }, 91.875},
        {nullptr, 0, nullptr, 0},
    };
    for (const row *r = rows; r->what; r++) {
        histories(r->blocks, r->low);
        EXPECT_DOUBLE_EQ(bpm_estimate(d), r->expected) << r->what;
    }
    EXPECT_FALSE(d.tempo_candidates.empty());
    EXPECT_DOUBLE_EQ(d.tempo_candidates.front(), 91.875);
}

TEST_F(bpm_detector_case, histories_just_long_enough_are_read_within_bounds)
{
    // 200 to 399 blocks: the autocorrelation is exactly as long as the
    // slowest period, so the slowest candidates have no window that fits.
    for (size_t n : {200u, 257u, 399u, 400u}) {
        histories(n, [](size_t i) { return i % 90 == 0 ? 1.0 : 0.1; });
        double bpm = bpm_estimate(d);
        EXPECT_TRUE(bpm == 0 || (bpm > 50 && bpm < 200)) << n << " " << bpm;
    }
}

TEST_F(bpm_detector_case, histories_stay_bounded_without_an_estimate)
{
    std::vector<float> buffer(1024);
    for (size_t i = 0; i < buffer.size(); i++)
        buffer[i] = (float)((i * 7919) % 200) / 100.0f - 1.0f;
    for (int b = 0; b < 2100; b++)
        bpm_feed(d, buffer);
    EXPECT_LE(d.low_flux.size(), bpm_history_max);
    EXPECT_EQ(d.low_flux.size(), d.high_flux.size());
    EXPECT_EQ(d.low_flux.size(), d.rms_history.size());
    EXPECT_GT(d.low_flux.size(), bpm_history_max / 2);
}

// Silence and white noise through the frame step: nothing is NaN and every
// estimate is 0 or a tempo in range.
class audio_tempo_signal : public audio_test {};

TEST_F(audio_tempo_signal, silence_and_white_noise_give_no_nan)
{
    struct row {
        const char *what;
        int16_t amplitude;
    };
    const row rows[] = {{"silence", 0}, {"white noise", 12000}, {nullptr, 0}};
    for (const row *r = rows; r->what; r++) {
        audio_reset();
        uint32_t state = 1;
        int16_t amplitude = r->amplitude;
        std::vector<double> estimates;
        for (int b = 0; b < 129 * 4; b++) {
            push_block([&state, amplitude](int) {
                state = state * 1664525u + 1013904223u;
                return (int16_t)((int32_t)(state >> 16) % (amplitude + 1) * ((state >> 8) & 1 ? 1 : -1));
            });
            audio_frame_detect(1);
            if (audio_tempo_counter == 0)
                estimates.push_back(audio_tempo_estimate);
            ASSERT_FALSE(std::isnan(audio_tempo_estimate)) << r->what;
        }
        ASSERT_EQ(estimates.size(), 4u) << r->what;
        const bpm_detector &d = *bpm_detector_global;
        for (double v : estimates)
            EXPECT_TRUE(v == 0 || (v >= 55 && v <= 190)) << r->what << " " << v;
        for (double v : d.tempo_candidates)
            EXPECT_FALSE(std::isnan(v)) << r->what;
        for (double v : d.prev_mag1)
            EXPECT_FALSE(std::isnan(v)) << r->what;
        for (float v : audio_spectrum)
            ASSERT_FALSE(std::isnan(v)) << r->what;
    }
}

// The tempo table: 30 s of each generated track through SDL's disk
// driver, processed as fast as the engine takes it. The estimate of a
// track is the median of its estimates after the first (the first sees
// the track's start only).
class audio_tempo_table : public audio_test {};

TEST_F(audio_tempo_table, generated_tracks_are_estimated_within_one_bpm)
{
    temp_dir dir;
    const uint64_t blocks = 30 * tempo_track_rate / audio_block_samples;
    printf("%-16s %6s %8s %8s %8s  %s\n", "track", "truth", "stated", "median", "last", "estimates");
    for (const tempo_track_row *row = tempo_track_rows; row->name; row++) {
        audio_reset();
        std::string file = dir.file(std::string(row->name) + ".raw");
        write_text(file, tempo_track_raw(tempo_track_make(row->bpm, row->swing, 30.0)));
        std::vector<double> estimates;
        uint64_t dropped = audio_capture_from_file(file, blocks, 1, [&estimates] {
            if (audio_tempo_counter == 0)
                estimates.push_back(audio_tempo_estimate);
        });
        ASSERT_GE(estimates.size(), 3u) << row->name;
        std::vector<double> later(estimates.begin() + 1, estimates.end());
        std::sort(later.begin(), later.end());
        double median = later[later.size() / 2];
        std::string all;
        for (double e : estimates)
            all += std::to_string(e).substr(0, 6) + " ";
        printf("%-16s %6.1f %8.2f %8.2f %8.2f  %s\n", row->name, row->bpm, row->expected, median, estimates.back(),
               all.c_str());
        EXPECT_TRUE(tempo_track_match(median, row->expected)) << row->name << " " << median;
        EXPECT_EQ(dropped, 0u) << row->name;
    }
}
