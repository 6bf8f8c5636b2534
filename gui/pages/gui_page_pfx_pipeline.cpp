// The posteffect pipeline page (see gui_page_pfx_pipeline.h).
//
// State: the label pictures, the drag and the order-changed flag; engine
// thread only. The page edits the working set like the stage panels.
#include "gui/pages/gui_page_pfx_pipeline.h"

#include "gui/gui.h"
#include "gui/gui_button.h"
#include "gui/gui_draw.h"
#include "gui/gui_small_font.h"
#include "gui/gui_text.h"
#include "gui/pages/gui_page_pfx.h"
#include "gui/pages/gui_page_pfx_panels.h"
#include "gui/pages/gui_pages.h"
#include "posteffects/posteffects.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

// Lets the user rearrange the posteffect chain by dragging labels, where a lower label runs later.
// The build must come first, since painting, hit tests and refusals read the pictures and widths
// it makes. A drag writes the new pair into the working set, re-sorts the set's order by key and
// asks the flow canvas to redraw, and painting reads both back from the set. A change made
// elsewhere raises this flag instead, which the repaint callback turns into one redraw.
uint8_t gui_page_pipeline_order_changed;

namespace {

constexpr int32_t stages = posteffect_stage_count;
constexpr int32_t area_x = 8, area_y = 24, area_w = 360, area_h = 376;
// Keys count pixel rows from label_top: key 0 puts a label on rows 31 to 39 and key 353 on rows
// 384 to 392, which leaves seven rows of the area free above and below.
constexpr int32_t label_top = 31, label_h = 9, key_max = 353;

// A width of 0 marks an id without a stage. The plain picture is drawn for a stage that is off,
// the lit one for a stage that is on.
struct label_record {
    picture plain, lit;
    int32_t width;
};
std::array<label_record, stages> labels;
// The art above and below the flow: where the chain comes in and goes out.
picture input_art, output_art;

// No drag runs while stage is -1. The grab offsets keep the pointer on the same spot of the label
// as it moves.
struct drag_record {
    int32_t stage = -1;
    int32_t grab_x = 0, grab_y = 0;
} drag;

gui_rec_callback repaint_record = {2, gui_page_pipeline_repaint};
gui_rec_canvas frame_record = {0, gui_page_pipeline_paint_frame, gui_page_pfx_clear_cells, nullptr, 0};
gui_rec_button reset_record = {"#09#~175~RST~134~", gui_page_pfx_reset, "ERST"};

// The stages of the table in use, at most 65.
int32_t stage_count()
{
    int32_t n = 0;
    while (posteffect_stages && n < stages && posteffect_stages[n].display_name)
        n++;
    return n;
}

// A pair held to the flow area: a pair read from a line may lie anywhere,
// and a label wider than the area stays at its left edge.
posteffect_set::pipeline_entry clamped(const posteffect_set::pipeline_entry &p, int32_t width)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. A label 50 wide may have a from 0 to 310.
    return {std::clamp(p.a, 0, std::max(0, area_w - width)), std::clamp(p.key, 0, key_max)};
}

void art_picture(picture &p, const char *text)
{
    if (p.pixels)
        return;
    gfx_picture_alloc8(&p, 40, 12);
    int32_t w = 0, h = 0;
    gui_text_measure(&w, &h, "%s", text);
    gui_picture_printf(&p, 200, (40 - w) / 2, 3, "%s", text);
}

