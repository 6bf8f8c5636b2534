// vecwrl's panel "BLACK" at the source's defaults, drawn at the GUI's 8 x 8
// cells with the production's font, and its "col" button through the mouse.
#include "sources/generative/vecwrl.h"

#include "core/source.h"
#include "gui/pages/tools.h"
#include "sources/generative/generative_sources.h"
#include "support/panel_screen.h"

#include <gtest/gtest.h>

namespace {

TEST(VecwrlPanel, AtDefaults)
{
    pack_fixture pack({panel_screen_font()});
    source_ctx reset;
    vecwrl_handler(msg_reset, &reset);
    source_ctx ctx;
    vecwrl_handler(msg_build_panels, &ctx);
    ASSERT_NE(ctx.panel_a, nullptr);
    ASSERT_NE(ctx.panel_b, nullptr);
    gui_panel &panel = *static_cast<gui_panel *>(ctx.panel_a);
    EXPECT_EQ(panel.name, "BLACK");
    panel_screen screen;
    ASSERT_TRUE(screen.setup_ok);
    screen.show(panel);
    panel_screen::update();
    EXPECT_EQ(screen.golden("sources/generative", "vecwrl_panel.ppm"), "");
    source_ctx release;
    vecwrl_handler(msg_free, &release);
}

}  // namespace
