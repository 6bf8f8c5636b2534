// poemviz's paint of a 300-word text at 1920 x 1080 with lines and circles
// against cairo drawing the same words, lines and circle outlines into a
// 1920 x 1080 ARGB32 image surface in the same run: cairo_show_text through
// cairo-ft with DejaVu Sans at the same pixel sizes, CAIRO_OPERATOR_ADD,
// and cairo_line_to / cairo_arc strokes of width 1. One thread each side;
// seven repeats, min and median; the ratio is ours / cairo's (at or below
// 1: ours is as fast or faster).
//
// What differs: ours adds word pictures rendered once at load and scaled by
// a 2 x 2 box per frame; cairo lays out and rasterises the glyphs of every
// word from its glyph cache each frame. Both clear the frame first.
//
//   poemviz_ref_bench [path to DejaVuSans.ttf]
#include "core/core_state.h"
#include "core/crand.h"
#include "gfxlib/gfx_ttf.h"
#include "sources/generative/poemviz.h"
#include "bench_repeats.h"

#include <omp.h>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int W = 1920, H = 1080, word_count = 300, repeats = 7;

const char *const vocabulary[] = {"water", "reed", "lantern", "fen", "heron", "grey", "slow", "dyke",
                                  "mud", "wind", "boat", "light", "east", "cold", "gate", "rain"};

}  // namespace

