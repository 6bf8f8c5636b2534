// The PC emulator's machine: the run loop and its budget, halting, the
// timer, keys and trap, interrupts and divide faults, the port side
// effects, the BIOS tables checked at boot and measured against nasm.
#include "tests/sources/generative/msdos_fixture.h"

#include "sources/generative/generative_sources.h"
#include "support/test_fixtures.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace msdos_test;

namespace {

constexpr uint16_t handler_cs = 0x0500;  // every vector's handler: NOPs

class msdos_machine : public machine {
protected:
    void SetUp() override
    {
        machine::SetUp();
        std::memset(msdos_mem + linear(code_cs, 0), 0x90, 0x10000);
        std::memset(msdos_mem + linear(handler_cs, 0), 0x90, 0x1000);
        for (int v = 0; v < 256; v++)
            set_vector((uint8_t)v, handler_cs, (uint16_t)(v * 8));
        keyboard_clear();
    }
    // The three words an interrupt pushed: IP, CS, FLAGS.
    uint16_t stacked(int i) const { return msdos_read16(linear(r16(msdos_ss), (uint16_t)(r16(msdos_sp) + 2 * i))); }
    bool in_handler(uint8_t v) const { return r16(msdos_cs) == handler_cs && msdos_ip >= v * 8 && msdos_ip < v * 8 + 8; }
};

}  // namespace

TEST_F(msdos_machine, budget_zero_runs_one_instruction_and_budgets_clamp)
{
    EXPECT_TRUE(msdos_run(nullptr, 0));
    EXPECT_EQ(msdos_ip, code_ip + 1);
    EXPECT_EQ(msdos_instructions, 1u);
    // Below zero is zero, not four billion.
    EXPECT_TRUE(msdos_run(nullptr, -5));
    EXPECT_EQ(msdos_instructions, 2u);
    msdos_load_flags(0);
    msdos_run(nullptr, 1 << 30);
    EXPECT_EQ(msdos_instructions, 2u + 65537u);
}

TEST_F(msdos_machine, reaching_linear_zero_halts_until_the_next_boot)
{
    load({0xEA, 0x00, 0x00, 0x00, 0x00});  // JMP 0000:0000
    EXPECT_TRUE(msdos_run(nullptr, 0));
    EXPECT_FALSE(msdos_run(nullptr, 100));
    EXPECT_EQ(msdos_instructions, 1u);
    // Our BIOS without a boot disk says so and halts the same way.
    ASSERT_TRUE(msdos_boot(bios_image()));
    EXPECT_FALSE(msdos_run(nullptr, 65536));
    EXPECT_EQ(msdos_mem[0xB8000], 'N');
    uint64_t count = msdos_instructions;
    EXPECT_FALSE(msdos_run(nullptr, 10));
    EXPECT_EQ(msdos_instructions, count);
}

TEST_F(msdos_machine, the_timer_comes_every_20000_instructions_and_carries_a_key)
{
    msdos_load_flags(IF);
    msdos_instructions = 19998;
    msdos_keyboard.ch = 'a';
    msdos_keyboard.scan = 0x1E;
    msdos_keyboard.pending = 1;
    msdos_run(nullptr, 0);
    EXPECT_EQ(msdos_keyboard.pending, 1) << "a key waits for the timer";
    msdos_run(nullptr, 1);
    // Interrupt 0x0A entered, then 7 on top of it with the key.
    EXPECT_TRUE(in_handler(7));
    EXPECT_EQ(stacked(1), handler_cs);
    EXPECT_EQ(stacked(0), 0x0A * 8);
    EXPECT_EQ(msdos_mem[0x4A6], 'a');
    EXPECT_EQ(msdos_mem[0x4A5], 0);
    EXPECT_EQ(msdos_keyboard.pending, 0);
}

TEST_F(msdos_machine, a_key_without_a_character_hands_over_its_scan_code)
{
    msdos_load_flags(IF);
    msdos_instructions = 19999;
    msdos_keyboard.scan = 0x48;
    msdos_keyboard.pending = 1;
    msdos_run(nullptr, 1);
    EXPECT_EQ(msdos_mem[0x4A6], 0x48);
    EXPECT_EQ(msdos_mem[0x4A5], 1);
}

