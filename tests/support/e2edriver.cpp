/*
 * Drives the whole game inside this process for end-to-end tests, either on the headless platform
 * back end or on SDL with OpenGL inside a private Xvfb server. Every piece of a run's state lives
 * in one file-level record, because the engine itself is a set of globals. start() prepares a
 * folder, puts copies of the platform, audio and render back ends in place with some of their
 * function pointers swapped for fakes, and registers callbacks that wrap the game's init, setup
 * and tick. step() runs the main loop one frame at a time on a fake clock; the input helpers push
 * keys or pointer events and then step, and the wait helpers step until a predicate holds or a
 * budget runs out. finishRun puts back the back ends, the working directory and DISPLAY, and
 * stop() asks the game to close before it forces that.
 */
#include "e2edriver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GL/glew.h>
#include <SDL.h>
#include <physfs.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>

#include "audio/audiodevice.h"
#include "base/debug.h"
#include "engine/engine.h"
#include "file/file.h"
#include "input/inputdevice.h"
#include "input/touch.h"
#include "platform/platform.h"
#include "render/rl.h"
#include "puzzle/app/kelvo.h"
#include "puzzle/app/kelvoLoading.h"
#include "puzzle/pages/kelvoPagesTier.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoInput.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoPageIds.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoCamera.h"
#include "testsupport.h"
#include "ui/ui.h"
#include "ui/uibutton.h"
#include "ui/uipopup.h"

namespace fs = std::filesystem;

