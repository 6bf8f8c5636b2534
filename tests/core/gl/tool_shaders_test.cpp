// The shaders tool on a real GL context (Mesa's llvmpipe when headless):
// its loading, its picture handed over by the shader pass one turn late,
// the shader keys, the list that switches the pass, the reload and the
// parameter reset.
#include "core/config.h"
#include "core/engine/source_registry.h"
#include "core/engine_settings.h"
#include "core/frame_pool.h"
#include "core/gpu_pass.h"
#include "core/input_event.h"
#include "core/source.h"
#include "gui/pages/tools.h"
#include "mixer/mixer.h"
#include "support/frame_size.h"
#include "support/test_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the shaders tool against a real GL context, with a two-shader list served from a test pack.
// The tool and the shader pass talk through gpu_shader_state: a render asks for a capture, the
// next output_gpu_pass fills it and marks it done, and the following render shows it. Keys, list
// rows and panel actions change the chosen shader and its parameters in that same state. The last
// fixture instead loads the tool through the source registry, from configuration lines.
const char *invert_red = "uniform sampler2D image;uniform vec2 iResolution;"
                         "void main(void){vec4 c=texture2D(image,gl_FragCoord.xy/iResolution);"
                         "gl_FragColor=vec4(1.0-c.r,c.g,c.b,c.a);}";
const char *flat_grey = "void main(void){gl_FragColor=vec4(0.5,0.5,0.5,1.0);}";

// The list names both shaders either way; without grey the list still points at a file the pack
// lacks, which is how the reload test makes a load fail.
std::vector<pack_member> shader_files(bool with_grey)
{
    std::vector<pack_member> m = {
        text_member("morphotrack\\shaders\\list.txt", "I invert.frag 1 2 3 4\nG grey.frag 5 6 7 8\n"),
        text_member("morphotrack\\shaders\\invert.frag", invert_red),
    };
    if (with_grey)
        m.push_back(text_member("morphotrack\\shaders\\grey.frag", flat_grey));
    return m;
}

// The order in SetUp matters: the pack must be open and the context made before the shader files
// load, and glgpu must be set before msg_load, because the tool reports an error without the GPU.
// The 16 x 8 frame size is already in force, since the guard member is built before SetUp runs.
class shaders_tool : public ::testing::Test {
protected:
    void SetUp() override
    {
        pack = std::make_unique<pack_fixture>(shader_files(true));
        ASSERT_TRUE(gpu_context_create(x_res, y_res));
        gpu_shader_files_load();
        ASSERT_EQ(gpu_shader_state.shader_count, 2);
        engine_settings.glgpu = 1;
        source_ctx ctx;
        shaders_handler(msg_load, &ctx);
        ASSERT_EQ(ctx.load_error, 0);
    }
    void TearDown() override
    {
        source_ctx ctx;
        // The tool is freed while the GL context still exists. The state and the list selection
        // are globals, so they are put back for the next test.
        shaders_handler(msg_free, &ctx);
        gpu_context_release();
        gpu_shader_state = gpu_shader_state_record{};
        engine_settings.glgpu = 0;
        shaders_list_selection = 0;
    }

    // The tool's render into `frame`.
    static void render(std::vector<uint8_t> &frame)
    {
        // The context takes the address of a frame pointer, not the pixels, so the pointer needs a
        // local that outlives the call.
        void *target = frame.data();
        source_ctx ctx;
        ctx.slot = 4;
        ctx.frame = &target;
        shaders_handler(msg_render, &ctx);
    }
    static void input(input_event ev)
    {
        source_ctx ctx;
        ctx.slot = 4;
        ctx.input = &ev;
        shaders_handler(msg_input, &ctx);
    }
    static input_event key(uint8_t vk, bool ctrl = false)
    {
        // Zeroed first, so that fields a test does not name, such as modifiers and buttons, read
        // as not pressed.
        input_event ev{};
        ev.type = input_key_down;
        ev.key = vk;
        ev.ctrl = ctrl;
        return ev;
    }
    static std::vector<uint8_t> pattern()
    {
        std::vector<uint8_t> f(frame_bytes());
        for (size_t i = 0; i < f.size(); i++)
            f[i] = (uint8_t)(i * 5 + 3);
        return f;
    }