// Draws an 8-bit label at GUI pixel (x, y) inside the clip, each value v
// as (v, v, v) or through the orange ramp (v, v * 160 / 255, 0).
void draw_label(const picture &p, int32_t x, int32_t y, bool orange)
{
    if (!p.pixels || p.kind != gfx_kind_8bit || !gui_bitmap)
        return;
    // The bounds are inclusive and hold the overlap of label, clip and bitmap. The loop writes
    // straight into gui_bitmap, so nothing else would stop a label from running past its edge.
    const int32_t x0 = std::max({x, gui_clip.x0, 0}), y0 = std::max({y, gui_clip.y0, 0});
    const int32_t x1 = std::min({x + p.width - 1, gui_clip.x1, gui_width - 1});
    const int32_t y1 = std::min({y + p.height - 1, gui_clip.y1, gui_height - 1});
    if (x0 > x1 || y0 > y1)
        return;
    for (int32_t py = y0; py <= y1; py++)
        for (int32_t px = x0; px <= x1; px++) {
            uint32_t v = p.pixels[(size_t)(py - y) * (size_t)p.width + (size_t)(px - x)];
            uint32_t g = orange ? v * 160 / 255 : v, b = orange ? 0 : v;
            gui_bitmap[(size_t)py * (size_t)gui_width + (size_t)px] = v << 16 | g << 8 | b;
        }
    gui_dirty_add(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

void connector(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    gui_line_dashed(x0, y0, x1, y1, 2, 200, 200, 200);
}

// Whether the moved stage's new box meets another stage's row or comes
// within a pixel of its label.
bool refused(const posteffect_set &s, int32_t id, posteffect_set::pipeline_entry to)
{
    const int32_t w = labels[(size_t)id].width, n = stage_count();
    for (int32_t j = 0; j < n; j++) {
        if (j == id)
            continue;
        const posteffect_set::pipeline_entry o = clamped(s.pipeline[j], labels[(size_t)j].width);
        // Run order follows the key alone, so two equal keys would leave it undecided. The move is
        // refused however far apart the labels are.
        if (to.key == o.key)
            return true;
        // The other label's box is grown by one pixel on each side. With o.key 100 and columns
        // that meet, keys 91 to 109 are refused, while 90 (rows 90 to 98) and 110 leave one free
        // row.
        const int32_t ox0 = o.a - 1, ox1 = o.a + labels[(size_t)j].width, oy0 = o.key - 1, oy1 = o.key + label_h;
        if (to.a <= ox1 && to.a + w - 1 >= ox0 && to.key <= oy1 && to.key + label_h - 1 >= oy0)
            return true;
    }
    return false;
}

}  // namespace

gui_rec_canvas gui_page_pipeline_flow = {0, gui_page_pipeline_paint, nullptr, gui_page_pipeline_mouse, 0};

const gui_layout_entry gui_page_pipeline_layout[] = {
    {12, 0, 0, 0, &repaint_record},
    {7, 0, 0, 0, &frame_record},
    {7, 0, 0, 0, &gui_page_pipeline_flow},
    {3, 41, 52, 0, &reset_record},
    {-1, 0, 0, 0, nullptr},
};

void gui_page_pipeline_build()
{
    const int32_t n = stage_count();
    for (int32_t i = 0; i < stages; i++) {
        label_record &l = labels[(size_t)i];
        gfx_picture_release(&l.plain);
        gfx_picture_release(&l.lit);
        l.width = 0;
        if (i >= n)
            continue;
        const char *name = posteffect_stages[i].display_name;
        int32_t w = 0, h = 0;
        gui_text_measure(&w, &h, "%s", name);
        // The same width the menu layout leaves for the label.
        l.width = std::min(w + 3, area_w);
        gfx_picture_alloc8(&l.plain, l.width, label_h);
        gfx_picture_alloc8(&l.lit, l.width, label_h);
        if (!l.plain.pixels || !l.lit.pixels)
            continue;
        // The background fades from 120 in the top row to 56 in the last. It has to be laid before
        // the name, which it would otherwise cover.
        for (int32_t row = 0; row < label_h; row++)
            std::fill_n(l.lit.pixels + (size_t)row * (size_t)l.width, l.width, (uint8_t)(120 - row * 8));
        gui_picture_printf(&l.plain, 150, 2, 2, "%s", name);
        gui_picture_printf(&l.lit, 255, 2, 2, "%s", name);
    }
    art_picture(input_art, "INPUT");
    art_picture(output_art, "OUTPUT");
    // A drag left running would hold a grab offset measured on the old label.
    drag = {};
}

const picture *gui_page_pipeline_label(int32_t id, bool highlighted)
{
    if (id < 0 || id >= stages || !labels[(size_t)id].width)
        return nullptr;
    return highlighted ? &labels[(size_t)id].lit : &labels[(size_t)id].plain;
}

int32_t gui_page_pipeline_label_width(int32_t id)
{
    return id >= 0 && id < stages ? labels[(size_t)id].width : 0;
}

bool gui_page_pipeline_dragging()
{
    return drag.stage >= 0;
}

void gui_page_pipeline_repaint(uint8_t, gui_rec_callback *)
{
    if (!gui_page_pipeline_order_changed)
        return;
    gui_page_pipeline_flow.pixel_repaint = gui_repaint_count;
    gui_page_pipeline_order_changed = 0;
}

void gui_page_pipeline_paint_frame(int32_t x, int32_t y, gui_rec_canvas *)
{
    gui_page_pfx_ground(x, y);
    // Both pictures are 40 wide, so 166 centres them on 186, where the outer connectors begin and
    // end. They lie outside rows 24 to 399, so the flow's black fill does not touch them.
    for (const auto &[art, top] : {std::pair{&input_art, y + 3}, std::pair{&output_art, y + 400}})
        draw_label(*art, x + 166, top, false);
    gui_page_pfx_rst_box(x, y);
}

void gui_page_pipeline_paint(int32_t x, int32_t y, gui_rec_canvas *)
{
    gui_fill_rect(x + area_x, y + area_y, area_w, area_h, 0, 0, 0);
    gui_pages_rerender_cells(x + area_x, y + area_y, area_w, area_h);
    posteffect_set &s = gui_pfx_set();
    const int32_t n = stage_count();
    // The chain in run order; ids outside the table are passed over.
    std::array<int32_t, stages> chain{};
    int32_t length = 0;
    for (int32_t i = 0; i < stages; i++)
        if (s.order[i] >= 0 && s.order[i] < n)
            chain[(size_t)length++] = s.order[i];
    auto pair_of = [&](int32_t id) { return clamped(s.pipeline[id], labels[(size_t)id].width); };
    if (length > 0) {
        const int32_t first = chain[0], last = chain[(size_t)length - 1];
        const auto f = pair_of(first), l = pair_of(last);
        // A label covers rows 31 to 39 plus its key, so 30 and 40 are the rows just above and
        // below it and 35 is its middle.
        connector(x + 186, y + area_y, x + 8 + f.a + labels[(size_t)first].width / 2, y + 30 + f.key);
        connector(x + 8 + l.a + labels[(size_t)last].width / 2, y + 40 + l.key, x + 186, y + 400);
    }
    for (int32_t i = 0; i + 1 < length; i++) {
        const int32_t one = chain[(size_t)i], two = chain[(size_t)i + 1];
        const auto p = pair_of(one), q = pair_of(two);
        const int32_t w1 = labels[(size_t)one].width, w2 = labels[(size_t)two].width;
        // Labels with a gap between their columns are joined side to side, others from below the
        // first to above the second. With p.a 10 and w1 40, a q.a of 60 gives a side link from 50
        // to 60, but a q.a of 50 does not.
        if (p.a + w1 < q.a)
            connector(x + 8 + p.a + w1, y + 35 + p.key, x + 8 + q.a, y + 35 + q.key);
        else if (q.a + w2 < p.a)
            connector(x + 8 + p.a, y + 35 + p.key, x + 8 + q.a + w2, y + 35 + q.key);
        else
            connector(x + 8 + p.a + w1 / 2, y + 40 + p.key, x + 8 + q.a + w2 / 2, y + 30 + q.key);
    }
    // Labels come after the connectors, so a line that crosses one runs behind it. A stage without
    // an enabled callback shows as off.
    for (int32_t id = 0; id < n; id++) {
        const bool on = posteffect_stages[id].enabled && posteffect_stages[id].enabled(&s);
        const auto p = pair_of(id);
        draw_label(on ? labels[(size_t)id].lit : labels[(size_t)id].plain, x + 8 + p.a, y + label_top + p.key, on);
    }
}

void gui_page_pipeline_mouse(int32_t, int32_t, gui_rec_canvas *record)
{
    posteffect_set &s = gui_pfx_set();
    const int32_t px = gui_event.x, py = gui_event.y;
    const int32_t bx = px - area_x, by = py - label_top;
    const int32_t n = stage_count();
    if (drag.stage < 0) {
        if (!gui_event.left_pressed || px < 8 || px > 368 || py < label_top || py > 392)
            return;
        for (int32_t id = 0; id < n; id++) {
            const auto p = clamped(s.pipeline[id], labels[(size_t)id].width);
            if (bx >= p.a && bx < p.a + labels[(size_t)id].width && by >= p.key && by < p.key + label_h) {
                s.pipeline[id] = p;
                // With a label at a 100, a press at px 120 gives bx 112 and a grab of 12; moving
                // to px 150 then asks for a 130.
                drag = {id, bx - p.a, by - p.key};
                return;
            }
        }
        return;
    }
    // Release has nothing to store, since each accepted move is already in the set.
    if (!gui_event.left_held) {
        drag = {};
        return;
    }
    if (drag.stage >= n)
        return;
    const int32_t id = drag.stage;
    const posteffect_set::pipeline_entry to =
        clamped({bx - drag.grab_x, by - drag.grab_y}, labels[(size_t)id].width);
    // A refused spot leaves the label at its last accepted place with the drag still running, so
    // it jumps on once the pointer reaches free ground.
    if (refused(s, id, to))
        return;
    s.pipeline[id] = to;
    // The new pair must be stored before this, because the comparison reads keys from the set. The
    // stable sort keeps stages with equal keys in their present order.
    std::stable_sort(std::begin(s.order), std::end(s.order),
                     [](int32_t a, int32_t b) { return gui_page_pipeline_order_cmp(a, b) < 0; });
    record->pixel_repaint = gui_repaint_count;
}

int32_t gui_page_pipeline_order_cmp(int32_t a, int32_t b)
{
    const posteffect_set &s = gui_pfx_set();
    // An id outside the table sorts after every stage.
    const int32_t ka = a >= 0 && a < stages ? s.pipeline[a].key : INT32_MAX;
    const int32_t kb = b >= 0 && b < stages ? s.pipeline[b].key : INT32_MAX;
    // The keys are compared, not subtracted: INT32_MAX minus a negative key would overflow.
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}