namespace {

// The one run of this process: the engine is a set of globals.
struct e2eRun {
  // Set just before engineSetup and cleared only when start() resets the record; running() needs
  // it set and ended clear.
  bool active = false;
  // Set by finishRun; after that exitCode holds the result and every stepping helper stops.
  bool ended = false;
  // Stays -1 until finishRun writes the game's exit code, or 1 for a failed setup or an end that
  // was forced.
  int exitCode = -1;
  e2eBackendKind backend = E2E_HEADLESS;
  // Absolute path, which is also the working directory while the run lasts.
  std::string folder;
  // The working directory before start(); finishRun goes back to it.
  std::string previousDir;
  std::string storeDir;  // mounted before the archive when a store.xml is served
  // Raised before each engineDoUpdateAndRender, so the page-change events of a frame carry that
  // frame's number; simSeconds is derived from it.
  int frame = 0;
  // Fake milliseconds: each pump adds E2E_FRAME_MS, and the fake waits can only move it forward.
  uint32_t fakeMs = 0;
  // One entry for each page change: the page, the active slot and the frame.
  std::vector<e2ePageEvent> trace;
  // Counts of playSound calls for each slot; calls for out-of-range slots are forwarded but not
  // counted.
  int soundCounts[AUDIO_DEVICE_MAX_SOUNDS] = {};
  // All engine debug output of the run, appended with no limit.
  std::string log;
  // Screenshot request for the next swap.
  bool shotWanted = false;
  // Filled by readBackBuffer; left empty when no picture could be read.
  e2eImage shot;
  // Lives in the global record because the engine keeps a pointer to it for the whole run.
  platformBackend sdlCopy{};
  // The OpenGL back end with the window's clears and draws left out of the
  // frames no picture is taken of (drawEveryFrame off).
  rlBackend glCopy{};
  // Taken from the options; when false, frames with no shot pending are neither drawn onto the
  // window nor swapped.
  bool drawEveryFrame = false;
  // Whether the bound render target is the window (OpenGL's default framebuffer 0); updated on
  // every bind.
  bool onWindow = true;
  // The fake audio back end with playSound replaced by the counting wrapper.
  audioDeviceBackend audioCopy{};
  // The game's own page-change hook, which tracePageChange calls after recording the change.
  uiHookFn gamePageHook = nullptr;
  // Calls queued by inFrame; driverTick runs them after the game's tick.
  std::vector<std::function<void()>> inFrame;
  // The private X server of a GL run and the DISPLAY it replaced.
  pid_t xserver = -1;
  std::string savedDisplay;
  bool hadDisplay = false;
};

// Reset by assignment at the start of each run, which clears the trace, counts and log of the
// previous one.
e2eRun s_run;
// The real SDL back end; the wrappers forward to its pump and swap.
const platformBackend* s_sdl = nullptr;
// Empty means the locale function reports null to the platform.
std::string s_locale;

// The desktop's language is the test's choice, not the machine's.
const char* runLocale() { return s_locale.empty() ? nullptr : s_locale.c_str(); }
// The fake audio back end whose playSound the counting wrapper forwards to.
const audioDeviceBackend* s_fakeAudio = nullptr;

// Installed as the engine's debug output for the run.
void captureLog(const char* text) { s_run.log += text; }

// ---- hooks around the product ------------------------------------------------------

void tracePageChange() {
  // Records the page the UI reports once the change has happened, then hands on to the game's
  // hook, so the game still sees every change.
  s_run.trace.push_back({uiThisPageID(), g_ui.activeSlot, s_run.frame});
  if (s_run.gamePageHook) s_run.gamePageHook();
}

// Hook 0 is (re)registered by the game initialisation; wrap whatever it set.
void installPageTrace() {
  // Without this guard a second call would save tracePageChange as the game's hook and then call
  // itself without end.
  if (g_ui.pageHooks[UI_HOOK_PAGE_CHANGE] == tracePageChange) return;
  s_run.gamePageHook = g_ui.pageHooks[UI_HOOK_PAGE_CHANGE];
  g_ui.pageHooks[UI_HOOK_PAGE_CHANGE] = tracePageChange;
}

// PHYSFS_mount with appendToPath 0 puts the served folder at the front of the search path, so its
// files are found before the archive's.
bool driverAppInit(void* user) {
  bool ok = kelvoAppInit(user);
  // A served store.xml wins over the archive's copy.
  if (!s_run.storeDir.empty()) PHYSFS_mount(s_run.storeDir.c_str(), nullptr, 0);
  return ok;
}

// The trace goes in after setup, because setup registers hook 0 again.
bool driverAppSetup(void* user) {
  bool ok = kelvoAppSetup(user);
  installPageTrace();
  return ok;
}

// The platform picks SDL's input devices only for its own back-end table; the
// copy with the fake clock reads them as well.
void useSdlInputDevices() {
  // Only an SDL run with its input set up needs this; the second check leaves a device that is
  // already in place alone.
  if (s_run.backend != E2E_SDL_GL || !g_platformInput.setUp) return;
  if (g_platformInput.device == platformGetSdlInputDevice()) return;
  g_platformInput.device = platformGetSdlInputDevice();
  // The new device is opened here, because the platform opened only the device it chose itself.
  g_platformInput.keyboardOpen = g_platformInput.device->open();
}

// Both installers run on every tick and return at once when nothing changed, so a hook the game
// registers again is wrapped again before the next page change.
bool driverTick(void* user) {
  installPageTrace();
  useSdlInputDevices();
  bool ok = kelvoTick(user);
  if (!s_run.inFrame.empty()) {
    // Swapping the queue out empties it before the calls run, so each call runs once and a call
    // queued from inside one waits for a later frame.
    std::vector<std::function<void()>> calls;
    calls.swap(s_run.inFrame);
    // The queued calls then act on the main page slot even while an overlay is in front.
    uiSetSlot(UI_SLOT_MAIN);
    for (const auto& fn : calls) fn();
  }
  return ok;
}

// Sounds: the recording device, with every start counted. A one-shot sound ends
// at once, so the recorder never runs out of records in a long script.
int countingPlaySound(int slot, bool loop, float volume) {
  if (slot >= 0 && slot < AUDIO_DEVICE_MAX_SOUNDS) ++s_run.soundCounts[slot];
  audioFakeState* fake = audioFakeGetState();
  // Every one-shot record still playing is stopped before the new sound starts; looping records
  // keep playing.
  for (audioFakeRecord& record : fake->records) {
    if (record.playing && !record.loop) record.playing = false;
  }
  return s_fakeAudio->playSound(slot, loop, volume);
}

// The SDL back end with a fake clock (16 ms per pass) and a look at the back
// buffer before it is presented.
uint32_t fakeTimeMs() { return s_run.fakeMs; }
// Starts at 1000000 and rises by one for every 1000 ms of fake time.
uint32_t fakeTickCount() { return 1000000u + s_run.fakeMs / 1000u; }
// The run's frames are the fake clock's, never the display's: the settings turn
// the frame cap off, and the pacing's own clock and waits are the fake ones too,
// so nothing ever sleeps on real time.
uint64_t fakeTimeUs() { return (uint64_t)s_run.fakeMs * 1000u; }
void fakeWaitUntilUs(uint64_t timeUs) {
  // Rounds up to whole milliseconds, so a wait never ends early: 16500 us becomes 17 ms.
  const uint64_t ms = (timeUs + 999u) / 1000u;
  // Only ever moves forward; a deadline already passed leaves the clock where it is.
  if (ms > s_run.fakeMs) s_run.fakeMs = (uint32_t)ms;
}
// Moves the clock to the deadline and returns false at once, without real waiting.
bool fakeWaitForMessageUntilUs(uint64_t timeUs) {
  fakeWaitUntilUs(timeUs);
  return false;
}

void sdlPumpWithClock() {
  // The clock moves before SDL's pump, so each frame's update reads a time one frame later than
  // the last.
  s_run.fakeMs += E2E_FRAME_MS;
  s_sdl->pumpMessages();
}

// Reads the back buffer before it is presented; does nothing while the screen size is not known
// yet.
void readBackBuffer() {
  int w = g_engine.screenWidth, h = g_engine.screenHeight;
  if (w <= 0 || h <= 0) return;
  std::vector<uint8_t> pixels((size_t)w * h * 3);
  glReadBuffer(GL_BACK);
  // Packs rows with no padding; otherwise a row of 1366 pixels (4098 bytes) would be padded to
  // 4100 and the rows would slip.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  e2eImage image;
  image.width = w;
  image.height = h;
  image.rgb.resize(pixels.size());
  // GL gives the bottom row first; copying row h-1-y into row y puts the top row first, as the PNG
  // writer expects.
  for (int y = 0; y < h; ++y) {
    memcpy(&image.rgb[(size_t)y * w * 3], &pixels[(size_t)(h - 1 - y) * w * 3], (size_t)w * 3);
  }
  s_run.shot = std::move(image);
}

// Whether this frame's drawing onto the window is looked at. Off-screen
// targets are always drawn: what they hold may be used frames later.
bool windowUnseen() { return s_run.onWindow && !s_run.drawEveryFrame && !s_run.shotWanted; }

void sdlSwapWithShot() {
  // A shot frame reads the picture and then swaps; a plain frame returns before the swap unless
  // every frame is drawn.
  if (s_run.shotWanted) {
    readBackBuffer();
    s_run.shotWanted = false;
  } else if (!s_run.drawEveryFrame) {
    return;
  }
  s_sdl->swapBuffers();
}

// Rasterizing a frame on the software driver costs far more than the game's
// own work, and a test looks only at the frames it takes a picture of.
void glEndPrimitiveSeen(rlContext* ctx) {
  if (windowUnseen()) {
    rlPreparePrimitive(ctx);
    return;
  }
  // Frames that are looked at, and any off-screen target, draw through the real GL back end.
  rlGetGLBackend()->endPrimitive(ctx);
}

void glClearSeen(bool colour, bool depth) {
  if (windowUnseen()) {
    // The state the clear leaves behind, for the draws that follow.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    // Depth writes are turned off only when a depth clear was asked for and a depth buffer exists.
    if (g_rl.depthAvailable && depth) glDepthMask(GL_FALSE);
    return;
  }
  rlGetGLBackend()->clear(colour, depth);
}

void glBindRenderTargetSeen(rlRenderTarget* target) {
  rlGetGLBackend()->bindRenderTarget(target);
  // The target is bound first, then recorded, so windowUnseen already sees the new target for the
  // draws that follow.
  s_run.onWindow = target->framebuffer == 0;
}

// The current test as "Suite.Name", or "run" outside a test; anything other than letters, digits,
// '.', '_' and '-' becomes '_', so "Pack/Case.Run/0" gives "Pack_Case.Run_0", usable as a folder
// name.
std::string testName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return "run";
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    if (!isalnum((unsigned char)c) && c != '.' && c != '_' && c != '-') c = '_';
  }
  return name;
}

// The ratio comes from exact cross products: 1024x768 gives 1024*3 == 768*4, so 4:3; 1280x800
// gives 1280*10 == 800*16, so 16:10; any other size is written as 16:9. The frame cap is always
// written off.
std::string configText(const e2eOptions& o) {
  int ratioW = 16, ratioH = 9;
  if (o.width * 3 == o.height * 4) {
    ratioW = 4;
    ratioH = 3;
  } else if (o.width * 10 == o.height * 16) {
    ratioW = 16;
    ratioH = 10;
  }
  return std::string("<settings fullscreen=\"") + (o.fullscreen ? "true" : "false") + "\" width=\"" +
         std::to_string(o.width) + "\" height=\"" + std::to_string(o.height) + "\" aspectRatioWidth=\"" +
         std::to_string(ratioW) + "\" aspectRatioHeight=\"" + std::to_string(ratioH) + "\" frameCap=\"false\" />\n";
}

