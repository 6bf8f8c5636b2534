// The fader mode table and what every mode shares: the lookups, the input
// hooks of the fader being run and the frame sizes the kernels accept.
//
// Threads: see fader_modes.h; the table is constant.
#include "mixer/faders/fader_modes.h"

#include "core/core_state.h"
#include "core/engine_settings.h"
#include "core/input_event.h"
#include "mixer/mixer.h"

#include <cstring>

// The lookups stop at the first null handler, so the closing row must stay last and a new mode
// goes above it, with fader_mode_count raised to match. Keys are compared as character codes, here
// digits and upper-case letters.
static const fader_mode fader_builtin_modes[fader_mode_count + 1] = {
    {fader_cross, "cross", '1'},
    {fader_strobo, "strobo", '2'},
    {fader_stripe, "stripe", '3'},
    {fader_fatstripe, "fatstripe", '4'},
    {fader_shift1, "shift1", '5'},
    {fader_shift2, "shift2", '6'},
    {fader_map_do, "map", '7'},
    {fader_lumakey, "lumakey", '8'},
    {fader_lumashade, "lumashade", '9'},
    {fader_1hstripe, "1hstripe", 'Q'},
    {fader_1vstripe, "1vstripe", 'W'},
    {fader_map_alfa, "mapalfa", 'E'},
    {fader_map_alfarot, "mapalfarot", 'R'},
    {fader_movebox, "movebox", 'T'},
    {fader_hstripes, "hstripes", 'Y'},
    {fader_vstripes, "vstripes", 'U'},
    {fader_flash, "flash", 'S'},
    {fader_lumacut, "lumacut", 'G'},
    {fader_lumacutinv, "lumacutinv", 'H'},
    {fader_keyindark, "keyindark", 'J'},
    {fader_keyinlite, "keyinlite", 'K'},
    {fader_add, "add", 'I'},
    {fader_addsatur, "addsatur", 'O'},
    {fader_dif, "dif", 'P'},
    {fader_offset, "offset", 'F'},
    {fader_colorize, "colorize", 'L'},
    {fader_alfa, "alfa", 'A'},
    {nullptr, "", 0},
};

const fader_mode *fader_modes = fader_builtin_modes;

const fader_mode *fader_modes_builtin()
{
    return fader_builtin_modes;
}

const fader_mode *fader_mode_find(const char *name)
{
    // The end row is never compared, so an empty name gives null. strcmp is case-sensitive:
    // "Cross" does not find "cross".
    for (const fader_mode *m = fader_modes; m->handler; m++)
        if (strcmp(m->name, name) == 0)
            return m;
    return nullptr;
}

const fader_mode *fader_mode_find_key(int32_t key)
{
    // Key 0 gives null too, since the loop ends before the row that holds it.
    for (const fader_mode *m = fader_modes; m->handler; m++)
        if (m->key == key)
            return m;
    return nullptr;
}

static void *fader_call_hook(int slot)
{
    // The slot holds a function's address as a plain pointer. An empty slot and a hook that
    // returns null look the same to the caller.
    auto hook = reinterpret_cast<void *(*)()>(frame_pool[slot]);
    return hook ? hook() : nullptr;
}

void *fader_left_input()
{
    return fader_call_hook(50);
}

void *fader_right_input()
{
    return fader_call_hook(51);
}

bool fader_frame_size_ok(int32_t width, int32_t height)
{
    // 6 x 4 passes with 24 pixels, 6 x 2 fails with 12. The product is taken in 64 bits so that
    // large sizes cannot overflow.
    return width > 0 && height > 0 && width % 2 == 0 && ((int64_t)width * height) % 8 == 0;
}

int32_t fader_threads = 0;

bool fader_fetch(int32_t value, uint32_t **left, const uint32_t **right)
{
    *left = nullptr;
    *right = nullptr;
    // The hook is called for its effect alone; its frame is dropped and both outputs stay null.
    if (value <= 0) {
        fader_left_input();
        return false;
    }
    if (value >= 255) {
        fader_right_input();
        return false;
    }
    *left = static_cast<uint32_t *>(fader_left_input());
    *right = static_cast<const uint32_t *>(fader_right_input());
    // A frame mixed with itself needs no blend, so equal pointers also give false.
    return *left && *right && (const void *)*left != (const void *)*right;
}

bool fader_plain_message(uint8_t code, fader_ctx *ctx)
{
    // Only the terminator is written. Messages 2 and 3 leave the text alone and give false.
    if (code == fader_msg_selected)
        ctx->param[0] = 0;
    return code == fader_msg_render;
}

bool fader_plain_render(uint8_t code, fader_ctx *ctx, uint32_t **left, const uint32_t **right)
{
    // The order matters: the input hooks must run for a render message only.
    return fader_plain_message(code, ctx) && fader_fetch(ctx->value, left, right);
}

uint32_t fader_outline_word()
{
    const uint8_t *rgb = mixer_state.fader[0].outline_color;
    // The bytes 16, 32, 48 give 0x102030.
    return (uint32_t)rgb[0] << 16 | (uint32_t)rgb[1] << 8 | rgb[2];
}

bool fader_outline_on()
{
    return mixer_state.fader[0].outline != 0;
}

void **fader_result_frame(uint8_t kind)
{
    // The address of the frame pointer is returned, not the frame, so a caller can swap its own
    // buffer in, as fader_shift_build does.
    return kind == 2 && engine_settings.master_last ? &out_frame : &mix_frame;
}

uint8_t fader_ctrl_key(const fader_ctx *ctx)
{
    const input_event *in = ctx->input;
    // A message without an input record counts as no key.
    if (!in || in->type != 2 || !in->lctrl)
        return 0;
    return in->key;
}
