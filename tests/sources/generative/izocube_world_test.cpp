// The voxel world's editor: a table of editor cases (moves at the edges,
// copies that wrap, del, add and edit, items, colours), the load fixtures
// (bad lines, line ends, a long line, a missing file), the saved bytes,
// the numbered save names, and when the world is allocated.
//
// The world is 128 MiB: one test program allocates it once and every test
// clears it (izocube_editor_reset) rather than allocating its own.
#include "sources/generative/izocube_world.h"

#include "core/log.h"
#include "core/source.h"
#include "sources/generative/generative_sources.h"
#include "support/test_fixtures.h"
#include "tools/izoworld_sample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A reference to the one global state: what a test sets here is what the editor functions read.
izocube_editor_state &ed = izocube_editor;

// A cell cut down to what the cases compare. value_x serves as a tag: a different number in each
// cell shows which one ended up where.
struct placed {
    int32_t x, y, z, object, value_x;
};

izocube_cell &cell_at(int32_t x, int32_t y, int32_t z)
{
    return izocube_world[izocube_index(x, y, z)];
}

// Writes straight into the world, past the editor, so the cursor and its kept cell learn nothing
// of it. The fixed 2, 3, 4, 5 and the zero shade let later checks recognise an untouched cell.
void place(const placed &p)
{
    izocube_cell &c = cell_at(p.x, p.y, p.z);
    c = {};
    c.object = (uint8_t)p.object;
    c.value_x = (uint8_t)p.value_x;
    c.value_y = 2;
    c.value_z = 3;
    c.col = 4;
    c.id = 5;
}

// Every cell with an object, as placed records, in index order.
std::vector<placed> occupied()
{
    std::vector<placed> out;
    for (int32_t i = 0; i < izocube_world_cells; i++)
        if (izocube_world[i].object)
            out.push_back({i & 255, i >> 8 & 255, i >> 16, izocube_world[i].object, izocube_world[i].value_x});
    return out;
}

// Every occupied cell whole but for its shade, with its index above.
std::vector<uint64_t> cells_without_shade()
{
    // Shade is left out because the save format does not carry it, so a cell compared across save
    // and load may differ there.
    std::vector<uint64_t> out;
    for (int32_t i = 0; i < izocube_world_cells; i++)
        if (izocube_world[i].object) {
            izocube_cell c = izocube_world[i];
            c.shade = 0;
            // Starts at zero so that bits the copied cell does not fill compare equal.
            uint64_t bits = 0;
            memcpy(&bits, &c, sizeof c);
            out.push_back((uint64_t)i);
            out.push_back(bits);
        }
    return out;
}

// EXPECT_EQ on the vectors needs this operator, and googletest prints a mismatch through PrintTo.
// Both are found by argument lookup, so they stay in the namespace of placed.
bool operator==(const placed &a, const placed &b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.object == b.object && a.value_x == b.value_x;
}

void PrintTo(const placed &p, std::ostream *os)
{
    *os << "(" << p.x << "," << p.y << "," << p.z << " obj " << p.object << " vx " << p.value_x << ")";
}

class izocube_world_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(izocube_world_ready()); }
    void SetUp() override
    {
        // Checked again per test, because place() and the scans index the world without a null
        // check.
        ASSERT_TRUE(izocube_world_ready());
        izocube_editor_reset();
    }
};

// A file in the run folder's data folder, loaded into the world.
class izocube_world_files_test : public izocube_world_test {
protected:
    // googletest builds a new fixture object for each test, so each has its own run folder object.
    // The save name depends on which files already lie in the data folder.
    run_dir_fixture run;
    void load(const std::string &text)
    {
        run.write_data("izoload.dat", std::vector<uint8_t>(text.begin(), text.end()));
        // The action numbers as these tests use them: 0 add, 1 del, 2 edit, 3 save, 4 load; 5 and
        // 6 between them write the brush's col and shade over its object.
        izocube_editor_action(4);
    }
    std::string saved(const std::string &name) const
    {
        const std::vector<uint8_t> bytes = read_file((run.path() / "dat" / name).string());
        return {bytes.begin(), bytes.end()};
    }
};

