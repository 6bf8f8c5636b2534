/*
 * Builds pack files in a temporary folder, opens them and reads members back, both from intact
 * packs and from ones with single fields altered. A pack is located from the end of its file: a
 * 77-byte trailer, before it a directory of 261-byte entries, and before that the members behind a
 * 64-byte banner. pack_open fills the global path, size and directory that the later lookups use,
 * so a test writes the file first, opens it, reads, and closes before the file is replaced.
 */
#include "core/pack.h"

#include "core/log.h"
#include "core/pack_format.h"
#include "core/pack_writer.h"
#include "platform/plat_system.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

// A linear congruential generator whose 32-bit state wraps, so one seed gives the same bytes on
// every run. Seed 7 becomes 4029102, and bits 16 to 23 of that give 61 as the first byte.
std::vector<uint8_t> noise_bytes(size_t size, uint32_t seed)
{
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; i++) {
        seed = seed * 214013 + 2531011;
        out[i] = (uint8_t)(seed >> 16);
    }
    return out;
}

// Covers an empty member, a single byte, 3 MiB of noise under a mixed-case name, and text. The
// order matters: the name check in the round-trip test expects the mixed-case one at index 2.
std::vector<pack_member> sample_members()
{
    return {
        pack_member{"empty.txt", {}},
        pack_member{"one.bin", {0x5A}},
        pack_member{"Morphotrack\\CoLtab.dat", noise_bytes(3 << 20, 7)},
        text_member("state.fenwater\\intro.crs", "00:00:01.000,source,0,plasma\r\n"),
    };
}

std::string read_member_text(const char *name)
{
    char *buffer = nullptr;
    int32_t n = pack_read_file(name, &buffer);
    if (n < 0)
        return "<missing>";
    // Takes the length from the return value rather than from a terminator, so zero bytes inside a
    // member survive.
    std::string s(buffer, (size_t)n);
    pack_buffer_free(buffer);
    return s;
}

// Runs in a fresh folder so "Pallux.dat" means that folder's file.
class pack_test : public testing::Test {
protected:
    void SetUp() override
    {
        old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        // Drops any pack still open from elsewhere, since the open pack is global and not part of
        // the fixture.
        pack_close();
    }
    void TearDown() override
    {
        // Closes the pack and leaves the folder while `dir` still exists; the fixture's members
        // are destroyed only after TearDown.
        pack_close();
        std::filesystem::current_path(old_cwd);
    }
    temp_dir dir;
    std::filesystem::path old_cwd;
};

TEST_F(pack_test, builder_and_reader_agree_on_every_member)
{
    auto members = sample_members();
    write_pack("Pallux.dat", members);
    // The first name matches no file, so the open has to go on to the side file.
    ASSERT_EQ(pack_open("no-such-program", "Pallux.dat"), 0);
    EXPECT_EQ(pack_path, "Pallux.dat");
    ASSERT_EQ(pack_directory.size(), members.size());

    for (const pack_member &m : members) {
        SCOPED_TRACE(m.name);
        char *buffer = nullptr;
        int32_t n = pack_read_file(m.name.c_str(), &buffer);
        ASSERT_EQ(n, (int32_t)m.bytes.size());
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + n), m.bytes);
        // The reader puts a zero just past the returned length, so text members can be used as C
        // strings. The empty member returns 0 with a buffer, not -1.
        EXPECT_EQ(buffer[n], 0);
        pack_buffer_free(buffer);
    }
    // Stored names are lower-case; any case finds them.
    EXPECT_EQ(pack_directory[2].name, "morphotrack\\coltab.dat");
    EXPECT_NE(pack_find("MORPHOTRACK\\COLTAB.DAT"), nullptr);
    EXPECT_EQ(read_member_text("STATE.FENWATER\\Intro.CRS"), "00:00:01.000,source,0,plasma\r\n");
}

