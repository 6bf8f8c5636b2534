// One GUI update of the frame page at 1920 x 1080: the preview outline and
// strip, the mouse markers over the main and the channel previews, the tab
// bar and the status strip's level view of a 1920 x 1080 output frame, all
// repainted every iteration; beside it a plain copy of the preview's
// 640 x 480 pixels from the output frame into the GUI bitmap, the least an
// update that shows the preview costs.
//
// The GUI runs without its font (the frame page prints no text); the art is
// plain pictures of the sizes the page cuts from.
#include "bench_loop.h"
#include "core/core_state.h"
#include "core/input_event.h"
#include "gui/gui.h"
#include "gui/gui_font.h"
#include "gui/gui_item.h"
#include "gui/pages/gui_page_frame.h"
#include "gui/pages/gui_pages.h"
#include "mixer/mixer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <span>
#include <vector>

namespace {

constexpr int32_t W = 1920, H = 1080;

struct frame_page_setup {
    std::vector<uint32_t> bitmap = std::vector<uint32_t>((size_t)W * H, 0);
    std::vector<uint32_t> frame = std::vector<uint32_t>((size_t)W * H);
    gui_panel page{}, strip{};
    gui_screen_link strip_link{&strip, nullptr}, page_link{&page, &strip_link};

    static void art(picture &p, int32_t w, int32_t h, uint32_t colour)
    {
        gfx_picture_alloc32(&p, w, h);
        std::fill_n(reinterpret_cast<uint32_t *>(p.pixels), (size_t)w * h, colour);
    }

    frame_page_setup()
    {
        x_res = W;
        y_res = H;
        for (size_t i = 0; i < frame.size(); i++)
            frame[i] = (uint32_t)(i * 2654435761u);
        out_frame = frame.data();
        gui_width = W;
        gui_height = H;
        gui_bitmap = bitmap.data();
        gui_setup();
        gui_bitmap = bitmap.data();
        art(gui_pages_art.tabs, 519, 18, 0x808080);
        art(gui_pages_art.preview_strip, 640, 8, 0x202020);
        art(gui_pages_art.status, 152, 14, 0x406080);
        art(gui_pages_art.markers, 88, 11, 0xFFFFFF);
        gui_page_column = 1;
        gui_preview_mouse = 2;
        gui_channel_previews = 1;
        gui_page_current = 7;
        for (int t = 0; t < input_target_count; t++) {
            input_current.target_x[t] = 100 * t;
            input_current.target_y[t] = 60 * t;
        }
        build(page, gui_page_frame_layout, 0, 0, W / 8, H / 8);
        build(strip, gui_page_status_layout, 101, 61, 19, 6);
        gui_screen_list = &page_link;
    }
    static void build(gui_panel &p, const gui_layout_entry *layout, int32_t x, int32_t y, int32_t w, int32_t h)
    {
        size_t n = 0;
        while (layout[n].kind != -1)
            n++;
        gui_panel_build(&p, std::span<const gui_layout_entry>(layout, n + 1));
        p.x = x;
        p.y = y;
        p.width = w;
        p.height = h;
        gui_panel_show(&p);
    }
};

frame_page_setup &setup()
{
    static frame_page_setup s;
    return s;
}

void BM_frame_page_update(benchmark::State &state)
{
    frame_page_setup &s = setup();
    bench_loop(state, [&] {
        for (gui_rec_canvas *c : {&gui_page_frame_preview_canvas, &gui_page_frame_markers_canvas,
                                  &gui_page_status_canvas, &gui_page_recorder_canvas})
            c->pixel_repaint = 1;
        gui_page_frame_tabs.repaint = 1;
        gui_page_status_icons.repaint = 1;
        gui_update();
    });
    bench_report(state, 1, (size_t)640 * 480 * 4);
    (void)s;
}
BENCHMARK(BM_frame_page_update)->Unit(benchmark::kMicrosecond);

void BM_preview_plain_copy(benchmark::State &state)
{
    frame_page_setup &s = setup();
    bench_loop(state, [&] {
        for (int32_t y = 0; y < 480; y++)
            memcpy(&s.bitmap[(size_t)y * W + 160], &s.frame[(size_t)y * 4 * W], 640 * 4);
    });
    bench_report(state, 1, (size_t)640 * 480 * 4);
}
BENCHMARK(BM_preview_plain_copy)->Unit(benchmark::kMicrosecond);

}  // namespace
