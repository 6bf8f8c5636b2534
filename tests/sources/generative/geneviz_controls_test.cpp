// Geneviz's control values and frame: the controller table, the window,
// the walkers, the spectrum seeds, the glitch lines, two channels at once
// and a long run's record walk.
#include "geneviz_fixture.h"

#include "core/crand.h"

#include <atomic>
#include <cmath>
#include <thread>

// Drives geneviz's controls, window, walkers and spectrum seeds by messages or direct calls, then
// reads the results from the shared state, the grid and the record list. A controller event
// changes the state; a render then turns state, channel block and spectrum into stamps on the
// field and recorded lines. State, spectrum and record list are globals, so order inside a test
// matters: clock and spectrum are set before the render that reads them, and the list is emptied
// before the next lines are compared.
TEST_F(geneviz_test, controllers_set_the_values_in_table_order)
{
    struct row {
        const char *what;
        int32_t narativ, time_ctl;      // set first, in their own event
        int value;                      // controller 13
        int32_t type;
    };
    const row cases[] = {
        {"127 alone", 0, 0, 127, 1},       {"64 alone", 0, 0, 64, 0},        {"64, narrative 127", 127, 0, 64, 8},
        {"64, both 127", 127, 127, 64, 15}, {"100, both 127", 127, 127, 100, 15}, {"0, both 127", 127, 127, 0, 7},
        {"127, time 127", 0, 127, 127, 8},
    };
    for (const row &c : cases) {
        // Narrative and time go first, in an event without controller 13, so the type below can
        // only come from the event that carries 13.
        controllers({{14, c.narativ}, {15, c.time_ctl}});
        controllers({{13, c.value}});
        EXPECT_EQ(S.glitch_type, c.type) << c.what;
    }
    // Narrative and time in the same event as 13 count: they come first.
    controllers({{13, 64}, {14, 0}, {15, 0}});
    EXPECT_EQ(S.glitch_type, 0);
    // The order inside the braces is lost, since the helper files values by controller number.
    // With the old 0 and 0 still in force, 64 would give type 0; 15 shows that the new values were
    // used.
    controllers({{13, 64}, {14, 127}, {15, 127}});
    EXPECT_EQ(S.glitch_type, 15);
    // The type does not follow later changes.
    controllers({{14, 0}});
    EXPECT_EQ(S.glitch_type, 15);

    // Five different values, so two controllers landing in each other's field would show.
    controllers({{4, 33}, {8, 1}, {9, 2}, {10, 3}, {11, 4}});
    EXPECT_EQ((std::vector<int32_t>{S.chaos, S.snd1, S.snd1_mod, S.snd2, S.snd2_mod}),
              (std::vector<int32_t>{33, 1, 2, 3, 4}));
}

TEST_F(geneviz_test, speed_smooths_once_per_event)
{
    // 0.05 of 127 is 6.35; then 6 x 0.95 + 6.35 = 12.05; then 12 x 0.95 + 6.35 = 17.75.
    const int32_t expected[3] = {6, 12, 17};
    // The third step tells a truncated carry from a kept fraction: 6.35, 12.38, 18.11 would end at
    // 18, while carrying the whole numbers 6 and 12 ends at 17.
    for (int32_t e : expected) {
        controllers({{5, 127}});
        EXPECT_EQ(S.speed, e);
        EXPECT_EQ(S.speed_smooth, e);
    }
}

TEST_F(geneviz_test, glitch_zero_resets_the_first_chain_every_time)
{
    engine_time = 300;
    controllers({{12, 0}});
    // The value is still 0, but the event marks the controller as changed, and that is enough for
    // a second init line. The 5 that follows records nothing.
    controllers({{12, 0}});
    controllers({{12, 5}});
    EXPECT_EQ(S.glitch, 5);
    EXPECT_EQ(geneviz_recorded(), (std::vector<std::string>{"posteffect down,init", "posteffect down,init"}));
    EXPECT_EQ(records_head.next->time, 300);
}

