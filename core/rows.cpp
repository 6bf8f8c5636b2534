#include "core/rows.h"
#include "core/rows_pool.h"
#include "platform/plat_waits.h"

#include <algorithm>
#include <chrono>

constinit thread_local rows_team *rows_team_current = nullptr;
constinit thread_local int rows_member = -1;

namespace {

// The most parts a stretch is cut into.
constexpr int rows_parts_most = 8;

// How long a waiting thread spins before it sleeps. Under the program's
// own policy, as the row loops' pool does (core/rows_pool.cpp): while the
// machine is quiet the gaps between one channel's loops are spun through,
// and a thread another program keeps from its processor does not spin for
// a while. Under a policy the user chose, as long as OpenMP's own threads
// do (platform/plat_waits.h).
std::chrono::nanoseconds rows_spin_time()
{
    return plat_waits_adaptive() ? rows_pool_spin_for_parts() : plat_waits_spin_time();
}

// Spins until `ready()` holds or the spin time has passed; true if it holds.
// A gap in the clock reads (the thread was off its processor) ends the spin
// and tells the pool.
template <class Ready> bool rows_spin(Ready ready)
{
    const std::chrono::nanoseconds limit = rows_spin_time();
    if (limit.count() == 0)
        return ready();
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    for (;;) {
        for (int k = 0; k < 64; k++) {
            if (ready())
                return true;
            rows_detail::pause();
        }
        const auto t = std::chrono::steady_clock::now();
        if (t - last >= limit) {
            rows_pool_spin_gap(t - last);
            return ready();
        }
        if (t - start >= limit)
            return ready();
        last = t;
    }
}

// Waits until `value` no longer reads `old`; returns what it reads then.
template <class T> T rows_wait_change(const std::atomic<T> &value, T old)
{
    T now = old;
    if (rows_spin([&] { return (now = value.load(std::memory_order_acquire)) != old; }))
        return now;
    for (;;) {
        now = value.load(std::memory_order_acquire);
        if (now != old)
            return now;
        value.wait(old, std::memory_order_acquire);
    }
}

// Shares of a static loop.
int rows_shares(const rows_team *team)
{
    return team->size < rows_shares_most ? team->size : rows_shares_most;
}

// Takes a block of run `r`, from its front or its back; false when none
// is left.
bool rows_take_block(rows_team::run &r, bool front, uint32_t &block)
{
    uint64_t v = r.left.load(std::memory_order_relaxed);
    for (;;) {
        const uint32_t low = (uint32_t)v, high = (uint32_t)(v >> 32);
        if (low >= high)
            return false;
        if (r.left.compare_exchange_weak(v, front ? v + 1 : v - (uint64_t{1} << 32), std::memory_order_relaxed)) {
            block = front ? low : high - 1;
            return true;
        }
    }
}

// Runs blocks of the team's current loop as long as any is left, as
// `member` (-1: a thread of another part): its own run first, then the
// others' from their backs, starting with the next member's. True if it
// ran any.
bool rows_take_blocks(rows_team *team, int member)
{
    bool took = false;
    const int runs = team->run_count;
    auto run_block = [&](uint32_t b) {
        const int64_t first = team->begin + (int64_t)b * team->chunk;
        team->call(team->body, first, std::min(first + team->chunk, team->end));
        took = true;
    };
    uint32_t b;
    if (member >= 0 && member < runs)
        while (rows_take_block(team->runs[member], true, b))
            run_block(b);
    for (int j = 1; j <= runs; j++) {
        rows_team::run &r = team->runs[member >= 0 ? (member + j) % runs : runs - j];
        while (rows_take_block(r, false, b))
            run_block(b);
    }
    return took;
}

// Cuts a block loop's blocks into its runs (see rows_team).
void rows_cut_runs(rows_team *team)
{
    int64_t blocks = (team->end - team->begin + team->chunk - 1) / team->chunk;
    // Block numbers are 32 bits: a loop of more blocks takes larger ones.
    if (blocks > INT32_MAX) {
        team->chunk = (team->end - team->begin + INT32_MAX - 1) / INT32_MAX;
        blocks = (team->end - team->begin + team->chunk - 1) / team->chunk;
    }
    const int runs = (int)std::min<int64_t>(rows_shares(team), blocks);
    for (int k = 0; k < runs; k++) {
        const uint64_t low = (uint64_t)(blocks * k / runs), high = (uint64_t)(blocks * (k + 1) / runs);
        team->runs[k].left.store(high << 32 | low, std::memory_order_relaxed);
    }
    team->run_count = runs;
}

// Runs share `k` of the team's static loop if it is still free; true if
// it did. Inside, the calling thread is number k of the part.
bool rows_take_share(rows_team *team, int k)
{
    const uint64_t bit = uint64_t{1} << k;
    if (team->taken.fetch_or(bit, std::memory_order_relaxed) & bit)
        return false;
    const int shares = rows_shares(team);
    const int64_t span = team->end - team->begin;
    const int64_t first = team->begin + span * k / shares;
    const int64_t last = team->begin + span * (k + 1) / shares;
    rows_member = k;
    if (first < last)
        team->call(team->body, first, last);
    return true;
}

// Runs shares of the team's static loop while any is free: `own` first (a
// member's; -1 for a thread of another part), then the lowest free one (a
// member: the shares after its own are its neighbours') or the highest (a
// helper: the ones the members reach last). True if it ran any.
bool rows_take_shares(rows_team *team, int own)
{
    const int shares = rows_shares(team);
    const uint64_t all = shares == 64 ? ~uint64_t{0} : (uint64_t{1} << shares) - 1;
    bool took = own >= 0 && own < shares && rows_take_share(team, own);
    for (;;) {
        const uint64_t free = ~team->taken.load(std::memory_order_relaxed) & all;
        if (free == 0)
            return took;
        took |= rows_take_share(team, own >= 0 ? __builtin_ctzll(free) : 63 - __builtin_clzll(free));
    }
}

// Takes what is left of the team's open loop: member `member`'s (-1: a
// thread of another part). True if it ran any of it.
bool rows_take(rows_team *team, int member)
{
    rows_team *saved_team = rows_team_current;
    int saved_member = rows_member;
    rows_team_current = nullptr;
    bool took;
    if (team->chunk > 0) {
        rows_member = member;
        took = rows_take_blocks(team, member);
    } else {
        took = rows_take_shares(team, member);
    }
    rows_team_current = saved_team;
    rows_member = saved_member;
    return took;
}

// Enters the team's loop if it is open and takes what is left of it as
// `member` (-1: a thread of another part); true if it ran any. Counted in
// `help` while inside, so the leader does not set up another loop under it.
// With nothing left to take, notes the loop's generation in `drained`.
bool rows_join(rows_team *team, int member, uint32_t *drained)
{
    const uint32_t before = team->help.fetch_add(1, std::memory_order_acq_rel);
    bool took = false;
    // The pool's loops may be over fewer threads than it has.
    if ((before & rows_help_open) && member < team->size) {
        took = rows_take(team, member);
        // Still inside: the leader cannot have started another loop yet,
        // so this is the generation of the one drained.
        if (!took && drained)
            *drained = team->generation.load(std::memory_order_acquire);
    }
    if (team->help.fetch_sub(1, std::memory_order_acq_rel) == 1)
        team->help.notify_all();
    return took;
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

bool rows_detail::pooled(int64_t begin, int64_t end, int64_t chunk, void (*call)(void *, int64_t, int64_t),
                         void *body)
{
    if (begin >= end)
        return true;
    const int team = rows_team_size();
    if (team <= 1 || end - begin <= chunk) {
        alone(call, body, begin, end);
        return true;
    }
    return rows_pool_loop(team, begin, end, chunk, call, body);
}

void rows_team_loop(rows_team *team, int64_t begin, int64_t end, int64_t chunk,
                    void (*call)(void *, int64_t, int64_t), void *body)
{
    if (begin >= end)
        return;
    // Nobody is inside: the last loop was closed and emptied.
    team->call = call;
    team->body = body;
    team->begin = begin;
    team->end = end;
    team->chunk = chunk;
    if (chunk > 0)
        rows_cut_runs(team);
    team->taken.store(0, std::memory_order_relaxed);
    team->help.fetch_or(rows_help_open, std::memory_order_release);
    team->generation.fetch_add(1, std::memory_order_release);
    team->generation.notify_all();
    // Helpers are woken for block loops only: a static loop's shares are
    // the members' own, taken by the time a sleeping helper would wake
    // (a thread of another part still takes a share that is free when it
    // looks), and each wake costs the leader a call into the kernel.
    if (team->opened && chunk > 0) {
        team->opened->fetch_add(1, std::memory_order_release);
        team->opened->notify_all();
    }
    rows_take(team, 0);
    // Everything is taken; wait for the threads still running a piece.
    uint32_t h = team->help.fetch_and(~rows_help_open, std::memory_order_acq_rel) & ~rows_help_open;
    while (h != 0)
        h = team->pooled ? rows_pool_wait_change(team->help, h) : rows_wait_change(team->help, h);
}

bool rows_team_join(rows_team *team, int member)
{
    return rows_join(team, member, nullptr);
}

// A loop of `team` a helper may join: open and not one it already found
// with nothing left (`drained`: that loop's generation).
static bool rows_team_joinable(const rows_team *team, uint32_t drained)
{
    return (team->help.load(std::memory_order_acquire) & rows_help_open) &&
           team->generation.load(std::memory_order_acquire) != drained;
}

// Takes shares or blocks of `team`'s loop if it is joinable; true if it
// ran any. A loop with nothing left to take stays open until its last
// piece is done: the helper notes it in `drained` and does not come back
// to it, or it would spin on it, taking processor time from the threads
// still at work.
static bool rows_team_help(rows_team *team, uint32_t &drained)
{
    return rows_team_joinable(team, drained) && rows_join(team, -1, &drained);
}

// A thread whose part is done: takes shares and blocks of the other parts'
// loops
// until `running` (the parts still at work) reaches 0. Between loops it
// spins as a waiting thread does and then sleeps until a loop opens or a
// part ends: a part done early would otherwise leave its processors idle
// while the slowest channel renders on its own part alone.
static void rows_team_float(rows_team *parts, int count, const std::atomic<int> &running,
                            const std::atomic<uint32_t> &opened)
{
    uint32_t drained[rows_parts_most];
    for (int p = 0; p < count; p++)
        drained[p] = parts[p].generation.load(std::memory_order_acquire) - 1;
    for (;;) {
        // Read before the look at the loops: a loop opened after the look
        // moves it, so the wait below cannot miss that loop.
        const uint32_t seen = opened.load(std::memory_order_acquire);
        if (running.load(std::memory_order_acquire) == 0)
            return;
        bool helped = false;
        for (int p = 0; p < count; p++)
            helped |= rows_team_help(&parts[p], drained[p]);
        if (helped)
            continue;
        auto open_or_done = [&] {
            if (running.load(std::memory_order_acquire) == 0)
                return true;
            for (int p = 0; p < count; p++)
                if (rows_team_joinable(&parts[p], drained[p]))
                    return true;
            return false;
        };
        if (!rows_spin(open_or_done))
            opened.wait(seen, std::memory_order_acquire);
    }
}

// A member's side: takes its part of the leader's loops until the leader
// lets the part go. A member woken after its loop was closed has nothing to
// do there and waits for the next.
static void rows_team_serve(rows_team *team, int member)
{
    uint32_t seen = 0;
    for (;;) {
        seen = rows_wait_change(team->generation, seen);
        if (team->done.load(std::memory_order_acquire))
            return;
        rows_join(team, member, nullptr);
    }
}

// The leader's side: lets the members go.
static void rows_team_release(rows_team *team)
{
    team->done.store(true, std::memory_order_relaxed);
    team->generation.fetch_add(1, std::memory_order_release);
    team->generation.notify_all();
}

void rows_parts_cut(int n, int count, const double *weights, int *first)
{
    double total = 0;
    if (weights)
        for (int p = 0; p < count; p++)
            total += weights[p] > 0 ? weights[p] : 0;
    if (!(total > 0)) {
        for (int p = 0; p <= count; p++)
            first[p] = n * p / count;
        return;
    }
    // One thread each, the rest by largest remainder of the weights'
    // shares; ties go to the earlier part, so a cut is the same each time
    // the weights are.
    int size[rows_parts_most];
    double rest[rows_parts_most];
    int given = 0;
    for (int p = 0; p < count; p++) {
        const double want = (n - count) * (weights[p] > 0 ? weights[p] : 0) / total;
        size[p] = 1 + (int)want;
        rest[p] = want - (int)want;
        given += size[p];
    }
    for (; given < n; given++) {
        int best = 0;
        for (int p = 1; p < count; p++)
            if (rest[p] > rest[best])
                best = p;
        size[best]++;
        rest[best] = -1;
    }
    first[0] = 0;
    for (int p = 0; p < count; p++)
        first[p + 1] = first[p] + size[p];
}

void rows_parts_run(int shares, void (*share)(void *ctx, int s), void *ctx, int threads, const double *weights)
{
    constexpr int most = rows_parts_most;
    if (shares < 1)
        return;
    rows_team parts[most];
    int first[most + 1] = {};
    std::atomic<int> running{0};
    std::atomic<uint32_t> opened{0};
    int count = 1;
    rows_pool_hush();
    const int levels = omp_get_max_active_levels();
    omp_set_max_active_levels(1);
    // Without a number given, as many threads as other programs leave
    // room for: a thread of the team beside another program's busy
    // thread would hold its part's loops for that thread's time slice.
    if (threads <= 0)
        threads = rows_pool_room_for(omp_get_max_threads());
#pragma omp parallel num_threads(threads)
    {
#pragma omp single
        {
            const int n = omp_get_num_threads();
            count = std::min(std::min(shares, n), most);
            rows_parts_cut(n, count, count == shares ? weights : nullptr, first);
            for (int p = 0; p < count; p++) {
                parts[p].size = first[p + 1] - first[p];
                parts[p].opened = count > 1 ? &opened : nullptr;
            }
            running.store(count, std::memory_order_relaxed);
        }
        const int t = omp_get_thread_num();
        int p = 0;
        while (p + 1 < count && first[p + 1] <= t)
            p++;
        rows_team &part = parts[p];
        const int member = t - first[p];
        if (member == 0) {
            rows_team_current = &part;
            for (int s = p; s < shares; s += count)
                share(ctx, s);
            rows_team_current = nullptr;
            rows_team_release(&part);
            running.fetch_sub(1, std::memory_order_release);
            opened.fetch_add(1, std::memory_order_release);
            opened.notify_all();
        } else {
            rows_team_serve(&part, member);
        }
        // A part done early lends its threads to the others' loops.
        rows_team_float(parts, count, running, opened);
    }
    omp_set_max_active_levels(levels);
}
