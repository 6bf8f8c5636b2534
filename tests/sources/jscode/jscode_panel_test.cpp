// The jscode panel: what msg_build_panels builds, the spectrum preview and
// its clicks, the slot label and the buttons.
#include "sources/jscode/jscode.h"
#include "sources/jscode/jscode_editor.h"
#include "sources/jscode/jscode_panel.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/log.h"
#include "core/source.h"
#include "gfxlib/gfx_tables.h"
#include "gui/gui.h"
#include "gui/gui_canvas.h"
#include "gui/gui_fader.h"
#include "gui/pages/source_panels.h"
#include "support/frame_size.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Works on a 320 x 200 frame with the real data directory plus one known text, js\code02.js, so
// slot 2 holds two lines to compare with. The tests pick items by their place in the panel's list,
// so an item inserted in the panel shifts every index after it.
class jscode_panel_test : public ::testing::Test {
protected:
    frame_size_guard size{320, 200};
    std::unique_ptr<pack_fixture> pack;
    // The pack has to exist before jscode_load, which fills the slots from it. The reset leaves
    // fresh values in jscode_default_params, the block the tests then edit directly.
    void SetUp() override
    {
        std::vector<pack_member> members = members_of_dir(MORPHOTRACK_GFXDATA_DIR);
        members.push_back(text_member("js\\code02.js", "first line of two\nsecond"));
        pack = std::make_unique<pack_fixture>(members);
        gfxlib_init(false);
        jscode_load();
        jscode_alloc_editor_grids();
        source_ctx ctx;
        ctx.slot = 0;
        jscode_handler(msg_reset, &ctx);
        // One test leaves this global at 7, so it is set back before each test.
        gui_shown_channel = 0;
    }
    void TearDown() override
    {
        gfxlib_free();
        pack.reset();
    }
    // The handler answers through the context: panel_a, panel_b and default_block hold the
    // results.
    static source_ctx build()
    {
        source_ctx ctx;
        jscode_handler(msg_build_panels, &ctx);
        return ctx;
    }
    // Flattens the linked list in its order, so that an item can be reached by index.
    static std::vector<gui_item *> items(int panel)
    {
        std::vector<gui_item *> out;
        for (gui_item *i = jscode_panels[panel].first; i; i = i->next)
            out.push_back(i);
        return out;
    }
};

TEST_F(jscode_panel_test, build_table_and_rebuild_keeps_the_memory_count)
{
    source_ctx ctx = build();
    EXPECT_EQ(ctx.panel_a, &jscode_panels[0]);
    EXPECT_EQ(ctx.panel_b, &jscode_panels[1]);
    EXPECT_EQ(ctx.default_block, &jscode_default_params);
    static const struct {
        int32_t x, y, kind;
    } want[] = {
        {0, 0, 7},   {0, 0, 12},  {24, 3, 11}, {41, 3, 0},  {45, 3, 0},   {1, 3, 0},   {5, 3, 0},
        {9, 3, 0},   {13, 3, 16}, {13, 5, 16}, {13, 7, 16}, {13, 9, 1},   {13, 11, 1}, {1, 0, 1},
        {16, 0, 9},  {1, 1, 6},   {1, 13, 16}, {1, 15, 4},  {11, 13, 1},  {11, 15, 16}, {1, 17, 13},
        {7, 17, 13}, {32, 15, 16}, {32, 17, 13}, {39, 15, 17}, {30, 14, 0},
    };
    for (int p = 0; p < 2; p++) {
        SCOPED_TRACE(p);
        EXPECT_EQ(jscode_panels[p].name, "JSCODE");
        EXPECT_EQ(jscode_panels[p].instance_copies, 1);
        std::vector<gui_item *> list = items(p);
        // A differing count must end the test here, because the loop below uses the list's
        // positions to index want.
        ASSERT_EQ(list.size(), std::size(want));
        for (size_t i = 0; i < list.size(); i++) {
            EXPECT_EQ(list[i]->x, want[i].x) << i;
            EXPECT_EQ(list[i]->y, want[i].y) << i;
            EXPECT_EQ(list[i]->kind, want[i].kind) << i;
            EXPECT_NE(list[i]->instance_copy, nullptr) << i;
        }
    }
    // Ranges of the bars and numbers, by item.
    static const struct {
        size_t item;
        int32_t lo, hi;
    } ranges[] = {{3, 1024, 131072}, {4, 0, 1023}, {5, 0, 1024}, {25, 0, 1024}};
    // Items 3, 4, 5 and 25 all have kind 0 in the table above, so the cast to gui_rec_fader fits
    // them.
    std::vector<gui_item *> list = items(0);
    for (const auto &r : ranges) {
        auto *f = static_cast<gui_rec_fader *>(list[r.item]->instance_copy);
        EXPECT_EQ(f->minimum, r.lo) << r.item;
        EXPECT_EQ(f->maximum, r.hi) << r.item;
    }
    EXPECT_EQ(static_cast<gui_rec_fader *>(list[25]->instance_copy)->mode, gui_fader_horizontal);
    auto *slot = static_cast<gui_rec_number *>(list[13]->instance_copy);
    EXPECT_EQ(slot->maximum, 25);
    EXPECT_STREQ(slot->label, " slot");

    // The baseline is taken after the first build, so it already includes what one build
    // allocates; two rebuilds must then add nothing.
    int64_t before = alloc_mem_total;
    build();
    build();
    EXPECT_EQ(alloc_mem_total, before);
}

