// The PC emulator's instruction classes, in the shape of single-step cases:
// registers, flags and memory before; registers, flags and memory after.
// The flags the 8086 leaves undefined are not compared.
#include "tests/sources/generative/msdos_fixture.h"

#include <array>
#include <string>

using namespace msdos_test;

namespace {

// Runs short instruction sequences on an emulated 8086 and compares the registers, flags and
// memory they leave with the expected ones. A cpu_case holds the state before and after: run_case
// loads the first half into the emulator's global state, steps, and checks the second half, while
// case_undefined tells it which flags to ignore. Cases come from a table of single steps and from
// loops that build them for the ALU forms, the conditional jumps and the register opcodes. The
// emulator state is shared, so the tests call SetUp before each run_case. A last test checks that
// no opcode is left without a case.
enum { AX, CX, DX, BX, SP, BP, SI, DI, ES, CS, SS, DS, IP = 14 };

// The same pair serves for starting and expected registers. IP appears only among the expected
// ones, because the starting address is fixed by the fixture as code_ip.
struct reg_value {
    int reg;
    // Always the whole 16-bit register. A case about AH or AL has to spell out the other half too:
    // NOT AL takes AX from 0x12F0 to 0x120F, which also shows that AH is kept.
    uint16_t value;
};
// One byte at a linear address, as D, E and S return it. A word takes two entries, low byte first:
// 0x1234 at SS:0 is {S(0), 0x34}, {S(1), 0x12}.
struct mem_value {
    uint32_t at;
    uint8_t value;
};
// Cases are filled in by position, so a new field in the middle would shift the meaning of the
// rows below. Empty braces stand for nothing to set or nothing extra to expect.
struct cpu_case {
    const char *name;
    // Prefixes, opcode and operands of exactly one instruction. Its length gives the default
    // expected IP and its leading prefix bytes give the number of steps, so no trailing bytes may
    // be added.
    std::vector<uint8_t> code;
    std::vector<reg_value> regs;
    // The complete starting flags, not a change to the fixture's. Many rows start with a flag set
    // just to see it cleared or kept: TEST byte starts with CF and OF and must end with neither.
    uint16_t flags;
    std::vector<mem_value> mem;
    // A register not listed must still hold its value from before the step, so a stray write to
    // one fails the case.
    std::vector<reg_value> want_regs;  // IP defaults to just past the code
    // The complete flags afterwards. A flag the instruction leaves alone has to be repeated here,
    // as INC does with CF.
    uint16_t want_flags;
    // Addresses not listed are not looked at. To show that a write stops in time, list the byte
    // after it with its old value: REP MOVSB with CX 3 also expects E(3) to be 0.
    std::vector<mem_value> want_mem;
};

// Linear address of an offset in the data segment the cases start with, where memory operands
// without BP land. On the 8086 the segments 0x2000, 0x3000 and 0x4000 lie 64 KB apart, so no
// offset in one reaches into another, and an access through the wrong segment shows up as a wrong
// value.
uint32_t D(uint16_t off) { return linear(0x2000, off); }
// The extra segment: destination of the string instructions, and the one that the 0x26 prefix
// selects.
uint32_t E(uint16_t off) { return linear(0x3000, off); }
// The stack segment: pushes and pops, and memory operands that are based on BP.
uint32_t S(uint16_t off) { return linear(0x4000, off); }

// The flags no test compares for this case: the 8086's undefined ones.
uint16_t case_undefined(const cpu_case &c)
{
    // Skips the prefixes to find the opcode. The mask 0xE7 drops the two bits that tell the
    // segment overrides apart, so 0x26, 0x2E, 0x36 and 0x3E all compare equal to 0x26. The last
    // byte is never skipped, which keeps the index inside the code even for a case made of a
    // prefix alone.
    size_t i = 0;
    while (i + 1 < c.code.size() && (c.code[i] == 0xF2 || c.code[i] == 0xF3 || (c.code[i] & 0xE7) == 0x26))
        i++;
    uint8_t op = c.code[i];
    // Bits 3 to 5 of the byte after the opcode, which choose the operation where one opcode covers
    // several: in F6 E3, 0xE3 gives 4, MUL. For opcodes without such a byte the value is just
    // whatever follows, or 0 at the end of the code.
    uint8_t reg = i + 1 < c.code.size() ? (c.code[i + 1] >> 3) & 7 : 0;
    // Stays 1 for the shifts by one, D0 and D1.
    unsigned count = 1;
    if (op == 0xD2 || op == 0xD3) {
        // These shift by CL, so the count is taken from the case's own CX, cut to five bits as the
        // cases expect: 0x21 shifts once and 0x20 not at all. A case that lists no CX counts as 0.
        count = 0;
        for (const reg_value &r : c.regs)
            if (r.reg == CX)
                count = r.value & 0x1F;
    } else if (op == 0xC0 || op == 0xC1) {
        // The immediate count is the last byte, after any displacement: C1 4F 02 04 rotates by 4,
        // and 02 is the displacement.
        count = c.code.back() & 0x1F;
    }
    return undefined_flags(op, reg, count);
}

class cpu_cases : public machine {
protected:
    // Needs a freshly set up machine and leaves it changed. The checks are EXPECTs, so one
    // mismatch is reported and the remaining registers, flags and bytes are still compared.
    void run_case(const cpu_case &c)
    {
        SCOPED_TRACE(c.name);
        // Applied in list order, so when a register is listed twice the later value stands. The
        // XCHG AX,r16 cases depend on this for r = 0, where both entries name AX.
        for (const reg_value &r : c.regs)
            msdos_set_reg16(r.reg, r.value);
        for (const mem_value &m : c.mem)
            msdos_mem[m.at] = m.value;
        msdos_load_flags(c.flags);
        load(c.code);
        // The expected registers start as a copy of the current ones and are then overwritten from
        // want_regs. The copy must be taken after the case's registers are set and before the
        // step, or it would hold the fixture's values or the instruction's own results. Fifteen
        // slots make room for IP at index 14; 12 and 13 are not compared.
        std::array<uint16_t, 15> want{};
        for (int r = 0; r < 12; r++)
            want[r] = r16(r);
        // A jump, call or return replaces this through want_regs. The sum is cut to 16 bits, like
        // IP itself.
        want[IP] = (uint16_t)(code_ip + c.code.size());
        for (const reg_value &r : c.want_regs)
            want[r.reg] = r.value;
        std::vector<mem_value> want_mem = c.want_mem;
        // Instructions end at the first non-prefix byte; a prefix is one step.
        int steps = 1;
        // Tests the same bytes as case_undefined and must be kept in line with it. For 26 F3 A4
        // the loop passes two prefixes and gives three steps. A repeated string instruction runs
        // to its end within the last of them: F3 A4 with CX 3 takes two steps, not four.
        for (size_t i = 0; i + 1 < c.code.size() && (c.code[i] == 0xF2 || c.code[i] == 0xF3 || (c.code[i] & 0xE7) == 0x26); i++)
            steps++;
        step(steps);
        for (int r = 0; r < 12; r++)
            EXPECT_EQ(r16(r), want[r]) << "register " << r;
        EXPECT_EQ(msdos_ip, want[IP]) << "IP";
        // Both sides are masked alike, so an undefined flag can hold anything in the result and in
        // the case.
        uint16_t defined = flag_bits & ~case_undefined(c);
        EXPECT_EQ(flags() & defined, c.want_flags & defined) << std::hex << "flags " << flags();
        for (const mem_value &m : want_mem)
            EXPECT_EQ(msdos_mem[m.at], m.value) << std::hex << "memory at " << m.at;
    }
};

}  // namespace

