// Triggers, string variables, macro expansion and the "shader" command, run
// the way the frame tick runs due events: the trigger pre-step, then the
// macros, then the interpreter.
#include "show_fixture.h"

#include "core/crand.h"
#include "core/gpu_pass.h"
#include "core/input_event.h"
#include "show/records_commands.h"
#include "support/frame_size.h"

#include <string>
#include <vector>

namespace {

void run_event(record_event *e)
{
    // A command taken by the pre-step ends there: its argument is not expanded and the interpreter
    // does not see it. Macros are expanded just before their own event runs, so they see what
    // earlier events of the same turn have set.
    if (!records_trigger_commands(e)) {
        records_expand_macros(e);
        records_execute(e);
    }
}

class records_triggers_test : public show_test {
protected:
    // Triggers and string variables are globals that outlive a test, so they are emptied on both
    // sides of it.
    void SetUp() override
    {
        show_test::SetUp();
        records_triggers_clear();
        records_string_vars_clear();
    }
    void TearDown() override
    {
        records_triggers_clear();
        records_string_vars_clear();
        gpu_shader_state = gpu_shader_state_record{};
        show_test::TearDown();
    }
    // One frame tick's share at `now`: time triggers, then the due events.
    static void tick(int32_t now)
    {
        // The clock is set first because records_trigger_fire is not handed the time. Triggers
        // come before the due walk, so an event added by a firing runs in the same tick, while a
        // trigger armed during the walk is first looked at on the next tick.
        engine_time = now;
        for (records_trigger *t = records_triggers; t; t = t->next)
            if (t->type == 0 && !t->fired)
                t->fired = records_trigger_fire(t);
        records_run_due(now, run_event);
    }
    static void add(int32_t time, const char *command, const char *argument)
    {
        records_add_event(time, command, argument, 0);
    }
    // The argument of one event after expansion, run through the macros only.
    static std::string expanded(const char *argument, int32_t time = 1000)
    {
        // Emptying the list makes the new event the head's first and leaves only its own copies
        // behind it. Tests read those through show_events after the call.
        records_free_all();
        records_add_event(time, "nop", argument, 0);
        record_event *e = records_head.next;
        records_expand_macros(e);
        return e->argument ? e->argument : "";
    }
    static int trigger_count()
    {
        int n = 0;
        // Spent triggers stay linked and are counted too.
        for (records_trigger *t = records_triggers; t; t = t->next)
            n++;
        return n;
    }
};

struct macro_case {
    const char *text;
    std::vector<std::string> events;    // "time command argument" after expansion
};

TEST_F(records_triggers_test, macro_cases)
{
    records_string_vars[0] = {"title", "Hello"};
    // The row is written directly, without a "set" command, so the count has to be raised by hand.
    records_string_var_count = 1;
    // A ramp spreads its time by value: from 0 to 100 by 30 over 900 ms, each 30 takes 270 ms, and
    // the last value comes at the full 900. With equal ends "for" leaves the current event as
    // written and adds only the end value. "smth" keeps the times of "for" but eases the values,
    // 15 and 84 where "for" has 25 and 75. A zero step or a reversed rnd range leaves the text
    // alone.
    const macro_case cases[] = {
        {"a;{rnd,1,2}", {"1000 nop a;{rnd,1,2}"}},
        {"x}{rnd,1,2}", {"1000 nop x}{rnd,1,2}"}},
        {"{rnd,5,5}", {"1000 nop 5"}},
        {"{rnd,6,5}", {"1000 nop {rnd,6,5}"}},
        {"{foo,1}", {"1000 nop {foo,1}"}},
        {"2,{str,title},x", {"1000 nop 2,Hello,x"}},
        {"2,{str,nobody},x", {"1000 nop 2,,x"}},
        {"1,{for,0,100,25,1000}",
         {"1000 nop 1,0", "1250 nop 1,25", "1500 nop 1,50", "1750 nop 1,75", "2000 nop 1,100"}},
        {"{for,0,100,30,900}", {"1000 nop 0", "1270 nop 30", "1540 nop 60", "1810 nop 90", "1900 nop 100"}},
        {"{for,100,0,30,900}", {"1000 nop 100", "1270 nop 70", "1540 nop 40", "1810 nop 10", "1900 nop 0"}},
        {"{for,0,100,0,900}", {"1000 nop {for,0,100,0,900}"}},
        {"{for,5,5,1,300}", {"1000 nop {for,5,5,1,300}", "1300 nop 5"}},
        {"{smth,0,100,25,1000,1}",
         {"1000 nop 0", "1250 nop 15", "1500 nop 50", "1750 nop 84", "2000 nop 100"}},
        {"{smth,0,100,0,1000,1}", {"1000 nop {smth,0,100,0,1000,1}"}},
        {"{smth,5,5,0,1000,1}", {"1000 nop {smth,5,5,0,1000,1}"}},
    };
    for (const macro_case &c : cases) {
        // Called for what it leaves in the list; the returned text is only the first of the
        // expected events.
        expanded(c.text);
        EXPECT_EQ(show_events(), c.events) << c.text;
    }
}

TEST_F(records_triggers_test, ramps_count_their_steps_and_random_values_stay_in_range)
{
    // ceil(|b - a| / s) events: the current one and the copies, then b.
    expanded("{for,0,1000,7,1000}");
    // 1000 by 7 takes 143 steps, so 144 events with the end value.
    EXPECT_EQ(show_events().size(), (size_t)(1000 + 6) / 7 + 1);
    for (int i = 0; i < 200; i++) {
        // Both bounds are held to 512 either way. Text left unexpanded would make stoi throw, so
        // this checks the expansion as well.
        int v = std::stoi(expanded("{rnd,-600,600}"));
        ASSERT_GE(v, -512);
        ASSERT_LE(v, 512);
    }
    expanded("{f0r,0,40,10,400}");
    std::vector<std::string> ev = show_events();
    // Stops the test here if the ramp is missing, since ev[0] and ev.back() need a filled vector.
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0], "1000 nop 0") << "r mod |0| is 0";
    EXPECT_EQ(ev.back(), "1400 nop 40") << "the last value is never random";
}

