// Combos: stored posteffect sets with a name, a description and a 64 x 24
// icon, kept in 450 rows, read from the combo files of the data folder at
// start-up and written by the combo page's SAVE; applied to a render slot
// at once or through the set cross-fade, by the "combo" command, the combo
// page and the tick's autochange.
//
// Threads: engine thread only (start-up, the frame tick's commands, the
// posteffect tick, the GUI's routing).
#pragma once

#include "gfxlib/gfx_picture.h"
#include "posteffects/posteffects.h"

#include <cstdint>
#include <string>

struct combo_slot {
    uint8_t used;
    char name[64];              // upper case
    char description[71];
    picture name_picture;       // the name in the GUI's small font, 8-bit
    picture icon;               // 64 x 24, 32-bit (owned by the row)
    posteffect_set *set;        // owned by the row; null while unused
};
// Rows 0..449, and row 450: only its set, the clean set taken at the end
// of loading, which "combo,...,apply,def" applies.
inline constexpr int32_t combo_row_default = combo_slot_count;
extern combo_slot combo_slots[combo_slot_count + 1];
// Rows in use after loading.
extern int32_t combo_count;

inline constexpr int32_t combo_icon_width = 64;
inline constexpr int32_t combo_icon_height = 24;
inline constexpr int32_t combo_icon_file_size = 18 + combo_icon_width * combo_icon_height * 3;
inline constexpr const char *combo_default_icon = "morphotrack\\gui\\wpe_combo_noicon.tga";
inline constexpr const char *combo_folder = "morphotrack\\combos\\";

// Loads every combo file of the data folder's combos folder (start-up,
// after the unit's own start-up).
void combo_load_all();
// Frees every row (tests, and a second start-up).
void combo_free_all();
// Frees row 0..449 (its set, name picture and icon; the file stays). The
// row leaves every slot's selected and marked bytes and a fade running
// towards it ends, so neither the autochange nor the fade reads the freed
// set afterwards. False when the row was not in use.
bool combo_delete(int32_t row);

// What the combo page's SAVE hands over: the name (at most 13 characters
// are taken) and description texts, the render slot whose live set is
// saved, and where in the working frame the icon is grabbed.
struct combo_save_request {
    std::string name;
    std::string description;
    int32_t slot = 0;
    int32_t grab_x = 0, grab_y = 0;
};
// Stores the slot's live set in the first free row with its icon and
// writes its files; the row, or -1 (empty name, no free row).
int32_t combo_save(const combo_save_request &request);
// Writes the combo file and the icon file of a row from the live set of
// `slot`; the stamp used ("DDMMYY-HHMMSS", with "-n" when that name was
// taken), empty on failure.
std::string combo_write_file(int32_t row, int32_t slot);
// The line writer of the save message: the text and CR LF into the combo
// file being written.
void combo_write_line(const char *text);

// Copies the source over the set and writes -1 to its rebuild markers.
void combo_copy_set(posteffect_set *set, const posteffect_set *source);
// Applies combo `row` (0..450) to the live set of render slot 0..3: at once,
// or through the cross-fade when the slot's xfade_on is set. A row holding
// no set does nothing. False when nothing was applied.
bool combo_apply(int32_t slot, int32_t row);
// Starts the cross-fade of the slot's live set to combo `row`.
void combo_fade_start(int32_t slot, int32_t row);

// Rewrites the live set of render slot 0..3 between the fade's from set and
// the target combo's set at the fade's elapsed time (one tick of the fade).
void posteffects_crossfade_sets(int32_t slot);
// The same into a given live set (the tick's own).
void posteffects_crossfade_set(posteffect_set *live, int32_t slot);
// T, the steps a fade of the record's duration lasts: 10 per unit of
// duration, and at least 10.
int32_t posteffects_fade_length(const combo_fade &f);
// The fade's share of the tick: true while a fade ran this tick (the
// caller then does nothing else).
bool posteffects_fade_tick(posteffect_set *s, int32_t slot, int32_t steps);
// The autochange's share of the tick.
void posteffects_autochange_tick(posteffect_set *s, int32_t slot, int32_t steps);
