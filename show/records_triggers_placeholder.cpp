// Stands in for the triggers, string variables and macros until they are
// built: no event is a trigger command, argument texts stay as written,
// and nothing fires on the module state.
#include "show/records_commands.h"

int32_t records_trigger_commands(record_event *)
{
    return 0;
}

uint8_t records_trigger_fire(records_trigger *trigger)
{
    return trigger->fired;
}

void records_expand_macros(record_event *) {}
void records_triggers_fire_position() {}
void records_triggers_fire_instrument(int32_t) {}
