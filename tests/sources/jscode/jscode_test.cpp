/*
 * Runs scripts through the jscode handler on small frames and checks the pixels, parameter blocks,
 * error texts and log lines they leave. A script is put in a slot, a channel is reset and pointed
 * at that slot by a parameter line, and each render message then runs one turn into the channel's
 * frame. Channels 0 to 3 use slots 20 to 23, while stage scripts run on instances 4 to 7. Slots,
 * instances, source pictures, audio and the clock are globals, so the fixture sets them up and
 * tests put back what they change.
 */
#include "sources/jscode/jscode.h"
#include "sources/jscode/jscode_fill.h"

#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/source.h"
#include "gfxlib/gfx_3d.h"
#include "gfxlib/gfx_draw.h"
#include "gfxlib/gfx_tables.h"
#include "script/script_interp.h"
#include "show/audio.h"
#include "support/frame_size.h"
#include "support/golden.h"
#include "support/teams.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The scripts and the golden pictures are written for this size, with corners such as (63, 47) as
// literals, so changing it means changing them too.
constexpr int FW = 64, FH = 48;
// The entries follow the script's names: sources[1], placed in the second slot, is what a script
// reads as src2.
constexpr int map_slots[4] = {pool_prev_channel0, pool_prev_channel1, pool_prev_channel2, pool_prev_channel3};

// The line writer is a plain function that receives only the line, so the collected lines have to
// live outside the test.
std::vector<std::string> saved_lines;
void save_line(const char *line) { saved_lines.emplace_back(line); }

// Holds a parameter block, a frame and a source picture for each of the four channels. The usual
// path is run(), which calls channel() and then render(); tests that need several threads or
// special lines call those two themselves.
class jscode_test : public ::testing::Test {
protected:
    // The pack comes first because jscode_load fills the slots from it. Slot 3 gets a known text;
    // slots without a script get a placeholder naming them.
    void SetUp() override
    {
        std::vector<pack_member> members = members_of_dir(MORPHOTRACK_GFXDATA_DIR);
        members.push_back(text_member("js\\code03.js", "line(0,0,10,10);"));
        pack = std::make_unique<pack_fixture>(members);
        gfxlib_init(false);
        jscode_load();
        for (int k = 0; k < 4; k++) {
            // The pool is global, so its old pointers are kept and put back in TearDown; otherwise
            // it would go on pointing into this fixture's vectors after they are freed.
            saved_pool[k] = frame_pool[map_slots[k]];
            sources[k].resize(FW * FH);
            // The product wraps at 32 bits and scatters the values, so a read from a wrong place
            // or a wrong source shows up. Pixel 0 is 0 in source 0 and 0x010203 in source 1.
            for (int i = 0; i < FW * FH; i++)
                sources[k][i] = (uint32_t)(i * 2654435761u) ^ (uint32_t)(k * 0x10203);
            frame_pool[map_slots[k]] = sources[k].data();
        }
        for (int n = 0; n < 8; n++) {
            jscode_instances[n] = nullptr;
            // 255 is full opacity, so the channels draw undimmed.
            jscode_alpha[n] = 255;
        }
        engine_time = 0;
    }
    void TearDown() override
    {
        for (int k = 0; k < 4; k++)
            frame_pool[map_slots[k]] = saved_pool[k];
        // A stage run leaves its frame's address in the instance table, and those frames are
        // locals of the tests, so the pointers are dropped here.
        for (int n = 0; n < 8; n++)
            jscode_instances[n] = nullptr;
        // The instances outlive the test: a lifted budget is put back.
        for (int b = 0; b < jscode_instance_count; b++)
            if (CScriptInterpreter *interp = jscode_interpreter(b))
                interp->budget_ms = js_turn_budget_ms;
        gfxlib_free();
        pack.reset();
    }
    // Channel n's block after a reset and these lines.
    jscode_params &channel(int n, const std::vector<std::string> &lines = {})
    {
        source_ctx ctx;
        ctx.slot = (uint8_t)n;
        // The reset writes fresh values into the global jscode_default_params, and the next line
        // copies them to the channel's own block. The returned reference is that block, so another
        // call for the same channel overwrites what an earlier reference shows.
        jscode_handler(msg_reset, &ctx);
        blocks[n] = jscode_default_params;
        for (const std::string &l : lines) {
            source_ctx c;
            c.slot = (uint8_t)n;
            c.params = &blocks[n];
            c.line = l.c_str();
            jscode_handler(msg_load_line, &c);
        }
        return blocks[n];
    }
    // Runs `script` from slot 20 + n on channel n into frames[n].
    void run(int n, const std::string &script, int turns = 1)
    {
        // The slot is filled before the channel is set up, because the slot line copies the slot's
        // text into jscode_run_text.
        jscode_slot_set(20 + n, script);
        channel(n, {"slot," + std::to_string(20 + n)});
        // The frame starts as a nonzero pattern, so a test that finds 0 in an untouched pixel also
        // shows that the render cleared it.
        frames[n].assign(FW * FH, 0x55555555);
        for (int t = 0; t < turns; t++)
            render(n);
    }
    void render(int n)
    {
        source_ctx ctx;
        ctx.slot = (uint8_t)n;
        ctx.params = &blocks[n];
        // The context takes a pointer to the frame pointer, so f has to stay alive until the
        // handler returns.
        void *f = frames[n].data();
        ctx.frame = &f;
        jscode_handler(msg_render, &ctx);
    }
    // A long run under the sanitizers on a busy machine can take longer
    // than a turn's budget, and a budget stop waits for a new text: tests
    // whose scripts must run to their end lift it.
    static void lift_turn_budget()
    {
        for (int b = 0; b < jscode_instance_count; b++)
            if (CScriptInterpreter *interp = jscode_interpreter(b))
                interp->budget_ms = 0;
    }
    // Declared first, so the frame size is in force before the other members are built and until
    // they are gone.
    frame_size_guard size{FW, FH};
    std::unique_ptr<pack_fixture> pack;
    void *saved_pool[4];
    std::array<std::vector<uint32_t>, 4> sources;
    std::array<std::vector<uint32_t>, 4> frames;
    jscode_params blocks[4];
};

