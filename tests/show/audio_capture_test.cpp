// Audio capture and the spectrum: the conversion, the packed FFT, the
// order in which finished buffers are taken, the tempo schedule, the open's
// failures and a capture fed from a file through SDL's disk driver.
#include "audio_fixture.h"

#include "tools/tempo_track.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;

// Every spectrum value except those at `keep` is (nearly) zero.
void expect_only(const std::vector<int> &keep)
{
    for (int i = 0; i < audio_block_samples; i++) {
        if (std::find(keep.begin(), keep.end(), i) != keep.end())
            continue;
        ASSERT_NEAR(audio_spectrum[i], 0.0f, 2e-3f) << "index " << i;
    }
}

}  // namespace

class audio_spectrum_case : public audio_test {};

TEST_F(audio_spectrum_case, a_constant_block_shows_in_element_0_only)
{
    for (int16_t v : {(int16_t)-32768, (int16_t)-1000, (int16_t)1, (int16_t)32767}) {
        push_constant(v);
        audio_frame_detect(0);
        EXPECT_FLOAT_EQ(audio_wave[0], v / 32768.0f);
        EXPECT_FLOAT_EQ(audio_wave[1023], v / 32768.0f);
        EXPECT_NEAR(audio_spectrum[0], std::fabs(1024.0 * v / 32768.0) / 256.0, 1e-4) << v;
        expect_only({0});
    }
}

TEST_F(audio_spectrum_case, minus_32768_is_exactly_minus_one)
{
    push_constant(-32768);
    audio_frame_detect(0);
    for (float v : audio_wave)
        ASSERT_EQ(v, -1.0f);
    EXPECT_FLOAT_EQ(audio_spectrum[0], 4.0f);
}

TEST_F(audio_spectrum_case, a_full_scale_tone_at_bin_k_shows_at_2k_minus_1_and_2k)
{
    // A phase of 0.6 rad puts the bin into both its real and imaginary part.
    for (int k : {1, 2, 43, 256, 510, 511}) {
        push_block([k](int n) { return (int16_t)std::lround(32767.0 * std::cos(two_pi * k * n / 1024 + 0.6)); });
        audio_frame_detect(0);
        // |X[k]| = 512 x amplitude, split by the phase.
        double full = 512.0 * 32767.0 / 32768.0 / 256.0;
        EXPECT_NEAR(audio_spectrum[2 * k - 1], full * std::cos(0.6), 2e-3) << k;
        EXPECT_NEAR(audio_spectrum[2 * k], full * std::sin(0.6), 2e-3) << k;
        expect_only({2 * k - 1, 2 * k});
    }
}

TEST_F(audio_spectrum_case, the_nyquist_bin_is_the_last_value)
{
    push_block([](int n) { return (int16_t)(n % 2 ? -16384 : 16384); });
    audio_frame_detect(0);
    EXPECT_FLOAT_EQ(audio_spectrum[1023], 1024.0f * 0.5f / 256.0f);
    expect_only({1023});
}

class audio_frame_case : public audio_test {};

TEST_F(audio_frame_case, no_finished_buffer_changes_nothing)
{
    push_constant(500);
    audio_frame_detect(1);
    float wave = audio_wave[0], spectrum = audio_spectrum[0];
    int32_t counter = audio_tempo_counter;
    audio_frame_detect(1);
    EXPECT_EQ(audio_wave[0], wave);
    EXPECT_EQ(audio_spectrum[0], spectrum);
    EXPECT_EQ(audio_tempo_counter, counter);
    EXPECT_EQ(audio_capture_blocks, 1u);
}

TEST_F(audio_frame_case, two_buffers_in_one_turn_go_in_index_order)
{
    for (int16_t v : {1000, 2000, 3000})   // buffers 0, 1, 2
        push_constant(v);
    audio_frame_detect(0);
    push_constant(4000);   // buffer 3
    push_constant(5000);   // buffer 0 again, captured later
    audio_frame_detect(0);
    EXPECT_EQ(audio_capture_blocks, 5u);
    // Buffer 0 first, then 3: the arrays hold the older block of buffer 3.
    EXPECT_FLOAT_EQ(audio_wave[0], 4000 / 32768.0f);
    EXPECT_NEAR(audio_spectrum[0], 1024.0 * 4000 / 32768.0 / 256.0, 1e-4);
}

TEST_F(audio_frame_case, a_full_set_of_buffers_drops_what_comes_next_when_live)
{
    for (int16_t v : {1, 2, 3, 4, 5})
        push_constant(v);
    EXPECT_EQ(plat_audio_in_dropped(), 1u);
    audio_frame_detect(0);
    EXPECT_FLOAT_EQ(audio_wave[0], 4 / 32768.0f);
}

