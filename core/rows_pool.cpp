#include "core/rows_pool.h"
#include "core/rows.h"
#include "platform/plat_waits.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

// When the pool serves, and how its workers wait for the next loop:
//
// - The pool serves the loops unless other programs want every processor
//   (below) or the user set a policy (platform/plat_waits.h): then the
//   loops run over OpenMP's team, whose waits are passive. On a loaded
//   machine (16 busy processes on eight processors, or load 20 to 35) the
//   pool with its workers sleeping was up to twice as slow as that team,
//   whose threads sleep at once and join each loop in step, while the
//   pool's are woken late and chase the loops.
// - A worker spins up to rows_pool_spin_most after a loop, then sleeps
//   until the leader's next loop wakes it. On a quiet machine the next
//   loop of a turn comes within the spin and a spinning worker joins it
//   at once; a sleeping one costs a wake through the kernel and comes late.
// - It spins only while spinning pays: if fewer than a quarter of its
//   recent waits ended within the spin time (measured whether it spun or
//   slept), it sleeps at once.
// - The pool gives the processors back as soon as another program wants
//   them: when a thread of the pool waited for its processor, since its
//   last look, for rows_pool_taken_least or more (the time the system
//   says the thread waited while it could run, or a gap that long in its
//   clock reads while it spun; each thread looks as it waits, the leader
//   at every loop, asking the system at most once a millisecond), and was
//   taken so again within rows_pool_taken_again (or that soon after its
//   last rest), that thread rests for a while (5 ms, doubled while it
//   rests again within a second, at most 40 ms): it does not spin, and a
//   worker sits the loops out, asleep, until the rest is over. A thread
//   taken once met a burst: on a quiet machine the system's threads and
//   the program's own took the team's processors, some of them for
//   milliseconds, a dozen times a second in the heavy scenes, and
//   resting at every take (doubled, as they came within a second) kept
//   one worker of seven out for a seventh to two fifths of the turns,
//   each of those turns a fifth slower. A busy program takes the thread
//   again within its next slices. The threads on
//   processors of their own keep spinning and take the blocks; a worker
//   that shares its processor with a busy program would hold a block for
//   that program's whole slice while the loop waits for it. So the team
//   shrinks to the processors that are free, and grows back as the rests
//   run out. Another program that shares a processor takes it for whole
//   time slices (a millisecond or more); the program's own short threads
//   (audio, input) take it for microseconds and do not count: counting
//   every switch, as the pool first did, put it to rest most of the time
//   on a quiet machine. Where the system does not say how long a thread
//   waited, every involuntary switch counts. (Until now one thread taken
//   stopped every thread's spin and the loops went to OpenMP's team:
//   beside one busy process a worker of the eight is taken every few
//   milliseconds, and the heavy scene made 86-109 turns a second where
//   resting that worker alone makes 132-147.) The longest rest is
//   short: the program's own bursts take the workers' processors too (a
//   new scene's loading turn; in the threaded render modes the parts'
//   threads, which are OpenMP's, beside the pool's), and rests that grew
//   to 160 ms through such a burst left the pool three or four of its
//   seven workers for a dozen turns after it. A worker that shares its
//   processor with another program is back in 40 ms, is taken again at
//   once and rests again, at the cost of one block held each time. Even
//   40 ms is long after the parts: heavy-mixed's parts started six or
//   seven rests a turn, and its turns over one team after a block of
//   parts ran with three or four workers for six turns and more (7-10
//   ms against 4-6). So when the turns go back from the parts to the
//   pool, every rest ends and its takes are forgotten
//   (rows_pool_forgive); a resting worker looks every 5 ms whether its
//   rest still holds.
// - While a thread of the program was lately taken, and while the loops
//   run short of the team, the leader asks every few milliseconds how
//   many threads of the whole system run or wait to run. Those of other
//   programs (the fewest of the last few counts, so that a burst does not
//   count) leave the team room for its size less them:
//   - when they are at least as many as the team's threads, every
//     processor is wanted and the loops go to OpenMP's team;
//   - otherwise the loops run over the members that have room (the
//     leader and the first workers), and the workers past the room sit the
//     loops out, asleep, until a loop makes room for them again; the
//     render parts take as many threads (rows_pool_room_for). Beside four
//     busy programs on eight processors the system kept the team's
//     threads off the busy processors and put them two to a free one,
//     where they took each other's processors and rested by turns: the
//     heavy scene made 89-110 turns a second against 115-131 held to the
//     four free processors beside the same programs. Held to the room,
//     the team's four threads spread over the four free processors
//     (112-138).
//   Beside fewer busy programs than processors the pool keeps the loops
//   with the workers that have room: the leader starts each loop at once
//   and a worker that shares its processor comes late and finds the
//   blocks taken by those that do not, where OpenMP's team hands some of
//   them to it and waits for it (half the processors busy: 84-89 turns a
//   second against 62-68 on that team; the pool resting on a quiet
//   machine, 142-167 against 92-152).
//
// The leader's wait for the blocks still running follows the same rule
// (without the hit rate: that wait is as long as a block).
//
// Threads: the leader (whichever thread holds `in_use`) and the workers;
// the workers' vector is changed only by the thread that holds `in_use`.

