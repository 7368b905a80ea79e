// The platform layer: what the engine asks of the operating system. The
// enginePlatform* functions hold the platform logic; the few calls that really
// touch the system go through a back end, so a headless back end (fake clock,
// scripted input, no window) can stand in for SDL in tests.
#pragma once

#include <cstdint>

// The thin back end under the platform functions.
struct platformBackend {
  const char* name;
  bool (*init)();                       // bring up the system library; false: unusable
  void (*shutdown)();
  uint32_t (*getTimeMs)();              // monotonic milliseconds, wraps at 2^32
  uint32_t (*getTickCount)();           // for time stamps
  bool (*pumpMessages)();               // handle pending messages; false once the quit message arrived
  void (*swapBuffers)();
  void (*showMessageBox)(const char* caption, const char* text);
  bool (*showMessageAsk)(const char* caption, const char* text);  // true: OK
};

const platformBackend* platformGetHeadlessBackend();
const platformBackend* platformGetSdlBackend();
void enginePlatformUseBackend(const platformBackend* backend);
const platformBackend* enginePlatformGetBackend();

// The platform's global record.
struct platformGlobals {
  const platformBackend* backend;
  void* instance;
  const char* iconPath;
  bool quitMessage;
  int exitCode;
};
extern platformGlobals g_platform;

void enginePlatformInit();
bool enginePlatformSetupHW();
void enginePlatformUnSetupHW();
int enginePlatformMainLoop();
void enginePlatformTick();
void enginePlatformSwapBuffers();
void enginePlatformAdvanceTime();
uint32_t enginePlatformGetTimeMs();
uint32_t enginePlatformGetTickCount();
void enginePlatformPause();
void enginePlatformUnPause();
void enginePlatformDoIdle();
void enginePlatformShowMessageBox(const char* caption, const char* text);
bool enginePlatformShowMessageAsk(const char* caption, const char* text);

// ---- headless back end controls (tests) ------------------------------------
void platformHeadlessSetTimeMs(uint32_t ms);
void platformHeadlessAdvanceMs(uint32_t ms);
// Each frame of the main loop advances the fake clock by this many ms.
void platformHeadlessSetFrameMs(uint32_t ms);
// The main loop stops (as if the window were closed) after this many frames; 0: no limit.
void platformHeadlessSetFrameLimit(int frames);
int platformHeadlessGetFramesRun();
int platformHeadlessGetSwapCount();
const char* platformHeadlessGetLastMessageBox();
void platformHeadlessReset();

// ---- input feeding ------------------------------------------------------------
// The SDL back end hands every SDL event to the input modules' SDL glue
// (platform_sdl_input.cpp) and polls devices once per frame through it; the
// headless back end's scripted input lives in platform_headless_input.cpp.
union SDL_Event;
void platformSdlInputHandleEvent(const SDL_Event* event);
void platformSdlInputPoll();
