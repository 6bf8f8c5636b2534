// The script interpreter on a drawing-like script (bench/script_drawing.js):
// a fresh instance with the standard natives runs the whole text. The label
// carries the script's result so that bench/script_compare.sh can check it
// against other engines running the same text.
#include "script/script_interp.h"
#include "script/script_natives.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

static std::string bench_script_text()
{
    std::ifstream in(MORPHOTRACK_BENCH_DIR "/script_drawing.js", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

static void BM_script_drawing(benchmark::State &state)
{
    const std::string text = bench_script_text();
    std::string result;
    for (auto _ : state) {
        CScriptInterpreter interp;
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
BENCHMARK(BM_script_drawing)->Unit(benchmark::kMillisecond);

// The cost the loops pay on every pass: re-reading a short body.
static void BM_script_loop_pass(benchmark::State &state)
{
    CScriptInterpreter interp;
    for (auto _ : state)
        interp.execute("s = 0; for (i = 0; i < 1000; i++) { s = s + i * 2; }");
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_script_loop_pass);
