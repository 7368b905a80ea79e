#include "platform/platform.h"

#include "engine/engine.h"

platformGlobals g_platform;

void enginePlatformUseBackend(const platformBackend* backend) { g_platform.backend = backend; }

const platformBackend* enginePlatformGetBackend() {
  if (!g_platform.backend) g_platform.backend = platformGetHeadlessBackend();
  return g_platform.backend;
}

void enginePlatformInit() {
  const platformBackend* backend = enginePlatformGetBackend();
  const char* icon = g_platform.iconPath;
  g_platform = platformGlobals();
  g_platform.backend = backend;
  g_platform.iconPath = icon;
}

bool enginePlatformSetupHW() {
  engineOpenLogFile(engineGetShortName(), engineGetAppName());
  if (!g_engine.appManagesWindow) {
    if (!enginePlatformGetBackend()->init()) engineLog("Platform back end %s failed to start\n", g_platform.backend->name);
    if (!engineSetupApp()) return false;
  }
  engineResetTimers();
  return true;
}

void enginePlatformUnSetupHW() {
  engineCloseLogFile();
  enginePlatformGetBackend()->shutdown();
}

int enginePlatformMainLoop() {
  for (;;) {
    if (!enginePlatformGetBackend()->pumpMessages()) {
      // The close request: tear down before the window goes, then leave with the quit value.
      engineUnSetup();
      return 0;
    }
    if (engineCheckFlag(ENGINE_FLAG_WINDOW_MODE)) engineClearFlag(ENGINE_FLAG_WINDOW_MODE);
    if (!engineDoUpdateAndRender()) break;
  }
  engineUnSetup();
  if (engineCheckFlag(ENGINE_FLAG_QUIT)) return 0;
  enginePlatformShowMessageBox("Error", "Error occured during execution.");
  return 1;
}

void enginePlatformTick() {}

void enginePlatformSwapBuffers() { enginePlatformGetBackend()->swapBuffers(); }

void enginePlatformAdvanceTime() {
  int32_t now = (int32_t)enginePlatformGetTimeMs();
  int32_t diff = now - g_engine.lastTimeMs;
  g_engine.lastTimeMs = now;
  engineTickTimers((float)diff / 1000.0f);
}

uint32_t enginePlatformGetTimeMs() { return enginePlatformGetBackend()->getTimeMs(); }
uint32_t enginePlatformGetTickCount() { return enginePlatformGetBackend()->getTickCount(); }
void enginePlatformPause() {}
void enginePlatformUnPause() {}
void enginePlatformDoIdle() {}

void enginePlatformShowMessageBox(const char* caption, const char* text) {
  enginePlatformGetBackend()->showMessageBox(caption, text);
}

bool enginePlatformShowMessageAsk(const char* caption, const char* text) {
  return enginePlatformGetBackend()->showMessageAsk(caption, text);
}
