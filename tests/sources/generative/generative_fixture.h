// One channel of a generative source on a small frame of its own (64 x 48
// unless a test resizes it): the picture sources' channel fixture with the
// engine's blend table, and the clock at 0 for the test.
#pragma once

#include "../picture/channel_fixture.h"

#include "core/engine_clock.h"

#include <vector>

class generative_fixture : public channel_fixture {
public:
    using channel_fixture::height;
    using channel_fixture::width;

    generative_fixture() { width = 64, height = 48; }
    void SetUp() override
    {
        channel_fixture::SetUp();
        saved_time = engine_time;
        engine_time = 0;
        pixels.assign((size_t)width * (height + 1), 0);
        frame = pixels.data();
    }
    void TearDown() override
    {
        engine_time = saved_time;
        channel_fixture::TearDown();
    }
    // The frame size and the test's frame (the pool keeps its size).
    void resize(int w, int h)
    {
        width = w, height = h;
        size.set(w, h);
        pixels.assign((size_t)w * (h + 1), 0);
        frame = pixels.data();
    }
    template <class T> T &params() { return *reinterpret_cast<T *>(block.data()); }
    std::vector<uint32_t> shown() const { return {pixels.begin(), pixels.begin() + (ptrdiff_t)width * height}; }

    int32_t saved_time = 0;
    std::vector<uint32_t> pixels;
};
