// The process's threads as the kernel lists them (/proc/self/task), for
// tests that a stretch of work started and ended no thread: the OpenMP
// runtime ends a pool's spare threads when a smaller team is asked for and
// starts new ones for the next larger team, which shows here as new ids.
#pragma once

#include <dirent.h>

#include <cstdlib>
#include <set>

inline std::set<long> thread_ids_now()
{
    std::set<long> ids;
    if (DIR *d = opendir("/proc/self/task")) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                ids.insert(std::strtol(e->d_name, nullptr, 10));
        closedir(d);
    }
    return ids;
}
