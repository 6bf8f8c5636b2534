#include "gfxlib/gfx_hue.h"

#include <cstddef>

namespace {

// The wheel's fixed rows; the rows between them move linearly, so every
// row keeps one channel at 255 and one at or next to 0.
struct hue_anchor {
    int index;
    uint8_t r, g, b;
};
constexpr hue_anchor anchors[] = {
    {0, 255, 0, 0},      {16, 255, 93, 0},    {32, 255, 211, 0},   {41, 255, 255, 0},   {48, 226, 255, 0},
    {64, 118, 255, 0},   {80, 17, 255, 0},    {85, 0, 255, 1},     {96, 0, 255, 52},    {112, 0, 255, 158},
    {128, 0, 255, 247},  {130, 0, 255, 254},  {144, 0, 181, 255},  {160, 0, 60, 255},   {171, 0, 1, 255},
    {176, 16, 0, 255},   {192, 110, 0, 255},  {208, 215, 0, 255},  {218, 255, 0, 254},  {224, 255, 0, 224},
    {240, 255, 0, 101},  {255, 255, 0, 4},
};

// A channel held at 254 or 255 at both ends stays at 255 in between, so
// the row keeps its full channel while another one moves.
constexpr uint8_t between(uint8_t a, uint8_t b, int t, int span)
{
    if (a >= 254 && b >= 254 && t != 0 && t != span)
        return 255;
    return (uint8_t)(a + ((b - a) * t + (b >= a ? span / 2 : -span / 2)) / span);
}

constexpr std::array<gfx_rgb, 256> make_wheel()
{
    std::array<gfx_rgb, 256> w{};
    for (size_t k = 0; k + 1 < sizeof anchors / sizeof anchors[0]; k++) {
        const hue_anchor &a = anchors[k], &b = anchors[k + 1];
        const int span = b.index - a.index;
        for (int i = a.index; i <= b.index; i++) {
            const int t = i - a.index;
            w[(size_t)i] = {between(a.r, b.r, t, span), between(a.g, b.g, t, span), between(a.b, b.b, t, span)};
        }
    }
    return w;
}

}  // namespace

const std::array<gfx_rgb, 256> hue_palette = make_wheel();