TEST_F(pack_test, a_pack_appended_to_the_program_is_found_first)
{
    std::vector<uint8_t> program = noise_bytes(70000, 3);
    auto pack = pack_build({text_member("inside.txt", "from the program")});
    program.insert(program.end(), pack.begin(), pack.end());
    write_file("prog", program);
    write_pack("Pallux.dat", {text_member("inside.txt", "from the side file")});

    // The first argument is a command line, not a bare path: the quotes and the word after them
    // must be gone from pack_path.
    ASSERT_EQ(pack_open("\"prog\" fs", "Pallux.dat"), 0);
    EXPECT_EQ(pack_path, "prog");
    // The size counts the 70000 bytes in front as well, because distances are measured back from
    // the end of the whole file.
    EXPECT_EQ(pack_file_size, (int64_t)program.size());
    EXPECT_EQ(read_member_text("inside.txt"), "from the program");
}

TEST_F(pack_test, an_independent_reader_finds_every_member_in_directory_order)
{
    auto members = sample_members();
    // An odd-sized prefix makes the test fail if any position were counted from the start of the
    // file.
    std::vector<uint8_t> file = noise_bytes(1234, 11);
    auto pack = pack_build(members);
    file.insert(file.end(), pack.begin(), pack.end());

    // Straight from the layout: trailer, directory, members before it.
    const size_t E = file.size();
    const uint8_t *trailer = &file[E - 77];
    // The count, distance and length masks are written as numbers here instead of taken from the
    // header. A changed constant would still let builder and reader agree with each other, but not
    // with this test.
    uint32_t n = pack_get32(trailer + 4) ^ 0x9C4E7;
    uint32_t D = pack_get32(trailer + 8) ^ 0x2D71;
    ASSERT_EQ(n, members.size());
    ASSERT_EQ(trailer[12], 3);
    // The 64 banner bytes stand twice, at the start of the pack and at the end of the trailer, and
    // must match.
    ASSERT_EQ(0, memcmp(&file[E - D], trailer + 13, 64));
    // The directory ends where the trailer begins. With four members it takes 4 * 261 = 1044 bytes
    // and so starts 1121 bytes before the end.
    size_t dir_at = E - 77 - 261 * n;
    size_t member_at = E - D + 64;
    for (uint32_t i = 0; i < n; i++) {
        const uint8_t *entry = &file[dir_at + 261 * i];
        char name[256];
        for (int p = 0; p < 256; p++)
            name[p] = (char)(entry[p] ^ pack_name_mask(p));
        // The size mask depends on the entry's index, so an entry can't be moved to another place
        // without masking its size again.
        uint32_t stored = pack_get32(entry + 256) ^ pack_size_mask((int)i);
        SCOPED_TRACE(name);
        std::string lower = members[i].name;
        for (char &c : lower)
            c = (char)tolower((unsigned char)c);
        EXPECT_EQ(std::string(name), lower);

        // The stored size includes this 4-byte inflated length, so the compressed payload is
        // stored - 4 bytes long.
        uint32_t L = pack_get32(&file[member_at]) ^ 0x5A2C;
        std::vector<uint8_t> payload(file.begin() + (long)member_at + 4, file.begin() + (long)(member_at + stored));
        // The key repeats every 161 bytes and starts again at its first byte for each member.
        for (size_t j = 0; j < payload.size(); j++)
            payload[j] ^= (uint8_t)pack_key[j % 161];
        // One byte more than needed, so that an empty member still gives uncompress a real buffer.
        std::vector<uint8_t> out(L + 1);
        uLongf out_len = L;
        ASSERT_EQ(uncompress(out.data(), &out_len, payload.data(), (uLong)payload.size()), Z_OK);
        out.resize(out_len);
        EXPECT_EQ(out, members[i].bytes);
        member_at += stored;
    }
    // Four more bytes lie between the last member and the directory.
    EXPECT_EQ(member_at + 4, dir_at);
}

// One run of pack_open with a program file and an optional side file. Besides null, log_line has
// two meanings: an empty string asks for exactly one line of any wording, other text for exactly
// that line. `path` is checked after failures too, where it names the file the attempt ended on.
struct open_case {
    const char *what;
    bool program_has_pack;
    pack_fault program_fault;
    bool side_file;
    pack_fault side_fault;
    int result;
    const char *log_line;       // null: no line at all
    const char *path;
};

