// The sample production's Flash movies for the swfplay source, all our
// own: curved and straight shapes moving over a few hundred frames on
// different backgrounds. Made by tools/swfplay_gen.cpp into the data
// folder; the player's benchmark draws them too.
#pragma once

#include "tools/swf_writer.h"

#include <cmath>

namespace swfplay_sample {

inline constexpr double pi = 3.14159265358979323846;

inline swf_matrix moved(double x, double y, double scale = 1, double angle = 0)
{
    swf_matrix m;
    m.sx = m.sy = (int32_t)std::lround(65536 * scale * std::cos(angle));
    m.r0 = (int32_t)std::lround(65536 * scale * std::sin(angle));
    m.r1 = -m.r0;
    m.tx = (int32_t)std::lround(x);
    m.ty = (int32_t)std::lround(y);
    return m;
}

inline swf_shape square(uint16_t id, int kind, int32_t half, uint32_t colour, uint16_t line_width, uint32_t line_colour)
{
    swf_shape s;
    s.id = id, s.kind = kind;
    s.xmin = s.ymin = -half, s.xmax = s.ymax = half;
    s.fills = {colour};
    if (line_width)
        s.lines = {{line_width, line_colour}};
    s.move_to(-half, -half);
    s.use(0, 1, line_width ? 1 : 0);
    s.line_by(2 * half, 0), s.line_by(0, 2 * half), s.line_by(-2 * half, 0), s.line_by(0, -2 * half);
    return s;
}

inline swf_shape disc(uint16_t id, int kind, int32_t r, uint32_t colour)
{
    swf_shape s;
    s.id = id, s.kind = kind;
    s.xmin = s.ymin = -r, s.xmax = s.ymax = r;
    s.fills = {colour};
    s.use(0, 1, 0);
    swf_circle(s, 0, 0, r);
    return s;
}

// A four-petal flower of curves, outlined: each petal leaves the centre
// along one curve and comes back along another.
inline swf_shape petals(uint16_t id, int32_t r)
{
    swf_shape s;
    s.id = id, s.kind = 2;
    s.xmin = s.ymin = -r, s.xmax = s.ymax = r;
    s.fills = {0xF0C040};
    s.lines = {{60, 0x602000}};
    s.move_to(0, 0);
    s.use(0, 1, 1);
    auto polar = [](double angle, double radius) {
        return std::pair<int32_t, int32_t>{(int32_t)std::lround(radius * std::cos(angle)),
                                           (int32_t)std::lround(radius * std::sin(angle))};
    };
    for (int k = 0; k < 4; k++) {
        const double a = k * pi / 2;
        const auto [c1x, c1y] = polar(a - 0.45, r * 0.75);
        const auto [tx, ty] = polar(a, r);
        const auto [c2x, c2y] = polar(a + 0.45, r * 0.75);
        s.curve_by(c1x, c1y, tx - c1x, ty - c1y);
        s.curve_by(c2x - tx, c2y - ty, -c2x, -c2y);
    }
    return s;
}

// 320 x 240, 300 frames at 25 a second, uncompressed: a disc orbits a
// turning, pulsing outlined square.
inline swf_bytes orbit()
{
    swf_movie_writer m;
    m.width_twips = 320 * 20, m.height_twips = 240 * 20;
    m.background(0x101838);
    m.shape(disc(1, 1, 600, 0x40A0FF));
    m.shape(square(2, 1, 500, 0xFFFFFF, 40, 0xFF4040));
    for (int f = 0; f < 300; f++) {
        const double a = 2 * pi * f / 150;
        const swf_matrix dm = moved(3200 + 2200 * std::cos(a), 2400 + 1500 * std::sin(a));
        const swf_matrix sm = moved(3200, 2400, 1 + 0.4 * std::sin(a * 2), a);
        if (f == 0) {
            m.place(1, 1, dm);
            m.place2(2, 2, sm);
        } else {
            m.remove(1, 1);
            m.place(1, 1, dm);
            m.place2(0, 2, sm);
        }
        m.show_frame();
    }
    return m.file(false);
}

// 400 x 300, 240 frames at 30 a second, compressed: turning petals under
// a disc whose alpha pulses.
inline swf_bytes bloom()
{
    swf_movie_writer m;
    m.width_twips = 400 * 20, m.height_twips = 300 * 20;
    m.rate256 = 30 << 8;
    m.background(0x3A0A14);
    m.shape(petals(1, 2400));
    m.shape(disc(2, 2, 500, 0xFFFFFF));
    m.place2(1, 1, moved(4000, 3000));
    m.place2(2, 2, moved(4000, 3000));
    for (int f = 0; f < 240; f++) {
        const double t = 2 * pi * f / 240;
        m.place2(0, 1, moved(4000, 3000, 0.6 + 0.4 * std::sin(t * 2), t));
        m.place2(0, 2, moved(4000, 3000, 1), (int32_t)(160 + 96 * std::sin(t * 3)));
        m.show_frame();
    }
    return m.file(true);
}

// 480 x 270, 200 frames at 25 a second, compressed: three translucent
// squares sliding and turning; the second leaves at frame 150.
inline swf_bytes bars()
{
    swf_movie_writer m;
    m.width_twips = 480 * 20, m.height_twips = 270 * 20;
    m.background(0x0C2A12);
    const uint32_t colours[3] = {0xC0FF6040, 0xA040FF80, 0x906080FF};
    for (uint16_t i = 0; i < 3; i++) {
        swf_shape s = square((uint16_t)(i + 1), 3, 900, colours[i], 0, 0);
        m.shape(s);
    }
    for (int f = 0; f < 200; f++) {
        for (uint16_t i = 0; i < 3; i++) {
            const double x = std::fmod(f * (40.0 + 25 * i) + 3000 * i, 9600 + 1800) - 900;
            const swf_matrix mm = moved(x, 1200 + 1400 * i, 1, pi * f / 100 * (i + 1));
            if (f == 0)
                m.place2((uint16_t)(i + 1), (uint16_t)(i + 1), mm);
            else
                m.place2(0, (uint16_t)(i + 1), mm);
        }
        if (f == 150)
            m.remove2(2);
        m.show_frame();
    }
    return m.file(true);
}

}  // namespace swfplay_sample
