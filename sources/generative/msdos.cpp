// The ms-dos source: the PC machine's screen in a mixer channel. Each frame
// runs the budget of instructions, then draws the 80 x 25 text screen from
// video memory in 16 x 28-pixel cells, or the monochrome or colour graphics
// when the guest has switched the adapter on (port 0x3B8 bit 1).
//
// Threads: one machine for every channel. Channels render on the engine
// thread and the render workers at once, so the run and the paint hold
// msdos_lock; the engine thread hands keys over through msdos_keyboard's
// pending byte and the mouse through one atomic word (msdos_host.h).
#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/input_event.h"
#include "core/rows.h"
#include "core/source.h"
#include "gfxlib/gfx_text.h"
#include "mixer/mixer.h"
#include "sources/generative/generative_sources.h"
#include "sources/generative/msdos.h"
#include "sources/generative/msdos_host.h"
#include "sources/picture/source_panel.h"
#include "sources/generative/msdos_machine.h"

#include <algorithm>
#include <cstring>
#include <mutex>

// Filled by the engine's key handler while capture is on, taken by the
// machine's key interrupt.
msdos_keyboard_record msdos_keyboard;
static_assert(sizeof(msdos_keyboard_record) == 5 && std::atomic<uint8_t>::is_always_lock_free);

namespace {
enum : uint8_t { key_free, key_waiting, key_taking };
}

void msdos_key_give(uint8_t ch, uint8_t scan)
{
    std::atomic<uint8_t> &state = msdos_keyboard.pending;
    uint8_t seen = state.load(std::memory_order_acquire);
    // A waiting key is taken back so the new one replaces it; while the
    // machine copies one out (a few loads) it is the machine's: wait.
    while (seen != key_free) {
        if (seen == key_taking) {
            state.wait(key_taking, std::memory_order_acquire);
            seen = state.load(std::memory_order_acquire);
        } else {
            state.compare_exchange_weak(seen, key_free, std::memory_order_acquire);
        }
    }
    msdos_keyboard.ch = ch;
    msdos_keyboard.scan = scan;
    state.store(key_waiting, std::memory_order_release);
}

bool msdos_key_take(uint8_t &ch, uint8_t &scan)
{
    std::atomic<uint8_t> &state = msdos_keyboard.pending;
    uint8_t waiting = key_waiting;
    if (!state.compare_exchange_strong(waiting, key_taking, std::memory_order_acquire, std::memory_order_relaxed))
        return false;
    ch = msdos_keyboard.ch;
    scan = msdos_keyboard.scan;
    state.store(key_free, std::memory_order_release);
    state.notify_all();
    return true;
}

namespace {

std::mutex msdos_lock;

// Text colours by attribute nibble (red, green, blue); backgrounds use the
// first eight.
constexpr uint32_t msdos_palette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
constexpr uint32_t msdos_cursor_colour = 0xC0C0C0;
constexpr uint16_t msdos_colour_words[4] = {0x0000, 0x1F1F, 0xE3E3, 0xFFFF};
constexpr int msdos_group_max = 65792;

uint8_t msdos_nibbles[16][4];
uint16_t msdos_groups[msdos_group_max];
int msdos_group_count;
// What the tables were built for: rebuilt when the guest changes it.
uint16_t msdos_built_width, msdos_built_height;
bool msdos_built_colour;

void fill_rect(uint32_t *frame, int x0, int y0, int x1, int y1, uint32_t colour)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, (int)x_res);
    y1 = std::min(y1, (int)y_res);
    for (int y = y0; y < y1; y++)
        std::fill(frame + (size_t)y * x_res + x0, frame + (size_t)y * x_res + std::max(x0, x1), colour);
}

void build_graphics_tables(bool colour, int w, int h)
{
    for (int k = 0; k < 16; k++)
        for (int p = 0; p < 4; p++) {
            if (colour) {
                uint32_t entry = msdos_colour_words[k >> 2] | (uint32_t)msdos_colour_words[k & 3] << 16;
                msdos_nibbles[k][p] = (uint8_t)(entry >> (8 * p));
            } else {
                msdos_nibbles[k][p] = (k >> (3 - p)) & 1 ? 0xFF : 0;
            }
        }
    // A picture larger than the table keeps the groups that fit.
    msdos_group_count = w < 8 ? 0 : std::min(w * h / 4, msdos_group_max);
    for (int k = 0; k < msdos_group_count; k++) {
        int interleave = colour ? ((2 * k / w) & 1) : ((4 * k / w) & 3);
        msdos_groups[k] = (uint16_t)((k / w) * (w / 8) + interleave * 0x2000 + (k / 2) % (w / 8));
    }
    msdos_built_width = (uint16_t)w;
    msdos_built_height = (uint16_t)h;
    msdos_built_colour = colour;
}

}  // namespace

int32_t msdos_default_budget = 32768;

void msdos_reboot()
{
    std::lock_guard<std::mutex> hold(msdos_lock);
    msdos_screen.graphics_active = 0;
    msdos_screen.cursor_col = msdos_screen.cursor_row = 0;
    msdos_source_boot();
}

