// The mixer parameter table: "mixer" lines by name within range, the
// callbacks of the map and rotate rows, and the events recorded for
// changed values.
#include "fader_map_pack.h"
#include "mixer_fixture.h"

#include "core/crand.h"

#include <string>
#include <vector>

namespace {

// Checks the parameter table in both directions: text lines applied to rows, and changed rows
// turned back into events. Rows hold pointers into the global mixer_state, so a test can work
// through the row or the field and look at the other. Each test begins with an empty recorder and
// the current values marked as logged, so an event can only come from a change the test makes.
// record_event is the callback handed to mixer_params_record and fills the shared list that the
// tests read.
struct recorded_event {
    int32_t time;
    std::string command, text;
    uint8_t done;
};
std::vector<recorded_event> recorded;

void record_event(int32_t time, const char *command, const char *text, uint8_t done)
{
    // Both texts are copied into strings, so the entry stays valid even if the caller reuses its
    // buffers.
    recorded.push_back({time, command, text, done});
}

class mixer_params_test : public mixer_fixture {
protected:
    void SetUp() override
    {
        mixer_fixture::SetUp();
        recorded.clear();
        // Marking comes last so that it covers the values the base SetUp leaves behind; otherwise
        // they could appear as events.
        mixer_params_mark_logged();
    }
};

// A start that differs from want proves that the line wrote the row, as when "-4" takes blur from
// 5 to 0.
struct line_case {
    const char *name;
    int32_t start;
    const char *text;
    int32_t want;
};

TEST_F(mixer_params_test, lines_set_rows_within_their_ranges)
{
    // Numbers are clamped to the row's own range: "500" ends at 127 in gen_freq but at 128 in
    // cross_fade_gen_freq. Text that is no number, such as "x12", reads as 0.
    const line_case cases[] = {
        {"gray", 0, "on", 1},
        {"gray", 1, "off", 0},
        {"gray", 0, "1", 1},
        {"gray", 0, "yes", 0},                  // switches take only on/off/1/0
        {"gray", 1, "2", 1},
        {"fader2_rotate_dir", -1, "up", 1},
        {"fader2_rotate_dir", -1, "-1", 1},     // only the word down gives -1
        {"fader2_rotate_dir", 1, "down", -1},
        {"blur", 0, "300", 127},
        {"blur", 5, "-4", 0},
        {"cross_fade", 77, "x12", 0},
        {"cross_fade3", 0, "200", 200},
        {"time_distort_type", 0, "norm", 1},
        {"time_distort_type", 0, "fast", 2},
        {"time_distort_type", 0, "framemap", 3},
        {"time_distort_type", 0, "7", 3},
        {"time_distort_type", 2, "slow", 0},
        {"cross_fade_gen_freq", 0, "500", 128},
        {"gen_freq", 0, "500", 127},
        {"cross_fade2_gen_amp", 0, "999", 999},
        {"gen_wave", 0, "9", 7},
        {"fader3_rotate_add", 0, "600", 511},
        {"master_levels", 255, "12", 12},
    };
    for (const line_case &c : cases) {
        mixer_param *row = mixer_param_find(c.name);
        ASSERT_NE(row, nullptr) << c.name;
        *row->value = c.start;
        mixer_param_apply(c.name, c.text);
        EXPECT_EQ(*row->value, c.want) << c.name << "," << c.text;
    }
}

TEST_F(mixer_params_test, rows_point_at_their_fields)
{
    int rows = 0;
    // The table ends at a row with a null name, which every walk over it relies on.
    for (mixer_param *row = mixer_params; row->name; row++, rows++)
        EXPECT_NE(row->value, nullptr) << row->name;
    EXPECT_EQ(rows, 128);
    // Names count from one and arrays from zero, so cross_fade2 is fader_gen[1]; the first fader
    // carries no number.
    mixer_param_apply("cross_fade2_gen_hold", "9");
    EXPECT_EQ(mixer_state.fader_gen[1].hold, 9);
    mixer_param_apply("cross_fade3_gen", "off");
    EXPECT_EQ(mixer_state.fader_gen[2].on, 0);
    mixer_param_apply("mouse_gen_sin", "40");
    EXPECT_EQ(mixer_state.mouse_gen.sin, 40);
    mixer_param_apply("fader3_outline_g", "77");
    EXPECT_EQ(mixer_state.fader[2].outline_g, 77);
    // A lookup needs the whole name: both texts are only the beginnings of rows such as
    // mouse_gen_sin and gen_freq.
    EXPECT_EQ(mixer_param_find("mouse_gen"), nullptr);
    EXPECT_EQ(mixer_param_find("gen"), nullptr);
}

TEST_F(mixer_params_test, unknown_name_changes_nothing)
{
    // The whole record is compared, so a stray write to any field would show.
    mixer_state_record before = mixer_state;
    mixer_param_apply("no_such_row", "5");
    mixer_param_apply("", "5");
    mixer_param_apply(nullptr, nullptr);
    EXPECT_EQ(memcmp(&before, &mixer_state, sizeof before), 0);
}

TEST_F(mixer_params_test, rotate_position_sets_the_float_too)
{
    // The clamp comes before the float is set: 300 is cut to 255, and the float gets 255 too.
    mixer_param_apply("fader2_rotate_pos", "300");
    EXPECT_EQ(mixer_state.fader[1].rotate_pos, 255);
    EXPECT_FLOAT_EQ(mixer_state.fader[1].rotate_posf, 255.0f);
    mixer_param_apply("fader_rotate_pos", "17");
    EXPECT_FLOAT_EQ(mixer_state.fader[0].rotate_posf, 17.0f);
}

TEST_F(mixer_params_test, map_rows_take_indexes_and_file_names)
{
    // The pack must exist before the maps load. Two maps make 0 and 1 the valid indexes, hence 1
    // for "999".
    pack_fixture pack(two_map_pack());
    fader_maps_load();
    ASSERT_EQ(mixer_fader_map_count, 2);
    // Resetting first ends the old capture before the new one starts; assignment alone would
    // overlap them. The new one holds no messages from loading.
    logs.reset();
    logs = std::make_unique<log_capture>();
    const struct {
        const char *text;
        int32_t want;
    } cases[] = {{"-5", 0}, {"999", 1}, {"1", 1}, {"", 0}, {"ring.tga", 1}, {"wipe.tga", 0}};
    for (const auto &c : cases) {
        // 7 is no valid index here, so every case has to overwrite it.
        mixer_state.fader[1].map = 7;
        mixer_param_apply("fader2_map", c.text);
        EXPECT_EQ(mixer_state.fader[1].map, c.want) << c.text;
    }
    EXPECT_FALSE(logs->contains_text("fadermap"));
    // Starting from 1 makes the fallback to map 0 visible.
    mixer_state.time_distort_map = 1;
    mixer_param_apply("time_distort_map", "nothing.tga");
    EXPECT_EQ(mixer_state.time_distort_map, 0);
    EXPECT_TRUE(logs->contains("fadermap nothing.tga not found"));
}

TEST_F(mixer_params_test, a_change_records_one_event_with_its_text)
{
    mixer_state.contrast = 10;
    mixer_params_record(1234, record_event);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].time, 1234);
    EXPECT_EQ(recorded[0].command, "mixer");
    EXPECT_EQ(recorded[0].text, "contrast,10");
    EXPECT_EQ(recorded[0].done, 1);
    // The first call took 10 as the logged value, so an unchanged row adds nothing.
    mixer_params_record(1300, record_event);
    EXPECT_EQ(recorded.size(), 1u);
}

