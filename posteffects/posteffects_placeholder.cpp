// Stands in for the posteffect unit until it is built: an all-zero default
// set of the real size, no stages but their names, no combos.
#include "posteffects/posteffects.h"

#include "core/source_registry.h"

#include <cstring>

uint8_t *posteffect_sets[4];
uint8_t *posteffect_work_set;

posteffect_set posteffect_default_set;
static uint8_t *default_set = reinterpret_cast<uint8_t *>(&posteffect_default_set);

static void answer(source_ctx *ctx)
{
    ctx->default_block = default_set;
    ctx->default_size = posteffect_set_size;
}

void posteffects_init() {}

void posteffects_handler(uint8_t, source_ctx *ctx)
{
    answer(ctx);
}

void posteffects_reset(source_ctx *ctx)
{
    answer(ctx);
}

void posteffects_free() {}
void combo_load_all() {}

// The stage keywords of "pipeline" lines, in table order.
static const char *const posteffects_stage_names[posteffect_stage_count] = {
    "rotate_90", "screenshot", "push", "merge_in", "geometric", "median", "feedback_out", "pop",
    "raster", "lens_twirl", "flip", "mirror", "mirror_smooth", "zoom2x", "zoom", "mosaic",
    "mosaic_8/16", "vectorize", "blur", "gausian", "gray", "emboss", "nega", "strobo",
    "merge_swap", "threshold", "posterize", "dither", "font", "modulo", "vertical3d", "luma_pixel",
    "luma_blur", "emboss_blur", "pixelate_interpol", "offset", "tile", "shift", "difference", "hue",
    "saturation", "levels", "zoom_out", "3dsphere", "3dplane", "stretch", "countour", "histo_dist",
    "feedback_in", "gapper", "gamma", "kaleido", "copper", "crt", "rgb_split", "block_swap",
    "pixel_sort", "merge_out", "fader_snap", "sharpen", "grad_map", "vect_grad", "overlay", "noise",
    "jscode"};

int32_t posteffects_stage_find(const char *id_name)
{
    for (int32_t id = 0; id < posteffect_stage_count && id_name; id++)
        if (strcmp(posteffects_stage_names[id], id_name) == 0)
            return id;
    return -1;
}
