// Stands in for the timeline until the show control is built: no music, and
// starting it does nothing.
#include "show/timeline.h"

uint8_t timeline_music_ready;

void timeline_start()
{
}
