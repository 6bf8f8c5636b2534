/*
 * Collects the lines the log sink receives, for lookup by whole line or by part.
 */
#include "support/log_capture.h"

#include "core/log.h"

#include <algorithm>

log_capture::log_capture()
{
    log_set_sink([this](const std::string &line) { lines_.push_back(line); });
}

log_capture::~log_capture()
{
    // The sink holds this object's address, so it must go before lines_ does.
    log_set_sink({});
}

bool log_capture::has(const std::string &line) const
{
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

bool log_capture::contains(const std::string &text) const
{
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string &l) { return l.find(text) != std::string::npos; });
}