// ---- the key hand-off between the engine thread and a worker -------------

namespace {

// Keys 1..n as the engine's key handler gives them: key i carries a
// character 1..250 and a scan code made from it, so a pair mixed from two
// keys shows. Every odd key is waited for until it is taken, so a taker
// sees each key at most once, in order, and only an even key can be
// replaced by the next one before it is taken.
constexpr int keys_given = 4000;
uint8_t key_char(int i) { return (uint8_t)(i % 250 + 1); }
uint8_t key_scan(int i) { return (uint8_t)(key_char(i) * 7 + 3); }

void give_keys(const std::atomic<bool> &taker_gone)
{
    for (int i = 1; i <= keys_given; i++) {
        msdos_key_give(key_char(i), key_scan(i));
        if (i & 1)
            while (msdos_keyboard.pending.load() != 0 && !taker_gone)
                std::this_thread::yield();
    }
}

// Follows the taken characters through the given sequence.
struct key_follower {
    int last = 0;
    std::string fault;
    void see(uint8_t ch)
    {
        if (ch == key_char(last + 1))
            last += 1;
        else if (ch == key_char(last + 2) && (last + 1) % 2 == 0)
            last += 2;
        else if (fault.empty())
            fault = "after key " + std::to_string(last) + " came character " + std::to_string(ch);
    }
    bool done() const { return last == keys_given || !fault.empty(); }
};

}  // namespace

TEST_F(msdos_machine, keys_handed_over_while_a_worker_takes_them_arrive_whole_once_and_in_order)
{
    std::atomic<bool> gone{false};
    key_follower taken;
    bool pairs_whole = true;
    std::thread taker([&] {
        uint8_t ch, scan;
        while (!taken.done()) {
            if (!msdos_key_take(ch, scan)) {
                std::this_thread::yield();
                continue;
            }
            pairs_whole = pairs_whole && scan == (uint8_t)(ch * 7 + 3);
            taken.see(ch);
        }
        gone = true;
    });
    give_keys(gone);
    taker.join();
    EXPECT_TRUE(pairs_whole) << "a character with another key's scan code";
    EXPECT_EQ(taken.fault, "");
    EXPECT_EQ(taken.last, keys_given);
    EXPECT_EQ(msdos_keyboard.pending, 0);
}

// The same through the machine: a worker runs it with the timer falling due
// every run, the key interrupt leaving the character at 0x4A6.
TEST_F(msdos_machine, a_worker_running_the_machine_takes_the_keys_the_engine_thread_gives)
{
    msdos_mem[linear(handler_cs, 7 * 8)] = 0xCF;     // IRET
    msdos_mem[linear(handler_cs, 0x0A * 8)] = 0xCF;
    msdos_load_flags(IF);
    std::atomic<bool> gone{false};
    key_follower taken;
    std::thread worker([&] {
        while (!taken.done()) {
            msdos_mem[0x4A5] = 0xEE;
            msdos_instructions = (msdos_instructions / msdos_timer_period + 1) * msdos_timer_period - 1;
            // The timer falls due on the first instruction; both handlers
            // return within the other two.
            msdos_run(nullptr, 2);
            if (msdos_mem[0x4A5] != 0xEE)
                taken.see(msdos_mem[0x4A6]);
        }
        gone = true;
    });
    give_keys(gone);
    worker.join();
    EXPECT_EQ(taken.fault, "");
    EXPECT_EQ(taken.last, keys_given);
    EXPECT_EQ(r16(msdos_cs), code_cs) << "the handlers returned";
}

