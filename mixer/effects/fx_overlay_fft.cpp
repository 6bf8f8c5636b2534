// The spectrum overlays: a white oscilloscope of bars and rings, the values
// printed as numbers, and branching walks in eight directions. All read
// the audio spectrum of this turn (zero while no capture runs).
//
// Threads: engine thread (mixer_do).
#include "mixer/effects/fx_scene.h"

#include "core/core_state.h"
#include "core/text.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_text.h"
#include "show/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

static const uint8_t fx_white[3] = {255, 255, 255};

static constexpr int32_t fx_osci_bars = 1 << 24;
static constexpr int32_t fx_osci_rings = 1 << 25;

// Spectrum lengths scaled by the level; a loud spectrum at a low level can
// reach any size, so the value is held where drawing it changes nothing
// before it becomes an integer.
static int32_t fx_spectrum_length(float v)
{
    constexpr float limit = 1 << 22;
    if (!(v > -limit))
        return -(int32_t)limit;
    if (!(v < limit))
        return (int32_t)limit;
    return (int32_t)v;
}

static int32_t fx_point(double v)
{
    constexpr double limit = 1 << 22;
    return (int32_t)std::clamp(v, -limit, limit);
}

// The text's fields split at '-', each trimmed and lower-cased.
static std::string fx_field(const char *text, int n)
{
    return text_lower(text_trim_blanks(text_field(text, n, '-')));
}

// Centres and positions: bits 0-9 x, bits 10-19 y.
static int32_t fx_position(const std::string &x, const std::string &y)
{
    return (text_atoi(x) & 1023) | (text_atoi(y) & 1023) << 10;
}

int32_t fx_scene_overlay_fft_param(const char *text)
{
    return fx_position(fx_field(text, 0), fx_field(text, 1));
}

int32_t fx_scene_overlay_fft_osci_param(const char *text)
{
    int32_t p = fx_position(fx_field(text, 0), fx_field(text, 1));
    for (int n = 2; n < 4; n++) {
        std::string word = fx_field(text, n);
        if (word == "circ")
            p |= fx_osci_rings;
        else if (word == "line")
            p |= fx_osci_bars;
    }
    return p;
}

void fx_scene_overlay_fft_osci(uint32_t *frame, uint32_t *, int32_t level, int32_t param)
{
    if (level <= 0)
        return;
    const int32_t m = level * 255 / 2047;
    int32_t cx = x_res / 2, cy = y_res / 2;
    bool bars = true, rings = false;
    if (param != 0) {
        cx = param & 1023;
        cy = (param >> 10) & 1023;
        bars = (param & fx_osci_bars) != 0;
        rings = (param & fx_osci_rings) != 0;
    }
    const float scale = 2047000.0f / (float)level;
    if (bars) {
        for (int32_t i = 0; i < 128; i++) {
            const int32_t a = fx_spectrum_length(audio_spectrum[i] * scale);
            const uint8_t o = (uint8_t)(((127 - i) * m) >> 7);
            const int32_t x = cx + 4 * i, x2 = cx - 4 * i - 1;
            gfx_line_aa(frame, x, cy, x, cy - a, fx_white, o, 0);
            gfx_line_aa(frame, x, cy - a, x + 4, cy, fx_white, o, 0);
            gfx_line_aa(frame, x, cy, x, cy + a, fx_white, o, 0);
            gfx_line_aa(frame, x, cy + a, x + 4, cy, fx_white, o, 0);
            gfx_line_aa(frame, x2, cy, x2, cy - a + 1, fx_white, o, 0);
            gfx_line_aa(frame, x2, cy - a + 1, x2 - 4, cy + 1, fx_white, o, 0);
            gfx_line_aa(frame, x2, cy, x2, cy + a + 1, fx_white, o, 0);
            gfx_line_aa(frame, x2, cy + a + 1, x2 - 4, cy + 1, fx_white, o, 0);
        }
    }
    if (rings) {
        for (int32_t i = 0; i < 512; i++) {
            const int32_t r = fx_spectrum_length(audio_spectrum[i] * scale);
            gfx_ring(frame, cx, cy, r, fx_white, (uint8_t)((std::min(r, 255) * m) >> 8));
        }
    }
}

void fx_scene_overlay_fft_hex(uint32_t *frame, uint32_t *, int32_t level, int32_t param)
{
    const int32_t x = param & 1023, y = (param >> 10) & 1023;
    const int32_t count = std::clamp(level, 0, 2047) * 512 / 2047;
    for (int32_t i = 0; i < count; i++)
        gfx_text_printf(frame, x + (i / 48) * 128, y + (i % 48) * 8, 1, "%.7f", (double)audio_spectrum[i]);
}

// One walk of 256 steps from (x, y) with the step factor scale x 2047 /
// level; every 128 steps a branch turns off to alternating sides while
// depth lasts, at four fifths of the scale.
static void fx_scene_overlay_fft_lines_draw(uint32_t *frame, int32_t x, int32_t y, float angle, int32_t scale,
                                            int32_t level, int32_t depth)
{
    const double sn = std::sin((double)angle), cs = std::cos((double)angle);
    const float step = (float)scale * 2047.0f / (float)level;
    const uint8_t opacity = (uint8_t)(level * 255 / 2047);
    float g = 1.0f;
    for (int32_t i = 0; i <= 510; i += 2) {
        const int32_t h = fx_spectrum_length(audio_spectrum[i] * step);
        const int32_t k = fx_spectrum_length(audio_spectrum[i + 1] * step);
        const int32_t nx = fx_point(x + sn * h + cs * k), ny = fx_point(y + cs * h - sn * k);
        if (i != 0) {
            if (opacity > 0)
                gfx_line_aa(frame, x, y, nx, ny, fx_white, opacity, 1);
            if (i % 128 == 0 && depth != 0) {
                fx_scene_overlay_fft_lines_draw(frame, nx, ny, g * (0.392699081625f + angle), scale * 80 / 100,
                                                level, depth - 1);
                g = -g;
            }
        }
        x = nx;
        y = ny;
    }
}

// Eight main walks of step factor 40 x 2047 with two generations of
// branches (32 and 25); the centre is fixed, not the frame's middle. At
// level 0 the walk would divide by it: nothing is drawn, as with the
// oscilloscope.
void fx_scene_overlay_fft_lines(uint32_t *frame, uint32_t *, int32_t level, int32_t param)
{
    if (level <= 0)
        return;
    const int32_t cx = param == 0 ? 640 : param & 1023;
    const int32_t cy = param == 0 ? 360 : (param >> 10) & 1023;
    for (float a = 0; a < 6.283185306f; a = (float)(a + 0.78539816325))
        fx_scene_overlay_fft_lines_draw(frame, cx, cy, a, 40, level, 2);
}
