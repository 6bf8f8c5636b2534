// The drawing of draw_bench done by public libraries, for the ratios of
// bench/compare_draw.sh: cairo strokes the anti-aliased lines and fills the
// flat triangles on a 1920x1080 ARGB image; Mesa's llvmpipe draws the
// textured triangles (nearest texels, perspective-correct) into a 1920x1080
// framebuffer object through a surfaceless EGL context.
#include "draw_workload.h"
#include "geneviz_workload.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using namespace draw_workload;

// Draws the shapes of draw_workload.h and geneviz_workload.h with cairo, and textured, flat and
// wire triangles with GLES2, so that their times can be set against the engine's own. Each cairo
// run makes a cairo_frame, sets colour and pen once, and times the drawing plus a surface flush.
// The GLES2 runs build a gl_frame, whose ok flag must be checked before any GL call, then prepare
// their vertex arrays outside the timed loop. mk3d_peer also needs an mk3d_dump read from a file;
// when a part is absent, the run is skipped with an error.
struct cairo_frame {
    cairo_frame(int w = frame_w, int h = frame_h) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)) {}
    cairo_surface_t *surface;
    // Members are initialised in declaration order, so surface has to stay declared above cr: this
    // initialiser reads it.
    cairo_t *cr = cairo_create(surface);
    ~cairo_frame()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

void lines_aa(benchmark::State &state)
{
    cairo_frame f;
    const auto segs = lines();
    cairo_set_source_rgb(f.cr, 1.0, 200 / 255.0, 40 / 255.0);
    cairo_set_line_width(f.cr, 1.0);
    for (auto _ : state) {
        for (const segment &s : segs) {
            // Whole coordinates are pixel corners in cairo, so the half moves each end to a pixel
            // centre. A level line at y = 10 then covers 10 to 11, exactly row 10; without it the
            // line would cover 9.5 to 10.5 and smear over two rows.
            cairo_move_to(f.cr, s.a.x + 0.5, s.a.y + 0.5);
            cairo_line_to(f.cr, s.b.x + 0.5, s.b.y + 0.5);
            // Stroking also clears the path, so each segment is drawn by itself and the path
            // doesn't grow over the run.
            cairo_stroke(f.cr);
        }
        // Any drawing cairo still holds back is completed here, inside the timed loop.
        cairo_surface_flush(f.surface);
    }
    state.SetItemsProcessed(state.iterations() * line_count);
}
BENCHMARK(lines_aa);

// The same circles stroked two pixels wide with cairo's default
// anti-aliasing.
void circles_aa(benchmark::State &state)
{
    cairo_frame f;
    const auto shapes = circles();
    cairo_set_source_rgb(f.cr, 1.0, 200 / 255.0, 40 / 255.0);
    cairo_set_line_width(f.cr, 2.0);
    for (auto _ : state) {
        for (const circle &c : shapes) {
            // With no current point the arc starts on its own, with no line leading to it from an
            // earlier shape.
            cairo_new_sub_path(f.cr);
            cairo_arc(f.cr, c.x, c.y, c.r, 0, 2 * 3.14159265358979);
            cairo_stroke(f.cr);
        }
        cairo_surface_flush(f.surface);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * circle_count);
}
BENCHMARK(circles_aa);

void triangles_fill(benchmark::State &state)
{
    cairo_frame f;
    const auto tris = triangles(fill_count);
    cairo_set_source_rgb(f.cr, 30 / 255.0, 120 / 255.0, 220 / 255.0);
    // Each pixel gets the full colour or none, so no time goes into blending the edges.
    cairo_set_antialias(f.cr, CAIRO_ANTIALIAS_NONE);
    for (auto _ : state) {
        for (const triangle &t : tris) {
            cairo_move_to(f.cr, t.p[0].x, t.p[0].y);
            cairo_line_to(f.cr, t.p[1].x, t.p[1].y);
            cairo_line_to(f.cr, t.p[2].x, t.p[2].y);
            cairo_close_path(f.cr);
            cairo_fill(f.cr);
        }
        cairo_surface_flush(f.surface);
    }
    state.SetItemsProcessed(state.iterations() * fill_count);
}
BENCHMARK(triangles_fill);

