// Stands in for the mixer until it is built: only the shared records exist.
#include "mixer/mixer.h"

void *frame_pool[frame_pool_slots];
uint8_t mixer_input_used[4][4];