TEST_F(jscode_test, slots_fill_from_pack_or_name_their_emptiness)
{
    EXPECT_EQ(jscode_slot_text(3), "line(0,0,10,10);");
    EXPECT_EQ(jscode_slot_text(0), "// empty slot 0");
    EXPECT_EQ(jscode_slot_text(25), "// empty slot 25");
    // Slot 25 is the last one; one past it reads as empty text.
    EXPECT_EQ(jscode_slot_text(26), "");
    // Every write is cut to the slot's 1,999 characters.
    jscode_slot_set(5, std::string(2026, 'x'));
    EXPECT_EQ(jscode_slot_text(5).size(), 1999u);
}

// Numbers outside a field's range are clamped rather than refused: slot 99 becomes 25 and fft_mul
// 10 becomes 1024. A missing number reads as 0, and mouse_x keeps a negative value where mouse_y
// stops at 0.
TEST_F(jscode_test, parameter_lines_clamp_and_saved_lines_read_back)
{
    struct row {
        const char *line;
        int32_t jscode_params::*field;
        int32_t want;
    };
    const row rows[] = {
        {"slot,-5", &jscode_params::slot, 0},        {"slot,99", &jscode_params::slot, 25},
        {"slot,", &jscode_params::slot, 0},          {"fft_mul,10", &jscode_params::fft_mul, 1024},
        {"fft_blur,5000", &jscode_params::fft_blur, 1024}, {"mouse_x,-40", &jscode_params::mouse_x, -40},
        {"mouse_y,-40", &jscode_params::mouse_y, 0}, {"slider2,2000", &jscode_params::slider2, 1024},
        {nullptr, nullptr, 0},
    };
    // Each row starts from a fresh reset, so no value carries over from the row before; the member
    // pointer picks the field to read.
    for (const row *r = rows; r->line; r++)
        EXPECT_EQ(channel(0, {r->line}).*(r->field), r->want) << r->line;
    // A button holds only 0 or 1: text that is not a number gives 0, and 7 gives 1.
    EXPECT_EQ(channel(0, {"button1,maybe"}).button1, 0);
    EXPECT_EQ(channel(0, {"button1,7"}).button1, 1);
    jscode_params &c = channel(0, {"col1,10"});
    // The first number of a colour line goes to index 2, and the components left out are 0.
    EXPECT_EQ(c.col1[2], 10);
    EXPECT_EQ(c.col1[1], 0);

    // The third argument names the slot, which lets a slot line find it by file name; the name
    // leads to slot 7.
    jscode_slot_set(7, "circle(1,1,1,1);", "js\\ring.js");
    jscode_params &p = channel(1, {"slot,js\\ring.js", "slider1,300", "button3,1", "value2,12", "fft_end,90",
                                   "col2,1,2,3", "time_shift,40"});
    EXPECT_EQ(p.slot, 7);
    EXPECT_EQ(jscode_run_text[1], "circle(1,1,1,1);");
    saved_lines.clear();
    source_ctx ctx;
    ctx.slot = 1;
    ctx.params = &p;
    ctx.line_writer = save_line;
    jscode_handler(msg_save, &ctx);
    ASSERT_EQ(saved_lines.size(), 18u);
    // A slot that has a name is saved by that name instead of its number, so the line finds the
    // script wherever it is loaded.
    EXPECT_EQ(saved_lines[0], "slot,js\\ring.js");
    EXPECT_EQ(saved_lines[17], "col2,1,2,3");
    // Read back into channel 2, because p refers to channel 1's block and must keep its values for
    // the comparison.
    jscode_params &back = channel(2, saved_lines);
    jscode_params copy = p;
    // These two are not carried by the saved lines, so they are evened out first. A difference in
    // any other field fails the comparison below.
    copy.init = back.init, copy.mouse_in = back.mouse_in;
    EXPECT_EQ(std::memcmp(&copy, &back, sizeof copy), 0);
}

