// The workloads of bench/script_*.js in the two public interpreters
// bench/script_compare.sh measures ours against, linked into script_bench
// as libraries (Debian's libmujs and libduktape) so that they are timed the
// way ours is: in the same process, a fresh interpreter with its standard
// library for every run of the whole text, and no process start-up in the
// figure. BM_mujs/<name> and BM_duk/<name> carry the script's `result` in
// their label, as BM_script/<name> does, so the script can check that all
// engines agree.
#include <benchmark/benchmark.h>

#include "script_workloads.h"

extern "C" {
#include <duktape.h>
#include <mujs.h>
}

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string peers_text(const std::string &name)
{
    std::ifstream in(MORPHOTRACK_BENCH_DIR "/script_" + name + ".js", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One run in mujs: false with the error in *result when the text fails.
bool peers_mujs(const std::string &text, std::string *result)
{
    js_State *J = js_newstate(nullptr, nullptr, 0);
    if (!J) {
        *result = "mujs: no state";
        return false;
    }
    bool ok = js_dostring(J, text.c_str()) == 0;
    if (ok) {
        js_getglobal(J, "result");
        *result = js_tostring(J, -1);
        js_pop(J, 1);
    } else {
        *result = "mujs: the text failed";
    }
    js_freestate(J);
    return ok;
}

// One run in duktape, compiled as program code as its command line does.
bool peers_duk(const std::string &text, std::string *result)
{
    duk_context *ctx = duk_create_heap_default();
    if (!ctx) {
        *result = "duktape: no heap";
        return false;
    }
    bool ok = duk_pcompile_string(ctx, 0, text.c_str()) == 0 && duk_pcall(ctx, 0) == DUK_EXEC_SUCCESS;
    if (ok) {
        duk_pop(ctx);
        duk_get_global_string(ctx, "result");
    }
    *result = duk_safe_to_string(ctx, -1);
    duk_destroy_heap(ctx);
    return ok;
}

void peers_run(benchmark::State &state, const std::string &name, bool (*run)(const std::string &, std::string *))
{
    const std::string text = peers_text(name);
    std::string result;
    for (auto _ : state) {
        if (!run(text, &result)) {
            state.SkipWithError(result.c_str());
            return;
        }
    }
    state.SetLabel(result);
}

const bool peers_registered = script_workloads_register(
    "BM_mujs", "BM_duk", [](benchmark::State &s, const std::string &name, bool duk) {
        peers_run(s, name, duk ? peers_duk : peers_mujs);
    });

}  // namespace
