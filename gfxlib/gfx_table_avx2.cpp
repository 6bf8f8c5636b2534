// The AVX2 table lookups' way, measured once.
#include "gfxlib/gfx_table_avx2.h"

#include "gfxlib/gfx_measure.h"

std::atomic<int> gfx_avx2_table_way{gfx_avx2_table_unmeasured};

#if defined(__x86_64__)
namespace {

// The colour bytes of n pixels (n a multiple of 8) through t, the fourth
// byte kept, each way: what GAMMA does at AVX2.
GFX_AVX2 void table_pixels_shuffled(uint32_t *px, int n, const uint8_t *t)
{
    gfx_avx2_table table;
    gfx_avx2_table_load(&table, t);
    const __m256i fourth = _mm256_set1_epi32((int)0xFF000000u);
    for (int i = 0; i < n; i += 8) {
        auto *at = reinterpret_cast<__m256i *>(px + i);
        const __m256i p = _mm256_loadu_si256(at);
        _mm256_storeu_si256(at, _mm256_blendv_epi8(gfx_avx2_lookup_bytes(table, p), p, fourth));
    }
}

GFX_AVX2 void table_pixels_gathered(uint32_t *px, int n, const uint8_t *t)
{
    gfx_avx2_colour_tables wide;
    gfx_avx2_colour_tables_widen(&wide, t, t, t);
    const __m256i fourth = _mm256_set1_epi32((int)0xFF000000u);
    for (int i = 0; i < n; i += 8) {
        auto *at = reinterpret_cast<__m256i *>(px + i);
        const __m256i p = _mm256_loadu_si256(at);
        _mm256_storeu_si256(at, _mm256_or_si256(gfx_avx2_gather_colours(wide, p), _mm256_and_si256(p, fourth)));
    }
}

// The faster way over a row of 1,024 pixels.
int table_way_measured()
{
    alignas(32) uint32_t row[1024];
    uint8_t t[256];
    for (int i = 0; i < 256; i++)
        t[i] = (uint8_t)(255 - i);
    uint32_t seed = 777;
    for (uint32_t &p : row)
        p = seed = seed * 1103515245u + 12345u;
    return gfx_second_faster([&] { table_pixels_shuffled(row, 1024, t); }, [&] { table_pixels_gathered(row, 1024, t); })
               ? gfx_avx2_table_gathers
               : gfx_avx2_table_shuffles;
}

} // namespace
#endif

int gfx_avx2_table_way_now()
{
    int way = gfx_avx2_table_way.load(std::memory_order_relaxed);
    if (way != gfx_avx2_table_unmeasured)
        return way;
#if defined(__x86_64__)
    // Threads that come here together each measure; any answer will do.
    way = table_way_measured();
#else
    way = gfx_avx2_table_shuffles;
#endif
    gfx_avx2_table_way.store(way, std::memory_order_relaxed);
    return way;
}
