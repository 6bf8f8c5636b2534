// The generator block and the pattern-band box.
//
// State: none beyond the blocks' records, which their pages own; the
// engine thread only.
#include "gui/pages/gui_generator_block.h"

#include "gui/gui.h"
#include "gui/gui_text.h"
#include "gui/pages/gui_page_mixer_kinds.h"
#include "gui/pages/gui_pages.h"

#include <algorithm>

namespace {

// Builds the bars, numbers, wave name and scope for one lfo_gen, and separately paints a patterned
// border into the GUI bitmap. Binding fills the records with addresses inside the generator and
// inside the block itself. Layout then writes rows that point at those records, and the wave
// callbacks get the generator back through their user pointer. Both objects must therefore stay at
// the same address for as long as the rows are in use. The border painter shares no state with the
// block.
gui_rec_fader block_fader(const char *label, int32_t maximum, int32_t *value, const char *help)
{
    gui_rec_fader f{};
    f.mode = gui_fader_vertical;
    f.label = label;
    f.width = 1;
    f.height = 4;
    f.maximum = maximum;
    f.value = value;
    f.last_shown = -1;
    f.help = help;
    return f;
}

gui_rec_number block_number(const char *label, int32_t maximum, int32_t *value, const char *help)
{
    return {label, 0, maximum, value, -1, help, -1};
}

// The remainder of a negative dividend is negative in C++, so n is added back: -1 with n = 4 gives
// r = -1 and returns 3. n must be positive.
int32_t floor_mod(int32_t v, int32_t n)
{
    int32_t r = v % n;
    return r < 0 ? r + n : r;
}

} // namespace

void gui_generator_block_bind(gui_generator_block *b, lfo_gen *g, const char *title)
{
    *b = {};
    b->gen = g;
    b->title = {title};
    b->rand_fader = block_fader("#02#r", 127, &g->rand, "GNRN");
    b->len_fader = block_fader("#02#l", 127, &g->len, "GNLN");
    b->sin_fader = block_fader("#02#s", 127, &g->sin, "GNWA");
    b->freq_fader = block_fader("#02#f", 128, &g->freq, "GNFQ");
    b->off_fader = block_fader("#02#o", 127, &g->off, "GNOF");
    b->hold_fader = block_fader("#02#h", 127, &g->hold, "GNSH");
    // This pair and rand_len_number below hold the address of the same switch_a, so one flip
    // changes bar and number together. The freq/off pairs share switch_b in the same way.
    b->rand_len_fader = {&b->rand_fader, &b->len_fader, &b->switch_a, -1};
    b->freq_off_fader = {&b->freq_fader, &b->off_fader, &b->switch_b, -1};
    // The limit is handed over as the address of amp, not as its value at binding time.
    b->sin_fader_max = {&b->sin_fader, &g->amp};
    b->rand_number = block_number("#02#~169~rnd", 127, &g->rand, "GNRN");
    b->len_number = block_number("#02#~169~len", 127, &g->len, "GNLN");
    b->sin_number = block_number("#02#~169~", 127, &g->sin, "GNWA");
    b->freq_number = block_number("#02#~169~frq", 128, &g->freq, "GNFQ");
    b->off_number = block_number("#02#~169~off", 127, &g->off, "GNOF");
    b->hold_number = block_number("#02#~169~s&h", 127, &g->hold, "GNSH");
    b->rand_len_number = {&b->rand_number, &b->len_number, &b->switch_a, -1};
    b->freq_off_number = {&b->freq_number, &b->off_number, &b->switch_b, -1};
    b->sin_number_max = {&b->sin_number, &g->amp};
    b->wave.produce = gui_generator_wave_text;
    b->wave.user = g;
    b->wave.click = gui_generator_wave_click;
    b->wave.help = "GNWF";
    b->scope = {2, 5, &g->out_x, nullptr, 10, "GNSC", {}};
}

