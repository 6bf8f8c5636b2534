// Any bytes as a text visualiser text (split into words, laid out by the
// four layouts), as its list, and as its parameter lines applied to a reset
// block that then paints a small frame with lines and circles.
#include "fuzz_support.h"

#include "core/core_state.h"
#include "core/mem.h"
#include "core/source.h"
#include "gfxlib/gfx_picture.h"
#include "sources/generative/generative_sources.h"
#include "sources/generative/poemviz.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_setup();
    x_res = 32;
    y_res = 24;
    const char *text = reinterpret_cast<const char *>(data);
    poemviz_clear_texts();
    poemviz_read_list(text, (int32_t)std::min<size_t>(size, 1 << 20));
    poemviz_clear_texts();
    // The bytes as the first text's file (no font: words without pictures).
    poemviz_text_count = 1;
    poemviz_text &e = poemviz_texts[0];
    e.data = static_cast<char *>(mem_zeroed_new(size + 1));  // released as a pack buffer
    if (!e.data)
        return 0;
    std::memcpy(e.data, data, size);
    e.data_size = (int32_t)size;
    poemviz_make_glyphs(0);
    // Every word gets a small picture, so the paint scales and blends.
    for (poemviz_word *w = e.words; w; w = w->next) {
        gfx_picture_alloc8(&w->image, 4 + w->text_bytes % 9, 3 + w->text_bytes % 5);
        if (w->image.pixels)
            std::memset(w->image.pixels, 0x80 + w->text_bytes, (size_t)w->image.width * w->image.height);
    }
    const int32_t p1 = size ? (int8_t)data[0] : 0, p2 = size > 1 ? (int8_t)data[1] : 0;
    for (int layout = 0; layout < 4; layout++)
        poemviz_layout(layout, 0, p1, p2);
    source_ctx reset;
    poemviz_handler(msg_reset, &reset);
    poemviz_params block = poemviz_default_block;
    block.text = 0;
    block.line = block.circ = 1;
    fuzz_each_line(data, size, [&](const std::string &line) {
        // Lines that name files are the list's part.
        if (line.compare(0, 4, "load") != 0)
            poemviz_load_line(block, line.c_str());
    });
    std::vector<uint32_t> frame((size_t)x_res * y_res);
    for (int32_t steps : {1, 255}) {
        poemviz_tick(block, steps);
        poemviz_paint(block, frame.data(), steps & 3, (int32_t)size * 997);
    }
    poemviz_clear_texts();
    fuzz_done();
    return 0;
}
