// The noise source: scrolls through a picture at high speed and blends each
// new frame into its own last output, row by row with a drift that can
// follow a wave, jitter and shear, like analogue picture noise or a fast
// slide through a texture.
//
// Threads: noise_pictures and the loaded pictures are written on the engine
// thread (msg_load, msg_loaded, msg_add_picture, msg_free) and only read by
// renders. A render writes its channel's block, keep frame and frame, and
// draws from the calling thread's own random state.
#include "sources/picture/noise.h"
#include "sources/picture/picture_sources.h"
#include "sources/picture/picture_panels.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/crand.h"
#include "core/engine_clock.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/rows.h"
#include "core/source.h"
#include "core/text.h"
#include "gfxlib/gfx_blit.h"
#include "gfxlib/gfx_cache.h"
#include "gfxlib/gfx_isa.h"
#include "gfxlib/gfx_load.h"
#include "gfxlib/gfx_load_ahead.h"
#include "gfxlib/gfx_tables.h"
#include "mixer/mixer.h"
#include "sources/picture/picture_source.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

static_assert(sizeof(noise_params) == 104);

// The tick wraps the position over (height - 8) rows: a picture must be
// taller than that.
static constexpr int32_t noise_min_height = 9;

static bool noise_accept(const picture &p)
{
    return p.width >= x_res && p.height >= noise_min_height;
}

collected_pictures noise_pictures{{}, 1024, noise_accept};
// The pictures of the list: the cache rows point at these records, so
// they stay put (only their pixels go at msg_free). A record that goes
// takes its pixels with it, so a program that ends without msg_free (a
// test, the fuzz driver) leaves nothing behind.
struct noise_picture_delete {
    void operator()(picture *p) const
    {
        gfx_picture_release(p);
        delete p;
    }
};
static std::vector<std::unique_ptr<picture, noise_picture_delete>> noise_loaded;
noise_params noise_default_block;

static void noise_defaults()
{
    noise_default_block = noise_params{};
    noise_default_block.attr_add = y_res - 10;
    noise_default_block.attr_addw = x_res;
    noise_default_block.attr_hadd_freq = 1;
    noise_default_block.attr_blur = 63;
    noise_default_block.attr_solid = 1;
}

static void noise_release_loaded()
{
    for (auto &p : noise_loaded)
        gfx_picture_release(p.get());
    noise_pictures.pictures.clear();
}

// The size rule: a picture of the frame's size or more is used as it is; a
// smaller 32-bit one is widened to x_res keeping its aspect when that makes
// it tall enough.
static bool noise_fit(picture &p)
{
    if (p.height < noise_min_height)
        return false;
    if (p.width >= x_res && p.height >= y_res)
        return true;
    if (p.kind != gfx_kind_32bit || p.width < 2)
        return false;
    int64_t height = (int64_t)x_res * p.height / p.width;
    if (height < y_res || height < noise_min_height || !gfx_picture_size_ok(x_res, height))
        return false;
    return gfx_picture_scale(&p, x_res, (int32_t)height);
}

static void noise_load_picture(const std::string &line)
{
    std::string name = "noise\\" + line;
    std::unique_ptr<picture, noise_picture_delete> p(new picture{});
    if (gfx_picture_load_unscaled(name.c_str(), p.get()) != 0) {
        engine_log("noise error load %s", name.c_str());
        return;
    }
    if (!noise_fit(*p)) {
        engine_log("can't load %s to noise source", name.c_str());
        return;
    }
    noise_pictures.pictures.push_back(p.get());
    gfx_cache_add(p.get(), name.c_str(), "noise");
    noise_loaded.push_back(std::move(p));
}

// The list's words, one a line (a line longer than 126 characters is cut
// into words of 126), up to a byte 15; each goes to take while it answers
// true.
template <class Take> static void noise_list_words(const char *data, int32_t size, Take &&take)
{
    std::string line;
    bool more = true;
    auto take_line = [&] {
        std::string word = text_lower(text_trim_blanks(line));
        line.clear();
        if (!word.empty() && word[0] != '#' && word[0] != ';')
            more = take(word);
    };
    for (int32_t i = 0; i < size && more; i++) {
        char ch = data[i];
        if (ch == 15)
            break;
        if (ch == '\r')
            continue;
        if (ch == '\n') {
            take_line();
            continue;
        }
        line += ch;
        if (line.size() == 126)
            take_line();
    }
    if (more)
        take_line();
}

