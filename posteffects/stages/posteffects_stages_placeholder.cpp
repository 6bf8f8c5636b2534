// Stands in for the stages whose filters are not built yet: each leaves
// the frame as it is.
#include "posteffects/stages/posteffects_stages.h"

void posteffects_stage_geometric(source_ctx *) {}
void posteffects_stage_dither(source_ctx *) {}
void posteffects_stage_font(source_ctx *) {}
void posteffects_stage_luma_pixel(source_ctx *) {}
void posteffects_stage_pixelate_interpol(source_ctx *) {}
void posteffects_stage_copper(source_ctx *) {}
void posteffects_stage_crt(source_ctx *) {}
void posteffects_stage_rgb_split(source_ctx *) {}
void posteffects_stage_pixel_sort(source_ctx *) {}
void posteffects_stage_noise(source_ctx *) {}
void posteffects_stage_jscode(source_ctx *) {}
