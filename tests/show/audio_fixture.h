// The audio input's test fixture: capture buffers emptied and fed by the
// test itself (the same hand-over the capture device uses), the spectrum's
// FFT set up, the tempo state and detector fresh, and a captured log. Also
// runs SDL's disk driver as the capture device, reading a raw file.
#pragma once

#include "core/engine_settings.h"
#include "platform/plat_audio_in.h"
#include "show/audio.h"
#include "show/audio_tempo.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

class audio_test : public ::testing::Test {
protected:
    void SetUp() override { audio_reset(); }
    void TearDown() override
    {
        audio_capture_close();
        audio_reset();
        engine_settings.log_verbose = 0;
    }
    static void audio_reset()
    {
        plat_audio_in_reset();
        plat_audio_in_set_pacing(plat_audio_in_live);
        memset(audio_wave, 0, sizeof audio_wave);
        memset(audio_spectrum, 0, sizeof audio_spectrum);
        audio_tempo_estimate = 0;
        audio_tempo_counter = 0;
        audio_capture_blocks = 0;
        bpm_detector_init(*bpm_detector_global);
        audio_fft_init();
    }
    // One block whose sample n is sample(n), handed over as the capture
    // device would.
    static void push_block(const std::function<int16_t(int)> &sample)
    {
        std::vector<int16_t> block(audio_block_samples);
        for (int n = 0; n < audio_block_samples; n++)
            block[(size_t)n] = sample(n);
        plat_audio_in_push(block);
    }
    static void push_constant(int16_t v)
    {
        push_block([v](int) { return v; });
    }
    log_capture log;
};

// Opens the capture on SDL's disk driver reading `raw_file` (as fast as it
// can: no pacing delay) and runs the frame step until `blocks` blocks were
// processed, calling `each` after every step. The capture is closed after.
// Returns the blocks the capture dropped while the frame step ran (what
// arrives after the run, while the device closes, is not counted).
inline uint64_t audio_capture_from_file(const std::string &raw_file, uint64_t blocks, uint8_t detect,
                                    const std::function<void()> &each = {})
{
    std::string saved = getenv("SDL_AUDIODRIVER") ? getenv("SDL_AUDIODRIVER") : "";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", raw_file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    EXPECT_EQ(audio_capture_open(), 1);
    // The disk driver delivers silence after the file's end, so the blocks
    // always come.
    while (audio_capture_blocks < blocks) {
        uint64_t before = audio_capture_blocks;
        audio_frame_detect(detect);
        if (each && audio_capture_blocks != before)
            each();
    }
    uint64_t dropped = plat_audio_in_dropped();
    audio_capture_close();
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    unsetenv("SDL_DISKAUDIOFILEIN");
    unsetenv("SDL_DISKAUDIODELAY");
    EXPECT_GE(audio_capture_blocks, blocks);
    return dropped;
}