// One row of the table: before goes into an empty world in any order, the operation runs, and the
// whole world must then equal after, so a stray write anywhere fails the case.
struct editor_case {
    const char *name;
    std::vector<placed> before;
    std::function<void()> operation;
    std::vector<placed> after;      // every occupied cell afterwards, in index order
};

TEST_F(izocube_world_test, editor_cases)
{
    // Directions pair up by axis: 0 is x-, 1 x+, 2 y-, 3 y+ and 5 z+. A cell whose target lies
    // outside 0..255 stays: by 8, 247 reaches 255 but 248 would need 256.
    auto move = [](int32_t direction, bool by_8) {
        // The state is set when the operation runs, not when the table is built, since the reset
        // before each case comes in between.
        return [=] {
            ed.os = 1;
            ed.move_by_8 = by_8;
            izocube_editor_move_object(direction);
        };
    };
    // Unlike a move, a copy behaves as a sum on the packed index and wraps. Index 1 less 3 is -2,
    // which in 24 bits is (254, 255, 255); y 250 plus 10 is 260, so y becomes 4 and z goes up by
    // one.
    auto copy = [](int32_t direction, int32_t distance, int32_t os, int32_t oe) {
        return [=] {
            ed.direction = (uint8_t)direction;
            ed.distance = distance;
            ed.os = os;
            ed.oe = oe;
            izocube_editor_object_tool(0);
        };
    };
    // A cell that stays at the edge can still be overwritten: in the x- line the neighbour tagged
    // 11 lands on x 0 and the 10 is gone.
    const std::vector<editor_case> cases = {
        {"x+ by 1: x 254 down to 0 move, 255 stays",
         {{0, 3, 4, 1, 10}, {100, 3, 4, 1, 20}, {253, 3, 4, 1, 25}, {255, 3, 4, 1, 30}, {7, 3, 4, 2, 40}},
         move(1, false),
         {{1, 3, 4, 1, 10}, {7, 3, 4, 2, 40}, {101, 3, 4, 1, 20}, {254, 3, 4, 1, 25}, {255, 3, 4, 1, 30}}},
        {"x+ by 8: 247 moves to the edge, 248 stays",
         {{0, 0, 0, 1, 10}, {247, 0, 0, 1, 20}, {248, 0, 0, 1, 30}},
         move(1, true),
         {{8, 0, 0, 1, 10}, {248, 0, 0, 1, 30}, {255, 0, 0, 1, 20}}},
        {"x- by 1: a line of cells shifts, x 0 stays",
         {{0, 9, 9, 1, 10}, {1, 9, 9, 1, 11}, {2, 9, 9, 1, 12}},
         move(0, false),
         {{0, 9, 9, 1, 11}, {1, 9, 9, 1, 12}}},
        {"y- by 8: y 8 moves to 0, y 7 stays",
         {{5, 8, 0, 1, 10}, {5, 7, 0, 1, 20}},
         move(2, true),
         {{5, 0, 0, 1, 10}, {5, 7, 0, 1, 20}}},
        {"z+ by 1, z 255 stays",
         {{1, 2, 10, 1, 10}, {1, 2, 255, 1, 20}},
         move(5, false),
         {{1, 2, 11, 1, 10}, {1, 2, 255, 1, 20}}},
        {"copy with distance 0 relabels os as oe",
         {{1, 1, 1, 1, 10}, {200, 1, 1, 1, 20}, {3, 3, 3, 2, 30}},
         copy(1, 0, 1, 3),
         {{1, 1, 1, 3, 10}, {200, 1, 1, 3, 20}, {3, 3, 3, 2, 30}}},
        {"copy x- across 0 wraps to the world's end",
         {{1, 0, 0, 1, 10}, {9, 7, 9, 1, 20}},
         copy(0, 3, 1, 2),
         {{1, 0, 0, 1, 10}, {6, 7, 9, 2, 20}, {9, 7, 9, 1, 20}, {254, 255, 255, 2, 10}}},
        {"copy z+ across 255 wraps to z 0",
         {{3, 4, 254, 1, 10}},
         copy(5, 2, 1, 2),
         {{3, 4, 0, 2, 10}, {3, 4, 254, 1, 10}}},
        {"copy y+ carries into z",
         {{3, 250, 7, 1, 10}},
         copy(3, 10, 1, 2),
         {{3, 250, 7, 1, 10}, {3, 4, 8, 2, 10}}},
        {"merge relabels, obj-del empties",
         {{1, 1, 1, 1, 10}, {2, 2, 2, 2, 20}},
         [] {
             // Tool 1 gives object 1 the number 3, then tool 2 empties object 2, so the relabelled
             // cell alone is left.
             ed.os = 1, ed.oe = 3;
             izocube_editor_object_tool(1);
             ed.os = 2;
             izocube_editor_object_tool(2);
         },
         {{1, 1, 1, 3, 10}}},
        {"add: the brush stays when the cursor moves on",
         {},
         [] {
             // The cursor's cell shows the brush, while ed.kept holds what returns there when the
             // cursor leaves. Add makes the brush the kept cell, so x 7 keeps its 77; x 8 was not
             // added and is empty again once y becomes 1.
             ed.brush_x = 77;
             izocube_editor_move_cursor(izocube_axis_x, 7);
             izocube_editor_action(0);
             izocube_editor_move_cursor(izocube_axis_x, 8);
             izocube_editor_move_cursor(izocube_axis_y, 1);
         },
         {{7, 0, 0, 1, 77}, {8, 1, 0, 1, 77}}},
        {"without add the cell comes back when the cursor moves on",
         {{7, 0, 0, 2, 40}},
         [] {
             // The brush covers object 2 at x 7 for a moment, and the 40 comes back from the kept
             // cell. After a reset the brush is object 1 with value 1, as seen at x 9.
             izocube_editor_move_cursor(izocube_axis_x, 7);
             izocube_editor_move_cursor(izocube_axis_x, 9);
         },
         {{7, 0, 0, 2, 40}, {9, 0, 0, 1, 1}}},
        {"edit: the place is left empty when the cursor moves on",
         {{7, 0, 0, 2, 40}},
         [] {
             izocube_editor_move_cursor(izocube_axis_x, 7);
             // Edit drops the kept cell, so nothing returns to x 7, and the brush travels on with
             // its own values.
             izocube_editor_action(2);
             izocube_editor_move_cursor(izocube_axis_x, 9);
         },
         {{9, 0, 0, 1, 1}}},
    };
    for (const editor_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reset in SetUp serves the first case only. It must come before place(), as it clears
        // the world.
        izocube_editor_reset();
        for (const placed &p : c.before)
            place(p);
        c.operation();
        EXPECT_EQ(occupied(), c.after);
    }
}

