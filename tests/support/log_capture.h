// Captures engine_log lines for the lifetime of the object.
#pragma once

#include <string>
#include <vector>

class log_capture {
public:
    log_capture();
    ~log_capture();
    log_capture(const log_capture &) = delete;
    log_capture &operator=(const log_capture &) = delete;

    const std::vector<std::string> &lines() const { return lines_; }
    bool has(const std::string &line) const;
    // True when some line contains the text.
    bool contains(const std::string &text) const;
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
};
