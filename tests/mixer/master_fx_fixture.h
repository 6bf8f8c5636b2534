// The master effects on their own: the tiny mixer of mixer_fixture with the
// blend table built by its rule, frames filled pixel by pixel and read back
// as vectors, and every pool slot the effects exchange put back afterwards.
#pragma once

#include "fader_mode_fixture.h"
#include "mixer_fixture.h"

#include "mixer/effects/mixer_effects.h"

#include <functional>

// A pixel with the same byte in blue, green and red.
inline uint32_t grey(uint32_t v)
{
    return v * 0x010101u;
}

// T[k][v] of the blend table.
inline uint32_t blend_row(int k, uint32_t v)
{
    return fader_test_coltab()[(size_t)k * 256 + v];
}

class master_fx_fixture : public mixer_fixture {
protected:
    void SetUp() override
    {
        mixer_fixture::SetUp();
        saved_coltab = frame_pool[pool_coltab];
        frame_pool[pool_coltab] = const_cast<uint8_t *>(fader_test_coltab().data());
        // The blur's "no blur last turn" state belongs to the engine: a
        // turn at strength 0 clears it.
        mixer_blur_step(0, "motion");
    }

    void TearDown() override
    {
        frame_pool[pool_coltab] = saved_coltab;
        mixer_fixture::TearDown();
    }

    static size_t pixels() { return (size_t)x_res * (size_t)y_res; }

    // Every pixel of `frame` from f(index).
    static void fill(void *frame, const std::function<uint32_t(size_t)> &f)
    {
        auto *p = static_cast<uint32_t *>(frame);
        for (size_t i = 0; i < pixels(); i++)
            p[i] = f(i);
    }

    static std::vector<uint32_t> read(const void *frame)
    {
        const auto *p = static_cast<const uint32_t *>(frame);
        return std::vector<uint32_t>(p, p + pixels());
    }

    void *saved_coltab = nullptr;
};