TEST_F(msdos_machine, the_timer_waits_for_prefixes_if_and_tf_and_is_not_queued_twice)
{
    // IF = 0: held back, also past the next multiple of 20,000.
    msdos_instructions = 19999;
    msdos_run(nullptr, 1);
    EXPECT_EQ(r16(msdos_cs), code_cs);
    msdos_instructions = 39999;
    msdos_run(nullptr, 1);
    EXPECT_EQ(r16(msdos_cs), code_cs);
    // STI: one interrupt only.
    load({0xFB});
    msdos_ip = code_ip;
    msdos_run(nullptr, 1);
    EXPECT_TRUE(in_handler(0x0A));
    uint16_t sp = r16(msdos_sp);
    msdos_load_flags(IF);
    msdos_run(nullptr, 3);
    EXPECT_EQ(r16(msdos_sp), sp) << "a second timer interrupt";

    // A running prefix holds it back until the prefixed instruction is done.
    SetUp();
    msdos_load_flags(IF);
    load({0x26, 0x90, 0x90});  // ES: NOP NOP
    msdos_instructions = 19999;
    msdos_run(nullptr, 4);
    // Held after the prefix and after the instruction it covers (its
    // counter still runs), taken after the next one.
    EXPECT_TRUE(in_handler(0x0A));
    EXPECT_EQ(stacked(0), code_ip + 3);

    // TF = 1: the timer waits; the trap comes once an instruction has run
    // with TF already set (the one that set it does not trap).
    SetUp();
    msdos_load_flags(IF | TF);
    msdos_instructions = 19999;
    msdos_run(nullptr, 2);
    EXPECT_TRUE(in_handler(1));
    EXPECT_EQ(stacked(0), code_ip + 2);
    EXPECT_EQ(stacked(2) & (IF | TF), IF | TF);
}

TEST_F(msdos_machine, interrupt_entry_pushes_flags_cs_ip_and_clears_if_tf)
{
    load({0xCD, 0x21});
    msdos_load_flags(IF | CF | DF);
    step();
    EXPECT_TRUE(in_handler(0x21));
    EXPECT_EQ(stacked(0), code_ip + 2);
    EXPECT_EQ(stacked(1), code_cs);
    EXPECT_EQ(stacked(2), 0xF000 | 2 | IF | CF | DF);
    EXPECT_EQ(flags(), CF | DF);
    // INT 3 and INTO with OF.
    SetUp();
    load({0xCC});
    step();
    EXPECT_TRUE(in_handler(3));
    EXPECT_EQ(stacked(0), code_ip + 1);
    SetUp();
    load({0xCE});
    msdos_load_flags(OF);
    step();
    EXPECT_TRUE(in_handler(4));
    EXPECT_EQ(stacked(0), code_ip + 1);
}

struct divide_fault {
    const char *name;
    std::vector<uint8_t> code;
    uint16_t ax, dx, bx;
};

TEST_F(msdos_machine, divide_faults_push_the_divide_itself)
{
    const divide_fault faults[] = {
        {"DIV by zero", {0xF6, 0xF3}, 0x0010, 0, 0},
        {"DIV quotient too big", {0xF6, 0xF3}, 0x1000, 0, 0x0010},
        {"DIV word too big", {0xF7, 0xF3}, 0x0000, 0x0001, 0x0001},
        // The host's own division of these would trap and end the engine.
        {"IDIV 0x80000000 by -1", {0xF7, 0xFB}, 0x0000, 0x8000, 0xFFFF},
        {"IDIV -32768 by -1 (byte)", {0xF6, 0xFB}, 0x8000, 0, 0x00FF},
        {"IDIV word by zero", {0xF7, 0xFB}, 1, 1, 0},
        {"AAM 0", {0xD4, 0x00}, 0x0010, 0, 0},
    };
    for (const divide_fault &f : faults) {
        SCOPED_TRACE(f.name);
        SetUp();
        msdos_set_reg16(msdos_ax, f.ax);
        msdos_set_reg16(msdos_dx, f.dx);
        msdos_set_reg16(msdos_bx, f.bx);
        load(f.code);
        step();
        EXPECT_TRUE(in_handler(0));
        EXPECT_EQ(stacked(0), code_ip);
        EXPECT_EQ(stacked(1), code_cs);
        EXPECT_EQ(r16(msdos_ax), f.ax);
    }
}

TEST_F(msdos_machine, push_sp_stores_the_decremented_sp)
{
    load({0x54});
    step();
    EXPECT_EQ(r16(msdos_sp), 0x00FE);
    EXPECT_EQ(stacked(0), 0x00FE);
}

// ---- ports ---------------------------------------------------------------

