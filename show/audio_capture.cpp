// Audio capture, the spectrum and the feed of the tempo detector.
//
// State: audio_capture_open_flag, audio_wave, audio_spectrum,
// audio_tempo_estimate, audio_tempo_counter and audio_capture_blocks; the
// engine thread writes them (open, frame step) while no render reads them.
#include "show/audio.h"

#include "core/engine_settings.h"
#include "core/log.h"
#include "platform/plat_audio_in.h"
#include "platform/plat_fft.h"
#include "show/audio_tempo.h"

#include <cmath>
#include <cstring>

uint8_t audio_capture_open_flag;
alignas(16) float audio_wave[audio_block_samples];
alignas(16) float audio_spectrum[audio_block_samples];
double audio_tempo_estimate;
int32_t audio_tempo_counter;
std::atomic<uint64_t> audio_capture_blocks{0};

static_assert(audio_block_samples == plat_audio_in_block && audio_block_samples == plat_fft_points);

// Estimates run when this many blocks have been fed since the last one
// (every 129th block, about three seconds of sound).
static constexpr int32_t audio_tempo_period = 128;

void audio_fft_init()
{
    // The text is the one performers know from the engine's logs, whatever
    // library plans the transform.
    if (!plat_fft_init())
        engine_log("IPP FFT Init error!");
}

// The failure texts of the capture open, by reason.
struct audio_capture_error {
    plat_audio_in_result result;
    const char *text;
};
static const audio_capture_error audio_capture_errors[] = {
    {plat_audio_in_bad_device, "Specified audio recorder device identifier is out of range. "},
    {plat_audio_in_allocated, "Specified audio recorder is already allocated."},
    {plat_audio_in_no_driver, "No audio recorder device driver is present. "},
    {plat_audio_in_no_memory, "Unable to allocate or lock memory for audio recorder."},
    {plat_audio_in_bad_format, "Attempted to open audio recorder with an unsupported waveform-audio format."},
    {plat_audio_in_ok, nullptr},
};

int audio_capture_open_device(int device)
{
    if (audio_capture_open_flag)
        return 1;
    memset(audio_spectrum, 0, sizeof audio_spectrum);
    memset(audio_wave, 0, sizeof audio_wave);
    plat_audio_in_result result = plat_audio_in_open(device < 0 ? -1 : device);
    if (result != plat_audio_in_ok) {
        const char *text = "Unknown audio recorder wakeInOpen error.";
        for (const audio_capture_error *row = audio_capture_errors; row->text; row++)
            if (row->result == result)
                text = row->text;
        engine_log("%s", text);
        return 0;
    }
    audio_capture_blocks = 0;
    engine_log("> audio < capture init OK - mono 44KHz 16bit");
    audio_capture_open_flag = 1;
    return 1;
}

int audio_capture_open()
{
    return audio_capture_open_device(-1);
}

void audio_capture_close()
{
    plat_audio_in_close();
    audio_capture_open_flag = 0;
}

static void audio_tempo_step(uint8_t detect)
{
    bpm_detector &d = *bpm_detector_global;
    if (!detect) {
        if (audio_tempo_counter != -1) {
            audio_tempo_counter = -1;
            bpm_clear_histories(d);
        }
        return;
    }
    bpm_feed(d, audio_wave);
    if (audio_tempo_counter < audio_tempo_period) {
        audio_tempo_counter++;
        return;
    }
    bpm_flush(d);
    audio_tempo_estimate = bpm_estimate(d);
    if (engine_settings.log_verbose)
        engine_log("bpm: %f", audio_tempo_estimate);
    audio_tempo_counter = 0;
    bpm_clear_histories(d);
}

static void audio_process_block(const int16_t *samples, uint8_t detect)
{
    const float scale = 1.0f / 32768.0f;
    for (int32_t n = 0; n < audio_block_samples; n++)
        audio_wave[n] = (float)samples[n] * scale;
    audio_tempo_step(detect);
    // Without a plan the spectrum keeps what it held (zeros from the open).
    if (!plat_fft_ready())
        return;
    plat_fft_forward_packed(audio_wave, audio_spectrum);
    for (float &v : audio_spectrum)
        v = std::fabs(v) * 0.00390625f;
}

void audio_frame_detect(uint8_t detect)
{
    // Index order, not capture order: with buffers 3 and 0 both done, 0 is
    // processed first and the arrays end holding 3.
    for (int32_t i = 0; i < plat_audio_in_buffers; i++) {
        if (!plat_audio_in_done(i))
            continue;
        audio_process_block(plat_audio_in_block_data(i), detect);
        audio_capture_blocks++;
        plat_audio_in_release(i);
    }
}
