// The browser tool in a data folder of its own: the list (sorted, one
// drive, ".."), the keys, buttons and clicks with the cursor, scroll and
// marks they leave, the walk up and down folders that never leaves the data
// folder (links included) nor the block's 2,048-byte paths, Enter acting
// once per press, the paint with its pan offsets and orange backing, "add"
// and the panel's golden picture.
#include "core/core_state.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/source.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_tables.h"
#include "gui/pages/tool_browser.h"
#include "gui/pages/tools.h"
#include "support/frame_size.h"
#include "support/page_screen.h"
#include "support/picture_fixture.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The buffer in paint, the size guard and the picture widths all build on these two, so they must
// change together; the expected first columns of the pan test also write out 15, which is frame_w
// - 1.
constexpr int32_t frame_w = 16, frame_h = 8;
// Its second letter sorts it ahead of "alpha.png", and at 30 characters it is long enough for the
// panel to shorten it.
const std::string thirty = "abcdefghijklmnopqrstuvwxyz.png";   // 30 characters

// The RGB bytes of a w x h picture whose pixel (x, y) is x, y and x ^ y.
std::vector<uint8_t> numbered_rgb(int w, int h)
{
    std::vector<uint8_t> px((size_t)w * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t *p = &px[((size_t)y * w + x) * 3];
            // x can reach 1015 and needs more than a byte, so green carries its upper bits beside
            // y: (1000, 3) gives red 0xE8, green 3 | 0x30 = 0x33 and blue 0xEB. Without those
            // bits, columns 0, 256 and 512 would have the same red and green.
            p[0] = (uint8_t)x, p[1] = (uint8_t)(x >> 8 | y << 4), p[2] = (uint8_t)(x ^ y);
        }
    return px;
}
uint32_t numbered_pixel(int x, int y)
{
    // The same formula as numbered_rgb, packed as 0xRRGGBB; the two must stay in step. The top
    // byte is zero, so a painted pixel is masked with 0xFFFFFF before it is compared.
    return (uint32_t)(uint8_t)x << 16 | (uint32_t)(uint8_t)(x >> 8 | y << 4) << 8 | (uint8_t)(x ^ y);
}

// Leaves a file of one zero byte. It creates no folders, so the parent must exist, and a failed
// open goes unreported.
void touch(const fs::path &p)
{
    std::ofstream(p).put('\0');
}

