// Stands in for the stages whose filters are not built yet: each leaves
// the frame as it is.
#include "posteffects/stages/posteffects_stages.h"

void posteffects_stage_median(source_ctx *) {}
void posteffects_stage_zoom(source_ctx *) {}
void posteffects_stage_emboss(source_ctx *) {}
void posteffects_stage_zoom_out(source_ctx *) {}
void posteffects_stage_countour(source_ctx *) {}
void posteffects_stage_sharpen(source_ctx *) {}
