// The command interpreter: the show clock, inserts, the channel commands
// on a fake source, fader and blur texts, scene fades and overlays, and
// commands given without their arguments.
#include "show_fixture.h"

#include "core/engine_settings.h"
#include "core/engine/frame_tick.h"
#include "core/engine/input.h"
#include "core/pack.h"
#include "core/engine/source_registry.h"
#include "mixer/faders/fader_modes.h"
#include "mixer/effects/fx_scene.h"
#include "mixer/mixer.h"
#include "sources/generative/generative_sources.h"

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {

using records_commands = show_test;

// Queues show events and runs the clock up to a given time, then checks what the commands did.
// Events sit in one list ordered by time, with those of equal time in the order they were added,
// and a done flag keeps an event from running twice. Running up to a time sets the engine clock,
// which a goto may then move. Results are read from the list, the log and the mixer, input and
// scene globals, which tests that change them put back themselves. The last tests add a fixture
// with its own source table and channel blocks.
void add(int32_t time, const char *command, const char *argument)
{
    records_add_event(time, command, argument, 0);
}

std::vector<int> done_flags()
{
    std::vector<int> out;
    // The walk starts after the head, which is an anchor and not an event. The flags therefore
    // come out in time order, whatever the order of adding.
    for (record_event *e = records_head.next; e; e = e->next)
        out.push_back(e->done);
    return out;
}

TEST_F(records_commands, goto_back_rearms_done_events_from_the_target_on)
{
    add(1000, "nop", nullptr);
    add(5000, "nop", nullptr);
    add(10000, "nop", nullptr);
    add(20000, "goto", "00:00:05.000");
    run_due(20000);
    EXPECT_EQ(engine_time, 5000);
    // The event at 1000 lies before the target and stays done. Those at 5000 and 10000 are armed
    // again, and so is the goto itself, which is what lets a show loop.
    EXPECT_EQ(done_flags(), (std::vector<int>{1, 0, 0, 0}));
}

TEST_F(records_commands, goto_forward_skips_earlier_events_and_keeps_those_at_the_target)
{
    // A signed time counts from the present: 10000 + 3000 = 13000. The event at 12999 is marked
    // done without being run, while the one exactly at the target stays open.
    add(10000, "goto", "+3000");
    add(12999, "log", "skipped");
    add(13000, "log", "kept");
    run_due(10000);
    EXPECT_EQ(engine_time, 13000);
    EXPECT_EQ(done_flags(), (std::vector<int>{1, 1, 0}));
    run_due(13000);
    EXPECT_TRUE(log.contains("kept"));
    EXPECT_FALSE(log.contains("skipped"));
}

TEST_F(records_commands, goto_to_the_earliest_time_from_there)
{
    // Five less than the smallest time does not fit in 32 bits. The clock has to stay at the
    // smallest value instead of wrapping to a late time, which would skip the second event.
    add(INT32_MIN, "goto", "-5");
    add(INT32_MIN, "log", "kept");
    run_due(INT32_MIN);
    EXPECT_EQ(engine_time, INT32_MIN);
    EXPECT_TRUE(log.contains("kept"));
}

TEST_F(records_commands, goto_back_by_a_define)
{
    records_define("back", 2000);
    // The define's value is put in first and the sign applied to it: 10000 - 2000 = 8000.
    add(10000, "goto", "-$back");
    run_due(10000);
    EXPECT_EQ(engine_time, 8000);
}

// A show that loops: what the inserts added on one pass goes when the goto
// re-arms them, so every pass holds the same events and runs each once.
TEST_F(records_commands, a_looping_show_keeps_one_copy_of_its_events)
{
    // A plus time counts from the line before it, so in loop.crs the goto falls at 300 + 600 =
    // 900, inside the 1000 that a pass covers.
    pack_fixture pack({text_member("a.crs", "log,a\r\n+200,log,a2\r\n+0,insert,b.crs\r\n"),
                       text_member("b.crs", "log,b\r\n+100,log,b2\r\n"),
                       text_member("loop.crs", "log,a\r\n+300,insert,b.crs\r\n+600,goto,0\r\n")});
    struct {
        const char *name;
        std::vector<std::tuple<int32_t, const char *, const char *>> events;
    } cases[] = {
        {"a goto after the last preset", {{0, "insert", "a.crs"}, {500, "insert", "b.crs"}, {1000, "goto", "0"}}},
        {"a preset's own goto", {{0, "insert", "loop.crs"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        records_free_all();
        for (const auto &[time, command, argument] : c.events)
            add(time, command, argument);
        // Holds the largest number of events seen in each pass. If a pass left copies of inserted
        // events behind, the later numbers would grow.
        std::vector<size_t> most;
        std::vector<std::string> first_pass;
        // The log is not emptied between the cases, so the count starts from what is already
        // there.
        size_t logged = std::count(log.lines().begin(), log.lines().end(), "a");
        for (int pass = 0; pass < 6; pass++) {
            size_t n = 0;
            // The clock runs until the goto sets it back.
            for (int32_t t = 0; t <= 1000; t += 50) {
                run_due(t);
                // Measured after each step and not at the end of the pass, because the goto
                // removes the inserted events when it runs.
                n = std::max(n, show_events().size());
                // A clock that differs from the time just asked for shows that the goto has run
                // and the pass is over.
                if (engine_time != t)
                    break;
            }
            most.push_back(n);
            // Each pass logs "a" once more.
            size_t now = std::count(log.lines().begin(), log.lines().end(), "a");
            EXPECT_EQ(now, logged + 1) << "pass " << pass;
            logged = now;
            if (pass == 0)
                first_pass = show_events();
            else
                EXPECT_EQ(show_events(), first_pass) << "pass " << pass;
        }
        EXPECT_EQ(most, std::vector<size_t>(6, most[0]));
    }
}

TEST_F(records_commands, log_text_is_never_a_format)
{
    // The text has to come out unchanged. Used as a printf format, %s and %n would reach for
    // arguments that were not passed.
    add(0, "log", "100%n of %s %d");
    run_due(0);
    EXPECT_TRUE(log.contains("100%n of %s %d"));
}

TEST_F(records_commands, insert_times_lines_from_its_own_time_and_insert_plus_its_absolute_lines_too)
{
    pack_fixture pack({text_member("p.crs", "+0,log,a\r\n+500,log,b\r\n00:00:01.000,log,c\r\nEOF\r\nlog,never")});
    add(60000, "insert", "p.crs");
    run_due(60000);
    // The line with a full time keeps it, so "log c" lands at 1000, ahead of the insert that
    // brought it. Plus times count from the insert: 60000 and 60500. Nothing after EOF is read.
    EXPECT_EQ(show_events(), (std::vector<std::string>{"1000 log c", "60000 insert p.crs", "60000 log a",
                                                       "60500 log b"}));
    records_free_all();
    add(60000, "insert+", "p.crs");
    run_due(60000);
    // With insert+ the full time is shifted as well: 60000 + 1000 = 61000.
    EXPECT_EQ(show_events().back(), "61000 log c");
    // The base is back at -1 once the insert is over, so that lines read later are not shifted by
    // it.
    EXPECT_EQ(records_insert_base, -1);
    add(70000, "insert", "missing.crs");
    run_due(70000);
    EXPECT_TRUE(log.contains("script > can't insert missing.crs"));
}

TEST_F(records_commands, a_self_inserting_preset_ends_the_walk)
{
    pack_fixture pack({text_member("self.crs", "+0,insert,self.crs\r\nlog,again\r\n")});
    frame_tick_call_table saved = frame_tick_calls;
    // The real tick runs here, with mixing and the channel copies replaced by empty functions, so
    // that only the event handling is left at work.
    frame_tick_calls = frame_tick_default_calls;
    frame_tick_calls.mix = [](int32_t) {};
    frame_tick_calls.copy_channel = [](uint8_t, uint8_t, uint8_t) {};
    frame_tick_calls.swap_channels = [](uint8_t, uint8_t, uint8_t) {};
    add(0, "insert", "self.crs");
    engine_time = 0;
    // The first cut walk leaves the rest for the next turn; the next one
    // finds the left-overs no fewer and ends the chain.
    engine_frame_tick();
    // The preset adds itself again at the same time, so there would be something due without end.
    // The first tick stops and postpones the rest; the second sees that the backlog has not shrunk
    // and drops it.
    EXPECT_TRUE(log.contains_text("due events left for the next turn"));
    EXPECT_FALSE(log.contains_text("due events skipped"));
    engine_frame_tick();
    EXPECT_TRUE(log.contains_text("due events skipped"));
    // Taken after the chain has been dropped: a further tick must not add any events.
    int32_t count = records_count();
    engine_frame_tick();
    EXPECT_EQ(records_count(), count);
    frame_tick_calls = saved;
}

TEST_F(records_commands, insert_rand_stays_under_the_data_folder)
{
    // The pack's presets count; a folder name climbing out is refused.
    run_dir_fixture run;
    // The preset in the deeper folder is not a candidate. That leaves one file to choose from, so
    // the random choice has a known result.
    pack_fixture pack({text_member("sets\\one.crs", "log,one picked"),
                       text_member("sets\\deeper\\two.crs", "log,no")});
    add(0, "insert_rand", "../sets");
    add(0, "insert_rand", "sets");
    run_due(0);
    EXPECT_TRUE(log.contains("WARNING (insert_rand) >> no *.crs files here ../sets"));
    run_due(0);
    EXPECT_TRUE(log.contains("one picked"));
}

TEST_F(records_commands, cmd_parses_its_lines_from_its_own_time)
{
    // The semicolon separates lines, and the second plus time counts from the first: 1000 + 100 =
    // 1100, then 1200. Command words and text are expected in lower case.
    add(1000, "cmd", "+100,log,x; +100,LOG,Y");
    run_due(1000);
    EXPECT_EQ(show_events(), (std::vector<std::string>{"1000 cmd +100,log,x; +100,log,y", "1100 log x",
                                                       "1200 log y"}));
}

TEST_F(records_commands, delete_up_removes_what_is_later_and_never_the_running_event)
{
    add(1000, "timeline_delete_up", nullptr);
    add(1000, "log", "same time");
    add(2000, "log", "later");
    run_due(1000);
    // The two left are the command itself and the event at the same time; removal starts after the
    // present moment.
    EXPECT_EQ(records_count(), 2);
    records_free_all();
    add(600, "log", "kept");
    add(800, "log", "removed");
    // The offset moves the cut back to 700, so 800 goes and 600 stays. The running event lies
    // beyond the cut too, but must survive because it is still being carried out.
    add(1000, "timeline_delete_up", "-300");
    add(2000, "log", "later");
    run_due(1000);
    EXPECT_EQ(show_events(), (std::vector<std::string>{"600 log kept", "1000 timeline_delete_up -300"}));
    // An event added after the cut must still land at the end of the list, which checks that the
    // list was joined up properly.
    add(1500, "log", "after");
    EXPECT_EQ(show_events().back(), "1500 log after");
}

TEST_F(records_commands, end_stops_the_engine)
{
    add(0, "end", nullptr);
    run_due(0);
    EXPECT_EQ(engine_state, engine_quitting);
}

// Every command word given alone: read as empty fields, nothing breaks.
TEST_F(records_commands, bare_commands_read_empty_fields)
{
    const char *words[] = {
        "source", "key_down", "key_up", "mixer", "value", "fader", "fader2", "fader3", "fader_param",
        "fader_seq", "fader_param_seq", "fader2_param", "fader2_seq", "fader2_param_seq", "fader3_param",
        "fader3_seq", "fader3_param_seq", "blur", "blur_seq", "midiOFF", "mouse_position", "mouse_buttons",
        "mouse_wheel", "mouse_wheel_button", "posteffect", "combo", "state", "insert", "insert+",
        "insert_rand", "goto", "music", "music_play", "music_replay", "music_stop", "music_volume",
        "module_position", "module_instrument", "log", "time", "date", "screen_snap", "state_snap",
        "timeline_delete_up", "quenda", "nop", "end", "cmd", "record", "screenshot", "eof", "fx_scene_fade",
        "fx_overlay", "$define", "preset", "shader", "engine", "unknown",
    };
    // Some of these commands change settings or input, so both are copied here and put back after
    // the run.
    engine_settings_record settings = engine_settings;
    input_event input = input_current;
    int32_t selection = input_selection;
    for (const char *w : words) {
        // Each word runs alone, with no events left from the word before.
        records_free_all();
        add(0, w, nullptr);
        run_due(0);
    }
    // Out-of-range slots and instruments are ignored too.
    for (const char *text : {"99,0", "-1,0"}) {
        add(0, "music_volume", text);
        add(0, "module_instrument", "300,on");
    }
    run_due(0);
    EXPECT_EQ(input_selection, selection);
    engine_settings = settings;
    input_current = input;
    quenda_on = 0;
}

TEST_F(records_commands, key_down_delivers_the_key_with_its_modifiers_and_restores_them)
{
    input_current = {};
    // Modifiers are set beforehand that the event does not ask for, along with a selection of 6,
    // to see that both come back after the delivery.
    input_current.rctrl = 1;
    input_current.ctrl = 1;
    input_selection = 6;
    // The modifiers are written straight in front of the key: lctrl, shift, then a. With shift the
    // key arrives as a capital A, and the key and its type remain in the input afterwards.
    add(0, "key_down", "down,lctrlshifta");
    run_due(0);
    EXPECT_EQ(input_current.key, 'A');
    EXPECT_EQ(input_current.type, input_key_down);
    EXPECT_EQ(input_current.rctrl, 1);
    EXPECT_EQ(input_current.lctrl, 0);
    EXPECT_EQ(input_current.shift, 0);
    EXPECT_EQ(input_selection, 6);
    input_current = {};
    input_selection = 0;
}

TEST_F(records_commands, fader_and_blur_texts_are_cut_and_their_steps_clamped)
{
    mixer_state_record saved = mixer_state;
    mixer_state.fader[0].seq_index = 0;
    // This has to come first: the fader_seq line after it stores the current option together with
    // the mode, so step 7 ends up with "speed". Step numbers are held to 0..7, so 12 becomes 7 and
    // -3 becomes 0.
    add(0, "fader_param", "Speed,4");
    add(0, "fader_seq", "12,stripe");
    add(0, "fader_seq", "-3,flash");
    add(0, "fader2_param_seq", "2,0123456789012345678901234567890123456789");
    add(0, "blur", "Motion");
    run_due(0);
    EXPECT_STREQ(mixer_state.fader[0].param, "speed");
    EXPECT_STREQ(mixer_state.fader[0].seq_param[7], "speed");
    EXPECT_STREQ(mixer_state.fader[0].seq[7], "stripe");
    EXPECT_STREQ(mixer_state.fader[0].seq[0], "flash");
    // 40 characters go in and 29 are kept.
    EXPECT_EQ(strlen(mixer_state.fader[1].seq_param[2]), 29u);
    EXPECT_STREQ(mixer_state.blur_mode_name, "motion");
    mixer_state = saved;
}

TEST_F(records_commands, mixer_lines_set_parameter_rows_without_recording_them_again)
{
    mixer_state_record saved = mixer_state;
    mixer_state.blur_gen = 1;
    // The name is matched without regard to capitals or the blanks around it, and 400 is brought
    // down to the row's limit of 127.
    add(0, "mixer", "Blur , 400");
    add(0, "value", "blur_gen,yes");
    add(0, "mixer", "time_distort_type,fast");
    add(0, "mixer", "no_such_row,1");
    run_due(0);
    EXPECT_EQ(mixer_state.blur, 127);
    // The row's last value follows the new one, so the change does not look like a fresh one that
    // still has to be recorded.
    EXPECT_EQ(mixer_param_find("blur")->last, 127);
    EXPECT_EQ(mixer_state.blur_gen, 1);
    EXPECT_EQ(mixer_state.time_distort_type, 2);
    mixer_state = saved;
    // Comes after the restore, so that the restored values are the ones taken as already logged.
    mixer_params_mark_logged();
}

// Rewrites its option on message 3 when the key is K and otherwise leaves it alone, which gives
// the test one key that changes something and one that does not. The input may be null.
void fake_fader(uint8_t code, fader_ctx *ctx)
{
    if (code == 3 && ctx->input && ctx->input->key == 'K')
        snprintf(ctx->param, sizeof ctx->param, "%s", "keyed");
}

TEST_F(records_commands, a_fader_mode_that_rewrites_its_option_is_recorded)
{
    // The row without a function ends the table. The mode is found by its name, so the fader is
    // given "fake" below.
    static const fader_mode rows[] = {{fake_fader, "fake", 'F'}, {nullptr, "", 0}};
    const fader_mode *saved_modes = fader_modes;
    mixer_state_record saved = mixer_state;
    fader_modes = rows;
    snprintf(mixer_state.fader[1].mode_name, sizeof mixer_state.fader[1].mode_name, "fake");
    // Steps count from 1 here: index 3 means the new option is also written to seq_param[2].
    mixer_state.fader[1].seq_index = 3;
    input_current.key = 'X';
    records_fader2_param_event();
    EXPECT_EQ(records_count(), 0);
    input_current.key = 'K';
    engine_time = 700;
    records_fader2_param_event();
    EXPECT_STREQ(mixer_state.fader[1].param, "keyed");
    EXPECT_STREQ(mixer_state.fader[1].seq_param[2], "keyed");
    EXPECT_EQ(show_events(), std::vector<std::string>{"700 fader2_param keyed"});
    // The recorded event is already marked done, since its effect has taken place and must not be
    // played again in the same pass.
    EXPECT_EQ(records_head.next->done, 1);
    fader_modes = saved_modes;
    mixer_state = saved;
    input_current = {};
}

TEST_F(records_commands, scene_fades_and_overlays)
{
    fx_scene_fade_record fade = fx_scene_fade_state;
    fx_scene_overlay_row saved = fx_scene_overlay_type[0];
    add(0, "fx_scene_fade", "2000,motion,7");
    // An unknown fade name changes nothing: the checks below still find the type, duration and
    // parameter of the line before.
    add(0, "fx_scene_fade", "100,nosuch,1");
    // The three times are added up, 100 + 2000 + 500 = 2600, and the second percentage is the
    // peak. The start is the time of the event, 500.
    add(500, "fx_overlay", "100-2000-500,0-80,fade");
    add(600, "fx_overlay", "param,flash,9");
    run_due(600);
    EXPECT_EQ(fx_scene_fade_state.type, 5);
    EXPECT_EQ(fx_scene_fade_state.state, 1);
    EXPECT_EQ(fx_scene_fade_state.duration, 2000);
    EXPECT_EQ(fx_scene_fade_state.param, 7);
    // A reference and not a copy, so the checks after the later commands see the current state of
    // the row.
    const fx_scene_overlay_row &row = fx_scene_overlay_type[0];
    EXPECT_EQ(row.active, 1);
    EXPECT_EQ(row.total, 2600);
    EXPECT_EQ(row.peak_percent, 80);
    EXPECT_EQ(row.start, 500);
    EXPECT_EQ(fx_scene_overlay_type[5].param, 0);
    add(700, "fx_overlay", "off,fade");
    run_due(700);
    // "off" hides the overlay but leaves it active; "end" below is what makes it inactive.
    EXPECT_EQ(row.shown, 0);
    EXPECT_EQ(row.active, 1);
    add(800, "fx_overlay", "end,fade");
    run_due(800);
    EXPECT_EQ(row.active, 0);
    fx_scene_fade_state = fade;
    fx_scene_overlay_type[0] = saved;
}

// A source that notes the messages and lines it gets.
std::vector<std::string> fake_seen;
uint8_t fake_block[16];

// Notes each message as code@slot and adds the text when a line is delivered. The tests read the
// notes in order: 1 comes when a source is put on a channel, 6 with a state line and 7 when it is
// taken off.
void fake_source(uint8_t code, source_ctx *ctx)
{
    std::string note = std::to_string(code) + "@" + std::to_string(ctx->slot);
    if (code == msg_load_line && ctx->line)
        note += ":" + std::string(ctx->line);
    fake_seen.push_back(note);
    source_answer(ctx, fake_block, sizeof fake_block);
}

// A source whose block is larger than the channels' blocks: it writes its
// whole block on every message, as a real source does.
uint8_t wide_block[64];

void wide_source(uint8_t code, source_ctx *ctx)
{
    // Called first for its note. The answer it gives is then replaced by the one with the 64-byte
    // block.
    fake_source(code, ctx);
    if (ctx->params)
        memset(ctx->params, 0x5A, sizeof wide_block);
    source_answer(ctx, wide_block, sizeof wide_block);
}

class records_channels : public show_test {
protected:
    // The fifth field tells whether a row is loaded and the last one gives its block size. The
    // "wide" row states 16 but answers with 64, so its real need shows only when it is asked. The
    // empty row ends the table.
    source_entry rows[5] = {
        {fake_source, "fake", "fake", source_kind_source, 1, "", nullptr, nullptr, fake_block, 16},
        {fake_source, "faketool", "ftool", source_kind_tool, 1, "", nullptr, nullptr, fake_block, 16},
        // Left out by the configuration: never loaded, so its block size
        // never counted for the channel blocks.
        {wide_source, "unloaded", "unload", source_kind_source, 0, "", nullptr, nullptr, nullptr, 0},
        // Loaded, but its reset asks for more than the channels hold.
        {wide_source, "wide", "wide", source_kind_source, 1, "", nullptr, nullptr, wide_block, 16},
        {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
    };
    source_entry *saved_registry = source_registry;
    mixer_channel saved[4];
    // Heap blocks of the channels' size, as the start-up makes them, so
    // that AddressSanitizer sees a write past one.
    std::vector<std::unique_ptr<uint8_t[]>> blocks;
    void SetUp() override
    {
        show_test::SetUp();
        source_registry = rows;
        fake_seen.clear();
        for (int ch = 0; ch < 4; ch++) {
            saved[ch] = mixer_channels[ch];
            // The blocks belong to the fixture and are freed with it, after TearDown has given the
            // channels their former pointers back.
            blocks.emplace_back(new uint8_t[16]());
            mixer_channels[ch].source = -1;
            mixer_channels[ch].params = blocks.back().get();
            mixer_channels[ch].params_size = 16;
        }
    }
    void TearDown() override
    {
        for (int ch = 0; ch < 4; ch++)
            mixer_channels[ch] = saved[ch];
        source_registry = saved_registry;
        show_test::TearDown();
    }
};

TEST_F(records_channels, source_state_and_none)
{
    add(0, "source", "s2,fake");
    add(0, "state", "up,Speed , 5");
    add(0, "state", "all,x,1");
    run_due(0);
    EXPECT_EQ(mixer_channels[1].source, 0);
    // "s2" and "up" mean the same channel, index 1. The line for "all" is heard once because the
    // other three channels have no source. The line's text arrives with its capitals and blanks
    // untouched.
    EXPECT_EQ(fake_seen, (std::vector<std::string>{"1@1", "6@1:Speed , 5", "6@1:x,1"}));
    fake_seen.clear();
    add(1, "source", "up,<none>");
    add(1, "state", "up,x,2");
    run_due(1);
    EXPECT_EQ(mixer_channels[1].source, -1);
    // The source hears that it is taken off, and the state line behind it reaches nobody.
    EXPECT_EQ(fake_seen, std::vector<std::string>{"7@1"});
}

TEST_F(records_channels, unknown_sources_and_tools_empty_the_channel)
{
    add(0, "source", "down,fake");
    // The name is in the table, but as a tool, so it does not count as a source. The channel still
    // loses the one it had.
    add(1, "source", "down,faketool");
    add(2, "source", "nowhere,fake");
    run_due(2);
    EXPECT_EQ(mixer_channels[0].source, -1);
    EXPECT_TRUE(log.contains("Records: can't find source faketool"));
    EXPECT_TRUE(log.contains("Records: can't find source fake"));
}

// A row that is not loaded, or whose block the channel cannot hold, never
// takes the channel: the state lines after it reach no source, and the
// channel's block is never written past (AddressSanitizer would stop here).
TEST_F(records_channels, sources_the_channel_cannot_hold_are_refused)
{
    struct {
        const char *source;
        const char *logged;
        std::vector<std::string> seen;      // what the source hears
    } cases[] = {
        {"unloaded", "Records: source unloaded is not loaded", {}},
        {"wide", "> mixer < wide needs a block of 64 bytes, the channel has 16", {"1@0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        // A working source goes on the channel first, to show that a refused one leaves the
        // channel empty and does not bring the old source back.
        add(0, "source", "down,fake");
        run_due(0);
        fake_seen.clear();
        add(1, "source", (std::string("down,") + c.source).c_str());
        add(1, "state", "down,pic1,1");
        run_due(1);
        EXPECT_EQ(mixer_channels[0].source, -1);
        EXPECT_EQ(mixer_channels[0].active, 0);
        EXPECT_TRUE(log.contains(c.logged));
        // The fake source heard its deactivation, the refused one no line.
        std::vector<std::string> seen = c.seen;
        // The old source is taken off before the new one is asked, so its note leads the list. The
        // unloaded row hears nothing, while the wide one hears message 1 and is then refused.
        // Neither gets the state line.
        seen.insert(seen.begin(), "7@0");
        EXPECT_EQ(fake_seen, seen);
        records_free_all();
    }
}

}  // namespace