TEST_F(msdos_machine, every_in_toggles_retrace_and_counts_the_timer_down)
{
    load({0xEC, 0xEC, 0xE4, 0x60});  // IN AL,DX twice; IN AL,0x60
    msdos_set_reg16(msdos_dx, 0x3DA);
    msdos_ports[0x64] = 1;
    step();
    EXPECT_EQ(r16(msdos_ax) & 0xFF, 9);
    EXPECT_EQ(msdos_ports[0x40], 0xFF);
    EXPECT_EQ(msdos_ports[0x42], 0xFF);
    step();
    EXPECT_EQ(r16(msdos_ax) & 0xFF, 0);
    EXPECT_EQ(msdos_ports[0x40], 0xFE);
    EXPECT_EQ(msdos_ports[0x64], 1);
    step();
    EXPECT_EQ(msdos_ports[0x64], 0);
}

TEST_F(msdos_machine, timer_bytes_land_low_then_high)
{
    // OUT 0x43,AL (mode with bits 1-2); OUT 0x40,AL twice; OUT 0x61; OUT 0x42.
    load({0xE6, 0x43, 0xB0, 0x34, 0xE6, 0x40, 0xB0, 0x12, 0xE6, 0x40, 0xE6, 0x61, 0xB0, 0x77, 0xE6, 0x42});
    msdos_set_reg16(msdos_ax, 0x36);
    step(5);
    EXPECT_EQ(msdos_read16(0x4A8), 0x1234);
    step(3);
    EXPECT_EQ(msdos_mem[0x4AA], 0x77) << "port 0x61 resets the byte toggle";
}

TEST_F(msdos_machine, crt_start_cursor_and_graphics_size)
{
    // OUT DX(0x3D4)/DX+1 pairs through OUT DX,AL with DX switched by INC/DEC.
    auto crt = [&](uint16_t port, uint8_t index, uint8_t value) {
        msdos_set_reg16(msdos_dx, port);
        msdos_set_reg16(msdos_ax, index);
        load({0xEE, 0x42, 0xB0, value, 0xEE});
        msdos_ip = code_ip;
        step(4);
    };
    crt(0x3D4, 12, 0x01);
    crt(0x3D4, 13, 0x40);
    EXPECT_EQ(msdos_read16(0x4AD), 0x0140);
    msdos_write16(0x4AD, 0);
    crt(0x3D4, 14, 0x01);  // offset 0x100 = 256: row 3, column 16
    crt(0x3D4, 15, 0x05);  // 0x105 = 261: row 3, column 21
    EXPECT_EQ(msdos_mem[0x49E], 3);
    EXPECT_EQ(msdos_mem[0x49D], 21);
    // Reading the cursor back.
    msdos_ports[0x3D4] = 15;
    msdos_set_reg16(msdos_dx, 0x3D5);
    load({0xEC});
    msdos_ip = code_ip;
    step();
    EXPECT_EQ(r16(msdos_ax) & 0xFF, 0x05);
    crt(0x3B4, 1, 40);
    crt(0x3B4, 6, 50);
    EXPECT_EQ(msdos_gfx_width, 640);
    EXPECT_EQ(msdos_gfx_height, 200);
}

// ---- the instruction counter ---------------------------------------------

TEST_F(msdos_machine, the_instruction_count_passes_32_bits_on_the_timer_cadence)
{
    msdos_load_flags(IF);
    // The first multiple of 20,000 above 2^32.
    uint64_t tick = (((uint64_t)1 << 32) / 20000 + 1) * 20000;
    msdos_instructions = tick - 1;
    msdos_run(nullptr, 1);
    EXPECT_TRUE(in_handler(0x0A));
    EXPECT_EQ(msdos_instructions, tick + 1);
}

// ---- the BIOS's tables, checked at boot ----------------------------------

struct bad_table {
    const char *name;
    int table, index;
    uint8_t value;
};