// ---- ALU (classes 7, 8, 9): one row of values run through every form ----

struct alu_row {
    // Index into the list on the right. It is also the number the encoding uses, in bits 3 to 5 of
    // the opcode or of the second byte of the 80 to 83 forms, so the order cannot be changed.
    int op;  // ADD OR ADC SBB AND SUB XOR CMP
    // 0 for byte, 1 for word operands. In byte rows dst, src and result must stay below 0x100,
    // since they are combined with the other register half by shifting and OR.
    int w;
    uint16_t dst, src;
    // Set in some rows for operations that do not add it in, to show it is ignored: CMP of 0x20
    // with 0x20 and carry set still gives ZF. OR, AND and XOR must also clear it.
    bool cf_in;
    uint16_t result;  // of CMP: the destination stays
    // For CMP these come from the subtraction that is not stored. PF looks at the low byte only,
    // in word rows too: 0x8000 has PF set because its low byte is 0.
    uint16_t flags;
};

// As an example, the first row adds 0x7F and 0x01 to get 0x80: SF because bit 7 is set, OF because
// 127 + 1 leaves the signed byte range, AF because 0xF + 1 carries out of the low digit. CF stays
// clear, and so does PF, as 0x80 has a single bit set.
const alu_row alu_rows[] = {
    {0, 0, 0x7F, 0x01, 0, 0x80, SF | OF | AF},
    {0, 0, 0xFF, 0x01, 0, 0x00, ZF | CF | AF | PF},
    {0, 1, 0x8000, 0x8000, 0, 0x0000, ZF | CF | OF | PF},
    {0, 1, 0x1234, 0x1111, 0, 0x2345, 0},
    {1, 0, 0x0F, 0xF0, 0, 0xFF, SF | PF},
    {1, 1, 0x0000, 0x0000, 1, 0x0000, ZF | PF},
    {2, 0, 0x7F, 0x00, 1, 0x80, SF | OF | AF},
    {2, 0, 0xFF, 0xFF, 1, 0xFF, SF | CF | AF | PF},
    {2, 1, 0xFFFF, 0x0000, 1, 0x0000, ZF | CF | AF | PF},
    {3, 0, 0x80, 0x01, 0, 0x7F, OF | AF},
    {3, 0, 0x00, 0x00, 1, 0xFF, SF | CF | AF | PF},
    {3, 1, 0x0005, 0x0005, 1, 0xFFFF, SF | CF | AF | PF},
    {4, 0, 0xF0, 0x3C, 1, 0x30, PF},
    {4, 1, 0x8001, 0x8000, 0, 0x8000, SF | PF},
    {5, 0, 0x00, 0x01, 0, 0xFF, SF | CF | AF | PF},
    {5, 0, 0x80, 0x01, 0, 0x7F, OF | AF},
    {5, 1, 0x1000, 0x1000, 0, 0x0000, ZF | PF},
    {5, 1, 0x0001, 0x8000, 0, 0x8001, SF | CF | OF},
    {6, 0, 0xAA, 0xAA, 1, 0x00, ZF | PF},
    {6, 1, 0x00FF, 0xFF00, 0, 0xFFFF, SF | PF},
    {7, 0, 0x10, 0x20, 0, 0x10, SF | CF | PF},
    {7, 0, 0x20, 0x20, 1, 0x20, ZF | PF},
    {7, 1, 0x8000, 0x0001, 0, 0x8000, OF | AF | PF},
    {7, 1, 0x0003, 0xFFFF, 0, 0x0003, CF | AF},
};

// Each row is encoded with the operands in registers, in memory and as an immediate, and every
// encoding must give the same result and flags. For CMP the destination, in a register or in
// memory, must come out unchanged.
TEST_F(cpu_cases, alu_every_form)
{
    for (const alu_row &a : alu_rows) {
        // The lowest opcode of the operation's block of eight: SUB on words is 5 * 8 + 1 = 0x29.
        // Adding 2 makes the register the destination instead of the r/m operand, and adding 4
        // selects the accumulator with an immediate.
        uint8_t base = (uint8_t)(a.op * 8 + a.w);
        uint16_t want = a.op == 7 ? a.dst : a.result;
        uint8_t lo = (uint8_t)a.src, hi = (uint8_t)(a.src >> 8);
        uint8_t dlo = (uint8_t)a.dst, dhi = (uint8_t)(a.dst >> 8);
        // Case names are plain literals shared by all rows, so the row is identified by this text
        // in a second trace.
        std::string n = "alu op " + std::to_string(a.op) + " w" + std::to_string(a.w) + " dst " + std::to_string(a.dst);
        std::vector<cpu_case> forms;
        if (a.w) {
            // reg,reg: ADD BX,CX (01 CB); reg,mem: ADD DX,[0x10] (03 16 10 00)
            forms.push_back({"E,G registers", {base, 0xCB}, {{BX, a.dst}, {CX, a.src}}, (uint16_t)(a.cf_in ? CF : 0), {},
                             {{BX, want}}, a.flags, {}});
            forms.push_back({"G,E memory", {(uint8_t)(base + 2), 0x16, 0x10, 0x00}, {{DX, a.dst}}, (uint16_t)(a.cf_in ? CF : 0),
                             {{D(0x10), lo}, {D(0x11), hi}}, {{DX, want}}, a.flags, {}});
            // 0x4A is mod 1, register CX, r/m 2, which means BP + SI + disp8: 0x20 + 0x03 + 0x05 =
            // 0x28. As BP is part of the address, the operand is expected in the stack segment.
            forms.push_back({"E,G memory [bp+si+disp8]", {base, 0x4A, 0x05}, {{BP, 0x20}, {SI, 0x03}, {CX, a.src}},
                             (uint16_t)(a.cf_in ? CF : 0), {{S(0x28), dlo}, {S(0x29), dhi}}, {}, a.flags,
                             {{S(0x28), (uint8_t)want}, {S(0x29), (uint8_t)(want >> 8)}}});
            forms.push_back({"AX,imm", {(uint8_t)(base + 4), lo, hi}, {{AX, a.dst}}, (uint16_t)(a.cf_in ? CF : 0), {},
                             {{AX, want}}, a.flags, {}});
            // 0xC6 is a register operand, SI, with the operation in bits 3 to 5; for SUB it
            // becomes 0xEE.
            forms.push_back({"81 imm16", {0x81, (uint8_t)(0xC6 | a.op << 3), lo, hi}, {{SI, a.dst}}, (uint16_t)(a.cf_in ? CF : 0),
                             {}, {{SI, want}}, a.flags, {}});
            // 0x87 is BX + disp16, so 0x10 + 0x100 = 0x110. The displacement comes before the
            // immediate in the code bytes.
            forms.push_back({"81 disp16 imm16", {0x81, (uint8_t)(0x87 | a.op << 3), 0x00, 0x01, lo, hi}, {{BX, 0x10}},
                             (uint16_t)(a.cf_in ? CF : 0), {{D(0x110), dlo}, {D(0x111), dhi}}, {}, a.flags,
                             {{D(0x110), (uint8_t)want}, {D(0x111), (uint8_t)(want >> 8)}}});
            // Opcode 83 carries one byte and extends its sign to 16 bits, so it can only express
            // some sources. 0xFFFF passes, as 0xFF extends back to it; 0x1111 does not, as 0x11
            // gives 0x0011.
            if (a.src == (uint16_t)(int8_t)lo)
                forms.push_back({"83 sign-extended", {0x83, (uint8_t)(0xC7 | a.op << 3), lo}, {{DI, a.dst}},
                                 (uint16_t)(a.cf_in ? CF : 0), {}, {{DI, want}}, a.flags, {}});
        } else {
            // ADD BL,CH (00 EB); ADD AH,[bx] (02 27)
            forms.push_back({"E,G byte registers", {base, 0xEB}, {{BX, a.dst}, {CX, (uint16_t)(a.src << 8)}},
                             (uint16_t)(a.cf_in ? CF : 0), {}, {{BX, want}}, a.flags, {}});
            // Byte register 4 is AH, so the operand sits in the upper half of AX, and AL must
            // remain 0.
            forms.push_back({"G,E [bx]", {(uint8_t)(base + 2), 0x27}, {{AX, (uint16_t)(a.dst << 8)}, {BX, 0x40}},
                             (uint16_t)(a.cf_in ? CF : 0), {{D(0x40), lo}}, {{AX, (uint16_t)(want << 8)}}, a.flags, {}});
            // The 0x55 in AH must survive: a carry out of AL may not reach it.
            forms.push_back({"AL,imm", {(uint8_t)(base + 4), lo}, {{AX, (uint16_t)(0x5500 | a.dst)}}, (uint16_t)(a.cf_in ? CF : 0),
                             {}, {{AX, (uint16_t)(0x5500 | want)}}, a.flags, {}});
            // On byte operands both opcodes do the same, so they share one expectation.
            for (uint8_t grp : {0x80, 0x82})
                forms.push_back({"80/82 [disp16]", {grp, (uint8_t)(0x06 | a.op << 3), 0x34, 0x12, lo}, {},
                                 (uint16_t)(a.cf_in ? CF : 0), {{D(0x1234), dlo}}, {}, a.flags, {{D(0x1234), (uint8_t)want}}});
        }
        // The framework calls SetUp once per test, but every form needs its own clean machine,
        // since the one before has changed registers, flags and memory.
        for (const cpu_case &c : forms) {
            SCOPED_TRACE(n);
            SetUp();
            run_case(c);
        }
    }
}