// The preview is 128 columns by 64 rows, and column c shows the mean of the four spectrum values
// from 4c on. A mean m lights the column from row 63 - m down to row 63, cut at the top row.
TEST_F(jscode_panel_test, preview_columns_range_and_clicks)
{
    build();
    jscode_params &d = jscode_default_params;
    d.fft_start = 10, d.fft_end = 20;
    // The smoothed spectrum is global, so the old values are cleared to make the other columns
    // read 0.
    std::fill(std::begin(jscode_smooth_spectrum[0]), std::end(jscode_smooth_spectrum[0]), 0.0f);
    for (int e = 0; e < 4; e++)
        jscode_smooth_spectrum[0][4 * 5 + e] = 100.0f;      // column 5: a full bar
    jscode_smooth_spectrum[0][4 * 6] = 40.0f;               // column 6: mean 10
    jscode_fft_preview_paint(0);
    const uint8_t *px = jscode_fft_preview[0].pixels;
    EXPECT_EQ(px[63 * 128 + 0], 128);
    EXPECT_EQ(px[62 * 128 + 0], 0);          // mean 0: the bottom pixel alone
    // Column 15 lies inside the range 10 to 20 and is drawn at 255; columns 0 and 21 lie outside
    // it and get 128.
    EXPECT_EQ(px[63 * 128 + 15], 255);
    EXPECT_EQ(px[0 * 128 + 5], 128);         // full column
    EXPECT_EQ(px[53 * 128 + 6], 128);        // 63 - 10 = 53 up to the bottom
    EXPECT_EQ(px[52 * 128 + 6], 0);
    EXPECT_EQ(px[63 * 128 + 21], 128);

    gui_item *picture_item = items(0)[2];
    gui_event = {};
    // x = 130 is past the last column, 127, so this click must leave fft_start at 10. Inside the
    // picture the left button sets the start and the right one the end.
    gui_event.x = 130, gui_event.y = 3, gui_event.left_held = 1;
    gui_item_dispatch(gui_msg_mouse, picture_item);
    EXPECT_EQ(d.fft_start, 10);
    gui_event.x = 5;
    gui_item_dispatch(gui_msg_mouse, picture_item);
    EXPECT_EQ(d.fft_start, 5);
    gui_event.left_held = 0, gui_event.right_held = 1, gui_event.x = 99;
    gui_item_dispatch(gui_msg_mouse, picture_item);
    EXPECT_EQ(d.fft_end, 99);

    // A shown channel outside 0..3 draws nothing and reads nothing.
    gui_shown_channel = 7;
    gui_rec_callback cb{};
    auto *update = static_cast<gui_rec_callback *>(items(0)[1]->record);
    update->callback(2, &cb);
}

// The label is a four-character prefix, #0f#, and then exactly 45 characters of the slot's first
// line: "short" gets 40 spaces, and 60 letters are cut to 45.
TEST_F(jscode_panel_test, slot_label_first_line_padded_to_45)
{
    build();
    auto *dyn = static_cast<gui_rec_dyntext *>(items(0)[15]->record);
    uint8_t force = 0;
    static const struct {
        std::string text, want;
    } cases[] = {
        {"short\nmore", "#0f#short" + std::string(40, ' ')},
        {"", "#0f#" + std::string(45, ' ')},
        {std::string(60, 'x'), "#0f#" + std::string(45, 'x')},
    };
    for (const auto &c : cases) {
        jscode_slot_set_text(4, c.text);
        // The label finds its slot through the default block, so changing the block is enough and
        // no rebuild is needed.
        jscode_default_params.slot = 4;
        EXPECT_EQ(std::string(dyn->produce(dyn->user, &force)), c.want);
    }
}

TEST_F(jscode_panel_test, buttons_save_load_and_centre)
{
    run_dir_fixture dir;
    build();
    jscode_params &d = jscode_default_params;
    d.slot = 2;
    jscode_editor_set_text(0, "edited");
    jscode_panel_button(0);
    auto saved = dir.path() / "dat" / "js" / "code02.js";
    ASSERT_TRUE(std::filesystem::exists(saved));
    // The editor's line is saved with its newline: 7 bytes of text and 24 more make 31.
    EXPECT_EQ(std::filesystem::file_size(saved), std::string("edited\n").size() + 24);

    jscode_panel_button(1);
    int files = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir.path() / "dat" / "js"))
        files += e.is_regular_file();
    // One file for each slot from 0 to 25; code02.js was already there and is not counted twice.
    EXPECT_EQ(files, 26);

    // Load reads the pack, never the saved file.
    jscode_panel_button(2);
    EXPECT_EQ(jscode_slot_text(2), "first line of two\nsecond");
    // The first line with its newline is 17 + 1 = 18 characters, so the editor holds the pack's
    // text again instead of "edited".
    EXPECT_EQ(jscode_editor_text(0).substr(0, 18), "first line of two\n");
    d.slot = 3;
    jscode_panel_button(2);
    EXPECT_EQ(jscode_slot_text(3), "// empty slot 3");

    d.mouse_x = d.mouse_y = 0;
    jscode_panel_button(3);
    // Half of the fixture's 320 x 200 frame.
    EXPECT_EQ(d.mouse_x, 160);
    EXPECT_EQ(d.mouse_y, 100);

    // A slot outside 0..25 saves nothing.
    log_capture log;
    d.slot = 40;
    jscode_panel_button(0);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