// Called by msdos_run at the end of a run whose budget ran out.
void msdos_graphics_output(uint32_t *frame)
{
    if (!(msdos_ports[0x3B8] & 2)) {
        msdos_screen.graphics_active = 0;
        return;
    }
    bool colour = msdos_mem[0x4AC] != 0;
    int w = msdos_gfx_width, h = msdos_gfx_height;
    if (!msdos_screen.graphics_active || w != msdos_built_width || h != msdos_built_height || colour != msdos_built_colour)
        build_graphics_tables(colour, w, h);
    msdos_screen.graphics_active = 1;
    if (!frame || msdos_group_count == 0)
        return;
    uint32_t base = 0xB0000 + ((colour || (msdos_ports[0x3B8] & 0x80)) ? 0x8000 : 0);
    // The picture is centred; what lies outside the frame is not drawn.
    int64_t start = ((int64_t)(y_res - h) * x_res + x_res - w) / 2;
    int64_t y0 = start >= 0 ? start / x_res : -((-start + x_res - 1) / x_res);
    int64_t x0 = start - y0 * x_res;
    int groups_per_row = w / 4;
    for (int g = 0; g < msdos_group_count; g++) {
        uint8_t byte = msdos_mem[base + msdos_groups[g]];
        const uint8_t *v = msdos_nibbles[g & 1 ? byte & 0x0F : byte >> 4];
        int64_t py = y0 + g / groups_per_row;
        if (py < 0 || py >= y_res)
            continue;
        for (int p = 0; p < 4; p++) {
            int64_t px = x0 + (g % groups_per_row) * 4 + p;
            if (px < 0 || px >= x_res)
                continue;
            uint32_t &pixel = frame[py * x_res + px];
            uint32_t blue = (v[p] * 64u) & 0xFF, green = (v[p] & 0x1Cu) * 8, red = v[p] & 0xE0u;
            pixel = (pixel & 0xFF000000u) | red << 16 | green << 8 | blue;
        }
    }
}

// The 80 x 25 text screen in cells of 16 x 28 pixels, each glyph row and
// column doubled, the background under it; the cursor a bar at the
// bottom of its cell. A pixel row at a time, its cells' colours and glyph
// bits looked up once, the text rows over the team (they write rows of
// the frame of their own).
static void msdos_paint_text(uint32_t *frame)
{
    const gfx_font &font = gfx_fonts[gfx_font_text_mode];
    const int w = std::min((int)x_res, 80 * 16);
    rows_for(0, 25, [&](int64_t r) {
        const uint8_t *cells = msdos_mem + 0xB8000 + 160 * r;
        for (int k = 0; k < 28 && 28 * r + k < y_res; k++) {
            uint32_t *row = frame + (size_t)(28 * r + k) * x_res;
            const int gy = k / 2;
            for (int c = 0; c < 80 && 16 * c < w; c++) {
                const uint8_t ch = cells[2 * c], attr = cells[2 * c + 1];
                const uint32_t back = msdos_palette[(attr >> 4) & 7], fore = msdos_palette[attr & 15];
                uint8_t bits = 0;
                if (gy < font.height && ch >= font.first_char && ch <= font.last_char)
                    bits = font.glyphs[((size_t)(ch - font.first_char) * font.height + gy) * font.row_bytes];
                for (int x = 16 * c, end = std::min(16 * c + 16, w); x < end; x++)
                    row[x] = bits & (0x80 >> ((x - 16 * c) / 2)) ? fore : back;
            }
        }
    });
    int cx = 16 * msdos_screen.cursor_col, cy = 28 * msdos_screen.cursor_row;
    if (cx + 2 <= x_res && cy + 26 <= y_res)
        fill_rect(frame, cx + 2, cy + 26, cx + 15, cy + 29, msdos_cursor_colour);
}

static void msdos_paint(source_ctx *ctx)
{
    uint32_t *frame = static_cast<uint32_t *>(ctx->frame && *ctx->frame ? *ctx->frame : mix_frame);
    if (!frame)
        return;
    frame_clear(frame);
    int32_t budget = ctx->params ? *static_cast<const int32_t *>(ctx->params) : msdos_default_budget;
    std::lock_guard<std::mutex> hold(msdos_lock);
    msdos_run(frame, budget);
    if (!msdos_screen.graphics_active)
        msdos_paint_text(frame);
}

void msdos_handler(uint8_t code, source_ctx *ctx)
{
    switch (code) {
    case msg_load: {
        std::lock_guard<std::mutex> hold(msdos_lock);
        msdos_source_boot();
        break;
    }
    case msg_reset:
        msdos_default_budget = 32768;
        msdos_keyboard.capture = 1;
        break;
    case msg_input:
        if (ctx->input && ctx->input->type == input_mouse_event) {
            msdos_mouse_set(ctx->input->x, ctx->input->y, ctx->input->button1 != 0);
        }
        break;
    case msg_render:
        msdos_paint(ctx);
        break;
    case msg_deactivate:
        msdos_keyboard.capture = 0;
        break;
    case msg_build_panels:
        source_panel_answer(ctx, msdos_panels, msdos_panel);
        break;
    default:
        break;
    }
    source_answer(ctx, &msdos_default_budget, sizeof msdos_default_budget);
}
