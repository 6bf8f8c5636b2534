// The record interpreter: the dispatch of a due event by its command word,
// and the commands on the mixer channels, their sources, the mixer
// parameters, the faders, the master blur, the posteffect sets, the keys
// and the mouse.
//
// State: none of its own; the commands write the channel table, the mixer
// state, the posteffect sets and the input record on the engine thread
// between the channel renders and the mix.
#include "show/records_commands.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/engine_settings.h"
#include "core/input_event.h"
#include "core/engine/input.h"
#include "core/log.h"
#include "core/source.h"
#include "core/text.h"
#include "gui/gui.h"
#include "mixer/faders/fader_modes.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects.h"
#include "show/midi.h"

#include <algorithm>
#include <cstring>

// Runs a due event by turning its command word into one handler call and its argument text into
// fields. The handlers translate a target word into a channel or input target, then write the
// mixer, posteffect, fader or input state directly. Channel and posteffect lines travel in a stack
// context with a private copy of the input record, while key, mouse and fader input work on the
// shared record itself. Key and MIDI commands borrow the modifier state and must put it back
// before returning. The fader input functions work the other way round: they apply a change first
// and then add it to the list as an event that is already done.
struct records_command_row {
    const char *word;
    records_command_fn run;
};

// Compared in this order; the first equal word runs.
static const records_command_row records_commands[] = {
    {"source", records_cmd_source},
    {"key_down", records_cmd_key_down},
    {"key_up", records_cmd_key_up},
    {"mixer", records_cmd_mixer},
    {"value", records_cmd_mixer},
    {"fader", records_cmd_fader_mode<0>},
    {"fader2", records_cmd_fader_mode<1>},
    {"fader3", records_cmd_fader_mode<2>},
    {"fader_param", records_cmd_fader_param<0>},
    {"fader_seq", records_cmd_fader_seq<0>},
    {"fader_param_seq", records_cmd_fader_param_seq<0>},
    {"fader2_param", records_cmd_fader_param<1>},
    {"fader2_seq", records_cmd_fader_seq<1>},
    {"fader2_param_seq", records_cmd_fader_param_seq<1>},
    {"fader3_param", records_cmd_fader_param<2>},
    {"fader3_seq", records_cmd_fader_seq<2>},
    {"fader3_param_seq", records_cmd_fader_param_seq<2>},
    {"blur", records_cmd_blur},
    {"blur_seq", records_cmd_blur_seq},
    {"midiOFF", records_cmd_midi},
    {"mouse_position", records_cmd_mouse_position},
    {"mouse_buttons", records_cmd_mouse_buttons},
    {"mouse_wheel", records_cmd_mouse_wheel},
    {"mouse_wheel_button", records_cmd_mouse_wheel_button},
    {"posteffect", records_cmd_posteffect},
    {"combo", records_cmd_combo},
    {"state", records_cmd_state},
    {"insert", records_cmd_insert},
    {"insert+", records_cmd_insert_plus},
    {"insert_rand", records_cmd_insert_rand},
    {"goto", records_cmd_goto},
    {"music", records_cmd_nothing},
    {"music_play", records_cmd_nothing},
    {"music_replay", records_cmd_nothing},
    {"music_stop", records_cmd_music_stop},
    {"music_volume", records_cmd_music_volume},
    {"module_position", records_cmd_module_position},
    {"module_instrument", records_cmd_module_instrument},
    {"log", records_cmd_log},
    {"time", records_cmd_time},
    {"date", records_cmd_time},
    {"screen_snap", records_cmd_screen_snap},
    {"state_snap", records_cmd_state_snap},
    {"timeline_delete_up", records_cmd_delete_up},
    {"quenda", records_cmd_quenda},
    {"nop", records_cmd_nothing},
    {"end", records_cmd_end},
    {"cmd", records_cmd_cmd},
    {"record", records_cmd_record},
    {"screenshot", records_cmd_screen_snap},
    {"eof", records_cmd_nothing},
    {"fx_scene_fade", records_cmd_scene_fade},
    {"fx_overlay", records_cmd_overlay},
    {"$define", records_cmd_define},
    {"preset", records_cmd_preset},
    {"shader", records_cmd_shader},
    {"engine", records_cmd_engine},
    {nullptr, nullptr},
};