TEST_F(izocube_world_test, a_copy_onto_itself_runs_ahead_of_the_scan)
{
    // With oe equal to os every copy ahead of the scan is met and copied
    // again: the cell fills the world from its place to the end.
    place({250, 255, 255, 1, 10});
    ed.direction = 1, ed.distance = 1, ed.os = ed.oe = 1;
    izocube_editor_object_tool(0);
    // x 250 to 255 make six cells. The seventh is the copy of 255 at index 0, which the scan has
    // already passed, so the chain ends there.
    EXPECT_EQ(occupied().size(), 7u);
    EXPECT_EQ(cell_at(255, 255, 255).object, 1);
    EXPECT_EQ(cell_at(0, 0, 0).object, 1) << "the last copy wraps to the start";
}

TEST_F(izocube_world_test, del_jumps_to_the_object_or_stays)
{
    ed.brush_object = 3;
    izocube_editor_move_cursor(izocube_axis_x, 5);
    izocube_editor_action(1);
    EXPECT_EQ(ed.cursor_x, 5) << "a one-cell object: the cursor stays";
    EXPECT_EQ(ed.cursor_index, 5);
    // Del also takes the brush off the cursor's cell, which the cursor move had put there.
    EXPECT_TRUE(occupied().empty());

    place({9, 8, 7, 3, 60});
    // The brush now stands at (5, 2, 0) as object 3 too. Del removes it there and finds the placed
    // cell as the object's remaining one, from which it loads the brush.
    izocube_editor_move_cursor(izocube_axis_y, 2);
    izocube_editor_action(1);
    EXPECT_EQ(ed.cursor_index, izocube_index(9, 8, 7));
    EXPECT_EQ(ed.brush_x, 60);
    EXPECT_EQ(ed.brush_object, 3);
    EXPECT_EQ(ed.item, 0);
    EXPECT_EQ(ed.kept.object, 3);
    EXPECT_EQ(occupied(), (std::vector<placed>{{9, 8, 7, 3, 60}})) << "nothing written at either place";
}

