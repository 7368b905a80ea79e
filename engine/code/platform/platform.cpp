// The platform layer's logic: hardware set-up and tear-down, the window and its two
// kinds (a framed window, and a borderless one over the whole display), the mode
// lists, the window procedure, the main loop and the small services. Everything
// that touches the system goes through the back end.
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "file/file.h"
#include "input/input.h"
#include "input/inputdevice.h"
#include "platform/pacing.h"
#include "image/imagedecode.h"
#include "render/rl.h"

platformGlobals g_platform;

// The layer's view of the display and the window.
struct platformWindowState {
  int32_t monitorX, monitorY;
  int32_t monitorWidth, monitorHeight;
  int32_t taskbarHeight;  // from the work area's bottom edge to the display's
  int32_t workWidth, workHeight;
  bool styleCheckPending;  // the window moved or was resized: re-check it next frame
  bool windowed;
  bool hasWindow;
  bool windowShown;    // shown once set-up was done; until then nothing counts as hidden
  int32_t refreshHz;   // the display's refresh rate, 0 when the system names none
  bool backendFailed;  // the system library would not start: do not ask again
  platformRect savedWindowRect;  // outer rectangle; places the window when it becomes windowed again
};

static platformWindowState s_winPlatform;
static bool s_cursorShown = true;

#define PLATFORM_MAX_WINDOWED_MODES 19
#define PLATFORM_ICON_MAX_SIDE 256
// The most an icon file may hold: ours is about 27 KB.
#define PLATFORM_ICON_MAX_BYTES (1u << 20)
#define PLATFORM_MODE_STEP 128

void enginePlatformUseBackend(const platformBackend* backend) { g_platform.backend = backend; }

const platformBackend* enginePlatformGetBackend() {
  if (!g_platform.backend) g_platform.backend = platformGetHeadlessBackend();
  return g_platform.backend;
}

// The system library comes up on first use: the mode lists are read before the
// hardware set-up.
static bool platformStartBackend() {
  if (!g_platform.backendStarted && !s_winPlatform.backendFailed) {
    g_platform.backendStarted = enginePlatformGetBackend()->init();
    if (!g_platform.backendStarted) {
      s_winPlatform.backendFailed = true;
      engineLog("Platform back end %s failed to start\n", g_platform.backend->name);
    }
  }
  return g_platform.backendStarted;
}

static platformRect platformGetFrame() {
  platformRect frame = {0, 0, 0, 0};
  if (s_winPlatform.hasWindow) enginePlatformGetBackend()->getWindowFrame(&frame);
  return frame;
}

// The window's outer rectangle (client area grown by the frame).
static bool platformGetOuterRect(platformRect* outer) {
  platformRect client;
  if (!s_winPlatform.hasWindow || !enginePlatformGetBackend()->getWindowClientRect(&client)) return false;
  platformRect frame = platformGetFrame();
  *outer = {client.left - frame.left, client.top - frame.top, client.right + frame.right,
            client.bottom + frame.bottom};
  return true;
}

// =============================================================================
// Set-up and tear-down
// =============================================================================

void enginePlatformInit() {
  const platformBackend* backend = enginePlatformGetBackend();
  const char* icon = g_platform.iconPath;
  bool started = g_platform.backendStarted;
  g_platform = platformGlobals();
  g_platform.backend = backend;
  g_platform.iconPath = icon;
  g_platform.backendStarted = started;
  s_winPlatform = platformWindowState();
  // Until a window exists there is nothing fullscreen.
  s_winPlatform.windowed = true;
  s_cursorShown = true;
  enginePlatformResetPacing();
}

bool enginePlatformSetupHW() {
  // The log file is already open: engineSetup opens it first of all.
  enginePlatformSetupCrashReport();
  if (!g_engine.appManagesWindow) {
    if (!enginePlatformSetupWindow()) return false;
    enginePlatformSetupInputs();
  }
  engineResetTimers();
  return true;
}