namespace {

using rows_clock = std::chrono::steady_clock;

constexpr int rows_pool_most = 256;
constexpr std::chrono::microseconds rows_pool_spin_most{250};
// A thread that waited this long for its processor since its last look
// was taken by another program (or a gap this long between two clock reads
// of a spin, normally a microsecond or two apart).
constexpr std::chrono::microseconds rows_pool_taken_least{300};
// How often a thread asks the system how long it waited: once a
// millisecond at most. The question is a read of a file of the system's
// (1.7 us here), and asked at every loop by the leader, twice, and by
// every worker it made an empty loop of eight threads take 7 us where it
// takes 3.5 without; a thread taken for 300 us is still seen within a
// millisecond of it, and the waits add up between looks.
constexpr std::chrono::milliseconds rows_pool_look_every{1};
// A thread taken again within this time of its last take (or of the end of
// its rest) rests.
constexpr std::chrono::milliseconds rows_pool_taken_again{50};
constexpr std::chrono::milliseconds rows_pool_rest_first{5}, rows_pool_rest_most{40};
constexpr std::chrono::seconds rows_pool_rest_again{1};
// How often a resting pool asks whether other programs want every processor.
constexpr std::chrono::milliseconds rows_pool_crowd_every{5};
// Looks at the other programs' threads a room is the fewest of.
constexpr int rows_pool_looks_kept = 4;
// Waits a worker remembers for its hit rate (halved past this).
constexpr int rows_pool_waits_kept = 32;

struct rows_pool_state {
    rows_team team;
    std::atomic<bool> in_use{false};
    std::atomic<bool> hush{false};
    std::vector<std::thread> workers;
    std::atomic<int> running{0}, asleep{0};
    // The members the loops have room for now (the leader included): the
    // workers past it sit the loops out.
    std::atomic<int> room{rows_pool_most};