static std::string noise_list_name()
{
    std::string configured = text_lower(config_value("noise_list"));
    return "noise\\" + (configured.empty() ? std::string("list.txt") : configured);
}

// The list's pictures, as many as the table takes.
static void noise_list_names(const char *data, int32_t size, std::vector<std::string> &names)
{
    const size_t first = names.size();
    noise_list_words(data, size, [&](const std::string &word) {
        names.push_back("noise\\" + word);
        return names.size() - first < noise_pictures.limit;
    });
}

void noise_ahead_names(std::vector<std::string> &names)
{
    std::string text;
    if (gfx_load_ahead_read_list(noise_list_name(), text))
        noise_list_names(text.data(), (int32_t)text.size(), names);
}

static void noise_load()
{
    noise_release_loaded();
    std::string list = noise_list_name();
    char *data = nullptr;
    int32_t size = pack_read_file(list.c_str(), &data);
    if (size < 0) {
        engine_log("noise error loading list file %s", list.c_str());
        return;
    }
    // The pictures are decoded side by side first; the loads below take
    // them in the list's order.
    std::vector<std::string> names;
    noise_list_names(data, size, names);
    gfx_load_ahead_start(names);
    noise_list_words(data, size, [](const std::string &word) {
        noise_load_picture(word);
        return noise_pictures.pictures.size() < noise_pictures.limit;
    });
    gfx_load_ahead_drop(names);
    pack_buffer_free(data);
}

// The picture a choice names, false when there is none to show.
static bool noise_choice_picture(const source_ctx *ctx, picture_choice choice, picture &out)
{
    if (choice >= noise_pictures.count())
        return false;
    picture *listed = choice >= 0 ? noise_pictures.pictures[(size_t)choice] : nullptr;
    if (!gfx_input_picture(ctx->slot, choice, &out, listed, listed != nullptr))
        return false;
    return out.pixels && out.width >= x_res && out.height >= 1;
}

// A double position brought into 0..span; 0 when there is no span.
static double noise_wrap(double pos, double span)
{
    if (span <= 0 || !std::isfinite(pos))
        return 0;
    if (pos >= 0 && pos <= span)
        return pos;
    double m = std::fmod(pos, span);
    return m < 0 ? m + span : m;
}

static void noise_tick(noise_params &p, uint8_t steps)
{
    if (noise_pictures.pictures.empty())
        return;
    int32_t height = y_res;
    if (p.pic >= 0 && p.pic < noise_pictures.count())
        height = noise_pictures.pictures[(size_t)p.pic]->height;
    p.attr_pos += steps * ((double)p.attr_add * p.attr_addw / 19.0);
    // A channel frame of 8 rows or fewer leaves nothing to scroll through.
    p.attr_pos = noise_wrap(p.attr_pos, (double)(height - 8) * x_res);
    if (p.pic_seq)
        p.seq_play_pos = (uint8_t)((p.seq_play_pos + 1) & 7);
}

// random mod range, centred: a range of 0 gives 0.
static int64_t noise_jitter(int32_t range)
{
    if (range == 0)
        return 0;
    return crand() % (int64_t)range - (int64_t)std::ceil(range / 2.0);
}

// The row blend, from the picture's bytes at `src` into the keep row, for
// pixels `from` .. w - 1.
template <int bpp>
static void noise_blend_pixels(uint8_t *keep, const uint8_t *src, const uint8_t *old_row, const uint8_t *pic_row,
                               int32_t from, int32_t w)
{
    keep += 4 * (size_t)from;
    src += bpp * (size_t)from;
    for (int32_t x = from; x < w; x++, keep += 4, src += bpp) {
        for (int c = 0; c < 3; c++)
            keep[c] = (uint8_t)(old_row[keep[c]] + pic_row[src[bpp == 4 ? c : 0]]);
    }
}

