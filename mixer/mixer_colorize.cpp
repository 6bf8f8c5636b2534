// Colorize: the colour stage of the master chain. Once per frame the tint,
// brightness, contrast and colour-key settings become three byte tables
// (blue, green, red), and the mix frame goes through them into the output
// frame; all arithmetic is in the 768 table entries, none per pixel.
//
// Threads: engine thread, inside mixer_do. The tables are rebuilt by the
// engine thread before the pixel bands read them in parallel.
#include "mixer/mixer.h"

#include "core/core_state.h"
#include "core/rows.h"
#include "gfxlib/gfx_hue.h"
#include "gfxlib/gfx_isa.h"
#include "gfxlib/gfx_table_avx2.h"
#include "mixer/effects/mixer_effects.h"

#include <algorithm>
#include <array>
#include <cstddef>

uint8_t colorize_tables[3][256];

namespace {

struct curve_row {
    int index;
    uint8_t value;
};

// The brightness curves through their fixed rows, straight between them:
// the up curve lifts the middle, the down curve sinks it (black up to 52).
constexpr curve_row up_rows[] = {
    {0, 0},     {16, 23},   {32, 46},   {48, 71},   {64, 98},   {96, 157},
    {128, 206}, {160, 236}, {192, 249}, {224, 254}, {255, 255},
};
constexpr curve_row down_rows[] = {
    {0, 0}, {52, 0}, {64, 2}, {96, 16}, {128, 45}, {160, 93}, {192, 153}, {224, 212}, {255, 255},
};

template <size_t n> constexpr std::array<uint8_t, 256> make_curve(const curve_row (&rows)[n])
{
    std::array<uint8_t, 256> c{};
    for (size_t k = 0; k + 1 < n; k++) {
        const curve_row &a = rows[k], &b = rows[k + 1];
        const int span = b.index - a.index;
        for (int i = a.index; i <= b.index; i++)
            c[(size_t)i] = (uint8_t)(a.value + ((b.value - a.value) * (i - a.index) + span / 2) / span);
    }
    return c;
}

constexpr std::array<uint8_t, 256> brightness_up_curve = make_curve(up_rows);
constexpr std::array<uint8_t, 256> brightness_down_curve = make_curve(down_rows);

// A setting with the global generator's output added when its switch is on.
int32_t colorize_setting(int32_t value, int32_t gen_switch)
{
    return value + (gen_switch ? mixer_state.gen.out_x : 0);
}

// The palette index wraps by 255 (not 256) at both ends.
int32_t colorize_colour_index()
{
    const mixer_state_record &m = mixer_state;
    int32_t q = colorize_setting(m.colorize_color, m.colorize_color_gen);
    if (q < 0)
        q = std::max(0, q + 255);
    if (q > 255)
        q = std::min(255, q - 255);
    return q;
}

// The brightness curve around the neutral 64, then the contrast lift that
// cuts everything below `contrast` and stretches the rest over the curve.
std::array<uint8_t, 256> colorize_level_table(int32_t brightness, int32_t contrast)
{
    std::array<int32_t, 256> curve{};
    for (int32_t k = 0; k < 256; k++)
        curve[(size_t)k] = brightness >= 64 ? k + (brightness_up_curve[(size_t)k] - k) * (brightness - 64) / 63
                                            : k + (brightness_down_curve[(size_t)k] - k) * (63 - brightness) / 63;
    std::array<uint8_t, 256> level{};
    for (int32_t i = contrast; i < 256; i++)
        level[(size_t)i] = (uint8_t)curve[(size_t)((i - contrast) * 255 / (255 - contrast))];
    return level;
}

// The key band in the key colour, with 15 entries of soft edge on each
// side that stop short of 0 and 255.
void colorize_key_band(int32_t down, int32_t up, const gfx_rgb &key)
{
    const uint8_t colour[3] = {key.b, key.g, key.r};
    for (int t = 0; t < 3; t++) {
        uint8_t *table = colorize_tables[t];
        for (int32_t k = down; k <= up; k++)
            table[k] = colour[t];
        auto soften = [&](int32_t e, int32_t j) {
            table[e] = (uint8_t)(table[e] + (colour[t] - table[e]) * (17 - j) / 17);
        };
        for (int32_t j = 1; j <= 15; j++) {
            if (down - j >= 1)
                soften(down - j, j);
            if (up + j <= 254)
                soften(up + j, j);
        }
    }
}

void colorize_build_tables()
{
    const mixer_state_record &m = mixer_state;
    const int32_t tint = std::clamp(colorize_setting(m.colorize, m.colorize_gen), 0, 127);
    const int32_t brightness = std::clamp(colorize_setting(m.brightness, m.brightness_gen), 0, 127);
    const int32_t contrast = std::clamp(colorize_setting(m.contrast, m.contrast_gen), 0, 127);
    const gfx_rgb &p = hue_palette[(size_t)colorize_colour_index()];
    const std::array<uint8_t, 256> level = colorize_level_table(brightness, contrast);
    const int32_t palette[3] = {p.b, p.g, p.r};
    for (int t = 0; t < 3; t++)
        for (int32_t k = 0; k < 256; k++)
            colorize_tables[t][k] = level[(size_t)(k - tint * (k - k * palette[t] / 255) / 127)];
    // The grey path runs the level table a second time, over the blue tint.
    for (int32_t k = 0; k < 256; k++)
        mixer_gray_table[3 * k] = mixer_gray_table[3 * k + 1] = mixer_gray_table[3 * k + 2] =
            level[colorize_tables[0][k]];
    if (m.key_level_clear)
        std::fill(&colorize_tables[0][0], &colorize_tables[0][0] + sizeof colorize_tables, 0);
    if (m.key_down < m.key_up)
        colorize_key_band(std::clamp(m.key_down, 0, 255), std::clamp(m.key_up, 0, 255),
                          hue_palette[(size_t)std::clamp(m.key_color, 0, 255)]);
}

// Pixels begin..end-1 through the colour tables, the output's fourth byte
// kept.
void colorize_map(const uint32_t *in, uint32_t *out, size_t begin, size_t end)
{
    const uint8_t *tb = colorize_tables[0], *tg = colorize_tables[1], *tr = colorize_tables[2];
    for (size_t i = begin; i < end; i++) {
        const uint32_t p = in[i];
        out[i] = (out[i] & 0xFF000000u) | (uint32_t)tr[p >> 16 & 255] << 16 | (uint32_t)tg[p >> 8 & 255] << 8 |
                 tb[p & 255];
    }
}

#if defined(__x86_64__)
// colorize_map with AVX-512, sixteen pixels a step: every byte through
// each of the three tables, the right one kept per byte position, stored
// under a byte mask that leaves the output's fourth bytes.
GFX_AVX512 void colorize_map_avx512(const uint32_t *in, uint32_t *out, size_t begin, size_t end)
{
    __m512i tb[4], tg[4], tr[4];
    gfx_table_load(tb, colorize_tables[0]);
    gfx_table_load(tg, colorize_tables[1]);
    gfx_table_load(tr, colorize_tables[2]);
    const __mmask64 green = 0x2222222222222222ull, red = 0x4444444444444444ull;
    for (size_t i = begin; i < end; i += 16) {
        const size_t left = end - i;
        const __m512i p = _mm512_maskz_loadu_epi32(gfx_pixels16(left), in + i);
        __m512i v = gfx_lookup_bytes(tb, p);
        v = _mm512_mask_blend_epi8(green, v, gfx_lookup_bytes(tg, p));
        v = _mm512_mask_blend_epi8(red, v, gfx_lookup_bytes(tr, p));
        const __mmask64 colour = 0x7777777777777777ull & (left >= 16 ? ~0ull : (1ull << (4 * left)) - 1);
        _mm512_mask_storeu_epi8(out + i, colour, v);
    }
}

// colorize_map with AVX2, eight pixels a step: each byte through its
// table by shuffles or by gathers, whichever gfx_avx2_table_way_now()
// measured faster; the last pixels are left to the caller. Returns the
// first pixel it left.
GFX_AVX2 size_t colorize_map_avx2(const uint32_t *in, uint32_t *out, size_t begin, size_t end)
{
    const __m256i fourth = _mm256_set1_epi32((int)0xFF000000u);
    size_t i = begin;
    if (gfx_avx2_table_way_now() == gfx_avx2_table_gathers) {
        gfx_avx2_colour_tables wide;
        gfx_avx2_colour_tables_widen(&wide, colorize_tables[0], colorize_tables[1], colorize_tables[2]);
        for (; i + 8 <= end; i += 8) {
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
            auto *o = reinterpret_cast<__m256i *>(out + i);
            _mm256_storeu_si256(o, _mm256_or_si256(gfx_avx2_gather_colours(wide, p),
                                                   _mm256_and_si256(_mm256_loadu_si256(o), fourth)));
        }
        return i;
    }
    gfx_avx2_table t[3];
    for (int c = 0; c < 3; c++)
        gfx_avx2_table_load(&t[c], colorize_tables[c]);
    // Thirty-two pixels a step, their bytes gathered by colour: a shuffle
    // puts each lane's four blues, greens, reds and fourth bytes in its
    // four words, and two rounds of unpacks across the four registers put
    // all the blues in one register, the greens in the next and the reds
    // in the third. Each colour is then looked up in its own table once,
    // and the same unpacks and the opposite shuffle put the bytes back,
    // the output's fourth bytes blended in: three lookups for 32 pixels,
    // not three for every 8.
    // (The shuffle turns each lane's 4 x 4 bytes about their diagonal, so
    // it is its own opposite.)
    const __m256i turn = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                                          13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m256i fourth_at = _mm256_set1_epi32((int)0x80000000u);
    for (; i + 32 <= end; i += 32) {
        __m256i q[4];
        for (int k = 0; k < 4; k++)
            q[k] = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i + 8 * k)),
                                       turn);
        const __m256i bg01 = _mm256_unpacklo_epi32(q[0], q[1]), ra01 = _mm256_unpackhi_epi32(q[0], q[1]);
        const __m256i bg23 = _mm256_unpacklo_epi32(q[2], q[3]), ra23 = _mm256_unpackhi_epi32(q[2], q[3]);
        const __m256i blue = gfx_avx2_lookup_bytes(t[0], _mm256_unpacklo_epi64(bg01, bg23));
        const __m256i green = gfx_avx2_lookup_bytes(t[1], _mm256_unpackhi_epi64(bg01, bg23));
        const __m256i red = gfx_avx2_lookup_bytes(t[2], _mm256_unpacklo_epi64(ra01, ra23));
        const __m256i bg_lo = _mm256_unpacklo_epi32(blue, green), bg_hi = _mm256_unpackhi_epi32(blue, green);
        const __m256i r_lo = _mm256_unpacklo_epi32(red, red), r_hi = _mm256_unpackhi_epi32(red, red);
        const __m256i back[4] = {_mm256_unpacklo_epi64(bg_lo, r_lo), _mm256_unpackhi_epi64(bg_lo, r_lo),
                                 _mm256_unpacklo_epi64(bg_hi, r_hi), _mm256_unpackhi_epi64(bg_hi, r_hi)};
        for (int k = 0; k < 4; k++) {
            auto *o = reinterpret_cast<__m256i *>(out + i + 8 * k);
            _mm256_storeu_si256(
                o, _mm256_blendv_epi8(_mm256_shuffle_epi8(back[k], turn), _mm256_loadu_si256(o), fourth_at));
        }
    }
    // The last pixels eight a step: each byte looked up in all three
    // tables, the right one kept per byte position (a blend reads the top
    // bit of each mask byte).
    const __m256i blue_at = _mm256_set1_epi32(0x80), green_at = _mm256_set1_epi32(0x8000);
    const __m256i red_at = _mm256_set1_epi32(0x800000);
    for (; i + 8 <= end; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + i));
        auto *o = reinterpret_cast<__m256i *>(out + i);
        __m256i v = _mm256_blendv_epi8(_mm256_loadu_si256(o), gfx_avx2_lookup_bytes(t[0], p), blue_at);
        v = _mm256_blendv_epi8(v, gfx_avx2_lookup_bytes(t[1], p), green_at);
        v = _mm256_blendv_epi8(v, gfx_avx2_lookup_bytes(t[2], p), red_at);
        _mm256_storeu_si256(o, v);
    }
    return i;
}
#endif

