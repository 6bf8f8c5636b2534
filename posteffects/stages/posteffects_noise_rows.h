// NOISE's rows: the noise picture's rows made from the noise texture and
// the cross-fade of the frame toward them (the stage fader blend's), in
// loops the compiler vectorises, with AVX2 and AVX-512 clones where the
// processor (and the cap in gfxlib/gfx_isa.h) allow them. Every clone
// gives the portable loop's bytes.
//
// Threads: any; a call touches only the rows it is given.
#pragma once

#include <cstddef>
#include <cstdint>

// n pixels of noise into `out` from the texture bytes at `in`: type 0
// ("rgb") copies 4n bytes, type 1 ("b&w") spreads each of n bytes over the
// three colours (fourth byte 0).
void posteffects_noise_row(uint32_t *out, const uint8_t *in, size_t n, uint8_t type);

// posteffects_noise_row and then the cross-fade of the stage fader blend
// (posteffects_lerp_bytes, posteffects/posteffects_blend.h) of the 4n
// frame bytes toward the new row (rgb noise in one pass). The row, the
// texture and the frame do not overlap.
void posteffects_noise_row_fade(uint32_t *out, const uint8_t *in, uint8_t *frame, size_t n, uint8_t type, int32_t w);

// The cross-fade of posteffects_noise_row_fade without the row: the n
// pixels of frame bytes move toward the noise of the texture bytes at
// `in` as if the row had been made.
void posteffects_noise_fade_from(uint8_t *frame, const uint8_t *in, size_t n, uint8_t type, int32_t w);

// b&w noise's grey rectangle scaled into dst as posteffects_resize_lanczos_grey
// scales it (the same bytes, the same refusals: false when it wrote
// nothing). With `frame` (rows dst_stride bytes apart) and `fade` 0..255,
// each row of the frame is cross-faded toward the new row as it is made,
// while the row is still in cache, as posteffects_lerp_bytes does.
bool posteffects_noise_grey_scale(const uint32_t *src, int32_t src_w, int32_t src_h, int32_t src_stride, uint32_t *dst,
                                  int32_t dst_w, int32_t dst_h, int32_t dst_stride, uint32_t *frame = nullptr,
                                  int32_t fade = -1);

// The same scale for b&w noise still in the texture: source row j is the
// src_w bytes at plane + row_offsets[j], each byte a grey pixel with a zero
// fourth byte. The bytes are those posteffects_noise_grey_scale gives for
// the picture posteffects_noise_row makes of those rows; it refuses the
// sizes that refuses. With a null dst only the frame is faded (a fade
// is then needed).
bool posteffects_noise_grey_plane_scale(const uint8_t *plane, const int32_t *row_offsets, int32_t src_w,
                                        int32_t src_h, uint32_t *dst, int32_t dst_w, int32_t dst_h,
                                        int32_t dst_stride, uint32_t *frame = nullptr, int32_t fade = -1);