// The browser keeps its block, list and scroll in globals, so each test loads it afresh over a new
// folder tree and frees it afterwards. The run folder is a member and so still exists while
// TearDown runs.
class browser_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path dat = run.path() / "dat";
        fs::create_directories(dat / "pics" / "deep");
        // Must exist before the loop below, because touch cannot make it.
        fs::create_directories(dat / "many");
        run.write_data("pics\\deep\\inner.png", png_file(2, 2, 3, numbered_rgb(2, 2)));
        run.write_data(thirty, png_file(2, 2, 3, numbered_rgb(2, 2)));
        // Two pixels: see-through, then opaque red.
        run.write_data("alpha.png", png_file(2, 1, 4, {0, 255, 0, 0, 255, 0, 0, 255}));
        // 1,016 columns in a 16-column frame leave exactly 1,000 columns to pan over; the height
        // equals the frame's, so there is nothing to pan vertically.
        run.write_data("wide.png", png_file(frame_w + 1000, frame_h, 3, numbered_rgb(frame_w + 1000, frame_h)));
        run.write_data("notes.txt", {'h', 'i'});
        // One link leads to a folder and one to a file, both outside the data folder, so both
        // kinds of refusal can be tried.
        fs::create_directory_symlink("/etc", dat / "etc_link");
        fs::create_symlink("/etc/passwd", dat / "passwd_link");
        // The zero padding makes name order equal number order: after the drive and "..", f00 is
        // entry 2 and f59 is entry 61.
        for (int i = 0; i < 60; i++)
            touch(dat / "many" / ("f" + std::string(i < 10 ? "0" : "") + std::to_string(i)));
        // Comes last because the list is read once here; a file written later stays unseen until
        // the list is dropped or read again.
        load();
    }
    void TearDown() override
    {
        source_ctx ctx;
        browser_handler(msg_free, &ctx);
    }
    // The message readies the tool, and the panel's update then reads the folder, as it does
    // whenever the list is absent.
    static void load()
    {
        source_ctx ctx;
        browser_handler(msg_load, &ctx);
        browser_panel_update();
    }
    // The enter argument is the held state of Enter and is separate from the key code, so a mouse
    // event can carry it too. All other fields start at zero.
    static input_event event(int32_t type, uint8_t key = 0, bool enter = false)
    {
        input_event ev{};
        ev.type = type;
        ev.key = key;
        ev.enter = enter;
        return ev;
    }
    // Sends the press alone, with no release and with Enter not held.
    static void key(uint8_t k, bool ctrl = false)
    {
        input_event ev = event(input_key_down, k);
        ev.ctrl = ctrl;
        browser_input(&ev);
    }
    // Enter pressed and let go, then the panel's update reads what it dropped.
    static void enter()
    {
        // The release matters as much as the press: Enter acts again only after it was let go, so
        // without it the next call would open nothing.
        input_event down = event(input_key_down, vk_return, true), up = event(input_key_up, vk_return);
        browser_input(&down);
        browser_input(&up);
        browser_panel_update();
    }
    // Gives the position in the list as it stands now; a position is stale once the list is read
    // again.
    static int32_t index_of(const std::string &name)
    {
        for (size_t i = 0; i < browser_entries.size(); i++)
            if (browser_entries[i].name == name)
                return (int32_t)i;
        return -1;
    }
    static void open(const std::string &name)
    {
        const int32_t i = index_of(name);
        // A failed ASSERT returns from this helper only, so the calling test carries on and
        // reports its own failures as well.
        ASSERT_GE(i, 0) << name;
        browser_cursor_to(i);
        enter();
    }
    static std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const browser_entry &e : browser_entries)
            out.push_back(e.name);
        return out;
    }
    // Returns positions rather than names, in rising order, so a test can compare the whole set of
    // marks at once.
    static std::vector<int32_t> marked()
    {
        std::vector<int32_t> out;
        for (size_t i = 0; i < browser_entries.size(); i++)
            if (browser_entries[i].flags & browser_marked)
                out.push_back((int32_t)i);
        return out;
    }
    std::vector<uint32_t> paint()
    {
        // The fill is a value no test expects, so a pixel that the handler leaves unwritten fails
        // the comparison instead of passing as black.
        std::vector<uint32_t> frame((size_t)frame_w * frame_h, 0xDEADBEEF);
        // The context wants the address of a frame pointer, so the pointer needs a variable that
        // lives through the call.
        void *f = frame.data();
        source_ctx ctx;
        ctx.frame = &f;
        browser_handler(msg_render, &ctx);
        return frame;
    }
    // Sends a mouse event with the first button down; the part of the picture shown follows in the
    // next paint.
    static void pan(int32_t x, int32_t y)
    {
        input_event ev = event(input_mouse_event);
        ev.button1 = 1;
        ev.x = x;
        ev.y = y;
        browser_input(&ev);
    }

    run_dir_fixture run;
    // msg_render gets a pointer and no size from paint, so the frame size set here has to match
    // that buffer; a test may make it smaller but not larger.
    frame_size_guard size{frame_w, frame_h};
    log_capture logs;
};

TEST_F(browser_test, the_data_folder_lists_as_one_drive_then_parent_then_names_in_order)
{
    // Folder paths are relative to the data folder and end in a backslash, so the data folder
    // itself is the empty string.
    EXPECT_STREQ(browser_block.folder, "");
    const std::vector<std::string> expected = {"[dat]",     "..",          thirty, "alpha.png", "etc_link",
                                               "many",      "notes.txt",   "passwd_link", "pics", "wide.png"};
    EXPECT_EQ(names(), expected);
    // The low four bits hold the kind. The mask is needed because the cursor flag shares the byte,
    // and entry 1 carries it at this point.
    EXPECT_EQ(browser_entries[0].flags & 0x0F, browser_drive);
    EXPECT_EQ(browser_entries[1].flags & 0x0F, browser_parent);
    EXPECT_EQ(browser_entries[(size_t)index_of("pics")].flags & 0x0F, browser_folder);
    EXPECT_EQ(browser_entries[(size_t)index_of("etc_link")].flags & 0x0F, browser_folder) << "a link to a folder";
    EXPECT_EQ(browser_entries[(size_t)index_of("alpha.png")].flags & 0x0F, 0);
    // The cursor starts on "..", not on the drive line above it.
    EXPECT_EQ(browser_cursor_index(), 1);
    EXPECT_EQ(browser_scroll, 0);
}

