// mk-3d's vertex effects: the model sequences (flip-books blended key frame
// to key frame), the spectrum distortion and the object morph (twist or
// pulse). They never touch the models as read: they write the working copy
// of the entry for the channel, which is then drawn instead.
//
// Threads: a channel's render writes only its own working copies. The
// sequence records are shared by every channel; the first channel to draw
// a sequence stamps its start, once, with a compare-exchange. The spectrum
// is written by the engine thread between render turns.
#include "sources/generative/mk3d_render.h"

#include "show/audio.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

constexpr double two_pi = 6.283185306;

// What one model's effects read from the block.
struct effect_fields {
    int32_t entry;
    uint8_t distort;
    int32_t level, type, style;
    uint8_t axes, dirs;
    uint8_t morph;
    int32_t morph_type, morph_level, morph_period, morph_start;
};

effect_fields fields_of(const mk3d_params &p, int second)
{
    if (second == 0)
        return {p.model,     p.fft_distort,       p.distort_level,   p.distort_type,
                p.distort_style, p.distort_component, p.distort_dir, p.obj_morph,
                p.obj_morph_type, p.obj_morph_level, p.obj_morph_speed, p.obj_morph_start};
    return {p.model2,      p.fft2_distort,       p.distort2_level,   p.distort2_type,
            p.distort2_style, p.distort2_component, p.distort2_dir, p.obj2_morph,
            p.obj2_morph_type, p.obj2_morph_level, p.obj2_morph_speed, p.obj2_morph_start};
}

mk3d_mesh *first_mesh(int bank, int32_t entry, int channel)
{
    if (entry < 0 || entry >= mk3d_model_count || entry >= mk3d_entry_max)
        return nullptr;
    mk3d_model &m = mk3d_models[bank][entry][channel];
    return m.mesh_count > 0 && m.meshes ? &m.meshes[0] : nullptr;
}

int32_t shared_records(const mk3d_mesh &a, const mk3d_mesh &b)
{
    return std::min(a.vertex_count, b.vertex_count);
}

// dst's positions set to src's (nothing when they are one mesh).
void copy_positions(const mk3d_mesh &src, mk3d_mesh &dst)
{
    if (&src == &dst)
        return;
    const int32_t n = shared_records(src, dst);
    for (int32_t k = 0; k < n; k++) {
        dst.vertices[k].x = src.vertices[k].x;
        dst.vertices[k].y = src.vertices[k].y;
        dst.vertices[k].z = src.vertices[k].z;
    }
}

void height_range(const mk3d_mesh &m, int32_t n, float *low, float *high)
{
    float lo = 0.0f, hi = 0.0f;
    for (int32_t k = 0; k < n; k++) {
        const float y = m.vertices[k].y;
        if (k == 0 || y < lo)
            lo = y;
        if (k == 0 || y > hi)
            hi = y;
    }
    *low = lo;
    *high = hi;
}

// Where a vertex stands in the model's height, 0 at the bottom and 1 at
// the top; a model of one height (or a NaN) stands at 0.
double height_fraction(float y, float low, float high)
{
    const double f = ((double)y - low) / ((double)high - low);
    return high > low && std::isfinite(f) ? f : 0.0;
}

int64_t positive_mod(int64_t a, int64_t m)
{
    return ((a % m) + m) % m;
}

// ---- sequences ----------------------------------------------------------------

