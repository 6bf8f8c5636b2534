// The OpenGL shader pass (see gpu_pass.h): start-up, the shader list, the
// pass with its read-back and mix, and what the callers do at a mix point.
//
// Threads: engine thread only.
#include "core/gpu_pass.h"

#include "core/confman.h"
#include "core/core_state.h"
#include "core/engine_clock.h"
#include "core/frame_pool.h"
#include "core/input_event.h"
#include "core/log.h"
#include "core/pack.h"
#include "core/rows.h"
#include "platform/plat_gl.h"
#include "platform/plat_system.h"

#include <algorithm>
#include <cstring>

// Runs one listed fragment program over a finished frame and mixes the picture it gives back into
// that frame. gpu_context_create sets up the window and its objects, gpu_shader_files_load then
// fills the slots and builds their programs, and gpu_pass_run serves each frame by gathering mouse
// and parameters and calling output_gpu_pass. That order matters, because without a window
// output_gl_build_program builds nothing. Settings travel through gpu_shader_state, while
// programs, frame size and readiness live in gpu_gl, which is reset as a whole with the window.
shader_slot shader_slots[gpu_shader_slots];
gpu_shader_state_record gpu_shader_state;
// A word's position is its number in mix_fader, so the order must match the cases of
// complex_crossfade: "cross" is 0, "offset" is 7.
const char *const gpu_mix_fader_names = "cross|lumakey|lumashade|colorize|add|addsatur|dif|offset|lumacut|lumacutinv";
const char *const gpu_mix_point_names = "output|mix1|mix2|mix3|src1|src2|src3|src4";

namespace {
// programs[i] belongs to shader_slots[i]. width and height are the size the objects were created
// for, which a pass compares with the current frame size.
struct gpu_gl_state {
    bool ready = false;
    uint32_t programs[gpu_shader_slots] = {};
    int32_t width = 0, height = 0;
    int64_t image_size = 0;
    bool primed = false;
};
}

static plat_gl_window *shader_window;
static gpu_gl_state gpu_gl;
// Alternates between 0 and 1 with each pass; the first pass after a release uses 1.
static int pbo_index;
// Kept outside gpu_gl, so releasing the context does not reset the count.
static int32_t passes_run;

// Every file is linked with this; it only passes the rectangle's corners on.
static const char gpu_vertex_program[] =
    "uniform vec4 fpar[4];void main(void){gl_Position=gl_Vertex; return;vec3 "
    "d=normalize(fpar[1].xyz-fpar[0].xyz);vec3 r=normalize(cross(d,vec3(0.0,1.0,0.0)));vec3 u=cross(r,d);vec3 "
    "e=vec3(gl_Vertex.x*1.333,gl_Vertex.y,.75);gl_TexCoord[0].xyz=mat3(r,u,d)*e;gl_TexCoord[1]=vec4(.5)+gl_Vertex*.5;}";

// Program 0 until the first listed file takes its place: the frame as it is
// at 1920 x 1080. No slot can select it, so the pass never draws with it.
static const char gpu_fragment_program[] =
    "uniform sampler2D image;uniform vec4 fpar[4];float iGlobalTime=0.0;vec2 iResolution=vec2(1920.0,1080.0);"
    "vec2 iMouse=vec2(900,400);void main(void){gl_FragColor=texture2D(image,gl_FragCoord.xy/iResolution.xy);}";

static void gpu_compile_failed(void *user, const char *log)
{
    engine_log("shader: %s error: %s", static_cast<const char *>(user), log);
}

static uint32_t gpu_build_program(int32_t slot, const char *fragment, size_t length)
{
    plat_gl_make_current(shader_window);
    // A copy of the name that lives through the build, since the failure callback gets only a bare
    // pointer to its characters.
    std::string name = slot >= 0 && slot < gpu_shader_slots ? shader_slots[slot].name : std::string();
    return plat_gl_program_build(gpu_vertex_program, strlen(gpu_vertex_program), fragment, length,
                                 gpu_compile_failed, name.data());
}

// Leaves gpu_gl.ready false on either failure; the caller then releases whatever had been created
// up to that point.
static bool gpu_shaders_setup(int32_t width, int32_t height)
{
    std::string missing;
    if (!plat_gl_load_program_calls(missing)) {
        engine_log("%s (1)", "Error initializing GLGPU shaders");
        return false;
    }
    gpu_gl = gpu_gl_state{};
    gpu_gl.width = width;
    gpu_gl.height = height;
    // Widened before multiplying, so the product is formed in 64 bits; 1920 x 1080 gives 8,294,400
    // bytes.
    gpu_gl.image_size = (int64_t)width * 4 * height;
    gpu_gl.programs[0] = gpu_build_program(0, gpu_fragment_program, strlen(gpu_fragment_program));
    if (plat_gl_load_buffer_calls() != 0 || !plat_gl_pass_objects_create(width, height)) {
        engine_log("%s (2)", "Error initializing GLGPU shaders");
        return false;
    }
    gpu_gl.ready = true;
    return true;
}