TEST_F(browser_test, every_message_is_answered_with_the_block)
{
    for (uint8_t code = 0; code < source_msg_count; code++) {
        // Loading and freeing belong to SetUp and TearDown; the loop only sends messages that
        // leave the tool loaded.
        if (code == msg_load || code == msg_free)
            continue;
        // A fresh context for each message, so an answer left over from the one before cannot hide
        // a missing one.
        source_ctx ctx;
        browser_handler(code, &ctx);
        EXPECT_EQ(ctx.default_block, &browser_block) << (int)code;
        EXPECT_EQ(ctx.default_size, 4160) << (int)code;
        EXPECT_EQ(ctx.tool_flag, 0) << "the browser is no slotted tool";
    }
    source_ctx ctx;
    browser_handler(msg_build_panels, &ctx);
    // One message fills both panel pointers, and each must lead to a complete panel of its own.
    for (void *p : {ctx.panel_a, ctx.panel_b}) {
        ASSERT_NE(p, nullptr);
        const gui_panel *panel = static_cast<gui_panel *>(p);
        EXPECT_EQ(panel->name, "BROWSER");
        int32_t items = 0;
        // The items form a linked list that ends in null.
        for (const gui_item *it = panel->first; it; it = it->next)
            items++;
        EXPECT_EQ(items, 4);
    }
}

TEST_F(browser_test, shown_names)
{
    struct row {
        std::string name;
        uint8_t flags;
        std::string shown;
    };
    // A file name over 21 characters keeps its first ten and last ten around "..", so 30
    // characters become 22, while 21 stay whole. A folder name is put in capitals and cut at 21.
    // The characters #, ~ and ^ come out doubled.
    const row rows[] = {
        {thirty, 0, "abcdefghij..uvwxyz.png"},
        {"short.png", 0, "short.png"},
        {"exactly_twenty_one.ab", 0, "exactly_twenty_one.ab"},
        {"pics", browser_folder, "PICS"},
        {"a_folder_name_of_thirty_chars", browser_folder, "A_FOLDER_NAME_OF_THIR"},
        {"a#b~c^d.png", 0, "a##b~~c^^d.png"},
    };
    for (const row &r : rows)
        EXPECT_EQ(browser_shown_name({r.name, r.flags}), r.shown) << r.name;
}

TEST_F(browser_test, keys_move_the_cursor_scroll_and_mark)
{
    open("many");
    ASSERT_STREQ(browser_block.folder, "many\\");
    ASSERT_EQ(browser_entries.size(), 62u);
    // The steps run on from one another, so a changed row shifts the expectations of all rows
    // after it.
    struct step {
        uint8_t key;
        bool ctrl;
        int32_t cursor, scroll;
        std::vector<int32_t> marks;
    };
    // P and O move 19 entries, one column, and 38 entries are in view. From 23, P goes to 42 and
    // the scroll becomes 42 - 37 = 5; from 43 it would reach 62 and stops at the last entry, 61.
    // Going up, the scroll changes only when the cursor passes the first entry shown: at 42 it
    // stays 24, at 23 it becomes 23. Space flips the mark and steps down, so the second space on
    // entry 3 clears it.
    const step steps[] = {
        {'A', false, 2, 0, {}},
        {vk_space, false, 3, 0, {2}},
        {vk_space, false, 4, 0, {2, 3}},
        {'Q', false, 3, 0, {2, 3}},
        {vk_space, false, 4, 0, {2}},
        {'P', false, 23, 0, {2}},
        {'P', false, 42, 5, {2}},
        {'A', false, 43, 6, {2}},
        {'A', true, 43, 6, {2}},
        {'P', false, 61, 24, {2}},
        {'P', false, 61, 24, {2}},
        {'O', false, 42, 24, {2}},
        {'O', false, 23, 23, {2}},
        {'O', false, 4, 4, {2}},
        {'O', false, 0, 0, {2}},
        {'Q', false, 0, 0, {2}},
        {'Z', false, 0, 0, {2}},
    };
    for (const step &s : steps) {
        key(s.key, s.ctrl);
        EXPECT_EQ(browser_cursor_index(), s.cursor) << "key " << s.key;
        EXPECT_EQ(browser_scroll, s.scroll) << "key " << s.key;
        EXPECT_EQ(marked(), s.marks) << "key " << s.key;
        // The cursor is a flag in the entries, so each move has to clear the old one; two flags or
        // none would mean that a move missed a step.
        EXPECT_EQ(std::count_if(browser_entries.begin(), browser_entries.end(),
                                [](const browser_entry &e) { return e.flags & browser_cursor; }),
                  1);
    }
    // The marks live in the entries and vanish with the list; the new reading puts the cursor back
    // on "..".
    key('R');
    EXPECT_FALSE(browser_list_ready) << "R drops the list";
    browser_panel_update();
    EXPECT_EQ(browser_cursor_index(), 1);
    EXPECT_TRUE(marked().empty());
}

TEST_F(browser_test, space_on_a_folder_only_moves)
{
    browser_cursor_to(index_of("many"));
    key(vk_space);
    EXPECT_TRUE(marked().empty());
    EXPECT_EQ(browser_cursor_index(), index_of("many") + 1);
    // "notes.txt" follows "many" in the list, so the step off the folder lands on a file, and
    // there the same key does mark.
    key(vk_space);
    EXPECT_EQ(marked(), std::vector<int32_t>{index_of("notes.txt")});
}