TEST_F(records_triggers_test, hostile_macro_texts_stay_bounded)
{
    std::string long_text(300, 'a');
    long_text += "{rnd,1,2}";
    EXPECT_EQ(expanded(long_text.c_str()), long_text);
    EXPECT_TRUE(log.contains_text("left as written"));
    std::string long_field = "{rnd," + std::string(40, '1') + ",2}";
    EXPECT_EQ(expanded(long_field.c_str()), long_field);
    // The plain parts alone come to 90 characters, so no value of the variable could make the
    // result fit.
    std::string wide = std::string(70, 'b') + "{str,title}" + std::string(20, 'c');
    records_string_vars[0] = {"title", "a much longer text than fits"};
    records_string_var_count = 1;
    EXPECT_EQ(expanded(wide.c_str()), wide) << "a result past 79 characters is left unexpanded";
    EXPECT_EQ(expanded("{{{rnd,1,1}}}"), "{{{rnd,1,1}}}") << "the group's inner text names no macro";
    // The longest ramp the limits allow adds at most the event limit.
    expanded("{for,-10240,10240,1,65536}");
    // 20480 steps of 1 would need 20481 events. The list stops at the limit and two more, and the
    // log tells of the rest.
    EXPECT_EQ(show_events().size(), (size_t)records_macro_event_limit + 2);
    EXPECT_TRUE(log.contains_text("dropped"));
}

TEST_F(records_triggers_test, a_time_trigger_fires_once_at_its_time)
{
    add(0, "trigger", "time,00:01:30.500,log,fired at,90.5");
    // This tick only arms the trigger: its event runs in the due walk, after the triggers have
    // been looked at.
    tick(0);
    ASSERT_EQ(trigger_count(), 1);
    // 00:01:30.500 is 90500 ms, so this is the last millisecond before it is due.
    tick(90499);
    EXPECT_FALSE(log.contains_text("fired at"));
    tick(90500);
    EXPECT_TRUE(log.contains("fired at,90.5"));
    EXPECT_EQ(records_triggers->fired, 1);
    // Counting the lines catches a second firing, which a search for the text could not tell from
    // the first.
    size_t n = log.lines().size();
    tick(100000);
    EXPECT_EQ(log.lines().size(), n) << "a spent trigger stays quiet";
}

