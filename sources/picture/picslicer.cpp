// The picslicer source: a picture cut into vertical slices (and optionally
// horizontal bands) whose widths swing with time, each showing the
// picture from an offset that drifts with two sines; slices can be skipped,
// drawn see-through or as fading edges, the frame darkened and kept, so
// slices leave trails; an overlay mesh of lines is pushed by brightness.
//
// Globals: picslicer_pictures is written on the engine thread (msg_loaded,
// msg_add_picture); renders only read it. The overlay's point grids belong
// to each call, since four channels may render at once.
#include "sources/picture/rotozoom_typer_panels.h"
#include "sources/picture/picture_sources.h"
#include "sources/picture/picslicer.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_draw.h"
#include "mixer/mixer.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/picture_source_cut.h"

#include <algorithm>
#include <array>
#include <cstring>

// Draws a picture as slices and bands on a channel's frame and keeps the source's settings.
// picslicer_handler sends each message to its step, and the parameters come from the channel's own
// block, while reset and the panels work on the default block. A render brings back the kept
// frame, cuts vertical slices, then horizontal bands, darkens the result, stores it for the next
// render and draws the mesh last. Loading and saving walk the same table of names and offsets, so
// the two stay in step.
picslicer_params picslicer_default_block;
collected_pictures picslicer_pictures;

