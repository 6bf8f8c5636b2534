#include "gui/gui_small_font.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Threads: the fonts are built once, on first use, and read-only after.
picture gui_text_picture;

namespace {

// Advance widths of the proportional font for codes 32 to 127.
constexpr std::array<uint8_t, 96> advance_widths = {
    4, 2, 4, 6, 6, 6, 6, 2, 3, 3, 6, 6, 3, 5, 2, 6, 5, 4, 5, 5, 4, 5, 5, 5, 5, 5, 2, 3,
    4, 5, 4, 4, 6, 5, 5, 5, 5, 5, 5, 5, 5, 4, 5, 5, 5, 6, 5, 5, 5, 5, 5, 5, 6, 5, 5, 6,
    5, 6, 5, 3, 6, 3, 6, 7, 4, 5, 5, 5, 5, 5, 4, 5, 5, 2, 4, 4, 2, 6, 5, 5, 5, 5, 5, 5,
    4, 5, 5, 6, 5, 5, 5, 3, 2, 3, 5, 6};

// Our glyph shapes for codes 32 to 127: five rows each, '#' a set pixel.
constexpr const char *shapes[96][5] = {
    {"", "", "", "", ""},                                  // space
    {"#", "#", "#", "", "#"},                              // !
    {"#.#", "#.#", "", "", ""},                            // "
    {".#.#.", "#####", ".#.#.", "#####", ".#.#."},         // #
    {".####", "#.#..", ".###.", "..#.#", "####."},         // $
    {"##..#", "##.#.", "..#..", ".#.##", "#..##"},         // %
    {".##..", "#..#.", ".##.#", "#..#.", ".##.#"},         // &
    {"#", "#", "", "", ""},                                // '
    {".#", "#.", "#.", "#.", ".#"},                        // (
    {"#.", ".#", ".#", ".#", "#."},                        // )
    {"#.#.#", ".###.", "#####", ".###.", "#.#.#"},         // *
    {"..#..", "..#..", "#####", "..#..", "..#.."},         // +
    {"", "", "", ".#", "#."},                              // ,
    {"", "", "####", "", ""},                              // -
    {"", "", "", "", "#"},                                 // .
    {"....#", "...#.", "..#..", ".#...", "#...."},         // /
    {".##.", "#..#", "#..#", "#..#", ".##."},              // 0
    {".#.", "##.", ".#.", ".#.", "###"},                   // 1
    {"###.", "...#", ".##.", "#...", "####"},              // 2
    {"###.", "...#", ".##.", "...#", "###."},              // 3
    {"#.#", "#.#", "###", "..#", "..#"},                   // 4
    {"####", "#...", "###.", "...#", "###."},              // 5
    {".##.", "#...", "###.", "#..#", ".##."},              // 6
    {"####", "...#", "..#.", ".#..", ".#.."},              // 7
    {".##.", "#..#", ".##.", "#..#", ".##."},              // 8
    {".##.", "#..#", ".###", "...#", ".##."},              // 9
    {"", "#", "", "#", ""},                                // :
    {"", ".#", "", ".#", "#."},                            // ;
    {"..#", ".#.", "#..", ".#.", "..#"},                   // <
    {"", "####", "", "####", ""},                          // =
    {"#..", ".#.", "..#", ".#.", "#.."},                   // >
    {"##.", "..#", ".#.", "", ".#."},                      // ?
    {".###.", "#..##", "#.#.#", "#..##", ".##.."},         // @
    {".##.", "#..#", "####", "#..#", "#..#"},              // A
    {"###.", "#..#", "###.", "#..#", "###."},              // B
    {".###", "#...", "#...", "#...", ".###"},              // C
    {"###.", "#..#", "#..#", "#..#", "###."},              // D
    {"####", "#...", "###.", "#...", "####"},              // E
    {"####", "#...", "###.", "#...", "#..."},              // F
    {".###", "#...", "#.##", "#..#", ".###"},              // G
    {"#..#", "#..#", "####", "#..#", "#..#"},              // H
    {"###", ".#.", ".#.", ".#.", "###"},                   // I
    {"...#", "...#", "...#", "#..#", ".##."},              // J
    {"#..#", "#.#.", "##..", "#.#.", "#..#"},              // K
    {"#...", "#...", "#...", "#...", "####"},              // L
    {"#...#", "##.##", "#.#.#", "#...#", "#...#"},         // M
    {"#..#", "##.#", "#.##", "#..#", "#..#"},              // N
    {".##.", "#..#", "#..#", "#..#", ".##."},              // O
    {"###.", "#..#", "###.", "#...", "#..."},              // P
    {".##.", "#..#", "#..#", "#.#.", ".#.#"},              // Q
    {"###.", "#..#", "###.", "#.#.", "#..#"},              // R
    {".###", "#...", ".##.", "...#", "###."},              // S
    {"#####", "..#..", "..#..", "..#..", "..#.."},         // T
    {"#..#", "#..#", "#..#", "#..#", ".##."},              // U
    {"#..#", "#..#", "#..#", ".##.", ".##."},              // V
    {"#...#", "#...#", "#.#.#", "##.##", "#...#"},         // W
    {"#..#", "#..#", ".##.", "#..#", "#..#"},              // X
    {"#...#", ".#.#.", "..#..", "..#..", "..#.."},         // Y
    {"####", "..#.", ".#..", "#...", "####"},              // Z
    {"##", "#.", "#.", "#.", "##"},                        // [
    {"#....", ".#...", "..#..", "...#.", "....#"},         // backslash
    {"##", ".#", ".#", ".#", "##"},                        // ]
    {"..#..", ".#.#.", "#...#", "", ""},                   // ^
    {"", "", "", "", "######"},                            // _
    {"#..", ".#.", "", "", ""},                            // `
    {"", ".###", "#..#", "#..#", ".###"},                  // a
    {"#...", "###.", "#..#", "#..#", "###."},              // b
    {"", ".###", "#...", "#...", ".###"},                  // c
    {"...#", ".###", "#..#", "#..#", ".###"},              // d
    {"", ".##.", "####", "#...", ".###"},                  // e
    {".##", "#..", "##.", "#..", "#.."},                   // f
    {".###", "#..#", ".###", "...#", "###."},              // g
    {"#...", "###.", "#..#", "#..#", "#..#"},              // h
    {"#", "", "#", "#", "#"},                              // i
    {"..#", "", "..#", "..#", "##."},                      // j
    {"#..", "#.#", "##.", "#.#", "#.#"},                   // k
    {"#", "#", "#", "#", "#"},                             // l
    {"", "##.#.", "#.#.#", "#.#.#", "#.#.#"},              // m
    {"", "###.", "#..#", "#..#", "#..#"},                  // n
    {"", ".##.", "#..#", "#..#", ".##."},                  // o
    {"###.", "#..#", "###.", "#...", "#..."},              // p
    {".###", "#..#", ".###", "...#", "...#"},              // q
    {"", "#.##", "##..", "#...", "#..."},                  // r
    {"", ".###", "##..", "..##", "###."},                  // s
    {"#..", "###", "#..", "#..", ".##"},                   // t
    {"", "#..#", "#..#", "#..#", ".###"},                  // u
    {"", "#..#", "#..#", ".##.", ".##."},                  // v
    {"", "#...#", "#.#.#", "#.#.#", ".#.#."},              // w
    {"", "#..#", ".##.", ".##.", "#..#"},                  // x
    {"#..#", "#..#", ".###", "...#", "###."},              // y
    {"", "####", "..#.", ".#..", "####"},                  // z
    {".#", "#.", "##", "#.", ".#"},                        // {
    {"#", "#", "#", "#", "#"},                             // |
    {"#.", ".#", "##", ".#", "#."},                        // }
    {"", ".#.#", "#.#.", "", ""},                          // ~
    {"#####", "#####", "#####", "#####", "#####"},         // 127
};

uint8_t shape_row(const char *row, int shift)
{
    uint8_t bits = 0;
    for (int k = 0; row[k] && k + shift < 8; k++)
        if (row[k] == '#')
            bits |= (uint8_t)(0x80 >> (k + shift));
    return bits;
}

// Six rows per glyph: the five of the shape and an empty one.
gui_bitmap_font build_font(bool proportional)
{
    gui_bitmap_font f;
    f.advance = 6;
    f.line_height = 6;
    f.bytes_per_row = 1;
    f.proportional = proportional;
    f.first = proportional ? 0 : 32;
    f.count = proportional ? 128 : 96;
    f.rows.assign((size_t)f.count * 6, 0);
    if (proportional)
        f.widths.assign((size_t)f.count, 0);
    for (int c = 32; c < 128; c++) {
        int g = c - f.first;
        for (int r = 0; r < 5; r++)
            f.rows[(size_t)g * 6 + (size_t)r] = shape_row(shapes[c - 32][r], proportional ? 0 : 1);
        if (proportional)
            f.widths[(size_t)g] = advance_widths[(size_t)c - 32];
    }
    return f;
}

void draw_glyph(const gui_bitmap_font &font, picture *p, uint32_t colour, int32_t x, int32_t y,
                int g, int32_t width)
{
    if (!p || !p->pixels || x < 0 || y < 0 || x + width > p->width || y + font.line_height > p->height)
        return;
    for (int r = 0; r < font.line_height; r++) {
        const uint8_t *row = &font.rows[((size_t)g * font.line_height + (size_t)r) * font.bytes_per_row];
        for (int k = 0; k < width && k < 8 * font.bytes_per_row; k++) {
            if (!(row[k / 8] & (0x80 >> (k % 8))))
                continue;
            size_t at = (size_t)(y + r) * (size_t)p->width + (size_t)(x + k);
            if (p->kind == gfx_kind_8bit)
                p->pixels[at] = (uint8_t)colour;
            else if (p->kind == gfx_kind_32bit)
                memcpy(p->pixels + at * 4, &colour, 4);
        }
    }
}

int32_t glyph_advance(const gui_bitmap_font &font, int g)
{
    return font.proportional ? font.widths[(size_t)g] : font.advance;
}

void glyph(const gui_bitmap_font &font, picture *p, uint32_t colour, int32_t x, int32_t y, uint8_t code)
{
    int g = code - font.first;
    if (g >= 0 && g < font.count)
        draw_glyph(font, p, colour, x, y, g, glyph_advance(font, g));
}

}  // namespace

