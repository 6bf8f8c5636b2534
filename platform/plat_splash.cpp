#include "platform/plat_splash.h"

#include "platform/plat_video_thread.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

struct plat_splash {
    SDL_Window *window;
};

plat_splash *plat_splash_open(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // SDL was started, with its hints, before this thread existed.
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return nullptr;
    plat_video_thread_note("plat_splash_open");
    int px = x < 0 ? (int)SDL_WINDOWPOS_CENTERED : x;
    int py = y < 0 ? (int)SDL_WINDOWPOS_CENTERED : y;
    SDL_Window *window = SDL_CreateWindow("", px, py, width, height,
                                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                                              SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_SHOWN);
    if (!window) {
        plat_video_let_go();
        return nullptr;
    }
    return new plat_splash{window};
}

bool plat_splash_present(plat_splash *splash, const uint32_t *pixels, int32_t width, int32_t height)
{
    if (!splash)
        return false;
    plat_video_thread_note("plat_splash_present");
    // No event pump here: events are pumped by the engine thread alone, and
    // the box is up for the few seconds of the start-up only.
    SDL_Surface *surface = SDL_GetWindowSurface(splash->window);
    if (!surface || SDL_LockSurface(surface) != 0)
        return false;
    // The surface may be another size (the dummy driver); copy what fits.
    int rows = std::min(height, surface->h);
    size_t bytes = (size_t)std::min(width, surface->w) * 4;
    for (int y = 0; y < rows; y++)
        memcpy(static_cast<uint8_t *>(surface->pixels) + (size_t)y * (size_t)surface->pitch,
               pixels + (size_t)y * (size_t)width, bytes);
    SDL_UnlockSurface(surface);
    return SDL_UpdateWindowSurface(splash->window) == 0;
}

void plat_splash_close(plat_splash *splash)
{
    if (!splash)
        return;
    plat_video_thread_note("plat_splash_close");
    SDL_DestroyWindow(splash->window);
    delete splash;
    plat_video_let_go();
}

void plat_splash_thread_done()
{
    SDL_TLSCleanup();
}
