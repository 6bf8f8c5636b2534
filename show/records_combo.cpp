// The "combo" command: marks combos for a set's autochange, applies a combo
// to the set (at once or through the set cross-fade, as the set's
// autochange_fade says) and sets the autochange options the posteffect
// tick follows.
//
// Threads: engine thread (the due record events).
#include "show/records_commands.h"

#include "core/crand.h"
#include "core/source.h"
#include "posteffects/posteffects_combos.h"
#include "show/records.h"

#include <algorithm>
#include <string>

namespace {

// The slots a command line can name: the first page of the combo page.
constexpr int32_t combo_command_last = 49;

std::string combo_field(std::string text, size_t width)
{
    if (text.size() > width)
        text.resize(width);
    return text;
}

bool combo_used(int32_t row)
{
    return row >= 0 && row < combo_slot_count && combo_slots[row].used && combo_slots[row].set;
}

// One of the slots 0, 9, 18 ... 441 drawn until one is accepted, at most
// 100 draws; -1 when none was.
int32_t combo_draw(const combo_fade &f, bool selected_only)
{
    int32_t row = -1;
    for (int draw = 0; draw < 100; draw++) {
        row = 9 * (crand() % 50);
        if (combo_used(row) && (!selected_only || f.selected[row]))
            return row;
    }
    return -1;
}

int32_t combo_number(const std::string &value)
{
    return std::clamp(records_number(value.c_str()), 0, combo_command_last);
}

void combo_select(combo_fade &f, const std::string &which, const std::string &flag)
{
    uint8_t on = (uint8_t)records_flag(flag.c_str());
    if (which == "all") {
        for (int32_t row = 0; row < combo_slot_count; row++)
            if (combo_slots[row].used)
                f.selected[row] = on;
        return;
    }
    int32_t row = combo_number(which);
    if (combo_slots[row].used)
        f.selected[row] = on;
}

void combo_apply_word(int32_t slot, const combo_fade &f, const std::string &value)
{
    int32_t row;
    if (value.empty())
        return;
    if (value == "rnd")
        row = combo_draw(f, false);
    else if (value == "rnd_sel")
        row = combo_draw(f, true);
    else if (value == "def")
        row = combo_row_default;
    else
        row = combo_number(value);
    if (row >= 0)
        combo_apply(slot, row);
}

}  // namespace

void records_combo_command(source_ctx *ctx)
{
    if (!ctx || !ctx->line || ctx->slot > 3)
        return;
    int32_t slot = ctx->slot;
    combo_fade &f = combo_fades[slot];
    std::string key = combo_field(records_param_name(ctx->line), 31);
    std::string value = combo_field(records_param_value(ctx->line), 15);
    std::string third = combo_field(records_field(ctx->line, 2), 15);
    if (key == "select") {
        combo_select(f, value, third);
    } else if (key == "apply") {
        combo_apply_word(slot, f, value);
    } else if (key == "autochange") {
        f.autochange = (uint8_t)records_flag(value.c_str());
    } else if (key == "autochange_time") {
        f.autochange_time = std::clamp(records_number(value.c_str()), 1, 255);
    } else if (key == "autochange_mode") {
        static const char *const modes[] = {"upward", "downward", "pingpong", "rand", nullptr};
        for (int32_t m = 0; modes[m]; m++)
            if (value == modes[m])
                f.autochange_mode = m;
    } else if (key == "autochange_fade") {
        f.xfade_on = (uint8_t)records_flag(value.c_str());
    } else if (key == "autochange_fade_delux") {
        f.position_shown = (uint8_t)records_flag(value.c_str());
    }
}
