// morphotrack-guidata: writes the text GUI's data files of the sample
// production into a folder that the pack build takes in.
//
//   morphotrack-guidata --out DIR
//
//   DIR/morphotrack/gui/guidev7.fnt    the GUI font: 256 glyphs of 8 x 8
//   DIR/morphotrack/splash.tga         the loading box, 384 x 256, 32-bit
//   DIR/morphotrack/splash_mask.tga    its mask, 384 x 256, grey
//   DIR/fenwater.tga                   the setup screen's picture, 960 x 288
//   DIR/morphotrack/gui/*.tga          the operator pages' art (guidata_pages.h)
//
// The letters of the GUI font are the GUI's small 5 x 5 letters, made a
// row taller; the glyph codes the pages use for arrows, switches and frames
// are drawn below.
#include "gui/gui_small_font.h"
#include "guidata_pages.h"
#include "guidata_playlist.h"
#include "platform/plat_system.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using glyph_rows = std::array<uint8_t, 8>;

// The setup screen's picture fills the window above its row of switches.
constexpr int setup_picture_width = 960, setup_picture_height = 288;

// Glyph codes of the pages' mark-up: arrows, button caps, switch halves,
// separators and frame pieces. Rows top first, bit 7 the leftmost pixel.
struct special_glyph {
    int code;
    glyph_rows rows;
};
constexpr special_glyph specials[] = {
    {1, {0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00}},     // a code that did not close
    {14, {0x00, 0x3E, 0x22, 0x22, 0x22, 0x66, 0xEE, 0xC4}},    // note
    {16, {0x00, 0x40, 0x60, 0x70, 0x78, 0x70, 0x60, 0x40}},    // arrow right
    {17, {0x00, 0x04, 0x0C, 0x1C, 0x3C, 0x1C, 0x0C, 0x04}},    // arrow left
    {26, {0x00, 0x08, 0x0C, 0xFE, 0x0C, 0x08, 0x00, 0x00}},    // arrow
    {29, {0x00, 0x24, 0x66, 0xFF, 0x66, 0x24, 0x00, 0x00}},    // both ways
    {129, {0x00, 0x18, 0x18, 0x7E, 0x7E, 0x18, 0x18, 0x00}},   // plus
    {130, {0x00, 0x00, 0x00, 0x7E, 0x7E, 0x00, 0x00, 0x00}},   // minus
    {132, {0x00, 0x0F, 0x18, 0x10, 0x10, 0x18, 0x0F, 0x00}},   // round cap left
    {133, {0x00, 0x1F, 0x30, 0x20, 0x20, 0x30, 0x1F, 0x00}},   // button cap left
    {134, {0x00, 0xF8, 0x0C, 0x04, 0x04, 0x0C, 0xF8, 0x00}},   // button cap right
    {135, {0x00, 0x1F, 0x10, 0x10, 0x10, 0x10, 0x1F, 0x00}},   // square cap left
    {144, {0x00, 0x3C, 0x42, 0x5A, 0x5A, 0x42, 0x3C, 0x00}},   // ring
    {147, {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18}},   // frame side
    {148, {0x00, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00, 0x00}},   // dot
    {151, {0x00, 0x10, 0x38, 0x7C, 0xFE, 0x00, 0x00, 0x00}},   // arrow up
    {152, {0x00, 0x00, 0x3C, 0x3C, 0x3C, 0x3C, 0x00, 0x00}},   // square bullet
    {155, {0x00, 0x00, 0xFE, 0x7C, 0x38, 0x10, 0x00, 0x00}},   // arrow down
    {159, {0x00, 0x3C, 0x20, 0x38, 0x20, 0x20, 0x20, 0x00}},   // effects mark
    {160, {0x00, 0x3F, 0x7F, 0x7F, 0x7F, 0x7F, 0x3F, 0x00}},   // switch off, knob
    {161, {0x00, 0xFC, 0x02, 0x02, 0x02, 0x02, 0xFC, 0x00}},   // switch off, track
    {162, {0x00, 0x3F, 0x40, 0x40, 0x40, 0x40, 0x3F, 0x00}},   // switch on, track
    {163, {0x00, 0xFC, 0xFE, 0xFE, 0xFE, 0xFE, 0xFC, 0x00}},   // switch on, knob
    {165, {0x00, 0x00, 0x30, 0x18, 0x0C, 0x18, 0x30, 0x00}},   // chevron
    {166, {0x00, 0x00, 0x18, 0x18, 0x00, 0x18, 0x18, 0x00}},   // separator
    {169, {0x00, 0x07, 0x18, 0x21, 0x21, 0x20, 0x18, 0x07}},   // clock, left half
    {170, {0x00, 0xE0, 0x18, 0x04, 0xF4, 0x04, 0x18, 0xE0}},   // clock, right half
    {174, {0x00, 0x1B, 0x36, 0x6C, 0x36, 0x1B, 0x00, 0x00}},   // double left
    {175, {0x00, 0xF0, 0x08, 0x08, 0x08, 0x08, 0xF0, 0x00}},   // round cap right
    {181, {0x00, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x00}},   // thin bar
    {182, {0x00, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x3C, 0x00}},   // thick bar
    {196, {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00}},   // line
    {203, {0x00, 0x10, 0x30, 0x70, 0xF0, 0x70, 0x30, 0x10}},   // field edge, scrolled
    {207, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAA}},   // field fill
    {208, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},   // field edge
    {209, {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01}},   // field edge right
    {250, {0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x18, 0x00}},   // middle dot
};

