// The ms-dos source's side of the PC machine: the drive table and the
// boot, the host-service instruction (console byte, clock, sectors) and
// the host's part of INT 10h and INT 33h before the BIOS's own handlers.
// Touched only by the thread that runs msdos_run (msdos_host.h).
#include "sources/generative/msdos_host.h"

#include "core/core_state.h"
#include "core/log.h"
#include "platform/plat_image.h"
#include "sources/generative/msdos_machine.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

// The images live in the data folder, never in whatever folder the
// program was started from.
const char *const msdos_drive_names[msdos_drive_count] = {"dat\\hd2.img", "dat\\dos6.22.img", "dat\\bios_new"};
int msdos_drives[msdos_drive_count] = {-1, -1, -1};
msdos_screen_state msdos_screen;
static std::atomic<uint64_t> msdos_mouse_word;

void msdos_mouse_set(int32_t x, int32_t y, bool button)
{
    auto field = [](int32_t v) { return (uint64_t)(uint16_t)(int16_t)std::clamp(v, -32768, 32767); };
    msdos_mouse_word.store(field(x) | field(y) << 16 | (uint64_t)button << 32, std::memory_order_relaxed);
}

msdos_mouse_state msdos_mouse_get()
{
    uint64_t word = msdos_mouse_word.load(std::memory_order_relaxed);
    return {(int16_t)(uint16_t)word, (int16_t)(uint16_t)(word >> 16), (int32_t)(word >> 32) & 1};
}

constexpr int msdos_bios_drive = 2;

void msdos_close_drives()
{
    for (int &fd : msdos_drives) {
        plat_image_close(fd);
        fd = -1;
    }
}

bool msdos_source_boot()
{
    engine_log("DL: %x - %s", 0, "hd2.img");
    msdos_close_drives();
    // The BIOS is read-only: a guest must not rewrite it for later boots.
    for (int d = 0; d < msdos_drive_count; d++)
        msdos_drives[d] = plat_image_open(msdos_drive_names[d], d != msdos_bios_drive);
    engine_log("bios: %d floppy: %d disk: %d (%s)", msdos_drives[2], msdos_drives[1], msdos_drives[0], "hd2.img");
    std::vector<uint8_t> bios(msdos_bios_max);
    bios.resize(plat_image_read(msdos_drives[msdos_bios_drive], bios.data(), bios.size(), 0));
    bool ok = msdos_boot(bios);
    int64_t size = plat_image_size(msdos_drives[0]);
    uint32_t sectors = size < 0 ? 0xFFFFFFFFu : (uint32_t)(size >> 9);
    msdos_set_reg16(msdos_ax, (uint16_t)sectors);
    msdos_set_reg16(msdos_cx, (uint16_t)(sectors >> 16));
    return ok;
}

// Bytes of a host transfer at a linear address: cut at the end of memory.
static uint32_t msdos_clip(uint32_t linear, uint32_t count)
{
    return linear >= msdos_mem_size ? 0 : std::min(count, msdos_mem_size - linear);
}

static void msdos_clock(uint32_t at)
{
    int32_t fields[9], ms;
    plat_local_time(fields, ms);
    uint8_t bytes[38];
    for (int i = 0; i < 9; i++)
        for (int b = 0; b < 4; b++)
            bytes[4 * i + b] = (uint8_t)((uint32_t)fields[i] >> (8 * b));
    bytes[36] = (uint8_t)ms;
    bytes[37] = (uint8_t)(ms >> 8);
    std::copy(bytes, bytes + msdos_clip(at, sizeof bytes), msdos_mem + at);
}

// Sectors: drive DL, sector BP + 65536 x SI, AX bytes at ES:BX; AL = the
// bytes done (their low byte), 0 when nothing could be done.
static void msdos_sectors(bool write)
{
    uint8_t drive = (uint8_t)msdos_reg16(msdos_dx);
    uint32_t at = msdos_reg16(msdos_es) * 16u + msdos_reg16(msdos_bx);
    uint64_t sector = msdos_reg16(msdos_bp) + 65536ull * msdos_reg16(msdos_si);
    int64_t position = (int64_t)(sector * 512);
    size_t done = 0;
    if (drive < msdos_drive_count && !(write && drive == msdos_bios_drive)) {
        int fd = msdos_drives[drive];
        int64_t size = plat_image_size(fd);
        if (size >= 0 && position < size) {
            // Within the image: a far sector must not grow the file.
            uint32_t count = msdos_clip(at, msdos_reg16(msdos_ax));
            count = (uint32_t)std::min<int64_t>(count, size - position);
            done = write ? plat_image_write(fd, msdos_mem + at, count, position)
                         : plat_image_read(fd, msdos_mem + at, count, position);
        }
    }
    msdos_mem[msdos_reg8_addr(0)] = (uint8_t)done;
}

