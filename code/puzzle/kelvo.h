// The game application: its configuration and the callbacks it hands the engine.
#pragma once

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