bool gpu_context_create(int32_t width, int32_t height)
{
    engine_log("> glshaders < init");
    // Lets a start-up that runs again begin from nothing: the old window and programs go first,
    // and shader_window is null if the size test below fails.
    gpu_context_release();
    if (width <= 0 || height <= 0 || !(shader_window = plat_gl_window_create("gl-shaders", width, height))) {
        engine_log("glwindow_init error");
        return false;
    }
    plat_gl_clear(1.0f, 0.0f, 0.0f);
    plat_gl_swap(shader_window);
    if (!gpu_shaders_setup(width, height)) {
        gpu_context_release();
        engine_log("glshaders_init error");
        return false;
    }
    return true;
}

void gpu_hidden_windows_create(int32_t, int32_t)
{
    // Four more GL windows were made here that nothing ever drew into or
    // read: they stay inert records, which saves four contexts.
    engine_log("> gl3d < init");
}

void gpu_context_release()
{
    if (!shader_window)
        return;
    // OpenGL deletes objects in the current context, so the window has to be current before its
    // programs go and may be destroyed only after them.
    plat_gl_make_current(shader_window);
    for (uint32_t &program : gpu_gl.programs) {
        plat_gl_program_delete(program);
        program = 0;
    }
    plat_gl_pass_objects_release();
    plat_gl_window_destroy(shader_window);
    shader_window = nullptr;
    gpu_gl = gpu_gl_state{};
    pbo_index = 0;
}

bool gpu_ready()
{
    return shader_window && gpu_gl.ready;
}

void output_gl_build_program(int32_t slot, const char *fragment, size_t length)
{
    if (!shader_window || slot < 0 || slot >= gpu_shader_slots)
        return;
    // The new program takes the slot whatever the build returned, so a text that fails to compile
    // does not leave the old program running.
    uint32_t old = gpu_gl.programs[slot];
    gpu_gl.programs[slot] = gpu_build_program(slot, fragment, length);
    plat_gl_program_delete(old);
}

void gpu_shader_files_load()
{
    // Loading resets the whole pass state: the pass is off, slot 0 is selected, the mix point is
    // the output and the level is full.
    gpu_shader_state = gpu_shader_state_record{};
    gpu_shader_state.mix_level = 255;
    gpu_shader_state.mouse_x = x_res / 2;
    gpu_shader_state.mouse_y = y_res / 4;
    engine_log("> glshaders < load");
    for (shader_slot &slot : shader_slots)
        slot = shader_slot{};
    int32_t n = 0;
    uint8_t key = 0;
    char file[260] = {};
    int32_t params[4] = {};
    // The columns write straight into these locals: key, file name, then four parameters.
    confman_column *c = confman_shaders.columns;
    c[0].dest = &key;
    c[1].dest = file;
    for (int k = 0; k < 4; k++)
        c[2 + k].dest = &params[k];
    if (confman_open(confman_shaders)) {
        for (;;) {
            // Cleared before each row so that no value of the previous row carries over.
            std::fill(std::begin(params), std::end(params), 0);
            file[0] = 0;
            key = 0;
            // The row is read before the count is tested, so a 65th row is fetched and dropped.
            if (!confman_read_row(confman_shaders) || n >= gpu_shader_slots)
                break;
            std::string path = std::string("morphotrack\\shaders\\") + file;
            char *text = nullptr;
            int32_t length = pack_read_file(path.c_str(), &text);
            if (length < 0) {
                engine_log("error loading shader: %s", path.c_str());
                // n does not advance, so the loaded slots stay packed from 0 to shader_count - 1,
                // as gpu_running_slot expects.
                continue;
            }
            shader_slot &slot = shader_slots[n];
            slot.key = (char)key;
            slot.path = path;
            // Set before the build below, which takes the name from the slot for its error
            // message.
            slot.name = file;
            std::copy(std::begin(params), std::end(params), slot.params);
            std::copy(std::begin(params), std::end(params), slot.default_params);
            slot.active = 1;
            output_gl_build_program(n, text, (size_t)length);
            pack_buffer_free(text);
            n++;
        }
    }
    confman_close(confman_shaders);
    // The destinations point at locals of this function, so they must not outlive it.
    for (int k = 0; k < 6; k++)
        c[k].dest = nullptr;
    gpu_shader_state.shader_count = n;
    gpu_shader_state.param1 = shader_slots[0].params[0];
    gpu_shader_state.param2 = shader_slots[0].params[1];
    gpu_shader_state.param3 = shader_slots[0].params[2];
    gpu_shader_state.param4 = shader_slots[0].params[3];
}

// The running slot when it is one of the loaded ones, else -1: an index
// from the tool or a preset past the list never reaches the tables.
static int32_t gpu_running_slot()
{
    int32_t i = gpu_shader_state.shader_index;
    return i >= 0 && i < gpu_shader_state.shader_count && shader_slots[i].active ? i : -1;
}

// Step 9: the frame fades toward the shader's image by the level, every
// byte; exact on 16-bit products.
static void gpu_fade_toward(uint8_t *frame, const uint8_t *image, int64_t bytes, int32_t level)
{
    // The shift rounds down: 100 toward 50 at level 128 gives 100 + (-6400 >> 8) = 75. Level 255
    // alone falls short, as 0 toward 255 gives 254.
    rows_for(0, bytes,
             [&](int64_t i) { frame[i] = (uint8_t)(frame[i] + (((int)image[i] - (int)frame[i]) * level >> 8)); });
}

