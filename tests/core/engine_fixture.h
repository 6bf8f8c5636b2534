// A small engine for the engine tests: a tiny frame, a configuration of the
// test's own lines, the log captured, and everything put back after.
#pragma once

#include "core/config.h"
#include "core/core_state.h"
#include "core/engine/engine_loop.h"
#include "core/engine_settings.h"
#include "core/engine_clock.h"
#include "core/log.h"
#include "core/engine/source_registry.h"
#include "mixer/mixer.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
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
        engine_state_restart();
        engine_turn_limit = 0;
        capture = std::make_unique<log_capture>();
    }

    void TearDown() override
    {
        capture.reset();
        config_clear();
        source_registry = source_registry_builtin();
        for (int ch = 0; ch < mixer_channel_rows; ch++) {
            mixer_channels[ch].source = -1;
            mixer_channels[ch].active = 0;
            mixer_channels[ch].direct_out = 0;
        }
        engine_settings = engine_settings_record{};
        engine_clock_source = saved_clock;
        engine_state_restart();
        engine_turn_limit = 0;
        x_res = saved_x;
        y_res = saved_y;
    }

    void configure(std::initializer_list<const char *> config_lines)
    {
        for (const char *line : config_lines)
            config_add_line(line);
    }

    // Read once the engine thread has ended.
    bool logged(const std::string &line) { return capture->contains(line); }

    // Index of the first line starting with `prefix`, or -1.
    int log_index(const std::string &prefix)
    {
        const std::vector<std::string> &all = capture->lines();
        for (size_t i = 0; i < all.size(); i++)
            if (all[i].compare(0, prefix.size(), prefix) == 0)
                return (int)i;
        return -1;
    }

private:
    int32_t saved_x = 0, saved_y = 0;
    uint32_t (*saved_clock)() = engine_clock_source;
    std::unique_ptr<log_capture> capture;
};
