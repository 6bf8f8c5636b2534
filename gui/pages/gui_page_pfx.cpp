// The posteffect panels' builder and their value callbacks.
//
// State: the four built lists with their records, the fitting rows, the
// pictures' caches; engine thread only. Every callback works on the unit's
// working set, which gui_route_mouse fills from the selected set before it
// routes an event and stores back afterwards.
#include "gui/pages/gui_page_pfx.h"

#include "core/core_state.h"
#include "core/engine/source_registry.h"
#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "gui/gui.h"
#include "gui/gui_number.h"
#include "gui/pages/gui_page_pfx_panels.h"
#include "gui/pages/gui_page_pfx_pipeline.h"
#include "gui/pages/gui_page_select.h"
#include "posteffects/posteffects.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// Builds and owns the widget lists of the four posteffect panels and answers their widgets'
// callbacks. A build takes the unit's working set, lets one stage function per panel append its
// rows to a fresh list, and keeps the lists until the next build or release. The callbacks reach
// the same working set through gui_pfx_set and translate between a stored field and a widget's
// state or option. Fit rows gathered during the build point into the lists' records, so lists and
// fit rows are dropped together.
picture gui_pfx_zoom_picture;
picture gui_pfx_gamma_picture;
gui_pfx_lens_widgets gui_pfx_lens;
gui_pfx_caches gui_pfx_cache = {-1, -1, -1, -1, -1, -1, -1, -1};

namespace {

// Index 0..3 is panel A..D. An entry is null until its list is complete, because the build moves
// the list in only after finish().
std::unique_ptr<gui_pfx_rows> panels[4];
// The null range ends the table for whoever walks it, so it has to stay the last row.
std::vector<gui_fit_row> fit_rows = {{nullptr, gui_fit_width, nullptr}};
// Takes the callbacks' reads and writes while there is no working set, so they need no null test
// of their own.
posteffect_set standin;

void (*const paints[4])(int32_t, int32_t, gui_rec_canvas *) = {
    gui_page_pfx_panel_a_paint, gui_page_pfx_panel_b_paint, gui_page_pfx_panel_c_paint, gui_page_pfx_panel_d_paint};
void (*const stage_rows[4])(gui_pfx_rows &) = {gui_pfx_panel_a, gui_pfx_panel_b, gui_pfx_panel_c, gui_pfx_panel_d};

// Frees the pictures the widgets of an old list made for themselves
// before its records go.
void release(std::unique_ptr<gui_pfx_rows> &b)
{
    if (!b)
        return;
    // The range test on kind comes before the table lookup, since a list can carry rows whose kind
    // is no index into gui_kinds, such as a negative end kind.
    for (const gui_layout_entry &e : b->rows)
        if (e.kind >= 0 && e.kind < gui_kind_count && gui_kinds[e.kind].handler)
            gui_kinds[e.kind].handler(gui_msg_free, e.record, nullptr);
    b.reset();
}

// Allocates only once: a rebuild finds the pixels present and keeps the picture, so pointers to it
// stay good across builds.
void make_picture(picture &p)
{
    if (!p.pixels)
        gfx_picture_alloc8(&p, 32, 24);
}

// Marks the jscode instance for a reload at the current show time, as the
// "jscode_slot" line does.
void jscode_changed(posteffect_set &s)
{
    s.jscode_reload = 1;
    s.jscode_stamp = engine_time;
}

}  // namespace

posteffect_set &gui_pfx_set()
{
    return posteffect_work_set ? *reinterpret_cast<posteffect_set *>(posteffect_work_set) : standin;
}

// Unlike gui_pfx_set this lets the caller see that the unit has not started, which the build needs
// in order to refuse.
posteffect_set *gui_page_pfx_work()
{
    return posteffect_work_set ? reinterpret_cast<posteffect_set *>(posteffect_work_set) : nullptr;
}

// Inserts before the end row. The vector may reallocate here, so a pointer from
// gui_page_pfx_fit_rows is stale after the next call. The range address itself is kept and must
// outlive the row.
void gui_pfx_fit(int32_t *range, gui_fit_rule rule, const int32_t *count)
{
    fit_rows.insert(fit_rows.end() - 1, gui_fit_row{range, rule, count});
}

