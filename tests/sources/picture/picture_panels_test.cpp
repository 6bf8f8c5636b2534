// The panels of black, picblur, shifter, noise, render, source, genetron,
// picwave, picmaze, picblock, picliner and picplasma: what msg_build_panels
// builds (titles, kinds, cells, labels, ranges, sizes, build-time maxima),
// the memory a rebuild and msg_free leave, golden pictures at the
// defaults, and mouse records on the built panels.
#include "sources/picture/picture_panels.h"

#include "picture_source_fixture.h"

#include "core/log.h"
#include "gui/gui_button.h"
#include "gui/gui_canvas.h"
#include "gui/gui_colour.h"
#include "gui/gui_fader.h"
#include "gui/gui_pad.h"
#include "gui/pages/source_panels.h"
#include "gui/pages/tools.h"
#include "sources/picture/black.h"
#include "sources/picture/genetron.h"
#include "sources/picture/noise.h"
#include "sources/picture/picblock.h"
#include "sources/picture/picblur.h"
#include "sources/picture/picliner.h"
#include "sources/picture/picmaze.h"
#include "sources/picture/picplasma.h"
#include "sources/picture/picwave.h"
#include "sources/picture/shifter.h"
#include "support/panel_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Tells expect_item which limits to compare. check_range takes lo and hi from the row and
// check_pad takes all four. check_pictures and check_frame work the limits out while the test
// runs, from the picture count and y_res, which a constant table can't hold.
enum range_check { check_none, check_range, check_pad, check_pictures, check_frame };

// One expected item: kind, cell, label (null: not checked), range
// (min, max; pads also y min, y max), how the range is checked, and the
// size (fader cells, pad pixels; 0: not checked).
struct expected_item {
    // The kind selects the record type that expect_item reads, and -1 ends a table. Positions are
    // in cells of 8 GUI pixels, which is why the mouse tests multiply them by 8.
    int32_t kind, x, y;
    const char *label;
    int32_t lo, hi, lo2, hi2;
    range_check check;
    int32_t w, h;
};

