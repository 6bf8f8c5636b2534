// Stands in for the fader mode table until the frame mix brings it: the 27
// rows by name and key, each mode leaving its input as it is; the luma
// modes choose "luma" as their text.
#include "mixer/fader_modes.h"

#include <cstring>

// Answers the selected message with a default parameter text and ignores render, deselected and
// input, so no frame is touched. Handlers are reached through table rows: both lookups walk from
// fader_modes to the row with a null handler, and mixer_set_fader_mode sends the found row's
// handler the selected message, then stores the text left in ctx.
static void fader_pending(uint8_t code, fader_ctx *ctx)
{
    if (code == fader_msg_selected)
        ctx->param[0] = 0;
}

static void fader_pending_luma(uint8_t code, fader_ctx *ctx)
{
    // Takes five bytes with the terminator, within the 30 of param.
    if (code == fader_msg_selected)
        strcpy(ctx->param, "luma");
}

void fader_cross(uint8_t code, fader_ctx *ctx)
{
    fader_pending(code, ctx);
}

// The extra element is the end row; its null handler stops both lookups, so it must stay last.
static const fader_mode fader_builtin_modes[fader_mode_count + 1] = {
    {fader_cross, "cross", '1'},          {fader_pending, "strobo", '2'},
    {fader_pending, "stripe", '3'},       {fader_pending, "fatstripe", '4'},
    {fader_pending, "shift1", '5'},       {fader_pending, "shift2", '6'},
    {fader_pending, "map", '7'},          {fader_pending_luma, "lumakey", '8'},
    {fader_pending_luma, "lumashade", '9'}, {fader_pending, "1hstripe", 'Q'},
    {fader_pending, "1vstripe", 'W'},     {fader_pending, "mapalfa", 'E'},
    {fader_pending, "mapalfarot", 'R'},   {fader_pending, "movebox", 'T'},
    {fader_pending, "hstripes", 'Y'},     {fader_pending, "vstripes", 'U'},
    {fader_pending, "flash", 'S'},        {fader_pending_luma, "lumacut", 'G'},
    {fader_pending_luma, "lumacutinv", 'H'}, {fader_pending_luma, "keyindark", 'J'},
    {fader_pending_luma, "keyinlite", 'K'}, {fader_pending, "add", 'I'},
    {fader_pending, "addsatur", 'O'},     {fader_pending, "dif", 'P'},
    {fader_pending, "offset", 'F'},       {fader_pending, "colorize", 'L'},
    {fader_pending, "alfa", 'A'},         {nullptr, "", 0},
};

// The rows are const but the pointer is not: if it is redirected, the lookups search the other
// table while fader_modes_builtin still returns this one.
const fader_mode *fader_modes = fader_builtin_modes;

const fader_mode *fader_modes_builtin()
{
    return fader_builtin_modes;
}

const fader_mode *fader_mode_find(const char *name)
{
    // The handler is tested before the name, so the end row's "" never matches and an empty name
    // gives null. Case counts: "Cross" is not found.
    for (const fader_mode *m = fader_modes; m->handler; m++)
        if (strcmp(m->name, name) == 0)
            return m;
    return nullptr;
}

const fader_mode *fader_mode_find_key(int32_t key)
{
    // Letter keys are stored in upper case: 'Q' finds 1hstripe, 'q' gives null.
    for (const fader_mode *m = fader_modes; m->handler; m++)
        if (m->key == key)
            return m;
    return nullptr;
}
