// The 65-stage table. A stage's row is its id; the table order is the
// default run order. The enabled tests read only the set (GAPPER's also
// rearms its frame counter while it is off). Stages with a row form name
// its prepare last.
//
// Threads: the table is written only by tests that point posteffect_stages
// elsewhere; the enabled tests run on the thread rendering the set.
#include "posteffects/posteffects.h"
#include "posteffects/stages/posteffects_stages.h"

#include <cstring>

// While GAPPER is off its run counter follows its frame count, so it
// starts from a full count when switched on.
static bool posteffects_gapper_enabled(posteffect_set *s)
{
    // Leaving before the assignment below keeps a count in progress intact, since this test is
    // repeated while the effect is on and would otherwise refill the counter each time.
    if (s->gapper)
        return true;
    // This write makes the test more than a query: it has to be called while GAPPER is off, and a
    // caller that cached the answer or skipped the call would leave an old remainder in
    // gapper_run. Because it repeats on every such call, a gapper_frames changed from 5 to 8 while
    // the effect is off is picked up by the next test. It is also why the enabled tests take a set
    // they can modify.
    s->gapper_run = s->gapper_frames;
    return false;
}

// Each row gives display name, id name, apply function, enabled test and, optionally, prepare; a
// row that omits the last gets a null pointer. Inserting or moving a row renumbers the ids after
// it. The extra element holds the null row that ends a scan. Many tests skip a stage whose amount
// is neutral: zero for most, 64 for saturation, 128 for stretch, 255 for the colour levels. A
// nonzero _gen field keeps the stage enabled even then, so saturation at 64 runs only with
// saturation_level_gen set. STROBO also stays enabled while strobo_phase is nonzero, after its
// switch is off.
static posteffect_stage posteffects_builtin_stages[posteffect_stage_count + 1] = {
    {"ROTATE 90", "rotate_90", posteffects_stage_rotate_90,
     [](posteffect_set *s) -> bool { return s->rotate_90; }},
    {"SCREENSHOT", "screenshot", posteffects_stage_screenshot,
     [](posteffect_set *s) -> bool { return s->screenshot_hold || s->screenshot_take; }},
    {"PUSH", "push", posteffects_stage_push,
     [](posteffect_set *s) -> bool { return s->push; }},
    {"MERGE IN", "merge_in", posteffects_stage_merge_in,
     [](posteffect_set *s) -> bool { return s->merge; }},
    {"GEOMETRIC", "geometric", posteffects_stage_geometric,
     [](posteffect_set *s) -> bool { return s->gpf_on; }},
    {"MEDIAN", "median", posteffects_stage_median,
     [](posteffect_set *s) -> bool { return s->median; }},
    {"FEEDBACK OUT", "feedback_out", posteffects_stage_feedback_out,
     [](posteffect_set *s) -> bool { return s->feedback && (s->feedback_level || s->feedback_level_gen); }},
    {"POP", "pop", posteffects_stage_pop,
     [](posteffect_set *s) -> bool { return s->pop_r || s->pop_g || s->pop_b; }},
    {"RASTER", "raster", posteffects_stage_raster,
     [](posteffect_set *s) -> bool { return s->raster; }},
    {"LENS/TWIRL", "lens_twirl", posteffects_stage_lens_twirl,
     [](posteffect_set *s) -> bool { return s->lens_twirl; }},
    {"FLIP", "flip", posteffects_stage_flip,
     [](posteffect_set *s) -> bool { return s->flip_hor || s->flip_ver; },
     posteffects_flip_prepare},
    {"MIRROR", "mirror", posteffects_stage_mirror,
     [](posteffect_set *s) -> bool { return s->mirror_hor || s->mirror_ver; },
     posteffects_mirror_prepare},
    {"MIRROR SMOOTH", "mirror_smooth", posteffects_stage_mirror_smooth,
     [](posteffect_set *s) -> bool { return s->mirror_hor_cross || s->mirror_ver_cross; }},
    {"ZOOM2X", "zoom2x", posteffects_stage_zoom2x,
     [](posteffect_set *s) -> bool { return s->zoom2x || s->zoom2x_step; }},
    {"ZOOM", "zoom", posteffects_stage_zoom,
     [](posteffect_set *s) -> bool { return s->zoom && (s->zoom_size || s->zoom_size_gen); }},
    {"MOSAIC", "mosaic", posteffects_stage_mosaic,
     [](posteffect_set *s) -> bool { return s->mosaic && (s->mosaic_size || s->mosaic_size_gen); }},
    {"MOSAIC 8/16", "mosaic_8/16", posteffects_stage_mosaic_816,
     [](posteffect_set *s) -> bool { return s->mosaic816; }},
    {"VECTORIZE", "vectorize", posteffects_stage_vectorize,
     [](posteffect_set *s) -> bool { return s->vectorize; }},
    {"BLUR", "blur", posteffects_stage_blur,
     [](posteffect_set *s) -> bool { return s->blur; }},
    {"GAUSIAN", "gausian", posteffects_stage_gausian,
     [](posteffect_set *s) -> bool { return s->gausian && (s->gausian_size || s->gausian_size_gen); },
     posteffects_gausian_prepare},
    {"GRAY", "gray", posteffects_stage_gray,
     [](posteffect_set *s) -> bool { return s->gray; }},
    {"EMBOSS", "emboss", posteffects_stage_emboss,
     [](posteffect_set *s) -> bool { return s->emboss; }},
    {"NEGA", "nega", posteffects_stage_nega,
     [](posteffect_set *s) -> bool { return s->nega; }},
    {"STROBO", "strobo", posteffects_stage_strobo,
     [](posteffect_set *s) -> bool { return s->strobo || s->strobo_phase; }},
    {"MERGE SWAP", "merge_swap", posteffects_stage_merge_swap,
     [](posteffect_set *s) -> bool { return s->merge_swap; }},
    {"THRESHOLD", "threshold", posteffects_stage_threshold,
     [](posteffect_set *s) -> bool { return s->trashhold; }},
    {"POSTERIZE", "posterize", posteffects_stage_posterize,
     [](posteffect_set *s) -> bool { return s->posterize && (s->posterize_level || s->posterize_level_gen); }},
    {"DITHER", "dither", posteffects_stage_dither,
     [](posteffect_set *s) -> bool { return s->dither; }},
    {"FONT", "font", posteffects_stage_font,
     [](posteffect_set *s) -> bool { return s->font; }},
    {"MODULO", "modulo", posteffects_stage_modulo,
     [](posteffect_set *s) -> bool { return s->modulo; }},
    {"VERTICAL 3D", "vertical3d", posteffects_stage_vertical3d,
     [](posteffect_set *s) -> bool { return s->vertical3d && (s->vertical3d_size || s->vertical3d_size_gen); }},
    {"LUMA PIXEL", "luma_pixel", posteffects_stage_luma_pixel,
     [](posteffect_set *s) -> bool { return s->luma_pixel && (s->luma_pixel_size || s->luma_pixel_size_gen); }},
    {"LUMA BLUR", "luma_blur", posteffects_stage_luma_blur,
     [](posteffect_set *s) -> bool { return s->luma_blur && (s->luma_blur_size || s->luma_blur_size_gen); }},
    {"EMBOSS BLUR", "emboss_blur", posteffects_stage_emboss_blur,
     [](posteffect_set *s) -> bool { return s->emboss_blur && (s->emboss_blur_size || s->emboss_blur_size_gen); }},
    {"PIX. INTERPOL", "pixelate_interpol", posteffects_stage_pixelate_interpol,
     [](posteffect_set *s) -> bool { return s->pixelate_interpol && (s->pixelate_interpol_size || s->pixelate_interpol_size_gen); }},
    {"OFFSET", "offset", posteffects_stage_offset,
     [](posteffect_set *s) -> bool { return s->offset && (s->offset_level || s->offset_level_gen); },
     posteffects_offset_prepare},
    {"TILE", "tile", posteffects_stage_tile,
     [](posteffect_set *s) -> bool { return s->tile && (s->tile_size || s->tile_size_gen); }},
    {"SHIFT", "shift", posteffects_stage_shift,
     [](posteffect_set *s) -> bool { return s->pos_x || s->pos_y || s->pos_gen; },
     posteffects_shift_prepare},
    {"DIFFERENCE", "difference", posteffects_stage_difference,
     [](posteffect_set *s) -> bool { return s->difference; }},
    {"HUE", "hue", posteffects_stage_hue,
     [](posteffect_set *s) -> bool { return s->hue && (s->hue_level || s->hue_level_gen); },
     posteffects_hue_prepare},
    {"SATURATION", "saturation", posteffects_stage_saturation,
     [](posteffect_set *s) -> bool { return s->saturation && (s->saturation_level != 64 || s->saturation_level_gen); },
     posteffects_saturation_prepare},
    {"LEVELS", "levels", posteffects_stage_levels,
     [](posteffect_set *s) -> bool { return s->red_level < 255 || s->green_level < 255 || s->blue_level < 255 || s->red_level_gen || s->green_level_gen || s->blue_level_gen; },
     posteffects_levels_prepare},
    {"ZOOM OUT", "zoom_out", posteffects_stage_zoom_out,
     [](posteffect_set *s) -> bool { return s->zoom_out && (s->zoom_out_size || s->zoom_out_size_gen); }},
    {"3D SPHERE", "3dsphere", posteffects_stage_sphere3d,
     [](posteffect_set *s) -> bool { return s->sphere3d && (s->sphere3d_size || s->sphere3d_size_gen); }},
    {"3D PLANE", "3dplane", posteffects_stage_plane3d,
     [](posteffect_set *s) -> bool { return s->plane3d; }},
    {"STRETCH", "stretch", posteffects_stage_stretch,
     [](posteffect_set *s) -> bool { return s->stretch && (s->stretch_level != 128 || s->stretch_level_gen); }},
    {"COUNTOUR", "countour", posteffects_stage_countour,
     [](posteffect_set *s) -> bool { return s->countour && (s->countour_step || s->countour_step_gen); }},
    {"HISTO DIST", "histo_dist", posteffects_stage_histo_dist,
     [](posteffect_set *s) -> bool { return s->histodistort && (s->histodistort_level || s->histodistort_level_gen); }},
    {"FEEDBACK IN", "feedback_in", posteffects_stage_feedback_in,
     [](posteffect_set *s) -> bool { return s->feedback; }},
    {"GAPPER", "gapper", posteffects_stage_gapper,
     [](posteffect_set *s) -> bool { return posteffects_gapper_enabled(s); },
     posteffects_gapper_prepare},
    {"GAMMA", "gamma", posteffects_stage_gamma,
     [](posteffect_set *s) -> bool { return s->gamma; }},
    {"KALEIDO", "kaleido", posteffects_stage_kaleido,
     [](posteffect_set *s) -> bool { return s->kaleido; }},
    {"COPPER", "copper", posteffects_stage_copper,
     [](posteffect_set *s) -> bool { return s->copper && (s->copper_level || s->copper_level_gen); }},
    {"CRT", "crt", posteffects_stage_crt,
     [](posteffect_set *s) -> bool { return s->crt; }},
    {"RGB SPLIT", "rgb_split", posteffects_stage_rgb_split,
     [](posteffect_set *s) -> bool { return s->rgb_split; }},
    {"BLOCK SWAP", "block_swap", posteffects_stage_block_swap,
     [](posteffect_set *s) -> bool { return s->block_swap; }},
    {"PIXEL SORT", "pixel_sort", posteffects_stage_pixel_sort,
     [](posteffect_set *s) -> bool { return s->pixel_sort; }},
    {"MERGE OUT", "merge_out", posteffects_stage_merge_out,
     [](posteffect_set *s) -> bool { return s->merge && (s->merge_level || s->merge_level_gen); }},
    {"FADER SNAP", "fader_snap", posteffects_stage_fader_snap,
     [](posteffect_set *s) -> bool { return s->fader_snap_take || s->fader_snap_live; }},
    {"SHARPEN", "sharpen", posteffects_stage_sharpen,
     [](posteffect_set *s) -> bool { return s->sharpen; }},
    {"GRAD MAP", "grad_map", posteffects_stage_grad_map,
     [](posteffect_set *s) -> bool { return s->grad_map; }},
    {"VECT GRAD", "vect_grad", posteffects_stage_vect_grad,
     [](posteffect_set *s) -> bool { return s->grad_vect; }},
    {"OVERLAY", "overlay", posteffects_stage_overlay,
     [](posteffect_set *s) -> bool { return s->overlay; }},
    {"NOISE", "noise", posteffects_stage_noise,
     [](posteffect_set *s) -> bool { return s->noise && (s->noise_level || s->noise_level_gen); }},
    {"JSCODE", "jscode", posteffects_stage_jscode,
     [](posteffect_set *s) -> bool { return s->jscode; }},
    {nullptr, nullptr, nullptr, nullptr},
};

