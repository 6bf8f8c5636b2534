// The geometric drawing (random primitives between pixels of similar
// colour) and the vector recorder that writes what it draws into ".vec"
// and ".vcv" files.
//
// Threads: the drawing runs on the caller's render thread and draws from
// that thread's own generator; the recorder's file and counters are shared
// by every thread that draws, so one lock covers each record and each
// frame mark.
#include "sources/picture/aviplay.h"

#include "core/core_state.h"
#include "core/crand.h"
#include "core/log.h"
#include "core/pack.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_tables.h"
#include "platform/plat_system.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

// ---- vector recorder ----

static std::mutex aviplay_vector_lock;
static int aviplay_vector_file = -1;
static int32_t aviplay_vector_frames = 0, aviplay_vector_triangles = 0;
static int32_t aviplay_vector_poly_points = 0, aviplay_vector_points = 0;
// The end point of the last kind 4 segment in pixels. No point inside the frame is -1, so the
// first segment drawn after a close starts a new run with its full header.
static int32_t aviplay_vector_last_x = -1, aviplay_vector_last_y = -1;

// The next free name of a base name: the base itself, else stem001.ext,
// stem002.ext and on, as the data readers see names.
static std::string aviplay_vector_name(const std::string &base)
{
    // Opening for reading serves only as the test whether a name is taken. The probe uses the bare
    // name, while the returned name carries the "dat\" prefix needed for writing.
    int fd = pack_open_file(base.c_str());
    if (fd < 0)
        return "dat\\" + base;
    pack_close_file(fd);
    const size_t dot = base.find_last_of('.');
    const std::string stem = base.substr(0, dot), ext = base.substr(dot + 1);
    // With aviplay.vec taken, the tries are aviplay001.vec, aviplay002.vec and on. The base must
    // contain a dot, as both names passed in do.
    for (int n = 1;; n++) {
        char name[64];
        snprintf(name, sizeof name, "%s%03d.%s", stem.c_str(), n, ext.c_str());
        fd = pack_open_file(name);
        if (fd < 0)
            return std::string("dat\\") + name;
        pack_close_file(fd);
    }
}

// The caller must hold aviplay_vector_lock, since the descriptor is shared. A failed write is only
// logged, so the file stays open and later records still go to it.
static void aviplay_vector_write(const uint8_t *bytes, size_t n)
{
    if (!plat_write_all(aviplay_vector_file, bytes, n))
        engine_log("error writing the vector file");
}

static uint8_t aviplay_vx(int32_t x)
{
    // A coordinate inside the frame scales to at most 254: with x_res 1920, x 1919 gives 1919 *
    // 255 / 1920 = 254. That leaves 0xFF free to mark a run header or a frame end. The divisor is
    // held at 1 or more against an unset resolution.
    return (uint8_t)((int64_t)x * 255 / std::max(x_res, 1));
}

static uint8_t aviplay_vy(int32_t y)
{
    return (uint8_t)((int64_t)y * 255 / std::max(y_res, 1));
}