    rows_pool_state() { team.pooled = true; }
    ~rows_pool_state();
};

rows_pool_state &rows_pool()
{
    static rows_pool_state pool;
    return pool;
}

// The spin every wait starts with.
constexpr rows_clock::duration rows_pool_spin_time()
{
    return std::chrono::duration_cast<rows_clock::duration>(rows_pool_spin_most);
}

// Spins for up to `limit` until `value` no longer reads `old` (`now` then
// holds what it reads). False when the time ran out, the workers were
// hushed, or the clock showed a gap (`gap` set).
bool rows_pool_spin(const std::atomic<uint32_t> &value, uint32_t old, uint32_t &now, rows_clock::duration limit,
                    bool &gap)
{
    gap = false;
    if (limit.count() <= 0)
        return false;
    const rows_clock::time_point start = rows_clock::now();
    rows_clock::time_point last = start;
    auto &pool = rows_pool();
    for (;;) {
        for (int k = 0; k < 64; k++) {
            if ((now = value.load(std::memory_order_acquire)) != old)
                return true;
            rows_detail::pause();
        }
        const rows_clock::time_point t = rows_clock::now();
        if (t - last >= rows_pool_taken_least) {
            gap = true;
            return false;
        }
        if (t - start >= limit || pool.hush.load(std::memory_order_relaxed))
            return false;
        last = t;
    }
}

// A thread's own record of its waits (each worker's, the leader's, and
// those of the render parts' threads), and its rest.
struct rows_waiter {
    int64_t delay = -1, preemptions = -1;
    // When it last asked (steady-clock ticks).
    int64_t looked_at = rows_pool_rest::never;
    int waits = 0, hits = 0;
    rows_pool_rest rest;
};

constinit thread_local rows_waiter rows_pool_waiter;

// Takes before this (steady-clock ticks) are forgiven: the rests they
// started are over (rows_pool_forgive).
std::atomic<int64_t> rows_pool_forgiven_at{rows_pool_rest::never};

// Until when (steady-clock ticks) the latest rest of any thread lasts:
// until then the leader asks whether other programs want every processor.
std::atomic<int64_t> rows_pool_resting_until{0};
std::atomic<bool> rows_pool_always_serves{false};
// Other programs' threads a test says run beside the pool (-1: the
// system's count).
std::atomic<int> rows_pool_others_told{-1};

// Whether the system took the thread's processor since its last look.
bool rows_pool_taken_since(rows_waiter &w)
{
    const int64_t delay = plat_waits_run_delay();
    if (delay >= 0) {
        const bool taken = w.delay >= 0 && delay - w.delay >= std::chrono::nanoseconds(rows_pool_taken_least).count();
        w.delay = delay;
        return taken;
    }
    const int64_t count = plat_waits_preemptions();
    const bool taken = w.preemptions >= 0 && count != w.preemptions;
    w.preemptions = count;
    return taken;
}

// The rest after a thread taken at `t` whose last rest started at `last`.
int64_t rows_pool_rest_after(int64_t t, int64_t last, int64_t rest)
{
    const int64_t first = std::chrono::duration_cast<rows_clock::duration>(rows_pool_rest_first).count();
    const int64_t most = std::chrono::duration_cast<rows_clock::duration>(rows_pool_rest_most).count();
    const int64_t again = std::chrono::duration_cast<rows_clock::duration>(rows_pool_rest_again).count();
    return t - last < again ? std::clamp(rest * 2, first, most) : first;
}

// Notes whether the system took the thread's processor since its last look
// (or `gap`): taken again soon, it rests for a while. Without a gap it
// asks the system at most every rows_pool_look_every.
void rows_pool_look(rows_waiter &w, bool gap, rows_clock::time_point now)
{
    const int64_t t = now.time_since_epoch().count();
    const bool due = t - w.looked_at >= std::chrono::duration_cast<rows_clock::duration>(rows_pool_look_every).count();
    if (!gap && !due)
        return;
    // A gap is asked about too, so that its wait is not counted again at
    // the next look.
    w.looked_at = t;
    const bool taken = rows_pool_taken_since(w) || gap;
    if (!taken)
        return;
    if (w.rest.taken_at < rows_pool_forgiven_at.load(std::memory_order_relaxed))
        w.rest = rows_pool_rest{};
    if (!rows_pool_rest_taken(w.rest, t))
        return;
    int64_t until = rows_pool_resting_until.load(std::memory_order_relaxed);
    while (until < w.rest.until &&
           !rows_pool_resting_until.compare_exchange_weak(until, w.rest.until, std::memory_order_relaxed)) {
    }
}

// Whether the calling thread rests at `now`.
bool rows_pool_resting(const rows_waiter &w, rows_clock::time_point now)
{
    return now.time_since_epoch().count() < w.rest.until &&
           w.rest.rested_at >= rows_pool_forgiven_at.load(std::memory_order_relaxed);
}

// How many threads of a team of `team` the processors have room for: the
// team less the threads of other programs that run or wait to run (the
// system's count less the leader and the workers awake; the program's
// other threads count as others'), the fewest of the last
// rows_pool_looks_kept looks so that a burst does not count. Asked again
// at most every rows_pool_crowd_every; 0 where the system does not say.
int rows_pool_room(int team, rows_clock::time_point now)
{
    static std::atomic<int64_t> next{0};
    static std::atomic<int> others[rows_pool_looks_kept];
    static std::atomic<unsigned> look{0};
    const int64_t t = now.time_since_epoch().count();
    const int64_t every = std::chrono::duration_cast<rows_clock::duration>(rows_pool_crowd_every).count();
    const int64_t due = next.load(std::memory_order_relaxed);
    if (t >= due) {
        next.store(t + every, std::memory_order_relaxed);
        const int runnable = plat_waits_runnable();
        const auto &pool = rows_pool();
        const int ours =
            1 + pool.running.load(std::memory_order_relaxed) - pool.asleep.load(std::memory_order_relaxed);
        const int seen = runnable < 0 ? rows_pool_most : std::max(runnable - ours, 0);
        // Looks from before a pause in the looking are stale.
        if (t - due >= rows_pool_looks_kept * every)
            for (std::atomic<int> &o : others)
                o.store(seen, std::memory_order_relaxed);
        others[look.fetch_add(1, std::memory_order_relaxed) % rows_pool_looks_kept].store(seen,
                                                                                          std::memory_order_relaxed);
    }
    int fewest = rows_pool_most;
    for (const std::atomic<int> &o : others)
        fewest = std::min(fewest, o.load(std::memory_order_relaxed));
    return std::max(team - fewest, 0);
}

void rows_pool_note(rows_waiter &w, bool hit)
{
    w.waits++;
    w.hits += hit;
    if (w.waits >= rows_pool_waits_kept) {
        w.waits /= 2;
        w.hits /= 2;
    }
}

// Waits until `value` no longer reads `old`, spinning first as the rule at
// the top says; returns what it reads then. `worker`: a worker's wait for
// the next loop (its hit rate counts, and a hush stops its spin).
uint32_t rows_pool_await(const std::atomic<uint32_t> &value, uint32_t old, bool worker)
{
    rows_waiter &w = rows_pool_waiter;
    const rows_clock::duration spin = rows_pool_spin_time();
    const rows_clock::time_point start = rows_clock::now();
    rows_pool_look(w, false, start);
    bool spins = !rows_pool_resting(w, start) && (!worker || w.waits < 8 || w.hits * 4 >= w.waits);
    if (worker && rows_pool().hush.load(std::memory_order_relaxed))
        spins = false;
    uint32_t now = old;
    bool gap = false;
    if (spins && rows_pool_spin(value, old, now, spin, gap)) {
        if (worker)
            rows_pool_note(w, true);
        return now;
    }
    if (gap)
        rows_pool_look(w, true, rows_clock::now());
    std::atomic<int> &asleep = rows_pool().asleep;
    if (worker)
        asleep.fetch_add(1, std::memory_order_relaxed);
    for (;;) {
        now = value.load(std::memory_order_acquire);
        if (now != old)
            break;
        value.wait(old, std::memory_order_acquire);
    }
    if (worker)
        asleep.fetch_sub(1, std::memory_order_relaxed);
    if (worker)
        rows_pool_note(w, rows_clock::now() - start <= spin);
    return now;
}

// A worker: joins the leader's loops as member `member` until the pool is
// let go, from the first loop opened after `seen` (the generation when it
// was started: a loop opened before the thread runs is still its to join).
void rows_pool_serve(int member, uint32_t seen)
{
    auto &pool = rows_pool();
    const rows_waiter &w = rows_pool_waiter;
    for (;;) {
        if (pool.team.done.load(std::memory_order_acquire))
            return;
        // Resting: sits the loops out (the rest is short next to the wait
        // for the pool to be let go at exit).
        if (rows_pool_resting(w, rows_clock::now())) {
            pool.asleep.fetch_add(1, std::memory_order_relaxed);
            // In steps, so that a rest forgiven ends within one.
            std::this_thread::sleep_until(std::min(rows_clock::time_point(rows_clock::duration(w.rest.until)),
                                                   rows_clock::now() + rows_pool_rest_first));
            pool.asleep.fetch_sub(1, std::memory_order_relaxed);
            continue;
        }
        // Past the room: sits the loops out, asleep, until a loop makes
        // room for it (or the pool is let go).
        if (const int room = pool.room.load(std::memory_order_acquire); member >= room) {
            pool.asleep.fetch_add(1, std::memory_order_relaxed);
            pool.room.wait(room, std::memory_order_acquire);
            pool.asleep.fetch_sub(1, std::memory_order_relaxed);
            continue;
        }
        seen = rows_pool_await(pool.team.generation, seen, true);
        if (pool.team.done.load(std::memory_order_acquire))
            return;
        rows_team_join(&pool.team, member);
    }
}

// Starts workers up to a team of `team` (the calling thread holds
// `in_use`); returns the team it has.
int rows_pool_grow(int team)
{
    auto &pool = rows_pool();
    team = std::min(team, rows_pool_most);
    while ((int)pool.workers.size() < team - 1) {
        try {
            pool.workers.emplace_back(rows_pool_serve, (int)pool.workers.size() + 1,
                                      pool.team.generation.load(std::memory_order_acquire));
        } catch (const std::system_error &) {
            break;
        }
    }
    pool.running.store((int)pool.workers.size(), std::memory_order_relaxed);
    return std::min(team, (int)pool.workers.size() + 1);
}

// The pool serves under the program's own policy only: a policy the user
// set is OpenMP's to follow.
bool rows_pool_serves()
{
    static const bool serves = plat_waits_adaptive();
    return serves;
}

bool rows_pool_hold()
{
    return !rows_pool().in_use.exchange(true, std::memory_order_acquire);
}

void rows_pool_free()
{
    rows_pool().in_use.store(false, std::memory_order_release);
}

// The threads of a team of `team` the processors have room for at `now`:
// rows_pool_room while a thread of the program was lately taken or the
// pool's loops run short of the team, the whole team otherwise (at least
// one under a count a test told, the whole team while the pool always
// serves).
int rows_pool_room_at(int team, rows_clock::time_point now)
{
    if (const int told = rows_pool_others_told.load(std::memory_order_relaxed); told >= 0)
        return std::clamp(team - told, 1, team);
    if (rows_pool_always_serves.load(std::memory_order_relaxed))
        return team;
    if (now.time_since_epoch().count() >= rows_pool_resting_until.load(std::memory_order_relaxed) &&
        rows_pool().room.load(std::memory_order_relaxed) >= team)
        return team;
    return rows_pool_room(team, now);
}

} // namespace

