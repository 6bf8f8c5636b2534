// morphotrack-fontgen: makes the glyph data of the seven built-in bitmap
// fonts and writes it as gfxlib/gfx_font_data.cpp.
//
//   morphotrack-fontgen --fonts DIR --out FILE
//
// DIR holds DejaVu Sans Mono and DejaVu Sans Mono Bold (Debian's
// fonts-dejavu-core: /usr/share/fonts/truetype/dejavu). The 6x6 fonts are
// drawn by hand (font_builder_small.h); the larger ones are the DejaVu
// outlines rendered hinted in monochrome into their cells, except the PC
// box-drawing, block and shade characters, which are drawn to the cell edges
// so that they join.
#include "font_builder_small.h"
#include "gfxlib/gfx_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Code page 437: codes 1..31 and 127..255 as Unicode.
static const uint16_t cp437_low[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
static const uint16_t cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

static uint32_t cp437_unicode(int code)
{
    if (code < 32)
        return cp437_low[code];
    if (code == 127)
        return 0x2302;
    if (code > 127)
        return cp437_high[code - 128];
    return (uint32_t)code;
}

// Box-drawing arms: up, down, left, right; 0 none, 1 single, 2 double.
struct box_char {
    uint32_t unicode;
    uint8_t up, down, left, right;
};
static const box_char box_chars[] = {
    {0x2500, 0, 0, 1, 1}, {0x2502, 1, 1, 0, 0}, {0x250C, 0, 1, 0, 1}, {0x2510, 0, 1, 1, 0},
    {0x2514, 1, 0, 0, 1}, {0x2518, 1, 0, 1, 0}, {0x251C, 1, 1, 0, 1}, {0x2524, 1, 1, 1, 0},
    {0x252C, 0, 1, 1, 1}, {0x2534, 1, 0, 1, 1}, {0x253C, 1, 1, 1, 1}, {0x2550, 0, 0, 2, 2},
    {0x2551, 2, 2, 0, 0}, {0x2552, 0, 1, 0, 2}, {0x2553, 0, 2, 0, 1}, {0x2554, 0, 2, 0, 2},
    {0x2555, 0, 1, 2, 0}, {0x2556, 0, 2, 1, 0}, {0x2557, 0, 2, 2, 0}, {0x2558, 1, 0, 0, 2},
    {0x2559, 2, 0, 0, 1}, {0x255A, 2, 0, 0, 2}, {0x255B, 1, 0, 2, 0}, {0x255C, 2, 0, 1, 0},
    {0x255D, 2, 0, 2, 0}, {0x255E, 1, 1, 0, 2}, {0x255F, 2, 2, 0, 1}, {0x2560, 2, 2, 0, 2},
    {0x2561, 1, 1, 2, 0}, {0x2562, 2, 2, 1, 0}, {0x2563, 2, 2, 2, 0}, {0x2564, 0, 1, 2, 2},
    {0x2565, 0, 2, 1, 1}, {0x2566, 0, 2, 2, 2}, {0x2567, 1, 0, 2, 2}, {0x2568, 2, 0, 1, 1},
    {0x2569, 2, 0, 2, 2}, {0x256A, 1, 1, 2, 2}, {0x256B, 2, 2, 1, 1}, {0x256C, 2, 2, 2, 2},
    {0, 0, 0, 0, 0},
};

// One glyph cell being drawn.
struct cell {
    int w, h;
    std::vector<uint8_t> ink;
    cell(int width, int height) : w(width), h(height), ink((size_t)(width * height), 0) {}
    void set(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            ink[(size_t)(y * w + x)] = 1;
    }
    void hline(int x0, int x1, int y)
    {
        for (int x = std::min(x0, x1); x <= std::max(x0, x1); x++)
            set(x, y);
    }
    void vline(int x, int y0, int y1)
    {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); y++)
            set(x, y);
    }
};

