// A writer of the Flash movie subset our player reads: header (FWS or CWS),
// SetBackgroundColor, DefineShape 1..3 with solid fills, line styles,
// straight and curved edges, PlaceObject 1 and 2, RemoveObject 1 and 2,
// ShowFrame and End, and raw tags. Shared by the sample movie generator
// (tools/swfplay_gen.cpp), the player's tests and its fuzz seeds, which
// build broken movies from the same pieces.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using swf_bytes = std::vector<uint8_t>;

// Bit fields, most significant bit first, as the format packs them.
struct swf_bit_writer {
    swf_bytes out;
    int used = 8;      // bits used in the last byte

    void ub(uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; i--) {
            if (used == 8)
                out.push_back(0), used = 0;
            out.back() |= (uint8_t)((v >> i & 1) << (7 - used));
            used++;
        }
    }
    void sb(int32_t v, int n) { ub((uint32_t)v & (n >= 32 ? ~0u : (1u << n) - 1), n); }
    void align() { used = 8; }
    void u8(uint8_t v) { align(), out.push_back(v); }
    void u16(uint16_t v) { u8((uint8_t)v), u8((uint8_t)(v >> 8)); }
    void u32(uint32_t v) { u16((uint16_t)v), u16((uint16_t)(v >> 16)); }
    void rgb(uint32_t c) { u8((uint8_t)(c >> 16)), u8((uint8_t)(c >> 8)), u8((uint8_t)c); }
    void rgba(uint32_t argb) { rgb(argb), u8((uint8_t)(argb >> 24)); }
};

// Bits a signed field needs for every value given.
inline int swf_bits_for(std::initializer_list<int32_t> values)
{
    int n = 1;
    for (int32_t v : values) {
        const int64_t w = v < 0 ? -(int64_t)v - 1 : v;
        int b = 1;
        while ((w >> (b - 1)) != 0)
            b++;
        n = b > n ? b : n;
    }
    return n;
}

inline void swf_rect(swf_bit_writer &w, int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax)
{
    const int n = swf_bits_for({xmin, xmax, ymin, ymax});
    w.ub((uint32_t)n, 5);
    for (int32_t v : {xmin, xmax, ymin, ymax})
        w.sb(v, n);
    w.align();
}

// A matrix of scale (16.16, 65536 = 1), rotate/skew (16.16) and translate
// (twips).
struct swf_matrix {
    int32_t sx = 65536, sy = 65536, r0 = 0, r1 = 0, tx = 0, ty = 0;
};

inline void swf_put_matrix(swf_bit_writer &w, const swf_matrix &m)
{
    w.align();
    const bool scale = m.sx != 65536 || m.sy != 65536, rotate = m.r0 != 0 || m.r1 != 0;
    w.ub(scale, 1);
    if (scale) {
        const int n = swf_bits_for({m.sx, m.sy});
        w.ub((uint32_t)n, 5), w.sb(m.sx, n), w.sb(m.sy, n);
    }
    w.ub(rotate, 1);
    if (rotate) {
        const int n = swf_bits_for({m.r0, m.r1});
        w.ub((uint32_t)n, 5), w.sb(m.r0, n), w.sb(m.r1, n);
    }
    const int n = m.tx == 0 && m.ty == 0 ? 0 : swf_bits_for({m.tx, m.ty});
    w.ub((uint32_t)n, 5);
    if (n)
        w.sb(m.tx, n), w.sb(m.ty, n);
    w.align();
}

// One step of a shape's outline.
struct swf_step {
    enum kind_t { move, line, curve, style } kind;
    int32_t a = 0, b = 0, c = 0, d = 0;     // move: x, y; line: dx, dy; curve: cdx, cdy, adx, ady
    uint32_t fill0 = 0, fill1 = 0, line_style = 0;  // style: the three indices
};

