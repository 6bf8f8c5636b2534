// Sets the engine's frame size for a test and restores it afterwards.
#pragma once

#include "core/core_state.h"

class frame_size_guard {
public:
    frame_size_guard(int32_t width, int32_t height) : saved_x_(x_res), saved_y_(y_res) { set(width, height); }
    ~frame_size_guard()
    {
        x_res = saved_x_;
        y_res = saved_y_;
    }
    frame_size_guard(const frame_size_guard &) = delete;
    frame_size_guard &operator=(const frame_size_guard &) = delete;

    void set(int32_t width, int32_t height)
    {
        x_res = width;
        y_res = height;
    }

private:
    int32_t saved_x_, saved_y_;
};