static bool draw_box(cell &c, uint32_t unicode)
{
    const int cx = (c.w - 1) / 2, cy = (c.h - 1) / 2;
    for (const box_char *b = box_chars; b->unicode; b++) {
        if (b->unicode != unicode)
            continue;
        // A double arm is two lines one pixel either side of the centre
        // line; both reach one past the centre so that corners close.
        auto arm_v = [&](int weight, int y_end) {
            if (weight == 1)
                c.vline(cx, cy, y_end);
            if (weight == 2) {
                c.vline(cx - 1, cy, y_end);
                c.vline(cx + 1, cy, y_end);
            }
        };
        auto arm_h = [&](int weight, int x_end) {
            if (weight == 1)
                c.hline(cx, x_end, cy);
            if (weight == 2) {
                c.hline(cx, x_end, cy - 1);
                c.hline(cx, x_end, cy + 1);
            }
        };
        arm_v(b->up, 0);
        arm_v(b->down, c.h - 1);
        arm_h(b->left, 0);
        arm_h(b->right, c.w - 1);
        return true;
    }
    int half_w = c.w / 2, half_h = c.h / 2;
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) {
            bool on;
            switch (unicode) {
            case 0x2588: on = true; break;
            case 0x2580: on = y < half_h; break;
            case 0x2584: on = y >= half_h; break;
            case 0x258C: on = x < half_w; break;
            case 0x2590: on = x >= half_w; break;
            case 0x2591: on = (y % 2 == 0) && ((x + y / 2) % 2 == 0); break;
            case 0x2592: on = (x + y) % 2 == 0; break;
            case 0x2593: on = !((y % 2 == 0) && ((x + y / 2) % 2 == 0)); break;
            case 0x25A0: on = y >= c.h / 4 && y < c.h - c.h / 4 && x >= 1 && x < c.w - 1; break;
            default: return false;
            }
            if (on)
                c.set(x, y);
        }
    return true;
}

struct ft_style {
    const char *file;
    int pixel_w, pixel_h;   // FreeType pixel sizes
    int baseline;           // cell row of the baseline
};

static FT_Library ft;
// Grey coverage from which a pixel is ink.
static const int ink_threshold = 112;

static bool draw_outline(cell &c, FT_Face face, const ft_style &s, uint32_t unicode)
{
    FT_UInt index = FT_Get_Char_Index(face, unicode);
    if (!index)
        return false;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT))
        return false;
    FT_GlyphSlot g = face->glyph;
    const FT_Bitmap &bm = g->bitmap;
    int advance = (int)((g->advance.x + 32) >> 6);
    int left = g->bitmap_left + (c.w - advance) / 2;
    int top = s.baseline - g->bitmap_top;
    // Ink below the cell moves up into empty rows above it, so that small
    // cells keep the descenders of g, j, p, q and y.
    int ink_top = -1, ink_bottom = -1;
    for (unsigned y = 0; y < bm.rows; y++)
        for (unsigned x = 0; x < bm.width; x++)
            if (bm.buffer[(ptrdiff_t)y * bm.pitch + x] >= ink_threshold) {
                if (ink_top < 0)
                    ink_top = (int)y;
                ink_bottom = (int)y;
            }
    if (ink_top >= 0 && top + ink_bottom >= c.h)
        top -= std::min(top + ink_bottom - (c.h - 1), std::max(0, top + ink_top));
    for (unsigned y = 0; y < bm.rows; y++)
        for (unsigned x = 0; x < bm.width; x++) {
            const uint8_t *row = bm.buffer + (ptrdiff_t)y * bm.pitch;
            if (row[x] >= ink_threshold)
                c.set(left + (int)x, top + (int)y);
        }
    return true;
}

static void small_glyph_draw(cell &c, const small_glyph &g, int x0, int y0)
{
    int x = 0, y = 0;
    for (const char *p = g.rows; *p; p++) {
        if (*p == ' ') {
            y++;
            x = 0;
            continue;
        }
        if (*p == '#')
            c.set(x0 + x, y0 + y);
        x++;
    }
}

static int small_glyph_width(const small_glyph &g)
{
    return (int)(strchr(g.rows, ' ') ? strchr(g.rows, ' ') - g.rows : strlen(g.rows));
}

static const small_glyph *small_find(int code)
{
    for (const small_glyph *g = small_glyphs; g->rows; g++)
        if (g->code == code)
            return g;
    return nullptr;
}

