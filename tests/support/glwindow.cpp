/*
 * Opens the GL tests' window in two steps: SDL video and a hidden OpenGL window first, then the
 * render layer drawing on it. Closing tears both down, the render layer before the window and SDL.
 */
#include "glwindow.h"

#include "render/rl.h"
#include "render/rlgl.h"
#include "render/rltexture.h"
#include "xsession.h"

SDL_Window* glTestCreateWindow(const char* title, int width, int height) {
  // An X error inside SDL is a failed call here, not the end of the run.
  if (!xsessionInstallErrorHandlers()) {
    SDL_SetError("the X error handlers could not be installed");
    return nullptr;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
  rlSetWindowAttributesGL();
  return SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

bool glTestSetupRenderer(SDL_Window* window, int width, int height) {
  rlUseBackend(nullptr);
  rlInit();
  rlGetDefaultRenderTarget()->setPixelSize(width, height);
  rlSetWindow(window);
  return rlSetup();
}

void glTestCloseWindow(SDL_Window** window) {
  // The pointer is cleared at the end, so a second close finds null and does nothing.
  if (!*window) return;
  rlUnloadTextures();
  rlUnSetup();
  SDL_DestroyWindow(*window);
  *window = nullptr;
  SDL_Quit();
}
