#include "core/engine/startup_ahead.h"

#include "core/config.h"
#include "core/core_state.h"
#include "gfxlib/gfx_load_ahead.h"
#include "mixer/fader_maps.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects_resources.h"
#include "sources/generative/geneviz.h"
#include "sources/generative/vecwrl.h"
#include "sources/picture/alfapic.h"
#include "sources/picture/noise.h"
#include "sources/picture/picblur.h"
#include "sources/picture/picliner.h"
#include "sources/picture/shifter.h"

#include <string>
#include <vector>

namespace {

// One loader that names its pictures: the configuration key that makes
// the start-up load it (null: always loaded), and whether its loads scale
// them to the frame; in load order.
struct startup_ahead_row {
    const char *key;
    void (*names)(std::vector<std::string> &names);
    bool frame_size;
};

// Loaders whose pictures are fixed names.
void motion_mask_names(std::vector<std::string> &names)
{
    names.push_back(mixer_motion_mask_name);
}

void shifter_names(std::vector<std::string> &names)
{
    names.insert(names.end(), std::begin(shifter_map_names), std::end(shifter_map_names));
}

void geneviz_names(std::vector<std::string> &names)
{
    names.push_back(geneviz_palette_name);
}

void vecwrl_names(std::vector<std::string> &names)
{
    names.insert(names.end(), {vecwrl_map_name, vecwrl_relief_name});
}

void emboss_light_names(std::vector<std::string> &names)
{
    names.push_back(posteffects_emboss_light_name);
}

const startup_ahead_row startup_ahead_rows[] = {
    {nullptr, fader_maps_ahead_names, true},
    {nullptr, motion_mask_names, true},
    {"source_picblur", picblur_ahead_names, false},
    {"source_shifter", shifter_names, true},
    {"source_noise", noise_ahead_names, false},
    {"source_picliner", picliner_ahead_names, false},
    {"source_alfapic", alfapic_ahead_names, false},
    {"source_geneviz", geneviz_names, false},
    {"source_vecwrl", vecwrl_names, false},
    {nullptr, emboss_light_names, false},
    {nullptr, posteffects_ahead_names, true},
    {nullptr, nullptr, false},
};

bool startup_ahead_loads(const startup_ahead_row &row)
{
    return !row.key || (!config_has("sources_off") && config_has(row.key));
}

}  // namespace

void startup_ahead_begin()
{
    // Each row queued on its own, in load order, so the decoders take the
    // pictures about when the loads will want them.
    for (const startup_ahead_row *row = startup_ahead_rows; row->names; row++) {
        if (!startup_ahead_loads(*row))
            continue;
        std::vector<std::string> names;
        row->names(names);
        if (row->frame_size)
            gfx_load_ahead_start(names, x_res, y_res);
        else
            gfx_load_ahead_start(names);
    }
}

void startup_ahead_end()
{
    gfx_load_ahead_stop();
}