// Stores a cell as glyph g of the font.
static void font_store(gfx_font &f, int g, const cell &c)
{
    for (int y = 0; y < f.height; y++)
        for (int x = 0; x < c.w && x < 8 * f.row_bytes; x++)
            if (c.ink[(size_t)(y * c.w + x)])
                f.glyphs[(size_t)((g * f.height + y) * f.row_bytes + x / 8)] |= (uint8_t)(0x80 >> (x % 8));
}

// Widths of the proportional font for codes 32..127, spacing included.
static const uint8_t small_widths[96] = {
    4, 2, 4, 6, 6, 6, 6, 2, 3, 3, 6, 6, 3, 5, 2, 6, 5, 4, 5, 5, 4, 5, 5, 5, 5, 5, 2, 3, 4, 5, 4, 4,
    6, 5, 5, 5, 5, 5, 5, 5, 5, 4, 5, 5, 5, 6, 5, 5, 5, 5, 5, 5, 6, 5, 5, 6, 5, 6, 5, 3, 6, 3, 6, 7,
    4, 5, 5, 5, 5, 5, 4, 5, 5, 2, 4, 4, 2, 6, 5, 5, 5, 5, 5, 5, 4, 5, 5, 6, 5, 5, 5, 3, 2, 3, 5, 6,
};

static bool build_small(gfx_font &f, bool proportional)
{
    f.width = 6;
    f.height = 6;
    f.row_bytes = 1;
    f.proportional = proportional ? 1 : 0;
    f.first_char = proportional ? 0 : 32;
    f.last_char = 127;
    f.widths_offset = proportional ? 128 * 6 : 0;
    bool ok = true;
    for (int code = f.first_char; code <= f.last_char; code++) {
        const small_glyph *g = small_find(code);
        int width = 0;
        if (code >= 32)
            width = small_widths[code - 32];
        else if (code >= 1 && code <= 4)
            width = 6;
        else if (code == 7)
            width = 1;
        if (proportional)
            f.glyphs[f.widths_offset + code] = (uint8_t)width;
        if (!g)
            continue;
        if (code >= 32 && small_glyph_width(*g) + 1 != width && !(code == 32) && !(code == '_')) {
            fprintf(stderr, "glyph %d is %d wide, its advance %d\n", code, small_glyph_width(*g), width);
            ok = false;
        }
        // The fixed font's glyphs sit one pixel further right in their cell;
        // a cell of the byte's eight columns keeps the wide '_' whole.
        cell c(8, 6);
        small_glyph_draw(c, *g, proportional ? 0 : 1, 0);
        font_store(f, code - f.first_char, c);
    }
    return ok;
}

static bool build_outline(gfx_font &f, const std::string &dir, const ft_style &s, int w, int h,
                          int first, int last, bool small_digits)
{
    FT_Face face;
    std::string path = dir + "/" + s.file;
    if (FT_New_Face(ft, path.c_str(), 0, &face)) {
        fprintf(stderr, "cannot open %s\n", path.c_str());
        return false;
    }
    FT_Set_Pixel_Sizes(face, (FT_UInt)s.pixel_w, (FT_UInt)s.pixel_h);
    f.width = (uint8_t)w;
    f.height = (uint8_t)h;
    f.row_bytes = (uint8_t)((w + 7) / 8);
    f.proportional = 0;
    f.first_char = (uint8_t)first;
    f.last_char = (uint8_t)last;
    f.widths_offset = 0;
    for (int code = first; code <= last; code++) {
        cell c(w, h);
        uint32_t u = cp437_unicode(code);
        if (small_digits && code >= 1 && code <= 6) {
            // Small digits 1..6 sit low in the cell.
            small_glyph_draw(c, *small_find('0' + code), w - 5, h - 6);
        } else if (u && u != 0x20 && u != 0xA0 && !draw_box(c, u)) {
            if (!draw_outline(c, face, s, u))
                fprintf(stderr, "no glyph for code %d (U+%04X) in %s\n", code, u, s.file);
        }
        font_store(f, code - first, c);
    }
    FT_Done_Face(face);
    return true;
}

// The comment that names a glyph: the character itself where it is plain.
static void write_code_note(FILE *out, int code)
{
    if (code > 32 && code < 127 && code != '\\')
        fprintf(out, " // %c", code);
    else
        fprintf(out, " // %d", code);
}

