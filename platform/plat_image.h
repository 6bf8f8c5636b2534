// Disk image files read and written in place at 64-bit positions (the PC
// emulator's drives), and the local clock with milliseconds. Callable from
// any thread; a descriptor belongs to its caller.
#pragma once

#include <cstddef>
#include <cstdint>

// Opens an existing data file (a data name, "dat\" and all) for reading,
// and for writing too when `writable`; never creates one, never inherited
// by a child. -1 when it cannot be opened.
int plat_image_open(const char *data_name, bool writable);
void plat_image_close(int fd);
// The file's size in bytes, -1 on an error.
int64_t plat_image_size(int fd);
// Reads or writes up to `size` bytes at `offset`, retrying short transfers;
// the bytes done (fewer at the end of the file or on an error).
size_t plat_image_read(int fd, void *data, size_t size, int64_t offset);
size_t plat_image_write(int fd, const void *data, size_t size, int64_t offset);

// The local date and time: seconds, minutes, hours, day of month, month
// 0..11, years since 1900, weekday, day of year, daylight flag; and the
// current millisecond.
void plat_local_time(int32_t fields[9], int32_t &milliseconds);
