// The headless back end: a fake clock the tests set, a fake display of a chosen
// size, a window that is only a record of what was asked of it, message boxes on
// stderr (never blocking), and a main loop that ends after a set number of frames.
// Nothing here ever sleeps: a wait moves the fake clock and is counted.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

// All state lives in the one static record s_headless: the platformHeadless* hooks let tests set
// or read its fields, and the static headless* functions, gathered into s_headlessBackend, are
// what the engine calls. Messages posted by tests or by window changes wait in a queue until
// headlessPumpMessages hands them to enginePlatformWindowProc. Each pump after the first advances
// the clock by frameMs, and once frameLimit frames have run, the pump posts a close instead.
// Sleeps, spins, message waits and swaps move timeUs and are tallied in waits, so a test can check
// pacing without real time passing.
struct platformHeadlessMessage {
  int message, a, b;
};

struct platformHeadlessState {
  uint64_t timeUs = 0;
  // The clock's step per pump after the first; 16 ms a pump makes 62.5 pumps per fake second.
  uint32_t frameMs = 16;
  // 0 means no limit; otherwise the pump that finds framesRun equal to this posts a close.
  int frameLimit = 0;
  int framesRun = 0;
  int swapCount = 0;
  std::string lastMessageBox;
  bool askAnswer = true;
  platformRect monitor = {0, 0, 1920, 1080};
  platformRect work = {0, 0, 1920, 1080};
  // What headlessGetWindowFrame reports while not fullscreen; all zero unless a test sets it.
  platformRect frame = {0, 0, 0, 0};
  int refreshHz = 0;
  // Added to the clock on each swap, to model time spent presenting.
  uint64_t swapUs = 0;
  // Overshoot added after each sleep that had to wait, to model a sleep that wakes late.
  uint64_t sleepLateUs = 0;
  bool windowHidden = false;
  platformHeadlessWaits waits;
  std::vector<platformHeadlessMessage> queue;
  bool hasWindow = false;
  bool windowShown = false;
  bool fullscreen = false;
  // The client area in screen coordinates; headlessSetClient compares against it to choose which
  // messages to post.
  platformRect client = {0, 0, 0, 0};
  std::string title;
  bool cursorShown = true;
  bool cursorClipped = false;
  std::string lastUrl;
  std::string userLocale;
};

static platformHeadlessState s_headless;

// A fresh record also empties the queue and zeroes every counter; input state lives in its own
// record with its own reset.
void platformHeadlessReset() { s_headless = platformHeadlessState(); }
// Widened before multiplying, so large values do not wrap at 32 bits: 5000000 ms becomes
// 5000000000 us.
void platformHeadlessSetTimeMs(uint32_t ms) { s_headless.timeUs = (uint64_t)ms * 1000u; }
void platformHeadlessAdvanceMs(uint32_t ms) { s_headless.timeUs += (uint64_t)ms * 1000u; }
void platformHeadlessAdvanceUs(uint64_t us) { s_headless.timeUs += us; }
uint64_t platformHeadlessGetTimeUs() { return s_headless.timeUs; }
void platformHeadlessSetRefreshRate(int hz) { s_headless.refreshHz = hz; }
void platformHeadlessSetSwapUs(uint64_t us) { s_headless.swapUs = us; }
void platformHeadlessSetSleepLateUs(uint64_t us) { s_headless.sleepLateUs = us; }
void platformHeadlessSetWindowHidden(bool hidden) { s_headless.windowHidden = hidden; }
platformHeadlessWaits platformHeadlessGetWaits() { return s_headless.waits; }
void platformHeadlessSetFrameMs(uint32_t ms) { s_headless.frameMs = ms; }
void platformHeadlessSetFrameLimit(int frames) { s_headless.frameLimit = frames; }
int platformHeadlessGetFramesRun() { return s_headless.framesRun; }
int platformHeadlessGetSwapCount() { return s_headless.swapCount; }
const char* platformHeadlessGetLastMessageBox() { return s_headless.lastMessageBox.c_str(); }
void platformHeadlessSetMessageAskAnswer(bool ok) { s_headless.askAnswer = ok; }

void platformHeadlessSetDisplay(const platformRect& monitor, const platformRect& work) {
  s_headless.monitor = monitor;
  s_headless.work = work;
}

void platformHeadlessSetFrame(const platformRect& frame) { s_headless.frame = frame; }

// Nothing is delivered here; the next pump delivers queued messages in the order posted.
void platformHeadlessPostMessage(int message, int a, int b) { s_headless.queue.push_back({message, a, b}); }