#if defined(__x86_64__)
// The same sixteen pixels a step, both tables in registers (byte
// permutes); the fourth byte is not written. Returns the pixels done.
template <int bpp>
GFX_AVX512 static int32_t noise_blend_row_avx512(uint8_t *keep, const uint8_t *src, const uint8_t *old_row,
                                                 const uint8_t *pic_row, int32_t w)
{
    __m512i old_table[4], pic_table[4];
    gfx_table_load(old_table, old_row);
    gfx_table_load(pic_table, pic_row);
    constexpr __mmask64 colour = 0x7777777777777777ull;
    // A grey picture's byte for each pixel's three colour bytes.
    const __m512i spread = _mm512_set4_epi32(0x0C0C0C0C, 0x08080808, 0x04040404, 0);
    int32_t x = 0;
    for (; x + 16 <= w; x += 16) {
        const __m512i k = _mm512_loadu_si512(keep + 4 * (size_t)x);
        __m512i p;
        if constexpr (bpp == 4)
            p = _mm512_loadu_si512(src + 4 * (size_t)x);
        else
            // (The zero-masked widening: g++ 12 warns of the plain one's
            // undefined merge source.)
            p = _mm512_shuffle_epi8(
                _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + x))), spread);
        const __m512i sum = _mm512_add_epi8(gfx_lookup_bytes(old_table, k), gfx_lookup_bytes(pic_table, p));
        _mm512_mask_storeu_epi8(keep + 4 * (size_t)x, colour, sum);
    }
    return x;
}
#endif

#if defined(__x86_64__)
// At AVX2, where the two rows are the data file's rule rows (checked once
// a paint): the kept frame's row m and the picture's row 127 - m (blur
// type 0), or row m for both (type 1, m up to 127). T[m][v] = (v m + 63)
// / 127 is one rounding multiply of v (gfx_coltab_rule_factor), and
// T[127 - m][v] = v - T[m][v] (the two numerators sum to 127 v + 126, see
// the HUE rows in posteffects_colour_avx2.cpp), so eight pixels take two
// multiplies a half and no table. The fourth byte is not written.
// Returns the pixels done.
template <int bpp, bool mirrored>
__attribute__((target("avx2"))) static int32_t noise_blend_row_rule_avx2(uint8_t *keep, const uint8_t *src,
                                                                        int32_t m, int32_t w)
{
    const __m256i c = _mm256_set1_epi16(gfx_coltab_rule_factor(m)), zero = _mm256_setzero_si256();
    const __m256i fourth = _mm256_set1_epi32((int)0xFF000000u);
    // A grey picture's byte for each pixel's four bytes.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4,
                                            4, 8, 8, 8, 8, 12, 12, 12, 12);
    auto scaled = [&](__m256i v) __attribute__((target("avx2"))) {
        return _mm256_packus_epi16(_mm256_mulhrs_epi16(_mm256_unpacklo_epi8(v, zero), c),
                                   _mm256_mulhrs_epi16(_mm256_unpackhi_epi8(v, zero), c));
    };
    int32_t x = 0;
    for (; x + 8 <= w; x += 8) {
        auto *at = reinterpret_cast<__m256i *>(keep + 4 * (size_t)x);
        const __m256i k = _mm256_loadu_si256(at);
        __m256i p;
        if constexpr (bpp == 4)
            p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 4 * (size_t)x));
        else
            p = _mm256_shuffle_epi8(
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(src + x))), spread);
        const __m256i from_pic = mirrored ? _mm256_sub_epi8(p, scaled(p)) : scaled(p);
        _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_add_epi8(scaled(k), from_pic), k, fourth));
    }
    return x;
}
#endif

