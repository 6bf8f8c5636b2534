// SDL2 audio capture behind the engine's four capture buffers.
//
// State: the buffers and their done flags follow the hand-over rule of the
// header. plat_audio_in_fill_index and _fill_count belong to the capture
// side (SDL's capture thread while a device is open). The device id is
// written on the opening thread while no capture thread runs;
// plat_audio_in_closing is an atomic the capture thread watches while it
// waits for a buffer.
#include "platform/plat_audio_in.h"

#include "platform/plat_midi.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <thread>

static std::array<std::array<int16_t, plat_audio_in_block>, plat_audio_in_buffers> plat_audio_in_data;
static std::array<std::atomic<uint8_t>, plat_audio_in_buffers> plat_audio_in_flags;
static int32_t plat_audio_in_fill_index;
static int32_t plat_audio_in_fill_count;
static std::atomic<uint64_t> plat_audio_in_drops{0};
static std::atomic<int32_t> plat_audio_in_pace{plat_audio_in_live};
static std::atomic<bool> plat_audio_in_closing{false};
static SDL_AudioDeviceID plat_audio_in_device;

void plat_audio_in_reset()
{
    if (plat_audio_in_device)
        return;
    for (auto &b : plat_audio_in_data)
        b.fill(0);
    for (auto &f : plat_audio_in_flags)
        f.store(0, std::memory_order_release);
    plat_audio_in_fill_index = 0;
    plat_audio_in_fill_count = 0;
    plat_audio_in_drops = 0;
}

void plat_audio_in_set_pacing(plat_audio_in_pacing pacing)
{
    plat_audio_in_pace = pacing;
}

uint64_t plat_audio_in_dropped()
{
    return plat_audio_in_drops;
}

// A paced reader hands over one block at a time: it waits until the engine
// has taken every block, so the engine, which visits its buffers in index
// order, still meets the blocks in capture order. A file has no clock, so
// the wait has no time limit (a stalled engine thread loses nothing); only
// the device's close ends it, which SDL's close needs, since it waits for
// this callback under the device lock.
static bool plat_audio_in_engine_idle()
{
    for (auto &f : plat_audio_in_flags)
        if (f.load(std::memory_order_acquire))
            return false;
    return true;
}

static bool plat_audio_in_wait_free()
{
    auto &flag = plat_audio_in_flags[(size_t)plat_audio_in_fill_index];
    if (plat_audio_in_pace == plat_audio_in_live)
        return !flag.load(std::memory_order_acquire);
    while (!plat_audio_in_engine_idle()) {
        if (plat_audio_in_closing)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

void plat_audio_in_push(std::span<const int16_t> samples)
{
    size_t at = 0;
    while (at < samples.size()) {
        if (plat_audio_in_fill_count == 0 && !plat_audio_in_wait_free()) {
            // The engine still holds the buffer: this block is lost.
            size_t skip = std::min(samples.size() - at, (size_t)plat_audio_in_block);
            at += skip;
            plat_audio_in_drops++;
            continue;
        }
        auto &buffer = plat_audio_in_data[(size_t)plat_audio_in_fill_index];
        size_t n = std::min(samples.size() - at, (size_t)(plat_audio_in_block - plat_audio_in_fill_count));
        memcpy(buffer.data() + plat_audio_in_fill_count, samples.data() + at, n * sizeof(int16_t));
        plat_audio_in_fill_count += (int32_t)n;
        at += n;
        if (plat_audio_in_fill_count == plat_audio_in_block) {
            plat_audio_in_flags[(size_t)plat_audio_in_fill_index].store(1, std::memory_order_release);
            plat_audio_in_fill_index = (plat_audio_in_fill_index + 1) % plat_audio_in_buffers;
            plat_audio_in_fill_count = 0;
        }
    }
}

bool plat_audio_in_done(int32_t index)
{
    if (index < 0 || index >= plat_audio_in_buffers)
        return false;
    return plat_audio_in_flags[(size_t)index].load(std::memory_order_acquire) != 0;
}

const int16_t *plat_audio_in_block_data(int32_t index)
{
    return plat_audio_in_data[(size_t)index].data();
}

void plat_audio_in_release(int32_t index)
{
    if (index >= 0 && index < plat_audio_in_buffers)
        plat_audio_in_flags[(size_t)index].store(0, std::memory_order_release);
}

static void plat_audio_in_callback(void *, Uint8 *stream, int len)
{
    plat_audio_in_push(std::span<const int16_t>(reinterpret_cast<const int16_t *>(stream), (size_t)len / 2));
}

plat_audio_in_result plat_audio_in_open(int32_t device)
{
    if (plat_audio_in_device)
        return plat_audio_in_ok;
    plat_alsa_quiet();
    // Reference counted by SDL: the sound output's close leaves it up.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return plat_audio_in_no_driver;
    const char *name = nullptr;
    if (device >= 0) {
        int count = SDL_GetNumAudioDevices(1);
        name = device < count ? SDL_GetAudioDeviceName(device, 1) : nullptr;
        if (!name) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return plat_audio_in_bad_device;
        }
    }
    plat_audio_in_reset();
    const char *driver = SDL_GetCurrentAudioDriver();
    plat_audio_in_pace = driver && strcmp(driver, "disk") == 0 ? plat_audio_in_paced : plat_audio_in_live;
    plat_audio_in_closing = false;
    SDL_AudioSpec want{}, have{};
    want.freq = plat_audio_in_rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = plat_audio_in_block;
    want.callback = plat_audio_in_callback;
    // No changes allowed: SDL converts whatever the device delivers to
    // exactly this format.
    plat_audio_in_device = SDL_OpenAudioDevice(name, 1, &want, &have, 0);
    if (!plat_audio_in_device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return plat_audio_in_other;
    }
    SDL_PauseAudioDevice(plat_audio_in_device, 0);
    return plat_audio_in_ok;
}

bool plat_audio_in_is_open()
{
    return plat_audio_in_device != 0;
}

void plat_audio_in_close()
{
    if (!plat_audio_in_device)
        return;
    // SDL closes under the device lock that a waiting callback holds: let
    // the callback go first.
    plat_audio_in_closing = true;
    SDL_CloseAudioDevice(plat_audio_in_device);
    plat_audio_in_device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // The last subsystem out lets SDL release its helpers, as the video
    // layer does when it goes last.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
}
