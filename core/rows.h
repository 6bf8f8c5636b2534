// Loops over the rows (or pixels, or parts) of a whole frame, run in
// parallel.
//
// Outside the render stretch a loop runs on the row loops' own pool
// (core/rows_pool.h), whose workers spin between loops while the machine
// is quiet; while other programs want every processor, or when another
// thread leads the pool, it is an OpenMP loop over the calling thread's
// team (passive waits, platform/plat_waits.h). In the threaded render modes the stretch runs
// inside one OpenMP parallel region of the engine thread's team, split into
// parts (`rows_team`): each part's first thread renders its channels and the
// others wait for its loops, so a loop there runs over that part of the
// team only. A nested OpenMP region would start new threads for every loop
// (libgomp keeps pools for top-level regions only), and one pool per render
// thread leaves more OpenMP threads than processors, which makes libgomp
// stop spinning between loops and wake every loop's threads through the
// kernel.
//
// The body of a loop runs on any thread of the team. A loop inside a body
// runs on the calling thread alone.
#pragma once

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <type_traits>

inline constexpr int rows_shares_most = 64;
inline constexpr uint32_t rows_help_open = 1u << 31;

// A part of a team: the threads that run one share of the render stretch.
struct rows_team {
    int size = 1;  // threads, the leader (member 0) included
    // A loop: [begin, end), in static shares or in blocks of `chunk` taken
    // as threads come free (chunk > 0). A static loop is cut into `size`
    // shares (at most rows_shares_most), as over the part's threads, and
    // each share is taken once from `taken`: member m takes share m first,
    // then any share still free, so a member the system wakes late does not
    // hold the loop up; it finds its share done.
    //
    // A block loop's blocks are cut the same way into `run_count` runs of
    // consecutive blocks, one a member: member m takes the blocks of run m
    // from its front, then those left in the other runs from their backs.
    // So on a quiet machine a row goes to the same thread in every loop over
    // the frame's rows and stays in that processor's caches from one stage
    // to the next, where blocks handed out in order from one counter put
    // most rows on another processor each loop; a thread that comes late
    // still finds its run taken by the others.
    void (*call)(void *body, int64_t begin, int64_t end) = nullptr;
    void *body = nullptr;
    int64_t begin = 0, end = 0, chunk = 0;
    struct alignas(64) run {
        // The run's blocks still free: [low 32 bits, high 32 bits).
        std::atomic<uint64_t> left{0};
    };
    run runs[rows_shares_most];
    int run_count = 0;
    std::atomic<uint64_t> taken{0};
    // Raised by the leader for each loop and once more, with `done`, to
    // let the members go.
    std::atomic<uint32_t> generation{0};
    std::atomic<bool> done{false};
    // While `rows_help_open` is set here the loop is open: the part's
    // members, and threads of other parts done with their own shares, take
    // its shares or blocks; the low bits count the threads inside. The
    // leader closes it once nothing is left to take and waits for those
    // inside, never for members that did not come.
    std::atomic<uint32_t> help{0};
    // Counts the loops opened and the parts done, across the parts of one
    // stretch (null outside one): the threads of a part that is done sleep
    // on it between the others' loops.
    std::atomic<uint32_t> *opened = nullptr;
    // The row loops' pool (core/rows_pool.h): its leader waits as the
    // pool's workers do.
    bool pooled = false;
};

// The part the calling thread leads, while it leads one and is not inside a
// loop of it.
extern constinit thread_local rows_team *rows_team_current;
// The calling thread's number within the part whose loop it runs a share
// of; -1 outside such loops (OpenMP's own number applies there).
extern constinit thread_local int rows_member;

// Runs a loop over `team` (the leader's call); returns when every member is
// done with it.
void rows_team_loop(rows_team *team, int64_t begin, int64_t end, int64_t chunk,
                    void (*call)(void *, int64_t, int64_t), void *body);

// A member's side: takes what is left of the team's loop if it is open and
// `member` is one of its threads; true if it ran any.
bool rows_team_join(rows_team *team, int member);

