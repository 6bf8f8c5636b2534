// Pictures decoded side by side ahead of their loads. A loader that knows
// the names it is about to load one by one (the pictures of a list) hands
// them here first; they are decoded at once on the OpenMP team, and each
// later gfx_picture_load of the same name takes its decoded picture
// instead of decoding it again. The loads themselves stay in their order,
// with their scaling, logging and counting, so what they produce is what
// a load without the ahead step produces.
//
// Only pack members with a known decoder are decoded ahead, silently: a
// name that is missing or fails to decode is left to its own load, which
// reports it as usual. A quit stops the decoding between pictures.
//
// Threads: the engine thread starts and drops; any thread's load may take
// a picture (one lock guards the held pictures).
#pragma once

#include "gfxlib/gfx_picture.h"

#include <span>
#include <string>

// Decodes the named pictures (backslash data names, any letter case) and
// holds them until taken or dropped.
void gfx_load_ahead(std::span<const std::string> names);
// Frees the pictures of these names that no load took.
void gfx_load_ahead_drop(std::span<const std::string> names);
// The picture held for a lower-case name, moved into *p (uncounted, as a
// decoder leaves it); false when none is held.
bool gfx_load_ahead_take(const std::string &lower, picture *p);
// Pictures held now (tests).
size_t gfx_load_ahead_held();

// Set on a thread while it decodes ahead: the decoders keep their refusal
// lines for the load that will report the failure.
extern constinit thread_local bool gfx_load_ahead_quiet;
