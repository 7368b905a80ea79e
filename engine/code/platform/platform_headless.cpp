// The headless back end: a fake clock the tests set, no window, message boxes on
// stderr, and a main loop that ends after a set number of frames.
#include <cstdio>
#include <string>

#include "platform/platform.h"

struct platformHeadlessState {
  uint32_t timeMs;
  uint32_t frameMs;
  int frameLimit;
  int framesRun;
  int swapCount;
  std::string lastMessageBox;
};

static platformHeadlessState s_headless = {0, 16, 0, 0, 0, {}};

void platformHeadlessReset() { s_headless = platformHeadlessState{0, 16, 0, 0, 0, {}}; }
void platformHeadlessSetTimeMs(uint32_t ms) { s_headless.timeMs = ms; }
void platformHeadlessAdvanceMs(uint32_t ms) { s_headless.timeMs += ms; }
void platformHeadlessSetFrameMs(uint32_t ms) { s_headless.frameMs = ms; }
void platformHeadlessSetFrameLimit(int frames) { s_headless.frameLimit = frames; }
int platformHeadlessGetFramesRun() { return s_headless.framesRun; }
int platformHeadlessGetSwapCount() { return s_headless.swapCount; }
const char* platformHeadlessGetLastMessageBox() { return s_headless.lastMessageBox.c_str(); }

static bool headlessInit() { return true; }
static void headlessShutdown() {}
static uint32_t headlessGetTimeMs() { return s_headless.timeMs; }
static uint32_t headlessGetTickCount() { return s_headless.timeMs; }

static bool headlessPumpMessages() {
  if (s_headless.framesRun > 0) s_headless.timeMs += s_headless.frameMs;
  if (s_headless.frameLimit > 0 && s_headless.framesRun >= s_headless.frameLimit) return false;
  s_headless.framesRun++;
  return true;
}

static void headlessSwapBuffers() { s_headless.swapCount++; }

static void headlessShowMessageBox(const char* caption, const char* text) {
  s_headless.lastMessageBox = std::string(caption) + ": " + text;
  fprintf(stderr, "[message box] %s: %s\n", caption, text);
}

static bool headlessShowMessageAsk(const char* caption, const char* text) {
  headlessShowMessageBox(caption, text);
  return true;
}

static const platformBackend s_headlessBackend = {
    "headless",        headlessInit,         headlessShutdown,       headlessGetTimeMs,
    headlessGetTickCount, headlessPumpMessages, headlessSwapBuffers, headlessShowMessageBox,
    headlessShowMessageAsk,
};

const platformBackend* platformGetHeadlessBackend() { return &s_headlessBackend; }
