// The tempo detector.
//
// State: bpm_detector_global, made at static start-up and released at
// exit; only the engine thread uses it (see the header).
#include "show/audio_tempo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Estimates a tempo by reducing sound to a few numbers per hop and finding the period at which
// they repeat. bpm_feed gathers samples into half-overlapping windows, and bpm_analyse_block adds
// one value per window to each history. bpm_estimate then correlates the histories with
// themselves, scores the possible beat periods and refines the peaks. A caller feeds for a while,
// flushes, estimates and clears the histories before the next run.
std::unique_ptr<bpm_detector> bpm_detector_global = bpm_detector_create();

std::unique_ptr<bpm_detector> bpm_detector_create()
{
    auto d = std::make_unique<bpm_detector>();
    bpm_detector_init(*d);
    return d;
}

void bpm_band_init(bpm_band &band, int32_t window_len, double sample_rate, double low_hz, double high_hz)
{
    band.window_len = window_len;
    band.sample_rate = sample_rate;
    band.low_hz = low_hz;
    band.high_hz = high_hz;
    band.hann = 1;
    // The floor and ceil round the product, before the division.
    band.first_bin = (int32_t)(std::floor(low_hz * window_len) / sample_rate);
    // With a window of 481 at 44100 Hz, 550 Hz gives 264550 / 44100 = 5.99, so bin 5, and band 1
    // has the six bins 0 to 5. For band 2 both 9000 and 9001 Hz land on bin 98, which leaves a
    // single bin.
    band.last_bin = (int32_t)(std::ceil(high_hz * window_len) / sample_rate);
    band.bin_count = band.last_bin - band.first_bin + 1;
    band.sin_table.assign((size_t)band.bin_count, std::vector<double>((size_t)window_len));
    band.cos_table.assign((size_t)band.bin_count, std::vector<double>((size_t)window_len));
    const double two_pi = 2.0 * std::numbers::pi;
    for (int32_t k = 0; k < band.bin_count; k++)
        for (int32_t n = 0; n < window_len; n++) {
            // The window is multiplied into the tables once, so the analysis of a block needs only
            // plain products and sums.
            double w = band.hann ? 0.5 - 0.5 * std::cos(two_pi * n / window_len) : 1.0;
            double angle = two_pi * (band.first_bin + k) * n / window_len;
            band.sin_table[(size_t)k][(size_t)n] = w * std::sin(angle);
            band.cos_table[(size_t)k][(size_t)n] = w * std::cos(angle);
        }
}

void bpm_detector_init(bpm_detector &d)
{
    // Resets the settings to their defaults as well, so a caller's own tempo limits must be set
    // after this call.
    d = bpm_detector{};
    // Six periods of the low band's top frequency: 6 x 44100 / 550 = 481.09, cut to 481, which
    // makes the hop 240.
    d.window_len = (int32_t)(6.0f * d.sample_rate / (float)d.band1_high);
    d.hop_len = d.window_len / 2;
    bpm_band_init(d.band1, d.window_len, d.sample_rate, d.band1_low, d.band1_high);
    bpm_band_init(d.band2, d.window_len, d.sample_rate, d.band2_low, d.band2_high);
    d.prev_mag1.assign((size_t)d.band1.bin_count, 0.0);
    d.prev_mag2.assign((size_t)d.band2.bin_count, 0.0);
    d.window.assign((size_t)d.window_len, 0.0);
    d.pending.assign((size_t)d.hop_len, 0.0);
    // Both bands share this scratch buffer in turn, so it is sized for the larger one.
    d.magnitudes.assign((size_t)std::max(d.band1.bin_count, d.band2.bin_count), 0.0);
}

// Keeps a history within bpm_history_max by dropping its older half, so
// the cost stays amortised and the three histories stay the same length.
static void bpm_history_append(std::vector<double> &h, double value)
{
    // A history of 8,192 values shrinks to 4,096 before the append, so the limit is never passed.
    if (h.size() >= bpm_history_max)
        h.erase(h.begin(), h.begin() + (std::ptrdiff_t)(bpm_history_max / 2));
    h.push_back(value);
}

static double bpm_band_flux(const bpm_band &band, const std::vector<double> &window, std::vector<double> &mag,
                            std::vector<double> &prev)
{
    double flux = 0;
    for (int32_t k = 0; k < band.bin_count; k++) {
        const double *c = band.cos_table[(size_t)k].data();
        const double *s = band.sin_table[(size_t)k].data();
        double a = 0, b = 0;
        for (size_t n = 0; n < window.size(); n++) {
            a += window[n] * c[n];
            b += window[n] * s[n];
        }
        mag[(size_t)k] = std::sqrt(a * a + b * b);
        // Rises and falls count alike: a magnitude going from 3 to 5 or from 5 to 3 adds sqrt(25 -
        // 9) = 4.
        flux += std::sqrt(std::fabs(mag[(size_t)k] * mag[(size_t)k] - prev[(size_t)k] * prev[(size_t)k]));
    }
    // Copies bin_count values and not the whole buffer, which may be longer than this band's prev.
    std::copy_n(mag.begin(), band.bin_count, prev.begin());
    return flux;
}

