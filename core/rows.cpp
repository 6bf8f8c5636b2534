#include "core/rows.h"

#include <cstdlib>
#include <cstring>

constinit thread_local rows_team *rows_team_current = nullptr;
constinit thread_local int rows_member = -1;

namespace {

// How long a waiting thread spins before it sleeps: the gaps between one
// channel's loops are a few microseconds, so a member that sleeps through
// each of them would be woken through the kernel for every loop. Under
// OMP_WAIT_POLICY=passive the part waits as OpenMP's own threads do.
int rows_spin_limit()
{
    static const int limit = [] {
        const char *policy = getenv("OMP_WAIT_POLICY");
        if (policy && strcasecmp(policy, "passive") == 0)
            return 0;
        return 1 << 15;
    }();
    return limit;
}

inline void rows_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Waits until `value` no longer reads `old`; returns what it reads then.
template <class T> T rows_wait_change(const std::atomic<T> &value, T old)
{
    const int limit = rows_spin_limit();
    for (int spin = 0; spin < limit; spin++) {
        T now = value.load(std::memory_order_acquire);
        if (now != old)
            return now;
        rows_pause();
    }
    for (;;) {
        T now = value.load(std::memory_order_acquire);
        if (now != old)
            return now;
        value.wait(old, std::memory_order_acquire);
    }
}

// Runs member `member`'s share of the team's current loop.
void rows_share(rows_team *team, int member)
{
    rows_team *saved_team = rows_team_current;
    int saved_member = rows_member;
    rows_team_current = nullptr;
    rows_member = member;
    if (team->chunk > 0) {
        for (;;) {
            int64_t first = team->next.fetch_add(team->chunk, std::memory_order_relaxed);
            if (first >= team->end)
                break;
            int64_t last = first + team->chunk < team->end ? first + team->chunk : team->end;
            team->call(team->body, first, last);
        }
    } else {
        const int64_t span = team->end - team->begin;
        const int64_t first = team->begin + span * member / team->size;
        const int64_t last = team->begin + span * (member + 1) / team->size;
        if (first < last)
            team->call(team->body, first, last);
    }
    rows_team_current = saved_team;
    rows_member = saved_member;
}

} // namespace

void rows_detail::alone(void (*call)(void *, int64_t, int64_t), void *body, int64_t begin, int64_t end)
{
    rows_team *saved_team = rows_team_current;
    int saved_member = rows_member;
    rows_team_current = nullptr;
    rows_member = 0;
    call(body, begin, end);
    rows_team_current = saved_team;
    rows_member = saved_member;
}

void rows_team_loop(rows_team *team, int64_t begin, int64_t end, int64_t chunk,
                    void (*call)(void *, int64_t, int64_t), void *body)
{
    if (begin >= end)
        return;
    team->call = call;
    team->body = body;
    team->begin = begin;
    team->end = end;
    team->chunk = chunk;
    team->next.store(begin, std::memory_order_relaxed);
    team->pending.store(team->size - 1, std::memory_order_relaxed);
    team->generation.fetch_add(1, std::memory_order_release);
    team->generation.notify_all();
    if (chunk > 0)
        team->help.fetch_or(rows_help_open, std::memory_order_release);
    rows_share(team, 0);
    for (int left = team->pending.load(std::memory_order_acquire); left != 0;)
        left = rows_wait_change(team->pending, left);
    if (chunk > 0) {
        // Every block is taken; wait for the helpers still running one.
        uint32_t h = team->help.fetch_and(~rows_help_open, std::memory_order_acq_rel) & ~rows_help_open;
        while (h != 0)
            h = rows_wait_change(team->help, h);
    }
}

// Takes blocks of `team`'s loop if it is open to helpers; false if it was
// not.
static bool rows_team_help(rows_team *team)
{
    if (!(team->help.load(std::memory_order_relaxed) & rows_help_open))
        return false;
    uint32_t before = team->help.fetch_add(1, std::memory_order_acq_rel);
    bool joined = (before & rows_help_open) != 0;
    if (joined) {
        rows_member = -1;
        for (;;) {
            int64_t first = team->next.fetch_add(team->chunk, std::memory_order_relaxed);
            if (first >= team->end)
                break;
            int64_t last = first + team->chunk < team->end ? first + team->chunk : team->end;
            team->call(team->body, first, last);
        }
    }
    if (team->help.fetch_sub(1, std::memory_order_acq_rel) == 1)
        team->help.notify_all();
    return joined;
}

void rows_team_float(rows_team *parts, int count, const std::atomic<int> &running)
{
    // A thread that finds nothing to take for as long as a waiting thread
    // spins goes on to the end of the region (and OpenMP's own wait).
    const int limit = rows_spin_limit();
    for (int idle = 0; idle < limit && running.load(std::memory_order_acquire) > 0;) {
        bool helped = false;
        for (int p = 0; p < count; p++)
            helped |= rows_team_help(&parts[p]);
        if (helped) {
            idle = 0;
        } else {
            idle++;
            rows_pause();
        }
    }
}

void rows_team_serve(rows_team *team, int member)
{
    uint32_t seen = 0;
    for (;;) {
        seen = rows_wait_change(team->generation, seen);
        if (team->done)
            return;
        rows_share(team, member);
        if (team->pending.fetch_sub(1, std::memory_order_acq_rel) == 1)
            team->pending.notify_one();
    }
}

void rows_team_release(rows_team *team)
{
    team->done = true;
    team->generation.fetch_add(1, std::memory_order_release);
    team->generation.notify_all();
}