void msdos_host_service(uint8_t service)
{
    switch (service) {
    case 0:
        std::fputc(msdos_mem[msdos_reg8_addr(0)], stdout);
        break;
    case 1:
        msdos_clock(msdos_reg16(msdos_es) * 16u + msdos_reg16(msdos_bx));
        break;
    case 2:
    case 3:
        msdos_sectors(service == 3);
        break;
    default:
        break;
    }
}

static constexpr uint32_t msdos_text = 0xB8000;
static constexpr int msdos_cols = 80, msdos_rows = 25;

static void msdos_blank_rows(int from, int to)
{
    for (int i = from * msdos_cols; i < to * msdos_cols; i++)
        msdos_write16(msdos_text + 2 * i, 0x0720);
}

static void msdos_teletype(uint8_t ch)
{
    msdos_screen_state &s = msdos_screen;
    if (ch == 13) {
        s.cursor_col = 0;
    } else if (ch == 10) {
        s.cursor_row++;
    } else if (ch == 8) {
        if (s.cursor_col > 0)
            s.cursor_col--;
        msdos_mem[msdos_text + 2 * (s.cursor_row * msdos_cols + s.cursor_col)] = ' ';
    } else if (ch == 9) {
        s.cursor_col = (uint8_t)(s.cursor_col + 4);
    } else if (ch >= 31) {
        msdos_mem[msdos_text + 2 * (s.cursor_row * msdos_cols + s.cursor_col)] = ch;
        s.cursor_col = (uint8_t)((s.cursor_col + 1) % msdos_cols);
        if (s.cursor_col == 0)
            s.cursor_row++;
    }
    // The host screen does not scroll: the last row is written over.
    if (s.cursor_row >= msdos_rows)
        s.cursor_row = msdos_rows - 1;
    // A tab past the edge would put the next character off the row.
    if (s.cursor_col >= msdos_cols)
        s.cursor_col = msdos_cols - 1;
}

static void msdos_video(uint8_t ah, uint8_t al)
{
    switch (ah) {
    case 0:
        engine_log("mode: %x", al);
        break;
    case 2: {
        uint16_t dx = msdos_reg16(msdos_dx);
        msdos_screen.cursor_col = (uint8_t)std::min<int>(dx & 0xFF, msdos_cols - 1);
        msdos_screen.cursor_row = (uint8_t)std::min<int>(dx >> 8, msdos_rows - 1);
        break;
    }
    case 6:
        if (al == 0) {
            msdos_blank_rows(0, msdos_rows);
            break;
        }
        for (int n = 0; n < al; n++) {
            std::copy(msdos_mem + msdos_text + 2 * 2 * msdos_cols, msdos_mem + msdos_text + 2 * msdos_rows * msdos_cols,
                      msdos_mem + msdos_text + 2 * msdos_cols);
            msdos_blank_rows(msdos_rows - 1, msdos_rows);
        }
        break;
    case 0x0E:
        msdos_teletype(al);
        break;
    default:
        break;
    }
}

// The mouse inside the graphics area centred in the frame.
static uint16_t msdos_mouse_axis(int32_t pos, int32_t frame, uint16_t extent)
{
    uint32_t offset = (uint32_t)(frame - extent) / 2;
    if (pos < 0 || (uint32_t)pos < offset)
        return 0;
    if ((uint32_t)pos >= offset + extent)
        return (uint16_t)(extent - 1);
    return (uint16_t)(pos - offset);
}

static void msdos_mouse(uint16_t ax)
{
    bool gfx = msdos_screen.graphics_active;
    switch (ax) {
    case 0:
        msdos_set_reg16(msdos_ax, 0xFFFF);
        msdos_set_reg16(msdos_bx, 3);
        break;
    case 3: {
        msdos_mouse_state mouse = msdos_mouse_get();
        msdos_set_reg16(msdos_cx, msdos_mouse_axis(mouse.x, x_res, msdos_gfx_width));
        msdos_set_reg16(msdos_dx, msdos_mouse_axis(mouse.y, y_res, msdos_gfx_height));
        msdos_set_reg16(msdos_bx, (uint16_t)mouse.button);
        break;
    }
    case 7:
        msdos_set_reg16(msdos_cx, 0);
        msdos_set_reg16(msdos_dx, gfx ? (uint16_t)(msdos_gfx_width - 1) : 639);
        break;
    case 8:
        msdos_set_reg16(msdos_cx, 0);
        msdos_set_reg16(msdos_dx, gfx ? (uint16_t)(msdos_gfx_height - 1) : 199);
        break;
    default:
        break;
    }
}

void msdos_int_service(uint8_t n)
{
    uint16_t ax = msdos_reg16(msdos_ax);
    if (n == 0x10)
        msdos_video((uint8_t)(ax >> 8), (uint8_t)ax);
    else if (n == 0x33)
        msdos_mouse(ax);
    msdos_interrupt(n);
}