TEST_F(geneviz_test, the_window_follows_narrative_and_time)
{
    struct row {
        // Bounds are inclusive: top 64, bottom 64, left 64, right 65 is one row of two nodes.
        int32_t narativ, time_ctl, top, bottom, left, right;
    };
    // Time 97 and 98 sit on either side of a step: 10 rows by 13 columns turn into 13 rows by 11
    // columns.
    const row cases[] = {
        {0, 0, 64, 64, 64, 65},     {64, 64, 61, 67, 61, 68},   {127, 0, 58, 70, 64, 65},
        {127, 97, 59, 68, 58, 70},  {127, 98, 58, 70, 59, 69},  {127, 127, 58, 70, 58, 70},
    };
    for (const row &c : cases) {
        S.narativ = c.narativ, S.time_ctl = c.time_ctl;
        geneviz_window();
        EXPECT_EQ((std::vector<int32_t>{S.top, S.bottom, S.left, S.right}),
                  (std::vector<int32_t>{c.top, c.bottom, c.left, c.right}))
            << c.narativ << " " << c.time_ctl;
    }
}

TEST_F(geneviz_test, walkers_wrap_around_the_field)
{
    struct row {
        const char *what;
        int32_t narativ, pen_x, pen_y;
        // A walker moves 23 cells with the pen, on a field of 120 x 67: 10 - 23 + 120 = 107, 100 +
        // 23 - 120 = 3, and upwards 5 - 23 + 67 = 49.
        int32_t walker_x, walker_y, to_x, to_y;
    };
    // With chaos 0 the pen tries up, right, down, left: in the one-row
    // window the pen at column 65 can only go left, at 64 right; in the
    // tall window it goes up.
    const row cases[] = {
        {"left from column 10", 0, 65, 64, 10, 20, 107, 20},
        {"right from column 100", 0, 64, 64, 100, 20, 3, 20},
        {"up from row 5", 127, 64, 64, 30, 5, 30, 49},
    };
    for (const row &c : cases) {
        // Has to come before the assignments below: it sends the reset message and reloads the
        // channel block.
        reset();
        S.narativ = c.narativ;
        S.pen_x = c.pen_x, S.pen_y = c.pen_y;
        S.walker1_x = c.walker_x, S.walker1_y = c.walker_y;
        block.pen_request = 1;
        render();
        EXPECT_EQ(block.pen_request, 0);
        EXPECT_EQ(S.walker1_x, c.to_x) << c.what;
        EXPECT_EQ(S.walker1_y, c.to_y) << c.what;
        EXPECT_EQ(geneviz_grid.v[c.to_y * geneviz_grid_w + c.to_x], 0.5) << c.what;
        // The arm beside the centre holds 0.77 of the centre's 0.5. It is a float widened to
        // double, so an exact compare needs the float literal.
        EXPECT_EQ(geneviz_grid.v[c.to_y * geneviz_grid_w + (c.to_x + 1) % 120], (double)0.385f) << c.what;
    }
}

TEST_F(geneviz_test, the_eraser_stamps_five_negative_pluses)
{
    S.walker2_x = 100, S.walker2_y = 60;
    S.eraser_x = 65, S.eraser_y = 64;       // can only go left: 27 columns back
    block.eraser_request = 1;
    render();
    EXPECT_EQ(S.walker2_x, 73);
    // Centres (73, 60), (13, 60) twice, (73, 26) and (73, 27): the last
    // stamp's neighbour overwrites the centre before it.
    auto V = [](int x, int y) { return geneviz_grid.v[y * geneviz_grid_w + x]; };
    // The further centres lie half a field away and wrap: 73 + 60 - 120 = 13 across, and 27 and 26
    // are 33 and 34 rows up from 60, the two halves of 67.
    EXPECT_EQ(V(73, 60), -1.0);
    EXPECT_EQ(V(13, 60), -1.0);
    EXPECT_EQ(V(73, 27), -1.0);
    EXPECT_EQ(V(73, 26), (double)-0.77f);
    EXPECT_EQ(V(74, 60), (double)-0.77f);
    EXPECT_EQ(V(13, 59), (double)-0.77f);
}

