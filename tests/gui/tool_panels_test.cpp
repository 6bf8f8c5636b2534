// The tools' share of the registry protocol: every message answered with
// the default block, the panels built in their four steps (a failed
// allocation answers no panel, a rebuild releases the earlier one), and
// the golden pictures of the four tool panels alone and in the TOOL slot.
#include "core/gpu_pass.h"
#include "core/log.h"
#include "core/source.h"
#include "gui/pages/gui_page_slots.h"
#include "gui/pages/tool_panels.h"
#include "gui/pages/tools.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects.h"
#include "sources/picture/source_panel.h"
#include "support/frame_size.h"
#include "support/page_screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// One row per tool with the answers its handler must give. The item count takes in the background
// canvas, so 17 for the shaders means the canvas and 16 items on top of it.
struct tool_case {
    const char *name;
    source_handler handler;
    int32_t block_size;
    const char *title;
    int32_t items;
};
// The rows drive both the looping protocol tests and the golden tests. A name also ends up in the
// picture's file name and in the test's name, so it must keep to letters, digits and underscores.
const tool_case tool_cases[] = {
    {"shaders", shaders_handler, 1, "SHADERS", 17},
    {"colors", colors_handler, 1, "MK-COLORS", 39},
    {"clipboard", clipboard_handler, 18, "CLIPBOARD", 20},
    {"generators", generators_handler, 1, "GENERATORS", 39},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// tool_case. Without it a failing golden test would print the parameter as raw bytes.
void PrintTo(const tool_case &t, std::ostream *os)
{
    *os << t.name;
}

// The context comes back by value with the two panels in panel_a and panel_b. The caller does not
// own them: they stay with the handler until msg_free or the next build.
source_ctx build_panels(source_handler handler)
{
    source_ctx ctx;
    handler(msg_build_panels, &ctx);
    return ctx;
}

// The context is fresh and names no panels, so the handler has to release the pair it remembers
// from its last build.
void free_panels(source_handler handler)
{
    source_ctx ctx;
    handler(msg_free, &ctx);
}

int32_t item_count(const gui_panel *panel)
{
    int32_t n = 0;
    for (const gui_item *it = panel->first; it; it = it->next)
        n++;
    return n;
}

class tool_protocol : public ::testing::Test {
protected:
    frame_size_guard size{16, 8};
    log_capture logs;
    // The item hook is a global function pointer that one test replaces. GoogleTest runs this even
    // after a failed ASSERT, so the replacement cannot reach the next test.
    void TearDown() override { source_panel_add_item = gui_panel_add_item; }
};

TEST_F(tool_protocol, every_message_is_answered_with_the_default_block)
{
    // The codes go out in numeric order on one handler, with a new context for each, so an answer
    // cannot be left over from the message before.
    for (const tool_case &t : tool_cases) {
        void *block = nullptr;
        for (uint8_t code = 0; code < source_msg_count; code++) {
            source_ctx ctx;
            t.handler(code, &ctx);
            EXPECT_EQ(ctx.default_size, t.block_size) << t.name << " message " << (int)code;
            ASSERT_NE(ctx.default_block, nullptr) << t.name;
            // The first answer sets the address that the later ones are held to; a handler that
            // switched blocks between messages would fail below.
            if (!block)
                block = ctx.default_block;
            EXPECT_EQ(ctx.default_block, block) << t.name << " message " << (int)code;
        }
        // The sweep sends every code, so panels may still be held at its end; they are released
        // before the next tool has its turn.
        free_panels(t.handler);
    }
    // The clipboard's block must be the global clipboard_param_block itself and not a copy of it.
    // The lambda is called on the spot, just to give this one message a context of its own.
    EXPECT_EQ(static_cast<void *>(&clipboard_param_block), [] {
        source_ctx ctx;
        clipboard_handler(msg_tick, &ctx);
        return ctx.default_block;
    }());
}

TEST_F(tool_protocol, both_panels_carry_the_title_and_the_same_items_behind_the_background)
{
    for (const tool_case &t : tool_cases) {
        source_ctx ctx = build_panels(t.handler);
        auto *a = static_cast<gui_panel *>(ctx.panel_a);
        auto *b = static_cast<gui_panel *>(ctx.panel_b);
        ASSERT_NE(a, nullptr) << t.name;
        ASSERT_NE(b, nullptr) << t.name;
        ASSERT_NE(a, b);
        EXPECT_EQ(a->name, t.title);
        EXPECT_EQ(b->name, t.title);
        EXPECT_EQ(item_count(a), t.items) << t.name;
        ASSERT_NE(a->first, nullptr);
        EXPECT_EQ(a->first->kind, widget_canvas);
        EXPECT_EQ(a->first->x, 0);
        EXPECT_EQ(a->first->y, 0);
        EXPECT_EQ(a->first->record, &source_panel_background);
        EXPECT_EQ(a->instance_copies, 1);
        EXPECT_EQ(b->instance_copies, 1);
        // The loop runs while either list has an item left. If one is shorter, the ASSERT leaves
        // the test before the null pointer is read, so a surplus item in either panel is caught.
        for (const gui_item *x = a->first, *y = b->first; x || y; x = x->next, y = y->next) {
            ASSERT_TRUE(x && y) << t.name << ": the panels differ in length";
            EXPECT_EQ(x->kind, y->kind);
            EXPECT_EQ(x->x, y->x);
            EXPECT_EQ(x->y, y->y);
            EXPECT_EQ(x->record, y->record) << "one static record behind both panels";
            // The record is shared between the panels but the instance copy is not: each item
            // needs one, and the two panels must not point at the same one.
            EXPECT_NE(x->instance_copy, nullptr) << t.name << " item at " << x->x << "," << x->y;
            EXPECT_NE(x->instance_copy, y->instance_copy);
        }
        free_panels(t.handler);
    }
}

TEST_F(tool_protocol, a_second_build_releases_the_first_panels_and_copies)
{
    for (const tool_case &t : tool_cases) {
        // The returned context can be dropped because the handler keeps the panels. The total is
        // read only after this first build, so it already holds one full set.
        build_panels(t.handler);
        const int64_t after_first = alloc_mem_total;
        build_panels(t.handler);
        // A second build that kept the old set would raise the total by that set; equality means
        // the old one was released in full.
        EXPECT_EQ(alloc_mem_total, after_first) << t.name;
        free_panels(t.handler);
    }
}

// The third item of the first panel cannot be had: that panel is not
// handed out, and the other one still is.
TEST_F(tool_protocol, a_panel_whose_item_failed_is_answered_null)
{
    // Static, because a lambda that is to become a plain function pointer cannot capture a local.
    static int calls;
    source_panel_add_item = [](gui_panel *panel, int32_t x, int32_t y, void *record, int32_t kind) -> gui_item * {
        // Only the third call fails. The count runs on across both panels, so the fourth and later
        // calls reach the real function and the second panel comes out complete.
        return ++calls == 3 ? nullptr : gui_panel_add_item(panel, x, y, record, kind);
    };
    for (const tool_case &t : tool_cases) {
        // The count starts again for each tool; otherwise only the first tool would meet the
        // failure.
        calls = 0;
        const int64_t before = alloc_mem_total;
        source_ctx ctx = build_panels(t.handler);
        EXPECT_EQ(ctx.panel_a, nullptr) << t.name;
        ASSERT_NE(ctx.panel_b, nullptr) << t.name;
        EXPECT_EQ(item_count(static_cast<gui_panel *>(ctx.panel_b)), t.items);
        free_panels(t.handler);
        // The caller never saw the failed panel and so cannot free it. The total returns to its
        // old value only if the handler released the items added before the failure.
        EXPECT_EQ(alloc_mem_total, before) << t.name << ": the failed panel's items were kept";
    }
}

// The panels at their defaults, alone and as the TOOL slot shows them.
class tool_goldens : public ::testing::TestWithParam<tool_case> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(screen.setup_ok);
        // The globals are copied before the resets below touch them, and TearDown puts these
        // copies back.
        saved_registry = source_registry;
        saved_mixer = mixer_state;
        saved_gpu = gpu_shader_state;
        saved_posteffects = posteffect_default_set;
        saved_work_set = posteffect_work_set;
        gpu_shader_state = gpu_shader_state_record{};
        gpu_shader_state.mix_level = 255;
        shaders_list_selection = 0;
        posteffect_work_set = nullptr;
        for (lfo_gen &g : posteffect_default_set.gen)
            lfo_gen_reset(&g);
        mixer_state = mixer_state_record{};
        mixer_state.gen_level = 127;
        // The generators are reset after the whole record has been cleared; the other way round
        // the assignment would wipe what lfo_gen_reset sets.
        for (lfo_gen *g : {&mixer_state.fader_gen[0], &mixer_state.fader_gen[1], &mixer_state.fader_gen[2],
                           &mixer_state.gen, &mixer_state.mouse_gen})
            lfo_gen_reset(g);
        clipboard_reset();
        for (auto &colour : panel_colours)
            colour[0] = colour[1] = colour[2] = 0;
        gui_edit_channel = 0;
        // No registry row has the index -1, so the slot starts without a tool and the slot test
        // can tell that index 0 was really put there.
        mixer_channels[mixer_tool_row].source = -1;
    }
    void TearDown() override
    {
        free_panels(GetParam().handler);
        source_registry = saved_registry;
        mixer_state = saved_mixer;
        gpu_shader_state = saved_gpu;
        posteffect_default_set = saved_posteffects;
        posteffect_work_set = saved_work_set;
        mixer_channels[mixer_tool_row].source = -1;
    }

    page_screen screen;
    source_entry *saved_registry = nullptr;
    mixer_state_record saved_mixer{};
    gpu_shader_state_record saved_gpu{};
    posteffect_set saved_posteffects{};
    uint8_t *saved_work_set = nullptr;
};