void gui_pfx_caches_clear()
{
    gui_pfx_cache = {-1, -1, -1, -1, -1, -1, -1, -1};
}

// Without a working set it returns before the release, so nothing is torn down by a failed call.
// The pictures are made before the stage functions run because panel A stores the address of one
// in its thumbnail record.
bool gui_page_pfx_build()
{
    posteffect_set *s = gui_page_pfx_work();
    if (!s)
        return false;
    gui_page_pfx_release();
    make_picture(gui_pfx_zoom_picture);
    make_picture(gui_pfx_gamma_picture);
    gui_pfx_caches_clear();
    for (int32_t p = 0; p < 4; p++) {
        // The two numbers run in pairs over the panels: 1 and 2 for panel A, up to 7 and 8 for
        // panel D. The first of the pair also goes to the generator blocks.
        auto b = std::make_unique<gui_pfx_rows>(s, 2 * p + 1, 2 * p + 2);
        b->add(gui_pfx_kind_canvas, 0, 0, gui_rec_canvas{0, paints[p], gui_page_pfx_clear_cells, nullptr, 0});
        stage_rows[p](*b);
        gui_pfx_generator_blocks(*b, 2 * p + 1);
        gui_pfx_shared_rows(*b);
        b->finish();
        panels[p] = std::move(b);
    }
    gui_page_pipeline_build();
    // Has to follow the panels: only now are their fit rows registered, and ranges such as panel
    // A's map numbers were laid out with a maximum of 0.
    gui_fit_item_ranges();
    return true;
}

// The fit rows point into the records freed by the loop, so the table shrinks to its end row in
// the same call.
void gui_page_pfx_release()
{
    for (auto &p : panels)
        release(p);
    fit_rows = {{nullptr, gui_fit_width, nullptr}};
}

const gui_layout_entry *gui_page_pfx_layout(int32_t panel)
{
    return panel >= 0 && panel < 4 && panels[panel] ? panels[panel]->rows.data() : nullptr;
}

const gui_fit_row *gui_page_pfx_fit_rows()
{
    return fit_rows.data();
}

// An edit channel outside 0..3 counts as set 0 here, whereas gui_page_pfx_reset does nothing for
// it.
int32_t gui_page_pfx_selected()
{
    return gui_edit_channel >= 0 && gui_edit_channel <= 3 ? gui_edit_channel : 0;
}

void gui_page_pfx_set_colour(int32_t set, uint8_t rgb[3])
{
    static constexpr uint8_t colours[4][3] = {{192, 0, 0}, {0, 128, 0}, {0, 0, 192}, {192, 192, 192}};
    for (int32_t i = 0; i < 3; i++)
        rgb[i] = set >= 0 && set <= 3 ? colours[set][i] : 0;
}

void gui_page_pfx_keys()
{
    if (gui_event.type != gui_event_key || gui_event.scan < 0x3F || gui_event.scan > 0x42)
        return;
    // Four neighbouring scan codes map to the sets, so 0x3F gives 0 and 0x41 gives 2. Pressing the
    // key of the set already shown in the bar changes nothing and causes no repaint.
    int32_t set = gui_event.scan - 0x3F;
    if (set == gui_page_pfx_bar.selected)
        return;
    gui_page_slots_select_pfx(set);
    gui_page_pfx_bar.selected = set;
    gui_page_pfx_bar.repaint = gui_repaint_count;
}

void gui_page_pfx_reset()
{
    int32_t k = gui_edit_channel;
    if (k < 0 || k > 3 || !posteffect_sets[k])
        return;
    // The reset writes the defaults into the selected set; the working set
    // is stored back over it when routing ends, so it takes them too.
    posteffects_reset_slot(k);
    if (posteffect_work_set)
        memcpy(posteffect_work_set, posteffect_sets[k], (size_t)posteffect_set_size);
}

int32_t gui_page_pfx_get_plusfx_pos()
{
    return gui_pfx_set().plusfx_pos;
}

