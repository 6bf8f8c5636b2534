// Keys as the engine knows them: the PC set-1 scan code, the extended-key
// bit and the Windows virtual-key code, looked up from SDL's scancodes by
// our own table.
#pragma once

#include <cstdint>

struct plat_key_code {
    uint8_t scan;       // set-1 scan code
    uint8_t extended;   // 1 for the E0-prefixed keys
    uint8_t vk;         // virtual-key code
};

// False for a scancode the table does not know (the key is dropped).
bool plat_key_lookup(int32_t sdl_scancode, plat_key_code &key);
// SDL's scancode for a key name such as "A", "Right Ctrl" or "Keypad Enter"
// (0 when unknown); lets code outside platform/ name keys.
int32_t plat_key_scancode_from_name(const char *name);
