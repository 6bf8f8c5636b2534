// Stands in for the combo and shader commands until they are built: they
// change nothing.
#include "show/records_commands.h"

void records_combo_command(source_ctx *) {}
void records_shader_command(source_ctx *) {}