// Looks the word up by exact comparison and returns after the first match, so a word that matches
// no row falls out of the loop without a log line. The event's done flag is not touched here.
void records_execute(record_event *event)
{
    if (!event || !event->command)
        return;
    for (const records_command_row *row = records_commands; row->word; row++) {
        if (strcmp(row->word, event->command) != 0)
            continue;
        // A bare command reads its fields from an empty text.
        records_args a{};
        // The args only borrow from the event: text and rest point into its argument string, so
        // they are valid no longer than the event is.
        a.event = event;
        a.text = event->argument ? event->argument : "";
        records_param_name(a.text, a.field0);
        records_param_value(a.text, a.field1);
        a.field2 = records_field(a.text, 2);
        // For "down,select,all,on" field0 is "down", field1 "select", field2 "all" and rest
        // "select,all,on". Handlers that forward a line pass rest, so the next splitter sees
        // "select" as its own first field.
        const char *comma = strchr(a.text, ',');
        a.rest = comma ? comma + 1 : "";
        row->run(a);
        return;
    }
}

// The results are not all channel numbers: 4 and 32 name groups. A caller must check the range
// before it indexes a channel array with the result.
int32_t records_target_by_word(const char *word)
{
    static const struct {
        const char *word;
        int32_t target;
    } words[] = {
        {"down", 0}, {"s1", 0}, {"up", 1}, {"s2", 1}, {"right", 2}, {"s3", 2}, {"master", 3}, {"mst", 3},
        {"downup", 4}, {"updown", 4}, {"s1s2", 4}, {"all", 32}, {nullptr, 0},
    };
    // A null word fails the loop condition at once and gives -1 like an unknown one.
    for (int i = 0; word && words[i].word; i++)
        if (strcmp(words[i].word, word) == 0)
            return words[i].target;
    return -1;
}

int32_t records_slot_by_name(const char *word)
{
    // The channel rows' first and second names are the target words 0..3.
    int32_t target = records_target_by_word(word);
    // Groups are refused here: "s2" gives 1, but "downup" (4) and "all" (32) give -1.
    return target >= 0 && target <= 3 ? target : -1;
}

// The caller may pass input_current itself, as the fader input does; then the live mouse fields
// are overwritten, not a copy's.
void records_fill_input_event(input_event &copy, int target)
{
    if (target == -1) {
        // Indexed by GUI page: page 0 gives target 0, page 5 gives target 1, page 7 gives -1 and
        // so changes nothing. Pages above 8 fall back to target 1.
        static const int32_t page_targets[9] = {0, 3, 4, 5, 6, 1, 2, -1, 7};
        uint8_t page = engine_settings.gui_page;
        target = page <= 8 ? page_targets[page] : 1;
    }
    // The tool pages' selection names no stored target: the copy keeps
    // what it holds.
    if (target < 0 || target >= input_target_count)
        return;
    copy.x = copy.target_x[target];
    copy.y = copy.target_y[target];
    // The mouse generator moves every position handed out, kept on the frame.
    const lfo_gen &g = mixer_state.mouse_gen;
    // The offset is added to the position just read from the target, and the stored target stays
    // unchanged, so repeated calls do not add it up.
    if (g.out_x != 0 || g.out_y != 0) {
        // With x_res 640, a position of 630 and an offset of 20 give 639. The inner max keeps the
        // upper bound from going below 0 when the resolution is 0, because std::clamp needs its
        // bounds in order.
        copy.x = std::clamp(copy.x + g.out_x, 0, std::max(x_res - 1, 0));
        copy.y = std::clamp(copy.y + g.out_y, 0, std::max(y_res - 1, 0));
    }
    copy.button1 = (uint8_t)copy.target_button1[target];
    copy.button2 = copy.target_button2[target];
    copy.wheel = copy.target_wheel[target];
    copy.wheel_button = copy.target_wheel_button[target];
}

// ---- sources and their lines ----

