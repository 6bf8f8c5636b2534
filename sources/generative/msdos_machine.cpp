// The PC emulator's machine: memory, register file, ports, the run loop,
// decoding, the end-of-instruction step and the interrupt entry. The
// classes themselves are in msdos_cpu.cpp. Everything here is touched only
// by the thread that runs msdos_run (see msdos_machine.h).
#include "sources/generative/msdos_cpu.h"

#include "core/log.h"
#include "sources/generative/generative_sources.h"

#include <algorithm>
#include <cstring>

// Runs the guest one instruction at a time: msdos_run decodes at CS:IP, lets msdos_execute act,
// then msdos_finish steps IP and sets flags, and pending interrupts are entered between
// instructions. Registers and flags live inside this memory, so the same reads and writes reach
// them. Decoding depends on tables copied from the BIOS image, so msdos_boot has to succeed before
// msdos_run does anything.
uint8_t msdos_mem[msdos_mem_size];
uint8_t msdos_ports[65536];
uint16_t msdos_ip;
uint8_t msdos_decode_tables[msdos_table_count][256];
uint64_t msdos_instructions;
uint16_t msdos_gfx_width, msdos_gfx_height;

msdos_decode_state msdos_op;
uint8_t msdos_override_count, msdos_override_reg;
uint8_t msdos_repeat_count, msdos_repeat_mode;

// Both outlive a call of msdos_run, so an interrupt due when the budget ends is not lost.
static bool msdos_timer_pending, msdos_trap_pending;
// Set while the BIOS in memory was refused: nothing runs until a good boot.
static bool msdos_refused = true;
static uint8_t msdos_timer_toggle;

static uint8_t table(int t, int i) { return msdos_decode_tables[t][i]; }

// Leaves w, d, mod, reg, rm and the operand addresses alone, which lets a class borrow another
// opcode's length and mask halfway through its work.
void msdos_redecode(uint8_t x)
{
    msdos_op.opcode = x;
    msdos_op.cls = table(msdos_t_class, x);
    msdos_op.extra = table(msdos_t_extra, x);
    msdos_op.mask = table(msdos_t_mask, x);
    msdos_op.has_modrm = table(msdos_t_modrm, x);
}

void msdos_push(uint16_t v)
{
    // The cast wraps SP within the stack segment: a push at SP = 0 stores at 0xFFFE.
    uint16_t sp = (uint16_t)(msdos_reg16(msdos_sp) - 2);
    msdos_set_reg16(msdos_sp, sp);
    msdos_write16(msdos_reg16(msdos_ss) * 16u + sp, v);
}

void msdos_push_from(uint32_t linear)
{
    uint16_t sp = (uint16_t)(msdos_reg16(msdos_sp) - 2);
    msdos_set_reg16(msdos_sp, sp);
    msdos_write16(msdos_reg16(msdos_ss) * 16u + sp, msdos_read16(linear));
}

uint16_t msdos_pop()
{
    uint16_t sp = msdos_reg16(msdos_sp);
    uint16_t v = msdos_read16(msdos_reg16(msdos_ss) * 16u + sp);
    msdos_set_reg16(msdos_sp, (uint16_t)(sp + 2));
    return v;
}

uint16_t msdos_flags_word()
{
    // Bit 1 and bits 12 to 15 read as 1, as on the 8086. The nine flag bytes lie in a row from
    // msdos_cf and must be 0 or 1, since they are shifted and added.
    uint32_t f = 0xF002;
    for (int i = 0; i < 9; i++)
        f += (uint32_t)msdos_flag_byte(msdos_cf + i) << table(msdos_t_flag_pos, i);
    return (uint16_t)f;
}

void msdos_load_flags(uint16_t flags)
{
    for (int i = 0; i < 9; i++)
        msdos_flag_byte(msdos_cf + i) = (flags >> table(msdos_t_flag_pos, i)) & 1;
}

// Enters a handler through the vector table at address 0, where vector 0x0A has its offset at 0x28
// and its segment at 0x2A. The redecode makes a following msdos_finish use the entries of INT
// rather than those of the instruction that was cut short.
void msdos_interrupt(uint8_t vector)
{
    msdos_redecode(0xCD);
    // The flags are saved before IF and TF are cleared below, so IRET brings both back.
    msdos_push(msdos_flags_word());
    msdos_push(msdos_reg16(msdos_cs));
    msdos_push(msdos_ip);
    msdos_set_reg16(msdos_cs, msdos_read16(vector * 4u + 2));
    msdos_ip = msdos_read16(vector * 4u);
    msdos_flag_byte(msdos_if) = 0;
    msdos_flag_byte(msdos_tf) = 0;
}

