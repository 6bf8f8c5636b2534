// Tempo detection: an estimate of the live input's tempo in beats per
// minute (55 to 190) from three histories of 481-sample analysis blocks
// taken every 240 samples: the spectral flux of a low band (0 to 550 Hz),
// the flux of a narrow band near 9 kHz and the loudness. An estimate
// autocorrelates the histories, scores every beat period by the combined
// autocorrelation at the period and at 4, 8, 16 ... times it, favours
// tempi near 130 bpm and refines the best peak's period.
//
// Threads: the engine thread only (through audio_frame); no lock. A test
// may use detectors of its own on its own thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// A bank of windowed DFT bins covering one band.
struct bpm_band {
    int32_t window_len = 0;
    double sample_rate = 0;
    double low_hz = 0, high_hz = 0;
    uint8_t hann = 1;
    int32_t first_bin = 0;
    int32_t last_bin = 0;
    int32_t bin_count = 0;
    std::vector<std::vector<double>> sin_table;   // [bin][n]: w[n] sin(2 pi bin n / window_len)
    std::vector<std::vector<double>> cos_table;
};

struct bpm_detector {
    double min_bpm = 55.0;
    double max_bpm = 190.0;
    int32_t beats_per_bar = 4;
    float sample_rate = 44100.0f;
    int32_t window_len = 0;     // 481
    int32_t hop_len = 0;        // 240
    int32_t band1_low = 0, band1_high = 550;
    int32_t band2_low = 9000, band2_high = 9001;
    std::vector<double> low_flux;
    std::vector<double> high_flux;
    std::vector<double> rms_history;
    std::vector<double> tempo_candidates;   // the last estimate's peaks, best first
    bpm_band band1, band2;
    std::vector<double> window;
    std::vector<double> pending;
    int32_t pending_count = 0;
    std::vector<double> magnitudes;
    std::vector<double> prev_mag1;
    std::vector<double> prev_mag2;
};

// The histories never hold more blocks than this (about 45 s): a run that
// feeds without ever estimating keeps only the latest blocks.
inline constexpr size_t bpm_history_max = 8192;

// The engine's detector, made before main and released at exit.
extern std::unique_ptr<bpm_detector> bpm_detector_global;

std::unique_ptr<bpm_detector> bpm_detector_create();
void bpm_detector_init(bpm_detector &d);
void bpm_band_init(bpm_band &band, int32_t window_len, double sample_rate, double low_hz, double high_hz);

// Appends samples (any count; the audio step gives 1,024).
void bpm_feed(bpm_detector &d, std::span<const float> samples);
// Analyses what is pending, padded with zeros.
void bpm_flush(bpm_detector &d);
// Analyses the full window and appends to the three histories.
void bpm_analyse_block(bpm_detector &d);
// The tempo of the best peak, or 0 with too little history or no peak.
// Refills tempo_candidates.
double bpm_estimate(bpm_detector &d);
// Empties the three histories and the pending samples; the window and the
// previous magnitudes stay.
void bpm_clear_histories(bpm_detector &d);