// Runs share(ctx, s) for every s in [0, shares) side by side, on parts of
// the calling thread's OpenMP team (`threads` threads; 0: the team as it
// is). The team is cut into as many parts of consecutive threads as there
// are shares, or threads, as even as the count allows; part p's first
// thread runs shares p, p + parts, ... with the part as its row-loop team,
// the part's other threads run its loops, and the threads of a part that
// is done take shares and blocks of the others' loops. The calling
// thread leads part 0. Loops that are not a part's own run on the calling
// thread alone. Returns when every share is done.
//
// `weights` (one per share, used when there are no more shares than
// threads) sizes the parts in proportion to them instead of evenly, each
// part at least one thread: a share that costs more gets more threads.
void rows_parts_run(int shares, void (*share)(void *ctx, int s), void *ctx, int threads = 0,
                    const double *weights = nullptr);

template <class Share> void rows_parts(int shares, Share &&share, int threads = 0, const double *weights = nullptr)
{
    using S = std::remove_reference_t<Share>;
    rows_parts_run(
        shares, [](void *ctx, int s) { (*static_cast<S *>(ctx))(s); }, &share, threads, weights);
}

// The first thread of each of `count` parts of `n` threads (and n at
// [count]): as even as the count allows, or in proportion to `weights`
// (null: even), every part at least one thread. `n` >= `count` >= 1.
void rows_parts_cut(int n, int count, const double *weights, int *first);

// Threads a loop started here would run on.
inline int rows_team_size()
{
    if (rows_team_current)
        return rows_team_current->size;
    // Inside a loop's body (rows_member >= 0) a loop runs alone.
    return rows_member >= 0 || omp_in_parallel() ? 1 : omp_get_max_threads();
}

// The calling thread's number within its loop's threads (use inside the
// body of a rows_for or rows_for_simd loop, for per-thread scratch sized by
// rows_team_size(): in a part it is the number of the share running, which
// one thread at a time runs, maybe one of another part; a rows_for_dynamic
// loop may also run on threads of other parts).
inline int rows_thread_num()
{
    return rows_member >= 0 ? rows_member : omp_get_thread_num();
}

