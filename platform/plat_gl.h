// OpenGL for the shader pass: a hidden window with a compatibility-profile
// context, the program objects, and the pass's card-side objects (a frame
// texture, two pixel-unpack and two pixel-pack buffers in ping-pong, and a
// frame-sized framebuffer object the pass draws into). Every GL and SDL
// call of the pass is here; the engine sees pixels and numbers.
//
// Threads: every call runs on the thread that owns SDL video (the engine
// thread); each call that touches the card makes the shader context current
// first.
#pragma once

#include <cstdint>
#include <string>

struct plat_gl_window;  // opaque outside platform/

// A hidden window of the given size with a compatibility-profile context
// made current; null when the window or its context cannot be made.
plat_gl_window *plat_gl_window_create(const char *name, int32_t width, int32_t height);
void plat_gl_window_destroy(plat_gl_window *window);
void plat_gl_make_current(plat_gl_window *window);
void plat_gl_swap(plat_gl_window *window);
// Clears the colour and depth buffers to (r, g, b, 1) of the current context.
void plat_gl_clear(float r, float g, float b);

// Looks the program entry points up by name, in order; false at the first
// the driver does not return (its name in `missing`).
bool plat_gl_load_program_calls(std::string &missing);
// 0 when the buffer-object entry points and the swap interval (SDL's pair
// stands in for the system's) are there, 3 when a buffer call is missing,
// 4 when the swap interval is.
int plat_gl_load_buffer_calls();

// Compiles the vertex and fragment texts (with their lengths: pack texts
// carry no terminator) and links them. Each failing stage calls `failed`
// with its driver log (at most 1,024 characters); the program is made
// whatever happened and its id returned.
using plat_gl_log = void (*)(void *user, const char *log);
uint32_t plat_gl_program_build(const char *vertex, size_t vertex_len, const char *fragment, size_t fragment_len,
                               plat_gl_log failed, void *user);
void plat_gl_program_delete(uint32_t program);

// The frame texture (nearest, mirrored repeat, BGRA bytes), the four
// buffers of `image_size` bytes and the framebuffer object of the frame
// size. False when one cannot be made.
bool plat_gl_pass_objects_create(int32_t width, int32_t height);
void plat_gl_pass_objects_release();

struct plat_gl_uniforms {
    float resolution[2];
    float mouse[2];
    float time;
    float param[4];
};

// One pass over the ping-pong pair (i, next = 1 - i): the texture takes
// unpack buffer i, unpack buffer `next` gets a fresh store and the frame
// (skipped when it cannot be mapped), the program draws the frame-covering
// rectangle with its uniforms, pack buffer i reads the drawing back, and
// pack buffer `next` is mapped for reading and writing: the image that
// call returns, null when the map failed. plat_gl_pass_finish unmaps it.
uint8_t *plat_gl_pass_draw(uint32_t program, const plat_gl_uniforms &u, const void *frame, int i);
void plat_gl_pass_finish();
// Fills the texture and all four buffers with the frame; nothing is drawn.
void plat_gl_pass_prime(const void *frame);