const gui_bitmap_font &gui_small_font()
{
    static const gui_bitmap_font font = build_font(true);
    return font;
}

const gui_bitmap_font &gui_small_mono_font()
{
    static const gui_bitmap_font font = build_font(false);
    return font;
}

void gui_font_print(const gui_bitmap_font &font, picture *p, uint32_t colour, int32_t x, int32_t y,
                    const char *text)
{
    int32_t cx = x;
    for (const char *s = text; s && *s; s++) {
        uint8_t c = (uint8_t)*s;
        if (c == '\n') {
            y += font.line_height;
            cx = x;
            continue;
        }
        int g = c - font.first;
        if (g < 0 || g >= font.count)
            continue;
        int32_t w = glyph_advance(font, g);
        draw_glyph(font, p, colour, cx, y, g, w);
        cx += w;
    }
}

static void font_vprint(const gui_bitmap_font &font, picture *p, uint32_t colour, int32_t x, int32_t y,
                        const char *format, va_list ap)
{
    char text[256];
    vsnprintf(text, sizeof text, format, ap);
    gui_font_print(font, p, colour, x, y, text);
}

void gui_picture_printf(picture *p, uint32_t colour, int32_t x, int32_t y, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    font_vprint(gui_small_font(), p, colour, x, y, format, ap);
    va_end(ap);
}

