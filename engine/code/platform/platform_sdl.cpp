// The SDL2 back end: the window, the display, the event pump, the clock, the cursor,
// message boxes and links.
#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/engine.h"
#include "platform/platform.h"

// What the game and the process that draws a message box share (see the
// message boxes below): memory both see after the fork.
struct platformSdlBoxShared {
  pid_t child;  // the box's process, once it runs; 0 before
  int closing;  // the game was asked to end before the box's process knew itself
};

struct platformSdlBoxState {
  platformSdlBoxShared* shared;  // mapped on the first box, kept for the run
  void* heldDisplay;             // from the first tear-down on X to the end of the process
  bool forkHandlerSet;
  bool showing;  // a box is being shown: a child forked now draws it
  pid_t game;
  volatile sig_atomic_t signalled;  // SIGTERM or SIGINT came while the box was open
  struct sigaction previous[2];     // the handlers of the two before the box
};

struct platformSdlState {
  SDL_Window* window;
  bool fullscreen;  // the window is the borderless kind over the display
  // Outlives SDL: the box of a failed start is shown after tear-down.
  platformSdlBoxState box;
};

static platformSdlState s_sdl;

static bool sdlInit() {
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
    fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    engineLog("No video: %s\n", SDL_GetError());
    return false;
  }
  // The menu key, screen saver and the like are the desktop's business; SDL already
  // keeps the screen saver off while the game runs.
  return true;
}

static void sdlHoldDisplay();

static void sdlShutdown() {
  sdlHoldDisplay();
  if (s_sdl.window) SDL_DestroyWindow(s_sdl.window);
  const platformSdlBoxState box = s_sdl.box;
  s_sdl = platformSdlState();
  s_sdl.box = box;
  SDL_Quit();
}

static uint32_t sdlGetTimeMs() { return SDL_GetTicks(); }
// Wall-clock seconds: a stamp stays meaningful across restarts of the machine.
static uint32_t sdlGetTickCount() { return (uint32_t)time(nullptr); }

// The pacing's clock is the one the sleeps measure against, so a sleep to a
// time on it ends at that time, not a drift away from it.
static uint64_t sdlGetTimeUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (uint64_t)now.tv_sec * 1000000u + (uint64_t)now.tv_nsec / 1000u;
}

static void sdlSleepUntilUs(uint64_t timeUs) {
  timespec until{};
  until.tv_sec = (time_t)(timeUs / 1000000u);
  until.tv_nsec = (long)(timeUs % 1000000u) * 1000;
  // Absolute, so a signal that ends the sleep early costs nothing: sleep again.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

static void sdlSpinUntilUs(uint64_t timeUs) {
  while (sdlGetTimeUs() < timeUs) {
  }
}

// SDL's wait with no event to fill leaves the message in the queue. It blocks
// on the display connection, unless a game pad is open: SDL then polls every
// millisecond, which still costs little.
static bool sdlWaitForMessageUntilUs(uint64_t timeUs) {
  const uint64_t now = sdlGetTimeUs();
  if (now >= timeUs) return false;
  const int ms = (int)((timeUs - now + 999u) / 1000u);
  return SDL_WaitEventTimeout(nullptr, ms) == 1;
}

static void sdlPumpMessages() {
  SDL_Event event;
  while (!g_platform.quitMessage && SDL_PollEvent(&event)) {
    platformSdlInputHandleEvent(&event);
    switch (event.type) {
      case SDL_QUIT:  // also what SIGTERM and SIGINT become
        enginePlatformWindowProc(PLATFORM_MSG_CLOSE, 0, 0);
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_MOVED: enginePlatformWindowProc(PLATFORM_MSG_MOVE, 0, 0); break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            enginePlatformWindowProc(PLATFORM_MSG_SIZE, event.window.data1, event.window.data2);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST: enginePlatformWindowProc(PLATFORM_MSG_KILLFOCUS, 0, 0); break;
          case SDL_WINDOWEVENT_CLOSE: enginePlatformWindowProc(PLATFORM_MSG_CLOSE, 0, 0); break;
          default: break;
        }
        break;
      case SDL_KEYDOWN:
        if (event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
          enginePlatformWindowProc(PLATFORM_MSG_KEYDOWN, PLATFORM_KEY_ESCAPE, 0);
        }
        break;
      default:
        break;
    }
  }
}

static void sdlPollInput() { platformSdlInputPoll(); }

