// Stands in for the engine clock until the main loop is built: the show
// time stays at 0.
#include "core/engine_clock.h"

int32_t engine_time;