bool enginePlatformSetupWindow() {
  platformStartBackend();
  enginePlatformReadMonitorInfo();
  engineRefreshVideoModes();

  engineSetVideoMode(true, engineChooseBestVideoMode(true));
  engineSetVideoMode(false, engineChooseBestVideoMode(false));
  if (g_engine.configWidth > 0 && g_engine.configHeight > 0) {
    engineSetVideoMode(g_engine.configFullscreen,
                       engineGetResolutionIndex(g_engine.configFullscreen, g_engine.configWidth,
                                                g_engine.configHeight));
  }
  if (g_engine.screenWidth == 0 && g_engine.screenHeight == 0) {
    engineSetResolution(g_engine.configFullscreen ? g_engine.currentFullscreenMode : g_engine.currentWindowedMode);
  }

  // Without a window there is nothing to draw into: end set-up here rather than
  // bring up a renderer without a surface.
  if (!enginePlatformCreateWindow(g_engine.configFullscreen)) return false;
  if (!engineSetupApp()) return false;
  enginePlatformGetBackend()->showWindow();
  s_winPlatform.windowShown = true;
  // The frame size is known only once the window is mapped: measure again next frame.
  s_winPlatform.styleCheckPending = true;
  return true;
}

bool enginePlatformCreateWindow(bool fullscreen) {
  const platformBackend* backend = enginePlatformGetBackend();
  if (g_engine.screenWidth <= 0 || g_engine.screenHeight <= 0) {
    engineLog("Failed to create window\n");
    return false;
  }
  platformRect frame = {0, 0, 0, 0};
  backend->getWindowFrame(&frame);
  int outerWidth = g_engine.screenWidth + frame.left + frame.right;
  int outerHeight = g_engine.screenHeight + frame.top + frame.bottom;
  int x = (s_winPlatform.monitorWidth - outerWidth) / 2 + s_winPlatform.monitorX;
  int y = (s_winPlatform.monitorHeight - s_winPlatform.taskbarHeight - outerHeight) / 2 + s_winPlatform.monitorY;
  if (!backend->createWindow(engineGetAppName(), x + frame.left, y + frame.top, g_engine.screenWidth,
                             g_engine.screenHeight)) {
    engineLog("Failed to create window\n");
    return false;
  }
  s_winPlatform.hasWindow = true;
  rlAttachWindow(rlGetDefaultRenderTarget(), static_cast<SDL_Window*>(enginePlatformGetSdlWindow()));

  if (g_platform.iconPath) {
    int width = 0, height = 0;
    uint8_t* pixels = enginePlatformLoadIcon(g_platform.iconPath, &width, &height);
    if (pixels) {
      backend->setWindowIcon(pixels, width, height);
      free(pixels);
    }
  }

  if (!platformGetOuterRect(&s_winPlatform.savedWindowRect)) s_winPlatform.savedWindowRect = {0, 0, 0, 0};
  s_winPlatform.windowed = !fullscreen;
  enginePlatformUpdateWindowMode(fullscreen);
  return true;
}

void enginePlatformUnSetupHW() {
  enginePlatformClipCursor(false);
  enginePlatformShowCursor(true);
  enginePlatformUnSetupInput();
  enginePlatformUnSetupCrashReport();
  // The log stays open: the run closes it once its last box is done.
  if (g_platform.backendStarted) enginePlatformGetBackend()->shutdown();
  g_platform.backendStarted = false;
  s_winPlatform.hasWindow = false;
  s_winPlatform.windowShown = false;
}

// Without a keyboard the program runs on; the result is only reported.
bool enginePlatformSetupInputs() { return enginePlatformSetupInputDevice(); }

void enginePlatformUnSetupInput() { enginePlatformCloseInputDevice(); }

// =============================================================================
// Window and modes
// =============================================================================

void enginePlatformReadMonitorInfo() {
  platformDisplayInfo info;
  if (!platformStartBackend() || !enginePlatformGetBackend()->getDisplayInfo(&info)) return;
  s_winPlatform.monitorX = info.monitor.left;
  s_winPlatform.monitorY = info.monitor.top;
  s_winPlatform.monitorWidth = info.monitor.right - info.monitor.left;
  s_winPlatform.monitorHeight = info.monitor.bottom - info.monitor.top;
  s_winPlatform.taskbarHeight = info.monitor.bottom - info.work.bottom;
  if (s_winPlatform.taskbarHeight < 0) s_winPlatform.taskbarHeight = 0;
  s_winPlatform.workWidth = s_winPlatform.monitorWidth;
  // The work area already ends above a bottom task bar; taking it off again would
  // start the window a task bar's height too small.
  s_winPlatform.workHeight = info.work.bottom - info.work.top;
  s_winPlatform.refreshHz = info.refreshHz > 0 ? info.refreshHz : 0;
}

