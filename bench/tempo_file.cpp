// Estimates the tempo of sound files the way the show does: every file is
// decoded into memory first, then its 1,024-sample blocks go through the
// capture buffers' hand-over and the audio frame step with tempo detection
// on, as fast as the step runs. Prints, per file, the median of the
// estimates after the first (the first sees only the start) and the time
// of the step alone, in milliseconds, on this one thread.
//
//   tempo_file FILE...
#include "platform/plat_audio_in.h"
#include "platform/plat_sound.h"
#include "show/audio.h"
#include "show/audio_tempo.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: tempo_file FILE...\n");
        return 2;
    }
    audio_fft_init();
    int failed = 0;
    for (int i = 1; i < argc; i++) {
        int fd = open(argv[i], O_RDONLY);
        std::vector<int16_t> stereo;
        bool ok = fd >= 0 && plat_sound_decode(fd, stereo);
        if (fd >= 0)
            close(fd);
        if (!ok) {
            fprintf(stderr, "tempo_file: can't decode %s\n", argv[i]);
            failed = 1;
            continue;
        }
        std::vector<int16_t> mono(stereo.size() / 2);
        for (size_t n = 0; n < mono.size(); n++)
            mono[n] = stereo[n * 2];
        plat_audio_in_reset();
        plat_audio_in_set_pacing(plat_audio_in_live);
        audio_tempo_counter = 0;
        audio_tempo_estimate = 0;
        bpm_detector_init(*bpm_detector_global);
        std::vector<double> estimates;
        auto start = std::chrono::steady_clock::now();
        for (size_t at = 0; at + audio_block_samples <= mono.size(); at += audio_block_samples) {
            plat_audio_in_push(std::span<const int16_t>(mono.data() + at, audio_block_samples));
            audio_frame_detect(1);
            if (audio_tempo_counter == 0)
                estimates.push_back(audio_tempo_estimate);
        }
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        double median = 0;
        if (estimates.size() > 1) {
            std::vector<double> later(estimates.begin() + 1, estimates.end());
            std::sort(later.begin(), later.end());
            median = later[later.size() / 2];
        } else if (!estimates.empty()) {
            median = estimates[0];
        }
        printf("%s %.2f %.3f\n", argv[i], median, ms);
    }
    return failed;
}
