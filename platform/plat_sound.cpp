// SDL2 audio output and libsndfile decoding.
//
// State: the device id and the mix function, written on the engine thread
// while the device is closed; SDL's audio thread only calls the function.
#include "platform/plat_sound.h"

#include "platform/plat_midi.h"

#include <SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>

static SDL_AudioDeviceID plat_sound_device;
static plat_sound_mix_fn plat_sound_mix;
// The audio subsystem was started here (plat_sdl_init normally has it up
// already), so the close stops it again.
static bool plat_sound_started_audio;

static void plat_sound_callback(void *, Uint8 *stream, int len)
{
    int32_t frames = len / 4;
    if (plat_sound_mix)
        plat_sound_mix(reinterpret_cast<int16_t *>(stream), frames);
    else
        memset(stream, 0, (size_t)len);
}

static void plat_sound_stop_audio()
{
    if (plat_sound_started_audio)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    plat_sound_started_audio = false;
}

bool plat_sound_device_open(plat_sound_mix_fn mix)
{
    if (plat_sound_device)
        return true;
    plat_alsa_quiet();
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        plat_sound_started_audio = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = plat_sound_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = plat_sound_callback;
    plat_sound_mix = mix;
    plat_sound_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!plat_sound_device) {
        plat_sound_mix = nullptr;
        plat_sound_stop_audio();
        return false;
    }
    SDL_PauseAudioDevice(plat_sound_device, 0);
    return true;
}

void plat_sound_device_close()
{
    if (!plat_sound_device)
        return;
    SDL_CloseAudioDevice(plat_sound_device);
    plat_sound_device = 0;
    plat_sound_mix = nullptr;
    plat_sound_stop_audio();
}

bool plat_sound_device_is_open()
{
    return plat_sound_device != 0;
}

// Linear interpolation to the output rate; good enough for music that is
// already at 44,100 Hz in the production.
static void plat_sound_resample(std::vector<int16_t> &pcm, int32_t rate)
{
    if (rate == plat_sound_rate || rate <= 0 || pcm.empty())
        return;
    size_t in_frames = pcm.size() / 2;
    size_t out_frames = (size_t)((double)in_frames * plat_sound_rate / rate);
    std::vector<int16_t> out(out_frames * 2);
    double step = (double)rate / plat_sound_rate;
    for (size_t i = 0; i < out_frames; i++) {
        double at = (double)i * step;
        size_t a = std::min((size_t)at, in_frames - 1);
        size_t b = std::min(a + 1, in_frames - 1);
        double f = at - (double)a;
        for (int c = 0; c < 2; c++)
            out[i * 2 + c] = (int16_t)((1.0 - f) * pcm[a * 2 + c] + f * pcm[b * 2 + c]);
    }
    pcm.swap(out);
}

bool plat_sound_decode(int fd, std::vector<int16_t> &out, bool (*keep_going)())
{
    SF_INFO info{};
    SNDFILE *file = sf_open_fd(fd, SFM_READ, &info, 0);
    if (!file)
        return false;
    if (info.channels <= 0 || info.frames < 0) {
        sf_close(file);
        return false;
    }
    std::vector<int16_t> block(4096 * (size_t)info.channels);
    std::vector<int16_t> pcm;
    // The header's count is a hint only (a broken file may claim anything).
    pcm.reserve((size_t)std::min<sf_count_t>(info.frames, (sf_count_t)1 << 24) * 2);
    for (;;) {
        if (keep_going && !keep_going()) {
            sf_close(file);
            return false;
        }
        sf_count_t got = sf_readf_short(file, block.data(), 4096);
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; i++) {
            int16_t left = block[(size_t)i * info.channels];
            int16_t right = info.channels > 1 ? block[(size_t)i * info.channels + 1] : left;
            pcm.push_back(left);
            pcm.push_back(right);
        }
    }
    sf_close(file);
    plat_sound_resample(pcm, info.samplerate);
    out.swap(pcm);
    return true;
}