int main(int argc, char **argv)
{
    const std::string font_path = argc > 1 ? argv[1] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The engine reads fonts from the data folder: a scratch run folder
    // holds the font as "dat/fonts/default.ttf".
    const auto run = std::filesystem::temp_directory_path() / "poemviz_ref_bench";
    std::filesystem::create_directories(run / "dat" / "fonts");
    std::filesystem::copy_file(font_path, run / "dat" / "fonts" / "default.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::current_path(run);

    // One thread each side: cairo draws on the calling thread alone.
    omp_set_num_threads(1);
    x_res = W;
    y_res = H;
    gfx_ttf_init();
    constexpr int32_t size = 24;
    poemviz_clear_texts();
    poemviz_text_count = 1;
    poemviz_text &text = poemviz_texts[0];
    std::snprintf(text.font, sizeof text.font, "fonts\\default.ttf");
    text.font_size = size;
    text.spacing = 1.1f;
    text.shift = 1.6f;
    std::vector<std::string> words;
    poemviz_word **tail = &text.words;
    csrand(5);
    for (int i = 0; i < word_count; i++) {
        words.emplace_back(vocabulary[crand() % 16]);
        auto *w = new poemviz_word{};
        const std::string &s = words.back();
        w->text = new char16_t[s.size() + 1]();
        std::copy(s.begin(), s.end(), w->text);
        w->text_bytes = (int32_t)(2 * s.size());
        w->sentence_end = i % 12 == 11;
        gfx_ttf_text(reinterpret_cast<const char *>(w->text), 1, w->text_bytes, text.font, size, 1.1f, 1.6f,
                     &w->image, 8, 8, 0);
        w->pos_x = (float)(crand() % 1024 - 512);
        w->pos_y = (float)(crand() % 1024 - 512);
        w->pos_z = (float)(crand() % 1024 - 512);
        *tail = w;
        tail = &w->next;
    }
    poemviz_defaults();
    poemviz_params p = poemviz_default_block;
    p.text = 0;
    p.line = p.circ = 1;
    p.pos_z = 8000;             // the cloud sits 800 units ahead
    p.rot_yadd = 20000;
    p.font_scale = 256;
    std::vector<uint32_t> ours((size_t)W * H);
    constexpr int32_t t = 1234;
    poemviz_paint(p, ours.data(), 0, t);    // makes the scratch picture

    // The peer draws what the paint placed: every visible word at its
    // projected size, the lines between neighbours and the circle outlines.
    struct placed {
        double x, y, px, py, scale, r;
        bool visible, line;
        uint8_t opacity;
    };
    std::vector<placed> where;
    {
        const float span = (float)(p.hor_e - p.hor_s + 1), half = span / 2;
        bool prev = false;
        double px = 0, py = 0;
        for (poemviz_word *w = text.words; w; w = w->next) {
            const poemviz_view &v = w->view[0];
            placed e{};
            e.visible = v.cam_z >= (float)p.hor_s && v.cam_z <= (float)p.hor_e;
            if (e.visible) {
                const float m = v.cam_z - (float)p.hor_s;
                e.scale = std::max(0.25f, (3.0f - m / half) * (float)p.font_scale / 256.0f);
                e.x = v.screen_x, e.y = v.screen_y;
                e.line = prev;
                e.px = px, e.py = py;
                e.r = (std::floor(w->image.width * e.scale) / 2);
                e.opacity = (uint8_t)(255 - (int)m * 255 / (int)span);
                prev = !w->sentence_end;
                px = e.x, py = e.y;
            } else {
                prev = false;
            }
            where.push_back(e);
        }
    }

    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t *cr = cairo_create(surface);
    FT_Library ft;
    FT_Face face;
    if (FT_Init_FreeType(&ft) || FT_New_Face(ft, font_path.c_str(), 0, &face)) {
        std::fprintf(stderr, "poemviz_ref_bench: cannot open %s\n", font_path.c_str());
        return 1;
    }
    cairo_font_face_t *cface = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_set_font_face(cr, cface);
    cairo_set_line_width(cr, 1.0);
    auto peer = [&] {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
        size_t i = 0;
        for (poemviz_word *w = text.words; w; w = w->next, i++) {
            const placed &e = where[i];
            if (!e.visible)
                continue;
            const double a = e.opacity / 255.0;
            if (e.line) {
                cairo_set_source_rgba(cr, 1, 1, 1, 128 / 255.0 * a);
                cairo_move_to(cr, e.px, e.py);
                cairo_line_to(cr, e.x, e.y);
                cairo_stroke(cr);
            }
            cairo_set_source_rgba(cr, 1, 1, 1, 128 / 255.0 * a);
            cairo_new_sub_path(cr);
            cairo_arc(cr, e.x, e.y, std::max(e.r, 0.0), 0, 2 * M_PI);
            cairo_stroke(cr);
            cairo_set_source_rgba(cr, 1, 1, 1, a);
            cairo_set_font_size(cr, size * e.scale);
            cairo_move_to(cr, e.x - e.r, e.y);
            cairo_show_text(cr, words[i].c_str());
        }
        cairo_surface_flush(surface);
    };

    double om, cm;
    const double o = bench_time_ms([&] { poemviz_paint(p, ours.data(), 0, t); }, repeats, &om);
    const double c = bench_time_ms(peer, repeats, &cm);
    size_t shown = std::count_if(where.begin(), where.end(), [](const placed &e) { return e.visible; });
    int32_t pictured = 0;
    for (poemviz_word *w = text.words; w; w = w->next)
        pictured += w->image.pixels != nullptr;
    if (pictured != word_count) {
        std::fprintf(stderr, "poemviz_ref_bench: only %d of %d words have pictures\n", pictured, word_count);
        return 1;
    }
    std::printf("%d words (%zu visible) at %dx%d with lines and circles, one thread each side, %d repeats (ms)\n",
                word_count, shown, W, H, repeats);
    std::printf("%-10s %10s %10s %10s %10s %8s\n", "", "ours min", "ours med", "cairo min", "cairo med", "ratio");
    std::printf("%-10s %10.3f %10.3f %10.3f %10.3f %8.2f\n", "paint", o, om, c, cm, o / c);
    cairo_destroy(cr);
    cairo_font_face_destroy(cface);
    cairo_surface_destroy(surface);
    FT_Done_Face(face);
    FT_Done_FreeType(ft);
    poemviz_clear_texts();
    return 0;
}
