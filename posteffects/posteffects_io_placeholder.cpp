// Stands in for the parts of the posteffect unit not built yet: the input
// keys and the combos. They leave every set as it is.
#include "posteffects/posteffects.h"

void posteffects_input(source_ctx *) {}
void combo_load_all() {}
