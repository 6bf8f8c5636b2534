// Stands in for the record events until show control is built: the list is
// always empty, nothing is written or executed, there are no triggers, and
// an input copy gets its target's pointer (moved by the mouse generator)
// and buttons.
#include "show/records.h"

#include "core/core_state.h"
#include "core/input.h"
#include "mixer/mixer.h"

#include <algorithm>
#include "core/text.h"

#include <string_view>

record_event records_head;
records_trigger *records_triggers;
records_loop_state records_loop;
int32_t records_recording_state;
std::mutex records_lock;

void records_load_replay(const char *) {}
bool records_first_event_time(const char *, int32_t &)
{
    return false;
}
void records_add_event(int32_t, const char *, const char *, uint8_t)
{
    // Nothing is recorded yet, but callers on the render workers already
    // meet the list's lock.
    std::lock_guard<std::mutex> hold(records_lock);
}
void records_mark_done_before(int32_t) {}
void records_save(const char *) {}
void records_free_all() {}
void records_loop_reset() {}
void records_trigger_values_reset() {}
void records_insert_base_reset() {}
void records_fill_input_event(input_event &copy, int target)
{
    if (target < 0 || target >= input_target_count)
        return;
    copy.x = copy.target_x[target];
    copy.y = copy.target_y[target];
    // The mouse generator moves every position handed out, kept on the frame.
    const lfo_gen &g = mixer_state.mouse_gen;
    if (g.out_x != 0 || g.out_y != 0) {
        copy.x = std::clamp(copy.x + g.out_x, 0, std::max(x_res - 1, 0));
        copy.y = std::clamp(copy.y + g.out_y, 0, std::max(y_res - 1, 0));
    }
    copy.button1 = (uint8_t)copy.target_button1[target];
    copy.button2 = copy.target_button2[target];
    copy.wheel = copy.target_wheel[target];
    copy.wheel_button = copy.target_wheel_button[target];
}

void records_parse_line(const char *, int32_t) {}
void records_execute(record_event *) {}
int32_t records_trigger_commands(record_event *)
{
    return 0;
}
uint8_t records_trigger_fire(records_trigger *trigger)
{
    return trigger->fired;
}
void records_expand_macros(record_event *) {}
void records_fader_param_event() {}
void records_fader2_param_event() {}
void records_fader3_param_event() {}

std::string records_param_name(const char *line)
{
    std::string_view text = line ? line : "";
    return text_lower(text_trim_blanks(text.substr(0, text.find(','))));
}

std::string records_param_value(const char *line)
{
    std::string_view text = line ? line : "";
    size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return std::string();
    text.remove_prefix(comma + 1);
    return text_lower(text_trim_blanks(text.substr(0, text.find(','))));
}