void enginePlatformRefreshVideoModes() {
  platformDisplayInfo info;
  if (!platformStartBackend() || !enginePlatformGetBackend()->getDisplayInfo(&info)) return;

  if (s_winPlatform.windowed || g_engine.fullscreenModes.empty()) {
    std::vector<engineResolution>& list = g_engine.windowedModes;
    list.clear();
    platformRect frame = platformGetFrame();
    int freeWidth = (info.work.right - info.work.left) - (frame.left + frame.right);
    int freeHeight = (info.work.bottom - info.work.top) - (frame.top + frame.bottom);
    int w = (freeWidth / PLATFORM_MODE_STEP) * PLATFORM_MODE_STEP;
    int h = w * 9 / 16;
    int firstWidth = w, firstHeight = h;
    int added = 0;
    do {
      // Tested against the free size, so that a listed window with its frame
      // always fits in the work area.
      if (w > 0 && h > 0 && w <= freeWidth && h <= freeHeight && added < PLATFORM_MAX_WINDOWED_MODES) {
        list.insert(list.begin(), engineResolution(w, h));
        added++;
      }
      w -= PLATFORM_MODE_STEP;
      h = w * 9 / 16;
    } while (w >= 800 && h >= 400);
    if ((freeWidth != firstWidth || freeHeight != firstHeight) && freeWidth > 0 && freeHeight > 0) {
      list.push_back(engineResolution(freeWidth, freeHeight));
    }
  }

  g_engine.fullscreenModes.clear();
  g_engine.fullscreenModes.push_back(engineResolution(info.monitor.right - info.monitor.left,
                                                      info.monitor.bottom - info.monitor.top));
}

void enginePlatformUpdateWindowMode(bool fullscreen) {
  const platformBackend* backend = enginePlatformGetBackend();
  enginePlatformUpdateIsWindowed();
  enginePlatformReadMonitorInfo();
  const int screenWidth = g_engine.screenWidth, screenHeight = g_engine.screenHeight;

  if (fullscreen) {
    if (s_winPlatform.windowed) {
      engineLog("Changing to fullscreen\n");
      platformGetOuterRect(&s_winPlatform.savedWindowRect);
    } else {
      engineLog("Updating fullscreen resolution\n");
    }
    platformRect area = {s_winPlatform.monitorX, s_winPlatform.monitorY, s_winPlatform.monitorX + screenWidth,
                         s_winPlatform.monitorY + screenHeight};
    if (s_winPlatform.hasWindow) backend->setWindowFullscreen(true, area);
    enginePlatformUpdateIsWindowed();
    engineSetLogicalSize((float)screenWidth, (float)screenHeight, g_engine.orientation);
  } else {
    const int mx = s_winPlatform.monitorX, my = s_winPlatform.monitorY;
    const int mw = s_winPlatform.monitorWidth, mh = s_winPlatform.monitorHeight;
    const int taskbar = s_winPlatform.taskbarHeight;
    bool fromFullscreen = !s_winPlatform.windowed;
    bool recentre = fromFullscreen;
    platformRect outer = {0, 0, 0, 0};
    if (!fromFullscreen && platformGetOuterRect(&outer)) {
      int cx = (outer.left + outer.right) / 2 - mw / 2 - mx;
      int cy = (outer.top + outer.bottom) / 2 - (mh - taskbar) / 2 - my;
      recentre = (long)cx * cx + (long)cy * cy < (long)(mw / 5) * (mw / 5);
    }
    if (fromFullscreen) {
      engineLog("Changing to windowed\n");
      if (s_winPlatform.hasWindow) backend->setWindowFullscreen(false, s_winPlatform.savedWindowRect);
    } else {
      engineLog("Updating windowed resolution\n");
    }
    enginePlatformUpdateIsWindowed();

    platformRect frame = platformGetFrame();
    int outerWidth = screenWidth + frame.left + frame.right;
    int outerHeight = screenHeight + frame.top + frame.bottom;
    int left = fromFullscreen ? s_winPlatform.savedWindowRect.left : outer.left;
    int top = fromFullscreen ? s_winPlatform.savedWindowRect.top : outer.top;
    // The exact size of the chosen mode: the window never ends a pixel short of it.
    if (s_winPlatform.hasWindow) {
      backend->setWindowClientRect(left + frame.left, top + frame.top, screenWidth, screenHeight, fromFullscreen);
    }

    // Keep the window on its display, above a bottom task bar.
    bool moved = false;
    if (left < 0) {
      left = 0;
      moved = true;
    }
    if (top < 0) {
      top = 0;
      moved = true;
    }
    if (left + outerWidth > mx + mw) {
      left = recentre ? (mw - outerWidth) / 2 + mx : left - (left + outerWidth - (mx + mw));
      moved = true;
    }
    if (top + outerHeight > my + mh - taskbar) {
      top = recentre ? (mh - taskbar - outerHeight) / 2 + my : top - (top + outerHeight - (my + mh - taskbar));
      moved = true;
    }
    if (moved && s_winPlatform.hasWindow) {
      backend->setWindowClientRect(left + frame.left, top + frame.top, screenWidth, screenHeight, true);
    }
  }

  engineSetFlag(ENGINE_FLAG_WINDOW_MODE);
  if (!g_engine.appManagesWindow) {
    engineSetPlatformDeviceType(screenWidth >= 1600 ? ENGINE_DEVICE_PC : ENGINE_DEVICE_TABLET);
  }
}