void bpm_analyse_block(bpm_detector &d)
{
    double sum = 0;
    for (double v : d.window)
        sum += v * v;
    // The three appends belong together: the same index must mean the same block in all three
    // histories.
    bpm_history_append(d.rms_history, std::sqrt(sum / d.window_len));
    bpm_history_append(d.low_flux, bpm_band_flux(d.band1, d.window, d.magnitudes, d.prev_mag1));
    bpm_history_append(d.high_flux, bpm_band_flux(d.band2, d.window, d.magnitudes, d.prev_mag2));
}

void bpm_feed(bpm_detector &d, std::span<const float> samples)
{
    const size_t total = samples.size();
    const size_t tail = (size_t)(d.window_len - d.hop_len);
    size_t h = 0;
    while (h < total) {
        // Less than a full hop is only stored, so pending never holds a whole hop between calls.
        // From empty, 1,024 samples make four blocks of 240 and leave 64 pending.
        if ((size_t)d.pending_count + (total - h) < (size_t)d.hop_len) {
            for (; h < total; h++)
                d.pending[(size_t)d.pending_count++] = samples[h];
            return;
        }
        // Pending samples are older and go in first; with 64 of them, the new input supplies the
        // other 176.
        std::copy_n(d.pending.begin(), d.pending_count, d.window.begin() + (std::ptrdiff_t)tail);
        size_t take = (size_t)(d.hop_len - d.pending_count);
        for (size_t i = 0; i < take; i++)
            d.window[tail + (size_t)d.pending_count + i] = samples[h + i];
        h += take;
        d.pending_count = 0;
        bpm_analyse_block(d);
        // Moves the newest 241 samples to the front as the overlap for the next block. This has to
        // follow the analysis, which reads the whole window.
        std::copy(d.window.begin() + d.hop_len, d.window.end(), d.window.begin());
    }
}

void bpm_flush(bpm_detector &d)
{
    if (d.pending_count <= 0)
        return;
    const size_t tail = (size_t)(d.window_len - d.hop_len);
    std::copy_n(d.pending.begin(), d.pending_count, d.window.begin() + (std::ptrdiff_t)tail);
    // The tail still holds samples of the previous block, which would be counted twice without the
    // zeros.
    std::fill(d.window.begin() + (std::ptrdiff_t)(tail + (size_t)d.pending_count), d.window.end(), 0.0);
    d.pending_count = 0;
    bpm_analyse_block(d);
}

void bpm_clear_histories(bpm_detector &d)
{
    d.low_flux.clear();
    d.high_flux.clear();
    d.rms_history.clear();
    // Leftover samples go too, so the next run does not join sound from two separate stretches.
    d.pending_count = 0;
}

// Adds weight x the autocorrelation of `h`, normalised to its largest
// value, to s. An all-zero history (silence) adds nothing rather than 0/0.
static void bpm_add_autocorrelation(const std::vector<double> &h, double weight, std::vector<double> &r,
                                    std::vector<double> &s)
{
    const size_t n = h.size();
    const size_t l = s.size();
    double top = 0;
    for (size_t i = 0; i < l; i++) {
        double sum = 0;
        for (size_t j = 0; j + i < n; j++)
            sum += h[j + i] * h[j];
        // Dividing by the number of products keeps long lags comparable with short ones: for 1, 0,
        // 1, 0 the lags 0, 1 and 2 give 0.5, 0 and 0.5. The result must not be longer than the
        // history, or n - i would reach zero; bpm_estimate sees to that.
        r[i] = sum / (double)(n - i);
        top = std::max(top, r[i]);
    }
    for (size_t i = 0; i < l; i++)
        s[i] += weight * (top > 0 ? r[i] / top : r[i]);
}

// The windows of a candidate lag: m = 1, beats_per_bar, then doubling; a
// window runs from m x lag - m/4 up to m x lag + m/2 (the single element
// at lag for m = 1). The first window that does not end within s stops the
// walk, so nothing past the autocorrelation is read.
template <typename visit_fn>
static void bpm_lag_windows(const bpm_detector &d, int32_t lag, size_t l, visit_fn visit)
{
    for (int32_t m = 1;; m = m == 1 ? d.beats_per_bar : m * 2) {
        // For lag 80 and four beats per bar the windows are 80 alone, then 319 to 321, then 638 to
        // 643. The 64-bit product keeps large multiples from overflowing.
        int64_t from = m == 1 ? lag : (int64_t)m * lag - m / 4;
        int64_t to = m == 1 ? lag + 1 : (int64_t)m * lag + m / 2;
        if (to > (int64_t)l || from < 0)
            return;
        visit(m, (size_t)from, (size_t)to);
    }
}

