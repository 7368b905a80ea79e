/*
 * Runs the engine's whole life, from start-up through each frame to tear-down, plus the faults
 * shown to the player and the time-step stack. engineInit resets this file's private state and the
 * shared g_engine, then initialises every subsystem. engineSetup opens the log, pushes the game's
 * callbacks onto per-type stacks, reads the settings and brings up the hardware. engineUnSetup
 * undoes this once, driven by the SETUP and UNSETUP flags. Each frame pushes frameDelta around the
 * update and the render so callbacks read it from engineGetDeltaSecs. Faults are counted in
 * s_engine, and only the first reaches a message box, at most once per run.
 */
#include "engine/engine.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "audio/audio.h"
#include "engine/analytics.h"
#include "file/file.h"
#include "fx/particle.h"
#include "input/input.h"
#include "input/touch.h"
#include "online/cloud.h"
#include "online/online.h"
#include "online/social.h"
#include "online/storage.h"
#include "online/store.h"
#include "platform/pacing.h"
#include "platform/platform.h"
#include "render/rl.h"
#include "ui/debugtext.h"
#include "ui/ui.h"
#include "util/serialise.h"
#include "util/str_util.h"
#include "util/vector.h"

// Shared with the rest of the engine through engine.h; engineInit gives every field its starting
// value.
engineGlobals g_engine;

// State that only this file touches; engineInit resets all of it.
struct engineStatics {
  // Stack of time steps: the top is the step callbacks see now, and entry 0 is the base that
  // engineGetBaseDeltaSecs reads.
  float dtStack[MAX_DT_STACK_SIZE];
  int32_t dtStackSize;
  // Copy of the stack's top, or 0 once the last entry is popped.
  float currentDelta;
  // For each callback type, a stack of up to ENGINE_CB_STACK_SIZE entries; only the top entry is
  // ever called.
  engineCallback callbackStack[ENGINE_CB_NUM][ENGINE_CB_STACK_SIZE];
  int32_t callbackStackSize[ENGINE_CB_NUM];
  // Set only by the fault that finds faultCount at 0; later faults only raise the count.
  std::string firstFault;
  int faultCount;
  bool faultShown;     // the player has seen a fault box this run
  bool startExtended;  // the game's start goes on after set-up: faults wait
  // Set once by engineFailStart; from then on no fault box appears until engineRunMain shows
  // startFailure after the main loop.
  bool startFailed;
  std::string startFailure;  // the box a failed start ends with, as logged
};

static engineStatics s_engine;

static std::string engineFaultText(const char* heading);
static void engineShowWaitingFault();

// =============================================================================
// Start-up and tear-down
// =============================================================================