// The inverse of the platform's SDL key table.
int sdlScancodeOf(int key) {
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    if (platformSdlScancodeToKey(sc) == key) return sc;
  }
  return SDL_SCANCODE_UNKNOWN;
}

// 0 when the platform has no SDL window.
uint32_t sdlWindowId() {
  SDL_Window* window = static_cast<SDL_Window*>(enginePlatformGetSdlWindow());
  return window ? SDL_GetWindowID(window) : 0;
}

void pushSdlKey(int key, bool down) {
  SDL_Event event;
  // Zeroed so that repeat, modifiers and keycode stay 0; only the scancode, the state and the
  // window are filled in.
  memset(&event, 0, sizeof(event));
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = (SDL_Scancode)sdlScancodeOf(key);
  event.key.windowID = sdlWindowId();
  SDL_PushEvent(&event);
}

// Logical units to window pixels (the landscape layout, no rotation).
void toWindow(float lx, float ly, int* wx, int* wy) {
  // A scale of zero or less counts as 1; otherwise window pixels are logical units divided by the
  // scale, rounded, so 100 units at scale 0.5 give 200 pixels.
  float sx = g_engine.logicalScaleX > 0 ? g_engine.logicalScaleX : 1.0f;
  float sy = g_engine.logicalScaleY > 0 ? g_engine.logicalScaleY : 1.0f;
  *wx = (int)lroundf(lx / sx);
  *wy = (int)lroundf(ly / sy);
}

void pushSdlMouse(uint32_t type, int x, int y) {
  // The platform reads a held pointer from the system's cursor: put it there.
  if (SDL_Window* window = static_cast<SDL_Window*>(enginePlatformGetSdlWindow())) SDL_WarpMouseInWindow(window, x, y);
  SDL_Event event;
  memset(&event, 0, sizeof(event));
  event.type = type;
  // A motion event fills the motion fields; a press or release fills the button fields with the
  // left button and a single click.
  if (type == SDL_MOUSEMOTION) {
    event.motion.windowID = sdlWindowId();
    event.motion.x = x;
    event.motion.y = y;
  } else {
    event.button.windowID = sdlWindowId();
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
  }
  SDL_PushEvent(&event);
}

// The overlay slot while a popup is open, otherwise the main slot; topPageId makes the same
// choice.
const uiPage* topSlotPage() {
  int slot = uiPopupIsOpen() ? UI_SLOT_OVERLAY : UI_SLOT_MAIN;
  return &g_ui.slots[slot];
}

int topPageId() { return uiPopupIsOpen() ? uiPopupCurrentPage() : uiGetCurrentPage(); }

// A private X server of exactly the run's size, so the window covers it and no
// other test's window can take the keyboard. It dies with this process.
bool startPrivateX(int width, int height, std::string* display, pid_t* pid) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t child = fork();
  if (child == 0) {
    // The server gets SIGKILL when this process dies, so it never outlives the tests.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(fds[0]);
    // The server's standard output and error are thrown away.
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    std::string fd = std::to_string(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -displayfd makes Xvfb choose a free display number and write it to the given descriptor;
    // -nolisten tcp keeps it off the network.
    execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
          (char*)nullptr);
    // Only reached when exec fails; the parent then reads end of file and reports failure.
    _exit(127);
  }
  // The parent closes its copy of the write end first, so a read sees end of file once the child
  // has gone.
  close(fds[1]);
  if (child < 0) {
    close(fds[0]);
    return false;
  }
  // The server writes its number and the newline separately, and ends itself
  // when the second write finds the pipe closed: read up to the newline.
  char buffer[32] = {0};
  ssize_t got = 0;
  // One byte is left free so the zeroed buffer stays NUL-terminated for atoi.
  while (got < (ssize_t)sizeof(buffer) - 1) {
    ssize_t n = read(fds[0], buffer + got, sizeof(buffer) - 1 - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
    if (buffer[got - 1] == '\n') break;
  }
  close(fds[0]);
  // No number, or no newline: the server is killed and reaped, and the caller may try again.
  if (got <= 0 || buffer[got - 1] != '\n') {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return false;
  }
  *display = ":" + std::to_string(atoi(buffer));
  *pid = child;
  return true;
}

void stopPrivateX() {
  if (s_run.xserver > 0) {
    kill(s_run.xserver, SIGTERM);
    int status = 0;
    // Polls up to 50 times, 20 ms apart (about one second), before falling back to SIGKILL.
    for (int i = 0; i < 50 && waitpid(s_run.xserver, &status, WNOHANG) == 0; ++i) usleep(20000);
    if (waitpid(s_run.xserver, &status, WNOHANG) == 0) {
      kill(s_run.xserver, SIGKILL);
      waitpid(s_run.xserver, nullptr, 0);
    }
  }
  s_run.xserver = -1;
  // DISPLAY is set back, or removed when it was not set before the run.
  if (s_run.hadDisplay) setenv("DISPLAY", s_run.savedDisplay.c_str(), 1);
  else unsetenv("DISPLAY");
}

// Half-open: a point on the right or bottom edge (x == r.z or y == r.w) lies outside.
bool pointInRect(const vec4& r, float x, float y) { return x >= r.x && x < r.z && y >= r.y && y < r.w; }

}  // namespace

// =============================================================================
// Pictures
// =============================================================================

bool e2eImage::isUniform(int tolerance) const {
  // Each channel of every pixel is compared with the same channel of the first pixel; an image
  // with no whole pixel counts as uniform.
  if (rgb.size() < 3) return true;
  for (size_t i = 0; i < rgb.size(); i += 3) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs((int)rgb[i + c] - (int)rgb[c]) > tolerance) return false;
    }
  }
  return true;
}

bool e2eImage::meanColour(int x, int y, int radius, float out[3]) const {
  double sum[3] = {0, 0, 0};
  int n = 0;
  // The square of side 2*radius+1 is clipped to the image: radius 2 at (0,0) averages the 3x3 = 9
  // pixels that remain.
  for (int yy = std::max(0, y - radius); yy <= std::min(height - 1, y + radius); ++yy) {
    for (int xx = std::max(0, x - radius); xx <= std::min(width - 1, x + radius); ++xx) {
      const uint8_t* p = &rgb[((size_t)yy * width + xx) * 3];
      for (int c = 0; c < 3; ++c) sum[c] += p[c];
      ++n;
    }
  }
  // False only when the square lies wholly outside the image; otherwise the means are in 0..1.
  if (n == 0) return false;
  for (int c = 0; c < 3; ++c) out[c] = (float)(sum[c] / n / 255.0);
  return true;
}

