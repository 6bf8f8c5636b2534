// What the picture walks (picplasma, picwave, picmaze, genetron, lumatron)
// share beyond every picture source's helpers: a choice resolved into a
// picture, the channel's keep frame, a picture line written back as a name
// or a number, the frame-size filter of the sources that read two pictures
// pixel for pixel, and parameter tables of plain numbers.
//
// Threads: each helper touches only what it is handed (the keep frame of
// the caller's own slot; the name of a save line reads the picture cache,
// which renders never write), so renders on every thread use them.
#pragma once

#include "core/frame_pool.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/picture_source_pictures.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct picture;
struct source_ctx;

// A choice into a picture record: a collected picture when the index is in
// the table, another channel's finished frame for -1..-4 (gfx_input_picture).
// False when refused, or when the picture has no pixels or no size.
bool picture_source_resolve(const source_ctx *ctx, const collected_pictures &c, picture_choice choice,
                            picture &out);

// Both choices of a two-picture source, the second resolved only when the
// first is: true when both give pictures.
bool picture_source_resolve_pair(const source_ctx *ctx, const collected_pictures &c, picture_choice first_choice,
                                 picture_choice second_choice, picture &first, picture &second);

// The frame the caller's slot keeps its own last output in; null for a slot
// without one.
void *picture_source_keep_frame(const source_ctx *ctx);

// "key,%d" for a channel frame, else "key,%s" with the picture's cache name
// ("unknown" when no cache row holds it).
void picture_source_write_choice(const source_ctx *ctx, const char *key, const collected_pictures &c,
                                 picture_choice choice);

// Both choices resolved, and both pictures of exactly the frame's size (the
// sources that read them pixel for pixel).
bool picture_source_resolve_frame_pair(const source_ctx *ctx, const collected_pictures &c, picture_choice first_choice,
                                       picture_choice second_choice, picture &first, picture &second);

// A render of a source that can keep its own last output: with keep_bg on,
// the slot's kept frame is copied in first, `paint(frame)` draws over it and
// the result is kept for the next frame. keep_bg is read before and after
// the paint, as the block holds it. `paint_fills`: the paint sets every
// pixel before it reads one (a clear to a colour), so nothing is copied
// in. The frame, or null when the context has none (nothing is painted
// then).
template <class Paint>
uint32_t *picture_source_render_kept(source_ctx *ctx, const uint8_t &keep_bg, Paint &&paint, bool paint_fills = false)
{
    uint32_t *frame = picture_source_frame(ctx);
    if (!frame)
        return nullptr;
    void *keep = picture_source_keep_frame(ctx);
    if (keep_bg && !paint_fills)
        picture_source_copy(frame, keep);
    paint(frame);
    if (keep_bg && keep)
        frame_copy(keep, frame);
    return frame;
}

// The lines "pic1" and "pic2" of a two-picture source (picture_source_pick,
// with the source's own "image %s not found" line): true when the line was
// one of them.
bool picture_source_pick_pair(const collected_pictures &c, const std::string &name, const std::string &value,
                              const char *not_found, picture_choice &first, picture_choice &second);
// "pic1" and "pic2" written back.
void picture_source_write_pair(const source_ctx *ctx, const collected_pictures &c, picture_choice first,
                               picture_choice second);

// The collection filter of the sources that read two pictures pixel for
// pixel: a picture of exactly x_res by y_res.
bool picture_source_frame_sized(const picture &p);

// One number of a parameter block: a signed 32-bit field or a byte, read
// from a line as its leading decimal number clamped to lo..hi and written
// back as "name,%d". A table ends with a row whose name is null.
struct picture_source_number {
    const char *name;
    size_t offset;
    uint8_t bytes;      // 4 or 1
    int32_t lo, hi;
};
// True when the line's keyword is a row of the table (its field then holds
// the value).
bool picture_source_read_number(const picture_source_number *rows, void *block, const char *name,
                                const char *value);
// Every row of the table, in its order.
void picture_source_write_numbers(const source_ctx *ctx, const picture_source_number *rows, const void *block);

// The parameter lines of a two-picture source whose lines are its two
// choices and a table of numbers: the choices first, then the table's rows.
struct picture_source_pair_lines {
    const collected_pictures &pictures;
    const char *not_found;                      // the source's "image %s not found" line
    size_t pic1, pic2;                          // offsets of the two choices in the block
    const picture_source_number *numbers;
};
void picture_source_pair_load_line(source_ctx *ctx, const picture_source_pair_lines &lines);
void picture_source_pair_save(source_ctx *ctx, const picture_source_pair_lines &lines);