static void sdlSwapBuffers() {
  if (s_sdl.window && SDL_GL_GetCurrentContext()) SDL_GL_SwapWindow(s_sdl.window);
}

static bool sdlHasDisplay() {
  return SDL_WasInit(SDL_INIT_VIDEO) != 0 || SDL_getenv("DISPLAY") != nullptr ||
         SDL_getenv("WAYLAND_DISPLAY") != nullptr;
}

// ---- message boxes -----------------------------------------------------------
//
// A box comes up in a connection of its own to the display, opened after
// tear-down has closed the game's. An X server whose last client leaves
// resets, or ends (a server started for one program, Xwayland started on
// demand), and a connection that comes in meanwhile is reset or refused: the
// box of a failed start would never show. So from tear-down on the game keeps
// one connection to the display open, unused, until the process ends.

typedef void* (*sdlXOpenDisplayFn)(const char* name);

static void sdlHoldDisplay() {
  platformSdlBoxState& box = s_sdl.box;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (box.heldDisplay || !driver || strcmp(driver, "x11") != 0) return;
  // SDL has loaded Xlib already: this only finds it.
  void* xlib = SDL_LoadObject("libX11.so.6");
  void* open = xlib ? SDL_LoadFunction(xlib, "XOpenDisplay") : nullptr;
  if (open) box.heldDisplay = reinterpret_cast<sdlXOpenDisplayFn>(open)(nullptr);
}

// On X, SDL draws a message box in a child process it forks, and waits for it.
// Meanwhile SIGTERM reaches only SDL's handler, which queues a quit that nobody
// reads while the box is open, and a game killed outright leaves the child, and
// its box, behind. So while a box is open the child dies with the game
// (PR_SET_PDEATHSIG, which a fork handler sets in it), and SIGTERM or SIGINT
// kills the child, closing the box, and then stands for the quit it always
// means: the game ends through its normal tear-down.

static void sdlBoxSignal(int signal) {
  platformSdlBoxState& box = s_sdl.box;
  box.signalled = signal;
  if (!box.shared) return;
  // Told first, read second, and the other way round in the child: one of
  // the two sees the other's word, however the two run.
  __atomic_store_n(&box.shared->closing, 1, __ATOMIC_SEQ_CST);
  const pid_t child = __atomic_load_n(&box.shared->child, __ATOMIC_SEQ_CST);
  if (child > 0) kill(child, SIGKILL);
}

// In every child the game forks, before the fork returns there: only a box's
// is touched, and only with calls a forked child of threads may make.
static void sdlBoxForked() {
  platformSdlBoxState& box = s_sdl.box;
  if (!box.showing || !box.shared) return;
  // The game's handlers are not the box's: a SIGTERM ends it.
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  __atomic_store_n(&box.shared->child, getpid(), __ATOMIC_SEQ_CST);
  // The game may have ended, or been asked to, before the lines above.
  if (getppid() != box.game || __atomic_load_n(&box.shared->closing, __ATOMIC_SEQ_CST)) _exit(1);
}

static void sdlBoxOpen() {
  platformSdlBoxState& box = s_sdl.box;
  if (!box.shared) {
    void* page = mmap(nullptr, sizeof(platformSdlBoxShared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page != MAP_FAILED) box.shared = static_cast<platformSdlBoxShared*>(page);
  }
  if (!box.forkHandlerSet) box.forkHandlerSet = pthread_atfork(nullptr, nullptr, sdlBoxForked) == 0;
  if (box.shared) *box.shared = platformSdlBoxShared();
  box.game = getpid();
  box.signalled = 0;
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_handler = sdlBoxSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &box.previous[0]);
  sigaction(SIGINT, &action, &box.previous[1]);
  box.showing = true;
}