namespace {

picslicer_params &block_of(source_ctx *ctx)
{
    return *static_cast<picslicer_params *>(ctx->params);
}

void picslicer_defaults()
{
    picslicer_params &p = picslicer_default_block;
    // Whatever is not set below stays 0: no skipping, no bands, no soft edges, no kept frame and
    // no mesh. Only the vertical slices are switched on.
    memset(&p, 0, sizeof p);
    p.photo_alfa = 255;
    p.dir_v = 1;
    p.levels = 255;
    p.v1 = 16, p.v2 = 1000, p.v4 = 200, p.v5 = 10000, p.v6 = 1, p.v7 = 6000, p.v8 = 2, p.v9 = 16;
    p.pos2_x = p.pos2_y = 5;
    p.level_x = p.level_y = p.level2_x = p.level2_y = 128;
    p.col_r = p.col_g = p.col_b = 255;
    p.overlay_alfa = 255;
}

// A piece of the picture at full strength (copied) or see-through.
void picslicer_piece(const picslicer_params &p, uint32_t *frame, int32_t x, int32_t y, int32_t w, int32_t h,
                     const picture &P, int32_t sx, int32_t sy)
{
    // Exactly 255 takes the plain copy. Other values are blended as a byte, which loses nothing
    // within the 0 to 255 that the loader and the panel bar ask for.
    if (p.photo_alfa == 255)
        picture_source_copy_rect(frame, x, y, w, h, P, sx, sy);
    else
        gfx_blit(frame, x, y, w, h, &P, sx, sy, 1, 0, (uint8_t)p.photo_alfa);
}

// Slices (vertical) or bands (horizontal): `along` is the axis they step
// over, the picture's other axis drifts.
void picslicer_cut(const picslicer_params &p, uint32_t *frame, const picture &P, bool vertical)
{
    const int64_t t = engine_time;
    const int32_t extent = vertical ? x_res : y_res;
    // A quarter of what the picture has beyond the screen on the drifting axis; each wave below
    // gets twice this. A picture 1200 high on a 480-line screen gives 720, 360, then 180. A
    // smaller picture makes it negative, and the wrap further down deals with such offsets.
    const int32_t D = vertical ? ((P.height - y_res) >> 1) / 2 : ((P.width - x_res) >> 1) / 2;
    int32_t n = 0;
    for (int32_t at = 0; at < extent; n++) {
        // At least 1, or the loop would stop advancing. The sum is taken in 64 bits and capped
        // before it is narrowed. The position feeds the wave as well, so slices in one frame can
        // differ in width.
        const int32_t size = std::max(1, (int32_t)std::min<int64_t>(
                                             (int64_t)p.v1 + picture_source_wave(t, p.v2, p.v3, at, p.v4), INT32_MAX));
        const int64_t o = (int64_t)picture_source_wave(t, p.v5, 2 * D, at, p.v6) +
                          picture_source_wave(t, p.v7, 2 * D, at, p.v8);
        // n counts skipped slices too, so the pattern goes by slice number. With skip 3 and
        // skip_add 1, slices 2, 5 and 8 are drawn. The test for 0 must come first, as it guards
        // the remainder.
        if (p.skip == 0 || ((int64_t)n + p.skip_add) % p.skip == 0) {
            // Along the cutting axis a slice shows the picture at its own screen position,
            // wrapped; only the other axis drifts.
            const int32_t along = (int32_t)picture_source_wrap(at, vertical ? P.width : P.height);
            const int32_t across = (int32_t)picture_source_wrap(o, vertical ? P.height : P.width);
            // With shade on, a vertical slice loses its body and leaves just the fading lines
            // around it, while a horizontal band keeps both.
            if (!p.shade || !vertical) {
                if (vertical)
                    picslicer_piece(p, frame, at, 0, size, y_res, P, along, across);
                else
                    picslicer_piece(p, frame, 0, at, x_res, size, P, across, along);
            }
            // Soft edges: v9 lines on each side fading out, each from the
            // picture line under it; none past the frame's ends.
            if (p.shade)
                for (int64_t j = 0; j < p.v9; j++) {
                    const int64_t before = at - j, after = (int64_t)at + size + j;
                    // Both lines move outwards as j grows, so once both are off the frame no later
                    // one can land on it.
                    if (before < 0 && after >= extent)
                        break;
                    // With photo_alfa 255 and v9 16 the level is 255 at j 0, 128 at j 8 and 16 at
                    // j 15. When v9 is 0 the loop does not run, so there is no division by zero.
                    const uint8_t level = (uint8_t)(p.photo_alfa - j * p.photo_alfa / p.v9);
                    for (int64_t e : {before, after}) {
                        if (e < 0 || e >= extent)
                            continue;
                        const int32_t line = (int32_t)picture_source_wrap(e, vertical ? P.width : P.height);
                        if (vertical)
                            gfx_blit(frame, (int32_t)e, 0, 1, y_res, &P, line, across, 1, 0, level);
                        else
                            gfx_blit(frame, 0, (int32_t)e, x_res, 1, &P, across, line, 1, 0, level);
                    }
                }
        }
        // Added in 64 bits and held at the extent, so a huge slice ends the loop instead of
        // overflowing.
        at = (int32_t)std::min<int64_t>((int64_t)at + size, extent);
    }
}

// Blue, green and red of every pixel scaled by levels / 256; the fourth
// byte cleared.
void picslicer_levels(uint32_t *frame, int32_t levels)
{
    // The caller passes 0 to 254. Blue and red are multiplied together in one 32-bit value, which
    // holds up to a factor of 256; the masks after the shift drop the fractions that spill into
    // the neighbouring byte. At 128, a channel of 200 becomes 100.
    const uint32_t l = (uint32_t)levels;
    rows_for(0, y_res, [&](int64_t y) {
        uint32_t *row = frame + y * x_res;
        for (int32_t x = 0; x < x_res; x++) {
            const uint32_t c = row[x];
            row[x] = (((c & 0xFF00FFu) * l >> 8) & 0xFF00FFu) | (((c & 0xFF00u) * l >> 8) & 0xFF00u);
        }
    });
}

// A mesh point in frame pixels. Nothing clamps it, so a pushed point may lie outside the frame.
struct picslicer_point {
    int32_t x, y;
};

// The mesh: two grids of points pushed by the brightness under them, joined
// by anti-aliased lines. The grids are the call's own.
void picslicer_draw_overlay(const picslicer_params &p, uint32_t *frame)
{
    // The msg_overlay path passes its frame on unchecked, so null has to be caught here.
    if (!frame || x_res < 2 || y_res < 2)
        return;
    // One pair of grids per thread, so channels drawn on different threads do not share them. Each
    // call refills both before it draws, so nothing carries over.
    static thread_local std::array<std::array<picslicer_point, 65>, 49> a;
    static thread_local std::array<std::array<picslicer_point, 64>, 48> b;
    auto bucket = [&](int64_t x, int64_t y) {
        const uint32_t c = frame[std::clamp<int64_t>(y, 0, y_res - 1) * x_res + std::clamp<int64_t>(x, 0, x_res - 1)];
        // The three colour bytes add up to 0 to 765, which gives -19 for black, 0 for mid grey
        // (384 / 20 = 19) and 19 for white.
        return (int32_t)(((c & 255) + (c >> 8 & 255) + (c >> 16 & 255)) / 20) - 19;
    };
    // Both grids are read from the frame before the first line is drawn; otherwise the mesh would
    // react to its own lines.
    for (int32_t j = 0; j <= 48; j++)
        for (int32_t k = 0; k <= 64; k++) {
            const int32_t v = bucket((int64_t)k * (x_res - 1) / 64, (int64_t)j * (y_res - 1) / 48);
            a[j][k] = {(int32_t)(p.pos_x + ((int64_t)k * x_res - 1) / 64 + (int64_t)p.level_x * v / 256),
                       (int32_t)(p.pos_y + ((int64_t)j * y_res - 1) / 48 + (int64_t)p.level_y * v / 256)};
        }
    for (int32_t l = 0; l < 48; l++)
        for (int32_t m = 0; m < 64; m++) {
            // Brightness is read half a cell further on than for grid a, but the drawn position
            // has no such shift: pos2_x and pos2_y supply it. On a 640-pixel row a cell is 10
            // wide, so the default 5 centres the point.
            const int32_t v = bucket(x_res / 128 + (int64_t)m * (x_res - 1) / 64, y_res / 96 + (int64_t)l * (y_res - 1) / 48);
            b[l][m] = {(int32_t)(p.pos2_x + ((int64_t)m * x_res - 1) / 64 + (int64_t)p.level2_x * v / 256),
                       (int32_t)(p.pos2_y + ((int64_t)l * y_res - 1) / 48 + (int64_t)p.level2_y * v / 256)};
        }
    const uint8_t rgb[3] = {p.col_r, p.col_g, p.col_b};
    const uint8_t opacity = (uint8_t)(p.overlay_alfa & 255);
    auto line = [&](picslicer_point u, picslicer_point w) { gfx_line_aa(frame, u.x, u.y, w.x, w.y, rgb, opacity, 0); };
    // Each step draws the four sides of a diamond between two points of a and two of b. It reaches
    // for m + 1 in b, so m stops at 62; a has one more row than b, which keeps l + 1 valid.
    for (int32_t l = 0; l < 48; l++)
        for (int32_t m = 0; m < 63; m++) {
            line(a[l][m + 1], b[l][m]);
            line(b[l][m], a[l + 1][m + 1]);
            line(a[l][m + 1], b[l][m + 1]);
            line(b[l][m + 1], a[l + 1][m + 1]);
        }
}

void picslicer_paint(source_ctx *ctx)
{
    picslicer_params &p = block_of(ctx);
    uint32_t *frame = picture_source_frame(ctx);
    if (!frame)
        return;
    if (picslicer_pictures.count() == 0) {
        picture_source_clear(frame);
        return;
    }
    // The stored index may exceed the current table: 7 with three pictures shows the last one. The
    // count is at least 1 here, so the limits are in order.
    const picture &P = *picslicer_pictures.pictures[(size_t)std::clamp(p.photo, 0, picslicer_pictures.count() - 1)];
    if (!P.pixels || P.width < 1 || P.height < 1)
        return;
    void *spare = ctx->slot < 5 ? frame_pool[ctx->slot] : nullptr;
    // Starts from the frame stored by the previous render, so old slices remain under the new
    // ones.
    if (p.keep_bg)
        picture_source_copy(frame, spare);
    if (p.dir_v)
        picslicer_cut(p, frame, P, true);
    if (p.dir_h)
        picslicer_cut(p, frame, P, false);
    // 255 means unchanged and skips the pass. Below that, a kept frame is darkened again on each
    // render: at 200, a value of 255 falls to 199, then 155, which fades the trails.
    if (p.levels < 255)
        picslicer_levels(frame, std::max(p.levels, 0));
    if (p.keep_bg && spare)
        frame_copy(spare, frame);
    // Drawn after the frame is stored, so the mesh leaves no trail.
    if (p.overlay)
        picslicer_draw_overlay(p, frame);
}

void picslicer_input(source_ctx *ctx)
{
    picture_source_step_keys_plain(ctx, picslicer_pictures.count(), block_of(ctx).photo);
}

// The kind sets both the storage size and the accepted range: flags and byte fields take one byte,
// the rest take four.
enum picslicer_kind : uint8_t { kind_int, kind_byte_field, kind_flag, kind_int255, kind_pos };
struct picslicer_row {
    const char *name;
    size_t offset;
    picslicer_kind kind;
};
// The field's name becomes the keyword in the saved text, so renaming a field changes the format.
#define PS(f, k) {#f, offsetof(picslicer_params, f), k}
const picslicer_row picslicer_rows[] = {
    PS(v1, kind_int), PS(v2, kind_int), PS(v3, kind_int), PS(v4, kind_int), PS(v5, kind_int),
    PS(v6, kind_int), PS(v7, kind_int), PS(v8, kind_int), PS(v9, kind_int),
    PS(photo_alfa, kind_int255), PS(dir_h, kind_flag), PS(dir_v, kind_flag), PS(skip, kind_int),
    PS(skip_add, kind_int), PS(levels, kind_int255), PS(keep_bg, kind_flag), PS(shade, kind_flag),
    PS(overlay, kind_flag), PS(overlay_alfa, kind_int255), PS(pos_x, kind_pos), PS(pos_y, kind_pos),
    PS(level_x, kind_pos), PS(level_y, kind_pos), PS(pos2_x, kind_pos), PS(pos2_y, kind_pos),
    PS(level2_x, kind_pos), PS(level2_y, kind_pos), PS(col_r, kind_byte_field), PS(col_g, kind_byte_field),
    PS(col_b, kind_byte_field), {nullptr, 0, kind_int},
};
#undef PS

void picslicer_load_line(source_ctx *ctx)
{
    picslicer_params &p = block_of(ctx);
    const picture_source_line line = picture_source_split(ctx);
    if (line.name == "photo") {
        picture_source_pick(picslicer_pictures, line.value, 0, "Picslicer: image %s not found", p.photo);
        p.photo = std::max(p.photo, 0);
        return;
    }
    // This line can only switch a direction on: 0 the slices, other values the bands. Saving
    // writes dir_h and dir_v instead.
    if (line.name == "dir") {
        (picture_source_int(line.value, INT32_MIN, INT32_MAX) == 0 ? p.dir_v : p.dir_h) = 1;
        return;
    }
    uint8_t *bytes = reinterpret_cast<uint8_t *>(&p);
    // A name that is not in the table is ignored.
    for (const picslicer_row *row = picslicer_rows; row->name; row++) {
        if (line.name != row->name)
            continue;
        switch (row->kind) {
        case kind_flag: bytes[row->offset] = (uint8_t)picture_source_int(line.value, 0, 1); break;
        case kind_byte_field: bytes[row->offset] = (uint8_t)picture_source_int(line.value, 0, 255); break;
        default: {
            const int32_t lo = row->kind == kind_pos ? -20000 : 0;
            const int32_t hi = row->kind == kind_pos ? 20000 : row->kind == kind_int255 ? 255 : 100000;
            const int32_t v = picture_source_int(line.value, lo, hi);
            memcpy(bytes + row->offset, &v, 4);
        }
        }
        return;
    }
}

void picslicer_save(source_ctx *ctx)
{
    const picslicer_params &p = block_of(ctx);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&p);
    for (const picslicer_row *row = picslicer_rows; row->name; row++) {
        int32_t v = bytes[row->offset];
        if (row->kind != kind_flag && row->kind != kind_byte_field)
            memcpy(&v, bytes + row->offset, 4);
        picture_source_write(ctx, "%s,%d", row->name, v);
        // The picture is saved by name right after v9, so the choice does not depend on its place
        // in the table.
        if (row->offset == offsetof(picslicer_params, v9))
            picture_source_write(ctx, "photo,%s", picture_source_cache_name(picslicer_pictures, p.photo).c_str());
    }
}

}  // namespace

