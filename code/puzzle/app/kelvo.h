// The game application: its configuration and the callbacks it hands the
// engine (engine/engine.h lists the callback types), the game initialisation
// they run, and a few small services other parts of the game ask for.
#pragma once

#include "puzzle/rules/kelvoPageIds.h"
#include "puzzle/rules/kelvoState.h"
#include "util/vector.h"

#define KELVO_SCENERY_NUM KELVO_NUM_SCENERY
#define KELVO_SCENERY_FIRST_SPRITE 139
#define KELVO_NUM_TEXTURE_IDS 570
#define KELVO_MEM_CATEGORY_MAPS 8
#define KELVO_RELOAD_FRAMES 60
#define KELVO_HOST_TOKEN_GIFT 50

// Application events (engineEvent::type).
enum {
  KELVO_EVENT_VERSION = 0,
  KELVO_EVENT_BACK = 1,
  KELVO_EVENT_PAUSE = 2,
  KELVO_EVENT_RESUME = 3,
  KELVO_EVENT_HOST_OPTIONS = 4,
  KELVO_EVENT_DISPLAY_CHANGED = 5,
  KELVO_EVENT_INITIALISED = 6,
  KELVO_EVENT_LOADED = 7,
  KELVO_EVENT_DEBUG_PROGRESS = 8,
  KELVO_EVENT_HOST_COMMAND = 9,
};

void kelvoConfigureApp();

bool kelvoAppInit(void* user);
bool kelvoAppSetup(void* user);
bool kelvoAppUnsetup(void* user);
bool kelvoTick(void* user);
bool kelvoRender(void* user);
bool kelvoIsReady(void* user);
bool kelvoResize(void* user);
bool kelvoSaveState(void* user);
bool kelvoHandleEvent(void* user);

// With loadState the saved state is read as well. After kelvoAppUnsetup it
// brings the released textures and maps back before starting over.
bool kelvoGameInit(bool loadState);

int kelvoGetScenerySprite(int sceneryIndex);
int kelvoGetMainMenuPage();
int kelvoGetStartPage();
void kelvoDrawProfileBadge(float x, float bottom);
// Host command of event 9: 0..2 enter the story pages 51..53, 3 gives tokens.
void kelvoRunHostCommand(int command);
