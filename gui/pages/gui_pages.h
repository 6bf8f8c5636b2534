// What the toolkit asks of the operator pages.
#pragma once

// Refits the ranges of the pages' position and list-index items to the
// output frame size and the counts of the loaded lists.
void gui_pages_fit_ranges();