TEST_F(jscode_test, unknown_slot_name_logs_and_changes_nothing)
{
    log_capture log;
    // The second line must leave the slot chosen by the first.
    EXPECT_EQ(channel(0, {"slot,3", "slot,nothing.js"}).slot, 3);
    EXPECT_TRUE(log.contains("Jscode file nothing.js not found!"));
}

// Golden 64 x 48 pictures of the natives, one script each.
TEST_F(jscode_test, natives_draw_their_golden_pictures)
{
    struct row {
        const char *name;
        const char *script;
    };
    // The name is also the golden file's name, so renaming a row means renaming its picture.
    const row rows[] = {
        {"line", "color(255,200,40); line(2,3,60,40); line(60,2,5,45);"},
        {"line_wide", "color(40,255,90); lineW(5,5,58,40,3.5); move(10,40); lineWTo(40,-30,1.5);"},
        {"circle_outline", "color(0,128,255); circle(32,24,17,0); circle(0,0,10,256);"},
        {"circle_filled", "color(255,0,0); circle(20,20,12,1); circleTo(6,1);"},
        {"triangle", "color(255,255,0); triangle(5,5,60,12,20,44,1); color(0,255,255); triangle(40,40,60,2,63,47,0);"},
        {"triangle_to", "move(32,24); rot(0.7); color(200,100,50); triangleTo(-15,-10,15,-10,0,18,1);"},
        {"square", "color(10,200,30); square(4,4,20,10); square(50,40,-8,-6); move(40,12); squareTo(9,5); rect(2,30,20,14);"},
        {"blob", "alfa(255); blob(16,16,3,4); blob(44,30,-5,-2); alfa(128); blob(30,10,12,1);"},
        {"pixel", "color(255,255,255); pixel(1,1); alfa(100); pixel(2,1); alfa(0); pixel(3,1); pixel(64,0);"},
        {"text", "setFont(1); color(255,0,0); printAt(2,2,'Hi 5%d'); move(4,20); setFont(3); printTo(0.5);"},
        {"source_fill", "mapSrc(src2); square(4,4,20,20); circle(40,30,10,1); triangle(30,2,60,4,44,20,1); blitSrc(2,30,16,12,50,40);"},
        {"blend_table", "color(255,128,0); alfa(128); circle(24,24,14,1); triangle(30,5,60,40,10,44,1); mapSrc(src3); alfa(90); circle(40,20,8,1);"},
        {"blend_library", "color(0,255,0); alfa(100); line(0,0,63,47); lineW(0,47,63,0,2); circle(32,24,20,0); mapSrc(src1); blitSrc(10,10,20,20,0,0);"},
        {"blend_pixel", "color(200,100,50); alfa(128); for (var i=0;i<64;i++) pixel(i,10); alfa(255); for (var i=0;i<64;i++) pixel(i,20);"},
        {nullptr, nullptr},
    };
    for (const row *r = rows; r->name; r++) {
        run(0, r->script);
        // Checked apart from the picture, because a script stopped by an error keeps what it drew
        // before it and the message tells why the picture differs.
        EXPECT_STREQ(blocks[0].error_text, "") << r->name;
        EXPECT_EQ(golden_compare("sources/jscode", std::string(r->name) + ".ppm", frames[0].data(), FW, FH), "")
            << r->name;
    }
}