TEST_F(browser_test, buttons_move_and_read_again)
{
    open("many");
    // Buttons 0 and 1 move one entry up and down, 2 and 3 one column of 19. Starting from 1: 2,
    // 21, 40, back to 21, 20, 1 and 0.
    const std::pair<int32_t, int32_t> steps[] = {{1, 2}, {3, 21}, {3, 40}, {2, 21}, {0, 20}, {2, 1}, {0, 0}};
    for (auto [button, cursor] : steps) {
        // Cleared before each press, so the 1 below is proof that this very button asked for the
        // repaint.
        browser_repaint = 0;
        browser_panel_buttons(button);
        EXPECT_EQ(browser_cursor_index(), cursor) << "button " << button;
        EXPECT_EQ(browser_repaint, 1);
    }
    touch(run.path() / "dat" / "many" / "new");
    browser_panel_update();
    EXPECT_EQ(index_of("new"), -1) << "the list is read only when it is absent";
    // Button 4 drops the list as the R key does; the reading itself waits for the next update.
    browser_panel_buttons(4);
    browser_panel_update();
    EXPECT_GE(index_of("new"), 0);
}

TEST_F(browser_test, folders_up_and_down_stay_in_the_data_folder)
{
    open("pics");
    EXPECT_STREQ(browser_block.folder, "pics\\");
    EXPECT_EQ(names(), (std::vector<std::string>{"[dat]", "..", "deep"}));
    open("deep");
    EXPECT_STREQ(browser_block.folder, "pics\\deep\\");
    open("..");
    EXPECT_STREQ(browser_block.folder, "pics\\");
    open("..");
    EXPECT_STREQ(browser_block.folder, "");
    // From the data folder ".." still drops the list and reads it again, which is why the entry
    // count is checked as well as the path.
    open("..");
    EXPECT_STREQ(browser_block.folder, "") << "the data folder is its own parent";
    EXPECT_TRUE(browser_list_ready);
    EXPECT_EQ(browser_entries.size(), 10u);
    open("pics");
    open("deep");
    // The drive line leads from two levels down to the data folder in a single step.
    open("[dat]");
    EXPECT_STREQ(browser_block.folder, "");
}

TEST_F(browser_test, a_missing_data_folder_lists_the_drive_and_parent_only)
{
    // Moves the folder away while the tool is loaded, so the next reading finds nothing on disk.
    // The drive and ".." do not come from the disk and remain.
    fs::rename(run.path() / "dat", run.path() / "gone");
    key('R');
    browser_panel_update();
    EXPECT_EQ(names(), (std::vector<std::string>{"[dat]", ".."}));
    EXPECT_TRUE(logs.contains("browser: folder dat\\ cannot be read"));
    // The cursor stands on "..", so this opens the parent of a folder that is gone; the path must
    // stay empty.
    enter();
    EXPECT_STREQ(browser_block.folder, "");
    fs::rename(run.path() / "gone", run.path() / "dat");
}

TEST_F(browser_test, links_out_of_the_data_folder_are_refused)
{
    // A link is listed like any folder or file; the refusal comes only when it is opened, and the
    // browser stays where it was.
    open("etc_link");
    EXPECT_STREQ(browser_block.folder, "");
    EXPECT_TRUE(logs.contains("browser: etc_link\\ leaves the data folder"));
    open("passwd_link");
    EXPECT_EQ(browser_block.loaded, 0);
    EXPECT_TRUE(logs.contains("browser: passwd_link leaves the data folder"));
    // Opening "notes.txt" logs that text, so its absence here shows that the path check comes
    // before any attempt to decode.
    EXPECT_FALSE(logs.contains_text("no pic file")) << "the file behind the link was never opened";
    open("many");
    const fs::path many = run.path() / "dat" / "many";
    // The browser is inside this folder while it is replaced, so a check made only on entering
    // would miss the change; the reading after R has to check again.
    fs::remove_all(many);
    fs::create_directory_symlink("/etc", many);
    key('R');
    browser_panel_update();
    EXPECT_STREQ(browser_block.folder, "") << "a folder swapped for a link is left for the data folder";
    EXPECT_TRUE(logs.contains("browser: many\\ leaves the data folder"));
    // The data folder still holds ten entries, since the link took the place of the folder.
    EXPECT_EQ(browser_entries.size(), 10u);
}

