// The small callbacks of the source panels, on the sources' default blocks.
//
// Threads: the thread that owns the screen.
#include "sources/picture/source_panel_steps.h"

#include "core/engine_clock.h"
#include "sources/picture/alfapic_paint.h"
#include "sources/picture/genetron.h"
#include "sources/picture/lumatron.h"
#include "sources/picture/mkschm.h"
#include "sources/picture/noise.h"
#include "sources/picture/picblock.h"
#include "sources/picture/picliner.h"
#include "sources/picture/picmaze.h"
#include "sources/picture/picplasma.h"
#include "sources/picture/picslicer.h"
#include "sources/picture/picwave.h"
#include "sources/picture/shifter.h"
#include "sources/picture/source_panel.h"

namespace {

// The picture count is read at each press, so a step works with the pictures collected by then.
// The result goes straight back into the block field that choice refers to.
void step(int32_t &choice, int32_t index, const collected_pictures &pictures)
{
    choice = source_panel_step(choice, index, pictures.count());
}

}  // namespace

// A picture choice's prev/next row and a "col" button: one line a source.
#define STEPPER(name, choice, pictures) \
    void name(int32_t index)            \
    {                                   \
        step(choice, index, pictures);  \
    }
// Pastes the block's name three times, so it fits only blocks that have members named col_r, col_g
// and col_b.
#define COLOUR_TAKER(name, block)                                          \
    void name()                                                            \
    {                                                                      \
        source_panel_take_colour(block.col_r, block.col_g, block.col_b); \
    }

STEPPER(genetron_panel_step_pic1, genetron_default_block.pic1, genetron_pictures)
STEPPER(genetron_panel_step_pic2, genetron_default_block.pic2, genetron_pictures)
STEPPER(picwave_panel_step_pic1, picwave_default_block.pic1, picwave_pictures)
STEPPER(picwave_panel_step_pic2, picwave_default_block.pic2, picwave_pictures)
STEPPER(picmaze_panel_step_pic1, picmaze_default_block.pic1, picmaze_pictures)
STEPPER(picmaze_panel_step_pic2, picmaze_default_block.pic2, picmaze_pictures)
STEPPER(picblock_panel_step_photo, picblock_default_block.photo, picblock_pictures)
STEPPER(picslicer_panel_step_photo, picslicer_default_block.photo, picslicer_pictures)
STEPPER(mkschm_panel_step_scheme, mkschm_default_block.scheme, mkschm_pictures)
STEPPER(lumatron_panel_step_pic1, lumatron_default_block.pic1, lumatron_pictures)
STEPPER(lumatron_panel_step_pic2, lumatron_default_block.pic2, lumatron_pictures)
COLOUR_TAKER(picwave_panel_take_colour, picwave_default_block)
COLOUR_TAKER(picmaze_panel_take_colour, picmaze_default_block)
COLOUR_TAKER(picslicer_panel_take_colour, picslicer_default_block)
COLOUR_TAKER(lumatron_panel_take_colour, lumatron_default_block)
#undef STEPPER
#undef COLOUR_TAKER

void picmaze_panel_type(int32_t index)
{
    int32_t &type = picmaze_default_block.type;
    // Up from 1 gives 2 % 2 = 0. The sum is made in 64 bits so that type + 1 cannot overflow at
    // the top of int32_t. Down from 0 reaches -1 and becomes 1; an index other than 0 and 1
    // changes nothing.
    if (index == 1)
        type = (int32_t)(((int64_t)type + 1) % 2);
    else if (index == 0)
        type = type - 1 < 0 ? 1 : type - 1;
}

void picplasma_panel_step_pic(int32_t index)
{
    int32_t &pic = picplasma_default_block.pic;
    pic = source_panel_step_with_channels(pic, index, picplasma_pictures.count());
}

void picliner_panel_step_photo(int32_t index)
{
    // With an empty collection the step is not made at all, so the stored photo number stays as it
    // was.
    if (picliner_pictures.count() > 0)
        step(picliner_default_block.photo, index, picliner_pictures);
}

void mkschm_panel_step_type(int32_t index)
{
    mkschm_params &p = mkschm_default_block;
    // A type outside 0..6 is brought back by one press: 9 or -3 becomes 0 going up and 6 going
    // down. In range, 6 goes up to 0 and 0 goes down to 6.
    if (index == 1)
        p.type = p.type + 1 > 6 || p.type < 0 ? 0 : p.type + 1;
    else if (index == 0)
        p.type = p.type - 1 < 0 || p.type > 6 ? 6 : p.type - 1;
    else
        return;
    // Runs on every arrival at 6, from 5 going up or from 0 going down, and overwrites v1 to v3 as
    // the panel had them. Leaving 6 does not bring the earlier values back.
    if (p.type == 6) {
        p.v1 = 256;
        p.v2 = 4;
        p.v3 = 3;
    }
    // Must follow the changes above, since it works on the block with its new type and values. An
    // index other than 0 and 1 has returned before this, so the clock keeps running then.
    mkschm_tick(p);
    p.start_time = engine_time;
}

void noise_panel_reset(int32_t index)
{
    if (index == 0)
        noise_default_block.attr_addw = 0;
    else if (index == 1)
        noise_default_block.attr_hadd = 0;
}

void shifter_panel_reset(int32_t index)
{
    shifter_params &p = shifter_default_block;
    // Index 0 passes both tests and so clears both shifts.
    if (index == 0 || index == 1)
        p.shift_x = 0;
    if (index == 0 || index == 2)
        p.shift_y = 0;
}

void alfapic_panel_reset_time(int32_t index)
{
    // Keeps layer within 0..1 for the arrays below: 4 would give layer 2, and -1 / 2 is 0, which
    // would wrongly reach the first layer.
    if (index < 0 || index > 3)
        return;
    alfapic_params &p = alfapic_default_block;
    const int32_t layer = index / 2;
    // Even indices clear a path, odd ones restart a clock: 2 gives layer 1 and its path, 3 gives
    // layer 1 and its time_start.
    if (index % 2 == 0) {
        alfapic_path &path = p.path[layer];
        path.xx = path.yy = path.xxs = path.yys = path.xxe = path.yye = 0;
    } else {
        p.time_start[layer] = engine_time;
    }
}
