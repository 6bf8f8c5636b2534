// Stands in for the timeline until show control is built: no table, no
// music, no interpreter.
#include "show/timeline.h"

timeline_entry timeline_entries[timeline_max_entries];
int32_t timeline_count;

void timeline_init() {}
void timeline_start() {}
bool timeline_music_loaded()
{
    return false;
}
void timeline_music_stop(int) {}
void timeline_clear_started() {}
bool timeline_has_interpreter()
{
    return false;
}
bool timeline_script_execute(const char *, std::string &)
{
    return true;
}
