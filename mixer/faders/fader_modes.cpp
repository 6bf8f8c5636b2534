// The fader mode table and what every mode shares: the lookups, the input
// hooks of the fader being run and the frame sizes the kernels accept.
//
// Threads: see fader_modes.h; the table is constant.
#include "mixer/faders/fader_modes.h"

#include "mixer/mixer.h"

#include <cstring>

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