void enginePlatformResizeWindow(bool fullscreen) { enginePlatformUpdateWindowMode(fullscreen); }

void enginePlatformUpdateWindowSize() {
  enginePlatformUpdateIsWindowed();
  if (s_winPlatform.windowed && s_winPlatform.hasWindow) {
    enginePlatformGetBackend()->setWindowClientRect(0, 0, g_engine.screenWidth, g_engine.screenHeight, false);
  }
  s_winPlatform.styleCheckPending = true;
}

void enginePlatformUpdateIsWindowed() {
  if (g_engine.appManagesWindow) {
    s_winPlatform.windowed = true;
  } else if (s_winPlatform.hasWindow) {
    s_winPlatform.windowed = !enginePlatformGetBackend()->isWindowFullscreen();
  }
}

bool enginePlatformIsWindowed() { return s_winPlatform.windowed; }

int enginePlatformGetSystemSizeX(bool monitor) {
  return monitor ? s_winPlatform.monitorWidth : s_winPlatform.workWidth;
}

int enginePlatformGetSystemSizeY(bool monitor) {
  return monitor ? s_winPlatform.monitorHeight : s_winPlatform.workHeight;
}

platformRect enginePlatformGetSavedWindowRect() { return s_winPlatform.savedWindowRect; }

bool enginePlatformIsWindowHidden() {
  return s_winPlatform.hasWindow && s_winPlatform.windowShown && g_platform.backendStarted &&
         enginePlatformGetBackend()->isWindowHidden();
}

uint64_t enginePlatformGetRefreshIntervalUs() {
  const uint64_t hz = s_winPlatform.refreshHz > 0 ? (uint64_t)s_winPlatform.refreshHz : 60u;
  // Rounded up: never a hair faster than the display.
  return (1000000u + hz - 1) / hz;
}

// =============================================================================
// Frame
// =============================================================================

int enginePlatformMainLoop() {
  const platformBackend* backend = enginePlatformGetBackend();
  for (;;) {
    backend->pumpMessages();
    // The close handler has already torn the engine down.
    if (g_platform.quitMessage) return g_platform.exitCode;
    // A quit asked for outside a frame (a start that failed in set-up) runs no
    // frame more.
    if (engineCheckFlag(ENGINE_FLAG_QUIT)) break;
    if (engineCheckFlag(ENGINE_FLAG_WINDOW_MODE)) {
      engineClearFlag(ENGINE_FLAG_WINDOW_MODE);
      enginePlatformUpdateWindowSize();
    }
    if (!engineDoUpdateAndRender()) break;
  }
  bool quit = engineCheckFlag(ENGINE_FLAG_QUIT);
  engineUnSetup();
  if (quit) return g_platform.exitCode;
  enginePlatformShowMessageBox("Error", "Error occured during execution.");
  return 1;
}

