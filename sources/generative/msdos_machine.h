// The PC emulator's machine: an 8086 whose memory, register file and I/O
// ports are host arrays, run a budget of instructions per frame by
// msdos_run. The processor knows little of the instruction encoding: the
// twenty decode tables of the BIOS image map each opcode byte to a class
// (msdos_cpu.cpp), its sub-function, flag mask and lengths.
//
// Threads: one static machine. It runs on the thread that renders the
// channel showing the ms-dos source; the engine's key handler hands keys
// over on the engine thread through msdos_keyboard's atomic pending byte,
// which the machine clears when it takes the key at a timer interrupt.
#pragma once

#include <cstdint>
#include <span>

// 1 MB plus the 64 KB above it that FFFF:FFFF reaches: no address wraps.
constexpr uint32_t msdos_mem_size = 0x110000;
// The register file lives inside memory at F000:0000, so register and
// memory operands are both linear addresses.
constexpr uint32_t msdos_regs_base = 0xF0000;
constexpr uint32_t msdos_bios_offset = 0x100;  // F000:0100
constexpr uint32_t msdos_bios_max = 0xFF00;
constexpr int msdos_timer_period = 20000;
constexpr int32_t msdos_budget_max = 65536;

// Word register numbers (position 2n in the register file).
enum msdos_reg : uint8_t {
    msdos_ax, msdos_cx, msdos_dx, msdos_bx, msdos_sp, msdos_bp, msdos_si, msdos_di,
    msdos_es, msdos_cs, msdos_ss, msdos_ds,
    msdos_zero,       // always 0: the absent base register, the segment of LEA
    msdos_immediate,  // scratch word holding an immediate operand
};

// Flag bytes (0 or 1) sit at these register-file positions.
enum msdos_flag : uint8_t {
    msdos_cf = 40, msdos_pf, msdos_af, msdos_zf, msdos_sf, msdos_tf, msdos_if, msdos_df, msdos_of,
};
constexpr uint32_t msdos_regs_size = 49;

// The decode tables' roles.
enum msdos_table : uint8_t {
    msdos_t_base1 = 0, msdos_t_base2 = 1, msdos_t_disp = 2, msdos_t_seg = 3,  // mod 1 and 2; +4 for mod 0
    msdos_t_class = 8, msdos_t_extra = 9, msdos_t_mask = 10, msdos_t_parity = 11,
    msdos_t_base_len = 12, msdos_t_width_len = 13, msdos_t_modrm = 14,
    msdos_t_cond = 15,  // 15..18: the four condition positions
    msdos_t_flag_pos = 19,
    msdos_table_count = 20,
};

extern uint8_t msdos_mem[msdos_mem_size];
extern uint8_t msdos_ports[65536];
extern uint16_t msdos_ip;
extern uint8_t msdos_decode_tables[msdos_table_count][256];
extern uint64_t msdos_instructions;  // never reset; 64 bits so hours of play do not wrap
extern uint16_t msdos_gfx_width, msdos_gfx_height;  // programmed through ports 0x3B4/0x3B5

inline uint16_t msdos_read16(uint32_t linear) { return (uint16_t)(msdos_mem[linear] | msdos_mem[linear + 1] << 8); }
inline void msdos_write16(uint32_t linear, uint16_t v)
{
    msdos_mem[linear] = (uint8_t)v;
    msdos_mem[linear + 1] = (uint8_t)(v >> 8);
}
inline uint16_t msdos_reg16(int r) { return msdos_read16(msdos_regs_base + 2 * r); }
inline void msdos_set_reg16(int r, uint16_t v) { msdos_write16(msdos_regs_base + 2 * r, v); }
inline uint8_t &msdos_flag_byte(int position) { return msdos_mem[msdos_regs_base + position]; }
// Byte register r (AL, CL, DL, BL, AH, CH, DH, BH).
inline uint32_t msdos_reg8_addr(int r) { return msdos_regs_base + (r & 3) * 2 + (r >> 2); }

// The machine as the program starts it: memory, ports and counters zero,
// halted until a boot.
void msdos_power_on();
// Loads a BIOS image at F000:0100 (at most 0xFF00 bytes), points CS:IP at
// it with TF and DL cleared, and takes the decode tables from it. A BIOS
// whose tables would reach outside the register file or past a 16-bit
// FLAGS word is refused with a log line and the machine stays halted.
bool msdos_boot(std::span<const uint8_t> bios);
// Copies the decode tables from the BIOS area already in memory and checks
// them; false (and halted) when they are refused.
bool msdos_copy_decode_tables();

// Runs budget + 1 instructions (budget clamped to 0..65,536); a machine that
// reached linear address 0 or whose BIOS was refused returns at once.
// Returns true when the budget ran out (the graphics output follows).
bool msdos_run(uint32_t *frame, int32_t budget);
// Interrupt entry: pushes FLAGS, CS, IP and jumps through the vector table.
void msdos_interrupt(uint8_t vector);
// The FLAGS word, and loading one.
uint16_t msdos_flags_word();
void msdos_load_flags(uint16_t flags);

// The ms-dos source's side of the machine: INT n after IP has passed the
// instruction, the host-service class, and the graphics output at the end
// of a run whose budget ran out.
void msdos_int_service(uint8_t n);
void msdos_host_service(uint8_t service);
void msdos_graphics_output(uint32_t *frame);