bool e2eImage::meanColourAt(float fx, float fy, int radius, float out[3]) const {
  // Fractions of the size: fx 0.5 on a width of 1280 gives x 640; fx 1.0 with radius 0 lies past
  // the last column and returns false.
  return meanColour((int)(fx * width), (int)(fy * height), radius, out);
}

int e2eImage::coarseColourCount() const {
  std::set<int> seen;
  // Keeps the top four bits of each channel as a 12-bit key, so the count is at most 4096;
  // (255,128,0) gives 15<<8 | 8<<4 | 0 = 3968.
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) seen.insert((rgb[i] >> 4) << 8 | (rgb[i + 1] >> 4) << 4 | (rgb[i + 2] >> 4));
  return (int)seen.size();
}

::testing::AssertionResult e2eColourNear(const float colour[3], float r, float g, float b, float tolerance) {
  const float want[3] = {r, g, b};
  // Fails on the first channel whose absolute difference is more than the tolerance, and reports
  // all three channels.
  for (int c = 0; c < 3; ++c) {
    if (std::fabs(colour[c] - want[c]) > tolerance) {
      return ::testing::AssertionFailure() << "colour (" << colour[0] << ", " << colour[1] << ", " << colour[2]
                                           << ") is not near (" << r << ", " << g << ", " << b << ") +- " << tolerance;
    }
  }
  return ::testing::AssertionSuccess();
}

// =============================================================================
// The driver
// =============================================================================

static void finishRun(int code) {
  // Marks the end before anything is undone, so running() is already false for the steps that
  // follow.
  s_run.ended = true;
  s_run.exitCode = code;
  engineSetDebugOutput(nullptr);
  audioDeviceUseBackend(audioGetMixerBackend());
  // The archive layer outlives a run: a served store.xml must not reach the next one.
  if (!s_run.storeDir.empty() && PHYSFS_isInit()) PHYSFS_unmount(s_run.storeDir.c_str());
  if (!s_run.previousDir.empty()) fs::current_path(s_run.previousDir);
  if (s_run.backend == E2E_SDL_GL) {
    rlUseBackend(nullptr);
    stopPrivateX();
  }
}

e2eDriver::e2eDriver() {}

e2eDriver::~e2eDriver() {
  // A run left going at destruction is stopped, which also puts back the back ends and the working
  // directory.
  if (s_run.active && !s_run.ended) stop();
}

::testing::AssertionResult e2eDriver::start(const e2eOptions& options) {
  // Only one run may go at a time, because all its state is global.
  if (s_run.active && !s_run.ended) return ::testing::AssertionFailure() << "a run is still going";
  std::string archive = testBinaryPath("game/resources/vedevizaro.dat");
  struct stat st;
  if (stat(archive.c_str(), &st) != 0) return ::testing::AssertionFailure() << "no archive at " << archive << " (build target assets)";

  // Every field is reset; the back-end copies are filled in again below.
  s_run = e2eRun();
  s_run.backend = options.backend;
  s_run.previousDir = fs::current_path().string();
  // Without a folder the name comes from the test, relative to the current directory.
  std::string folder = options.folder.empty() ? "e2e_" + testName() : options.folder;
  std::error_code ec;
  // keepFolder reuses a folder as an earlier run left it, as e2eReadSaved does to read saves back.
  if (!options.keepFolder) {
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    fs::create_directory_symlink(testBinaryPath("game/resources"), folder + "/resources", ec);
    // Each filesystem call sets ec, clearing it on success, so only the symlink's error is tested
    // here.
    if (ec) return ::testing::AssertionFailure() << "cannot link the resources into " << folder << ": " << ec.message();
    // The level file is read from the archive, or beside the game when the
    // archive does not carry it.
    std::string levels;
    if (testReadFile(testSourcePath("data/levels/levels_jubix.txt"), &levels)) {
      fs::create_directories(folder + "/assets", ec);
      testWriteFile(folder + "/assets/levels_jubix.txt", levels);
    }
  }
  // Made absolute because the working directory changes to it below.
  s_run.folder = fs::absolute(folder).string();
  e2eOptions written = options;
  // A GL run fills its own screen of the asked size (windows only come in 16:9).
  if (options.backend == E2E_SDL_GL) written.fullscreen = true;
  if (!testWriteFile(s_run.folder + "/config.txt", configText(written))) {
    return ::testing::AssertionFailure() << "cannot write config.txt";
  }
  if (!options.saveFiles.empty()) {
    fs::create_directories(s_run.folder + "/savegame", ec);
    // Each entry is a file name under savegame and that file's bytes.
    for (const auto& file : options.saveFiles) testWriteFile(s_run.folder + "/savegame/" + file.first, file.second);
  }
  if (!options.storeXml.empty()) {
    s_run.storeDir = s_run.folder + "/served";
    // Under the same path the game asks for (its asset folder), so that it
    // shadows the archive's copy, and scrambled as the packer stores files:
    // everything read through the archive layer is unscrambled.
    std::string served = options.storeXml;
    // &served[0] needs a non-empty string, which the check above ensures.
    fileUnscramble(&served[0], (int)served.size(), fileGetArchiveKey());
    fs::create_directories(s_run.storeDir + "/assets/data/store", ec);
    testWriteFile(s_run.storeDir + "/assets/data/store/store.xml", served);
  }
  // The prepare hook sees the finished folder before the working directory moves and before the
  // engine starts.
  if (options.prepare) options.prepare(s_run.folder);
  fs::current_path(s_run.folder);

  // Log capture and the counting audio are in place before engine setup, so the game's earliest
  // output and sounds are caught.
  engineSetDebugOutput(captureLog);
  s_fakeAudio = audioGetFakeBackend();
  s_run.audioCopy = *s_fakeAudio;
  s_run.audioCopy.playSound = countingPlaySound;
  audioDeviceUseBackend(&s_run.audioCopy);

  s_locale = options.locale;
  if (options.backend == E2E_HEADLESS) {
    // The headless platform is reset and given the fixed frame length; frame limit 0 and the
    // locale are set before it becomes the back end.
    platformHeadlessReset();
    platformHeadlessInputReset();
    platformHeadlessSetFrameMs(E2E_FRAME_MS);
    platformHeadlessSetFrameLimit(0);
    platformHeadlessSetUserLocale(options.locale.c_str());
    if (options.fullscreen) {
      // A fullscreen run has its display and work area set to exactly the asked size.
      platformRect screen = {0, 0, options.width, options.height};
      platformHeadlessSetDisplay(screen, screen);
    }
    enginePlatformUseBackend(platformGetHeadlessBackend());
  } else {
    // Checked before DISPLAY is touched, so a failure here leaves the environment as it was.
    if (access("/usr/bin/Xvfb", X_OK) != 0) return ::testing::AssertionFailure() << "a GL run needs /usr/bin/Xvfb";
    const char* previous = getenv("DISPLAY");
    s_run.hadDisplay = previous != nullptr;
    if (previous) s_run.savedDisplay = previous;
    std::string display;
    bool started = false;
    // Another server starting at the same moment can take the display first.
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
      started = startPrivateX(options.width, options.height, &display, &s_run.xserver);
      if (!started) usleep(200000);
    }
    if (!started) {
      // The working directory is put back before failing, because no run will call finishRun.
      fs::current_path(s_run.previousDir);
      return ::testing::AssertionFailure() << "Xvfb would not start";
    }
    setenv("DISPLAY", display.c_str(), 1);
    // Without WAYLAND_DISPLAY, SDL opens its window on the private X server.
    unsetenv("WAYLAND_DISPLAY");
    s_sdl = platformGetSdlBackend();
    // The real back end is copied whole and only the clock, waits, pump, swap and locale are
    // replaced; the originals stay reachable through s_sdl.
    s_run.sdlCopy = *s_sdl;
    s_run.sdlCopy.getTimeMs = fakeTimeMs;
    s_run.sdlCopy.getTickCount = fakeTickCount;
    s_run.sdlCopy.getTimeUs = fakeTimeUs;
    s_run.sdlCopy.sleepUntilUs = fakeWaitUntilUs;
    s_run.sdlCopy.spinUntilUs = fakeWaitUntilUs;
    s_run.sdlCopy.waitForMessageUntilUs = fakeWaitForMessageUntilUs;
    s_run.sdlCopy.pumpMessages = sdlPumpWithClock;
    s_run.sdlCopy.swapBuffers = sdlSwapWithShot;
    s_run.sdlCopy.getUserLocale = runLocale;
    enginePlatformUseBackend(&s_run.sdlCopy);
    s_run.drawEveryFrame = options.drawEveryFrame;
    // The same copy-and-replace for the GL renderer: only the clear, the primitive draw and the
    // target bind change.
    s_run.glCopy = *rlGetGLBackend();
    s_run.glCopy.endPrimitive = glEndPrimitiveSeen;
    s_run.glCopy.clear = glClearSeen;
    s_run.glCopy.bindRenderTarget = glBindRenderTargetSeen;
    rlUseBackend(&s_run.glCopy);
  }

  engineInit(nullptr);
  engineInit_setWindowsInstance(nullptr);
  kelvoConfigureApp();
  // Registered after kelvoConfigureApp, so the engine calls these wrappers, which call the game's
  // own functions.
  engineInit_setCallback(ENGINE_CB_INIT, driverAppInit);
  engineInit_setCallback(ENGINE_CB_SETUP, driverAppSetup);
  engineInit_setCallback(ENGINE_CB_UPDATE, driverTick);
  // Set before engineSetup, so a failed setup still passes through finishRun.
  s_run.active = true;
  if (!engineSetup()) {
    engineUnSetup();
    std::string log = s_run.log;
    finishRun(1);
    // The failure carries up to the first 4000 characters of the captured log.
    return ::testing::AssertionFailure() << "the game would not set up:\n" << log.substr(0, 4000);
  }
  engineDoUpdatesUntilReady();
  ended_ = false;
  return ::testing::AssertionSuccess();
}

