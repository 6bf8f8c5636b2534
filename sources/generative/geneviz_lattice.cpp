// Geneviz's lattice: links grown by the pen and cut by the eraser, the
// collapse of empty rows and columns, the painted box, the closed
// rectangles and their pairs, the runners and the full blocks.
//
// Links are always symmetric: whatever sets or clears a link does the same
// to the opposite link of the neighbour. Every routine draws from the
// calling thread's random generator after seeding it itself, so a frame at
// a given clock repeats its choices.
//
// Threads: renders only, under geneviz_render_lock.
#include "sources/generative/geneviz.h"

#include "core/crand.h"
#include "core/engine_clock.h"

#include <algorithm>
#include <cstring>

geneviz_node *geneviz_lattice[geneviz_lattice_size];
geneviz_rect geneviz_rects[geneviz_rect_max];
geneviz_runner geneviz_runners[geneviz_runner_max];
geneviz_block4 geneviz_blocks[geneviz_block_max];

namespace {

constexpr int L = geneviz_lattice_size;
constexpr int32_t dir_dx[4] = {0, 1, 0, -1};
constexpr int32_t dir_dy[4] = {-1, 0, 1, 0};

geneviz_state_record &S = geneviz_state;

uint8_t *link_of(geneviz_node &n, int d)
{
    uint8_t *links[4] = {&n.link_up, &n.link_right, &n.link_down, &n.link_left};
    return links[d & 3];
}

void recompute(geneviz_node &n)
{
    n.link_mask = (uint8_t)((n.link_up ? 1 : 0) | (n.link_right ? 2 : 0) | (n.link_down ? 4 : 0) |
                            (n.link_left ? 8 : 0));
    n.on = n.link_mask ? 1 : 0;
}

bool in_window(int32_t x, int32_t y)
{
    return x >= S.left && x <= S.right && y >= S.top && y <= S.bottom;
}

// The cursor walk shared by the pen and the eraser: the direction of the
// first of up to 128 candidates that lies in the window, or none.
int cursor_walk(int32_t cx, int32_t cy)
{
    int pattern[8] = {0, 1, 2, 3, 0, 1, 2, 3};
    int position = 0;
    for (int i = 0; i < 128; i++) {
        int d = pattern[position];
        if (S.chaos > 0 && crand() % 64 < S.chaos) {
            d = crand() % 4;
            pattern[position] = d;
        }
        position = (position + 1) % 8;
        if (in_window(cx + dir_dx[d], cy + dir_dy[d]))
            return d;
    }
    return geneviz_no_dir;
}

// Sets (pen) or clears (eraser) the link from the cursor to its neighbour
// in the walk's direction and moves the cursor there.
int cursor_step(int32_t &cx, int32_t &cy, uint32_t seed, uint8_t link)
{
    csrand(seed);
    const int d = cursor_walk(cx, cy);
    if (d == geneviz_no_dir)
        return d;
    const int32_t bx = cx + dir_dx[d], by = cy + dir_dy[d];
    geneviz_node *a = geneviz_node_at(cx, cy), *b = geneviz_node_at(bx, by);
    if (!a || !b)
        return geneviz_no_dir;
    const uint8_t a_was = a->link_mask, b_was = b->link_mask;
    *link_of(*a, d) = link;
    *link_of(*b, d + 2) = link;
    recompute(*a);
    recompute(*b);
    if (link) {
        if (b->link_mask != b_was && b->link_mask == 15)
            b->completed = 1;
        if (a->link_mask != a_was && a->link_mask == 15)
            a->completed = 1;
    }
    cx = bx;
    cy = by;
    return d;
}

bool row_empty(int32_t y)
{
    for (int x = 0; x < L; x++)
        if (geneviz_lattice[y][x].link_mask)
            return false;
    return true;
}

bool column_empty(int32_t x)
{
    for (int y = 0; y < L; y++)
        if (geneviz_lattice[y][x].link_mask)
            return false;
    return true;
}

bool all_full(int32_t x, int32_t y)
{
    for (int k = 0; k < 4; k++) {
        const geneviz_node *n = geneviz_node_at(x + (k & 1), y + (k >> 1));
        if (!n || n->link_mask != 15)
            return false;
    }
    return true;
}

// Link d of N(x, y); false off the lattice.
bool linked(int32_t x, int32_t y, int d)
{
    const geneviz_node *n = geneviz_node_at(x, y);
    return n && geneviz_has_link(*n, d);
}

enum { U = 0, R = 1, D = 2, Lf = 3 };

struct link_test {
    int8_t dx, dy, d;
};
struct shape_rule {
    int32_t w, h;
    int set_count;
    link_test set[8];
    int clear_count;
    link_test clear[4];
};

// The four shapes in the order they are tried; each link is (node offset,
// direction). Type 2 also needs the bottom-left corner's left link, which
// lies outside the rectangle.
const shape_rule shape_rules[4] = {
    {1, 1, 4, {{0, 0, R}, {1, 0, D}, {1, 1, Lf}, {0, 1, U}}, 0, {}},
    {2, 1, 6, {{0, 0, R}, {1, 0, R}, {2, 0, D}, {2, 1, Lf}, {1, 1, Lf}, {0, 1, U}}, 1, {{1, 0, D}}},
    {1, 2, 7, {{0, 0, R}, {1, 0, D}, {1, 1, D}, {1, 2, Lf}, {0, 2, Lf}, {0, 2, U}, {0, 1, U}}, 1, {{1, 1, Lf}}},
    {2, 2, 8, {{0, 0, R}, {1, 0, R}, {2, 0, D}, {2, 1, D}, {2, 2, Lf}, {1, 2, Lf}, {0, 2, U}, {0, 1, U}},
     4, {{1, 0, D}, {2, 1, Lf}, {1, 2, U}, {0, 1, R}}},
};

bool shape_matches(const shape_rule &rule, int32_t x, int32_t y)
{
    if ((rule.w == 2 && x >= 126) || (rule.h == 2 && y >= 126))
        return false;
    for (int i = 0; i < rule.set_count; i++)
        if (!linked(x + rule.set[i].dx, y + rule.set[i].dy, rule.set[i].d))
            return false;
    for (int i = 0; i < rule.clear_count; i++)
        if (linked(x + rule.clear[i].dx, y + rule.clear[i].dy, rule.clear[i].d))
            return false;
    return true;
}

// Drops entry i of a list of `count` entries; later ones move down.
template <class T> void list_remove(T *list, int32_t &count, int32_t i)
{
    std::copy(list + i + 1, list + count, list + i);
    count--;
}

// The new direction of a runner that just arrived at (x, y): 22 draws that
// avoid the way back, one that may take it, then the four in turn.
int runner_direction(int32_t x, int32_t y, int old)
{
    for (int i = 0; i < 22; i++) {
        const int d = crand() % 4;
        if (linked(x, y, d) && d != (old + 2) % 4)
            return d;
    }
    if (const int d = crand() % 4; linked(x, y, d))
        return d;
    const int start = (crand() % 4 + 1) % 4;
    for (int k = 0; k < 4; k++)
        if (linked(x, y, (start + k) % 4))
            return (start + k) % 4;
    return geneviz_no_dir;
}

}  // namespace

