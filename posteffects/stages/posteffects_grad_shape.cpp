// VECT GRAD's index map: every pixel's byte from a two-point shape bent by
// the curve. Single precision, as the shapes were tuned; the map is cached
// per render slot by the stage, so the arithmetic here runs only when the
// shape, the exponent or a point moved.
//
// Threads: the thread rendering the set, rows over the OpenMP team; the
// map belongs to that render slot.
#include "posteffects/posteffects_gradient.h"

#include "core/core_state.h"
#include "posteffects/posteffects_rows.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double grad_two_pi = 6.283185306;
constexpr double grad_pi = 3.141592653;

// Distance of the pixel offset (px, py) from P1 along the axis, and the
// side it lies on: what "linear", "reflect" and "linear_inf" share.
struct grad_axis {
    float dx, dy, q2;
    // The offset minus its part along the line through P1 square to the
    // axis; with P1 = P2 (dx = dy = 0) that part is 0 and r is |offset|.
    float distance(float px, float py) const
    {
        const float c = (px * -dy + py * dx) / q2;
        const float rx = px + c * dy, ry = py - c * dx;
        return std::sqrt(rx * rx + ry * ry);
    }
    bool behind(float px, float py) const { return px * dx + py * dy > 0; }
};

// trunc(r * 255 / D) taken wide: far pixels of "linear_inf" pass 2^31.
int64_t grad_steps(float r, float d)
{
    return (int64_t)std::trunc(r * 255.0f / d);
}

} // namespace

void posteffects_grad_vect_map(uint8_t *map, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t shape,
                               uint8_t exp)
{
    if (!map || x_res <= 0 || y_res <= 0)
        return;
    const float e = (float)exp / 255.0f;
    const float dx = (float)x1 - (float)x2, dy = (float)y1 - (float)y2;
    float d = std::sqrt(dx * dx + dy * dy);
    if (d == 0)
        d = 1;
    float q2 = dx * dx + dy * dy;
    if (q2 < 1)
        q2 = 1;
    uint8_t curve[256];
    for (int i = 0; i < 256; i++) {
        const float t = (float)i / 255.0f;
        const float t2 = t * t, t4 = t2 * t2, t8 = t4 * t4;
        curve[i] = (uint8_t)std::min(255.0f, std::trunc((e * t8 + (1 - e) * t) * 255.0f));
    }
    const grad_axis axis{dx, dy, q2};
    const float a0 = (float)(std::atan2(dx, dy) * 128.0f / (float)grad_pi);
    const float kx = dx != 0 ? (float)(grad_two_pi / dx) : (float)grad_two_pi;
    const float ky = dy != 0 ? (float)(grad_two_pi / dy) : (float)grad_two_pi;
    const float fx1 = (float)x1, fy1 = (float)y1;
    const int32_t w = x_res;

    posteffects_for_rows([&](int32_t y, size_t begin, size_t) {
        uint8_t *row = map + begin;
        const float py = (float)y - fy1;
        switch (shape) {
        case 0:
            for (int32_t x = 0; x < w; x++) {
                const float px = (float)x - fx1;
                const float r = std::sqrt(px * px + py * py);
                row[x] = r <= d ? curve[std::min<int64_t>(grad_steps(r, d), 255)] : 255;
            }
            break;
        case 1:
        case 2:
            for (int32_t x = 0; x < w; x++) {
                const float px = (float)x - fx1;
                const float r = axis.distance(px, py);
                if (shape == 1 && axis.behind(px, py))
                    row[x] = 0;
                else
                    row[x] = r <= d ? curve[std::min<int64_t>(grad_steps(r, d), 255)] : 255;
            }
            break;
        case 3:
            for (int32_t x = 0; x < w; x++) {
                const float u = (float)(std::atan2((double)x - x1, (double)y - y1) * 128.0 / grad_pi);
                row[x] = curve[(int64_t)std::trunc(u + (128.0f - a0)) & 255];
            }
            break;
        case 4: {
            // The cosine term belongs to the row.
            const float c = 63.0f * std::cos(py * ky);
            for (int32_t x = 0; x < w; x++) {
                const float s = 64.0f * std::sin(((float)x - fx1) * kx);
                row[x] = curve[(int64_t)std::trunc(s + c + 128.0f) & 255];
            }
            break;
        }
        case 5:
            for (int32_t x = 0; x < w; x++) {
                const float px = (float)x - fx1;
                const int64_t k = grad_steps(axis.distance(px, py), d) & 255;
                row[x] = axis.behind(px, py) ? curve[255 - k] : curve[k];
            }
            break;
        default:
            // A shape no list names (a hand-made combo): an even map.
            std::fill(row, row + w, curve[0]);
            break;
        }
    });
}
