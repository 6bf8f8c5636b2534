// The record list, record lines, record files and $define values.
#include "show_fixture.h"

#include "core/pack.h"

#include <cstring>
#include <thread>

namespace {

using records_list = show_test;

// The add of "c" is the telling one: 200 is already in the list by then, so "c" has to go behind
// "b" and in front of 200. Appending at the tail would fail here, and so would inserting in front
// of equal times.
TEST_F(records_list, equal_times_keep_the_order_of_adding_and_earlier_times_go_first)
{
    records_add_event(100, "log", "a", 0);
    records_add_event(100, "log", "b", 0);
    records_add_event(50, "log", "first", 0);
    // A null argument shows as "|" in show_events, which keeps it apart from an argument with
    // text.
    records_add_event(200, "nop", nullptr, 0);
    records_add_event(100, "log", "c", 0);
    EXPECT_EQ(show_events(), (std::vector<std::string>{"50 log first", "100 log a", "100 log b", "100 log c",
                                                       "200 nop |"}));
}

// Render workers add events while other renders do the same.
TEST_F(records_list, adds_from_many_threads_lose_nothing_and_keep_the_order)
{
    std::vector<std::thread> threads;
    for (int w = 0; w < 4; w++)
        threads.emplace_back([w] {
            // The factor scatters the times, so the inserts land all over the list instead of at
            // its tail: worker 0 adds at 0, 2919, 838 and so on. Workers also meet at equal times.
            for (int i = 0; i < 2000; i++)
                records_add_event((i * 7919 + w * 13) % 5000, "posteffect", "down,x", 0);
        });
    // Every worker must be joined before the list is walked below, because the walk follows the
    // next pointers with no lock of its own.
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(records_count(), 8000);
    int32_t last = -1;
    for (record_event *e = records_head.next; e; e = e->next) {
        EXPECT_GE(e->time, last);
        last = e->time;
    }
}

// The switch holds back direct adds and parsed lines alike, while records_load_replay gets past
// it. The replayed line has no time, so it lands at 0.
TEST_F(records_list, norecord_adds_nothing_and_a_replay_still_loads)
{
    records_norecord = 1;
    records_add_event(1, "log", "x", 0);
    int32_t t = 0;
    records_parse_line(t, "+5,log,y");
    EXPECT_TRUE(show_events().empty());
    pack_fixture pack({text_member("rep.crs", "log,z")});
    records_load_replay("rep.crs");
    EXPECT_EQ(show_events(), (std::vector<std::string>{"0 log z"}));
}

TEST_F(records_list, the_three_time_forms_defines_and_the_insert_base_in_one_table)
{
    records_define("beat", 500);
    // Absolute times are shifted by base, with -1 meaning no base: 60000 + 1000 = 61000. The odd
    // digits work out by hand: 'z' counts 74, so "zz" is 814 hours, past INT32_MAX. The byte 0xff
    // is a signed -1 and counts -49, giving -539 hours, minutes and seconds and -5439 ms, in all
    // -1973284439.
    struct row {
        const char *line;
        int32_t base;
        const char *event;
        int32_t running_after;
    } rows[] = {
        {"log,plain", -1, "1000 log plain", 1000},
        {"+250,Mixer , blur,40", -1, "1250 mixer  blur,40", 1250},
        {"+$beat,log,b", -1, "1750 log b", 1750},
        {"+-$beat,log,back", -1, "1250 log back", 1250},
        {"+$never,log,same", -1, "1250 log same", 1250},
        {"00:00:10.000,source,down,black", -1, "10000 source down,black", 10000},
        {"00:00:01.000,log,based", 60000, "61000 log based", 61000},
        {"01:02:03.004,end", -1, "3723004 end |", 3723004},
        // Times out of range hold at the ends rather than wrap round.
        {"+2147483647,log,far", -1, "2147483647 log far", 2147483647},
        {"+1,log,farther", -1, "2147483647 log farther", 2147483647},
        {"23:59:59.999,log,late", 2147483647, "2147483647 log late", 2147483647},
        // Non-digits count as (byte - '0'), summed in 64 bits and held.
        {"zz:00:00.000,log,z", -1, "2147483647 log z", 2147483647},
        {"\x80\x80:00:00.000,log,high bytes", -1, "-2147483648 log high bytes", INT32_MIN},
        {"\xff\xff:\xff\xff:\xff\xff.\xff\xff\xff,log,all", -1, "-1973284439 log all", -1973284439},
    };
    // The running time is set once and carried from row to row, so the order of the rows matters:
    // 1000, then +250 gives 1250, +500 gives 1750 and -500 gives 1250 again.
    int32_t t = 1000;
    for (const row &r : rows) {
        // Only the list is emptied for each row, so that show_events holds the one event of that
        // line; t and the defines stay.
        records_free_all();
        records_insert_base = r.base;
        EXPECT_EQ(records_parse_line(t, r.line), 1) << r.line;
        EXPECT_EQ(show_events(), std::vector<std::string>{r.event}) << r.line;
        EXPECT_EQ(t, r.running_after) << r.line;
    }
    records_insert_base = -1;
    // The end mark is matched in either case and returns 0, where event lines return 1.
    EXPECT_EQ(records_parse_line(t, "eOf"), 0);

    records_free_all();
    records_define("low", INT32_MIN);
    // Ten above the lowest time, a step of -99999 has to hold at INT32_MIN. Negating that value
    // has no 32-bit result either, so "-$low" gives INT32_MAX.
    t = INT32_MIN + 10;
    EXPECT_EQ(records_parse_file_line(t, "+-99999,log,early"), 1);
    EXPECT_EQ(t, INT32_MIN);
    EXPECT_EQ(records_value("-$low"), INT32_MAX);
}

TEST_F(records_list, values_and_flags)
{
    records_define("back", 2000);
    EXPECT_EQ(records_value("$back"), 2000);
    EXPECT_EQ(records_value("-$back"), -2000);
    // Reading stops at the first character that is not a digit, and what came before it counts.
    EXPECT_EQ(records_value("-12x"), -12);
    // An unknown name counts as 0, which is why "+$never" in the table above leaves the running
    // time where it was.
    EXPECT_EQ(records_value("$nothing"), 0);
    EXPECT_EQ(records_value_clamped("150", 100), 100);
    EXPECT_EQ(records_value_clamped("-5", 100), 0);
    EXPECT_EQ(records_flag("off"), 0);
    EXPECT_EQ(records_flag("on"), 1);
    EXPECT_EQ(records_flag("7"), 1);
    EXPECT_EQ(records_flag("yes"), 0);
    // The 140 names all differ, so the count can only stay at 128 if further names are turned away
    // once the table is full.
    for (int i = 0; i < 140; i++)
        records_define(("d" + std::to_string(i)).c_str(), i);
    EXPECT_EQ(records_define_count, 128);
}

TEST_F(records_list, splitters_cut_trim_and_lower_case)
{
    // Room for three characters and the terminator: the name is trimmed, lower-cased and cut to
    // "abc".
    char small[4];
    records_param_name(" ABCDEF ,x", small);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(records_param_name(" Red Level , 12 ,z"), "red level");
    // The value ends at the second comma, so ",z" is not part of it.
    EXPECT_EQ(records_param_value(" Red Level , 12 ,z"), "12");
    EXPECT_EQ(records_param_value("no comma"), "");
    EXPECT_EQ(records_param_name(nullptr), "");
}

// Lines as the record-file reader splits them.
std::vector<std::string> read_lines(const std::string &data)
{
    std::vector<std::string> lines;
    // The lambda captures nothing and gets the vector through the user pointer instead. Returning
    // 1 asks for the next line.
    records_read_lines(data, [](void *user, const std::string &line) {
        static_cast<std::vector<std::string> *>(user)->push_back(line);
        return 1;
    }, &lines);
    return lines;
}

TEST_F(records_list, the_reader_splits_long_lines_and_stops_at_byte_15)
{
    // 200 characters come out as 127 + 73: the rest of a long line arrives as a line of its own
    // and is not dropped.
    std::string long_line(200, 'x');
    std::vector<std::string> lines = read_lines("  A,B  \r\n" + long_line + "\nlast");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "a,b");
    EXPECT_EQ(lines[1].size(), 127u);
    EXPECT_EQ(lines[2].size(), 73u);
    EXPECT_EQ(lines[3], "last");
    EXPECT_EQ(read_lines(std::string("one\n\x0f") + "two"), (std::vector<std::string>{"one"}));
}