bool platformHeadlessHasWindow() { return s_headless.hasWindow; }
bool platformHeadlessIsWindowShown() { return s_headless.windowShown; }
bool platformHeadlessIsFullscreen() { return s_headless.fullscreen; }
platformRect platformHeadlessGetWindowRect() { return s_headless.client; }
const char* platformHeadlessGetWindowTitle() { return s_headless.title.c_str(); }
bool platformHeadlessIsCursorShown() { return s_headless.cursorShown; }
bool platformHeadlessIsCursorClipped() { return s_headless.cursorClipped; }
const char* platformHeadlessGetLastUrl() { return s_headless.lastUrl.c_str(); }
// Null is stored as the empty string, which headlessGetUserLocale reports as no locale.
void platformHeadlessSetUserLocale(const char* locale) { s_headless.userLocale = locale ? locale : ""; }

static bool headlessInit() { return true; }

// Only the window flags are cleared; the clock, counters and queue stay until
// platformHeadlessReset.
static void headlessShutdown() {
  s_headless.hasWindow = false;
  s_headless.windowShown = false;
}

// Milliseconds wrap at 2^32 as the system's counter does.
static uint32_t headlessGetTimeMs() { return (uint32_t)(s_headless.timeUs / 1000u); }
// Time stamps are seconds on every back end; here they are the fake clock's.
static uint32_t headlessGetTickCount() { return (uint32_t)(s_headless.timeUs / 1000000u); }
static uint64_t headlessGetTimeUs() { return s_headless.timeUs; }

// Each call counts as a sleep even when the target has passed; only real waiting adds to sleptUs.
// Example: at 1000 us, a sleep to 5000 with sleepLateUs 200 adds 4000 to sleptUs and leaves the
// clock at 5200.
static void headlessSleepUntilUs(uint64_t timeUs) {
  s_headless.waits.sleeps++;
  if (timeUs <= s_headless.timeUs) return;
  s_headless.waits.sleptUs += timeUs - s_headless.timeUs;
  s_headless.timeUs = timeUs + s_headless.sleepLateUs;
}

// Unlike a sleep, a spin lands exactly on its target, and the longest single spin is kept.
static void headlessSpinUntilUs(uint64_t timeUs) {
  s_headless.waits.spins++;
  if (timeUs <= s_headless.timeUs) return;
  const uint64_t spun = timeUs - s_headless.timeUs;
  s_headless.waits.spunUs += spun;
  if (spun > s_headless.waits.longestSpinUs) s_headless.waits.longestSpinUs = spun;
  s_headless.timeUs = timeUs;
}

// With a message queued, this returns true at once without moving the clock; otherwise the clock
// jumps to the deadline and false is returned, as a timed-out wait.
static bool headlessWaitForMessageUntilUs(uint64_t timeUs) {
  s_headless.waits.messageWaits++;
  if (!s_headless.queue.empty()) return true;
  if (timeUs > s_headless.timeUs) {
    s_headless.waits.messageWaitUs += timeUs - s_headless.timeUs;
    s_headless.timeUs = timeUs;
  }
  return false;
}

// Like a real system, a size change of the window is reported back as a message.
static void headlessSetClient(const platformRect& client) {
  // Size is compared by width and height, and position by the top-left corner, so moving a
  // rectangle without changing its size posts only MOVE.
  bool resized = client.right - client.left != s_headless.client.right - s_headless.client.left ||
                 client.bottom - client.top != s_headless.client.bottom - s_headless.client.top;
  bool moved = client.left != s_headless.client.left || client.top != s_headless.client.top;
  s_headless.client = client;
  if (resized) platformHeadlessPostMessage(PLATFORM_MSG_SIZE, client.right - client.left, client.bottom - client.top);
  if (moved) platformHeadlessPostMessage(PLATFORM_MSG_MOVE, 0, 0);
}

static void headlessPumpMessages() {
  // The first pump leaves the clock alone, so the first frame runs at the time the test set.
  if (s_headless.framesRun > 0) s_headless.timeUs += (uint64_t)s_headless.frameMs * 1000u;
  std::vector<platformHeadlessMessage> messages;
  // Swapping the queue out first means messages posted while these are handled, such as a SIZE
  // from a resize in the window proc, wait for the next pump.
  messages.swap(s_headless.queue);
  for (const platformHeadlessMessage& m : messages) enginePlatformWindowProc(m.message, m.a, m.b);
  // Example: with frameLimit 3, three pumps run and bring framesRun to 3; the fourth delivers what
  // is queued, then posts a close and leaves framesRun at 3.
  if (s_headless.frameLimit > 0 && s_headless.framesRun >= s_headless.frameLimit) {
    enginePlatformWindowProc(PLATFORM_MSG_CLOSE, 0, 0);
    return;
  }
  s_headless.framesRun++;
}

