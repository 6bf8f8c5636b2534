/*
 * Checks that SDL video stays with one thread at a time. The first thread to note a call claims
 * video and keeps it until it lets go; calls noted by others meanwhile are counted as faults, not
 * blocked. Calls of both kinds enter a ring of recent calls under a mutex.
 */
#include "platform/plat_video_thread.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

constexpr size_t recent_max = 256;

std::atomic<uint64_t> thread_numbers{0};
std::atomic<uint64_t> holder{0};            // 0: nobody holds video
std::atomic<int32_t> faults{0};
std::mutex recent_lock;
plat_video_call recent[recent_max];
size_t recent_next, recent_count;
const char *holder_call;                    // the holder's latest call (under recent_lock)

uint64_t this_thread_number()
{
    // Numbers start at 1, which leaves 0 free to mean no holder.
    thread_local uint64_t number = ++thread_numbers;
    return number;
}

} // namespace

void plat_video_thread_note(const char *call)
{
    uint64_t self = this_thread_number();
    uint64_t expected = 0;
    // A failed exchange loads the current holder into expected, which then tells a repeat call
    // from a foreign one.
    bool held = holder.compare_exchange_strong(expected, self) || expected == self;
    std::lock_guard<std::mutex> hold(recent_lock);
    recent[recent_next] = {self, call};
    recent_next = (recent_next + 1) % recent_max;
    if (recent_count < recent_max)
        recent_count++;
    if (held) {
        // Only the pointer is kept, so the text must outlive the call, as a literal does.
        holder_call = call;
        return;
    }
    // Only the first fault is printed; later ones just count.
    if (faults++ == 0)
        fprintf(stderr, "> platform < SDL video call %s from thread %llu while thread %llu holds video (%s)\n", call,
                (unsigned long long)self, (unsigned long long)expected, holder_call ? holder_call : "?");
}

void plat_video_let_go()
{
    uint64_t self = this_thread_number();
    // Does nothing unless the caller is the holder.
    holder.compare_exchange_strong(self, 0);
}

int32_t plat_video_thread_faults()
{
    return faults;
}

std::vector<plat_video_call> plat_video_calls_recent()
{
    std::lock_guard<std::mutex> hold(recent_lock);
    std::vector<plat_video_call> out;
    // Oldest entry: with 3 noted, (3 + 256 - 3) % 256 = 0; once full, it equals recent_next.
    size_t start = (recent_next + recent_max - recent_count) % recent_max;
    for (size_t i = 0; i < recent_count; i++)
        out.push_back(recent[(start + i) % recent_max]);
    return out;
}
