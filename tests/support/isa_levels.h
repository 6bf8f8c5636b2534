// Runs a kernel test once per instruction set the processor has: the
// portable loop first, then each wider clone, so every clone is held to
// the same bytes. The cap is put back afterwards.
#pragma once

#include "gfxlib/gfx_isa.h"
#include "gfxlib/gfx_table_avx2.h"

#include <vector>

class isa_cap_guard {
public:
    isa_cap_guard() : saved_(gfx_isa_cap.load()) {}
    ~isa_cap_guard() { gfx_isa_cap = saved_; }
    isa_cap_guard(const isa_cap_guard &) = delete;
    isa_cap_guard &operator=(const isa_cap_guard &) = delete;

    // Every level up to what the processor runs.
    static std::vector<int32_t> levels()
    {
        gfx_isa_cap = gfx_isa_avx512;
        std::vector<int32_t> all;
        for (int32_t l = gfx_isa_portable; l <= gfx_isa(); l++)
            all.push_back(l);
        return all;
    }
    void cap(int32_t level) { gfx_isa_cap = level; }

private:
    int32_t saved_;
};

// Runs `check(way)` with the AVX2 table lookups done each way (shuffles,
// then gathers), whichever this processor measures faster; the way is put
// back afterwards.
template <class F> void with_each_table_way(F check)
{
    const int saved = gfx_avx2_table_way.load();
    for (int way : {gfx_avx2_table_shuffles, gfx_avx2_table_gathers}) {
        gfx_avx2_table_way = way;
        check(way);
    }
    gfx_avx2_table_way = saved;
}