TEST_F(browser_test, paths_past_2048_bytes_are_refused)
{
    // Eight folders of 254 characters: a folder path of 2,040 bytes.
    std::string folder;
    fs::path disk = run.path() / "dat";
    for (int i = 0; i < 8; i++) {
        // 254 characters and a backslash make 255 bytes a level, and 8 x 255 = 2,040.
        const std::string name(254, (char)('a' + i));
        folder += name + "\\";
        disk /= name;
    }
    ASSERT_EQ(folder.size(), 2040u);
    fs::create_directories(disk / "abcdefgh");
    write_file((disk / "x.png").string(), png_file(2, 2, 3, numbered_rgb(2, 2)));
    // Sets the path directly instead of opening eight folders; the extra byte is the terminator,
    // so 2,041 bytes are written into the 2,048.
    memcpy(browser_block.folder, folder.c_str(), folder.size() + 1);
    // The list of the data folder is still present, so the panel's update would not read the new
    // one; this call reads it regardless.
    browser_read_folder();
    // The eight letters alone bring the path to 2,048 characters, which leaves no room for the
    // terminator.
    open("abcdefgh");
    EXPECT_EQ(std::string(browser_block.folder), folder) << "2,049 bytes with the terminator";
    EXPECT_TRUE(logs.contains_text("browser: a path over 2047 bytes is refused: "));
    // 2,040 + 5 characters and the terminator make 2,046, so this path fits.
    open("x.png");
    EXPECT_EQ(browser_block.loaded, 1) << "2,046 bytes fit";
    EXPECT_EQ(std::string(browser_block.picture_path), folder + "x.png");
}

TEST_F(browser_test, enter_acts_once_per_press_and_never_without_a_list)
{
    browser_cursor_to(index_of("pics"));
    // Sent by hand because the enter helper lets go at once, while this test needs the time in
    // between.
    input_event down = event(input_key_down, vk_return, true);
    browser_input(&down);
    EXPECT_STREQ(browser_block.folder, "pics\\");
    EXPECT_FALSE(browser_list_ready);
    // Still held: more events reach the tool, the folder is read again
    // with the cursor on "..", and nothing more happens.
    input_event held = event(input_mouse_event, 0, true);
    browser_input(&held);
    browser_panel_update();
    browser_input(&held);
    // A second press without a release is a key repeat. Had it acted, the cursor on ".." would
    // have led back to the data folder.
    input_event repeat = event(input_key_down, vk_return, true);
    browser_input(&repeat);
    EXPECT_STREQ(browser_block.folder, "pics\\");
    input_event up = event(input_key_up, vk_return);
    browser_input(&up);
    // With the list dropped there is no entry to open. The press is spent without effect and is
    // not saved up for when the list returns.
    key('R');
    browser_input(&down);
    browser_input(&up);
    EXPECT_STREQ(browser_block.folder, "pics\\") << "no list: nothing to open";
    browser_panel_update();
    browser_input(&down);
    EXPECT_STREQ(browser_block.folder, "") << "the next press opens \"..\"";
}

TEST_F(browser_test, a_file_that_is_no_picture_keeps_the_last_picture)
{
    open("alpha.png");
    ASSERT_EQ(browser_block.loaded, 1);
    // The failed open must leave the loaded flag, the path and the picture alone, all three still
    // describing "alpha.png".
    open("notes.txt");
    EXPECT_TRUE(logs.contains("browser: no pic file notes.txt"));
    EXPECT_EQ(browser_block.loaded, 1);
    EXPECT_STREQ(browser_block.picture_path, "alpha.png");
    EXPECT_EQ(browser_block.pic.width, 2);
}

TEST_F(browser_test, a_picture_over_the_size_limit_is_not_decoded)
{
    // A header claiming 12,000 x 12,000 pixels.
    std::vector<uint8_t> png = png_file(1, 1, 3, {1, 2, 3});
    // In a PNG, bytes 16 to 19 are the width and 20 to 23 the height, highest byte first: 0x2EE0
    // is 12,000. The file has data for one pixel only, so the refusal has to come from the header.
    png[16] = png[20] = 0, png[17] = png[21] = 0, png[18] = png[22] = 0x2E, png[19] = png[23] = 0xE0;
    run.write_data("huge.png", png);
    // The file was written after the list was read, so it can be opened only after a new reading.
    browser_read_folder();
    open("huge.png");
    EXPECT_EQ(browser_block.loaded, 0);
    EXPECT_TRUE(logs.contains("browser: no pic file huge.png"));
    EXPECT_TRUE(logs.contains_text("over the size limit"));
}