static void sdlBoxClose() {
  platformSdlBoxState& box = s_sdl.box;
  box.showing = false;
  sigaction(SIGTERM, &box.previous[0], nullptr);
  sigaction(SIGINT, &box.previous[1], nullptr);
  if (box.shared) __atomic_store_n(&box.shared->child, 0, __ATOMIC_SEQ_CST);
  if (!box.signalled) return;
  engineLog("Message box closed by signal %d\n", (int)box.signalled);
  // The quit the signal stands for, as SDL's own handler would have queued it.
  // After tear-down there is no game left to close.
  if (SDL_WasInit(SDL_INIT_EVENTS)) {
    SDL_Event quit;
    memset(&quit, 0, sizeof(quit));
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
}

// SDL says why a box could not be shown (no display, no font, a process that
// died): the reason goes to stderr and the log, and the box is tried once
// more. A box closed by SIGTERM or SIGINT is not shown again.
static bool sdlShowBox(const SDL_MessageBoxData& data, int* pressed) {
  platformSdlBoxState& box = s_sdl.box;
  bool shown = false;
  sdlBoxOpen();
  for (int attempt = 1; attempt <= 2; attempt++) {
    shown = SDL_ShowMessageBox(&data, pressed) == 0;
    if (box.shared) __atomic_store_n(&box.shared->child, 0, __ATOMIC_SEQ_CST);
    if (shown || box.signalled) break;
    engineLog("The message box could not be shown (%s)%s\n", SDL_GetError(),
              attempt == 1 ? "; trying once more" : "");
  }
  sdlBoxClose();
  return shown;
}

static void sdlShowMessageBox(const char* caption, const char* text) {
  fprintf(stderr, "%s: %s\n", caption, text);
  if (!sdlHasDisplay()) return;
  const SDL_MessageBoxButtonData ok = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                       0, "OK"};
  const SDL_MessageBoxData data = {SDL_MESSAGEBOX_WARNING, s_sdl.window, caption, text, 1, &ok, nullptr};
  int pressed = 0;
  sdlShowBox(data, &pressed);
}

static bool sdlShowMessageAsk(const char* caption, const char* text) {
  fprintf(stderr, "%s: %s\n", caption, text);
  if (!sdlHasDisplay()) return true;
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
  };
  const SDL_MessageBoxData data = {SDL_MESSAGEBOX_WARNING, s_sdl.window, caption, text, 2, buttons, nullptr};
  int pressed = 1;
  // A question nobody could see is not answered Cancel.
  if (!sdlShowBox(data, &pressed)) return true;
  return pressed == 1;
}

// ---- display and window -------------------------------------------------------

static platformRect sdlRect(const SDL_Rect& r) { return {r.x, r.y, r.x + r.w, r.y + r.h}; }

static bool sdlGetDisplayInfo(platformDisplayInfo* info) {
  int index = s_sdl.window ? SDL_GetWindowDisplayIndex(s_sdl.window) : 0;
  if (index < 0) index = 0;
  SDL_Rect bounds, usable;
  if (SDL_GetDisplayBounds(index, &bounds) != 0) return false;
  if (SDL_GetDisplayUsableBounds(index, &usable) != 0) usable = bounds;
  info->monitor = sdlRect(bounds);
  info->work = sdlRect(usable);
  SDL_DisplayMode mode{};
  info->refreshHz = SDL_GetCurrentDisplayMode(index, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 0;
  return true;
}

static void sdlGetWindowFrame(platformRect* frame) {
  int top = 0, left = 0, bottom = 0, right = 0;
  *frame = {0, 0, 0, 0};
  if (s_sdl.window && !s_sdl.fullscreen && SDL_GetWindowBordersSize(s_sdl.window, &top, &left, &bottom, &right) == 0) {
    *frame = {left, top, right, bottom};
  }
}

static bool sdlCreateWindow(const char* title, int x, int y, int width, int height) {
  // The visual is chosen when the window is made, so the frame buffer's shape is
  // asked for here; the render layer makes the context itself.
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  s_sdl.window = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!s_sdl.window) {
    engineLog("SDL_CreateWindow: %s\n", SDL_GetError());
    return false;
  }
  s_sdl.fullscreen = false;
  return true;
}

static void sdlDestroyWindow() {
  if (s_sdl.window) SDL_DestroyWindow(s_sdl.window);
  s_sdl.window = nullptr;
  s_sdl.fullscreen = false;
}

static void sdlShowWindow() {
  if (!s_sdl.window) return;
  SDL_ShowWindow(s_sdl.window);
  SDL_RaiseWindow(s_sdl.window);
}