// Geneviz's discs and rectangle blends (bench/geneviz_workload.h), drawn
// by cairo with its default antialias: an arc filled, a rectangle filled
// at the blend weight as alpha.
void geneviz_discs(benchmark::State &state)
{
    cairo_frame f(geneviz_workload::frame_w, geneviz_workload::frame_h);
    const auto list = geneviz_workload::discs();
    cairo_set_source_rgb(f.cr, 1.0, 32 / 255.0, 32 / 255.0);
    for (auto _ : state) {
        for (const geneviz_workload::disc &d : list) {
            // No new sub-path is needed: the fill below clears the path, so the next arc starts
            // without a joining line.
            cairo_arc(f.cr, d.x, d.y, d.r, 0, 2 * 3.14159265358979);
            cairo_fill(f.cr);
        }
        cairo_surface_flush(f.surface);
    }
    state.SetItemsProcessed(state.iterations() * geneviz_workload::disc_count);
}
BENCHMARK(geneviz_discs);

void geneviz_blends(benchmark::State &state)
{
    cairo_frame f(geneviz_workload::frame_w, geneviz_workload::frame_h);
    const auto list = geneviz_workload::boxes();
    // The weight runs up to 127, which gives an alpha of 1.0, an opaque fill.
    cairo_set_source_rgba(f.cr, 40 / 255.0, 200 / 255.0, 120 / 255.0, geneviz_workload::blend_weight / 127.0);
    for (auto _ : state) {
        for (const geneviz_workload::box &b : list) {
            // x1 and y1 belong to the box, hence the + 1: x0 = 10 and x1 = 19 make a width of 10.
            cairo_rectangle(f.cr, b.x0, b.y0, b.x1 - b.x0 + 1, b.y1 - b.y0 + 1);
            cairo_fill(f.cr);
        }
        cairo_surface_flush(f.surface);
    }
    state.SetItemsProcessed(state.iterations() * geneviz_workload::blend_count);
}
BENCHMARK(geneviz_blends);

// A surfaceless EGL context with a framebuffer object the size of a frame.
struct gl_frame {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint program = 0, fbo = 0, target = 0, source = 0;
    // Set only by the constructor's last line, so an early return at any step leaves it false.
    bool ok = false;

    gl_frame()
    {
        // The platform call is an EGL extension, so it is looked up at run time rather than
        // linked.
        auto get_display = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
        if (!get_display)
            return;
        display = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
            return;
        eglBindAPI(EGL_OPENGL_ES_API);
        // Left out, the surface type would default to windows, which this platform doesn't have.
        // No pbuffer is created either: drawing goes to the framebuffer object.
        const EGLint config_attribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
        EGLConfig config;
        EGLint n = 0;
        if (!eglChooseConfig(display, config_attribs, &config, 1, &n) || n < 1)
            return;
        const EGLint context_attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attribs);
        if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
            return;
        // The benchmark function can be entered several times and makes a new context each time,
        // so the renderer is named once per process. It has to come after eglMakeCurrent, as
        // glGetString needs a current context.
        static bool told = false;
        if (!told)
            fprintf(stderr, "GL renderer: %s\n", (const char *)glGetString(GL_RENDERER));
        told = true;
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        // The null pointer reserves the storage without uploading any pixels.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frame_w, frame_h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            return;
        // A context first made current without a surface starts with an empty viewport, so nothing
        // would show without this.
        glViewport(0, 0, frame_w, frame_h);
        program = build_program();
        const auto tex = draw_workload::texture();
        glGenTextures(1, &source);
        glBindTexture(GL_TEXTURE_2D, source);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture_side, texture_side, 0, GL_RGBA, GL_UNSIGNED_BYTE, tex.data());
        // The default minifying filter wants mipmaps. With level 0 alone the texture would be
        // incomplete and would not sample its texels.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        ok = program != 0;
    }
    ~gl_frame()
    {
        if (display != EGL_NO_DISPLAY) {
            // A context that is still current is only marked for deletion, so it is released
            // first. The textures, framebuffer and programs go with it.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (context != EGL_NO_CONTEXT)
                eglDestroyContext(display, context);
            eglTerminate(display);
        }
    }

    // The shader turns pixels into clip space and multiplies by w, which the perspective divide
    // undoes. For x = 480 and w = 2 it gives (0.5 - 1) * 2 = -1, divided to -0.5, which the
    // viewport puts back at 480. The 960 and 540 are half of frame_w and frame_h and must change
    // with them.
    static GLuint build_program()
    {
        // Positions come in pixels with the depth as w, so the hardware
        // interpolates the texture coordinates perspective-correct.
        const char *vs = "attribute vec4 pos; attribute vec2 uv; varying vec2 t;\n"
                         "void main() { t = uv; float w = pos.w;\n"
                         "  gl_Position = vec4((pos.x / 960.0 - 1.0) * w, (1.0 - pos.y / 540.0) * w, 0.0, w); }\n";
        const char *fs = "precision mediump float; varying vec2 t; uniform sampler2D tex;\n"
                         "void main() { gl_FragColor = texture2D(tex, t); }\n";
        return link_program(vs, fs, "uv");
    }

    // Attribute 0 is "pos", attribute 1 `second`.
    static GLuint link_program(const char *vs, const char *fs, const char *second)
    {
        GLuint p = glCreateProgram();
        for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
            GLuint s = glCreateShader(type);
            glShaderSource(s, 1, &text, nullptr);
            glCompileShader(s);
            GLint done = 0;
            glGetShaderiv(s, GL_COMPILE_STATUS, &done);
            if (!done)
                return 0;
            glAttachShader(p, s);
        }
        // Locations take effect at the next link, so both must be bound before glLinkProgram. The
        // callers rely on 0 and 1 when they set their vertex arrays.
        glBindAttribLocation(p, 0, "pos");
        glBindAttribLocation(p, 1, second);
        glLinkProgram(p);
        GLint linked = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &linked);
        return linked ? p : 0;
    }
};

