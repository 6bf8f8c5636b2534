// Stands in for the parts of the posteffect unit not built yet: the input
// keys, the save lines, the mask pictures and pass, the work
// buffers' release and the combos. They leave every set as it is.
#include "posteffects/posteffects.h"

bool posteffects_masks_loaded;

void posteffects_input(source_ctx *) {}
void posteffects_save(source_ctx *) {}
void posteffects_mask_pass(source_ctx *) {}
void posteffects_free() {}
void combo_load_all() {}
