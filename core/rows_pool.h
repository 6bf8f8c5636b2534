// The row loops' own threads: the pool that runs rows_for, rows_for_simd
// and rows_for_dynamic outside the render parts (core/rows.h).
//
// One thread at a time leads the pool (in the program, the engine thread;
// a loader or a test thread that finds it in use runs its loop as before,
// on OpenMP's team). While other programs want every processor, and under
// a wait policy the user set, the loops go to OpenMP's team too (see
// rows_pool.cpp). The leader takes blocks of its loop at once; the
// workers join as they come, and the leader waits only for the blocks
// still running, never for a worker that has not come. Between loops a
// worker spins for a short time that adapts to the machine (see
// rows_pool.cpp), then sleeps until the next loop; a worker another
// program keeps from its processor sits the loops out for a while. While
// other programs keep some processors busy, the loops run over as many
// members as the rest leave room for, and the workers past that sleep.
//
// The workers are numbered 1 .. team - 1 (the leader 0) for the per-thread
// scratch that rows_thread_num() indexes; they are joined when the program
// ends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// Runs call(body, first, last) over [begin, end) in blocks of `chunk`, on
// the leader and `team` - 1 workers (started here if they are not yet);
// false, with nothing run, if another thread leads the pool now or the
// pool does not serve now.
bool rows_pool_loop(int team, int64_t begin, int64_t end, int64_t chunk, void (*call)(void *, int64_t, int64_t),
                    void *body);

// How many threads of a team of `team` the processors have room for now:
// the team less the threads other programs keep running beside it (only
// looked at while the program's threads are being taken from their
// processors); the whole team while the pool does not serve or other
// programs want every processor (the loops then go to OpenMP's team,
// which waits passively).
int rows_pool_room_for(int team);

// Starts the workers for a team of `team` now rather than in the first
// loop.
void rows_pool_start(int team);

// Workers running (started and not yet joined).
int rows_pool_workers();

// Workers asleep, waiting for the next loop.
int rows_pool_asleep();

// Lets the workers go and joins them (at exit too); a later loop starts
// them again.
void rows_pool_stop();

// A thread's record of the times the system took its processor from it
// (steady-clock ticks): the last take, the last that started a rest, and
// that rest.
struct rows_pool_rest {
    static constexpr int64_t never = INT64_MIN / 4;
    int64_t taken_at = never, rested_at = never;
    int64_t rest = 0, until = never;
};

// The thread was taken at `t`: true when it rests now, until `r.until`.
// Taken once, it met a burst of another thread; taken again soon after
// (or soon after a rest), it shares its processor with a busy program
// (see rows_pool.cpp).
bool rows_pool_rest_taken(rows_pool_rest &r, int64_t t);

// The rests of every thread end now, and their takes are forgotten: the
// takes came from the program's own threads crowding the processors (the
// render parts' team beside the pool's), not from another program.
void rows_pool_forgive();

// Tests: the pool serves every loop it can, however loaded the machine
// (the loops would otherwise go to OpenMP's team while it is loaded).
void rows_pool_always(bool on);

// Tests: other programs keep `threads` threads running beside the pool
// from now on (-1: the system's count again), so the loops and the render
// parts have room for the team less them (one thread at least); returns
// the count told before.
int rows_pool_others(int threads);

// Tells the workers that no loop of theirs follows for a while (the
// render parts run on other threads): they sleep rather than spin.
void rows_pool_hush();

// How long a thread of the render parts (core/rows.cpp) may spin now for
// its part's next loop: the pool's spin while the pool serves and the
// calling thread was not lately kept from its processor (looked at here);
// 0 while it rests.
std::chrono::nanoseconds rows_pool_spin_for_parts();

// A thread that spun found a gap of `gap` in its clock reads (it was off its
// processor): past the pool's limit, the thread rests for a while.
void rows_pool_spin_gap(std::chrono::nanoseconds gap);

// The leader's wait for the blocks still running: until `value` no longer
// reads `old`; returns what it reads then.
uint32_t rows_pool_wait_change(const std::atomic<uint32_t> &value, uint32_t old);
