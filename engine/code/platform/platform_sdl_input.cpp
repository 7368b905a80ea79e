#include <SDL.h>

#include "platform/platform.h"

void platformSdlInputHandleEvent(const SDL_Event*) {}
void platformSdlInputPoll() {}
