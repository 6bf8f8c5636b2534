// The full-screen road: the main thread's pump and the engine thread.
#pragma once

// The main thread's work on the full-screen road; returns when the engine
// thread has ended.
void engine_run_fullscreen();
