// Timing of the start-up's loading steps: one log line per step, "> load <"
// with the step's name and its milliseconds, so a slow start shows where
// its time went (show_bench's log, or the loading screen's list).
//
// Threads: any; each timer belongs to the thread that made it (engine_log
// is safe from every thread).
#pragma once

#include <chrono>
#include <string>

struct load_step {
    explicit load_step(std::string name);
    ~load_step();
    load_step(const load_step &) = delete;
    load_step &operator=(const load_step &) = delete;

    std::string name;
    std::chrono::steady_clock::time_point started;
};

// Milliseconds since the timer started.
double load_step_elapsed_ms(const load_step &step);

// Runs one step under a timer.
template <class Step> void load_step_run(const char *name, Step &&step)
{
    load_step timer(name);
    step();
}
