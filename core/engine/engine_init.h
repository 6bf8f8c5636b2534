// The engine settings start-up: engine_settings read from the configuration
// store, then the modules started in order.
//
// Threads: engine thread (engine_init, engine_init_paths); the output-mode
// helpers are pure.
#pragma once

#include "core/engine_settings.h"

// Clears and fills engine_settings and starts the core modules in order.
void engine_init();
// The first step of engine_init: frame pool, replay and restart, folders,
// video-recording keys, mix_frame, engine_start_ms and the beat clock.
void engine_init_paths();

// The 29 output modes, '|'-separated, as the configuration names them.
extern const char *const engine_output_mode_list;
// The output-mode list entry named by a value ("7" or "1024x768"), as
// width and height; false when the value selects nothing.
bool engine_output_mode(const char *value, int32_t &width, int32_t &height);
// Resolves render_threads 255 by the processor count: 4 or more give 4,
// 2 or 3 give 2, fewer give 0. Other modes stay.
uint8_t engine_render_threads_resolve(uint8_t mode, unsigned processors);
