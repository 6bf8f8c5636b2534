// The row patterns of the posteffect panels: a stage switch, the small
// switches, knob and level groups, key faders, fader-mode cycles, generator
// selectors and thumbnails, each expanding into the layout rows that show
// it. The records they make point at fields of one posteffect_set (the
// unit's working set) and live as long as the builder that made them.
//
// Threads: the engine thread, which builds and routes the operator GUI.
#pragma once

#include "gui/gui_button.h"
#include "gui/gui_canvas.h"
#include "gui/gui_choice.h"
#include "gui/gui_item.h"
#include "gui/gui_pad.h"
#include "gui/gui_states.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

struct posteffect_set;
struct lfo_gen;
struct gui_rec_knob;
struct gui_rec_fader;

// The widget kinds the patterns place.
enum gui_pfx_kind : int32_t {
    gui_pfx_kind_fader = 0,
    gui_pfx_kind_number = 1,
    gui_pfx_kind_options = 2,
    gui_pfx_kind_button = 3,
    gui_pfx_kind_states = 4,
    gui_pfx_kind_text = 5,
    gui_pfx_kind_dyntext = 6,
    gui_pfx_kind_canvas = 7,
    gui_pfx_kind_buttonrow = 9,
    gui_pfx_kind_picture = 11,
    gui_pfx_kind_callback = 12,
    gui_pfx_kind_colour = 13,
    gui_pfx_kind_knob = 15,
    gui_pfx_kind_toggle = 16,
    gui_pfx_kind_xypad = 17,
    gui_pfx_kind_cycle = 19,
    gui_pfx_kind_input = 20,
    gui_pfx_kind_number_fn = 23,
    gui_pfx_kind_cycle_fn = 24,
    gui_pfx_kind_cycle_named = 28,
    gui_pfx_kind_knob_fn = 29,
    gui_pfx_kind_modsrc = 30,
    gui_pfx_kind_number_fmt = 33,
    gui_pfx_kind_xypad2 = 43,
};

// A layout list under construction with the records and texts its rows
// point at. Records are kept at stable addresses until the builder goes.
class gui_pfx_rows {
public:
    gui_pfx_rows(posteffect_set *set, int32_t gen_a, int32_t gen_b) : set(set), gen_a(gen_a), gen_b(gen_b) {}

    template <class R> R *add(int32_t kind, int32_t x, int32_t y, const R &record)
    {
        auto kept_record = std::make_shared<R>(record);
        kept.push_back(kept_record);
        rows.push_back({kind, x, y, 0, kept_record.get()});
        return kept_record.get();
    }
    // A record kept at a stable address without a row of its own.
    template <class R> R *own()
    {
        auto kept_record = std::make_shared<R>();
        kept.push_back(kept_record);
        return kept_record.get();
    }
    const char *text(std::string t)
    {
        texts.push_back(std::move(t));
        return texts.back().c_str();
    }
    template <class E> const E *table(std::vector<E> entries)
    {
        auto kept_table = std::make_shared<std::vector<E>>(std::move(entries));
        kept.push_back(kept_table);
        return kept_table->data();
    }
    template <class E> const E *table(std::initializer_list<E> entries) { return table(std::vector<E>(entries)); }
    // The list ended with its kind -1 row (once; later rows go after it).
    const gui_layout_entry *finish()
    {
        if (rows.empty() || rows.back().kind != -1)
            rows.push_back({-1, 0, 0, 0, nullptr});
        return rows.data();
    }
    // Rows before the end row.
    int32_t count() const { return (int32_t)rows.size() - (!rows.empty() && rows.back().kind == -1 ? 1 : 0); }

    posteffect_set *set;
    int32_t gen_a, gen_b;       // the codes a generator selector allows unless told others
    std::vector<gui_layout_entry> rows;

private:
    std::vector<std::shared_ptr<void>> kept;
    std::deque<std::string> texts;
};

// Stage switch NAME: a toggle labelled with the stage name and its lamp.
gui_rec_toggle *gui_pfx_stage_switch(gui_pfx_rows &b, int32_t x, int32_t y, const char *name, uint8_t *value,
                                     const char *help_off, const char *help_on);
// The same with the switch glyph in place of a name.
gui_rec_toggle *gui_pfx_glyph_switch(gui_pfx_rows &b, int32_t x, int32_t y, uint8_t *value, const char *help_off,
                                     const char *help_on);
gui_rec_toggle *gui_pfx_small_switch(gui_pfx_rows &b, int32_t x, int32_t y, const char *word, uint8_t *value,
                                     const char *help_off, const char *help_on);
// Luma (0) or rgb (1) mixing.
void gui_pfx_mix_switch(gui_pfx_rows &b, int32_t x, int32_t y, uint8_t *value, const char *help_off,
                        const char *help_on);
void gui_pfx_dir_switch(gui_pfx_rows &b, int32_t x, int32_t y, uint8_t *value, const char *help_off,
                        const char *help_on);
// A toggle with labels of its own.
gui_rec_toggle *gui_pfx_toggle(gui_pfx_rows &b, int32_t x, int32_t y, uint8_t *value, const char *off,
                               const char *help_off, const char *on, const char *help_on);
// A multi-state label through a getter and a setter; labels and helps
// alternate in `entries`.
void gui_pfx_states(gui_pfx_rows &b, int32_t x, int32_t y, std::initializer_list<gui_states_entry> entries,
                    int32_t (*getter)(), void (*setter)(int32_t));