namespace rows_detail {
// One step of a spin: tells the processor the thread is only waiting.
inline void pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A loop of a part run by the leader alone (too small, or not worth the
// hand-over): inside it the leader is thread 0 of one.
void alone(void (*call)(void *, int64_t, int64_t), void *body, int64_t begin, int64_t end);

// A loop started inside a part: over the part, or on the leader alone. A
// part of one thread still opens its block loops to the threads of parts
// that are done (its static loop is one share, which the leader takes).
inline void in_part(int64_t begin, int64_t end, int64_t chunk, void (*call)(void *, int64_t, int64_t), void *body,
                    bool parallel)
{
    const rows_team *team = rows_team_current;
    if (parallel && (team->size > 1 || (chunk > 0 && team->opened)))
        rows_team_loop(rows_team_current, begin, end, chunk, call, body);
    else
        alone(call, body, begin, end);
}

template <class Body> void call_each(void *body, int64_t begin, int64_t end)
{
    auto &f = *static_cast<Body *>(body);
    for (int64_t i = begin; i < end; i++)
        f(i);
}
template <class Body> void call_each_simd(void *body, int64_t begin, int64_t end)
{
    auto &f = *static_cast<Body *>(body);
#pragma omp simd
    for (int64_t i = begin; i < end; i++)
        f(i);
}

// Blocks per thread of a rows_for loop: enough that the threads that run
// on a processor of their own take over the blocks of one that shares its
// processor with another program (it runs at half speed or less, and in
// equal shares the whole loop would wait for it), few enough that taking a
// block costs nothing next to running it.
inline constexpr int64_t blocks_per_thread = 6;

inline int64_t block_of(int64_t begin, int64_t end)
{
    const int64_t blocks = (int64_t)omp_get_max_threads() * blocks_per_thread;
    const int64_t n = end > begin ? end - begin : 0;
    return n / blocks > 1 ? n / blocks : 1;
}

// A loop outside the parts, in blocks of `chunk`: on the pool, or alone
// where a loop runs alone. False if the pool is led by another thread
// (the caller runs it over OpenMP's team then).
bool pooled(int64_t begin, int64_t end, int64_t chunk, void (*call)(void *, int64_t, int64_t), void *body);
}

// body(i) for every i in [begin, end), over the threads in blocks taken as
// they come free (see rows_detail::blocks_per_thread); on the calling
// thread alone when `parallel` is false.
template <class Body> inline void rows_for(int64_t begin, int64_t end, Body &&body, bool parallel = true)
{
    using B = std::remove_reference_t<Body>;
    if (rows_team_current)
        return rows_detail::in_part(begin, end, 0, rows_detail::call_each<B>, &body, parallel);
    const int64_t block = rows_detail::block_of(begin, end);
    if (parallel && rows_detail::pooled(begin, end, block, rows_detail::call_each<B>, &body))
        return;
#pragma omp parallel for schedule(dynamic, block) if (parallel)
    for (int64_t i = begin; i < end; i++)
        body(i);
}

// As rows_for, for a body the compiler should vectorise across i.
template <class Body> inline void rows_for_simd(int64_t begin, int64_t end, Body &&body, bool parallel = true)
{
    using B = std::remove_reference_t<Body>;
    if (rows_team_current)
        return rows_detail::in_part(begin, end, 0, rows_detail::call_each_simd<B>, &body, parallel);
    const int64_t block = rows_detail::block_of(begin, end);
    if (parallel && rows_detail::pooled(begin, end, block, rows_detail::call_each_simd<B>, &body))
        return;
#pragma omp parallel for simd schedule(simd : dynamic, block) if (parallel)
    for (int64_t i = begin; i < end; i++)
        body(i);
}

// out[i] = f(in[i]) for the w elements of each of `rows` rows (out may be
// in), the rows over the threads. The row's pointers are locals of the
// loop: a byte store may alias anything, and a loop that read them through
// a capture would load them again after every store and not vectorise.
template <class Out, class In, class F> inline void rows_map(Out *out, const In *in, size_t w, int64_t rows, F f)
{
    rows_for(0, rows, [=](int64_t y) {
        Out *o = out + (size_t)y * w;
        const In *p = in + (size_t)y * w;
#pragma omp simd
        for (size_t i = 0; i < w; i++)
            o[i] = f(p[i]);
    });
}

// The frame rows [first, end) one band of rows_for_bands draws.
struct rows_band {
    int32_t first, end;
};

// For many small shapes that must be drawn in order: body(first, end) for
// bands of rows [first, end) that together make rows 0 .. rows - 1, four
// bands a thread (the shapes crowd into some rows), the bands over the
// threads; the body draws every shape in order over its band's rows only,
// so every pixel ends as one thread's walk would leave it. One thread
// takes all the rows as one band.
template <class Body> inline void rows_for_bands(int32_t rows, Body &&body)
{
    if (rows <= 0)
        return;
    const int32_t team = rows_team_size();
    const int64_t bands = std::clamp<int64_t>(team <= 1 ? 1 : 4 * (int64_t)team, 1, rows);
    rows_for(0, bands, [&](int64_t k) { body((int32_t)(rows * k / bands), (int32_t)(rows * (k + 1) / bands)); });
}

// body(i) for every i in [begin, end), in blocks of `chunk` that the
// threads take as they come free: a thread the system wakes late does not
// hold the loop up.
template <class Body>
inline void rows_for_dynamic(int64_t begin, int64_t end, int64_t chunk, Body &&body, bool parallel = true)
{
    using B = std::remove_reference_t<Body>;
    if (chunk < 1)
        chunk = 1;
    if (rows_team_current)
        return rows_detail::in_part(begin, end, chunk, rows_detail::call_each<B>, &body, parallel);
    if (parallel && rows_detail::pooled(begin, end, chunk, rows_detail::call_each<B>, &body))
        return;
#pragma omp parallel for schedule(dynamic, chunk) if (parallel)
    for (int64_t i = begin; i < end; i++)
        body(i);
}