// The whole row: the widest steps the processor has, then one by one.
// `rule` is the row m of the data file's rule that old_row is, where both
// rows follow the rule as noise_blend_row_rule_avx2 takes them, else -1.
template <int bpp>
static void noise_blend_row(uint8_t *keep, const uint8_t *src, const uint8_t *old_row, const uint8_t *pic_row,
                            int32_t rule)
{
    const int32_t w = x_res;
    int32_t done = 0;
#if defined(__x86_64__)
    const int32_t isa = gfx_isa();
    if (isa >= gfx_isa_avx512)
        done = noise_blend_row_avx512<bpp>(keep, src, old_row, pic_row, w);
    else if (isa >= gfx_isa_avx2 && rule >= 0)
        done = old_row == pic_row ? noise_blend_row_rule_avx2<bpp, false>(keep, src, rule, w)
                                  : noise_blend_row_rule_avx2<bpp, true>(keep, src, rule, w);
#else
    (void)rule;
#endif
    noise_blend_pixels<bpp>(keep, src, old_row, pic_row, done, w);
}

// The rule row m that old_row is, where old_row and pic_row are the data
// file's rule rows m and 127 - m (or m twice), else -1.
static int32_t noise_rule_row(const uint8_t *old_row, const uint8_t *pic_row)
{
    const ptrdiff_t m = (old_row - coltab) / 256;
    if (m < 0 || m > 127 || (pic_row != old_row && pic_row != coltab + (127 - m) * 256))
        return -1;
    const uint8_t *rule = gfx_coltab_rule_rows();
    if (memcmp(old_row, rule + m * 256, 256) != 0 || memcmp(pic_row, rule + (pic_row - coltab), 256) != 0)
        return -1;
    return (int32_t)m;
}

static void noise_paint(source_ctx *ctx)
{
    noise_params &p = *static_cast<noise_params *>(ctx->params);
    uint32_t *frame = picture_source_frame(ctx);
    uint8_t *keep = ctx->slot < 5 ? static_cast<uint8_t *>(slot_work_a[ctx->slot]) : nullptr;
    if (!frame || !keep || !coltab || x_res <= 0 || y_res <= 0)
        return;

    picture_choice choice = -1;
    const int32_t count = noise_pictures.count();
    if (count > 0) {
        choice = p.pic_seq ? p.seq[p.seq_play_pos & 7] : p.pic;
        if (p.pic_rand && !p.pic_seq && crand() % 4 != 3)
            choice = crand() % count;
    }
    picture pic{};
    if (!noise_choice_picture(ctx, choice, pic))
        return;

    int64_t m = p.attr_blur;
    const uint8_t *old_row, *pic_row;
    if (p.attr_blur_type == 0) {
        if (p.attr_blur_rand != 0)
            m += crand() % (int64_t)p.attr_blur_rand;
        m = std::clamp<int64_t>(m, 0, 127);
        old_row = coltab + m * 256;
        pic_row = coltab + (127 - m) * 256;
    } else {
        if (p.attr_blur_rand != 0)
            m += crand() % (2 * (int64_t)p.attr_blur_rand);
        m = std::clamp<int64_t>(m, 0, 255);
        old_row = pic_row = coltab + m * 256;
    }
    const int64_t base = p.attr_hadd + noise_jitter(p.attr_hadd_rand);
    double wave = 0;
    if (p.attr_hadd_freq > 0) {
        float t = (float)(engine_time % p.attr_hadd_freq);
        wave = p.attr_hadd_amp * std::sin(6.283185306 * t / p.attr_hadd_freq);
    }
    const int64_t drift = (int64_t)std::trunc((double)base + wave);

    // Where each row reads: a walk that depends on the rows before it, so
    // it runs first and alone; the blends then run in parallel.
    static thread_local std::vector<int64_t> starts;
    starts.resize((size_t)y_res);
    const int64_t limit = (int64_t)x_res * (pic.height - 1);
    int64_t at = 0;
    if (!p.attr_static)
        at = (int64_t)std::clamp(p.attr_pos, -4.0e18, 4.0e18);
    int64_t acc = 0, shear = 0;
    for (int32_t y = 0; y < y_res; y++) {
        if (at < 0)
            at = 0;
        else if (at > limit)
            at = p.attr_solid && limit > 0 ? (at - limit) % limit : 0;
        starts[(size_t)y] = at;
        int64_t d = drift + noise_jitter(p.attr_hadd_rand_line);
        at += pic.width;
        acc += d;
        shear += p.attr_hadd_line;
        at += (acc + shear) >> 8;
        acc &= 255;
    }

    const int bpp = pic.kind == gfx_kind_32bit ? 4 : 1;
    const int64_t *row_start = starts.data();
    const int32_t rule = noise_rule_row(old_row, pic_row);
    // Each blended row goes on to the frame at once, while the caches
    // still hold it.
    const bool copy = reinterpret_cast<uint8_t *>(frame) != keep;
    rows_for(0, y_res, [&](int64_t y) {
        uint8_t *out = keep + (size_t)y * x_res * 4;
        const uint8_t *src = pic.pixels + row_start[y] * bpp;
        if (bpp == 4)
            noise_blend_row<4>(out, src, old_row, pic_row, rule);
        else
            noise_blend_row<1>(out, src, old_row, pic_row, rule);
        if (copy)
            memcpy(frame + (size_t)y * x_res, out, (size_t)x_res * 4);
    });
}