TEST_P(tool_goldens, the_panel_alone)
{
    const tool_case &t = GetParam();
    auto *panel = static_cast<gui_panel *>(build_panels(t.handler).panel_a);
    ASSERT_NE(panel, nullptr);
    // Position and size are in cells of 8 pixels: cell 1,1 with 48 by 24 cells is the picture at
    // 8,8 with 384 by 192 pixels that is compared below.
    screen.link(*panel, 1, 1, 48, 24);
    gui_panel_show(panel);
    page_screen::update();
    EXPECT_EQ(screen.golden("gui", std::string("tool_") + t.name + ".ppm", 8, 8, 48 * 8, 24 * 8), "");
}

TEST_P(tool_goldens, the_panel_in_the_tool_slot)
{
    const tool_case &t = GetParam();
    source_ctx ctx = build_panels(t.handler);
    // A registry of one tool, closed by a row with a null handler. It lives on the stack, so
    // source_registry must leave it before the test returns.
    source_entry rows[] = {
        {t.handler, t.name, t.name, source_kind_tool, 1, "", ctx.panel_a, ctx.panel_b, nullptr, t.block_size},
        {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
    };
    source_registry = rows;
    gui_page_slots_fill_lists();
    constexpr int32_t x = 101, y = 8;
    // The first four panels of the slot share one layout and the fifth takes the tool layout. All
    // five go to the same place, and index 4 is the one shown below.
    for (int32_t s = 0; s < 5; s++)
        screen.place(gui_page_slot_panels[0][s], s < 4 ? gui_page_slots_layout[0] : gui_page_slots_tool_layout[0], x,
                     y, 47, 33, false, true);
    // Stands in as the channel's parameter block; 32 bytes are enough for the largest default
    // block in the table, the clipboard's 18.
    uint8_t block[32] = {};
    mixer_channels[mixer_tool_row].params = block;
    mixer_channels[mixer_tool_row].params_size = (int32_t)sizeof block;
    gui_page_slots_show(0, 4);
    gui_page_slots_set_tool(0);
    EXPECT_EQ(mixer_channels[mixer_tool_row].source, 0) << "the TOOL list put the tool into the slot";
    page_screen::update();
    EXPECT_EQ(screen.golden("gui", std::string("tool_slot_") + t.name + ".ppm", x * 8, y * 8, 376, 264), "");
    gui_page_slots_none_init(0);
    // The block is a local array, so the channel must let go of it before the test ends.
    mixer_channels[mixer_tool_row].params = nullptr;
    mixer_channels[mixer_tool_row].params_size = 0;
    // The lists were filled from the local rows, so they are filled again once the saved registry
    // is back.
    source_registry = saved_registry;
    gui_page_slots_fill_lists();
}

INSTANTIATE_TEST_SUITE_P(tools, tool_goldens, ::testing::ValuesIn(tool_cases),
                         [](const ::testing::TestParamInfo<tool_case> &info) { return std::string(info.param.name); });

}  // namespace