void records_cmd_source(records_args &a)
{
    int32_t channel = records_slot_by_name(a.field0);
    if (strcmp(a.field1, "<none>") == 0) {
        mixer_channel_deactivate(channel);
        return;
    }
    // The registry ends at the first row without a handler, and a null registry counts as empty.
    for (int32_t row = 0; source_registry && source_registry[row].handler; row++) {
        const source_entry &entry = source_registry[row];
        if (entry.kind != source_kind_source || !entry.name || strcmp(entry.name, a.field1) != 0)
            continue;
        if (channel < 0)
            continue;
        // The channel blocks are sized for the loaded rows only: a row the
        // configuration left out would read and write past its block.
        if (entry.state != 1) {
            // A known but unloaded source still ends the old one: the channel is left deactivated
            // and does not keep what it was showing.
            mixer_channel_deactivate(channel);
            engine_log("Records: source %s is not loaded", a.field1);
            return;
        }
        // The order matters to the calls: deactivation runs while the channel still holds its old
        // row, and the parameter reset runs once the new row is in place.
        mixer_channel_deactivate(channel);
        mixer_channels[channel].source = row;
        mixer_channel_reset_params(channel);
        return;
    }
    mixer_channel_deactivate(channel);
    engine_log("Records: can't find source %s", a.field1);
}

// The channels a target word selects: 0..3 one, "all" the four in order.
static int records_target_channels(const char *word, int32_t (&channels)[4])
{
    // The return value is the number of entries filled. For a pair word such as "s1s2" or an
    // unknown word it is 0, so the caller's loop does nothing and the array stays unset.
    int32_t target = records_target_by_word(word);
    if (target >= 0 && target <= 3) {
        channels[0] = target;
        return 1;
    }
    if (target != 32)
        return 0;
    for (int32_t ch = 0; ch < 4; ch++)
        channels[ch] = ch;
    return 4;
}

void records_cmd_state(records_args &a)
{
    int32_t channels[4];
    int n = records_target_channels(a.field0, channels);
    for (int i = 0; i < n; i++) {
        int32_t ch = channels[i];
        // A channel without a source has no handler to take the line, so "all" passes over it and
        // goes on with the others.
        if (mixer_channels[ch].source == -1)
            continue;
        // A fresh copy for each channel, because the fill writes the mouse state of that channel's
        // own target: channels 0..3 read input targets 3..6.
        input_event copy = input_current;
        records_fill_input_event(copy, 3 + ch);
        source_ctx ctx;
        ctx.input = &copy;
        ctx.slot = (uint8_t)ch;
        ctx.params = mixer_channels[ch].params;
        // The unsplit rest goes on, so the source gets its line with the original case and all its
        // commas.
        ctx.line = a.rest;
        source_send_channel(ch, msg_load_line, ctx);
    }
}

static void records_gui_refresh()
{
    // The count is set, not added to, so many commands in one turn ask for no more repaints than a
    // single one.
    if (engine_settings.gui_visible)
        gui_repaint_count = 2;
}

void records_cmd_posteffect(records_args &a)
{
    int32_t ch = records_target_by_word(a.field0);
    // Takes a single channel only; "all" and the pair words are dropped here, unlike in the state
    // command.
    if (ch < 0 || ch > 3)
        return;
    input_event copy = input_current;
    records_fill_input_event(copy, 3 + ch);
    source_ctx ctx;
    ctx.slot = (uint8_t)ch;
    ctx.input = &copy;
    ctx.params = posteffect_sets[ch];
    ctx.line = a.rest;
    posteffects_handler(msg_load_line, &ctx);
    // The context lives on the stack, so the handler's result has to be stored in the channel
    // before returning.
    mixer_channels[ch].pe_status = ctx.result;
    records_gui_refresh();
}

void records_cmd_combo(records_args &a)
{
    int32_t ch = records_target_by_word(a.field0);
    // The range test comes before the cast to a byte, which would turn -1 into 255.
    if (ch >= 0 && ch <= 3) {
        source_ctx ctx;
        ctx.slot = (uint8_t)ch;
        ctx.line = a.rest;
        records_combo_command(&ctx);
    }
    records_gui_refresh();
}

// ---- mixer parameters ----

void records_cmd_mixer(records_args &a)
{
    // Both "mixer" and "value" arrive here, with the parameter name in the first field and its
    // value in the second.
    mixer_param_apply(a.field0, a.field1);
}

// ---- faders and the master blur ----
//
// Fader texts are 30-byte fields: longer preset text is cut.

static int32_t records_step(const char *text)
{
    // Keeps any number inside the eight sequence steps: "9" writes step 7, and a text without a
    // number writes step 0.
    return std::clamp(records_number(text), 0, 7);
}

// The option text, also into the sequence step the fader's last push
// filled.
static void records_fader_param(int fader, const char *text)
{
    auto &f = mixer_state.fader[fader];
    text_copy_field(f.param, text);
    // The step before seq_index, wrapped to 0..7: index 3 gives step 2, and index 0 gives ((-1) %
    // 8 + 8) % 8 = 7. The extra + 8 is needed because % keeps the sign of a negative number in
    // C++.
    text_copy_field(f.seq_param[((f.seq_index - 1) % 8 + 8) % 8], text);
}