bool e2eDriver::running() const { return s_run.active && !s_run.ended; }
const std::string& e2eDriver::folder() const { return s_run.folder; }
e2eBackendKind e2eDriver::backend() const { return s_run.backend; }
int e2eDriver::frame() const { return s_run.frame; }
// 60 frames at 16 ms each give 0.96 s.
float e2eDriver::simSeconds() const { return s_run.frame * (E2E_FRAME_MS / 1000.0f); }
bool e2eDriver::exited() const { return s_run.ended; }
int e2eDriver::exitCode() const { return s_run.exitCode; }
std::string e2eDriver::log() const { return s_run.log; }


void e2eDriver::step(int frames) {
  // One frame as the platform's main loop runs it: pump messages, check for quit, apply a
  // window-mode change, then update and render.
  for (int i = 0; i < frames && running(); ++i) {
    // One pass of the platform's main loop.
    enginePlatformGetBackend()->pumpMessages();
    if (g_platform.quitMessage) {
      // A quit message ends the run with the platform's exit code; the loop stops at once.
      finishRun(g_platform.exitCode);
      return;
    }
    if (engineCheckFlag(ENGINE_FLAG_WINDOW_MODE)) {
      engineClearFlag(ENGINE_FLAG_WINDOW_MODE);
      enginePlatformUpdateWindowSize();
    }
    ++s_run.frame;
    // A false return ends the run: the platform's exit code when the quit flag is set, otherwise
    // 1.
    if (!engineDoUpdateAndRender()) {
      bool quit = engineCheckFlag(ENGINE_FLAG_QUIT);
      engineUnSetup();
      finishRun(quit ? g_platform.exitCode : 1);
      return;
    }
  }
}

// The function runs inside the very next frame, after the game's tick, with the main slot
// selected.
void e2eDriver::inFrame(const std::function<void()>& fn) {
  s_run.inFrame.push_back(fn);
  step(1);
}

// Rounded up: 0.1 s at 16 ms gives 6.25, so 7 frames.
void e2eDriver::stepSeconds(float seconds) { step((int)std::ceil(seconds * 1000.0f / E2E_FRAME_MS)); }

::testing::AssertionResult e2eDriver::waitUntil(const std::function<bool()>& pred, float maxSimSeconds,
                                                const char* what) {
  int limit = (int)std::ceil(maxSimSeconds * 1000.0f / E2E_FRAME_MS);
  // The predicate is checked before each step and once more after the last, so a budget of N
  // frames tries N+1 times and needs no step when it already holds.
  for (int i = 0; i <= limit; ++i) {
    if (!running()) return ::testing::AssertionFailure() << "the game ended (exit " << s_run.exitCode << ") while waiting for " << what;
    if (pred()) return ::testing::AssertionSuccess();
    step(1);
  }
  return ::testing::AssertionFailure() << what << " not reached in " << maxSimSeconds
                                       << " s of game time; page " << uiGetCurrentPage() << ", overlay "
                                       << uiPopupCurrentPage() << ", trace " << ::testing::PrintToString(pageTraceIds());
}

