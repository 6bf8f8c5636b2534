// SDL video is not thread-safe: its calls must come from one thread at a
// time. Every video entry point of platform/ reports here. The check notes
// the thread of each call; a thread holds video from its first call until
// it lets go, and a call from another thread meanwhile is a fault, written
// to stderr once and counted.
//
// Threads: any; the holder is an atomic, the record of calls has a lock.
#pragma once

#include <cstdint>
#include <vector>

struct plat_video_call {
    uint64_t thread;        // a number per thread, in order of first use
    const char *call;       // the platform function
};

// Notes one video call of the calling thread.
void plat_video_thread_note(const char *call);
// The calling thread is done with video for now (before another thread's
// window, and when video goes down).
void plat_video_let_go();
// Calls caught from a second thread since the process started.
int32_t plat_video_thread_faults();
// The latest calls noted, oldest first (at most 256).
std::vector<plat_video_call> plat_video_calls_recent();
