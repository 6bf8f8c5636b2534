// The genetron source's default block and picture table, which its panel
// edits and steps.
//
// Threads: written on the engine thread (messages outside rendering, the
// panels); renders read them.
#pragma once

#include "sources/picture/genetron_paint.h"
#include "sources/picture/picture_source_pictures.h"

extern genetron_params genetron_default_block;
// Only pictures of exactly the frame's size: the paints read both pictures
// byte for byte over the frame.
extern collected_pictures genetron_pictures;
