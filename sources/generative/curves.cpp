// The curves source (see curves.h): set-up from the runtime's generator,
// the tick that moves every visible piece on, and the drawing.
#include "sources/generative/curves.h"
#include "sources/generative/generative_frame.h"
#include "sources/generative/generative_sources.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/source.h"
#include "gfxlib/gfx_draw.h"
#include "sources/picture/picture_source.h"
#include "sources/picture/source_panel.h"

#include <array>
#include <cmath>
#include <cstring>

// Sends a short visible window along random curves and draws the part of each curve inside it.
// Reset fills the default block with new points, a tick advances each position in the channel's
// block, and a render only reads that block. The handler picks the step from the message code and
// finishes each message with source_answer.
curves_params curves_default_block;
gui_panel curves_panels[1];

namespace {

// The segments a curve's points reach: P(2k + 2) with k up to 28.
constexpr float segments = 29.0f;

void curves_defaults()
{
    memset(&curves_default_block, 0, sizeof curves_default_block);
    // At least 1, so that the remainders below never divide by zero.
    const int32_t w = std::max(x_res, 1), h = std::max(y_res, 1);
    for (curves_curve &c : curves_default_block.curve) {
        c.span = 0.3f;
        float pt[32][2];
        for (auto &q : pt) {
            // Points may lie half a frame outside each edge: a width of 1920 gives x from -960 to
            // 2879.
            q[0] = (float)(crand() % (2 * w) - w / 2);
            q[1] = (float)(crand() % (2 * h) - h / 2);
        }
        c.points[0][0] = pt[0][0], c.points[0][1] = pt[0][1];
        // Odd points are the random ones, even points the midpoints between neighbours. Two
        // segments thus meet on the line joining their control points, and the curve has no corner
        // there. The last round reads pt[31] and writes P60, the ends of both arrays.
        for (int j = 1; j <= 30; j++) {
            c.points[2 * j - 1][0] = pt[j][0], c.points[2 * j - 1][1] = pt[j][1];
            c.points[2 * j][0] = (pt[j][0] + pt[j + 1][0]) * 0.5f;
            c.points[2 * j][1] = (pt[j][1] + pt[j + 1][1]) * 0.5f;
        }
        c.count = curves_points;
        c.length = segments;
    }
}

// A length that is not a positive number would never let the position wrap
// (the loop below would not end): such a curve starts again.
void curves_tick(source_ctx *ctx)
{
    for (curves_curve &c : static_cast<curves_params *>(ctx->params)->curve) {
        // 500 units of step move the piece one segment, so 29 segments take 14500.
        c.position = (float)(c.position + ctx->step * 0.002);
        if (!(c.length > 0.0f) || !std::isfinite(c.position)) {
            c.position = 0.0f;
            continue;
        }
        // Subtracting keeps the overshoot, so 29.2 goes on at about 0.2 instead of jumping to 0.
        while (c.position > c.length)
            c.position -= c.length;
    }
}

void curves_paint(source_ctx *ctx)
{
    const curves_params &p = *static_cast<const curves_params *>(ctx->params);
    uint32_t *frame = picture_source_frame(ctx);
    if (!frame)
        return;
    picture_source_clear(frame);
    static const uint8_t white[3] = {255, 255, 255};
    for (const curves_curve &c : p.curve) {
        // The cap keeps k at 28 or less, so the highest point read is P58.
        const float end = std::min(c.length, segments);
        bool started = false;
        int32_t px = 0, py = 0;
        // Samples lie 0.05 apart, so a span of 0.3 shows about six. A piece that reaches the end
        // is cut there and does not continue at the start.
        for (float f = 0.0f; f < end; f += 0.05f) {
            if (f < c.position || f >= c.position + c.span)
                continue;
            const int k = (int)std::floor(f);
            const float t = f - (float)k, u = 1.0f - t;
            const float *a = c.points[2 * k], *b = c.points[2 * k + 1], *d = c.points[2 * k + 2];
            // Quadratic Bezier from a to d, pulled toward b: t = 0 gives a, and t = 0.5 gives a
            // quarter of a, half of b and a quarter of d.
            const int32_t x = (int32_t)(u * u * a[0] + 2 * u * t * b[0] + t * t * d[0]);
            const int32_t y = (int32_t)(u * u * a[1] + 2 * u * t * b[1] + t * t * d[1]);
            // The first visible sample has no predecessor and only sets the start of the next
            // line.
            if (started)
                gfx_line_aa(frame, px, py, x, y, white, 255, 0);
            started = true;
            px = x, py = y;
        }
    }
}

const gui_layout_entry layout[] = {
    {widget_canvas, 0, 0, 0, &source_panel_background},
    {widget_end, 0, 0, 0, nullptr},
};

}  // namespace

void curves_handler(uint8_t code, source_ctx *ctx)
{
    if (code == msg_build_panels) {
        source_panel_build(curves_panels[0], "BLACK", layout, false);
        ctx->panel_a = &curves_panels[0];
    } else if (code == msg_free) {
        source_panel_release(curves_panels[0]);
    }
    // Without a block only reset may run, since it writes the default block; other codes become
    // 0xFF and reach the default case.
    switch (ctx->params || code == msg_reset ? code : 0xFF) {
    case msg_reset: curves_defaults(); break;
    case msg_tick: curves_tick(ctx); break;
    case msg_render: curves_paint(ctx); break;
    default: break;       // lines are read and change nothing
    }
    source_answer(ctx, &curves_default_block, sizeof curves_default_block);
}