void triangles_textured(benchmark::State &state)
{
    gl_frame gl;
    if (!gl.ok) {
        state.SkipWithError("no EGL/GLES2 context (Mesa llvmpipe)");
        return;
    }
    const auto tris = triangles(textured_count);
    std::vector<float> pos, uv;
    for (const triangle &t : tris)
        for (const point &p : t.p) {
            // The depth, 1.0 to 4.96 in this workload, goes in as w; z stays 0.
            pos.insert(pos.end(), {(float)p.x, (float)p.y, 0.0f, p.depth});
            uv.insert(uv.end(), {p.u, p.v});
        }
    glUseProgram(gl.program);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // No buffer object is bound, so GL reads these vectors at draw time: they must neither grow
    // nor go away before the last draw.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, pos.data());
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, uv.data());
    for (auto _ : state) {
        glDrawArrays(GL_TRIANGLES, 0, (GLsizei)(3 * tris.size()));
        // Waits until the pixels are drawn; otherwise the loop could time little more than the
        // queueing of commands.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * textured_count);
}
// llvmpipe draws on threads of its own: wall time is what compares.
BENCHMARK(triangles_textured)->UseRealTime();

// mk-3d's passes over the 30,000-face sphere: the triangles bench/mk3d_bench
// handed its hooks, in its drawing order (MK3D_TRIANGLES names the file it
// wrote), drawn with no depth test and read back as the engine's frame is.
struct mk3d_dump {
    std::vector<float> corners;     // per triangle 3 x (sx, sy, z, u, v)
    std::vector<uint8_t> colours;   // per triangle R, G, B, 0
    int32_t side = 0;
    std::vector<uint8_t> texels;
    bool ok = false;

    // Reads, in the machine's byte order, a 32-bit count, then 15 floats and 4 colour bytes per
    // triangle, then the texture's side and side * side * 4 bytes of texels. ok becomes true only
    // if all of it arrives.
    mk3d_dump()
    {
        const char *path = getenv("MK3D_TRIANGLES");
        FILE *f = path ? fopen(path, "rb") : nullptr;
        if (!f)
            return;
        int32_t count = 0;
        // The count is checked before it sizes the vectors, which keeps corners to about 63 MB at
        // the limit of 1,048,576 triangles.
        if (fread(&count, 4, 1, f) == 1 && count > 0 && count <= 1 << 20) {
            corners.resize((size_t)count * 15);
            colours.resize((size_t)count * 4);
            bool read = true;
            for (int32_t i = 0; i < count && read; i++)
                read = fread(&corners[(size_t)i * 15], 4, 15, f) == 15 && fread(&colours[(size_t)i * 4], 1, 4, f) == 4;
            if (read && fread(&side, 4, 1, f) == 1 && side > 0 && side <= 4096) {
                texels.resize((size_t)side * side * 4);
                ok = fread(texels.data(), 1, texels.size(), f) == texels.size();
            }
        }
        fclose(f);
    }
    size_t count() const { return colours.size() / 4; }
};

