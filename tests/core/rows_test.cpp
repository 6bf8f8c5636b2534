// The row loops: every index once, outside the render stretch and inside
// parts of a team, with the parts' own threads and with helpers from parts
// that are done.
#include "core/rows.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

enum class loop_kind { plain, simd, dynamic };

// Runs `kind` over [begin, end) and counts the visits of each index.
std::vector<int> visits_of(loop_kind kind, int64_t begin, int64_t end, bool parallel = true)
{
    std::vector<std::atomic<int>> seen((size_t)std::max<int64_t>(end, 1));
    auto visit = [&](int64_t i) { seen[(size_t)i].fetch_add(1, std::memory_order_relaxed); };
    switch (kind) {
    case loop_kind::plain:
        rows_for(begin, end, visit, parallel);
        break;
    case loop_kind::simd:
        rows_for_simd(begin, end, visit, parallel);
        break;
    case loop_kind::dynamic:
        rows_for_dynamic(begin, end, 3, visit, parallel);
        break;
    }
    std::vector<int> counts;
    for (auto &s : seen)
        counts.push_back(s.load());
    return counts;
}

bool each_once(const std::vector<int> &counts, int64_t begin, int64_t end)
{
    for (int64_t i = 0; i < (int64_t)counts.size(); i++)
        if (counts[(size_t)i] != (i >= begin && i < end ? 1 : 0))
            return false;
    return true;
}

} // namespace

TEST(rows, every_index_once_outside_parts)
{
    struct range {
        int64_t begin, end;
        bool parallel;
    };
    const range ranges[] = {{0, 0, true}, {0, 1, true}, {0, 1080, true}, {5, 17, true}, {7, 3, true}, {0, 1080, false}};
    for (loop_kind kind : {loop_kind::plain, loop_kind::simd, loop_kind::dynamic})
        for (const range &r : ranges)
            EXPECT_TRUE(each_once(visits_of(kind, r.begin, r.end, r.parallel), r.begin, r.end))
                << "kind " << (int)kind << ", [" << r.begin << ", " << r.end << ")";
}

// Two parts of two threads: each part's loops visit every index once, a
// static loop splits over the part's own two threads, numbered 0 and 1,
// and a loop inside a loop's body runs on the calling thread.
TEST(rows, loops_inside_parts_stay_in_their_part)
{
    if (omp_get_max_threads() < 2)
        GTEST_SKIP() << "one processor";
    std::atomic<int> wrong{0};
    rows_parts(2, [&](int) {
        EXPECT_EQ(rows_team_size(), 2);
        for (int loop = 0; loop < 200; loop++) {
            for (loop_kind kind : {loop_kind::plain, loop_kind::simd, loop_kind::dynamic})
                wrong += !each_once(visits_of(kind, 3, 1000 + loop), 3, 1000 + loop);
            std::atomic<int> numbers[2] = {0, 0};
            std::atomic<int> out_of_range{0}, nested_wrong{0};
            rows_for(0, 64, [&](int64_t) {
                const int k = rows_thread_num();
                if (k < 0 || k >= 2)
                    out_of_range++;
                else
                    numbers[k]++;
                if (rows_team_size() != 1)
                    nested_wrong++;
                int inner = 0;
                rows_for(0, 16, [&](int64_t) { inner++; });  // not atomic: must run on this thread
                nested_wrong += inner != 16;
            });
            wrong += out_of_range.load() + nested_wrong.load();
            wrong += numbers[0].load() != 32 || numbers[1].load() != 32;
        }
    }, 4);
    EXPECT_EQ(wrong.load(), 0);
}

// The cut of a team into parts: even without weights, else one thread
// each and the rest in proportion to the weights (remainders to the
// largest, ties to the earlier part).
TEST(rows, a_cut_gives_each_part_its_share_of_the_threads)
{
    struct cut_case {
        int n, count;
        std::vector<double> weights;  // empty: none
        std::vector<int> first;
    };
    const cut_case cases[] = {
        {8, 4, {}, {0, 2, 4, 6, 8}},
        {7, 3, {}, {0, 2, 4, 7}},
        {8, 4, {0, 0, 0, 0}, {0, 2, 4, 6, 8}},
        {8, 4, {1, 3, 1, 1}, {0, 2, 5, 7, 8}},
        {8, 4, {0, 1, 0, 0}, {0, 1, 6, 7, 8}},
        {8, 4, {2, 2, 2, 2}, {0, 2, 4, 6, 8}},
        {6, 3, {1, 3, 0}, {0, 2, 5, 6}},
        {2, 2, {5, 1}, {0, 1, 2}},
        {8, 2, {1e-9, 3e-9}, {0, 3, 8}},
    };
    for (const cut_case &c : cases) {
        std::vector<int> first((size_t)c.count + 1, -1);
        rows_parts_cut(c.n, c.count, c.weights.empty() ? nullptr : c.weights.data(), first.data());
        EXPECT_EQ(first, c.first) << c.n << " threads, " << c.count << " parts";
    }
}

