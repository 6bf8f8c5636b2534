#include "core/engine/startup_ahead.h"

#include "core/config.h"
#include "gfxlib/gfx_load_ahead.h"
#include "posteffects/posteffects_resources.h"
#include "sources/picture/alfapic.h"
#include "sources/picture/noise.h"
#include "sources/picture/picblur.h"
#include "sources/picture/picliner.h"

#include <string>
#include <vector>

namespace {

// One loader that names its pictures: the configuration key that makes
// the start-up load it (null: always loaded), in load order.
struct startup_ahead_row {
    const char *key;
    void (*names)(std::vector<std::string> &names);
};

const startup_ahead_row startup_ahead_rows[] = {
    {"source_picblur", picblur_ahead_names},
    {"source_noise", noise_ahead_names},
    {"source_picliner", picliner_ahead_names},
    {"source_alfapic", alfapic_ahead_names},
    {nullptr, posteffects_ahead_names},
    {nullptr, nullptr},
};

bool startup_ahead_loads(const startup_ahead_row &row)
{
    return !row.key || (!config_has("sources_off") && config_has(row.key));
}

}  // namespace

void startup_ahead_begin()
{
    std::vector<std::string> names;
    for (const startup_ahead_row *row = startup_ahead_rows; row->names; row++)
        if (startup_ahead_loads(*row))
            row->names(names);
    gfx_load_ahead_start(names);
}

void startup_ahead_end()
{
    gfx_load_ahead_stop();
}