void gui_generator_block_layout(gui_generator_block *b, int32_t x, int32_t y, gui_layout_entry *rows)
{
    // The array bound rejects a twelfth row at compile time, but a missing row would be
    // zero-filled and still copied out.
    const gui_layout_entry block[gui_generator_block_rows] = {
        {page_kind_fader_switch, x, y, 0, &b->rand_len_fader},
        {page_kind_fader_dynmax, x + 2, y, 0, &b->sin_fader_max},
        {page_kind_fader_switch, x + 4, y, 0, &b->freq_off_fader},
        {page_kind_fader, x + 6, y, 0, &b->hold_fader},
        {page_kind_text, x + 8, y, 0, &b->title},
        {page_kind_number_switch, x + 8, y + 1, 0, &b->rand_len_number},
        {page_kind_number_dynmax, x + 8, y + 2, 0, &b->sin_number_max},
        {page_kind_dyntext, x + 12, y + 2, 0, &b->wave},
        {page_kind_number_switch, x + 8, y + 3, 0, &b->freq_off_number},
        {page_kind_number, x + 8, y + 4, 0, &b->hold_number},
        {page_kind_scope, x + 16, y, 0, &b->scope},
    };
    // No closing -1 row is written, so the block can sit in the middle of a longer list.
    std::copy(block, block + gui_generator_block_rows, rows);
}

// Below 0 the generator runs its sine, so the name says so.
const char *gui_generator_wave_text(void *user, uint8_t *)
{
    static const char *const names[4] = {"#02#sin", "#02#saw", "#02#sqr", "#02#trg"};
    const auto *g = static_cast<const lfo_gen *>(user);
    if (!g)
        return "";
    return names[std::clamp(g->wave, 0, 3)];
}

void gui_generator_wave_click(void *user, gui_rec_dyntext *, gui_item *)
{
    auto *g = static_cast<lfo_gen *>(user);
    // The step wraps: 3 goes to 0, and a wave of -1 also goes to 0.
    if (g && gui_event.left_pressed)
        g->wave = floor_mod(g->wave + 1, 4);
}

void gui_page_pattern_frame(int32_t x, int32_t y, int32_t w, int32_t h, int32_t pattern)
{
    const picture &p = gui_pages_art.pattern;
    if (p.kind != gfx_kind_32bit || !p.pixels || !gui_bitmap || pattern < 0 || w <= 0 || h <= 0)
        return;
    const auto *sheet = reinterpret_cast<const uint32_t *>(p.pixels);
    // Widened before use, so a large pattern number cannot overflow. Pattern 3 starts at column
    // 48.
    const int64_t column0 = 16 * (int64_t)pattern;
    const int32_t bands[4][4] = {{x, y, w, 4}, {x, y + h - 4, w, 4}, {x, y, 4, h}, {x + w - 4, y, 4, h}};
    for (const auto &b : bands) {
        // Clipping to the bitmap first also keeps px and py non-negative, which the modulo 16
        // below relies on.
        const int32_t x0 = std::max(b[0], 0), y0 = std::max(b[1], 0);
        const int32_t x1 = std::min(b[0] + b[2], gui_width), y1 = std::min(b[1] + b[3], gui_height);
        for (int32_t py = y0; py < y1; py++) {
            const int32_t ty = py % 16;
            if (ty >= p.height)
                continue;
            for (int32_t px = x0; px < x1; px++) {
                const int64_t tx = column0 + px % 16;
                if (tx >= p.width)
                    continue;
                // The texel depends on the pixel's position alone, so corner pixels covered by two
                // bands get the same value twice.
                const uint32_t v = sheet[(size_t)ty * (size_t)p.width + (size_t)tx];
                if (v)
                    gui_bitmap[(size_t)py * (size_t)gui_width + (size_t)px] = v;
            }
        }
        if (x0 < x1 && y0 < y1)
            gui_dirty_add(x0, y0, x1 - x0, y1 - y0);
    }
}
