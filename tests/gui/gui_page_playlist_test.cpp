// The playlist page on the test screen with sample launcher items: the bank
// each page shows, firing through gui_route_mouse (pending payload, scene
// fade, timeline append), marks and page turning, replace and update with
// and without a choice, the note selector, the options, and golden
// pictures of the grid and of the fade type labels.
#include "gui/pages/gui_page_playlist.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "gui/pages/gui_page_timeline.h"
#include "gui/gui_small_font.h"
#include "mixer/mixer.h"
#include "show/midi.h"
#include "show/records.h"
#include "show/timeline.h"
#include "support/page_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The page at cell (2, 40), below the setup screen's panel.
constexpr int32_t page_col = 2, page_row = 40;
constexpr int32_t page_x = page_col * 8, page_y = page_row * 8;

// The middle of item n's thumbnail on the screen.
int32_t item_x(int32_t n)
{
    return page_x + 6 + n % 8 * 46 + 20;
}
int32_t item_y(int32_t n)
{
    return page_y + 16 + n / 8 * 46 + 20;
}

// Sample items: a colour per item with a diagonal, so a thumbnail drawn
// from the wrong item or place shows.
void sample_item(int32_t bank, int32_t n)
{
    midi_launcher_item &it = midi_launcher.items[bank][n];
    it.enable[0] = 1;
    it.text = "look " + std::to_string(bank) + "." + std::to_string(n);
    it.payload = "log,fired " + std::to_string(bank) + "." + std::to_string(n) + "\r\n";
    gfx_picture_alloc32(&it.thumbnail, 40, 40);
    auto *px = reinterpret_cast<uint32_t *>(it.thumbnail.pixels);
    const uint32_t colour = 0xFF000000u | (uint32_t)(40 + 25 * (n % 8)) << 16 | (uint32_t)(200 - 20 * (n / 8)) << 8 |
                            (uint32_t)(60 + 40 * bank);
    for (int32_t y = 0; y < 40; y++)
        for (int32_t x = 0; x < 40; x++)
            px[y * 40 + x] = x == y ? 0xFFFFFFFFu : colour;
}

std::vector<std::string> events()
{
    std::vector<std::string> out;
    std::lock_guard<std::mutex> hold(records_lock);
    for (const record_event *e = records_head.next; e; e = e->next)
        out.push_back(std::to_string(e->time) + " " + e->command + " " + (e->argument ? e->argument : ""));
    return out;
}

std::vector<std::string> copied;

// The launcher, the timeline and the records as the page acts on them,
// with a clipboard that notes what it was given.
class playlist_calls : public ::testing::Test {
protected:
    void SetUp() override
    {
        midi_launcher_clear();
        playlist_scene_fade = {};
        playlist_scene_fade.time = 1000;
        timeline_reset();
        timeline_view = {};
        timeline_cursor_time = 0;
        records_free_all();
        records_recording = 1;
        records_norecord = 0;
        engine_time = 2000;
        store_request = 0;
        store_request_target.clear();
        mixer_state.midi_note = 255;
        copied.clear();
        midi_conductor = midi_conductor_calls{};
        midi_conductor.clipboard = [](const char *text) {
            copied.emplace_back(text);
            return true;
        };
        gui_page_playlist_reset();
    }
    void TearDown() override
    {
        gui_page_playlist_reset();
        midi_launcher_clear();
        midi_conductor = midi_conductor_calls{};
        playlist_scene_fade = {};
        timeline_reset();
        timeline_view = {};
        records_free_all();
        store_request = 0;
        store_request_target.clear();
    }
};

// The same with the page on the test screen.
class playlist_page : public playlist_calls {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.setup_ok);
        ASSERT_TRUE(screen.art_ok);
        playlist_calls::SetUp();
        gui_page_playlist_build();
    }
    void TearDown() override
    {
        gui_page_playlist_release();
        playlist_calls::TearDown();
    }
    void show()
    {
        screen.place(page, gui_page_playlist_layout, page_col, page_row, 47, 54);
        page_screen::update();
    }

    gui_panel page{};
    page_screen screen;
};

