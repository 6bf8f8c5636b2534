/*
 * Exercises the engine log and the counted allocator through their global state. A log call adds a
 * 63-character spinner frame to a linked list that ends in an empty node, while the formatted
 * message goes to the capture. Spinner index, list, title hook, loop flag and allocation counters
 * outlive a test, so the tests measure from a value read at their start or put the state back at
 * their end.
 */
#include "core/log.h"

#include "core/core_state.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Builds the expected frame from both ends inwards: k dashes, then a star, with blanks between the
// stars. For k = 5 that is 6 + 51 + 6 = 63 characters.
std::string frame_text(int k)
{
    std::string s(63, ' ');
    for (int i = 0; i < k; i++) {
        s[i] = '-';
        s[62 - i] = '-';
    }
    s[k] = '*';
    s[62 - k] = '*';
    return s;
}

TEST(engine_log, spinner_frames_cycle_through_ten_shapes)
{
    const int shape[10] = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1};
    for (int f = 0; f < 10; f++)
        EXPECT_EQ(log_spinner_frame(f), frame_text(shape[f])) << "frame " << f;
    EXPECT_EQ(std::string(log_spinner_frame(5)), "-----*" + std::string(51, ' ') + "*-----");
}

TEST(engine_log, eleven_calls_show_frames_zero_to_nine_then_zero)
{
    // Earlier tests have already moved the spinner, so the expected index is relative: from 7,
    // eleven calls end at 18 % 10 = 8.
    int start = log_spinner_index();
    log_node *before = log_tail();
    for (int i = 0; i < 11; i++)
        engine_log("line %d", i);
    EXPECT_EQ(log_spinner_index(), (start + 11) % 10);

    // The list grew by eleven frames; the tail is empty.
    log_node *tail = log_tail();
    EXPECT_EQ(tail->text, nullptr);
    std::vector<std::string> frames;
    // The old empty tail became the first new entry, so the walk back includes it and stops at its
    // predecessor, or at null if it had none.
    for (log_node *n = tail->prev; n && n != before->prev; n = n->prev)
        frames.insert(frames.begin(), n->text);
    ASSERT_EQ(frames.size(), 11u);
    for (int i = 0; i < 11; i++)
        EXPECT_EQ(frames[i], log_spinner_frame((start + i) % 10));
}

static const char *last_title;
static char title_copy[64];
static void record_title(const char *title)
{
    strcpy(title_copy, title);
    last_title = title_copy;
}

TEST(engine_log, title_follows_the_spinner_only_while_the_loop_is_not_running)
{
    log_set_title_hook(record_title);
    last_title = nullptr;
    engine_log("start-up");
    EXPECT_NE(last_title, nullptr);

    last_title = nullptr;
    engine_loop_active = true;
    engine_log("in the loop");
    EXPECT_EQ(last_title, nullptr);
    // Flag and hook are global; left set, they would change what later tests see.
    engine_loop_active = false;
    log_set_title_hook(nullptr);
}

TEST(engine_log, sink_gets_formatted_text_of_any_length)
{
    log_capture log;
    std::string big(5000, 'x');
    engine_log("%s|%d", big.c_str(), 7);
    // A percent sign inside an argument must come out as text, not be read as a format.
    engine_log("%s", "100% literal");
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], big + "|7");
    EXPECT_EQ(log.lines()[1], "100% literal");
}

TEST(engine_log, threads_logging_at_once_leave_a_whole_list)
{
    log_node *before = log_tail();
    const int per_thread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([] {
            for (int i = 0; i < per_thread; i++)
                engine_log("thread line %d", i);
        });
    for (auto &t : threads)
        t.join();

    int nodes = 0;
    for (log_node *n = log_tail()->prev; n && n != before->prev; n = n->prev) {
        ASSERT_NE(n->text, nullptr);
        ASSERT_EQ(strlen(n->text), 63u);
        ASSERT_EQ(n->next->prev, n);
        nodes++;
    }
    EXPECT_EQ(nodes, 4 * per_thread);
}

TEST(engine_log, recent_entries_come_newest_first_and_are_read_under_the_lock)
{
    engine_log("first");
    // Read between the two calls, this is the index that "second" will use. Adding 9 steps one
    // frame back without going negative: 3 gives 12, which is frame 2.
    int newest = log_spinner_index();
    engine_log("second");
    std::vector<std::string> two = log_recent(2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0], log_spinner_frame(newest));
    EXPECT_EQ(two[1], log_spinner_frame(newest + 9));
    EXPECT_TRUE(log_recent(0).empty());

    // A reader beside writers sees whole entries only.
    std::thread writer([] {
        for (int i = 0; i < 2000; i++)
            engine_log("busy %d", i);
    });
    for (int i = 0; i < 200; i++)
        for (const std::string &text : log_recent(36))
            ASSERT_EQ(text.size(), 63u);
    writer.join();
}

TEST(memory_accounting, counted_blocks_are_zeroed_added_and_subtracted)
{
    int64_t total = alloc_mem_total;
    auto *block = static_cast<unsigned char *>(mem_alloc(4096));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 4096; i++)
        ASSERT_EQ(block[i], 0);
    EXPECT_EQ(alloc_mem_total - total, 4096);
    mem_free(block, 4096);
    EXPECT_EQ(alloc_mem_total, total);
}

TEST(memory_accounting, a_failed_allocation_sets_the_flag_and_logs)
{
    log_capture log;
    alloc_mem_error = 0;
    // More than the address space can give; ASan is told to return null.
    void *block = mem_alloc((size_t)1 << 62);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(alloc_mem_error, 1);
    ASSERT_FALSE(log.lines().empty());
    // A result of 0 from rfind with start 0 means the line begins with this text; the size after
    // it is left open.
    EXPECT_EQ(log.lines().back().rfind("ALLOC_MEM ERROR [size:", 0), 0u);
    alloc_mem_error = 0;
}

}  // namespace