// ---- class 0: Jcc, and the 8086's 6x aliases of them ----------------------

TEST_F(cpu_cases, conditional_jumps_follow_their_conditions)
{
    // Works out the expected outcome apart from the emulator. The upper three bits of cc pick one
    // of eight conditions and the lowest bit inverts it. For 0x75, cc is 5: entry 2 is ZF,
    // inverted, so it jumps when ZF is clear. For 0x7F with SF and OF both set, entry 7 is false,
    // since they are equal and ZF is clear, and inverted it jumps.
    auto taken = [](int cc, uint16_t f) {
        bool c = f & CF, z = f & ZF, s = f & SF, o = f & OF, p = f & PF;
        bool conds[8] = {o, c, z, c || z, s, p, s != o, z || (s != o)};
        return conds[cc >> 1] != (bool)(cc & 1);
    };
    // Each flag alone, then pairs. SF with OF matters most: the signed conditions compare the two,
    // so both set must act like both clear.
    const uint16_t states[] = {0, CF, ZF, SF, OF, PF, SF | OF, ZF | SF, CF | ZF, OF | ZF};
    for (uint8_t base : {0x70, 0x60})
        for (int cc = 0; cc < 16; cc++)
            for (uint16_t f : states) {
                SetUp();
                // The displacement 0xFB is -5, counted from the end of the two-byte instruction: a
                // taken jump goes to code_ip + 2 - 5, which is 0x00FD. The flags must come out as
                // they went in.
                cpu_case c{"jcc", {(uint8_t)(base + cc), 0xFB}, {}, f, {}, {}, f, {}};
                uint16_t ip = taken(cc, f) ? code_ip + 2 - 5 : code_ip + 2;
                c.want_regs = {{IP, ip}};
                SCOPED_TRACE(std::to_string(base + cc) + " flags " + std::to_string(f));
                run_case(c);
            }
}

// ---- one register at a time: classes 1 to 4 and 16 ------------------------

TEST_F(cpu_cases, register_opcodes_for_every_register)
{
    for (int r = 0; r < 8; r++) {
        // A different value for each register, 0x1111 to 0x8888, so that picking the wrong one
        // cannot pass.
        uint16_t v = (uint16_t)(0x1111 * (r + 1));
        uint16_t sp = r == SP ? v : 0x0100;  // the case's own SP
        // INC starts with CF set and expects it still set, because INC and DEC leave the carry
        // alone. In the XCHG case with r = 0, AX ends up as 0x1111 before the step and has to keep
        // it.
        std::vector<cpu_case> cases = {
            {"MOV r16,imm", {(uint8_t)(0xB8 + r), 0x34, 0x12}, {}, 0, {}, {{r, 0x1234}}, 0, {}},
            {"INC r16", {(uint8_t)(0x40 + r)}, {{r, 0x7FFF}}, CF, {}, {{r, 0x8000}}, CF | SF | OF | AF | PF, {}},
            {"DEC r16", {(uint8_t)(0x48 + r)}, {{r, 0x0001}}, 0, {}, {{r, 0x0000}}, ZF | PF, {}},
            {"XCHG AX,r16", {(uint8_t)(0x90 + r)}, {{AX, 0xAAAA}, {r, v}}, 0, {}, {{AX, r ? v : (uint16_t)0xAAAA}, {r, r ? (uint16_t)0xAAAA : v}}, 0, {}},
        };
        // SP is left out because giving it the value v would move the stack away from 0x0100,
        // where these cases expect it. POP SP would also load SP from memory, so there could be no
        // separate expectation of 0x0102.
        if (r != SP) {
            cases.push_back({"PUSH r16", {(uint8_t)(0x50 + r)}, {{r, v}}, 0, {}, {{SP, 0x00FE}}, 0,
                             {{S(0xFE), (uint8_t)v}, {S(0xFF), (uint8_t)(v >> 8)}}});
            cases.push_back({"POP r16", {(uint8_t)(0x58 + r)}, {}, 0, {{S(0x100), 0x21}, {S(0x101), 0x43}},
                             {{r, 0x4321}, {SP, 0x0102}}, 0, {}});
        }
        (void)sp;
        // Byte registers 0 to 3 are the low halves of AX, CX, DX and BX, and 4 to 7 the high
        // halves of the same four, hence r & 3 below. For r = 5 the value 0x15 goes to CH and CX
        // must read 0x1500; the other half is 0 from SetUp.
        uint8_t lo = (uint8_t)(0x10 + r);
        cases.push_back({"MOV r8,imm", {(uint8_t)(0xB0 + r), lo}, {}, 0, {},
                         {{r & 3, (uint16_t)(r < 4 ? lo : lo << 8)}}, 0, {}});
        for (const cpu_case &c : cases) {
            SCOPED_TRACE(r);
            SetUp();
            run_case(c);
        }
    }
}

