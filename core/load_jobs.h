// A loading job on a thread of its own: work that the start-up can begin
// early and whose result is wanted only later (a sound file's decoding
// beside the other loads). The job is joined where its result is first
// needed, and at the latest when its record goes.
//
// Threads: the thread that starts a job waits for it; the job's own work
// touches only what it was given until then.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

struct load_job {
    load_job() = default;
    ~load_job();
    load_job(const load_job &) = delete;
    load_job &operator=(const load_job &) = delete;

    std::thread thread;
    std::atomic<bool> running{false};  // set before the work starts, cleared when it ends
};

// Waits for the job's work, if any runs.
inline void load_job_wait(load_job &job)
{
    if (job.thread.joinable())
        job.thread.join();
}

inline load_job::~load_job()
{
    load_job_wait(*this);
}

// Starts work on the job's thread (after waiting for what it ran before).
inline void load_job_start(load_job &job, std::function<void()> work)
{
    load_job_wait(job);
    job.running.store(true, std::memory_order_relaxed);
    job.thread = std::thread([&job, work = std::move(work)] {
        work();
        job.running.store(false, std::memory_order_release);
    });
}

// Whether the job's work has ended (or none was started): a wait would not
// block.
inline bool load_job_done(const load_job &job)
{
    return !job.running.load(std::memory_order_acquire);
}
