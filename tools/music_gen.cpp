// Makes the sample production's music: our own piece of 48 bars at 94
// beats per minute (about two minutes), a kick drum on every beat, a snare
// on beats 2 and 4, hi-hats between the beats, a bass line and a chord pad
// over A minor, F, C and G. The drums sit exactly on the beat grid, so a
// tempo estimate can be checked against it. Written as MP3 through
// libsndfile (Debian's build encodes with LAME).
//
//   morphotrack-musicgen --out pallux.mp3 [--bars n]
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int rate = 44100;
constexpr double bpm = 94.0;
constexpr double two_pi = 6.283185307179586;

// A small generator of our own, so the noise is the same on every build.
uint32_t noise_state = 0x2545F491u;
float noise()
{
    noise_state ^= noise_state << 13;
    noise_state ^= noise_state >> 17;
    noise_state ^= noise_state << 5;
    return (float)(noise_state & 0xFFFF) / 32768.0f - 1.0f;
}

double note_hz(int midi)
{
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

struct track {
    std::vector<float> left, right;
    explicit track(size_t frames) : left(frames), right(frames) {}
    void add(size_t at, float l, float r)
    {
        if (at < left.size()) {
            left[at] += l;
            right[at] += r;
        }
    }
};

void kick(track &t, size_t start)
{
    double phase = 0;
    for (int i = 0; i < rate / 3; i++) {
        double s = (double)i / rate;
        double hz = 45.0 + 90.0 * std::exp(-s * 30.0);
        phase += two_pi * hz / rate;
        float v = (float)(std::sin(phase) * std::exp(-s * 9.0) * 0.9);
        t.add(start + (size_t)i, v, v);
    }
}

void snare(track &t, size_t start)
{
    for (int i = 0; i < rate / 5; i++) {
        double s = (double)i / rate;
        float v = (float)((noise() * 0.5 + std::sin(two_pi * 190.0 * s) * 0.3) * std::exp(-s * 22.0));
        t.add(start + (size_t)i, v * 0.9f, v);
    }
}

void hihat(track &t, size_t start)
{
    float last = 0;
    for (int i = 0; i < rate / 20; i++) {
        double s = (double)i / rate;
        float n = noise();
        float high = n - last;      // a crude high-pass keeps it bright
        last = n;
        float v = (float)(high * std::exp(-s * 80.0) * 0.18);
        t.add(start + (size_t)i, v, v * 0.8f);
    }
}

void tone(track &t, size_t start, size_t length, double hz, float level, float pan, bool saw)
{
    double phase = 0;
    for (size_t i = 0; i < length; i++) {
        double s = (double)i / rate;
        phase += hz / rate;
        phase -= std::floor(phase);
        double wave = saw ? 2.0 * phase - 1.0 : std::sin(two_pi * phase);
        double attack = std::min(1.0, s * 40.0);
        double release = std::min(1.0, (double)(length - i) / (rate * 0.02));
        float v = (float)(wave * attack * release * level);
        t.add(start + i, v * (1.0f - pan), v * (1.0f + pan));
    }
}

}  // namespace

int main(int argc, char **argv)
{
    std::string out;
    int bars = 48;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--out"))
            out = argv[i + 1];
        else if (!strcmp(argv[i], "--bars"))
            bars = std::atoi(argv[i + 1]);
    }
    if (out.empty() || bars <= 0) {
        fprintf(stderr, "usage: morphotrack-musicgen --out file.mp3 [--bars n]\n");
        return 2;
    }
    double beat_s = 60.0 / bpm;
    size_t beat_frames = (size_t)std::lround(beat_s * rate);
    size_t total = beat_frames * 4 * (size_t)bars + (size_t)rate;
    track t(total);
    // A minor, F major, C major, G major: roots and chord tones.
    static const int roots[4] = {45, 41, 48, 43};
    static const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};
    for (int bar = 0; bar < bars; bar++) {
        int chord = bar % 4;
        bool intro = bar < 4, outro = bar >= bars - 2;
        for (int beat = 0; beat < 4; beat++) {
            size_t at = ((size_t)bar * 4 + (size_t)beat) * beat_frames;
            kick(t, at);
            if (!intro && (beat == 1 || beat == 3))
                snare(t, at);
            if (!intro)
                hihat(t, at + beat_frames / 2);
            if (!outro) {
                double hz = note_hz(roots[chord] + (beat == 2 ? 12 : 0));
                tone(t, at, beat_frames * 3 / 4, hz, 0.22f, 0.0f, true);
            }
        }
        if (!intro && !outro)
            for (int n = 0; n < 3; n++)
                tone(t, (size_t)bar * 4 * beat_frames, beat_frames * 4, note_hz(chords[chord][n]), 0.06f,
                     (float)(n - 1) * 0.4f, false);
    }
    std::vector<short> pcm(total * 2);
    for (size_t i = 0; i < total; i++) {
        pcm[i * 2] = (short)std::lround(std::max(-1.0f, std::min(1.0f, t.left[i] * 0.7f)) * 32767.0f);
        pcm[i * 2 + 1] = (short)std::lround(std::max(-1.0f, std::min(1.0f, t.right[i] * 0.7f)) * 32767.0f);
    }
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    SNDFILE *file = sf_open(out.c_str(), SFM_WRITE, &info);
    if (!file) {
        fprintf(stderr, "morphotrack-musicgen: can't write %s: %s\n", out.c_str(), sf_strerror(nullptr));
        return 1;
    }
    // Fairly strong compression keeps the pack small (about 128 kbit/s).
    int mode = SF_BITRATE_MODE_CONSTANT;
    double level = 0.7;
    sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    sf_writef_short(file, pcm.data(), (sf_count_t)total);
    sf_close(file);
    return 0;
}
