// Any text as mk-3d's model list, then as its parameter lines: the list's
// line rules, fields and sequences (the models it names are missing, so
// each is only looked up), and every line applied to a reset block.
#include "fuzz_support.h"

#include "core/source.h"
#include "sources/generative/mk3d.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_setup();
    const char *text = reinterpret_cast<const char *>(data);
    mk3d_read_list(text, (int32_t)size);
    mk3d_params block{};
    source_ctx reset;
    mk3d_handler(msg_reset, &reset);
    block = mk3d_defaults;
    fuzz_each_line(data, size, [&](const std::string &line) {
        source_ctx ctx;
        ctx.slot = (uint8_t)(line.size() % 6);
        ctx.params = &block;
        ctx.line = line.c_str();
        mk3d_handler(msg_load_line, &ctx);
    });
    mk3d_clear_list();
    fuzz_done();
    return 0;
}