void engineInit(const char* argv0) {
  s_engine.dtStackSize = 0;
  s_engine.currentDelta = 0;
  s_engine.firstFault.clear();
  s_engine.faultCount = 0;
  s_engine.faultShown = false;
  s_engine.startExtended = false;
  s_engine.startFailed = false;
  s_engine.startFailure.clear();
  for (int i = 0; i < ENGINE_CB_NUM; i++) {
    s_engine.callbackStackSize[i] = 0;
    for (int j = 0; j < ENGINE_CB_STACK_SIZE; j++) s_engine.callbackStack[i][j] = nullptr;
  }

  g_engine.appName = "Unknown";
  g_engine.shortName = "Unknown";
  g_engine.appManagesWindow = false;
  // 0xC01 is RUNNING | CLEAR_COLOUR | CLEAR_DEPTH, so updates run from the first frame and nothing
  // is set up yet.
  g_engine.flags = ENGINE_FLAGS_INITIAL;
  g_engine.totalTime = 0;
  g_engine.frameDelta = 0;
  g_engine.lastTimeMs = 0;
  g_engine.slowFrame = false;
  g_engine.cursorHidden = false;
  g_engine.targetDeviceType = 0;
  g_engine.preferredOrientation = 0;
  g_engine.orientation = 0;
  g_engine.platformDeviceType = 0;
  g_engine.renderRotation = 0;
  g_engine.renderRotationType = 0;
  g_engine.configFullscreen = false;
  g_engine.configWidth = g_engine.configHeight = 0;
  g_engine.screenWidth = g_engine.screenHeight = 0;
  g_engine.landscapeWidth = g_engine.landscapeHeight = 0;
  g_engine.logicalWidth = g_engine.logicalHeight = 0;
  g_engine.referenceWidth = g_engine.referenceHeight = 0;
  g_engine.logicalScaleX = g_engine.logicalScaleY = 1;
  g_engine.pixelScaleX = g_engine.pixelScaleY = 1;
  g_engine.systemVariant = 0;
  // Null entries are pushed by engineSetup too, so every type's stack starts with exactly one
  // entry.
  for (int i = 0; i < ENGINE_CB_NUM; i++) g_engine.appCallbacks[i] = nullptr;
  g_engine.fullscreenModes.clear();
  g_engine.windowedModes.clear();
  g_engine.currentFullscreenMode = engineResolution();
  g_engine.currentWindowedMode = engineResolution();
  g_engine.aspectRatioIndex = 0;
  g_engine.configFrameCap = true;

  debugTextInit();
  engineResetTimers();
  enginePlatformInit();
  engineInitSubsystems();
  // argv0 reaches only the file module, and that module is initialised after the platform and
  // every other subsystem.
  fileInit(argv0);
}

void engineInitSubsystems() {
  memInit();
  strInit();
  initSinTable();
  rlInit();
  uiInit();
  glyphInit();
  subtitleInit();
  inputInit();
  touchReset();
  audioInit();
  onlineInit();
  analyticsInit();
}

void engineInit_setAppName(const char* name) { g_engine.appName = name; }
void engineInit_setShortName(const char* name) { g_engine.shortName = name; }

void engineInit_setPreferredOrientation(int inOrientation) {
  g_engine.preferredOrientation = inOrientation;
  engineLog("inOrientation %d g_engine.preferredOrientation %d\n", inOrientation, g_engine.preferredOrientation);
}

void engineInit_setCallback(int type, engineCallback function) {
  // A type outside the table would write past it.
  if (type < 0 || type >= ENGINE_CB_NUM) {
    engineLog("engineInit_setCallback: callback type %d out of range\n", type);
    return;
  }
  // Only stored here: engineSetup copies the table onto the callback stacks, so a later call
  // changes nothing the engine runs.
  g_engine.appCallbacks[type] = function;
}

void engineInit_setWindowIcon(const char* path) { g_platform.iconPath = path; }
void engineInit_setWindowsInstance(void* instance) { g_platform.instance = instance; }
void engineInit_setAppManagesWindow() { g_engine.appManagesWindow = true; }
const char* engineGetAppName() { return g_engine.appName; }
const char* engineGetShortName() { return g_engine.shortName; }

bool engineSetup() {
  // First of all, so that whatever goes wrong reading the settings file or the
  // data archive is in the log too, not only on a terminal nobody looks at.
  const std::string logName = std::string(engineGetShortName()) + ".log";
  std::string why;
  int error = 0;
  FILE* log = fileOpenStream(logName.c_str(), "w", &error, &why);
  // A link in the log's place is taken away, and the log made anew there: the
  // name is the game's own, the file the link points at is never written, and
  // the player still has a log to send with a report.
  const bool wasLink = !log && error == ELOOP;
  // wasLink stays set so that, once the log is open, it can record that the link was replaced.
  if (wasLink) log = fileOpenStream(logName.c_str(), "wx", &error, &why);
  if (!engineOpenLogFile(log, engineGetAppName())) {
    engineLog("Log file %s cannot be written (%s); the log goes to the terminal only\n", logName.c_str(),
              why.c_str());
  } else if (wasLink) {
    engineLog("Log file %s was a symbolic link: the link is removed and the log written in its place\n",
              logName.c_str());
  }
  engineLog("Engine Setup\n");
  engineRefreshVideoModes();
  engineLog("Engine Init Done\n");
  // Pushes every type, null ones included, so engineGetPreviousCallback gives null until the game
  // pushes its own.
  for (int type = 0; type < ENGINE_CB_NUM; type++) enginePushCallback(type, g_engine.appCallbacks[type]);
  engineLoadConfig();
  engineExecuteCallback(engineGetCallback(ENGINE_CB_INIT), nullptr);
  engineLog("App init done\n");
  // A hardware failure returns before SETUP is set, so engineUnSetup then skips every tear-down
  // step and only marks the engine stopped.
  if (!enginePlatformSetupHW()) return false;
  engineLog("EngineSetupHW done\n");
  engineSetFlag(ENGINE_FLAG_SETUP);
  // A fault that did not stop the start is shown now that the window is up,
  // unless the start goes on.
  if (!s_engine.startExtended && !s_engine.startFailed) engineShowWaitingFault();
  // Time spent in set-up and in a fault box is dropped, so the first frame's step does not include
  // it.
  engineResetTimers();
  return true;
}

