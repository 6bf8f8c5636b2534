// Any text as a record file: its lines through the record-file reader into
// events (defines, absolute and relative times, triggers, macros), then the
// frame tick's due walk running them through the command dispatch at a few
// show times, as a preset or the timeline would. The engine stands as the
// sample production starts it (its built-in lines, its pack, the sources
// and posteffects those lines load, at a small frame), so "source" and
// "state" lines reach real sources and real parameter blocks. Between
// inputs the record list, the channels and the mixer start over.
#include "fuzz_support.h"

#include "core/config.h"
#include "core/core_state.h"
#include "core/engine/engine_init.h"
#include "core/engine/engine_thread.h"
#include "core/engine/source_registry.h"
#include "core/engine_clock.h"
#include "core/pack.h"
#include "mixer/mixer.h"
#include "show/records.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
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
    engine_time = 0;
    engine_state_restart();
    for (int32_t row = 0; row < mixer_channel_rows; row++)
        mixer_channel_deactivate(row);
    mixer_reset();
}

int add_line(void *user, const std::string &line)
{
    int32_t &time = *static_cast<int32_t *>(user);
    return records_parse_file_line(time, line);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup();
    // Headless, as the tests run; a setting the caller made wins.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    x_res = 48;
    y_res = 32;
    if (pack_open(nullptr, MORPHOTRACK_SAMPLE_PACK) != 0)
        fprintf(stderr, "records fuzz: no sample pack at %s\n", MORPHOTRACK_SAMPLE_PACK);
    config_clear();
    // Before the production's lines, which the first row of a key beats.
    config_add_line("nosound");
    config_add_defaults(0, 0);
    engine_init();
    source_load_all();
    posteffects_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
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