    frame_size_guard size{16, 8};
    log_capture logs;
    std::unique_ptr<pack_fixture> pack;
};

TEST_F(shaders_tool, black_until_a_pass_then_the_pass_output_one_turn_later)
{
    gpu_shader_state.gpu_on = 1;
    // Filled with a non-zero byte, so the black result proves that the render wrote the frame
    // rather than left it alone.
    std::vector<uint8_t> shown(frame_bytes(), 0xAB);
    render(shown);
    EXPECT_EQ(shown, std::vector<uint8_t>(frame_bytes(), 0)) << "nothing came from the pass yet";
    EXPECT_EQ(gpu_shader_state.capture_request, 1);
    for (int turn = 0; turn < 3; turn++) {
        std::vector<uint8_t> output = pattern();
        // The pass changes output in place. At level 255 the frame becomes exactly the image it
        // mixes in, so the same buffer serves as the expected capture.
        output_gpu_pass(0, output.data());
        ASSERT_EQ(gpu_shader_state.capture_done, 1);
        EXPECT_EQ(gpu_shader_state.capture_request, 0);
        render(shown);
        EXPECT_EQ(shown, output) << "turn " << turn << ": the pass's picture at level 255";
        EXPECT_EQ(gpu_shader_state.capture_done, 0);
    }
    // The render before this one used up the finished capture, and its new request has not been
    // served, so the tool falls back to black instead of repeating the old picture.
    render(shown);
    EXPECT_EQ(shown, std::vector<uint8_t>(frame_bytes(), 0)) << "no pass ran since the last picture";
}

TEST_F(shaders_tool, a_key_selects_the_first_loaded_shader_with_it)
{
    // With Ctrl the key is not a shader choice, so the index stays at 0 although G names slot 1.
    input(key('G', true));
    EXPECT_EQ(gpu_shader_state.shader_index, 0) << "Ctrl held";
    input(key('G'));
    EXPECT_EQ(gpu_shader_state.shader_index, 1);
    EXPECT_EQ(shaders_list_selection, 1);
    // Selecting a shader also copies its parameters from the list: grey's line ends in 5 6 7 8.
    EXPECT_EQ(gpu_shader_state.param1, 5);
    EXPECT_EQ(gpu_shader_state.param4, 8);
    input_event mouse{};
    mouse.type = input_mouse_event;
    mouse.x = 7, mouse.y = 3;
    input(mouse);
    // 8 is the pointer's starting place, half the 16-pixel width; the move to 7 counts only once a
    // button is held.
    EXPECT_EQ(gpu_shader_state.mouse_x, 8) << "no button down";
    mouse.button1 = 1;
    input(mouse);
    EXPECT_EQ(gpu_shader_state.mouse_x, 7);
    EXPECT_EQ(gpu_shader_state.mouse_y, 3);
}

TEST_F(shaders_tool, a_reload_of_a_missing_file_unloads_the_shader_and_its_key)
{
    // Drops the old pack before the new one is built; assignment alone would construct the second
    // while the first still exists.
    pack.reset();
    pack = std::make_unique<pack_fixture>(shader_files(false));
    // The reload works on the selected shader, so slot 1 is chosen first and slot 0 later.
    gpu_shader_state.shader_index = 1;
    shaders_panel_reload();
    EXPECT_TRUE(logs.contains("error reloading shader: morphotrack\\shaders\\grey.frag"));
    EXPECT_EQ(shader_slots[1].active, 0);
    gpu_shader_state.shader_index = 0;
    input(key('G'));
    // The slot is still in the table but inactive, so its key finds nothing and the selection
    // stays at 0.
    EXPECT_EQ(gpu_shader_state.shader_index, 0);
    shaders_panel_reload();
    EXPECT_EQ(shader_slots[0].active, 1);
    // The log has been captured since before SetUp, so this covers the first load of invert.frag
    // as well as its reload.
    EXPECT_FALSE(logs.contains_text("invert.frag"));
}

