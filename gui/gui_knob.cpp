#include "gui/gui_knob.h"

#include "gui/gui.h"
#include "gui/gui_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <type_traits>
#include <utility>
#include <vector>

// Threads: the thread that owns the screen.

namespace {

// The arc: the pixels of a ring between radii 5.5 and 11.5 around the
// picture's centre that the rendering's disc holds, over 270 degrees
// clockwise from lower left to lower right. They are numbered by angle and
// spread over the 224 positions; the ring has more pixels than positions,
// so every position has at least one.
std::array<uint8_t, gui_knob_size * gui_knob_size> knob_map_make()
{
    std::array<uint8_t, gui_knob_size * gui_knob_size> map{};
    map.fill(255);
    std::vector<std::pair<double, size_t>> arc;
    const double c = (gui_knob_size - 1) / 2.0;
    for (int32_t y = 0; y < gui_knob_size; y++)
        for (int32_t x = 0; x < gui_knob_size; x++) {
            const double dx = x - c, dy = y - c, r = std::sqrt(dx * dx + dy * dy);
            // Compass angle: 0 up, 90 right; the arc starts at -135.
            double along = std::atan2(dx, -dy) * 180.0 / std::numbers::pi + 135.0;
            if (along < 0)
                along += 360.0;
            const bool in_disc = (x - 11) * (x - 11) + (y - 11) * (y - 11) < 144;
            if (r >= 5.5 && r <= 11.5 && along < 270.0 && in_disc)
                arc.emplace_back(along, (size_t)y * gui_knob_size + (size_t)x);
        }
    std::stable_sort(arc.begin(), arc.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t k = 0; k < arc.size(); k++)
        map[arc[k].second] = (uint8_t)(k * gui_knob_off_arc / arc.size());
    return map;
}

int32_t value_of(const gui_rec_knob *r) { return *r->value; }
int32_t value_of(const gui_rec_knob_fn *r) { return r->getter(); }
void value_set(gui_rec_knob *r, int32_t v) { *r->value = v; }
void value_set(gui_rec_knob_fn *r, int32_t v) { r->setter(v); }
bool bound(const gui_rec_knob *r) { return r->value != nullptr; }
bool bound(const gui_rec_knob_fn *r) { return r->getter && r->setter; }

template <typename Rec>
bool knob_valid(const Rec *r)
{
    return bound(r) && r->maximum > r->minimum && r->knob.pixels && r->knob.kind == gfx_kind_8bit &&
           r->knob.width == gui_knob_size && r->knob.height == gui_knob_size;
}

// The arc lit up to the value's level; a value outside the range shows at
// the nearer end.
template <typename Rec>
void knob_render(Rec *r, int32_t v)
{
    const int64_t range = (int64_t)r->maximum - r->minimum;
    const int64_t level = (std::clamp<int64_t>(v, r->minimum, r->maximum) - r->minimum) * 223 / range;
    for (int32_t y = 0; y < gui_knob_size; y++)
        for (int32_t x = 0; x < gui_knob_size; x++) {
            const size_t i = (size_t)y * gui_knob_size + (size_t)x;
            const uint8_t m = gui_knob_map[i];
            const int32_t d2 = (x - 11) * (x - 11) + (y - 11) * (y - 11);
            r->knob.pixels[i] = m < gui_knob_off_arc && d2 < 144 ? (m < level ? 255 : 64) : 0;
        }
}

template <typename Rec>
void knob_action(uint8_t action, Rec *r, gui_item *item)
{
    switch (action) {
    case gui_msg_create: gui_widget_picture(&r->knob, gui_knob_size, gui_knob_size); break;
    case gui_msg_free: gfx_picture_release(&r->knob); break;
    case gui_msg_draw:
        if (bound(r))
            r->last_shown = value_of(r);
        r->repaint = gui_repaint_count;
        if (item) {
            item->hit_width = gui_knob_size;
            item->hit_height = gui_knob_size;
            item->help_id = gui_help_id(r->help);
        }
        break;
    case gui_msg_update: {
        if (!bound(r))
            break;
        const int32_t v = value_of(r);
        if (v != r->last_shown)
            r->repaint = gui_repaint_count;
        if (r->repaint <= 0)
            break;
        if (knob_valid(r)) {
            knob_render(r, v);
            gui_blit_picture(&r->knob);
        }
        r->last_shown = v;
        r->repaint--;
        break;
    }
    case gui_msg_mouse: {
        const int32_t x = gui_event.x, y = gui_event.y;
        if (x < 0 || x >= gui_knob_size || y < 0 || y >= gui_knob_size) {
            if (gui_capture && !gui_event.left_held)
                gui_capture = 0;
            break;
        }
        if (!gui_event.left_held)
            gui_capture = 0;
        if (!knob_valid(r))
            break;
        const int64_t range = (int64_t)r->maximum - r->minimum;
        const int32_t start = value_of(r);
        // The variable's knob reads it again after a store; the callbacks'
        // knob works on the value read at the start.
        auto now = [&] { return std::is_same_v<Rec, gui_rec_knob> ? value_of(r) : start; };
        if (gui_event.left_held) {
            const uint8_t m = gui_knob_map[(size_t)y * gui_knob_size + (size_t)x];
            if (m >= gui_knob_off_arc) {
                // Off the arc near an end: snap to it.
                if (start < (int64_t)r->minimum + 16)
                    value_set(r, r->minimum);
                if (now() > (int64_t)r->maximum - 16)
                    value_set(r, r->maximum);
            } else {
                const int64_t t = r->minimum + m * range / 223;
                // A press may jump; a drag only follows near the value.
                if (std::llabs(start - t) < range / 4 || gui_event.left_pressed)
                    value_set(r, (int32_t)t);
            }
            gui_capture = 1;
        }
        if (gui_event.wheel != 0) {
            const int64_t steps = std::clamp<int64_t>(gui_event.wheel, -65536, 65536);
            const int64_t step = gui_event.alt || range <= 64 ? 1 : gui_event.ctrl ? 16 : 4;
            value_set(r, (int32_t)std::clamp<int64_t>(now() + steps * step, r->minimum, r->maximum));
        }
        break;
    }
    default: break;
    }
}

}  // namespace

const std::array<uint8_t, gui_knob_size * gui_knob_size> gui_knob_map = knob_map_make();

void gui_knob(uint8_t action, void *record, gui_item *item)
{
    if (record)
        knob_action(action, static_cast<gui_rec_knob *>(record), item);
}

void gui_knob_fn(uint8_t action, void *record, gui_item *item)
{
    if (record)
        knob_action(action, static_cast<gui_rec_knob_fn *>(record), item);
}
