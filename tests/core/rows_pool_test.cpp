// The row loops' pool: every index once for any team and block, thread
// numbers that no two threads hold at once, loops inside loops and loops
// from other threads, a team of one, workers let go while they sleep, and
// loops kept to the room other programs leave.
// Counting stress tests: ThreadSanitizer reports false races in libgomp.
#include "core/rows.h"
#include "core/rows_pool.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Sets the team for the test's loops and puts it back.
struct team_of {
    const int before = omp_get_max_threads();
    explicit team_of(int threads) { omp_set_num_threads(threads); }
    ~team_of() { omp_set_num_threads(before); }
};

// Visits of each index, and whether two threads ever held one thread
// number at once or a number fell outside the team.
struct tally {
    std::vector<std::atomic<int>> seen;
    std::unique_ptr<std::atomic<int>[]> holding;
    int team;
    std::atomic<int> shared{0}, out_of_team{0};

    tally(int64_t end, int team_size)
        : seen((size_t)std::max<int64_t>(end, 1)), holding(new std::atomic<int>[(size_t)team_size]()), team(team_size)
    {
    }
    void visit(int64_t i)
    {
        const int t = rows_thread_num();
        if (t < 0 || t >= team) {
            out_of_team++;
            return;
        }
        if (holding[(size_t)t].fetch_add(1) != 0)
            shared++;
        seen[(size_t)i].fetch_add(1, std::memory_order_relaxed);
        holding[(size_t)t].fetch_sub(1);
    }
    bool each_once(int64_t begin, int64_t end) const
    {
        for (int64_t i = 0; i < (int64_t)seen.size(); i++)
            if (seen[(size_t)i].load() != (i >= begin && i < end ? 1 : 0))
                return false;
        return true;
    }
};

enum class loop_kind { plain, simd, dynamic };

// The pool serves the tests' loops however loaded the machine.
class rows_pool_test : public ::testing::Test {
protected:
    void SetUp() override { rows_pool_always(true); }
    void TearDown() override { rows_pool_always(false); }
};

void run(loop_kind kind, int64_t begin, int64_t end, int64_t chunk, tally &t)
{
    auto visit = [&](int64_t i) { t.visit(i); };
    switch (kind) {
    case loop_kind::plain:
        rows_for(begin, end, visit);
        break;
    case loop_kind::simd:
        rows_for_simd(begin, end, visit);
        break;
    case loop_kind::dynamic:
        rows_for_dynamic(begin, end, chunk, visit);
        break;
    }
}

} // namespace

TEST_F(rows_pool_test, every_index_once_for_any_team_and_block)
{
    struct range {
        int64_t begin, end;
    };
    const range ranges[] = {{0, 1}, {0, 7}, {3, 1080}, {0, 4096}};
    for (int threads : {1, 2, 3, 8}) {
        team_of team(threads);
        for (loop_kind kind : {loop_kind::plain, loop_kind::simd, loop_kind::dynamic})
            for (int64_t chunk : {1, 3, 64})
                for (const range &r : ranges) {
                    tally t(r.end, rows_team_size());
                    run(kind, r.begin, r.end, chunk, t);
                    EXPECT_TRUE(t.each_once(r.begin, r.end))
                        << "team " << threads << ", kind " << (int)kind << ", chunk " << chunk << ", [" << r.begin
                        << ", " << r.end << ")";
                    EXPECT_EQ(t.shared.load(), 0) << "team " << threads;
                    EXPECT_EQ(t.out_of_team.load(), 0) << "team " << threads;
                }
    }
}

// Many small loops back to back: workers that come late, spin or sleep
// between loops, and join a loop as it closes still run each index once.
TEST_F(rows_pool_test, many_short_loops_stay_exact)
{
    team_of team(8);
    int wrong = 0;
    for (int loop = 0; loop < 3000; loop++) {
        const int64_t end = 1 + loop % 97;
        tally t(end, rows_team_size());
        run(loop % 3 == 0 ? loop_kind::dynamic : loop_kind::plain, 0, end, 1, t);
        wrong += !t.each_once(0, end) || t.shared.load() || t.out_of_team.load();
    }
    EXPECT_EQ(wrong, 0);
}

