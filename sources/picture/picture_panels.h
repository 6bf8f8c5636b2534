// The operator panels of black, picblur, shifter, noise, render, source,
// genetron, picwave, picmaze, picblock, picliner and picplasma: two panels
// per source (one per GUI side) built by the shared scheme of
// source_panel.h on msg_build_panels, and the callbacks of their own.
//
// Threads: the thread that owns the screen (builds and callbacks); the
// handlers build on the engine thread, outside rendering.
#pragma once

#include "gfxlib/gfx_picture.h"
#include "gui/gui_item.h"
#include "sources/picture/source_panel.h"

#include <cstdint>

struct gui_rec_callback;
struct gui_rec_picture;
struct source_ctx;

// Each source's panels and its builder of panel 0 or 1. The handlers
// answer msg_build_panels with source_panel_answer (after
// source_panel_make_previews where they keep previews) and release the
// panels at msg_free.
#define PICTURE_PANELS(src)           \
    extern gui_panel src##_panels[2]; \
    void src##_panel(int32_t index);
PICTURE_PANELS(black)
PICTURE_PANELS(picblur)
PICTURE_PANELS(shifter)
PICTURE_PANELS(noise)
PICTURE_PANELS(render)
PICTURE_PANELS(srcslot)
PICTURE_PANELS(genetron)
PICTURE_PANELS(picwave)
PICTURE_PANELS(picmaze)
PICTURE_PANELS(picblock)
PICTURE_PANELS(picliner)
PICTURE_PANELS(picplasma)
#undef PICTURE_PANELS

// Black's panel over three levels: the background and three bars "  r",
// "  g", "  b" (5 x 8 cells, 0..255) at columns 1, 7 and 13. db19's panel
// is the same over its own levels.
struct black_level_panel {
    gui_rec_fader bars[3];
    gui_layout_entry rows[5];
    black_level_panel(int32_t *red, int32_t *green, int32_t *blue);
    black_level_panel(const black_level_panel &) = delete;
    black_level_panel &operator=(const black_level_panel &) = delete;
};

// The channel previews of the sources that show one: picblur, render and
// source never draw into them, so the refresh keeps them as built.
extern source_panel_previews picblur_previews;
extern source_panel_previews render_previews;
extern source_panel_previews srcslot_previews;
void picblur_panel_preview(uint8_t bit, gui_rec_callback *record);
// msg_free of the sources with pictures of their own: panels, previews and
// per-side pictures released.
void picblur_free_panels();
void render_free_panels();
void srcslot_free_panels();
void shifter_free_panels();
void render_panel_preview(uint8_t bit, gui_rec_callback *record);
void srcslot_panel_preview(uint8_t bit, gui_rec_callback *record);

// Picblur: the 320 x 8 name lines of the two sides (both panels show the
// one chosen by picblur_panel_init_name), the prev/next row over the
// current bank, the preview's wheel, the name line's update.
extern picture picblur_name_line[2];
void picblur_panel_init_name();
void picblur_panel_step(int32_t index);
void picblur_panel_wheel(gui_rec_picture *record);
void picblur_panel_name(gui_rec_picture *record);

// Shifter: the 80 x 60 preview of each side (nothing draws into it).
extern picture shifter_preview[2];

// Source: the shown channel through a getter and a setter.
int32_t srcslot_panel_get_source();
void srcslot_panel_set_source(int32_t index);
