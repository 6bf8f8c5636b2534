// The slot panels on the test screen: the lists filled from the loaded
// registry rows, a source chosen by a click, the source line, the titles,
// the channel requests and the paints.
#include "gui/pages/gui_page_slots.h"

#include "core/engine/frame_tick.h"
#include "core/engine_clock.h"
#include "core/source.h"
#include "gui/gui_draw.h"
#include "gui/pages/gui_pages.h"
#include "gui/pages/source_panels.h"
#include "mixer/mixer.h"
#include "show/records.h"
#include "support/page_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the slot panels against a small made-up source registry, so that list counts, names and
// row numbers are known in advance. The fixture swaps the registry in, empties the channels,
// records and request queue, fills the lists and shows slot 0 of the first column. The tests then
// click or call the page functions and look at the mixer channels, the recorded events, the queued
// channel operations, the text lines and the pixels. A channel's source is a row number in this
// registry, with -1 for none.
void quiet_source(uint8_t, source_ctx *) {}

// The tests use these row numbers directly, so the order matters. Three loaded sources, one loaded
// tool and one unloaded row give list counts of 3 and 1, and the empty row ends the table.
source_entry fake_rows[] = {
    {quiet_source, "noise", "noise", source_kind_source, 1, "", nullptr, nullptr, nullptr, 0},
    {quiet_source, "unloaded", "unl", source_kind_source, 0, "", nullptr, nullptr, nullptr, 0},
    {quiet_source, "plasmarama", "plasmarama12", source_kind_source, 1, "", nullptr, nullptr, nullptr, 0},
    {quiet_source, "shaders", "shadr", source_kind_tool, 1, "", nullptr, nullptr, nullptr, 0},
    {quiet_source, "odd", "n\xe9o", source_kind_source, 1, "", nullptr, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

constexpr int32_t slots_x = 101, slots_y = 8;
// The text functions take their column through a pointer, so the number needs an address.
int32_t column0 = 0;

class slot_panels : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_registry = source_registry;
        source_registry = fake_rows;
        for (int ch = 0; ch < 6; ch++)
            mixer_channels[ch].source = -1;
        records_free_all();
        records_norecord = 0;
        channel_op_queue = {};
        slots_copy_from[0] = slots_copy_to[0] = 0;
        slots_with_fx[0] = slots_roll_sm[0] = 0;
        // The lists are built from the registry, so this has to come after the swap above.
        gui_page_slots_fill_lists();
        ASSERT_TRUE(screen.setup_ok);
        for (int32_t s = 0; s < 5; s++)
            screen.place(gui_page_slot_panels[0][s], s < 4 ? gui_page_slots_layout[0] : gui_page_slots_tool_layout[0],
                         slots_x, slots_y, 47, 33, false, true);
        // All panels were placed hidden on the same spot; this brings up slot 0.
        gui_page_slots_show(0, 0);
        page_screen::update();
    }
    void TearDown() override
    {
        // The channels are emptied while the made-up registry is still in place, because their row
        // numbers mean nothing in the real one.
        for (int ch = 0; ch < 6; ch++)
            mixer_channels[ch].source = -1;
        records_free_all();
        source_registry = saved_registry;
    }
    static std::string line() { return gui_page_slots_source_line(&column0, nullptr); }

    source_entry *saved_registry = nullptr;
    page_screen screen;
};

TEST_F(slot_panels, the_lists_hold_the_loaded_rows_by_kind)
{
    EXPECT_EQ(gui_page_slots_source_count(), 3);
    EXPECT_EQ(gui_page_slots_tool_count(), 1);
    EXPECT_EQ(gui_page_slots_get_source(), -1);
}

TEST_F(slot_panels, choosing_noise_in_slot_1_records_a_source_event)
{
    engine_time = 4321;
    // The click lands in cell (2, 1) of the panel, on the first entry of the source list, which is
    // row 0.
    page_screen::click((slots_x + 2) * 8 + 4, (slots_y + 1) * 8 + 3);
    EXPECT_EQ(mixer_channels[0].source, 0);
    // The lock is held while the event is read, since the list is shared.
    std::lock_guard<std::mutex> hold(records_lock);
    const record_event *e = records_head.next;
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->command, "source");
    EXPECT_STREQ(e->argument, "down,noise");
    EXPECT_EQ(e->time, 4321);
    // The channel has already changed, and the event is recorded as done.
    EXPECT_EQ(e->done, 1);
}

