// OpenGL through SDL's GL contexts (see plat_gl.h). Every entry point is
// looked up by name through SDL, so the same code runs on GLX under X and
// on EGL with Mesa's llvmpipe when there is no display at all.
#include "platform/plat_gl.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <climits>
#include <cstring>

// An SDL window with the one context made for it. Either member may still be null when creation
// stops halfway, which plat_gl_window_destroy allows for.
struct plat_gl_window {
    SDL_Window *window = nullptr;
    SDL_GLContext context = nullptr;
};

namespace {
// The calls of the pass, all looked up by name once a context exists.
struct gl_calls {
    // The program entry points, in the order they are looked up.
    PFNGLCREATEPROGRAMPROC create_program;
    PFNGLCREATESHADERPROC create_shader;
    PFNGLSHADERSOURCEPROC shader_source;
    PFNGLCOMPILESHADERPROC compile_shader;
    PFNGLATTACHSHADERPROC attach_shader;
    PFNGLLINKPROGRAMPROC link_program;
    PFNGLUSEPROGRAMPROC use_program;
    PFNGLUNIFORM4FVPROC uniform4fv;
    PFNGLUNIFORM2FVPROC uniform2fv;
    PFNGLUNIFORM1FVPROC uniform1fv;
    PFNGLUNIFORM1IPROC uniform1i;
    PFNGLGETUNIFORMLOCATIONPROC get_uniform_location;
    // The ARB object calls take shader and program objects alike, which lets gl_stage_log serve
    // both compile and link results.
    PFNGLGETOBJECTPARAMETERIVARBPROC get_object_parameter;
    PFNGLGETINFOLOGARBPROC get_info_log;
    // Buffer objects.
    PFNGLGENBUFFERSARBPROC gen_buffers;
    PFNGLBINDBUFFERARBPROC bind_buffer;
    PFNGLBUFFERDATAARBPROC buffer_data;
    PFNGLBUFFERSUBDATAARBPROC buffer_sub_data;
    PFNGLDELETEBUFFERSARBPROC delete_buffers;
    PFNGLGETBUFFERPARAMETERIVARBPROC get_buffer_parameter;
    PFNGLMAPBUFFERARBPROC map_buffer;
    PFNGLUNMAPBUFFERARBPROC unmap_buffer;
    // The core of every context.
    void(APIENTRY *viewport)(GLint, GLint, GLsizei, GLsizei);
    void(APIENTRY *clear)(GLbitfield);
    void(APIENTRY *clear_color)(GLfloat, GLfloat, GLfloat, GLfloat);
    void(APIENTRY *gen_textures)(GLsizei, GLuint *);
    void(APIENTRY *delete_textures)(GLsizei, const GLuint *);
    void(APIENTRY *bind_texture)(GLenum, GLuint);
    void(APIENTRY *tex_parameteri)(GLenum, GLenum, GLint);
    void(APIENTRY *tex_image_2d)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void *);
    void(APIENTRY *tex_sub_image_2d)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void *);
    void(APIENTRY *read_pixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void *);
    void(APIENTRY *rectf)(GLfloat, GLfloat, GLfloat, GLfloat);
    void(APIENTRY *delete_program)(GLuint);
    void(APIENTRY *delete_shader)(GLuint);
    // The framebuffer object the pass draws into.
    PFNGLGENFRAMEBUFFERSPROC gen_framebuffers;
    PFNGLBINDFRAMEBUFFERPROC bind_framebuffer;
    PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers;
    PFNGLGENRENDERBUFFERSPROC gen_renderbuffers;
    PFNGLBINDRENDERBUFFERPROC bind_renderbuffer;
    PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers;
    PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status;
};