static void msdos_decode(uint32_t at)
{
    msdos_decode_state &op = msdos_op;
    msdos_redecode(msdos_mem[at]);
    // Three overlapping words are read up front; which one holds an operand depends on the
    // encoding. With a ModRM byte, that byte is the low half of data0 and the displacement starts
    // at data1.
    op.data0 = (int16_t)msdos_read16(at + 1);
    op.data1 = (int16_t)msdos_read16(at + 2);
    op.data2 = (int16_t)msdos_read16(at + 3);
    op.w = op.opcode & 1;
    op.d = (op.opcode >> 1) & 1;
    // Counted down before use: the instruction right after a prefix still sees 1, the one after
    // that sees 0.
    if (msdos_override_count)
        msdos_override_count--;
    if (msdos_repeat_count)
        msdos_repeat_count--;
    if (!op.has_modrm)
        return;
    uint8_t modrm = (uint8_t)op.data0;
    op.mod = modrm >> 6;
    op.reg = (modrm >> 3) & 7;
    op.rm = modrm & 7;
    // Two displacement bytes put the immediate at +4, one puts it at +3, and with none it is
    // already in data1.
    if ((op.mod == 0 && op.rm == 6) || op.mod == 2) {
        op.data2 = (int16_t)msdos_read16(at + 4);
    } else if (op.mod == 1) {
        op.data1 = (int8_t)op.data1;
        op.data2 = (int16_t)msdos_read16(at + 3);
    } else {
        op.data2 = op.data1;
    }
    if (op.mod == 3) {
        op.rm_op = op.w ? msdos_regs_base + 2 * op.rm : msdos_reg8_addr(op.rm);
    } else {
        // Tables 4 and up serve mod 0, where rm 6 is a direct address instead of a BP form.
        int t = op.mod == 0 ? 4 : 0;
        // The sum is cut to 16 bits, so an address wraps inside its segment. A multiplier of 0
        // drops data1 in forms without a displacement.
        uint16_t offset = (uint16_t)(table(t + msdos_t_disp, op.rm) * op.data1 +
                                     msdos_reg16(table(t + msdos_t_base1, op.rm)) +
                                     msdos_reg16(table(t + msdos_t_base2, op.rm)));
        int seg = msdos_override_count ? msdos_override_reg : table(t + msdos_t_seg, op.rm);
        op.rm_op = msdos_reg16(seg) * 16u + offset;
    }
    uint32_t reg_op = op.w ? msdos_regs_base + 2 * op.reg : msdos_reg8_addr(op.reg);
    op.to_op = op.d ? reg_op : op.rm_op;
    op.from_op = op.d ? op.rm_op : reg_op;
}

static void msdos_finish()
{
    msdos_decode_state &op = msdos_op;
    uint8_t x = op.opcode;
    // mod 1 and 2 equal their displacement size, mod 3 has none, and the direct address takes 2.
    int disp = op.has_modrm ? op.mod * (op.mod != 3) + 2 * (op.mod == 0 && op.rm == 6) : 0;
    msdos_ip = (uint16_t)(msdos_ip + disp + table(msdos_t_base_len, x) +
                          table(msdos_t_width_len, x) * (op.w + 1));
    uint32_t top = 8u * op.w + 7;
    uint32_t width_mask = op.w ? 0xFFFFu : 0xFFu;
    if (op.mask & 1) {
        msdos_flag_byte(msdos_sf) = (op.result >> top) & 1;
        // CMP leaves a 32-bit difference, so the bits above the operand have to be masked off
        // before the zero test.
        msdos_flag_byte(msdos_zf) = (op.result & width_mask) == 0;
        msdos_flag_byte(msdos_pf) = table(msdos_t_parity, op.result & 0xFF);
    }
    if (op.mask & 2) {
        // src turns into the carries into each bit. For byte 0x80 - 1 = 0x7F it becomes 0xFE: AF
        // is 1, and the carry into bit 7 against CF = 0 gives OF = 1. The class must have set CF
        // by now.
        op.src ^= op.dst ^ op.result;
        msdos_flag_byte(msdos_af) = (op.src >> 4) & 1;
        msdos_flag_byte(msdos_of) =
            (op.result & width_mask) == (op.dst & width_mask) ? 0 : msdos_flag_byte(msdos_cf) ^ ((op.src >> top) & 1);
    }
    if (op.mask & 4) {
        msdos_flag_byte(msdos_cf) = 0;
        msdos_flag_byte(msdos_of) = 0;
    }
}

// A waiting key is entered on top of the timer interrupt, so the keyboard handler runs first and
// its IRET leads into the timer handler.
static void msdos_deliver_timer()
{
    msdos_interrupt(0x0A);
    msdos_timer_pending = false;
    uint8_t ch, scan;
    if (!msdos_key_take(ch, scan))
        return;
    // A key without a character hands over its scan code, and the byte at 0x4A5 tells the two
    // cases apart.
    msdos_mem[0x4A6] = ch ? ch : scan;
    msdos_mem[0x4A5] = ch == 0;
    msdos_interrupt(7);
}