void picslicer_handler(uint8_t code, source_ctx *ctx)
{
    // Without a channel block the messages that need one are passed over; reset, collecting and
    // the panels still work.
    const bool channel = ctx->params != nullptr;
    switch (code) {
    case msg_reset: picslicer_defaults(); break;
    case msg_input: if (channel) picslicer_input(ctx); break;
    case msg_render: if (channel) picslicer_paint(ctx); break;
    case msg_save: if (channel) picslicer_save(ctx); break;
    case msg_load_line: if (channel) picslicer_load_line(ctx); break;
    case msg_overlay:
        if (channel && block_of(ctx).overlay)
            picslicer_draw_overlay(block_of(ctx), picture_source_frame(ctx));
        break;
    case msg_loaded:
        // Emptied first, so a repeated msg_loaded does not list the pictures twice.
        picslicer_pictures.pictures.clear();
        picture_source_collect(picslicer_pictures, "picslicer");
        break;
    case msg_add_picture: picture_source_add_picture(picslicer_pictures, ctx); break;
    case msg_build_panels: source_panel_answer(ctx, picslicer_panels, picslicer_panel); break;
    case msg_free: source_panel_release_both(picslicer_panels); break;
    default: break;
    }
    // Runs after each message, so a reset has already filled the default block when it is handed
    // over.
    source_answer(ctx, &picslicer_default_block, sizeof picslicer_default_block);
}
