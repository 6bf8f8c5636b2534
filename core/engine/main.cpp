// Morphotrack: a real-time audio-visual engine.
// Copyright (C) 2026 the Morphotrack developers.
//
// This program is free software; you can redistribute it and/or modify it
// under the terms of the GNU General Public License as published by the Free
// Software Foundation; either version 2 of the License, or (at your option)
// any later version. See COPYING.
#include "core/engine/startup.h"
#include "platform/plat_system.h"
#include "platform/plat_waits.h"

int main(int argc, char **argv)
{
    // Started again to show a message box for the program (plat_system.h).
    if (plat_message_box_serve())
        return 0;
    // Before anything starts OpenMP: this may start the program again.
    plat_waits_choose(argv);
    return morphotrack_main(argc, argv);
}
