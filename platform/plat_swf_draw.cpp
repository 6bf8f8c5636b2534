// The rasteriser of our Flash player: a frame's display list becomes
// device-space paths (fills even-odd, strokes as quads joined nonzero),
// scanned row by row on four sub-rows with exact horizontal coverage.
//
// Threads: the player's caller builds the paths; the rows are then drawn
// in parallel, each row by one thread with its own coverage scratch.
#include "platform/plat_swf_draw.h"

#include "core/rows.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int sub_rows = 4;
// Device coordinates beyond this are from a broken matrix: such edges are
// left out rather than scanned.
constexpr double coord_limit = 1e7;

uint32_t transformed_colour(uint32_t argb, const plat_swf_cxform &cx)
{
    const int32_t in[4] = {(int32_t)(argb >> 16 & 255), (int32_t)(argb >> 8 & 255), (int32_t)(argb & 255),
                           (int32_t)(argb >> 24)};
    int32_t out[4];
    for (int i = 0; i < 4; i++)
        out[i] = (int32_t)std::clamp<int64_t>((int64_t)in[i] * cx.mult[i] / 256 + cx.add[i], 0, 255);
    return (uint32_t)out[3] << 24 | (uint32_t)out[0] << 16 | (uint32_t)out[1] << 8 | (uint32_t)out[2];
}

struct point {
    double x, y;
};

point apply(const plat_swf_matrix &m, double x, double y)
{
    return {m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty};
}

bool usable(point p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < coord_limit &&
           std::fabs(p.y) < coord_limit;
}

struct path_builder {
    plat_swf_scene &scene;
    plat_swf_path path{};

    void begin(uint32_t colour, bool nonzero)
    {
        path = {};
        path.first = (uint32_t)scene.edges.size();
        path.colour = colour;
        path.nonzero = nonzero;
        path.ymin = path.xmin = coord_limit;
        path.ymax = path.xmax = -coord_limit;
    }
    void grow(point p)
    {
        path.xmin = std::min(path.xmin, p.x), path.xmax = std::max(path.xmax, p.x);
        path.ymin = std::min(path.ymin, p.y), path.ymax = std::max(path.ymax, p.y);
    }
    // One y-monotonic piece, stored top to bottom with its direction.
    void piece(point a, point c, point b, bool curve)
    {
        if (a.y == b.y)
            return;
        plat_swf_dev_edge e{};
        e.dir = a.y < b.y ? 1 : -1;
        if (e.dir < 0)
            std::swap(a, b);
        e.x0 = a.x, e.y0 = a.y, e.cx = c.x, e.cy = c.y, e.x1 = b.x, e.y1 = b.y;
        e.curve = curve;
        scene.edges.push_back(e);
        grow(a), grow(b), grow(c);
    }
    void line(point a, point b)
    {
        if (usable(a) && usable(b))
            piece(a, a, b, false);
    }
    void curve(point a, point c, point b)
    {
        if (!usable(a) || !usable(b) || !usable(c))
            return;
        // Split where y turns, so each piece crosses a sub-row once.
        const double den = a.y - 2 * c.y + b.y;
        const double t = den != 0 ? (a.y - c.y) / den : -1;
        if (t > 0 && t < 1) {
            const point ac{a.x + (c.x - a.x) * t, a.y + (c.y - a.y) * t};
            const point cb{c.x + (b.x - c.x) * t, c.y + (b.y - c.y) * t};
            const point m{ac.x + (cb.x - ac.x) * t, ac.y + (cb.y - ac.y) * t};
            piece(a, {ac.x, m.y}, m, true);
            piece(m, {cb.x, m.y}, b, true);
        } else {
            piece(a, c, b, true);
        }
    }
    void end()
    {
        path.count = (uint32_t)scene.edges.size() - path.first;
        if (path.count > 0 && (path.colour >> 24) > 0)
            scene.paths.push_back(path);
        else
            scene.edges.resize(path.first);
    }
};