bool geneviz_has_link(const geneviz_node &n, int d)
{
    return *link_of(const_cast<geneviz_node &>(n), d) != 0;
}

geneviz_node *geneviz_node_at(int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= L || y >= L || !geneviz_lattice[y])
        return nullptr;
    return &geneviz_lattice[y][x];
}

void geneviz_node_clear(int32_t x, int32_t y)
{
    geneviz_node *n = geneviz_node_at(x, y);
    if (!n)
        return;
    *n = {};
    for (int d = 0; d < 4; d++)
        if (geneviz_node *m = geneviz_node_at(x + dir_dx[d], y + dir_dy[d])) {
            *link_of(*m, d + 2) = 0;
            recompute(*m);
        }
}

int geneviz_pen_step()
{
    return cursor_step(S.pen_x, S.pen_y, (uint32_t)engine_time, 1);
}

int geneviz_eraser_step()
{
    return cursor_step(S.eraser_x, S.eraser_y, 2u * (uint32_t)engine_time + 777u, 0);
}

void geneviz_remove_row_if_empty(int32_t y)
{
    if (y < 0 || y >= L || !row_empty(y))
        return;
    for (int32_t r = y; r < L - 1; r++)
        memcpy(geneviz_lattice[r], geneviz_lattice[r + 1], sizeof(geneviz_node) * L);
    memset(geneviz_lattice[L - 1], 0, sizeof(geneviz_node) * L);
}

void geneviz_remove_column_if_empty(int32_t x)
{
    if (x < 0 || x >= L || !column_empty(x))
        return;
    for (int32_t r = 0; r < L; r++) {
        memmove(geneviz_lattice[r] + x, geneviz_lattice[r] + x + 1, sizeof(geneviz_node) * (L - 1 - x));
        geneviz_lattice[r][L - 1] = {};
    }
}