// A program without a trailer, or with another version, is passed over without a log line. A bad
// checksum there ends the open at once, even with a good side file present. In the side file each
// of these faults is final and logs one line.
TEST_F(pack_test, opening_follows_the_two_attempts)
{
    const open_case cases[] = {
        {"program without a trailer falls back silently", false, pack_fault::none, true, pack_fault::none, 0, nullptr, "Pallux.dat"},
        {"bad checksum in the program: no fallback", true, pack_fault::bad_checksum, true, pack_fault::none, -1, "datapack crc", "prog"},
        {"version 2 in the side file", false, pack_fault::none, true, pack_fault::version_2, -1, "datapack version", "Pallux.dat"},
        {"no trailer in the side file", false, pack_fault::none, true, pack_fault::no_trailer, -1, "datapack version", "Pallux.dat"},
        {"bad checksum in the side file", false, pack_fault::none, true, pack_fault::bad_checksum, -1, "datapack crc", "Pallux.dat"},
        {"truncated directory in the side file", false, pack_fault::none, true, pack_fault::truncated_directory, -1, "", "Pallux.dat"},
        {"neither file", false, pack_fault::none, false, pack_fault::none, -1, nullptr, ""},
        {"version 2 in the program falls back", true, pack_fault::version_2, true, pack_fault::none, 0, nullptr, "Pallux.dat"},
    };
    for (const open_case &c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have left a side file, which would spoil a case that expects none.
        std::filesystem::remove("Pallux.dat");
        std::vector<uint8_t> program = noise_bytes(5000, 5);
        if (c.program_has_pack) {
            auto pack = pack_build(sample_members(), c.program_fault);
            program.insert(program.end(), pack.begin(), pack.end());
        }
        write_file("prog", program);
        if (c.side_file)
            write_pack("Pallux.dat", {text_member("a.txt", "a"), text_member("b.txt", "bb")}, c.side_fault);

        // Starts after the files are built, so the lines counted come from the open alone.
        log_capture log;
        EXPECT_EQ(pack_open("prog", "Pallux.dat"), c.result);
        EXPECT_EQ(pack_path, c.path);
        if (!c.log_line) {
            EXPECT_TRUE(log.lines().empty());
        } else if (*c.log_line) {
            EXPECT_EQ(log.lines(), std::vector<std::string>{c.log_line});
        } else {
            EXPECT_EQ(log.lines().size(), 1u);
        }
        // A failed open may leave pack_path set, but never entries in the directory.
        if (c.result != 0) {
            EXPECT_TRUE(pack_directory.empty());
        }
        pack_close();
    }
}

// Rewrites one field of a built pack, keeping everything else.
struct crafted {
    std::vector<uint8_t> bytes;
    size_t E() const { return bytes.size(); }
    // Read from the trailer on each call, so it follows set_count at once.
    uint32_t n() const { return pack_get32(&bytes[E() - 73]) ^ pack_count_mask; }
    void set_count(uint32_t v) { pack_put32(&bytes[E() - 73], v ^ pack_count_mask); }
    void set_distance(uint32_t v) { pack_put32(&bytes[E() - 69], v ^ pack_distance_mask); }
    // Locates the directory through the current count, so set_count also moves what this returns.
    // Entries must be edited while the count is still the true one; with 100000 the pointer would
    // lie before the buffer. For two entries, entry(1) is at E - 77 - 522 + 261 = E - 338.
    uint8_t *entry(int i) { return &bytes[E() - 77 - 261 * n() + 261 * (size_t)i]; }
    void set_size(int i, uint32_t v) { pack_put32(entry(i) + 256, v ^ pack_size_mask(i)); }
    // Keeps the checksum right after a size or flag change, so the check
    // that catches the change is the range check, not the checksum.
    void reseal()
    {
        // The sum runs over the unmasked size and flag of each entry in directory order. Names are
        // not part of it, so the case that overwrites a name needs no reseal.
        uint32_t h = 0;
        for (int i = 0; i < (int)n(); i++)
            h = pack_checksum_step(h, i, pack_get32(entry(i) + 256) ^ pack_size_mask(i),
                                   entry(i)[260] ^ pack_flag_mask);
        pack_put32(&bytes[E() - 77], h);
    }
};

