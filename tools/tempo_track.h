// Drum tracks of known tempo for checking the tempo detector: a kick on
// every beat and a snare on beats 2 and 4, optionally with a swung hi-hat
// (the off-beat eighth pushed to two thirds of the beat). Mono, signed
// 16-bit at 44,100 Hz, the same samples on every build. Shared by the
// generator morphotrack-tempogen, the tests and the benchmarks.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline constexpr int32_t tempo_track_rate = 44100;

struct tempo_track_row {
    const char *name;   // file name without extension
    double bpm;         // the tempo the track is made at
    bool swing;         // with the swung hi-hat
    double expected;    // the tempo an estimate should give: bpm, or the octave named here
};

// The tracks the tempo table is made of. 174 bpm is fast drum and bass:
// its half, 87, is the octave a listener taps as readily, and the one the
// detector gives (its preference near 130 bpm weighs 87 above 174).
inline const tempo_track_row tempo_track_rows[] = {
    {"tempo_072", 72.0, false, 72.0},
    {"tempo_094", 94.0, false, 94.0},
    {"tempo_120", 120.0, false, 120.0},
    {"tempo_140", 140.0, false, 140.0},
    {"tempo_174", 174.0, false, 87.0},
    {"tempo_120_swing", 120.0, true, 120.0},
    {nullptr, 0, false, 0},
};

// An estimate is right within 1 bpm of the tempo the row expects.
inline bool tempo_track_match(double estimate, double expected)
{
    return std::fabs(estimate - expected) <= 1.0;
}

namespace tempo_track_detail {

inline constexpr double two_pi = 6.283185307179586;

struct noise {
    uint32_t state = 0x9E3779B9u;
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float)(state & 0xFFFF) / 32768.0f - 1.0f;
    }
};

inline void add(std::vector<float> &t, size_t at, float v)
{
    if (at < t.size())
        t[at] += v;
}

inline void kick(std::vector<float> &t, size_t start)
{
    double phase = 0;
    for (int i = 0; i < tempo_track_rate / 4; i++) {
        double s = (double)i / tempo_track_rate;
        phase += two_pi * (45.0 + 90.0 * std::exp(-s * 30.0)) / tempo_track_rate;
        add(t, start + (size_t)i, (float)(std::sin(phase) * std::exp(-s * 10.0) * 0.9));
    }
}

inline void snare(std::vector<float> &t, size_t start, noise &n)
{
    for (int i = 0; i < tempo_track_rate / 6; i++) {
        double s = (double)i / tempo_track_rate;
        double v = (n.next() * 0.5 + std::sin(two_pi * 190.0 * s) * 0.3) * std::exp(-s * 24.0);
        add(t, start + (size_t)i, (float)(v * 0.8));
    }
}

inline void hihat(std::vector<float> &t, size_t start, noise &n, float level)
{
    float last = 0;
    for (int i = 0; i < tempo_track_rate / 25; i++) {
        double s = (double)i / tempo_track_rate;
        float x = n.next();
        add(t, start + (size_t)i, (float)((x - last) * std::exp(-s * 90.0) * level));
        last = x;
    }
}

}  // namespace tempo_track_detail

inline std::vector<int16_t> tempo_track_make(double bpm, bool swing, double seconds)
{
    using namespace tempo_track_detail;
    size_t total = (size_t)(seconds * tempo_track_rate);
    std::vector<float> t(total, 0.0f);
    noise n;
    double beat_frames = 60.0 / bpm * tempo_track_rate;
    auto at = [&](double beats) { return (size_t)std::lround(beats * beat_frames); };
    for (int beat = 0; (double)at(beat) < (double)total; beat++) {
        kick(t, at(beat));
        if (beat % 2 == 1)
            snare(t, at(beat), n);
        if (swing) {
            hihat(t, at(beat), n, 0.25f);
            hihat(t, at(beat + 2.0 / 3.0), n, 0.18f);
        }
    }
    std::vector<int16_t> out(total);
    for (size_t i = 0; i < total; i++)
        out[i] = (int16_t)std::lround(std::clamp(t[i] * 0.7f, -1.0f, 1.0f) * 32767.0f);
    return out;
}

// The samples as raw little-endian bytes (what SDL's disk driver reads).
inline std::string tempo_track_raw(const std::vector<int16_t> &pcm)
{
    std::string out(pcm.size() * 2, '\0');
    for (size_t i = 0; i < pcm.size(); i++) {
        out[i * 2] = (char)(pcm[i] & 0xFF);
        out[i * 2 + 1] = (char)((uint16_t)pcm[i] >> 8);
    }
    return out;
}

// The samples as a mono 16-bit WAV file.
inline std::string tempo_track_wav(const std::vector<int16_t> &pcm)
{
    std::string data = tempo_track_raw(pcm);
    std::string out = "RIFF....WAVEfmt ";
    auto put = [&out](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++)
            out.push_back((char)((v >> (8 * i)) & 0xFF));
    };
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(tempo_track_rate, 4);
    put(tempo_track_rate * 2, 4);
    put(2, 2);
    put(16, 2);
    out += "data";
    put((uint32_t)data.size(), 4);
    out += data;
    uint32_t riff = (uint32_t)out.size() - 8;
    for (int i = 0; i < 4; i++)
        out[4 + (size_t)i] = (char)((riff >> (8 * i)) & 0xFF);
    return out;
}