static void headlessPollInput() { platformHeadlessInputPoll(); }
static void headlessSwapBuffers() {
  s_headless.swapCount++;
  s_headless.timeUs += s_headless.swapUs;
}

// Never blocks: the text is kept for platformHeadlessGetLastMessageBox and echoed to stderr.
static void headlessShowMessageBox(const char* caption, const char* text) {
  s_headless.lastMessageBox = std::string(caption) + ": " + text;
  fprintf(stderr, "[message box] %s: %s\n", caption, text);
}

// The answer is whatever the test set, true by default.
static bool headlessShowMessageAsk(const char* caption, const char* text) {
  headlessShowMessageBox(caption, text);
  return s_headless.askAnswer;
}

static bool headlessGetDisplayInfo(platformDisplayInfo* info) {
  info->monitor = s_headless.monitor;
  info->work = s_headless.work;
  info->refreshHz = s_headless.refreshHz;
  return true;
}

static void headlessGetWindowFrame(platformRect* frame) {
  *frame = s_headless.fullscreen ? platformRect{0, 0, 0, 0} : s_headless.frame;
}

// The window starts hidden and windowed; setting client directly here posts neither SIZE nor MOVE.
static bool headlessCreateWindow(const char* title, int x, int y, int width, int height) {
  s_headless.hasWindow = true;
  s_headless.windowShown = false;
  s_headless.fullscreen = false;
  s_headless.title = title;
  s_headless.client = {x, y, x + width, y + height};
  return true;
}

static void headlessDestroyWindow() {
  s_headless.hasWindow = false;
  s_headless.windowShown = false;
}

static void headlessShowWindow() { s_headless.windowShown = true; }
static void headlessSetWindowIcon(const uint8_t*, int, int) {}

// Leaving fullscreen keeps the current client rect; only entering it moves the window over area,
// which can post SIZE and MOVE.
static void headlessSetWindowFullscreen(bool fullscreen, const platformRect& area) {
  s_headless.fullscreen = fullscreen;
  if (fullscreen) headlessSetClient(area);
}

static bool headlessIsWindowFullscreen() { return s_headless.fullscreen; }

// Without move, the top-left corner stays. Example: client {10,20,110,220} with width 300, height
// 100 and move false becomes {10,20,310,120} and posts only SIZE.
static void headlessSetWindowClientRect(int x, int y, int width, int height, bool move) {
  platformRect client = s_headless.client;
  if (move) client = {x, y, x, y};
  client.right = client.left + width;
  client.bottom = client.top + height;
  headlessSetClient(client);
}

static bool headlessGetWindowClientRect(platformRect* client) {
  // Without a window, the out parameter is left untouched.
  if (!s_headless.hasWindow) return false;
  *client = s_headless.client;
  return true;
}

// Like a real window, one not shown yet is hidden.
static bool headlessIsWindowHidden() { return s_headless.windowHidden || !s_headless.windowShown; }

static void headlessShowCursor(bool show) { s_headless.cursorShown = show; }
static void headlessClipCursor(bool clip) { s_headless.cursorClipped = clip; }
static void headlessWarpCursor(int, int) {}

// Nothing is opened; the URL is recorded for tests and reported as opened.
static bool headlessOpenUrl(const char* url) {
  s_headless.lastUrl = url;
  return true;
}

static const char* headlessGetUserLocale() {
  return s_headless.userLocale.empty() ? nullptr : s_headless.userLocale.c_str();
}

// Positional initialisation: each entry fills the platformBackend field in the same position, so
// the order must follow that struct.
static const platformBackend s_headlessBackend = {
    "headless",
    headlessInit,
    headlessShutdown,
    headlessGetTimeMs,
    headlessGetTickCount,
    headlessGetTimeUs,
    headlessSleepUntilUs,
    headlessSpinUntilUs,
    headlessWaitForMessageUntilUs,
    headlessPumpMessages,
    headlessPollInput,
    headlessSwapBuffers,
    headlessShowMessageBox,
    headlessShowMessageAsk,
    headlessGetDisplayInfo,
    headlessGetWindowFrame,
    headlessCreateWindow,
    headlessDestroyWindow,
    headlessShowWindow,
    headlessSetWindowIcon,
    headlessSetWindowFullscreen,
    headlessIsWindowFullscreen,
    headlessSetWindowClientRect,
    headlessGetWindowClientRect,
    headlessIsWindowHidden,
    headlessShowCursor,
    headlessClipCursor,
    headlessWarpCursor,
    headlessOpenUrl,
    headlessGetUserLocale,
};

const platformBackend* platformGetHeadlessBackend() { return &s_headlessBackend; }
