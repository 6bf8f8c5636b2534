// MIDI ports of the ALSA sequencer, listed by name. A machine without a
// sequencer (no /dev/snd/seq) simply has no ports: that is not an error.
//
// Threads: any; each call opens and closes its own sequencer handle.
#pragma once

#include <string>
#include <vector>

struct plat_midi_ports {
    std::vector<std::string> inputs;    // ports we can read from (keyboards, controllers)
    std::vector<std::string> outputs;   // ports we can write to (launch pads, synths)
};

// "client:port" names, in the sequencer's order; empty lists without one.
plat_midi_ports plat_midi_list_ports();

// Keeps ALSA's own error lines off stderr (SDL's ALSA audio shares the
// library, so this covers the sound device too).
void plat_alsa_quiet();