void play_sequence(mk3d_sequence &r, mk3d_mesh &w, int channel, int32_t now)
{
    std::atomic_ref<int32_t> start(r.start);
    int32_t expected = -1;
    start.compare_exchange_strong(expected, now);
    const int64_t since = (int64_t)now - start.load();
    const int32_t count = std::clamp(r.count, 1, mk3d_key_max);
    int64_t total = 0;
    for (int32_t i = 0; i + 1 < count; i++)
        total += std::max(r.durations[i], 0);
    // A lone key frame (or durations of 0) has nothing to blend towards.
    if (total <= 0) {
        if (const mk3d_mesh *x = first_mesh(0, r.entries[0], channel))
            copy_positions(*x, w);
        return;
    }
    int64_t t = r.loop ? positive_mod(since, total) : std::clamp<int64_t>(since, 0, total - 1);
    int32_t i = 0;
    while (i < count - 1 && t >= r.durations[i]) {
        t -= std::max(r.durations[i], 0);
        i++;
    }
    const mk3d_mesh *x = first_mesh(0, r.entries[i], channel);
    const mk3d_mesh *y = first_mesh(0, r.entries[std::min(i + 1, count - 1)], channel);
    if (!x || !y)
        return;
    const float f = r.durations[i] > 0 ? (float)t / (float)r.durations[i] : 0.0f;
    const int32_t n = std::min(shared_records(*x, *y), w.vertex_count);
    for (int32_t k = 0; k < n; k++) {
        const gfx_vertex &a = x->vertices[k], &b = y->vertices[k];
        w.vertices[k].x = a.x + (b.x - a.x) * f;
        w.vertices[k].y = a.y + (b.y - a.y) * f;
        w.vertices[k].z = a.z + (b.z - a.z) * f;
    }
}

// ---- object morph -------------------------------------------------------------

void twist(const mk3d_mesh &src, mk3d_mesh &dst, const effect_fields &f, int32_t now)
{
    const int64_t period = f.morph_period, h = period / 2, q = period / 4;
    const int64_t p = positive_mod((int64_t)now - f.morph_start, period);
    const int64_t e = p > h ? p - h : p;
    const int64_t d = e > q ? h - e : e;
    const double s = p > h ? -1.0 : 1.0;
    const double a = f.morph_level * two_pi / 1000.0;
    const int32_t n = shared_records(src, dst);
    float low, high;
    height_range(src, n, &low, &high);
    for (int32_t k = 0; k < n; k++) {
        const gfx_vertex v = src.vertices[k];
        const double angle = -a / 2 + s * a * height_fraction(v.y, low, high) * (double)d / 1000.0;
        const double c = std::cos(angle), si = std::sin(angle);
        dst.vertices[k].x = (float)(v.x * c + v.z * si);
        dst.vertices[k].y = v.y;
        dst.vertices[k].z = (float)(v.z * c - v.x * si);
    }
}

void pulse(const mk3d_mesh &src, mk3d_mesh &dst, const effect_fields &f, int32_t now)
{
    const int64_t period = f.morph_period, h = period / 2;
    const int64_t p = positive_mod((int64_t)now - f.morph_start, period);
    const double grow = 0.5 * (double)(p > h ? h - p : p) / (double)h;
    const int32_t n = shared_records(src, dst);
    for (int32_t k = 0; k < n; k++) {
        const gfx_vertex v = src.vertices[k];
        dst.vertices[k].x = (float)(v.x + grow * v.x);
        dst.vertices[k].y = (float)(v.y + grow * v.y);
        dst.vertices[k].z = (float)(v.z + grow * v.z);
    }
}

// A twist needs a period, a pulse half of one (it divides by it): without,
// the model keeps its shape.
void morph(const mk3d_mesh &src, mk3d_mesh &dst, const effect_fields &f, int32_t now)
{
    if (f.morph_type == 0 && f.morph_period > 0)
        twist(src, dst, f, now);
    else if (f.morph_type == 1 && f.morph_period >= 2)
        pulse(src, dst, f, now);
    else
        copy_positions(src, dst);
}

// ---- spectrum distortion --------------------------------------------------------

int32_t band_of(int32_t layout, int32_t k, float y, float low, float high, int32_t w, int64_t scroll)
{
    // A model of one height has every vertex in the bottom band.
    const double rise = ((double)y - low) * w / ((double)high - low);
    const int32_t b0 = high > low && std::isfinite(rise) ? (int32_t)std::clamp(std::trunc(rise), 0.0, (double)w) : 0;
    const int32_t mirrored = b0 > w / 2 ? w - b0 : b0;
    switch (layout) {
    case 0: return b0;
    case 1: return mirrored;
    case 2: return (int32_t)((scroll + b0) % w);
    case 3: return (int32_t)((scroll + mirrored) % w);
    default: return k % w;
    }
}

