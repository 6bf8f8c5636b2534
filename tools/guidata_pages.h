// The operator pages' art for morphotrack-guidata: page tabs, the preview
// strip, status icons and separators, mouse markers, the pattern sheet,
// the three selector bars and the main page's icons. Each picture is
// 32-bit, rows top first (the caller stores them as TGA files).
//
// Bars hold each button's selected look with its dimmed look a fixed
// number of rows below, as the picture buttons cut them.
#pragma once

#include "gfxlib/gfx_hue.h"
#include "gfxlib/gfx_picture.h"
#include "gui/gui_small_font.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct guidata_art {
    std::string name;           // under morphotrack/gui/
    int width, height;
    std::vector<uint32_t> pixels;   // 0xAARRGGBB, top row first
};

namespace guidata_pages {

inline uint32_t rgb(int r, int g, int b)
{
    return 0xFF000000u | (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b;
}

inline uint32_t dim(uint32_t c)
{
    return 0xFF000000u | ((c >> 2) & 0x3F3F3F);
}

struct canvas {
    int w, h;
    std::vector<uint32_t> px;
    canvas(int width, int height, uint32_t fill = 0) : w(width), h(height), px((size_t)width * height, fill) {}
    void set(int x, int y, uint32_t c)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            px[(size_t)y * w + x] = c;
    }
    void rect(int x0, int y0, int x1, int y1, uint32_t c)
    {
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                set(x, y, c);
    }
    void frame(int x0, int y0, int x1, int y1, uint32_t c)
    {
        for (int x = x0; x <= x1; x++) {
            set(x, y0, c);
            set(x, y1, c);
        }
        for (int y = y0; y <= y1; y++) {
            set(x0, y, c);
            set(x1, y, c);
        }
    }
    // Small-font text with its top-left corner at (x, y).
    void text(int x, int y, const char *t, uint32_t c)
    {
        picture p{};
        gfx_picture_alloc8(&p, 6 * (int)std::string(t).size() + 8, 8);
        gui_font_print(gui_small_font(), &p, 255, 0, 0, t);
        for (int yy = 0; yy < p.height; yy++)
            for (int xx = 0; xx < p.width; xx++)
                if (p.pixels[(size_t)yy * p.width + xx])
                    set(x + xx, y + yy, c);
        gfx_picture_release(&p);
    }
    guidata_art art(const char *name) const { return {name, w, h, px}; }
};

struct button {
    int x0, x1;
    const char *label;
    uint32_t colour;
};

// A bar of labelled buttons: the selected looks in rows y .. y + h - 1,
// the dimmed looks `step` rows below.
inline void bar(canvas &c, int y, int h, int step, const std::vector<button> &buttons)
{
    for (const button &b : buttons)
        for (int look = 0; look < 2; look++) {
            uint32_t col = look ? dim(b.colour) : b.colour;
            int top = y + look * step;
            c.rect(b.x0, top, b.x1, top + h - 1, look ? rgb(12, 12, 16) : rgb(28, 28, 36));
            c.frame(b.x0, top, b.x1, top + h - 1, col);
            c.text(b.x0 + 3, top + (h - 5) / 2, b.label, col);
        }
}

inline guidata_art tabs()
{
    const uint32_t white = rgb(255, 255, 255);
    canvas c(519, 18);
    bar(c, 0, 9, 9,
        {{0, 51, "OUT", white}, {56, 108, "QUA", rgb(120, 200, 120)}, {113, 159, "MX1", rgb(192, 128, 0)},
         {164, 210, "MX2", rgb(160, 160, 160)}, {215, 279, "SR1", rgb(220, 40, 40)},
         {284, 348, "SR2", rgb(40, 170, 40)}, {353, 417, "SR3", rgb(60, 60, 230)}, {422, 475, "SR4", white},
         {480, 518, "TOL", rgb(255, 168, 0)}});
    return c.art("tabs.tga");
}

inline guidata_art preview_strip()
{
    canvas c(640, 8, rgb(10, 10, 14));
    for (int x = 0; x < 640; x++) {
        int v = 30 + 40 * x / 640;
        c.set(x, 3, rgb(v, v, v + 20));
        if (x % 160 == 0 || x == 639)
            c.rect(x, 1, x, 6, rgb(120, 120, 140));
        else if (x % 40 == 0)
            c.rect(x, 2, x, 5, rgb(70, 70, 90));
    }
    return c.art("preview_strip.tga");
}

inline guidata_art status()
{
    canvas c(152, 14);
    bar(c, 0, 7, 7,
        {{0, 31, "LVL", rgb(226, 208, 8)}, {35, 75, "TIME", rgb(101, 138, 0)}, {79, 109, "REC", rgb(8, 141, 226)},
         {113, 128, "LG", rgb(216, 122, 0)}, {132, 151, "MI", rgb(182, 23, 105)}});
    // The separator mark the status box draws between its icons.
    c.rect(32, 0, 34, 6, rgb(0, 0, 0));
    c.rect(33, 1, 33, 5, rgb(150, 150, 150));
    return c.art("status.tga");
}

inline guidata_art markers()
{
    static const uint32_t colours[8] = {rgb(255, 255, 255), rgb(255, 128, 0), rgb(255, 255, 0), rgb(220, 40, 40),
                                        rgb(40, 200, 40),   rgb(60, 90, 255), rgb(200, 200, 200), rgb(255, 168, 0)};
    canvas c(88, 11, 0xFF000000u);
    for (int t = 0; t < 8; t++)
        for (int y = 0; y < 11; y++)
            for (int x = 0; x < 11; x++) {
                int dx = x - 5, dy = y - 5, d2 = dx * dx + dy * dy;
                if ((d2 >= 12 && d2 <= 25) || (dx == 0 && std::abs(dy) <= 1) || (dy == 0 && std::abs(dx) <= 1))
                    c.set(11 * t + x, y, colours[t]);
            }
    return c.art("markers.tga");
}

inline guidata_art pattern()
{
    canvas c(512, 16, 0);
    for (int k = 0; k < 32; k++) {
        double hue = k * 0.61803398875;
        hue -= std::floor(hue);
        int r = (int)(90 + 80 * std::sin(6.2831853 * hue)), g = (int)(90 + 80 * std::sin(6.2831853 * (hue + 0.33))),
            b = (int)(90 + 80 * std::sin(6.2831853 * (hue + 0.66)));
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                if (((x + y) & 7) < 3)
                    c.set(16 * k + x, y, rgb(r, g, b));
    }
    return c.art("pattern.tga");
}

inline guidata_art slot_bar()
{
    canvas c(284, 16);
    bar(c, 0, 8, 8,
        {{0, 60, "SRC 1", rgb(220, 40, 40)}, {65, 125, "SRC 2", rgb(40, 170, 40)},
         {130, 190, "SRC 3", rgb(60, 60, 230)}, {195, 244, "SRC 4", rgb(200, 200, 200)},
         {255, 283, "TL", rgb(255, 168, 0)}});
    return c.art("slot_bar.tga");
}

inline guidata_art pfx_bar()
{
    canvas c(318, 16);
    bar(c, 0, 8, 8,
        {{0, 91, "PFX 1", rgb(255, 216, 216)}, {96, 187, "PFX 2", rgb(216, 255, 216)},
         {192, 283, "PFX 3", rgb(216, 216, 255)}, {288, 317, "P4", rgb(200, 200, 200)}});
    return c.art("pfx_bar.tga");
}

inline guidata_art sub_bar()
{
    static const uint32_t tints[4] = {rgb(255, 216, 216), rgb(216, 255, 216), rgb(216, 216, 255), rgb(200, 200, 200)};
    canvas c(284, 64);
    for (int k = 0; k < 4; k++)
        bar(c, 16 * k, 8, 8,
            {{0, 39, "SET1", tints[k]}, {44, 84, "SET2", tints[k]}, {88, 127, "SET3", tints[k]},
             {132, 171, "SET4", tints[k]}, {176, 235, "PIPE", tints[k]}, {240, 283, "COMB", tints[k]}});
    return c.art("sub_bar.tga");
}

// A framed icon with a short label.
inline guidata_art icon(const char *name, int w, int h, const char *label, uint32_t colour)
{
    canvas c(w, h, rgb(16, 16, 22));
    c.frame(0, 0, w - 1, h - 1, dim(colour));
    c.text(2, (h - 5) / 2, label, colour);
    return c.art(name);
}

inline guidata_art fps_graph()
{
    canvas c(80, 32, rgb(64, 64, 64));
    for (int x = 0; x < 80; x += 2)
        c.set(x, 31, rgb(140, 140, 160));
    return c.art("fps_graph.tga");
}

inline guidata_art exit_icon()
{
    canvas c(24, 17, rgb(20, 0, 0));
    for (int i = 4; i < 13; i++) {
        c.set(i + 3, i, rgb(255, 200, 60));
        c.set(19 - i + 1, i, rgb(255, 200, 60));
    }
    c.frame(0, 0, 23, 16, rgb(200, 220, 40));
    return c.art("exit.tga");
}

// The colour faders' strips of the master page: the hue table from value
// 255 at the top to 0 at the bottom, one row for every eight values, the
// side columns a shade darker so the strip reads as a bar.
inline guidata_art hue_strip(const char *name, int width)
{
    canvas c(width, 32);
    for (int y = 0; y < 32; y++) {
        const gfx_rgb &h = hue_palette[(size_t)((31 - y) * 8 + 4)];
        for (int x = 0; x < width; x++) {
            const bool edge = x == 0 || x == width - 1;
            c.set(x, y, edge ? rgb(h.r * 3 / 4, h.g * 3 / 4, h.b * 3 / 4) : rgb(h.r, h.g, h.b));
        }
    }
    return c.art(name);
}

// The combo page's name brackets: a left and a right bracket, 3 x 8 each,
// the plain look grey and thin, the selected look amber with long tips;
// the left halves at columns 0 and 6, the right halves 12 columns on.
inline guidata_art combo_brackets()
{
    canvas c(24, 8, rgb(0, 0, 0));
    for (int look = 0; look < 2; look++) {
        const uint32_t col = look ? rgb(255, 176, 32) : rgb(96, 96, 104);
        const int tip = look ? 2 : 1;
        const int left = 6 * look, right = 12 + 6 * look;
        c.rect(left, 0, left, 7, col);
        c.rect(left, 0, left + tip, 0, col);
        c.rect(left, 7, left + tip, 7, col);
        c.rect(right + 2, 0, right + 2, 7, col);
        c.rect(right + 2 - tip, 0, right + 2, 0, col);
        c.rect(right + 2 - tip, 7, right + 2, 7, col);
        if (look) {
            c.rect(left + 1, 3, left + 1, 4, col);
            c.rect(right + 1, 3, right + 1, 4, col);
        }
    }
    return c.art("combo_brackets.tga");
}

// The mark over a marked combo's icon: a corner flag at the top right and
// a frame of dots, on the transparent grey 0xFF808080.
inline guidata_art combo_mark()
{
    canvas c(64, 24, rgb(128, 128, 128));
    const uint32_t flag = rgb(255, 64, 160), edge = rgb(40, 0, 20);
    for (int y = 0; y < 10; y++)
        for (int x = 63 - 9 + y; x < 64; x++)
            c.set(x, y, x == 63 - 9 + y ? edge : flag);
    for (int x = 0; x < 64; x += 4) {
        c.set(x, 0, flag);
        c.set(x, 23, flag);
    }
    for (int y = 0; y < 24; y += 4) {
        c.set(0, y, flag);
        c.set(63, y, flag);
    }
    return c.art("combo_mark.tga");
}

inline std::vector<guidata_art> all()
{
    return {
        tabs(),
        preview_strip(),
        status(),
        markers(),
        pattern(),
        slot_bar(),
        pfx_bar(),
        sub_bar(),
        fps_graph(),
        icon("video_off.tga", 16, 16, "25", rgb(110, 110, 110)),
        icon("video_on.tga", 16, 16, "25", rgb(80, 255, 80)),
        icon("monoscope.tga", 32, 24, "TEST", rgb(200, 200, 255)),
        icon("record_off.tga", 16, 16, "R", rgb(110, 110, 110)),
        icon("record_on.tga", 16, 16, "R", rgb(255, 40, 40)),
        icon("snap.tga", 17, 16, "SN", rgb(180, 220, 255)),
        icon("store.tga", 17, 16, "ST", rgb(255, 220, 140)),
        icon("states.tga", 17, 16, "S", rgb(200, 255, 200)),
        icon("sources.tga", 21, 16, "SRC", rgb(255, 200, 255)),
        icon("about.tga", 17, 17, "?", rgb(255, 255, 255)),
        exit_icon(),
        hue_strip("colorize_strip.tga", 40),
        hue_strip("key_strip.tga", 16),
        combo_brackets(),
        combo_mark(),
    };
}

}  // namespace guidata_pages