void geneviz_upkeep()
{
    for (int32_t y = std::max(S.paint_y, 0); y < std::min(S.paint_y + S.paint_h - 1, L); y++)
        if (row_empty(y)) {
            geneviz_remove_row_if_empty(y);
            break;
        }
    for (int32_t x = std::max(S.paint_x, 0); x < std::min(S.paint_x + S.paint_w - 1, L); x++)
        if (column_empty(x)) {
            geneviz_remove_column_if_empty(x);
            break;
        }
    int32_t y0 = L, y1 = -1, x0 = L, x1 = -1;
    for (int32_t y = 0; y < L; y++)
        for (int32_t x = 0; x < L; x++)
            if (geneviz_lattice[y][x].on) {
                y0 = std::min(y0, y), y1 = std::max(y1, y);
                x0 = std::min(x0, x), x1 = std::max(x1, x);
            }
    S.paint_y = y0, S.paint_h = y1 < 0 ? 0 : y1 - y0 + 1;
    S.paint_x = x0, S.paint_w = x1 < 0 ? 0 : x1 - x0 + 1;
    if (S.paint_w > 0 && S.paint_h > 0) {
        S.eraser_x = std::clamp(S.eraser_x, S.paint_x, S.paint_x + S.paint_w - 1);
        S.eraser_y = std::clamp(S.eraser_y, S.paint_y, S.paint_y + S.paint_h - 1);
    }
}

void geneviz_cell_rule(int32_t x, int32_t y)
{
    if (S.rect_count >= geneviz_rect_max)
        return;
    for (int type = 0; type < 4; type++)
        if (shape_matches(shape_rules[type], x, y)) {
            geneviz_rects[S.rect_count++] = {x, y, shape_rules[type].w, shape_rules[type].h, type, 0, 0, 0};
            return;
        }
}

void geneviz_rect_pass()
{
    S.rect_count = 0;
    for (int32_t y = 0; y < L - 1; y++)
        for (int32_t x = 0; x < L - 1; x++)
            if (geneviz_lattice[y][x].on)
                geneviz_cell_rule(x, y);
}

void geneviz_pairing()
{
    for (int32_t i = 0; i < S.rect_count; i++)
        geneviz_rects[i].pair = 0;
    for (int32_t i = 0; i < S.rect_count; i++) {
        geneviz_rect &a = geneviz_rects[i];
        for (int32_t j = i + 1; j < S.rect_count && a.pair == 0; j++) {
            geneviz_rect &b = geneviz_rects[j];
            if (b.pair != 0 || a.type != b.type)
                continue;
            const bool across = a.x + a.w == b.x && a.y == b.y;
            const bool down = a.y + a.h == b.y && a.x == b.x;
            if (!across && !down)
                continue;
            a.pair = 1;
            a.pair_w = across ? 2 * a.w : a.w;
            a.pair_h = down ? 2 * a.h : a.h;
            b.pair = -1;
        }
    }
}

void geneviz_runners_step()
{
    const int32_t clock = engine_time;
    csrand((uint32_t)clock * (uint32_t)S.time_ctl + 347u);
    // A node waits with its completed mark while the list is full: the
    // list has room for 256 and no more.
    for (int32_t y = S.paint_y; y < S.paint_y + S.paint_h; y++)
        for (int32_t x = S.paint_x; x < S.paint_x + S.paint_w; x++) {
            geneviz_node *n = geneviz_node_at(x, y);
            if (!n || !n->completed || S.runner_count >= geneviz_runner_max)
                continue;
            geneviz_runners[S.runner_count++] = {clock, x, y, crand() % 4, 2000};
            n->completed = 0;
        }
    for (int32_t i = 0; i < S.runner_count; i++) {
        const geneviz_runner &r = geneviz_runners[i];
        if (!linked(r.x, r.y, r.dir))
            list_remove(geneviz_runners, S.runner_count, i);
    }
    for (int32_t i = 0; i < S.runner_count; i++) {
        geneviz_runner &r = geneviz_runners[i];
        if (clock - r.time_ctl <= r.period)
            continue;
        r.time_ctl += r.period;
        const int32_t nx = r.x + dir_dx[r.dir & 3], ny = r.y + dir_dy[r.dir & 3];
        const int d = runner_direction(nx, ny, r.dir);
        if (d == geneviz_no_dir)
            continue;
        r.x = nx, r.y = ny, r.dir = d;
    }
}

void geneviz_block_pass()
{
    for (int32_t i = 0; i < S.block_count; i++) {
        const geneviz_block4 &b = geneviz_blocks[i];
        if (!b.dying && !all_full(b.x, b.y))
            list_remove(geneviz_blocks, S.block_count, i);
    }
    for (int32_t y = S.paint_y; y < S.paint_y + S.paint_h; y++)
        for (int32_t x = S.paint_x; x < S.paint_x + S.paint_w; x++) {
            if (S.block_count >= geneviz_block_max || !all_full(x, y))
                continue;
            bool known = false;
            for (int32_t i = 0; i < S.block_count && !known; i++)
                known = geneviz_blocks[i].x == x && geneviz_blocks[i].y == y;
            if (!known)
                geneviz_blocks[S.block_count++] = {x, y, 2, 2, engine_time, 0, 0};
        }
}
