// The pointer (the mouse here, a finger elsewhere) as one gesture record.
//
// The platform queues raw events (at most four per frame); the update step
// applies them; the end of the frame measures the velocity and clears the
// one-frame flags. Positions are logical units, x right, y down, origin at the
// top-left corner of the window's client area.
#pragma once

#include <cstdint>

#include "util/vector.h"

#define TOUCH_MAX_EVENTS 4
// Corners of the way the pointer went in one frame (straight runs merged).
#define TOUCH_MAX_PATH 64

enum {
  TOUCH_EVENT_DOWN = 1,
  TOUCH_EVENT_ALT_CLICK = 2,
  TOUCH_EVENT_MOVE = 3,
  TOUCH_EVENT_UP = 4,
};

// Event flags.
#define TOUCH_FLAG_LOGICAL 1    // the position is already in logical units
#define TOUCH_FLAG_RELATIVE 2   // a relative (synthetic) pointer
#define TOUCH_FLAG_SNAP 4       // on a press, stay put unless the press is far away
#define TOUCH_FLAG_KEEP_RAW 8   // keep the previous raw reference
// The device reports where the hand is, wherever the game moved the cursor (a
// touch screen, a tablet, a remote desktop, a virtual machine's tablet
// pointer): on a press, the pointer is never pulled; on a move or a release,
// the report has put the pointer back and the pulls since the last one are
// taken back.
#define TOUCH_FLAG_ABSOLUTE 16

#define TOUCH_MOVED_THRESHOLD 1.0f
#define TOUCH_SMOOTH_TIME 0.25f
#define TOUCH_SWIPE_RESTART_SPEED 0.025f  // x the logical width, per second
#define TOUCH_SWIPE_RESTART_ANGLE 0.6108653f
#define TOUCH_MIN_LENGTH 0.001f           // x the logical width
#define TOUCH_RELATIVE_SNAP 0.2f          // x the logical width
#define TOUCH_MOVE_TO_MIN_SQ 9.0f

struct touchEvent {
  int32_t kind;
  float x, y;
  int32_t flags;
};

struct touchState {
  bool active;
  bool synthetic;
  bool dragging;
  bool pressedThisFrame;
  bool swipeStarted;
  bool releasedThisFrame;
  bool controlCaptured;  // the interface toolkit's
  bool altClickThisFrame;
  bool movedThisFrame;
  float dragTime;
  int32_t capturedButtonId, capturedPageId;  // the interface toolkit's
  vec2 position;
  vec2 previousPosition;
  // Where the button went up this frame: motion after the release in the same
  // frame moves `position` on, but a click or a slider's drag ends here.
  vec2 releasePosition;
  float moveLength;
  vec2 smoothedVelocity;
  vec2 smoothedDirection;
  float smoothedSpeed;
  vec2 dragStart;
  vec2 dragMin, dragMax;
  float dragLength;
  float maxDragLength;
  vec2 swipeOrigin;
  vec2 swipeDirection;
  float swipeLength;
  vec2 rawReference;
  // What touchMoveTo moved the gesture by since the device last reported a
  // place, and whether the press's device has shown that it does not follow
  // such moves (TOUCH_FLAG_ABSOLUTE): the press is then pulled no more.
  vec2 pull;
  bool absolute;
  int32_t eventCount;
  touchEvent events[TOUCH_MAX_EVENTS];
  // The way the pointer went since the last frame, from where it was then to
  // where it is: every place the platform saw it pass, not only the moves the
  // queue kept. A long frame gathers many of a mouse's steps, and whatever
  // follows the pointer's motion (rubbing) must see them all.
  int32_t pathCount;
  // The path holds the way passed after a press this frame has not taken up yet.
  bool pathAfterQueuedPress = false;
  vec2 path[TOUCH_MAX_PATH];
  // The interface toolkit's slider drag.
  bool sliderDragActive;
  int32_t sliderDragId, sliderDragPage;
};

extern touchState g_touch;

// ---- platform entries -------------------------------------------------------
extern "C" {
void touchBegan(float x, float y, int flags);
void touchMoved(float x, float y, int flags);
void touchEnded(float x, float y, int flags);
void touchAltClick(float x, float y);
// The pointer passed here (raw units) on its way to the place the next move
// reports; it feeds the frame's path only.
void touchPassed(float x, float y);
}
void touchAddEvent(int kind, float x, float y, int flags);

// ---- engine steps -----------------------------------------------------------
void touchReset();
void touchClear();
void touchUpdate();
void touchProcessEvents();
void touchTrackVelocity();
void touchDebugDraw();

// ---- queries ----------------------------------------------------------------
bool touchIsDown();
bool touchIsDragging();
bool touchWasPressed();
bool touchIsReleased();
bool touchIsAltClick();
bool touchHasMoved();
bool touchIsSwipeStarted();
bool touchIsSynthetic();
bool touchIsCursor();
const vec2* touchGetPosition();
// The release's place in a frame where the pointer was released, else where
// the pointer is.
const vec2* touchGetPickPosition();
const vec2* touchGetDragStart();
vec2 touchGetDragMin();
vec2 touchGetDragMax();
float touchGetDragLength();
float touchGetMaxDragLength();
float touchGetDragTime();
const vec2* touchGetSwipeDirection();
float touchGetSwipeLength();
float touchGetSmoothedSpeed();
vec2 touchGetDragDelta();
// The frame's path (see touchState::path); one point when the pointer did not move.
int touchGetPath(const vec2** points);

// ---- adjustments ------------------------------------------------------------
void touchStartDrag();
void touchBeginSwipe();
void touchAnchorDrag();
void touchResetVelocity();
void touchMoveTo(const vec2* target);
void touchToScreen(float x, float y, float* outX, float* outY);
void touchUpdatePosition(float x, float y, int flags);
