// The platform layer: what the engine asks of the operating system. The
// enginePlatform* functions hold the platform logic (window kinds, mode lists,
// the message handling, the main loop); the few calls that really touch the
// system go through a back end, so a headless back end (fake clock, fake display,
// scripted input, no window) can stand in for SDL in tests.
#pragma once

#include <cstdint>
#include <string>

// A rectangle in screen pixels: left and top inclusive, right and bottom exclusive.
struct platformRect {
  int32_t left, top, right, bottom;
};

// The display that holds the window (the primary display before there is one).
struct platformDisplayInfo {
  platformRect monitor;  // the whole display
  platformRect work;     // the part offered to windows (panels and task bars excluded)
  int refreshHz;         // the display's refresh rate; 0 when the system names none
};

// The messages the back ends hand to enginePlatformWindowProc.
enum {
  PLATFORM_MSG_MOVE = 1,      // the window moved
  PLATFORM_MSG_SIZE = 2,      // a = client width, b = client height
  PLATFORM_MSG_KILLFOCUS = 3, // the window lost the keyboard focus
  PLATFORM_MSG_CLOSE = 4,     // the user (or a SIGTERM) asked the window to close
  PLATFORM_MSG_KEYDOWN = 5,   // a = PLATFORM_KEY_* (auto-repeats included)
};
enum { PLATFORM_KEY_ESCAPE = 27 };

// The thin back end under the platform functions. Window sizes are client sizes;
// positions are the client area's top-left corner in screen pixels.
struct platformBackend {
  const char* name;
  bool (*init)();                       // bring up the system library; false: unusable
  void (*shutdown)();
  uint32_t (*getTimeMs)();              // monotonic milliseconds, wraps at 2^32
  uint32_t (*getTickCount)();           // time stamps: seconds, the same unit on every back end
  // The frame pacing's clock and waits (monotonic microseconds). A sleep may end
  // late but never early; a spin gives nothing up and ends on time; a message wait
  // ends at the time or as soon as a message waits in the queue (true), which it
  // leaves there for the next pump.
  uint64_t (*getTimeUs)();
  void (*sleepUntilUs)(uint64_t timeUs);
  void (*spinUntilUs)(uint64_t timeUs);
  bool (*waitForMessageUntilUs)(uint64_t timeUs);
  void (*pumpMessages)();               // hand every pending message to enginePlatformWindowProc
  void (*pollInput)();                  // keyboard, captured mouse and pads, once per frame
  void (*swapBuffers)();
  void (*showMessageBox)(const char* caption, const char* text);
  bool (*showMessageAsk)(const char* caption, const char* text);  // true: OK
  // Display and window.
  bool (*getDisplayInfo)(platformDisplayInfo* info);
  void (*getWindowFrame)(platformRect* frame);  // border thickness on each side (0 without a window manager)
  bool (*createWindow)(const char* title, int x, int y, int width, int height);  // hidden, windowed
  void (*destroyWindow)();
  void (*showWindow)();
  void (*setWindowIcon)(const uint8_t* rgba, int width, int height);
  void (*setWindowFullscreen)(bool fullscreen, const platformRect& monitor);
  bool (*isWindowFullscreen)();
  void (*setWindowClientRect)(int x, int y, int width, int height, bool move);
  bool (*getWindowClientRect)(platformRect* client);
  bool (*isWindowHidden)();  // minimised or hidden: nobody sees what is drawn
  // Cursor and shell.
  void (*showCursor)(bool show);
  void (*clipCursor)(bool clip);
  void (*warpCursor)(int x, int y);
  bool (*openUrl)(const char* url);
  // The user's preferred language as a locale text ("de_DE", "pt_BR", "zh_TW"),
  // or null when the system names none.
  const char* (*getUserLocale)();
};

const platformBackend* platformGetHeadlessBackend();
const platformBackend* platformGetSdlBackend();
void enginePlatformUseBackend(const platformBackend* backend);
const platformBackend* enginePlatformGetBackend();

// The platform's global record, filled by the entry point and the configuration.
struct platformGlobals {
  const platformBackend* backend;
  void* instance;
  const char* iconPath;
  int32_t iconResourceId;
  bool backendStarted;
  bool quitMessage;
  int exitCode;
};
extern platformGlobals g_platform;

