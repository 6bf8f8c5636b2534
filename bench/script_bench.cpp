// The script interpreter on the workloads of bench/script_*.js (a drawing
// script, a numeric loop, string building, recursive calls and member
// access): a fresh instance with the standard natives runs the whole text,
// with the replaying reader (the default) and with the plain one-pass
// reader. The label carries the script's result so that
// bench/script_compare.sh can check it against other engines running the
// same text. Also the per-turn cost of a drawing instance's state prefix.
#include "script/script_interp.h"
#include "script/script_natives.h"
#include "script_workloads.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

static std::string bench_script_text(const std::string &name)
{
    std::ifstream in(MORPHOTRACK_BENCH_DIR "/script_" + name + ".js", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

static void bench_script_run(benchmark::State &state, const std::string &name, bool cached)
{
    const std::string text = bench_script_text(name);
    std::string result;
    for (auto _ : state) {
        CScriptInterpreter interp;
        interp.token_cache = cached;
        js_register_general_natives(&interp);
        js_register_math_natives(&interp);
        try {
            interp.execute(text);
            result = interp.evaluate("result");
        } catch (CScriptException *e) {
            state.SkipWithError(e->text.c_str());
            delete e;
            return;
        }
    }
    state.SetLabel(result);
}

// Registered by name: BM_script/<name> (replaying) and BM_script_one_pass/<name>.
static const bool bench_registered = script_workloads_register(
    "BM_script", "BM_script_one_pass",
    [](benchmark::State &s, const std::string &name, bool one_pass) { bench_script_run(s, name, !one_pass); });

// What a drawing instance runs every turn before its own script: a few dozen
// assignments of the turn's state. The numbers change every turn, so the
// text is new every turn (range(0) = 1); with range(0) = 0 it repeats.
// range(1) = 0 reads with the plain one-pass reader.
static void BM_script_state_prefix(benchmark::State &state)
{
    CScriptInterpreter interp;
    interp.token_cache = state.range(1) != 0;
    js_register_general_natives(&interp);
    js_register_math_natives(&interp);
    static const char *const names[] = {"time", "beat", "bar", "width", "height", "mouse_x", "mouse_y", "fader1",
                                        "fader2", "fader3", "fader4", "fader5", "fader6", "fader7", "fader8",
                                        "knob1", "knob2", "knob3", "knob4", "level", "bass", "mid", "treble",
                                        "frame", "red", "green", "blue", "alpha", "speed", "zoom", "angle",
                                        "phase", nullptr};
    int turn = 0;
    std::string text;
    for (auto _ : state) {
        state.PauseTiming();
        text.clear();
        int n = state.range(0) ? turn++ : 0;
        for (int i = 0; names[i]; i++)
            text += "var " + std::string(names[i]) + " = " + std::to_string(n * 37 + i * 11) +
                    (i % 4 == 0 ? ".25" : "") + ";\n";
        state.ResumeTiming();
        interp.execute(text);
    }
}
BENCHMARK(BM_script_state_prefix)
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({0, 0})
    ->ArgNames({"new_text", "cache"})
    ->Unit(benchmark::kMicrosecond);