static void noise_input(source_ctx *ctx)
{
    noise_params &p = *static_cast<noise_params *>(ctx->params);
    const uint8_t key = picture_source_key(ctx);
    const int32_t count = noise_pictures.count();
    if (key >= '0' && key <= '9') {
        int32_t index = key == '0' ? 9 : key - '1';
        if (index < count) {
            p.pic = index;
            p.seq[p.seq_record_pos & 7] = p.pic;
            p.seq_record_pos = (uint8_t)((p.seq_record_pos + 1) & 7);
        }
        return;
    }
    switch (key) {
    case 'Q':
        if (count > 0)
            p.pic = p.pic - 1 < 0 ? count - 1 : p.pic - 1;
        break;
    case 'W':
        if (count > 0)
            p.pic = p.pic + 1 >= count ? 0 : p.pic + 1;
        break;
    case 'P': p.pic_rand = !p.pic_rand; break;
    case 'O': p.pic_seq = !p.pic_seq; break;
    case 'A': p.attr_add += 2; break;
    case 'S':
        if (p.attr_add > 2)
            p.attr_add -= 2;
        break;
    case 'D': p.attr_add = 2; break;
    case 'F': p.attr_add = y_res > 0 ? crand() % y_res : 0; break;
    case 'N': p.attr_addw++; break;
    case 'B': p.attr_addw--; break;
    case 'M': p.attr_addw = x_res; break;
    case 'X': p.attr_hadd++; break;
    case 'Z': p.attr_hadd--; break;
    case 'C': p.attr_hadd = 0; break;
    case 'V': p.attr_hadd_rand ^= 64; break;
    case 'J': p.attr_blur = 63; break;
    case 'L': p.attr_blur = std::min(p.attr_blur + 1, 127); break;
    case 'K': p.attr_blur = std::max(p.attr_blur - 1, 0); break;
    case 'H': p.attr_blur_rand ^= 64; break;
    case 'G': p.attr_blur_type = !p.attr_blur_type; break;
    default: break;
    }
}

struct noise_field {
    const char *name;
    size_t offset;
    uint8_t bytes;      // 4 an int32_t, 1 a byte
};

static const noise_field noise_fields[] = {
    {"attr_add", offsetof(noise_params, attr_add), 4},
    {"attr_addw", offsetof(noise_params, attr_addw), 4},
    {"attr_hadd", offsetof(noise_params, attr_hadd), 4},
    {"attr_hadd_freq", offsetof(noise_params, attr_hadd_freq), 4},
    {"attr_hadd_amp", offsetof(noise_params, attr_hadd_amp), 4},
    {"attr_hadd_rand", offsetof(noise_params, attr_hadd_rand), 4},
    {"attr_hadd_rand_line", offsetof(noise_params, attr_hadd_rand_line), 4},
    {"attr_hadd_line", offsetof(noise_params, attr_hadd_line), 4},
    {"attr_blur", offsetof(noise_params, attr_blur), 4},
    {"attr_blur_rand", offsetof(noise_params, attr_blur_rand), 4},
    {"attr_blur_type", offsetof(noise_params, attr_blur_type), 1},
    {"attr_static", offsetof(noise_params, attr_static), 1},
    {"attr_solid", offsetof(noise_params, attr_solid), 1},
    {nullptr, 0, 0},
};

