// The engine log and the memory accounting.
//
// engine_log is safe from every thread. Each call advances a ten-frame
// spinner, shows the frame in the GUI window's title while the main loop is
// not running, and appends the frame to the log list that the loading screen
// draws. The formatted text goes to stderr while the switch "log" is set and
// to a sink that tests install.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct log_node {
    char *text;         // the spinner frame, or null for the empty tail
    log_node *prev;
    log_node *next;
};

void engine_log(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The newest node is always the empty tail; walk back through prev.
log_node *log_tail();
// Frees every entry but the empty tail. For long runs whose list nobody
// shows (the fuzz targets): no reader may hold a node across the call.
void log_list_drop();
// The texts of the newest entries (at most `max`), newest first, copied
// under the log lock: for readers on other threads.
std::vector<std::string> log_recent(int max);
// The frame the next call will show (0..9).
int log_spinner_index();
const char *log_spinner_frame(int index);

// stderr output follows the switch "log"; the start-up sets it from the
// configuration once the store is filled.
void log_set_stderr(bool on);
// A test sink sees every formatted line; pass an empty function to remove it.
void log_set_sink(std::function<void(const std::string &)> sink);
// The window layer installs the title setter while a GUI window exists.
void log_set_title_hook(void (*hook)(const char *title));

// Memory accounting. Counted sites clear the block and add its size; a
// failure sets alloc_mem_error and logs "ALLOC_MEM ERROR [size:%d]".
// Both are statistics shared without a lock.
extern std::atomic<int64_t> alloc_mem_total;
extern std::atomic<uint8_t> alloc_mem_error;

// A counted, zeroed allocation; null on failure (flag set, line logged).
void *mem_alloc(size_t size);
// Releases a long-lived counted block and subtracts its size.
void mem_free(void *block, size_t size);
// Releases a temporary counted buffer without subtracting.
void mem_release(void *block);