// A square of size 0 and one of size 1 both paint a single pixel, and a filled triangle with its
// corners on one point still paints that point.
TEST_F(jscode_test, shape_rules_at_the_edges)
{
    run(0, "color(9,8,7); square(10,10,0,0); move(30,30); squareTo(1,1); triangle(0,0,0,0,0,0,1);");
    // Reads the frame when called, so after a later run it sees the new picture.
    auto at = [&](int x, int y) { return frames[0][y * FW + x]; };
    EXPECT_EQ(at(10, 10), 0x090807u);
    EXPECT_EQ(at(11, 10), 0u);
    EXPECT_EQ(at(30, 30), 0x090807u);
    EXPECT_EQ(at(31, 30), 0u);
    EXPECT_EQ(at(0, 0), 0x090807u);
    // From a map source, negative sizes draw nothing; colorSrc needs mapSrc.
    run(0, "mapSrc(src1); square(10,10,-2,-2); fillSrc(0); colorSrc(-5,99999,src2); pixel(0,0);"
           "mapSrc(src2); colorSrc(-5,99999,src2); log(colCh(0)+','+colCh(3)+','+colCh(-1));");
    EXPECT_EQ(at(9, 9), 0u);
    log_capture log;
    // 256, -1 and 300 are cut to their low byte and come back as 0, 255 and 44. lineTo counts from
    // the pen, so a move to x = 100 and a step of 10 give 110, although both lie outside the
    // frame.
    run(0, "mapSrc(src2); colorSrc(-5,99999,src2); log(colCh(0)+','+colCh(3)+','+colCh(-1));"
           "color(256,-1,300); log(colCh(0)+','+colCh(1)+','+colCh(2)); log(inter(10,20,0.25));"
           "log(rot_x(10,0,0,0,0)); move(100,100); lineTo(10,0); log(posX()); log(wave(5000)+wave_num());");
    // The point (-5, 99999) is clamped into the picture at (0, 47), pixel 47 * 64 = 3008. Channel
    // 3 reads the same value as channel 0, and channel -1 gives -1.
    uint32_t src = sources[1][(FH - 1) * FW];
    EXPECT_TRUE(log.contains("js log: " + std::to_string((src >> 16) & 0xFF) + "," +
                             std::to_string((src >> 16) & 0xFF) + ",-1"));
    EXPECT_TRUE(log.contains("js log: 0,255,44"));
    EXPECT_TRUE(log.contains("js log: 12.500000"));
    EXPECT_TRUE(log.contains("js log: 10.000000"));
    EXPECT_TRUE(log.contains("js log: 110"));
}

