/*
 * Finds a pack by its trailer at the end of a file and reads single members from it. pack_open
 * tries the program file, then the named pack; pack_check validates trailer, banner and directory
 * and turns the stored sizes into distances from the file's end, so other data may precede the
 * pack. The directory and path stay in globals until pack_close or the next pack_open. Each read
 * opens the file anew, unmasks the length, descrambles the payload and inflates it as one zlib
 * stream. pack_open_file gives a descriptor instead of a buffer and falls back to the dat folder
 * for names the pack lacks.
 */
#include "core/pack.h"

#include "core/log.h"
#include "core/mem.h"
#include "core/pack_format.h"
#include "core/text.h"
#include "platform/plat_system.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

std::vector<pack_dir_entry> pack_directory;
std::string pack_path;
int64_t pack_file_size;

namespace {

struct file_closer {
    // unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
    // fclose.
    void operator()(FILE *f) const { fclose(f); }
};
using file_ptr = std::unique_ptr<FILE, file_closer>;

file_ptr open_binary(const std::string &path)
{
    return file_ptr(fopen(plat_path(path).c_str(), "rb"));
}

bool read_at(FILE *f, int64_t pos, void *dst, size_t size)
{
    if (pos < 0 || fseeko(f, (off_t)pos, SEEK_SET) != 0)
        return false;
    // A short read counts as a failure, so callers never see a partly filled buffer as good.
    return fread(dst, 1, size, f) == size;
}

int64_t file_length(FILE *f)
{
    // Leaves the position at the end; whoever reads next must seek, as read_at does.
    if (fseeko(f, 0, SEEK_END) != 0)
        return -1;
    return (int64_t)ftello(f);
}

// The largest length a zlib stream of `payload` bytes can inflate to; a
// length field beyond it is corrupt, not a member.
int64_t inflate_bound(int64_t payload)
{
    // Deflate expands by at most about 1032 to 1. A payload of 100 bytes allows 100 * 1032 + 1024
    // = 104224.
    return payload * 1032 + 1024;
}

enum class check { ok, not_a_pack, bad_header, bad_directory };

// Steps 2 to 7 of the check on an open file; fills `dir` on success.
check pack_check(FILE *f, std::vector<pack_dir_entry> &dir, int64_t &size, bool &crc_failed)
{
    crc_failed = false;
    size = file_length(f);
    uint8_t trailer[pack_trailer_size];
    if (size < pack_trailer_size || !read_at(f, size - pack_trailer_size, trailer, sizeof trailer))
        return check::not_a_pack;
    // A version above pack_version still passes; only a lower one is refused.
    if (trailer[12] < pack_version || memcmp(trailer + 13, pack_banner, pack_banner_size) != 0)
        return check::not_a_pack;

    int64_t distance = (int64_t)(pack_get32(trailer + 8) ^ pack_distance_mask);
    uint8_t banner[pack_banner_size];
    if (distance < pack_banner_size || distance > size ||
        !read_at(f, size - distance, banner, sizeof banner) ||
        memcmp(banner, pack_banner, pack_banner_size) != 0)
        return check::bad_header;

    // The entry count must leave room for the banner, the reserved bytes and
    // the trailer inside the pack area.
    int64_t n = (int64_t)(int32_t)(pack_get32(trailer + 4) ^ pack_count_mask);
    // The count went through int32_t, so one with its top bit set is negative and stops here,
    // before it can size a vector.
    if (n < 0 || n > pack_max_entries)
        return check::bad_header;
    // 145 is the 64 bytes skipped before the member area plus the 81 that the distances below
    // start from.
    int64_t member_area = distance - 145 - (int64_t)pack_entry_size * n;
    if (member_area < 0)
        return check::bad_header;

    // Touch one byte per 1,024 of the member area, as the original loader
    // did to warm the file cache.
    for (int64_t j = 0; 64 + 1024 * j < member_area; j++) {
        uint8_t b;
        read_at(f, size - distance + 64 + 1024 * j, &b, 1);
    }

    std::vector<uint8_t> raw((size_t)(pack_entry_size * n));
    if (n > 0 && !read_at(f, size - pack_trailer_size - (int64_t)pack_entry_size * n, raw.data(), raw.size()))
        return check::bad_directory;

    dir.clear();
    dir.resize((size_t)n);
    uint32_t h = 0;
    int64_t total = 0;
    for (int i = 0; i < n; i++) {
        const uint8_t *e = raw.data() + (size_t)i * pack_entry_size;
        char name[pack_name_size];
        for (int p = 0; p < pack_name_size; p++)
            name[p] = (char)(e[p] ^ pack_name_mask(p));
        // The name must end inside its field, since text_lower takes it as a C string.
        if (memchr(name, 0, sizeof name) == nullptr)
            return check::bad_directory;
        pack_dir_entry &d = dir[(size_t)i];
        d.name = text_lower(name);
        d.size = pack_get32(e + 256) ^ pack_size_mask(i);
        d.flag = e[260] ^ pack_flag_mask;
        // A member begins with a four-byte length field, which read_member relies on.
        if (d.size < 4)
            return check::bad_directory;
        total += d.size;
        // Checked after each entry; the 64-bit sum cannot wrap from 32-bit sizes.
        if (total > member_area)
            return check::bad_directory;
        h = pack_checksum_step(h, i, d.size, d.flag);
    }
    int64_t behind = (int64_t)pack_entry_size * n + 81;
    // Distances are not stored but summed from the last member back. With two members of 100 and
    // 50 bytes, the second lies 50 and the first 150 beyond the starting value of behind.
    for (int i = (int)n - 1; i >= 0; i--) {
        behind += dir[(size_t)i].size;
        dir[(size_t)i].distance = behind;
    }
    if (h != pack_get32(trailer)) {
        crc_failed = true;
        return check::bad_directory;
    }
    return check::ok;
}

const pack_dir_entry *lookup(const std::string &lower)
{
    // The first of two equal names wins. The result points into pack_directory, so pack_open and
    // pack_close make it invalid.
    for (const pack_dir_entry &e : pack_directory)
        if (e.distance != 0 && e.name == lower)
            return &e;
    return nullptr;
}

// Reads and inflates one member; the per-call result never depends on a
// flag another thread may have raised. `extra` bytes of zeros follow the
// member in the returned block.
uint8_t *read_member(const std::string &path, int64_t distance, uint32_t stored_size,
                     int32_t *length, size_t extra, bool counted, bool *alloc_failed)
{
    *length = 0;
    if (alloc_failed)
        *alloc_failed = false;
    // A handle of its own for each call means that no file position is shared between callers.
    file_ptr f = open_binary(path);
    if (!f || stored_size < 4)
        return nullptr;
    int64_t size = file_length(f.get());
    // The member must start inside the file and end no later than the file does.
    if (distance < (int64_t)stored_size || distance > size)
        return nullptr;
    uint8_t head[4];
    if (!read_at(f.get(), size - distance, head, 4))
        return nullptr;
    int64_t L = (int64_t)(int32_t)(pack_get32(head) ^ pack_length_mask);
    size_t payload_size = stored_size - 4;
    // Refused before the output block is allocated, so a corrupt length cannot ask for an absurd
    // size.
    if (L < 0 || L > inflate_bound((int64_t)payload_size))
        return nullptr;

    // Counted or not, both blocks are ours: mem_release gives back either.
    uint8_t *payload = static_cast<uint8_t *>(counted ? mem_alloc(payload_size) : mem_zeroed_new(payload_size + 1));
    if (!payload) {
        if (alloc_failed)
            *alloc_failed = true;
        return nullptr;
    }
    // Reading the length field left the position on the payload, so no seek is needed.
    if (fread(payload, 1, payload_size, f.get()) != payload_size) {
        mem_release(payload);
        return nullptr;
    }
    f.reset();
    pack_scramble(payload, payload_size);

    size_t out_size = (size_t)L + extra;
    uint8_t *out = static_cast<uint8_t *>(counted ? mem_alloc(out_size) : mem_zeroed_new(out_size ? out_size : 1));
    if (!out) {
        mem_release(payload);
        if (alloc_failed)
            *alloc_failed = true;
        return nullptr;
    }
    // Only L bytes are offered, so a stream that inflates to more fails, and the extra bytes
    // behind them keep the zeros of the fresh block.
    uLongf capacity = (uLongf)L;
    int rc = uncompress(out, &capacity, payload, (uLong)payload_size);
    mem_release(payload);
    if (rc != Z_OK) {
        mem_release(out);
        return nullptr;
    }
    *length = (int32_t)L;
    return out;
}

}  // namespace

