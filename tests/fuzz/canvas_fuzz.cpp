// Any text as a jscode canvas script, run as the JSCODE stage runs one in a
// turn: the sample production's pack open (its fonts, dots and tables), a
// fresh set of instances, the stage's state prologue, then the text twice
// (first with init) on a small frame with the four channel frames behind
// the natives. A thrown error and a stop by the turn's budget are
// normal ends; the budget is lowered to keep every input quick.
#include "fuzz_support.h"

#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/pack.h"
#include "gfxlib/gfx_tables.h"
#include "script/script_interp.h"
#include "sources/jscode/jscode.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t canvas_w = 64, canvas_h = 48;
constexpr int32_t canvas_budget_ms = 50;
constexpr int32_t canvas_slot = 9;
constexpr int canvas_maps[4] = {pool_prev_channel0, pool_prev_channel1, pool_prev_channel2, pool_prev_channel3};

std::vector<uint32_t> channel_frames[4];

void canvas_setup()
{
    static bool done;
    if (done)
        return;
    done = true;
    x_res = canvas_w;
    y_res = canvas_h;
    const char *pack = MORPHOTRACK_RUN_DIR "/Pallux.dat";
    if (pack_open(pack, pack) != 0) {
        fprintf(stderr, "canvas fuzz: no sample pack at %s\n", pack);
        abort();
    }
    gfxlib_init(false);
    for (int k = 0; k < 4; k++) {
        channel_frames[k].assign((size_t)canvas_w * canvas_h, 0x00804020u * (uint32_t)(k + 1));
        frame_pool[canvas_maps[k]] = channel_frames[k].data();
    }
}

// New instances for every input, so that nothing one input leaves in a
// global object changes the next.
void canvas_fresh_instances()
{
    for (int b = 0; b < jscode_instance_count; b++) {
        delete jscode_interpreter(b);
        jscode_instances[8 + b] = nullptr;
    }
    jscode_load();
    for (int b = 0; b < jscode_instance_count; b++)
        jscode_interpreter(b)->budget_ms = canvas_budget_ms;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_setup();
    canvas_setup();
    if (size > 4096)
        return 0;
    canvas_fresh_instances();
    jscode_slot_set(canvas_slot, std::string(reinterpret_cast<const char *>(data), size), "js\\fuzz.js");
    std::vector<uint32_t> frame((size_t)canvas_w * canvas_h, 0);
    const std::string prologue = "x_res=64; y_res=48; time=0.5; init=1; slider1=0.5; slider2=0.25; slider3=1; "
                                 "btn1=1; btn2=0; btn3=1; val1=3; val2=7; mouse_x=10; mouse_y=20; PI=3.1415926;\n";
    std::string error;
    jscode_run_stage(0, canvas_slot, frame.data(), true, prologue, &error);
    jscode_run_stage(0, canvas_slot, frame.data(), false, prologue, &error);
    fuzz_done();
    return 0;
}
