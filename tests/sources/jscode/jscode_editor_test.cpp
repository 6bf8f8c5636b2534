// The code editor: the grid's text round trips, the key rules, the drawing
// of the overlay and the keys that reach it through the engine.
#include "sources/jscode/jscode.h"
#include "sources/jscode/jscode_editor.h"

#include "core/core_state.h"
#include "core/engine/input.h"
#include "core/engine/source_registry.h"
#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "core/input_event.h"
#include "core/key_hook.h"
#include "core/source.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/mixer.h"
#include "show/records.h"
#include "support/frame_size.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <memory>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Pads an expected text with line ends up to 25, so a case spells out just its first rows:
// "a\nb\n" has two and gets 23 more. The text must hold at most 25 line ends, because the
// subtraction is unsigned and would wrap to a huge length.
std::string lines_after(const std::string &text)
{
    // The text of get_text always has 25 lines.
    return text + std::string(25 - (size_t)std::count(text.begin(), text.end(), '\n'), '\n');
}

// Works on grid 0 of the editor's shared grids. The key hook is global as well, so it is cleared
// before and after a test, and input_selection 0 gives the keyboard to the target whose hook the
// tests install.
class editor_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        jscode_alloc_editor_grids();
        key_hook = nullptr;
        input_selection = 0;
    }
    void TearDown() override { key_hook = nullptr; }
    // Places the cursor directly, without typing. A call that names no mode also puts the grid
    // back to inserting, so an overwrite case does not leak into the next one.
    static void cursor(int col, int row, int overwrite = 0)
    {
        jscode_editor_cursor_set(0, col, row);
        jscode_editor_grids[0]->overwrite = overwrite;
    }
    static int col() { return jscode_editor_grids[0]->cursor_col; }
    static int row() { return jscode_editor_grids[0]->cursor_row; }
    // The cells are stored column by column with 30 to a column, although the text has 25 rows:
    // column 79, row 24 is cell 79 x 30 + 24 = 2394. Indexing row by row would read other cells.
    static uint8_t cell(int i, int r) { return jscode_editor_grids[0]->cells[i * 30 + r]; }
};

// A row's 80th character already moves on to the next row, so a line end right after it leaves an
// empty row between. The blank made from a carriage return is kept at the end of its row and not
// trimmed.
TEST_F(editor_test, set_and_get_text_round_trips)
{
    static const struct {
        const char *what;
        std::string in, out;
    } cases[] = {
        {"two lines", "a\nb", lines_after("a\nb\n")},
        {"81 characters wrap", std::string(81, 'x'), lines_after(std::string(80, 'x') + "\nx\n")},
        {"80 and a line end leave a row", std::string(80, 'y') + "\nz",
         lines_after(std::string(80, 'y') + "\n\nz\n")},
        {"tab and carriage return are blanks", "a\tb\r\n", lines_after("a b \n")},
        {"empty", "", lines_after("")},
        {"rows past 24 dropped", std::string(30 * 2, '\n').replace(0, 0, "top"), lines_after("top\n")},
    };
    // The cases share one grid, so setting a text also has to wipe what the case before it left
    // behind.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        jscode_editor_set_text(0, c.in.c_str());
        EXPECT_EQ(jscode_editor_text(0), c.out);
    }
    jscode_editor_set_text(0, std::string(81, 'x').c_str());
    EXPECT_EQ(cell(0, 1), 'x');
    // A full grid: 25 lines of 80 and the terminator fit in 2,026 bytes.
    jscode_editor_set_text(0, std::string(30 * 80, 'q').c_str());
    // The 2,400 characters would fill 30 rows; rows 0 to 24 are kept, each 80 characters and a
    // line end, which makes 2,025.
    EXPECT_EQ(jscode_editor_text(0).size(), 25u * 81u);
}