// The fader number is a template argument so that each table row is a plain function pointer. The
// header only declares these templates, so their definitions must stay in this file for the
// table's instances to exist.
template <int fader>
void records_cmd_fader_mode(records_args &a)
{
    static void (*const select[3])(const char *) = {mixer_set_fader1_mode, mixer_set_fader2_mode,
                                                     mixer_set_fader3_mode};
    select[fader](a.field0);
}

template <int fader>
void records_cmd_fader_param(records_args &a)
{
    records_fader_param(fader, a.field0);
}

template <int fader>
void records_cmd_fader_seq(records_args &a)
{
    // Writes one step of the sequence directly; the fader's current mode and its seq_index stay as
    // they are.
    text_copy_field(mixer_state.fader[fader].seq[records_step(a.field0)], a.field1);
}

template <int fader>
void records_cmd_fader_param_seq(records_args &a)
{
    text_copy_field(mixer_state.fader[fader].seq_param[records_step(a.field0)], a.field1);
}

void records_cmd_blur(records_args &a)
{
    int32_t &index = mixer_state.blur_seq_index;
    // Brings the index into 0..7 before it is used, even from a negative value: -1 becomes 7.
    index = ((index % 8) + 8) % 8;
    text_copy_field(mixer_state.blur_mode_name, a.field0);
    text_copy_field(mixer_state.blur_seq[index], a.field0);
    // The mode goes into the current step and the index then moves on, so after step 7 the next
    // push overwrites step 0.
    index = (index + 1) % 8;
}

void records_cmd_blur_seq(records_args &a)
{
    text_copy_field(mixer_state.blur_seq[records_step(a.field0)], a.field1);
}

// The input a fader's mode reads: fader 1 target 1, fader 2 target 2, the
// master fader target 0.
static void records_fader_input(int fader, const char *event_word)
{
    static const int32_t targets[3] = {1, 2, 0};
    auto &f = mixer_state.fader[fader];
    // The handler is looked up by the mode name the fader holds now; when no mode has that name,
    // neither the input record nor the list changes.
    const fader_mode *mode = fader_mode_find(f.mode_name);
    if (!mode)
        return;
    records_fill_input_event(input_current, targets[fader]);
    fader_ctx ctx;
    // The handler edits a copy of the option text, so the comparison below can tell whether the
    // input changed anything.
    text_copy_field(ctx.param, f.param);
    ctx.input = &input_current;
    mode->handler(3, &ctx);
    // The last byte is forced to zero so that strcmp stays inside the buffer even if the handler
    // filled it completely.
    ctx.param[sizeof ctx.param - 1] = 0;
    // Input that leaves the text unchanged adds no event.
    if (strcmp(ctx.param, f.param) == 0)
        return;
    records_fader_param(fader, ctx.param);
    // Recorded as done because the change is already applied, so the due walk passes over it until
    // a re-arm makes it pending. The text comes from the fader's field, so the event holds what
    // was actually stored.
    records_add_event(engine_time, event_word, f.param, 1);
}

void records_fader_param_event()
{
    records_fader_input(0, "fader_param");
}

void records_fader2_param_event()
{
    // Index and word must match the command table: fader index 1 records "fader2_param", whose row
    // runs the handler for fader 1, so a replay reaches the same fader.
    records_fader_input(1, "fader2_param");
}

void records_fader3_param_event()
{
    records_fader_input(2, "fader3_param");
}

// ---- keys, MIDI and the mouse ----

struct records_saved_mods {
    // The combined ctrl and alt flags are not saved, because the restore works them out from the
    // left and right keys.
    uint8_t lctrl, rctrl, lalt, ralt, shift;
    int32_t selection;
};

static records_saved_mods records_mods_save()
{
    const input_event &ev = input_current;
    return {ev.lctrl, ev.rctrl, ev.lalt, ev.ralt, ev.shift, input_selection};
}

static void records_mods_restore(const records_saved_mods &m)
{
    input_event &ev = input_current;
    ev.lctrl = m.lctrl;
    ev.rctrl = m.rctrl;
    ev.lalt = m.lalt;
    ev.ralt = m.ralt;
    ev.shift = m.shift;
    ev.ctrl = ev.lctrl || ev.rctrl;
    ev.alt = ev.lalt || ev.ralt;
    input_selection = m.selection;
}

