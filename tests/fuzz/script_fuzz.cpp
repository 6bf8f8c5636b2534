// Any text as a script in a fresh interpreter with the general, math and
// timeline natives, as the timeline runs it. A thrown error is a normal
// end. Loops run at most 8,192 times each, so nested loops may run their
// product: texts with more than one loop keyword are passed over to keep
// every input quick.
#include "fuzz_support.h"

#include "script/script_interp.h"
#include "script/script_natives.h"
#include "show/records.h"
#include "show/timeline.h"

#include <string>

namespace {

int count_of(const std::string &text, const char *word)
{
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        n++;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_setup();
    if (size > 4096)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    if (count_of(text, "for") + count_of(text, "while") > 1)
        return 0;
    {
        CScriptInterpreter in;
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