TEST_F(izocube_world_test, items_and_objects_fall_back)
{
    // Placed out of order on purpose: items count in index order, so x 20 is item 0, 30 item 1 and
    // 40 item 2. Item 3 is then the first number past the end.
    for (int32_t x : {40, 20, 30})
        place({x, 1, 1, 2, x});
    izocube_editor_select_object(2);
    EXPECT_EQ(ed.cursor_x, 20);
    EXPECT_EQ(ed.brush_x, 20);
    izocube_editor_select_item(2);
    EXPECT_EQ(ed.cursor_x, 40);
    EXPECT_EQ(ed.item, 2);
    izocube_editor_select_item(3);
    EXPECT_EQ(ed.cursor_x, 20) << "beyond the object's count: its first cell";
    EXPECT_EQ(ed.item, 0);
    izocube_editor_select_object(9);
    EXPECT_EQ(ed.brush_object, 9);
    EXPECT_EQ(ed.cursor_x, 20) << "an object without cells: the cursor stays";
    EXPECT_EQ(occupied().size(), 3u) << "selections write nothing";
}

TEST_F(izocube_world_test, set_col_and_all_touch_the_brush_object_only)
{
    place({1, 1, 1, 1, 10});
    place({2, 2, 2, 1, 10});
    place({3, 3, 3, 2, 10});
    // The brush is object 1 after the reset, so both of its cells change while object 2 keeps the
    // col 4 and shade 0 from place().
    ed.brush_col = 9, ed.brush_shade = 17;
    izocube_editor_action(5);
    izocube_editor_action(6);
    EXPECT_EQ(cell_at(1, 1, 1).col, 9);
    EXPECT_EQ(cell_at(2, 2, 2).shade, 17);
    EXPECT_EQ(cell_at(3, 3, 3).col, 4);
    EXPECT_EQ(cell_at(3, 3, 3).shade, 0);
}

TEST_F(izocube_world_test, brush_values_go_to_the_cursor_cell_and_clamp)
{
    izocube_editor_move_cursor(izocube_axis_z, 300);
    EXPECT_EQ(ed.cursor_z, 255);
    // Setting a brush value writes the cursor's cell at once, clamped: col 40 becomes 31 and
    // value_y 0 becomes 1. A loaded file may still hold a value_y of 0.
    izocube_editor_set_brush(izocube_brush_col, 40);
    izocube_editor_set_brush(izocube_brush_value_y, 0);
    const izocube_cell &c = cell_at(0, 0, 255);
    EXPECT_EQ(c.col, 31);
    EXPECT_EQ(c.value_y, 1);
    EXPECT_EQ(c.object, 1);
    EXPECT_EQ(ed.kept.object, 0) << "the kept cell is not changed";
}

TEST_F(izocube_world_test, reading_the_colour_selection_stores_the_pickers)
{
    ed.picker[1][2] = 200;
    // The getter has a side effect: it copies the pickers into the selected entry, here 0. The
    // table is indexed [row][entry][component], the pickers [row][component].
    EXPECT_EQ(izocube_editor_colour_get(), 0);
    EXPECT_EQ(izocube_colour_table[1][0][2], 200);
    izocube_colour_table[2][5][0] = 99;
    izocube_editor_colour_select(5);
    EXPECT_EQ(ed.picker[2][0], 99);
    // Entry 5 holds 0 at this place, so selecting it replaces the 200 in the picker.
    EXPECT_EQ(ed.picker[1][2], 0);
}

