// The panels of rotozoom to typer: what msg_build_panels builds (titles,
// kinds, cells, labels, ranges, maxima, instance copies), that every value
// pointer lies in the source's default block, and that a rebuild leaves
// alloc_mem_total as it was.
#include "rotozoom_typer_panels_fixture.h"

#include "gui/gui_button.h"
#include "gui/gui_canvas.h"
#include "gui/gui_choice.h"
#include "gui/gui_colour.h"
#include "gui/gui_fader.h"
#include "gui/gui_number.h"
#include "gui/gui_pad.h"
#include "gui/gui_textentry.h"

#include <map>
#include <string>

namespace {

// One expected item. label: a fader's, number's or button's label, a
// toggle's name (its off label is name + the off lamp), a button row's
// first label. lo/hi: a fader's or number's range, a pad's x range.
struct want_item {
    // Compared exactly with the built item. An item's place in its table matters too, because the
    // test pairs table entry i with panel item i.
    int32_t x, y, kind;
    // Null means the label is not compared. An empty string is compared and must match an empty
    // label, as for the unlabelled faders in ALFA_SWING.
    const char *label;
    // When both are 0 the range is not compared, so a row cannot demand a range of 0 to 0. Button
    // rows use this; painter's map number, 0 to 1, is compared because its upper end is not 0.
    int32_t lo, hi;
};

// Values of gui_item::kind, used in the tables and as the case labels of look. C, D, T, K and P
// have no case there, so nothing from their records is compared.
enum : int32_t { F = 0, N = 1, B = 3, T = 5, D = 6, C = 7, R = 9, P = 11, K = 12, COL = 13, TG = 16, PAD = 17,
                 CY = 19, E = 21, NF = 23, FL = 35 };

// Item 0 of every table. Fixed item indexes further down count it, so typer's pad is item 3:
// canvas, two text entries, pad.
#define CANVAS {0, 0, C, nullptr, 0, 0}
// One layer's nine items, with y as its top row. The toggle sits nine rows lower and its name is
// joined from literals: ROTO_LAYER(10, "2") gives "dir2" at row 19. Both "zms" entries are meant
// as separate items, told apart by x and by their minimum of 1 or 0.
#define ROTO_LAYER(y, n)                                                                                     \
    {1, y, PAD, nullptr, -1024, 1024}, {10, y, F, "anp", 0, 100000}, {10, y + 9, TG, "dir" n, 0, 1},         \
        {14, y, F, "rot", 0, 256}, {18, y, F, "ant", 0, 50000}, {22, y, F, "ans", 0, 256},                    \
        {26, y, F, "zms", 1, 256}, {30, y, F, "zmt", 0, 50000}, {34, y, F, "zms", 0, 256}
// Nine faders of one picture's row. ys bounds the y faders on both sides and fade is the maximum
// of "E", the two things that differ between the pictures: 8192 and 80000 for the first, 4096 and
// 20000 for the second.
#define ALFA_PATH(y, ys, fade)                                                                               \
    {27, y, F, "x", -4096, 4096}, {28, y, F, "y", -ys, ys}, {30, y, F, "X", -4096, 4096},                     \
        {31, y, F, "Y", -ys, ys}, {33, y, F, "I", 0, 120000}, {35, y, F, "S", 0, 20000},                      \
        {37, y, F, "E", 0, fade}, {38, y, F, "X", -4096, 4096}, {39, y, F, "Y", -ys, ys}
// Kept apart from ALFA_PATH because alfapic's first picture has a button row and two toggles
// between the two groups, and the tables must follow the build order.
#define ALFA_SWING(y)                                                                                        \
    {41, y, F, "x+", 0, 50000}, {42, y, F, "", 0, 512}, {44, y, F, "y+", 0, 50000}, {45, y, F, "", 0, 512}
// The toggles take their own row, ty, since they stand below the faders: rows 0 and 10 for the
// first picture, 11 and 21 for the second.
#define ALFA_TURN(y, ty, on)                                                                                 \
    {1, ty, TG, on, 0, 1}, {8, ty, TG, "rot", 0, 1}, {12, y, F, "ra", 0, 1024}, {15, y, F, "a+", 0, 50000},   \
        {18, y, F, "rt", 0, 50000}, {21, y, F, "an", 0, 1024}, {24, y, F, "sc", 0, 1024}

// Keyed by panel_source::name; a source without an entry makes at() throw, which fails the test.
// Some maxima depend on what the fixture loads: the upper 2 of mkschm's and lumatron's numbers and
// the upper 1 of painter's map number drop by one in the maxima test, once a list entry is taken
// away.
const std::map<std::string, std::vector<want_item>> want_tables = {
    {"rotozoom",
     {CANVAS, {38, 0, F, "al", 0, 255}, {41, 0, F, "aT", 0, 50000}, {44, 0, F, "aA", 0, 255}, ROTO_LAYER(0, "1"),
      ROTO_LAYER(10, "2")}},
    {"alfapic",
     {CANVAS, {35, 21, TG, "cb", 0, 1}, {41, 21, TG, "sm", 0, 1}, {1, 0, PAD, nullptr, 0, 1024},
      {10, 0, F, "a", 0, 255}, {1, 11, PAD, nullptr, 0, 1024}, {10, 11, F, "a", 0, 255}, ALFA_PATH(0, 8192, 80000),
      {27, 9, R, "#09#>r<", 0, 0}, {37, 9, TG, "lin", 0, 1}, {37, 20, TG, "lin", 0, 1}, ALFA_SWING(0),
      ALFA_PATH(11, 4096, 20000), ALFA_SWING(11), ALFA_TURN(0, 10, "on1"), ALFA_TURN(11, 21, "on2"),
      {15, 21, TG, "blend", 0, 1}, {26, 21, F, "xf", 0, 255}}},
    {"jpgplay", {CANVAS}},
    {"banner",
     {CANVAS, {1, 0, N, "-banner", -1, -1}, {1, 1, N, "-banner2", -1, -1}, {13, 0, F, "x ", -100, 1920},
      {16, 0, F, "y ", -100, 1080}, {13, 11, F, "x2", -100, 1920}, {16, 11, F, "y2", -100, 1080},
      {20, 0, F, "t1", 0, 30000}, {20, 11, F, "t2", 0, 30000}, {24, 0, F, "c1", 1000, 60000},
      {24, 11, F, "c2", 1000, 60000}}},
    {"picslicer",
     {CANVAS, {1, 0, F, "size", 1, 320}, {6, 0, F, "sizs", 1, 10000}, {11, 0, F, "siza", 1, 320},
      {16, 0, F, "sizm", 0, 4000}, {21, 0, F, "sin1", 1, 20000}, {26, 0, F, "mul1", 1, 4000},
      {31, 0, F, "sin2", 1, 20000}, {36, 0, F, "mul2", 1, 4000}, {41, 0, F, "shds", 1, 128},
      {1, 10, R, "<<", 0, 0}, {6, 10, TG, "sh", 0, 1}, {12, 10, TG, "H", 0, 1}, {16, 10, TG, "V", 0, 1},
      {34, 10, F, "sk", 0, 8}, {41, 10, F, "sa", 0, 8}, {23, 10, F, "pal", 0, 255}, {1, 12, F, "p x", -128, 128},
      {6, 12, F, "p y", -128, 128}, {11, 12, F, "l x", -1024, 1024}, {16, 12, F, "l y", -1024, 1024},
      {21, 12, F, "p2x", -128, 128}, {26, 12, F, "p2y", -128, 128}, {31, 12, F, "l2x", -1024, 1024},
      {36, 12, F, "l2y", -1024, 1024}, {41, 12, F, "alfa", 0, 255}, {1, 21, TG, "kb", 0, 1},
      {7, 21, TG, "3dplane", 0, 1}, {23, 21, F, "lvl", 0, 255}, {43, 21, B, "col", 0, 0}}},
    {"mkschm",
     {CANVAS, {1, 0, F, "spd", 1, 512}, {6, 0, F, "divs", 1, 4096}, {11, 0, F, "subs", 0, 128},
      {16, 0, F, "amp1", 1, 1024}, {21, 0, F, "amp2", 1, 1024}, {26, 0, F, "tim1", 1, 10000},
      {31, 0, F, "tim2", 1, 10000}, {36, 0, F, "tim3", 1, 10000}, {41, 0, F, "tim4", 1, 10000},
      {1, 10, TG, "keep bg", 0, 1}, {20, 10, R, "prev", 0, 0}, {30, 10, N, "", -4, 2}, {20, 12, R, "fx--", 0, 0}}},
    {"lumatron",
     {CANVAS, {1, 2, N, "-x", -32, 32}, {1, 3, N, "-y", -32, 32}, {1, 4, F, "1s", 0, 255}, {4, 4, F, "1e", 0, 255},
      {6, 2, N, "-x", -32, 32}, {6, 3, N, "-y", -32, 32}, {6, 4, F, "2s", 0, 255}, {10, 4, F, "2e", 0, 255},
      {1, 11, TG, "overlay", 0, 1}, {1, 10, TG, "keep bg", 0, 1}, {20, 10, R, "prev", 0, 0},
      {30, 10, N, "", -4, 2}, {20, 11, R, "prev", 0, 0}, {30, 11, N, "", -4, 2}, {43, 21, B, "col", 0, 0}}},
    {"painter",
     {CANVAS, {1, 0, COL, nullptr, 0, 0}, {1, 5, CY, nullptr, 0, 0}, {1, 7, F, "#02#size", 1, 256},
      {6, 7, F, "#02#alfa", 0, 255}, {20, 7, B, ">clear<", 0, 0}, {20, 9, TG, "#02#keep", 0, 1},
      {30, 7, P, nullptr, 0, 0}, {30, 11, N, "#02#~169~map", 0, 1}, {35, 7, R, ">get<", 0, 0},
      {35, 12, TG, "#0e#live", 0, 1}}},
    {"mapping",
     {CANVAS, {1, 1, NF, "#02#~169~active", 1, 1}, {12, 1, D, nullptr, 0, 0}, {23, 1, R, "#09#~133~add~134~", 0, 0},
      {1, 3, T, nullptr, 0, 0}, {1, 5, FL, "#02#~169~x", -1000, 1000}, {1, 6, FL, "#02#~169~y", -1000, 1000},
      {1, 7, FL, "#02#~169~z", -1000, 1000}, {3, 8, FL, "#02#~169~u", 0, 1}, {3, 9, FL, "#02#~169~v", 0, 1},
      {12, 5, FL, "#02#~169~x", -1000, 1000}, {12, 6, FL, "#02#~169~y", -1000, 1000},
      {12, 7, FL, "#02#~169~z", -1000, 1000}, {14, 8, FL, "#02#~169~u", 0, 1}, {14, 9, FL, "#02#~169~v", 0, 1},
      {23, 5, FL, "#02#~169~x", -1000, 1000}, {23, 6, FL, "#02#~169~y", -1000, 1000},
      {23, 7, FL, "#02#~169~z", -1000, 1000}, {25, 8, FL, "#02#~169~u", 0, 1}, {25, 9, FL, "#02#~169~v", 0, 1},
      {1, 11, N, "", -4, 2}}},
    {"capture", {CANVAS, {0, 0, K, nullptr, 0, 0}, {1, 0, P, nullptr, 0, 0}}},
    {"typer",
     {CANVAS, {1, 1, E, "", 0, 43}, {1, 2, E, "", 0, 43}, {1, 4, PAD, nullptr, 0, 319},
      {10, 4, NF, "~169~size", 8, 512}, {10, 5, TG, "center", 0, 1}}},
};

// The label, range and value pointers of one item's record (the panel's
// instance copy when it has one).
struct seen_item {
    // For a toggle this is the off label with its lamp removed. It stays empty for kinds whose
    // label look does not read.
    std::string label;
    // Left at 0 for kinds without a range in look, which matches the 0, 0 those rows carry in the
    // tables.
    int32_t lo = 0, hi = 0;
    // Pointers to the edited values, not the values themselves, so the test can check where they
    // lead. Empty for NF and E, whose cases collect no pointer.
    std::vector<const void *> values;
};
// The record is cast by item->kind, so the kind has to be right before this is called; the table
// test asserts it first. The result is a flat copy, apart from the pointers in values.
seen_item look(const gui_item *item)
{
    // The instance copy wins because it is what a two-sided source's panel works with; the shared
    // record is read when there is no copy.
    const void *r = item->instance_copy ? item->instance_copy : item->record;
    seen_item s;
    switch (item->kind) {
    case F: {
        auto *f = static_cast<const gui_rec_fader *>(r);
        s = {f->label, f->minimum, f->maximum, {f->value}};
        break;
    }
    case N: {
        auto *n = static_cast<const gui_rec_number *>(r);
        s = {n->label, n->minimum, n->maximum, {n->value}};
        break;
    }
    case NF: {
        auto *n = static_cast<const gui_rec_number_fn *>(r);
        s = {n->label, n->minimum, n->maximum, {}};
        break;
    }
    // The float limits are cut to integers for the comparison, so -1000.0 reads as -1000. A
    // fractional limit would lose its fraction here: 0.5 would read as 0.
    case FL: {
        auto *n = static_cast<const gui_rec_float *>(r);
        s = {n->label, (int32_t)n->minimum, (int32_t)n->maximum, {n->value}};
        break;
    }
    // The built off label carries a lamp sequence after the name, while the tables hold the bare
    // name. The first matching ending is cut off, and a label with neither ending is kept whole.
    case TG: {
        auto *t = static_cast<const gui_rec_toggle *>(r);
        std::string off = t->off_label;
        // "center" has no lamp colour; every other toggle has.
        for (const char *lamp : {"~166~#05#~160~~161~", "~166~~160~~161~"})
            if (off.size() > strlen(lamp) && off.ends_with(lamp)) {
                // For example "dir1~166~~160~~161~" becomes "dir1". The size check before it is
                // strict, so a label made of nothing but the lamp is not cut down to an empty
                // name.
                off.resize(off.size() - strlen(lamp));
                break;
            }
        // The 0 and 1 are fixed here, not read from the record, so a toggle's range in the tables
        // proves nothing about the build.
        s = {off, 0, 1, {t->value}};
        break;
    }
    case B: s.label = static_cast<const gui_rec_button *>(r)->label; break;
    case R: s.label = static_cast<const gui_rec_buttonrow *>(r)->entries[0].label; break;
    // The y limits have no place in seen_item; for typer's pad y_max is checked from the record in
    // the maxima test.
    case PAD: {
        auto *p = static_cast<const gui_rec_xypad *>(r);
        s = {"", p->x_min, p->x_max, {p->x, p->y}};
        break;
    }
    // The lower limit is a fixed 0 and the upper one is the longest text allowed, so typer's rows
    // say 0 to 43.
    case E: {
        auto *e = static_cast<const gui_rec_textentry *>(r);
        s = {e->label, 0, e->maximum_length, {}};
        break;
    }
    // A colour item edits three separate values, and all three pointers must pass the block check.
    case COL: {
        auto *c = static_cast<const gui_rec_colour *>(r);
        s.values = {c->red, c->green, c->blue};
        break;
    }
    case CY: s.values = {static_cast<const gui_rec_cycle *>(r)->value}; break;
    default: break;
    }
    return s;
}

// Builds the sources one after another and compares the panel header, then item by item the cell,
// kind, label, range and value pointers. The traces name the source, side and item index of a
// failure.
TEST_F(rotozoom_typer_panels_test, build_tables_of_every_source)
{
    for (const panel_source &src : panel_sources) {
        SCOPED_TRACE(src.name);
        source_ctx ctx = build(src);
        EXPECT_EQ(ctx.panel_a, &src.panels[0]);
        // A source with one side must leave panel_b null, so a caller can tell that there is no
        // second panel.
        EXPECT_EQ(ctx.panel_b, src.two_sided ? &src.panels[1] : nullptr);
        // Asserted, not just expected, because the bounds for the pointer check are computed from
        // it.
        ASSERT_NE(ctx.default_block, nullptr);
        const auto *lo = static_cast<const uint8_t *>(ctx.default_block), *hi = lo + ctx.default_size;
        const std::vector<want_item> &want = want_tables.at(src.name);
        for (int p = 0; p < (src.two_sided ? 2 : 1); p++) {
            SCOPED_TRACE(p);
            const gui_panel &panel = src.panels[p];
            EXPECT_EQ(panel.name, src.title);
            EXPECT_EQ(panel.instance_copies, src.two_sided ? 1 : 0);
            // The OR is 0 only when all five fields are 0, so the build must leave place, size and
            // visibility unset.
            EXPECT_EQ(panel.x | panel.y | panel.width | panel.height | panel.visible, 0);
            std::vector<gui_item *> list = items(panel);
            // Must stop the test on a mismatch, since want[i] would run past the table if the
            // panel had more items.
            ASSERT_EQ(list.size(), want.size());
            for (size_t i = 0; i < list.size(); i++) {
                SCOPED_TRACE(i);
                const want_item &w = want[i];
                EXPECT_EQ(list[i]->x, w.x);
                EXPECT_EQ(list[i]->y, w.y);
                // An assertion because look casts the record by this kind; going on with a wrong
                // one would read the record as another type.
                ASSERT_EQ(list[i]->kind, w.kind);
                EXPECT_EQ(list[i]->instance_copy != nullptr, src.two_sided);
                const seen_item s = look(list[i]);
                if (w.label) {
                    EXPECT_EQ(s.label, w.label);
                }
                if (w.lo || w.hi) {
                    EXPECT_EQ(s.lo, w.lo);
                    EXPECT_EQ(s.hi, w.hi);
                }
                // The panels edit the default block, never a channel's.
                for (const void *v : s.values) {
                    // The block is the half-open range lo to hi, so a pointer to its first byte
                    // passes and one just past its last byte fails.
                    const auto *b = static_cast<const uint8_t *>(v);
                    EXPECT_TRUE(b >= lo && b < hi) << "value outside the default block";
                }
            }
        }
    }
}

// Covers limits that are computed at build time from the frame size and the loaded lists, and the
// paint callbacks of two pads. The lists are shortened between two builds to show that a second
// build computes its maxima anew.
TEST_F(rotozoom_typer_panels_test, build_time_maxima_follow_lists_and_frame)
{
    // Typer's pad: the frame's last pixel and its middle as reset point.
    build(source("typer"));
    // Read from the record directly because look keeps just the x range of a pad.
    auto *pad = static_cast<gui_rec_xypad *>(items(typer_panels[0])[3]->record);
    EXPECT_EQ(pad->width, 64);
    EXPECT_EQ(pad->height, 48);
    // The last row of a frame 240 high, as the table's 319 is the last column of one 320 wide. The
    // reset point below is half of each size: 320 / 2 = 160 and 240 / 2 = 120.
    EXPECT_EQ(pad->y_max, 239);
    EXPECT_EQ(pad->x_reset, 160);
    EXPECT_EQ(pad->y_reset, 120);
    EXPECT_EQ(pad->paint, nullptr);
    // Fewer pictures and maps on a rebuild lower the maxima: the earlier
    // build's copies, put back by its release, do not keep the old ones.
    build(source("mkschm"));
    // This first round of builds matters: without it there would be no earlier copies whose old
    // maxima could come back.
    build(source("painter"));
    build(source("lumatron"));
    mkschm_pictures.pictures.pop_back();
    lumatron_pictures.pictures.pop_back();
    // With one map the highest index is 0, which is what painter's item 8 must then allow.
    mixer_fader_map_count = 1;
    build(source("mkschm"));
    build(source("painter"));
    build(source("lumatron"));
    // Both sides are checked because each panel holds its own instance copies. Lumatron has two
    // picture numbers, items 12 and 14, and both must follow the shorter list.
    for (int p = 0; p < 2; p++) {
        SCOPED_TRACE(p);
        EXPECT_EQ(look(items(mkschm_panels[p])[12]).hi, 1);
        EXPECT_EQ(look(items(painter_panels[p])[8]).hi, 0);
        EXPECT_EQ(look(items(lumatron_panels[p])[12]).hi, 1);
        EXPECT_EQ(look(items(lumatron_panels[p])[14]).hi, 1);
    }
    // The rotozoom and alfapic pads paint the cross.
    build(source("rotozoom"));
    // Item 4 is the first layer's pad, after the canvas and the three alpha faders.
    EXPECT_EQ(static_cast<gui_rec_xypad *>(items(rotozoom_panels[0])[4]->record)->paint, source_panel_pad_cross);
}

// A rebuild has to release what the previous build allocated before or while it allocates again; a
// block left behind would raise alloc_mem_total with each round.
TEST_F(rotozoom_typer_panels_test, a_rebuild_keeps_the_memory_count)
{
    for (const panel_source &src : panel_sources)
        build(src);
    // Taken after one build of every source, so that first-time allocations are already in the
    // count.
    const int64_t before = alloc_mem_total;
    for (int round = 0; round < 2; round++)
        for (const panel_source &src : panel_sources)
            build(src);
    EXPECT_EQ(alloc_mem_total, before);
}

}  // namespace
