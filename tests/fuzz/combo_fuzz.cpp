// Any bytes as a combo file with its icon: up to the first 0 byte the
// combo text (header lines and posteffect lines, read into render slot 0's
// set as at start-up), after it the icon's bytes, written under the names
// the seeds' "$combo_icon" lines give ("icon.tga", "icon.png") and as the
// default icon. Every icon a row keeps must be 64 x 24 pixels of 32 bits,
// and the rows must give back what they counted.
#include "fuzz_support.h"

#include "core/core_state.h"
#include "core/log.h"
#include "core/source.h"
#include "posteffects/posteffects.h"
#include "posteffects/posteffects_combos.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Four sets of the target's own in place of the engine's, on a small frame.
posteffect_set live[4];

void combo_fuzz_setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    x_res = 64;
    y_res = 48;
    for (int s = 0; s < 4; s++) {
        posteffect_sets[s] = reinterpret_cast<uint8_t *>(&live[s]);
        source_ctx reset;
        reset.slot = (uint8_t)s;
        posteffects_reset(&reset);
        live[s] = posteffect_default_set;
    }
    std::filesystem::create_directories(fuzz_data_path("morphotrack/combos"));
    std::filesystem::create_directories(fuzz_data_path("morphotrack/gui"));
}

void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "combo_fuzz: %s\n", what);
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_setup();
    combo_fuzz_setup();
    const uint8_t *zero = static_cast<const uint8_t *>(memchr(data, 0, size));
    const size_t text = zero ? (size_t)(zero - data) : size;
    const uint8_t *icon = zero ? zero + 1 : data + size;
    const size_t icon_size = size - (size_t)(icon - data);
    if (!fuzz_write(fuzz_data_path("morphotrack/combos/fuzz.cmb"), data, text))
        return 0;
    for (const char *name : {"morphotrack/combos/icon.tga", "morphotrack/combos/icon.png",
                             "morphotrack/gui/wpe_combo_noicon.tga"})
        fuzz_write(fuzz_data_path(name), icon, icon_size);
    const int64_t before = alloc_mem_total;
    combo_load_all();
    for (int32_t row = 0; row < combo_slot_count; row++) {
        const picture &p = combo_slots[row].icon;
        if (!combo_slots[row].used || !p.pixels)
            continue;
        check(p.kind == gfx_kind_32bit && p.width == combo_icon_width && p.height == combo_icon_height,
              "an icon kept at another size or kind");
    }
    combo_free_all();
    check(alloc_mem_total == before, "combo rows did not give back what they counted");
    source_ctx reset;
    reset.slot = 0;
    posteffects_reset(&reset);
    fuzz_done();
    return 0;
}