// The mask keeps the stored value in 0..3; a state of 4 wraps to 0.
void gui_page_pfx_set_plusfx_pos(int32_t state)
{
    gui_pfx_set().plusfx_pos = (uint8_t)(state & 3);
}

int32_t gui_page_pfx_get_strobo_xf()
{
    return gui_pfx_set().strobo ? 1 : 0;
}

void gui_page_pfx_set_strobo_xf(int32_t state)
{
    posteffect_set &s = gui_pfx_set();
    // Both fields take the same 0 or 1, which is why the switch goes through a callback and is not
    // bound to strobo alone.
    s.strobo = s.strobo_dir = state ? 1 : 0;
}

int32_t gui_page_pfx_get_blur_size()
{
    int32_t n = gui_pfx_set().blur_size;
    return n >= 1 && n <= 6 ? n - 1 : -1;
}

void gui_page_pfx_set_blur_size(int32_t option)
{
    if (option >= 0 && option < 6)
        gui_pfx_set().blur_size = option + 1;
}

int32_t gui_page_pfx_get_zoom_on()
{
    return gui_pfx_set().zoom2x;
}

void gui_page_pfx_set_zoom_on(int32_t state)
{
    posteffect_set &s = gui_pfx_set();
    s.zoom2x = s.zoom2x_dir = state ? 1 : 0;
}

int32_t gui_page_pfx_get_emboss_type()
{
    int32_t t = gui_pfx_set().emboss_type;
    return t <= 2 ? t : -1;
}

void gui_page_pfx_set_emboss_type(int32_t option)
{
    if (option >= 0 && option <= 2)
        gui_pfx_set().emboss_type = (uint8_t)option;
}

// Button 0 clears position and shift together, 1 to 4 one coordinate each. The numbering follows
// the order of panel A's button row.
void gui_page_pfx_position_reset(int32_t button)
{
    posteffect_set &s = gui_pfx_set();
    switch (button) {
    case 0: s.pos_x = s.pos_y = s.shift_x = s.shift_y = 0; break;
    case 1: s.pos_x = 0; break;
    case 2: s.pos_y = 0; break;
    case 3: s.shift_x = 0; break;
    case 4: s.shift_y = 0; break;
    default: break;
    }
}

int32_t gui_page_pfx_get_mosaic8()
{
    return gui_pfx_set().mosaic816_type;
}

void gui_page_pfx_set_mosaic8(int32_t option)
{
    gui_pfx_set().mosaic816_type = (uint8_t)option;
}

int32_t gui_page_pfx_get_screenshot()
{
    return gui_pfx_set().screenshot_hold ? 1 : 0;
}

// On and off act on different fields: 1 only requests a shot and 0 only drops the held one. The
// getter reports the hold, so this request alone does not make the switch read as on.
void gui_page_pfx_set_screenshot(int32_t state)
{
    posteffect_set &s = gui_pfx_set();
    if (state == 1)
        s.screenshot_take = 1;
    else if (state == 0)
        s.screenshot_hold = 0;
}

void gui_page_pfx_snap_fmap()
{
    gui_pfx_set().fader_snap_take = 1;
}

// Besides returning the mode it points the shared fader, level and size widgets at the twirl or
// the lens fields. Doing it in the getter lets them follow a mode that changed by other means than
// the setter. A widget that is not laid out is null and skipped.
int32_t gui_page_pfx_get_lens_twirl()
{
    posteffect_set &s = gui_pfx_set();
    const bool twirl = s.twirl_mode == 1;
    int32_t *level = twirl ? &s.twirl_level : &s.lens_level;
    if (gui_pfx_lens.fader)
        gui_pfx_lens.fader->value = level;
    if (gui_pfx_lens.level)
        gui_pfx_lens.level->value = level;
    if (gui_pfx_lens.size)
        gui_pfx_lens.size->value = twirl ? &s.twirl_size : &s.lens_size;
    return s.twirl_mode;
}

void gui_page_pfx_set_lens_twirl(int32_t selector)
{
    gui_pfx_set().twirl_mode = selector == 1 ? 1 : 0;
}

