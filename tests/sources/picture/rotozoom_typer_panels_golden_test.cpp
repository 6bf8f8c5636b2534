// Golden pictures of the panels of rotozoom to typer at their sources'
// defaults, drawn at the GUI's 8 x 8 cells with the production's font.
#include "rotozoom_typer_panels_fixture.h"

#include <string>

namespace {

class rotozoom_typer_golden_test : public rotozoom_typer_panels_test,
                                   public ::testing::WithParamInterface<panel_source> {};

TEST_P(rotozoom_typer_golden_test, panel_at_defaults)
{
    const panel_source &src = GetParam();
    build(src);
    panel_screen screen;
    ASSERT_TRUE(screen.setup_ok);
    screen.show(src.panels[0]);
    panel_screen::update();
    EXPECT_EQ(screen.golden("sources/picture", std::string("panel_") + src.name + ".ppm"), "");
}

INSTANTIATE_TEST_SUITE_P(panels, rotozoom_typer_golden_test, ::testing::ValuesIn(panel_sources),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