// The grey path: the sum of the colour bytes picks the grey, the fourth
// byte becomes 0.
void colorize_map_gray(const uint32_t *in, uint32_t *out, size_t begin, size_t end)
{
    const uint8_t *g = mixer_gray_table;
    for (size_t i = begin; i < end; i++) {
        const uint32_t p = in[i];
        out[i] = (uint32_t)g[(p & 255) + (p >> 8 & 255) + (p >> 16 & 255)] * 0x010101u;
    }
}

}  // namespace

// The tables at their neutral settings map every byte to itself; the
// pass is then only the colour bytes moved over the output's fourth byte,
// which the compiler does sixteen bytes a step instead of three lookups a
// pixel.
static bool colorize_tables_identity()
{
    for (const auto &table : colorize_tables)
        for (int32_t k = 0; k < 256; k++)
            if (table[k] != k)
                return false;
    return true;
}

void mixer_do_colorize()
{
    colorize_build_tables();
    const auto *in = static_cast<const uint32_t *>(mix_frame);
    auto *out = static_cast<uint32_t *>(out_frame);
    if (!in || !out)
        return;
    const bool gray = mixer_state.gray != 0, identity = !gray && colorize_tables_identity();
    const size_t w = (size_t)x_res;
    const int32_t isa = gfx_isa();
    // Rows over the whole team: every pixel stands alone.
    rows_for_dynamic(0, y_res, 8, [&](int64_t y) {
        const size_t begin = (size_t)y * w, end = begin + w;
        if (identity) {
            gfx_isa_run(
                [](const uint32_t *in, uint32_t *out, size_t begin, size_t end) {
#pragma omp simd
                    for (size_t i = begin; i < end; i++)
                        out[i] = (out[i] & 0xFF000000u) | (in[i] & 0x00FFFFFFu);
                },
                in, out, begin, end);
        } else if (gray) {
            colorize_map_gray(in, out, begin, end);
        } else {
#if defined(__x86_64__)
            if (isa >= gfx_isa_avx512) {
                colorize_map_avx512(in, out, begin, end);
                return;
            }
            if (isa >= gfx_isa_avx2) {
                colorize_map(in, out, colorize_map_avx2(in, out, begin, end), end);
                return;
            }
#endif
            colorize_map(in, out, begin, end);
        }
    });
}
