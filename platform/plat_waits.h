// How the engine's waiting threads wait: the row loops' own pool
// (core/rows_pool.h), OpenMP's team that the render parts run on, and the
// parts' own hand-over (core/rows.cpp).
//
// libgomp's own default spins for 300000 pauses (several milliseconds)
// before a thread sleeps; beside another busy program that spinning takes
// the processors the program needs, and the team's thread that shares a
// processor with it is then run late for every loop (on eight processors
// beside one busy process the heavy scene fell from about 180 turns a
// second to 10-14). Passive waits (sleep at once, the kernel wakes the
// thread for the next loop) give way, but cost a wake per thread and loop:
// 75-85% of the spinning speed on a quiet machine. No fixed spin does
// both, so the row loops run on a pool of the engine's own whose spin
// adapts (core/rows_pool.cpp): it spins while spinning pays and the
// processors are free, sleeps between loops while another program takes
// some of them, and hands the loops to OpenMP's team while other programs
// want them all.
//
// OpenMP's team therefore still runs those loops, and the render parts
// (the threaded render modes, whose own hand-over between a part's loops
// spins by the pool's rule), and must wait passively. libgomp reads OMP_WAIT_POLICY and GOMP_SPINCOUNT once, while it loads
// (before main and before any constructor of the program), and has no
// call to change them afterwards. The program lends OMP_WAIT_POLICY=passive
// an entry of the environment it was started with, before the libraries
// start, and gives the entry back before any of its own code runs
// (plat_waits.cpp), so that team never spins on processors the pool or
// other programs need. Where the environment has no entry to lend,
// plat_waits_choose sets the policy and starts the program again in place
// (execv of /proc/self/exe with the same words; the program's 160
// libraries then load a second time, 0.1 to 0.17 s of the start-up here).
// (A setenv in the program's pre-initialisation array never reaches
// libgomp: the C library takes its environment afresh after it.)
//
// A user's own OMP_WAIT_POLICY or GOMP_SPINCOUNT wins: then nothing is set
// and nothing started again, the pool stays idle and every loop runs on
// OpenMP's team, which waits as told.
#pragma once

#include <chrono>
#include <cstdint>

// Called first thing in main, on the main thread, before any OpenMP call:
// returns only when the wait policy is in place (the user's, ours, or the
// library's default when starting again failed). It starts the program
// again only where the policy could not be lent an entry.
void plat_waits_choose(char **argv);

// The spin in time that OpenMP's waits run with: 0 under a passive policy,
// GOMP_SPINCOUNT's pauses in time where it is set, 500 us under an active
// policy or the library's default.
std::chrono::nanoseconds plat_waits_spin_time();

// True when the user set neither OMP_WAIT_POLICY nor GOMP_SPINCOUNT (a
// policy plat_waits_choose set is ours): the row loops' pool serves.
bool plat_waits_adaptive();

// How many times the system has taken the calling thread's processor from
// it while it could run (involuntary context switches): a count that moves
// says another thread wants the processors.
int64_t plat_waits_preemptions();

// How long the calling thread has waited, in all, for a processor while it
// could run (nanoseconds; -1 where the system does not say). A switch to
// another of the program's threads for a few microseconds moves it little;
// another program that shares the processor moves it by whole time slices.
int64_t plat_waits_run_delay();

// Threads of the whole system running or ready to run now, this program's
// included; -1 where the system does not say.
int plat_waits_runnable();
