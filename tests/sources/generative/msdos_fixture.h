// A PC machine booted from our own BIOS image, with a program loaded at
// 1000:0100 and the data, extra and stack segments set apart, for the
// processor tests.
#pragma once

#include "core/disk.h"
#include "sources/generative/generative_sources.h"
#include "sources/generative/msdos_machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace msdos_test {

// FLAGS word bits.
enum : uint16_t { CF = 1, PF = 4, AF = 0x10, ZF = 0x40, SF = 0x80, TF = 0x100, IF = 0x200, DF = 0x400, OF = 0x800 };
constexpr uint16_t arith_flags = CF | PF | AF | ZF | SF | OF;
constexpr uint16_t flag_bits = arith_flags | TF | IF | DF;
constexpr uint16_t code_cs = 0x1000, code_ip = 0x0100;

inline const std::vector<uint8_t> &bios_image()
{
    static std::vector<uint8_t> image = [] {
        std::string bytes;
        disk_read_file(MORPHOTRACK_BIOS_IMAGE, bytes);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }();
    return image;
}

inline uint32_t linear(uint16_t seg, uint16_t off) { return seg * 16u + off; }

// No key waiting, no capture.
inline void keyboard_clear()
{
    msdos_keyboard.ch = msdos_keyboard.scan = msdos_keyboard.alt = msdos_keyboard.capture = 0;
    msdos_keyboard.pending = 0;
}

// The flags the 8086 leaves undefined after an opcode (with its ModRM reg
// field where the opcode is a group): compared by no test.
inline uint16_t undefined_flags(uint8_t opcode, uint8_t reg, unsigned count = 1)
{
    switch (opcode) {
    case 0x20: case 0x21: case 0x22: case 0x23: case 0x24: case 0x25:
    case 0x08: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D:
    case 0x30: case 0x31: case 0x32: case 0x33: case 0x34: case 0x35:
    case 0x84: case 0x85: case 0xA8: case 0xA9:
        return AF;
    case 0x80: case 0x81: case 0x82: case 0x83:
        return (reg == 1 || reg == 4 || reg == 6) ? AF : 0;
    case 0x27: case 0x2F:
        return OF;
    case 0x37: case 0x3F:
        return OF | SF | ZF | PF;
    case 0xD4: case 0xD5:
        return OF | AF | CF;
    case 0xD0: case 0xD1: case 0xD2: case 0xD3: case 0xC0: case 0xC1:
        // Shifts leave AF undefined, and OF when the count is not 1.
        return (reg >= 4 ? AF : 0) | (count != 1 ? OF : 0);
    case 0xF6: case 0xF7:
        if (reg == 0)
            return AF;
        if (reg == 4 || reg == 5)
            return SF | ZF | AF | PF;
        if (reg >= 6)
            return arith_flags;
        return 0;
    default:
        return 0;
    }
}

class machine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bios_image().empty()) << "no BIOS image at " << MORPHOTRACK_BIOS_IMAGE;
        msdos_power_on();
        ASSERT_TRUE(msdos_boot(bios_image()));
        for (int r = 0; r < 8; r++)
            msdos_set_reg16(r, 0);
        msdos_set_reg16(msdos_cs, code_cs);
        msdos_set_reg16(msdos_ds, 0x2000);
        msdos_set_reg16(msdos_es, 0x3000);
        msdos_set_reg16(msdos_ss, 0x4000);
        msdos_set_reg16(msdos_sp, 0x0100);
        msdos_ip = code_ip;
        msdos_load_flags(0);
    }
    void load(std::initializer_list<uint8_t> code) { load(std::vector<uint8_t>(code)); }
    void load(const std::vector<uint8_t> &code)
    {
        std::memcpy(msdos_mem + linear(code_cs, code_ip), code.data(), code.size());
    }
    // Runs n instructions (a run executes budget + 1).
    void step(int n = 1) { msdos_run(nullptr, n - 1); }
    uint16_t r16(int r) const { return msdos_reg16(r); }
    uint16_t flags() const { return msdos_flags_word() & flag_bits; }
    void set_vector(uint8_t v, uint16_t seg, uint16_t off)
    {
        msdos_write16(v * 4u, off);
        msdos_write16(v * 4u + 2, seg);
    }
};

}  // namespace msdos_test
