// TrueType text rendered with FreeType into 8-bit grey pictures.
#include "gfxlib/gfx_ttf.h"

#include "core/log.h"
#include "core/pack.h"
#include "core/text.h"
#include "gfxlib/gfx_picture.h"
#include "platform/plat_system.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The FreeType library, the face cache and the glyph slot of every face are
// one shared state: ttf_lock guards all of it, on whatever thread renders.
std::atomic<uint8_t> gfx_ttf_ready{0};

namespace {

struct ttf_font {
    std::string path;                   // "dat\" and the font's data name
    std::vector<uint8_t> bytes;         // the face reads from here while it lives
    FT_Face face = nullptr;
};

std::mutex ttf_lock;
FT_Library ttf_library = nullptr;
std::vector<std::unique_ptr<ttf_font>> ttf_fonts;

// The raster's grey levels, coverage quantised to five steps.
const uint8_t ttf_grey[5] = {0, 64, 128, 192, 255};

// A picture can hold at most this many bytes of text.
constexpr int64_t ttf_picture_max = int64_t(1) << 30;

uint8_t ttf_level(uint8_t coverage)
{
    return ttf_grey[(coverage * 4 + 127) / 255];
}

// The font file's bytes: the pack member, else the file under "dat\".
bool ttf_read_font(const char *name, std::vector<uint8_t> &bytes)
{
    if (pack_find(name)) {
        char *buffer = nullptr;
        int32_t n = pack_read_file(name, &buffer);
        if (n < 0)
            return false;
        bytes.assign(buffer, buffer + n);
        pack_buffer_free(buffer);
        return true;
    }
    if (!pack_name_is_safe(name))
        return false;
    std::ifstream in(plat_path("dat\\" + text_lower(name)), std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

ttf_font *ttf_find_font(const char *name)
{
    std::string path = "dat\\" + std::string(name);
    if (path.size() > 255)
        path.resize(255);
    for (auto &f : ttf_fonts)
        if (f->path == path)
            return f.get();
    if ((int)ttf_fonts.size() >= gfx_ttf_font_max || !ttf_library)
        return nullptr;
    auto font = std::make_unique<ttf_font>();
    font->path = path;
    if (!ttf_read_font(name, font->bytes) || font->bytes.empty())
        return nullptr;
    if (FT_New_Memory_Face(ttf_library, font->bytes.data(), (FT_Long)font->bytes.size(), 0, &font->face))
        return nullptr;
    ttf_fonts.push_back(std::move(font));
    return ttf_fonts.back().get();
}

// Walks the characters of a text: bytes, or 16-bit little-endian units whose
// both bytes lie within the length.
struct ttf_reader {
    const uint8_t *text;
    int32_t length;
    bool two_byte;
    int32_t pos = 0;

    bool next(uint32_t *code)
    {
        if (two_byte) {
            if (pos + 1 >= length)
                return false;
            *code = text[pos] | (uint32_t)text[pos + 1] << 8;
            pos += 2;
        } else {
            if (pos >= length)
                return false;
            *code = text[pos++];
        }
        return true;
    }
};

// One pass over the text: loads every glyph unhinted and reports each
// character's whole-pixel advance, or a newline.
struct ttf_pass {
    FT_Face face;
    bool has_map;
    float letter_spacing;
    FT_Pos last_advance = 0;

    // False when the glyph did not load (its advance is the one before).
    bool load(uint32_t code, int32_t *advance)
    {
        FT_UInt index = has_map ? FT_Get_Char_Index(face, code) : 0;
        bool ok = FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) == 0;
        if (ok)
            last_advance = face->glyph->metrics.horiAdvance;
        // Scaled in single precision, as the factor is given.
        float scaled = std::floor((float)last_advance * letter_spacing);
        *advance = (int32_t)(((int64_t)std::clamp(scaled, -1.0e12f, 1.0e12f) + 63) / 64);
        return ok;
    }
};

// Copies a rendered glyph into the raster at the pen, quantised to the grey
// levels and kept where glyphs overlap; rows and columns outside it are cut.
void ttf_blit(const FT_Bitmap &bm, int64_t left, int64_t top, uint8_t *pixels, int32_t w, int32_t h)
{
    for (unsigned r = 0; r < bm.rows; r++) {
        const int64_t y = top + r;
        if (y < 0 || y >= h)
            continue;
        const uint8_t *src = bm.buffer + (ptrdiff_t)r * bm.pitch;
        uint8_t *dst = pixels + y * w;
        for (unsigned c = 0; c < bm.width; c++) {
            const int64_t x = left + c;
            if (x < 0 || x >= w || !src[c])
                continue;
            dst[x] = std::max(dst[x], ttf_level(src[c]));
        }
    }
}

// Gives the picture room for a w x h text, reusing its pixels when asked
// and they hold exactly that many bytes (anything else would write past
// them or leave the byte count wrong). False when there is no room: the
// picture is then left without pixels, as a failed allocation leaves it.
bool ttf_picture(picture *pic, int64_t w, int64_t h, bool reuse)
{
    if (reuse && pic->pixels && pic->kind == gfx_kind_8bit && (int64_t)pic->width * pic->height == w * h) {
        pic->width = (int32_t)w;
        pic->height = (int32_t)h;
        return true;
    }
    if (w * h > ttf_picture_max) {
        gfx_picture_release(pic);
        alloc_mem_error = 1;
        engine_log("ALLOC_MEM ERROR [size:%d]", (int32_t)(w * h));
        return false;
    }
    gfx_picture_alloc8(pic, (int32_t)w, (int32_t)h);
    return pic->pixels != nullptr;
}

}    // namespace

void gfx_ttf_init()
{
    std::lock_guard<std::mutex> hold(ttf_lock);
    if (!ttf_library && FT_Init_FreeType(&ttf_library)) {
        engine_log("!! error freetype init !!");
        ttf_library = nullptr;
    }
    gfx_ttf_ready = 1;
}

void gfx_ttf_shutdown()
{
    std::lock_guard<std::mutex> hold(ttf_lock);
    for (auto &f : ttf_fonts)
        FT_Done_Face(f->face);
    ttf_fonts.clear();
    if (ttf_library)
        FT_Done_FreeType(ttf_library);
    ttf_library = nullptr;
    gfx_ttf_ready = 0;
}

void gfx_ttf_text(const char *text, uint8_t two_byte, int32_t length, const char *font, int32_t size,
                  float letter_spacing, float line_spacing, picture *pic, int32_t margin_x,
                  int32_t margin_y, uint8_t reuse)
{
    std::lock_guard<std::mutex> hold(ttf_lock);
    if (!gfx_ttf_ready) {
        engine_log("!! freetype uninitialised !!");
        return;
    }
    if (!font)
        font = "";
    ttf_font *f = ttf_find_font(font);
    if (!f) {
        engine_log("!! freetype: can't load %s font !!", font);
        return;
    }
    if (!pic)
        return;
    if (size < 1 || size > 4096) {
        engine_log("!! freetype: text size %d out of range !!", size);
        return;
    }
    if (!text)
        text = "";
    if (length < 0)
        length = (int32_t)std::min<size_t>(strlen(text), 0x7FFFFFFF);
    if (!std::isfinite(letter_spacing))
        letter_spacing = 1.0f;
    if (!std::isfinite(line_spacing))
        line_spacing = 1.0f;
    margin_x = std::clamp(margin_x, 0, 1 << 20);
    margin_y = std::clamp(margin_y, 0, 1 << 20);

    FT_Face face = f->face;
    FT_Set_Char_Size(face, (FT_F26Dot6)size * 64, (FT_F26Dot6)size * 64, 0, 0);
    bool has_map = face->num_charmaps > 0 && FT_Set_Charmap(face, face->charmaps[0]) == 0;
    const int64_t line_advance = (int64_t)std::clamp(std::floor((float)size * line_spacing), 0.0f, 1.0e6f);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(text);

    // Measuring pass.
    ttf_pass pass{face, has_map, letter_spacing};
    int64_t line_width = 0, widest = 0, height = 1;
    ttf_reader reader{bytes, length, two_byte != 0};
    for (uint32_t code; reader.next(&code);) {
        if (code == 10) {
            widest = std::max(widest, line_width);
            line_width = 0;
            height += line_advance;
            continue;
        }
        if (code == 13)
            continue;
        int32_t advance;
        pass.load(code, &advance);
        line_width += advance;
    }
    widest = std::max(widest, line_width);
    const int64_t w = ((widest + 2 * (int64_t)margin_x) & ~int64_t(3)) + 4;
    const int64_t h = height + 2 * (int64_t)size + 2 * (int64_t)margin_y;
    if (!ttf_picture(pic, w, h, reuse != 0)) {
        engine_log("!! freetype: no memory for allocing image (%d x %d)", (int32_t)w, (int32_t)h);
        return;
    }

    // Drawing pass. The raster starts margin_y rows down and is h rows high;
    // outline y = 0 is its bottom row. Glyph ink outside the picture is cut.
    pass = ttf_pass{face, has_map, letter_spacing};
    int64_t pen_x = margin_x, baseline = height + size + margin_y;
    reader = ttf_reader{bytes, length, two_byte != 0};
    for (uint32_t code; reader.next(&code);) {
        if (code == 10) {
            pen_x = margin_x;
            baseline -= line_advance;
            continue;
        }
        if (code == 13)
            continue;
        int32_t advance;
        if (pass.load(code, &advance) && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_GlyphSlot g = face->glyph;
            const int64_t top = margin_y + h - (baseline + g->bitmap_top);
            ttf_blit(g->bitmap, pen_x + g->bitmap_left, top, pic->pixels, pic->width, pic->height);
        }
        pen_x += advance;
    }
}
