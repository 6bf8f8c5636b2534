// How long the engine's waiting threads spin before they sleep: OpenMP's
// teams between parallel loops, and the render parts' own hand-over
// (core/rows.cpp).
//
// libgomp's own default spins for 300000 pauses (several milliseconds)
// before a thread sleeps; beside another busy program that spinning takes
// the processors the program needs, and the team's thread that shares a
// processor with it is then run late for every loop. The program
// therefore waits passively: a waiting thread sleeps at once and the
// kernel wakes it for the next loop. Measured on two processors of a
// loaded machine (the heavy scene, turns a second): libgomp's spin 2-5,
// a 50 us spin 18-30 alone and 12-17 beside one busy process, passive
// 32-33 alone and 24-27 beside it.
//
// libgomp reads OMP_WAIT_POLICY and GOMP_SPINCOUNT once, while it loads
// (before main and before any constructor of the program), and has no
// call to change them afterwards: setting them in the process's own
// environment is too late for that process. plat_waits_choose therefore
// sets OMP_WAIT_POLICY=passive and starts the program again in place
// (execv of /proc/self/exe with the same words; a few milliseconds). A user's own OMP_WAIT_POLICY or
// GOMP_SPINCOUNT wins: then nothing is set and nothing started again.
#pragma once

#include <chrono>

// Called first thing in main, on the main thread, before any OpenMP call:
// returns only when the wait policy is in place (the user's, ours, or the
// library's default when starting again failed).
void plat_waits_choose(char **argv);

// The spin in time that the waits run with: 0 under a passive policy,
// GOMP_SPINCOUNT's pauses in time where it is set, 500 us under an active
// policy or the library's default.
std::chrono::nanoseconds plat_waits_spin_time();