// Page p shows bank number p of the launcher: leading flagged banks are
// skipped, all eight flagged shows bank 0, and past the eighth bank a page
// is empty.
TEST_F(playlist_calls, the_bank_of_a_page)
{
    const struct {
        std::vector<int> flagged;
        int32_t page, bank;
    } cases[] = {
        {{}, 0, 0},           {{}, 7, 7},        {{0, 1}, 0, 2},    {{0, 1}, 5, 7},
        {{0, 1}, 6, -1},      {{1}, 0, 0},       {{1}, 1, 1},       {{0, 1, 2, 3, 4, 5, 6}, 0, 7},
        {{0, 1, 2, 3, 4, 5, 6}, 1, -1},           {{0, 1, 2, 3, 4, 5, 6, 7}, 3, 0},
    };
    for (const auto &c : cases) {
        midi_launcher_clear();
        for (int b : c.flagged)
            midi_launcher.bank_header[b] = 1;
        EXPECT_EQ(gui_page_playlist_bank(c.page), c.bank) << c.flagged.size() << " flagged, page " << c.page;
    }
}

// Seven flagged banks: the second page would be bank 8, which does not
// exist; nothing on it is used, marked, fired or painted.
TEST_F(playlist_page, a_page_past_the_eighth_bank_is_empty)
{
    for (int b = 0; b < 7; b++)
        midi_launcher.bank_header[b] = 1;
    for (int32_t n = 0; n < 64; n++)
        sample_item(7, n);
    gui_page_playlist_set_page(1);
    show();
    for (int32_t n = 0; n < 64; n++)
        EXPECT_EQ(gui_page_playlist_item_used(n), 0) << n;
    gui_page_playlist_item_click(0, 0, 1);
    gui_page_playlist_item_click(0, 0, 0);
    EXPECT_FALSE(launcher_pending.set);
    EXPECT_TRUE(copied.empty());
    for (int32_t n = 0; n < 64; n++)
        EXPECT_EQ(midi_launcher.items[7][n].enable[1], 0);
    EXPECT_EQ(screen.pixel(item_x(0), item_y(0)), 0u);
    gui_page_playlist_update();
    EXPECT_EQ(store_request, 0);
}

TEST_F(playlist_page, firing_table)
{
    struct result {
        int32_t page;
        bool fired;
        int32_t due;
        std::vector<std::string> events;
        int32_t timeline;
    };
    const struct {
        const char *name;
        midi_playlist_fade_record fade;
        uint8_t timeline_mode;
        int32_t timeline_before;
        int32_t wheel;
        result want;
    } cases[] = {
        {"plain click", {0, 1000, 0, 0}, 0, 0, 0, {0, true, 2000, {}, 0}},
        {"motion fade 1000 ms", {1, 1000, 5, 7}, 0, 0, 0, {0, true, 2501, {"2000 fx_scene_fade 1000,motion,7"}, 0}},
        {"cross fade", {1, 800, 0, 3}, 0, 0, 0, {0, true, 2000, {"2000 fx_scene_fade 800,cross,3"}, 0}},
        {"timeline mode", {0, 1000, 0, 0}, 1, 0, 0, {0, true, 2000, {}, 1}},
        {"the 1,025th item", {0, 1000, 0, 0}, 1, 1024, 0, {0, true, 2000, {}, 1024}},
        {"wheel -1 on the first page", {0, 1000, 0, 0}, 0, 0, -1, {7, false, 0, {}, 0}},
        {"wheel +9", {0, 1000, 0, 0}, 0, 0, 9, {1, false, 0, {}, 0}},
    };
    show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        midi_launcher_clear();
        for (int32_t n = 0; n < 4; n++)
            sample_item(0, n);
        gui_page_playlist_reset();
        records_free_all();
        launcher_pending = {};
        timeline_reset();
        for (int32_t i = 0; i < c.timeline_before; i++)
            timeline_add_entry(i, "old.crs", 0, 0, 0, 0, 1);
        timeline_cursor_time = 7000;
        playlist_scene_fade = c.fade;
        midi_launcher.timeline_mode = c.timeline_mode;
        if (c.wheel)
            page_screen::mouse(item_x(2), item_y(2), false, false, c.wheel);
        else
            page_screen::click(item_x(2), item_y(2));
        EXPECT_EQ(gui_page_playlist.page, c.want.page);
        EXPECT_EQ((bool)launcher_pending.set, c.want.fired);
        if (c.want.fired) {
            EXPECT_EQ(launcher_pending.payload, "log,fired 0.2\r\n");
            EXPECT_EQ(launcher_pending.due, c.want.due);
            EXPECT_EQ(copied, std::vector<std::string>{"look 0.2"});
        }
        EXPECT_EQ(events(), c.want.events);
        EXPECT_EQ(timeline_count, c.want.timeline);
        copied.clear();
    }
}