static void records_mods_from_words(const char *words)
{
    // Everything is cleared first, so modifiers held on the real keyboard do not mix with those
    // the text names.
    input_event &ev = input_current;
    ev.ctrl = ev.lctrl = ev.rctrl = 0;
    ev.alt = ev.lalt = ev.ralt = 0;
    ev.shift = 0;
    // The words are searched anywhere in the text, in any order: "lctrl-shift-a" sets lctrl, ctrl
    // and shift.
    if (strstr(words, "lctrl"))
        ev.ctrl = ev.lctrl = 1;
    if (strstr(words, "rctrl"))
        ev.ctrl = ev.rctrl = 1;
    if (strstr(words, "lalt"))
        ev.alt = ev.lalt = 1;
    if (strstr(words, "ralt"))
        ev.alt = ev.ralt = 1;
    if (strstr(words, "shift"))
        ev.shift = 1;
}

static void records_key(records_args &a, int32_t type)
{
    size_t n = strlen(a.field1);
    // No key in the text: nothing to deliver.
    if (n == 0)
        return;
    // Must come before the selection is changed, since the saved state includes it.
    records_saved_mods saved = records_mods_save();
    int32_t target = records_target_by_word(a.field0);
    // Directs the key to the named target for this one delivery; an unknown word leaves the
    // current selection in force.
    if (target != -1)
        input_selection = target;
    // The key is the last character of the field: "shift-a" delivers 'A' with shift set. The field
    // was lower-cased by the splitter, so letters are raised again here.
    char key = a.field1[n - 1];
    if (key >= 'a' && key <= 'z')
        key = (char)(key - 'a' + 'A');
    input_event &ev = input_current;
    ev.key = (uint8_t)key;
    ev.scan = -1;
    records_mods_from_words(a.field1);
    ev.type = type;
    input_mouse_to_sources();
    // Only after the delivery, which needs the borrowed modifiers and selection. The key, scan and
    // type fields keep the values set above.
    records_mods_restore(saved);
}

void records_cmd_key_down(records_args &a)
{
    records_key(a, input_key_down);
}

void records_cmd_key_up(records_args &a)
{
    records_key(a, input_key_up);
}

void records_cmd_midi(records_args &a)
{
    records_saved_mods saved = records_mods_save();
    records_mods_from_words(a.field1);
    // The value follows the last dash, so "shift-64" gives 64 with shift held. A leading minus
    // counts as a dash too: "-5" reads as 5.
    const char *dash = strrchr(a.field1, '-');
    int32_t value = records_number(dash ? dash + 1 : a.field1);
    // A controller name is tried first; the field is read as a number only when no name matches.
    int32_t controller = midi_controller_by_name(a.field0);
    if (controller == -1)
        controller = records_number(a.field0);
    // A line may carry any number: only MIDI's 7-bit range reaches the
    // controller tables.
    if (controller < 0 || controller > 127 || value < 0 || value > 127)
        engine_log("midi: controller %d, value %d out of range", controller, value);
    else
        midi_dispatch_controller((uint8_t)controller, (uint8_t)value);
    // Reached on both branches, so a rejected line also gives the modifiers back.
    records_mods_restore(saved);
}

void records_cmd_mouse_position(records_args &a)
{
    // Nothing is saved or restored for the mouse commands: the position stays in the shared
    // record, and the buttons and wheel are delivered as earlier input left them.
    input_current.x = records_number(a.field0);
    input_current.y = records_number(a.field1);
    input_current.type = input_mouse_event;
    input_mouse_to_sources();
}

void records_cmd_mouse_buttons(records_args &a)
{
    // Both buttons are written each time, so a line with only one field releases the second: its
    // empty field reads as 0.
    input_current.button1 = (uint8_t)records_number(a.field0);
    input_current.button2 = (uint8_t)records_number(a.field1);
    input_current.type = input_mouse_event;
    input_mouse_to_sources();
}

void records_cmd_mouse_wheel(records_args &a)
{
    // Reads the leading number of the whole argument, so anything after it is ignored.
    input_current.wheel = records_number(a.text);
    input_mouse_to_sources();
}

void records_cmd_mouse_wheel_button(records_args &a)
{
    input_current.wheel_button = (uint8_t)records_number(a.text);
    input_mouse_to_sources();
}