TEST_F(geneviz_test, a_flat_or_broken_spectrum_seeds_nothing)
{
    auto untouched = [] {
        for (int i = 0; i < geneviz_grid_w * geneviz_grid_h; i++)
            if (geneviz_grid.v[i] != 0.0)
                return false;
        return true;
    };
    render();       // silence
    EXPECT_TRUE(untouched());
    // The level must not matter: 3.5 in each bin has to seed as little as silence does.
    std::fill(std::begin(audio_spectrum), std::end(audio_spectrum), 3.5f);
    render();
    EXPECT_TRUE(untouched());
    // Clock 0 reads bins 8 and 16 for the first seed, 24 and 32 for the
    // second.
    std::fill(std::begin(audio_spectrum), std::end(audio_spectrum), 0.0f);
    // Bin 500 keeps the spectrum from being flat, so the NaNs alone must stop the seeds: bin 8
    // spoils the first, bin 32 the second.
    audio_spectrum[500] = 1.0f;
    audio_spectrum[8] = NAN, audio_spectrum[32] = NAN;
    render();
    EXPECT_TRUE(untouched());
    // The bins read are finite again. The infinity sits in a bin that neither seed reads at clock
    // 0, and it must still stop both.
    audio_spectrum[8] = 0.5f, audio_spectrum[32] = 0.5f, audio_spectrum[500] = INFINITY;
    render();
    EXPECT_TRUE(untouched());
}

TEST_F(geneviz_test, the_spectrum_seeds_scale_to_the_grid)
{
    // 322 is 2 past five whole turns of 64, so the bins of clock 0 move up by 2.
    engine_time = 64 * 5 + 2;       // bins 10, 18, 26, 34
    audio_spectrum[10] = 0.5f;      // column 60
    audio_spectrum[18] = 1.0f;      // row 67: wraps to 0
    // Bin 34 stays 0, which gives row 0. With the spectrum running from 0 to 1, a column is value
    // x 120: 0.25 gives 30.
    audio_spectrum[26] = 0.25f;     // column 30, row 0
    render();
    EXPECT_EQ(geneviz_grid.v[0 * geneviz_grid_w + 60], 1.0);
    EXPECT_EQ(geneviz_grid.v[1 * geneviz_grid_w + 60], (double)0.77f);
    EXPECT_EQ(geneviz_grid.v[0 * geneviz_grid_w + 30], -1.0);
    // Row 66 holds the upper arm of the stamp on row 0, wrapped over the top edge.
    EXPECT_EQ(geneviz_grid.v[66 * geneviz_grid_w + 30], (double)-0.77f);
}

TEST_F(geneviz_test, glitch_lines_of_every_type_in_order)
{
    const int32_t g = 100, t = 50, s = 64;
    // Works out the shift a given seed leads to: an even number from -100 to 98 for g = 100. It
    // reseeds the shared generator, which is why the loop below seeds 77 again just before the
    // lines are made.
    auto shift = [&](uint32_t seed) {
        csrand(seed);
        return std::to_string(2 * (crand() % g) - g);
    };
    // The narrative matters for type 15 here: 126 gives the median lines, 127 the strobo lines.
    struct row {
        int32_t type, narativ;
        std::vector<std::string> lines;
    };
    const std::vector<row> cases = {
        {0, 0, {"down,zoom_size,200", "down,zoom_aa"}},
        {1, 0, {"down,feedback", "down,feedback_level,78", "down,feedback_fader,lumacut"}},
        {2, 0, {"down,shift_x," + shift(77)}},
        {3, 0, {"down,shift_y," + shift(77)}},
        {4, 0, {"down,difference_type,shadow", "down,difference"}},
        {5, 0, {"down,rgb_split", "down,rgb_split_level,100", "down,rgb_split_ry,-32", "down,rgb_split_by,32"}},
        {6, 0, {"down,rgb_split", "down,rgb_split_level,100", "down,rgb_split_rx,-32", "down,rgb_split_bx,32"}},
        {7, 0, {"down,mosaic816", "down,mosaic816_type,8_smooth", "down,merge", "down,merge_level,50",
                "down,merge_fader,addsatur"}},
        {8, 0, {"down,mosaic816", "down,mosaic816_type,8_interpol", "down,merge", "down,merge_level,50",
                "down,merge_fader,cross"}},
        {9, 0, {"down,mosaic_type,hor", "down,mosaic_size,25", "down,merge", "down,merge_level,50",
                "down,merge_fader,addsatur"}},
        {10, 0, {"down,feedback", "down,feedback_level,78", "down,feedback_fader,lumacutinv"}},
        {11, 0, {"down,difference_type,light", "down,difference"}},
        {12, 0, {"down,pixel_sort", "down,pixel_sort_type,rgb_asc", "down,merge", "down,merge_level,114",
                 "down,merge_fader,addsatur"}},
        {13, 0, {"down,pixel_sort", "down,pixel_sort_type,rgb_dsc", "down,merge", "down,merge_level,114",
                 "down,merge_fader,addsatur"}},
        {14, 0, {"down,vertical3d", "down,vertical3d_size,31"}},
        {15, 126, {"down,median", "down,median_level,100"}},
        {15, 127, {"down,strobo,on", "down,strobo_delay,6"}},
    };
    for (const row &c : cases) {
        records_free_all();
        S.glitch = g, S.time_ctl = t, S.speed = s, S.narativ = c.narativ, S.glitch_type = c.type;
        csrand(77);
        geneviz_glitch_lines(4321);
        std::vector<std::string> expected;
        for (const std::string &l : c.lines)
            expected.push_back("posteffect " + l);
        EXPECT_EQ(geneviz_recorded(), expected) << c.type;
        // The lines carry the time passed in, not the engine clock, which these calls leave alone.
        for (record_event *e = records_head.next; e; e = e->next)
            EXPECT_EQ(e->time, 4321);
    }
    records_free_all();
    // Same type as the second row, but time 97 instead of 50 changes the fader from lumacut to
    // addsatur.
    S.glitch_type = 1, S.time_ctl = 97;
    geneviz_glitch_lines(0);
    EXPECT_EQ(geneviz_recorded().back(), "posteffect down,feedback_fader,addsatur");
    records_free_all();
    // Glitch 0 has no range to draw from, and a remainder by 0 must not be taken: the line is
    // expected with a shift of 0.
    S.glitch_type = 2, S.glitch = 0;
    geneviz_glitch_lines(0);
    EXPECT_EQ(geneviz_recorded(), std::vector<std::string>{"posteffect down,shift_x,0"});
}