// ---- everything else: one table, grouped by class ------------------------

const cpu_case single_cases[] = {
    // class 5: INC/DEC r/m, CALL, CALL far, JMP, JMP far, PUSH
    {"INC byte [bx]", {0xFE, 0x07}, {{BX, 8}}, CF, {{D(8), 0xFF}}, {}, CF | ZF | AF | PF, {{D(8), 0x00}}},
    {"DEC byte 0x80 overflows", {0xFE, 0x0F}, {{BX, 8}}, 0, {{D(8), 0x80}}, {}, OF | AF, {{D(8), 0x7F}}},
    {"INC word [bp+2]", {0xFF, 0x46, 0x02}, {{BP, 0x10}}, 0, {{S(0x12), 0xFF}, {S(0x13), 0x00}}, {}, AF | PF, {{S(0x12), 0x00}, {S(0x13), 0x01}}},
    {"CALL [bx]", {0xFF, 0x17}, {{BX, 4}}, 0, {{D(4), 0x00}, {D(5), 0x20}}, {{IP, 0x2000}, {SP, 0xFE}}, 0, {{S(0xFE), 0x02}, {S(0xFF), 0x01}}},
    {"CALL DX", {0xFF, 0xD2}, {{DX, 0x0300}}, 0, {}, {{IP, 0x0300}, {SP, 0xFE}}, 0, {{S(0xFE), 0x02}, {S(0xFF), 0x01}}},
    {"CALL far [disp16]", {0xFF, 0x1E, 0x20, 0x00}, {}, 0, {{D(0x20), 0x78}, {D(0x21), 0x56}, {D(0x22), 0x34}, {D(0x23), 0x12}},
     {{IP, 0x5678}, {CS, 0x1234}, {SP, 0xFC}}, 0, {{S(0xFE), 0x00}, {S(0xFF), 0x10}, {S(0xFC), 0x04}, {S(0xFD), 0x01}}},
    {"JMP SI", {0xFF, 0xE6}, {{SI, 0x4444}}, 0, {}, {{IP, 0x4444}}, 0, {}},
    {"JMP far [bx+si]", {0xFF, 0x28}, {{BX, 1}, {SI, 1}}, 0, {{D(2), 0x11}, {D(3), 0x22}, {D(4), 0x33}, {D(5), 0x44}}, {{IP, 0x2211}, {CS, 0x4433}}, 0, {}},
    {"PUSH [disp16]", {0xFF, 0x36, 0x00, 0x05}, {}, 0, {{D(0x500), 0xCD}, {D(0x501), 0xAB}}, {{SP, 0xFE}}, 0, {{S(0xFE), 0xCD}, {S(0xFF), 0xAB}}},
    {"PUSH SP (FF F4) stores the decremented SP", {0xFF, 0xF4}, {}, 0, {}, {{SP, 0xFE}}, 0, {{S(0xFE), 0xFE}, {S(0xFF), 0x00}}},
    // class 6: TEST, NOT, NEG, MUL, IMUL, DIV, IDIV
    {"TEST byte [bx],imm", {0xF6, 0x07, 0x0F}, {{BX, 2}}, CF | OF, {{D(2), 0xF1}}, {}, 0, {}},
    {"TEST word reg,imm", {0xF7, 0xC1, 0x00, 0x80}, {{CX, 0x8001}}, 0, {}, {}, SF | PF, {}},
    {"NOT AL", {0xF6, 0xD0}, {{AX, 0x12F0}}, ZF, {}, {{AX, 0x120F}}, ZF, {}},
    {"NEG word 1", {0xF7, 0xDB}, {{BX, 1}}, 0, {}, {{BX, 0xFFFF}}, CF | SF | PF | AF, {}},
    {"NEG 0 clears CF", {0xF6, 0xDB}, {{BX, 0}}, CF, {}, {}, ZF | PF, {}},
    {"NEG byte 0x80 overflows", {0xF6, 0xDB}, {{BX, 0x80}}, 0, {}, {{BX, 0x80}}, CF | OF | SF, {}},
    {"MUL byte", {0xF6, 0xE3}, {{AX, 0x0010}, {BX, 0x0010}}, 0, {}, {{AX, 0x0100}}, CF | OF, {}},
    {"MUL word fits", {0xF7, 0xE3}, {{AX, 0x0100}, {BX, 0x0010}, {DX, 0x5555}}, CF | OF, {}, {{AX, 0x1000}, {DX, 0}}, 0, {}},
    {"IMUL byte -1 x 2", {0xF6, 0xEB}, {{AX, 0x00FF}, {BX, 0x0002}}, CF, {}, {{AX, 0xFFFE}}, 0, {}},
    {"IMUL word overflow", {0xF7, 0xEB}, {{AX, 0x4000}, {BX, 0x0004}}, 0, {}, {{AX, 0x0000}, {DX, 0x0001}}, CF | OF, {}},
    {"DIV byte", {0xF6, 0xF3}, {{AX, 0x0107}, {BX, 0x10}}, 0, {}, {{AX, 0x0710}}, 0, {}},
    {"DIV word", {0xF7, 0xF3}, {{AX, 0x0005}, {DX, 0x0001}, {BX, 0x0100}}, 0, {}, {{AX, 0x0100}, {DX, 0x0005}}, 0, {}},
    {"IDIV byte negative", {0xF6, 0xFB}, {{AX, 0xFFF9}, {BX, 0x02}}, 0, {}, {{AX, 0xFFFD}}, 0, {}},
    {"IDIV word", {0xF7, 0xFB}, {{AX, 0xFFF9}, {DX, 0xFFFF}, {BX, 0xFFFE}}, 0, {}, {{AX, 0x0003}, {DX, 0xFFFF}}, 0, {}},
    // class 9's MOV forms
    {"MOV [bx+si],AL", {0x88, 0x00}, {{AX, 0x0042}, {BX, 1}, {SI, 2}}, ZF, {}, {}, ZF, {{D(3), 0x42}}},
    {"MOV [bp+disp8],AX", {0x89, 0x46, 0xFF}, {{AX, 0x1234}, {BP, 1}}, 0, {}, {}, 0, {{S(0), 0x34}, {S(1), 0x12}}},
    {"MOV CH,[di]", {0x8A, 0x2D}, {{DI, 9}}, 0, {{D(9), 0x77}}, {{CX, 0x7700}}, 0, {}},
    {"MOV SP,BX", {0x8B, 0xE3}, {{BX, 0x5555}}, 0, {}, {{SP, 0x5555}}, 0, {}},
    // class 10: MOV sreg, LEA, POP r/m
    {"MOV AX,ES", {0x8C, 0xC0}, {}, 0, {}, {{AX, 0x3000}}, 0, {}},
    {"MOV SP,SS writes the word register", {0x8C, 0xD4}, {}, 0, {}, {{SP, 0x4000}}, 0, {}},
    {"MOV [bx],DS", {0x8C, 0x1F}, {{BX, 6}}, 0, {}, {}, 0, {{D(6), 0x00}, {D(7), 0x20}}},
    {"MOV ES,DX", {0x8E, 0xC2}, {{DX, 0x5555}}, 0, {}, {{ES, 0x5555}}, 0, {}},
    {"MOV DS,[bp]", {0x8E, 0x5E, 0x00}, {{BP, 0x30}}, 0, {{S(0x30), 0x34}, {S(0x31), 0x12}}, {{DS, 0x1234}}, 0, {}},
    {"MOV with segment field 4 reaches ES", {0x8E, 0xE1}, {{CX, 0x0777}}, 0, {}, {{ES, 0x0777}}, 0, {}},
    {"LEA SI,[bx+di+disp16]", {0x8D, 0xB1, 0x00, 0xF0}, {{BX, 0x1000}, {DI, 0x0234}}, 0, {}, {{SI, 0x0234}}, 0, {}},
    {"LEA AX,[bp-2]", {0x8D, 0x46, 0xFE}, {{BP, 0x0001}}, 0, {}, {{AX, 0xFFFF}}, 0, {}},
    {"POP [bx]", {0x8F, 0x07}, {{BX, 0x40}}, 0, {{S(0x100), 0x99}, {S(0x101), 0x88}}, {{SP, 0x102}}, 0, {{D(0x40), 0x99}, {D(0x41), 0x88}}},
    // class 11: MOV accumulator with a memory offset
    {"MOV AL,[moffs]", {0xA0, 0x00, 0x03}, {}, 0, {{D(0x300), 0x42}}, {{AX, 0x0042}}, 0, {}},
    {"MOV AX,[moffs]", {0xA1, 0x00, 0x03}, {}, 0, {{D(0x300), 0x42}, {D(0x301), 0x24}}, {{AX, 0x2442}}, 0, {}},
    {"MOV [moffs],AL", {0xA2, 0x10, 0x00}, {{AX, 0x1199}}, 0, {}, {}, 0, {{D(0x10), 0x99}, {D(0x11), 0x00}}},
    {"MOV [moffs],AX", {0xA3, 0x10, 0x00}, {{AX, 0x1199}}, 0, {}, {}, 0, {{D(0x10), 0x99}, {D(0x11), 0x11}}},
    {"ES: MOV AL,[moffs]", {0x26, 0xA0, 0x00, 0x03}, {}, 0, {{E(0x300), 0x77}}, {{AX, 0x0077}}, 0, {}},
    // class 12: shifts and rotates
    {"ROL AL,1", {0xD0, 0xC0}, {{AX, 0x0081}}, 0, {}, {{AX, 0x0003}}, CF | OF, {}},
    {"ROR word,1", {0xD1, 0xC8}, {{AX, 0x0001}}, 0, {}, {{AX, 0x8000}}, CF | OF, {}},
    {"RCL AL,1 through the carry", {0xD0, 0xD0}, {{AX, 0x0080}}, CF, {}, {{AX, 0x0001}}, CF | OF, {}},
    {"RCR AL,1 through the carry", {0xD0, 0xD8}, {{AX, 0x0001}}, CF, {}, {{AX, 0x0080}}, CF | OF, {}},
    {"SHL word [bx],1", {0xD1, 0x27}, {{BX, 0}}, 0, {{D(0), 0x00}, {D(1), 0xC0}}, {}, CF | SF | PF, {{D(0), 0x00}, {D(1), 0x80}}},
    {"SHR AL,1", {0xD0, 0xE8}, {{AX, 0x0081}}, 0, {}, {{AX, 0x0040}}, CF | OF, {}},
    {"SAR AL,1", {0xD0, 0xF8}, {{AX, 0x0081}}, 0, {}, {{AX, 0x00C0}}, CF | SF | PF, {}},
    {"SHL AL,CL 3", {0xD2, 0xE0}, {{AX, 0x0021}, {CX, 3}}, 0, {}, {{AX, 0x0008}}, CF, {}},
    {"SHR word,CL 4", {0xD3, 0xEA}, {{DX, 0x1238}, {CX, 4}}, 0, {}, {{DX, 0x0123}}, CF, {}},
    {"SAR byte,CL 9: the sign fills", {0xD2, 0xFB}, {{BX, 0x0080}, {CX, 9}}, 0, {}, {{BX, 0x00FF}}, CF | SF | PF, {}},
    {"ROL byte,CL 8 is no rotation", {0xD2, 0xC3}, {{BX, 0x0081}, {CX, 8}}, 0, {}, {}, 0, {}},
    {"RCL byte 9 leaves it", {0xD2, 0xD3}, {{BX, 0x00A5}, {CX, 9}}, CF, {}, {}, CF, {}},
    {"RCR word,CL 17 leaves it", {0xD3, 0xDB}, {{BX, 0x1234}, {CX, 17}}, 0, {}, {}, 0, {}},
    {"count 0 leaves operand and flags", {0xD2, 0xE3}, {{BX, 0x00FF}, {CX, 0x20}}, ZF | OF, {}, {}, ZF | OF, {}},
    {"SHL byte,CL counts AND 0x1F", {0xD2, 0xE3}, {{BX, 0x0001}, {CX, 0x21}}, 0, {}, {{BX, 0x0002}}, 0, {}},
    {"shift 6 shifts left", {0xD0, 0xF3}, {{BX, 0x0041}}, 0, {}, {{BX, 0x0082}}, CF | SF | PF, {}},
    {"SHL AL,imm 3 (C0)", {0xC0, 0xE0, 0x03}, {{AX, 0x0021}}, 0, {}, {{AX, 0x0008}}, CF, {}},
    {"ROR word [bx+disp8],imm (C1)", {0xC1, 0x4F, 0x02, 0x04}, {{BX, 0}}, 0, {{D(2), 0x34}, {D(3), 0x12}}, {}, 0, {{D(2), 0x23}, {D(3), 0x41}}},
    // class 13: LOOPs and JCXZ
    {"LOOP taken", {0xE2, 0xFE}, {{CX, 2}}, 0, {}, {{CX, 1}, {IP, code_ip}}, 0, {}},
    {"LOOP falls through at 0", {0xE2, 0xFE}, {{CX, 1}}, 0, {}, {{CX, 0}}, 0, {}},
    {"LOOPZ with ZF", {0xE1, 0x10}, {{CX, 5}}, ZF, {}, {{CX, 4}, {IP, code_ip + 0x12}}, ZF, {}},
    {"LOOPZ without ZF", {0xE1, 0x10}, {{CX, 5}}, 0, {}, {{CX, 4}}, 0, {}},
    {"LOOPNZ without ZF", {0xE0, 0x10}, {{CX, 5}}, 0, {}, {{CX, 4}, {IP, code_ip + 0x12}}, 0, {}},
    {"JCXZ taken leaves CX", {0xE3, 0x10}, {{CX, 0}}, 0, {}, {{IP, code_ip + 0x12}}, 0, {}},
    {"JCXZ not taken leaves CX", {0xE3, 0x10}, {{CX, 3}}, 0, {}, {}, 0, {}},
    // class 14: CALL near, JMP near, JMP far, JMP short
    {"CALL rel16", {0xE8, 0x00, 0x10}, {}, 0, {}, {{IP, code_ip + 0x1003}, {SP, 0xFE}}, 0, {{S(0xFE), 0x03}, {S(0xFF), 0x01}}},
    {"JMP rel16 back", {0xE9, 0xFD, 0xFF}, {}, 0, {}, {{IP, code_ip}}, 0, {}},
    {"JMP far", {0xEA, 0x34, 0x12, 0x78, 0x56}, {}, 0, {}, {{IP, 0x1234}, {CS, 0x5678}}, 0, {}},
    {"JMP short", {0xEB, 0x7F}, {}, 0, {}, {{IP, code_ip + 0x81}}, 0, {}},
    // class 15 and 47: TEST
    {"TEST [bx],AL", {0x84, 0x07}, {{AX, 0x80}, {BX, 0}}, CF | OF, {{D(0), 0x81}}, {}, SF, {}},
    {"TEST CX,DX no bits", {0x85, 0xD1}, {{CX, 0x0F0F}, {DX, 0xF0F0}}, 0, {}, {}, ZF | PF, {}},
    {"TEST AL,imm", {0xA8, 0x01}, {{AX, 0x0003}}, 0, {}, {}, 0, {}},
    {"TEST AX,imm", {0xA9, 0x00, 0x80}, {{AX, 0x8000}}, CF, {}, {}, SF | PF, {}},
    // class 17: MOVS, STOS, LODS
    {"MOVSB", {0xA4}, {{SI, 0x10}, {DI, 0x20}}, 0, {{D(0x10), 0x5A}}, {{SI, 0x11}, {DI, 0x21}}, 0, {{E(0x20), 0x5A}}},
    {"MOVSW backwards", {0xA5}, {{SI, 0x10}, {DI, 0x20}}, DF, {{D(0x10), 0x5A}, {D(0x11), 0xA5}}, {{SI, 0x0E}, {DI, 0x1E}}, DF, {{E(0x20), 0x5A}, {E(0x21), 0xA5}}},
    {"STOSB", {0xAA}, {{AX, 0x77}, {DI, 5}}, 0, {}, {{DI, 6}}, 0, {{E(5), 0x77}}},
    {"STOSW", {0xAB}, {{AX, 0x7766}, {DI, 5}}, 0, {}, {{DI, 7}}, 0, {{E(5), 0x66}, {E(6), 0x77}}},
    {"LODSB", {0xAC}, {{SI, 5}}, 0, {{D(5), 0x31}}, {{AX, 0x31}, {SI, 6}}, 0, {}},
    {"LODSW", {0xAD}, {{SI, 5}}, 0, {{D(5), 0x31}, {D(6), 0x32}}, {{AX, 0x3231}, {SI, 7}}, 0, {}},
    {"REP MOVSB", {0xF3, 0xA4}, {{SI, 0}, {DI, 0}, {CX, 3}}, 0, {{D(0), 1}, {D(1), 2}, {D(2), 3}, {D(3), 4}},
     {{SI, 3}, {DI, 3}, {CX, 0}}, 0, {{E(0), 1}, {E(1), 2}, {E(2), 3}, {E(3), 0}}},
    {"REP MOVSW with CX 0 moves nothing", {0xF3, 0xA5}, {{SI, 0}, {DI, 0}, {CX, 0}}, 0, {{D(0), 9}}, {}, 0, {{E(0), 0}}},
    {"REP STOSW", {0xF3, 0xAB}, {{AX, 0xBEEF}, {DI, 0x10}, {CX, 2}}, 0, {}, {{DI, 0x14}, {CX, 0}}, 0,
     {{E(0x10), 0xEF}, {E(0x11), 0xBE}, {E(0x12), 0xEF}, {E(0x13), 0xBE}}},
    {"CS: MOVSB takes the source from CS", {0x2E, 0xA4}, {{SI, 0x100}, {DI, 0}}, 0, {}, {{SI, 0x101}, {DI, 1}}, 0, {{E(0), 0x2E}}},
    {"override then repeat", {0x26, 0xF3, 0xA4}, {{SI, 0x40}, {DI, 0x80}, {CX, 2}}, 0, {{E(0x40), 7}, {E(0x41), 8}},
     {{SI, 0x42}, {DI, 0x82}, {CX, 0}}, 0, {{E(0x80), 7}, {E(0x81), 8}}},
    {"repeat then override", {0xF3, 0x26, 0xA4}, {{SI, 0x40}, {DI, 0x80}, {CX, 2}}, 0, {{E(0x40), 7}, {E(0x41), 8}},
     {{SI, 0x42}, {DI, 0x82}, {CX, 0}}, 0, {{E(0x80), 7}, {E(0x81), 8}}},
    // class 18: CMPS, SCAS
    {"CMPSB less", {0xA6}, {{SI, 0}, {DI, 0}}, 0, {{D(0), 1}, {E(0), 2}}, {{SI, 1}, {DI, 1}}, CF | SF | AF | PF, {}},
    {"CMPSW equal", {0xA7}, {{SI, 0}, {DI, 0}}, CF, {{D(0), 1}, {E(0), 1}}, {{SI, 2}, {DI, 2}}, ZF | PF, {}},
    {"SCASB overflow", {0xAE}, {{AX, 0x80}, {DI, 0}}, 0, {{E(0), 1}}, {{DI, 1}}, OF | AF, {}},
    {"SCASW", {0xAF}, {{AX, 0x1234}, {DI, 0}}, 0, {{E(0), 0x34}, {E(1), 0x12}}, {{DI, 2}}, ZF | PF, {}},
    {"REPE CMPSB stops at the first difference", {0xF3, 0xA6}, {{SI, 0}, {DI, 0}, {CX, 5}}, 0,
     {{D(0), 1}, {D(1), 2}, {D(2), 3}, {E(0), 1}, {E(1), 2}, {E(2), 9}}, {{SI, 3}, {DI, 3}, {CX, 2}}, CF | SF | PF | AF, {}},
    {"REPNE SCASB finds the byte", {0xF2, 0xAE}, {{AX, 0x33}, {DI, 0}, {CX, 9}}, 0, {{E(0), 0x11}, {E(1), 0x22}, {E(2), 0x33}},
     {{DI, 3}, {CX, 6}}, ZF | PF, {}},
    {"REPE SCASW runs out", {0xF3, 0xAF}, {{AX, 0}, {DI, 0}, {CX, 2}}, 0, {}, {{DI, 4}, {CX, 0}}, ZF | PF, {}},
    {"REPE CMPSB with CX 0 compares nothing", {0xF3, 0xA6}, {{CX, 0}}, CF | SF, {{D(0), 1}}, {}, CF | SF, {}},
    // class 19: RET, RETF, IRET
    {"RET", {0xC3}, {}, 0, {{S(0x100), 0x34}, {S(0x101), 0x12}}, {{IP, 0x1234}, {SP, 0x102}}, 0, {}},
    {"RET n", {0xC2, 0x04, 0x00}, {}, 0, {{S(0x100), 0x34}, {S(0x101), 0x12}}, {{IP, 0x1234}, {SP, 0x106}}, 0, {}},
    {"RETF", {0xCB}, {}, 0, {{S(0x100), 0x34}, {S(0x101), 0x12}, {S(0x102), 0x78}, {S(0x103), 0x56}}, {{IP, 0x1234}, {CS, 0x5678}, {SP, 0x104}}, 0, {}},
    {"RETF n", {0xCA, 0x02, 0x00}, {}, 0, {{S(0x100), 0x34}, {S(0x101), 0x12}, {S(0x102), 0x78}, {S(0x103), 0x56}}, {{IP, 0x1234}, {CS, 0x5678}, {SP, 0x106}}, 0, {}},
    {"RETF through C9", {0xC9}, {}, 0, {{S(0x100), 0x34}, {S(0x101), 0x12}, {S(0x102), 0x78}, {S(0x103), 0x56}}, {{IP, 0x1234}, {CS, 0x5678}, {SP, 0x104}}, 0, {}},
    {"RETF n through C8", {0xC8, 0x02, 0x00}, {}, 0, {{S(0x100), 0x34}, {S(0x101), 0x12}, {S(0x102), 0x78}, {S(0x103), 0x56}}, {{IP, 0x1234}, {CS, 0x5678}, {SP, 0x106}}, 0, {}},
    {"IRET", {0xCF}, {}, 0, {{S(0x100), 0x34}, {S(0x101), 0x12}, {S(0x102), 0x78}, {S(0x103), 0x56}, {S(0x104), 0xD5}, {S(0x105), 0x0F}},
     {{IP, 0x1234}, {CS, 0x5678}, {SP, 0x106}}, 0x0FD5, {}},
    // class 20: MOV r/m, immediate
    {"MOV byte [bx],imm", {0xC6, 0x07, 0x99}, {{BX, 1}}, 0, {}, {}, 0, {{D(1), 0x99}, {D(2), 0x00}}},
    {"MOV word [bp+disp16],imm", {0xC7, 0x86, 0x00, 0x01, 0x34, 0x12}, {{BP, 2}}, 0, {}, {}, 0, {{S(0x102), 0x34}, {S(0x103), 0x12}}},
    {"MOV CX,imm through C7", {0xC7, 0xC1, 0x07, 0x00}, {}, 0, {}, {{CX, 7}}, 0, {}},
    // class 24: XCHG r/m, register
    {"XCHG [bx],CL", {0x86, 0x0F}, {{BX, 0}, {CX, 0x0011}}, 0, {{D(0), 0x22}}, {{CX, 0x0022}}, 0, {{D(0), 0x11}}},
    {"XCHG BX,BX changes nothing", {0x87, 0xDB}, {{BX, 0x1234}}, 0, {}, {}, 0, {}},
    {"XCHG AH,AL", {0x86, 0xE0}, {{AX, 0x1234}}, 0, {}, {{AX, 0x3412}}, 0, {}},
    // classes 25 and 26: segment registers on the stack
    {"PUSH ES", {0x06}, {}, 0, {}, {{SP, 0xFE}}, 0, {{S(0xFE), 0x00}, {S(0xFF), 0x30}}},
    {"PUSH CS", {0x0E}, {}, 0, {}, {{SP, 0xFE}}, 0, {{S(0xFE), 0x00}, {S(0xFF), 0x10}}},
    {"PUSH SS", {0x16}, {}, 0, {}, {{SP, 0xFE}}, 0, {{S(0xFE), 0x00}, {S(0xFF), 0x40}}},
    {"PUSH DS", {0x1E}, {}, 0, {}, {{SP, 0xFE}}, 0, {{S(0xFE), 0x00}, {S(0xFF), 0x20}}},
    {"POP ES", {0x07}, {}, 0, {{S(0x100), 0x11}, {S(0x101), 0x22}}, {{ES, 0x2211}, {SP, 0x102}}, 0, {}},
    {"POP SS", {0x17}, {}, 0, {{S(0x100), 0x11}, {S(0x101), 0x22}}, {{SS, 0x2211}, {SP, 0x102}}, 0, {}},
    {"POP DS", {0x1F}, {}, 0, {{S(0x100), 0x11}, {S(0x101), 0x22}}, {{DS, 0x2211}, {SP, 0x102}}, 0, {}},
    {"POP CS (8086)", {0x0F}, {}, 0, {{S(0x100), 0x11}, {S(0x101), 0x22}}, {{CS, 0x2211}, {SP, 0x102}}, 0, {}},
    // class 27: overrides on memory operands (SS:, DS: on a BP form)
    {"SS: [bx]", {0x36, 0x8A, 0x07}, {{BX, 4}}, 0, {{S(4), 0x66}}, {{AX, 0x66}}, 0, {}},
    {"DS: [bp]", {0x3E, 0x8A, 0x46, 0x00}, {{BP, 4}}, 0, {{D(4), 0x67}}, {{AX, 0x67}}, 0, {}},
    // class 28: DAA, DAS
    {"DAA 0x0F+0x01", {0x27}, {{AX, 0x0010}}, AF, {}, {{AX, 0x0016}}, AF, {}},
    {"DAA carries", {0x27}, {{AX, 0x009A}}, 0, {}, {{AX, 0x0000}}, CF | AF | ZF | PF, {}},
    {"DAS", {0x2F}, {{AX, 0x000F}}, 0, {}, {{AX, 0x0009}}, AF | PF, {}},
    {"DAS borrows", {0x2F}, {{AX, 0x00FF}}, 0, {}, {{AX, 0x0099}}, CF | AF | SF | PF, {}},
    // class 29: AAA, AAS
    {"AAA adjusts", {0x37}, {{AX, 0x000B}}, 0, {}, {{AX, 0x0101}}, CF | AF, {}},
    {"AAA leaves", {0x37}, {{AX, 0x0135}}, CF, {}, {{AX, 0x0105}}, 0, {}},
    {"AAS adjusts", {0x3F}, {{AX, 0x020B}}, 0, {}, {{AX, 0x0105}}, CF | AF, {}},
    // classes 30 and 31: CBW, CWD
    {"CBW negative", {0x98}, {{AX, 0x1280}}, 0, {}, {{AX, 0xFF80}}, 0, {}},
    {"CBW positive", {0x98}, {{AX, 0x127F}}, 0, {}, {{AX, 0x007F}}, 0, {}},
    {"CWD negative", {0x99}, {{AX, 0x8000}}, 0, {}, {{DX, 0xFFFF}}, 0, {}},
    {"CWD positive", {0x99}, {{AX, 0x7FFF}, {DX, 0x1234}}, 0, {}, {{DX, 0x0000}}, 0, {}},
    // classes 32 to 36: CALL far, PUSHF, POPF, SAHF, LAHF
    {"CALL far", {0x9A, 0x34, 0x12, 0x78, 0x56}, {}, 0, {}, {{IP, 0x1234}, {CS, 0x5678}, {SP, 0xFC}}, 0,
     {{S(0xFE), 0x00}, {S(0xFF), 0x10}, {S(0xFC), 0x05}, {S(0xFD), 0x01}}},
    {"PUSHF", {0x9C}, {}, CF | ZF | DF, {}, {{SP, 0xFE}}, CF | ZF | DF, {{S(0xFE), 0x43}, {S(0xFF), 0xF4}}},
    {"POPF", {0x9D}, {}, CF, {{S(0x100), 0xC4}, {S(0x101), 0x08}}, {{SP, 0x102}}, SF | ZF | PF | OF, {}},
    {"SAHF keeps the high flags", {0x9E}, {{AX, 0xD500}}, OF | DF, {}, {}, SF | ZF | AF | PF | CF | OF | DF, {}},
    {"LAHF", {0x9F}, {}, SF | CF, {}, {{AX, 0x8300}}, SF | CF, {}},
    // class 37: LES, LDS
    {"LES", {0xC4, 0x1F}, {{BX, 0x10}}, 0, {{D(0x10), 0x11}, {D(0x11), 0x22}, {D(0x12), 0x33}, {D(0x13), 0x44}}, {{BX, 0x2211}, {ES, 0x4433}}, 0, {}},
    {"LDS", {0xC5, 0x76, 0x02}, {{BP, 0x10}}, 0, {{S(0x12), 0x11}, {S(0x13), 0x22}, {S(0x14), 0x33}, {S(0x15), 0x44}}, {{SI, 0x2211}, {DS, 0x4433}}, 0, {}},
    // classes 21 and 22: IN and OUT (the port side effects have their own tests)
    {"OUT imm,AL", {0xE6, 0x70}, {{AX, 0x0055}}, 0, {}, {}, 0, {}},
    {"IN AL,imm", {0xE4, 0x70}, {}, 0, {}, {}, 0, {}},
    {"OUT imm,AX", {0xE7, 0x70}, {{AX, 0x1234}}, 0, {}, {}, 0, {}},
    {"IN AX,imm", {0xE5, 0x70}, {}, 0, {}, {}, 0, {}},
    {"OUT DX,AL", {0xEE}, {{DX, 0x300}}, 0, {}, {}, 0, {}},
    {"OUT DX,AX", {0xEF}, {{DX, 0x300}}, 0, {}, {}, 0, {}},
    {"IN AL,DX", {0xEC}, {{DX, 0x300}}, 0, {}, {}, 0, {}},
    {"IN AX,DX", {0xED}, {{DX, 0x300}}, 0, {}, {}, 0, {}},
    // classes 40 to 47
    {"INTO without OF", {0xCE}, {}, 0, {}, {}, 0, {}},
    {"AAM", {0xD4, 0x0A}, {{AX, 0x003F}}, 0, {}, {{AX, 0x0603}}, PF, {}},
    {"AAD leaves AH 0", {0xD5, 0x0A}, {{AX, 0xFF09}}, 0, {}, {{AX, 0x00FF}}, SF | PF, {}},
    {"AAD base 16", {0xD5, 0x10}, {{AX, 0x0203}}, 0, {}, {{AX, 0x0023}}, 0, {}},
    {"SALC with CF", {0xD6}, {{AX, 0x1200}}, CF, {}, {{AX, 0x12FF}}, CF, {}},
    {"SALC without CF", {0xD6}, {{AX, 0x12AA}}, 0, {}, {{AX, 0x1200}}, 0, {}},
    {"XLAT", {0xD7}, {{AX, 0x0005}, {BX, 0x100}}, 0, {{D(0x105), 0x42}}, {{AX, 0x0042}}, 0, {}},
    {"ES: XLAT wraps BX + AL at 16 bits", {0x26, 0xD7}, {{AX, 0x0002}, {BX, 0xFFFF}}, 0, {{E(0x1), 0x43}}, {{AX, 0x0043}}, 0, {}},
    {"CMC", {0xF5}, {}, CF, {}, {}, 0, {}},
    {"CLC", {0xF8}, {}, CF | ZF, {}, {}, ZF, {}},
    {"STC", {0xF9}, {}, 0, {}, {}, CF, {}},
    {"CLI", {0xFA}, {}, IF, {}, {}, 0, {}},
    {"STI", {0xFB}, {}, 0, {}, {}, IF, {}},
    {"CLD", {0xFC}, {}, DF, {}, {}, 0, {}},
    {"STD", {0xFD}, {}, 0, {}, {}, DF, {}},
    // opcodes that do nothing but step
    {"WAIT", {0x9B}, {}, 0, {}, {}, 0, {}},
    {"LOCK", {0xF0}, {}, 0, {}, {}, 0, {}},
    {"HLT carries on", {0xF4}, {}, 0, {}, {}, 0, {}},
    {"ESC with a disp16", {0xDC, 0x86, 0x00, 0x01}, {}, 0, {}, {}, 0, {}},
    {"host service", {0xF1, 0x07}, {}, 0, {}, {}, 0, {}},
};

