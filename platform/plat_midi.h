// MIDI ports of the ALSA sequencer, listed by name. A machine without a
// sequencer (no /dev/snd/seq) simply has no ports: that is not an error.
//
// Threads: any; each call opens and closes its own sequencer handle.
#pragma once

#include <cstdint>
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

// An output port for short messages (a status byte and two data bytes).
// The program opens none and uses the null output; tests record the bytes.
class plat_midi_output {
public:
    virtual ~plat_midi_output() = default;
    virtual void short_message(uint8_t status, uint8_t data1, uint8_t data2) = 0;
};

// Drops every message.
class plat_midi_null_output : public plat_midi_output {
public:
    void short_message(uint8_t, uint8_t, uint8_t) override {}
};