// Values reach the script scaled: 2500 ms become 2.5 seconds, slider 512 becomes 0.5, and a
// spectrum value of 0.5 becomes 512. Entry 512 of the spectrum arrives as fft[127].
TEST_F(jscode_test, state_prefix_sets_the_frame_variables)
{
    audio_spectrum[0] = 0.5f;
    audio_spectrum[512] = 0.25f;
    engine_time = 2500;
    log_capture log;
    jscode_slot_set(20, "log(x_res+' '+y_res+' '+time+' '+mouse_x+' '+mouse_y+' '+mouse_in+' '+init+' '+slider1+' '"
                        "+btn2+' '+val1+' '+fft[0]+' '+fft[127]+' '+fft_num+' '+fft_max+' '+src3+' '+gen1);");
    channel(0, {"slot,20", "mouse_x,7", "mouse_y,9", "slider1,512", "button2,1", "value1,33"});
    frames[0].assign(FW * FH, 0);
    render(0);
    // A second turn without a reset: init and mouse_in are 1 in the first turn and 0 in this one.
    render(0);
    // The spectrum is global, so it is silenced again for the tests that follow.
    audio_spectrum[0] = audio_spectrum[512] = 0.0f;
    EXPECT_TRUE(log.contains("js log: 64 48 2.500000 7 9 1 1 0.500000 1 33 512.000000 256.000000 128 512.000000 12 0"))
        << (log.lines().empty() ? "" : log.lines()[0]);
    EXPECT_TRUE(log.contains_text("js log: 64 48 2.500000 7 9 0 0 "));
}

TEST_F(jscode_test, hostile_scripts_leave_the_channel_drawing)
{
    // One script for each way to fail: a loop without end, a recursion without end and a syntax
    // error.
    const char *scripts[] = {
        "while (1) { }",
        "function f(n) { return f(n + 1); } f(0);",
        "var a = (1 + ;",
    };
    // The recursion must stop on the depth limit, not on the turn budget.
    lift_turn_budget();
    for (const char *s : scripts) {
        log_capture log;
        // The first pixel must appear even for the syntax error, because the text runs as it is
        // read and fails only on reaching the bad part.
        run(0, std::string("pixel(1,1);") + s + " pixel(2,2);", 2);
        EXPECT_STRNE(blocks[0].error_text, "") << s;
        EXPECT_EQ(log.lines().size(), 2u) << s;       // one error line per turn
        EXPECT_NE(frames[0][1 * FW + 1], 0u) << s;    // drawn before the error
    }
    // Huge and NaN arguments draw what fits and raise nothing.
    log_capture log;
    // n is NaN. The disc of radius 500 near the end covers the whole frame, whose farthest corner
    // is about 65 pixels from its centre.
    run(0, "var n = Math.sqrt(-1); line(-2000000000,5,2000000000,7); lineW(0,0,2000000000,2000000000,n);"
           "circle(30,20,2000000000,1); circle(n,n,n,1); circle(2000000000,2000000000,9,0); triangle(n,n,5,5,2000000000,0,1);"
           "square(-2147483647,-2147483647,2147483647,2147483647); blitSrc(2000000000,0,-5,9,n,n); blob(n,n,n,n);"
           "rect(-2147483647,0,2147483647,5); moveTo(2147483647,2147483647); lineTo(2147483647,2147483647);"
           "setFont(-3); printTo('x'); setFont(99); printAt(2,2,'y'); mapSrc(src1); blitSrc(0,0,2147483647,2147483647,-2147483647,0);"
           "circle(10,10,500,1); pixel(3,3);");
    EXPECT_STREQ(blocks[0].error_text, "");
    EXPECT_NE(frames[0][3 * FW + 3], 0u);
}

