/*
 * Measures the file by seeking to its end, then reads one unbroken run of bytes into the caller's
 * vector, treating a short read as failure.
 */
#include "gfxlib/gfx_file.h"

#include "platform/plat_system.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

bool gfx_file_read(const std::string &path, int64_t distance, std::vector<uint8_t> &bytes,
                   int64_t limit)
{
    bytes.clear();
    std::string real = plat_path(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(real, ec))
        return false;
    std::ifstream in(real, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    int64_t size = (int64_t)in.tellg();
    if (size < 0 || distance < 0 || distance > size)
        return false;
    // A distance of 128 in a 1000-byte file starts at 872; a limit then shortens the run from its
    // far end.
    int64_t start = distance ? size - distance : 0;
    int64_t length = size - start;
    if (limit >= 0 && length > limit)
        length = limit;
    try {
        bytes.resize((size_t)length);
    } catch (const std::exception &) {
        return false;
    }
    in.seekg(start, std::ios::beg);
    in.read(reinterpret_cast<char *>(bytes.data()), (std::streamsize)bytes.size());
    // After a short read the vector keeps its full length.
    return in.gcount() == (std::streamsize)bytes.size();
}
