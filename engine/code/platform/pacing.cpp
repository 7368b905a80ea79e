// Frame pacing (see pacing.h). Every wait goes through the back end, so the
// headless back end's fake clock stands in for time in tests.
#include "platform/pacing.h"

#include "engine/engine.h"
#include "platform/platform.h"

struct platformPacingState {
  bool started;            // a period is running
  uint64_t periodStartUs;  // where the current refresh period began
  uint64_t swapUs;         // how long this frame's swap took (0: nothing presented)
  bool loadingFrame;       // this frame uploaded a texture of the staged loading
};

static platformPacingState s_pacing;

// The display's jitter: a swap that waited for the display ends within this
// part of the interval of where the period ends.
#define PLATFORM_PACE_JITTER_PARTS 16

void enginePlatformResetPacing() { s_pacing = platformPacingState(); }

void enginePlatformNoteSwap(uint64_t startUs, uint64_t endUs) {
  s_pacing.swapUs += endUs > startUs ? endUs - startUs : 0;
}

void enginePlatformMarkLoadingFrame() { s_pacing.loadingFrame = true; }

// Sleeps to just short of the time, then spins the rest. A sleep ended by a
// signal is slept again; one that ends past the time leaves nothing to spin.
static void platformWaitUntil(uint64_t timeUs) {
  const platformBackend* backend = enginePlatformGetBackend();
  uint64_t now = backend->getTimeUs();
  while (now + PLATFORM_PACE_SPIN_US < timeUs) {
    backend->sleepUntilUs(timeUs - PLATFORM_PACE_SPIN_US);
    now = backend->getTimeUs();
  }
  if (now < timeUs) backend->spinUntilUs(timeUs);
}

void enginePlatformPaceFrame() {
  const platformBackend* backend = enginePlatformGetBackend();
  const uint64_t now = backend->getTimeUs();
  const uint64_t swapUs = s_pacing.swapUs;
  const bool loadingFrame = s_pacing.loadingFrame;
  s_pacing.swapUs = 0;
  s_pacing.loadingFrame = false;
  if (!s_pacing.started) {
    s_pacing.started = true;
    s_pacing.periodStartUs = now;
    return;
  }
  const uint64_t interval = enginePlatformGetRefreshIntervalUs();
  const uint64_t end = s_pacing.periodStartUs + interval;

  if (enginePlatformIsWindowHidden()) {
    // A message (the window shown again, a close) ends the wait early; the
    // next period then starts from it.
    bool message = now < end && backend->waitForMessageUntilUs(end);
    uint64_t after = backend->getTimeUs();
    s_pacing.periodStartUs = message || after >= end + interval ? after : end;
    return;
  }
  if (now >= end || !g_engine.configFrameCap) {
    s_pacing.periodStartUs = now;
    return;
  }
  const uint64_t left = end - now;
  if (swapUs >= left && left <= interval / PLATFORM_PACE_JITTER_PARTS) {
    // The swap waited for the display: the display paces the loop.
    s_pacing.periodStartUs = now;
    return;
  }
  if (loadingFrame) return;  // the next frame shares the period
  platformWaitUntil(end);
  const uint64_t after = backend->getTimeUs();
  // A sleep that ended more than a period late starts the next one afresh
  // rather than let frames catch up.
  s_pacing.periodStartUs = after >= end + interval ? after : end;
}