bool engineSetupApp() {
  // Subsystems come first, then the game's SETUP callback; false from either stops the set-up.
  if (!engineSetupSubsystems()) {
    engineLog("Failed to setup engine subsystems\n");
    return false;
  }
  engineLog("Engine SetupSubsystems done\n");
  if (!engineExecuteCallback(engineGetCallback(ENGINE_CB_SETUP), nullptr)) return false;
  engineLog("App setup done\n");
  return true;
}

bool engineSetupSubsystems() {
  fileSetup();
  // Of all these steps, only the render layer and audio can fail the set-up; the others return
  // nothing that is checked.
  if (!rlSetup()) return false;
  if (!audioSetup()) return false;
  uiSetup();
  glyphSetup();
  subtitleSetup();
  particleSetup();
  onlineSetup();
  cloudGetManager()->setup(4);
  localStorageGetManager()->setup(4);
  storeGetManager()->setup();
  socialGetManager()->setup();
  analyticsSetup();
  inputSetup();
  return true;
}

void engineUnSetupSubsystems() {
  // Runs roughly in the reverse order of engineSetupSubsystems; textures go before the render
  // layer, and memory use is dumped last, after the rest is freed.
  socialGetManager()->unSetup();
  localStorageGetManager()->unSetup();
  cloudGetManager()->unSetup();
  storeGetManager()->unSetup();
  analyticsUnSetup();
  onlineUnSetup();
  rlUnloadTextures();
  particleUnSetup();
  subtitleUnSetup();
  glyphUnSetup();
  uiUnSetup();
  audioUnSetup();
  rlUnSetup();
  fileUnSetup();
  strUnSetup();
  memDumpUsage();
}

bool engineDoUpdatesUntilReady() {
  // With a game-managed window there is no pre-roll, and the result is true either way.
  if (g_engine.appManagesWindow) return true;
  // A start that failed in set-up has asked to quit: nothing is to be drawn.
  while (!engineShouldDraw() && !engineCheckFlag(ENGINE_FLAG_QUIT)) {
    if (!engineDoUpdate()) break;
  }
  return true;
}

// Tear-down happens once: UNSETUP is held during it, so a nested call from the UNSETUP or SAVE
// callback returns early without clearing SETUP. Afterwards SETUP is cleared and STOPPED set,
// which makes engineDoUpdate and engineRender skip their work. An engine never set up is only
// marked stopped.
void engineUnSetup() {
  engineLog("EngineUnSetup\n");
  if (engineCheckFlag(ENGINE_FLAG_SETUP) && !engineCheckFlag(ENGINE_FLAG_UNSETUP)) {
    engineSetFlag(ENGINE_FLAG_UNSETUP);
    // The game's state and the settings are written while every subsystem is still up.
    engineSaveState();
    engineSaveConfig();
    engineExecuteCallback(engineGetCallback(ENGINE_CB_UNSETUP), nullptr);
    engineUnSetupSubsystems();
    enginePlatformUnSetupHW();
    engineClearFlag(ENGINE_FLAG_UNSETUP);
  }
  if (engineCheckFlag(ENGINE_FLAG_UNSETUP)) return;
  engineClearFlag(ENGINE_FLAG_SETUP);
  engineSetFlag(ENGINE_FLAG_STOPPED);
}