static void sdlSetWindowIcon(const uint8_t* rgba, int width, int height) {
  if (!s_sdl.window) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom((void*)rgba, width, height, 32, width * 4,
                                                            SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(s_sdl.window, surface);
  SDL_FreeSurface(surface);
}

// The fullscreen kind is a borderless window kept above the others and placed over
// the display, as the original does. SDL's desktop-fullscreen mode would leave the
// job to the window manager, and without one (a bare X server) nothing happens.
static void sdlSetWindowFullscreen(bool fullscreen, const platformRect& area) {
  if (!s_sdl.window) return;
  s_sdl.fullscreen = fullscreen;
  if (fullscreen) {
    SDL_SetWindowBordered(s_sdl.window, SDL_FALSE);
    SDL_SetWindowAlwaysOnTop(s_sdl.window, SDL_TRUE);
    SDL_SetWindowPosition(s_sdl.window, area.left, area.top);
    SDL_SetWindowSize(s_sdl.window, area.right - area.left, area.bottom - area.top);
  } else {
    SDL_SetWindowAlwaysOnTop(s_sdl.window, SDL_FALSE);
    SDL_SetWindowBordered(s_sdl.window, SDL_TRUE);
  }
}

static bool sdlIsWindowFullscreen() { return s_sdl.window && s_sdl.fullscreen; }

static void sdlSetWindowClientRect(int x, int y, int width, int height, bool move) {
  if (!s_sdl.window) return;
  SDL_SetWindowSize(s_sdl.window, width, height);
  if (move) SDL_SetWindowPosition(s_sdl.window, x, y);
}

static bool sdlIsWindowHidden() {
  return s_sdl.window && (SDL_GetWindowFlags(s_sdl.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

static bool sdlGetWindowClientRect(platformRect* client) {
  if (!s_sdl.window) return false;
  int x, y, w, h;
  SDL_GetWindowPosition(s_sdl.window, &x, &y);
  SDL_GetWindowSize(s_sdl.window, &w, &h);
  *client = {x, y, x + w, y + h};
  return true;
}

// ---- cursor and shell ----------------------------------------------------------

static void sdlShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

static void sdlClipCursor(bool clip) {
  if (!s_sdl.window) return;
  if (clip) {
    int w, h;
    SDL_GetWindowSize(s_sdl.window, &w, &h);
    SDL_Rect rect = {0, 0, w, h};
    SDL_SetWindowMouseRect(s_sdl.window, &rect);
  } else {
    SDL_SetWindowMouseRect(s_sdl.window, nullptr);
  }
}

// SDL's warp within a window does nothing on X11 while the cursor is confined
// to the window (its pointer barriers are up), which is exactly when the game
// pulls the cursor along; a warp on the whole screen moves it all the same.
static void sdlWarpCursor(int x, int y) {
  if (!s_sdl.window) return;
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(s_sdl.window, &wx, &wy);
  if (SDL_WarpMouseGlobal(wx + x, wy + y) != 0) SDL_WarpMouseInWindow(s_sdl.window, x, y);
  platformSdlInputNoteWarp(x, y);
}

static bool sdlOpenUrl(const char* url) { return SDL_OpenURL(url) == 0; }

// SDL reads the desktop's language settings; only the first, most preferred
// entry counts, as language and country ("pt", "BR" becomes "pt_BR").
static const char* sdlGetUserLocale() {
  static char s_locale[32];
  SDL_Locale* locales = SDL_GetPreferredLocales();
  if (!locales) return nullptr;
  s_locale[0] = 0;
  if (locales[0].language) {
    snprintf(s_locale, sizeof s_locale, "%s%s%s", locales[0].language, locales[0].country ? "_" : "",
             locales[0].country ? locales[0].country : "");
  }
  SDL_free(locales);
  return s_locale[0] ? s_locale : nullptr;
}

static const platformBackend s_sdlBackend = {
    "sdl",
    sdlInit,
    sdlShutdown,
    sdlGetTimeMs,
    sdlGetTickCount,
    sdlGetTimeUs,
    sdlSleepUntilUs,
    sdlSpinUntilUs,
    sdlWaitForMessageUntilUs,
    sdlPumpMessages,
    sdlPollInput,
    sdlSwapBuffers,
    sdlShowMessageBox,
    sdlShowMessageAsk,
    sdlGetDisplayInfo,
    sdlGetWindowFrame,
    sdlCreateWindow,
    sdlDestroyWindow,
    sdlShowWindow,
    sdlSetWindowIcon,
    sdlSetWindowFullscreen,
    sdlIsWindowFullscreen,
    sdlSetWindowClientRect,
    sdlGetWindowClientRect,
    sdlIsWindowHidden,
    sdlShowCursor,
    sdlClipCursor,
    sdlWarpCursor,
    sdlOpenUrl,
    sdlGetUserLocale,
};

const platformBackend* platformGetSdlBackend() { return &s_sdlBackend; }

void* enginePlatformGetSdlWindow() { return s_sdl.window; }