void aviplay_vector_record(int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                           const uint8_t *rgb, int32_t alpha)
{
    if (kind != 1 && kind != 4)
        return;
    std::lock_guard<std::mutex> hold(aviplay_vector_lock);
    // The file is opened by the first record that needs it, and that record's kind picks the name.
    // After a failed open the descriptor is back at -1, so the next record tries again.
    if (aviplay_vector_file == -1) {
        const std::string name = aviplay_vector_name(kind == 1 ? "aviplay.vec" : "dolmet.vcv");
        aviplay_vector_file = plat_open_update(name.c_str());
        aviplay_vector_frames = 0;
        if (aviplay_vector_file < 0) {
            aviplay_vector_file = -1;
            return;
        }
    }
    // A triangle is always seven bytes: six scaled coordinates and the first colour byte. Alpha is
    // not stored.
    if (kind == 1) {
        const uint8_t rec[7] = {aviplay_vx(x1), aviplay_vy(y1), aviplay_vx(x2), aviplay_vy(y2),
                                aviplay_vx(x3), aviplay_vy(y3), rgb[0]};
        aviplay_vector_write(rec, sizeof rec);
        aviplay_vector_triangles++;
        return;
    }
    // A segment that starts where the previous one ended adds only its new end point. For example
    // (10,10)-(20,20) followed by (20,20)-(30,15) writes ten bytes and then two. The comparison
    // uses pixels, because different pixels can scale to the same byte.
    if (x1 == aviplay_vector_last_x && y1 == aviplay_vector_last_y) {
        const uint8_t rec[2] = {aviplay_vx(x2), aviplay_vy(y2)};
        aviplay_vector_write(rec, sizeof rec);
        aviplay_vector_poly_points++;
        aviplay_vector_points++;
    } else {
        // Two 0xFF bytes open a new run, which no scaled in-frame point can imitate. Colour and
        // alpha are written here once and hold for the points that follow.
        const uint8_t rec[10] = {0xFF, 0xFF, aviplay_vx(x1), aviplay_vy(y1), aviplay_vx(x2), aviplay_vy(y2),
                                 rgb[0], rgb[1], rgb[2], (uint8_t)alpha};
        aviplay_vector_write(rec, sizeof rec);
        aviplay_vector_poly_points = 0;
    }
    aviplay_vector_last_x = x2;
    aviplay_vector_last_y = y2;
}

void aviplay_vector_frame_mark()
{
    std::lock_guard<std::mutex> hold(aviplay_vector_lock);
    if (aviplay_vector_file < 0)
        return;
    static const uint8_t mark[7] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    aviplay_vector_write(mark, sizeof mark);
    aviplay_vector_frames++;
    engine_log("frame %d", aviplay_vector_frames);
    // The triangle count covers one frame, while the frame count runs on until another file is
    // opened.
    aviplay_vector_triangles = 0;
}

void aviplay_vector_points_reset()
{
    std::lock_guard<std::mutex> hold(aviplay_vector_lock);
    aviplay_vector_points = 0;
}

bool aviplay_vector_open()
{
    std::lock_guard<std::mutex> hold(aviplay_vector_lock);
    return aviplay_vector_file >= 0;
}

void aviplay_vector_close()
{
    std::lock_guard<std::mutex> hold(aviplay_vector_lock);
    if (aviplay_vector_file >= 0)
        plat_close(aviplay_vector_file);
    aviplay_vector_file = -1;
    // Without this reset, a new file whose first segment began at the old end point would start
    // with a bare two-byte point and no header.
    aviplay_vector_last_x = aviplay_vector_last_y = -1;
}

// ---- drawing ----