// A sequence entry is a picture choice like "pic", kept to what exists.
static picture_choice noise_clamp_choice(int32_t value)
{
    return std::max(-4, std::min(value, noise_pictures.count() - 1));
}

static void noise_load_line(source_ctx *ctx)
{
    noise_params &p = *static_cast<noise_params *>(ctx->params);
    picture_source_line line = picture_source_split(ctx);
    if (line.name == "pic") {
        picture_source_pick(noise_pictures, line.value, -4, "Noise: image %s not found", p.pic);
    } else if (line.name == "pic_rand") {
        p.pic_rand = (uint8_t)(int32_t)std::clamp(std::trunc(picture_source_float(line.value)), -2.0e9f, 2.0e9f);
    } else if (line.name == "pic_seq") {
        p.pic_seq = (uint8_t)text_atoi(line.value);
    } else if (line.name == "seq") {
        int32_t entry = picture_source_int(line.value, 0, 7);
        p.seq[entry] = noise_clamp_choice(text_atoi(text_field(ctx->line, 2, ',')));
    } else if (line.name == "attr_pos") {
        p.attr_pos = picture_source_float(line.value);
    } else {
        auto *base = reinterpret_cast<uint8_t *>(&p);
        for (const noise_field *f = noise_fields; f->name; f++)
            if (line.name == f->name) {
                int32_t v = text_atoi(line.value);
                if (f->bytes == 4)
                    memcpy(base + f->offset, &v, 4);
                else
                    base[f->offset] = (uint8_t)v;
            }
    }
}

// The cache name of the shown picture: its first row.
static const char *noise_picture_name(picture_choice pic)
{
    if (pic < 0 || pic >= noise_pictures.count())
        return "unknown";
    const picture *shown = noise_pictures.pictures[(size_t)pic];
    for (int32_t i = 0; i < gfx_cache_count; i++)
        if (gfx_cache[i] && gfx_cache[i]->pic == shown)
            return gfx_cache[i]->name.c_str();
    return "unknown";
}

static void noise_save(source_ctx *ctx)
{
    const noise_params &p = *static_cast<const noise_params *>(ctx->params);
    if (p.pic < 0)
        picture_source_write(ctx, "pic,%d", p.pic);
    else
        picture_source_write(ctx, "pic,%s", noise_picture_name(p.pic));
    picture_source_write(ctx, "pic_rand,%d", p.pic_rand);
    picture_source_write(ctx, "pic_seq,%d", p.pic_seq);
    for (int i = 0; i < 8; i++)
        picture_source_write(ctx, "seq,%d,%d", i, p.seq[i]);
    picture_source_write(ctx, "attr_pos,%f", p.attr_pos);
    const auto *base = reinterpret_cast<const uint8_t *>(&p);
    for (const noise_field *f = noise_fields; f->name; f++) {
        int32_t v = base[f->offset];
        if (f->bytes == 4)
            memcpy(&v, base + f->offset, 4);
        picture_source_write(ctx, "%s,%d", f->name, v);
    }
}

void noise_handler(uint8_t code, source_ctx *ctx)
{
    bool global = code == msg_load || code == msg_reset || code == msg_loaded || code == msg_add_picture ||
                  code == msg_free;
    // The panels edit the default block, so they need no channel.
    if (code == msg_build_panels) {
        source_panel_answer(ctx, noise_panels, noise_panel);
    } else if (code == msg_free) {
        source_panel_release_both(noise_panels);
    }
    switch (ctx->params || global ? code : 0xFF) {
    case msg_load: noise_load(); break;
    case msg_loaded: picture_source_collect(noise_pictures, "noise"); break;
    case msg_add_picture: picture_source_add_picture(noise_pictures, ctx); break;
    case msg_free: noise_release_loaded(); break;
    case msg_reset: noise_defaults(); break;
    case msg_tick: noise_tick(*static_cast<noise_params *>(ctx->params), ctx->step); break;
    case msg_input: noise_input(ctx); break;
    case msg_render: noise_paint(ctx); break;
    case msg_save: noise_save(ctx); break;
    case msg_load_line: noise_load_line(ctx); break;
    default: break;
    }
    source_answer(ctx, &noise_default_block, sizeof noise_default_block);
}