// A loop inside a loop's body runs on the thread that runs that body, as
// thread 0 of one.
TEST_F(rows_pool_test, a_loop_inside_a_body_runs_on_its_thread)
{
    team_of team(4);
    std::atomic<int> wrong{0}, visits{0};
    rows_for(0, 64, [&](int64_t) {
        const std::thread::id self = std::this_thread::get_id();
        const int number = rows_thread_num();
        if (rows_team_size() != 1)
            wrong++;
        rows_for(0, 16, [&](int64_t) {
            visits++;
            if (std::this_thread::get_id() != self || rows_thread_num() != 0)
                wrong++;
        });
        if (rows_thread_num() != number)
            wrong++;
    });
    EXPECT_EQ(visits.load(), 64 * 16);
    EXPECT_EQ(wrong.load(), 0);
}

// Threads other than the pool's leader loop at the same time (loaders,
// tests): one leads the pool, the others run over OpenMP's team, and each
// loop still visits every index once.
TEST_F(rows_pool_test, loops_from_several_threads_at_once)
{
    team_of team(4);
    std::atomic<int> wrong{0};
    auto loops = [&] {
        omp_set_num_threads(4);
        for (int loop = 0; loop < 200; loop++) {
            tally t(500, rows_team_size());
            run(loop % 2 ? loop_kind::plain : loop_kind::dynamic, 0, 500, 7, t);
            wrong += !t.each_once(0, 500) || t.shared.load() || t.out_of_team.load();
        }
    };
    std::vector<std::thread> others;
    for (int k = 0; k < 3; k++)
        others.emplace_back(loops);
    loops();
    for (std::thread &t : others)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A team of one runs on the calling thread alone and starts no worker.
TEST_F(rows_pool_test, a_team_of_one_runs_alone)
{
    rows_pool_stop();
    team_of team(1);
    const std::thread::id self = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    rows_for(0, 1000, [&](int64_t) { elsewhere += std::this_thread::get_id() != self || rows_thread_num() != 0; });
    EXPECT_EQ(elsewhere.load(), 0);
    EXPECT_EQ(rows_pool_workers(), 0);
}

// Workers asleep between loops are let go and joined (as at exit), and
// the next loop starts them again.
TEST_F(rows_pool_test, sleeping_workers_are_joined_and_started_again)
{
    rows_pool_stop();
    team_of team(3);
    rows_pool_start(3);
    EXPECT_EQ(rows_pool_workers(), 2);
    rows_pool_hush();
    while (rows_pool_asleep() < rows_pool_workers())
        std::this_thread::yield();
    rows_pool_stop();
    EXPECT_EQ(rows_pool_workers(), 0);
    tally again(100, rows_team_size());
    run(loop_kind::plain, 0, 100, 1, again);
    EXPECT_TRUE(again.each_once(0, 100));
    EXPECT_EQ(rows_pool_workers(), 2);
}

// The workers are woken for a loop and take blocks of it: the leader's
// first block waits until a worker has run one.
TEST_F(rows_pool_test, workers_take_part_in_a_loop)
{
    team_of team(4);
    std::atomic<int> others{0};
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    rows_for_dynamic(0, 64, 1, [&](int64_t) {
        if (rows_thread_num() != 0) {
            others++;
            return;
        }
        while (others.load() == 0 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
    });
    EXPECT_GT(others.load(), 0);
}

// Beside other programs' busy threads the loops run over the members that
// have room, the workers past it sleep, and they come back when the room
// grows; workers asleep past the room are joined when the pool is let go.
class rows_pool_room_test : public rows_pool_test {
protected:
    void SetUp() override
    {
        rows_pool_test::SetUp();
        told = rows_pool_others(0);
    }
    void TearDown() override
    {
        rows_pool_others(told);
        rows_pool_test::TearDown();
    }
    int told = -1;
};

TEST_F(rows_pool_room_test, loops_keep_to_the_room_and_grow_back)
{
    team_of team(6);
    rows_pool_start(6);
    rows_pool_others(4);
    for (int k = 0; k < 50; k++) {
        tally narrow(300, 2);
        run(loop_kind::dynamic, 0, 300, 3, narrow);
        ASSERT_TRUE(narrow.each_once(0, 300));
        ASSERT_EQ(narrow.out_of_team.load(), 0) << "a member past the room took a block";
        ASSERT_EQ(narrow.shared.load(), 0);
    }
    // Room for all six again: the leader's first block waits until a
    // worker that slept past the room has run one.
    rows_pool_others(0);
    std::atomic<int> woken{0};
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    rows_for_dynamic(0, 64, 1, [&](int64_t) {
        if (rows_thread_num() >= 2) {
            woken++;
            return;
        }
        while (woken.load() == 0 && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
    });
    EXPECT_GT(woken.load(), 0);
}

TEST_F(rows_pool_room_test, workers_past_the_room_are_joined)
{
    rows_pool_stop();
    team_of team(4);
    rows_pool_others(3);
    tally alone(100, 1);
    run(loop_kind::dynamic, 0, 100, 1, alone);
    EXPECT_TRUE(alone.each_once(0, 100));
    EXPECT_EQ(alone.out_of_team.load(), 0);
    EXPECT_EQ(rows_pool_workers(), 3);
    rows_pool_stop();
    EXPECT_EQ(rows_pool_workers(), 0);
}

TEST_F(rows_pool_room_test, the_render_parts_take_the_room)
{
    team_of team(6);
    rows_pool_others(4);
    std::atomic<int> most{0};
    rows_parts(4, [&](int) {
        int n = omp_get_num_threads(), seen = most.load();
        while (n > seen && !most.compare_exchange_weak(seen, n)) {
        }
    });
    EXPECT_EQ(most.load(), 2);
}

// A thread's takes, at times in milliseconds, and whether each starts a
// rest and how long: a lone take is another thread's burst; a take soon
// after the last, or soon after a rest, is a busy program sharing the
// processor, and the rests double while they come within a second.
TEST(rows_pool_rest, a_lone_take_does_not_rest_and_a_take_soon_after_does)
{
    struct take {
        int64_t at_ms;
        bool rests;
        int64_t rest_ms;
    };
    const take takes[] = {
        {1000, false, 0},  // a burst
        {1100, false, 0},  // another, 100 ms on
        {1130, true, 5},   // taken again within 50 ms
        {1150, true, 10},  // 15 ms after the rest
        {1160, true, 20},  // taken while resting
        {1210, true, 40},  // 30 ms after the rest
        {1260, true, 40},  // at most 40
        {1400, false, 0},  // 100 ms after the rest: a burst again
        {1420, true, 40},  // within a second of the last rest: doubled from 40
        {3000, false, 0},
        {3040, true, 5},   // a second on: the rests start over
    };
    constexpr int64_t ms = 1000000;
    rows_pool_rest r;
    for (const take &k : takes) {
        SCOPED_TRACE(k.at_ms);
        ASSERT_EQ(rows_pool_rest_taken(r, k.at_ms * ms), k.rests);
        if (k.rests)
            EXPECT_EQ(r.until, (k.at_ms + k.rest_ms) * ms);
        else
            EXPECT_LE(r.until, k.at_ms * ms) << "a lone take must not lengthen a rest";
    }
}

// The render parts' team crowds the pool's processors while it runs; when
// the turns go back to the pool, the rests that crowding started end.
TEST(rows_pool_rest, forgiven_rests_end_at_once)
{
    using namespace std::chrono_literals;
    rows_pool_forgive();
    if (rows_pool_spin_for_parts() == 0ns)
        GTEST_SKIP() << "the pool does not serve under the wait policy set";
    rows_pool_spin_gap(1ms);
    rows_pool_spin_gap(1ms);
    EXPECT_EQ(rows_pool_spin_for_parts(), 0ns) << "taken twice, the thread rests";
    rows_pool_forgive();
    EXPECT_GT(rows_pool_spin_for_parts(), 0ns);
}
