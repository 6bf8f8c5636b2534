// The generators tool: its title follows the posteffect set page being
// edited, and its posteffect rows edit the working set's first six
// generators.
#include "core/source.h"
#include "gui/gui.h"
#include "gui/gui_choice.h"
#include "gui/gui_item.h"
#include "gui/gui_number.h"
#include "gui/pages/tools.h"
#include "posteffects/posteffects.h"
#include "sources/picture/source_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(generators_tool, the_title_names_the_set_page_and_no_digit_outside_the_four)
{
    const int32_t saved = gui_edit_channel;
    struct {
        int32_t page;
        const char *title;
    } cases[] = {
        {0, "POSTEFFECTS 1 generators"},
        {3, "POSTEFFECTS 4 generators"},
        {4, "POSTEFFECTS   generators"},
        {-1, "POSTEFFECTS   generators"},
    };
    for (const auto &c : cases) {
        gui_edit_channel = c.page;
        EXPECT_STREQ(generators_panel_title(), c.title) << c.page;
    }
    gui_edit_channel = saved;
}

// The working set as the GUI keeps it when the panels are built; the last
// eighteen rows are the six inv toggles, the six neg toggles and the six
// amp numbers.
TEST(generators_tool, the_posteffect_rows_edit_the_working_sets_first_six_generators)
{
    uint8_t *saved = posteffect_work_set;
    std::vector<uint8_t> work((size_t)posteffect_set_size);
    posteffect_work_set = work.data();
    auto &set = *reinterpret_cast<posteffect_set *>(work.data());
    source_ctx ctx;
    generators_handler(msg_build_panels, &ctx);
    ASSERT_NE(ctx.panel_a, nullptr);
    std::vector<const gui_item *> items;
    for (const gui_item *it = static_cast<gui_panel *>(ctx.panel_a)->first; it; it = it->next)
        items.push_back(it);
    ASSERT_GE(items.size(), 18u);
    const size_t first = items.size() - 18;
    for (size_t k = 0; k < 6; k++) {
        EXPECT_EQ(static_cast<gui_rec_toggle *>(items[first + k]->record)->value, &set.gen[k].inv) << k;
        EXPECT_EQ(static_cast<gui_rec_toggle *>(items[first + 6 + k]->record)->value, &set.gen[k].neg) << k;
        EXPECT_EQ(static_cast<gui_rec_number *>(items[first + 12 + k]->record)->value, &set.gen[k].amp) << k;
    }
    generators_handler(msg_free, &ctx);
    posteffect_work_set = saved;
}

}  // namespace
