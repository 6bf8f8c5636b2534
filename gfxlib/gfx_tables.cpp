/*
 * Builds and releases the lookup data that drawing code reads: bilinear weights, colour scale
 * rows, sampling grids, factorials, row offsets and dot sprites. gfxlib_init drops what an earlier
 * call left, loads the scale rows and stops there if their memory cannot be had; otherwise it goes
 * on to the other tables. The scale rows and grids are also published through frame_pool, which
 * holds the same pointers and not copies, so gfxlib_free clears both. Dot sprites depend on the
 * colour picture being loaded before them. The row offsets have their own entry point, which
 * gfxlib_init does not call.
 */
#include "gfxlib/gfx_tables.h"

#include "core/core_state.h"
#include "core/log.h"
#include "core/pack.h"
#include "gfxlib/gfx_load.h"
#include "core/frame_pool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// Threads: see gfx_tables.h; everything here is written on the engine
// thread at start-up only.
uint8_t *coltab;
picture gfx_dotcol;
picture gfx_dot_sprites[gfx_dot_colours][gfx_dot_sizes];
int32_t *gfx_grid_frame_down;
int32_t *gfx_grid_frame_up;
int32_t *gfx_grid_zero;
int32_t *gfx_grid_36x27;
double gfx_factorials[33];
std::vector<int32_t> gfx_row_offsets;

