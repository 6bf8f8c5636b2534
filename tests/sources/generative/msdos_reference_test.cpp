// The PC emulator's processor against a reference: the unicorn library in
// its 16-bit mode runs the same instruction from the same random registers
// and memory, and registers, defined flags and memory must agree.
//
// The reference is a later processor than the 8086, so these stay out and
// are tested by the case tables instead (msdos_cpu_test.cpp):
// - PUSH SP: the library stores the old SP (measured); the 8086 the new.
// - PUSHF: a later processor pushes bits 12-15 clear, the 8086 set.
// - divide faults, HLT, IN, OUT, INT, INTO, the host service;
// - the 6x Jcc aliases, POP CS, C8/C9 and the ESC opcodes, which a later
//   processor decodes as other instructions;
// - group forms a later processor rejects (segment fields 4-7, LEA and
//   far forms with a register operand, FE /2-7, 8F and C6/C7 with reg != 0)
//   and the 8086's own shift 6 and F6/F7 /1;
// - ROL/ROR by a nonzero multiple of the width: the 8086 reduces the count
//   first and leaves the flags, a later processor sets CF and OF;
// - DAA and DAS where AL + 6 carries: the library forgets that carry;
// - far transfers (CALL, JMP, RETF, IRET): the library is started at a
//   linear address in segment 0 and loses its place once CS changes.
#include "tests/sources/generative/msdos_fixture.h"

#ifdef MORPHOTRACK_HAVE_UNICORN

#include <unicorn/unicorn.h>

#include <algorithm>
#include <random>

using namespace msdos_test;

namespace {

// The library starts at a linear address with CS as it finds it: the code
// sits in segment 0, above the vector table and below every data segment.
constexpr uint16_t ref_cs = 0;

const int uc_regs[12] = {UC_X86_REG_AX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_BX, UC_X86_REG_SP, UC_X86_REG_BP,
                         UC_X86_REG_SI, UC_X86_REG_DI, UC_X86_REG_ES, UC_X86_REG_CS, UC_X86_REG_SS, UC_X86_REG_DS};

struct form {
    std::vector<uint8_t> prefix;
    uint8_t opcode;
    bool modrm;
    uint8_t reg_mask;  // the reg fields allowed (bit per value)
    bool memory_only;
};

bool excluded_opcode(int x)
{
    if (x >= 0x60 && x <= 0x6F)
        return true;
    if (x >= 0xD8 && x <= 0xDF)
        return true;
    switch (x) {
    case 0x0F: case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x54: case 0x9C: case 0xC8: case 0xC9:
    case 0xCC: case 0xCD: case 0xCE: case 0xE4: case 0xE5: case 0xE6: case 0xE7: case 0xEC: case 0xED:
    case 0xEE: case 0xEF: case 0xF0: case 0xF1: case 0xF2: case 0xF3: case 0xF4:
    case 0x9A: case 0xEA: case 0xCA: case 0xCB: case 0xCF:
        return true;
    default:
        return false;
    }
}

std::vector<form> reference_forms()
{
    std::vector<form> forms;
    for (int x = 0; x < 256; x++) {
        if (excluded_opcode(x))
            continue;
        form f{{}, (uint8_t)x, false, 0xFF, false};
        f.modrm = (x < 0x40 && (x & 7) < 4) || (x >= 0x80 && x <= 0x8F) || x == 0xC0 || x == 0xC1 ||
                  (x >= 0xC4 && x <= 0xC7) || (x >= 0xD0 && x <= 0xD3) || x == 0xF6 || x == 0xF7 || x >= 0xFE;
        switch (x) {
        case 0x8C: f.reg_mask = 0x0F; break;
        case 0x8E: f.reg_mask = 0x0D; break;
        case 0x8D: case 0xC4: case 0xC5: f.memory_only = true; break;
        case 0x8F: case 0xC6: case 0xC7: f.reg_mask = 0x01; break;
        case 0xC0: case 0xC1: case 0xD0: case 0xD1: case 0xD2: case 0xD3: f.reg_mask = 0xBF; break;
        case 0xF6: case 0xF7: f.reg_mask = 0xFD; break;
        case 0xFE: f.reg_mask = 0x03; break;
        default: break;
        }
        if (x == 0xFF) {
            forms.push_back({{}, 0xFF, true, 0x57, false});  // INC DEC CALL JMP PUSH
            continue;
        }
        forms.push_back(f);
    }
    // Prefixes in front of the instructions they change.
    for (uint8_t seg : {0x26, 0x2E, 0x36, 0x3E}) {
        forms.push_back({{seg}, 0x8B, true, 0xFF, true});
        forms.push_back({{seg}, 0xA5, false, 0xFF, false});
        forms.push_back({{seg}, 0xD7, false, 0xFF, false});
    }
    for (uint8_t rep : {0xF2, 0xF3})
        for (uint8_t x : {0xA4, 0xA5, 0xA6, 0xA7, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF})
            forms.push_back({{rep}, x, false, 0xFF, false});
    forms.push_back({{0x26, 0xF3}, 0xA6, false, 0xFF, false});
    forms.push_back({{0xF3, 0x2E}, 0xA4, false, 0xFF, false});
    return forms;
}

// The library's own timeout costs a thread per run: a wrong turn into an
// endless loop is cut after a number of translated blocks instead.
int reference_blocks;
void reference_count_block(uc_engine *uc, uint64_t, uint32_t, void *)
{
    if (++reference_blocks > 10000)
        uc_emu_stop(uc);
}

class reference : public machine {
protected:
    void SetUp() override
    {
        machine::SetUp();
        ASSERT_EQ(uc_open(UC_ARCH_X86, UC_MODE_16, &uc), UC_ERR_OK);
        ASSERT_EQ(uc_mem_map(uc, 0, msdos_mem_size, UC_PROT_ALL), UC_ERR_OK);
        uc_hook hook;
        ASSERT_EQ(uc_hook_add(uc, &hook, UC_HOOK_BLOCK, (void *)reference_count_block, nullptr, 1, 0), UC_ERR_OK);
        std::mt19937 fill(1234);
        base.resize(msdos_regs_base);
        for (uint8_t &b : base)
            b = (uint8_t)fill();
        std::memcpy(msdos_mem, base.data(), base.size());
        uc_mem_write(uc, 0, base.data(), base.size());
    }
    void TearDown() override
    {
        if (uc)
            uc_close(uc);
    }
    // Puts the windows the last case could touch back to the base image.
    void restore()
    {
        for (uint32_t w : windows) {
            std::memcpy(msdos_mem + w, base.data() + w, window_size);
            uc_mem_write(uc, w, base.data() + w, window_size);
        }
        windows.clear();
    }
    uc_engine *uc = nullptr;
    std::vector<uint8_t> base;
    std::vector<uint32_t> windows;
    static constexpr uint32_t window_size = 0x10010;
};

}  // namespace