// Parts cut by weights run their loops over their own threads: every index
// once, thread numbers within the part's size.
TEST(rows, weighted_parts_loop_over_their_own_threads)
{
    if (omp_get_max_threads() < 2)
        GTEST_SKIP() << "one processor";
    const double weights[] = {1, 3, 0};
    const int sizes[] = {2, 3, 1};
    std::atomic<int> wrong{0};
    rows_parts(3, [&](int part) {
        EXPECT_EQ(rows_team_size(), sizes[part]) << "part " << part;
        for (int loop = 0; loop < 50; loop++) {
            for (loop_kind kind : {loop_kind::plain, loop_kind::simd, loop_kind::dynamic})
                wrong += !each_once(visits_of(kind, 0, 700 + loop), 0, 700 + loop);
            rows_for(0, 60, [&](int64_t) { wrong += rows_thread_num() < 0 || rows_thread_num() >= sizes[part]; });
        }
    }, 6, weights);
    EXPECT_EQ(wrong.load(), 0);
}

// One part ends once the other's first loop has begun; its threads take
// blocks of the other part's dynamic loops, which still visit every index
// once. In the first loop the part's own threads hold their blocks until a
// thread of the other part has taken one (or ten seconds have passed).
TEST(rows, threads_of_a_finished_part_help_the_others)
{
    if (omp_get_max_threads() < 4)
        GTEST_SKIP() << "fewer than four processors";
    std::atomic<int> wrong{0};
    std::atomic<bool> begun{false}, helped{false};
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    rows_parts(2, [&](int part) {
        if (part == 0) {
            while (!begun && std::chrono::steady_clock::now() < give_up)
                std::this_thread::yield();
            return;
        }
        std::vector<std::atomic<int>> seen(4096);
        for (int loop = 0; loop < 100; loop++) {
            for (auto &v : seen)
                v = 0;
            rows_for_dynamic(0, 4096, 1, [&](int64_t i) {
                seen[(size_t)i]++;
                if (omp_get_thread_num() < 2) {
                    helped = true;
                } else if (loop == 0) {
                    begun = true;
                    while (!helped && std::chrono::steady_clock::now() < give_up)
                        std::this_thread::yield();
                }
            });
            for (auto &v : seen)
                wrong += v.load() != 1;
        }
    }, 4);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(helped.load());
}

// More parts than the loops need, and parts of one thread: loops run on the
// leader alone and still cover every index.
TEST(rows, parts_of_one_thread_run_their_loops_alone)
{
    std::atomic<int> wrong{0};
    rows_parts(2, [&](int) {
        EXPECT_EQ(rows_team_size(), 1);
        for (loop_kind kind : {loop_kind::plain, loop_kind::simd, loop_kind::dynamic})
            wrong += !each_once(visits_of(kind, 0, 500), 0, 500);
        rows_for(0, 8, [&](int64_t) { wrong += rows_thread_num() != 0; });
    }, 2);
    EXPECT_EQ(wrong.load(), 0);
}

// Parts of one thread each: the part that is done early waits for the
// other's block loops opened after it finished and takes blocks of them,
// so no processor idles while the slower part renders alone. In the first
// loop the busy part holds its blocks until the other thread has taken one
// (or ten seconds have passed); every loop still visits each index once.
TEST(rows, a_part_done_early_joins_the_later_loops_of_a_part_of_one)
{
    if (omp_get_max_threads() < 2)
        GTEST_SKIP() << "one processor";
    std::atomic<int> wrong{0};
    std::atomic<bool> left{false}, helped{false};
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    rows_parts(2, [&](int part) {
        if (part == 0) {
            left = true;
            return;
        }
        while (!left && std::chrono::steady_clock::now() < give_up)
            std::this_thread::yield();
        const int leader = omp_get_thread_num();
        std::vector<std::atomic<int>> seen(2048);
        for (int loop = 0; loop < 50; loop++) {
            for (auto &v : seen)
                v = 0;
            rows_for_dynamic(0, 2048, 1, [&](int64_t i) {
                seen[(size_t)i]++;
                if (omp_get_thread_num() != leader)
                    helped = true;
                else if (loop == 0)
                    while (!helped && std::chrono::steady_clock::now() < give_up)
                        std::this_thread::yield();
            });
            for (auto &v : seen)
                wrong += v.load() != 1;
        }
    }, 2);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(helped.load());
}