// A plain TEST, since the fixture would allocate the world before the body runs.
TEST(izocube_world_memory, the_first_operation_allocates_the_world_once)
{
    // Tests that ran earlier in this process may have left a world behind. The count is taken
    // after the release, so the difference below is this allocation alone.
    izocube_world_release();
    const int64_t before = alloc_mem_total;
    // What a show does with the izocube row allocates no world.
    source_ctx ctx{};
    for (uint8_t m : {(uint8_t)msg_load, (uint8_t)msg_loaded, (uint8_t)msg_reset})
        izocube_handler(m, &ctx);
    EXPECT_EQ(izocube_world, nullptr);
    izocube_editor_colour_get();    // a getter the GUI calls on every refresh
    EXPECT_EQ(alloc_mem_total, before);
    izocube_editor_move_cursor(izocube_axis_x, 1);
    ASSERT_NE(izocube_world, nullptr);
    // 256 x 256 x 256 cells of 8 bytes are 134,217,728 bytes, and the second operation must add
    // nothing.
    EXPECT_EQ(alloc_mem_total, before + 128 * 1024 * 1024);
    izocube_editor_action(0);
    EXPECT_EQ(alloc_mem_total, before + 128 * 1024 * 1024);
}

TEST_F(izocube_world_files_test, bad_lines_are_skipped_with_a_log_line)
{
    log_capture log;
    place({1, 1, 1, 1, 10});
    load("i,1,2,3,4,5,6,7,8\n"
         "o,0\n"
         "i,1,2,3,4,5,6,7,8\n"
         "c,40,1,2,3,4,5,6,7,8,9\n"
         "c,-1,1,2,3,4,5,6,7,8,9\n"
         "o,99\n"
         "i,2,2,2,4,5,6,7,8\n"
         "o,2\n"
         "i,300,2,3,4,5,6,7,8\n"
         "i,4,-1,3,4,5,6,7,8\n"
         "i,4,4,4,400,-5,6,70,999\n");
    EXPECT_EQ(occupied(), (std::vector<placed>{{4, 4, 4, 2, 255}})) << "the world is cleared first";
    const izocube_cell &c = cell_at(4, 4, 4);
    EXPECT_EQ(c.value_y, 0);
    EXPECT_EQ(c.col, 31);
    EXPECT_EQ(c.id, 255);
    const uint8_t *table = &izocube_colour_table[0][0][0];
    // Counting zeros over the whole table also catches a refused entry that was written to some
    // other place in it.
    EXPECT_EQ(std::count(table, table + sizeof izocube_colour_table, 0), (long)sizeof izocube_colour_table);
    EXPECT_TRUE(log.contains_text("line 4 ignored"));
    EXPECT_TRUE(log.contains_text("line 6 ignored"));
    EXPECT_TRUE(log.contains_text("line 9 ignored"));
    EXPECT_TRUE(log.contains_text("line 10 ignored"));
}

TEST_F(izocube_world_files_test, line_ends_and_the_stop_byte)
{
    ed.colour_selected = 3;
    // After text the byte 0x0F just ends the line, so item 2 is still read; at the start of a line
    // it ends the file, so item 3 is not. Of the colour values, 265 keeps its low byte, 265 - 256
    // = 9.
    load("c,3,1,2,3,4,5,6,7,8,265\r\n"
         "o,1\r\n"
         "i,1,0,0,9,9,9,1,1\x0F"
         "i,2,0,0,9,9,9,1,1\n\x0F"
         "i,3,0,0,9,9,9,1,1\n");
    EXPECT_EQ(occupied(), (std::vector<placed>{{1, 0, 0, 1, 9}, {2, 0, 0, 1, 9}}));
    EXPECT_EQ(izocube_colour_table[2][3][2], 9) << "a value is kept as a byte";
    EXPECT_EQ(ed.picker[1][0], 4) << "the selected entry reloads the pickers";
}

TEST_F(izocube_world_files_test, a_long_line_is_cut_at_1023_bytes)
{
    // The semicolon and 1022 letters fill the 1023 bytes exactly, so the cut falls right before
    // the item, which is then read as a line of its own.
    std::string text = "o,5\n;" + std::string(1022, 'x') + "i,7,7,7,9,9,9,3,4";
    // The item is 17 characters long, so 960 commas bring the long line to 2000 bytes. The second
    // piece has 977 and is not cut again; its surplus commas do no harm.
    text += std::string(2000 - 1023 - 17, ',') + "\n";
    load(text);
    EXPECT_EQ(occupied(), (std::vector<placed>{{7, 7, 7, 5, 9}}));
}

TEST_F(izocube_world_files_test, a_missing_file_leaves_an_empty_world)
{
    log_capture log;
    // The world is cleared even though the file does not open, so this cell must be gone.
    place({1, 1, 1, 1, 10});
    izocube_editor_action(4);
    EXPECT_TRUE(occupied().empty());
    EXPECT_TRUE(log.contains_text("cannot open izoload.dat"));
}

