// Window events as the main loop calls them.
#pragma once

// Steps 1 and 2 of a turn: pump the window's messages into the event queue,
// then apply the queued events.
void event_queue_pump_and_drain();
// Empties the queue (end of the engine's start-up).
void event_queue_clear();
