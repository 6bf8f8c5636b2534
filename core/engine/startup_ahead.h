// The start-up's pictures named before anything loads: every loader in
// the table below that this run will load names the pictures it is going
// to read, in the order the loads come, and threads of their own decode
// them (gfx_load_ahead.h) while the engine, the sources and the
// posteffects load in their usual order and take them one by one.
//
// Threads: engine thread.
#pragma once

// Names and queues the pictures; returns at once.
void startup_ahead_begin();
// Ends the decoding and frees what no load took (the end of the loading,
// or a quit during it).
void startup_ahead_end();