void enginePlatformWindowProc(int message, int a, int b) {
  switch (message) {
    case PLATFORM_MSG_MOVE:
      s_winPlatform.styleCheckPending = true;
      break;
    case PLATFORM_MSG_SIZE:
      if (engineCheckFlag(ENGINE_FLAG_SETUP) && s_winPlatform.windowed) {
        engineLog("WM_SIZE %d %d\n", a, b);
        engineResized(a, b);
      }
      break;
    case PLATFORM_MSG_KILLFOCUS:
      enginePlatformClipCursor(false);
      enginePlatformShowCursor(true);
      break;
    case PLATFORM_MSG_CLOSE:
      if (g_platform.quitMessage) break;  // the system may report one close twice
      engineUnSetup();
      if (g_platform.backendStarted) enginePlatformGetBackend()->destroyWindow();
      s_winPlatform.hasWindow = false;
      s_winPlatform.windowShown = false;
      // A stop already under way for a fault keeps its exit code.
      g_platform.quitMessage = true;
      break;
    case PLATFORM_MSG_KEYDOWN:
      if (a == PLATFORM_KEY_ESCAPE) engineSetFlag(ENGINE_FLAG_BACK);
      break;
    default:
      break;
  }
}

bool enginePlatformTick() {
  if (s_winPlatform.styleCheckPending) {
    enginePlatformUpdateIsWindowed();
    // The window may now be on another display.
    if (s_winPlatform.windowed) enginePlatformReadMonitorInfo();
    engineRefreshVideoModes();
    s_winPlatform.styleCheckPending = false;
  }
  enginePlatformTickInput();
  return true;
}

void enginePlatformTickInput() {
  if (g_platform.backendStarted) enginePlatformGetBackend()->pollInput();
}

// How long the swap took tells the pacing whether the display already waited.
void enginePlatformSwapBuffers() {
  const platformBackend* backend = enginePlatformGetBackend();
  const uint64_t start = backend->getTimeUs();
  backend->swapBuffers();
  enginePlatformNoteSwap(start, backend->getTimeUs());
}

void enginePlatformAdvanceTime() {
  enginePlatformPaceFrame();
  int32_t now = (int32_t)enginePlatformGetTimeMs();
  // Signed difference: the counter's wrap is harmless.
  int32_t diff = (int32_t)((uint32_t)now - (uint32_t)g_engine.lastTimeMs);
  g_engine.lastTimeMs = now;
  engineTickTimers((float)diff / 1000.0f);
}

uint32_t enginePlatformGetTimeMs() { return enginePlatformGetBackend()->getTimeMs(); }
uint32_t enginePlatformGetTickCount() { return enginePlatformGetBackend()->getTickCount(); }
void enginePlatformPause() {}
void enginePlatformUnPause() {}
void enginePlatformDoIdle() {}

// =============================================================================
// Services
// =============================================================================

void enginePlatformShowCursor(bool show) {
  if (show == s_cursorShown) return;
  s_cursorShown = show;
  g_engine.cursorHidden = !show;
  enginePlatformUpdateMouseCursor();
}

void enginePlatformUpdateMouseCursor() {
  if (g_platform.backendStarted) enginePlatformGetBackend()->showCursor(!g_engine.cursorHidden);
}

void enginePlatformClipCursor(bool clip) {
  if (g_platform.backendStarted) enginePlatformGetBackend()->clipCursor(clip);
}

void enginePlatformSetCursorPosition(int x, int y) {
  if (g_platform.backendStarted) enginePlatformGetBackend()->warpCursor(x, y);
}

void enginePlatformShowMessageBox(const char* caption, const char* text) {
  enginePlatformGetBackend()->showMessageBox(caption, text);
}

bool enginePlatformShowMessageAsk(const char* caption, const char* text) {
  if (enginePlatformGetBackend()->showMessageAsk(caption, text)) return true;
  // Cancel: stop after this frame through the normal tear-down, so progress and
  // settings are saved and the log is complete; the stop is not a success.
  engineLog("Cancelled: %s\n", caption);
  g_platform.exitCode = 1;
  engineWantQuit(true);
  return false;
}

