#include "input/touch.h"

#include <cmath>

#include "engine/engine.h"
#include "input/input.h"
#include "input/inputdevice.h"

touchState g_touch;

static float touchLength(const vec2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// A vector shorter than this stays unnormalised (zero direction).
static vec2 touchUnit(const vec2& v, float length) {
  return length > 0.000001f ? vec2(v.x / length, v.y / length) : vec2();
}

static float touchLogicalWidth() { return g_engine.logicalWidth; }

// =============================================================================
// Platform entries
// =============================================================================

void touchAddEvent(int kind, float x, float y, int flags) {
  // The first four events of a frame win; later moves are dropped, not buffered.
  // A press or a release is never dropped for them: a lost release would leave
  // the pointer held until the next press, a lost press would lose a click. It
  // takes the place of the latest queued move instead (it carries its own
  // position, so the pointer still ends where it should).
  if (g_touch.eventCount >= TOUCH_MAX_EVENTS) {
    if (kind == TOUCH_EVENT_MOVE) return;
    int move = g_touch.eventCount - 1;
    while (move >= 0 && g_touch.events[move].kind != TOUCH_EVENT_MOVE) move--;
    if (move < 0) return;
    for (int i = move; i + 1 < g_touch.eventCount; i++) g_touch.events[i] = g_touch.events[i + 1];
    g_touch.eventCount--;
  }
  touchEvent& event = g_touch.events[g_touch.eventCount++];
  event.kind = kind;
  event.x = x;
  event.y = y;
  event.flags = flags;
}

// A point on the frame's path. Points along a straight run are merged into
// its end, so the path keeps the corners of a rub however many steps it took;
// a full path moves its last point on.
static void touchPathAdd(const vec2& p) {
  vec2* path = g_touch.path;
  int& n = g_touch.pathCount;
  if (n > 0 && path[n - 1].x == p.x && path[n - 1].y == p.y) return;
  if (n >= 2) {
    const vec2 a = path[n - 2], b = path[n - 1];
    const vec2 ab = b - a, ap = p - a;
    const float cross = ab.x * ap.y - ab.y * ap.x;
    const float along = ab.x * ap.x + ab.y * ap.y;
    const float length = touchLength(ap);
    // b within half a unit of the line a-p, and between a and p.
    if (along > 0 && length > 0 && std::fabs(cross) <= 0.5f * length &&
        along >= ab.x * ab.x + ab.y * ab.y) {
      path[n - 1] = p;
      return;
    }
  }
  if (n >= TOUCH_MAX_PATH) {
    path[n - 1] = p;
    return;
  }
  path[n++] = p;
}

extern "C" {
// The press still waiting in the queue, with no release after it: a slow frame
// can bring a press and the drag after it together.
static const touchEvent* touchQueuedPress() {
  for (int i = g_touch.eventCount - 1; i >= 0; i--) {
    if (g_touch.events[i].kind == TOUCH_EVENT_UP) return nullptr;
    if (g_touch.events[i].kind == TOUCH_EVENT_DOWN) return &g_touch.events[i];
  }
  return nullptr;
}

void touchPassed(float x, float y) {
  float lx = x, ly = y;
  touchToScreen(x, y, &lx, &ly);
  if (g_touch.dragging) {
    touchPathAdd(vec2(lx, ly));
    return;
  }
  const touchEvent* press = touchQueuedPress();
  if (!press) return;
  if (!g_touch.pathAfterQueuedPress) {
    float px = press->x, py = press->y;
    if (!(press->flags & TOUCH_FLAG_LOGICAL)) touchToScreen(press->x, press->y, &px, &py);
    g_touch.pathCount = 0;
    touchPathAdd(vec2(px, py));
    g_touch.pathAfterQueuedPress = true;
  }
  touchPathAdd(vec2(lx, ly));
}
void touchBegan(float x, float y, int flags) { touchAddEvent(TOUCH_EVENT_DOWN, x, y, flags); }
void touchMoved(float x, float y, int flags) { touchAddEvent(TOUCH_EVENT_MOVE, x, y, flags); }
void touchEnded(float x, float y, int flags) { touchAddEvent(TOUCH_EVENT_UP, x, y, flags); }
void touchAltClick(float x, float y) { touchAddEvent(TOUCH_EVENT_ALT_CLICK, x, y, 0); }
}

// =============================================================================
// Engine steps
// =============================================================================

void touchReset() { touchClear(); }

void touchClear() {
  enginePlatformReleaseMouseCapture();
  g_touch = touchState();
  g_touch.rawReference = vec2(g_engine.logicalWidth * 0.5f, g_engine.logicalHeight * 0.5f);
}

void touchUpdate() {
  touchProcessEvents();
  if (g_touch.active && g_touch.dragging) g_touch.dragTime += engineGetBaseDeltaSecs();
}

// The gesture moved as a whole: its shape, its speed and the way it went in
// this frame stay the player's own motion.
static void touchShiftGesture(const vec2& d) {
  g_touch.position += d;
  g_touch.previousPosition += d;
  g_touch.dragStart += d;
  g_touch.swipeOrigin += d;
  for (int i = 0; i < g_touch.pathCount; i++) g_touch.path[i] += d;
}

// A place the device reported after the game pulled the pointer. A mouse went
// on from where the pull put it, so the pull stands. A device that reports
// where the hand is has put the pointer back: read from the pulled gesture,
// that report would be a swipe the other way, so the pulls are taken back and
// the press is not pulled again.
static void touchTakeReport(int flags) {
  if ((flags & TOUCH_FLAG_ABSOLUTE) && g_touch.dragging) {
    touchShiftGesture(-g_touch.pull);
    g_touch.absolute = true;
  }
  g_touch.pull = vec2();
}

void touchProcessEvents() {
  for (int i = 0; i < g_touch.eventCount; i++) {
    const touchEvent& event = g_touch.events[i];
    // One click a frame: a press after this frame's release waits for the
    // next frame, so two clicks that reach a slow frame together are two
    // clicks, not one at the second place.
    if (event.kind == TOUCH_EVENT_DOWN && g_touch.releasedThisFrame) {
      for (int k = i; k < g_touch.eventCount; k++) g_touch.events[k - i] = g_touch.events[k];
      g_touch.eventCount -= i;
      return;
    }
    float x = event.x, y = event.y;
    if (event.kind != TOUCH_EVENT_ALT_CLICK && !(event.flags & TOUCH_FLAG_LOGICAL)) touchToScreen(event.x, event.y, &x, &y);
    switch (event.kind) {
      case TOUCH_EVENT_DOWN:
        g_touch.dragging = true;
        g_touch.dragTime = 0;
        g_touch.pressedThisFrame = true;
        g_touch.swipeStarted = true;
        g_touch.releasedThisFrame = false;
        g_touch.controlCaptured = false;
        g_touch.pull = vec2();
        g_touch.absolute = (event.flags & TOUCH_FLAG_ABSOLUTE) != 0;
        touchUpdatePosition(x, y, event.flags);
        touchStartDrag();
        // The way there was not dragged; the way after it, when it came in
        // the same frame, was.
        if (!g_touch.pathAfterQueuedPress) {
          g_touch.pathCount = 0;
          touchPathAdd(g_touch.position);
        }
        g_touch.pathAfterQueuedPress = false;
        g_touch.active = true;
        break;
      case TOUCH_EVENT_ALT_CLICK:
        g_touch.altClickThisFrame = true;
        break;
      case TOUCH_EVENT_MOVE:
        // With a mouse the pointer follows the cursor even without a button held.
        if (g_touch.dragging || inputDoesSourceExist(INPUT_SOURCE_MOUSE)) {
          touchTakeReport(event.flags);
          touchUpdatePosition(x, y, event.flags);
          g_touch.active = true;
        }
        break;
      case TOUCH_EVENT_UP:
        // An up without its press (a reset came in between) is ignored.
        if (g_touch.dragging) {
          touchTakeReport(event.flags);
          touchUpdatePosition(x, y, event.flags);
          g_touch.active = true;
          g_touch.dragging = false;
          g_touch.releasedThisFrame = true;
          g_touch.releasePosition = g_touch.position;
          g_touch.controlCaptured = false;
        }
        break;
      default:
        break;
    }
  }
  g_touch.eventCount = 0;
  g_touch.pathAfterQueuedPress = false;
  if (g_touch.pathCount == 0) touchPathAdd(g_touch.position);
}

void touchTrackVelocity() {
  if (g_touch.active) {
    g_touch.swipeStarted = false;
    float dt = engineGetBaseDeltaSecs();
    if (dt > 0) {
      // A frame can last up to a second; a weight above 1 would overshoot the
      // measured velocity and restart swipes that never turned.
      float k = dt / TOUCH_SMOOTH_TIME;
      if (k > 1.0f) k = 1.0f;
      vec2 velocity = (g_touch.position - g_touch.previousPosition) * (1.0f / dt);
      g_touch.smoothedVelocity = g_touch.smoothedVelocity * (1.0f - k) + velocity * k;
      g_touch.smoothedSpeed = touchLength(g_touch.smoothedVelocity);
      if (g_touch.smoothedSpeed > 0.000001f) {
        g_touch.smoothedDirection = touchUnit(g_touch.smoothedVelocity, g_touch.smoothedSpeed);
      } else {
        touchResetVelocity();
      }
    }
    if (g_touch.dragging && g_touch.smoothedSpeed > TOUCH_SWIPE_RESTART_SPEED * touchLogicalWidth()) {
      float dot = g_touch.smoothedDirection.x * g_touch.swipeDirection.x +
                  g_touch.smoothedDirection.y * g_touch.swipeDirection.y;
      if (dot > 1.0f) dot = 1.0f;
      if (dot < -1.0f) dot = -1.0f;
      if (std::acos(dot) > TOUCH_SWIPE_RESTART_ANGLE) touchBeginSwipe();
    }
  }
  g_touch.releasedThisFrame = false;
  g_touch.pressedThisFrame = false;
  g_touch.altClickThisFrame = false;
  g_touch.movedThisFrame = false;
  if (g_touch.active) g_touch.previousPosition = g_touch.position;
  // The next frame's path starts here (a press left waiting for the next
  // frame starts its own there).
  g_touch.pathCount = 0;
  g_touch.pathAfterQueuedPress = false;
  touchPathAdd(g_touch.position);
}

void touchDebugDraw() {}

// =============================================================================
// Queries
// =============================================================================

bool touchIsDown() { return g_touch.active; }
bool touchIsDragging() { return g_touch.active && g_touch.dragging; }
bool touchWasPressed() { return g_touch.active && g_touch.pressedThisFrame; }
bool touchIsReleased() { return g_touch.active && g_touch.releasedThisFrame; }
bool touchIsAltClick() { return g_touch.active && g_touch.altClickThisFrame; }
bool touchHasMoved() { return g_touch.active && g_touch.movedThisFrame; }
bool touchIsSwipeStarted() { return g_touch.active && g_touch.swipeStarted; }
bool touchIsSynthetic() { return g_touch.active && g_touch.synthetic; }
bool touchIsCursor() { return touchIsSynthetic() || inputGetLastDevice() == INPUT_DEVICE_MOUSE; }
const vec2* touchGetPosition() { return &g_touch.position; }
const vec2* touchGetPickPosition() { return touchIsReleased() ? &g_touch.releasePosition : &g_touch.position; }
const vec2* touchGetDragStart() { return &g_touch.dragStart; }
vec2 touchGetDragMin() { return g_touch.dragMin; }
vec2 touchGetDragMax() { return g_touch.dragMax; }
float touchGetDragLength() { return g_touch.dragLength; }
float touchGetMaxDragLength() { return g_touch.maxDragLength; }
float touchGetDragTime() { return g_touch.dragTime; }
const vec2* touchGetSwipeDirection() { return &g_touch.swipeDirection; }
float touchGetSwipeLength() { return g_touch.swipeLength; }
float touchGetSmoothedSpeed() { return g_touch.smoothedSpeed; }
vec2 touchGetDragDelta() { return g_touch.smoothedVelocity; }
int touchGetPath(const vec2** points) {
  *points = g_touch.path;
  return g_touch.pathCount;
}

// =============================================================================
// Adjustments
// =============================================================================

void touchStartDrag() {
  g_touch.dragStart = g_touch.position;
  g_touch.dragMin = g_touch.position;
  g_touch.dragMax = g_touch.position;
  g_touch.dragLength = 0;
  g_touch.maxDragLength = 0;
  touchBeginSwipe();
}

void touchBeginSwipe() {
  g_touch.swipeOrigin = g_touch.position;
  g_touch.swipeDirection = vec2();
  g_touch.swipeLength = 0;
  touchResetVelocity();
  g_touch.swipeStarted = true;
}

void touchAnchorDrag() {
  g_touch.dragStart = g_touch.position;
  g_touch.swipeOrigin = g_touch.position;
  // Measured from here the drag and the swipe are empty until the pointer
  // moves again: a pointer held still must not keep the length it had.
  g_touch.dragLength = 0;
  g_touch.swipeLength = 0;
  g_touch.swipeDirection = vec2();
}

void touchResetVelocity() {
  g_touch.smoothedVelocity = vec2();
  g_touch.smoothedDirection = vec2();
  g_touch.smoothedSpeed = 0;
}

void touchMoveTo(const vec2* target) {
  // A cursor move does not move a pointer that reports where the hand is.
  if (g_touch.absolute) return;
  vec2 d = *target - g_touch.position;
  if (d.x * d.x + d.y * d.y <= TOUCH_MOVE_TO_MIN_SQ) return;
  // The whole gesture moves with the cursor, so that what the next frames
  // measure is the player's own motion only: the cursor is already where the
  // pointer is when the device reports again.
  touchShiftGesture(d);
  g_touch.pull += d;
  float sx = g_engine.logicalScaleX > 0 ? g_engine.logicalScaleX : 1.0f;
  float sy = g_engine.logicalScaleY > 0 ? g_engine.logicalScaleY : 1.0f;
  engineSetCursorPosition((int)(target->x / sx), (int)(target->y / sy));
}

void touchToScreen(float x, float y, float* outX, float* outY) {
  float lw = g_engine.logicalWidth, lh = g_engine.logicalHeight;
  float rx = x, ry = y;
  switch (g_engine.renderRotationType) {
    case 1:
      rx = lw - y;
      ry = x;
      break;
    case 2:
      rx = lw - x;
      ry = lh - y;
      break;
    case 3:
      rx = y;
      ry = lh - x;
      break;
    default:
      break;
  }
  *outX = rx * g_engine.logicalScaleX;
  *outY = ry * g_engine.logicalScaleY;
}

// A relative pointer moves by the raw motion from where it was, not to the raw
// position.
static void touchApplyRelative(float* x, float* y, int flags) {
  vec2 raw(*x, *y);
  vec2 result = raw;
  float width = touchLogicalWidth();
  if (!g_touch.pressedThisFrame) {
    result = g_touch.previousPosition + (raw - g_touch.rawReference);
    if (result.x < 0) result.x = 0;
    if (result.x > width) result.x = width;
    if (result.y < 0) result.y = 0;
    if (result.y > g_engine.logicalHeight) result.y = g_engine.logicalHeight;
  } else if (flags & TOUCH_FLAG_SNAP) {
    vec2 d = raw - g_touch.previousPosition;
    float snap = TOUCH_RELATIVE_SNAP * width;
    if (d.x * d.x + d.y * d.y < snap * snap) result = g_touch.previousPosition;
  }
  if (!(flags & TOUCH_FLAG_KEEP_RAW)) g_touch.rawReference = raw;
  *x = result.x;
  *y = result.y;
}

void touchUpdatePosition(float x, float y, int flags) {
  g_touch.synthetic = (flags & TOUCH_FLAG_RELATIVE) != 0;
  if (!g_touch.active) g_touch.previousPosition = vec2(x, y);
  if (g_touch.synthetic) touchApplyRelative(&x, &y, flags);
  g_touch.position = vec2(x, y);
  touchPathAdd(g_touch.position);
  g_touch.moveLength = touchLength(g_touch.position - g_touch.previousPosition);
  g_touch.movedThisFrame = g_touch.moveLength >= TOUCH_MOVED_THRESHOLD;
  if (!g_touch.dragging) return;

  vec2& lo = g_touch.dragMin;
  vec2& hi = g_touch.dragMax;
  if (x < lo.x) lo.x = x;
  if (y < lo.y) lo.y = y;
  if (x > hi.x) hi.x = x;
  if (y > hi.y) hi.y = y;

  float minLength = TOUCH_MIN_LENGTH * touchLogicalWidth();
  g_touch.dragLength = touchLength(g_touch.position - g_touch.dragStart);
  if (g_touch.dragLength < minLength) g_touch.dragLength = 0;
  if (g_touch.dragLength > g_touch.maxDragLength) g_touch.maxDragLength = g_touch.dragLength;

  vec2 swipe = g_touch.position - g_touch.swipeOrigin;
  g_touch.swipeLength = touchLength(swipe);
  if (g_touch.swipeLength < minLength) {
    g_touch.swipeLength = 0;
    g_touch.swipeDirection = vec2();
  } else {
    g_touch.swipeDirection = touchUnit(swipe, g_touch.swipeLength);
  }
}