bool rows_pool_rest_taken(rows_pool_rest &r, int64_t t)
{
    const int64_t again = std::chrono::duration_cast<rows_clock::duration>(rows_pool_taken_again).count();
    const bool soon = t - std::max(r.taken_at, r.until) < again;
    r.taken_at = t;
    if (!soon)
        return false;
    r.rest = rows_pool_rest_after(t, r.rested_at, r.rest);
    r.rested_at = t;
    r.until = t + r.rest;
    return true;
}

void rows_pool_forgive()
{
    rows_pool_forgiven_at.store(rows_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

bool rows_pool_loop(int team, int64_t begin, int64_t end, int64_t chunk, void (*call)(void *, int64_t, int64_t),
                    void *body)
{
    if (!rows_pool_serves())
        return false;
    const rows_clock::time_point now = rows_clock::now();
    rows_pool_look(rows_pool_waiter, false, now);
    const int room = rows_pool_room_at(team, now);
    if (room == 0)
        return false;
    if (!rows_pool_hold())
        return false;
    auto &pool = rows_pool();
    pool.hush.store(false, std::memory_order_relaxed);
    pool.team.size = std::min(rows_pool_grow(team), room);
    if (pool.room.exchange(pool.team.size, std::memory_order_release) < pool.team.size)
        pool.room.notify_all();
    rows_team_loop(&pool.team, begin, end, chunk, call, body);
    rows_pool_free();
    return true;
}

int rows_pool_room_for(int team)
{
    if (!rows_pool_serves())
        return team;
    const int room = rows_pool_room_at(team, rows_clock::now());
    return room > 0 ? room : team;
}

void rows_pool_start(int team)
{
    if (!rows_pool_serves() || !rows_pool_hold())
        return;
    rows_pool_grow(team);
    rows_pool_free();
}

int rows_pool_workers()
{
    return rows_pool().running.load(std::memory_order_relaxed);
}

// At exit. The program may end from inside a loop (a loop's body or
// another thread calling exit): then the workers are left to end with the
// process, neither joined nor destroyed while they run.
rows_pool_state::~rows_pool_state()
{
    if (in_use.exchange(true, std::memory_order_acquire)) {
        for (std::thread &t : workers)
            t.detach();
        return;
    }
    in_use.store(false, std::memory_order_release);
    rows_pool_stop();
}

int rows_pool_asleep()
{
    return rows_pool().asleep.load(std::memory_order_relaxed);
}

void rows_pool_stop()
{
    auto &pool = rows_pool();
    while (!rows_pool_hold())
        std::this_thread::yield();
    pool.team.done.store(true, std::memory_order_release);
    pool.team.generation.fetch_add(1, std::memory_order_release);
    pool.team.generation.notify_all();
    pool.room.store(rows_pool_most, std::memory_order_release);
    pool.room.notify_all();
    for (std::thread &t : pool.workers) {
        if (t.get_id() == std::this_thread::get_id())
            t.detach();  // a worker ends the program from a loop's body
        else
            t.join();
    }
    pool.workers.clear();
    pool.running.store(0, std::memory_order_relaxed);
    pool.team.done.store(false, std::memory_order_release);
    rows_pool_free();
}

void rows_pool_always(bool on)
{
    rows_pool_always_serves.store(on, std::memory_order_relaxed);
}

int rows_pool_others(int threads)
{
    return rows_pool_others_told.exchange(threads, std::memory_order_relaxed);
}

void rows_pool_hush()
{
    rows_pool().hush.store(true, std::memory_order_relaxed);
}

std::chrono::nanoseconds rows_pool_spin_for_parts()
{
    if (!rows_pool_serves())
        return std::chrono::nanoseconds(0);
    const rows_clock::time_point now = rows_clock::now();
    rows_pool_look(rows_pool_waiter, false, now);
    if (rows_pool_resting(rows_pool_waiter, now))
        return std::chrono::nanoseconds(0);
    return rows_pool_spin_time();
}

void rows_pool_spin_gap(std::chrono::nanoseconds gap)
{
    if (rows_pool_serves() && gap >= rows_pool_taken_least)
        rows_pool_look(rows_pool_waiter, true, rows_clock::now());
}

uint32_t rows_pool_wait_change(const std::atomic<uint32_t> &value, uint32_t old)
{
    return rows_pool_await(value, old, false);
}