TEST_F(geneviz_test, a_fresh_reset_records_the_zoom_lines_every_frame)
{
    // Type 0 writes twice the glitch value as its size: 200 for 100 in the table above, 0 here.
    // The second frame repeats both lines although nothing changed.
    engine_time = 40;
    render();
    render();
    EXPECT_EQ(geneviz_recorded(), (std::vector<std::string>{"posteffect down,zoom_size,0", "posteffect down,zoom_aa",
                                                           "posteffect down,zoom_size,0", "posteffect down,zoom_aa"}));
}

// Two channels render geneviz at once, growing and cutting the lattice,
// in silence and then with a flat spectrum: they take turns and nothing
// runs out of bounds.
TEST_F(geneviz_test, two_channels_render_at_once)
{
    S.narativ = 127, S.time_ctl = 127, S.chaos = 90;
    records_norecord = 1;       // the lines would only pile up here
    std::atomic<int> frames{0};
    auto channel = [&](uint8_t slot) {
        // Each thread has its own block and frame, so the requests are private; the lattice, field
        // and state are what the two channels share.
        geneviz_block b = block;
        std::vector<uint32_t> f((size_t)x_res * y_res);
        void *fp = f.data();
        for (int i = 0; i < 500; i++) {
            b.pen_request = 1;
            b.eraser_request = i % 3 == 0;
            source_ctx ctx;
            ctx.slot = slot;
            ctx.params = &b;
            ctx.frame = &fp;
            geneviz_handler(msg_render, &ctx);
            geneviz_handler(msg_overlay, &ctx);
            frames++;
        }
    };
    for (float level : {0.0f, 0.25f}) {
        std::fill(std::begin(audio_spectrum), std::end(audio_spectrum), level);
        std::thread one(channel, 1), two(channel, 2);
        one.join();
        two.join();
    }
    records_norecord = 0;
    // 500 frames x 2 channels x 2 spectrum levels.
    EXPECT_EQ(frames.load(), 2000);
    EXPECT_LE(S.runner_count, geneviz_runner_max);
    EXPECT_LE(S.rect_count, geneviz_rect_max);
    EXPECT_GE(S.paint_x, S.left);
}

// Every frame records its glitch lines; once they ran, the next turn's walk
// starts past them, however long the show has played.
TEST_F(geneviz_test, a_long_run_keeps_the_due_walk_short)
{
    int32_t most = 0;
    for (int32_t i = 0; i < 2000; i++) {
        engine_time = i * 40;
        render();
        records_run_due(engine_time, [](record_event *) {});
        most = std::max(most, records_walk_visited);
    }
    // Two lines a frame for 2000 frames: lines that ran stay in the list, so a walk from the head
    // would grow with the show.
    EXPECT_EQ(records_count(), 4000);
    EXPECT_LE(most, 4);
}
