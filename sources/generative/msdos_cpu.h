// The decode state of the instruction in force, shared by the run loop
// (msdos_machine.cpp) and the instruction classes (msdos_cpu.cpp). Same
// thread rule as the machine: whichever thread runs msdos_run.
#pragma once

#include "sources/generative/msdos_machine.h"

struct msdos_decode_state {
    uint8_t opcode, cls, extra, mask, has_modrm;
    uint8_t w, d;
    uint8_t mod, reg, rm;
    int16_t data0, data1, data2;
    uint32_t rm_op, to_op, from_op;  // linear addresses, registers included
    uint32_t src, dst, result;       // what the flag update reads
};
extern msdos_decode_state msdos_op;

// Prefix counters: a prefix sets its counter to 2, each decode takes one off,
// so the prefix covers the instruction that follows it.
extern uint8_t msdos_override_count, msdos_override_reg;
extern uint8_t msdos_repeat_count, msdos_repeat_mode;

// Replaces the decode state by opcode x's table entries (and so the lengths
// the IP step uses).
void msdos_redecode(uint8_t x);
void msdos_push(uint16_t v);
uint16_t msdos_pop();
// Pushes the word at a linear address after SP has moved, so PUSH SP stores
// the decremented SP as the 8086 does.
void msdos_push_from(uint32_t linear);
// Runs the class of the decoded opcode.
void msdos_execute();
// Port side effects and transfers of IN and OUT.
uint16_t msdos_port_in(uint16_t port, bool word);
void msdos_port_out(uint16_t port, uint16_t value, bool word);
