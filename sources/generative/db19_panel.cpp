// The db19 source's two panels: black's three bars over the fill colour.
//
// Threads: the thread that owns the screen.
#include "sources/generative/db19.h"

#include "sources/picture/picture_panels.h"

gui_panel db19_panels[2];

namespace {

black_level_panel levels(&db19_default_block.red, &db19_default_block.green, &db19_default_block.blue);

}  // namespace

void db19_panel(int32_t index)
{
    source_panel_build_side(db19_panels, index, "BLACK", levels.rows);
}
