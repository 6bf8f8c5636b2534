// Stands in for the show control's MIDI code until it is built: no launch
// pad is ever open, so nothing is sent, and a fired launcher item only
// becomes the pending one.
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
midi_launcher_record midi_launcher;

void midi_launcher_clear()
{
    midi_launcher = midi_launcher_record{};
}

void midi_launcher_fire(int32_t bank, int32_t item)
{
    midi_launcher.pending_bank = bank;
    midi_launcher.pending_item = item;
}
void midi_monitor_clear()
{
    midi_monitor_list = {};
}
void midi_touchpad_set(bool) {}
uint8_t midi_touchpad_active;
int32_t midi_touchpad_channel = -1;
// No input is ever opened yet; closing them leaves none.
void midi_inputs_close()
{
    midi_device_present = 0;
    midi_input_devices.count = 0;
}

midi_ring_record midi_ring;
const midi_name midi_names[] = {{nullptr, 0}};
midi_launchpad_pending midi_launchpad_message;
uint8_t midi_monoscope;

void midi_dispatch_controller(uint8_t, uint8_t) {}
void midi_dispatch_note_events() {}
void midi_launchpad_input(int32_t, int32_t, int32_t) {}

midi_monitor_list_record midi_monitor_list;
void records_launcher_find(const char *) {}
