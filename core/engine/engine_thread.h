// The full-screen road: the main thread's side and the engine thread, which
// brings the engine up in a fixed order, runs the main loop and takes the
// engine down again.
//
// Threads: engine_run_fullscreen runs on the main thread and starts the
// engine thread; everything else here runs on the engine thread.
#pragma once

#include <string>

// The main thread's work on the full-screen road; returns when the engine
// thread has ended and been joined.
void engine_run_fullscreen();

// The engine thread's procedure.
int engine_thread_main();
// Loading screen, settings, render-thread count, sound and capture.
void engine_core_init();
// Posteffect unit, channel sets, combos and the 3D start-up.
void posteffects_startup();
// Runs the quit script ("quit_js") with the engine time; called by the
// frame tick when engine_state is engine_quit_script.
void engine_call_quit_script();
// Writes the recorded events (key "record", unless norecord), then unloads
// the sources.
void records_save_on_exit();

// Where the quit script runs: the timeline's interpreter. False with the
// error's text when the script threw, with none when it was stopped (its
// line is logged then). Tests put their own here.
extern bool (*engine_script_runner)(const char *text, std::string &error);