// Lookups go through this pointer and not the array, so pointing it elsewhere changes what
// posteffects_stage_find sees. A replacement table must end with a row whose display_name is null,
// and every row before that needs a non-null id_name, because the search passes it straight to
// strcmp. The pointer is plain and unsynchronised, so it should change only while no other thread
// is reading it.
posteffect_stage *posteffect_stages = posteffects_builtin_stages;

// Gives the built-in table whatever posteffect_stages currently points at, so code that has
// redirected the pointer can copy rows from here or put the original back.
posteffect_stage *posteffect_stages_builtin()
{
    // The array is static to this file and lives as long as the program, so the caller must not
    // free it. It is handed out writable, not as a copy: an edit through the result changes the
    // built-in rows for every later reader.
    return posteffects_builtin_stages;
}

// Turns a stage's id name into its id, which is its row in the table posteffect_stages points at
// when called. The match is exact and case-sensitive on id_name, not on the display name:
// "pixelate_interpol" finds its row while "PIX. INTERPOL" does not. In the built-in table "mosaic"
// gives 15 and "mosaic_8/16" gives 16, as a shared prefix is not enough. The argument must not be
// null.
int32_t posteffects_stage_find(const char *id_name)
{
    // The scan stops at the null display_name and not at posteffect_stage_count, so a shorter or
    // longer replacement table works too. Rows are tried in order and the first match wins if two
    // share an id name; looking up "flip" in the built-in table compares eleven rows and returns
    // 10.
    for (int32_t id = 0; posteffect_stages[id].display_name; id++)
        if (strcmp(posteffect_stages[id].id_name, id_name) == 0)
            return id;
    // An unknown name yields -1, which callers have to check before indexing, since it would
    // address memory ahead of the first row. An id of 0 is a valid result (ROTATE 90 in the
    // built-in table), so the check must be for a negative value and not for zero.
    return -1;
}
