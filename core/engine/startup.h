// Process start-up and exit: the command-line words, the single-instance
// guard, the pack check, the configuration store, the frame size and the
// two roads.
#pragma once

#include <cstdint>
#include <string>

struct startup_flags {
    uint8_t setup_mode = 1;
    int32_t cmdline_windowed = 0;
    int32_t output_display_index = 0;
    uint8_t cmdline_fgpu = 0;
};

// Scans the word text (the program's arguments joined by single blanks):
// a quoted word runs to the next quote, any other to the next blank; words
// are trimmed, lower-cased and matched exactly; the first empty word ends
// the scan.
void startup_scan_words(const std::string &words, startup_flags &flags);

// x_res, y_res and display_size_index from the configuration store.
void startup_frame_size(int32_t &width, int32_t &height, int32_t &size_index);

// Resends the launch-pad page and row lights, then the pads.
void engine_launchpad_lights_resend();

// The whole process; returns the exit code.
int morphotrack_main(int argc, char **argv);