// Runs budget + 1 instructions, as the budget is tested after each one, then draws the frame.
// Returns false without drawing when the BIOS was refused or when CS:IP reaches linear address 0.
bool msdos_run(uint32_t *frame, int32_t budget)
{
    // A negative budget would otherwise count down through 2^32 instructions.
    budget = std::clamp(budget, 0, msdos_budget_max);
    if (msdos_refused)
        return false;
    for (;;) {
        uint32_t at = msdos_reg16(msdos_cs) * 16u + msdos_ip;
        if (at == 0)
            return false;
        msdos_decode(at);
        msdos_execute();
        msdos_finish();
        if (++msdos_instructions % msdos_timer_period == 0)
            msdos_timer_pending = true;
        if (budget == 0) {
            msdos_graphics_output(frame);
            return true;
        }
        budget--;
        // TF is sampled after each instruction and acted on after the next, so the instruction
        // that sets TF is not trapped itself. Since msdos_interrupt clears TF before the new
        // sample, the handler is not single-stepped.
        if (msdos_trap_pending)
            msdos_interrupt(1);
        msdos_trap_pending = msdos_flag_byte(msdos_tf);
        // Waiting for both prefix counters to reach 0 keeps the interrupt from landing between a
        // prefix and its instruction, which would lose the prefix.
        if (msdos_timer_pending && !msdos_override_count && !msdos_repeat_count && msdos_flag_byte(msdos_if) &&
            !msdos_flag_byte(msdos_tf))
            msdos_deliver_timer();
    }
}

// The tables come from a file: anything that would make the interpreter
// read outside the register file or shift past the FLAGS word is refused.
static const char *msdos_tables_fault()
{
    for (int i = 0; i < 9; i++)
        if (table(msdos_t_flag_pos, i) > 15)
            return "a flag position beyond the FLAGS word";
    for (int t : {0, 4})
        for (int rm = 0; rm < 8; rm++) {
            if (table(t + msdos_t_base1, rm) > msdos_zero || table(t + msdos_t_base2, rm) > msdos_zero)
                return "a base register outside the register file";
            if (table(t + msdos_t_seg, rm) < msdos_es || table(t + msdos_t_seg, rm) > msdos_ds)
                return "a default segment that is not a segment register";
            if (table(t + msdos_t_disp, rm) > 1)
                return "a displacement multiplier other than 0 or 1";
        }
    for (int t = msdos_t_cond; t < msdos_t_cond + 4; t++)
        for (int i = 0; i < 8; i++)
            if (table(t, i) >= msdos_regs_size)
                return "a condition position outside the register file";
    // Here extra serves as a register number or offset, so it could reach past the register file;
    // its limits depend on how each class uses it.
    for (int x = 0; x < 256; x++) {
        int cls = table(msdos_t_class, x), extra = table(msdos_t_extra, x);
        bool bad = false;
        if (cls == 25 || cls == 26)  // PUSH/POP register extra
            bad = extra > msdos_ds;
        else if (cls == 27)  // segment override
            bad = extra < msdos_es || extra > msdos_ds;
        else if (cls == 37)  // LES/LDS: a segment register's position
            bad = extra < 2 * msdos_es || extra > 2 * msdos_ds;
        else if (cls == 46)  // CLC..STD: a flag byte's position, doubled
            bad = extra / 2 < msdos_cf || extra / 2 > msdos_of;
        if (bad)
            return "an opcode whose register lies outside the register file";
    }
    return nullptr;
}

bool msdos_copy_decode_tables()
{
    for (int t = 0; t < msdos_table_count; t++) {
        // The image holds a list of 16-bit table offsets from its third byte on, each counted from
        // msdos_regs_base. Offsets wrap at 64 KB, which keeps the copy within that segment.
        uint16_t at = msdos_read16(msdos_regs_base + msdos_bios_offset + 2 + 2 * t);
        for (int i = 0; i < 256; i++)
            msdos_decode_tables[t][i] = msdos_mem[msdos_regs_base + (uint16_t)(at + i)];
    }
    const char *fault = msdos_tables_fault();
    // Also lifts an earlier refusal, so a good image can boot after a bad one.
    msdos_refused = fault != nullptr;
    if (fault)
        engine_log("bios: decode tables refused: %s; the PC stays halted", fault);
    return !fault;
}

