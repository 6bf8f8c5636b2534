// The PC emulator's 49 instruction classes. Each class carries out the
// opcode msdos_machine.cpp decoded into msdos_op; the IP step and the flag
// update by mask follow in the run loop. Operands are linear addresses,
// registers included, so one path serves register and memory operands.
// Same thread rule as the machine (msdos_machine.h).
#include "sources/generative/msdos_cpu.h"

namespace {

// Carries out one decoded instruction on a single shared state: msdos_decode fills in the operand
// addresses, msdos_execute picks the class, and the class leaves src, dst, result and mask for
// msdos_finish. That step still adds the table lengths of whatever opcode op then holds, so a
// class that calls msdos_redecode changes both the IP step and the flag mask. Arithmetic classes
// set CF themselves, because msdos_finish derives OF from it.
msdos_decode_state &op = msdos_op;

uint32_t rd(uint32_t a, int w) { return w ? msdos_read16(a) : msdos_mem[a]; }
void wr(uint32_t a, int w, uint32_t v)
{
    if (w)
        msdos_write16(a, (uint16_t)v);
    else
        msdos_mem[a] = (uint8_t)v;
}
uint32_t width_mask(int w) { return w ? 0xFFFFu : 0xFFu; }
// Bit 7 of a byte or bit 15 of a word, the sign bit of the operand.
uint32_t top_bit(uint32_t v, int w) { return (v >> (8 * w + 7)) & 1; }
// Hands out a reference, so an assignment to it changes the guest's flag in place.
uint8_t &flag(int position) { return msdos_flag_byte(position); }
uint32_t reg_addr(int r, int w) { return w ? msdos_regs_base + 2 * r : msdos_reg8_addr(r); }
uint16_t reg(int r) { return msdos_reg16(r); }
void set_reg(int r, uint16_t v) { msdos_set_reg16(r, v); }
// The displacement bytes of the ModRM operand, for CALL's return address.
int disp_len() { return op.mod * (op.mod != 3) + 2 * (op.mod == 0 && op.rm == 6); }
// Sign-extends the low byte and leaves the subtraction to 16-bit wrapping: 0xFE becomes 0xFFFE,
// which moves IP back by 2.
uint16_t rel8() { return (uint16_t)(int8_t)op.data0; }
// An override prefix replaces DS here; string destinations read ES directly and ignore it.
uint32_t source_segment() { return msdos_override_count ? reg(msdos_override_reg) : reg(msdos_ds); }

// ADC and SBB call this after setting CF. The XOR of both operands and the result holds the carry
// into each bit, so bit 4 is AF, and OF is the carry into the top bit against the carry out of it.
// For 0x7F + 0 + 1 = 0x80 the XOR is 0xFF and CF is 0, so AF and OF are both 1.
void set_af_of_carry()
{
    uint32_t x = op.src ^ op.dst ^ op.result;
    flag(msdos_af) = (x >> 4) & 1;
    flag(msdos_of) = (op.result & width_mask(op.w)) == (op.dst & width_mask(op.w)) ? 0 : flag(msdos_cf) ^ top_bit(x, op.w);
}

// Class 0: Jcc. The four positions give cond = A or B or (C != D).
void jcc()
{
    // Opcodes come in pairs that share a condition: 0x74 and 0x75 both give 2, and the low bit
    // then inverts the outcome.
    int i = (op.opcode >> 1) & 7;
    auto at = [&](int t) { return flag(msdos_decode_tables[t][i]); };
    bool cond = at(msdos_t_cond) || at(msdos_t_cond + 1) || (at(msdos_t_cond + 2) != at(msdos_t_cond + 3));
    if (cond ^ (op.opcode & 1))
        msdos_ip = (uint16_t)(msdos_ip + rel8());
}

// Class 5 (and 2): INC, DEC, CALL, CALL far, JMP, JMP far, PUSH.
void group_ff(bool from_class_5)
{
    uint32_t a = op.rm_op;
    switch (op.reg) {
    case 0:
    case 1: {
        op.dst = rd(a, op.w);
        // reg is 0 for INC and 1 for DEC, so the term adds 1 or subtracts 1.
        op.result = (op.dst + 1 - 2 * op.reg) & width_mask(op.w);
        // The XOR exposes a carry or borrow into bit 4: 0x0F to 0x10 gives 0x1E, where bit 4 is
        // set.
        flag(msdos_af) = ((op.dst ^ op.result ^ 1) >> 4) & 1;
        // INC overflows when it arrives at 0x80 (from 0x7F), DEC when it starts there; words do
        // the same at 0x8000. CF is left alone, as INC and DEC require.
        flag(msdos_of) = op.dst + 1 - op.reg == (op.w ? 0x8000u : 0x80u);
        wr(a, op.w, op.result);
        // The group opcode also covers jumps and pushes, so the length and flag mask are taken
        // from 0x10 instead. mod and rm survive the redecode, so displacement bytes are still
        // counted.
        if (from_class_5)
            msdos_redecode(0x10);
        return;
    }
    case 2:
        msdos_push((uint16_t)(msdos_ip + 2 + disp_len()));
        msdos_ip = msdos_read16(a);
        break;
    case 3:
        // CS goes on the stack before IP, matching ret(), which pops IP first.
        msdos_push(reg(msdos_cs));
        msdos_push((uint16_t)(msdos_ip + 2 + disp_len()));
        // The pointer is stored offset first, segment second. Its address is already linear, so
        // changing CS does not disturb the read of the offset that follows.
        set_reg(msdos_cs, msdos_read16(a + 2));
        msdos_ip = msdos_read16(a);
        break;
    case 4:
        msdos_ip = msdos_read16(a);
        break;
    case 5:
        set_reg(msdos_cs, msdos_read16(a + 2));
        msdos_ip = msdos_read16(a);
        break;
    case 6:
        msdos_push_from(a);
        return;
    default:
        return;
    }
    // IP already holds the target. The entries of 0x9A, the direct far CALL that also sets IP
    // whole, are put in force so the length of the group opcode is not added to it; a nonzero
    // length there would shift the target.
    msdos_redecode(0x9A);
}

// Division raises interrupt 0 with IP still at the instruction. It is done
// in 64 bits: IDIV of 0x80000000 by -1 would trap the host's own division.
void divide(bool is_signed)
{
    int w = op.w;
    // rd() zero-extends, so the signed form has to reinterpret both operands at their own width
    // below.
    int64_t divisor = rd(op.rm_op, w);
    int64_t dividend = w ? (int64_t)((uint32_t)reg(msdos_dx) << 16 | reg(msdos_ax)) : reg(msdos_ax);
    if (is_signed) {
        divisor = w ? (int16_t)divisor : (int8_t)divisor;
        dividend = w ? (int32_t)dividend : (int16_t)dividend;
    }
    if (divisor == 0) {
        msdos_interrupt(0);
        return;
    }
    // C++ division truncates toward zero and the remainder takes the sign of the dividend, which
    // is what IDIV needs: -7 by 2 gives -3 and -1.
    int64_t q = dividend / divisor, r = dividend % divisor;
    int64_t lo = is_signed ? (w ? -32768 : -128) : 0;
    int64_t hi = is_signed ? (w ? 32767 : 127) : (w ? 65535 : 255);
    // A quotient too wide for AL or AX raises the same interrupt as a zero divisor: 0x1000 by 0x10
    // is 0x100, which does not fit a byte. Registers are still untouched at this point.
    if (q < lo || q > hi) {
        msdos_interrupt(0);
        return;
    }
    if (w) {
        set_reg(msdos_ax, (uint16_t)q);
        set_reg(msdos_dx, (uint16_t)r);
    } else {
        // Quotient in AL, remainder in AH: 17 by 5 leaves AX = 0x0203.
        set_reg(msdos_ax, (uint16_t)((uint8_t)q | (uint8_t)r << 8));
    }
}

// MUL and IMUL share the 64-bit product; only the extension of the inputs and the test for a
// significant upper half differ.
void multiply(bool is_signed)
{
    int w = op.w;
    int64_t a = w ? reg(msdos_ax) : msdos_mem[msdos_reg8_addr(0)];
    int64_t b = rd(op.rm_op, w);
    if (is_signed) {
        a = w ? (int16_t)a : (int8_t)a;
        b = w ? (int16_t)b : (int8_t)b;
    }
    int64_t p = a * b;
    bool wide;
    if (w) {
        set_reg(msdos_ax, (uint16_t)p);
        set_reg(msdos_dx, (uint16_t)(p >> 16));
        wide = is_signed ? p != (int16_t)p : p > 0xFFFF;
    } else {
        set_reg(msdos_ax, (uint16_t)p);
        // CF and OF tell whether the upper half carries information. Signed 0xFE * 3 is -6 and
        // fits a byte, so they are 0; unsigned it is 0x2FA, so they are 1.
        wide = is_signed ? p != (int8_t)p : p > 0xFF;
    }
    flag(msdos_cf) = flag(msdos_of) = wide;
    op.result = (uint32_t)p & width_mask(w);
    msdos_redecode(0x10);
}

// Class 6: TEST, NOT, NEG, MUL, IMUL, DIV, IDIV.
void group_f7()
{
    uint32_t a = op.rm_op;
    int w = op.w;
    switch (op.reg) {
    case 0:
        op.result = rd(a, w) & (uint16_t)op.data2;
        // The redecoded opcode 0x20, AND with a register, has no immediate, so its one or two
        // bytes are stepped over here.
        msdos_ip = (uint16_t)(msdos_ip + w + 1);
        msdos_redecode(0x20);
        break;
    case 2:
        wr(a, w, ~rd(a, w));
        break;
    case 3:
        op.src = rd(a, w);
        op.dst = 0;
        // NEG is handled as 0 - src: with dst at 0 and the entries of 0x28, SUB, in force,
        // msdos_finish treats the flags as those of a subtraction. CF is 1 for any operand but 0.
        op.result = (0 - op.src) & width_mask(w);
        flag(msdos_cf) = op.result != 0;
        wr(a, w, op.result);
        msdos_redecode(0x28);
        break;
    case 4:
    case 5:
        multiply(op.reg == 5);
        break;
    case 6:
    case 7:
        divide(op.reg == 7);
        break;
    default:
        break;
    }
}

// Class 9: the ALU and MOV between an r/m operand and a register (or the
// immediate scratch register, reached through classes 7 and 8).
void alu()
{
    int w = op.w;
    uint32_t m = width_mask(w);
    op.dst = rd(op.to_op, w);
    op.src = rd(op.from_op, w);
    uint32_t d = op.dst, s = op.src;
    // Saved before the cases overwrite the flag, since ADC and SBB need the incoming carry.
    uint8_t cf = flag(msdos_cf);
    switch (op.extra) {
    case 0:
        op.result = (d + s) & m;
        // A truncated sum smaller than an operand has wrapped: 0xF0 + 0x20 leaves 0x10, so CF is
        // 1.
        flag(msdos_cf) = op.result < d;
        break;
    case 1:
        op.result = d | s;
        break;
    case 2:
        op.result = (d + s + cf) & m;
        // With a carry in, a source of all ones brings the result back to d although a carry left
        // the top: 0x10 + 0xFF + 1 gives 0x10. The plain comparison would miss that case.
        flag(msdos_cf) = (cf && op.result == d) || op.result < d;
        set_af_of_carry();
        break;
    case 3:
        op.result = (d - s - cf) & m;
        // The mirror of ADC: 0x10 - 0xFF - 1 is 0x10 again, yet it borrowed.
        flag(msdos_cf) = (cf && op.result == d) || op.result > d;
        set_af_of_carry();
        break;
    case 4:
        op.result = d & s;
        break;
    case 5:
    case 7:
        // CMP keeps the whole difference: its carry is the borrow of it.
        op.result = d - s;
        // The 32-bit difference wraps on a borrow: 3 - 5 is 0xFFFFFFFE, which is above 3. Cutting
        // to the operand width has to wait until after this test.
        flag(msdos_cf) = d < op.result;
        break;
    case 6:
        op.result = d ^ s;
        break;
    case 8:
        op.result = s;
        break;
    default:
        return;
    }
    if (op.extra == 5)
        op.result &= m;
    if (op.extra != 7)
        wr(op.to_op, w, op.result);
}

// Puts the immediate into a scratch register and runs alu() as if it were a register operand. The
// caller must have set to_op and reg beforehand.
void alu_immediate()
{
    // Byte operations and the d = 1 form carry a single immediate byte, sign-extended: 0xFE
    // becomes 0xFFFE. For byte operations the upper half is never read.
    uint16_t imm = (op.w == 0 || op.d == 1) ? (uint16_t)(int8_t)op.data2 : (uint16_t)op.data2;
    set_reg(msdos_immediate, imm);
    op.from_op = msdos_regs_base + 2 * msdos_immediate;
    // Steps over the immediate, two bytes for a plain word operation and otherwise one; the opcode
    // put in force below knows nothing of it.
    msdos_ip = (uint16_t)(msdos_ip + (op.w && !op.d) + 1);
    op.d = op.d || !op.w;
    // The register forms lie 8 opcodes apart in the order of the reg field, so reg 7 gives 0x38,
    // CMP. This must precede alu(), which picks its operation from the new op.extra.
    msdos_redecode((uint8_t)(op.reg * 8));
    alu();
}

// Class 12: shifts and rotates. A count that ends at 0 leaves operand and
// flags alone.
void shift()
{
    int w = op.w;
    unsigned bits = 8u * w + 8;
    uint32_t m = width_mask(w);
    unsigned count = 1;
    if (op.d)
        count = msdos_mem[msdos_reg8_addr(1)] & 0x1F;
    if (op.extra) {
        count = (uint8_t)op.data2 & 0x1F;
        msdos_ip = (uint16_t)(msdos_ip + 1);
    }
    // Rotates repeat after a full turn, which is bits positions, or bits + 1 when the carry takes
    // part: a byte RCL by 10 is one by 1.
    if (op.reg < 2)
        count %= bits;
    else if (op.reg < 4)
        count %= bits + 1;
    if (count == 0) {
        // An empty mask keeps msdos_finish from touching the flags.
        op.mask = 0;
        return;
    }
    uint32_t v = rd(op.rm_op, w), r = 0;
    uint8_t &cf = flag(msdos_cf);
    uint8_t &of = flag(msdos_of);
    if (op.reg >= 4) {
        // Shifts need flags from the result, unlike rotates, so they take over the mask of 0x10.
        // The count has to be known by now, because this also replaces op.extra.
        msdos_redecode(0x10);
        cf = count - 1 < 32 ? (v >> (count - 1)) & 1 : 0;
    }
    switch (op.reg) {
    case 0:
        // A byte ROL of 0x81 by 1 gives 0x03: the bit that left the top came back at the bottom
        // and is copied to CF.
        r = ((v << count) | (v >> (bits - count))) & m;
        cf = r & 1;
        of = cf ^ top_bit(r, w);
        break;
    case 1:
        r = ((v >> count) | (v << (bits - count))) & m;
        cf = top_bit(r, w);
        of = top_bit(r, w) ^ ((r >> (bits - 2)) & 1);
        break;
    case 2: {
        // Through the carry: a (bits + 1)-bit rotation.
        uint64_t x = (uint64_t)v | (uint64_t)cf << bits;
        // The mask keeps bits + 1 ones, 0x1FF for a byte. RCL of 0x80 by 1 with CF clear gives x =
        // 0x100, so the result is 0 and CF is 1.
        x = ((x << count) | (x >> (bits + 1 - count))) & ((2ull << bits) - 1);
        r = (uint32_t)x & m;
        cf = (x >> bits) & 1;
        of = cf ^ top_bit(r, w);
        break;
    }
    case 3: {
        uint64_t x = (uint64_t)v | (uint64_t)cf << bits;
        x = ((x >> count) | (x << (bits + 1 - count))) & ((2ull << bits) - 1);
        r = (uint32_t)x & m;
        cf = (x >> bits) & 1;
        of = top_bit(r, w) ^ ((r >> (bits - 2)) & 1);
        break;
    }
    case 4:
    case 6: {
        // 64 bits hold the bits pushed out, so bit number bits is the last one to leave: 0x81 by 1
        // is 0x102, giving result 0x02 and CF 1.
        uint64_t x = (uint64_t)v << count;
        r = (uint32_t)x & m;
        if (op.reg == 4) {
            cf = (x >> bits) & 1;
            of = cf ^ top_bit(r, w);
        }
        break;
    }
    case 5:
        r = count >= 32 ? 0 : v >> count;
        of = top_bit(v, w);
        break;
    case 7: {
        int32_t sv = w ? (int16_t)v : (int8_t)v;
        // Past the operand width just the sign is left. CF is set again because v was
        // zero-extended and the earlier test would have read 0 there.
        if (count >= bits) {
            cf = sv < 0;
            r = sv < 0 ? m : 0;
        } else {
            r = (uint32_t)(sv >> count) & m;
        }
        of = 0;
        break;
    }
    }
    op.result = r;
    wr(op.rm_op, w, r);
}

// Class 13: LOOPNZ, LOOPZ, LOOP, JCXZ.
void loop()
{
    uint16_t cx = reg(msdos_cx);
    int kind = op.opcode & 7;
    bool cond;
    if (kind == 3) {
        cond = cx == 0;
    } else {
        // The decrement comes before the test, so a loop entered with CX = 0 wraps to 0xFFFF and
        // runs 65536 times.
        cx = (uint16_t)(cx - 1);
        set_reg(msdos_cx, cx);
        // kind 0 (LOOPNZ) wants ZF 0 and kind 1 (LOOPZ) wants ZF 1, so the flag is compared with
        // kind itself; kind 2 ignores it.
        cond = cx != 0 && (kind == 2 || flag(msdos_zf) == kind);
    }
    if (cond)
        msdos_ip = (uint16_t)(msdos_ip + rel8());
}

// Class 14: CALL near, JMP near, JMP far, JMP short.
void jump()
{
    // w and d are the low two opcode bits and tell 0xE8 to 0xEB apart. Unlike jcc(), the relative
    // forms add the instruction length here themselves.
    if (op.w == 0 && op.d == 0) {
        msdos_push((uint16_t)(msdos_ip + 3));
        msdos_ip = (uint16_t)(msdos_ip + 3 + op.data0);
    } else if (op.d == 0) {
        msdos_ip = (uint16_t)(msdos_ip + 3 + op.data0);
    } else if (op.w == 0) {
        set_reg(msdos_cs, (uint16_t)op.data2);
        msdos_ip = (uint16_t)op.data0;
    } else {
        msdos_ip = (uint16_t)(msdos_ip + 2 + rel8());
    }
}

void exchange(uint32_t a, uint32_t b)
{
    if (a == b)
        return;
    uint32_t x = rd(a, op.w);
    wr(a, op.w, rd(b, op.w));
    wr(b, op.w, x);
}

int string_step() { return (op.w + 1) * (flag(msdos_df) ? -1 : 1); }

// Class 17: MOVS, STOS, LODS; a repeat runs CX times in one instruction.
void string_move()
{
    int w = op.w, step = string_step();
    // The accumulator is addressed like memory, so STOS and LODS are the same copy as MOVS with
    // one end fixed.
    uint32_t acc = reg_addr(0, w);
    uint32_t n = msdos_repeat_count ? reg(msdos_cx) : 1;
    for (uint32_t i = 0; i < n; i++) {
        uint16_t si = reg(msdos_si), di = reg(msdos_di);
        uint32_t from = op.extra == 1 ? acc : source_segment() * 16 + si;
        uint32_t to = op.extra == 2 ? acc : reg(msdos_es) * 16u + di;
        // Elements are copied one at a time, so an overlapping MOVSB with DI = SI + 1 spreads the
        // first byte over the whole run.
        wr(to, w, rd(from, w));
        if (op.extra != 1)
            set_reg(msdos_si, (uint16_t)(si + step));
        if (op.extra != 2)
            set_reg(msdos_di, (uint16_t)(di + step));
    }
    if (msdos_repeat_count)
        set_reg(msdos_cx, 0);
}

// Class 18: CMPS, SCAS. A repeat stops at CX = 0 or when the comparison
// leaves the repeat mode (REPE on equal, REPNE on different).
void string_compare()
{
    int w = op.w, step = string_step();
    bool rep = msdos_repeat_count != 0;
    // Flags come from the last pair compared, through msdos_finish; CF is set in the loop, as for
    // CMP.
    op.mask = 3;
    if (rep && reg(msdos_cx) == 0) {
        op.mask = 0;  // nothing compared: the flags stay
        return;
    }
    for (;;) {
        uint16_t si = reg(msdos_si), di = reg(msdos_di);
        op.dst = op.extra == 0 ? rd(source_segment() * 16 + si, w) : rd(reg_addr(0, w), w);
        op.src = rd(reg(msdos_es) * 16u + di, w);
        op.result = op.dst - op.src;
        flag(msdos_cf) = op.dst < op.result;
        if (op.extra == 0)
            set_reg(msdos_si, (uint16_t)(si + step));
        // The pointers move before the stop test, so after a match or mismatch they point one
        // element past it.
        set_reg(msdos_di, (uint16_t)(di + step));
        if (!rep)
            return;
        uint16_t cx = (uint16_t)(reg(msdos_cx) - 1);
        set_reg(msdos_cx, cx);
        if (cx == 0 || (op.result == 0) != (msdos_repeat_mode != 0))
            return;
    }
}

void ret()
{
    msdos_ip = msdos_pop();
    // Bit 0 of extra adds CS and bit 1 adds the flags, the reverse of the order in which
    // msdos_interrupt pushes. Even opcodes without flags then drop data0 bytes of arguments, which
    // lie above the return address.
    if (op.extra & 1)
        set_reg(msdos_cs, msdos_pop());
    if (op.extra & 2)
        msdos_load_flags(msdos_pop());
    else if ((op.opcode & 1) == 0)
        set_reg(msdos_sp, (uint16_t)(reg(msdos_sp) + op.data0));
}

uint16_t port_number() { return op.extra ? reg(msdos_dx) : (uint8_t)op.data0; }

// Corrects AL after adding or subtracting packed decimals. 0x15 + 0x27 leaves 0x3C: the low digit
// is above 9, so 6 is added and AL is 0x42.
void decimal_adjust()
{
    uint8_t &al = msdos_mem[msdos_reg8_addr(0)];
    uint8_t old = al;
    uint8_t &cf = flag(msdos_cf);
    uint8_t &af = flag(msdos_af);
    af = (old & 0x0F) > 9 || af;
    if (op.extra == 0) {
        if (af) {
            al = (uint8_t)(al + 6);
            cf = cf || al < old;
        }
        // Looks at the high digit after the low correction, which may have carried into it: 0x9A
        // becomes 0xA0, then 0x00 with CF set.
        cf = (al & 0xF0) > 0x90 || cf;
        if (cf)
            al = (uint8_t)(al + 0x60);
    } else {
        if (af) {
            al = (uint8_t)(al - 6);
            cf = cf || al >= old;
        }
        cf = old > 0x99 || cf;
        if (cf)
            al = (uint8_t)(al - 0x60);
    }
    op.result = al;
    // The DAA and DAS opcodes are odd, so decoding set w to 1; the flags must be taken from a
    // byte.
    op.w = 0;
}

void ascii_adjust()
{
    uint8_t &al = msdos_mem[msdos_reg8_addr(0)];
    bool cond = (al & 0x0F) > 9 || flag(msdos_af);
    // 262 is 0x106, 1 for AH and 6 for AL in one step; extra 2 adds it and extra 0 subtracts it.
    // AX = 0x000B becomes 0x0111, and clearing the high digit of AL leaves 0x0101.
    if (cond)
        set_reg(msdos_ax, (uint16_t)(reg(msdos_ax) + (op.extra - 1) * 262));
    flag(msdos_cf) = flag(msdos_af) = cond;
    al &= 0x0F;
}

// Splits AL by the operand byte: with 10, AL = 63 gives AH = 6 and AL = 3. A zero operand is a
// division by zero.
void aam()
{
    uint8_t divisor = (uint8_t)op.data0;
    if (divisor == 0) {
        msdos_interrupt(0);
        return;
    }
    uint8_t al = msdos_mem[msdos_reg8_addr(0)];
    msdos_mem[msdos_reg8_addr(4)] = al / divisor;
    msdos_mem[msdos_reg8_addr(0)] = al % divisor;
    op.result = al % divisor;
    op.w = 0;
}

void aad()
{
    uint8_t al = msdos_mem[msdos_reg8_addr(0)], ah = msdos_mem[msdos_reg8_addr(4)];
    // The inverse of aam(): AH = 6 and AL = 3 with 10 give 63. The byte result also clears AH when
    // stored in AX.
    uint8_t r = (uint8_t)(al + ah * (uint8_t)op.data0);
    set_reg(msdos_ax, r);
    op.result = r;
    op.w = 0;
}

}  // namespace

