// Geneviz's reaction-diffusion field: the fixed point, the torus, the
// clamp, the shade map, and the step against a plain loop over the cells.
#include "geneviz_fixture.h"

#include "bench/geneviz_reference.h"

#include "core/crand.h"
#include "gfxlib/gfx_isa.h"

#include <cmath>

namespace {

// 120 x 67 = 8040 cells, stored row after row: cell (x, y) is at y x 120 + x.
constexpr int cells = geneviz_grid_w * geneviz_grid_h;

}  // namespace

TEST_F(geneviz_test, without_a_stamp_the_field_rests)
{
    // U 1 and V 0 is the fixed point, so the compare below is exact: a rounding error of one bit
    // in a tick would fail it.
    for (int i = 0; i < 3; i++)
        send(msg_tick);
    for (int i = 0; i < cells; i++) {
        ASSERT_EQ(geneviz_grid.u[i], 1.0) << i;
        ASSERT_EQ(geneviz_grid.v[i], 0.0) << i;
    }
    geneviz_shade_rebuild(geneviz_grid, geneviz_shade_map);
    EXPECT_EQ(std::count(geneviz_shade_map, geneviz_shade_map + cells, 243), cells);
}

TEST_F(geneviz_test, a_stamp_at_the_corner_reaches_the_far_corner)
{
    geneviz_grid.v[0] = 1.0;
    send(msg_tick);
    // One tick reaches the eight cells around a stamp, diagonals included, and wraps at the edges:
    // from (0, 0) to (119, 66). Cell (2, 2) is two steps away and must stay 0.
    EXPECT_GT(geneviz_grid.v[66 * geneviz_grid_w + 119], 0.0);
    EXPECT_GT(geneviz_grid.v[66 * geneviz_grid_w + 0], 0.0);
    EXPECT_GT(geneviz_grid.v[0 * geneviz_grid_w + 119], 0.0);
    EXPECT_EQ(geneviz_grid.v[2 * geneviz_grid_w + 2], 0.0);
}

TEST_F(geneviz_test, values_clamp_at_one)
{
    struct row {
        double u, v, u_next, v_next;
    };
    // U 1, V 1: V grows past 1; U -1, V -1: V falls below -1.
    for (const row &c : {row{1.0, 1.0, 0.1, 1.0}, row{-1.0, -1.0, -0.001, -1.0}}) {
        // With all cells equal there is nothing to diffuse, so any one cell shows the reaction
        // alone: U 1 loses 0.9 x 1 x 1 x 1 and lands on 0.1.
        std::fill_n(geneviz_grid.u, cells, c.u);
        std::fill_n(geneviz_grid.v, cells, c.v);
        geneviz_tick(geneviz_grid, 0.9);
        // U is a computed value and gets a tolerance; V sits on the clamp and must be exactly 1 or
        // -1.
        EXPECT_NEAR(geneviz_grid.u[77], c.u_next, 1e-9);
        EXPECT_EQ(geneviz_grid.v[77], c.v_next);
    }
}

TEST_F(geneviz_test, a_thousand_steps_match_the_plain_loop_bit_for_bit)
{
    csrand(5);
    // Centres run from -40 to 159 and from -16 to 83, so some fall outside the field and have to
    // wrap.
    for (int i = 0; i < 40; i++)
        geneviz_plus_stamp(geneviz_grid, crand() % 200 - 40, crand() % 100 - 16, crand() % 2 ? 1.0 : -1.0, 0.77);
    const std::vector<double> start_u(geneviz_grid.u, geneviz_grid.u + cells),
        start_v(geneviz_grid.v, geneviz_grid.v + cells);
    // Every row kernel the processor has: the portable one and the AVX2 one.
    for (int32_t cap : {gfx_isa_portable, gfx_isa_avx2}) {
        SCOPED_TRACE(cap);
        gfx_isa_cap = cap;
        std::copy(start_u.begin(), start_u.end(), geneviz_grid.u);
        std::copy(start_v.begin(), start_v.end(), geneviz_grid.v);
        geneviz_rd_grid ref = geneviz_grid;
        // The copied struct still points at the arrays under test. It gets four of its own, or
        // both steps would write the same cells.
        std::vector<double> arrays[4] = {start_u, start_v, start_u, start_v};
        ref.u = arrays[0].data(), ref.v = arrays[1].data(), ref.u_next = arrays[2].data(), ref.v_next = arrays[3].data();
        for (int i = 0; i < 1000; i++) {
            geneviz_tick(geneviz_grid, 0.9);
            geneviz_reference_step(ref, 0.9);
        }
        // Bytes are compared, so even 0.0 against -0.0 counts as a difference.
        EXPECT_EQ(memcmp(geneviz_grid.u, ref.u, cells * sizeof(double)), 0);
        EXPECT_EQ(memcmp(geneviz_grid.v, ref.v, cells * sizeof(double)), 0);
        // The field did move.
        EXPECT_NE(std::count(ref.v, ref.v + cells, 0.0), cells);
    }
    // The cap is global: it is raised again so that later tests are not held to AVX2.
    gfx_isa_cap = gfx_isa_avx512;
}

TEST_F(geneviz_test, the_shade_map_follows_the_field)
{
    geneviz_grid.u[10] = 0.0, geneviz_grid.v[10] = 0.0;       // sin 0: 127
    geneviz_grid.u[11] = 0.0, geneviz_grid.v[11] = -0.15707963;  // sin -pi/2: 0
    geneviz_shade_rebuild(geneviz_grid, geneviz_shade_map);
    EXPECT_EQ(geneviz_shade_map[10], 127);
    EXPECT_EQ(geneviz_shade_map[11], 0);
    EXPECT_EQ(geneviz_shade_map[12], 243);
}
