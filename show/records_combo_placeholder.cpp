// Stands in for the combo command until the posteffect combos exist: it
// changes nothing.
#include "show/records_commands.h"

void records_combo_command(source_ctx *) {}