TEST_F(slot_panels, the_source_line_names_the_source_in_ten_cells)
{
    EXPECT_EQ(line(), "~151~#05#~174~none~175~    ");
    // The name comes from the third field of the row, in capitals, and fills exactly ten cells:
    // NOISE gets five filler bytes, and plasmarama12 is cut to ten letters.
    struct {
        int32_t source;
        std::string text;
    } cases[] = {
        {0, "\x97#01#NOISE#00#\xa5\xa5\xa5\xa5\xa5"},
        {2, "\x97#01#PLASMARAMA#00#"},
        // Bytes that are no ASCII letters stay as they are.
        {4, "\x97#01#N\xe9O#00#\xa5\xa5\xa5\xa5\xa5\xa5\xa5"},
    };
    for (const auto &c : cases) {
        mixer_channels[0].source = c.source;
        EXPECT_EQ(line(), c.text);
        EXPECT_EQ(line(), c.text) << "unchanged while the source stays";
    }
}

TEST_F(slot_panels, titles_follow_the_slot_and_its_source)
{
    // Slots count from 1 in the title. With a source set, each trailing space becomes a ~165~
    // code: two after "source 3", six after "tool".
    struct {
        int32_t slot, source;
        const char *title;
    } cases[] = {
        {0, -1, "~152~source 1  "},
        {2, 0, "~152~source 3~165~~165~"},
        {3, -1, "~152~source 4  "},
        {4, -1, "~152~tool      "},
        {4, 3, "~152~tool~165~~165~~165~~165~~165~~165~"},
    };
    for (const auto &c : cases) {
        gui_page_slots_show(0, c.slot);
        mixer_channels[c.slot].source = c.source;
        EXPECT_STREQ(gui_page_slots_title(&column0, nullptr), c.title);
        mixer_channels[c.slot].source = -1;
    }
    // The last case left slot 4 shown, so 4 is what must remain.
    gui_page_slots_show(0, 9);      // not a slot: nothing changes
    EXPECT_EQ(slots_shown[0], 4);
}

TEST_F(slot_panels, copy_and_swap_between_the_same_slot_do_nothing_and_roll_always_asks)
{
    // Operation 0 is copy, 1 is swap and 2 is roll. Roll doesn't depend on the from and to
    // choices, so it is queued even when they are equal.
    slots_copy_from[0] = slots_copy_to[0] = 2;
    gui_page_slots_channel_op(0);
    gui_page_slots_channel_op(1);
    EXPECT_EQ(channel_op_queue.slots[0].op, channel_op_none);
    gui_page_slots_channel_op(2);
    EXPECT_EQ(channel_op_queue.slots[0].op, channel_op_rotate);

    slots_copy_to[0] = 3;
    slots_with_fx[0] = 1;
    gui_page_slots_channel_op(0);
    EXPECT_EQ(channel_op_queue.slots[0].op, channel_op_copy);
    EXPECT_EQ(channel_op_queue.slots[0].from, 2);
    EXPECT_EQ(channel_op_queue.slots[0].to, 3);
    EXPECT_EQ(channel_op_queue.slots[0].with_posteffects, 1);
    EXPECT_EQ(channel_op_queue.served, 0);
    // The second column has its own queue entry, and served follows the column that asked last.
    slots_copy_to[1] = 1;
    gui_page_slots_channel_op2(1);
    EXPECT_EQ(channel_op_queue.slots[1].op, channel_op_swap);
    EXPECT_EQ(channel_op_queue.served, 1);
    // SetUp resets these choices for the first column only, so the second column's is put back
    // here.
    slots_copy_to[1] = 0;
}

TEST_F(slot_panels, none_and_init)
{
    mixer_channels[0].source = 2;
    // Argument 1 leaves the chosen source alone; only 0 empties the channel.
    gui_page_slots_none_init(1);
    EXPECT_EQ(mixer_channels[0].source, 2);
    gui_page_slots_none_init(0);
    EXPECT_EQ(mixer_channels[0].source, -1);
}