// The entry a fired item appends in timeline mode, and replace putting
// another item into the selected entry.
TEST_F(playlist_page, timeline_mode_appends_and_replace_rewrites_the_selection)
{
    for (int32_t n = 0; n < 8; n++)
        sample_item(1, n);
    gui_page_playlist_set_page(1);
    midi_launcher.timeline_mode = 1;
    timeline_add_entry(100, "first.crs", 1, 500, 2, 9, 1);
    timeline_cursor_time = 4321;
    show();
    gui_page_timeline_strip.repaint = 0;
    page_screen::click(item_x(5), item_y(5));
    ASSERT_EQ(timeline_count, 2);
    const timeline_entry &e = timeline_entries[1];
    EXPECT_EQ(e.time, 4321);
    EXPECT_EQ(e.active, 1);
    EXPECT_EQ(e.xfade, 0);
    EXPECT_EQ(e.xfade_time, 0);
    EXPECT_EQ(e.launcher_page, 1);
    EXPECT_EQ(e.launcher_item, 5);
    EXPECT_EQ(e.preset, "look 1.5");
    ASSERT_NE(e.label, nullptr);
    // The table owns a copy: the launcher's thumbnail stays its own.
    EXPECT_NE(e.label->pixels, midi_launcher.items[1][5].thumbnail.pixels);
    EXPECT_EQ(memcmp(e.label->pixels, midi_launcher.items[1][5].thumbnail.pixels, 40 * 40 * 4), 0);
    EXPECT_GT(gui_page_timeline_strip.repaint, 0);

    // Replace with entry 0 selected: the chosen item (1.5) goes in.
    page_screen::click(item_x(6), item_y(6));
    timeline_view.selected = 0;
    gui_page_playlist_replace();
    EXPECT_EQ(timeline_entries[0].preset, "look 1.6");
    EXPECT_EQ(timeline_entries[0].launcher_item, 6);
    EXPECT_EQ(timeline_entries[0].time, 100);
    ASSERT_NE(timeline_entries[0].label, nullptr);
    timeline_remove_entry(0);
    EXPECT_NE(midi_launcher.items[1][6].thumbnail.pixels, nullptr);
}

// Replace and update do nothing without a chosen item, and replace
// nothing without a valid selection.
TEST_F(playlist_calls, replace_and_update_need_a_choice_and_a_selection)
{
    sample_item(0, 0);
    timeline_add_entry(100, "first.crs", 0, 0, 0, 0, 1);
    const auto untouched = [] { return timeline_entries[0].preset == "first.crs" && !timeline_entries[0].label; };
    timeline_view.selected = 0;
    gui_page_playlist_replace();
    gui_page_playlist_update();
    EXPECT_TRUE(untouched());
    EXPECT_EQ(store_request, 0);

    gui_page_playlist_item_click(0, 0, 0);
    for (int32_t selected : {-1, 1, 1024, 5000}) {
        timeline_view.selected = selected;
        gui_page_playlist_replace();
        EXPECT_TRUE(untouched()) << selected;
    }
    EXPECT_EQ(timeline_count, 1);
    gui_page_playlist_update();
    EXPECT_EQ(store_request, 1);
    EXPECT_EQ(store_request_target, "look 0.0");

    // The chosen item emptied since: nothing more to replace or store.
    store_request = 0;
    midi_launcher_clear();
    timeline_view.selected = 0;
    gui_page_playlist_replace();
    gui_page_playlist_update();
    EXPECT_TRUE(untouched());
    EXPECT_EQ(store_request, 0);
}

// An unused item fires nothing: no payload, no clipboard, no text shown.
TEST_F(playlist_calls, an_unused_item_fires_nothing)
{
    const bool own_picture = !gui_text_picture.pixels;
    if (own_picture)
        gfx_picture_alloc8(&gui_text_picture, 50, 26);
    gui_text_picture_print("before");
    std::vector<uint8_t> shown(gui_text_picture.pixels,
                               gui_text_picture.pixels + gfx_picture_bytes(gui_text_picture));
    playlist_scene_fade.on = 1;
    gui_page_playlist_item_click(4, 0, 0);
    EXPECT_FALSE(midi_launcher_fire(0, 4));
    EXPECT_FALSE(launcher_pending.set);
    EXPECT_TRUE(copied.empty());
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(midi_launcher.last_text.empty());
    EXPECT_EQ(std::vector<uint8_t>(gui_text_picture.pixels,
                                   gui_text_picture.pixels + gfx_picture_bytes(gui_text_picture)),
              shown);
    if (own_picture)
        gfx_picture_release(&gui_text_picture);
}