TEST_F(browser_test, pan_shows_the_part_under_the_pointer)
{
    open("wide.png");
    ASSERT_EQ(browser_block.loaded, 1);
    // Without alpha the colours are copied as they are, which lets the loop below compare exact
    // values.
    ASSERT_EQ(browser_block.pic.alpha, 0);
    struct row {
        int32_t pointer, first_column;
    };
    // The pointer's range 0 to 15 is spread over the 1,000 spare columns, rounding down: 7 x 1000
    // / 15 = 466. Pointers outside the frame count as its nearest edge, so -40 acts as 0 and 5000
    // as 15, where the frame ends on the picture's last column, 1015.
    const row rows[] = {{0, 0}, {frame_w - 1, 1000}, {7, 7 * 1000 / 15}, {-40, 0}, {5000, 1000}};
    for (const row &r : rows) {
        pan(r.pointer, 3);
        const std::vector<uint32_t> frame = paint();
        for (int y = 0; y < frame_h; y++)
            for (int x = 0; x < frame_w; x++)
                ASSERT_EQ(frame[(size_t)y * frame_w + x] & 0xFFFFFF, numbered_pixel(r.first_column + x, y))
                    << "pointer " << r.pointer << " at " << x << "," << y;
    }
    // Width minus one is the divisor of the pan and is zero here, so this size needs its own
    // answer: column 0.
    size.set(1, 1);
    pan(0, 0);
    EXPECT_EQ(paint()[0] & 0xFFFFFF, numbered_pixel(0, 0)) << "a one-pixel frame shows the corner";
}

TEST_F(browser_test, a_narrow_picture_sits_top_left_on_black)
{
    open("pics");
    open("deep");
    open("inner.png");
    const std::vector<uint32_t> frame = paint();
    for (int y = 0; y < frame_h; y++)
        for (int x = 0; x < frame_w; x++)
            EXPECT_EQ(frame[(size_t)y * frame_w + x] & 0xFFFFFF, x < 2 && y < 2 ? numbered_pixel(x, y) : 0u)
                << x << "," << y;
}

TEST_F(browser_test, alpha_pictures_lie_on_orange)
{
    std::vector<uint8_t> table(coltab_bytes);
    // Rows from 256 on run backwards through the lower values: row 256 holds those of 383 - 256 =
    // 127.
    for (int k = 0; k < coltab_rows; k++)
        for (int v = 0; v < 256; v++)
            table[(size_t)k * 256 + v] = gfx_coltab_value(k < 256 ? k : 383 - k, v);
    uint8_t *saved = coltab;
    // The global points into a local vector from here, so it must be put back before the vector
    // goes, and not before the paint is done.
    coltab = table.data();
    open("alpha.png");
    ASSERT_EQ(browser_block.pic.alpha, 2);
    const std::vector<uint32_t> frame = paint();
    coltab = saved;
    // The pixel is green with alpha 0, so no trace of green may be left. The backing covers the
    // whole frame, unlike the black around a picture without alpha.
    EXPECT_EQ(frame[0] & 0xFFFFFF, 0xFFC000u) << "see-through";
    EXPECT_EQ(frame[1] & 0xFFFFFF, 0xFF0000u) << "opaque red";
    EXPECT_EQ(frame[2] & 0xFFFFFF, 0xFFC000u) << "beside the picture";
    EXPECT_EQ(frame[frame_w] & 0xFFFFFF, 0xFFC000u);
}

TEST_F(browser_test, nothing_loaded_paints_black)
{
    const std::vector<uint32_t> frame = paint();
    // The whole value is compared, top byte included.
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint32_t p) { return p == 0; }));
}

// A big folder is read in one walk, every name in order; the list stays
// until something drops it.
TEST_F(browser_test, a_big_folder_is_listed_whole_and_in_order)
{
    constexpr int files = 20000;
    const fs::path big = run.path() / "dat" / "big";
    fs::create_directory(big);
    // Created in falling order, so the order of creation cannot pass for a sorted list.
    for (int i = files - 1; i >= 0; i--)
        std::ofstream(big / ("n" + std::to_string(i)));
    // The folder is newer than the list, so without this open would not find it.
    key('R');
    browser_panel_update();
    open("big");
    ASSERT_EQ(browser_entries.size(), (size_t)files + 2);
    // The check starts at entry 2 because "[dat]" and ".." stand first whatever their names; as
    // text they would be out of order.
    EXPECT_TRUE(std::is_sorted(browser_entries.begin() + 2, browser_entries.end(),
                               [](const browser_entry &a, const browser_entry &b) { return a.name < b.name; }));
    EXPECT_EQ(browser_entries[2].name, "n0");
    // Names sort as text, not as numbers: "n19999" comes before "n2", and "n9999" is last.
    EXPECT_EQ(browser_entries.back().name, "n9999");
    EXPECT_EQ(browser_cursor_index(), 1);
    key('P');
    EXPECT_EQ(browser_cursor_index(), 1 + browser_column_rows);
}