TEST_F(mixer_params_test, applied_values_are_not_recorded)
{
    // Applying a line also marks its value as logged, so a value that came in as a line does not
    // go out again as an event.
    mixer_param_apply("contrast", "10");
    mixer_param_apply("contrast", "10");
    mixer_params_record(0, record_event);
    EXPECT_TRUE(recorded.empty());
}

TEST_F(mixer_params_test, map_changes_are_recorded_by_file_name)
{
    pack_fixture pack(two_map_pack());
    fader_maps_load();
    // Marked again because loading may touch the map rows.
    mixer_params_mark_logged();
    mixer_state.fader[0].map = 1;
    mixer_params_record(5, record_event);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].text, "fader_map,ring.tga");
}

// Random "mixer" and fader lines, long ones included, stay in their ranges.
TEST_F(mixer_params_test, random_lines_stay_in_range)
{
    static const char *const values[] = {"on", "off", "down", "fast", "-2147483648", "99999999999", "", "-",
                                         "ring.tga", "1", "0"};
    std::vector<mixer_param *> rows;
    for (mixer_param *row = mixer_params; row->name; row++)
        rows.push_back(row);
    // A fixed seed repeats the same lines in each run, so a failure can be reproduced.
    csrand(11);
    for (int i = 0; i < 3000; i++) {
        mixer_param *row = rows[(size_t)crand() % rows.size()];
        std::string value = values[crand() % (sizeof values / sizeof *values)];
        // About one value in ten grows by up to 1999 digits, far beyond 32 bits.
        if (crand() % 10 == 0)
            value += std::string((size_t)(crand() % 2000), '7');
        mixer_param_apply(row->name, value.c_str());
        EXPECT_GE(*row->value, row->min) << row->name << "," << value;
        EXPECT_LE(*row->value, row->max) << row->name << "," << value;
        std::string mode = crand() % 2 ? "lumakey" : "cross";
        // Adds 0, 40 or 80 characters; "lumakey" with 40 is 47 long and must be cut to fit below
        // 30.
        mode += std::string((size_t)(crand() % 3) * 40, 'x');
        mixer_set_fader2_mode(mode.c_str());
        EXPECT_LT(strlen(mixer_state.fader[1].mode_name), 30u);
    }
}

}  // namespace