// The box of a failed start comes after tear-down, and what becomes of it (a
// box that cannot be shown, one closed by a signal) is logged: the log is
// closed only here, as the run ends.
static int engineEndRun(int code) {
  engineCloseLogFile();
  return code;
}

int engineRunMain(engineConfigureFn configure) {
  engineInit(nullptr);
  engineInit_setWindowsInstance(nullptr);
  configure();
  // A failed engineSetup never set SETUP, so the tear-down call here only sets STOPPED; the box
  // then shows the first fault, or just the heading when there was none.
  if (!engineSetup()) {
    engineUnSetup();
    const std::string text = engineFaultText("Error initializing.");
    engineLog("%s\n", text.c_str());
    enginePlatformShowMessageBox("Error", text.c_str());
    return engineEndRun(1);
  }
  engineDoUpdatesUntilReady();
  const int code = enginePlatformMainLoop();
  // A failed start is known only after the loop ends: engineFailStart asked to quit, and the box
  // comes after tear-down with exit code 1, whatever the loop returned.
  if (!s_engine.startFailed) return engineEndRun(code);
  // Torn down by now: whatever the player does with the box, nothing is lost.
  s_engine.faultShown = true;
  enginePlatformShowMessageBox("Error", s_engine.startFailure.c_str());
  return engineEndRun(1);
}

// =============================================================================
// Faults the player hears about
// =============================================================================

// A message box does not wrap its text, and a line with a file's path in it
// would outgrow a small screen: lines are broken between words.
#define ENGINE_MESSAGE_WIDTH 72

// Greedy wrapping: each word ends at a space or newline, and that separator is copied after it.
// When a word would take the current line past 72 characters, the separator before it, always the
// last character of out, becomes '\n'. Example: a line of 70 characters including its trailing
// space, followed by a 5-letter word, gives 70+5=75 > 72, so the word starts a new line. A word
// longer than 72 at the start of a line is kept whole, because no break happens while out.size()
// equals lineStart.
static std::string engineWrapText(const std::string& text) {
  std::string out;
  size_t lineStart = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of(" \n", at);
    if (end == std::string::npos) end = text.size();
    const bool breaks = out.size() > lineStart && out.size() - lineStart + (end - at) > ENGINE_MESSAGE_WIDTH;
    if (breaks) {
      out.back() = '\n';
      lineStart = out.size();
    }
    out.append(text, at, end - at);
    if (end < text.size()) {
      out.push_back(text[end]);
      if (text[end] == '\n') lineStart = out.size();
    }
    at = end + 1;
  }
  return out;
}

// The heading, the first fault, and where the others are.
static std::string engineFaultText(const char* heading) {
  std::string text = heading;
  if (s_engine.faultCount > 0) {
    if (!text.empty()) text += "\n\n";
    text += s_engine.firstFault;
  }
  if (s_engine.faultCount > 1) {
    text += engineFormat("\n\n%d more in %s.log.", s_engine.faultCount - 1, engineGetShortName());
  }
  return engineWrapText(text);
}

void engineReportFault(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // Text beyond 1023 characters is cut off; the log and the box both get the cut text.
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  engineLog("%s\n", text);
  if (s_engine.faultCount++ == 0) s_engine.firstFault = text;
  // Before SETUP, or while the start is extended or has failed, the fault only waits; engineSetup,
  // engineEndStart or engineRunMain shows it later.
  if (!engineCheckFlag(ENGINE_FLAG_SETUP) || s_engine.startExtended || s_engine.startFailed) return;
  engineShowWaitingFault();
}

static void engineShowWaitingFault() {
  // Only one box per run, for the first fault: later faults reach only the count and the log.
  if (s_engine.faultCount == 0 || s_engine.faultShown) return;
  s_engine.faultShown = true;
  enginePlatformShowMessageBox("Error", engineFaultText("").c_str());
  // The box held the frame; that time is not game time.
  engineLimitFrameDelta();
}