// The channels are drawn one after another first, then all at once, three turns each. The clock
// stays at 0 throughout, so rot(time) turns by the same angle both times.
TEST_F(jscode_test, channels_on_threads_match_one_thread)
{
    const char *scripts[4] = {
        "for (var i=0;i<8;i++) { color(i*30,255-i*30,80); circle(8*i,24,6,1); triangle(i*8,0,i*8+7,40,i*4,47,1); }",
        "move(32,24); rot(time); for (var i=0;i<6;i++) { rot(i); triangleTo(0,-20,10,10,-10,10,1); }",
        "mapSrc(src1); circle(32,24,20,1); alfa(120); triangle(0,0,63,10,20,47,1);",
        "for (var k=0;k<40;k++) { color(k*6,0,255); pixel(k,k); line(k,0,63-k,47); }",
    };
    std::array<std::vector<uint32_t>, 4> one;
    for (int n = 0; n < 4; n++) {
        run(n, scripts[n], 3);
        one[n] = frames[n];
    }
    // Resetting puts each channel back at its first turn, as in the first pass. This stays on the
    // main thread, because channel() goes through the one global jscode_default_params; the
    // workers only render, each with its own block and frame.
    for (int n = 0; n < 4; n++) {
        jscode_slot_set(20 + n, scripts[n]);
        channel(n, {"slot," + std::to_string(20 + n)});
        frames[n].assign(FW * FH, 0);
    }
    std::vector<std::thread> workers;
    for (int n = 0; n < 4; n++)
        workers.emplace_back([this, n] {
            for (int t = 0; t < 3; t++)
                render(n);
        });
    for (std::thread &w : workers)
        w.join();
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(frames[n], one[n]) << n;
}

// A script's lines, triangles and squares are kept and drawn together, in
// bands of rows over the threads when they cover many pixels; the natives
// that draw any other way (a disc) draw the kept shapes first. On any team
// the frame must end as drawing each shape when it is called leaves it.
TEST_F(jscode_test, kept_shapes_draw_as_each_call_would_on_any_team)
{
    // Opaque, blended and source-filled shapes overlap, so a wrong order changes the result. The
    // disc at i = 25, 75, 125 and 175 cuts into the run of kept shapes.
    const char *script = "for (var i = 0; i < 200; i++) {"
                         "  color(i, 255 - i, 7 * i % 256);"
                         "  triangle(i % 64 - 8, -4, 70, i % 48, 3, 52, 1);"
                         "  alfa(150); triangle(60, i % 48, -6, 20, 40, 50, 1); alfa(255);"
                         "  line(0, i % 48, 63, 47 - i % 48);"
                         "  square(i % 50, i % 40, 12, 7);"
                         "  if (i % 50 == 25) circle(32, 24, 9, 1);"
                         "  if (i % 50 == 40) { mapSrc(src2); square(3, 3, 20, 12);"
                         "                      triangle(50, 2, 10, 30, 60, 45, 1); fillSrc(0); }"
                         "}";
    // The expected frame is built by calling the fill functions directly, one by one in the
    // script's order.
    std::vector<uint32_t> expected(FW * FH, 0);
    auto triangle = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, auto fill) {
        // The triangle points at these local vertices, so the fill has to happen inside this call.
        gfx_vertex v[3] = {};
        v[0].sx = x1, v[0].sy = y1, v[1].sx = x2, v[1].sy = y2, v[2].sx = x3, v[2].sy = y3;
        gfx_triangle tri = {};
        for (int k = 0; k < 3; k++)
            tri.v[k] = &v[k];
        fill(&tri);
    };
    uint32_t *e = expected.data();
    // Mirrors the script step by step, so the two must be edited together. A square's width and
    // height become a far corner here: square(3,3,20,12) is the rectangle from (3, 3) to (23, 15).
    for (int32_t i = 0; i < 200; i++) {
        const uint8_t rgb[3] = {(uint8_t)i, (uint8_t)(255 - i), (uint8_t)(7 * i % 256)};
        triangle(i % 64 - 8, -4, 70, i % 48, 3, 52,
                 [&](gfx_triangle *t) { jscode_fill_triangle_opaque(e, 0, t, rgb); });
        triangle(60, i % 48, -6, 20, 40, 50,
                 [&](gfx_triangle *t) { jscode_fill_triangle_alpha(e, 0, t, rgb, 150); });
        gfx_line_aa(e, 0, i % 48, 63, 47 - i % 48, rgb, 255, 0);
        jscode_fill_rect_colour(e, i % 50, i % 40, i % 50 + 12, i % 40 + 7, rgb);
        if (i % 50 == 25)
            jscode_fill_circle_colour(e, 32, 24, 9, rgb, 255);
        if (i % 50 == 40) {
            jscode_fill_rect_source(e, 3, 3, 23, 15, sources[1].data());
            triangle(50, 2, 10, 30, 60, 45,
                     [&](gfx_triangle *t) { jscode_fill_triangle_source(e, 0, t, sources[1].data(), 255); });
        }
    }
    lift_turn_budget();
    const auto drawn = frames_of_one_and_four([&] {
        run(0, script);
        EXPECT_STREQ(blocks[0].error_text, "");
        return frames[0];
    });
    // Comparing to a bool keeps a failure from printing thousands of pixels.
    EXPECT_EQ(drawn[0] == expected, true);
    EXPECT_EQ(drawn[1] == expected, true);
}

