/*
 * Turns SDL scancodes into the scan code, extended bit and virtual key the engine works with. A
 * key name can first be turned into an SDL scancode, which the lookup then searches for row by row
 * in a constant table. The table ends with an SDL_SCANCODE_UNKNOWN row, so new keys must go above
 * it. Nothing here changes at run time, and the lookup depends on no earlier call.
 */
#include "platform/plat_keys.h"

#include <SDL.h>

// One key of the table. Each SDL scancode has a single row, so the order of the rows matters only
// for the closing one.
struct key_row {
    SDL_Scancode sdl;
    // Not unique by itself: keypad 7 and Home both have 0x47, and Pause and Num Lock both have
    // 0x45.
    uint8_t scan;
    // Tells apart keys that share a scan code: Return is 0x1C with 0, keypad Enter is 0x1C with 1,
    // and both have virtual key 0x0D.
    uint8_t extended;
    // Letters and digits use their ASCII codes, so A is 0x41. Keypad digits keep 0x60 to 0x69
    // whatever the Num Lock state, as the lookup does not ask for it.
    uint8_t vk;
};

// Left- and right-hand modifiers carry the side-specific virtual keys, as a
// low-level keyboard hook reports them.
static const key_row key_table[] = {
    {SDL_SCANCODE_ESCAPE, 0x01, 0, 0x1B},
    {SDL_SCANCODE_1, 0x02, 0, '1'}, {SDL_SCANCODE_2, 0x03, 0, '2'}, {SDL_SCANCODE_3, 0x04, 0, '3'},
    {SDL_SCANCODE_4, 0x05, 0, '4'}, {SDL_SCANCODE_5, 0x06, 0, '5'}, {SDL_SCANCODE_6, 0x07, 0, '6'},
    {SDL_SCANCODE_7, 0x08, 0, '7'}, {SDL_SCANCODE_8, 0x09, 0, '8'}, {SDL_SCANCODE_9, 0x0A, 0, '9'},
    {SDL_SCANCODE_0, 0x0B, 0, '0'},
    {SDL_SCANCODE_MINUS, 0x0C, 0, 0xBD}, {SDL_SCANCODE_EQUALS, 0x0D, 0, 0xBB},
    {SDL_SCANCODE_BACKSPACE, 0x0E, 0, 0x08}, {SDL_SCANCODE_TAB, 0x0F, 0, 0x09},
    {SDL_SCANCODE_Q, 0x10, 0, 'Q'}, {SDL_SCANCODE_W, 0x11, 0, 'W'}, {SDL_SCANCODE_E, 0x12, 0, 'E'},
    {SDL_SCANCODE_R, 0x13, 0, 'R'}, {SDL_SCANCODE_T, 0x14, 0, 'T'}, {SDL_SCANCODE_Y, 0x15, 0, 'Y'},
    {SDL_SCANCODE_U, 0x16, 0, 'U'}, {SDL_SCANCODE_I, 0x17, 0, 'I'}, {SDL_SCANCODE_O, 0x18, 0, 'O'},
    {SDL_SCANCODE_P, 0x19, 0, 'P'},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A, 0, 0xDB}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B, 0, 0xDD},
    {SDL_SCANCODE_RETURN, 0x1C, 0, 0x0D}, {SDL_SCANCODE_LCTRL, 0x1D, 0, 0xA2},
    {SDL_SCANCODE_A, 0x1E, 0, 'A'}, {SDL_SCANCODE_S, 0x1F, 0, 'S'}, {SDL_SCANCODE_D, 0x20, 0, 'D'},
    {SDL_SCANCODE_F, 0x21, 0, 'F'}, {SDL_SCANCODE_G, 0x22, 0, 'G'}, {SDL_SCANCODE_H, 0x23, 0, 'H'},
    {SDL_SCANCODE_J, 0x24, 0, 'J'}, {SDL_SCANCODE_K, 0x25, 0, 'K'}, {SDL_SCANCODE_L, 0x26, 0, 'L'},
    {SDL_SCANCODE_SEMICOLON, 0x27, 0, 0xBA}, {SDL_SCANCODE_APOSTROPHE, 0x28, 0, 0xDE},
    {SDL_SCANCODE_GRAVE, 0x29, 0, 0xC0}, {SDL_SCANCODE_LSHIFT, 0x2A, 0, 0xA0},
    {SDL_SCANCODE_BACKSLASH, 0x2B, 0, 0xDC},
    {SDL_SCANCODE_Z, 0x2C, 0, 'Z'}, {SDL_SCANCODE_X, 0x2D, 0, 'X'}, {SDL_SCANCODE_C, 0x2E, 0, 'C'},
    {SDL_SCANCODE_V, 0x2F, 0, 'V'}, {SDL_SCANCODE_B, 0x30, 0, 'B'}, {SDL_SCANCODE_N, 0x31, 0, 'N'},
    {SDL_SCANCODE_M, 0x32, 0, 'M'},
    {SDL_SCANCODE_COMMA, 0x33, 0, 0xBC}, {SDL_SCANCODE_PERIOD, 0x34, 0, 0xBE},
    {SDL_SCANCODE_SLASH, 0x35, 0, 0xBF}, {SDL_SCANCODE_RSHIFT, 0x36, 0, 0xA1},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, 0, 0x6A}, {SDL_SCANCODE_LALT, 0x38, 0, 0xA4},
    {SDL_SCANCODE_SPACE, 0x39, 0, 0x20}, {SDL_SCANCODE_CAPSLOCK, 0x3A, 0, 0x14},
    {SDL_SCANCODE_F1, 0x3B, 0, 0x70}, {SDL_SCANCODE_F2, 0x3C, 0, 0x71}, {SDL_SCANCODE_F3, 0x3D, 0, 0x72},
    {SDL_SCANCODE_F4, 0x3E, 0, 0x73}, {SDL_SCANCODE_F5, 0x3F, 0, 0x74}, {SDL_SCANCODE_F6, 0x40, 0, 0x75},
    {SDL_SCANCODE_F7, 0x41, 0, 0x76}, {SDL_SCANCODE_F8, 0x42, 0, 0x77}, {SDL_SCANCODE_F9, 0x43, 0, 0x78},
    {SDL_SCANCODE_F10, 0x44, 0, 0x79},
    {SDL_SCANCODE_PAUSE, 0x45, 0, 0x13}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x45, 1, 0x90},
    {SDL_SCANCODE_SCROLLLOCK, 0x46, 0, 0x91},
    {SDL_SCANCODE_KP_7, 0x47, 0, 0x67}, {SDL_SCANCODE_KP_8, 0x48, 0, 0x68}, {SDL_SCANCODE_KP_9, 0x49, 0, 0x69},
    {SDL_SCANCODE_KP_MINUS, 0x4A, 0, 0x6D},
    {SDL_SCANCODE_KP_4, 0x4B, 0, 0x64}, {SDL_SCANCODE_KP_5, 0x4C, 0, 0x65}, {SDL_SCANCODE_KP_6, 0x4D, 0, 0x66},
    {SDL_SCANCODE_KP_PLUS, 0x4E, 0, 0x6B},
    {SDL_SCANCODE_KP_1, 0x4F, 0, 0x61}, {SDL_SCANCODE_KP_2, 0x50, 0, 0x62}, {SDL_SCANCODE_KP_3, 0x51, 0, 0x63},
    {SDL_SCANCODE_KP_0, 0x52, 0, 0x60}, {SDL_SCANCODE_KP_PERIOD, 0x53, 0, 0x6E},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56, 0, 0xE2},
    {SDL_SCANCODE_F11, 0x57, 0, 0x7A}, {SDL_SCANCODE_F12, 0x58, 0, 0x7B},
    {SDL_SCANCODE_KP_ENTER, 0x1C, 1, 0x0D}, {SDL_SCANCODE_RCTRL, 0x1D, 1, 0xA3},
    {SDL_SCANCODE_KP_DIVIDE, 0x35, 1, 0x6F}, {SDL_SCANCODE_PRINTSCREEN, 0x37, 1, 0x2C},
    {SDL_SCANCODE_RALT, 0x38, 1, 0xA5},
    {SDL_SCANCODE_HOME, 0x47, 1, 0x24}, {SDL_SCANCODE_UP, 0x48, 1, 0x26}, {SDL_SCANCODE_PAGEUP, 0x49, 1, 0x21},
    {SDL_SCANCODE_LEFT, 0x4B, 1, 0x25}, {SDL_SCANCODE_RIGHT, 0x4D, 1, 0x27}, {SDL_SCANCODE_END, 0x4F, 1, 0x23},
    {SDL_SCANCODE_DOWN, 0x50, 1, 0x28}, {SDL_SCANCODE_PAGEDOWN, 0x51, 1, 0x22},
    {SDL_SCANCODE_INSERT, 0x52, 1, 0x2D}, {SDL_SCANCODE_DELETE, 0x53, 1, 0x2E},
    {SDL_SCANCODE_LGUI, 0x5B, 1, 0x5B}, {SDL_SCANCODE_RGUI, 0x5C, 1, 0x5C},
    {SDL_SCANCODE_APPLICATION, 0x5D, 1, 0x5D},
    {SDL_SCANCODE_UNKNOWN, 0, 0, 0},
};

// Searches from the top and copies the first match; on false `key` keeps what it held, so the
// caller must test the result before using it.
bool plat_key_lookup(int32_t sdl_scancode, plat_key_code &key)
{
    // This value marks the end of the table and is also what a failed name lookup gives, so it
    // must not count as a key.
    if (sdl_scancode == SDL_SCANCODE_UNKNOWN)
        return false;
    for (const key_row *row = key_table; row->sdl != SDL_SCANCODE_UNKNOWN; row++)
        if (row->sdl == sdl_scancode) {
            // Right Ctrl, for example, gives scan 0x1D, extended 1 and virtual key 0xA3.
            key = {row->scan, row->extended, row->vk};
            return true;
        }
    return false;
}

// The result is an SDL scancode, not a set-1 code; pass it to plat_key_lookup to get the engine's
// codes.
int32_t plat_key_scancode_from_name(const char *name)
{
    return SDL_GetScancodeFromName(name);
}