namespace {

struct geo_point {
    int32_t x, y;
};

// One call's settings, already held inside workable bounds.
struct geo_call {
    uint32_t *dst;
    int32_t slot;
    const uint32_t *src;
    // Angles are in degrees and distances in pixels; psd and pd are the first and last radius that
    // geo_search tries.
    int32_t shader, alfa, fill, psd, pd, angle_start, angle_rand, arc, similar, dist_inv, dist_fade, line_wid;
    aviplay_recorder recorder;
};

uint8_t geo_channel(uint32_t p, int shift)
{
    return (uint8_t)(p >> shift);
}

// Blue, green and red are compared one by one and the top byte is ignored. A difference equal to d
// still counts as similar; a negative d matches nothing.
bool geo_similar(uint32_t a, uint32_t b, int32_t d)
{
    for (int s = 0; s <= 16; s += 8)
        if (std::abs((int)geo_channel(a, s) - (int)geo_channel(b, s)) > d)
            return false;
    return true;
}

// The search outward from p for a pixel like the start colour: the point
// and its opacity, or false.
bool geo_search(const geo_call &g, geo_point p, uint32_t colour, geo_point &found, int32_t &opacity)
{
    const float base = (float)(g.angle_start * 6.283185306 / 360);
    // Rings are tried from the nearest outward, so the closest similar pixel wins. Each ring takes
    // one random number for its own start angle, which means the settings also decide how far the
    // generator advances.
    for (int32_t r = g.psd; r <= g.pd; r++) {
        float a = (float)(crand() % g.angle_rand * 6.283185306 / 360 + base);
        // The sweep covers arc degrees: an arc of 90 gives 1.57 radians, about 50 samples at the
        // step below. An arc of 0 takes no sample and finds nothing.
        const float end = (float)(a + 2 * g.arc * 3.141592653 / 360);
        while (a < end) {
            const int32_t x = (int32_t)std::trunc(p.x + r * std::sin((double)a));
            const int32_t y = (int32_t)std::trunc(p.y + r * std::cos((double)a));
            // Leaving the frame gives up the rest of this ring, not just the sample; the next
            // radius starts with a fresh angle. The test must come before the read of src.
            if (x < 0 || y < 0 || x >= x_res || y >= y_res)
                break;
            if (geo_similar(g.src[(size_t)y * x_res + x], colour, g.similar)) {
                // With psd 10 and pd 19, t runs from 0.2 at radius 10 to 1.1 at radius 19, so 1 -
                // t can fall below zero. At alfa 255 and dist_fade 255 the opacity is about 204 at
                // the near end and -25 at the far end, which the clamp turns into 0. With dist_inv
                // the far pixels are the more opaque ones.
                const float t = (float)((r + 1) + (1 - g.psd)) / (float)(g.pd - g.psd + 1);
                const float f = g.dist_inv ? t : 1 - t;
                const int32_t o = (int32_t)((float)((255 - g.dist_fade) * g.alfa / 255) + g.dist_fade * f);
                found = {x, y};
                opacity = std::clamp(o, 0, 255);
                return true;
            }
            a = (float)(a + 0.031415926);
        }
    }
    return false;
}

void geo_line(const geo_call &g, geo_point a, geo_point b, const uint8_t *rgb, int32_t opacity)
{
    if (g.line_wid == 1)
        gfx_line_aa(g.dst, a.x, a.y, b.x, b.y, rgb, (uint8_t)opacity, 0);
    else
        gfx_line_wide(g.dst, a.x, a.y, b.x, b.y, (float)g.line_wid, rgb, (uint8_t)opacity);
}

void geo_rect_filled(const geo_call &g, geo_point a, geo_point b, const uint8_t *rgb, int32_t opacity)
{
    if (!coltab)
        return;
    // The corners may come in any order. Sorting and clipping them here keeps the loops below
    // inside the frame.
    const int32_t x0 = std::max(std::min(a.x, b.x), 0), x1 = std::min(std::max(a.x, b.x), x_res - 1);
    const int32_t y0 = std::max(std::min(a.y, b.y), 0), y1 = std::min(std::max(a.y, b.y), y_res - 1);
    // The opacity is halved to 0..127 and the two table rows add up to 127: opacity 200 takes row
    // 100 for the colour and row 27 for what is already there.
    const int k = opacity >> 1;
    const uint8_t *keep = coltab + (size_t)(127 - k) * 256, *add = coltab + (size_t)k * 256;
    const uint32_t cb = add[rgb[2]], cg = add[rgb[1]], cr = add[rgb[0]];
    for (int32_t y = y0; y <= y1; y++) {
        uint32_t *row = g.dst + (size_t)y * x_res;
        for (int32_t x = x0; x <= x1; x++) {
            const uint32_t p = row[x];
            // Each sum is cut to eight bits so that no carry reaches the next channel, and the top
            // byte of the pixel is kept.
            row[x] = (p & 0xFF000000u) | (uint32_t)(uint8_t)(keep[(p >> 16) & 255] + cr) << 16 |
                     (uint32_t)(uint8_t)(keep[(p >> 8) & 255] + cg) << 8 | (uint8_t)(keep[p & 255] + cb);
        }
    }
}

void geo_circle_filled(const geo_call &g, geo_point c, int32_t radius, const uint8_t *rgb, int32_t opacity)
{
    // The rows drawn by this circle; the table is the call's own, so
    // channels drawing at once never share it.
    std::vector<uint8_t> drawn((size_t)y_res, 0);
    // The octants meet and repeat rows, and blending a row twice would make it denser than the
    // others, so only the first visit draws. The range test also guards the table index.
    auto span = [&](int32_t row, int32_t xa, int32_t xb) {
        if (row < 0 || row >= y_res || drawn[(size_t)row])
            return;
        drawn[(size_t)row] = 1;
        gfx_line_aa(g.dst, xa, row, xb, row, rgb, (uint8_t)opacity, 0);
    };
    // An integer midpoint circle: d decides when y steps inward, and xt and yt are its running
    // increments. Radius 5 visits (x, y) = (0,5), (1,5), (2,5), (3,4) and stops once x passes y;
    // each pair gives four rows by symmetry.
    int32_t x = 0, y = radius, d = 1 - radius, xt = 3, yt = 2 - 2 * radius;
    while (x <= y) {
        span(c.y + y, c.x - x, c.x + x);
        span(c.y - y, c.x - x, c.x + x);
        span(c.y + x, c.x - y, c.x + y);
        span(c.y - x, c.x - y, c.x + y);
        if (d >= 0) {
            d += yt;
            yt += 2;
            y -= 1;
        }
        x += 1;
        d += xt;
        xt += 2;
    }
}

void geo_step(const geo_call &g, int32_t walk_steps, int32_t col_min)
{
    geo_point start{};
    uint32_t colour = 0;
    bool taken = false;
    // Up to 31 random pixels are tried for one with at least one channel at col_min or above. The
    // 32nd pass draws its numbers but never accepts, so a dark frame ends the step with nothing
    // drawn.
    for (int c = 0; c < 32 && !taken; c++) {
        const int32_t x = crand() % x_res;
        const int32_t y = crand() % y_res;
        const uint32_t p = g.src[(size_t)y * x_res + x];
        if (c < 31 && (geo_channel(p, 16) >= col_min || geo_channel(p, 8) >= col_min || geo_channel(p, 0) >= col_min)) {
            start = {x, y};
            colour = p;
            taken = true;
        }
    }
    // A pd of -1, the lowest value the caller lets through, is below every psd and so draws
    // nothing.
    if (!taken || g.pd < g.psd)
        return;
    const uint8_t rgb[3] = {geo_channel(colour, 16), geo_channel(colour, 8), geo_channel(colour, 0)};
    geo_point q{}, q2{};
    int32_t o = 0, o2 = 0;
    switch (g.shader) {
    case 4: {
        geo_point p = start;
        // Each point found is the start of the next search, but the comparison stays with the
        // first colour, so the walk cannot drift in colour. Consecutive segments share an end
        // point, which lets the recorder store them as one run.
        for (int32_t i = 0; i < walk_steps && geo_search(g, p, colour, q, o); i++) {
            geo_line(g, p, q, rgb, o);
            if (g.recorder)
                g.recorder(4, p.x, p.y, q.x, q.y, 0, 0, rgb, 255);
            p = q;
        }
        break;
    }
    case 0:
        if (geo_search(g, start, colour, q, o))
            geo_line(g, start, q, rgb, o);
        break;
    case 1:
        // Both searches start from the same pixel and differ through their random angles. The
        // outline uses the opacity of the second for all three sides; the filled form passes no
        // opacity and is the only one recorded.
        if (!geo_search(g, start, colour, q, o) || !geo_search(g, start, colour, q2, o2))
            break;
        if (!g.fill) {
            geo_line(g, start, q2, rgb, o2);
            geo_line(g, q2, q, rgb, o2);
            geo_line(g, q, start, rgb, o2);
        } else {
            gfx_vertex v[3]{};
            const geo_point pts[3] = {start, q2, q};
            gfx_triangle tri{};
            for (int i = 0; i < 3; i++) {
                v[i].sx = pts[i].x;
                v[i].sy = pts[i].y;
                tri.v[i] = &v[i];
            }
            gfx_fill_triangle(g.dst, g.slot, &tri, rgb);
            if (g.recorder)
                g.recorder(1, start.x, start.y, q2.x, q2.y, q.x, q.y, rgb, 255);
        }
        break;
    case 2:
        if (!geo_search(g, start, colour, q, o))
            break;
        if (g.fill)
            geo_rect_filled(g, start, q, rgb, o);
        else {
            const geo_point c1{q.x, start.y}, c2{start.x, q.y};
            gfx_line_aa(g.dst, start.x, start.y, c1.x, c1.y, rgb, (uint8_t)o, 0);
            gfx_line_aa(g.dst, c1.x, c1.y, q.x, q.y, rgb, (uint8_t)o, 0);
            gfx_line_aa(g.dst, q.x, q.y, c2.x, c2.y, rgb, (uint8_t)o, 0);
            gfx_line_aa(g.dst, c2.x, c2.y, start.x, start.y, rgb, (uint8_t)o, 0);
        }
        break;
    case 3: {
        if (!geo_search(g, start, colour, q, o))
            break;
        const geo_point c{(start.x + q.x) / 2, (start.y + q.y) / 2};
        // The radius is the whole distance between the two points, not half, so the circle reaches
        // beyond both. From (10,10) to (13,14) the centre is (11,12) and the radius is the root of
        // 41, cut to 6.
        const double dx = q.x - start.x + 1, dy = q.y - start.y + 1;
        const int32_t radius = (int32_t)std::sqrt(dx * dx + dy * dy);
        if (g.fill)
            geo_circle_filled(g, c, radius, rgb, o);
        else
            gfx_ring(g.dst, c.x, c.y, radius, rgb, (uint8_t)o);
        break;
    }
    default:
        break;
    }
}

} // namespace