struct swf_shape {
    uint16_t id = 1;
    int kind = 1;                            // DefineShape 1, 2 or 3
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    std::vector<uint32_t> fills;             // 0xAARRGGBB (alpha written by kind 3 only)
    std::vector<std::pair<uint16_t, uint32_t>> lines;   // width in twips, colour
    std::vector<swf_step> steps;

    void move_to(int32_t x, int32_t y) { steps.push_back({swf_step::move, x, y}); }
    void line_by(int32_t dx, int32_t dy) { steps.push_back({swf_step::line, dx, dy}); }
    void curve_by(int32_t cdx, int32_t cdy, int32_t adx, int32_t ady)
    {
        steps.push_back({swf_step::curve, cdx, cdy, adx, ady});
    }
    void use(uint32_t fill0, uint32_t fill1, uint32_t line_style)
    {
        swf_step s{swf_step::style};
        s.fill0 = fill0, s.fill1 = fill1, s.line_style = line_style;
        steps.push_back(s);
    }
};

// A closed circle of eight quadratic curves around (cx, cy), radius r
// (twips); each step is taken from rounded absolute points, so the outline
// closes exactly.
inline void swf_circle(swf_shape &s, int32_t cx, int32_t cy, int32_t r)
{
    const double pi = 3.14159265358979323846, reach = r / std::cos(pi / 8);
    auto at = [&](double angle, double radius, int32_t &x, int32_t &y) {
        x = cx + (int32_t)std::lround(radius * std::cos(angle));
        y = cy + (int32_t)std::lround(radius * std::sin(angle));
    };
    int32_t x, y;
    at(0, r, x, y);
    s.move_to(x, y);
    for (int k = 0; k < 8; k++) {
        int32_t qx, qy, ex, ey;
        at((k + 0.5) * pi / 4, reach, qx, qy);
        at((k + 1) * pi / 4, r, ex, ey);
        s.curve_by(qx - x, qy - y, ex - qx, ey - qy);
        x = ex, y = ey;
    }
}

inline void swf_tag(swf_bytes &out, uint16_t code, const swf_bytes &body, bool long_form = false)
{
    swf_bit_writer w;
    if (body.size() < 0x3F && !long_form) {
        w.u16((uint16_t)(code << 6 | body.size()));
    } else {
        w.u16((uint16_t)(code << 6 | 0x3F));
        w.u32((uint32_t)body.size());
    }
    out.insert(out.end(), w.out.begin(), w.out.end());
    out.insert(out.end(), body.begin(), body.end());
}

inline swf_bytes swf_shape_body(const swf_shape &s)
{
    swf_bit_writer w;
    w.u16(s.id);
    swf_rect(w, s.xmin, s.xmax, s.ymin, s.ymax);
    w.u8((uint8_t)s.fills.size());
    for (uint32_t c : s.fills) {
        w.u8(0);
        s.kind >= 3 ? w.rgba(c) : w.rgb(c);
    }
    w.u8((uint8_t)s.lines.size());
    for (const auto &[width, c] : s.lines) {
        w.u16(width);
        s.kind >= 3 ? w.rgba(c) : w.rgb(c);
    }
    const int fill_bits = swf_bits_for({(int32_t)s.fills.size()}), line_bits = swf_bits_for({(int32_t)s.lines.size()});
    w.ub((uint32_t)fill_bits, 4), w.ub((uint32_t)line_bits, 4);
    for (const swf_step &st : s.steps) {
        if (st.kind == swf_step::move) {
            const int n = swf_bits_for({st.a, st.b});
            w.ub(0, 1), w.ub(1, 5), w.ub((uint32_t)n, 5), w.sb(st.a, n), w.sb(st.b, n);
        } else if (st.kind == swf_step::style) {
            w.ub(0, 1), w.ub(2 | 4 | 8, 5);
            w.ub(st.fill0, fill_bits), w.ub(st.fill1, fill_bits), w.ub(st.line_style, line_bits);
        } else if (st.kind == swf_step::line) {
            const int n = std::max(swf_bits_for({st.a, st.b}), 2);
            w.ub(1, 1), w.ub(1, 1), w.ub((uint32_t)(n - 2), 4), w.ub(1, 1), w.sb(st.a, n), w.sb(st.b, n);
        } else {
            const int n = std::max(swf_bits_for({st.a, st.b, st.c, st.d}), 2);
            w.ub(1, 1), w.ub(0, 1), w.ub((uint32_t)(n - 2), 4);
            w.sb(st.a, n), w.sb(st.b, n), w.sb(st.c, n), w.sb(st.d, n);
        }
    }
    w.ub(0, 6);
    w.align();
    return w.out;
}