TEST_F(pack_test, crafted_directories_are_refused_without_reading_out_of_bounds)
{
    auto base = pack_build({text_member("a.txt", "alpha"), text_member("b.txt", "beta")});
    // Each craft function breaks one rule of the layout. In the wrapping case the sizes 0xFFFFFFF0
    // and 0x20 add up to 0x10 in 32 bits, which would seem to fit the member area, so the sum must
    // not be taken in 32 bits unchecked.
    struct {
        const char *what;
        void (*craft)(crafted &);
    } cases[] = {
        {"entry count beyond the directory's room", [](crafted &c) { c.set_count(100000); }},
        {"negative entry count", [](crafted &c) { c.set_count(0xFFFFFFFFu); }},
        {"entry count larger than the pack area", [](crafted &c) { c.set_count(50); }},
        {"distance beyond the file", [](crafted &c) { c.set_distance((uint32_t)c.E() + 100); }},
        {"distance too small for the banner", [](crafted &c) { c.set_distance(10); }},
        {"name without a terminator",
         [](crafted &c) {
             // Fills all 256 bytes, masked as the reader expects them, so no position unmasks to a
             // zero.
             for (int p = 0; p < 256; p++)
                 c.entry(0)[p] = (uint8_t)('x' ^ pack_name_mask(p));
         }},
        {"stored size below 4", [](crafted &c) { c.set_size(1, 2); c.reseal(); }},
        {"sizes beyond the member area", [](crafted &c) { c.set_size(0, 0x7FFFFFF0u); c.reseal(); }},
        {"sizes that wrap", [](crafted &c) { c.set_size(0, 0xFFFFFFF0u); c.set_size(1, 0x20u); c.reseal(); }},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Works on a fresh copy, so one case's damage does not reach the next.
        crafted pack{base};
        c.craft(pack);
        write_file("Pallux.dat", pack.bytes);
        log_capture log;
        // A null program name leaves only the side file to try.
        EXPECT_EQ(pack_open(nullptr, "Pallux.dat"), -1);
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(pack_directory.empty());
        pack_close();
    }
}

TEST_F(pack_test, member_lengths_that_lie_are_handled)
{
    auto pack = pack_build({text_member("short.txt", "12345678"), text_member("long.txt", "1234567890")});
    // Member 0 claims 20 bytes (inflates to 8), member 1 claims 4 (inflates to 10),
    // and a third variant claims a negative length.
    crafted c{pack};
    // The distance leads from the file's end to the banner, and the first member follows its 64
    // bytes. Adding member 0's stored size then gives the start of member 1.
    size_t member0 = c.E() - (pack_get32(&c.bytes[c.E() - 69]) ^ pack_distance_mask) + 64;
    uint32_t size0 = pack_get32(c.entry(0) + 256) ^ pack_size_mask(0);
    pack_put32(&c.bytes[member0], 20 ^ pack_length_mask);
    pack_put32(&c.bytes[member0 + size0], 4 ^ pack_length_mask);
    write_file("Pallux.dat", c.bytes);
    // The inflated lengths lie in the members, outside the directory's checksum, so the open
    // succeeds and the lie shows only on reading.
    ASSERT_EQ(pack_open(nullptr, "Pallux.dat"), 0);

    char *buffer = nullptr;
    // The claimed length is returned although only 8 bytes were inflated. The rest of the buffer,
    // with the terminator at index 20, must be zero.
    ASSERT_EQ(pack_read_file("short.txt", &buffer), 20);
    EXPECT_STREQ(buffer, "12345678");
    for (int i = 8; i <= 20; i++)
        EXPECT_EQ(buffer[i], 0);
    pack_buffer_free(buffer);

    log_capture log;
    // Ten bytes do not fit the claimed four, so the read fails as a whole instead of giving a
    // cut-off member.
    EXPECT_EQ(pack_read_file("long.txt", &buffer), -1);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"FILEREAD ERROR: long.txt"});
    // A damaged member must not be reported as a lack of memory.
    EXPECT_EQ(alloc_mem_error, 0);

    pack_close();
    // With the top bit set, the length is negative as a signed 32-bit number.
    pack_put32(&c.bytes[member0], 0x80000000u ^ pack_length_mask);
    write_file("Pallux.dat", c.bytes);
    ASSERT_EQ(pack_open(nullptr, "Pallux.dat"), 0);
    EXPECT_EQ(pack_read_file("short.txt", &buffer), -1);
}