// Rows that count what they are offered; the first loaded one takes it.
int offers[3];
// The parameters make each row a function of its own, since a registry row holds a plain function
// pointer with no data beside it.
template <int row, bool take>
void offered(uint8_t code, source_ctx *ctx)
{
    if (code != msg_add_picture)
        return;
    offers[row]++;
    EXPECT_NE(ctx->picture, nullptr);
    // Row 0 takes the picture, yet row 2 is still offered it: taking sets the flag and does not
    // end the walk.
    EXPECT_EQ(ctx->picture_taken, row == 2 ? 1 : 0) << "later rows see it taken";
    if (take)
        ctx->picture_taken = 1;
}

class browser_add_test : public browser_test {
protected:
    void SetUp() override
    {
        // The base loads the browser first; only then is the registry swapped for the rows below.
        browser_test::SetUp();
        saved = source_registry;
        source_registry = rows;
        // The counts are global and would carry over from the test before.
        std::fill(std::begin(offers), std::end(offers), 0);
    }
    void TearDown() override
    {
        source_registry = saved;
        // A picture handed to the cache no longer belongs to the browser, so its pixels and its
        // record are freed here, and before the clear, while the entries can still be reached. The
        // owner check passes over pictures that a test added itself.
        for (int32_t i = 0; i < gfx_cache_count; i++)
            if (gfx_cache[i]->owner == "browser") {
                gfx_picture_release(gfx_cache[i]->pic);
                delete gfx_cache[i]->pic;
            }
        gfx_cache_clear();
        gui_cache_index_count = 0;
        browser_test::TearDown();
    }
    // The fifth value is the loaded state, so "two" must get no offer; "three" shows that a loaded
    // tool gets one as well. The row with a null handler ends the table.
    source_entry rows[5] = {
        {offered<0, true>, "one", "one", source_kind_source, 1, "", nullptr, nullptr, nullptr, 0},
        {offered<1, false>, "two", "two", source_kind_source, 0, "", nullptr, nullptr, nullptr, 0},
        {offered<2, false>, "three", "three", source_kind_tool, 1, "", nullptr, nullptr, nullptr, 0},
        {browser_handler, "browser", "browser", source_kind_tool, 1, "", nullptr, nullptr, nullptr, 0},
        {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
    };
    source_entry *saved = nullptr;
};

TEST_F(browser_add_test, add_hands_the_picture_over_once)
{
    browser_panel_buttons(5);
    EXPECT_EQ(gfx_cache_count, 0) << "nothing loaded: nothing to add";
    open("alpha.png");
    // Kept to show by address that the pixels are passed on and not copied.
    const uint8_t *pixels = browser_block.pic.pixels;
    browser_panel_buttons(5);
    ASSERT_EQ(gfx_cache_count, 1);
    EXPECT_EQ(gfx_cache[0]->name, "alpha.png");
    EXPECT_EQ(gfx_cache[0]->owner, "browser");
    EXPECT_EQ(gfx_cache[0]->pic->pixels, pixels);
    EXPECT_EQ(gfx_cache[0]->pic->alpha, 2);
    // One offer, not two, for rows 0 and 2 also shows that the first press, with nothing loaded,
    // offered nothing.
    EXPECT_EQ((std::vector<int>(offers, offers + 3)), (std::vector<int>{1, 0, 1})) << "loaded rows only";
    EXPECT_EQ(gui_cache_index_count, 1);
    EXPECT_EQ(gui_cache_index[0], 0);
    EXPECT_EQ(browser_block.loaded, 0);
    const std::vector<uint32_t> frame = paint();
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint32_t p) { return p == 0; })) << "the cache owns it";
    browser_panel_buttons(5);
    EXPECT_EQ(gfx_cache_count, 1) << "a second add does nothing";
    open("wide.png");
    browser_panel_buttons(5);
    ASSERT_EQ(gfx_cache_count, 2);
    EXPECT_EQ(gfx_cache[1]->name, "wide.png");
    EXPECT_EQ(gui_cache_index_count, 2);
    // Each added picture appends its cache position to the GUI's index, so the second entry is 1.
    EXPECT_EQ(gui_cache_index[1], 1);
}

TEST_F(browser_add_test, a_full_cache_leaves_the_picture_in_the_browser)
{
    // The cache keeps pointers to these, so the vector has to outlive their entries.
    std::vector<picture> fillers(gfx_cache_max);
    for (int i = 0; i < gfx_cache_max; i++)
        gfx_cache_add(&fillers[(size_t)i], "filler", "test");
    open("alpha.png");
    browser_panel_buttons(5);
    EXPECT_EQ(browser_block.loaded, 1);
    EXPECT_TRUE(logs.contains("browser: the picture cache is full, alpha.png stays in the browser"));
    // Room is checked before the rows are offered anything; otherwise a source could take a
    // picture that the browser still keeps.
    EXPECT_EQ(offers[0], 0);
    // Done here and not left to TearDown, because the fillers are destroyed when the test body
    // ends.
    gfx_cache_clear();
}

