// Whole-file reads for the picture readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads a disk file (a data path, backslashes allowed) from `distance`
// bytes before its end (0: the whole file) to its end, or at most `limit`
// bytes of it when limit is not negative. False when the file cannot be
// opened or read, or the distance lies outside it.
bool gfx_file_read(const std::string &path, int64_t distance, std::vector<uint8_t> &bytes,
                   int64_t limit = -1);