// A stroke of `half` pixels either side of the segment, as one quad whose
// edges all turn the same way, so overlapping quads join under nonzero.
void stroke_segment(path_builder &b, point p, point q, double half)
{
    const double dx = q.x - p.x, dy = q.y - p.y, len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 1e-9))
        return;
    const double nx = -dy / len * half, ny = dx / len * half;
    const point c[4] = {{p.x + nx, p.y + ny}, {q.x + nx, q.y + ny}, {q.x - nx, q.y - ny}, {p.x - nx, p.y - ny}};
    for (int i = 0; i < 4; i++)
        b.line(c[i], c[(i + 1) & 3]);
}

void stroke_edge(path_builder &b, point a, point c, point e, bool curve, double half)
{
    if (!curve) {
        stroke_segment(b, a, e, half);
        return;
    }
    const double dev = std::hypot(a.x - 2 * c.x + e.x, a.y - 2 * c.y + e.y) / 4;
    const int n = std::clamp((int)std::ceil(std::sqrt(dev / 0.1)), 1, 64);
    point prev = a;
    for (int i = 1; i <= n; i++) {
        const double t = (double)i / n, u = 1 - t;
        const point p{u * u * a.x + 2 * u * t * c.x + t * t * e.x, u * u * a.y + 2 * u * t * c.y + t * t * e.y};
        stroke_segment(b, prev, p, half);
        prev = p;
    }
}

// The x where a top-to-bottom piece crosses height y (y0 <= y < y1).
double crossing(const plat_swf_dev_edge &e, double y)
{
    if (!e.curve)
        return e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
    const double a = e.y0 - 2 * e.cy + e.y1, b = 2 * (e.cy - e.y0), c = e.y0 - y;
    double t;
    if (std::fabs(a) < 1e-12) {
        t = -c / b;
    } else {
        const double disc = std::max(0.0, b * b - 4 * a * c), root = std::sqrt(disc);
        // The root on the piece: with y monotonic there is one in [0, 1].
        const double q = -0.5 * (b + std::copysign(root, b));
        const double t1 = q / a, t2 = q != 0 ? c / q : t1;
        t = t1 >= -1e-9 && t1 <= 1 + 1e-9 ? t1 : t2;
    }
    t = std::clamp(t, 0.0, 1.0);
    const double u = 1 - t;
    return u * u * e.x0 + 2 * u * t * e.cx + t * t * e.x1;
}

struct hit {
    double x;
    int dir;
};

// Adds `weight` times the span [xa, xb) to the coverage of pixels.
void cover_span(float *cov, int32_t width, double xa, double xb, float weight)
{
    xa = std::clamp(xa, 0.0, (double)width);
    xb = std::clamp(xb, 0.0, (double)width);
    if (xb <= xa)
        return;
    const int32_t ia = (int32_t)xa, ib = std::min((int32_t)std::ceil(xb), width);
    for (int32_t i = ia; i < ib; i++) {
        const double part = std::min(xb, (double)i + 1) - std::max(xa, (double)i);
        cov[i] += (float)part * weight;
    }
}

void scan_row(const plat_swf_scene &scene, const plat_swf_path &path, int32_t y, int32_t width, float *cov,
              std::vector<hit> &hits)
{
    for (int s = 0; s < sub_rows; s++) {
        const double ys = y + (s + 0.5) / sub_rows;
        hits.clear();
        for (uint32_t i = path.first; i < path.first + path.count; i++) {
            const plat_swf_dev_edge &e = scene.edges[i];
            if (ys >= e.y0 && ys < e.y1)
                hits.push_back({crossing(e, ys), e.dir});
        }
        std::sort(hits.begin(), hits.end(), [](const hit &a, const hit &b) { return a.x < b.x; });
        int winding = 0;
        for (size_t k = 0; k + 1 < hits.size(); k++) {
            winding = path.nonzero ? winding + hits[k].dir : winding ^ 1;
            if (winding != 0)
                cover_span(cov, width, hits[k].x, hits[k + 1].x, 1.0f / sub_rows);
        }
    }
}

