// Stands in for window events until the windows exist: no events.
#include "core/event_queue.h"

void event_pump() {}
void event_queue_drain(int32_t) {}
void event_queue_clear() {}
