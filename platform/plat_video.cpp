#include "platform/plat_video.h"

#include <SDL.h>

bool plat_video_init()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    return true;
}

void plat_video_quit()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last subsystem out also lets SDL release its helpers (D-Bus).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0)
        SDL_Quit();
}

int plat_display_count()
{
    int n = SDL_GetNumVideoDisplays();
    return n < 0 ? 0 : n;
}

bool plat_display_bounds(int index, plat_rect &bounds)
{
    SDL_Rect r;
    if (SDL_GetDisplayBounds(index, &r) != 0)
        return false;
    bounds = {r.x, r.y, r.w, r.h};
    return true;
}

plat_window *plat_window_open_fullscreen(const char *title, int32_t x, int32_t y, int32_t w, int32_t h)
{
    Uint32 flags = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP;
    return (plat_window *)SDL_CreateWindow(title, x, y, w, h, flags);
}

plat_window *plat_window_open(const char *title, int32_t w, int32_t h)
{
    return (plat_window *)SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                           SDL_WINDOW_SHOWN);
}

void plat_window_close(plat_window *window)
{
    if (window)
        SDL_DestroyWindow((SDL_Window *)window);
}

void plat_window_hide(plat_window *window)
{
    if (window)
        SDL_HideWindow((SDL_Window *)window);
}

bool plat_window_surface(plat_window *window, plat_surface &surface)
{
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
    return window && SDL_UpdateWindowSurface((SDL_Window *)window) == 0;
}

void plat_window_set_title(plat_window *window, const char *title)
{
    if (window)
        SDL_SetWindowTitle((SDL_Window *)window, title);
}

uint32_t plat_window_id(plat_window *window)
{
    return window ? SDL_GetWindowID((SDL_Window *)window) : 0;
}

void plat_cursor_show(bool on)
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE);
}
