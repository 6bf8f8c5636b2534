// The due walk: what one turn runs, what it leaves for the next, what it
// costs, and the list edits it must survive.
#include "show_fixture.h"

#include <climits>
#include <cstring>

namespace {

using records_due = show_test;

std::vector<std::string> ran;

void note_run(record_event *e)
{
    ran.push_back(std::to_string(e->time) + " " + e->command);
}

int32_t walk(int32_t now)
{
    ran.clear();
    return records_run_due(now, note_run);
}

// A burst beyond one walk's limit waits for the next turns instead of
// being lost, also while the clock makes more events due meanwhile.
TEST_F(records_due, a_burst_beyond_the_limit_runs_over_the_next_turns)
{
    for (int i = 0; i < 10000; i++)
        records_add_event(0, "nop", nullptr, 0);
    for (int i = 0; i < 5000; i++)
        records_add_event(10, "later", nullptr, 0);
    static const struct {
        int32_t now;
        int32_t runs;
    } turns[] = {{0, 4096}, {10, 4096}, {20, 4096}, {30, 2712}, {40, 0}};
    int32_t total = 0;
    for (const auto &t : turns) {
        EXPECT_EQ(walk(t.now), t.runs) << t.now;
        total += t.runs;
    }
    EXPECT_EQ(total, 15000);
    EXPECT_TRUE(log.contains_text("due events left for the next turn"));
    EXPECT_FALSE(log.contains_text("skipped"));
}

// Events that add themselves at their own time end after two cut walks.
TEST_F(records_due, events_that_keep_adding_themselves_are_skipped)
{
    records_add_event(0, "again", nullptr, 0);
    auto again = [](record_event *e) { records_add_event(e->time, "again", nullptr, 0); };
    EXPECT_EQ(records_run_due(0, again), records_walk_limit);
    EXPECT_EQ(records_run_due(0, again), records_walk_limit);
    EXPECT_TRUE(log.contains_text("due events skipped"));
    EXPECT_EQ(records_run_due(0, again), 0);
}

// A turn looks at what is due and the first future event, whatever lies
// done before it or waits after it.
TEST_F(records_due, a_turn_costs_what_is_due)
{
    for (int i = 0; i < 20000; i++)
        records_add_event(i / 100, "recorded", nullptr, 1);
    records_add_event(500, "due", nullptr, 0);
    for (int i = 0; i < 20000; i++)
        records_add_event(1000 + i, "future", nullptr, 0);
    EXPECT_EQ(walk(600), 1);
    EXPECT_LE(records_walk_visited, 2);
    // Recordings of the turn, then an event inserted before the walk's
    // place: the next walk still finds it.
    for (int i = 0; i < 10; i++)
        records_add_event(600, "recorded", nullptr, 1);
    records_add_event(550, "late insert", nullptr, 0);
    EXPECT_EQ(walk(700), 1);
    EXPECT_EQ(ran, std::vector<std::string>{"550 late insert"});
    EXPECT_LE(records_walk_visited, 13);
    EXPECT_EQ(walk(700), 0);
    EXPECT_LE(records_walk_visited, 1);
    EXPECT_EQ(walk(1004), 5);
    EXPECT_LE(records_walk_visited, 6);
}

// Inserts during the walk: behind the current event they run at once,
// before it on the next turn; goto back re-arms, dropping what the re-armed
// events added; truncation frees the events the walk would have started
// from.
TEST_F(records_due, edits_during_and_between_walks)
{
    records_add_event(100, "insert", nullptr, 0);
    records_add_event(100, "tail", nullptr, 0);
    records_add_event(900, "future", nullptr, 0);
    auto inserting = [](record_event *e) {
        note_run(e);
        if (strcmp(e->command, "insert") == 0) {
            records_add_event(100, "ahead", nullptr, 0);
            records_add_event(50, "behind", nullptr, 0);
        }
    };
    ran.clear();
    records_run_due(100, inserting);
    EXPECT_EQ(ran, (std::vector<std::string>{"100 insert", "100 tail", "100 ahead"}));
    EXPECT_EQ(walk(100), 1);
    EXPECT_EQ(ran, std::vector<std::string>{"50 behind"});

    // What the insert added goes with the re-arm: running again, it adds
    // it again, so nothing is there twice.
    records_rearm_from(100);
    ran.clear();
    records_run_due(100, inserting);
    EXPECT_EQ(ran, (std::vector<std::string>{"100 insert", "100 tail", "100 ahead"}));
    EXPECT_EQ(walk(100), 1);
    EXPECT_EQ(ran, std::vector<std::string>{"50 behind"});
    EXPECT_EQ(records_count(), 5);

    records_truncate_after(100);
    records_add_event(950, "after truncation", nullptr, 0);
    EXPECT_EQ(walk(1000), 1);
    EXPECT_EQ(ran, std::vector<std::string>{"950 after truncation"});
    records_free_all();
    records_add_event(0, "fresh", nullptr, 0);
    EXPECT_EQ(walk(0), 1);
}

// A replay file out of time order runs each event when its time comes.
TEST_F(records_due, a_replay_out_of_time_order_still_runs_everything)
{
    pack_fixture pack({text_member("order.crs", "00:00:02.000,two\r\n00:00:01.000,one\r\n00:00:03.000,three\r\n")});
    records_load_replay("order.crs");
    EXPECT_EQ(walk(1000), 1);
    EXPECT_EQ(ran, std::vector<std::string>{"1000 one"});
    records_add_event(1500, "added", nullptr, 0);
    EXPECT_EQ(walk(2000), 2);
    EXPECT_EQ(ran, (std::vector<std::string>{"2000 two", "1500 added"}));
    EXPECT_EQ(walk(3000), 1);
}

}  // namespace
