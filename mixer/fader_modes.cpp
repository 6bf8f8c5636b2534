// The fader mode table and what every mode shares: the lookups, the input
// hooks of the fader being run and the frame sizes the kernels accept.
//
// Threads: see fader_modes.h; the table is constant.
#include "mixer/fader_modes.h"

#include "mixer/mixer.h"

#include <cstring>

// A mode whose blend is not built yet shows its left input unchanged.
static void fader_pending(uint8_t code, fader_ctx *ctx)
{
    if (code == fader_msg_render)
        fader_left_input();
    else if (code == fader_msg_selected)
        ctx->param[0] = 0;
}

// The same for the modes that key on brightness by default.
static void fader_pending_luma(uint8_t code, fader_ctx *ctx)
{
    if (code == fader_msg_selected)
        strcpy(ctx->param, "luma");
    else
        fader_pending(code, ctx);
}

static const fader_mode fader_builtin_modes[fader_mode_count + 1] = {
    {fader_cross, "cross", '1'},
    {fader_pending, "strobo", '2'},
    {fader_pending, "stripe", '3'},
    {fader_pending, "fatstripe", '4'},
    {fader_pending, "shift1", '5'},
    {fader_pending, "shift2", '6'},
    {fader_pending, "map", '7'},
    {fader_pending_luma, "lumakey", '8'},
    {fader_pending_luma, "lumashade", '9'},
    {fader_pending, "1hstripe", 'Q'},
    {fader_pending, "1vstripe", 'W'},
    {fader_pending, "mapalfa", 'E'},
    {fader_pending, "mapalfarot", 'R'},
    {fader_pending, "movebox", 'T'},
    {fader_pending, "hstripes", 'Y'},
    {fader_pending, "vstripes", 'U'},
    {fader_pending, "flash", 'S'},
    {fader_pending_luma, "lumacut", 'G'},
    {fader_pending_luma, "lumacutinv", 'H'},
    {fader_pending_luma, "keyindark", 'J'},
    {fader_pending_luma, "keyinlite", 'K'},
    {fader_pending, "add", 'I'},
    {fader_pending, "addsatur", 'O'},
    {fader_pending, "dif", 'P'},
    {fader_pending, "offset", 'F'},
    {fader_pending, "colorize", 'L'},
    {fader_pending, "alfa", 'A'},
    {nullptr, "", 0},
};

const fader_mode *fader_modes = fader_builtin_modes;

const fader_mode *fader_modes_builtin()
{
    return fader_builtin_modes;
}

const fader_mode *fader_mode_find(const char *name)
{
    for (const fader_mode *m = fader_modes; m->handler; m++)
        if (strcmp(m->name, name) == 0)
            return m;
    return nullptr;
}

const fader_mode *fader_mode_find_key(int32_t key)
{
    for (const fader_mode *m = fader_modes; m->handler; m++)
        if (m->key == key)
            return m;
    return nullptr;
}

static void *fader_call_hook(int slot)
{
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
    return width > 0 && height > 0 && width % 2 == 0 && ((int64_t)width * height) % 8 == 0;
}
