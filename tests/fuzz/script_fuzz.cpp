// Any text as a script in a fresh interpreter with the general, math and
// timeline natives, as the timeline runs it. A thrown error is a normal
// end, and so is a stop by the time budget: loops run at most 8,192 times
// each and calls may double at every level, so a text may hold work that
// never ends inside the limits; the budget keeps every input quick.
#include "fuzz_support.h"

#include "script/script_interp.h"
#include "script/script_natives.h"
#include "show/records.h"
#include "show/timeline.h"

#include <string>

namespace {

constexpr int32_t script_budget_ms = 50;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_setup();
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    {
        CScriptInterpreter in;
        in.budget_ms = script_budget_ms;
        js_register_general_natives(&in);
        js_register_math_natives(&in);
        timeline_register_natives(&in);
        try {
            in.execute(text);
        } catch (CScriptException *e) {
            delete e;
        }
    }
    records_free_all();
    fuzz_done();
    return 0;
}