bool enginePlatformCreateDirectory(const char* path) {
  if (!path || !path[0]) return false;
  if (mkdir(path, 0755) == 0) return true;
  int error = errno;
  struct stat st;
  // Something else of that name is no folder to write into.
  if (error == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return true;
  if (error == EEXIST) error = ENOTDIR;
  char text[128];
  engineLog("Could not create directory %s (%s)\n", path, strerror_r(error, text, sizeof(text)));
  return false;
}

const char* enginePlatformMakeAssetPath(const char* folder, const char* file) {
  // Folders come written as "textures//ui", or empty: the names are joined by
  // one slash each, so that the path a message shows is the file's own.
  std::string path = "assets/";
  for (const char* part : {folder, "/", file}) {
    for (const char* c = part ? part : ""; *c; ++c)
      if (*c != '/' || path.back() != '/') path.push_back(*c);
  }
  return engineFormat("%s", path.c_str());
}

const char* enginePlatformGetUserLocale() {
  // Asking needs no window or device, so the back end is not started for it.
  const platformBackend* backend = enginePlatformGetBackend();
  const char* locale = backend && backend->getUserLocale ? backend->getUserLocale() : nullptr;
  return locale ? locale : "";
}

bool enginePlatformOpenUrl(const char* url) {
  if (!url) return false;
  bool web = strncmp(url, "http://", 7) == 0 || strncmp(url, "https://", 8) == 0;
  // A link is a single word: control characters and spaces have no place in one.
  for (const char* c = url; web && *c; c++) {
    if ((unsigned char)*c <= ' ' || *c == 0x7f) web = false;
  }
  if (!web) {
    engineLog("Refused to open \"%.200s\": not a web link\n", url);
    return false;
  }
  if (!platformStartBackend()) return false;
  return enginePlatformGetBackend()->openUrl(url);
}

bool enginePlatformCheckForUpdates() { return false; }

// =============================================================================
// Window icon
// =============================================================================

// An ICO file: a 6-byte directory header (0, type 1, count), then 16-byte entries
// (width, height, colours, reserved, planes, bits, size, offset). The 256 x 256
// image (width byte 0) is the one we want; it is stored as a PNG.
uint8_t* enginePlatformLoadIcon(const char* path, int* width, int* height) {
  std::vector<uint8_t> data;
  int error = 0;
  std::string why;
  FILE* file = fileOpenStream(path, "rb", &error, &why);
  if (!file) {
    // No icon is no fault; something else in its place is worth a line.
    if (error != ENOENT) engineLog("Window icon %s cannot be read (%s)\n", path, why.c_str());
    return nullptr;
  }
  // Read no further than a byte past the bound: a larger file is no icon of
  // ours, and its pictures would be decoded while the window waits.
  uint8_t chunk[4096];
  size_t got;
  while (data.size() <= PLATFORM_ICON_MAX_BYTES && (got = fread(chunk, 1, sizeof(chunk), file)) > 0) {
    data.insert(data.end(), chunk, chunk + got);
  }
  fclose(file);
  if (data.size() > PLATFORM_ICON_MAX_BYTES) {
    engineLog("Window icon %s is larger than an icon file (more than %u bytes)\n", path, PLATFORM_ICON_MAX_BYTES);
    return nullptr;
  }

  auto u16 = [&](size_t at) { return (uint32_t)data[at] | ((uint32_t)data[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | (u16(at + 2) << 16); };
  if (data.size() < 6 || u16(0) != 0 || u16(2) != 1) {
    engineLog("Window icon %s is not an icon file\n", path);
    return nullptr;
  }
  uint32_t count = u16(4);
  size_t best = 0;
  uint32_t bestSide = 0;
  for (uint32_t i = 0; i < count; i++) {
    size_t entry = 6 + (size_t)i * 16;
    if (entry + 16 > data.size()) break;
    uint32_t side = data[entry] == 0 ? 256 : data[entry];
    if (side > bestSide) {
      bestSide = side;
      best = entry;
    }
  }
  if (!bestSide) {
    engineLog("Window icon %s holds no image\n", path);
    return nullptr;
  }
  uint32_t size = u32(best + 8), offset = u32(best + 12);
  static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (offset > data.size() || size > data.size() - offset || size < 8 ||
      memcmp(&data[offset], pngSignature, 8) != 0) {
    engineLog("Window icon %s: the image is not a PNG inside the file\n", path);
    return nullptr;
  }
  // The decoder sizes its buffer by the PNG's header (its first chunk), which
  // can claim any size; an icon's image is 256 x 256 at most.
  const uint8_t* png = &data[offset];
  int claimedWidth = 0, claimedHeight = 0;
  if (imageClaimedSize(png, size, &claimedWidth, &claimedHeight) &&
      (claimedWidth > PLATFORM_ICON_MAX_SIDE || claimedHeight > PLATFORM_ICON_MAX_SIDE)) {
    engineLog("Window icon %s: the image claims %d x %d pixels, more than an icon's %d x %d\n", path, claimedWidth,
              claimedHeight, PLATFORM_ICON_MAX_SIDE, PLATFORM_ICON_MAX_SIDE);
    return nullptr;
  }
  // The pictures' decoder, bounded as for them: it holds the image it claims
  // and no more, whatever its data says.
  imagePicture image;
  if (!imageDecode(png, size, &image)) {
    engineLog("Window icon %s: the PNG does not decode\n", path);
    return nullptr;
  }
  if (image.channels == 3) {
    // The window takes RGBA.
    uint8_t* rgba = static_cast<uint8_t*>(malloc((size_t)image.width * image.height * 4));
    if (!rgba) {
      imagePictureFree(&image);
      return nullptr;
    }
    for (size_t i = 0; i < (size_t)image.width * image.height; i++) {
      memcpy(rgba + i * 4, image.pixels + i * 3, 3);
      rgba[i * 4 + 3] = 255;
    }
    free(image.pixels);
    image.pixels = rgba;
  }
  *width = image.width;
  *height = image.height;
  return image.pixels;
}

// =============================================================================
// File wrappers
// =============================================================================

FILE* platformFileOpen(const char* path, const char* mode) { return fileOpenStream(path, mode); }
void platformFileClose(FILE* stream) { fclose(stream); }
bool platformFileRead(void* buffer, size_t size, size_t count, FILE* stream) {
  return fread(buffer, size, count, stream) > 0;
}
bool platformFileWrite(const void* buffer, size_t size, size_t count, FILE* stream) {
  return fwrite(buffer, size, count, stream) > 0;
}
int platformFileSeek(FILE* stream, long offset, int origin) { return fseek(stream, offset, origin); }
long platformFileTell(FILE* stream) { return ftell(stream); }
void platformFileRewind(FILE* stream) { rewind(stream); }
bool platformFileEof(FILE* stream) { return feof(stream) != 0; }
int platformFilePutc(int character, FILE* stream) { return fputc(character, stream); }
bool platformFilePreallocate(FILE*, long) { return true; }

static std::string platformErrorText(const char* what, const char* name, int error) {
  char text[128];
  return std::string(what) + " " + name + " (" + strerror_r(error, text, sizeof(text)) + ")";
}

bool platformFileReplace(const char* path, const char* temp, const void* data, size_t size, std::string* reason) {
  std::string why;
  // Made anew: never written through a link or into a device in its place.
  FILE* fp = fileOpenStream(temp, "wbx", nullptr, &why);
  if (!fp) {
    if (reason) *reason = std::string("cannot create ") + temp + " (" + why + ")";
    return false;
  }
  // A full disk often shows only when the buffered bytes are flushed or the
  // file is closed, so every step counts.
  bool ok = size == 0 || fwrite(data, 1, size, fp) == size;
  if (!ok) why = platformErrorText("cannot write", temp, errno);
  if (ok && fflush(fp) != 0) {
    ok = false;
    why = platformErrorText("cannot write", temp, errno);
  }
  if (ok && fsync(fileno(fp)) != 0) {
    ok = false;
    why = platformErrorText("cannot write", temp, errno);
  }
  if (fclose(fp) != 0 && ok) {
    ok = false;
    why = platformErrorText("cannot write", temp, errno);
  }
  if (ok && rename(temp, path) != 0) {
    ok = false;
    why = platformErrorText("cannot replace", path, errno);
  }
  if (!ok) {
    remove(temp);
    if (reason) *reason = why;
    return false;
  }

  std::string folder = path;
  size_t slash = folder.rfind('/');
  folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : folder.substr(0, slash));
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Some file systems cannot sync a folder at all; there is nothing more to do there.
  if (fd < 0 || (fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)) {
    if (reason) *reason = platformErrorText("cannot sync folder", folder.c_str(), errno);
    if (fd >= 0) close(fd);
    return false;
  }
  close(fd);
  return true;
}

// ---- process ----------------------------------------------------------------------

void enginePlatformPreferHugePages(char** argv) {
  static const char TUNABLE[] = "glibc.malloc.hugetlb";
  const char* current = getenv("GLIBC_TUNABLES");
  if (!argv || !argv[0] || (current && strstr(current, TUNABLE))) return;
  std::string value = current && *current ? std::string(current) + ":" : std::string();
  value += TUNABLE;
  value += "=1";
  if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Still here: the program goes on with the pages it has.
}
