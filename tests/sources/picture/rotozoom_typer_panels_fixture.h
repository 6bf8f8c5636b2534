// The panels of rotozoom to typer built as msg_build_panels builds them:
// a 320 x 240 frame, a pack with the GUI font and a TrueType font, three
// fake collected pictures per picture choice, two fader maps, every source
// reset to its defaults.
#pragma once

#include "panel_fixture.h"

#include "core/config.h"
#include "core/engine_clock.h"
#include "core/log.h"
#include "core/source.h"
#include "gfxlib/gfx_tables.h"
#include "gfxlib/gfx_ttf.h"
#include "gui/pages/source_panels.h"
#include "mixer/fader_maps.h"
#include "sources/picture/lumatron.h"
#include "sources/picture/mapping.h"
#include "sources/picture/mkschm.h"
#include "sources/picture/picture_sources.h"
#include "sources/picture/rotozoom_typer_panels.h"
#include "sources/picture/typer.h"
#include "support/frame_size.h"
#include "support/panel_screen.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

// One source's panels: its handler, title, and whether it builds two.
struct panel_source {
    const char *name;
    source_handler handler;
    const char *title;
    // The first of the source's panels; a second one follows only where two_sided is true, and
    // TearDown releases one or two accordingly.
    gui_panel *panels;
    bool two_sided;
};

// This table drives the reset, the release, the lookup by name and the golden test. A name also
// becomes part of a golden file's name and of a test's name, so it must be unique and free of
// spaces or punctuation.
inline const panel_source panel_sources[] = {
    {"rotozoom", rotozoom_handler, "BLACK", rotozoom_panels, true},
    {"alfapic", alfapic_handler, "BLACK", alfapic_panels, true},
    {"jpgplay", jpgplay_handler, "BLACK", jpgplay_panels, true},
    {"banner", banner_handler, "BANNER", banner_panels, true},
    {"picslicer", picslicer_handler, "BLACK", picslicer_panels, true},
    {"mkschm", mkschm_handler, "BLACK", mkschm_panels, true},
    {"lumatron", lumatron_handler, "lumatron", lumatron_panels, true},
    {"painter", painter_handler, "MK-COLORS", painter_panels, true},
    {"mapping", mapping_handler, "MAPPING", mapping_panels, false},
    {"capture", capture_handler, "CAPTURE", capture_panels, false},
    {"typer", typer_handler, "TYPER", typer_panels, false},
};

inline std::vector<uint8_t> dejavu_bytes()
{
    // If the font is not installed the stream fails to open and the result is an empty vector,
    // with no error raised here.
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class rotozoom_typer_panels_test : public ::testing::Test {
protected:
    // A member, so the frame size is set before SetUp runs and stays until after TearDown.
    frame_size_guard size{320, 240};
    std::unique_ptr<pack_fixture> pack;
    // The global picture lists hold pointers to these elements, so the vector must not be resized
    // while a test runs.
    std::vector<picture> fakes = std::vector<picture>(3);

    void SetUp() override
    {
        // The pack comes before the graphics and font setup and is the last thing TearDown drops,
        // so its fonts are there for all that runs between.
        pack = std::make_unique<pack_fixture>(
            std::vector<pack_member>{panel_screen_font(), {"fonts\\default.ttf", dejavu_bytes()}});
        gfxlib_init(false);
        gfx_ttf_init();
        config_clear();
        engine_time = 0;
        for (picture &p : fakes) {
            p.kind = gfx_kind_32bit, p.width = 320, p.height = 240;
            for (collected_pictures *c : {&mkschm_pictures, &lumatron_pictures, &mapping_pictures})
                c->pictures.push_back(&p);
        }
        mixer_fader_map_count = 2;
        for (int i = 0; i < 2; i++) {
            gfx_picture_alloc8(&fader_maps[i].thumbnail, 32, 24);
            // Map 0 is filled with 60 and map 1 with 160, which is 0xA0, so a drawn thumbnail
            // tells which map it shows.
            memset(fader_maps[i].thumbnail.pixels, 60 + 100 * i, 32 * 24);
        }
        source_ctx ctx;
        typer_handler(msg_load, &ctx);
        for (const panel_source &s : panel_sources) {
            // A fresh context for each source, so that no reset sees what another left in it.
            source_ctx c;
            s.handler(msg_reset, &c);
        }
        source_ctx c;
        capture_handler(msg_deactivate, &c);    // its reset counted a user
        // Tests change the side and its slots, which are globals, so each test starts again from
        // side 0 and slot 0.
        gui_side = 0;
        gui_side_slot[0] = gui_side_slot[1] = 0;
    }
    void TearDown() override
    {
        // Panels go first, while the previews and thumbnails their picture items can point at
        // still exist.
        for (const panel_source &s : panel_sources)
            for (int i = 0; i < (s.two_sided ? 2 : 1); i++)
                source_panel_release(s.panels[i]);
        source_panel_free_previews(capture_previews);
        // These lists outlive the fixture and would keep pointers to the destroyed fakes.
        for (collected_pictures *c : {&mkschm_pictures, &lumatron_pictures, &mapping_pictures})
            c->pictures.clear();
        for (int i = 0; i < 2; i++)
            gfx_picture_release(&fader_maps[i].thumbnail);
        mixer_fader_map_count = 0;
        gfx_picture_release(&typer_text_picture);
        config_clear();
        gfx_ttf_shutdown();
        gfxlib_free();
        pack.reset();
    }
    static source_ctx build(const panel_source &s) { return panel_build(s.handler); }
    static std::vector<gui_item *> items(const gui_panel &panel) { return panel_items(panel); }
    static const panel_source &source(const char *name)
    {
        for (const panel_source &s : panel_sources)
            if (std::string(s.name) == name)
                return s;
        // A misspelled name ends the test with an exception instead of returning a wrong row.
        throw std::runtime_error("no such source");
    }
};
