// The GL tests' window: a hidden SDL window with the render layer's OpenGL
// context on it. Opening is two steps, so that a test can set the engine up
// (flags, device type, logical size) between the window and the render layer,
// as the game does.
#pragma once

#include <SDL.h>

// SDL video with X errors turned into failed calls, then the window; null
// when either fails (SDL_GetError says why).
SDL_Window* glTestCreateWindow(const char* title, int width, int height);
// The render layer on the window, drawing its width x height pixels.
bool glTestSetupRenderer(SDL_Window* window, int width, int height);
// Textures, render layer, window and SDL, in that order; nothing without a window.
void glTestCloseWindow(SDL_Window** window);