// ---- set-up and tear-down ---------------------------------------------------------
void enginePlatformInit();
bool enginePlatformSetupHW();
bool enginePlatformSetupWindow();
bool enginePlatformCreateWindow(bool fullscreen);
void enginePlatformUnSetupHW();
bool enginePlatformSetupInputs();
void enginePlatformUnSetupInput();
// The crash handler: on a fatal signal it writes a last line to the log, closes the
// log so nothing is lost, and lets the signal take its course.
bool enginePlatformSetupCrashReport();
void enginePlatformUnSetupCrashReport();

// ---- window and modes ---------------------------------------------------------------
void enginePlatformReadMonitorInfo();
void enginePlatformRefreshVideoModes();
void enginePlatformUpdateWindowMode(bool fullscreen);
void enginePlatformResizeWindow(bool fullscreen);
void enginePlatformUpdateWindowSize();
void enginePlatformUpdateIsWindowed();
bool enginePlatformIsWindowed();
int enginePlatformGetSystemSizeX(bool monitor);
int enginePlatformGetSystemSizeY(bool monitor);
// The window rectangle the layer keeps to place the window when it becomes windowed again.
platformRect enginePlatformGetSavedWindowRect();
// Reads a window icon file: an ICO whose 256 x 256 image is stored as PNG. Returns
// RGBA pixels to release with free(), or null.
uint8_t* enginePlatformLoadIcon(const char* path, int* width, int* height);
// The SDL window (SDL_Window*) for the render layer's context; null headless or before creation.
void* enginePlatformGetSdlWindow();
// The window was shown and is now minimised or hidden: frames draw nothing.
bool enginePlatformIsWindowHidden();
// The refresh interval of the window's display that the frame pacing holds to
// (60 Hz when the system names no rate).
uint64_t enginePlatformGetRefreshIntervalUs();

// ---- process ----------------------------------------------------------------------
// Asks the C library to back large blocks with transparent huge pages. A software
// GL driver allocates and clears a texture's whole storage in the call that
// uploads it; on 4 KiB pages the page faults of one 2048 x 1024 atlas hold that
// frame for tens of milliseconds. The C library reads its tunables only when a
// process starts, so this starts the program once more with the tunable added
// (same process id, same arguments). It returns only when that is not needed
// (the tunable, with any value, is set already: that is also how to opt out) or
// not possible; the program then runs as it is.
void enginePlatformPreferHugePages(char** argv);

// ---- frame ------------------------------------------------------------------------
int enginePlatformMainLoop();
// The window procedure: how a message from the system changes the engine.
void enginePlatformWindowProc(int message, int a, int b);
bool enginePlatformTick();
void enginePlatformTickInput();
void enginePlatformSwapBuffers();
// Paces the frame (see pacing.h), then measures it for the next frame's time step.
void enginePlatformAdvanceTime();
uint32_t enginePlatformGetTimeMs();
uint32_t enginePlatformGetTickCount();
void enginePlatformPause();
void enginePlatformUnPause();
void enginePlatformDoIdle();

// ---- services -------------------------------------------------------------------
void enginePlatformShowCursor(bool show);
void enginePlatformUpdateMouseCursor();
void enginePlatformClipCursor(bool clip);
void enginePlatformSetCursorPosition(int x, int y);
void enginePlatformShowMessageBox(const char* caption, const char* text);
// OK returns true. Cancel asks the engine to quit, so the frame loop ends through the
// normal tear-down (progress and settings saved), and returns false.
bool enginePlatformShowMessageAsk(const char* caption, const char* text);
// True when the folder exists afterwards (made now or already there); false, with
// a log line saying why, when it cannot be made or the name is taken by a file.
bool enginePlatformCreateDirectory(const char* path);
const char* enginePlatformMakeAssetPath(const char* folder, const char* file);
// Opens http:// and https:// links in the browser; anything else is refused.
bool enginePlatformOpenUrl(const char* url);
// The user's language as the system reports it ("de_DE"); "" when it names none.
const char* enginePlatformGetUserLocale();
// The updater program is not part of this build: always false.
bool enginePlatformCheckForUpdates();