// The table relies on what SetUp leaves: SP 0x0100, CS 0x1000, DS 0x2000, ES 0x3000, SS 0x4000,
// code at offset 0x0100, and zero in general registers and memory. PUSH ES sets nothing and
// expects SP 0x00FE with the bytes 0x00 and 0x30 there. Changing those defaults in the fixture
// breaks rows that never mention them.
TEST_F(cpu_cases, single_steps)
{
    // Some rows worked through: IDIV byte divides -7 by 2, giving -3 (0xFD) in AL and the
    // remainder -1 (0xFF) in AH, since division rounds towards zero. AAD on 0xFF09 computes 255 *
    // 10 + 9 = 0x9FF and keeps 0xFF. PUSHF with CF, ZF and DF set is 0x0441, stored as 0xF443
    // because bit 1 and the top four bits read as ones.
    for (const cpu_case &c : single_cases) {
        // Rows are independent of each other, so they can be added, removed or reordered freely.
        SetUp();
        run_case(c);
    }
}

// Every opcode the BIOS maps appears in some case above (or in the
// loops over registers, conditions and ALU forms).
TEST_F(cpu_cases, every_opcode_has_a_case)
{
    bool seen[256] = {};
    // Marks the prefixes of a case and its first byte that is not one, then stops, so operand
    // bytes never count as opcodes. 26 F3 A4 marks all three; F1 07 marks only F1.
    for (const cpu_case &c : single_cases)
        for (uint8_t b : c.code) {
            seen[b] = true;
            if ((b & 0xE7) != 0x26 && b != 0xF2 && b != 0xF3)
                break;
        }
    // Columns 6 and 7 of each block of eight are not ALU forms but segment pushes and pops,
    // overrides and decimal adjustments, so those opcodes need rows in the table.
    for (int x = 0; x < 0x40; x++)
        if ((x & 7) < 6)
            seen[x] = true;  // the ALU forms
    // The immediate group, which alu_every_form builds. The ranges from here on are written by
    // hand, so they have to be changed together with the loops they stand for.
    for (int x : {0x80, 0x81, 0x82, 0x83})
        seen[x] = true;
    for (int x = 0x40; x < 0x80; x++)
        seen[x] = true;  // registers and conditions
    // XCHG AX with each register.
    for (int x = 0x90; x < 0x98; x++)
        seen[x] = true;
    // MOV of an immediate to the eight byte and the eight word registers.
    for (int x = 0xB0; x < 0xC0; x++)
        seen[x] = true;
    for (int x = 0xD8; x < 0xE0; x++)
        seen[x] = true;  // ESC: one case stands for all
    // Interrupts have their own tests.
    for (int x : {0xCC, 0xCD})
        seen[x] = true;
    // An EXPECT rather than an ASSERT, so one run lists every opcode that is still unmarked.
    for (int x = 0; x < 256; x++)
        EXPECT_TRUE(seen[x]) << std::hex << "no case for opcode " << x;
}
