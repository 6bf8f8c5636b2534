// The ms-dos source's host side of the PC machine: booting from the images
// in the data folder, the host services (console, clock, sectors) and the
// host's part of INT 10h and INT 33h. The guest writes images in place, so
// every test has its own temporary data folder.
#include "tests/sources/generative/msdos_fixture.h"

#include "platform/plat_image.h"
#include "sources/generative/msdos_host.h"
#include "support/frame_size.h"
#include "support/test_fixtures.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace msdos_test;

namespace {

// Small enough that the first sector past the end, 4, and the far one, 0xFFFF, both fit the 16-bit
// sector number that service() puts in BP.
constexpr int disk_sectors = 4;

std::vector<uint8_t> disk_image()
{
    std::vector<uint8_t> bytes(disk_sectors * 512);
    // i * 7 repeats every 256 bytes, so on its own it would make all sectors alike. Adding i / 512
    // tells them apart: sector 0 starts with 0, sector 3 with 3.
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = (uint8_t)(i * 7 + i / 512);
    return bytes;
}

// Boots twice: first from the image files, to record what that boot reports, then through
// machine::SetUp, for known registers. The drives opened by the first boot serve the tests.
class msdos_host : public machine {
protected:
    void SetUp() override
    {
        // The images must be in place before the boot opens them. No floppy image is written, so
        // drive 1 stays missing.
        run.write_data("hd2.img", disk_image());
        run.write_data("bios_new", bios_image());
        booted = msdos_source_boot();
        // Saved here because machine::SetUp sets the general registers to zero.
        boot_ax = r16(msdos_ax);
        boot_cx = r16(msdos_cx);
        machine::SetUp();
        msdos_screen = {};
        // Every vector gets eight bytes of NOPs in segment 0x0500, so INT 10h lands at 0500:0080.
        // A test can then tell from CS that an interrupt was entered.
        std::memset(msdos_mem + linear(0x0500, 0), 0x90, 0x1000);
        for (int v = 0; v < 256; v++)
            set_vector((uint8_t)v, 0x0500, (uint16_t)(v * 8));
    }
    void TearDown() override { msdos_close_drives(); }
    std::filesystem::path data(const char *name) const { return run.path() / "dat" / name; }
    std::vector<uint8_t> file(const char *name) const
    {
        // A file that cannot be opened gives an empty vector, not an error.
        std::ifstream in(data(name), std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Runs host service `service` (F1 xx) with the given registers.
    uint8_t service(uint8_t service, uint8_t drive, uint16_t sector, uint16_t es, uint16_t bx, uint16_t count)
    {
        // The buffer is ES:BX and the count goes in AX. Only the low byte of the answer is
        // returned, so a full 512-byte transfer would look like 0, the answer for a failure.
        msdos_set_reg16(msdos_dx, drive);
        msdos_set_reg16(msdos_bp, sector);
        msdos_set_reg16(msdos_si, 0);
        msdos_set_reg16(msdos_es, es);
        msdos_set_reg16(msdos_bx, bx);
        msdos_set_reg16(msdos_ax, count);
        load({0xF1, service});
        msdos_ip = code_ip;
        step();
        return (uint8_t)r16(msdos_ax);
    }
    run_dir_fixture run;
    // Constructed with the fixture, before SetUp, so the boot's own messages are captured.
    log_capture log;
    bool booted = false;
    uint16_t boot_ax = 0, boot_cx = 0;
};

bool logged(const log_capture &log, const std::string &text)
{
    for (const std::string &line : log.lines())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

}  // namespace

TEST_F(msdos_host, boot_opens_the_data_folder_images_and_reports_them)
{
    EXPECT_TRUE(booted);
    EXPECT_TRUE(logged(log, "DL: 0 - hd2.img"));
    EXPECT_TRUE(logged(log, "floppy: -1 disk: ")) << "the floppy image is missing";
    // The size in sectors is 32 bits wide, low word in AX and high word in CX. That is why -1
    // shows below as 0xFFFF in both.
    EXPECT_EQ(boot_ax, disk_sectors);
    EXPECT_EQ(boot_cx, 0);
    // A reboot closes the handles it opened before: the same numbers again.
    int disk = msdos_drives[0];
    msdos_source_boot();
    EXPECT_EQ(msdos_drives[0], disk);
    // Without a disk the size is -1 sectors.
    msdos_close_drives();
    std::filesystem::remove(data("hd2.img"));
    msdos_source_boot();
    EXPECT_EQ(r16(msdos_ax), 0xFFFF);
    EXPECT_EQ(r16(msdos_cx), 0xFFFF);
}

TEST_F(msdos_host, sectors_are_read_and_written_in_place)
{
    std::vector<uint8_t> disk = disk_image();
    // 511 bytes answer 0xFF in the low byte; see service().
    EXPECT_EQ(service(2, 0, 0, 0x3000, 0, 511), 0xFF);
    EXPECT_EQ(std::memcmp(msdos_mem + linear(0x3000, 0), disk.data(), 511), 0);
    EXPECT_EQ(service(2, 0, disk_sectors - 1, 0x3000, 0x10, 16), 16);
    EXPECT_EQ(std::memcmp(msdos_mem + linear(0x3000, 0x10), disk.data() + 512 * (disk_sectors - 1), 16), 0);
    std::memset(msdos_mem + linear(0x2000, 0), 0xAB, 16);
    // Sector 2 starts at byte 1024, so 16 bytes cover 1024 to 1039. Byte 1040 must keep its old
    // value: a short write is not padded to a whole sector.
    EXPECT_EQ(service(3, 0, 2, 0x2000, 0, 16), 16);
    std::vector<uint8_t> now = file("hd2.img");
    ASSERT_EQ(now.size(), disk.size());
    EXPECT_EQ(now[1024], 0xAB);
    EXPECT_EQ(now[1039], 0xAB);
    EXPECT_EQ(now[1040], disk[1040]);
}

TEST_F(msdos_host, transfers_that_cannot_be_done_answer_zero)
{
    size_t bios_size = file("bios_new").size();
    // Sectors run from 0 to 3, so disk_sectors itself is the first one outside.
    EXPECT_EQ(service(2, 0, disk_sectors, 0x3000, 0, 16), 0) << "past the end";
    EXPECT_EQ(service(3, 0, 0xFFFF, 0x3000, 0, 16), 0) << "far past the end";
    EXPECT_EQ(file("hd2.img").size(), (size_t)disk_sectors * 512) << "the image must not grow";
    EXPECT_EQ(service(2, 3, 0, 0x3000, 0, 16), 0) << "drive 3";
    EXPECT_EQ(service(2, 0xFF, 0, 0x3000, 0, 16), 0) << "drive 255";
    EXPECT_EQ(service(2, 1, 0, 0x3000, 0, 16), 0) << "the missing floppy";
    EXPECT_EQ(service(2, 2, 0, 0x3000, 0, 16), 16) << "the BIOS reads";
    EXPECT_EQ(service(3, 2, 0, 0x3000, 0, 16), 0) << "the BIOS is read-only";
    EXPECT_EQ(file("bios_new"), bios_image());
    EXPECT_EQ(file("bios_new").size(), bios_size);
}

TEST_F(msdos_host, transfers_and_the_clock_stop_at_the_end_of_memory)
{
    // FFFF:FFF0 is 32 bytes below the end: a sector read does those alone.
    EXPECT_EQ(service(2, 0, 0, 0xFFFF, 0xFFF0, 512), 32);
    // The last byte of memory receives byte 31 of the image, the last of the 32 that fit.
    EXPECT_EQ(msdos_mem[msdos_mem_size - 1], disk_image()[31]);
    EXPECT_EQ(service(3, 0, 1, 0xFFFF, 0xFFF0, 0xFFFF), 32);
    // The clock's 38 bytes, cut the same way.
    service(1, 0, 0, 0xFFFF, 0xFFF0, 0);
}

TEST_F(msdos_host, the_clock_fields_follow_the_host_clock)
{
    int32_t fields[9], ms;
    plat_local_time(fields, ms);
    service(1, 0, 0, 0x3000, 0x20, 0);
    // Each field is 32 bits, low word first, four bytes apart from offset 0x20.
    auto field = [&](int i) { return (int32_t)(msdos_read16(linear(0x3000, 0x20 + 4 * i)) | msdos_read16(linear(0x3000, 0x22 + 4 * i)) << 16); };
    // Only year and month are compared, as a second may pass between the two clock readings.
    EXPECT_EQ(field(5), fields[5]);  // years since 1900
    EXPECT_EQ(field(4), fields[4]);  // month 0..11
    // The milliseconds are a single word after the nine fields, at 9 * 4 = 36.
    EXPECT_LE(msdos_read16(linear(0x3000, 0x20 + 36)), 999);
}

// ---- INT 10h ---------------------------------------------------------------

struct teletype_case {
    const char *name;
    uint8_t col, row, ch;
    uint8_t want_col, want_row;
    int cell;  // the cell whose character becomes `cell_ch`, -1 for none
    uint8_t cell_ch;
};

TEST_F(msdos_host, teletype_moves_the_host_cursor_without_scrolling)
{
    const teletype_case cases[] = {
        {"CR", 5, 3, 13, 0, 3, -1, 0},
        {"LF", 5, 3, 10, 5, 4, -1, 0},
        {"LF on the last row", 5, 24, 10, 5, 24, -1, 0},
        {"backspace", 5, 3, 8, 4, 3, 3 * 80 + 4, ' '},
        {"backspace at column 0", 0, 3, 8, 0, 3, 3 * 80, ' '},
        {"tab", 5, 3, 9, 9, 3, -1, 0},
        {"a character", 5, 3, 'A', 6, 3, 3 * 80 + 5, 'A'},
        {"wrap at column 79", 79, 3, 'B', 0, 4, 3 * 80 + 79, 'B'},
        {"the bottom-right cell", 79, 24, 'Z', 0, 24, 1999, 'Z'},
        {"control characters do nothing", 5, 3, 7, 5, 3, -1, 0},
    };
    for (const teletype_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row's INT left CS in the handler segment, so each row starts from a fresh
        // machine.
        SetUp();
        msdos_screen.cursor_col = c.col;
        msdos_screen.cursor_row = c.row;
        // Marks the cursor's cell and the one to its left, so that an erased or overwritten
        // character shows. A cell is two bytes, character first.
        msdos_mem[0xB8000 + 2 * (c.row * 80 + c.col)] = 'x';
        if (c.col)
            msdos_mem[0xB8000 + 2 * (c.row * 80 + c.col - 1)] = 'x';
        // AH = 0x0E selects teletype output, AL is the character.
        msdos_set_reg16(msdos_ax, (uint16_t)(0x0E00 | c.ch));
        load({0xCD, 0x10});
        step();
        EXPECT_EQ(msdos_screen.cursor_col, c.want_col);
        EXPECT_EQ(msdos_screen.cursor_row, c.want_row);
        if (c.cell >= 0) {
            EXPECT_EQ(msdos_mem[0xB8000 + 2 * c.cell], c.cell_ch);
        }
        EXPECT_EQ(r16(msdos_cs), 0x0500) << "the BIOS's own handler follows";
        msdos_close_drives();
    }
}

TEST_F(msdos_host, clear_and_scroll)
{
    // Column 0 of each row gets its own letter, 'a' for row 0 to 'y' for row 24.
    for (int row = 0; row < 25; row++)
        msdos_mem[0xB8000 + 2 * row * 80] = (uint8_t)('a' + row);
    // Scrolls by two below row 0: row 1 takes the 'd' of row 3, row 22 the 'y' of row 24, and rows
    // 23 and 24 become blanks with attribute 7.
    msdos_set_reg16(msdos_ax, 0x0602);
    load({0xCD, 0x10});
    step();
    EXPECT_EQ(msdos_mem[0xB8000], 'a') << "row 0 stays";
    EXPECT_EQ(msdos_mem[0xB8000 + 2 * 80], 'd');
    EXPECT_EQ(msdos_mem[0xB8000 + 2 * 22 * 80], 'y');
    EXPECT_EQ(msdos_read16(0xB8000 + 2 * 23 * 80), 0x0720);
    EXPECT_EQ(msdos_read16(0xB8000 + 2 * 24 * 80 + 158), 0x0720);
    // A count of zero clears the whole screen, row 0 included. CS and IP go back to the INT
    // already loaded, since the first one left for its handler.
    msdos_set_reg16(msdos_ax, 0x0600);
    msdos_set_reg16(msdos_cs, code_cs);
    msdos_ip = code_ip;
    step();
    for (int i = 0; i < 2000; i++)
        ASSERT_EQ(msdos_read16(0xB8000 + 2 * i), 0x0720) << i;
}

// ---- INT 33h ---------------------------------------------------------------

// The engine thread sets the mouse while a worker reads it: every read is
// one whole event (here y = -x and the button x's low bit).
TEST(msdos_mouse, a_reader_never_mixes_two_events)
{
    constexpr int events = 20000;
    std::atomic<bool> whole{true};
    msdos_mouse_set(0, 0, false);
    std::thread reader([&] {
        // The final event stays set, so the reader is sure to meet x == events and finish, however
        // many events it misses.
        for (msdos_mouse_state m = msdos_mouse_get(); m.x != events; m = msdos_mouse_get())
            if (m.y != -m.x || m.button != (m.x & 1))
                whole = false;
    });
    for (int i = 0; i <= events; i++)
        msdos_mouse_set(i, -i, i & 1);
    reader.join();
    EXPECT_TRUE(whole);
    // Positions far off any frame are held, not wrapped.
    msdos_mouse_set(-100000, 70000, false);
    EXPECT_EQ(msdos_mouse_get().x, -32768);
    EXPECT_EQ(msdos_mouse_get().y, 32767);
    // The mouse state is shared by the whole process, so it is put back to zero for later tests.
    msdos_mouse_set(0, 0, false);
}

TEST_F(msdos_host, mouse_position_is_relative_to_the_centred_area)
{
    // The 640x200 area starts at (800 - 640) / 2 = 80 and (600 - 200) / 2 = 200. The point (100,
    // 250) becomes (20, 50), (719, 399) is the last one inside, and points outside are held to the
    // nearest edge.
    frame_size_guard size{800, 600};
    msdos_gfx_width = 640;
    msdos_gfx_height = 200;
    const struct {
        int32_t x, y;
        uint16_t cx, dx;
    } cases[] = {{10, 10, 0, 0}, {100, 250, 20, 50}, {799, 599, 639, 199}, {720, 400, 639, 199}, {719, 399, 639, 199}};
    for (const auto &c : cases) {
        msdos_mouse_set(c.x, c.y, true);
        msdos_set_reg16(msdos_ax, 3);
        load({0xCD, 0x33});
        msdos_ip = code_ip;
        msdos_set_reg16(msdos_cs, code_cs);
        step();
        EXPECT_EQ(r16(msdos_cx), c.cx) << c.x;
        EXPECT_EQ(r16(msdos_dx), c.dx) << c.y;
        EXPECT_EQ(r16(msdos_bx), 1);
    }
    // The INT 33h loaded in the loop is still in memory, so setting AX, CS and IP is enough to
    // call it again.
    msdos_set_reg16(msdos_ax, 0);
    msdos_ip = code_ip;
    msdos_set_reg16(msdos_cs, code_cs);
    step();
    EXPECT_EQ(r16(msdos_ax), 0xFFFF);
    EXPECT_EQ(r16(msdos_bx), 3);
    msdos_set_reg16(msdos_ax, 7);
    msdos_ip = code_ip;
    msdos_set_reg16(msdos_cs, code_cs);
    step();
    EXPECT_EQ(r16(msdos_dx), 639) << "text mode reports 640 wide";
}
