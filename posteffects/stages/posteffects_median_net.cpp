// MEDIAN's sorting networks. A network is built once per window length at
// compile time, so its comparators unroll into straight min/max code on
// registers (a network read from a table at run time spills every wire to
// memory between comparators). The AVX2 and AVX-512 clones run the same
// comparators over 32 and 64 bytes; every clone gives the SSE2 bytes.
//
// Threads: any; the kernels keep nothing between calls.
#include "posteffects/stages/posteffects_median_net.h"

#include "gfxlib/gfx_isa.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Batcher's odd-even merge sort of 16 wires, the wires past the window
// held at 255 (comparators with them drop out or become renamings), then
// only the comparators that lead to wire L kept. (32 wires for windows up
// to 31 measured slower than the sliding histogram.)
constexpr int32_t wires = 16;
static_assert(2 * posteffects_median_net_max_level + 1 <= wires);

struct median_network {
    int32_t count = 0, out = 0, inputs = 0;
    uint8_t a[wires * wires] = {}, b[wires * wires] = {};
};

constexpr median_network median_network_for(int32_t L)
{
    const int32_t m = 2 * L + 1;
    int32_t reg[wires] = {};
    bool data[wires] = {};
    for (int32_t w = 0; w < wires; w++)
        reg[w] = w, data[w] = w < m;
    median_network all, kept;
    for (int32_t p = 1; p < wires; p <<= 1)
        for (int32_t k = p; k >= 1; k >>= 1)
            for (int32_t j = k % p; j + k < wires; j += 2 * k)
                for (int32_t i = 0; i < std::min(k, wires - j - k); i++) {
                    const int32_t x = i + j, y = i + j + k;
                    if ((x / (2 * p)) != (y / (2 * p)))
                        continue;
                    if (data[x] && data[y])
                        all.a[all.count] = (uint8_t)reg[x], all.b[all.count++] = (uint8_t)reg[y];
                    else if (!data[x] && data[y])
                        std::swap(reg[x], reg[y]), std::swap(data[x], data[y]);
                }
    bool needed[wires] = {};
    needed[reg[L]] = true;
    int32_t keep[wires * wires] = {}, n = 0;
    for (int32_t c = all.count - 1; c >= 0; c--)
        if (needed[all.a[c]] || needed[all.b[c]]) {
            needed[all.a[c]] = needed[all.b[c]] = true;
            keep[n++] = c;
        }
    while (n > 0) {
        const int32_t c = keep[--n];
        kept.a[kept.count] = all.a[c], kept.b[kept.count++] = all.b[c];
    }
    kept.out = reg[L];
    kept.inputs = m;
    return kept;
}

template <int32_t L> constexpr median_network network_of = median_network_for(L);

// One clone per instruction set: V the register, the comparators unrolled
// through a fold over the network's indices.
#define MEDIAN_NET_CLONE(NAME, TARGET, V, LOADU, STOREU, MINU, MAXU)                                        \
    TARGET inline void NAME##_exchange(V &x, V &y)                                                           \
    {                                                                                                        \
        const V low = MINU(x, y);                                                                            \
        y = MAXU(x, y);                                                                                      \
        x = low;                                                                                             \
    }                                                                                                        \
    template <int32_t L, size_t... C> TARGET inline void NAME##_compare(V *r, std::index_sequence<C...>)    \
    {                                                                                                        \
        constexpr const median_network &net = network_of<L>;                                                 \
        (NAME##_exchange(r[net.a[C]], r[net.b[C]]), ...);                                                    \
    }                                                                                                        \
    template <int32_t L> TARGET int32_t NAME(const uint8_t *const *lines, uint8_t *out, int32_t n)           \
    {                                                                                                        \
        constexpr const median_network &net = network_of<L>;                                                 \
        constexpr int32_t width = (int32_t)sizeof(V);                                                        \
        int32_t i = 0;                                                                                       \
        for (; i + width <= n; i += width) {                                                                 \
            V r[wires];                                                                                      \
            for (int32_t k = 0; k < net.inputs; k++)                                                         \
                r[k] = LOADU((const V *)(lines[k] + i));                                                     \
            NAME##_compare<L>(r, std::make_index_sequence<(size_t)net.count>{});                             \
            STOREU((V *)(out + i), r[net.out]);                                                              \
        }                                                                                                    \
        return i;                                                                                            \
    }

MEDIAN_NET_CLONE(median_sse2, , __m128i, _mm_loadu_si128, _mm_storeu_si128, _mm_min_epu8, _mm_max_epu8)
#if defined(__x86_64__)
MEDIAN_NET_CLONE(median_avx2, __attribute__((target("avx2"))), __m256i, _mm256_loadu_si256, _mm256_storeu_si256,
                 _mm256_min_epu8, _mm256_max_epu8)
MEDIAN_NET_CLONE(median_avx512, GFX_AVX512, __m512i, _mm512_loadu_si512, _mm512_storeu_si512, _mm512_min_epu8,
                 _mm512_max_epu8)
#endif
#undef MEDIAN_NET_CLONE

template <int32_t L> void median_lines(const uint8_t *const *lines, uint8_t *out, int32_t n)
{
    int32_t i = 0;
#if defined(__x86_64__)
    const int32_t isa = gfx_isa();
    if (isa >= gfx_isa_avx512)
        i = median_avx512<L>(lines, out, n);
    else if (isa >= gfx_isa_avx2)
        i = median_avx2<L>(lines, out, n);
#endif
    const uint8_t *rest[wires];
    for (int32_t k = 0; k < 2 * L + 1; k++)
        rest[k] = lines[k] + i;
    i += median_sse2<L>(rest, out + i, n - i);
    for (; i < n; i++) {
        uint8_t v[wires];
        for (int32_t k = 0; k < 2 * L + 1; k++)
            v[k] = lines[k][i];
        std::nth_element(v, v + L, v + 2 * L + 1);
        out[i] = v[L];
    }
}

template <size_t... I>
constexpr auto median_table(std::index_sequence<I...>)
{
    return std::array<void (*)(const uint8_t *const *, uint8_t *, int32_t), sizeof...(I)>{median_lines<(int32_t)I + 1>...};
}

} // namespace

void posteffects_median_net(int32_t L, const uint8_t *const *lines, uint8_t *out, int32_t n)
{
    static constexpr auto table = median_table(std::make_index_sequence<posteffects_median_net_max_level>{});
    if (L >= 1 && L <= posteffects_median_net_max_level && n > 0)
        table[(size_t)L - 1](lines, out, n);
}
