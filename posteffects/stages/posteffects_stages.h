// The apply functions of the 65 stages, in table order. Each filters the
// frame its context names, reading its fields from the set in the context's
// parameters and its per-slot buffers by the context's render slot; the
// stage table in posteffects_stages.cpp runs them in the set's order.
//
// Threads: a stage runs on the thread rendering its set; sets of different
// render slots run at the same time and share no writable buffers.
#pragma once

#include "posteffects/posteffects_fuse.h"

struct source_ctx;

void posteffects_stage_rotate_90(source_ctx *ctx);
void posteffects_stage_screenshot(source_ctx *ctx);
void posteffects_stage_push(source_ctx *ctx);
void posteffects_stage_merge_in(source_ctx *ctx);
void posteffects_stage_geometric(source_ctx *ctx);
void posteffects_stage_median(source_ctx *ctx);
void posteffects_stage_feedback_out(source_ctx *ctx);
void posteffects_stage_pop(source_ctx *ctx);
void posteffects_stage_raster(source_ctx *ctx);
void posteffects_stage_lens_twirl(source_ctx *ctx);
void posteffects_stage_flip(source_ctx *ctx);
void posteffects_stage_mirror(source_ctx *ctx);
void posteffects_stage_mirror_smooth(source_ctx *ctx);
void posteffects_stage_zoom2x(source_ctx *ctx);
void posteffects_stage_zoom(source_ctx *ctx);
void posteffects_stage_mosaic(source_ctx *ctx);
void posteffects_stage_mosaic_816(source_ctx *ctx);
void posteffects_stage_vectorize(source_ctx *ctx);
void posteffects_stage_blur(source_ctx *ctx);
void posteffects_stage_gausian(source_ctx *ctx);
void posteffects_stage_gray(source_ctx *ctx);
void posteffects_stage_emboss(source_ctx *ctx);
void posteffects_stage_nega(source_ctx *ctx);
void posteffects_stage_strobo(source_ctx *ctx);
void posteffects_stage_merge_swap(source_ctx *ctx);
void posteffects_stage_threshold(source_ctx *ctx);
void posteffects_stage_posterize(source_ctx *ctx);
void posteffects_stage_dither(source_ctx *ctx);
void posteffects_stage_font(source_ctx *ctx);
void posteffects_stage_modulo(source_ctx *ctx);
void posteffects_stage_vertical3d(source_ctx *ctx);
void posteffects_stage_luma_pixel(source_ctx *ctx);
void posteffects_stage_luma_blur(source_ctx *ctx);
void posteffects_stage_emboss_blur(source_ctx *ctx);
void posteffects_stage_pixelate_interpol(source_ctx *ctx);
void posteffects_stage_offset(source_ctx *ctx);
void posteffects_stage_tile(source_ctx *ctx);
void posteffects_stage_shift(source_ctx *ctx);
void posteffects_stage_difference(source_ctx *ctx);
void posteffects_stage_hue(source_ctx *ctx);
void posteffects_stage_saturation(source_ctx *ctx);
void posteffects_stage_levels(source_ctx *ctx);
void posteffects_stage_zoom_out(source_ctx *ctx);
void posteffects_stage_sphere3d(source_ctx *ctx);
void posteffects_stage_plane3d(source_ctx *ctx);
void posteffects_stage_stretch(source_ctx *ctx);
void posteffects_stage_countour(source_ctx *ctx);
void posteffects_stage_histo_dist(source_ctx *ctx);
void posteffects_stage_feedback_in(source_ctx *ctx);
void posteffects_stage_gapper(source_ctx *ctx);
void posteffects_stage_gamma(source_ctx *ctx);
void posteffects_stage_kaleido(source_ctx *ctx);
void posteffects_stage_copper(source_ctx *ctx);
void posteffects_stage_crt(source_ctx *ctx);
void posteffects_stage_rgb_split(source_ctx *ctx);
void posteffects_stage_block_swap(source_ctx *ctx);
void posteffects_stage_pixel_sort(source_ctx *ctx);
void posteffects_stage_merge_out(source_ctx *ctx);
void posteffects_stage_fader_snap(source_ctx *ctx);
void posteffects_stage_sharpen(source_ctx *ctx);
void posteffects_stage_grad_map(source_ctx *ctx);
void posteffects_stage_vect_grad(source_ctx *ctx);
void posteffects_stage_overlay(source_ctx *ctx);
void posteffects_stage_noise(source_ctx *ctx);
// NOISE's store of render slot `slot` as the slot's next frame would read
// it: a picture that so far went only into the frame is written there
// first. Null for a slot past the four.
uint32_t *posteffects_noise_store(int32_t slot);
// Lets go of that picture: the store was cleared or given up.
void posteffects_noise_forget(int32_t slot);
void posteffects_stage_jscode(source_ctx *ctx);

// The row forms (see posteffects_fuse.h) of the stages that have one.
posteffect_prepared posteffects_flip_prepare(source_ctx *ctx, posteffect_row_job *job);
posteffect_prepared posteffects_mirror_prepare(source_ctx *ctx, posteffect_row_job *job);
posteffect_prepared posteffects_gausian_prepare(source_ctx *ctx, posteffect_row_job *job);
posteffect_prepared posteffects_offset_prepare(source_ctx *ctx, posteffect_row_job *job);
posteffect_prepared posteffects_shift_prepare(source_ctx *ctx, posteffect_row_job *job);
posteffect_prepared posteffects_hue_prepare(source_ctx *ctx, posteffect_row_job *job);
posteffect_prepared posteffects_saturation_prepare(source_ctx *ctx, posteffect_row_job *job);
posteffect_prepared posteffects_levels_prepare(source_ctx *ctx, posteffect_row_job *job);
posteffect_prepared posteffects_gapper_prepare(source_ctx *ctx, posteffect_row_job *job);
