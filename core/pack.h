// The data pack reader. pack_open finds and checks the pack once at start
// (at the end of the program file, else in "Pallux.dat"); afterwards every
// module reads members by lower-case name.
//
// Threads: pack_open runs alone on the main thread before anything else
// starts. The readers only read the directory and open their own files, so
// they run on any thread at once; each reports its own result, whatever
// alloc_mem_error other threads see.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct pack_dir_entry {
    std::string name;       // unmasked, lower-case, backslash form
    uint32_t size;          // stored size (length field + scrambled payload)
    uint8_t flag;
    int64_t distance;       // from the end of the file to the member's first byte
};

extern std::vector<pack_dir_entry> pack_directory;
extern std::string pack_path;       // file holding the pack, "" when none
extern int64_t pack_file_size;

// 0 or -1. `program_path` may start with a double quote; `pack_name` null
// means "morphotrack.dat". Logs "datapack version", "datapack header" or
// "datapack crc" when the pack file fails a check.
int pack_open(const char *program_path, const char *pack_name);
// Forgets the open pack (tests).
void pack_close();

// The member of that name, or null.
const pack_dir_entry *pack_find(const char *name);

// Reads a member whole: the length, and in `buffer` a zero-filled block of
// length + 1 bytes holding the member, zero-terminated, which the caller
// releases with pack_buffer_free. -1 when missing or unreadable.
int32_t pack_read_file(const char *name, char **buffer);
void pack_buffer_free(void *buffer);
// What pack_read_file has added to alloc_mem_total in all (its temporary
// and returned blocks count and are never subtracted, as the original
// accounting did): long runs tell growth from reading presets again apart
// from memory kept. A statistic, shared without a lock.
extern std::atomic<int64_t> pack_read_counted;

// Reads the member `distance` bytes before the end of `path`; exactly
// `length` bytes, released with pack_buffer_free; null on any failure.
// Nothing is logged.
uint8_t *pack_read_entry(const char *path, int64_t distance, uint32_t stored_size,
                         int32_t *length);

// A read-only descriptor on a data file: for a pack member, an in-memory
// file holding its inflated bytes; otherwise "dat\" and the lower-case name.
// -1 when neither exists. The caller closes it with pack_close_file.
int pack_open_file(const char *name);
void pack_close_file(int fd);

// True for a data name that may become a disk path under the data folder:
// not absolute, no "..", no ':'. Refusals are logged.
bool pack_name_is_safe(const char *name);
