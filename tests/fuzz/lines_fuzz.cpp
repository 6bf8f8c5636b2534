// Any text as lines of the three line readers that take outside words: the
// configuration store's lines, a posteffect set's command lines and the
// ';'-separated command lines of the "cmd" command. Each line is cut where
// the file readers cut it.
#include "fuzz_support.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/source.h"
#include "posteffects/posteffects.h"
#include "show/records.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct line_run {
    std::unique_ptr<posteffect_set> set{new posteffect_set()};
    int32_t time = 0;
};

int one_line(void *user, const std::string &line)
{
    line_run &run = *static_cast<line_run *>(user);
    config_add_line(line.c_str());
    source_ctx ctx;
    ctx.line = line.c_str();
    ctx.params = run.set.get();
    ctx.slot = (uint8_t)(line.size() % 4);
    posteffects_load_line(&ctx);
    records_parse_lines(run.time, line);
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_setup();
    x_res = 64;
    y_res = 48;
    line_run run;
    memset(run.set.get(), 0, sizeof(posteffect_set));
    records_read_lines(std::string_view(reinterpret_cast<const char *>(data), size), one_line, &run);
    config_clear();
    records_free_all();
    fuzz_done();
    return 0;
}