int pack_open(const char *program_path_text, const char *pack_name)
{
    std::string first = program_path_text ? program_path_text : "";
    // A quoted path ends at its closing quote: "a b.exe" -x gives a b.exe. An unquoted one is
    // taken whole.
    if (!first.empty() && first[0] == '"') {
        first.erase(0, 1);
        size_t q = first.find('"');
        if (q != std::string::npos)
            first.resize(q);
    }

    std::vector<pack_dir_entry> dir;
    int64_t size = 0;
    bool crc_failed = false;

    if (!first.empty()) {
        if (file_ptr f = open_binary(first)) {
            check c = pack_check(f.get(), dir, size, crc_failed);
            // A damaged directory in the program file ends the search with -1. Without a valid
            // trailer or banner there, the second file gets its turn.
            if (c == check::ok || c == check::bad_directory) {
                pack_path = first;
                if (c == check::bad_directory) {
                    engine_log("datapack crc");
                    pack_directory.clear();
                    return -1;
                }
                pack_directory = std::move(dir);
                pack_file_size = size;
                return 0;
            }
        }
    }

    std::string second = pack_name ? pack_name : "morphotrack.dat";
    file_ptr f = open_binary(second);
    if (!f) {
        pack_path.clear();
        pack_directory.clear();
        return -1;
    }
    pack_path = second;
    switch (pack_check(f.get(), dir, size, crc_failed)) {
    case check::ok:
        pack_directory = std::move(dir);
        pack_file_size = size;
        return 0;
    case check::not_a_pack:
        engine_log("datapack version");
        break;
    case check::bad_header:
        engine_log("datapack header");
        break;
    case check::bad_directory:
        engine_log("datapack crc");
        break;
    }
    pack_directory.clear();
    return -1;
}

