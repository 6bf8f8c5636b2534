// Stands in for the mixer until it is built: an empty channel table, no
// parameters, no fader modes, and a mix that leaves the output frame alone.
#include "mixer/mixer.h"

mixer_channel mixer_channels[mixer_channel_rows] = {
    {"down", -1, 0, nullptr, 0, 0, 100, 0},  {"up", -1, 0, nullptr, 0, 0, 100, 0},
    {"right", -1, 0, nullptr, 0, 0, 100, 0}, {"master", -1, 0, nullptr, 0, 0, 100, 0},
    {"tool", -1, 0, nullptr, 0, 0, 100, 0},  {"tool2", -1, 0, nullptr, 0, 0, 100, 0},
    {"", -1, 0, nullptr, 0, 0, 100, 0},
};
mixer_param mixer_params[] = {{nullptr, nullptr, 0, 0, 0, nullptr}};
mixer_state_record mixer_state;
const mixer_fader_mode_row mixer_fader_modes[] = {{0, nullptr, nullptr}};
const mixer_blur_mode_row mixer_blur_modes[] = {{0, nullptr}};
int32_t mixer_fader_map_count;
char mixer_fader_map_keys[64];
char mixer_fkey_sources[10][64];
char mixer_ctrl_fkey_sources[10][64];

void mixer_do(int32_t)
{
}

void mixer_reset()
{
}

void mixer_copy_channel(uint8_t, uint8_t, uint8_t)
{
}

void mixer_swap_channels(uint8_t, uint8_t, uint8_t)
{
}

void mixer_channel_deactivate(int32_t channel)
{
    if (channel < 0 || channel > 5)
        return;
    mixer_channels[channel].source = -1;
    mixer_channels[channel].active = 0;
}

void mixer_channel_reset_params(int32_t)
{
}

void mixer_set_fader1_mode(const char *)
{
}

void mixer_set_fader2_mode(const char *)
{
}

void mixer_set_fader3_mode(const char *)
{
}