void gui_bitmap_printf(picture *p, uint32_t colour, int32_t x, int32_t y, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    font_vprint(gui_small_mono_font(), p, colour, x, y, format, ap);
    va_end(ap);
}

void gui_picture_glyph(picture *p, uint32_t colour, int32_t x, int32_t y, uint8_t code)
{
    glyph(gui_small_font(), p, colour, x, y, code);
}

void gui_bitmap_glyph(picture *p, uint32_t colour, int32_t x, int32_t y, uint8_t code)
{
    glyph(gui_small_mono_font(), p, colour, x, y, code);
}

void gui_text_measure(int32_t *width, int32_t *height, const char *format, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    const gui_bitmap_font &font = gui_small_font();
    int32_t widest = 0, line = 0, lines = 1;
    for (const char *s = text; *s; s++) {
        uint8_t c = (uint8_t)*s;
        if (c == '\n') {
            lines++;
            line = 0;
            continue;
        }
        int g = c - font.first;
        if (g >= 0 && g < font.count)
            line += glyph_advance(font, g);
        if (line > widest)
            widest = line;
    }
    *width = widest;
    *height = 6 * lines;
}

void gui_text_picture_print(const char *text)
{
    picture &p = gui_text_picture;
    if (!p.pixels)
        return;
    memset(p.pixels, 0, (size_t)gfx_picture_bytes(p));
    gui_font_print(gui_small_font(), &p, 255, 0, 1, text);
}

void gui_combo_name_picture(picture *name_picture, const char *name)
{
    int32_t width = 0, height = 0;
    gui_text_measure(&width, &height, "%s", name ? name : "");
    gfx_picture_release(name_picture);
    if (width <= 0)
        return;
    gfx_picture_alloc8(name_picture, width, 7);
    gui_font_print(gui_small_font(), name_picture, 255, 0, 0, name);
}
