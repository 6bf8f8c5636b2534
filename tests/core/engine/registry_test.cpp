// The source registry: which rows load, the load answers, the over-control
// row and the request rule, with recording fake handlers.
#include "core/engine/engine_thread.h"
#include "core/engine/input.h"
#include "posteffects/posteffects.h"
#include "core/text.h"
#include "core/frame_pool.h"

#include <algorithm>
#include <cstring>
#include "core/engine_fixture.h"

namespace {

// One call to a fake handler. direct_out_then keeps channel 0's direct_out as it was at that
// moment, which lets a test tell what had changed before the call from what changed after it.
struct received {
    int row;
    uint8_t code;
    uint8_t direct_out_then;
};

std::vector<received> calls;
uint8_t answer_block_a[40];
uint8_t answer_block_b[300];
uint8_t requests_on_render;     // bits: 1 deactivate, 2 overcontrol

// The row number is a template argument because a handler isn't told its row; each instance is a
// separate function that knows its own.
template <int row>
void fake_handler(uint8_t code, source_ctx *ctx)
{
    calls.push_back({row, code, mixer_channels[0].direct_out});
    // Answers every message, not just the load, and does so before load_error is set, so the
    // registry gets a block and a size even from the row that fails.
    source_answer(ctx, row == 2 ? answer_block_b : answer_block_a, row == 2 ? 300 : 40);
    if (code == msg_load && row == 2)
        ctx->load_error = 1;
    if (code == msg_load && row == 3)
        ctx->tool_flag = 1;
    if (code == msg_render) {
        // Both requests are written at every render, so 0 asks for nothing and 3 for both.
        ctx->want_deactivate = requests_on_render & 1;
        ctx->want_overcontrol = (requests_on_render & 2) ? 1 : 0;
    }
}

// Row 2 fails its load with the largest block; row 3 is a slotted tool.
source_entry fake_rows[] = {
    {fake_handler<0>, "alpha", "alpha", 1, 0, "=A", nullptr, nullptr, nullptr, 0},
    {fake_handler<1>, "beta", "beta", 1, 0, "=B", nullptr, nullptr, nullptr, 0},
    {fake_handler<2>, "gamma", "gamma", 1, 0, "=G", nullptr, nullptr, nullptr, 0},
    {fake_handler<3>, "delta", "delta", 2, 0, "=D", nullptr, nullptr, nullptr, 0},
    {fake_handler<4>, "omega", "omega", 1, 0, "=O", nullptr, nullptr, nullptr, 0},
    {nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

// Runs the registry on fake_rows in place of the built-in table. Loading writes to the rows
// themselves and to globals, so SetUp resets both.
class registry_test : public engine_fixture {
protected:
    void SetUp() override
    {
        engine_fixture::SetUp();
        calls.clear();
        requests_on_render = 0;
        source_block_max = 0;
        for (source_entry &row : fake_rows) {
            row.state = 0;
            row.default_block = nullptr;
            row.default_size = 0;
        }
        // A load adds the slotted mark to this kind, so it has to go back to a plain tool before
        // the next test.
        fake_rows[3].kind = source_kind_tool;
        source_registry = fake_rows;
        engine_settings = engine_settings_record{};
    }

    void TearDown() override
    {
        // Unloading sends msg_free to the loaded rows, so it runs before the base class takes its
        // setup down.
        source_unload_all();
        source_free_channel_blocks();
        engine_fixture::TearDown();
    }

    // Keeps the order of the calls and any repeats, so comparing with a list also checks that each
    // row got the message just once.
    std::vector<int> rows_sent(uint8_t code)
    {
        std::vector<int> rows;
        for (const received &r : calls)
            if (r.code == code)
                rows.push_back(r.row);
        return rows;
    }
};

TEST_F(registry_test, only_configured_rows_load_in_registry_order)
{
    // Delta is named first yet loads second, as rows go in registry order. The prefix has to match
    // the row's kind: source_delta names a tool and tool_beta a source, and neither loads anything
    // more.
    configure({"tool_delta", "source_beta", "source_delta", "tool_beta"});
    source_load_all();
    EXPECT_EQ(rows_sent(msg_load), (std::vector<int>{1, 3}));
    EXPECT_EQ(rows_sent(msg_loaded), (std::vector<int>{1, 3}));
    EXPECT_LT(log_index("SOURCE > beta < loading"), log_index("TOOL > delta < loading"));
    // Together with the check above, this shows that both messages are in the log: beta's index is
    // not negative and delta's is greater.
    EXPECT_GE(log_index("SOURCE > beta < loading"), 0);
    EXPECT_EQ(fake_rows[1].state, 1);
    EXPECT_EQ(fake_rows[1].default_size, 40);
    EXPECT_EQ(fake_rows[1].default_block, answer_block_a);
    EXPECT_EQ(fake_rows[0].state, 0);
}

TEST_F(registry_test, a_load_error_skips_the_row_but_its_block_size_counts)
{
    configure({"source_gamma", "source_alpha"});
    source_load_all();
    EXPECT_TRUE(logged("source > gamma < skipping due to error"));
    EXPECT_EQ(fake_rows[2].state, 0);
    EXPECT_EQ(fake_rows[2].default_block, nullptr);
    EXPECT_EQ(rows_sent(msg_loaded), (std::vector<int>{0}));
    // Gamma's 300 bytes count although its load was refused; alpha alone would give 40.
    EXPECT_EQ(source_block_max, 300);
    source_unload_all();
    // Gamma never finished loading, so it gets no msg_free.
    EXPECT_EQ(rows_sent(msg_free), (std::vector<int>{0}));
}

TEST_F(registry_test, channel_blocks_are_zeroed_and_sized)
{
    configure({"source_gamma", "source_alpha"});
    source_load_all();
    // Every channel gets a block of the largest size answered, so the size doesn't depend on which
    // source is put on it.
    for (int ch = 0; ch < mixer_channel_rows; ch++) {
        ASSERT_NE(mixer_channels[ch].params, nullptr);
        EXPECT_EQ(mixer_channels[ch].params_size, 300);
        const uint8_t *bytes = static_cast<const uint8_t *>(mixer_channels[ch].params);
        EXPECT_TRUE(std::all_of(bytes, bytes + 300, [](uint8_t b) { return b == 0; }));
    }
}

TEST_F(registry_test, sources_off_loads_nothing)
{
    configure({"source_alpha", "tool_delta", "sources_off"});
    source_load_all();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(source_block_max, 0);
    EXPECT_EQ(mixer_channels[0].params, nullptr);
}

TEST_F(registry_test, a_slotted_tool_is_counted_and_marked)
{
    configure({"tool_delta"});
    source_load_all();
    // fake_handler<3> sets tool_flag during its load, and that is what makes delta a slotted tool.
    EXPECT_EQ(engine_settings.tool_count, 1);
    EXPECT_EQ(fake_rows[3].kind, source_kind_tool + source_kind_slotted);
}

TEST_F(registry_test, the_later_overcontrol_row_wins_and_row_0_cannot_be_it)
{
    configure({"source_alpha", "source_beta", "source_omega", "source_alpha_overcontrol",
               "source_beta_overcontrol", "source_omega_overcontrol"});
    source_load_all();
    // Rows 0, 1 and 4 all ask for it, and the last one wins.
    EXPECT_EQ(engine_settings.overcontrol_row, 4);

    calls.clear();
    // Index 0 doubles as having no over-control row, so the tick reaches nobody although row 0 is
    // loaded.
    engine_settings.overcontrol_row = 0;
    source_tick_overcontrol(3);
    EXPECT_TRUE(calls.empty());
}

TEST_F(registry_test, overcontrol_row_gets_the_tick_and_the_keys)
{
    configure({"source_beta", "source_beta_overcontrol"});
    source_load_all();
    calls.clear();
    source_tick_overcontrol(5);
    source_input_overcontrol(&input_current);
    EXPECT_EQ(rows_sent(msg_tick), (std::vector<int>{1}));
    EXPECT_EQ(rows_sent(msg_input), (std::vector<int>{1}));
}

TEST_F(registry_test, requests_deactivate_first_then_set_direct_output)
{
    configure({"source_alpha"});
    source_load_all();
    mixer_channels[0].source = 0;
    mixer_channels[0].active = 1;
    requests_on_render = 3;
    calls.clear();
    source_ctx ctx;
    source_send_channel(0, msg_render, ctx);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].code, msg_deactivate);
    // direct_out is still 0 during the deactivate call and 1 once the send is over, so the
    // over-control request is carried out second and outlasts the deactivation.
    EXPECT_EQ(calls[1].direct_out_then, 0);
    EXPECT_EQ(mixer_channels[0].source, -1);
    EXPECT_EQ(mixer_channels[0].direct_out, 1);
    EXPECT_EQ(ctx.want_deactivate, 0);
}

TEST_F(registry_test, requests_are_cleared_before_the_call)
{
    configure({"source_alpha"});
    source_load_all();
    mixer_channels[0].source = 0;
    source_ctx ctx;
    ctx.want_deactivate = 1;
    ctx.want_overcontrol = 1;
    source_send_channel(0, msg_render, ctx);
    EXPECT_EQ(mixer_channels[0].source, 0);
    EXPECT_EQ(mixer_channels[0].direct_out, 0);
}

TEST_F(registry_test, a_channel_without_a_source_gets_nothing)
{
    source_ctx ctx;
    source_send_channel(1, msg_render, ctx);
    source_send_channel(9, msg_render, ctx);
    EXPECT_TRUE(calls.empty());
}

TEST(registry_builtin, rows_end_with_a_null_handler_and_names_are_lower_case)
{
    source_entry *rows = source_registry_builtin();
    int count = 0, tools = 0;
    for (; rows[count].handler; count++) {
        std::string name = rows[count].name;
        EXPECT_EQ(name, text_lower(name));
        EXPECT_LE(std::string(rows[count].short_name).size(), 7u);
        tools += rows[count].kind == source_kind_tool;
    }
    // These checks pin rows to positions: a row added or moved in the built-in table shifts the
    // ones after it, and the numbers here have to follow.
    EXPECT_EQ(count, 45);
    EXPECT_EQ(tools, 8);
    EXPECT_STREQ(rows[0].name, "black");
    EXPECT_STREQ(rows[27].name, "jpgplay");
    EXPECT_STREQ(rows[32].name, "painter");
    EXPECT_EQ(rows[32].kind, source_kind_tool);
    EXPECT_STREQ(rows[44].name, "mapping");
}

} // namespace

