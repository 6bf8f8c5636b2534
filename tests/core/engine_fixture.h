// A small engine for the engine-thread tests: a tiny frame, a configuration
// of the test's own lines, the log captured, and everything put back after.
#pragma once

#include "core/config.h"
#include "core/core_state.h"
#include "core/engine_loop.h"
#include "core/engine_settings.h"
#include "core/engine_clock.h"
#include "core/log.h"
#include "core/source_registry.h"
#include "mixer/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

class engine_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_x = x_res;
        saved_y = y_res;
        x_res = 16;
        y_res = 8;
        config_clear();
        engine_state = engine_running;
        engine_turn_limit = 0;
        log_set_sink([this](const std::string &line) {
            std::lock_guard<std::mutex> hold(lines_lock);
            lines.push_back(line);
        });
    }

    void TearDown() override
    {
        log_set_sink({});
        config_clear();
        source_registry = source_registry_builtin();
        for (int ch = 0; ch < mixer_channel_rows; ch++) {
            mixer_channels[ch].source = -1;
            mixer_channels[ch].active = 0;
            mixer_channels[ch].direct_out = 0;
        }
        engine_settings = engine_settings_record{};
        engine_clock_source = saved_clock;
        engine_state = engine_running;
        engine_turn_limit = 0;
        x_res = saved_x;
        y_res = saved_y;
    }

    void configure(std::initializer_list<const char *> config_lines)
    {
        for (const char *line : config_lines)
            config_add_line(line);
    }

    std::vector<std::string> log_lines()
    {
        std::lock_guard<std::mutex> hold(lines_lock);
        return lines;
    }

    bool logged(const std::string &line)
    {
        auto all = log_lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }

    // Index of the first line starting with `prefix`, or -1.
    int log_index(const std::string &prefix)
    {
        auto all = log_lines();
        for (size_t i = 0; i < all.size(); i++)
            if (all[i].compare(0, prefix.size(), prefix) == 0)
                return (int)i;
        return -1;
    }

private:
    int32_t saved_x = 0, saved_y = 0;
    uint32_t (*saved_clock)() = engine_clock_source;
    std::mutex lines_lock;
    std::vector<std::string> lines;
};