// The panel on the GUI's 8 x 8 cells: clicks on the list, and its picture.
class browser_panel_test : public browser_test {
protected:
    void SetUp() override
    {
        browser_test::SetUp();
        ASSERT_TRUE(screen.setup_ok);
        source_ctx ctx;
        browser_handler(msg_build_panels, &ctx);
        panel = static_cast<gui_panel *>(ctx.panel_a);
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(ctx.panel_b, nullptr);
        EXPECT_EQ(panel->name, "BROWSER");
        // Cell (1, 1) puts the panel at pixel (8, 8) with 384 x 192 pixels; mouse and the golden
        // pictures use the same offset.
        screen.link(*panel, 1, 1, 48, 24);
        gui_panel_show(panel);
    }
    // A mouse event at pixel (x, y) of the panel.
    static void mouse(int32_t x, int32_t y, bool left, bool right, bool middle)
    {
        // The event is global, so it is cleared to keep buttons of the last click out of this one.
        gui_event = {};
        gui_event.type = gui_event_mouse;
        gui_event.x = 8 + x;
        gui_event.y = 8 + y;
        gui_event.left_pressed = gui_event.left_held = left;
        gui_event.right_pressed = gui_event.right_held = right;
        gui_event.middle_held = middle;
        gui_route_mouse();
    }

    page_screen screen;
    gui_panel *panel = nullptr;
};

TEST_F(browser_panel_test, clicks_pick_mark_and_open)
{
    open("many");
    page_screen::update();
    struct row {
        int32_t x, y;
        bool left, right;
        int32_t cursor;
        std::vector<int32_t> marks;
    };
    // The list starts at y 24 with rows of 8 pixels and has two columns of 19. (186, 67) is row 43
    // / 8 = 5 of the second column, entry 19 + 5 = 24; (360, 171) is row 18, entry 37. The right
    // button picks the entry and flips its mark. x = 4 and y = 200 lie outside the list and change
    // nothing.
    const row rows[] = {
        {10, 27, true, false, 0, {}},
        {186, 67, true, false, 24, {}},
        {10, 59, false, true, 4, {4}},
        {10, 59, false, true, 4, {}},
        {4, 59, true, false, 4, {}},
        {100, 200, true, false, 4, {}},
        {10, 27, false, false, 4, {}},
        {360, 171, true, false, 37, {}},
        {200, 30, true, false, 19, {}},
    };
    for (const row &r : rows) {
        mouse(r.x, r.y, r.left, r.right, false);
        EXPECT_EQ(browser_cursor_index(), r.cursor) << r.x << "," << r.y;
        EXPECT_EQ(marked(), r.marks) << r.x << "," << r.y;
        EXPECT_EQ(browser_scroll, 0);
    }
    // From 19 the two presses reach 38 and 57, and 57 - 37 gives the scroll of 20.
    key('P');
    key('P');
    EXPECT_EQ(browser_scroll, 20);
    mouse(10, 27, true, false, false);
    EXPECT_EQ(browser_cursor_index(), 20) << "rows count from the first shown";
    // Entry 1 lies above the first one shown, so the scroll follows it up and the top row then
    // shows "..".
    browser_cursor_to(index_of(".."));
    EXPECT_EQ(browser_scroll, 1);
    mouse(10, 24 + 3, false, false, true);
    EXPECT_STREQ(browser_block.folder, "") << "the middle button opens the entry";
}

TEST_F(browser_panel_test, golden)
{
    // Mark and cursor are put on different entries, so the picture shows how each of them is
    // drawn.
    browser_cursor_to(index_of("notes.txt"));
    browser_flip_mark();
    browser_cursor_to(index_of("alpha.png"));
    page_screen::update();
    EXPECT_EQ(screen.golden("gui", "tool_browser.ppm", 8, 8, 48 * 8, 24 * 8), "");
    // The panel's own update reads the folder Enter opened and redraws.
    browser_cursor_to(index_of("pics"));
    // The enter helper would call the browser's update itself and so hide whether the panel's own
    // update does it.
    input_event down = event(input_key_down, vk_return, true), up = event(input_key_up, vk_return);
    browser_input(&down);
    browser_input(&up);
    page_screen::update();
    EXPECT_EQ(screen.golden("gui", "tool_browser_pics.ppm", 8, 8, 48 * 8, 24 * 8), "");
}

}  // namespace