// A part whose members never come (a team set up by hand, nobody serving
// it): the leader takes every share and block itself instead of waiting,
// each share once, numbered as over the part's threads, at any size.
TEST(rows, a_member_that_does_not_come_holds_nothing_up)
{
    for (int size : {1, 2, 3, 8, 64, 70}) {
        rows_team team;
        team.size = size;
        const int shares = std::min(size, rows_shares_most);
        for (int64_t end : {int64_t{1}, int64_t{5}, int64_t{1000}}) {
            std::vector<int> seen((size_t)end, 0), numbers((size_t)shares, 0);
            int bad_number = 0;
            auto visit = [&](int64_t i) {
                seen[(size_t)i]++;
                const int k = rows_thread_num();
                if (k < 0 || k >= shares)
                    bad_number++;
                else
                    numbers[(size_t)k]++;
            };
            using V = decltype(visit);
            rows_team_loop(&team, 0, end, 0, rows_detail::call_each<V>, &visit);
            EXPECT_TRUE(each_once(seen, 0, end)) << size << " threads, static, " << end;
            EXPECT_EQ(bad_number, 0) << size << " threads, " << end;
            // Share k holds the indices k * end / shares up to the next.
            for (int k = 0; k < shares; k++)
                EXPECT_EQ(numbers[(size_t)k], (int)(end * (k + 1) / shares - end * k / shares))
                    << size << " threads, share " << k << " of " << end;
            std::fill(seen.begin(), seen.end(), 0);
            rows_team_loop(&team, 0, end, 7, rows_detail::call_each<V>, &visit);
            EXPECT_TRUE(each_once(seen, 0, end)) << size << " threads, blocks, " << end;
        }
    }
}

// A block loop hands each member its own run of blocks first, so a row
// goes to the same thread in every loop over the rows: member 2 of four,
// joining while the leader is held in its first block until the member
// has run ten, runs the third quarter first, front to back.
TEST(rows, members_start_their_block_loops_at_their_own_run)
{
    rows_team team;
    team.size = 4;
    std::vector<std::atomic<int>> seen(40);
    std::vector<int64_t> by_member;
    std::atomic<bool> member_came{false};
    auto visit = [&](int64_t i) {
        seen[(size_t)i]++;
        if (rows_thread_num() == 2) {
            by_member.push_back(i);
            if (by_member.size() == 10)
                member_came.store(true, std::memory_order_release);
        } else if (i == 0) {
            while (!member_came.load(std::memory_order_acquire))
                std::this_thread::yield();
        }
    };
    using V = decltype(visit);
    std::thread member([&] {
        while (!rows_team_join(&team, 2))
            std::this_thread::yield();
    });
    rows_team_loop(&team, 0, 40, 1, rows_detail::call_each<V>, &visit);
    member.join();
    for (auto &v : seen)
        EXPECT_EQ(v.load(), 1);
    ASSERT_GE(by_member.size(), 10u);
    for (int64_t k = 0; k < 10; k++)
        EXPECT_EQ(by_member[(size_t)k], 20 + k);
}

// Parts of many sizes, with helpers from parts that end early: every index
// of every loop once, and a static loop's share number never runs on two
// threads at once (the loops' per-thread scratch is indexed by it).
TEST(rows, shares_are_taken_once_whoever_takes_them)
{
    if (omp_get_max_threads() < 2)
        GTEST_SKIP() << "one processor";
    struct parts_case {
        int threads;
        std::vector<double> weights;
    };
    const parts_case cases[] = {{2, {1, 1}}, {3, {0, 1}}, {4, {0, 0, 1}}, {5, {1, 3}}, {6, {1, 1, 1, 1}}};
    for (const parts_case &c : cases) {
        const int parts = (int)c.weights.size();
        std::atomic<int> wrong{0};
        rows_parts(parts, [&](int part) {
            if (part != parts - 1)
                return;  // the last part renders on alone
            const int size = rows_team_size();
            std::vector<std::atomic<int>> busy((size_t)size);
            for (int loop = 0; loop < 200; loop++) {
                std::vector<std::atomic<int>> seen(600);
                rows_for(0, 600, [&](int64_t i) {
                    const int k = rows_thread_num();
                    if (k < 0 || k >= size) {
                        wrong++;
                        return;
                    }
                    wrong += busy[(size_t)k].fetch_add(1) != 0;
                    seen[(size_t)i]++;
                    busy[(size_t)k].fetch_sub(1);
                });
                for (auto &v : seen)
                    wrong += v.load() != 1;
                wrong += !each_once(visits_of(loop_kind::dynamic, 0, 300 + loop), 0, 300 + loop);
            }
        }, c.threads, c.weights.data());
        EXPECT_EQ(wrong.load(), 0) << c.threads << " threads, " << parts << " parts";
    }
}

// Shares that end at once, or after a single loop, beside parts that run
// many: every part lets its threads go whether or not they came to its
// loops (no run hangs), and each loop still visits every index once.
TEST(rows, parts_that_end_at_once_let_every_thread_go)
{
    for (int threads : {2, 8}) {
        std::atomic<int> wrong{0};
        for (int run = 0; run < 20; run++) {
            rows_parts(4, [&](int share) {
                const int loops = share == 0 ? 0 : share == 1 ? 1 : run % 5;
                for (int loop = 0; loop < loops; loop++) {
                    wrong += !each_once(visits_of(loop_kind::plain, 0, 64), 0, 64);
                    wrong += !each_once(visits_of(loop_kind::dynamic, 0, 64), 0, 64);
                }
            }, threads);
        }
        EXPECT_EQ(wrong.load(), 0) << threads << " threads";
    }
}