// The natives that draw at once draw after the shapes called before them,
// not under them.
TEST_F(jscode_test, natives_that_draw_at_once_draw_over_the_kept_shapes)
{
    // A dark square covers the whole frame, then a pale pen is chosen. If the kept square were
    // drawn after the native, it would hide it and the frame would equal the covered one.
    const char *cover = "color(10,20,30); square(0,0,64,48); color(250,240,230); mapSrc(src2); fillSrc(0); ";
    run(0, cover);
    // A copy, since each later run refills frames[0].
    const std::vector<uint32_t> covered = frames[0];
    const char *natives[] = {"lineW(5,5,58,40,3);", "move(30,20); lineWTo(10,10,2);", "circle(32,24,9,1);",
                             "move(32,24); circleTo(9,0);", "blob(32,24,3,4);", "triangleW(5,5,60,12,20,44,2);",
                             "printAt(2,2,'Hi');", "move(4,20); printTo('Hi');", "fillSrc(src2); blitSrc(2,2,20,20,0,0);",
                             "pixel(7,7);"};
    for (const char *native : natives) {
        run(0, std::string(cover) + native);
        EXPECT_NE(frames[0], covered) << native;
    }
}

TEST_F(jscode_test, stage_runs_slot_scripts_on_instances_four_to_seven)
{
    // The script uses fill without defining it; the text passed with the first call does that.
    jscode_slot_set(9, "log(wave(3)); triangle(0,0,63,0,0,47,1); printTo(fill);");
    std::vector<uint32_t> frame(FW * FH, 0);
    log_capture log;
    jscode_run_stage(2, 9, frame.data(), true, "fill = 1;");
    jscode_run_stage(2, 9, frame.data(), false, "");
    // Stage s runs on instance 4 + s, so stage 2 gives instance 6.
    EXPECT_EQ(jscode_instances[6], frame.data());
    EXPECT_EQ(frame[1], 0xFFFFFFu);     // the pen starts white on init
    EXPECT_TRUE(log.contains("js log: 0.000000"));
    jscode_slot_set(9, "nope(;");
    jscode_run_stage(2, 9, frame.data(), false, "");
    jscode_run_stage(2, 9, frame.data(), false, "");
    // The two good turns logged one line each, and the broken text adds a single line although it
    // ran twice.
    EXPECT_EQ(log.lines().size(), 3u);  // one error line for the slot
    // Stage 4 would be instance 8, past the last one, 7.
    jscode_run_stage(4, 9, frame.data(), false, "");
}

