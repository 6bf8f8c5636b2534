// A frame of a chosen size for the drawing tests: sets the engine's frame
// size while it lives and restores the old one after.
#pragma once

#include "core/core_state.h"

#include <cstdint>
#include <vector>

class test_frame {
public:
    test_frame(int32_t width, int32_t height, uint32_t fill = 0)
        : old_x(x_res), old_y(y_res), pixels((size_t)width * (size_t)height, fill)
    {
        x_res = width;
        y_res = height;
    }
    ~test_frame()
    {
        x_res = old_x;
        y_res = old_y;
    }
    test_frame(const test_frame &) = delete;
    test_frame &operator=(const test_frame &) = delete;

    uint32_t *data() { return pixels.data(); }
    uint32_t at(int32_t x, int32_t y) const { return pixels[(size_t)y * (size_t)x_res + (size_t)x]; }
    // Pixels that differ from `fill`.
    size_t changed(uint32_t fill = 0) const
    {
        size_t n = 0;
        for (uint32_t p : pixels)
            n += p != fill;
        return n;
    }

private:
    int32_t old_x, old_y;

public:
    std::vector<uint32_t> pixels;
};
