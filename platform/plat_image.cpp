// Disk images and the local clock for the PC emulator (plat_image.h).
#include "platform/plat_image.h"

#include "platform/plat_system.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

// The name goes through plat_path before the open, and without O_CREAT a missing file gives -1.
int plat_image_open(const char *data_name, bool writable)
{
    return open(plat_path(data_name).c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
}

void plat_image_close(int fd)
{
    // A failed open's -1 may be passed here and does nothing.
    if (fd >= 0)
        close(fd);
}

int64_t plat_image_size(int fd)
{
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0)
        return -1;
    return st.st_size;
}

// pread and pwrite until all is done, a short count at the end of the file
// or an error stops them.
template <class Buffer, class Op> static size_t plat_image_transfer(int fd, Buffer data, size_t size, int64_t offset, Op op)
{
    // Each round moves both the pointer and the offset by what is done: if 1000 of 4096 bytes
    // arrive, the next call asks for 3096 at offset + 1000. A negative fd gives 0.
    size_t done = 0;
    while (fd >= 0 && done < size) {
        ssize_t n = op(fd, data + done, size - done, (off_t)(offset + (int64_t)done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    return done;
}

size_t plat_image_read(int fd, void *data, size_t size, int64_t offset)
{
    // pread takes its own position and leaves the descriptor's alone, so calls need no seek
    // between them.
    return plat_image_transfer(fd, static_cast<char *>(data), size, offset, pread);
}

size_t plat_image_write(int fd, const void *data, size_t size, int64_t offset)
{
    return plat_image_transfer(fd, static_cast<const char *>(data), size, offset, pwrite);
}

void plat_local_time(int32_t fields[9], int32_t &milliseconds)
{
    struct timeval tv;
    // Seconds and microseconds come from one reading, so the millisecond belongs to the second
    // reported with it.
    gettimeofday(&tv, nullptr);
    time_t t = tv.tv_sec;
    struct tm lt{};
    // The _r form fills our own struct, not a buffer shared between threads.
    localtime_r(&t, &lt);
    const int values[9] = {lt.tm_sec, lt.tm_min, lt.tm_hour, lt.tm_mday, lt.tm_mon,
                           lt.tm_year, lt.tm_wday, lt.tm_yday, lt.tm_isdst};
    for (int i = 0; i < 9; i++)
        fields[i] = values[i];
    milliseconds = (int32_t)(tv.tv_usec / 1000);
}
