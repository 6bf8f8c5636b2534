// Stands in for the operator pages until they are built: they have no
// items whose ranges could be refitted.
#include "gui/pages/gui_pages.h"

void gui_pages_fit_ranges() {}
