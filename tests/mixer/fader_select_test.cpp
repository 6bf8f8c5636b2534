// Fader selection: the messages the old and the new mode receive, the
// fader's mode and text, and its eight-entry sequence.
#include "mixer/faders/fader_modes.h"
#include "mixer_fixture.h"

#include <string>
#include <vector>

namespace {

// One message as a mode received it. The text is a copy taken before the handler writes, so it
// shows what the mixer passed in.
struct mode_call {
    std::string mode;
    uint8_t code;
    std::string param;
};
std::vector<mode_call> mode_calls;

// A handler is a plain function pointer with no room for data, so the template argument tells the
// three copies apart and picks the recorded name.
template <int n>
void recording_mode(uint8_t code, fader_ctx *ctx)
{
    static const char *const names[] = {"cross", "lumakey", "wordy"};
    mode_calls.push_back({names[n], code, ctx->param});
    if (code == fader_msg_selected && n == 1)
        strcpy(ctx->param, "luma");
    // The fill covers the terminator as well, so the caller gets back a text without an end.
    if (code == fader_msg_selected && n == 2)   // a mode that overfills its text
        memset(ctx->param, 'w', sizeof ctx->param);
}

const fader_mode recording_modes[] = {
    {recording_mode<0>, "cross", '1'},
    {recording_mode<1>, "lumakey", '8'},
    {recording_mode<2>, "wordy", 'X'},
    {nullptr, "", 0},
};

class fader_select_test : public mixer_fixture {
protected:
    void SetUp() override
    {
        mixer_fixture::SetUp();
        fader_modes = recording_modes;
        // The list is global, so calls recorded by an earlier test have to go.
        mode_calls.clear();
    }
    void TearDown() override
    {
        // The built-in table returns first, so the base teardown no longer runs with the recording
        // handlers.
        fader_modes = fader_modes_builtin();
        mixer_fixture::TearDown();
    }
};

TEST_F(fader_select_test, old_mode_is_left_and_new_mode_writes_its_text)
{
    mixer_set_fader1_mode("lumakey");
    ASSERT_EQ(mode_calls.size(), 2u);
    EXPECT_EQ(mode_calls[0].mode, "cross");
    EXPECT_EQ(mode_calls[0].code, fader_msg_deselected);
    EXPECT_EQ(mode_calls[1].mode, "lumakey");
    EXPECT_EQ(mode_calls[1].code, fader_msg_selected);
    EXPECT_EQ(mode_calls[1].param, "");
    EXPECT_STREQ(mixer_state.fader[0].mode_name, "lumakey");
    EXPECT_STREQ(mixer_state.fader[0].param, "luma");

    mode_calls.clear();
    mixer_set_fader1_mode("cross");
    ASSERT_EQ(mode_calls.size(), 2u);
    EXPECT_EQ(mode_calls[0].param, "luma");     // the old mode hears the fader's text
    // The recording cross handler writes nothing on selection, so the empty text shows that the
    // old mode's luma is not carried over.
    EXPECT_STREQ(mixer_state.fader[0].param, "");
}

TEST_F(fader_select_test, unknown_name_keeps_mode_and_text)
{
    mixer_set_fader3_mode("lumakey");
    mode_calls.clear();
    int32_t index = mixer_state.fader[2].seq_index;
    for (const char *name : {"nosuchmode", "", "LUMAKEY"}) {
        mixer_set_fader3_mode(name);
        EXPECT_STREQ(mixer_state.fader[2].mode_name, "lumakey");
        EXPECT_STREQ(mixer_state.fader[2].param, "luma");
    }
    // A null name takes the same path: with the three names before it that makes four deselect
    // messages and no step of the sequence.
    mixer_set_fader3_mode(nullptr);
    EXPECT_EQ(mixer_state.fader[2].seq_index, index);
    // Only the deselect message went out, once per attempt.
    EXPECT_EQ(mode_calls.size(), 4u);
    for (const mode_call &c : mode_calls)
        EXPECT_EQ(c.code, fader_msg_deselected);
}

TEST_F(fader_select_test, selections_fill_the_sequence_round_the_ring)
{
    mixer_set_fader2_mode("lumakey");
    mixer_set_fader2_mode("lumakey");
    const mixer_fader_state &f = mixer_state.fader[1];
    EXPECT_STREQ(f.seq[0], "lumakey");
    EXPECT_STREQ(f.seq[1], "lumakey");
    EXPECT_STREQ(f.seq_param[1], "luma");
    EXPECT_STREQ(f.seq[2], "cross");
    EXPECT_EQ(f.seq_index, 2);
    // Two entries are in, so six more fill slots 2 to 7 and the index returns to 0; the next
    // selection then overwrites slot 0 and leaves the index at 1.
    for (int i = 0; i < 6; i++)
        mixer_set_fader2_mode("cross");
    EXPECT_EQ(f.seq_index, 0);
    mixer_set_fader2_mode("lumakey");
    EXPECT_STREQ(f.seq[0], "lumakey");
    EXPECT_EQ(f.seq_index, 1);
    EXPECT_STREQ(mixer_state.fader[0].seq[0], "cross");   // other faders untouched
}

TEST_F(fader_select_test, an_overfilled_text_is_cut)
{
    mixer_set_fader1_mode("wordy");
    // The text ends after 29 characters both in the fader and in its sequence entry.
    EXPECT_EQ(strlen(mixer_state.fader[0].param), 29u);
    EXPECT_EQ(strlen(mixer_state.fader[0].seq_param[0]), 29u);
}

TEST_F(fader_select_test, built_in_luma_modes_choose_luma)
{
    fader_modes = fader_modes_builtin();
    mixer_set_fader1_mode("keyinlite");
    EXPECT_STREQ(mixer_state.fader[0].param, "luma");
    mixer_set_fader1_mode("strobo");
    EXPECT_STREQ(mixer_state.fader[0].mode_name, "strobo");
    EXPECT_STREQ(mixer_state.fader[0].param, "");
}

}  // namespace