static double bpm_score(const bpm_detector &d, const std::vector<double> &s, int32_t lag)
{
    double sum = 0;
    int32_t used = 0;
    bpm_lag_windows(d, lag, s.size(), [&](int32_t, size_t from, size_t to) {
        sum += *std::max_element(s.begin() + (std::ptrdiff_t)from, s.begin() + (std::ptrdiff_t)to);
        used++;
    });
    // The mean, not the sum, keeps short lags from winning merely because more of their windows
    // fit. A lag with no window that fits scores 0.
    return used ? sum / used : 0.0;
}

static double bpm_refine(const bpm_detector &d, const std::vector<double> &s, int32_t lag)
{
    double sum = 0;
    int32_t count = 0;
    bpm_lag_windows(d, lag, s.size(), [&](int32_t m, size_t from, size_t to) {
        double best = 0;
        size_t at = 0;
        for (size_t i = from; i < to; i++)
            if (s[i] > best) {
                best = s[i];
                at = i;
            }
        if (best > 0) {
            // A peak found at a multiple gives a fraction of a lag: 321 in the window of 4 x 80
            // means 80.25. Averaged with 80 from the first window this gives 80.125, or 137.6 bpm
            // instead of 137.8.
            sum += (double)at / m;
            count++;
        }
    });
    return count ? sum / count : (double)lag;
}

double bpm_estimate(bpm_detector &d)
{
    d.tempo_candidates.clear();
    // History values per second: 44100 / 240 = 183.75.
    const double fps = (double)(d.sample_rate / (float)d.hop_len);
    const size_t n = std::min({d.low_flux.size(), d.high_flux.size(), d.rms_history.size()});
    // Sixteen beats at the slowest tempo, 3,207 values at the defaults, halved until the histories
    // cover it. With 551 values it goes 3207, 1603, 801, 400.
    size_t l = (size_t)(60.0 / (d.min_bpm / (4.0 * d.beats_per_bar)) * fps + 0.5);
    while (l > n)
        l /= 2;
    // At the defaults the lags run from 58 (190 bpm) to 200 (55 bpm), so 143 candidates are
    // scored.
    const int32_t min_lag = (int32_t)(60.0 / d.max_bpm * fps + 0.5);
    const int32_t max_lag = (int32_t)(60.0 / d.min_bpm * fps + 0.5);
    // Too short for the slowest tempo's period: no estimate, and nothing
    // beyond the histories is read.
    if (l < (size_t)max_lag || l == 0)
        return 0.0;

    std::vector<double> r(l), s(l, 0.0);
    // The weights set how much each history counts, since each is scaled to its own largest value
    // first. The low band leads and loudness only nudges the result.
    bpm_add_autocorrelation(d.low_flux, 1.0, r, s);
    bpm_add_autocorrelation(d.high_flux, 0.5, r, s);
    bpm_add_autocorrelation(d.rms_history, 0.1, r, s);

    const int32_t k_count = max_lag - min_lag + 1;
    std::vector<double> score((size_t)k_count);
    for (int32_t i = 0; i < k_count; i++)
        score[(size_t)i] = bpm_score(d, s, min_lag + i);
    auto [low, high] = std::minmax_element(score.begin(), score.end());
    // The values are copied out because the loop below overwrites the elements that the iterators
    // point to. Equal scores, as silence gives, skip the scaling and its division by zero.
    double smallest = *low, largest = *high;
    if (largest > smallest)
        for (double &v : score)
            v = (v - smallest) / (largest - smallest);
    for (int32_t i = 0; i < k_count; i++) {
        double bpm = 60.0 * fps / (min_lag + i);
        double dist = std::fabs(130.0 - bpm);
        // The divisors differ so that both ends of the default range lose about the same: 75 / 100
        // and 60 / 80 are both 0.75, and 0.75^2.4 is about 0.5. Tempi further out are held at 0 by
        // the max below.
        double p = bpm < 130.0 ? std::pow(dist / 100.0, 2.4) : std::pow(dist / 80.0, 2.4);
        score[(size_t)i] *= std::max(0.0, 1.0 - p);
    }

    std::vector<int32_t> peaks;
    // The first and last lag lack a neighbour and cannot be peaks, nor can a flat top, as both
    // comparisons are strict.
    for (int32_t i = 1; i + 1 < k_count; i++)
        if (score[(size_t)i] > score[(size_t)i - 1] && score[(size_t)i] > score[(size_t)i + 1])
            peaks.push_back(i);
    if (peaks.empty())
        return 0.0;
    // Highest score first; of equal scores the longer lag (slower tempo).
    std::stable_sort(peaks.begin(), peaks.end(), [&](int32_t a, int32_t b) {
        if (score[(size_t)a] != score[(size_t)b])
            return score[(size_t)a] > score[(size_t)b];
        return a > b;
    });
    // Peaks are indices into score, so min_lag is added back to get the lag. Refining comes after
    // the ranking and does not change the order.
    for (int32_t i : peaks)
        d.tempo_candidates.push_back(60.0 * fps / bpm_refine(d, s, min_lag + i));
    return d.tempo_candidates.front();
}
