/*
 * Builds a pack image in memory and gathers members for one from a folder tree. pack_build appends
 * front to back: banner, compressed members, directory, trailer. The stored sizes noted while
 * compressing feed both the directory entries and the checksum, so directory entry i always
 * describes member i. Nothing here writes to disk.
 */
#include "core/pack_writer.h"

#include "core/pack_format.h"
#include "core/text.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

std::vector<uint8_t> pack_build(const std::vector<pack_member> &members, pack_fault fault)
{
    std::vector<uint8_t> out(pack_banner, pack_banner + pack_banner_size);
    std::vector<uint32_t> sizes;
    int n = (int)members.size();

    for (const pack_member &m : members) {
        uLongf bound = compressBound((uLong)m.bytes.size());
        std::vector<uint8_t> packed(4 + bound);
        // Going in, bound is the room available; coming out, it is the compressed length, which
        // the resize and the scrambling below rely on.
        compress(packed.data() + 4, &bound, m.bytes.data(), (uLong)m.bytes.size());
        packed.resize(4 + bound);
        pack_put32(packed.data(), (uint32_t)m.bytes.size() ^ pack_length_mask);
        pack_scramble(packed.data() + 4, bound);
        // The stored size includes the 4-byte length field: a 100-byte stream is recorded as 104.
        sizes.push_back((uint32_t)packed.size());
        out.insert(out.end(), packed.begin(), packed.end());
    }

    out.insert(out.end(), 4, 0);    // reserved
    uint32_t h = 0;
    for (int i = 0; i < n; i++) {
        uint8_t entry[pack_entry_size] = {};
        std::string name = text_lower(members[i].name);
        for (char &c : name)
            if (c == '/')
                c = '\\';
        // Copies at most 255 bytes, so the name keeps a terminating zero once unmasked. The mask
        // then covers the padding too.
        memcpy(entry, name.data(), std::min(name.size(), (size_t)pack_name_size - 1));
        for (int p = 0; p < pack_name_size; p++)
            entry[p] ^= pack_name_mask(p);
        pack_put32(entry + 256, sizes[i] ^ pack_size_mask(i));
        uint8_t flag = 1;
        entry[260] = flag ^ pack_flag_mask;
        h = pack_checksum_step(h, i, sizes[i], flag);
        out.insert(out.end(), entry, entry + pack_entry_size);
    }

    if (fault == pack_fault::no_trailer)
        return out;

    // Counts the trailer before it is appended, so the distance reaches back to the banner: an
    // empty pack gives 64 + 4 + 77 = 145.
    uint32_t distance = (uint32_t)out.size() + pack_trailer_size;
    uint8_t trailer[pack_trailer_size] = {};
    pack_put32(trailer + 0, fault == pack_fault::bad_checksum ? h + 1 : h);
    pack_put32(trailer + 4, (uint32_t)n ^ pack_count_mask);
    pack_put32(trailer + 8, distance ^ pack_distance_mask);
    trailer[12] = fault == pack_fault::version_2 ? 2 : pack_version;
    memcpy(trailer + 13, pack_banner, pack_banner_size);

    if (fault == pack_fault::truncated_directory && n > 0) {
        // Cut the directory in half: the trailer then claims entries that
        // lie over member bytes, or before the start of the file.
        size_t dir_bytes = (size_t)n * pack_entry_size;
        // The distance and count are already fixed, so they still describe the full directory:
        // with two entries, 261 of 522 bytes go.
        out.resize(out.size() - dir_bytes / 2);
    }
    out.insert(out.end(), trailer, trailer + pack_trailer_size);
    return out;
}

bool pack_collect_dir(const std::string &dir, std::vector<pack_member> &members,
                      std::string &error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = "not a folder: " + dir;
        return false;
    }
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it); it.increment(ec))
        if (it->is_regular_file())
            files.push_back(it->path());
    // A listing error ends the loop above early, so a partial list is caught here.
    if (ec) {
        error = "cannot list " + dir + ": " + ec.message();
        return false;
    }
    // Directory iteration order is unspecified; sorting keeps the member order repeatable.
    std::sort(files.begin(), files.end());
    for (const fs::path &p : files) {
        std::string rel = fs::relative(p, dir).generic_string();
        // 255 bytes is the longest name that fits with its zero.
        if (rel.size() >= (size_t)pack_name_size) {
            error = "name too long for the pack: " + rel;
            return false;
        }
        std::ifstream in(p, std::ios::binary);
        if (!in) {
            error = "cannot read " + p.string();
            return false;
        }
        pack_member m;
        m.name = rel;
        m.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Members appended before a later file fails stay in the caller's vector.
        members.push_back(std::move(m));
    }
    return true;
}