TEST_F(shaders_tool, the_list_names_and_switches_to_the_shader_it_shows)
{
    std::string name = shaders_panel_shader_name(1);
    // Names are padded or cut to 32 characters: 9 for grey.frag plus 23 blanks here, and 40 cut to
    // 32 below.
    EXPECT_EQ(name, "grey.frag" + std::string(23, ' '));
    // Asking for a row's name has a side effect: it selects that shader and takes over its
    // parameters.
    EXPECT_EQ(gpu_shader_state.shader_index, 1);
    EXPECT_EQ(gpu_shader_state.param2, 6);
    shader_slots[0].name = std::string(40, 'x');
    EXPECT_EQ(std::string(shaders_panel_shader_name(0)), std::string(32, 'x'));
    EXPECT_EQ(gpu_shader_state.shader_index, 0);
    // Rows no shader fills, and rows outside the table: blanks, no switch.
    for (int32_t n : {2, -1, 64, 1000}) {
        EXPECT_EQ(std::string(shaders_panel_shader_name(n)), std::string(32, ' ')) << n;
        EXPECT_EQ(gpu_shader_state.shader_index, 0) << n;
    }
}

TEST_F(shaders_tool, r_puts_the_lists_parameters_back)
{
    gpu_shader_state.shader_index = 1;
    gpu_shader_state.param1 = -300;
    // Overwrites the slot's own copy too, so the 7 must come back from values kept apart from both
    // the live parameters and params.
    shader_slots[1].params[2] = 99;
    shaders_panel_reset_params();
    EXPECT_EQ(gpu_shader_state.param1, 5);
    EXPECT_EQ(gpu_shader_state.param3, 7);
    EXPECT_EQ(shader_slots[1].params[2], 7);
}

// The registry's loading of the row by its configuration line.
class shaders_loading : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Sources are unloaded while the GL context and the registry they were loaded from are
        // still in place.
        source_unload_all();
        source_free_channel_blocks();
        config_clear();
        source_registry = source_registry_builtin();
        engine_settings = engine_settings_record{};
        gpu_context_release();
    }
    frame_size_guard size{16, 8};
    log_capture logs;
};

TEST_F(shaders_loading, only_its_line_loads_it_and_only_with_the_gpu_up)
{
    // Three stages: no line, so the tool is not even tried; its line without a GPU, so loading
    // starts and is skipped with an error; then its line with context and glgpu.
    config_clear();
    source_load_all();
    EXPECT_FALSE(logs.contains("TOOL > shaders < loading"));
    source_unload_all();

    config_add_line("tool_shaders");
    source_load_all();
    EXPECT_TRUE(logs.contains("TOOL > shaders < loading"));
    EXPECT_TRUE(logs.contains("glgpu not initialized!"));
    EXPECT_TRUE(logs.contains("source > shaders < skipping due to error"));
    source_unload_all();

    pack_fixture pack(shader_files(true));
    ASSERT_TRUE(gpu_context_create(x_res, y_res));
    engine_settings.glgpu = 1;
    // These add to the tool_shaders line, which is still configured, making four tools in all.
    for (const char *line : {"tool_colors", "tool_clipboard", "tool_generators"})
        config_add_line(line);
    source_load_all();
    int32_t loaded = 0;
    // The table ends at the row with no handler; the comparison adds 1 for each tool row whose
    // state is 1.
    for (int32_t i = 0; source_registry[i].handler; i++)
        loaded += source_registry[i].kind == source_kind_tool && source_registry[i].state == 1;
    EXPECT_EQ(loaded, 4);
    EXPECT_EQ(engine_settings.tool_count, 0) << "none of them takes the tool slot's turns";
}

}  // namespace
