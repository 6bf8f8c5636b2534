/*
 * Scales, clips and copies rectangles of 32-bit pictures, with small helpers for periodic motion,
 * wrapping, key steps and saved names. Both pixel routines first cut their rectangle to the
 * picture, so the loops after it need no bounds tests. The scaler stretches what is left over the
 * whole target block, while the plain copy shrinks the target along with the source. The scaler
 * also keeps a column table per thread, filled anew on each call before the rows run.
 */
#include "sources/picture/picture_source_cut.h"

#include "core/core_state.h"
#include "core/rows.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_picture.h"
#include "gfxlib/gfx_tables.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

double picture_source_sine(int64_t t, int32_t period)
{
    if (period <= 0)
        return 0.0;
    const int64_t r = t % period;
    return std::sin(6.283185306 * (double)(float)r / period);
}

int64_t picture_source_wrap(int64_t n, int64_t m)
{
    if (m <= 0)
        return 0;
    const int64_t r = n % m;
    // The remainder takes the sign of n, so -1 over 5 gives -1 here and is lifted to 4.
    return r < 0 ? r + m : r;
}

namespace {

// One output pixel from its 2 x 2 neighbourhood: red and blue share one
// multiply in two 16-bit lanes (the weights sum to at most 255, so a lane
// never carries into the next), green takes another.
inline uint32_t bilinear_pixel(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, const uint8_t *w)
{
    // Red sits 16 bits above blue, so both can be summed in one word; the shift by 8 below drops
    // the weight scale and the mask removes what spills between the lanes.
    const uint32_t rb = (tl & 0xFF00FFu) * w[0] + (tr & 0xFF00FFu) * w[1] + (bl & 0xFF00FFu) * w[2] +
                        (br & 0xFF00FFu) * w[3];
    const uint32_t g = (tl & 0xFF00u) * w[0] + (tr & 0xFF00u) * w[1] + (bl & 0xFF00u) * w[2] + (br & 0xFF00u) * w[3];
    return 0xFF000000u | ((rb >> 8) & 0xFF00FFu) | ((g >> 8) & 0xFF00u);
}

// The column table of one call: first pixel, its right neighbour's
// distance (0 on the rectangle's last column) and the fraction's top four
// bits. Kept per thread and grown only when a wider block comes, so a
// render allocates nothing once it has run.
struct bilinear_column {
    int32_t x;
    int32_t right;
    int32_t fx;
};

}  // namespace

void picture_source_bilinear(uint32_t *dst, int32_t dst_w, int32_t dst_h, int32_t stride, const picture &pic,
                             int32_t sx, int32_t sy, int32_t src_w, int32_t src_h, bool parallel)
{
    if (!dst || !pic.pixels || pic.kind != gfx_kind_32bit || dst_w <= 0 || dst_h <= 0)
        return;
    // A negative corner shortens the rectangle by the part outside: sx = -3 with a width of 10
    // leaves columns 0 to 6. The block keeps its size, so those columns are stretched over it.
    if (sx < 0)
        src_w += sx, sx = 0;
    if (sy < 0)
        src_h += sy, sy = 0;
    src_w = std::min<int64_t>(src_w, (int64_t)pic.width - sx);
    src_h = std::min<int64_t>(src_h, (int64_t)pic.height - sy);
    if (src_w <= 0 || src_h <= 0)
        return;
    static thread_local std::vector<bilinear_column> columns;
    if (columns.size() < (size_t)dst_w)
        columns.resize((size_t)dst_w);
    // Five source pixels over eight output pixels give a step of 4 * 65536 / 8 = 32768, half a
    // pixel. Output pixel 3 is then at 98304: column 1 with fraction 8 of 16.
    const int64_t dx = ((int64_t)src_w - 1) * 65536 / dst_w;
    const int64_t dy = ((int64_t)src_h - 1) * 65536 / dst_h;
    const int32_t last_x = sx + src_w - 1, last_y = sy + src_h - 1;
    // The row lambda must go through this pointer. Naming the thread_local vector inside it would
    // give each worker thread its own, possibly empty, table instead of the one filled here.
    bilinear_column *col = columns.data();
    for (int32_t i = 0; i < dst_w; i++) {
        const int64_t fx = i * dx;
        const int32_t x = sx + (int32_t)(fx >> 16);
        col[i] = {x, x < last_x ? 1 : 0, (int32_t)(fx >> 12) & 15};
    }
    const uint32_t *pixels = reinterpret_cast<const uint32_t *>(pic.pixels);
    const int64_t width = pic.width;
    rows_for(0, dst_h, [&](int64_t j) {
        const int64_t fy = j * dy;
        const int32_t y = sy + (int32_t)(fy >> 16);
        const uint32_t *top = pixels + y * width;
        // On the last row the lower neighbour is the row itself, which also covers a rectangle one
        // pixel high.
        const uint32_t *bottom = y < last_y ? top + width : top;
        const auto &weights = gfx_bilinear2[(fy >> 12) & 15];
        uint32_t *out = dst + j * stride;
        for (int32_t i = 0; i < dst_w; i++) {
            const bilinear_column c = col[i];
            out[i] = bilinear_pixel(top[c.x], top[c.x + c.right], bottom[c.x], bottom[c.x + c.right],
                                    weights[c.fx].data());
        }
    }, parallel);
}

