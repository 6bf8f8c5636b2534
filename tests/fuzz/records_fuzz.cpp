// Any text as a record file: its lines through the record-file reader into
// events (defines, absolute and relative times, triggers, macros), then the
// frame tick's due walk running them through the command dispatch at a few
// show times, as a preset or the timeline would. The show state starts
// empty for every input, as in the show control's tests.
#include "fuzz_support.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "show/records.h"
#include "show/timeline.h"

#include <climits>
#include <string>
#include <string_view>

namespace {

void show_reset()
{
    records_free_all();
    records_define_count = 0;
    records_recording = 1;
    records_norecord = 0;
    records_insert_base = -1;
    config_clear();
    timeline_reset();
    engine_time = 0;
    engine_state_restart();
}

int add_line(void *user, const std::string &line)
{
    int32_t &time = *static_cast<int32_t *>(user);
    return records_parse_file_line(time, line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_setup();
    show_reset();
    int32_t time = 0;
    records_read_lines(std::string_view(reinterpret_cast<const char *>(data), size), add_line, &time);
    for (int32_t now : {0, 1000, 60000, INT32_MAX - 1}) {
        engine_time = now;
        records_run_due(now, records_execute);
    }
    show_reset();
    fuzz_done();
    return 0;
}