namespace {

// Each weight is cut down to a whole number, so the four never sum above 255 and a sum of weighted
// bytes fits 16 bits. For fy = 8, fx = 4 they are 95, 31, 95 and 31, sum 252. At fy = fx = 0 the
// first is 255 and the rest 0, so a sample of 255 comes out as 255 * 255 >> 8 = 254.
constexpr gfx_weight_table bilinear_build()
{
    gfx_weight_table t{};
    for (int fy = 0; fy < 16; fy++)
        for (int fx = 0; fx < 16; fx++) {
            t[fy][fx][0] = (uint8_t)(255 * (16 - fy) * (16 - fx) / 256);
            t[fy][fx][1] = (uint8_t)(255 * (16 - fy) * fx / 256);
            t[fy][fx][2] = (uint8_t)(255 * fy * (16 - fx) / 256);
            t[fy][fx][3] = (uint8_t)(255 * fy * fx / 256);
        }
    return t;
}

// Entry n is n!, from 0! to 32!; from 23! on a double holds only the nearest value.
constexpr double factorial_values[33] = {
    1.0,
    1.0,
    2.0,
    6.0,
    24.0,
    120.0,
    720.0,
    5040.0,
    40320.0,
    362880.0,
    3628800.0,
    39916800.0,
    479001600.0,
    6227020800.0,
    87178291200.0,
    1307674368000.0,
    20922789888000.0,
    355687428096000.0,
    6402373705728000.0,
    121645100408832000.0,
    2432902008176640000.0,
    51090942171709440000.0,
    1124000727777607680000.0,
    25852016738884976640000.0,
    620448401733239439360000.0,
    15511210043330985984000000.0,
    403291461126605635584000000.0,
    10888869450418352160768000000.0,
    304888344611713860501504000000.0,
    8841761993739701954543616000000.0,
    265252859812191058636308480000000.0,
    8222838654177922817725562880000000.0,
    263130836933693530167218012160000000.0
};

// A 3,888-byte grid, counted; null (failure logged) when it cannot be had.
int32_t *grid_alloc()
{
    return static_cast<int32_t *>(mem_alloc(gfx_grid_entries * sizeof(int32_t)));
}

void grid_free(int32_t *&grid)
{
    mem_free(grid, gfx_grid_entries * sizeof(int32_t));
    grid = nullptr;
}

// Spreads 36 x 27 points over the screen so that the first and last fall exactly on the edges: i =
// 35 gives column x_res - 1 and j = 26 gives row y_res - 1. Entries are pixel offsets for the
// x_res and y_res of this moment, so a change of either makes them stale.
void grids_build()
{
    gfx_grid_frame_down = grid_alloc();
    gfx_grid_frame_up = grid_alloc();
    gfx_grid_zero = grid_alloc();
    for (int j = 0; j < 27; j++)
        for (int i = 0; i < 36; i++) {
            int32_t col = i * (x_res - 1) / 35;
            int32_t row = j * (y_res - 1) / 26;
            // Each grid is allocated on its own, so one may be null while the others are filled.
            if (gfx_grid_frame_down)
                gfx_grid_frame_down[j * 36 + i] = row * x_res + col;
            if (gfx_grid_frame_up)
                gfx_grid_frame_up[j * 36 + i] = ((y_res - 1) - row) * x_res + col;
        }
    gfx_grid_36x27 = grid_alloc();
    // The same spread over a picture 80 wide and 60 high, whatever the screen size: the last entry
    // is 59 * 80 + 79 = 4799.
    if (gfx_grid_36x27)
        for (int j = 0; j < 27; j++)
            for (int i = 0; i < 36; i++)
                gfx_grid_36x27[j * 36 + i] = (j * 59 / 26) * 80 + i * 79 / 35;
    frame_pool[pool_preview_grid] = gfx_grid_36x27;
    frame_pool[pool_grid_down] = gfx_grid_frame_down;
    frame_pool[pool_grid_up] = gfx_grid_frame_up;
    frame_pool[pool_grid_zero] = gfx_grid_zero;
}

// Reads the scale rows. A missing or short file is reported and the rows it
// leaves out follow the file's own rule, so no blend ever reads undefined
// bytes.
bool coltab_load()
{
    char *file = nullptr;
    int32_t length = pack_read_file(coltab_file_name, &file);
    coltab = static_cast<uint8_t *>(mem_alloc(coltab_bytes));
    if (!coltab) {
        pack_buffer_free(file);
        return false;
    }
    // A negative length counts as an empty file, and bytes beyond the expected size are ignored.
    int32_t have = std::clamp<int32_t>(length, 0, coltab_file_bytes);
    if (have > 0)
        memcpy(coltab, file, (size_t)have);
    pack_buffer_free(file);
    if (have < coltab_file_bytes) {
        engine_log("> gfxlib < %s holds %d of %d bytes: missing rows computed",
                   coltab_file_name, have, coltab_file_bytes);
        for (int i = have; i < coltab_file_bytes; i++)
            coltab[i] = gfx_coltab_value(i >> 8, i & 255);
    }
    // Rows 256 to 383 mirror rows 127 to 0: row 256 copies row 127 and row 383 copies row 0. This
    // has to follow the filling of missing rows, or the mirror would copy undefined bytes.
    for (int i = 0; i < 128; i++)
        memcpy(coltab + (256 + i) * 256, coltab + (127 - i) * 256, 256);
    frame_pool[pool_coltab] = coltab;
    return true;
}

// Colour n of the dots as 0x00RRGGBB; white stands in for colours the file
// does not hold.
uint32_t dot_colour(int n)
{
    const picture &d = gfx_dotcol;
    if (!d.pixels || n >= (int64_t)d.width * d.height)
        return 0xFFFFFF;
    // 32-bit pixels hold blue first, while palette entries hold red first, hence the opposite byte
    // orders in the two branches.
    if (d.kind == gfx_kind_32bit) {
        const uint8_t *p = d.pixels + n * 4;
        return (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
    }
    uint8_t v = d.pixels[n];
    if (d.palette_rgb) {
        const uint8_t *c = d.palette_rgb + v * 3;
        return (uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | c[2];
    }
    return v * 0x010101u;
}

// The alpha of every pixel of the sprite of one size, the same for every
// colour: its side is 3 x size + 8.
std::vector<uint8_t> dot_sprite_alpha(int size)
{
    const int d = 3 * size + 8;
    std::vector<uint8_t> alpha((size_t)d * d);
    // Alpha is 128 inside radius q and falls in a line over l steps to 0 at radius h. Up to size
    // 8, q is not above 0, so there is no solid core: size 0 has d = 8, h = 4, l = 10, q = -6, and
    // its centre gets 128 - 76 = 52.
    const int A = 128, h = d >> 1, l = (d >> 2) + 8, q = h - l;
    const int c = d - 1 - h;    // even sides put the centre half a pixel up and left
    for (int y = 0; y < d; y++)
        for (int x = 0; x < d; x++) {
            int dx = x - c, dy = y - c;
            // The parity term dithers the rim.
            int r = (int)sqrtf((float)(dx * dx + dy * dy)) + ((x + y) & 1);
            int a = 0;
            if (r < q)
                a = A;
            else if (r <= h)
                a = std::max(0, A - A * (r - q) / l);
            alpha[(size_t)(y * d + x)] = (uint8_t)a;
        }
    return alpha;
}

// The alpha must come from dot_sprite_alpha for the same size, since its length sets how many
// pixels are written. The colour's top byte must be 0 because the alpha is merged in by an or. If
// allocation gives no pixels, the sprite stays without them.
void dot_sprite_build(picture *s, int size, const std::vector<uint8_t> &alpha, uint32_t colour)
{
    const int d = 3 * size + 8;
    gfx_picture_alloc32(s, d, d);
    if (!s->pixels)
        return;
    uint32_t *px = reinterpret_cast<uint32_t *>(s->pixels);
    for (size_t i = 0; i < alpha.size(); i++)
        px[i] = (uint32_t)alpha[i] << 24 | colour;
}

}  // namespace

// Constant-initialised, so they hold their weights before any constructor
// or loader could scale a picture.
constinit gfx_weight_table gfx_bilinear = bilinear_build();
constinit gfx_weight_table gfx_bilinear2 = bilinear_build();

// Scales v by k / 127, rounded to nearest and capped at 255: k = 127 returns v itself, and k = 64,
// v = 200 gives 12863 / 127 = 101.
uint8_t gfx_coltab_value(int k, int v)
{
    return (uint8_t)std::min(255, (v * k + 63) / 127);
}

// The rows are computed on the first call and kept for the program's life, independent of coltab
// and its file. C++ guards the initialisation of the local static, so simultaneous first calls are
// fine.
const uint8_t *gfx_coltab_rule_rows()
{
    static const std::array<uint8_t, 128 * 256> rule = [] {
        std::array<uint8_t, 128 * 256> t{};
        for (int k = 0; k < 128; k++)
            for (int v = 0; v < 256; v++)
                t[(size_t)k * 256 + v] = gfx_coltab_value(k, v);
        return t;
    }();
    return rule.data();
}

void gfx_init_bilinear()
{
    gfx_bilinear = bilinear_build();
}

void gfx_init_bilinear2()
{
    gfx_bilinear2 = bilinear_build();
}

void gfx_init_factorials()
{
    std::copy(std::begin(factorial_values), std::end(factorial_values), gfx_factorials);
}

void gfx_init_dot_sprites()
{
    // The rims once a size (a square root a pixel), the colours over them.
    std::vector<uint8_t> alpha[gfx_dot_sizes];
    for (int j = 0; j < gfx_dot_sizes; j++)
        alpha[j] = dot_sprite_alpha(j);
    for (int n = 0; n < gfx_dot_colours; n++) {
        uint32_t colour = dot_colour(n);
        for (int j = 0; j < gfx_dot_sizes; j++)
            dot_sprite_build(&gfx_dot_sprites[n][j], j, alpha[j], colour);
    }
}

// Holds at least 2048 rows even on a lower screen. Offsets use the current x_res, so this must run
// again when it changes, and a pointer into the old vector may then dangle.
void gfx_init_row_offsets()
{
    gfx_row_offsets.assign((size_t)std::max(2048, y_res), 0);
    for (size_t y = 0; y < gfx_row_offsets.size(); y++)
        gfx_row_offsets[y] = (int32_t)y * x_res;
}

gfxlib_call_table gfxlib_calls;

void gfxlib_init(bool gui_visible)
{
    engine_log("> gfxlib < init");
    gfxlib_free();
    if (!coltab_load())
        return;
    if (gui_visible)
        grids_build();
    gfx_init_bilinear();
    gfx_init_factorials();
    if (gfx_picture_load_unscaled(dotcol_file_name, &gfx_dotcol) != 0 ||
        (int64_t)gfx_dotcol.width * gfx_dotcol.height < gfx_dot_colours)
        engine_log("> gfxlib < %s holds fewer than %d colours: white dots stand in",
                   dotcol_file_name, gfx_dot_colours);
    // Needs gfx_dotcol as loaded above; after a failed load every colour it lacks becomes white.
    gfx_init_dot_sprites();
    gfx_init_bilinear2();
    if (gfxlib_calls.fft_init)
        gfxlib_calls.fft_init();
}

void gfxlib_free()
{
    mem_free(coltab, coltab_bytes);
    coltab = nullptr;
    grid_free(gfx_grid_frame_down);
    grid_free(gfx_grid_frame_up);
    grid_free(gfx_grid_zero);
    grid_free(gfx_grid_36x27);
    // frame_pool holds its own copies of these pointers, which would otherwise still point at
    // freed memory.
    for (int slot : {pool_coltab, pool_preview_grid, pool_grid_down, pool_grid_up, pool_grid_zero})
        frame_pool[slot] = nullptr;
    gfx_picture_release(&gfx_dotcol);
    for (auto &row : gfx_dot_sprites)
        for (picture &s : row)
            gfx_picture_release(&s);
}