// A movie being written: tags appended in order, then `file` wraps them.
struct swf_movie_writer {
    int32_t width_twips = 0, height_twips = 0;
    uint16_t rate256 = 25 << 8;
    uint16_t frame_count = 0;
    swf_bytes tags;

    void background(uint32_t rgb)
    {
        swf_bit_writer w;
        w.rgb(rgb);
        swf_tag(tags, 9, w.out);
    }
    void shape(const swf_shape &s)
    {
        const uint16_t code = s.kind == 1 ? 2 : s.kind == 2 ? 22 : 32;
        swf_tag(tags, code, swf_shape_body(s), true);
    }
    void place(uint16_t id, uint16_t depth, const swf_matrix &m)
    {
        swf_bit_writer w;
        w.u16(id), w.u16(depth);
        swf_put_matrix(w, m);
        swf_tag(tags, 4, w.out);
    }
    // PlaceObject2: a new character at `depth`, or (id 0) a move of the one
    // there; with `alpha_mult` < 256 a colour transform scaling alpha.
    void place2(uint16_t id, uint16_t depth, const swf_matrix &m, int32_t alpha_mult = 256)
    {
        swf_bit_writer w;
        const bool cx = alpha_mult != 256;
        w.u8((uint8_t)((id ? 2 : 1) | 4 | (cx ? 8 : 0)));
        w.u16(depth);
        if (id)
            w.u16(id);
        swf_put_matrix(w, m);
        if (cx) {
            const int n = swf_bits_for({256, alpha_mult});
            w.ub(0, 1), w.ub(1, 1), w.ub((uint32_t)n, 4);
            for (int32_t v : {256, 256, 256, alpha_mult})
                w.sb(v, n);
            w.align();
        }
        swf_tag(tags, 26, w.out);
    }
    void remove(uint16_t id, uint16_t depth)
    {
        swf_bit_writer w;
        w.u16(id), w.u16(depth);
        swf_tag(tags, 5, w.out);
    }
    void remove2(uint16_t depth)
    {
        swf_bit_writer w;
        w.u16(depth);
        swf_tag(tags, 28, w.out);
    }
    void show_frame()
    {
        swf_tag(tags, 1, {});
        frame_count++;
    }
    void raw(uint16_t code, const swf_bytes &body) { swf_tag(tags, code, body); }

    // The whole file; `compressed` writes CWS with the body deflated.
    swf_bytes file(bool compressed, uint8_t version = 8) const
    {
        swf_bit_writer body;
        swf_rect(body, 0, width_twips, 0, height_twips);
        body.u16(rate256);
        body.u16(frame_count);
        body.out.insert(body.out.end(), tags.begin(), tags.end());
        swf_tag(body.out, 0, {});
        const uint32_t length = (uint32_t)(8 + body.out.size());
        swf_bytes out = {(uint8_t)(compressed ? 'C' : 'F'), 'W', 'S', version, (uint8_t)length,
                         (uint8_t)(length >> 8), (uint8_t)(length >> 16), (uint8_t)(length >> 24)};
        if (!compressed) {
            out.insert(out.end(), body.out.begin(), body.out.end());
            return out;
        }
        uLongf packed = compressBound((uLong)body.out.size());
        swf_bytes z(packed);
        compress2(z.data(), &packed, body.out.data(), (uLong)body.out.size(), 9);
        out.insert(out.end(), z.begin(), z.begin() + (long)packed);
        return out;
    }
};
