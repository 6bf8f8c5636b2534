// Any text as each of vecwrl's four data files, then a few ticks and frames
// of a small channel that follows every camera path read, with the cities
// and the quake marker on: the line rules, the tables' limits and the
// drawing of whatever positions, weights and radii the text holds.
#include "fuzz_support.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "sources/generative/vecwrl.h"

#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_setup();
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    vecwrl_read_int(text);
    vecwrl_read_vvv2(text);
    vecwrl_read_seismic(text);
    vecwrl_read_cities(text);
    x_res = 64, y_res = 36;
    std::vector<uint32_t> frame((size_t)x_res * y_res);
    vecwrl_params p{};
    engine_time = 0;
    vecwrl_defaults(p);
    p.show_seismic = 1;
    for (int32_t path = 0; path <= vecwrl_paths.count; path++) {
        p.path = path;
        engine_time = 977 * path;
        vecwrl_tick(p);
        vecwrl_render(p, frame.data(), 0);
    }
    engine_time = 0;
    vecwrl_clear();
    fuzz_done();
    return 0;
}