void engineExtendStart() { s_engine.startExtended = true; }

void engineEndStart() {
  // Does nothing unless the start was extended, and never after a failed start, whose fault is
  // shown by engineRunMain.
  if (!s_engine.startExtended || s_engine.startFailed) return;
  s_engine.startExtended = false;
  engineShowWaitingFault();
}

void engineFailStart() {
  // Only the first call counts, so startFailure keeps the text from the moment the start failed.
  if (s_engine.startFailed) return;
  s_engine.startFailed = true;
  // Logged now, beside the fault, before the tear-down's lines.
  s_engine.startFailure = engineFaultText("Error initializing.");
  engineLog("%s\n", s_engine.startFailure.c_str());
  g_platform.exitCode = 1;
  // The quit flag makes engineDoUpdate return false, which also ends engineDoUpdatesUntilReady's
  // loop.
  engineWantQuit(true);
}


const char* engineGetFirstFault() { return s_engine.firstFault.c_str(); }
int engineGetFaultCount() { return s_engine.faultCount; }

// =============================================================================
// Callbacks and events
// =============================================================================

engineCallback engineGetCallback(int callbackType) {
  ENGINE_ASSERT(callbackType >= 0 && callbackType < ENGINE_CB_NUM);
  int n = s_engine.callbackStackSize[callbackType];
  // The top of the type's stack, or null when it is empty.
  return n > 0 ? s_engine.callbackStack[callbackType][n - 1] : nullptr;
}

engineCallback engineGetPreviousCallback(int callbackType) {
  ENGINE_ASSERT(callbackType >= 0 && callbackType < ENGINE_CB_NUM);
  int n = s_engine.callbackStackSize[callbackType];
  // The entry beneath the top, or null when fewer than two are stacked.
  return n > 1 ? s_engine.callbackStack[callbackType][n - 2] : nullptr;
}

void enginePushCallback(int callbackType, engineCallback function) {
  ENGINE_ASSERT(callbackType >= 0 && callbackType < ENGINE_CB_NUM);
  int& n = s_engine.callbackStackSize[callbackType];
  // A stack that already holds ENGINE_CB_STACK_SIZE entries ignores the push without any log.
  if (n >= ENGINE_CB_STACK_SIZE) return;
  s_engine.callbackStack[callbackType][n++] = function;
}

void enginePopCallback(int callbackType) {
  ENGINE_ASSERT(callbackType >= 0 && callbackType < ENGINE_CB_NUM);
  int& n = s_engine.callbackStackSize[callbackType];
  // Popping an empty stack does nothing; the freed slot is nulled.
  if (n > 0) s_engine.callbackStack[callbackType][--n] = nullptr;
}

// A missing callback counts as success.
bool engineExecuteCallback(engineCallback function, void* user) { return function ? function(user) : true; }

bool engineShouldDraw() { return engineExecuteCallback(engineGetCallback(ENGINE_CB_READY), nullptr); }

bool engineSaveState() { return engineExecuteCallback(engineGetCallback(ENGINE_CB_SAVE), nullptr); }

bool engineHandleEvent(int type, intptr_t value) {
  engineEvent event = {type, value};
  engineCallback callback = engineGetCallback(ENGINE_CB_EVENT);
  // Unlike engineExecuteCallback, no EVENT callback means the event is reported as not handled.
  if (!callback) return false;
  return engineExecuteCallback(callback, &event);
}

// =============================================================================
// Flags
// =============================================================================

void engineWantQuit(bool quit) {
  if (quit)
    engineSetFlag(ENGINE_FLAG_QUIT);
  else
    engineClearFlag(ENGINE_FLAG_QUIT);
}

void enginePause(int options) {
  engineLog("Pausing engine\n");
  engineClearFlag(ENGINE_FLAG_RUNNING);
  // Bit 1 of options makes the SAVE callback run before audio goes into the background.
  if (options & 1) engineSaveState();
  audioEnterBackground();
  enginePlatformPause();
}