// The GL objects of the one pass that can exist at a time. A default-made record means no pass: a
// null window makes drawing, priming and releasing return at once.
struct pass_objects {
    plat_gl_window *window = nullptr;   // the context the objects belong to
    GLuint texture = 0;
    // The two upload buffers change roles with the pass index: one feeds the texture while the
    // other takes the incoming frame.
    GLuint unpack[2] = {0, 0};
    // The two read-back buffers alternate likewise: one receives the pixels just drawn while the
    // other, filled a pass earlier, is mapped for the caller.
    GLuint pack[2] = {0, 0};
    GLuint framebuffer = 0, renderbuffer = 0;
    int32_t width = 0, height = 0;
    GLsizeiptr image_size = 0;
    // True from a successful plat_gl_pass_draw until plat_gl_pass_finish; meanwhile no further
    // draw or prime is accepted.
    bool mapped = false;
};
}

// Engine thread only.
static gl_calls gl;
static pass_objects pass;
// The window whose context was last made current here, kept so that plat_gl_make_current can skip
// a needless switch.
static plat_gl_window *current_window;

// T is deduced from the member, so each pointer is cast to its own call type. A failed lookup
// leaves null in the member, which other functions test before calling.
template <typename T>
static bool gl_find(T &call, const char *name)
{
    call = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    return call != nullptr;
}

// The chain stops at the first name not found, leaving the pointers after it unset; window
// creation then fails as a whole.
static bool gl_load_core()
{
    return gl_find(gl.viewport, "glViewport") && gl_find(gl.clear, "glClear") &&
           gl_find(gl.clear_color, "glClearColor") && gl_find(gl.gen_textures, "glGenTextures") &&
           gl_find(gl.delete_textures, "glDeleteTextures") && gl_find(gl.bind_texture, "glBindTexture") &&
           gl_find(gl.tex_parameteri, "glTexParameteri") && gl_find(gl.tex_image_2d, "glTexImage2D") &&
           gl_find(gl.tex_sub_image_2d, "glTexSubImage2D") && gl_find(gl.read_pixels, "glReadPixels") &&
           gl_find(gl.rectf, "glRectf") && gl_find(gl.delete_program, "glDeleteProgram") &&
           gl_find(gl.delete_shader, "glDeleteShader");
}

