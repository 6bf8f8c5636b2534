// The process's threads as the kernel lists them (/proc/self/task), for
// tests that a stretch of work started and ended no thread: the OpenMP
// runtime ends a pool's spare threads when a smaller team is asked for and
// starts new ones for the next larger team, which shows here as new ids.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

inline std::set<long> thread_ids_now()
{
    std::set<long> ids;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end; it.increment(ec))
        ids.insert(std::strtol(it->path().filename().c_str(), nullptr, 10));
    return ids;
}
