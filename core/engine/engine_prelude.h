// The timeline music's silent prelude: before the show starts, the music
// on its slot runs silent for two seconds, then is stopped and its volume
// set back to full, so that the first second the audience hears does not
// carry the slot's start-up.
//
// The two seconds run beside the start-up's remaining loads: the prelude
// begins as soon as the music is decoded (the engine looks between its
// modules' loads) or at the latest once the music is open and the sound is
// up, and its end waits only for what is left of the two seconds.
//
// Threads: engine thread only.
#pragma once

// Runs the timeline music silent from position 0 when it is loaded (once;
// a second call while it runs does nothing).
void engine_prelude_begin();
// Opens the timeline music ahead and begins the prelude when the music's
// decoding ahead has ended; does nothing, without waiting, before that.
void engine_prelude_begin_ahead();
// Begins the prelude if it has not begun, waits until it has run silent
// for 2,000 ms in all (a quit ends the wait within 20 ms), then stops the
// slot and sets its volume back to 0.
void engine_prelude_finish();
// Whether the silent run is under way (tests).
bool engine_prelude_running();
