#include "show/midi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Whatever the machine has (usually no sequencer at all), a scan gives
// lists that end in their extra entry and are bounded after it.
TEST(midi_devices, scan_lists_the_ports_then_the_extra_entry)
{
    midi_devices_scan();
    for (const midi_device_list *list : {&midi_input_devices, &midi_output_devices}) {
        ASSERT_GE(list->count, 0);
        for (int32_t i = 0; i < list->count; i++)
            EXPECT_NE(std::string(midi_device_list_name(*list, i)), "");
        EXPECT_STREQ(midi_device_list_name(*list, list->count), "none");
        EXPECT_STREQ(midi_device_list_name(*list, list->count + 1), "");
        EXPECT_STREQ(midi_device_list_name(*list, -1), "");
    }
    EXPECT_EQ(midi_device_present, midi_input_devices.count > 0 ? 1 : 0);
    midi_inputs_close();
    EXPECT_EQ(midi_device_present, 0);
    EXPECT_EQ(midi_input_devices.count, 0);
}

} // namespace