void output_gpu_pass(int32_t time, void *frame)
{
    gpu_shader_state_record &st = gpu_shader_state;
    int32_t slot = gpu_running_slot();
    // The sizes must agree because the copies here use gpu_gl.image_size while complex_crossfade
    // counts x_res by y_res.
    if (!gpu_ready() || !frame || slot < 0 || gpu_gl.width != x_res || gpu_gl.height != y_res)
        return;
    if (!gpu_gl.primed) {
        // The new buffers hold nothing yet: the first two passes would mix
        // whatever they hold into the show.
        plat_gl_pass_prime(frame);
        gpu_gl.primed = true;
    }
    plat_gl_uniforms u;
    u.resolution[0] = (float)gpu_gl.width;
    u.resolution[1] = (float)gpu_gl.height;
    u.mouse[0] = (float)st.mouse_x;
    u.mouse[1] = (float)st.mouse_y;
    u.time = (float)time * 0.001f;
    // Brings -512..512 to -1..1; 256 becomes 0.5.
    u.param[0] = (float)st.param1 / 512.0f;
    u.param[1] = (float)st.param2 / 512.0f;
    u.param[2] = (float)st.param3 / 512.0f;
    u.param[3] = (float)st.param4 / 512.0f;
    pbo_index = (pbo_index + 1) % 2;
    passes_run++;
    uint8_t *image = plat_gl_pass_draw(gpu_gl.programs[slot], u, frame, pbo_index);
    if (!image) {
        plat_gl_pass_finish();
        return;
    }
    auto *pixels = static_cast<uint8_t *>(frame);
    int32_t level = std::clamp(st.mix_level, 0, 255);
    // Full level copies outright, whatever the mode and direction, since the blends stop just
    // short of the image.
    if (level == 255)
        memcpy(pixels, image, (size_t)gpu_gl.image_size);
    else
        complex_crossfade(pixels, image, level, st.mix_fader, st.mix_dir);
    // Comes on top of the mix. In mode 0, direction 0, level 128, a frame byte 0 and image byte
    // 200 mix to 100, then fade to 150. After the full-level copy it changes nothing.
    gpu_fade_toward(pixels, image, gpu_gl.image_size, level);
    // Served once per request, and left pending when a pass yields no image. Below full level,
    // mode 7 or a set direction has already written the mix into image, so the copy holds that.
    if (st.capture_request && st.capture_buffer) {
        memcpy(st.capture_buffer, image, (size_t)gpu_gl.image_size);
        st.capture_request = 0;
        st.capture_done = 1;
    }
    plat_gl_pass_finish();
}

int32_t gpu_pass_input_channel()
{
    const gpu_shader_state_record &st = gpu_shader_state;
    // Mix point 5 gives channel 1. This and gpu_pass_mix_point cover separate ranges, so at most
    // one of them answers with something other than -1.
    return st.gpu_on && st.mix_point >= 4 && st.mix_point <= 7 ? st.mix_point - 4 : -1;
}

int32_t gpu_pass_mix_point()
{
    const gpu_shader_state_record &st = gpu_shader_state;
    return st.gpu_on && st.mix_point <= 3 ? st.mix_point : -1;
}

void gpu_pass_run(void *frame)
{
    gpu_shader_state_record &st = gpu_shader_state;
    int32_t slot = gpu_running_slot();
    if (!st.gpu_on || slot < 0 || !gpu_ready())
        return;
    input_event &in = input_current;
    int32_t x = in.target_x[7], y = in.target_y[7];
    if (st.mouse_offset_x || st.mouse_offset_y) {
        // Clamped only when an offset is set: 1900 + 50 in a 1920 wide frame gives 1919. The inner
        // max keeps the upper bound from falling below the lower one.
        x = std::clamp(x + st.mouse_offset_x, 0, std::max(0, x_res - 1));
        y = std::clamp(y + st.mouse_offset_y, 0, std::max(0, y_res - 1));
    }
    // Written to the shared input_current as well, so its readers see the same pointer as the
    // shader.
    in.x = x;
    in.y = y;
    in.button1 = (uint8_t)in.target_button1[7];
    in.button2 = in.target_button2[7];
    st.mouse_x = x;
    st.mouse_y = y;
    shader_slot &s = shader_slots[slot];
    // Stores the live values in the slot, so selecting this shader again can bring them back.
    s.params[0] = st.param1;
    s.params[1] = st.param2;
    s.params[2] = st.param3;
    s.params[3] = st.param4;
    output_gpu_pass(engine_time, frame);
    plat_gl_swap(shader_window);
    plat_sleep_ms(1);
}

int32_t gpu_pass_count()
{
    return passes_run;
}

void gpu_pass_off()
{
    // Only the switch changes: context, programs, selected slot and parameters stay.
    // output_gpu_pass does not test the switch, its callers do.
    gpu_shader_state.gpu_on = 0;
}
