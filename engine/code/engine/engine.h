// The engine's running core: global state, start-up and tear-down, the table of
// application callbacks, the flags word, the frame and the time-step stack.
//
// How a game attaches to the engine (all of it):
//   engineInit(nullptr);                     reset every module
//   engineInit_setAppName / ShortName / PreferredOrientation / WindowIcon
//   engineInit_setCallback(type, fn)        for each ENGINE_CB_* below
//   engineSetup();  engineDoUpdatesUntilReady();  enginePlatformMainLoop();
// engineRunMain(configure) does exactly that and returns the exit code.
//
// Callback types (each: bool fn(void* user); a missing callback counts as success):
//   ENGINE_CB_INIT      after the settings file, before the window      result ignored
//   ENGINE_CB_SETUP     after the engine subsystems are set up           false fails set-up
//   ENGINE_CB_UNSETUP   tear-down                                        result ignored
//   ENGINE_CB_UPDATE    every update step                                result ignored
//   ENGINE_CB_RENDER    every render step                                true presents the frame
//   ENGINE_CB_PRERENDER before the render layer's frame begin            result ignored
//   ENGINE_CB_READY     engineShouldDraw                                 true: can be drawn
//   ENGINE_CB_RESIZE    after the window size or kind changed            result ignored
//   ENGINE_CB_SAVE      tear-down and pause                              result ignored
//   ENGINE_CB_EVENT     engineHandleEvent; user = engineEvent*           true: handled
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/debug.h"

class serialiseBuffer;
struct vec4;

typedef bool (*engineCallback)(void* user);

enum {
  ENGINE_CB_INIT = 0,
  ENGINE_CB_SETUP = 1,
  ENGINE_CB_UNSETUP = 2,
  ENGINE_CB_UPDATE = 3,
  ENGINE_CB_RENDER = 4,
  ENGINE_CB_PRERENDER = 5,
  ENGINE_CB_READY = 6,
  ENGINE_CB_RESIZE = 7,
  ENGINE_CB_SAVE = 8,
  ENGINE_CB_EVENT = 9,
  ENGINE_CB_NUM = 10
};
#define ENGINE_CB_STACK_SIZE 5
#define MAX_DT_STACK_SIZE 10

enum : uint32_t {
  ENGINE_FLAG_RUNNING = 0x1,
  ENGINE_FLAG_STOPPED = 0x2,
  ENGINE_FLAG_REDRAW = 0x4,
  ENGINE_FLAG_BACK = 0x8,
  ENGINE_FLAG_SETUP = 0x10,
  ENGINE_FLAG_PAUSE_REQUEST = 0x20,
  ENGINE_FLAG_QUIT = 0x40,
  ENGINE_FLAG_UNSETUP = 0x80,
  ENGINE_FLAG_RESIZE = 0x100,
  ENGINE_FLAG_WINDOW_MODE = 0x200,
  ENGINE_FLAG_CLEAR_COLOUR = 0x400,
  ENGINE_FLAG_CLEAR_DEPTH = 0x800,
};
#define ENGINE_FLAGS_INITIAL 0xC01u

enum { ENGINE_EVENT_RESUMED = 3, ENGINE_EVENT_DEVICE_CHANGED = 5 };

struct engineEvent {
  int32_t type;
  intptr_t value;
};

// A time stamp: the platform's tick count, and a double kept at 0. The count
// is in seconds of the wall clock (the fake clock's, headless), not
// milliseconds since the machine started: a save keeps its stamp across
// restarts of the machine, where such a count would start again from 0.
struct engineTimeStamp {
  uint32_t ticks;
  double unused;
};

// One video mode.
struct engineResolution {
  int32_t width = 0, height = 0;
  float widthF = 0, heightF = 0;
  engineResolution() = default;
  engineResolution(int32_t w, int32_t h) : width(w), height(h), widthF((float)w), heightF((float)h) {}
};

enum {
  ENGINE_DEVICE_PHONE = 1,
  ENGINE_DEVICE_TABLET = 2,
  ENGINE_DEVICE_PC = 3,
  ENGINE_DEVICE_TV = 4,
};
enum {
  ENGINE_ORIENTATION_PORTRAIT = 1,
  ENGINE_ORIENTATION_LANDSCAPE = 2,
  ENGINE_ORIENTATION_LANDSCAPE_FLIPPED = 3,
};

