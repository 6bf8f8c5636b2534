// Stands in for the engine thread until it is built: the full-screen road
// says so and ends, so the program exits cleanly.
#include "core/engine_thread.h"

#include "core/log.h"

void engine_run_fullscreen()
{
    engine_log("> core < full-screen engine not built yet - nothing to show");
}