TEST_F(slot_panels, golden_without_and_with_a_source)
{
    screen.clear();
    gui_page_slots_show(0, 0);
    page_screen::update();
    EXPECT_EQ(screen.golden("gui", "slot_empty.ppm", slots_x * 8, slots_y * 8, 376, 264), "");
    mixer_channels[0].source = 0;
    // Clearing first keeps the pixels of the empty panel out of the second picture.
    screen.clear();
    gui_page_slots_show(0, 0);
    page_screen::update();
    EXPECT_EQ(screen.golden("gui", "slot_noise.ppm", slots_x * 8, slots_y * 8, 376, 264), "");
}

// The frame bands take the tile by absolute position; a sheet too small
// for the slot's tile draws nothing.
TEST_F(slot_panels, the_pattern_lines_up_and_needs_a_whole_tile)
{
    const picture &sheet = gui_pages_art.pattern;
    ASSERT_EQ(sheet.width, 512);
    screen.clear();
    const int32_t x = slots_x * 8 + 3, y = slots_y * 8 + 5;     // off the cell grid
    gui_page_slots_paint_pattern(x, y, nullptr);
    const auto *tiles = reinterpret_cast<const uint32_t *>(sheet.pixels);
    // A step of 7 shares no factor with the tile width of 16, so the samples reach every tile
    // column.
    for (int32_t px = x + 1; px < x + 375; px += 7)
        for (int32_t py = y + 1; py < y + 5; py++) {
            // The tile is 16 by 16 and starts at sheet column 96. Screen pixel (812, 70) takes row
            // 70 % 16 = 6 and column 96 + 812 % 16 = 108, whatever the panel's origin is.
            uint32_t t = tiles[(py % 16) * 512 + 6 * 16 + px % 16] & 0xFFFFFF;
            if (t) {
                ASSERT_EQ(screen.pixel(px, py), t) << px << "," << py;
            }
        }

    // The tile needs columns 96 to 111 and 16 rows, so 100 by 8 is too small both ways. Every
    // pixel is white, so anything drawn from it would show.
    picture small{};
    gfx_picture_alloc32(&small, 100, 8);
    std::fill_n(reinterpret_cast<uint32_t *>(small.pixels), 800, 0xFFFFFFu);
    picture kept = gui_pages_art.pattern;
    gui_pages_art.pattern = small;
    screen.clear();
    gui_page_slots_paint_pattern(x, y, nullptr);
    // The real sheet goes back before the checks, since a failing ASSERT leaves the test at once
    // and would skip the restore.
    gui_pages_art.pattern = kept;
    gfx_picture_release(&small);
    for (int32_t px = x; px < x + 376; px++)
        ASSERT_EQ(screen.pixel(px, y + 2), 0u);
}

// A source panel stands on a black field from four pixel rows above its
// origin, so the panel shown before it leaves nothing behind; the field
// ends one pixel in from the left and at 374 x 187.
TEST_F(slot_panels, a_source_panel_background_covers_the_panel_before_it)
{
    screen.clear();
    const int32_t x = slots_x * 8, y = slots_y * 8 + 80;
    // Stands in for the earlier panel: a field larger than the background on all sides, in 200,
    // 150, 100, which is 0xC89664.
    gui_fill_rect(x - 8, y - 16, 392, 220, 200, 150, 100);
    source_panel_paint_background(x, y, nullptr);
    const uint32_t old = 0xC89664;
    for (int32_t py = y - 16; py < y + 204; py++)
        for (int32_t px = x - 8; px < x + 384; px++) {
            // Columns x + 1 to x + 374 and rows y - 4 to y + 182 make the 374 by 187 field; the
            // pixels around it must keep the old colour.
            const bool inside = px >= x + 1 && px < x + 375 && py >= y - 4 && py < y + 183;
            ASSERT_EQ(screen.pixel(px, py) & 0xFFFFFF, inside ? 0u : old) << px << "," << py;
        }
}

}  // namespace