void engineUnPause() {
  engineLog("Resuming engine\n");
  audioExitBackground();
  engineSetFlag(ENGINE_FLAG_RUNNING);
  enginePlatformUnPause();
  // The game hears of the resume only after audio, the RUNNING flag and the platform are back.
  engineHandleEvent(ENGINE_EVENT_RESUMED, 0);
}

// =============================================================================
// The frame
// =============================================================================

bool engineDoUpdateAndRender() {
  g_engine.slowFrame = false;
  bool result = true;
  if (engineCheckFlag(ENGINE_FLAG_RUNNING)) result = engineDoUpdate();
  // A paused engine still draws when REDRAW is set, and only once, since the flag is cleared after
  // the render.
  if (result && engineCheckFlag(ENGINE_FLAG_RUNNING | ENGINE_FLAG_REDRAW)) {
    result = engineRender();
    engineClearFlag(ENGINE_FLAG_REDRAW);
  }
  // While paused, slowFrame makes the next step 1/60 s, however long the idle wait took.
  if (!engineCheckFlag(ENGINE_FLAG_RUNNING)) {
    g_engine.slowFrame = true;
    enginePlatformDoIdle();
  }
  engineHandleFrameTiming();
  return result;
}

bool engineDoUpdate() {
  if (!engineCheckFlag(ENGINE_FLAG_STOPPED)) {
    g_engine.slowFrame = false;
    // Pushed for the ticks and the UPDATE callback and popped after them, so the stack ends as it
    // began.
    enginePushDeltaSecs(g_engine.frameDelta);
    enginePlatformTick();
    engineTickSubsystems();
    engineCheckFullscreenToggle();
    engineExecuteCallback(engineGetCallback(ENGINE_CB_UPDATE), nullptr);
    engineTickEndOfFrame();
    enginePopDeltaSecs();
  }
  // BACK and PAUSE_REQUEST last one update only, and they are cleared even when the engine is
  // stopped.
  engineClearFlag(ENGINE_FLAG_BACK | ENGINE_FLAG_PAUSE_REQUEST);
  return !engineCheckFlag(ENGINE_FLAG_QUIT);
}

void engineTickSubsystems() {
  debugTextTick();
  touchUpdate();
  inputUpdate();
  particleTick();
  glyphTick();
  subtitleTick();
  onlineTick();
  localStorageGetManager()->tick();
  cloudGetManager()->tick();
  socialGetManager()->tick();
}

void engineTickEndOfFrame() {
  touchTrackVelocity();
  audioTick();
}

bool engineRender() {
  // Pushed even when nothing is drawn, so the pop below always balances it.
  enginePushDeltaSecs(g_engine.frameDelta);
  // A minimised or hidden window shows nothing: drawing it would only burn time.
  if (!engineCheckFlag(ENGINE_FLAG_STOPPED) && engineShouldDraw() && !enginePlatformIsWindowHidden()) {
    rlBeginFrame();
    engineExecuteCallback(engineGetCallback(ENGINE_CB_PRERENDER), nullptr);
    rlBeginRender();
    // A RENDER callback that returns false ends the render without the debug overlays and without
    // presenting the frame.
    if (engineExecuteCallback(engineGetCallback(ENGINE_CB_RENDER), nullptr)) {
      touchDebugDraw();
      debugTextDraw();
      rlEndRender();
      enginePlatformSwapBuffers();
    } else {
      rlEndRender();
    }
    rlEndFrame();
  }
  enginePopDeltaSecs();
  // A pending resize is applied after the frame, keeping the current window kind.
  if (engineCheckFlag(ENGINE_FLAG_RESIZE)) {
    engineClearFlag(ENGINE_FLAG_RESIZE);
    engineResizeWindow(engineIsWindowed());
  }
  return true;
}

// =============================================================================
// Time
// =============================================================================

