// The shader pass on a real GL context: Mesa's llvmpipe behind SDL's
// offscreen driver when there is no display. A small frame goes up, a
// shader of the test's own runs over it, and the read-back is mixed in two
// calls later.
#include "core/core_state.h"
#include "core/frame_pool.h"
#include "core/gpu_pass.h"
#include "support/frame_size.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
const char *invert_red = "uniform sampler2D image;uniform vec2 iResolution;"
                         "void main(void){vec4 c=texture2D(image,gl_FragCoord.xy/iResolution);"
                         "gl_FragColor=vec4(1.0-c.r,c.g,c.b,c.a);}";
// Writes the uniforms into the pixels: red the first parameter, green the
// pointer's x over the width, blue the time.
const char *uniforms = "uniform vec2 iResolution;uniform vec2 iMouse;uniform float iTime;uniform vec4 iParam;"
                       "void main(void){gl_FragColor=vec4(iParam.x,iMouse.x/iResolution.x,iTime,1.0);}";
const char *broken = "void main(void){ this is not glsl }";

class gpu_pass : public ::testing::Test {
protected:
    frame_size_guard size{16, 8};
    std::unique_ptr<pack_fixture> pack;
    log_capture logs;

    void open_pack(const std::string &list)
    {
        // No terminator after the text: the pass hands the driver its length.
        pack = std::make_unique<pack_fixture>(std::vector<pack_member>{
            text_member("morphotrack\\shaders\\list.txt", list),
            text_member("morphotrack\\shaders\\invert.frag", invert_red),
            text_member("morphotrack\\shaders\\uniforms.frag", uniforms),
            text_member("morphotrack\\shaders\\broken.frag", broken),
        });
        ASSERT_TRUE(pack->opened());
    }

    void TearDown() override
    {
        gpu_context_release();
        gpu_shader_state = gpu_shader_state_record{};
    }

    // The frame: byte values by position, distinct in every channel.
    static std::vector<uint8_t> frame()
    {
        std::vector<uint8_t> f(16 * 8 * 4);
        for (size_t i = 0; i < f.size(); i++)
            f[i] = (uint8_t)(i * 3 + 1);
        return f;
    }

    void start(int32_t slot)
    {
        ASSERT_TRUE(gpu_context_create(x_res, y_res));
        gpu_shader_files_load();
        gpu_shader_state.shader_index = slot;
        gpu_shader_state.gpu_on = 1;
    }
};

TEST_F(gpu_pass, a_red_inverting_shader_shows_from_the_second_call)
{
    open_pack("I invert.frag 0 0 0 0\n");
    start(0);
    ASSERT_EQ(gpu_shader_state.shader_count, 1);
    const std::vector<uint8_t> source = frame();
    std::vector<std::vector<uint8_t>> out;
    for (int call = 0; call < 3; call++) {
        std::vector<uint8_t> f = source;
        output_gpu_pass(1000, f.data());
        out.push_back(f);
    }
    // The first call mixes in the primed read-back buffer, the frame itself;
    // from then on each call mixes the image drawn one call before.
    EXPECT_EQ(out[0], source);
    std::vector<uint8_t> want = source;
    for (size_t p = 0; p < want.size(); p += 4)
        want[p + 2] = (uint8_t)(255 - want[p + 2]);
    EXPECT_EQ(out[1], want);
    EXPECT_EQ(out[2], want) << "level 255 gives the shader's output exactly, rows unflipped";
}

TEST_F(gpu_pass, the_capture_copies_the_shader_image_and_the_mix_follows_the_level)
{
    open_pack("I invert.frag 0 0 0 0\n");
    start(0);
    gpu_shader_state.mix_level = 128;
    std::vector<uint8_t> capture(16 * 8 * 4);
    const std::vector<uint8_t> source = frame();
    std::vector<uint8_t> f;
    for (int call = 0; call < 3; call++) {
        if (call == 2) {
            gpu_shader_state.capture_buffer = capture.data();
            gpu_shader_state.capture_request = 1;
        }
        f = source;
        output_gpu_pass(0, f.data());
    }
    EXPECT_EQ(gpu_shader_state.capture_done, 1);
    EXPECT_EQ(gpu_shader_state.capture_request, 0);
    for (size_t p = 0; p < source.size(); p += 4) {
        ASSERT_EQ(capture[p + 2], (uint8_t)(255 - source[p + 2]));
        ASSERT_EQ(capture[p + 1], source[p + 1]);
        // cross at 128, then the frame fades toward the image by 128 again.
        int r = source[p + 2], s = capture[p + 2];
        int mixed = r + (((s - r) * 128) >> 8);
        ASSERT_EQ(f[p + 2], (uint8_t)(mixed + (((s - mixed) * 128) >> 8))) << p;
    }
}

TEST_F(gpu_pass, uniforms_reach_the_shader)
{
    open_pack("U uniforms.frag 512 0 0 0\n");
    start(0);
    gpu_shader_state.param1 = 256;
    gpu_shader_state.mouse_x = 8;
    std::vector<uint8_t> f = frame();
    for (int call = 0; call < 3; call++) {
        f = frame();
        output_gpu_pass(500, f.data());
    }
    // red 0.5, green 8 / 16, blue 0.5 (half a second), to the nearest byte
    EXPECT_NEAR(f[2], 128, 1);
    EXPECT_NEAR(f[1], 128, 1);
    EXPECT_NEAR(f[0], 128, 1);
}

TEST_F(gpu_pass, list_errors_log_and_take_no_slot)
{
    open_pack("A missing.frag 0 0 0 0\nB broken.frag 0 0 0 0\nC invert.frag 0 0 0 0\n");
    start(0);
    EXPECT_TRUE(logs.contains("error loading shader: morphotrack\\shaders\\missing.frag"));
    EXPECT_TRUE(logs.contains_text("shader: broken.frag error: "));
    ASSERT_EQ(gpu_shader_state.shader_count, 2);
    EXPECT_EQ(shader_slots[0].name, "broken.frag");
    EXPECT_EQ(shader_slots[1].name, "invert.frag");
}

TEST_F(gpu_pass, a_slot_past_the_list_never_runs)
{
    open_pack("I invert.frag 0 0 0 0\n");
    start(5);
    const std::vector<uint8_t> source = frame();
    std::vector<uint8_t> f = source;
    for (int call = 0; call < 3; call++)
        output_gpu_pass(0, f.data());
    EXPECT_EQ(f, source);
    gpu_shader_state.shader_index = -1;
    output_gpu_pass(0, f.data());
    EXPECT_EQ(f, source);
}

TEST_F(gpu_pass, no_shader_table_means_no_slots)
{
    pack = std::make_unique<pack_fixture>(std::vector<pack_member>{text_member("other.txt", "x")});
    start(0);
    EXPECT_EQ(gpu_shader_state.shader_count, 0);
    EXPECT_EQ(gpu_shader_state.mix_level, 255);
    EXPECT_EQ(gpu_shader_state.mouse_x, 8);
    EXPECT_EQ(gpu_shader_state.mouse_y, 2);
}

TEST_F(gpu_pass, a_context_that_cannot_be_made_reports_it)
{
    EXPECT_FALSE(gpu_context_create(0, 0));
    EXPECT_TRUE(logs.contains("> glshaders < init"));
    EXPECT_TRUE(logs.contains("glwindow_init error"));
    EXPECT_FALSE(gpu_ready());
}
}
