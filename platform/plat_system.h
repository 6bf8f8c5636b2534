// Process-level services of the operating system: processor mode, the
// single-instance guard, the fatal message box, paths and raw descriptors.
// Nothing outside platform/ talks to POSIX or SDL for these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// Flush-to-zero and denormals-are-zero for the calling thread (MXCSR |= 0x8040).
void plat_set_ftz_daz();
bool plat_ftz_daz_set();

// Single instance: a flock on "<name>.lock" in $XDG_RUNTIME_DIR, else in the
// temp folder with the user id in the name. True when this process now holds
// it; false when another process does.
bool plat_instance_acquire(const char *name);
void plat_instance_release();
std::string plat_instance_lock_path(const char *name);

// A modal message with one OK button: a line on stderr, and an SDL message
// box when a display is up. In the program (after plat_message_box_serve)
// the box is shown by the program started again for it, and a quit signal
// (plat_quit_signal_seen) closes it and returns, as a click would.
void plat_message_box(const char *text, const char *title);

// Called first in the program's main: true when this process was started
// to show another's message box, which it has shown (main then returns);
// otherwise false, and this program's boxes are shown that way from now on.
bool plat_message_box_serve();

// Full path of the running program file.
std::string plat_program_path();
std::string plat_current_dir();

// Data names keep their backslash form; only here do they become Linux paths.
std::string plat_path(const std::string &data_name);

// True when something (a file or a folder) exists at the data path.
bool plat_path_exists(const std::string &path);

// Starts `program` as a new process with `args` as its arguments (no
// shell), in the current folder, without waiting for it. False when it
// could not be started.
bool plat_spawn(const std::string &program, const std::vector<std::string> &args);

// Raw read-only descriptors for readers that want a stream.
int plat_open_read(const char *path);
// An anonymous in-memory file holding the given bytes, positioned at 0.
int plat_fd_from_bytes(const char *name, const void *data, size_t size);
void plat_close(int fd);
// A data file opened for writing, created (mode 0644) when missing; every
// write lands at its end. -1 when it cannot be opened.
int plat_open_append(const char *path);
// A data file opened for writing from its start, created (mode 0600) when
// missing and not cut short: what is not written over stays.
int plat_open_update(const char *path);
// Writes all of `data`, retrying short writes; false on an error.
bool plat_write_all(int fd, const void *data, size_t size);

// Writes `data` to `path` through a temporary name and a rename, so a failed
// write never loses the old file.
bool plat_write_file_atomic(const std::string &path, const void *data, size_t size);
// Creates an empty file at the data path only when nothing is there yet
// (O_EXCL), making the missing folders first: the name is then ours, and a
// later plat_write_file_atomic fills it. False when the name is taken or
// the file cannot be made.
bool plat_create_exclusive(const std::string &path);
// The names (not paths) of the regular files in a data folder whose names
// end in "." + extension (letter case ignored), sorted; empty when the
// folder is missing.
std::vector<std::string> plat_list_files(const std::string &folder, const std::string &extension);
// Reads a descriptor to its end into `out`; false on a read error.
bool plat_read_all(int fd, std::string &out);

// SIGINT and SIGTERM only raise a flag that the full-screen road polls, so
// the engine ends its turn and shuts down in order. The first install
// clears it; later installs keep a signal already seen (the program installs
// them before it opens the pack, the run loops again).
void plat_quit_signals_install();
bool plat_quit_signal_seen();
// Raises the same flag from inside the platform layer (a lost display).
void plat_quit_request();

// The local date and time now.
std::tm plat_local_time();

// Milliseconds of CLOCK_MONOTONIC.
int64_t plat_ticks_ms();
void plat_sleep_ms(int ms);

// Gives `to` the permission bits of `from` (a program with a pack appended
// stays executable).
bool plat_copy_mode(const std::string &from, const std::string &to);

// Puts plain text on the system clipboard; false (and nothing put) without
// a video subsystem (headless runs) or when the clipboard refused it.
bool plat_clipboard_set(const char *text);