TEST_F(reference, random_steps_agree_with_the_reference)
{
    std::mt19937 rng(69);
    int compared = 0, skipped = 0, case_index = 0;
    std::vector<uint8_t> ref(window_size);
    for (const form &f : reference_forms()) {
        for (int seed = 0; seed < 12; seed++, case_index++) {
            restore();
            // Registers: data segments below the code, which sits alone.
            uint16_t regs[12];
            for (int r = 0; r < 8; r++)
                regs[r] = (uint16_t)rng();
            if (seed % 3 == 0 || !f.prefix.empty())
                regs[msdos_cx] &= 0x0F;  // short repeats, and JCXZ and LOOP near 0
            for (int s : {msdos_es, msdos_ss, msdos_ds})
                regs[s] = (uint16_t)(0x1000 + rng() % 0xC000);
            regs[msdos_cs] = ref_cs;
            uint16_t ip = (uint16_t)(0x400 + (case_index * 16) % 0xF800);
            uint16_t fl = (uint16_t)(rng() & (CF | PF | AF | ZF | SF | DF | OF));
            // The instruction: prefixes, opcode, ModRM as the form allows,
            // then random displacement and immediate bytes.
            std::vector<uint8_t> code = f.prefix;
            code.push_back(f.opcode);
            uint8_t modrm = (uint8_t)rng();
            if (f.modrm) {
                uint8_t reg;
                do
                    reg = (uint8_t)(rng() & 7);
                while (!(f.reg_mask >> reg & 1));
                modrm = (uint8_t)((modrm & 0xC7) | reg << 3);
                if (f.memory_only && (modrm >> 6) == 3)
                    modrm &= 0x7F;
            }
            code.push_back(modrm);
            for (int i = 0; i < 4; i++)
                code.push_back((uint8_t)rng());
            uint8_t reg = (modrm >> 3) & 7;
            bool group_shift = f.opcode == 0xC0 || f.opcode == 0xC1 || (f.opcode >= 0xD0 && f.opcode <= 0xD3);
            unsigned count = f.opcode == 0xD2 || f.opcode == 0xD3 ? (regs[msdos_cx] & 0x1F)
                             : (f.opcode == 0xC0 || f.opcode == 0xC1)
                                 ? 0  // fixed below, once the immediate's place is known
                                 : 1;
            // Ours.
            for (int r = 0; r < 12; r++)
                msdos_set_reg16(r, regs[r]);
            msdos_ip = ip;
            msdos_load_flags(fl);
            uint32_t at = linear(ref_cs, ip);
            std::memcpy(msdos_mem + at, code.data(), code.size());
            uc_mem_write(uc, at, code.data(), code.size());
            for (int s : {msdos_es, msdos_ss, msdos_ds, msdos_cs})
                windows.push_back(regs[s] * 16u);
            step((int)f.prefix.size() + 1);
            if (f.opcode == 0xC0 || f.opcode == 0xC1) {
                // The count byte sits where the IP step put its end.
                count = msdos_mem[at + (uint16_t)(msdos_ip - ip) - 1] & 0x1F;
            }
            SCOPED_TRACE(::testing::Message() << std::hex << "code " << (int)code[0] << " " << (int)code[1] << " "
                                              << (int)code[2] << " " << (int)code[3] << " flags " << fl);
            bool divides = ((f.opcode == 0xF6 || f.opcode == 0xF7) && reg >= 6) || f.opcode == 0xD4;
            bool faulted = divides && msdos_ip == msdos_read16(0) && r16(msdos_cs) == msdos_read16(2);
            unsigned bits = (f.opcode & 1) ? 16 : 8;
            bool rotate_by_width = group_shift && reg < 2 && count != 0 && count % bits == 0;
            uint8_t al = (uint8_t)regs[msdos_ax];
            bool bcd_carry = (f.opcode == 0x27 || f.opcode == 0x2F) && ((al & 0x0F) > 9 || (fl & AF)) &&
                             (f.opcode == 0x27 ? al > 0xF9 : al < 6);
            if (faulted || rotate_by_width || bcd_carry) {
                skipped++;
                continue;
            }
            // The reference.
            for (int r = 0; r < 12; r++) {
                int v = regs[r];
                uc_reg_write(uc, uc_regs[r], &v);
            }
            int eflags = 2 | fl;
            uc_reg_write(uc, UC_X86_REG_EFLAGS, &eflags);
            int ipv = ip;
            uc_reg_write(uc, UC_X86_REG_IP, &ipv);
            // Stopping at an address costs the library microseconds where
            // counting one instruction costs a millisecond: stop where ours
            // went (a wrong turn there shows as a difference anyway).
            // The library keeps code it translated before, with the stop
            // address of that run compiled in: drop what starts at either end.
            uc_ctl_remove_cache(uc, (uint64_t)at, (uint64_t)at + 16);
            uc_err err;
            if (r16(msdos_cs) == ref_cs && msdos_ip != ip) {
                uc_ctl_remove_cache(uc, (uint64_t)msdos_ip, (uint64_t)msdos_ip + 16);
                reference_blocks = 0;
                err = uc_emu_start(uc, ip, msdos_ip, 0, 0);
            }
            else
                err = uc_emu_start(uc, ip, 0, 0, 1);
            EXPECT_EQ(err, UC_ERR_OK) << uc_strerror(err);
            compared++;
            for (int r = 0; r < 12; r++) {
                int v = 0;
                uc_reg_read(uc, uc_regs[r], &v);
                EXPECT_EQ(r16(r), (uint16_t)v) << "register " << r;
            }
            int v = 0;
            uc_reg_read(uc, UC_X86_REG_IP, &v);
            EXPECT_EQ(msdos_ip, (uint16_t)v) << "IP";
            uc_reg_read(uc, UC_X86_REG_EFLAGS, &v);
            uint16_t defined = (CF | PF | AF | ZF | SF | DF | OF | IF | TF) & ~undefined_flags(f.opcode, reg, count);
            EXPECT_EQ(flags() & defined, v & defined) << "flags " << flags() << " reference " << v;
            for (uint32_t w : windows) {
                uc_mem_read(uc, w, ref.data(), window_size);
                if (std::memcmp(ref.data(), msdos_mem + w, window_size) != 0) {
                    size_t i = 0;
                    while (ref[i] == msdos_mem[w + i])
                        i++;
                    ADD_FAILURE() << "memory at " << w + i << ": " << (int)msdos_mem[w + i] << " reference "
                                  << (int)ref[i];
                    break;
                }
            }
            if (HasFailure())
                return;
        }
    }
    EXPECT_GT(compared, 2000);
    RecordProperty("skipped", skipped);
}

#endif
