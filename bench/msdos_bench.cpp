// The PC emulator's processor on a mixed loop (arithmetic, a repeated
// string move, a call, conditional jumps and LOOP), one frame's budget of
// 32,768 (32,769 instructions) per iteration; reports instructions per
// second, to set beside the default budget times the frame rate. And the
// ms-dos source's whole frame at 1920 x 1080: that budget, then a full
// text screen painted.
#include "core/core_state.h"
#include "core/disk.h"
#include "core/source.h"
#include "sources/generative/generative_sources.h"
#include "sources/generative/msdos_machine.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

// At 1000:0100, hand-assembled:
const uint8_t mixed_loop[] = {
    0xB9, 0x64, 0x00,        // 0100 start: mov cx, 100
    0xBE, 0x00, 0x00,        // 0103        mov si, 0
    0xBF, 0x00, 0x02,        // 0106        mov di, 0x200
    0x01, 0xD8,              // 0109 outer: add ax, bx
    0x83, 0xD2, 0x03,        // 010B        adc dx, 3
    0x31, 0xC3,              // 010E        xor bx, ax
    0xD1, 0xE0,              // 0110        shl ax, 1
    0x51,                    // 0112        push cx
    0xB9, 0x08, 0x00,        // 0113        mov cx, 8
    0xF3, 0xA5,              // 0116        rep movsw
    0x59,                    // 0118        pop cx
    0xE8, 0x04, 0x00,        // 0119        call sub
    0xE2, 0xEB,              // 011C        loop outer
    0xEB, 0xE0,              // 011E        jmp start
    0xFF, 0x00,              // 0120 sub:   inc word [bx+si]
    0x3C, 0x05,              // 0122        cmp al, 5
    0x75, 0x01,              // 0124        jne done
    0x90,                    // 0126        nop
    0xC3,                    // 0127 done:  ret
};

bool boot_mixed_loop()
{
    std::string bios;
    disk_read_file(MORPHOTRACK_BIOS_IMAGE, bios);
    msdos_power_on();
    if (!msdos_boot(std::span<const uint8_t>((const uint8_t *)bios.data(), bios.size())))
        return false;
    std::memcpy(msdos_mem + 0x10100, mixed_loop, sizeof mixed_loop);
    msdos_set_reg16(msdos_cs, 0x1000);
    msdos_set_reg16(msdos_ds, 0x2000);
    msdos_set_reg16(msdos_es, 0x3000);
    msdos_set_reg16(msdos_ss, 0x4000);
    msdos_set_reg16(msdos_sp, 0x0100);
    msdos_ip = 0x0100;
    return true;
}

void bm_msdos_mixed_loop(benchmark::State &state)
{
    if (!boot_mixed_loop()) {
        state.SkipWithError("no BIOS image: build the biosimage target");
        return;
    }
    uint64_t start = msdos_instructions;
    for (auto _ : state)
        benchmark::DoNotOptimize(msdos_run(nullptr, 32768));
    state.counters["instructions/s"] =
        benchmark::Counter((double)(msdos_instructions - start), benchmark::Counter::kIsRate);
}
BENCHMARK(bm_msdos_mixed_loop)->Unit(benchmark::kMicrosecond);

void bm_msdos_frame_1080p(benchmark::State &state)
{
    if (!boot_mixed_loop()) {
        state.SkipWithError("no BIOS image: build the biosimage target");
        return;
    }
    x_res = 1920;
    y_res = 1080;
    std::vector<uint32_t> frame((size_t)x_res * y_res);
    for (int i = 0; i < 80 * 25; i++) {
        msdos_mem[0xB8000 + 2 * i] = (uint8_t)(32 + i % 95);
        msdos_mem[0xB8001 + 2 * i] = (uint8_t)i;
    }
    int32_t budget = 32768;
    for (auto _ : state) {
        source_ctx ctx;
        void *f = frame.data();
        ctx.frame = &f;
        ctx.params = &budget;
        msdos_handler(msg_render, &ctx);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(bm_msdos_frame_1080p)->Unit(benchmark::kMillisecond);

}  // namespace
