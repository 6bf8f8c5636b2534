// Stands in for the record events until show control is built: the list is
// always empty, nothing is written or executed, there are no triggers, and
// an input copy gets its target's pointer and buttons unchanged.
#include "show/records.h"

#include "core/input.h"

record_event records_head;
records_trigger *records_triggers;
records_loop_state records_loop;
int32_t records_recording_state;

void records_load_replay(const char *) {}
bool records_first_event_time(const char *, int32_t &)
{
    return false;
}
void records_add_event(int32_t, const char *, const char *, uint8_t) {}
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