// Backspace in column 0 removes a whole row instead of joining two: at (0, 3) the text r3 is lost
// and the cursor goes to the end of row 2, while at (0, 0) row 1 goes and the cursor stays. A
// cursor off the grid is brought back by remainder before the key acts: column 83 is 3 and row 26
// is 1, so Z lands at (3, 1) and the cursor ends at (4, 1).
TEST_F(editor_test, key_rules)
{
    static const struct {
        const char *what;
        const char *text;
        int col, row, overwrite;
        // Control keys appear by their character codes: 8 is backspace, 13 enter and 27 escape.
        std::vector<int> keys;
        std::string want;       // the first rows, the rest empty
        int want_col, want_row;
    } cases[] = {
        {"insert pushes right", "abcdefgh", 5, 0, 0, {'X'}, "abcdeXfgh\n", 6, 0},
        {"overwrite replaces", "abcdefgh", 5, 0, 1, {'X'}, "abcdeXgh\n", 6, 0},
        {"backspace in a row", "abcdef", 3, 0, 0, {8}, "abdef\n", 2, 0},
        {"backspace at (0, 3) removes row 3", "r0\nr1\nr2\nr3\nr4", 0, 3, 0, {8}, "r0\nr1\nr2\nr4\n", 79, 2},
        {"backspace at (0, 0) removes row 1", "r0\nr1\nr2", 0, 0, 0, {8}, "r0\nr2\n", 0, 0},
        {"enter splits the line", "abcd\nxy", 2, 0, 0, {13}, "ab\ncd\nxy\n", 0, 1},
        {"escape changes nothing", "abc", 1, 0, 0, {27}, "abc\n", 1, 0},
        {"typed 81st character goes to the next row", "", 0, 0, 0, std::vector<int>(81, 'k'),
         std::string(80, 'k') + "\nk\n", 1, 1},
        {"a pointer cursor past the grid wraps", "abc", 83, 26, 1, {'Z'}, "abc\n   Z\n", 4, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        jscode_editor_set_text(0, c.text);
        cursor(c.col, c.row, c.overwrite);
        // Keys go in singly and start from the cursor the last one left: of the 81 typed, 80 fill
        // row 0 and the last lands at (0, 1).
        for (int k : c.keys)
            jscode_editor_key(0, (int8_t)k);
        EXPECT_EQ(jscode_editor_text(0), lines_after(c.want));
        EXPECT_EQ(col(), c.want_col);
        EXPECT_EQ(row(), c.want_row);
    }
}

TEST_F(editor_test, last_row_enter_and_wrap_to_the_top)
{
    std::string text(24, '\n');
    text += "0123456789";
    jscode_editor_set_text(0, text.c_str());
    cursor(3, 24);
    // Enter on row 24 has no row below to move the rest to, so 3456789 is dropped and the cursor
    // returns to column 0 of the same row.
    jscode_editor_key(0, 13);
    EXPECT_EQ(jscode_editor_text(0), lines_after(std::string(24, '\n') + "012\n"));
    EXPECT_EQ(col(), 0);
    EXPECT_EQ(row(), 24);

    jscode_editor_set_text(0, "");
    cursor(79, 24);
    jscode_editor_key(0, 'a');
    EXPECT_EQ(cell(79, 24), 'a');
    // The cursor may rest on row 25, outside the text; the wrap to row 0 waits for the next key.
    // Code that reads cursor_row has to allow for 25.
    EXPECT_EQ(row(), 25);       // drawn one row below the grid
    jscode_editor_key(0, 'b');
    EXPECT_EQ(cell(0, 0), 'b');
}

TEST_F(editor_test, hook_takes_main_block_keys_of_its_own_target)
{
    jscode_editor_set_text(0, "");
    cursor(0, 0);
    jscode_editor_hook_install(0);
    ASSERT_EQ(key_hook, &jscode_editor_key_hook);
    // The second argument is the scan code, which tells the main block's 7 from the keypad's 7
    // (71) where the character alone cannot.
    key_hook('a', 0x1E, key_hook_context);
    key_hook('7', 71, key_hook_context);    // keypad 7
    input_selection = 1;                     // another target has the keyboard
    key_hook('b', 0x30, key_hook_context);
    EXPECT_EQ(jscode_editor_text(0), lines_after("a\n"));
    // Another channel's removal leaves this hook; its own removes it.
    jscode_editor_hook_remove(1);
    EXPECT_NE(key_hook, nullptr);
    jscode_editor_hook_remove(0);
    EXPECT_EQ(key_hook, nullptr);
}

TEST_F(editor_test, missing_grid_and_bad_instances_do_nothing)
{
    // The grid is taken away by hand and put back below, since later tests use the same array. The
    // checks between are EXPECT, which carries on after a failure and so reaches the restore.
    jscode_editor_grid *kept = jscode_editor_grids[2];
    jscode_editor_grids[2] = nullptr;
    jscode_editor_key(2, 'a');
    jscode_editor_set_text(2, "x");
    EXPECT_EQ(jscode_editor_text(2), "");
    jscode_editor_grids[2] = kept;
    jscode_editor_key(7, 'a');
    jscode_editor_key(-1, 'a');
    EXPECT_EQ(jscode_editor_text(-1), "");
}

// Draws into a small black frame of its own, with the frame size set to match for as long as the
// fixture lives. The colour 48, 255, 48 appears in the frame as 0x30FF30, and the clock starts
// where the blinking cursor is dark, so that the glyphs can be counted alone.
class overlay_test : public editor_test {
protected:
    static constexpr int W = 160, H = 96;
    frame_size_guard size{W, H};
    std::vector<uint32_t> frame = std::vector<uint32_t>(W * H, 0);
    jscode_params p{};
    void SetUp() override
    {
        editor_test::SetUp();
        p.editor_colour[0] = 48, p.editor_colour[1] = 255, p.editor_colour[2] = 48;
        engine_time = 300;      // cursor off
    }
    // Counts exact matches, so a blended or shifted colour is not counted; counting 0 over the
    // whole frame proves that nothing was drawn.
    int count(uint32_t v) const { return (int)std::count(frame.begin(), frame.end(), v); }
};

TEST_F(overlay_test, editor_glyphs_cursor_and_error_line)
{
    jscode_editor_set_text(0, "I");
    cursor(0, 0);
    p.code_edit = 1;
    jscode_draw_overlay(p, frame.data(), 0);
    int lit = count(0x30FF30);
    EXPECT_GT(lit, 0);
    EXPECT_EQ(lit % 4, 0);      // every glyph pixel doubled both ways
    for (int y = 32; y < H; y++)
        for (int x = 0; x < W; x++)
            ASSERT_EQ(frame[y * W + x], 0u) << x << "," << y;

    // The cursor: an insert bar at the foot of the cell, XOR 0xA0FFA0.
    std::fill(frame.begin(), frame.end(), 0);
    p.code_edit = 1;
    jscode_editor_set_text(0, "");
    engine_time = 1000;
    jscode_draw_overlay(p, frame.data(), 0);
    // XOR over a cleared frame leaves the XOR value itself, so the bar can be counted by colour:
    // 16 x 8 = 128 pixels, with row 20 lit and row 19 still black.
    EXPECT_EQ(count(0xA0FFA0), 16 * 8);
    EXPECT_EQ(frame[20 * W + 0], 0xA0FFA0u);
    EXPECT_EQ(frame[19 * W + 0], 0u);

    // A failed run: the error in red 64 pixels above the bottom, with the
    // editor closed, and a '%' conversion in it drawn as text.
    std::fill(frame.begin(), frame.end(), 0);
    p.code_edit = 0;
    // Used as a format string, this text would make %s and %n look for arguments that are not
    // there.
    std::strcpy(p.error_text, "Error %' n %s %n at line 1");
    jscode_draw_overlay(p, frame.data(), 0);
    EXPECT_GT(count(0xFF0000), 0);
    for (int y = 0; y < H - 64; y++)
        for (int x = 0; x < W; x++)
            ASSERT_EQ(frame[y * W + x], 0u);

    // Outside 0..3 nothing is drawn.
    std::fill(frame.begin(), frame.end(), 0);
    // The editor is open again, so an empty frame can come from the channel number alone and not
    // from a closed editor.
    p.code_edit = 1;
    jscode_draw_overlay(p, frame.data(), 4);
    jscode_draw_overlay(p, frame.data(), -1);
    EXPECT_EQ(count(0), W * H);
}

// Keys on the engine thread and renders on workers drawing the same grid.
TEST_F(overlay_test, workers_draw_while_keys_arrive)
{
    p.code_edit = 1;
    std::strcpy(p.error_text, "Error x");
    std::atomic<bool> stop{false};
    std::atomic<int> drawn{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 2; t++)
        workers.emplace_back([&, t] {
            // Each worker has a frame of its own; what the threads contend for is grid 0, which
            // the first worker also refills while the main thread types.
            std::vector<uint32_t> f(W * H);
            while (!stop) {
                jscode_draw_overlay(p, f.data(), 0);
                if (t == 0)
                    jscode_editor_set_text(0, "var a = 1;\nline(0,0,9,9);");
                drawn++;
            }
        });
    // Enter and backspace are mixed in so that rows are split and removed while they are being
    // drawn.
    const char keys[] = {'x', 13, 'y', 8, 8, 'z', ' ', 13, 8};
    for (int i = 0; i < 3000; i++)
        jscode_editor_key(0, (int8_t)keys[i % sizeof keys]);
    // The keys may be finished before the workers have drawn much, so the test waits for 20 draws
    // before it stops them. The flag has to be set before the joins, or the workers would not end.
    while (drawn < 20)
        std::this_thread::yield();
    stop = true;
    for (std::thread &w : workers)
        w.join();
    EXPECT_GE(drawn.load(), 20);
    // The final text depends on how the threads interleaved, so just its upper limit is checked.
    EXPECT_EQ(jscode_editor_text(0).size() <= 25u * 81u, true);
}

// A channel running jscode in the mixer, reached as the show and the
// keyboard reach it.
class editor_engine_test : public editor_test {
protected:
    static constexpr int W = 128, H = 96;
    frame_size_guard size{W, H};
    // Holds the graphics data from before gfxlib_init until after gfxlib_free; the tear-down
    // releases the two in reverse order.
    std::unique_ptr<pack_fixture> pack;
    // Mixer channel 0 points at this member, so the tear-down must put the old pointer back before
    // the fixture is destroyed.
    jscode_params block{};
    std::vector<uint32_t> frame = std::vector<uint32_t>(W * H, 0);
    // The registry index of jscode, looked up by name. Within this fixture it hides the row() of
    // editor_test.
    int32_t row = -1, saved_source = -1;
    void *saved_params = nullptr;
    // Copied when the fixture is constructed, before the set-up changes the settings.
    engine_settings_record saved_settings = engine_settings;
    void SetUp() override
    {
        pack = std::make_unique<pack_fixture>(members_of_dir(MORPHOTRACK_GFXDATA_DIR));
        gfxlib_init(false);
        jscode_load();
        editor_test::SetUp();
        // The registry ends at the entry without a handler.
        for (int32_t i = 0; source_registry[i].handler; i++)
            if (std::strcmp(source_registry[i].name, "jscode") == 0)
                row = i;
        ASSERT_GE(row, 0);
        saved_source = mixer_channels[0].source;
        saved_params = mixer_channels[0].params;
        source_ctx ctx;
        ctx.slot = 0;
        jscode_handler(msg_reset, &ctx);
        // The block is a copy taken after the reset, so a test's edits stay out of the shared
        // defaults.
        block = jscode_default_params;
        mixer_channels[0].source = row;
        mixer_channels[0].params = &block;
        engine_state_restart();
        engine_settings.interactive = 0;
        input_current = {};
        records_free_all();
        records_recording = 1;
        records_norecord = 0;
        engine_time = 0;
    }
    void TearDown() override
    {
        records_free_all();
        mixer_channels[0].source = saved_source;
        mixer_channels[0].params = saved_params;
        engine_settings = saved_settings;
        editor_test::TearDown();
        gfxlib_free();
        pack.reset();
    }
    void show_line(const char *command, const char *argument)
    {
        // Stamping the event with the current clock makes it due at once, so the command has run
        // by the time this returns.
        records_add_event(engine_time, command, argument, 0);
        records_run_due(engine_time, records_execute);
    }
    void send(uint8_t code)
    {
        source_ctx ctx;
        ctx.slot = 0;
        ctx.params = &block;
        // The context takes the address of a frame pointer, hence the local variable; it is valid
        // just for the duration of the call.
        void *f = frame.data();
        ctx.frame = &f;
        source_send(row, code, ctx);
    }
};

TEST_F(editor_engine_test, ctrl_c_from_the_show_keys_from_the_queue_ctrl_r_runs)
{
    // An empty slot means that the text checked below can come from the typed keys alone.
    jscode_slot_set(0, "");
    show_line("key_down", "down,lctrl-c");
    EXPECT_EQ(block.code_edit, 1);
    ASSERT_EQ(key_hook, &jscode_editor_key_hook);

    // Typed keys reach the grid; Ctrl keys are commands, not characters.
    key_queue_push({1, 0x2D, 0, 'X'});
    key_queue_push({0, 0x2D, 0, 'X'});
    key_queue_push({1, 0x39, 0, ' '});
    key_queue_push({1, 0x1D, 0, 0xA2});     // left Ctrl
    key_queue_push({1, 0x2D, 0, 'X'});
    key_queue_push({0, 0x1D, 0, 0xA2});
    key_queue_push({1, 0x4F, 0, 0x61});     // keypad 1
    // Seven events leave two characters: the first X and the blank. The second X falls while left
    // Ctrl is down, the keypad's 1 is not a main block key, and releases type nothing.
    input_keys();
    EXPECT_EQ(jscode_editor_text(0), lines_after("x \n"));

    jscode_editor_set_text(0, "line(0,0,5,5);");
    show_line("key_down", "down,lctrl-r");
    // Ctrl-R copies the grid's text to the run text; the result is looked for after the next
    // render message.
    EXPECT_EQ(jscode_run_text[0], lines_after("line(0,0,5,5);\n"));
    send(msg_render);
    EXPECT_STREQ(block.error_text, "");
    // The line from (0, 0) to (5, 5) passes through (2, 2).
    EXPECT_NE(frame[2 * W + 2], 0u);

    // A failing script quoting '%': its error shows in red, nothing breaks.
    jscode_editor_set_text(0, "var a = 5 %' n;");
    show_line("key_down", "down,lctrl-r");
    log_capture log;
    send(msg_render);
    EXPECT_STRNE(block.error_text, "");
    // The render stores the message in the block and the overlay message draws it, so both are
    // sent, in this order.
    send(msg_overlay);
    EXPECT_GT(std::count(frame.begin(), frame.end(), 0xFF0000u), 0);

    // Closing writes the grid back into the slot, cut to 1,999 characters.
    jscode_editor_set_text(0, std::string(25 * 80, 'w').c_str());
    show_line("key_down", "down,lctrl-c");
    EXPECT_EQ(block.code_edit, 0);
    EXPECT_EQ(key_hook, nullptr);
    // The grid's text is 25 x 81 = 2,025 characters with its line ends, so the last 26 are lost.
    EXPECT_EQ(jscode_slot_text(0).size(), 1999u);

    show_line("key_down", "down,lctrl-c");
    ASSERT_NE(key_hook, nullptr);
    send(msg_deactivate);
    EXPECT_EQ(key_hook, nullptr);
    // Deactivating gives up the keyboard but leaves the editor marked as open.
    EXPECT_EQ(block.code_edit, 1);
}

TEST_F(editor_engine_test, slot_switch_carries_the_grid)
{
    jscode_slot_set(3, "three");
    jscode_slot_set(4, "four");
    block.slot = 3;
    send(msg_render);
    EXPECT_EQ(jscode_editor_text(0), lines_after("three\n"));
    jscode_editor_set_text(0, "edited");
    block.slot = 4;
    // The render sees that the slot has changed. The grid has to be saved into slot 3 before slot
    // 4 is loaded over it, or the edit would be lost.
    send(msg_render);
    EXPECT_EQ(jscode_editor_text(0), lines_after("four\n"));
    // The slot receives the grid's full text, so a short word comes back with 25 line ends.
    EXPECT_EQ(jscode_slot_text(3), lines_after("edited\n"));
    EXPECT_EQ(block.shown_slot, 4);
}

}  // namespace
