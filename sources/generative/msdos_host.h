// The ms-dos source's side of the PC machine: its drives, the boot, the
// host-service instruction and the video and mouse interrupts it watches.
// Same thread rule as the machine (msdos_machine.h): whichever thread runs
// msdos_run, one at a time.
#pragma once

#include <cstdint>

constexpr int msdos_drive_count = 3;
// Data names of drives 0, 1 and 2 (the disk, the floppy, the BIOS image).
extern const char *const msdos_drive_names[msdos_drive_count];
extern int msdos_drives[msdos_drive_count];

// What the host keeps of the screen.
struct msdos_screen_state {
    uint8_t cursor_col, cursor_row;
    uint8_t graphics_active;
};
extern msdos_screen_state msdos_screen;

// The mouse in frame pixels, written on the engine thread (msg_input) and
// read by INT 33h on whichever thread runs the machine: one atomic word,
// so a reader never mixes the x of one event with the y of another.
// Positions are held to -32768..32767.
struct msdos_mouse_state {
    int32_t x, y, button;
};
void msdos_mouse_set(int32_t x, int32_t y, bool button);
msdos_mouse_state msdos_mouse_get();

// Boots the machine from the images in the data folder: (re)opens the three
// drives, the BIOS read-only, loads the BIOS and puts the disk's size in
// sectors into AX (low word) and CX (high word). False when the BIOS is
// missing or refused (the machine then stays halted).
bool msdos_source_boot();
// Closes every drive.
void msdos_close_drives();