struct engineGlobals {
  const char* appName;
  const char* shortName;
  bool appManagesWindow;
  uint32_t flags;
  float totalTime;
  float frameDelta;
  int32_t lastTimeMs;
  bool slowFrame;
  bool cursorHidden;
  int32_t targetDeviceType;
  int32_t preferredOrientation;
  int32_t orientation;
  int32_t platformDeviceType;
  float renderRotation;
  int32_t renderRotationType;
  bool configFullscreen;
  int32_t configWidth, configHeight;
  int32_t screenWidth, screenHeight;
  int32_t landscapeWidth, landscapeHeight;
  float logicalWidth, logicalHeight;
  float referenceWidth, referenceHeight;
  float logicalScaleX, logicalScaleY;
  float pixelScaleX, pixelScaleY;
  int32_t systemVariant;
  engineCallback appCallbacks[ENGINE_CB_NUM];
  std::vector<engineResolution> fullscreenModes, windowedModes;
  engineResolution currentFullscreenMode, currentWindowedMode;
  int32_t aspectRatioIndex;
  // The settings file as last read or written is display.cpp's configDocument,
  // so that the XML header stays out of every file that includes this one.
  // "frameCap" of the settings file: frames wait for the display's refresh
  // interval when the swap does not (the platform's frame pacing). Benchmarks
  // turn it off to measure unpaced.
  bool configFrameCap;
};

extern engineGlobals g_engine;

// ---- start-up and tear-down -------------------------------------------------
void engineInit(const char* argv0);
void engineInitSubsystems();
void engineInit_setAppName(const char* name);
void engineInit_setShortName(const char* name);
void engineInit_setPreferredOrientation(int inOrientation);
void engineInit_setCallback(int type, engineCallback function);
void engineInit_setWindowIcon(const char* path);
void engineInit_setWindowsInstance(void* instance);
void engineInit_setAppManagesWindow();
const char* engineGetAppName();
const char* engineGetShortName();
bool engineSetup();
bool engineSetupApp();
bool engineSetupSubsystems();
void engineUnSetupSubsystems();
bool engineDoUpdatesUntilReady();
void engineUnSetup();

// The whole life of the program: init, configure, set up, pre-roll, main loop.
// Returns the process exit code.
typedef void (*engineConfigureFn)();
int engineRunMain(engineConfigureFn configure);

