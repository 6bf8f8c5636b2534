// The launcher's pending payload and its hand-over to the record list.
//
// State: launcher_pending, engine thread only.
#include "show/midi.h"
#include "show/records_commands.h"

launcher_pending_record launcher_pending;

void launcher_pending_drop(std::string text)
{
    launcher_pending.payload = std::move(text);
    launcher_pending.set = 1;
}

void launcher_pending_run(int32_t now)
{
    if (!launcher_pending.set || now < launcher_pending.due)
        return;
    std::string payload = std::move(launcher_pending.payload);
    launcher_pending.payload.clear();
    launcher_pending.set = 0;
    records_insert_preset_text(now, payload);
}
