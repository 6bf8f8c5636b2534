// The MIDI devices the setup screen lists: the ALSA sequencer's ports,
// then each list's extra entries.
#include "platform/plat_midi.h"
#include "show/midi.h"

#include <cstdio>
#include <vector>

// Main thread (the setup screen); see midi.h.
static const char *const midi_input_extra[] = {"none"};
static const char *const midi_output_extra[] = {"none"};
// The vectors own the entries that the lists' devices pointers refer to, so a pointer or name
// taken from a list may not survive the next scan.
static std::vector<midi_device_caps> midi_inputs_found;
static std::vector<midi_device_caps> midi_outputs_found;
uint8_t midi_device_present;
midi_device_list midi_input_devices = {0, nullptr, 1, midi_input_extra};
midi_device_list midi_output_devices = {0, nullptr, 1, midi_output_extra};

static void fill(midi_device_list &list, std::vector<midi_device_caps> &found,
                 const std::vector<std::string> &names)
{
    found.assign(names.size(), midi_device_caps{});
    // A port name longer than the entry's array is cut to fit and still ends in a zero byte.
    for (size_t i = 0; i < names.size(); i++)
        snprintf(found[i].name, sizeof found[i].name, "%s", names[i].c_str());
    list.count = (int32_t)found.size();
    list.devices = found.data();
}

void midi_devices_scan()
{
    plat_midi_ports ports = plat_midi_list_ports();
    fill(midi_input_devices, midi_inputs_found, ports.inputs);
    fill(midi_output_devices, midi_outputs_found, ports.outputs);
    midi_device_present = midi_input_devices.count > 0 ? 1 : 0;
}

// One index runs through the devices and then the extras: with two ports found, 0 and 1 are ports
// and 2 is "none". A negative index or one past the extras gives an empty string, not null.
const char *midi_device_list_name(const midi_device_list &list, int32_t index)
{
    if (index >= 0 && index < list.count)
        return list.devices[index].name;
    index -= list.count;
    if (index >= 0 && index < list.extra_count)
        return list.extra[index];
    return "";
}
