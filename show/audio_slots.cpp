// The sound slots and their mixer.
//
// State: audio_slots and audio_slots_initialised. The engine thread opens,
// closes, runs, seeks and sets volumes; the output device's thread mixes.
// Both take audio_slots_lock around every touch of a slot; decoding runs
// outside the lock.
#include "show/audio.h"

#include "core/core_state.h"
#include "core/load_jobs.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/text.h"
#include "platform/plat_sound.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

// Mixes decoded sounds into one 16-bit stereo stream for the output device. A file is decoded
// whole into memory, by a job started ahead or inside the open itself, and then swapped into its
// slot; from there the device's callback adds the running slots together and moves their positions
// on. The usual order is init, open, set active, then run, seek or volume, and at last close. Stop
// and close act only on a slot marked active, so an opener that skips the mark cannot end the
// sound with them.
struct audio_slot {
    int32_t active;             // set by the opener after a successful open
    bool opened;
    bool running;
    float gain;                 // from the volume; 1 full
    size_t position;            // stereo frames
    std::vector<int16_t> pcm;   // interleaved stereo at plat_sound_rate
};

static audio_slot audio_slots[audio_sound_slot_count];
static bool audio_slots_initialised;
static std::mutex audio_slots_lock;

static bool audio_slot_valid(int slot)
{
    return slot >= 0 && slot < audio_sound_slot_count;
}

static void audio_slots_mix_device(int16_t *out, int32_t frames)
{
    // The device counts stereo frames and the mixer single samples, so 512 frames become a span of
    // 1,024 values.
    audio_slots_mix(std::span<int16_t>(out, (size_t)frames * 2));
}

void audio_slots_mix(std::span<int16_t> out)
{
    size_t frames = out.size() / 2;
    // Kept per thread so the device's thread does not allocate every call.
    thread_local std::vector<float> sum;
    sum.assign(frames * 2, 0.0f);
    {
        std::lock_guard<std::mutex> hold(audio_slots_lock);
        for (audio_slot &s : audio_slots) {
            if (!s.opened || !s.running)
                continue;
            size_t total = s.pcm.size() / 2;
            // A slot of 1,000 frames at position 900 gives 100 frames to a 256-frame block, and
            // the rest adds nothing. The comparison comes first because the subtraction is
            // unsigned and would wrap past the end.
            size_t n = s.position < total ? std::min(frames, total - s.position) : 0;
            const int16_t *from = s.pcm.data() + s.position * 2;
            for (size_t i = 0; i < n * 2; i++)
                sum[i] += (float)from[i] * s.gain;
            // At the end the slot stops itself but stays opened with its position at the end, so
            // playing it again needs a seek back.
            s.position += n;
            if (s.position >= total)
                s.running = false;
        }
    }
    // Clamping waits until the slots are summed: two samples of 30000 give 60000, which becomes
    // 32767 instead of wrapping to a negative value. The sums belong to this thread, so no lock is
    // needed here.
    for (size_t i = 0; i < frames * 2; i++)
        out[i] = (int16_t)std::clamp(std::lround(sum[i]), -32768L, 32767L);
}

void audio_sound_slots_init()
{
    if (audio_slots_initialised)
        return;
    {
        std::lock_guard<std::mutex> hold(audio_slots_lock);
        for (audio_slot &s : audio_slots)
            s = audio_slot{};
        audio_slots_initialised = true;
    }
    // The slots' lock is released by now, since the device's callback takes it too. A failed open
    // leaves the initialised flag set, so audio_sound_up still answers true and slots can be
    // opened.
    if (!plat_sound_device_open(audio_slots_mix_device))
        engine_log("> sound < no sound device, playing silent");
}

bool audio_sound_up()
{
    return audio_slots_initialised;
}

// The decoding ahead: the engine thread starts, takes and drops it; the
// job writes ahead_pcm and ahead_ok until the engine thread has waited for it.
static load_job ahead_job;
static std::string ahead_name;      // lower-case; empty when none was started
static std::vector<int16_t> ahead_pcm;
static bool ahead_ok;

static bool audio_keep_decoding()
{
    return engine_state != engine_quitting;
}

static bool audio_decode(const std::string &lower, std::vector<int16_t> &pcm)
{
    int fd = pack_open_file(lower.c_str());
    if (fd < 0)
        return false;
    bool ok = plat_sound_decode(fd, pcm, audio_keep_decoding);
    pack_close_file(fd);
    return ok;
}

void audio_sound_decode_ahead(const char *file)
{
    // Waits for an earlier job first, so two jobs never write ahead_pcm at the same time.
    audio_sound_decode_ahead_drop();
    if (!file)
        return;
    ahead_name = text_lower(file);
    load_job_start(ahead_job, [name = ahead_name] { ahead_ok = audio_decode(name, ahead_pcm); });
}