bool picture_source_clip(picture_source_rect &r, const picture &pic)
{
    // The -1 stand for full size has to be resolved before the cuts, which add negative offsets to
    // the spans.
    if (r.w == -1)
        r.w = pic.width;
    if (r.h == -1)
        r.h = pic.height;
    // Moves a negative start to 0, shifts the opposite corner by the same amount and shortens the
    // span. For x = -10, sx = 0, w = 50 the result is x = 0, sx = 10, w = 40.
    auto cut = [](int64_t &start, int64_t &other, int64_t &span) {
        if (start < 0) {
            other -= start;
            span += start;
            start = 0;
        }
    };
    cut(r.x, r.sx, r.w);
    cut(r.y, r.sy, r.h);
    cut(r.sx, r.x, r.w);
    cut(r.sy, r.y, r.h);
    // The starts are now 0 or more, so limiting the span to the room left in picture and frame
    // bounds the far edges. A start beyond an edge makes the span negative, which the return
    // reports as nothing left.
    r.w = std::min({r.w, (int64_t)pic.width - r.sx, (int64_t)x_res - r.x});
    r.h = std::min({r.h, (int64_t)pic.height - r.sy, (int64_t)y_res - r.y});
    return r.w > 0 && r.h > 0;
}

void picture_source_copy_rect(uint32_t *frame, int32_t x, int32_t y, int32_t w, int32_t h, const picture &pic,
                              int32_t sx, int32_t sy)
{
    picture_source_rect r{x, y, w, h, sx, sy};
    if (!frame || !pic.pixels || pic.kind != gfx_kind_32bit || !picture_source_clip(r, pic))
        return;
    const uint32_t *src = reinterpret_cast<const uint32_t *>(pic.pixels);
    for (int64_t j = 0; j < r.h; j++)
        memcpy(frame + (r.y + j) * x_res + r.x, src + (r.sy + j) * pic.width + r.sx, (size_t)r.w * 4);
}

void picture_source_step_keys_plain(const source_ctx *ctx, int32_t count, int32_t &choice)
{
    const uint8_t key = picture_source_key(ctx);
    // Leaving here also keeps the remainder below from dividing by zero.
    if (count <= 0)
        return;
    if (key == 'Q')
        choice = choice - 1 < 0 ? count - 1 : choice - 1;
    else if (key == 'W')
        choice = (choice + 1) % count;
}

std::string picture_source_cache_name(const collected_pictures &c, int32_t index)
{
    if (index < 0 || index >= c.count())
        return "unknown";
    // Rows are matched by picture pointer, not by content, and empty rows are skipped.
    for (int32_t i = 0; i < gfx_cache_count; i++)
        if (gfx_cache[i] && gfx_cache[i]->pic == c.pictures[(size_t)index])
            return gfx_cache[i]->name;
    return "unknown";
}