bool e2eDriver::topPageTakesInput() const {
  const uiPage* page = topSlotPage();
  // Input is taken once the top page's transition is more than three quarters through.
  return page->transitionTime > page->transitionEnd * 0.75f;
}

int e2eDriver::topPage() const { return topPageId(); }

::testing::AssertionResult e2eDriver::waitPage(int page, float maxSimSeconds) {
  std::string what = "page " + std::to_string(page);
  return waitUntil(
      [&] {
        bool shown = uiPopupIsOpen() ? uiPopupCurrentPage() == page : uiGetCurrentPage() == page;
        // Besides being on the top slot, the page needs no outgoing page left and a transition far
        // enough along to take input.
        return shown && uiGetOutgoingPage() == 0 && topPageTakesInput();
      },
      maxSimSeconds, what.c_str());
}

::testing::AssertionResult e2eDriver::waitForBackground(const std::function<bool()>& pred, const char* what,
                                                        double maxWallSeconds) {
  // The budget is wall-clock time, with no limit on the number of frames stepped.
  const testDeadline giveUp(maxWallSeconds);
  const int firstFrame = s_run.frame;
  for (;;) {
    if (!running()) return ::testing::AssertionFailure() << "the game ended (exit " << s_run.exitCode << ") while waiting for " << what;
    if (pred()) return ::testing::AssertionSuccess();
    if (giveUp.passed()) break;
    step(1);
  }
  return ::testing::AssertionFailure() << what << " not reached in " << maxWallSeconds << " s (" << s_run.frame - firstFrame
                                       << " frames); loading stage " << g_kelvoState.loadingStage << ", page "
                                       << uiGetCurrentPage() << ", overlay " << uiPopupCurrentPage() << ", trace "
                                       << ::testing::PrintToString(pageTraceIds());
}

::testing::AssertionResult e2eDriver::waitLoaded(double maxWallSeconds) {
  return waitForBackground(
      [] { return g_kelvoState.loadingStage == KELVO_LOADING_DONE && uiGetCurrentPage() != 0 && uiGetCurrentPage() != 6; },
      "the end of loading", maxWallSeconds);
}

::testing::AssertionResult e2eDriver::startOnMainMenu(const e2eOptions& options) {
  ::testing::AssertionResult ok = start(options);
  // Each stage runs only when the one before it succeeded; the result is the first failure.
  if (ok) ok = waitLoaded();
  if (ok) ok = waitPage(KELVO_PAGE_MAINMENU, 10);
  return ok;
}

::testing::AssertionResult e2eDriver::playFirstLevel() {
  // The tier and the stage are set inside a tick, where the game's own code would set them.
  inFrame([] {
    g_currentProfile->currentTier = E2E_FIRST_TIER;
    kelvoGoToStage(E2E_FIRST_STAGE, 1.3f);
  });
  ::testing::AssertionResult ok = waitPage(KELVO_PAGE_GAME, 15);
  if (ok) {
    ok = waitUntil([] { return e2eCurrentGame() && e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; }, 20,
                   "play to begin");
  }
  return ok;
}

// ---- input --------------------------------------------------------------------

void e2eDriver::keyDown(int key) {
  if (s_run.backend == E2E_HEADLESS) {
    platformHeadlessKeyDown(key);
    // Escape is also posted as a platform key-down message on top of the key state.
    if (key == E2E_KEY_ESCAPE) platformHeadlessPostMessage(PLATFORM_MSG_KEYDOWN, PLATFORM_KEY_ESCAPE, 0);
  } else {
    pushSdlKey(key, true);
  }
}

void e2eDriver::keyUp(int key) {
  if (s_run.backend == E2E_HEADLESS) {
    platformHeadlessKeyUp(key);
  } else {
    pushSdlKey(key, false);
  }
}

void e2eDriver::tapKey(int key) {
  if (s_run.backend == E2E_HEADLESS) {
    // The key goes down and up before the single frame that follows.
    platformHeadlessKeyTap(key);
    if (key == E2E_KEY_ESCAPE) platformHeadlessPostMessage(PLATFORM_MSG_KEYDOWN, PLATFORM_KEY_ESCAPE, 0);
  } else {
    pushSdlKey(key, true);
    pushSdlKey(key, false);
  }
  step(1);
}

void e2eDriver::pointerMove(float lx, float ly) {
  int x, y;
  toWindow(lx, ly, &x, &y);
  if (s_run.backend == E2E_HEADLESS) platformHeadlessMouseMove(x, y);
  else pushSdlMouse(SDL_MOUSEMOTION, x, y);
  step(1);
}

void e2eDriver::pointerDown(float lx, float ly) {
  int x, y;
  toWindow(lx, ly, &x, &y);
  if (s_run.backend == E2E_HEADLESS) {
    // The pointer moves first, so the press is seen at the same place.
    platformHeadlessMouseMove(x, y);
    platformHeadlessMouseDown(x, y);
  } else {
    pushSdlMouse(SDL_MOUSEMOTION, x, y);
    pushSdlMouse(SDL_MOUSEBUTTONDOWN, x, y);
  }
  step(1);
}

void e2eDriver::pointerUp(float lx, float ly) {
  int x, y;
  toWindow(lx, ly, &x, &y);
  if (s_run.backend == E2E_HEADLESS) platformHeadlessMouseUp(x, y);
  else pushSdlMouse(SDL_MOUSEBUTTONUP, x, y);
  step(1);
}

