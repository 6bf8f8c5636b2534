// Stands in for the setup screen until it is built.
#include "core/setup_screen.h"

#include "core/log.h"

void engine_run_setup_gui()
{
    engine_log("> core < setup screen not built yet - start with \"fs\" or \"win\"");
}