static void write_font_body(FILE *out, const gfx_font &f)
{
    int count = f.last_char - f.first_char + 1;
    size_t glyph_bytes = (size_t)count * f.height * f.row_bytes;
    size_t used = f.proportional ? f.widths_offset + 128u : glyph_bytes;
    fprintf(out, "{%d, %d, %d, %d, %d, %d, %d, {\n", f.width, f.height, f.row_bytes,
            f.proportional, f.first_char, f.last_char, f.widths_offset);
    size_t per_line = (size_t)f.height * f.row_bytes;
    for (size_t i = 0; i < used; i += per_line) {
        fprintf(out, "        ");
        for (size_t k = i; k < i + per_line && k < used; k++)
            fprintf(out, "0x%02x,", f.glyphs[k]);
        if (i < glyph_bytes)
            write_code_note(out, f.first_char + (int)(i / per_line));
        else
            fprintf(out, " // widths");
        fprintf(out, "\n");
    }
    fprintf(out, "    }}");
}

static bool same_layout(const gfx_font &a, const gfx_font &b)
{
    return a.width == b.width && a.height == b.height && a.row_bytes == b.row_bytes &&
           a.proportional == b.proportional && a.first_char == b.first_char &&
           a.last_char == b.last_char && a.widths_offset == b.widths_offset;
}

// The fixed 6x6 font draws the proportional font's glyphs one column further
// right; when that holds for every glyph it is written as that shift.
static bool is_shifted_small(const gfx_font &fixed, const gfx_font &prop)
{
    if (fixed.height != prop.height || fixed.row_bytes != 1 || prop.row_bytes != 1 ||
        fixed.first_char < prop.first_char || fixed.last_char != prop.last_char)
        return false;
    size_t from = (size_t)(fixed.first_char - prop.first_char) * prop.height;
    size_t bytes = (size_t)(fixed.last_char - fixed.first_char + 1) * fixed.height;
    for (size_t i = 0; i < bytes; i++)
        if (fixed.glyphs[i] != prop.glyphs[from + i] >> 1 || (prop.glyphs[from + i] & 1))
            return false;
    return true;
}

// A font of the PC set's cell size is written as the PC set with the glyphs
// it draws otherwise: the box-drawing and shade characters, painted by the
// same code in both, then stand once in the file.
static void write_font_changes(FILE *out, const gfx_font &f, const gfx_font &base)
{
    fprintf(out, "font_changed(pc_set, {\n");
    for (int code = f.first_char; code <= f.last_char; code++) {
        const uint8_t *g = f.glyphs + (size_t)(code - f.first_char) * 8;
        if (!memcmp(g, base.glyphs + (size_t)(code - base.first_char) * 8, 8))
            continue;
        fprintf(out, "        {%d, {", code);
        for (int r = 0; r < 8; r++)
            fprintf(out, "0x%02x%s", g[r], r < 7 ? "," : "");
        fprintf(out, "}},");
        write_code_note(out, code);
        fprintf(out, "\n");
    }
    fprintf(out, "    })");
}

