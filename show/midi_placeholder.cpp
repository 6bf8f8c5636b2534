// Stands in for the show control's MIDI code until it is built: no launch
// pad is ever open, so nothing is sent.
#include "show/midi.h"

int32_t launchpad_page;
uint8_t launchpad_page_colour[8] = {0x13, 0x31, 0x33, 0x30, 0x03, 0x13, 0x23, 0x30};
uint8_t launchpad_row_colour[8][8];
int32_t launchpad_selected_row[8];

void midi_launchpad_short(uint8_t, uint8_t, uint8_t)
{
}

void midi_launchpad_lights_refresh()
{
}

void midi_launchpad_lights_off()
{
}

void midi_mapper_init() {}
void midi_launcher_clear() {}
void midi_monitor_clear()
{
    midi_monitor_list = {};
}
void midi_touchpad_set(bool) {}
void midi_inputs_close() {}

midi_ring_record midi_ring;
const midi_name midi_names[] = {{nullptr, 0}};
midi_launchpad_pending midi_launchpad_message;
uint8_t midi_monoscope;

void midi_dispatch_controller(uint8_t, uint8_t) {}
void midi_dispatch_note_events() {}
void midi_launchpad_input(int32_t, int32_t, int32_t) {}

// No MIDI layer yet: no device is ever found, and the lists hold only their
// extra entries.
static const char *const midi_input_extra[] = {"none"};
static const char *const midi_output_extra[] = {"none"};
uint8_t midi_device_present;
midi_device_list midi_input_devices = {0, nullptr, 1, midi_input_extra};
midi_device_list midi_output_devices = {0, nullptr, 1, midi_output_extra};
midi_monitor_list_record midi_monitor_list;

void midi_devices_scan()
{
    midi_device_present = 0;
}

const char *midi_device_list_name(const midi_device_list &list, int32_t index)
{
    if (index >= 0 && index < list.count)
        return list.devices[index].name;
    index -= list.count;
    if (index >= 0 && index < list.extra_count)
        return list.extra[index];
    return "";
}
