// Stands in for the stages whose filters are not built yet: each leaves
// the frame as it is.
#include "posteffects/stages/posteffects_stages.h"

void posteffects_stage_median(source_ctx *) {}
void posteffects_stage_raster(source_ctx *) {}
void posteffects_stage_lens_twirl(source_ctx *) {}
void posteffects_stage_zoom(source_ctx *) {}
void posteffects_stage_mosaic(source_ctx *) {}
void posteffects_stage_mosaic_816(source_ctx *) {}
void posteffects_stage_vectorize(source_ctx *) {}
void posteffects_stage_emboss(source_ctx *) {}
void posteffects_stage_vertical3d(source_ctx *) {}
void posteffects_stage_zoom_out(source_ctx *) {}
void posteffects_stage_sphere3d(source_ctx *) {}
void posteffects_stage_plane3d(source_ctx *) {}
void posteffects_stage_stretch(source_ctx *) {}
void posteffects_stage_countour(source_ctx *) {}
void posteffects_stage_kaleido(source_ctx *) {}
void posteffects_stage_block_swap(source_ctx *) {}
void posteffects_stage_sharpen(source_ctx *) {}
void posteffects_stage_grad_map(source_ctx *) {}
void posteffects_stage_vect_grad(source_ctx *) {}
void posteffects_stage_overlay(source_ctx *) {}
