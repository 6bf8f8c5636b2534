// Window events as the main loop calls them.
#pragma once

#include <cstdint>

// Step 1 of a turn: the window's messages into the event queue, under the
// queue's lock, while fewer than 1,024 events wait.
void event_pump();
// Step 2: applies the queued events, then empties the queue.
void event_queue_drain(int32_t now);
// Empties the queue (end of the engine's start-up).
void event_queue_clear();
