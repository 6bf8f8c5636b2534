// A frame of a chosen size for the drawing tests: the engine's frame size
// follows it while it lives.
#pragma once

#include "support/frame_size.h"

#include <cstdint>
#include <vector>

class test_frame {
public:
    test_frame(int32_t width, int32_t height, uint32_t fill = 0)
        : size(width, height), pixels((size_t)width * (size_t)height, fill)
    {
    }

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
    frame_size_guard size;

public:
    std::vector<uint32_t> pixels;
};
