// Restarting the show clock and the beat clock: the clocks are services,
// but a restart also stops the timeline's music, frees the events, clears
// the mixer's effect rows and the tap tempo, which only the conductor may
// reach.
//
// Threads: engine thread only.
#pragma once

// Restarts the show clock at 0: stops the timeline music, frees the events
// and clears the timeline's started flag and the mixer's effect rows.
void engine_restart_clock();
// The beat clock starts over at the current run time; so does the tap tempo.
void beat_clock_reset();
