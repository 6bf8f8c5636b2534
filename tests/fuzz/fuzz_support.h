// What every fuzz target shares: a private run folder with its "dat" data
// folder made current once (the engine's disk fallback for data names), the
// log and standard output silenced so that a long run prints only findings,
// and the log list emptied after every input so that it does not grow.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Makes the run folder current and silences the log; safe to call again.
void fuzz_setup();

// The run folder's path of a data name ("fuzz.png" -> ".../dat/fuzz.png").
std::string fuzz_data_path(const std::string &data_name);

// Writes bytes to a file, replacing it; false on failure.
bool fuzz_write(const std::string &path, const uint8_t *data, size_t size);

// Calls `line` with every LF-separated line of the input, the last one
// included.
void fuzz_each_line(const uint8_t *data, size_t size, const std::function<void(const std::string &)> &line);

// Ends one input: empties the log list.
void fuzz_done();