// A small letter in the cell, one column in, standing on row 6. Capitals,
// digits and signs are made a row taller (their middle row twice); lower
// case keeps its five rows, so it stays smaller than the capitals.
glyph_rows from_small(const gfx_font &font, int code)
{
    glyph_rows g{};
    int index = code - font.first_char;
    if (index < 0 || code > font.last_char)
        return g;
    static const int tall[6] = {0, 1, 2, 2, 3, 4};
    static const int small[6] = {-1, 0, 1, 2, 3, 4};
    const int *source_row = code >= 'a' && code <= 'z' ? small : tall;
    for (int r = 0; r < 6; r++)
        if (source_row[r] >= 0)
            g[(size_t)r + 1] = (uint8_t)(font.glyphs[(size_t)index * font.height + (size_t)source_row[r]] >> 1);
    return g;
}

std::vector<uint8_t> font_file()
{
    const gfx_font &font = gui_small_font();
    std::vector<uint8_t> f(2048, 0);
    auto put = [&](int code, const glyph_rows &g) {
        std::copy(g.begin(), g.end(), f.begin() + code * 8);
    };
    for (int c = 32; c < 127; c++)
        put(c, from_small(font, c));
    // Glyphs 0 to 9 are the digits that "^O" prints: the same digits, bold.
    for (int d = 0; d < 10; d++) {
        glyph_rows g = from_small(font, '0' + d);
        for (uint8_t &row : g)
            row = (uint8_t)(row | row >> 1);
        put(d, g);
    }
    for (const special_glyph &s : specials)
        put(s.code, s.rows);
    return f;
}

// Uncompressed TGA, written with the top screen row first: the loading box
// lays its pictures out from the lowest line up, which undoes the reader's
// turn of the stored rows.
std::vector<uint8_t> tga(uint8_t type, uint8_t depth, const std::vector<uint8_t> &pixels, int width = 384,
                         int height = 256)
{
    std::vector<uint8_t> t(18, 0);
    t[2] = type;
    t[12] = (uint8_t)(width & 0xFF);
    t[13] = (uint8_t)(width >> 8);
    t[14] = (uint8_t)(height & 0xFF);
    t[15] = (uint8_t)(height >> 8);
    t[16] = depth;
    t.insert(t.end(), pixels.begin(), pixels.end());
    return t;
}

// Deep blue rings around a warm centre, and the program's name in large
// small-font letters across the middle.
std::vector<uint8_t> splash_pixels()
{
    picture title{};
    gfx_picture_alloc8(&title, 96, 8);
    gui_font_print(gui_small_font(), &title, 255, 1, 1, "MORPHOTRACK");
    int32_t title_w = 0, title_h = 0;
    gui_text_measure(&title_w, &title_h, "MORPHOTRACK");
    const int left = (384 - 4 * title_w) / 2;
    std::vector<uint8_t> px((size_t)384 * 256 * 4, 0);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 384; x++) {
            double dx = x - 192.0, dy = y - 110.0;
            double d = std::sqrt(dx * dx + dy * dy);
            double ring = 0.5 + 0.5 * std::cos(d / 6.0);
            double fall = std::exp(-d / 120.0);
            uint8_t *p = &px[((size_t)y * 384 + (size_t)x) * 4];
            p[0] = (uint8_t)std::lround(40 + 110 * ring * fall);     // blue
            p[1] = (uint8_t)std::lround(20 + 60 * ring * fall * fall);
            p[2] = (uint8_t)std::lround(10 + 150 * fall * fall);
            int tx = (x - left) / 4, ty = (y - 96) / 4;
            if (x >= left && y >= 96 && tx < title.width && ty < title.height &&
                title.pixels[(size_t)ty * (size_t)title.width + (size_t)tx])
                p[0] = p[1] = p[2] = 110;
            p[3] = 255;
        }
    gfx_picture_release(&title);
    return px;
}

// Prints a text in the small font into an 8-bit picture of its own size.
picture small_text(const char *text)
{
    int32_t w = 0, h = 0;
    gui_text_measure(&w, &h, "%s", text);
    picture p{};
    gfx_picture_alloc8(&p, w + 2, h + 2);
    gui_font_print(gui_small_font(), &p, 255, 1, 1, text);
    return p;
}