void msdos_execute()
{
    switch (op.cls) {
    case 0:
        jcc();
        break;
    case 1:
        // This form keeps its width in bit 3, as the low bits number the register; msdos_finish
        // also needs the right w to count the immediate.
        op.w = (op.opcode >> 3) & 1;
        wr(reg_addr(op.opcode & 7, op.w), op.w, (uint16_t)op.data0);
        break;
    case 2:
        op.w = 1;
        op.rm_op = msdos_regs_base + 2 * (op.opcode & 7);
        op.reg = op.extra;
        group_ff(false);
        break;
    case 3:
        msdos_push_from(msdos_regs_base + 2 * (op.opcode & 7));
        break;
    case 4: {
        // The register is written after SP has moved, so POP SP ends with the popped value.
        uint16_t v = msdos_pop();
        set_reg(op.opcode & 7, v);
        break;
    }
    case 5:
        group_ff(true);
        break;
    case 6:
        group_f7();
        break;
    case 7:
        op.to_op = reg_addr(0, op.w);
        // Without a ModRM byte the immediate directly follows the opcode. The register form put in
        // force by alu_immediate() does have one, so IP is set back by 1, and mod 3 makes the
        // displacement count 0.
        op.data2 = op.data0;
        op.mod = 3;
        op.reg = op.extra;
        msdos_ip = (uint16_t)(msdos_ip - 1);
        alu_immediate();
        break;
    case 8:
        // The r/m operand is the destination whatever the direction bit,
        // which for 0x82 and 0x83 only says "sign-extend the byte".
        op.to_op = op.rm_op;
        alu_immediate();
        break;
    case 9:
        alu();
        break;
    case 10:
        if (op.w && op.d) {
            uint16_t v = msdos_pop();
            msdos_write16(op.rm_op, v);
        } else if (op.w) {
            // LEA: the offset alone, as if the segment were 0.
            int t = op.mod == 0 ? 4 : 0;
            uint16_t offset = (uint16_t)(msdos_decode_tables[t + msdos_t_disp][op.rm] * op.data1 +
                                         reg(msdos_decode_tables[t + msdos_t_base1][op.rm]) +
                                         reg(msdos_decode_tables[t + msdos_t_base2][op.rm]));
            set_reg(op.reg, (uint16_t)(reg(msdos_zero) * 16u + offset));
        } else {
            // The 8086 reads the segment field modulo 4, and a register
            // operand is a word register even though the opcode's w is 0.
            uint32_t rm = op.mod == 3 ? msdos_regs_base + 2 * op.rm : op.rm_op;
            uint32_t seg = msdos_regs_base + 2 * (msdos_es + (op.reg & 3));
            if (op.d)
                msdos_write16(seg, msdos_read16(rm));
            else
                msdos_write16(rm, msdos_read16(seg));
        }
        break;
    case 11: {
        // Mod 0 with rm 6 is the direct-address form, for which msdos_finish can count two
        // displacement bytes; bits taken from the address itself must not decide the length.
        op.mod = 0;
        op.rm = 6;
        op.reg = 0;
        uint16_t offset = (uint16_t)op.data0;
        int seg = msdos_override_count ? msdos_override_reg : msdos_decode_tables[4 + msdos_t_seg][6];
        uint32_t mem = reg(seg) * 16u + offset;
        if (op.d)
            wr(mem, op.w, rd(reg_addr(0, op.w), op.w));
        else
            wr(reg_addr(0, op.w), op.w, rd(mem, op.w));
        break;
    }
    case 12:
        shift();
        break;
    case 13:
        loop();
        break;
    case 14:
        jump();
        break;
    case 15:
        op.result = rd(op.to_op, op.w) & rd(op.from_op, op.w);
        break;
    case 16:
        op.w = 1;
        exchange(msdos_regs_base, msdos_regs_base + 2 * (op.opcode & 7));
        break;
    case 17:
        string_move();
        break;
    case 18:
        string_compare();
        break;
    case 19:
        ret();
        break;
    case 20:
        wr(op.rm_op, op.w, (uint16_t)op.data2);
        break;
    case 21:
        wr(reg_addr(0, op.w), op.w, msdos_port_in(port_number(), op.w));
        break;
    case 22:
        msdos_port_out(port_number(), (uint16_t)rd(reg_addr(0, op.w), op.w), op.w);
        break;
    case 23:
        msdos_repeat_count = 2;
        msdos_repeat_mode = op.w;
        // Decoding this prefix used up one count of an earlier override. Raising it from 1 to 2
        // keeps the override in force for the string instruction.
        if (msdos_override_count)
            msdos_override_count++;
        break;
    case 24:
        exchange(op.rm_op, op.w ? msdos_regs_base + 2 * op.reg : msdos_reg8_addr(op.reg));
        break;
    case 25:
        msdos_push_from(msdos_regs_base + 2 * op.extra);
        break;
    case 26: {
        uint16_t v = msdos_pop();
        set_reg(op.extra, v);
        break;
    }
    case 27:
        msdos_override_count = 2;
        msdos_override_reg = op.extra;
        if (msdos_repeat_count)
            msdos_repeat_count++;
        break;
    case 28:
        decimal_adjust();
        break;
    case 29:
        ascii_adjust();
        break;
    case 30:
        msdos_mem[msdos_reg8_addr(4)] = (msdos_mem[msdos_reg8_addr(0)] & 0x80) ? 0xFF : 0;
        break;
    case 31:
        set_reg(msdos_dx, (reg(msdos_ax) & 0x8000) ? 0xFFFF : 0);
        break;
    case 32:
        msdos_push(reg(msdos_cs));
        msdos_push((uint16_t)(msdos_ip + 5));
        set_reg(msdos_cs, (uint16_t)op.data2);
        msdos_ip = (uint16_t)op.data0;
        break;
    case 33:
        msdos_push(msdos_flags_word());
        break;
    case 34:
        msdos_load_flags(msdos_pop());
        break;
    case 35:
        // Only the low byte is replaced, so OF, DF, IF and TF keep their values.
        msdos_load_flags((uint16_t)((msdos_flags_word() & 0xFF00) | msdos_mem[msdos_reg8_addr(4)]));
        break;
    case 36:
        msdos_mem[msdos_reg8_addr(4)] = (uint8_t)msdos_flags_word();
        break;
    case 37:
        // The pointer's address was fixed at decode, so LES BX,[BX] still reads its segment from
        // the right place after BX changes. extra is already a byte offset into the register file.
        set_reg(op.reg, msdos_read16(op.rm_op));
        msdos_write16(msdos_regs_base + op.extra, msdos_read16(op.rm_op + 2));
        break;
    case 38:
        msdos_ip = (uint16_t)(msdos_ip + 1);
        msdos_interrupt(3);
        break;
    case 39:
        msdos_ip = (uint16_t)(msdos_ip + 2);
        msdos_int_service((uint8_t)op.data0);
        break;
    case 40:
        // IP moves on before the interrupt, so the handler returns to the next instruction;
        // divide() leaves it in place.
        msdos_ip = (uint16_t)(msdos_ip + 1);
        if (flag(msdos_of))
            msdos_interrupt(4);
        break;
    case 41:
        aam();
        break;
    case 42:
        aad();
        break;
    case 43:
        msdos_mem[msdos_reg8_addr(0)] = flag(msdos_cf) ? 0xFF : 0;
        break;
    case 44: {
        // The 16-bit cast wraps the table index within its segment.
        uint16_t offset = (uint16_t)(reg(msdos_bx) + msdos_mem[msdos_reg8_addr(0)]);
        msdos_mem[msdos_reg8_addr(0)] = msdos_mem[source_segment() * 16 + offset];
        break;
    }
    case 45:
        flag(msdos_cf) ^= 1;
        break;
    case 46:
        flag(op.extra / 2) = op.opcode & 1;
        break;
    case 47:
        op.result = rd(reg_addr(0, op.w), op.w) & (uint16_t)op.data0;
        break;
    case 48:
        msdos_host_service((uint8_t)op.data0);
        break;
    default:
        break;
    }
}
