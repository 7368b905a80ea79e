// The SDL2 back end.
#include <SDL.h>

#include <cstdio>
#include <ctime>

#include "platform/platform.h"

static bool sdlInit() {
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
    fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
    return false;
  }
  return true;
}

static void sdlShutdown() { SDL_Quit(); }
static uint32_t sdlGetTimeMs() { return SDL_GetTicks(); }
// Wall-clock seconds: a stamp stays meaningful across restarts of the machine.
static uint32_t sdlGetTickCount() { return (uint32_t)time(nullptr); }

static bool sdlPumpMessages() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) return false;
  }
  return true;
}

static void sdlSwapBuffers() {}

static bool sdlHasDisplay() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 || SDL_getenv("DISPLAY") != nullptr; }

static void sdlShowMessageBox(const char* caption, const char* text) {
  fprintf(stderr, "%s: %s\n", caption, text);
  if (sdlHasDisplay()) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, caption, text, nullptr);
}

static bool sdlShowMessageAsk(const char* caption, const char* text) {
  fprintf(stderr, "%s: %s\n", caption, text);
  if (!sdlHasDisplay()) return true;
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
  };
  const SDL_MessageBoxData data = {SDL_MESSAGEBOX_WARNING, nullptr, caption, text, 2, buttons, nullptr};
  int pressed = 1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return true;
  return pressed == 1;
}

static const platformBackend s_sdlBackend = {
    "sdl", sdlInit, sdlShutdown, sdlGetTimeMs, sdlGetTickCount, sdlPumpMessages, sdlSwapBuffers,
    sdlShowMessageBox, sdlShowMessageAsk,
};

const platformBackend* platformGetSdlBackend() { return &s_sdlBackend; }