namespace {
// Picks the angle the one rotate control stands for. With an unknown selector it is null, and then
// the getter reads 0 and the setter drops the edit.
int32_t *plane_angle(posteffect_set &s)
{
    switch (s.plane3d_angle_control) {
    case 0: return &s.plane3d_angle_x;
    case 1: return &s.plane3d_angle_y;
    case 2: return &s.plane3d_angle_z;
    default: return nullptr;
    }
}
}  // namespace

int32_t gui_page_pfx_get_rotate()
{
    int32_t *a = plane_angle(gui_pfx_set());
    return a ? *a : 0;
}

void gui_page_pfx_set_rotate(int32_t angle)
{
    if (int32_t *a = plane_angle(gui_pfx_set()))
        *a = angle;
}

int32_t gui_page_pfx_get_gapper()
{
    return gui_pfx_set().gapper;
}

void gui_page_pfx_set_gapper(int32_t state)
{
    posteffect_set &s = gui_pfx_set();
    // Switching on also restarts the counters, even when the gapper is already on. Switching off
    // leaves them, and other states are ignored.
    if (state == 1) {
        s.gapper = 1;
        s.gapper_count = s.gapper_started = 0;
    } else if (state == 0) {
        s.gapper = 0;
    }
}

int32_t gui_page_pfx_get_sphere_type()
{
    return gui_pfx_set().sphere3d_type;
}

void gui_page_pfx_set_sphere_type(int32_t state)
{
    gui_pfx_set().sphere3d_type = (uint8_t)state;
}

void gui_page_pfx_rgb_split_reset(int32_t button)
{
    posteffect_set &s = gui_pfx_set();
    // Buttons run x then y for red, green and blue, so button 3 clears the green y offset.
    int32_t *fields[6] = {&s.rgb_split_rx, &s.rgb_split_ry, &s.rgb_split_gx,
                          &s.rgb_split_gy, &s.rgb_split_bx, &s.rgb_split_by};
    if (button >= 0 && button < 6)
        *fields[button] = 0;
}

// Lowers the block size to the next one that divides the frame evenly: both axes for type 0, the
// width for 1, the height for 2, while other types accept the size at once. At 1920 x 1080 and
// type 0, a size of 50 steps down to 40.
void gui_page_pfx_block_fit()
{
    posteffect_set &s = gui_pfx_set();
    int32_t n = s.block_swap_size;
    auto fits = [&](int32_t v) {
        switch (s.block_swap_type) {
        case 0: return x_res % v == 0 && y_res % v == 0;
        case 1: return x_res % v == 0;
        case 2: return y_res % v == 0;
        default: return true;
        }
    };
    // The floor of 16 is tested first, so a size of 16 or less is left alone and a zero never
    // reaches the modulo. The search ends at 16 whether or not 16 divides the frame.
    while (n > 16 && !fits(n))
        n--;
    s.block_swap_size = n;
}

void gui_page_pfx_vgrad_swap()
{
    posteffect_set &s = gui_pfx_set();
    std::swap(s.grad_vect_pos1_x, s.grad_vect_pos2_x);
    std::swap(s.grad_vect_pos1_y, s.grad_vect_pos2_y);
}

int32_t gui_page_pfx_get_jscode()
{
    return gui_pfx_set().jscode;
}

void gui_page_pfx_set_jscode(int32_t state)
{
    posteffect_set &s = gui_pfx_set();
    // Cut to a byte before the comparison, so it compares what would be stored; an unchanged state
    // must not trigger a reload.
    uint8_t v = (uint8_t)state;
    if (v == s.jscode)
        return;
    s.jscode = v;
    jscode_changed(s);
}

int32_t gui_page_pfx_get_jscode_slot()
{
    return gui_pfx_set().jscode_slot;
}

void gui_page_pfx_set_jscode_slot(int32_t slot)
{
    posteffect_set &s = gui_pfx_set();
    // Clamped before the comparison: with slot 25 active, a request for 30 becomes 25 and causes
    // no reload.
    int32_t v = std::clamp(slot, 0, 25);
    if (v == s.jscode_slot)
        return;
    s.jscode_slot = v;
    jscode_changed(s);
}