double push(int32_t type, double v, double o, double k, double s, double r)
{
    switch (type) {
    case 0: return v + v * o * k * s / r;
    case 1: return v + o * k * (s * o) / r;
    case 2: return v * o * k * s / r;
    default: return o * k * (s * o) / r;
    }
}

void distort(const mk3d_mesh &src, mk3d_mesh &dst, const effect_fields &f, const mk3d_params &p, int32_t now)
{
    const float *spectrum = audio_spectrum;
    const auto [lo_it, hi_it] = std::minmax_element(spectrum, spectrum + audio_block_samples);
    const double smin = *lo_it, smax = *hi_it, r = smax - smin;
    // Silence (or a flat spectrum) divides by a span of 0: no push.
    if (!(r > 0.0) || f.type < 0 || f.type > 3 || f.style < 0 || f.style > 4) {
        copy_positions(src, dst);
        return;
    }
    const double threshold = r >= 0.005 ? smin + p.fft_threshold / 256.0 * r : smax;
    const double o = (double)(int32_t)((int64_t)p.fft_amp * f.level / 64);
    const int32_t w = std::clamp(p.fft_bands, 1, audio_block_samples);
    const int32_t n = shared_records(src, dst);
    float low, high;
    height_range(src, n, &low, &high);
    const int64_t scroll = positive_mod((int64_t)now / 2, 4000);
    static const uint8_t axis_bits[3] = {4, 2, 1};
    for (int32_t k = 0; k < n; k++) {
        const gfx_vertex v = src.vertices[k];
        const int32_t b = std::clamp(band_of(f.style, k, v.y, low, high, w, scroll), 0, w - 1);
        const double level = spectrum[b];
        const double kick = level <= threshold ? 0.0 : level - smin;
        float *axis[3] = {&dst.vertices[k].x, &dst.vertices[k].y, &dst.vertices[k].z};
        const float from[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; a++) {
            const double s = (f.dirs & axis_bits[a]) ? 1.0 : -1.0;
            *axis[a] = (f.axes & axis_bits[a]) ? (float)push(f.type, from[a], o, kick, s, r) : from[a];
        }
    }
}

mk3d_sequence *sequence_of(int32_t entry)
{
    const int32_t s = mk3d_entry_sequence[entry];
    if (s < 0 || s > mk3d_sequence_count || s >= mk3d_sequence_max)
        return nullptr;
    return &mk3d_sequences[s];
}

}  // namespace

double mk3d_wave(int64_t now, int32_t period)
{
    if (period == 0)
        return 0.0;
    return std::sin(two_pi * (double)(now % period) / (double)period);
}

mk3d_mesh *mk3d_vertex_effects(const mk3d_params &p, int second, int channel, int32_t now)
{
    if (channel < 0 || channel >= mk3d_channel_count)
        return nullptr;
    const effect_fields f = fields_of(p, second);
    mk3d_mesh *read = first_mesh(second, f.entry, channel);
    mk3d_mesh *work = first_mesh(2, f.entry, channel);
    if (!read)
        return nullptr;
    if (mk3d_sequence *r = sequence_of(f.entry); r && work) {
        play_sequence(*r, *work, channel, now);
        if (f.morph)
            morph(*work, *work, f, now);
        if (f.distort)
            distort(*work, *work, f, p, now);
        return work;
    }
    if ((!f.distort && !f.morph) || !work)
        return read;
    const mk3d_mesh *from = read;
    if (f.distort) {
        distort(*read, *work, f, p, now);
        from = work;
    }
    if (f.morph)
        morph(*from, *work, f, now);
    return work;
}