void blend_row(uint32_t *row, float *cov, int32_t from, int32_t to, uint32_t colour)
{
    const float alpha = (float)(colour >> 24) / 255.0f;
    const float src[3] = {(float)(colour >> 16 & 255), (float)(colour >> 8 & 255), (float)(colour & 255)};
    for (int32_t x = from; x < to; x++) {
        const float a = std::min(cov[x], 1.0f) * alpha;
        cov[x] = 0;
        if (a <= 0)
            continue;
        const uint32_t d = row[x];
        const float dst[3] = {(float)(d >> 16 & 255), (float)(d >> 8 & 255), (float)(d & 255)};
        uint32_t out = 0;
        for (int ch = 0; ch < 3; ch++)
            out = out << 8 | (uint32_t)(dst[ch] + (src[ch] - dst[ch]) * a + 0.5f);
        row[x] = out;
    }
}

}  // namespace

void plat_swf_build_scene(const plat_swf_movie &movie, int32_t frame, const plat_swf_matrix &view,
                          plat_swf_scene &scene)
{
    scene.edges.clear();
    scene.paths.clear();
    if (frame < 0 || frame >= (int32_t)movie.frames.size())
        return;
    path_builder b{scene};
    for (const plat_swf_placed &placed : movie.frames[(size_t)frame]) {
        const plat_swf_shape &shape = movie.shapes[(size_t)placed.shape];
        const plat_swf_matrix &m = placed.matrix;
        // The whole transform: the object's matrix, then the view's.
        const plat_swf_matrix t{view.a * m.a + view.c * m.b, view.b * m.a + view.d * m.b,
                                view.a * m.c + view.c * m.d, view.b * m.c + view.d * m.d,
                                view.a * m.tx + view.c * m.ty + view.tx, view.b * m.tx + view.d * m.ty + view.ty};
        for (uint32_t f = 1; f < shape.fills.size(); f++) {
            b.begin(transformed_colour(shape.fills[f], placed.cxform), false);
            for (const plat_swf_edge &e : shape.edges) {
                if (e.fill0 != f && e.fill1 != f)
                    continue;
                const point p0 = apply(t, e.x0, e.y0), p1 = apply(t, e.x1, e.y1);
                if (e.curve)
                    b.curve(p0, apply(t, e.cx, e.cy), p1);
                else
                    b.line(p0, p1);
            }
            b.end();
        }
        const double scale = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
        for (uint32_t l = 1; l < shape.lines.size(); l++) {
            const double half = std::max(shape.lines[l].width * scale, 1.0) / 2;
            b.begin(transformed_colour(shape.lines[l].rgba, placed.cxform), true);
            for (const plat_swf_edge &e : shape.edges)
                if (e.line == l)
                    stroke_edge(b, apply(t, e.x0, e.y0), apply(t, e.cx, e.cy), apply(t, e.x1, e.y1), e.curve, half);
            b.end();
        }
    }
}

void plat_swf_draw_scene(const plat_swf_scene &scene, uint32_t background, uint32_t *pixels, int32_t width,
                         int32_t height)
{
    const uint32_t bg = background & 0xFFFFFFu;
    // Rows cost what the paths crossing them cost: blocks taken as threads
    // come free, so neither a busy band nor a thread woken late holds the
    // others up.
    rows_for_dynamic(0, height, 4, [&](int64_t y) {
        // Each thread keeps its scratch: grown once, cleared as it is used.
        thread_local std::vector<float> cov;
        thread_local std::vector<hit> hits;
        if ((int64_t)cov.size() < width)
            cov.assign((size_t)width, 0.0f);
        uint32_t *row = pixels + y * width;
        std::fill(row, row + width, bg);
        for (const plat_swf_path &path : scene.paths) {
            if (path.ymax <= (double)y || path.ymin >= (double)(y + 1))
                continue;
            if (path.xmax <= 0 || path.xmin >= width)
                continue;
            scan_row(scene, path, (int32_t)y, width, cov.data(), hits);
            const int32_t from = std::max(0, (int32_t)path.xmin);
            const int32_t to = std::min(width, (int32_t)std::ceil(path.xmax) + 1);
            blend_row(row, cov.data(), from, to, path.colour);
        }
    });
}