// Brings up SDL video if needed, then makes a hidden window, its context and the core calls in
// that order. A failure at any step undoes the earlier ones through plat_gl_window_destroy and
// returns null. The caller owns the result.
plat_gl_window *plat_gl_window_create(const char *name, int32_t width, int32_t height)
{
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return nullptr;
    // The shader files are written for the fixed-function inputs
    // (gl_Vertex, gl_FragCoord, texture2D): a compatibility profile.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    // SDL reads these attributes when the window and the context are made, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    auto *w = new plat_gl_window;
    // SDL needs a drawable size, so a width or height of 0 or less becomes 1.
    w->window = SDL_CreateWindow(name, -10000, -10000, std::max(1, width), std::max(1, height),
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (w->window)
        w->context = SDL_GL_CreateContext(w->window);
    // SDL_GL_CreateContext also makes the new context current, so the lookups can follow directly
    // and current_window can be set without another switch.
    if (!w->context || !gl_load_core()) {
        plat_gl_window_destroy(w);
        return nullptr;
    }
    current_window = w;
    gl.viewport(0, 0, width, height);
    return w;
}

// Takes null, and a record that was only partly built. The order matters: pass objects go while
// their context still exists, the context is unbound before it is deleted, and the window goes
// after its context.
void plat_gl_window_destroy(plat_gl_window *window)
{
    if (!window)
        return;
    if (pass.window == window)
        plat_gl_pass_objects_release();
    if (window->context) {
        SDL_GL_MakeCurrent(window->window, nullptr);
        SDL_GL_DeleteContext(window->context);
    }
    if (window->window)
        SDL_DestroyWindow(window->window);
    if (current_window == window)
        current_window = nullptr;
    delete window;
}

void plat_gl_make_current(plat_gl_window *window)
{
    // current_window changes only when SDL reports success, so after a failed switch the next call
    // tries again.
    if (window && window != current_window && SDL_GL_MakeCurrent(window->window, window->context) == 0)
        current_window = window;
}

void plat_gl_swap(plat_gl_window *window)
{
    if (window)
        SDL_GL_SwapWindow(window->window);
}

// Clears colour and depth of whichever framebuffer is bound; after a successful
// plat_gl_pass_objects_create that is the pass's own, not the window's.
void plat_gl_clear(float r, float g, float b)
{
    gl.clear_color(r, g, b, 1.0f);
    gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Looks the calls up in table order and stops at the first one not found, whose name goes into
// `missing`; on success `missing` is left as it was.
bool plat_gl_load_program_calls(std::string &missing)
{
    // The members of gl have different pointer types, so a row cannot hold a member's address in
    // one common type. Each row instead holds a small function that fills its own member.
    struct named {
        const char *name;
        bool (*find)(const char *);
    };
// The lambda captures nothing (gl is a static), which is what lets it convert to the plain
// function pointer in the row.
#define GL_FIND(field, text) {text, [](const char *n) { return gl_find(gl.field, n); }}
    static const named calls[] = {
        GL_FIND(create_program, "glCreateProgram"),
        GL_FIND(create_shader, "glCreateShader"),
        GL_FIND(shader_source, "glShaderSource"),
        GL_FIND(compile_shader, "glCompileShader"),
        GL_FIND(attach_shader, "glAttachShader"),
        GL_FIND(link_program, "glLinkProgram"),
        GL_FIND(use_program, "glUseProgram"),
        GL_FIND(uniform4fv, "glUniform4fv"),
        GL_FIND(uniform2fv, "glUniform2fv"),
        GL_FIND(uniform1fv, "glUniform1fv"),
        GL_FIND(uniform1i, "glUniform1i"),
        GL_FIND(get_uniform_location, "glGetUniformLocation"),
        GL_FIND(get_object_parameter, "glGetObjectParameterivARB"),
        GL_FIND(get_info_log, "glGetInfoLogARB"),
    };
#undef GL_FIND
    for (const named &c : calls)
        if (!c.find(c.name)) {
            missing = c.name;
            return false;
        }
    return true;
}

// Returns 0 when both the buffer and the framebuffer calls were found, 3 when either group is
// incomplete. The pass functions call these pointers without testing them, so a pass must not be
// created after a 3.
int plat_gl_load_buffer_calls()
{
    bool buffers = gl_find(gl.gen_buffers, "glGenBuffersARB") && gl_find(gl.bind_buffer, "glBindBufferARB") &&
                   gl_find(gl.buffer_data, "glBufferDataARB") && gl_find(gl.buffer_sub_data, "glBufferSubDataARB") &&
                   gl_find(gl.delete_buffers, "glDeleteBuffersARB") &&
                   gl_find(gl.get_buffer_parameter, "glGetBufferParameterivARB") &&
                   gl_find(gl.map_buffer, "glMapBufferARB") && gl_find(gl.unmap_buffer, "glUnmapBufferARB");
    bool framebuffers = gl_find(gl.gen_framebuffers, "glGenFramebuffers") &&
                        gl_find(gl.bind_framebuffer, "glBindFramebuffer") &&
                        gl_find(gl.delete_framebuffers, "glDeleteFramebuffers") &&
                        gl_find(gl.gen_renderbuffers, "glGenRenderbuffers") &&
                        gl_find(gl.bind_renderbuffer, "glBindRenderbuffer") &&
                        gl_find(gl.delete_renderbuffers, "glDeleteRenderbuffers") &&
                        gl_find(gl.renderbuffer_storage, "glRenderbufferStorage") &&
                        gl_find(gl.framebuffer_renderbuffer, "glFramebufferRenderbuffer") &&
                        gl_find(gl.check_framebuffer_status, "glCheckFramebufferStatus");
    if (!buffers || !framebuffers)
        return 3;
    // SDL's swap-interval pair is always there; it stands in for the
    // system's own two, which are looked up and never called.
    return 0;
}

// Reports through the callback only when the stage failed; a status other than 0 returns silently.
// A null callback is allowed and drops the text.
static void gl_stage_log(GLhandleARB object, GLenum status_name, plat_gl_log failed, void *user)
{
    GLint status = 0;
    gl.get_object_parameter(object, status_name, &status);
    if (status != 0)
        return;
    // 1,024 bytes of log and one for the terminator. The clamp keeps the index in 0 to 1,024
    // whatever length the driver reports.
    char log[1025] = {};
    GLsizei length = 0;
    gl.get_info_log(object, 1024, &length, log);
    log[std::clamp(length, 0, 1024)] = 0;
    if (failed)
        failed(user, log);
}

// Compiles both shaders, links them and passes the log of each failed stage to the callback.
// Failed stages do not change the return value: the program's name comes back even when it did not
// link, so a caller learns of that from the callback. 0 comes back when the program calls were not
// loaded.
uint32_t plat_gl_program_build(const char *vertex, size_t vertex_len, const char *fragment, size_t fragment_len,
                               plat_gl_log failed, void *user)
{
    if (!gl.create_program)
        return 0;
    GLuint program = gl.create_program();
    GLuint vs = gl.create_shader(GL_VERTEX_SHADER);
    GLuint fs = gl.create_shader(GL_FRAGMENT_SHADER);
    // GL takes the lengths as signed 32-bit values, hence the cap at INT_MAX. Because lengths are
    // passed, the sources need no terminating zero.
    GLint vlen = (GLint)std::min(vertex_len, (size_t)INT_MAX);
    GLint flen = (GLint)std::min(fragment_len, (size_t)INT_MAX);
    gl.shader_source(vs, 1, &vertex, &vlen);
    gl.shader_source(fs, 1, &fragment, &flen);
    gl.compile_shader(vs);
    gl.compile_shader(fs);
    gl.attach_shader(program, fs);
    gl.attach_shader(program, vs);
    gl.link_program(program);
    // Logs are read only after linking, so one bad build can report up to three times, in the
    // order vertex, fragment, program.
    gl_stage_log(vs, GL_OBJECT_COMPILE_STATUS_ARB, failed, user);
    gl_stage_log(fs, GL_OBJECT_COMPILE_STATUS_ARB, failed, user);
    gl_stage_log(program, GL_OBJECT_LINK_STATUS_ARB, failed, user);
    // The program keeps what it needs; the shader objects go with it.
    gl.delete_shader(vs);
    gl.delete_shader(fs);
    return program;
}

void plat_gl_program_delete(uint32_t program)
{
    if (gl.delete_program && program)
        gl.delete_program(program);
}

// Builds the texture, both buffer pairs and the framebuffer in the context that is current now,
// replacing any earlier pass. The buffer calls must have been loaded. On success the pass's
// framebuffer stays bound with a viewport of its size.
bool plat_gl_pass_objects_create(int32_t width, int32_t height)
{
    plat_gl_pass_objects_release();
    pass.window = current_window;
    pass.width = width;
    pass.height = height;
    // The cast comes first so that the product is worked out in GLsizeiptr, not in 32 bits. At
    // four bytes a pixel, 1920 x 1080 gives 8,294,400 bytes.
    pass.image_size = (GLsizeiptr)width * 4 * height;
    gl.gen_textures(1, &pass.texture);
    gl.bind_texture(GL_TEXTURE_2D, pass.texture);
    gl.tex_parameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.tex_parameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.tex_parameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    gl.tex_parameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    // The null pointer only reserves storage; the pixels come later, from the unpack buffers.
    gl.tex_image_2d(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    gl.bind_texture(GL_TEXTURE_2D, 0);
    gl.gen_buffers(2, pass.unpack);
    for (GLuint b : pass.unpack) {
        gl.bind_buffer(GL_PIXEL_UNPACK_BUFFER, b);
        gl.buffer_data(GL_PIXEL_UNPACK_BUFFER, pass.image_size, nullptr, GL_STREAM_DRAW);
    }
    // While an unpack buffer is bound, GL reads the pointer of a texture upload as an offset into
    // that buffer, so the binding is dropped after use.
    gl.bind_buffer(GL_PIXEL_UNPACK_BUFFER, 0);
    gl.gen_buffers(2, pass.pack);
    for (GLuint b : pass.pack) {
        gl.bind_buffer(GL_PIXEL_PACK_BUFFER, b);
        gl.buffer_data(GL_PIXEL_PACK_BUFFER, pass.image_size, nullptr, GL_STREAM_READ);
    }
    gl.bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
    // The pass draws into a frame-sized framebuffer of its own: a hidden
    // window owns no pixels, and its back buffer may be cut to the screen.
    gl.gen_renderbuffers(1, &pass.renderbuffer);
    gl.bind_renderbuffer(GL_RENDERBUFFER, pass.renderbuffer);
    gl.renderbuffer_storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl.gen_framebuffers(1, &pass.framebuffer);
    gl.bind_framebuffer(GL_FRAMEBUFFER, pass.framebuffer);
    gl.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, pass.renderbuffer);
    bool complete = gl.check_framebuffer_status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.viewport(0, 0, width, height);
    // An incomplete framebuffer takes the rest down with it, which clears pass.window; later draws
    // then return null instead of using half a pass.
    if (!complete)
        plat_gl_pass_objects_release();
    return complete;
}

void plat_gl_pass_objects_release()
{
    if (!pass.window)
        return;
    // The object names mean something only in the context that made them, so that context has to
    // be current before anything is deleted.
    plat_gl_make_current(pass.window);
    // The read-back buffer is unmapped before its deletion; the caller's image pointer is no
    // longer valid after this.
    if (pass.mapped)
        plat_gl_pass_finish();
    if (pass.framebuffer) {
        gl.bind_framebuffer(GL_FRAMEBUFFER, 0);
        gl.delete_framebuffers(1, &pass.framebuffer);
    }
    if (pass.renderbuffer)
        gl.delete_renderbuffers(1, &pass.renderbuffer);
    if (pass.unpack[0])
        gl.delete_buffers(2, pass.unpack);
    if (pass.pack[0])
        gl.delete_buffers(2, pass.pack);
    if (pass.texture)
        gl.delete_textures(1, &pass.texture);
    // Resetting the record makes a second release do nothing and lets a new pass start from zero
    // names.
    pass = pass_objects{};
}

// The texture takes unpack buffer i; unpack buffer 1 - i gets a fresh store
// (orphaning) and the frame when it can be mapped.
static void pass_upload(const void *frame, int i)
{
    gl.bind_texture(GL_TEXTURE_2D, pass.texture);
    gl.bind_buffer(GL_PIXEL_UNPACK_BUFFER, pass.unpack[i]);
    // With an unpack buffer bound, the null pointer means offset 0 in that buffer, so the pixels
    // come from there and not from memory.
    gl.tex_sub_image_2d(GL_TEXTURE_2D, 0, 0, 0, pass.width, pass.height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    gl.bind_buffer(GL_PIXEL_UNPACK_BUFFER, pass.unpack[1 - i]);
    // A new store of the same size lets the driver hand out free memory, so the mapping need not
    // wait for a transfer still reading the old one.
    gl.buffer_data(GL_PIXEL_UNPACK_BUFFER, pass.image_size, nullptr, GL_STREAM_DRAW);
    if (void *to = gl.map_buffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY)) {
        if (frame)
            memcpy(to, frame, (size_t)pass.image_size);
        gl.unmap_buffer(GL_PIXEL_UNPACK_BUFFER);
    }
    gl.bind_buffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

// Draws one pass and returns the pixels of the pass before it, mapped for reading and writing, or
// null. The caller alternates i. A frame given in call 0 (i = 0) goes to unpack[1]; call 1 (i = 1)
// puts it in the texture, draws it and reads it into pack[1]; call 2 (i = 0) maps pack[1]. A
// frame's picture thus comes back two calls after it was handed in.
uint8_t *plat_gl_pass_draw(uint32_t program, const plat_gl_uniforms &u, const void *frame, int i)
{
    // The image of the last draw must be given back with plat_gl_pass_finish first; until then a
    // draw returns null and changes nothing.
    if (!pass.window || pass.mapped)
        return nullptr;
    plat_gl_make_current(pass.window);
    gl.bind_framebuffer(GL_FRAMEBUFFER, pass.framebuffer);
    // Uniforms are set on the program in use, so this comes before them. A name the program does
    // not use gives location -1, which GL ignores.
    gl.use_program(program);
    gl.uniform2fv(gl.get_uniform_location(program, "iResolution"), 1, u.resolution);
    gl.uniform2fv(gl.get_uniform_location(program, "iMouse"), 1, u.mouse);
    gl.uniform1fv(gl.get_uniform_location(program, "iTime"), 1, &u.time);
    gl.uniform4fv(gl.get_uniform_location(program, "iParam"), 1, u.param);
    // Only the lowest bit counts, so a running pass number works as well as 0 and 1: pass 7 uses
    // index 1.
    i &= 1;
    pass_upload(frame, i);
    // The rectangle spans -1 to 1 both ways, the full clip space, so a vertex shader that keeps
    // the positions covers the whole frame.
    gl.rectf(-1.0f, -1.0f, 1.0f, 1.0f);
    gl.bind_buffer(GL_PIXEL_PACK_BUFFER, pass.pack[i]);
    // With a pack buffer bound, null is offset 0 in it: the read is queued into pack[i], and
    // mapping the other buffer avoids waiting for this pass to finish.
    gl.read_pixels(0, 0, pass.width, pass.height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    gl.bind_buffer(GL_PIXEL_PACK_BUFFER, pass.pack[1 - i]);
    // Read and write: the mixing may leave its result in the image.
    auto *image = static_cast<uint8_t *>(gl.map_buffer(GL_PIXEL_PACK_BUFFER, GL_READ_WRITE));
    if (!image) {
        gl.bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
        return nullptr;
    }
    // pack[1 - i] stays bound on purpose, since plat_gl_pass_finish unmaps whatever pack buffer is
    // bound. Nothing may rebind that target in between.
    pass.mapped = true;
    return image;
}

// Ends the use of the image from plat_gl_pass_draw, whose pointer is invalid afterwards. Unmapping
// has to come before the unbinding, as it works on the bound buffer.
void plat_gl_pass_finish()
{
    if (pass.mapped) {
        gl.unmap_buffer(GL_PIXEL_PACK_BUFFER);
        pass.mapped = false;
    }
    gl.bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
}

// The two uploads run in index order: the first puts the frame in unpack[1], the second moves it
// from there to the texture and fills unpack[0]. Does nothing without a pass or while an image is
// mapped.
void plat_gl_pass_prime(const void *frame)
{
    if (!pass.window || pass.mapped)
        return;
    plat_gl_make_current(pass.window);
    // The texture and both unpack buffers take the frame; so do both pack
    // buffers, so the first two passes, which mix in the pack buffers'
    // content, mix the frame with itself rather than whatever a new buffer
    // holds.
    for (int i = 0; i < 2; i++)
        pass_upload(frame, i);
    for (GLuint b : pass.pack) {
        gl.bind_buffer(GL_PIXEL_PACK_BUFFER, b);
        gl.buffer_data(GL_PIXEL_PACK_BUFFER, pass.image_size, frame, GL_STREAM_READ);
    }
    gl.bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
}
