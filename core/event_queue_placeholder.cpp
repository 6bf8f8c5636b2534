// Stands in for window events until the windows exist: no events.
#include "core/event_queue.h"

void event_queue_pump_and_drain() {}
void event_queue_clear() {}