void aviplay_draw_geometric(uint32_t *dst, int32_t slot, const uint32_t *src, int32_t steps, int32_t walk_steps,
                            int32_t shader, int32_t alfa, int32_t fill, int32_t pixel_start_dist,
                            int32_t pixel_dist, int32_t angle_start, int32_t angle_start_rand, int32_t arc_length,
                            int32_t pixel_similiar, int32_t dist_inv, int32_t dist_fade, int32_t col_min,
                            int32_t line_wid, int32_t seed, int32_t seed_mode, aviplay_recorder recorder)
{
    if (!dst || !src || x_res < 1 || y_res < 1)
        return;
    // Mode 1 seeds once for the whole call. Mode 2 seeds before every step, so a step's random
    // numbers do not depend on how many the earlier steps used. Any other mode carries on from the
    // thread's current state.
    if (seed_mode == 1)
        csrand((uint32_t)seed);
    // Every bound keeps a call finite: no distance beyond the frame's
    // reach, a spread of at least one degree (it divides), one turn of
    // angle at most (a float angle of thousands of turns no longer moves by
    // its small step) and a walk of at least one segment.
    const int32_t reach = x_res + y_res;
    // The start angle is brought into 0..359, also from below zero: -90 becomes 270.
    geo_call g{dst, slot, src, shader, std::clamp(alfa, 0, 255), fill, std::clamp(pixel_start_dist, 0, reach),
               std::clamp(pixel_dist, -1, reach), (int32_t)(((int64_t)angle_start % 360 + 360) % 360),
               std::clamp(angle_start_rand, 1, 360), std::clamp(arc_length, 0, 360), pixel_similiar,
               dist_inv, std::clamp(dist_fade, 0, 255), std::clamp(line_wid, 1, 256), recorder};
    const int32_t walks = std::clamp(walk_steps, 1, 4096);
    steps = std::min(steps, 1 << 20);
    for (int32_t i = 0; i < steps; i++) {
        if (seed_mode == 2)
            csrand((uint32_t)seed * (uint32_t)i);
        geo_step(g, walks, col_min);
    }
}