// ---- file wrappers ------------------------------------------------------------------
#include <cstdio>
FILE* platformFileOpen(const char* path, const char* mode);
void platformFileClose(FILE* stream);
bool platformFileRead(void* buffer, size_t size, size_t count, FILE* stream);
bool platformFileWrite(const void* buffer, size_t size, size_t count, FILE* stream);
int platformFileSeek(FILE* stream, long offset, int origin);
long platformFileTell(FILE* stream);
void platformFileRewind(FILE* stream);
bool platformFileEof(FILE* stream);
int platformFilePutc(int character, FILE* stream);
bool platformFilePreallocate(FILE* stream, long length);
// Writes the bytes to `temp` and renames it over `path` only once every byte is on
// disk (checked write, flush, fsync, close), then syncs the folder so the rename
// itself lasts. On any failure the file at `path` stays as it was, a temporary
// file this call made is removed, and `reason` (when given) says what failed.
bool platformFileReplace(const char* path, const char* temp, const void* data, size_t size, std::string* reason);


// ---- headless back end controls (tests) ------------------------------------
// The fake clock runs in microseconds; the millisecond clock is read from it.
void platformHeadlessSetTimeMs(uint32_t ms);
void platformHeadlessAdvanceMs(uint32_t ms);
void platformHeadlessAdvanceUs(uint64_t us);
uint64_t platformHeadlessGetTimeUs();
// The fake display's refresh rate (default 0: the system names none).
void platformHeadlessSetRefreshRate(int hz);
// Each buffer swap takes this long on the fake clock (a swap that waits for the display).
void platformHeadlessSetSwapUs(uint64_t us);
// Each sleep ends this much past the time asked for, as a busy system's do.
void platformHeadlessSetSleepLateUs(uint64_t us);
// The fake window minimised (true) or shown again.
void platformHeadlessSetWindowHidden(bool hidden);
// What the waits of the frame pacing asked of the fake clock since the last reset.
struct platformHeadlessWaits {
  int sleeps = 0;
  uint64_t sleptUs = 0;
  int spins = 0;
  uint64_t spunUs = 0, longestSpinUs = 0;
  int messageWaits = 0;
  uint64_t messageWaitUs = 0;
};
platformHeadlessWaits platformHeadlessGetWaits();
// Each frame of the main loop advances the fake clock by this many ms.
void platformHeadlessSetFrameMs(uint32_t ms);
// The main loop stops (as if the window were closed) after this many frames; 0: no limit.
void platformHeadlessSetFrameLimit(int frames);
int platformHeadlessGetFramesRun();
int platformHeadlessGetSwapCount();
const char* platformHeadlessGetLastMessageBox();
// The answer of the next OK/Cancel boxes (true: OK, the default).
void platformHeadlessSetMessageAskAnswer(bool ok);
// The fake display (default 1920 x 1080, work area the same) and window frame (default none).
void platformHeadlessSetDisplay(const platformRect& monitor, const platformRect& work);
void platformHeadlessSetFrame(const platformRect& frame);
// Queues a message for the next pump (as if the system had sent it).
void platformHeadlessPostMessage(int message, int a, int b);
// The fake window: whether it exists, is shown and is fullscreen, and its client rectangle.
bool platformHeadlessHasWindow();
bool platformHeadlessIsWindowShown();
bool platformHeadlessIsFullscreen();
platformRect platformHeadlessGetWindowRect();
const char* platformHeadlessGetWindowTitle();
bool platformHeadlessIsCursorShown();
bool platformHeadlessIsCursorClipped();
const char* platformHeadlessGetLastUrl();
// The locale the fake system reports as the user's language (default: none).
void platformHeadlessSetUserLocale(const char* locale);
void platformHeadlessReset();

// ---- input feeding ------------------------------------------------------------
// The SDL back end hands every SDL event to the input modules' SDL glue
// (platform_sdl_input.cpp) and polls devices once per frame through it; the
// headless back end's scripted input lives in platform_headless_input.cpp.
union SDL_Event;
void platformSdlInputHandleEvent(const SDL_Event* event);
void platformSdlInputPoll();
// The SDL back end moved the cursor to (x, y) in window pixels.
void platformSdlInputNoteWarp(int x, int y);
// The headless back end's per-frame input step (scripted keys, pointer and pads).
void platformHeadlessInputPoll();