// A file's reader has no clock: however long the engine thread stalls, the
// next block waits for it and nothing is dropped. The stall here stands
// for a busy machine's scheduler; it is longer than any time limit a wait
// could sensibly have.
TEST_F(audio_frame_case, a_paced_reader_waits_out_an_engine_stall_and_drops_nothing)
{
    plat_audio_in_set_pacing(plat_audio_in_paced);
    push_constant(1);
    std::atomic<bool> pushed{false};
    std::thread reader([&pushed] {
        push_constant(2);
        pushed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(pushed.load());
    audio_frame_detect(0);
    reader.join();
    audio_frame_detect(0);
    EXPECT_EQ(plat_audio_in_dropped(), 0u);
    EXPECT_EQ(audio_capture_blocks, 2u);
    EXPECT_FLOAT_EQ(audio_wave[0], 2 / 32768.0f);
}

TEST_F(audio_frame_case, the_first_estimate_comes_with_the_129th_buffer)
{
    engine_settings.log_verbose = 1;
    auto estimates = [this] {
        int n = 0;
        for (const std::string &line : log.lines())
            n += line.rfind("bpm: ", 0) == 0;
        return n;
    };
    for (int b = 1; b <= 129; b++) {
        push_constant((int16_t)(b % 7 * 100));
        audio_frame_detect(1);
        ASSERT_EQ(estimates(), b == 129 ? 1 : 0) << b;
    }
    EXPECT_EQ(audio_tempo_counter, 0);
    EXPECT_TRUE(bpm_detector_global->low_flux.empty());
}

TEST_F(audio_frame_case, detection_off_clears_the_histories_and_keeps_the_window)
{
    for (int b = 0; b < 3; b++) {
        push_block([b](int n) { return (int16_t)((n * 37 + b * 11) % 2000 - 1000); });
        audio_frame_detect(1);
    }
    bpm_detector &d = *bpm_detector_global;
    EXPECT_FALSE(d.rms_history.empty());
    std::vector<double> window = d.window;
    push_constant(0);
    audio_frame_detect(0);
    EXPECT_EQ(audio_tempo_counter, -1);
    EXPECT_TRUE(d.rms_history.empty() && d.low_flux.empty() && d.high_flux.empty());
    EXPECT_EQ(d.pending_count, 0);
    EXPECT_EQ(d.window, window);
    // On again: counting starts from -1, so the first estimate is one
    // buffer later than from a fresh start.
    push_constant(0);
    audio_frame_detect(1);
    EXPECT_EQ(audio_tempo_counter, 0);
}

class audio_open_case : public audio_test {};

TEST_F(audio_open_case, failures_are_logged_and_leave_the_arrays_zero)
{
    std::string saved = getenv("SDL_AUDIODRIVER") ? getenv("SDL_AUDIODRIVER") : "";
    struct row {
        const char *driver;
        int device;
        const char *text;
    };
    const row rows[] = {
        {"no-such-driver", -1, "No audio recorder device driver is present. "},
        {"dummy", 7, "Specified audio recorder device identifier is out of range. "},
        {nullptr, 0, nullptr},
    };
    for (const row *r = rows; r->driver; r++) {
        setenv("SDL_AUDIODRIVER", r->driver, 1);
        EXPECT_EQ(audio_capture_open_device(r->device), 0) << r->driver;
        EXPECT_TRUE(log.contains(r->text)) << r->driver;
        EXPECT_EQ(audio_capture_open_flag, 0);
    }
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    for (int i = 0; i < audio_block_samples; i++)
        ASSERT_TRUE(audio_wave[i] == 0 && audio_spectrum[i] == 0);
}

TEST_F(audio_open_case, the_dummy_driver_opens_and_hears_silence)
{
    ASSERT_EQ(audio_capture_open(), 1);
    EXPECT_TRUE(log.contains("> audio < capture init OK - mono 44KHz 16bit"));
    EXPECT_EQ(audio_capture_open_flag, 1);
    audio_frame_detect(1);
    for (int i = 0; i < audio_block_samples; i++)
        ASSERT_TRUE(audio_wave[i] == 0 && audio_spectrum[i] == 0);
}

TEST_F(audio_open_case, the_disk_driver_delivers_a_file_in_order_without_loss)
{
    // Block b holds the value 10 x b in every sample.
    const int blocks = 64;
    std::vector<int16_t> pcm;
    for (int b = 0; b < blocks; b++)
        pcm.insert(pcm.end(), audio_block_samples, (int16_t)(10 * b));
    temp_dir dir;
    std::string file = dir.file("known.raw");
    write_text(file, tempo_track_raw(pcm));
    std::vector<float> seen;
    uint64_t dropped =
        audio_capture_from_file(file, blocks, 1, [&seen] { seen.push_back(audio_wave[0] * 32768.0f); });
    EXPECT_EQ(dropped, 0u);
    ASSERT_GE(seen.size(), (size_t)blocks);
    for (int b = 0; b < blocks; b++)
        ASSERT_EQ(seen[(size_t)b], 10.0f * b) << b;
    EXPECT_EQ(audio_tempo_counter, blocks);
}
