/*
 * Registers the game with the engine and prepares its file access. kelvoConfigureApp sets the
 * names, landscape orientation and window icon, and hands the engine one callback per stage. When
 * the engine calls the init callback, the packed data archive is added as a file search path. The
 * setup, unsetup, tick, render, ready, resize and save callbacks only return true. The event
 * callback turns two event types into engine flags.
 */
#include "puzzle/kelvo.h"

#include "engine/engine.h"
#include "file/file.h"

void kelvoConfigureApp() {
  engineInit_setAppName("Jubix Kelvo");
  engineInit_setShortName("vedevIzaro");
  engineInit_setPreferredOrientation(ENGINE_ORIENTATION_LANDSCAPE);
  engineInit_setCallback(ENGINE_CB_INIT, kelvoAppInit);
  engineInit_setCallback(ENGINE_CB_SETUP, kelvoAppSetup);
  engineInit_setCallback(ENGINE_CB_UNSETUP, kelvoAppUnsetup);
  engineInit_setCallback(ENGINE_CB_UPDATE, kelvoTick);
  engineInit_setCallback(ENGINE_CB_RENDER, kelvoRender);
  engineInit_setCallback(ENGINE_CB_READY, kelvoIsReady);
  engineInit_setCallback(ENGINE_CB_RESIZE, kelvoResize);
  engineInit_setCallback(ENGINE_CB_SAVE, kelvoSaveState);
  engineInit_setCallback(ENGINE_CB_EVENT, kelvoHandleEvent);
  engineInit_setWindowIcon("./resources/vedevizaro.ico");
}

bool kelvoAppInit(void*) {
  // Every data file after this point comes from the packed archive when it holds it.
  fileAddSearchPath("resources/vedevizaro.dat");
  return true;
}
bool kelvoAppSetup(void*) { return true; }
bool kelvoAppUnsetup(void*) { return true; }
bool kelvoTick(void*) { return true; }
bool kelvoRender(void*) { return true; }
bool kelvoIsReady(void*) { return true; }
bool kelvoResize(void*) { return true; }
bool kelvoSaveState(void*) { return true; }

// The engine passes the event through the void pointer. A null pointer, or any type other than 1
// and 2, returns false as unhandled. Type 1 raises the back flag and type 2 a pause request, and
// both return true as handled.
bool kelvoHandleEvent(void* user) {
  const engineEvent* event = static_cast<const engineEvent*>(user);
  if (!event) return false;
  switch (event->type) {
    case 1: engineSetFlag(ENGINE_FLAG_BACK); return true;
    case 2: engineSetFlag(ENGINE_FLAG_PAUSE_REQUEST); return true;
    default: return false;
  }
}