// No clipboard (no display): said once, and every click still fires.
TEST_F(playlist_calls, a_failing_clipboard_is_reported_once)
{
    sample_item(0, 0);
    sample_item(0, 1);
    midi_conductor.clipboard = [](const char *) { return false; };
    log_capture log;
    for (int32_t n : {0, 1, 0}) {
        launcher_pending = {};
        gui_page_playlist_item_click(n, 0, 0);
        EXPECT_TRUE(launcher_pending.set) << n;
    }
    int32_t said = 0;
    for (const std::string &line : log.lines())
        said += line.find("no clipboard") != std::string::npos;
    EXPECT_EQ(said, 1);
}

TEST_F(playlist_page, the_mark_toggles_with_the_second_button)
{
    sample_item(0, 9);
    show();
    page_screen::mouse(item_x(9), item_y(9), false, true);
    page_screen::mouse(item_x(9), item_y(9));
    EXPECT_EQ(midi_launcher.items[0][9].enable[1], 1);
    page_screen::mouse(item_x(9), item_y(9), false, true);
    EXPECT_EQ(midi_launcher.items[0][9].enable[1], 0);
    EXPECT_FALSE(launcher_pending.set);
}

TEST_F(playlist_calls, the_note_selector)
{
    const struct {
        int32_t n;
        const char *name;
    } names[] = {{0, "c -2"}, {1, "c##-2"}, {60, "c  3"}, {127, "g  8"}, {128, "none"}};
    for (const auto &c : names)
        EXPECT_STREQ(gui_page_playlist_note_name(c.n), c.name) << c.n;
    EXPECT_EQ(gui_page_playlist_get_note(), 128);
    gui_page_playlist_set_note(0);
    EXPECT_EQ(mixer_state.midi_note, 0);
    EXPECT_EQ(gui_page_playlist_get_note(), 0);
    gui_page_playlist_set_note(127);
    EXPECT_EQ(gui_page_playlist_get_note(), 127);
    gui_page_playlist_set_note(128);
    EXPECT_EQ(mixer_state.midi_note, 255);
}

TEST_F(playlist_calls, autochange_on_restarts_the_walk_and_sort_stays_in_range)
{
    for (int round = 0; round < 2; round++) {
        midi_launcher.timer = 700;
        midi_launcher.last_index = 5;
        gui_page_playlist_set_autochange(1);
        EXPECT_EQ(midi_launcher.autochange, 1);
        EXPECT_EQ(midi_launcher.timer, 0);
        EXPECT_EQ(midi_launcher.last_index, -1);
    }
    midi_launcher.timer = 700;
    gui_page_playlist_set_autochange(0);
    EXPECT_EQ(gui_page_playlist_get_autochange(), 0);
    EXPECT_EQ(midi_launcher.timer, 700);
    for (const auto &[set, got] : {std::pair{2, 2}, {3, 3}, {9, 3}, {-4, 0}}) {
        gui_page_playlist_set_sort(set);
        EXPECT_EQ(gui_page_playlist_get_sort(), got) << set;
    }
    gui_page_playlist_set_page(-1);
    EXPECT_EQ(gui_page_playlist_get_page(), 7);
}

// The page with items on its first two rows, two marked, one hovered and
// the last fired item's name.
TEST_F(playlist_page, golden_items_marks_hover_and_last)
{
    for (int32_t n = 0; n < 13; n++)
        sample_item(0, n);
    midi_launcher.items[0][3].enable[1] = 1;
    midi_launcher.items[0][10].enable[1] = 1;
    show();
    page_screen::click(item_x(4), item_y(4));
    page_screen::update();
    page_screen::mouse(item_x(10), item_y(10));
    page_screen::update();
    EXPECT_EQ(screen.golden("gui", "playlist_page.ppm", page_x, page_y, 376, 432), "");
}

TEST_F(playlist_page, golden_fade_type_labels)
{
    show();
    for (uint8_t type = 0; type < 8; type++) {
        playlist_scene_fade.type = type;
        page_screen::update();
        const std::string name = "playlist_fade_" + std::to_string(type) + ".ppm";
        EXPECT_EQ(screen.golden("gui", name, page_x + 23 * 8, page_y + 50 * 8, 11 * 8, 8), "") << name;
    }
}

}  // namespace