bool audio_sound_decode_ahead_ready(const char *file)
{
    // True means the job has finished, not that it decoded well; the open learns that from
    // ahead_ok.
    return file && !ahead_name.empty() && ahead_name == text_lower(file) && load_job_done(ahead_job);
}

void audio_sound_decode_ahead_drop()
{
    // The wait must come before the clearing, because until then the job may still write the
    // buffer and the flag.
    load_job_wait(ahead_job);
    ahead_name.clear();
    ahead_ok = false;
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity.
    std::vector<int16_t>().swap(ahead_pcm);
}

int audio_sound_slot_open(int slot, const char *file)
{
    // Returns 0 on success and 1 for a bad slot, a null name or a failed decode.
    if (!audio_slot_valid(slot) || !file)
        return 1;
    {
        std::lock_guard<std::mutex> hold(audio_slots_lock);
        // The old sound goes before the decoding starts, so the slot is silent meanwhile and stays
        // empty if the decode fails.
        audio_slots[slot] = audio_slot{};
    }
    std::string lower = text_lower(file);
    std::vector<int16_t> pcm;
    bool ok;
    // A matching job is waited for even when unfinished, and its samples are taken without a copy.
    // A job for another file is left alone, and this file is decoded here.
    if (!ahead_name.empty() && ahead_name == lower) {
        load_job_wait(ahead_job);
        ok = ahead_ok;
        pcm.swap(ahead_pcm);
        audio_sound_decode_ahead_drop();
    } else {
        ok = audio_decode(lower, pcm);
    }
    if (!ok)
        return 1;
    std::lock_guard<std::mutex> hold(audio_slots_lock);
    audio_slot &s = audio_slots[slot];
    s.pcm.swap(pcm);
    s.opened = true;
    s.gain = 1.0f;
    return 0;
}

void audio_sound_slot_close(int slot)
{
    if (!audio_slot_valid(slot))
        return;
    std::lock_guard<std::mutex> hold(audio_slots_lock);
    if (audio_slots[slot].active)
        audio_slots[slot] = audio_slot{};
}

void audio_sound_slots_close_all()
{
    // Comes before the initialised test because a decode ahead can be started without the table
    // being up.
    audio_sound_decode_ahead_drop();
    if (!audio_slots_initialised)
        return;
    for (int slot = 0; slot < audio_sound_slot_count && audio_slots_initialised; slot++)
        audio_sound_slot_close(slot);
    plat_sound_device_close();
    audio_slots_initialised = false;
}

bool audio_sound_slot_active(int slot)
{
    return audio_slot_valid(slot) && audio_slots[slot].active;
}

void audio_sound_slot_set_active(int slot)
{
    if (audio_slot_valid(slot))
        audio_slots[slot].active = audio_slots[slot].opened ? 1 : 0;
}

// The slot when the table is up and the slot open, under the lock.
template <typename Fn>
static void audio_with_slot(int slot, Fn fn)
{
    // The callable runs with the lock held, so it must not call anything that takes the lock
    // again: std::mutex is not recursive.
    if (!audio_slots_initialised || !audio_slot_valid(slot))
        return;
    std::lock_guard<std::mutex> hold(audio_slots_lock);
    if (audio_slots[slot].opened)
        fn(audio_slots[slot]);
}

void audio_sound_slot_seek(int slot, double seconds)
{
    audio_with_slot(slot, [seconds](audio_slot &s) {
        // Negative times become frame 0 before the conversion to an unsigned type, and times past
        // the end stop at the last position, where the next mix ends the sound.
        double frame = std::max(0.0, seconds) * plat_sound_rate;
        s.position = std::min((size_t)frame, s.pcm.size() / 2);
    });
}

void audio_sound_slot_play(int slot)
{
    audio_with_slot(slot, [](audio_slot &s) { s.running = true; });
}

void audio_sound_slot_run(int slot, double seconds)
{
    audio_sound_slot_play(slot);
    audio_sound_slot_seek(slot, seconds);
}

void audio_sound_slot_stop(int slot)
{
    // The position is kept, so a later play goes on from the same place.
    audio_with_slot(slot, [](audio_slot &s) {
        if (s.active)
            s.running = false;
    });
}

void audio_music_stop()
{
    audio_sound_slot_stop(0);
}

void audio_sound_slot_volume(int slot, int32_t volume)
{
    // The volume is in hundredths of a decibel: -2000 gives 10^-1 = 0.1, -600 about 0.5, and
    // -10000 or less is silence.
    float gain = volume <= -10000 ? 0.0f : volume >= 0 ? 1.0f : (float)std::pow(10.0, volume / 2000.0);
    audio_with_slot(slot, [gain](audio_slot &s) { s.gain = gain; });
}

int64_t audio_sound_slot_position(int slot)
{
    // Stays -1 when the table is down, the slot number is invalid or the slot is not open.
    int64_t position = -1;
    audio_with_slot(slot, [&position](audio_slot &s) { position = (int64_t)s.position; });
    return position;
}