TEST_F(izocube_world_files_test, an_empty_world_saves_the_colour_lines_alone)
{
    // The first and the last byte of the table are set, which pins the order of the nine values:
    // row by row, three components each.
    izocube_colour_table[0][0][0] = 1;
    izocube_colour_table[2][31][2] = 255;
    izocube_editor_action(3);
    std::string expected;
    for (int n = 0; n < 32; n++)
        expected += "c," + std::to_string(n) + (n == 0 ? ",1" : ",0") + ",0,0,0,0,0,0,0," +
                    (n == 31 ? "255" : "0") + "\r\n";
    EXPECT_EQ(saved("izosave.dat"), expected);
}

TEST_F(izocube_world_files_test, objects_save_in_order_byte_for_byte)
{
    // Placed against the saved order, which goes by object number and then by index: (1, 5, 0) has
    // the lower z and comes before (2, 0, 1). Object 2 has no cells and gets no heading.
    place({2, 0, 1, 3, 10});
    place({1, 5, 0, 3, 11});
    place({0, 0, 0, 1, 12});
    cell_at(0, 0, 0).shade = 7;
    izocube_editor_action(3);
    const std::string text = saved("izosave.dat");
    // The colour lines come first and hold no semicolon, so this cuts at the first object heading.
    const std::string cells = text.substr(text.find("; "));
    EXPECT_EQ(cells, "; ---------------- obj 1\r\n"
                     "o,1\r\n"
                     "i,0,0,0,12,2,3,4,5\r\n"
                     "; ---------------- obj 3\r\n"
                     "o,3\r\n"
                     "i,1,5,0,11,2,3,4,5\r\n"
                     "i,2,0,1,10,2,3,4,5\r\n");
}

TEST_F(izocube_world_files_test, load_save_and_load_again_keeps_the_cells)
{
    load("c,0,10,20,30,40,50,60,70,80,90\n"
         "o,1\ni,5,6,7,10,20,30,4,5\ni,255,255,255,1,2,3,31,255\n"
         "o,33\ni,0,0,0,9,9,9,0,0\n");
    cell_at(0, 0, 0).shade = 5;
    const std::vector<uint64_t> first = cells_without_shade();
    izocube_editor_action(3);
    // Saving and loading use different names, so the saved bytes are copied to the one that load
    // reads.
    run.write_data("izoload.dat", read_file((run.path() / "dat" / "izosave.dat").string()));
    izocube_editor_action(4);
    EXPECT_EQ(cells_without_shade(), first);
    EXPECT_EQ(cell_at(0, 0, 0).shade, 0) << "shade is never saved";
    EXPECT_EQ(cell_at(255, 255, 255).col, 31);
    EXPECT_EQ(izocube_colour_table[2][0][2], 90);
}

TEST_F(izocube_world_files_test, the_sample_world_saves_back_to_its_own_bytes)
{
    const std::string sample = izoworld_sample::text();
    load(sample);
    // 31 x 97 + 60 = 3067, which leaves 67 modulo 200, plus 30 gives 97.
    EXPECT_EQ(izocube_colour_table[0][31][0], (31 * 97 + 60) % 200 + 30);
    // Selecting writes no cell, so it may stand between load and save without changing the bytes.
    izocube_editor_select_object(3);
    EXPECT_EQ(ed.cursor_index, izocube_index(90, 14, 60))
        << "the bridge's first cell in z, y, x order";
    izocube_editor_action(3);
    EXPECT_EQ(saved("izosave.dat"), sample);
}

TEST_F(izocube_world_files_test, saving_takes_the_next_free_numbered_name)
{
    run.write_data("izosave.dat", {'a'});
    run.write_data("izosave001.dat", {'b'});
    // Asking for the name does not take it: the save that follows still writes to 002.
    EXPECT_EQ(izocube_world_save_name(), "izosave002.dat");
    izocube_editor_action(3);
    EXPECT_EQ(saved("izosave.dat"), "a");
    EXPECT_EQ(saved("izosave001.dat"), "b");
    EXPECT_EQ(saved("izosave002.dat").substr(0, 4), "c,0,");
}

}  // namespace
