// Stands in for the maker-named 3D effect until it is built: the record
// command's switch and state, and calls that draw nothing.
#include "sources/generative/generative_sources.h"

#include "core/source.h"

uint8_t quenda_on;
uint8_t quenda_state[124];
void quenda_tick(source_ctx *) {}
void quenda_paint(source_ctx *) {}
void quenda_reset() {}