// The setup screen's picture: a night over still water, a moon and its
// trail, and the production's name. Stored bottom row first, as a TGA is
// read, since the setup panel blits it like any loaded picture.
std::vector<uint8_t> setup_pixels()
{
    const int w = setup_picture_width, h = setup_picture_height, horizon = 170;
    struct {
        picture text;
        int scale, x, y;
        uint8_t r, g, b;
    } titles[] = {
        {small_text("PALLUX"), 8, 48, 40, 235, 225, 200},
        {small_text("QUENDA  /  FENWATER 2025"), 2, 52, 112, 150, 190, 215},
    };
    std::vector<uint8_t> px((size_t)w * h * 4, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double r, g, b;
            if (y < horizon) {
                double t = (double)y / horizon;
                r = 8 + 20 * t;
                g = 12 + 40 * t;
                b = 40 + 70 * t;
                double mx = x - 740.0, my = y - 70.0, d = std::sqrt(mx * mx + my * my);
                double glow = d < 26 ? 1.0 : std::exp(-(d - 26) / 30.0) * 0.5;
                r += 210 * glow;
                g += 200 * glow;
                b += 160 * glow;
            } else {
                double t = (double)(y - horizon) / (h - horizon);
                double wave = 0.5 + 0.5 * std::sin(x / (9.0 + 20 * t) + y * 1.7) * std::cos(x / 57.0 - y / 3.0);
                r = 10 + 10 * (1 - t);
                g = 30 + 30 * (1 - t) + 14 * wave;
                b = 60 + 40 * (1 - t) + 30 * wave;
                double trail = std::exp(-std::abs(x - 740.0) / (18.0 + 60 * t)) * (wave > 0.55 ? 1.0 : 0.25);
                r += 170 * trail;
                g += 165 * trail;
                b += 140 * trail;
            }
            for (const auto &tt : titles) {
                int tx = (x - tt.x) / tt.scale, ty = (y - tt.y) / tt.scale;
                if (x >= tt.x && y >= tt.y && tx < tt.text.width && ty < tt.text.height &&
                    tt.text.pixels[(size_t)ty * (size_t)tt.text.width + (size_t)tx]) {
                    r = tt.r;
                    g = tt.g;
                    b = tt.b;
                }
            }
            uint8_t *p = &px[((size_t)(h - 1 - y) * w + (size_t)x) * 4];
            p[0] = (uint8_t)std::lround(std::min(255.0, b));
            p[1] = (uint8_t)std::lround(std::min(255.0, g));
            p[2] = (uint8_t)std::lround(std::min(255.0, r));
            p[3] = 255;
        }
    for (auto &tt : titles)
        gfx_picture_release(&tt.text);
    return px;
}

// Bright in the middle, falling off toward the edges.
std::vector<uint8_t> mask_pixels()
{
    std::vector<uint8_t> px((size_t)384 * 256);
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 384; x++) {
            double ex = std::abs(x - 191.5) / 192.0, ey = std::abs(y - 127.5) / 128.0;
            double v = 1.0 - std::max(ex, ey);
            px[(size_t)y * 384 + (size_t)x] = (uint8_t)std::lround(255 * std::min(1.0, v * 3.0));
        }
    return px;
}

bool write(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (plat_write_file_atomic(path, bytes.data(), bytes.size()))
        return true;
    fprintf(stderr, "morphotrack-guidata: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || std::string(argv[1]) != "--out") {
        fprintf(stderr, "usage: morphotrack-guidata --out DIR\n");
        return 2;
    }
    std::string dir = argv[2];
    bool ok = write(dir + "/morphotrack/gui/guidev7.fnt", font_file()) &&
              write(dir + "/morphotrack/splash.tga", tga(2, 32, splash_pixels())) &&
              write(dir + "/morphotrack/splash_mask.tga", tga(3, 8, mask_pixels())) &&
              write(dir + "/fenwater.tga",
                    tga(2, 32, setup_pixels(), setup_picture_width, setup_picture_height));
    std::vector<guidata_art> arts = guidata_pages::all();
    for (guidata_art &a : guidata_pages::playlist_art())
        arts.push_back(std::move(a));
    for (const guidata_art &a : arts) {
        // TGA rows are stored bottom first.
        std::vector<uint8_t> px;
        px.reserve(a.pixels.size() * 4);
        for (int y = a.height - 1; y >= 0; y--)
            for (int x = 0; x < a.width; x++) {
                uint32_t v = a.pixels[(size_t)y * a.width + x];
                px.insert(px.end(), {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)});
            }
        ok = ok && write(dir + "/morphotrack/gui/" + a.name, tga(2, 32, px, a.width, a.height));
    }
    return ok ? 0 : 1;
}