::testing::AssertionResult e2eDriver::buttonCentre(int buttonId, float* x, float* y) {
  int page = topPageId();
  // Looked up on the topmost page: the popup's when one is open.
  uiButton* b = uiFindButtonOnPage(buttonId, page);
  if (!b) return ::testing::AssertionFailure() << "no button " << buttonId << " on page " << page;
  if (!uiButtonIsVisible(b)) return ::testing::AssertionFailure() << "button " << buttonId << " on page " << page << " is hidden";
  if (!uiButtonIsEnabled(b)) return ::testing::AssertionFailure() << "button " << buttonId << " on page " << page << " is disabled";
  vec4 r = uiButtonGetDrawHitRect(b);
  // Needs the draw-rectangles state and a hit rectangle of positive width and height.
  if (!uiButtonHasState(b, UIBUTTON_STATE_DRAW_RECTS) || !(r.z > r.x && r.w > r.y)) {
    return ::testing::AssertionFailure() << "button " << buttonId << " on page " << page << " has no drawn rectangle";
  }
  *x = (r.x + r.z) * 0.5f;
  *y = (r.y + r.w) * 0.5f;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult e2eDriver::click(int buttonId) {
  float x = 0, y = 0;
  ::testing::AssertionResult found = buttonCentre(buttonId, &x, &y);
  // A page lays some buttons out in its draw: the toolkit takes them up on
  // the next frame.
  for (int i = 0; i < 3 && !found && running(); ++i) {
    step(1);
    found = buttonCentre(buttonId, &x, &y);
  }
  if (!found) return found;
  return clickAt(x, y);
}

::testing::AssertionResult e2eDriver::clickAt(float x, float y) {
  if (!running()) return ::testing::AssertionFailure() << "the game is not running";
  pointerDown(x, y);
  pointerUp(x, y);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult e2eDriver::clickOutside() {
  int page = topPageId();
  float w = g_engine.logicalWidth, h = g_engine.logicalHeight;
  // A grid of candidates from the middle outwards; the first that no button covers.
  for (int ring = 0; ring < 10; ++ring) {
    for (int i = -ring; i <= ring; ++i) {
      for (int j = -ring; j <= ring; ++j) {
        if (std::max(std::abs(i), std::abs(j)) != ring) continue;
        float x = w * (0.5f + 0.045f * i), y = h * (0.5f + 0.045f * j);
        bool covered = false;
        for (const uiButton& b : g_uiButtons) {
          if (b.id < 0) continue;
          // Only buttons whose id resolves to this very button on the page count; ids below zero
          // are skipped.
          if (uiFindButtonOnPage(b.id, page) != &b) continue;
          if (pointInRect(uiButtonGetDrawHitRect(&b), x, y) || pointInRect(uiButtonGetDrawRect(&b), x, y)) covered = true;
        }
        if (!covered) return clickAt(x, y);
      }
    }
  }
  return ::testing::AssertionFailure() << "every point tried lies on a button of page " << page;
}

// ---- play ---------------------------------------------------------------------

int e2eReadSaved(const std::string& folder, const std::function<int()>& read) {
  // A second run on the kept folder; read() is called after loading, -1 is returned when start or
  // loading fails, and the run is always stopped.
  e2eDriver d;
  e2eOptions options;
  options.folder = folder;
  options.keepFolder = true;
  int value = -1;
  if (d.start(options) && d.waitLoaded()) value = read();
  d.stop();
  return value;
}

kelvoGame* e2eCurrentGame() {
  if (!g_currentProfile) return nullptr;
  int pane = g_currentProfile->currentPane;
  // Only panes 0 to 3 have a game.
  return pane >= 0 && pane <= 3 ? kelvoGetGame(pane) : nullptr;
}

std::vector<std::pair<int, int>> e2eSolutionOf(int level) {
  std::vector<std::pair<int, int>> moves;
  // Empty for an out-of-range level or a level without a stored solution; each pair is a hero and
  // a move.
  if (level < 0 || level >= KELVO_NUM_LEVELS) return moves;
  const kelvoMoveList* solution = g_levelMaps[level].getSolution();
  if (!solution) return moves;
  for (int i = 0; i < solution->getNumMoves(); ++i) moves.push_back({solution->getHeroUsed(i), solution->getMove(i)});
  return moves;
}

// Every pane of the stage except the current one gets level state 2, a score of par and a replay
// of the stored solution with move m timed at m + 0.5.
void e2eWinOtherPanesWithReplays(int stage) {
  for (int pane = 0; pane < 4; ++pane) {
    const int level = g_stages[stage].levels[pane];
    if (pane == g_currentProfile->currentPane) continue;
    g_currentProfile->levelsCompleted[level] = 2;
    g_currentProfile->levelScore[level] = g_mapLibrary.getPar(level);
    const kelvoMoveList* solution = g_mapLibrary.getMap(level)->getSolution();
    kelvoMoveList& replay = g_currentProfile->replays[level];
    replay.allocate(solution->getNumMoves());
    for (int m = 0; m < solution->getNumMoves(); ++m)
      replay.set(m, solution->getMove(m), solution->getHeroUsed(m), 1.0f * m + 0.5f);
    replay.setNumMoves(solution->getNumMoves());
  }
}

int e2eDriver::solutionLength() const {
  kelvoGame* game = e2eCurrentGame();
  if (!game) return -1;
  const kelvoMoveList* solution = g_levelMaps[game->getLevelId()].getSolution();
  // -1 when no game is current or its level has no solution.
  return solution ? solution->getNumMoves() : -1;
}

static int keyOfMove(int direction) {
  switch (direction) {
    case KELVO_MOVE_UP: return E2E_KEY_UP;
    case KELVO_MOVE_RIGHT: return E2E_KEY_RIGHT;
    case KELVO_MOVE_DOWN: return E2E_KEY_DOWN;
    // Any value other than up, right or down is played as left.
    default: return E2E_KEY_LEFT;
  }
}

static bool gameSettledForInput(kelvoGame* game) {
  return game && game->getState() == KELVOGAME_STATE_PLAYING && kelvoRunIsSettled(game) && uiGetCurrentPage() == 1 &&
         !uiPopupIsOpen() && uiGetOutgoingPage() == 0;
}

// Plays the moves ({hero, direction}), each once the board settled.
static ::testing::AssertionResult playMoveList(e2eDriver* d, const std::vector<std::pair<int, int>>& moves,
                                               bool lastByPointer) {
  kelvoGame* game = e2eCurrentGame();
  if (!game) return ::testing::AssertionFailure() << "no current game";
  const int level = game->getLevelId();
  const int count = (int)moves.size();
  for (int i = 0; i < count; ++i) {
    const int hero = moves[i].first, direction = moves[i].second;
    ::testing::AssertionResult ready =
        d->waitUntil([&] { return gameSettledForInput(e2eCurrentGame()); }, 60.0f, "a settled board");
    if (!ready) return ready << " before move " << i << " of level " << level;
    game = e2eCurrentGame();
    // Another hero: the next-hero key until it is the one shown.
    for (int tries = 0; game->getShownHero() != hero && tries < KELVOGAME_MAX_HERO_SLOTS + 1; ++tries) {
      d->tapKey(E2E_KEY_SPACE);
    }
    if (game->getShownHero() != hero) {
      return ::testing::AssertionFailure() << "hero " << hero << " cannot be selected for move " << i << " of level " << level;
    }
    const int movesBefore = game->getNumMoves();
    if (lastByPointer && i == count - 1) {
      const kelvoMovableObj* obj = game->getHeroObj(hero);
      if (!obj) return ::testing::AssertionFailure() << "hero " << hero << " has no object";
      vec2 from = game->getCellCentre(obj->x, obj->y);
      // Indexed by direction: index 0 steps y by -1, 1 steps x by +1, 2 steps y by +1 and 3 steps
      // x by -1.
      static const float DX[] = {0, 1, 0, -1}, DY[] = {-1, 0, 1, 0};
      // The drag covers 1.5 cells in four equal steps: with a cell 64 wide, 24, 48, 72 and 96
      // units.
      float reach = kelvoGame::getBaseCellWidth() * 1.5f;
      d->pointerDown(from.x, from.y);
      for (int s = 1; s <= 4; ++s) d->pointerMove(from.x + DX[direction] * reach * s / 4, from.y + DY[direction] * reach * s / 4);
      // Held until the level is complete: the release then comes on page 3.
      d->waitUntil([] { return uiGetCurrentPage() != 1; }, 30.0f, "the end of the level");
      d->pointerUp(from.x + DX[direction] * reach, from.y + DY[direction] * reach);
      continue;
    }
    d->tapKey(keyOfMove(direction));
    ::testing::AssertionResult moved = d->waitUntil(
        [&] {
          kelvoGame* g = e2eCurrentGame();
          // A move counts once the move count rises, or once the page leaves 1, as when the move
          // ends the level.
          return uiGetCurrentPage() != 1 || (g && g->getNumMoves() > movesBefore);
        },
        5.0f, "the move to count");
    if (!moved) {
      kelvoGame* g = e2eCurrentGame();
      return moved << " (move " << i << " of level " << level << ": hero " << hero << " direction " << direction
                   << ", shown hero " << (g ? g->getShownHero() : -9) << ", state " << (g ? g->getState() : -9)
                   << ", held input direction " << kelvoGetLastInputDirection() << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

static ::testing::AssertionResult playSolutionPart(e2eDriver* d, int count, bool lastByPointer) {
  kelvoGame* game = e2eCurrentGame();
  if (!game) return ::testing::AssertionFailure() << "no current game";
  const int level = game->getLevelId();
  std::vector<std::pair<int, int>> moves = e2eSolutionOf(level);
  if (moves.empty()) return ::testing::AssertionFailure() << "level " << level << " has no stored solution";
  // A negative count, or one at least the solution's length, plays the whole solution.
  if (count >= 0 && count < (int)moves.size()) moves.resize(count);
  return playMoveList(d, moves, lastByPointer);
}

::testing::AssertionResult e2eDriver::playSolution(bool lastMoveByPointer) {
  return playSolutionPart(this, -1, lastMoveByPointer);
}

::testing::AssertionResult e2eDriver::playSolutionMoves(int count) { return playSolutionPart(this, count, false); }

::testing::AssertionResult e2eDriver::playMoves(const std::vector<int>& directions) {
  std::vector<std::pair<int, int>> moves;
  kelvoGame* game = e2eCurrentGame();
  // Each move takes the hero shown when this is called, so no hero change is ever played.
  for (int direction : directions) moves.push_back({game ? game->getShownHero() : 0, direction});
  return playMoveList(this, moves, false);
}

// ---- observation ----------------------------------------------------------------

const std::vector<e2ePageEvent>& e2eDriver::pageTrace() const { return s_run.trace; }

std::vector<int> e2eDriver::pageTraceIds() const {
  std::vector<int> ids;
  for (const e2ePageEvent& e : s_run.trace) ids.push_back(e.page);
  return ids;
}

void e2eDriver::clearPageTrace() { s_run.trace.clear(); }

int e2eDriver::soundCount(int slot) const {
  // Slots out of range report 0.
  return slot >= 0 && slot < AUDIO_DEVICE_MAX_SOUNDS ? s_run.soundCounts[slot] : 0;
}

void e2eDriver::clearSoundCounts() { memset(s_run.soundCounts, 0, sizeof(s_run.soundCounts)); }

// ---- pictures --------------------------------------------------------------------

std::string e2eDriver::shotPath(const std::string& name) const {
  return testBinaryPath("e2e-shots/" + testName() + "/" + name + ".png");
}

e2eImage e2eDriver::screenshot(const std::string& name) {
  // Only a running GL run can take pictures; otherwise an empty image is returned.
  if (s_run.backend != E2E_SDL_GL || !running()) return e2eImage();
  s_run.shot = e2eImage();
  s_run.shotWanted = true;
  step(1);
  // Cleared again in case the swap did not run during the step.
  s_run.shotWanted = false;
  if (s_run.shot.empty()) return e2eImage();
  std::string path = shotPath(name);
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  // Pictures are for review, not for keeping: a light compression writes them
  // several times faster under the sanitizers.
  stbi_write_png_compression_level = 2;
  // Written as RGB with a row stride of width * 3 bytes.
  stbi_write_png(path.c_str(), s_run.shot.width, s_run.shot.height, 3, s_run.shot.rgb.data(), s_run.shot.width * 3);
  return s_run.shot;
}

// ---- end ---------------------------------------------------------------------------

int e2eDriver::stop() {
  if (!running()) return s_run.exitCode;
  if (s_run.backend == E2E_HEADLESS) {
    // The game is asked to close through its own message path, headless or SDL.
    platformHeadlessPostMessage(PLATFORM_MSG_CLOSE, 0, 0);
  } else {
    SDL_Event quit;
    memset(&quit, 0, sizeof(quit));
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
  // Up to ten frames for the game to see the close and end the run.
  for (int i = 0; i < 10 && running(); ++i) step(1);
  if (running()) {
    // The close was not seen: tear down as the main loop would.
    engineUnSetup();
    finishRun(1);
  }
  return s_run.exitCode;
}

// Store settings with links, rating, adverts and purchasing off, English as the default and the
// European language choice allowed.
const char* const E2E_EUROPEAN_STORE_XML =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<store storeLinks=\"false\" makerLinks=\"false\" allowRating=\"false\"\n"
    "       kelvo1_released=\"true\" kelvo2_released=\"false\" makingOf=\"false\"\n"
    "       adverts=\"false\" purchasingEnabled=\"false\" disableCrossPromotion=\"true\"\n"
    "       defaultLanguage=\"english\"\n"
    "       allowLanguageSelectEuropean=\"true\" allowLanguageSelectAsian=\"false\"\n"
    "       onlineService=\"\" purchasingService=\"none\" checkForUpdates=\"false\"/>\n";

// Scans the log from offset `from` line by line and collects the lines holding any of the marks.
std::string e2eErrorLinesSince(const std::string& log, size_t from) {
  std::string found;
  const char* const MARKS[] = {"Failed", "ASSERT", "no map record", "cannot be played", "Trying to play"};
  size_t start = from;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    // A last line without a newline runs to the end of the log.
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    for (const char* mark : MARKS)
      if (line.find(mark) != std::string::npos) found += line + "\n";
    start = end + 1;
  }
  return found;
}