void pack_close()
{
    pack_directory.clear();
    pack_path.clear();
    pack_file_size = 0;
}

const pack_dir_entry *pack_find(const char *name)
{
    if (!name)
        return nullptr;
    std::string wanted = text_lower(name);
    // Longer names are matched by their first 255 characters alone.
    if (wanted.size() > 255)
        wanted.resize(255);
    return lookup(wanted);
}

// Sums what successful pack_read_file calls add to alloc_mem_total. A stored size of 104 and a
// length of 300 add 100 + 600 + 1 = 701.
std::atomic<int64_t> pack_read_counted;

int32_t pack_read_file(const char *name, char **buffer)
{
    alloc_mem_error = 0;
    const pack_dir_entry *e = pack_find(name);
    if (!e) {
        engine_log("Datapack file not found: %s", text_lower(name ? name : "").c_str());
        return -1;
    }
    int32_t length = 0;
    bool alloc_failed = false;
    uint8_t *data = read_member(pack_path, e->distance, e->size, &length, 1, true, &alloc_failed);
    if (!data) {
        engine_log("FILEREAD ERROR: %s", name);
        // A failed mem_alloc inside read_member raises the flag; it is cleared again, so the
        // caller learns of the failure from -1.
        alloc_mem_error = 0;
        return -1;
    }
    // The member's length counts twice, as the original accounting did.
    alloc_mem_total += length;
    // The compressed block, the returned one (length + 1) and the length
    // again.
    pack_read_counted += (int64_t)(e->size - 4) + 2 * (int64_t)length + 1;
    *buffer = reinterpret_cast<char *>(data);
    return length;
}

// Does not lower alloc_mem_total. Plain free() would be wrong here, because the block starts past
// the address calloc returned.
void pack_buffer_free(void *buffer)
{
    mem_release(buffer);
}

// Works on any path without the open directory. The block has no terminating zero, and a failure
// is neither counted as a pack read nor logged as one.
uint8_t *pack_read_entry(const char *path, int64_t distance, uint32_t stored_size, int32_t *length)
{
    int32_t dummy;
    int32_t *len = length ? length : &dummy;
    if (!path)
        return (*len = 0, nullptr);
    return read_member(path, distance, stored_size, len, 0, false, nullptr);
}

bool pack_name_is_safe(const char *name)
{
    std::string n = plat_path(name ? name : "");
    bool bad = n.empty() || n[0] == '/' || n.find(':') != std::string::npos;
    for (size_t start = 0; !bad && start <= n.size();) {
        size_t end = n.find('/', start);
        if (end == std::string::npos)
            end = n.size();
        // Whole components are compared: a/../b is refused, a..b/c passes.
        if (n.compare(start, end - start, "..") == 0)
            bad = true;
        start = end + 1;
    }
    if (bad)
        engine_log("> pack < refused data path: %s", name ? name : "");
    return !bad;
}

int pack_open_file(const char *name)
{
    if (!name)
        return -1;
    alloc_mem_error = 0;
    // A member that is found but cannot be read returns -1; the dat folder is tried only for names
    // missing from the directory.
    if (const pack_dir_entry *e = pack_find(name)) {
        int32_t length = 0;
        uint8_t *data = read_member(pack_path, e->distance, e->size, &length, 0, false, nullptr);
        if (!data) {
            // Unlike pack_read_file, this leaves the flag set after a failed read.
            alloc_mem_error = 1;
            engine_log("FILEREAD ERROR: %s", name);
            return -1;
        }
        int fd = plat_fd_from_bytes(e->name.c_str(), data, (size_t)length);
        // Released whether or not a descriptor was made.
        mem_release(data);
        return fd;
    }
    if (!pack_name_is_safe(name))
        return -1;
    return plat_open_read(("dat\\" + text_lower(name)).c_str());
}

// Takes descriptors from either branch of pack_open_file.
void pack_close_file(int fd)
{
    plat_close(fd);
}