void enginePushDeltaSecs(float seconds) {
  if (s_engine.dtStackSize >= MAX_DT_STACK_SIZE) {
    engineAssertFailed("s_engine.dtStackSize<MAX_DT_STACK_SIZE", "Error: DT Stack size exceeded limit", __FILE__,
                       __LINE__, __func__);
  }
  // currentDelta follows the new top.
  s_engine.dtStack[s_engine.dtStackSize++] = seconds;
  s_engine.currentDelta = seconds;
}

void enginePushDeltaMultiplier(float factor) {
  if (s_engine.dtStackSize >= MAX_DT_STACK_SIZE) {
    engineAssertFailed("s_engine.dtStackSize<MAX_DT_STACK_SIZE", "Error: DT Stack size exceeded limit", __FILE__,
                       __LINE__, __func__);
  }
  // With nothing pushed there is no step to scale and nothing is pushed; otherwise, for example, a
  // top of 0.016 with factor 0.5 pushes 0.008.
  if (s_engine.dtStackSize == 0) return;
  float value = s_engine.dtStack[s_engine.dtStackSize - 1] * factor;
  s_engine.dtStack[s_engine.dtStackSize++] = value;
  s_engine.currentDelta = value;
}

void enginePopDeltaSecs() {
  if (s_engine.dtStackSize == 0) return;
  s_engine.dtStackSize--;
  // Popping an empty stack does nothing; otherwise currentDelta becomes the new top, or 0 when the
  // stack is empty.
  s_engine.currentDelta = s_engine.dtStackSize > 0 ? s_engine.dtStack[s_engine.dtStackSize - 1] : 0.0f;
}

float engineGetDeltaSecs() { return s_engine.currentDelta; }
float engineGetBaseDeltaSecs() { return s_engine.dtStack[0]; }
int engineGetDeltaStackSize() { return s_engine.dtStackSize; }
void engineLimitFrameDelta() { g_engine.slowFrame = true; }
void engineMarkLoadingFrame() { enginePlatformMarkLoadingFrame(); }
// The platform first waits out the rest of the display's refresh interval (its
// frame pacing), so the measured frame, and the next time step, include the wait.
void engineHandleFrameTiming() { enginePlatformAdvanceTime(); }

void engineTickTimers(float measuredSeconds) {
  // A slow frame counts as 1/60 s, and any step is capped at 1 s, so a 2.5 s stall advances the
  // game by 1.0 s; totalTime adds up the capped steps.
  float step = g_engine.slowFrame ? (1.0f / 60.0f) : measuredSeconds;
  if (step > 1.0f) step = 1.0f;
  g_engine.frameDelta = step;
  g_engine.totalTime += step;
}

void engineResetTimers() {
  g_engine.lastTimeMs = (int32_t)enginePlatformGetTimeMs();
  g_engine.totalTime = 0;
  g_engine.frameDelta = 0;
  g_engine.slowFrame = false;
}

uint32_t engineGetTimeMs() { return enginePlatformGetTimeMs(); }

void engineGetCurrentTimeStamp(engineTimeStamp* stamp) {
  stamp->ticks = 0;
  stamp->unused = 0;
  // unused is zeroed so the whole stamp has a known value; only ticks carries time.
  stamp->ticks = enginePlatformGetTickCount();
}

float engineGetDaysSinceTimeStamp(const engineTimeStamp* stamp) {
  // Stamps hold wall-clock seconds, so they survive a restart of the machine.
  uint32_t seconds = enginePlatformGetTickCount() - stamp->ticks;
  // For example, 172800 seconds since the stamp give 2.0 days.
  return (float)seconds / 86400.0f;
}

void engineSerialiseTimeStamp(engineTimeStamp* stamp, serialiseBuffer* buffer) {
  ENGINE_ASSERT(stamp && buffer);
  int ticks = (int)stamp->ticks;
  // The count goes through a signed int. It is written back only when loading succeeds; saving
  // leaves the stamp untouched.
  if (buffer->serialiseInt(&ticks, "timeStampWin") && buffer->isLoading()) stamp->ticks = (uint32_t)ticks;
}