// A script that never ends inside the nesting and loop limits runs inside a
// turn: its budget stops it with one line naming it, and the same text is
// not run (nor logged) again, so later turns are not stalled; a new text
// runs.
TEST_F(jscode_test, an_endless_script_is_stopped_once_by_the_turn_budget)
{
    // Each call makes two more, about 2^61 in all, but never nests deeper than about 60, so only
    // the time budget can end it.
    const std::string endless = "function f(d) { if (d > 0) { f(d - 1); f(d - 1); } } f(60);";
    const std::string line = "jscode script js\\endless.js stopped: ran longer than " +
                             std::to_string(js_turn_budget_ms) + " ms";
    jscode_slot_set(9, endless, "js\\endless.js");
    std::vector<uint32_t> frame(FW * FH, 0);
    log_capture log;
    std::string error;
    jscode_run_stage(1, 9, frame.data(), true, "", &error);
    // A budget stop is reported in the log and leaves the error string empty.
    EXPECT_EQ(error, "");
    jscode_run_stage(1, 9, frame.data(), false, "", &error);
    EXPECT_EQ(log.lines(), std::vector<std::string>{line});
    // The name stays the same and only the text changes, which shows that the stop belongs to the
    // text.
    jscode_slot_set(9, "log(7);", "js\\endless.js");
    jscode_run_stage(1, 9, frame.data(), false, "", &error);
    EXPECT_TRUE(log.contains("js log: 7")) << error;
}

TEST_F(jscode_test, pen_reset_and_rotation)
{
    jscode_pens[4] = jscode_pen{};
    jscode_pens[4].x = 5, jscode_pens[4].colour[0] = 7, jscode_pens[4].font_index = 4;
    // The reset keeps position and colour but clears the fill source to -1 and returns to font 1.
    jscode_pen_reset(4);
    EXPECT_EQ(jscode_pens[4].x, 5);
    EXPECT_EQ(jscode_pens[4].colour[0], 7);
    EXPECT_EQ(jscode_pens[4].fill_source, -1);
    EXPECT_EQ(jscode_pens[4].font_index, 1);
    float x, y;
    // The point (1, 0) turns about (0, 0) by a quarter circle and lands on (0, 1); the tolerance
    // takes up float rounding.
    jscode_rotate_point(&x, &y, 1, 0, 0, 0, 1.5707963f);
    EXPECT_NEAR(x, 0.0f, 1e-6);
    EXPECT_NEAR(y, 1.0f, 1e-6);
    picture p;
    // The four sources are 0 to 3, so 4 has no pixels, but the picture still reports the frame's
    // width.
    jscode_source_picture(4, &p);
    EXPECT_EQ(p.pixels, nullptr);
    EXPECT_EQ(p.width, FW);
}

} // namespace

namespace {

// Every sample script of the production runs clean for a few turns on all
// four channels at once.
TEST_F(jscode_test, sample_scripts_run_clean)
{
    const std::string dir = std::string(MORPHOTRACK_SOURCE_DIR) + "/data/pack/js/";
    const char *names[] = {"spectrum_bars.js", "polygon_field.js", "text_path.js", "fountain.js",
                           "mouse_painter.js", "collage.js", nullptr};
    for (const char **name = names; *name; name++) {
        std::vector<uint8_t> bytes = read_file(dir + *name);
        std::string script(bytes.begin(), bytes.end());
        // A slot keeps 1,999 characters, so a longer script would be cut and fail in a misleading
        // way.
        ASSERT_LT(script.size(), 2000u) << *name;
        // Some sound is supplied so that scripts that draw from the spectrum or the wave have
        // something to show.
        audio_spectrum[3] = 2.0f;
        audio_wave[10] = 0.5f;
        // Each pass resets the channel and runs one turn more than the last, at 0, 40, 80 and 120
        // ms.
        for (int t = 0; t < 4; t++) {
            engine_time = t * 40;
            run(0, script, 1 + t);
            EXPECT_STREQ(blocks[0].error_text, "") << *name;
        }
        size_t lit = 0;
        for (uint32_t p : frames[0])
            lit += (p & 0xFFFFFF) != 0;
        EXPECT_GT(lit, 20u) << *name;
    }
    audio_spectrum[3] = 0.0f;
    audio_wave[10] = 0.0f;
}

} // namespace