TEST_F(pack_test, empty_directory_is_valid_and_finds_nothing)
{
    write_pack("Pallux.dat", {});
    ASSERT_EQ(pack_open(nullptr, "Pallux.dat"), 0);
    EXPECT_TRUE(pack_directory.empty());
    log_capture log;
    char *buffer = nullptr;
    EXPECT_EQ(pack_read_file("Anything.TXT", &buffer), -1);
    // The message shows the name in lower case, as it was looked up, not as the caller wrote it.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Datapack file not found: anything.txt"});
}

TEST_F(pack_test, read_entry_reads_by_distance_without_logging)
{
    write_pack("Pallux.dat", sample_members());
    ASSERT_EQ(pack_open(nullptr, "Pallux.dat"), 0);
    const pack_dir_entry *e = pack_find("state.fenwater\\intro.crs");
    ASSERT_NE(e, nullptr);
    log_capture log;
    int32_t length = -1;
    uint8_t *data = pack_read_entry("Pallux.dat", e->distance, e->size, &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string((char *)data, (size_t)length), "00:00:01.000,source,0,plasma\r\n");
    pack_buffer_free(data);

    EXPECT_EQ(pack_read_entry("Pallux.dat", pack_file_size + 10, e->size, &length), nullptr);
    // The successful read above left a real length here, so 0 shows that a failing call resets it.
    EXPECT_EQ(length, 0);
    // A stored size of 2 can't even hold the 4-byte length in front of the payload.
    EXPECT_EQ(pack_read_entry("Pallux.dat", e->distance, 2, &length), nullptr);
    EXPECT_EQ(pack_read_entry("missing.dat", e->distance, e->size, &length), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

// Reads to the end and closes: fdopen takes over the descriptor, so the caller must not close it
// again. A failed open passed in as -1 comes back as "<bad fd>".
std::string read_fd(int fd)
{
    std::string out;
    FILE *f = fdopen(fd, "rb");
    if (!f)
        return "<bad fd>";
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    fclose(f);
    return out;
}

TEST_F(pack_test, open_file_gives_inflated_members_and_falls_back_to_dat)
{
    write_pack("Pallux.dat", {text_member("lists\\List.txt", "one\ntwo\n")});
    write_text("dat/models/cube.3d", "cube");
    ASSERT_EQ(pack_open(nullptr, "Pallux.dat"), 0);

    EXPECT_EQ(read_fd(pack_open_file("LISTS\\list.txt")), "one\ntwo\n");
    // Not in the pack, so the name is tried under dat/, in lower case and with slashes for
    // backslashes: dat/models/cube.3d.
    EXPECT_EQ(read_fd(pack_open_file("Models\\Cube.3D")), "cube");
    EXPECT_EQ(pack_open_file("models\\sphere.3d"), -1);

    // Begins after the plain miss above, so the four lines expected below belong to the four
    // refused names.
    log_capture log;
    for (const char *bad : {"..\\..\\etc\\passwd", "/etc/passwd", "c:\\windows\\win.ini", "models\\..\\..\\x"})
        EXPECT_EQ(pack_open_file(bad), -1) << bad;
    EXPECT_EQ(log.lines().size(), 4u);
}

// The allocation flag is global, so another thread can raise it at any moment. A read has to judge
// by its own allocation, not by the flag.
TEST_F(pack_test, a_failure_flag_raised_elsewhere_does_not_fail_a_read)
{
    write_pack("Pallux.dat", sample_members());
    ASSERT_EQ(pack_open(nullptr, "Pallux.dat"), 0);
    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (!stop)
            alloc_mem_error = 1;
    });
    int good = 0;
    for (int i = 0; i < 50; i++) {
        char *buffer = nullptr;
        // The length is compared first, so the buffer is looked at only after a successful read.
        if (pack_read_file("one.bin", &buffer) == 1 && buffer[0] == 0x5A)
            good++;
        pack_buffer_free(buffer);
        int fd = pack_open_file("one.bin");
        if (fd >= 0)
            good++;
        pack_close_file(fd);
    }
    stop = true;
    // The thread must have ended before the flag is cleared, or it could raise it again for later
    // tests.
    other.join();
    alloc_mem_error = 0;
    // Fifty rounds with one buffer read and one file open each.
    EXPECT_EQ(good, 100);
}

}  // namespace