enum mk3d_peer_pass { peer_textured, peer_flat, peer_wire };

// Expands the dump into plain vertex arrays, keeping its triangle order, then times clear, draw
// and read-back. The textured pass uses gl_frame's program with texture coordinates in attribute
// 1; the flat and wire passes use the program built here, with a colour there instead.
void mk3d_peer(benchmark::State &state, mk3d_peer_pass pass)
{
    const mk3d_dump dump;
    gl_frame gl;
    if (!dump.ok || !gl.ok) {
        state.SkipWithError(!dump.ok ? "no MK3D_TRIANGLES file (bench/compare_draw.sh writes one)"
                                     : "no EGL/GLES2 context (Mesa llvmpipe)");
        return;
    }
    // w is fixed at 1, so the depth carried in pos.w has no effect on the flat and wire passes.
    const char *flat_vs = "attribute vec4 pos; attribute vec4 col; varying vec4 c;\n"
                          "void main() { c = col; gl_Position = vec4(pos.x / 960.0 - 1.0, 1.0 - pos.y / 540.0, 0.0, 1.0); }\n";
    const char *flat_fs = "precision mediump float; varying vec4 c; void main() { gl_FragColor = c; }\n";
    const GLuint flat = gl_frame::link_program(flat_vs, flat_fs, "col");
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Takes the place of gl_frame's own texture on unit 0, the unit the sampler reads by default.
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, dump.side, dump.side, 0, GL_RGBA, GL_UNSIGNED_BYTE, dump.texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glDisable(GL_DEPTH_TEST);
    // Positions and the second attribute per drawn vertex.
    std::vector<float> pos, uv;
    std::vector<uint8_t> col;
    auto corner = [&](size_t t, int k) {
        // 15 floats a triangle and 5 a corner: corner 1 of triangle 2 starts at 2 * 15 + 5 = 35.
        const float *c = &dump.corners[t * 15 + (size_t)k * 5];
        pos.insert(pos.end(), {c[0] + 0.5f, c[1] + 0.5f, 0.0f, c[2]});
        uv.insert(uv.end(), {c[3], c[4]});
        // Wires are white. Otherwise all three corners get the triangle's one colour, so
        // interpolation leaves it flat.
        const uint8_t *rgb = pass == peer_wire ? nullptr : &dump.colours[t * 4];
        col.insert(col.end(), {rgb ? rgb[0] : (uint8_t)255, rgb ? rgb[1] : (uint8_t)255, rgb ? rgb[2] : (uint8_t)255,
                               255});
    };
    for (size_t t = 0; t < dump.count(); t++) {
        // Corner pairs for GL_LINES, which joins vertices two by two: 0-1, 0-2 and 2-1. A triangle
        // thus takes 6 vertices here instead of 3.
        static const int edges[6] = {0, 1, 0, 2, 2, 1};
        if (pass == peer_wire)
            for (int k : edges)
                corner(t, k);
        else
            for (int k = 0; k < 3; k++)
                corner(t, k);
    }
    glUseProgram(pass == peer_textured ? gl.program : flat);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, pos.data());
    if (pass == peer_textured)
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, uv.data());
    else
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, col.data());
    std::vector<uint8_t> frame((size_t)frame_w * frame_h * 4);
    const GLenum mode = pass == peer_wire ? GL_LINES : GL_TRIANGLES;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        // Four floats make a vertex, so this count fits both the 3 and the 6 vertices per
        // triangle.
        glDrawArrays(mode, 0, (GLsizei)(pos.size() / 4));
        // Reading into client memory waits for the drawing to finish, so no glFinish is needed.
        glReadPixels(0, 0, frame_w, frame_h, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    }
    // Counts triangles in the wire pass too, not lines, so the three rates share one unit.
    state.SetItemsProcessed(state.iterations() * (int64_t)dump.count());
    glDeleteTextures(1, &texture);
}
// BENCHMARK takes a function with the state as its only argument, so each pass gets a small named
// wrapper.
#define MK3D_PEER(name, pass)                                                                          \
    void name(benchmark::State &state) { mk3d_peer(state, pass); }                                 \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime();
MK3D_PEER(mk3d_textured, peer_textured)
MK3D_PEER(mk3d_flat, peer_flat)
MK3D_PEER(mk3d_wire, peer_wire)
#undef MK3D_PEER

}    // namespace