TEST_F(records_triggers_test, time_trigger_edge_cases)
{
    add(0, "trigger", "time,5000,log");
    add(0, "trigger", "time,10,");          // no command: evaluated every turn, never fires
    add(0, "trigger", "time,,log,x");       // no time: bad data, spent
    tick(6000);     // the "trigger" events arm them
    // The three triggers are first evaluated here, one tick after they were armed.
    tick(6001);
    EXPECT_TRUE(log.contains("bad trigger data"));
    // The list keeps the order of adding, so next and next->next are the trigger with no command
    // and the one with no time.
    records_trigger *t = records_triggers;
    EXPECT_EQ(t->fired, 1);
    EXPECT_EQ(t->next->fired, 0);
    EXPECT_EQ(t->next->next->fired, 1);
}

TEST_F(records_triggers_test, key_triggers_fire_on_their_key_and_removal_follows_the_rule)
{
    add(0, "trigger", "key_down,A,log,key a");
    add(0, "trigger", "key_down,x,log,key x");
    add(0, "trigger", "key_down,a,log,key a2");
    tick(0);
    // Letter case does not matter: the key 'A' fires both the "A" and the "a" trigger.
    input_current.key = 'A';
    records_triggers_fire_keys();
    // Firing only adds the events; this tick runs them.
    tick(0);
    EXPECT_TRUE(log.contains("key a"));
    EXPECT_TRUE(log.contains("key a2"));
    EXPECT_FALSE(log.contains("key x"));
    // [a1, x, a2]: the first is freed and the search goes on past x's
    // successor... x becomes first and a2 is examined from the one after.
    add(1, "trigger_remove", "key_down,a");
    tick(1);
    ASSERT_EQ(trigger_count(), 1);
    EXPECT_EQ(records_field(records_triggers->text.c_str(), 0), "x");
}

// After a match is freed the search skips its successor. Here a2 follows a1 directly and is passed
// over, whereas in the test above it was x that was skipped, so both matches went.
TEST_F(records_triggers_test, removal_from_x_a1_a2_takes_a1_only)
{
    records_trigger_add(0, "key_down", "x,log");
    records_trigger_add(0, "key_down", "a,log,1");
    records_trigger_add(0, "key_down", "a,log,2");
    records_trigger_remove("key_down", "a");
    ASSERT_EQ(trigger_count(), 2);
    EXPECT_EQ(records_triggers->next->text, "a,log,2");
    EXPECT_TRUE(log.contains("..."));
    records_trigger_remove_type("key_down");
    EXPECT_TRUE(log.contains("!! error trigger remove"));
}

TEST_F(records_triggers_test, module_triggers_fire_on_hits_and_are_disarmed_by_removal)
{
    records_trigger_add(0, "module_instrument", "3,log,hit three");
    records_trigger_add(0, "module_position", "2,16,log,at 2 16");
    module_instruments[3].hit = 1;
    records_triggers_fire_instrument(3);
    // Firing also uses up the hit, so one hit is not reported twice.
    EXPECT_EQ(module_instruments[3].hit, 0);
    module_pos = 2;
    module_row = 16;
    records_triggers_fire_position();
    tick(0);
    EXPECT_TRUE(log.contains("hit three"));
    EXPECT_TRUE(log.contains("at 2 16"));
    // Module triggers are removed by setting their fired mark, so the entry stays in the list and
    // the count stays at 2.
    records_trigger_remove("module_instrument", "3");
    EXPECT_EQ(records_triggers->fired, 1);
    EXPECT_EQ(trigger_count(), 2) << "disarmed, not unlinked";
    records_trigger_add(0, "module_instrument", "999,log,x");
    module_pos = module_row = -1;
    // No expectation follows: the call only has to come back.
    records_triggers_fire_instrument(999);
    records_trigger_add(0, "nonsense", "1");
    EXPECT_TRUE(log.contains("trigger: unknown type 'nonsense'"));
    records_trigger_add(0, "time", "");
    EXPECT_TRUE(log.contains("!! error insert trigger"));
}

TEST_F(records_triggers_test, a_self_rearming_trigger_adds_one_a_turn)
{
    // Each firing schedules a "trigger" event that arms the same trigger
    // again: one new trigger a turn, never a hang.
    add(0, "trigger", "time,0,trigger,time,0,log,again");
    for (int turn = 0; turn < 20; turn++)
        tick(turn);
    EXPECT_LE(trigger_count(), 22);
}