TEST_F(msdos_machine, bios_tables_that_reach_outside_are_refused)
{
    const bad_table bad[] = {
        {"flag position 40", msdos_t_flag_pos, 3, 40},
        {"flag position 16", msdos_t_flag_pos, 8, 16},
        {"base register 13", msdos_t_base1, 0, 13},
        {"mod-0 base register 200", msdos_t_base2 + 4, 7, 200},
        {"segment 12", msdos_t_seg, 2, 12},
        {"segment 7", msdos_t_seg + 4, 6, 7},
        {"condition byte 49", msdos_t_cond + 2, 6, 49},
        {"condition byte 255", msdos_t_cond, 0, 255},
    };
    std::vector<uint8_t> good = bios_image();
    for (const bad_table &b : bad) {
        SCOPED_TRACE(b.name);
        std::vector<uint8_t> image = good;
        uint16_t at = (uint16_t)(image[2 + 2 * b.table] | image[3 + 2 * b.table] << 8);
        image[at - msdos_bios_offset + b.index] = b.value;
        log_capture log;
        msdos_power_on();
        EXPECT_FALSE(msdos_boot(image));
        bool logged = false;
        for (const std::string &line : log.lines())
            logged |= line.find("bios: decode tables refused") != std::string::npos;
        EXPECT_TRUE(logged);
        // The machine stays halted: nothing runs, nothing is read.
        EXPECT_FALSE(msdos_run(nullptr, 100));
        EXPECT_EQ(msdos_instructions, 0u);
    }
    msdos_power_on();
    EXPECT_TRUE(msdos_boot(good));
}

// The BIOS as we wrote it: the rules that hold the classes together.
TEST_F(msdos_machine, bios_table_rows_fit_their_classes)
{
    const auto &t = msdos_decode_tables;
    for (int x = 0; x < 256; x++) {
        SCOPED_TRACE(x);
        int cls = t[msdos_t_class][x];
        EXPECT_LE(cls, 49);
        // Classes that set IP themselves step by nothing.
        if (cls == 14 || cls == 19 || cls == 32 || cls == 38 || cls == 39 || cls == 40) {
            EXPECT_EQ(t[msdos_t_base_len][x] + t[msdos_t_width_len][x] + t[msdos_t_modrm][x], 0);
        }
    }
    EXPECT_EQ(t[msdos_t_class][0xCD], 39);
    for (int b = 0; b < 256; b++)
        EXPECT_EQ(t[msdos_t_parity][b], __builtin_popcount(b) % 2 == 0);
    const uint8_t positions[9] = {0, 2, 4, 6, 7, 8, 9, 10, 11};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(t[msdos_t_flag_pos][i], positions[i]);
}

// One instruction of every form, assembled by nasm for the 8086: each
// steps IP by exactly its encoded length.
TEST_F(msdos_machine, every_nasm_form_steps_ip_by_its_length)
{
    std::ifstream in(MORPHOTRACK_CPU_FORMS, std::ios::binary);
    std::vector<uint8_t> forms((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(forms.size(), 16u * 300);
    for (size_t slot = 0; slot + 16 <= forms.size(); slot += 16) {
        uint8_t len = forms[slot];
        ASSERT_GT(len, 0);
        SetUp();
        std::memcpy(msdos_mem + linear(code_cs, 0), forms.data(), forms.size());
        std::memset(msdos_mem + linear(0x2000, 0), 0x01, 0x30000);
        for (int r = 0; r < 8; r++)
            msdos_set_reg16(r, 0x0101);
        msdos_set_reg16(msdos_ax, 0);
        msdos_set_reg16(msdos_dx, 0);
        msdos_set_reg16(msdos_cx, 3);
        msdos_set_reg16(msdos_sp, 0x8000);
        for (int s : {msdos_ds, msdos_es, msdos_ss})
            msdos_set_reg16(s, 0x2000);
        uint16_t start = (uint16_t)(slot + 2);
        msdos_ip = start;
        int steps = 1;
        for (size_t i = slot + 2; i < slot + 2 + len - 1; i++) {
            uint8_t b = forms[i];
            if (b != 0xF0 && b != 0xF2 && b != 0xF3 && (b & 0xE7) != 0x26)
                break;
            steps++;
        }
        step(steps);
        EXPECT_EQ(msdos_ip, start + len) << std::hex << "form at " << start << " opcode " << (int)forms[slot + 2];
    }
}
