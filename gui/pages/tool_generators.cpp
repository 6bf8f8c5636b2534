// The generators tool: the level that scales every generator's output,
// and the amplitude with the inv and neg flags of the mixer's five
// generators and of the first six generators of the posteffect set being
// edited. Its work is its panel.
//
// The posteffect rows point at the posteffect unit's working set, which
// the GUI fills from the edited channel's set before it routes an event
// and copies back afterwards; they are pointed at it when the panels are
// built.
//
// State: the panel records and the title text; the thread that owns the
// screen.
#include "gui/pages/tools.h"

#include "core/source.h"
#include "gui/gui.h"
#include "gui/pages/tool_panels.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects.h"
#include "sources/picture/source_panel.h"

#include <array>
#include <cstdio>

namespace {

uint8_t generators_block[1];
gui_panel generators_panels[2];

gui_rec_fader level_fader = [] {
    gui_rec_fader f = source_panel_fader("lvl", 3, 8, 0, 127, &mixer_state.gen_level);
    f.help = "TGNM";
    return f;
}();
gui_rec_text mixer_title = {"MIXER generators"};
gui_rec_text mixer_names = {"CF~1~    CF~2~    CF~3~    GEN    MOUSE"};
gui_rec_text posteffect_names = {"GEN~1~   GEN~2~   GEN~3~   GEN~4~   GEN~5~   GEN~6~"};
gui_rec_dyntext posteffect_title = {{}, [](void *, uint8_t *) { return generators_panel_title(); }, nullptr,
                                    nullptr, "", 0};

// One generator's three rows.
struct generator_records {
    gui_rec_toggle inv, neg;
    gui_rec_number amp;
};
generator_records generator_rows(lfo_gen *g)
{
    return {
        {g ? &g->inv : nullptr, -1, "#03#inv~166~#05#~160~~161~", "TGNi", "#03#inv~166~#01#~162~~163~", "TGNI"},
        {g ? &g->neg : nullptr, -1, "#03#neg~166~#05#~160~~161~", "TGNn", "#03#neg~166~#01#~162~~163~", "TGNN"},
        source_panel_number("#02#~169~am", 0, 999, g ? &g->amp : nullptr, "TGNA"),
    };
}
// Fader 1, fader 2, fader 3, the general generator, the mouse generator.
generator_records mixer_gens[5] = {
    generator_rows(&mixer_state.fader_gen[0]), generator_rows(&mixer_state.fader_gen[1]),
    generator_rows(&mixer_state.fader_gen[2]), generator_rows(&mixer_state.gen),
    generator_rows(&mixer_state.mouse_gen),
};
constexpr int posteffect_gen_count = 6;
generator_records posteffect_gens[posteffect_gen_count];

constexpr size_t generators_row_count = 4 + 5 * 3 + 2 + posteffect_gen_count * 3 + 1;
const std::array<gui_layout_entry, generators_row_count> generators_rows = [] {
    std::array<gui_layout_entry, generators_row_count> rows{};
    size_t k = 0;
    rows[k++] = {widget_canvas, 0, 0, 0, &source_panel_background};
    rows[k++] = {widget_fader, 39, 1, 0, &level_fader};
    rows[k++] = {widget_text, 1, 1, 0, &mixer_title};
    rows[k++] = {widget_text, 1, 3, 0, &mixer_names};
    for (int32_t i = 0; i < 5; i++) {
        rows[k++] = {widget_toggle, 7 * i + 1, 5, 0, &mixer_gens[i].inv};
        rows[k++] = {widget_toggle, 7 * i + 1, 7, 0, &mixer_gens[i].neg};
        rows[k++] = {widget_number, 7 * i + 1, 9, 0, &mixer_gens[i].amp};
    }
    rows[k++] = {widget_dyntext, 1, 12, 0, &posteffect_title};
    rows[k++] = {widget_text, 1, 14, 0, &posteffect_names};
    for (int32_t i = 0; i < posteffect_gen_count; i++)
        rows[k++] = {widget_toggle, 7 * i + 1, 16, 0, &posteffect_gens[i].inv};
    for (int32_t i = 0; i < posteffect_gen_count; i++)
        rows[k++] = {widget_toggle, 7 * i + 1, 18, 0, &posteffect_gens[i].neg};
    for (int32_t i = 0; i < posteffect_gen_count; i++)
        rows[k++] = {widget_number, 7 * i + 1, 20, 0, &posteffect_gens[i].amp};
    rows[k] = {widget_end, 0, 0, 0, nullptr};
    return rows;
}();

// The working set, or the unit's default block before the GUI has one:
// that block is the working set the unit itself keeps.
posteffect_set *generators_work_set()
{
    return posteffect_work_set ? reinterpret_cast<posteffect_set *>(posteffect_work_set) : &posteffect_default_set;
}

void generators_prepare()
{
    posteffect_set *set = generators_work_set();
    for (int i = 0; i < posteffect_gen_count; i++)
        posteffect_gens[i] = generator_rows(&set->gen[i]);
}

}  // namespace

const char *generators_panel_title()
{
    static char text[32];
    // A set page outside 0..3 shows no digit.
    const char digit = gui_edit_channel >= 0 && gui_edit_channel <= 3 ? (char)('1' + gui_edit_channel) : ' ';
    snprintf(text, sizeof text, "POSTEFFECTS %c generators", digit);
    return text;
}

void generators_handler(uint8_t code, source_ctx *ctx)
{
    if (code == msg_build_panels) {
        tool_panels_answer(ctx, generators_panels, "GENERATORS", generators_rows, generators_prepare);
    } else if (code == msg_free) {
        source_panel_release_both(generators_panels);
    }
    source_answer(ctx, generators_block, sizeof generators_block);
}
