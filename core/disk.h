// Plain reads of whole files from disk, outside the data pack.
#pragma once

#include <cstdint>
#include <string>

// Reads the whole file into `out`; the size, or -1 with "FILEREAD ERROR: %s"
// logged. `out` is only changed on success.
int64_t disk_read_file(const std::string &path, std::string &out);
// True when `path` ends in "." + `extension`, letter case ignored.
bool file_has_extension(const std::string &path, const std::string &extension);