// A gui_kind_states with the labels of a stage switch NAME.
void gui_pfx_stage_states(gui_pfx_rows &b, int32_t x, int32_t y, const char *name, int32_t (*getter)(),
                          void (*setter)(int32_t), const char *help_off, const char *help_on);

// Knob group NAME: knob, number "~169~~170~#0e#NAME" three rows below,
// glyph switch right of the knob and a generator selector further right.
// A null `gen` leaves the selector out.
struct gui_pfx_knob_group {
    const char *name;
    int32_t *value;
    int32_t minimum, maximum;
    const char *help;
    uint8_t *on;
    const char *help_off, *help_on;
    uint8_t *gen;
    const char *gen_help;
    int32_t number_maximum = 0;     // the number's own maximum when not 0
};
gui_rec_knob *gui_pfx_knob_group_rows(gui_pfx_rows &b, int32_t x, int32_t y, const gui_pfx_knob_group &g);
// A knob and its number three rows below on the same value.
gui_rec_knob *gui_pfx_knob_number(gui_pfx_rows &b, int32_t x, int32_t y, const char *label, int32_t *value,
                                  int32_t minimum, int32_t maximum, const char *help, int32_t number_maximum = 0);
// A vertical 3 x 4 fader without label and the number "#02#~169~level"
// below it on the same value.
gui_rec_number *gui_pfx_level_group(gui_pfx_rows &b, int32_t x, int32_t y, int32_t *value, int32_t minimum,
                                    int32_t maximum, const char *help, const char *label = "#02#~169~level");
void gui_pfx_key_fader(gui_pfx_rows &b, int32_t x, int32_t y, int32_t *value, const char *help);
// The ten fader modes, and `extra` labels after them.
void gui_pfx_fader_cycle(gui_pfx_rows &b, int32_t x, int32_t y, uint8_t *value,
                         std::initializer_list<gui_cycle_entry> extra = {});
// A generator selector with the builder's codes (or the codes given).
void gui_pfx_selector(gui_pfx_rows &b, int32_t x, int32_t y, uint8_t *gen, const char *help, int32_t code_a = -1,
                      int32_t code_b = -1);
// A 32 x 24 picture stepped by the wheel.
gui_rec_picture *gui_pfx_thumbnail(gui_pfx_rows &b, int32_t x, int32_t y, const char *help,
                                   void (*click)(gui_rec_picture *), void (*update)(gui_rec_picture *));

gui_rec_fader *gui_pfx_fader(gui_pfx_rows &b, int32_t x, int32_t y, const char *label, uint8_t mode, uint8_t width,
                             uint8_t height, int32_t *value, int32_t minimum, int32_t maximum, const char *help);
gui_rec_number *gui_pfx_number(gui_pfx_rows &b, int32_t x, int32_t y, const char *label, int32_t *value,
                               int32_t minimum, int32_t maximum, const char *help);
gui_rec_number_fmt *gui_pfx_number_fmt(gui_pfx_rows &b, int32_t x, int32_t y, const char *format, int32_t digits,
                                       int32_t *value, int32_t minimum, int32_t maximum, const char *help);
void gui_pfx_text(gui_pfx_rows &b, int32_t x, int32_t y, const char *text);
void gui_pfx_cycle(gui_pfx_rows &b, int32_t x, int32_t y, uint8_t *value, std::initializer_list<gui_cycle_entry> entries);
void gui_pfx_options(gui_pfx_rows &b, int32_t x, int32_t y, int32_t (*getter)(), void (*setter)(int32_t),
                     std::initializer_list<gui_options_entry> entries);
void gui_pfx_button(gui_pfx_rows &b, int32_t x, int32_t y, const char *label, void (*callback)(), const char *help);
void gui_pfx_buttonrow(gui_pfx_rows &b, int32_t x, int32_t y, void (*callback)(int32_t),
                       std::initializer_list<gui_buttonrow_entry> entries);
gui_rec_xypad *gui_pfx_pad(gui_pfx_rows &b, int32_t x, int32_t y, int32_t size_x, int32_t size_y, int32_t *px,
                           int32_t *py, gui_pad_point range, const char *help, void (*paint)(gui_rec_xypad *));
// Two "%04d" numbers x and y (one row apart) over a frame position, their
// maxima refitted to the frame.
void gui_pfx_frame_numbers(gui_pfx_rows &b, int32_t x, int32_t y, int32_t *px, int32_t *py, const char *x_help,
                           const char *y_help);
// A 33 x 25 pad over a frame position with its numbers right of it.
void gui_pfx_frame_pad(gui_pfx_rows &b, int32_t x, int32_t y, int32_t *px, int32_t *py, const char *help);
void gui_pfx_colour(gui_pfx_rows &b, int32_t x, int32_t y, int32_t *red, int32_t *green, int32_t *blue,
                    const char *help);
// The rows every panel ends with: the chained set, its position, the
// set's on flag and RST.
void gui_pfx_shared_rows(gui_pfx_rows &b);
// The two generator blocks of a panel at (1,47) and (21,47): generators
// `first` and `first` + 1 (1-based) of the set.
void gui_pfx_generator_blocks(gui_pfx_rows &b, int32_t first);