void msdos_power_on()
{
    std::memset(msdos_mem, 0, sizeof msdos_mem);
    std::memset(msdos_ports, 0, sizeof msdos_ports);
    std::memset(msdos_decode_tables, 0, sizeof msdos_decode_tables);
    msdos_op = {};
    msdos_ip = 0;
    msdos_instructions = 0;
    msdos_gfx_width = msdos_gfx_height = 0;
    msdos_override_count = msdos_override_reg = msdos_repeat_count = msdos_repeat_mode = 0;
    msdos_timer_pending = msdos_trap_pending = false;
    msdos_timer_toggle = 0;
    // The tables were just zeroed, so running has to wait for msdos_boot to load new ones.
    msdos_refused = true;
}

// Sets the start address and loads the image, but clears neither the rest of memory nor the
// instruction count; msdos_power_on does that. The image must be in place before the tables are
// copied out of it.
bool msdos_boot(std::span<const uint8_t> bios)
{
    msdos_set_reg16(msdos_cs, 0xF000);
    msdos_ip = msdos_bios_offset;
    msdos_flag_byte(msdos_tf) = 0;
    msdos_mem[msdos_reg8_addr(2)] = 0;  // DL: the boot drive
    size_t n = std::min<size_t>(bios.size(), msdos_bios_max);
    if (n)
        std::memcpy(msdos_mem + msdos_regs_base + msdos_bios_offset, bios.data(), n);
    // Drops a prefix or trap left half done by the previous run.
    msdos_override_count = msdos_repeat_count = 0;
    msdos_trap_pending = false;
    return msdos_copy_decode_tables();
}

// Ports: the few side effects the BIOS and a DOS program rely on (the
// retrace bit, the PIT latch, the CRT start and cursor, the graphics size).
static uint16_t msdos_cursor_offset()
{
    // Row times 80 plus column, counted from the start address of the display held at 0x4AD.
    return (uint16_t)(msdos_mem[0x49E] * 80 + msdos_mem[0x49D] + msdos_read16(0x4AD));
}

uint16_t msdos_port_in(uint16_t port, bool word)
{
    uint8_t *p = msdos_ports;
    // Any port read flips these status bits and counts the timer bytes down, so a guest loop
    // polling for a change sees one.
    p[0x3DA] ^= 9;
    p[0x20] = 0;
    p[0x40] = p[0x42] = (uint8_t)(p[0x40] - 1);
    if (port == 0x60)
        p[0x64] = 0;
    if (port == 0x3D5 && (p[0x3D4] == 14 || p[0x3D4] == 15))
        p[port] = (uint8_t)(msdos_cursor_offset() >> (p[0x3D4] == 14 ? 8 : 0));
    // The second port of a word transfer wraps from 0xFFFF to 0.
    return word ? (uint16_t)(p[port] | p[(uint16_t)(port + 1)] << 8) : p[port];
}

void msdos_port_out(uint16_t port, uint16_t value, bool word)
{
    uint8_t *p = msdos_ports;
    uint8_t byte = (uint8_t)value;
    p[port] = byte;
    if (word)
        p[(uint16_t)(port + 1)] = (uint8_t)(value >> 8);
    if ((port == 0x40 || port == 0x42) && (p[0x43] & 6)) {
        // Bytes alternate between low and high: after a write to port 0x61 the first byte for port
        // 0x40 goes to 0x4A8 and the second to 0x4A9. Ports 0x40 and 0x42 share the toggle.
        msdos_timer_toggle ^= 1;
        msdos_mem[(port == 0x40 ? 0x4A9 : 0x4AB) - msdos_timer_toggle] = byte;
    } else if (port == 0x61) {
        msdos_timer_toggle = 0;
    } else if (port == 0x3D5) {
        uint8_t index = p[0x3D4];
        if (index == 12 || index == 13) {
            msdos_mem[index == 12 ? 0x4AE : 0x4AD] = byte;
        } else if (index == 14 || index == 15) {
            uint16_t offset = msdos_cursor_offset();
            // Replaces one half of the current cursor offset, then takes the display start off
            // again. With start 0, an offset of 165 is row 2, column 5.
            offset = index == 14 ? (uint16_t)((offset & 0x00FF) | byte << 8) : (uint16_t)((offset & 0xFF00) | byte);
            offset = (uint16_t)(offset - msdos_read16(0x4AD));
            msdos_mem[0x49E] = (uint8_t)(offset / 80);
            msdos_mem[0x49D] = (uint8_t)(offset % 80);
        }
    } else if (port == 0x3B5) {
        // The sizes arrive in character units: 45 at index 1 gives a width of 720, and 87 at index
        // 6 a height of 348.
        if (p[0x3B4] == 1)
            msdos_gfx_width = (uint16_t)(byte * 16);
        else if (p[0x3B4] == 6)
            msdos_gfx_height = (uint16_t)(byte * 4);
    }
}