TEST_F(records_triggers_test, string_variables)
{
    add(0, "set", "str,Title,Hello, World");
    add(0, "set", "str,empty");
    add(0, "set", "foo,bar");
    add(0, "log", "{str,title}");
    tick(0);
    EXPECT_TRUE(log.contains("Hello, World"));
    // Neither "str,empty", which has no text, nor "foo,bar", which does not begin with str, takes
    // a row. The stored text runs to the end of the argument, comma included, and "Title" is found
    // as "title".
    ASSERT_EQ(records_string_var_count, 1);
    add(1, "set", "str,title,x");
    tick(1);
    // Setting a known name replaces its text in place and takes no second row.
    EXPECT_EQ(records_string_var_count, 1);
    EXPECT_EQ(records_string_vars[0].text, "x");
}

// With every row taken the table stores nothing: no new name, and no new
// text for a name it holds either.
TEST_F(records_triggers_test, a_full_string_table_stores_nothing)
{
    for (int i = 0; i < records_string_var_max; i++)
        add(0, "set", ("str,v" + std::to_string(i) + ",old").c_str());
    tick(0);
    // The table must be exactly full here, or the two sets below would prove nothing.
    ASSERT_EQ(records_string_var_count, records_string_var_max);
    add(1, "set", "str,v0,new");
    add(1, "set", "str,another,text");
    tick(1);
    EXPECT_EQ(records_string_var_count, records_string_var_max);
    ASSERT_NE(records_string_var_find("v0"), nullptr);
    EXPECT_EQ(records_string_var_find("v0")->text, "old");
    EXPECT_EQ(records_string_var_find("another"), nullptr);
}

TEST_F(records_triggers_test, the_shader_command)
{
    // The mouse limits below follow from this size: 480 rows make 479 the highest mouse_y.
    frame_size_guard size(640, 480);
    gpu_shader_state.shader_count = 2;
    shader_slots[0] = {1, 'H', "morphotrack\\shaders\\hue.frag", "hue.frag", {1, 2, 3, 4}, {1, 2, 3, 4}};
    shader_slots[1] = {1, 'M', "morphotrack\\shaders\\mirror.frag", "mirror.frag", {5, 6, 7, 8}, {5, 6, 7, 8}};
    // Each line is added at 0 and run at once. Earlier lines are done by then and do not run
    // again.
    auto shader = [&](const char *line) {
        add(0, "shader", line);
        tick(0);
    };
    shader("name,unknown");
    EXPECT_EQ(gpu_shader_state.gpu_on, 0);
    shader("name,M");
    // A shader is found by its letter or by its file name. Choosing one turns the GPU pass on and
    // loads the slot's values, here the 7 from {5, 6, 7, 8}.
    EXPECT_EQ(gpu_shader_state.gpu_on, 1);
    EXPECT_EQ(gpu_shader_state.shader_index, 1);
    EXPECT_EQ(gpu_shader_state.param3, 7);
    shader("name,hue.frag");
    EXPECT_EQ(gpu_shader_state.shader_index, 0);
    shader("mix_fader,3");
    EXPECT_EQ(gpu_shader_state.mix_fader, 3);
    shader("mix_fader,lumacut");
    EXPECT_EQ(gpu_shader_state.mix_fader, 8);
    // A number out of range is ignored, not held at the nearest end as mix_level is below, and an
    // unknown word is ignored as well. The 8 set by "lumacut" stays.
    shader("mix_fader,12");
    shader("mix_fader,fade");
    EXPECT_EQ(gpu_shader_state.mix_fader, 8);
    shader("mix_point,src2");
    EXPECT_EQ(gpu_shader_state.mix_point, 5);
    shader("mix_level,999");
    EXPECT_EQ(gpu_shader_state.mix_level, 255);
    shader("mix_dir,down");
    shader("mix_dir,sideways");
    // "down" sets 1, and the unknown "sideways" leaves it there.
    EXPECT_EQ(gpu_shader_state.mix_dir, 1);
    shader("mouse_x,-5");
    EXPECT_EQ(gpu_shader_state.mouse_x, 0);
    shader("mouse_y,99999");
    EXPECT_EQ(gpu_shader_state.mouse_y, 479);
    // The held value is passed on to the input state too, so the two places agree.
    EXPECT_EQ(input_current.target_y[3], 479);
    shader("param2,-9999");
    EXPECT_EQ(gpu_shader_state.param2, -512);
    // TearDown resets gpu_shader_state but not the slots, so they are emptied here for the tests
    // that follow.
    for (shader_slot &s : shader_slots)
        s = shader_slot{};
}
}