TEST_F(records_list, truncation_and_marking)
{
    for (int t : {10, 20, 20, 30, 40})
        records_add_event(t, "nop", nullptr, 0);
    // The bound is inclusive, so 10 and both events at 20 are marked. The truncation at 20
    // likewise keeps those three.
    records_mark_done_until(20);
    int done = 0;
    for (record_event *e = records_head.next; e; e = e->next)
        done += e->done;
    EXPECT_EQ(done, 3);
    records_truncate_after(20);
    EXPECT_EQ(records_count(), 3);
    // An add after a truncation has to link behind the last kept event, not behind one that was
    // freed.
    records_add_event(25, "log", "after", 0);
    EXPECT_EQ(show_events().back(), "25 log after");
    records_truncate_after(-1);
    EXPECT_EQ(records_count(), 0);
    // Nothing lies before the earliest time.
    records_add_event(INT32_MIN, "log", "first", 0);
    // This bound is exclusive. Working it out as "until time - 1" would wrap round at INT32_MIN
    // and mark everything.
    records_mark_done_before(INT32_MIN);
    EXPECT_EQ(records_head.next->done, 0);
    records_free_all();
    records_add_event(5, "log", "again", 0);
    EXPECT_EQ(show_events(), std::vector<std::string>{"5 log again"});
}

