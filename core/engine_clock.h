// The engine clock as the GUI reads it.
//
// Threads: written by the engine thread; other threads read it as a
// statistic.
#pragma once

#include <cstdint>

extern int32_t engine_time;             // show time, ms