// Rows stand in the order of the panel's item chain, because the tests step through both together.
// A row added out of order would make every later row compare against the wrong item. The closing
// -1 row is needed, since the loops have no other end.
const expected_item black_rows[] = {
    {7, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {0, 1, 0, "  r", 0, 255, 0, 0, check_range, 5, 8},
    {0, 7, 0, "  g", 0, 255, 0, 0, check_range, 5, 8},
    {0, 13, 0, "  b", 0, 255, 0, 0, check_range, 5, 8},
    {-1, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
};
// Labels of kind 1 are compared whole, with their markup, while a kind 16 row holds just the bare
// name and toggle_off and toggle_on add the rest. Null labels stand where the record has no label
// that is checked.
const expected_item picblur_rows[] = {
    {7, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {12, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {11, 1, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {9, 12, 1, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {1, 15, 3, "~169~~167~~167~~170~blur", 0, 127, 0, 0, check_range, 0, 0},
    {16, 15, 5, "fire", 0, 0, 0, 0, check_none, 0, 0},
    {16, 15, 6, "flash", 0, 0, 0, 0, check_none, 0, 0},
    {16, 15, 8, "red", 0, 0, 0, 0, check_none, 0, 0},
    {16, 15, 9, "green", 0, 0, 0, 0, check_none, 0, 0},
    {16, 15, 10, "blue", 0, 0, 0, 0, check_none, 0, 0},
    {1, 15, 12, "~169~~167~~167~~170~rand size", 0, 999, 0, 0, check_range, 0, 0},
    {1, 15, 13, "~169~~167~~167~~170~rand chop", 0, 999, 0, 0, check_range, 0, 0},
    {1, 15, 14, "~169~~167~~167~~170~rot size", 0, 999, 0, 0, check_range, 0, 0},
    {1, 15, 15, "~169~~167~~167~~170~rot speed", 0, 999, 0, 0, check_range, 0, 0},
    {1, 15, 17, "~169~~167~~167~~170~shift", -99, 99, 0, 0, check_range, 0, 0},
    {1, 15, 18, "~169~~167~~167~~170~color cut", 0, 7, 0, 0, check_range, 0, 0},
    {1, 15, 19, "~169~~167~~167~~170~cut type", 0, 2, 0, 0, check_range, 0, 0},
    {16, 15, 20, "cut rand", 0, 0, 0, 0, check_none, 0, 0},
    {5, 1, 21, "#0b#name~181~", 0, 0, 0, 0, check_none, 0, 0},
    {11, 6, 21, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {0, 30, 1, "SCL", 0, 255, 0, 0, check_range, 3, 4},
    {0, 34, 1, "scT", 2, 10000, 0, 0, check_range, 3, 4},
    {0, 38, 1, "scM", 0, 255, 0, 0, check_range, 3, 4},
    {0, 42, 1, "gif", 0, 255, 0, 0, check_range, 3, 4},
    {16, 34, 7, "sc anim", 0, 0, 0, 0, check_none, 0, 0},
    {16, 34, 9, "sc zoom", 0, 0, 0, 0, check_none, 0, 0},
    {0, 1, 10, "rot", 0, 512, 0, 0, check_range, 3, 4},
    {-1, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
};
// Other tests pick items of this table by index: 6 is the kind 11 picture and 7 is the "shift x"
// number. A row put in before them means changing those indices too. The pad covers -64 to 64 with
// 65 pixels, so one pixel is worth two units.
const expected_item shifter_rows[] = {
    {7, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {12, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {17, 5, 0, nullptr, -64, 64, -64, 64, check_pad, 65, 65},
    {9, 13, 5, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {0, 14, 0, "", 0, 64, 0, 0, check_range, 3, 4},
    {0, 1, 0, "", 0, 127, 0, 0, check_range, 3, 4},
    {11, 1, 9, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {1, 20, 0, "~169~~167~~167~~170~shift x", -64, 64, 0, 0, check_range, 0, 0},
    {1, 20, 1, "~169~~167~~167~~170~shift y", -64, 64, 0, 0, check_range, 0, 0},
    {1, 20, 3, "~169~~167~~167~~170~fade", 0, 238, 0, 0, check_range, 0, 0},
    {1, 20, 4, "~169~~167~~167~~170~smooth", 0, 64, 0, 0, check_range, 0, 0},
    {1, 20, 6, "~169~~167~~167~~170~clear", 0, 32, 0, 0, check_range, 0, 0},
    {1, 20, 7, "~169~~167~~167~~170~satur", 0, 32, 0, 0, check_range, 0, 0},
    {16, 21, 9, "fire", 0, 0, 0, 0, check_none, 0, 0},
    {16, 20, 10, "twirl", 0, 0, 0, 0, check_none, 0, 0},
    {16, 20, 11, "shift", 0, 0, 0, 0, check_none, 0, 0},
    {-1, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
};
// In the two check_frame rows lo is only a marker: 1 means the range starts at 1, and 0 means it
// starts at -4 * y_res. Their hi is not read at all.
const expected_item noise_rows[] = {
    {7, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {0, 1, 0, "add ", 1, 0, 0, 0, check_frame, 4, 8},
    {0, 6, 0, "addw", 0, 0, 0, 0, check_frame, 4, 8},
    {0, 11, 0, "hadd", -1024, 1024, 0, 0, check_range, 4, 8},
    {0, 16, 0, "hfrq", 1, 10000, 0, 0, check_range, 4, 8},
    {0, 21, 0, "hamp", 0, 1024, 0, 0, check_range, 4, 8},
    {0, 26, 0, "hrnd", 0, 16384, 0, 0, check_range, 4, 8},
    {0, 31, 0, "lrnd", 0, 16384, 0, 0, check_range, 4, 8},
    {0, 36, 0, "ladd", 0, 255, 0, 0, check_range, 4, 8},
    {0, 31, 10, "blur", 0, 127, 0, 0, check_range, 4, 8},
    {0, 36, 10, "brnd", 0, 127, 0, 0, check_range, 4, 8},
    {16, 1, 10, "static", 0, 0, 0, 0, check_none, 0, 0},
    {16, 2, 11, "solid", 0, 0, 0, 0, check_none, 0, 0},
    {16, 20, 17, "burn", 0, 0, 0, 0, check_none, 0, 0},
    {1, 20, 10, "-PIC", -4, 0, 0, 0, check_pictures, 0, 0},
    {9, 6, 9, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {-1, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
};
// The kind 19 row expects 0 to 1, meaning a cycle with a count of 2, since expect_item takes count
// - 1 as the upper limit.
const expected_item render_rows[] = {
    {7, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {12, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {11, 1, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {19, 12, 1, nullptr, 0, 1, 0, 0, check_range, 0, 0},
    {1, 12, 2, "~169~~167~~167~~170~len", 0, 7, 0, 0, check_range, 0, 0},
    {-1, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
};
// The opening three rows match those of render_rows. The choice is of kind 24 here, with a count
// of 4, so its limits agree with the 0 to 3 of the "pos" number below it.
const expected_item srcslot_rows[] = {
    {7, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {12, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {11, 1, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {24, 12, 1, nullptr, 0, 3, 0, 0, check_range, 0, 0},
    {1, 12, 2, "~169~~167~~167~~170~pos", 0, 3, 0, 0, check_range, 0, 0},
    {-1, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
};
// Pads carry a second range for y that may differ from x: the one at (15, 12) runs from -256 to
// 256 across and from 1 to 512 down the table's second pair. The two kind 1 rows with
// check_pictures have an empty label, which is compared, unlike a null one.
const expected_item genetron_rows[] = {
    {7, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {1, 1, 0, "-type", 0, 2, 0, 0, check_range, 0, 0},
    {1, 1, 2, "-len x", 1, 64, 0, 0, check_range, 0, 0},
    {1, 1, 3, "-len y", 1, 32, 0, 0, check_range, 0, 0},
    {17, 1, 5, nullptr, -32, 32, -32, 32, check_pad, 33, 33},
    {0, 11, 1, "sx", 1, 512, 0, 0, check_range, 2, 8},
    {0, 14, 1, "sy", 1, 512, 0, 0, check_range, 2, 8},
    {0, 18, 1, "rl", 1, 256, 0, 0, check_range, 2, 8},
    {0, 21, 1, "rw", 1, 64, 0, 0, check_range, 2, 8},
    {17, 25, 1, nullptr, -512, 512, -512, 512, check_pad, 65, 65},
    {17, 35, 1, nullptr, -512, 512, -512, 512, check_pad, 65, 65},
    {17, 35, 10, nullptr, -512, 512, -512, 512, check_pad, 65, 65},
    {17, 10, 12, nullptr, -256, 256, -256, 256, check_pad, 33, 33},
    {17, 15, 12, nullptr, -256, 256, 1, 512, check_pad, 33, 33},
    {17, 10, 17, nullptr, 250, 40000, 250, 40000, check_pad, 33, 33},
    {17, 15, 17, nullptr, 250, 40000, 0, 256, check_pad, 33, 33},
    {0, 1, 13, "al", 0, 255, 0, 0, check_range, 2, 8},
    {0, 4, 13, "sc", 0, 1024, 0, 0, check_range, 2, 8},
    {16, 1, 11, "clear", 0, 0, 0, 0, check_none, 0, 0},
    {16, 1, 10, "keep bg", 0, 0, 0, 0, check_none, 0, 0},
    {9, 20, 12, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {1, 30, 12, "", -4, 0, 0, 0, check_pictures, 0, 0},
    {9, 20, 13, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {1, 30, 13, "", -4, 0, 0, 0, check_pictures, 0, 0},
    {13, 30, 15, nullptr, 0, 255, 0, 0, check_range, 0, 0},
    {-1, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
};
// The "col" button at (43, 21) is clicked by pixel in a mouse test, so moving it here means moving
// that click as well.
const expected_item picwave_rows[] = {
    {7, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {0, 1, 0, " v1", 1, 5000, 0, 0, check_range, 4, 8},
    {0, 6, 0, " v2", 1, 50, 0, 0, check_range, 4, 8},
    {0, 11, 0, " v3", 0, 255, 0, 0, check_range, 4, 8},
    {0, 16, 0, " v4", 1, 20000, 0, 0, check_range, 4, 8},
    {0, 21, 0, " v5", 64, 2048, 0, 0, check_range, 4, 8},
    {0, 26, 0, " v6", 1, 20000, 0, 0, check_range, 4, 8},
    {0, 31, 0, " v7", 1, 20000, 0, 0, check_range, 4, 8},
    {0, 36, 0, " v8", 1, 20000, 0, 0, check_range, 4, 8},
    {0, 41, 0, " v9", 0, 400, 0, 0, check_range, 4, 8},
    {0, 6, 12, "cros", 0, 255, 0, 0, check_range, 4, 8},
    {0, 26, 12, "shft", -2000, 2000, 0, 0, check_range, 4, 8},
    {0, 31, 12, "hop", 0, 64, 0, 0, check_range, 4, 8},
    {0, 36, 12, "alfa", 0, 255, 0, 0, check_range, 4, 8},
    {0, 41, 12, "xmul", 0, 255, 0, 0, check_range, 4, 8},
    {16, 1, 11, "overlay", 0, 0, 0, 0, check_none, 0, 0},
    {16, 1, 10, "keep bg", 0, 0, 0, 0, check_none, 0, 0},
    {9, 20, 10, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {1, 30, 10, "", -4, 0, 0, 0, check_pictures, 0, 0},
    {9, 20, 11, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {1, 30, 11, "", -4, 0, 0, 0, check_pictures, 0, 0},
    {3, 43, 21, "col", 0, 0, 0, 0, check_none, 0, 0},
    {-1, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
};
// The label "rnd" appears twice, so the two faders are told apart only by their cell and range: 1
// to 256 at column 17 and 0 to 800 at column 29. The kind 9 item at (20, 12) is the one whose
// "fx++" and "fx--" are clicked later.
const expected_item picmaze_rows[] = {
    {7, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {0, 1, 0, "sl##", 1, 255, 0, 0, check_range, 3, 8},
    {0, 5, 0, "wid", 0, 256, 0, 0, check_range, 3, 8},
    {0, 9, 0, "hei", 0, 256, 0, 0, check_range, 3, 8},
    {0, 13, 0, "siz", 1, 128, 0, 0, check_range, 3, 8},
    {0, 17, 0, "rnd", 1, 256, 0, 0, check_range, 3, 8},
    {0, 21, 0, "spd", 1, 100, 0, 0, check_range, 3, 8},
    {0, 25, 0, "LIN", 1, 800, 0, 0, check_range, 3, 8},
    {0, 29, 0, "rnd", 0, 800, 0, 0, check_range, 3, 8},
    {0, 33, 0, "frq", 1, 30000, 0, 0, check_range, 3, 8},
    {0, 37, 0, "fr*", 0, 1000, 0, 0, check_range, 3, 8},
    {0, 41, 0, "lw+", 1, 128, 0, 0, check_range, 3, 8},
    {0, 1, 13, "asin", 1, 10000, 0, 0, check_range, 4, 8},
    {0, 6, 13, "salf", 0, 256, 0, 0, check_range, 4, 8},
    {0, 11, 13, "alfa", 0, 255, 0, 0, check_range, 4, 8},
    {0, 16, 13, "odis", 1, 512, 0, 0, check_range, 4, 8},
    {0, 21, 13, "wtim", 1, 50000, 0, 0, check_range, 4, 8},
    {0, 26, 13, "htim", 1, 50000, 0, 0, check_range, 4, 8},
    {0, 31, 13, "oalf", 0, 255, 0, 0, check_range, 4, 8},
    {0, 36, 13, "lvl", 0, 255, 0, 0, check_range, 4, 8},
    {16, 1, 10, "keep bg", 0, 0, 0, 0, check_none, 0, 0},
    {16, 1, 11, "overlay", 0, 0, 0, 0, check_none, 0, 0},
    {16, 12, 10, "mid", 0, 0, 0, 0, check_none, 0, 0},
    {16, 12, 11, "skew", 0, 0, 0, 0, check_none, 0, 0},
    {9, 20, 10, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {1, 30, 10, "", -4, 0, 0, 0, check_pictures, 0, 0},
    {9, 20, 11, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {1, 30, 11, "", -4, 0, 0, 0, check_pictures, 0, 0},
    {9, 20, 12, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {3, 43, 21, "col", 0, 0, 0, 0, check_none, 0, 0},
    {-1, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
};
// Chain order is not screen order: the lower faders come from right to left, at columns 41, 36 and
// 31.
const expected_item picblock_rows[] = {
    {7, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {0, 1, 0, "wid", 1, 512, 0, 0, check_range, 4, 8},
    {0, 6, 0, "hei", 1, 512, 0, 0, check_range, 4, 8},
    {0, 11, 0, "rndw", 1, 512, 0, 0, check_range, 4, 8},
    {0, 16, 0, "rndh", 1, 512, 0, 0, check_range, 4, 8},
    {0, 21, 0, "w+", 1, 512, 0, 0, check_range, 4, 8},
    {0, 26, 0, "h+", 1, 512, 0, 0, check_range, 4, 8},
    {0, 31, 0, "w+sn", 0, 1000, 0, 0, check_range, 4, 8},
    {0, 36, 0, "h+sn", 0, 1000, 0, 0, check_range, 4, 8},
    {0, 41, 0, "spd", 1, 1000, 0, 0, check_range, 4, 8},
    {0, 41, 10, "alfa", 0, 255, 0, 0, check_range, 4, 8},
    {0, 36, 10, "atim", 1, 2000, 0, 0, check_range, 4, 8},
    {0, 31, 10, "aamp", 0, 255, 0, 0, check_range, 4, 8},
    {16, 1, 10, "keep bg", 0, 0, 0, 0, check_none, 0, 0},
    {16, 1, 12, "fade pic", 0, 0, 0, 0, check_none, 0, 0},
    {16, 1, 14, "shad", 0, 0, 0, 0, check_none, 0, 0},
    {16, 1, 16, "shadir", 0, 0, 0, 0, check_none, 0, 0},
    {16, 1, 18, "clear bg", 0, 0, 0, 0, check_none, 0, 0},
    {16, 1, 20, "round", 0, 0, 0, 0, check_none, 0, 0},
    {9, 20, 10, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {1, 20, 11, "", -4, 0, 0, 0, check_pictures, 0, 0},
    {-1, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
};
// No row here uses check_pictures, so the picture count passed to expect_item has no effect on
// this panel.
const expected_item picliner_rows[] = {
    {7, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {0, 1, 0, "cnt", 1, 64, 0, 0, check_range, 3, 8},
    {0, 5, 0, "spd", 1, 10000, 0, 0, check_range, 3, 8},
    {0, 9, 0, "sin", 1, 20000, 0, 0, check_range, 3, 8},
    {0, 13, 0, "sam", 0, 640, 0, 0, check_range, 3, 8},
    {0, 17, 0, "sml", 0, 2000, 0, 0, check_range, 3, 8},
    {0, 21, 0, "x+", 1, 4000, 0, 0, check_range, 3, 8},
    {0, 25, 0, "x+*", 1, 20000, 0, 0, check_range, 3, 8},
    {0, 29, 0, "tps", 1, 20000, 0, 0, check_range, 3, 8},
    {0, 33, 0, "pos", 0, 512, 0, 0, check_range, 3, 8},
    {0, 37, 0, "m", 0, 2000, 0, 0, check_range, 2, 8},
    {0, 40, 0, "s", 1, 20000, 0, 0, check_range, 2, 8},
    {0, 43, 0, "a", 0, 2000, 0, 0, check_range, 2, 8},
    {0, 21, 12, "al", 0, 255, 0, 0, check_range, 2, 8},
    {0, 24, 12, "at", 1, 20000, 0, 0, check_range, 2, 8},
    {0, 27, 12, "aa", 0, 255, 0, 0, check_range, 2, 8},
    {0, 30, 12, "mm", 0, 10000, 0, 0, check_range, 2, 8},
    {16, 1, 10, "keep bg", 0, 0, 0, 0, check_none, 0, 0},
    {16, 1, 12, "hor", 0, 0, 0, 0, check_none, 0, 0},
    {16, 1, 14, "ver", 0, 0, 0, 0, check_none, 0, 0},
    {16, 1, 16, "dirH", 0, 0, 0, 0, check_none, 0, 0},
    {16, 1, 18, "dirV", 0, 0, 0, 0, check_none, 0, 0},
    {9, 20, 10, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {-1, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
};
// One kind 9 item can answer several buttons. The mouse test clicks both (20, 10) and (25, 10),
// and only the first of these is a row.
const expected_item picplasma_rows[] = {
    {7, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {0, 1, 0, "shtt", 1, 10000, 0, 0, check_range, 4, 8},
    {0, 6, 0, "shta", 1, 2048, 0, 0, check_range, 4, 8},
    {0, 11, 0, "add", 0, 64, 0, 0, check_range, 4, 8},
    {0, 16, 0, "sint", 1, 10000, 0, 0, check_range, 4, 8},
    {0, 21, 0, "snt2", 1, 10000, 0, 0, check_range, 4, 8},
    {0, 26, 0, "tmam", 0, 64, 0, 0, check_range, 4, 8},
    {0, 31, 0, "tam2", 0, 64, 0, 0, check_range, 4, 8},
    {0, 36, 0, "smul", 0, 1024, 0, 0, check_range, 4, 8},
    {9, 20, 10, nullptr, 0, 0, 0, 0, check_none, 0, 0},
    {1, 20, 11, "", -4, 0, 0, 0, check_pictures, 0, 0},
    {-1, 0, 0, nullptr, 0, 0, 0, 0, check_none, 0, 0},
};

// Ties a source's message handler to its pair of panels and to what those should contain. The
// title is the one the panel carries and need not resemble the name: "source" expects RENDER and
// "picliner" expects BLACK.
struct panel_case {
    const char *name;
    source_handler handler;
    // Points at two panels in a row, one for each side, so panels[side] is valid for 0 and 1.
    gui_panel *panels;
    const char *title;
    const expected_item *rows;
    const collected_pictures *pictures;     // for the picture-choice maxima
};

// Several tests take a case by its index (0, 1, 2, 3, 7, 8 and 11), so new cases belong at the
// end. The name also goes into the golden picture's file name and the parameterised test's name,
// so it must be unique and made of letters, digits and underscores.
const panel_case panel_cases[] = {
    {"black", black_handler, black_panels, "BLACK", black_rows, nullptr},
    {"picblur", picblur_handler, picblur_panels, "PICBLUR", picblur_rows, nullptr},
    {"shifter", shifter_handler, shifter_panels, "SHIFTER", shifter_rows, nullptr},
    {"noise", noise_handler, noise_panels, "NOISE", noise_rows, &noise_pictures},
    {"render", render_handler, render_panels, "RENDER", render_rows, nullptr},
    {"source", srcslot_handler, srcslot_panels, "RENDER", srcslot_rows, nullptr},
    {"genetron", genetron_handler, genetron_panels, "genetron", genetron_rows, &genetron_pictures},
    {"picwave", picwave_handler, picwave_panels, "PICWAVE", picwave_rows, &picwave_pictures},
    {"picmaze", picmaze_handler, picmaze_panels, "PICMAZE", picmaze_rows, &picmaze_pictures},
    {"picblock", picblock_handler, picblock_panels, "PICBLOCK", picblock_rows, &picblock_pictures},
    {"picliner", picliner_handler, picliner_panels, "BLACK", picliner_rows, &picliner_pictures},
    {"picplasma", picplasma_handler, picplasma_panels, "PICPLASMA", picplasma_rows, &picplasma_pictures},
};

// Common ground for the panel tests: build resets a source and makes its panels, fill gives a
// collection a known number of pictures, and TearDown undoes both, because panels and collections
// are globals that outlive the test object.
class picture_panels : public picture_source_fixture {
protected:
    void SetUp() override
    {
        // The size is set before the base set-up runs, so that it already works with 64 by 48.
        size.set(64, 48);
        picture_source_fixture::SetUp();
        // With these four channels at -1 no source is assigned to them, and the mouse tests expect
        // edits from both sides to land in the source's default block.
        for (int k = 0; k < 4; k++)
            mixer_channels[k].source = -1;
        gui_side = 0;
        gui_side_slot[0] = gui_side_slot[1] = 0;
    }
    void TearDown() override
    {
        // Every source gets msg_free, whether or not the test built it or has already freed it. A
        // handler therefore has to accept the message with no panels standing.
        for (const panel_case &c : panel_cases) {
            source_ctx ctx;
            c.handler(msg_free, &ctx);
        }
        // The collections hold pointers to this object's pic, which would dangle once the test
        // ends, so each one that was filled is emptied here.
        for (collected_pictures *p : filled)
            p->pictures.clear();
        picture_source_fixture::TearDown();
    }
    // The defaults, then the two panels.
    static source_ctx build(const panel_case &c)
    {
        // Reset and build each get a context of their own, so whatever the caller reads from the
        // returned one was put there by the build and not by the reset.
        source_ctx reset;
        c.handler(msg_reset, &reset);
        source_ctx ctx;
        c.handler(msg_build_panels, &ctx);
        return ctx;
    }
    void fill(collected_pictures &c, int n)
    {
        // All n entries point at the same picture, which is enough for tests that look only at the
        // count. The collection is noted in filled so that TearDown can empty it.
        c.pictures.assign((size_t)n, &pic);
        filled.push_back(&c);
    }
    picture pic{};
    std::vector<collected_pictures *> filled;
};

// Counts from 0 for the first item. Running off the end gives null, since the loop tests item
// before it steps, so an index beyond the chain never reads through a null pointer.
gui_item *item_at(const gui_panel &panel, int index)
{
    gui_item *item = panel.first;
    while (item && index-- > 0)
        item = item->next;
    return item;
}

std::string toggle_off(const char *name)
{
    // The off and on labels differ only in the tail after the name, so a table row needs to store
    // just the name.
    return std::string(name) + "~166~#05#~160~~161~";
}

std::string toggle_on(const char *name)
{
    return std::string(name) + "~166~#01#~162~~163~";
}

// The row's expectations against one item of a built panel, read from the
// panel's own copy of the record.
void expect_item(const expected_item &r, const gui_item &item, int32_t picture_count)
{
    EXPECT_EQ(item.kind, r.kind);
    EXPECT_EQ(item.x, r.x);
    EXPECT_EQ(item.y, r.y);
    // ASSERT leaves expect_item alone and not the calling test. It is needed because the pointer
    // is read through right below.
    ASSERT_NE(item.instance_copy, nullptr);
    const void *rec = item.instance_copy;
    int32_t lo = 0, hi = 0, lo2 = 0, hi2 = 0;
    // rec is untyped, so the kind is all that says what it points to. Each case must cast to the
    // record type that its kind is built with.
    switch (r.kind) {
    case 0: {
        auto *f = static_cast<const gui_rec_fader *>(rec);
        if (r.label) {
            EXPECT_STREQ(f->label, r.label);
        }
        EXPECT_STREQ(f->help, "");
        EXPECT_EQ(f->mode, gui_fader_vertical);
        // A width of 0 in the row means the size is not checked; when it is given, the height is
        // compared too.
        if (r.w) {
            EXPECT_EQ(f->width, r.w);
            EXPECT_EQ(f->height, r.h);
        }
        lo = f->minimum, hi = f->maximum;
        break;
    }
    case 1: {
        auto *n = static_cast<const gui_rec_number *>(rec);
        if (r.label) {
            EXPECT_STREQ(n->label, r.label);
        }
        // Among the numbers only the picture choices carry the help marker; the others have an
        // empty help text.
        EXPECT_STREQ(n->help, r.check == check_pictures ? "^HELP^" : "");
        lo = n->minimum, hi = n->maximum;
        break;
    }
    case 3:
        if (r.label) {
            EXPECT_STREQ(static_cast<const gui_rec_button *>(rec)->label, r.label);
        }
        break;
    case 5:
        EXPECT_STREQ(static_cast<const gui_rec_text *>(rec)->text, r.label);
        break;
    case 11:
        EXPECT_STREQ(static_cast<const gui_rec_picture *>(rec)->help, "^HELP^");
        break;
    case 16: {
        auto *t = static_cast<const gui_rec_toggle *>(rec);
        EXPECT_EQ(t->off_label, toggle_off(r.label));
        EXPECT_EQ(t->on_label, toggle_on(r.label));
        EXPECT_STREQ(t->off_help, "^HELP^");
        break;
    }
    case 17: {
        auto *p = static_cast<const gui_rec_xypad *>(rec);
        EXPECT_EQ(p->width, r.w);
        EXPECT_EQ(p->height, r.h);
        EXPECT_STREQ(p->help, "^HELP^");
        // The large pads stand on the cross, the small ones on plain grey.
        EXPECT_EQ(p->paint != nullptr, r.w == 65);
        lo = p->x_min, hi = p->x_max, lo2 = p->y_min, hi2 = p->y_max;
        break;
    }
    case 13: lo = 0, hi = 255; break;     // the picker's channels are bytes
    // The count is turned into the highest index, so a cycle of 2 compares as 0 to 1.
    case 19: lo = 0, hi = static_cast<const gui_rec_cycle *>(rec)->count - 1; break;
    case 24: lo = 0, hi = static_cast<const gui_rec_cycle_fn *>(rec)->count - 1; break;
    // Kinds 7, 9 and 12 end here: only their kind, their cell and the presence of a copy are
    // checked.
    default: break;
    }
    switch (r.check) {
    case check_range:
        EXPECT_EQ(lo, r.lo);
        EXPECT_EQ(hi, r.hi);
        break;
    case check_pad:
        EXPECT_EQ(lo, r.lo);
        EXPECT_EQ(hi, r.hi);
        EXPECT_EQ(lo2, r.lo2);
        EXPECT_EQ(hi2, r.hi2);
        break;
    case check_pictures:
        EXPECT_EQ(lo, -4);
        // With nothing collected the maximum is -1, which leaves the choices -4 to -1; five
        // pictures raise it to 4.
        EXPECT_EQ(hi, picture_count - 1);
        break;
    case check_frame:
        // noise's scroll: 1 .. 4 x y_res, and -4 x y_res .. 4 x y_res.
        EXPECT_EQ(lo, r.lo == 1 ? 1 : -4 * y_res);
        // For the 48 row frame this gives 192, so "add " runs from 1 to 192 and "addw" from -192
        // to 192.
        EXPECT_EQ(hi, 4 * y_res);
        break;
    case check_none: break;
    }
}

// Walks the item chain and the row table in step for both sides of each source, so a missing,
// extra or reordered item shows up as well as a wrong value.
TEST_F(picture_panels, build_table_of_every_source)
{
    for (const panel_case &c : panel_cases) {
        SCOPED_TRACE(c.name);
        source_ctx ctx = build(c);
        EXPECT_EQ(ctx.panel_a, &c.panels[0]);
        EXPECT_EQ(ctx.panel_b, &c.panels[1]);
        EXPECT_NE(ctx.default_block, nullptr);
        EXPECT_GT(ctx.default_size, 0);
        const int32_t count = c.pictures ? c.pictures->count() : 0;
        for (int side = 0; side < 2; side++) {
            SCOPED_TRACE(side);
            const gui_panel &panel = c.panels[side];
            EXPECT_EQ(panel.name, c.title);
            // Each panel keeps its own copies of the records. That is why expect_item reads
            // instance_copy, and why the two sides can remember different shown values.
            EXPECT_EQ(panel.instance_copies, 1);
            // The OR is 0 only if all five fields are 0: a build leaves the panel unplaced and
            // hidden.
            EXPECT_EQ(panel.x | panel.y | panel.width | panel.height | panel.visible, 0);
            const gui_item *item = panel.first;
            for (const expected_item *r = c.rows; r->kind >= 0; r++, item = item->next) {
                SCOPED_TRACE(r - c.rows);
                // Has to stop the test, because both expect_item and the loop's step to item->next
                // read through this pointer.
                ASSERT_NE(item, nullptr);
                expect_item(*r, *item, count);
            }
            EXPECT_EQ(item, nullptr) << "more items than the table";
        }
        // The first item is the shared background.
        EXPECT_EQ(c.panels[0].first->record, &source_panel_background);
    }
}

TEST_F(picture_panels, picture_choice_maxima_follow_the_collected_pictures)
{
    for (const panel_case &c : panel_cases) {
        if (!c.pictures)
            continue;
        SCOPED_TRACE(c.name);
        // Filling comes before build because the maximum is worked out during the build. The cast
        // is there because the case table holds its collections by pointer to const, while fill
        // has to change them.
        fill(*const_cast<collected_pictures *>(c.pictures), 5);
        build(c);
        for (int side = 0; side < 2; side++) {
            const gui_item *item = c.panels[side].first;
            for (const expected_item *r = c.rows; r->kind >= 0; r++, item = item->next)
                if (r->check == check_pictures) {
                    EXPECT_EQ(static_cast<const gui_rec_number *>(item->instance_copy)->maximum, 4);
                }
        }
    }
}

TEST_F(picture_panels, rebuilds_keep_the_memory_count_and_free_gives_it_back)
{
    for (const panel_case &c : panel_cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for every source, so each one is measured by itself against the total just
        // before its first build.
        const int64_t start = alloc_mem_total;
        build(c);
        const int64_t built = alloc_mem_total;
        EXPECT_GT(built, start);
        build(c);
        source_ctx ctx;
        // Builds once more without a reset in between. An unchanged total after three builds means
        // that each one gives back the items of the build before it.
        c.handler(msg_build_panels, &ctx);
        EXPECT_EQ(alloc_mem_total, built);
        source_ctx free_ctx;
        c.handler(msg_free, &free_ctx);
        EXPECT_EQ(alloc_mem_total, start);
        // The chain heads must be null after the free, or a later walk or second free would follow
        // items that are gone. TearDown does send that second msg_free.
        EXPECT_EQ(c.panels[0].first, nullptr);
        EXPECT_EQ(c.panels[1].first, nullptr);
    }
}

TEST_F(picture_panels, per_side_pictures_and_previews)
{
    build(panel_cases[2]);      // shifter
    for (int side = 0; side < 2; side++) {
        EXPECT_EQ(shifter_preview[side].width, 80);
        EXPECT_EQ(shifter_preview[side].kind, gfx_kind_32bit);
        // Index 6 is the kind 11 row of shifter_rows. Each side has to show its own preview, not
        // one shared between them.
        auto *rec = static_cast<gui_rec_picture *>(item_at(shifter_panels[side], 6)->instance_copy);
        EXPECT_EQ(rec->pic, &shifter_preview[side]);
    }
    build(panel_cases[1]);      // picblur
    for (int side = 0; side < 2; side++) {
        EXPECT_EQ(picblur_name_line[side].width, 320);
        EXPECT_EQ(picblur_name_line[side].height, 8);
        EXPECT_EQ(picblur_name_line[side].kind, gfx_kind_8bit);
        EXPECT_EQ(picblur_previews.pic[side].width, 80);
    }
    // The panels have been built but not shown at this point, so none of the four rendered entries
    // in either set is expected to be marked.
    for (const source_panel_previews *p : {&picblur_previews, &render_previews})
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(p->rendered[k], 0);
}

// ---- golden pictures at the defaults ----

class picture_panels_golden : public picture_panels, public ::testing::WithParamInterface<panel_case> {};

TEST_P(picture_panels_golden, panel_at_its_defaults)
{
    const panel_case &c = GetParam();
    // Locals are destroyed in reverse order, so the screen goes away before the pack that supplies
    // its font. Keep the declarations in this order.
    pack_fixture pack({panel_screen_font()});
    panel_screen screen;
    ASSERT_TRUE(screen.setup_ok);
    build(c);
    screen.show(c.panels[0]);
    panel_screen::update(3);
    // An empty string from golden means the picture matched; otherwise the returned text appears
    // in the failure. Only side 0 is drawn, as the build test already compares both sides with the
    // same table.
    EXPECT_EQ(screen.golden("sources/picture", std::string("panel_") + c.name + ".ppm"), "");
}

// The last argument turns each case's name into the test's suffix, so a failure reads as the
// source's name and not as a number.
INSTANTIATE_TEST_SUITE_P(sources, picture_panels_golden, ::testing::ValuesIn(panel_cases),
                         [](const ::testing::TestParamInfo<panel_case> &info) { return std::string(info.param.name); });

// ---- mouse records on the built panels ----

class picture_panels_mouse : public picture_panels {
protected:
    // Held by pointer so that SetUp can create them after the base set-up and TearDown can choose
    // the order in which they go.
    std::unique_ptr<pack_fixture> pack;
    std::unique_ptr<panel_screen> screen;
    void SetUp() override
    {
        picture_panels::SetUp();
        pack = std::make_unique<pack_fixture>(std::vector<pack_member>{panel_screen_font()});
        screen = std::make_unique<panel_screen>();
    }
    void TearDown() override
    {
        // The screen goes first because it draws with the pack's font, and both go before the base
        // TearDown frees the panels that the screen was showing.
        screen.reset();
        pack.reset();
        picture_panels::TearDown();
    }
    // Shows side `side` of a built source and lets it settle.
    void show(gui_panel *panels, int side)
    {
        // The global side is switched along with the panel, so the callbacks run for the side that
        // is on show.
        gui_side = side;
        screen->show(panels[side]);
        panel_screen::update(2);
    }
    // A press and a release of the first (or second) button at GUI pixel (x, y).
    static void click(int32_t x, int32_t y, bool right = false)
    {
        // Exactly one button is down in the first record, and the second record, at the same point
        // with no buttons, is the release.
        panel_screen::mouse(x, y, !right, right);
        panel_screen::mouse(x, y);
    }
};

TEST_F(picture_panels_mouse, both_sides_edit_the_default_block)
{
    build(panel_cases[0]);      // black
    black_params &d = black_default_block;
    d.red_level = 0;
    show(black_panels, 0);
    // The red bar starts at cell 1, so x = 18 lies inside it. Values grow upwards in a vertical
    // fader, so a click near the top must give almost 255.
    click(8 + 10, 2);           // the top of panel 0's red bar
    EXPECT_GT(d.red_level, 200);
    const int32_t set = d.red_level;
    show(black_panels, 1);      // panel 1 shows what panel 0 set
    // Item 1 is the red fader. last_shown belongs to panel 1's own copy, so it proves that this
    // panel picked up the value from the shared block.
    EXPECT_EQ(static_cast<gui_rec_fader *>(item_at(black_panels[1], 1)->instance_copy)->last_shown, set);
    // The bar is 8 cells or 64 pixels high, so y = 61 is close to its foot and must give a small
    // value.
    click(7 * 8 + 10, 8 * 8 - 3);   // the foot of panel 1's green bar
    EXPECT_LT(d.green_level, 30);
    EXPECT_EQ(d.red_level, set);
}

TEST_F(picture_panels_mouse, shifter_pad_numbers_and_resets)
{
    build(panel_cases[2]);
    shifter_params &d = shifter_default_block;
    show(shifter_panels, 0);
    // The pad starts at cell 5, x = 40, and is 65 pixels wide, so offset 64 is its last pixel and
    // gives the full 64. The absolute value leaves the direction of the axes open.
    click(5 * 8 + 64, 64);      // the pad's far corner
    EXPECT_EQ(std::abs(d.shift_x), 64);
    EXPECT_EQ(std::abs(d.shift_y), 64);
    show(shifter_panels, 1);
    EXPECT_EQ(static_cast<gui_rec_number *>(item_at(shifter_panels[1], 7)->instance_copy)->last_shown, d.shift_x);
    // Pixel (10, 10) of the pad is far from its centre at 32, so zeros can only come from the
    // reset and not from the position pressed.
    panel_screen::mouse(5 * 8 + 10, 10, false, true);   // second button: the reset point
    panel_screen::mouse(5 * 8 + 10, 10);
    EXPECT_EQ(d.shift_x, 0);
    EXPECT_EQ(d.shift_y, 0);
    // Both values start away from 0, so the click on x alone shows by y staying at 20.
    d.shift_x = d.shift_y = 20;
    click(13 * 8 + 2, 6 * 8 + 3);   // "r" of x
    EXPECT_EQ(d.shift_x, 0);
    EXPECT_EQ(d.shift_y, 20);
    click(13 * 8 + 2, 5 * 8 + 3);   // "rst"
    EXPECT_EQ(d.shift_y, 0);
}

TEST_F(picture_panels_mouse, steppers_resets_and_col_by_click)
{
    build(panel_cases[11]);     // picplasma: prev at (20, 10), next at (25, 10)
    // The collection is filled after the build, so the wrap from 1 to -4 has to come from the
    // count at the time of the click. Two pictures make 1 the last choice, and stepping back from
    // -4 returns to it.
    fill(picplasma_pictures, 2);
    picplasma_default_block.pic = 1;
    show(picplasma_panels, 0);
    click(25 * 8 + 2, 10 * 8 + 3);
    EXPECT_EQ(picplasma_default_block.pic, -4);
    show(picplasma_panels, 1);
    click(20 * 8 + 2, 10 * 8 + 3);
    EXPECT_EQ(picplasma_default_block.pic, 1);

    build(panel_cases[3]);      // noise: ">r<" at (6, 9) and (11, 9)
    // 99 is not a reset value, so a 0 afterwards shows that the button worked. The second field is
    // checked after its own click.
    noise_default_block.attr_addw = 99;
    noise_default_block.attr_hadd = 99;
    show(noise_panels, 0);
    click(6 * 8 + 2, 9 * 8 + 3);
    EXPECT_EQ(noise_default_block.attr_addw, 0);
    click(11 * 8 + 2, 9 * 8 + 3);
    EXPECT_EQ(noise_default_block.attr_hadd, 0);

    build(panel_cases[7]);      // picwave: "col" at (43, 21)
    // The three bytes differ, so a swap of red and blue would be noticed.
    panel_colours[0][0] = 3, panel_colours[0][1] = 2, panel_colours[0][2] = 1;
    show(picwave_panels, 1);
    click(43 * 8 + 2, 21 * 8 + 3);
    EXPECT_EQ(picwave_default_block.col_r, 3);
    EXPECT_EQ(picwave_default_block.col_b, 1);
    // The colours are global, so they are put at 255 here and the 3, 2, 1 doesn't reach later
    // tests.
    panel_colours[0][0] = panel_colours[0][1] = panel_colours[0][2] = 255;

    build(panel_cases[8]);      // picmaze: "fx++" at (20, 12), "fx--" at (25, 12)
    picmaze_default_block.type = 0;
    show(picmaze_panels, 0);
    click(20 * 8 + 2, 12 * 8 + 3);
    EXPECT_EQ(picmaze_default_block.type, 1);
    click(25 * 8 + 2, 12 * 8 + 3);
    EXPECT_EQ(picmaze_default_block.type, 0);
}

// ---- picblur's own callbacks ----

class picblur_panel_test : public picture_panels {
protected:
    void SetUp() override
    {
        picture_panels::SetUp();
        // The entry table is global and is filled by appending, so it must be empty first for the
        // new entries to get indices 0 to 4.
        picblur_clear();
        // Banks: 255, 1, 255, 1, 255.
        const uint8_t banks[] = {255, 1, 255, 1, 255};
        for (uint8_t b : banks) {
            picblur_entry &e = picblur_entries[picblur_entry_count++];
            std::memset(&e, 0, sizeof e);
            e.bank = b;
            // The count has already gone up, so the first path holds a 1. The doubled percent
            // signs leave a real % and %s in the path, which the name line test needs.
            std::snprintf(e.path, sizeof e.path, "pictures\\%d%%' n%%s.tga", picblur_entry_count);
        }
        source_ctx ctx;
        picblur_handler(msg_reset, &ctx);
        // Set after the reset so that each test starts at entry 0 in bank 255. That bank holds
        // entries 0, 2 and 4; entries 1 and 3 belong to bank 1.
        picblur_default_block.pic = 0;
        picblur_default_block.bank = 255;
    }
    void TearDown() override
    {
        // Drops the entries along with any bank or browse changes a test made to them.
        picblur_clear();
        picture_panels::TearDown();
    }
};

TEST_F(picblur_panel_test, steps_stay_in_the_bank_and_stop_at_its_ends)
{
    picblur_params &d = picblur_default_block;
    // An argument of 1 goes forward and 0 goes back. From entry 0 the step passes over entry 1,
    // which is in the other bank, and lands on 2.
    picblur_panel_step(1);
    EXPECT_EQ(d.pic, 2);
    picblur_panel_step(1);
    EXPECT_EQ(d.pic, 4);
    picblur_panel_step(1);
    EXPECT_EQ(d.pic, 4);        // the last of the bank: nothing
    picblur_panel_step(0);
    EXPECT_EQ(d.pic, 2);
    d.pic = 0;
    picblur_panel_step(0);
    EXPECT_EQ(d.pic, 0);        // the first: nothing
    // A bank of one picture.
    picblur_entries[3].bank = 7;
    // Entry 3 is now alone in bank 7, so a step either way finds no neighbour and has to leave it
    // selected.
    picblur_select(d, 3);
    picblur_panel_step(0);
    picblur_panel_step(1);
    EXPECT_EQ(d.pic, 3);
}

TEST_F(picblur_panel_test, the_wheel_over_the_preview_steps_each_from_the_last)
{
    picblur_params &d = picblur_default_block;
    gui_rec_picture rec{};
    gui_event = {};
    // Five notches step one by one through 0, 2 and 4, and the remaining three change nothing. The
    // sign of the wheel value gives the direction.
    gui_event.x = 10, gui_event.y = 10, gui_event.wheel = 5;
    picblur_panel_wheel(&rec);
    EXPECT_EQ(d.pic, 4);        // two steps in the bank, then the end
    gui_event.wheel = -1;
    picblur_panel_wheel(&rec);
    EXPECT_EQ(d.pic, 2);
    // The preview is 80 pixels wide, so x = 80 is the first column outside it and the wheel must
    // be ignored there.
    gui_event.x = 80;           // beside the preview
    picblur_panel_wheel(&rec);
    EXPECT_EQ(d.pic, 2);
    // The event is global too, so it is cleared to keep this wheel movement out of the next test.
    gui_event = {};
}

TEST_F(picblur_panel_test, the_name_line_prints_the_path_as_text)
{
    picture line{};
    // The same size as the panel's name line, with one byte per pixel, so 320 * 8 bytes hold the
    // whole picture.
    gfx_picture_alloc8(&line, 320, 8);
    gui_rec_picture rec{&line, "^HELP^", nullptr, nullptr, 0};
    auto lit = [&] {
        int n = 0;
        // Counts the bytes at 255, taken as printed text, so a line without text would give 0.
        for (int i = 0; i < 320 * 8; i++)
            n += line.pixels[i] == 255;
        return n;
    };
    picblur_panel_name(&rec);   // "pictures\1%' n%s.tga", not a format
    // The callback has to stamp the record with the current repaint count after it has drawn the
    // line.
    EXPECT_EQ(rec.repaint, gui_repaint_count);
    const int with_path = lit();
    EXPECT_GT(with_path, 0);
    // A copy is needed because the next call draws into the same pixels.
    std::vector<uint8_t> path_pixels(line.pixels, line.pixels + 320 * 8);

    picblur_entries[0].browse = 1;  // a browse entry without pixels
    picblur_panel_name(&rec);
    EXPECT_GT(lit(), 0);
    EXPECT_NE(std::vector<uint8_t>(line.pixels, line.pixels + 320 * 8), path_pixels);
    // What a browse entry without pixels shows becomes the reference for the index outside the
    // table, which must print exactly the same.
    std::vector<uint8_t> no_image(line.pixels, line.pixels + 320 * 8);

    picblur_default_block.pic = 99;  // outside the table: no image
    picblur_panel_name(&rec);
    EXPECT_EQ(std::vector<uint8_t>(line.pixels, line.pixels + 320 * 8), no_image);
    // The test allocated this line itself and no fixture knows of it, so it is released here.
    gfx_picture_release(&line);
}

}  // namespace
