// Stands in for the record events until show control is built: the list is
// always empty and nothing is written.
#include "show/records.h"

#include "core/text.h"

#include <string_view>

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
void records_fill_input_event(input_event &, int) {}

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