int main(int argc, char **argv)
{
    std::string dir, out_path;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--fonts"))
            dir = argv[i + 1];
        else if (!strcmp(argv[i], "--out"))
            out_path = argv[i + 1];
    }
    if (dir.empty() || out_path.empty()) {
        fprintf(stderr, "usage: morphotrack-fontgen --fonts DIR --out FILE\n");
        return 2;
    }
    if (FT_Init_FreeType(&ft)) {
        fprintf(stderr, "FreeType does not start\n");
        return 1;
    }
    static gfx_font fonts[gfx_font_count];
    const ft_style bold8{"DejaVuSansMono-Bold.ttf", 13, 9, 7};
    const ft_style bold16{"DejaVuSansMono-Bold.ttf", 26, 13, 12};
    const ft_style tall{"DejaVuSansMono.ttf", 13, 13, 12};
    const ft_style text_mode{"DejaVuSansMono.ttf", 13, 12, 11};
    const ft_style pc8{"DejaVuSansMono.ttf", 13, 9, 7};
    bool ok = build_small(fonts[0], true) && build_small(fonts[1], false) &&
              build_outline(fonts[2], dir, bold8, 8, 8, 0, 255, true) &&
              build_outline(fonts[3], dir, bold16, 16, 16, 32, 127, false) &&
              build_outline(fonts[4], dir, tall, 8, 16, 0, 255, false) &&
              build_outline(fonts[5], dir, text_mode, 8, 14, 0, 255, false) &&
              build_outline(fonts[6], dir, pc8, 8, 8, 0, 255, false);
    FT_Done_FreeType(ft);
    if (!ok)
        return 1;
    FILE *out = fopen(out_path.c_str(), "w");
    if (!out) {
        fprintf(stderr, "cannot write %s\n", out_path.c_str());
        return 1;
    }
    const char *notes[gfx_font_count] = {"6x6 proportional", "6x6", "8x8 block capitals",
                                         "16x16 bold", "8x16 tall", "8x14 text mode", "8x8 PC set"};
    const gfx_font &pc = fonts[gfx_font_cp437];
    fprintf(out, "// The glyphs of the seven built-in bitmap fonts. Made by morphotrack-fontgen\n"
                 "// (tools/font_builder.cpp) from its own 6x6 drawings and Debian's DejaVu\n"
                 "// Sans Mono; do not edit, run the tool again.\n"
                 "#include \"gfxlib/gfx_text.h\"\n\n"
                 "#include <initializer_list>\n\n"
                 "namespace {\n\n"
                 "// An 8-byte glyph that a font draws otherwise than the font it is made from.\n"
                 "struct glyph_change {\n"
                 "    uint8_t code;\n"
                 "    uint8_t rows[8];\n"
                 "};\n\n"
                 "constexpr gfx_font font_changed(gfx_font f, std::initializer_list<glyph_change> changes)\n"
                 "{\n"
                 "    for (const glyph_change &c : changes)\n"
                 "        for (int r = 0; r < 8; r++)\n"
                 "            f.glyphs[(c.code - f.first_char) * 8 + r] = c.rows[r];\n"
                 "    return f;\n"
                 "}\n\n"
                 "// %d: %s\n"
                 "constexpr gfx_font pc_set = ",
            (int)gfx_font_cp437, notes[gfx_font_cp437]);
    write_font_body(out, pc);
    const gfx_font &prop = fonts[gfx_font_small_prop], &fixed = fonts[gfx_font_small];
    bool shifted = is_shifted_small(fixed, prop);
    if (shifted) {
        fprintf(out, ";\n\n// %d: %s\nconstexpr gfx_font small_prop = ", (int)gfx_font_small_prop,
                notes[gfx_font_small_prop]);
        write_font_body(out, prop);
        fprintf(out, ";\n\n"
                     "// The fixed 6x6 font: the proportional glyphs from code %d on, one column\n"
                     "// further right in their cells.\n"
                     "constexpr gfx_font one_column_right(const gfx_font &prop)\n"
                     "{\n"
                     "    gfx_font f{%d, %d, %d, %d, %d, %d, %d, {}};\n"
                     "    int from = (f.first_char - prop.first_char) * f.height;\n"
                     "    for (int i = 0; i < (f.last_char - f.first_char + 1) * f.height; i++)\n"
                     "        f.glyphs[i] = (uint8_t)(prop.glyphs[from + i] >> 1);\n"
                     "    return f;\n"
                     "}",
                fixed.first_char, fixed.width, fixed.height, fixed.row_bytes, fixed.proportional,
                fixed.first_char, fixed.last_char, fixed.widths_offset);
    }
    fprintf(out, ";\n\n} // namespace\n\n"
                 "constinit const gfx_font gfx_fonts[gfx_font_count] = {\n");
    for (int i = 0; i < gfx_font_count; i++) {
        fprintf(out, "    // %d: %s\n    ", i, notes[i]);
        if (i == gfx_font_cp437)
            fprintf(out, "pc_set");
        else if (shifted && i == gfx_font_small_prop)
            fprintf(out, "small_prop");
        else if (shifted && i == gfx_font_small)
            fprintf(out, "one_column_right(small_prop)");
        else if (pc.height == 8 && same_layout(fonts[i], pc))
            write_font_changes(out, fonts[i], pc);
        else
            write_font_body(out, fonts[i]);
        fprintf(out, ",\n");
    }
    fprintf(out, "};\n");
    return fclose(out) == 0 ? 0 : 1;
}
