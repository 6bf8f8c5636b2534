// The row loop of the whole-frame kernels: rows in parallel over the
// OpenMP team (static schedule), each handed over with its pixel index
// range. The bounds are locals, so the compiler need not reload the frame
// size after every store and can vectorise the inner loops.
#pragma once

#include "core/core_state.h"
#include "core/rows.h"
#include "gfxlib/gfx_isa.h"

#include <cstddef>
#include <cstdint>

// f(y, begin, end) for every row y: pixels begin..end-1 of the frame.
template <class F> inline void posteffects_for_rows(F f)
{
    const int32_t h = y_res;
    const size_t w = (size_t)x_res;
    rows_for_dynamic(0, h, 8, [&](int64_t y) { f((int32_t)y, (size_t)y * w, (size_t)(y + 1) * w); });
}

// As posteffects_for_rows, each row's work built for the widest vectors
// gfx_isa() allows (see gfx_isa_run): a plain loop over the row's pixels
// then vectorises at that width.
template <class F> inline void posteffects_for_rows_wide(F f)
{
    posteffects_for_rows([&f](int32_t y, size_t begin, size_t end) { gfx_isa_run(f, y, begin, end); });
}
