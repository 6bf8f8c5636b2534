#include "platform/plat_video.h"

#include "platform/plat_midi.h"
#include "platform/plat_system.h"
#include "platform/plat_video_thread.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>

// A lost X server: Xlib's default answer is exit() from whichever thread
// met the error, with the render workers still running. Where the library
// lets us replace that exit (libX11 1.7 and later), the display is marked
// dead instead and the quit flag is raised, so the engine ends its turn and
// shuts down in order. libX11 is reached through the copy SDL loaded, so
// nothing links against it.
namespace {

using x_exit_handler = void (*)(void *display, void *data);
using x_set_exit_handler = void (*)(void *display, x_exit_handler handler, void *data);
using x_io_handler = int (*)(void *display);
using x_set_io_handler = x_io_handler (*)(x_io_handler handler);

std::atomic<bool> x_display_lost{false};

void x_display_lost_handler(void *, void *)
{
    if (!x_display_lost.exchange(true))
        plat_quit_request();
}

// The default I/O error handler exits by itself; ours returns, so that the
// exit handler above is reached.
int x_io_error_handler(void *)
{
    return 0;
}

void x_guard_display(SDL_Window *window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    void *library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return;
    auto set_exit_handler = (x_set_exit_handler)dlsym(library, "XSetIOErrorExitHandler");
    auto set_io_handler = (x_set_io_handler)dlsym(library, "XSetIOErrorHandler");
    if (set_exit_handler && set_io_handler) {
        set_exit_handler(info.info.x11.display, x_display_lost_handler, nullptr);
        set_io_handler(x_io_error_handler);
    }
    dlclose(library);
}

} // namespace

bool plat_display_lost()
{
    return x_display_lost;
}

// plat_sdl_init's own hold on the audio subsystem (the sound device takes
// and drops its own); the thread that owns video.
static bool sdl_audio_held;

static bool sdl_start(bool with_audio)
{
    // The hints count only when set before the subsystems start.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (with_audio && !sdl_audio_held) {
        plat_alsa_quiet();
        sdl_audio_held = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    return true;
}

bool plat_sdl_init(bool with_audio)
{
    plat_video_thread_note("plat_sdl_init");
    return sdl_start(with_audio);
}

bool plat_video_init()
{
    plat_video_thread_note("plat_video_init");
    return sdl_start(false);
}

void plat_video_quit()
{
    plat_video_thread_note("plat_video_quit");
    plat_video_let_go();
    if (sdl_audio_held) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdl_audio_held = false;
    }
    // On a dead display SDL would wait for replies that never come; the
    // process is ending, so its windows and connection are left as they are;
    // only the hints, which SDL_Quit would free, are let go.
    if (x_display_lost) {
        SDL_ClearHints();
        return;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last subsystem out also lets SDL release its helpers (D-Bus).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
}

int plat_display_count()
{
    plat_video_thread_note("plat_display_count");
    int n = SDL_GetNumVideoDisplays();
    return n < 0 ? 0 : n;
}

bool plat_display_bounds(int index, plat_rect &bounds)
{
    plat_video_thread_note("plat_display_bounds");
    SDL_Rect r;
    if (SDL_GetDisplayBounds(index, &r) != 0)
        return false;
    bounds = {r.x, r.y, r.w, r.h};
    return true;
}

plat_window *plat_window_open_fullscreen(const char *title, int32_t x, int32_t y, int32_t w, int32_t h)
{
    plat_video_thread_note("plat_window_open_fullscreen");
    Uint32 flags = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP;
    SDL_Window *window = SDL_CreateWindow(title, x, y, w, h, flags);
    x_guard_display(window);
    return (plat_window *)window;
}

plat_window *plat_window_open(const char *title, int32_t w, int32_t h)
{
    plat_video_thread_note("plat_window_open");
    SDL_Window *window =
        SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, SDL_WINDOW_SHOWN);
    x_guard_display(window);
    return (plat_window *)window;
}

void plat_window_close(plat_window *window)
{
    plat_video_thread_note("plat_window_close");
    if (window && !x_display_lost)
        SDL_DestroyWindow((SDL_Window *)window);
}

void plat_window_hide(plat_window *window)
{
    plat_video_thread_note("plat_window_hide");
    if (window)
        SDL_HideWindow((SDL_Window *)window);
}

bool plat_window_surface(plat_window *window, plat_surface &surface)
{
    plat_video_thread_note("plat_window_surface");
    surface = {};
    if (!window)
        return false;
    SDL_Surface *s = SDL_GetWindowSurface((SDL_Window *)window);
    if (!s || !s->pixels || s->format->BytesPerPixel != 4)
        return false;
    surface = {(uint32_t *)s->pixels, s->w, s->h, s->pitch};
    return true;
}

bool plat_window_update(plat_window *window)
{
    plat_video_thread_note("plat_window_update");
    return window && SDL_UpdateWindowSurface((SDL_Window *)window) == 0;
}

void plat_window_set_title(plat_window *window, const char *title)
{
    plat_video_thread_note("plat_window_set_title");
    if (window)
        SDL_SetWindowTitle((SDL_Window *)window, title);
}

uint32_t plat_window_id(plat_window *window)
{
    plat_video_thread_note("plat_window_id");
    return window ? SDL_GetWindowID((SDL_Window *)window) : 0;
}

void plat_cursor_show(bool on)
{
    plat_video_thread_note("plat_cursor_show");
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE);
}