// A fault the player has to hear about, in words they can act on: a data file
// that is missing or damaged, a shader the driver refuses. Logged at once. While
// the engine starts, the first one waits: a failed start shows it under
// "Error initializing.", a start that succeeds shows it in a message box once the
// window is up. Later in the run the first fault is shown at once; every further
// one is only logged, so a damaged file cannot bury the player in boxes.
void engineReportFault(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The first fault of this run ("" when none) and how many there were.
const char* engineGetFirstFault();
int engineGetFaultCount();
// A game whose start goes on after set-up (loading steps behind a loading
// screen) calls engineExtendStart in its set-up callback and engineEndStart once
// its start is complete; until then a fault waits as it does during set-up, and
// is shown by engineEndStart. engineFailStart ends a start that cannot go on (a
// picture or a table the game cannot run without, reported as a fault): no
// further frame runs, tear-down runs as for a quit (progress and settings
// saved, queued saves written), and then, as after a failed set-up, the box
// "Error initializing." with the first fault (the log has the same text) and
// exit code 1. It may be called from the set-up callback too.
void engineExtendStart();
void engineEndStart();
void engineFailStart();

// ---- callbacks and events ---------------------------------------------------
engineCallback engineGetCallback(int callbackType);
engineCallback engineGetPreviousCallback(int callbackType);
void enginePushCallback(int callbackType, engineCallback function);
void enginePopCallback(int callbackType);
bool engineExecuteCallback(engineCallback function, void* user);
bool engineShouldDraw();
bool engineSaveState();
bool engineHandleEvent(int type, intptr_t value);

// ---- flags ------------------------------------------------------------------
inline bool engineCheckFlag(uint32_t bits) { return (g_engine.flags & bits) != 0; }
inline void engineSetFlag(uint32_t bits) { g_engine.flags |= bits; }
inline void engineClearFlag(uint32_t bits) { g_engine.flags &= ~bits; }
void engineWantQuit(bool quit);
void enginePause(int options);
void engineUnPause();

// ---- frame ------------------------------------------------------------------
bool engineDoUpdateAndRender();
bool engineDoUpdate();
bool engineRender();
void engineTickSubsystems();
void engineTickEndOfFrame();

// ---- time -------------------------------------------------------------------
void enginePushDeltaSecs(float seconds);
void enginePushDeltaMultiplier(float factor);
void enginePopDeltaSecs();
float engineGetDeltaSecs();
float engineGetBaseDeltaSecs();
int engineGetDeltaStackSize();
void engineLimitFrameDelta();
// The frame uploaded a texture of the staged loading, or waited for its pixels:
// the frame pacing lets the next frame start at once while the display's
// refresh interval lasts, so the cap never slows loading down.
void engineMarkLoadingFrame();
void engineHandleFrameTiming();
void engineTickTimers(float measuredSeconds);
void engineResetTimers();
uint32_t engineGetTimeMs();
void engineGetCurrentTimeStamp(engineTimeStamp* stamp);
float engineGetDaysSinceTimeStamp(const engineTimeStamp* stamp);
void engineSerialiseTimeStamp(engineTimeStamp* stamp, serialiseBuffer* buffer);

// ---- settings file, display modes, window kind, paths -----------------------
#define ENGINE_NUM_ASPECT_RATIOS 3
// The largest window side the settings file may ask for; anything above is ignored.
#define ENGINE_MAX_CONFIG_SIZE 16384
// The settings file the game writes is about a hundred bytes: a larger one is
// not read, and the settings are the defaults.
#define ENGINE_MAX_CONFIG_LENGTH (64 << 10)
extern const int ENGINE_ASPECT_RATIOS[ENGINE_NUM_ASPECT_RATIOS][2];
// The defaults when the file is missing or empty; when it holds something that
// cannot be used (too large, not XML, nested too deep, no settings element)
// the defaults and a log line that says why.
void engineLoadConfig();
// False, with a log line saying why, when the file could not be written; the
// file on disk is then the one from before.
bool engineSaveConfig();
const char* engineGetConfigFileName();
void engineRefreshVideoModes();
int engineGetNumVideoModes(bool fullscreen);
engineResolution engineGetVideoMode(bool fullscreen, int index);
void engineSetVideoMode(bool fullscreen, int index);
int engineChooseBestVideoMode(bool fullscreen);
int engineGetResolutionIndex(bool fullscreen, int width, int height);
int engineGetCurrentVideoModeIndex(bool fullscreen);
int engineGetDesktopSizeX(bool fullscreen);
int engineGetDesktopSizeY(bool fullscreen);
int engineGetAspectRatio();
void engineSetAspectRatio(int index);
int engineGetAspectRatioWidth(int index);
int engineGetAspectRatioHeight(int index);
void engineSetResolution(const engineResolution& mode);
void engineSetScreenResolution(int width, int height);
void engineSetLogicalSize(float width, float height, int orientation);
bool engineShouldSwapResolution(const engineResolution& mode);
inline int engineGetScreenSizeX() { return g_engine.screenWidth; }
inline int engineGetScreenSizeY() { return g_engine.screenHeight; }
int engineGetRenderRotationType();
bool engineIsSquareScreen();
bool engineIsWindowed();
inline bool engineIsFullscreen() { return !engineIsWindowed(); }
bool engineIsFullscreenDesktop();
bool engineCheckFullscreenToggle();
void engineSwitchToFullscreen(bool fullscreen);
// A chosen mode: the mode at index of that kind (a negative index keeps the
// current one) and, for fullscreen, the aspect ratio, then the switch to that
// kind. When the window does not end up in that kind with a size, the current
// modes, the aspect ratio and the window kind go back to what they were and the
// result is false; a mode not in the list, or no mode at all, changes nothing.
bool engineApplyVideoMode(bool fullscreen, int index, int aspectRatio);
void engineResizeWindow(bool fullscreen);
void engineResized(int width, int height);
int engineGetTargetDeviceType();
void engineSetTargetDeviceType(int type);
int engineGetPlatformDeviceType();
void engineSetPlatformDeviceType(int type);
bool engineIsPcOrTv();
const char* engineGetDeviceTypeName(int type);
const char* engineMakeAssetPath(const char* folder, const char* file);
const char* engineMakeAssetPathExt(const char* folder, const char* name, const char* extension);
const char* engineMakeSavePath(const char* name);
// True when the folder exists afterwards; false (logged) when it cannot be had.
bool engineCreateDirectory(const char* path);
void engineShowCursor(bool show);
void engineClipCursor(bool clip);
void engineSetCursorPosition(int x, int y);
void engineShowMessageBox(const char* caption, const char* text);
// Cancel stops the program through the normal tear-down (see enginePlatformShowMessageAsk).
void engineShowMessageBoxOkCancel(const char* caption, const char* text);

// ---- platform queries with fixed answers here -------------------------------
bool engineIsLowMemoryDevice();
bool engineCanAdvance();
bool engineCanDrawSystemText();
void engineFontDrawSystemText(float x, float y, const char* text, float size, const vec4& colour);
bool engineShouldSwapButtons();
int engineGetUserLanguage();
bool engineReadUrl(const char* url, std::string* result);
void engineSyncPageFlag(bool flag);
const char* engineGetProductName();
const char* engineGetProductVersion();
bool engineIsScoreSubmitBlocked();
int engineGetSystemVariant();