namespace {

class posteffect_sets_test : public engine_fixture {};

TEST_F(posteffect_sets_test, start_up_gives_every_channel_the_default_set_and_a_reset_restores_it)
{
    posteffects_startup();
    ASSERT_NE(posteffect_default_block, nullptr);
    EXPECT_EQ(posteffect_default_size, posteffect_set_size);
    for (int ch = 0; ch < 4; ch++) {
        ASSERT_NE(posteffect_sets[ch], nullptr);
        EXPECT_EQ(memcmp(posteffect_sets[ch], posteffect_default_block, posteffect_set_size), 0);
    }
    EXPECT_LT(log_index("> posteffects < init"), log_index(". loading combos"));
    EXPECT_LT(log_index(". loading combos"), log_index("> 3dsystem < init"));

    // The start-up's resets leave the stores as they were made, zero; a
    // reset afterwards clears what a stage drew into them.
    const int stores[] = {pool_offset_map, pool_feedback, pool_merge, pool_noise};
    // A slot without memory counts as not zero, so the checks also demand that the store exists.
    auto store_is_zero = [](int slot) {
        const auto *bytes = static_cast<const uint8_t *>(frame_pool[slot]);
        return bytes && std::all_of(bytes, bytes + frame_bytes(), [](uint8_t b) { return b == 0; });
    };
    // Each store takes four consecutive pool slots, one for each channel, so base + ch is the slot
    // of channel ch.
    for (int ch = 0; ch < 4; ch++)
        for (int base : stores)
            EXPECT_TRUE(store_is_zero(base + ch)) << base << "+" << ch;
    // Only the last byte is set, so a reset that stops short of the whole frame is caught.
    for (int base : stores)
        static_cast<uint8_t *>(frame_pool[base + 2])[frame_bytes() - 1] = 3;

    memset(posteffect_sets[2], 0x5A, posteffect_set_size);
    mixer_channels[2].pe_status = 9;
    posteffects_reset_slot(2);
    EXPECT_EQ(memcmp(posteffect_sets[2], posteffect_default_block, posteffect_set_size), 0);
    EXPECT_EQ(mixer_channels[2].pe_status, 0);
    for (int base : stores)
        EXPECT_TRUE(store_is_zero(base + 2)) << base;
    posteffects_reset_slot(4);      // not a channel: nothing
}

} // namespace