class records_file : public show_test {
protected:
    run_dir_fixture run;
    void SetUp() override
    {
        show_test::SetUp();
        // Closed after the base set-up, so no pack that it may leave open stays in use. Tests that
        // load a replay open a pack_fixture of their own.
        pack_close();
    }
    std::string saved(const std::string &name)
    {
        std::vector<uint8_t> bytes = read_file((run.path() / "dat" / name).string());
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(records_file, save_then_replay_round_trips_with_numbered_names)
{
    records_add_event(0, "$define", "beat,500", 1);
    records_add_event(1500, "source", "down,black", 0);
    records_add_event(1500, "end", nullptr, 0);
    records_add_event(3723004, "log", "late", 1);
    records_save("rec.crs");
    std::string text = saved("rec.crs");
    // 3723004 ms is 1 h, 2 min, 3 s and 4 ms. Events are saved whether done or not, and no line
    // end follows EOF.
    EXPECT_EQ(text, "00:00:00.000,$define,beat,500\r\n00:00:01.500,source,down,black\r\n"
                    "00:00:01.500,end\r\n01:02:03.004,log,late\r\nEOF");
    records_save("rec.crs");
    // An existing file is not overwritten: the second save goes to rec001.crs and the third to
    // rec002.crs.
    records_save("rec.crs");
    EXPECT_EQ(saved("rec001.crs"), text);
    EXPECT_EQ(saved("rec002.crs"), text);

    // Record files are read from the data pack.
    std::vector<std::string> before = show_events();
    // With the defines emptied, the 500 read below can only come from the replayed $define line.
    records_define_count = 0;
    pack_fixture pack({text_member("rec002.crs", saved("rec002.crs"))});
    records_load_replay("rec002.crs");
    EXPECT_EQ(show_events(), before);
    EXPECT_EQ(records_value("$beat"), 500);
    // Replay marks the $define done and everything else pending.
    std::vector<int> done;
    // "late" was added as done and comes back pending, since a saved line has no place for the
    // done mark.
    for (record_event *e = records_head.next; e; e = e->next)
        done.push_back(e->done);
    EXPECT_EQ(done, (std::vector<int>{1, 0, 0, 0}));
}

// A saved line the reader would split is left out with a log line, so the
// file replays as recorded: 125 characters and the CR LF fit in 127.
TEST_F(records_file, lines_the_reader_would_split_are_not_saved)
{
    // 13 is the time with its comma and 4 is "log,". One character more makes 126, and with CR LF
    // 128, one past the limit.
    std::string fits(108, 'a'), too_long(109, 'b');     // 13 + 4 + 108 = 125
    records_add_event(1000, "log", fits.c_str(), 0);
    records_add_event(1000, "log", too_long.c_str(), 0);
    records_add_event(1000, "log", "two\nlines", 0);
    records_add_event(1000, "log", std::string(300, 'c').c_str(), 0);
    // This event shows that saving goes on after the lines left out.
    records_add_event(2000, "end", nullptr, 0);
    records_save("long.crs");
    std::string text = saved("long.crs");
    EXPECT_EQ(text, "00:00:01.000,log," + fits + "\r\n00:00:02.000,end\r\nEOF");
    EXPECT_TRUE(log.contains_text("00:00:01.000,log not saved to long.crs"));

    pack_fixture pack({text_member("long.crs", text)});
    records_load_replay("long.crs");
    EXPECT_EQ(show_events(), (std::vector<std::string>{"1000 log " + fits, "2000 end |"}));
}

TEST_F(records_file, replay_keeps_file_order_and_reads_relative_lines)
{
    // "+500" counts from the line before it, 2000 + 500, and "plain" takes over that 2500. The
    // step back to 1000 stays last because a replay is not sorted, unlike records_add_event.
    // Nothing after EOF is loaded.
    std::string text = "00:00:02.000,log,two\r\n; a comment\r\n+500,log,later\r\nplain\r\n"
                       "00:00:01.000,log,one\r\nEOF\r\nlog,never\r\n";
    pack_fixture pack({text_member("order.crs", text)});
    records_load_replay("order.crs");
    EXPECT_EQ(show_events(), (std::vector<std::string>{"2000 log two", "2500 log later", "2500 plain |",
                                                       "1000 log one"}));
}

TEST_F(records_file, unsafe_or_unwritable_names_are_logged)
{
    records_add_event(0, "nop", nullptr, 0);
    records_save("../escape.crs");
    EXPECT_TRUE(log.contains("error saving records to ../escape.crs"));
    // The name would lead from dat up into the run directory, so that is where a stray file would
    // show.
    EXPECT_FALSE(std::filesystem::exists(run.path() / "escape.crs"));
}

}  // namespace
