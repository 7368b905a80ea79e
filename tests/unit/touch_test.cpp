// The pointer record: presses, drags, swipes, releases and the event queue.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"
#include "input/input.h"
#include "input/inputdevice.h"
#include "input/touch.h"
#include "platform/platform.h"

namespace {

const float WIDTH = 1000;
const float HEIGHT = 600;

class TouchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enginePlatformUseBackend(platformGetHeadlessBackend());
    platformHeadlessInputReset();
    enginePlatformCloseInputDevice();
    g_engine.logicalWidth = WIDTH;
    g_engine.logicalHeight = HEIGHT;
    g_engine.logicalScaleX = g_engine.logicalScaleY = 1;
    g_engine.renderRotationType = 0;
    inputInit();
    inputSetup();
    inputSetSources(INPUT_SOURCE_KEYBOARD | INPUT_SOURCE_MOUSE);
    touchClear();
    m_framesRun = 0;
  }

  // The pointer's part of a frame; events are queued directly, as the window's
  // messages queue them. The end-of-frame step of each frame runs at the start
  // of the next call, so a test reads the record as the game's update does.
  void frame(float dt = 1.0f / 60.0f) {
    if (m_framesRun++ > 0) touchTrackVelocity();
    enginePushDeltaSecs(dt);
    touchUpdate();
    inputUpdate();
    enginePopDeltaSecs();
  }
  int m_framesRun = 0;
};

TEST_F(TouchTest, TheFirstMoveGivesNoSpuriousMotion) {
  touchMoved(300, 200, 0);
  frame();
  EXPECT_TRUE(touchIsDown());
  EXPECT_FALSE(touchHasMoved());
  EXPECT_EQ(touchGetPosition()->x, 300);
  EXPECT_EQ(g_touch.previousPosition.x, 300);
  EXPECT_EQ(touchGetSmoothedSpeed(), 0);
  touchMoved(300.5f, 200, 0);
  frame();
  EXPECT_FALSE(touchHasMoved());  // below one unit
  touchMoved(302, 200, 0);
  frame();
  EXPECT_TRUE(touchHasMoved());
}

TEST_F(TouchTest, MovesWithoutAButtonCountOnlyWithAMouse) {
  inputSetSources(INPUT_SOURCE_POINTER);
  touchMoved(300, 200, 0);
  frame();
  EXPECT_FALSE(touchIsDown());
  inputSetSources(INPUT_SOURCE_MOUSE);
  touchMoved(300, 200, 0);
  frame();
  EXPECT_TRUE(touchIsDown());
}

struct FrameFlags {
  bool pressed, released, dragging, altClick;
};

TEST_F(TouchTest, PressAndReleaseFlagsLiveOneFrame) {
  const struct {
    const char* name;
    int events[3];  // kinds queued in one frame, 0 = none
    FrameFlags first, next;
  } cases[] = {
      {"press", {TOUCH_EVENT_DOWN}, {true, false, true, false}, {false, false, true, false}},
      {"click within one frame", {TOUCH_EVENT_DOWN, TOUCH_EVENT_UP}, {true, true, false, false}, {false, false, false, false}},
      {"up without a press", {TOUCH_EVENT_UP}, {false, false, false, false}, {false, false, false, false}},
      {"right click", {TOUCH_EVENT_ALT_CLICK}, {false, false, false, true}, {false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    touchMoved(100, 100, 0);
    frame();
    for (int kind : c.events) {
      if (kind == TOUCH_EVENT_ALT_CLICK) touchAltClick(500, 500);
      if (kind == TOUCH_EVENT_DOWN) touchBegan(100, 100, 0);
      if (kind == TOUCH_EVENT_UP) touchEnded(100, 100, 0);
    }
    frame(0.02f);
    EXPECT_EQ(touchWasPressed(), c.first.pressed);
    EXPECT_EQ(touchIsReleased(), c.first.released);
    EXPECT_EQ(touchIsDragging(), c.first.dragging);
    EXPECT_EQ(touchIsAltClick(), c.first.altClick);
    EXPECT_EQ(touchGetDragTime(), c.first.dragging ? 0.02f : 0.0f);
    EXPECT_EQ(touchGetPosition()->x, 100);  // an alternate click does not move the pointer
    frame(0.02f);
    EXPECT_EQ(touchWasPressed(), c.next.pressed);
    EXPECT_EQ(touchIsReleased(), c.next.released);
    EXPECT_EQ(touchIsDragging(), c.next.dragging);
    EXPECT_EQ(touchIsAltClick(), c.next.altClick);
  }
}

TEST_F(TouchTest, ADragMeasuresItsExtentLengthAndTime) {
  touchBegan(100, 100, 0);
  frame(0.1f);
  touchMoved(160, 20, 0);
  frame(0.1f);
  touchMoved(130, 140, 0);
  frame(0.1f);
  EXPECT_TRUE(touchIsDragging());
  EXPECT_NEAR(touchGetDragTime(), 0.3f, 1e-6);  // counted from the press frame on
  EXPECT_EQ(touchGetDragStart()->x, 100);
  EXPECT_EQ(touchGetDragMin().x, 100);
  EXPECT_EQ(touchGetDragMin().y, 20);
  EXPECT_EQ(touchGetDragMax().x, 160);
  EXPECT_EQ(touchGetDragMax().y, 140);
  EXPECT_NEAR(touchGetDragLength(), 50, 1e-4);
  EXPECT_NEAR(touchGetMaxDragLength(), 100, 1e-4);
  touchEnded(130, 140, 0);
  frame(0.1f);
  EXPECT_TRUE(touchIsReleased());
  EXPECT_FALSE(touchIsDragging());
  EXPECT_NEAR(touchGetDragTime(), 0.3f, 1e-6);  // frozen at the release
}

TEST_F(TouchTest, LengthsBelowTheSmallestDragReadZero) {
  const struct {
    float dx;
    bool zero;
  } cases[] = {{0.0005f * WIDTH, true}, {0.0015f * WIDTH, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dx);
    SetUp();
    touchBegan(100, 100, 0);
    frame();
    touchMoved(100 + c.dx, 100, 0);
    frame();
    EXPECT_EQ(touchGetDragLength() == 0, c.zero);
    EXPECT_EQ(touchGetSwipeLength() == 0, c.zero);
    EXPECT_EQ(touchGetSwipeDirection()->x == 0, c.zero);
  }
}

TEST_F(TouchTest, ASharpTurnWhileFastStartsANewSwipe) {
  const float DT = 0.1f;
  touchBegan(100, 100, 0);
  frame(DT);
  float x = 100, y = 100;
  int restarts = 0;
  for (int f = 0; f < 10; f++) {  // straight and fast to the right
    x += 50;
    touchMoved(x, y, 0);
    frame(DT);
    if (touchIsSwipeStarted()) restarts++;
  }
  EXPECT_EQ(restarts, 0);
  EXPECT_NEAR(touchGetSwipeDirection()->x, 1, 1e-5);
  bool started = false;
  for (int f = 0; f < 4 && !started; f++) {  // a sharp turn downward, still fast
    y += 50;
    touchMoved(x, y, 0);
    frame(DT);
    started = touchIsSwipeStarted();
  }
  ASSERT_TRUE(started);
  EXPECT_EQ(g_touch.swipeOrigin.x, x);  // on the new leg
  EXPECT_GT(g_touch.swipeOrigin.y, 100);
  y += 50;
  touchMoved(x, y, 0);
  frame(DT);
  EXPECT_FALSE(touchIsSwipeStarted());
  EXPECT_NEAR(touchGetSwipeDirection()->x, 0, 1e-5);
  EXPECT_NEAR(touchGetSwipeDirection()->y, 1, 1e-5);
}

TEST_F(TouchTest, ALongFrameDoesNotOvershootTheSmoothedVelocity) {
  touchBegan(100, 100, 0);
  frame(0.1f);
  touchMoved(200, 100, 0);
  frame(1.0f);  // the longest frame the engine allows: 100 units in it
  touchMoved(225, 100, 0);
  frame(0.125f);
  EXPECT_NEAR(touchGetSmoothedSpeed(), 100, 1e-3);
  EXPECT_NEAR(touchGetDragDelta().x, 100, 1e-3);
  frame(0.125f);  // 200 units per second over half the smoothing time
  EXPECT_NEAR(touchGetSmoothedSpeed(), 150, 1e-3);
}

TEST_F(TouchTest, OnlyTheFirstFourEventsOfAFrameCount) {
  touchBegan(10, 10, 0);
  for (int i = 1; i <= 5; i++) touchMoved(10.0f + 10 * i, 10, 0);
  frame();
  EXPECT_EQ(touchGetPosition()->x, 40);  // press + three moves
  touchMoved(90, 10, 0);
  frame();
  EXPECT_EQ(touchGetPosition()->x, 90);
}

// A slow frame can gather two clicks (a player clicks a toggle, then Back,
// while the machine stalls): each is a click of its own, at its own place,
// one frame after the other.
TEST_F(TouchTest, TwoClicksInOneFrameAreTwoClicks) {
  touchMoved(100, 100, 0);
  frame();
  touchBegan(100, 100, 0);
  touchEnded(100, 100, 0);
  touchMoved(300, 200, 0);
  touchBegan(300, 200, 0);
  touchEnded(300, 200, 0);
  frame();
  EXPECT_TRUE(touchWasPressed());
  EXPECT_TRUE(touchIsReleased());
  EXPECT_EQ(touchGetPickPosition()->x, 100);
  frame();
  EXPECT_TRUE(touchWasPressed());
  EXPECT_TRUE(touchIsReleased());
  EXPECT_EQ(touchGetPickPosition()->x, 300);
  EXPECT_EQ(touchGetPosition()->y, 200);
}

// Motion after a release in the same frame moves the pointer on, but the
// click ends where the button went up.
TEST_F(TouchTest, AClickEndsWhereTheButtonWentUp) {
  touchMoved(100, 100, 0);
  frame();
  touchBegan(100, 100, 0);
  frame();
  touchMoved(150, 100, 0);
  touchEnded(150, 100, 0);
  touchMoved(20, 100, 0);
  frame();
  EXPECT_TRUE(touchIsReleased());
  EXPECT_EQ(touchGetPickPosition()->x, 150);
  EXPECT_EQ(touchGetPosition()->x, 20);
  frame();
  EXPECT_EQ(touchGetPickPosition()->x, 20) << "with no release it is where the pointer is";
}

// A slow frame can gather more mouse moves than the queue holds; the press or
// release that follows them must still arrive, in order and at its own place.
TEST_F(TouchTest, APressOrReleaseAfterAFullQueueOfMovesIsKept) {
  const struct {
    const char* name;
    bool pressBefore;  // the button went down in an earlier frame
    int events[7];     // kinds queued in one frame after the moves, 0 = none
    bool pressed, released, dragging;
    float x;
    bool draggingNext;  // the next frame
  } cases[] = {
      {"press", false, {TOUCH_EVENT_DOWN}, true, false, true, 700, true},
      {"release", true, {TOUCH_EVENT_UP}, false, true, false, 700, false},
      {"click", false, {TOUCH_EVENT_DOWN, TOUCH_EVENT_UP}, true, true, false, 700, false},
      // The second press is the next frame's.
      {"click then press", false, {TOUCH_EVENT_DOWN, TOUCH_EVENT_UP, TOUCH_EVENT_DOWN}, true, true, false, 700, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    touchMoved(100, 100, 0);
    if (c.pressBefore) touchBegan(100, 100, 0);
    frame();
    for (int i = 1; i <= 6; i++) touchMoved(100.0f + 50 * i, 100, 0);
    for (int kind : c.events) {
      if (kind == TOUCH_EVENT_DOWN) touchBegan(700, 120, 0);
      if (kind == TOUCH_EVENT_UP) touchEnded(700, 120, 0);
    }
    frame();
    EXPECT_EQ(touchWasPressed(), c.pressed);
    EXPECT_EQ(touchIsReleased(), c.released);
    EXPECT_EQ(touchIsDragging(), c.dragging);
    EXPECT_EQ(touchGetPosition()->x, c.x);
    frame();
    EXPECT_EQ(touchIsDragging(), c.draggingNext) << "the next frame sees the button as the last event left it";
  }
}

TEST_F(TouchTest, AResetForgetsAPressSoItsReleaseIsIgnored) {
  touchBegan(10, 10, 0);
  frame();
  touchClear();
  touchEnded(10, 10, 0);
  frame();
  EXPECT_FALSE(touchIsReleased());
  EXPECT_FALSE(touchIsDown());
  EXPECT_EQ(g_touch.rawReference.x, WIDTH / 2);
}

TEST_F(TouchTest, MoveToShiftsTheDragOnlyBeyondThreeUnits) {
  touchBegan(100, 100, 0);
  frame();
  const vec2 near(102, 100);
  touchMoveTo(&near);
  EXPECT_EQ(touchGetDragStart()->x, 100);
  const vec2 far(150, 120);
  touchMoveTo(&far);
  EXPECT_EQ(touchGetDragStart()->x, 150);
  EXPECT_EQ(touchGetDragStart()->y, 120);
  EXPECT_EQ(g_touch.swipeOrigin.x, 150);
  // The pointer moves with the cursor at once: the motion event of the cursor
  // move finds it already there, so the pull is never the player's motion.
  EXPECT_EQ(touchGetPosition()->x, 150);
  EXPECT_EQ(touchGetPosition()->y, 120);
}

TEST_F(TouchTest, WindowPixelsBecomeLogicalUnits) {
  const struct {
    int rotation;
    float scale;
    float x, y, outX, outY;
  } cases[] = {
      {0, 1, 30, 40, 30, 40},
      {0, 0.5f, 30, 40, 15, 20},
      {1, 1, 30, 40, WIDTH - 40, 30},
      {2, 1, 30, 40, WIDTH - 30, HEIGHT - 40},
      {3, 1, 30, 40, 40, HEIGHT - 30},
  };
  for (const auto& c : cases) {
    g_engine.renderRotationType = c.rotation;
    g_engine.logicalScaleX = g_engine.logicalScaleY = c.scale;
    float x, y;
    touchToScreen(c.x, c.y, &x, &y);
    EXPECT_EQ(x, c.outX) << c.rotation;
    EXPECT_EQ(y, c.outY) << c.rotation;
  }
  // Events already in logical units skip the conversion.
  g_engine.logicalScaleX = g_engine.logicalScaleY = 0.5f;
  g_engine.renderRotationType = 0;
  touchMoved(30, 40, TOUCH_FLAG_LOGICAL);
  frame();
  EXPECT_EQ(touchGetPosition()->x, 30);
}

TEST_F(TouchTest, ARelativePointerMovesByTheRawMotionAndStaysOnScreen) {
  const int REL = TOUCH_FLAG_RELATIVE | TOUCH_FLAG_LOGICAL;
  touchMoved(500, 300, REL);  // from the centre reference: no motion yet
  frame();
  EXPECT_TRUE(touchIsSynthetic());
  EXPECT_EQ(touchGetPosition()->x, 500);
  touchMoved(530, 280, REL);
  frame();
  EXPECT_EQ(touchGetPosition()->x, 530);
  EXPECT_EQ(touchGetPosition()->y, 280);
  touchMoved(2000, 280, REL);
  frame();
  EXPECT_EQ(touchGetPosition()->x, WIDTH);  // clamped
  // A snapping press near the pointer keeps the pointer where it is.
  touchBegan(WIDTH - 50, 280, REL | TOUCH_FLAG_SNAP);
  frame();
  EXPECT_EQ(touchGetPosition()->x, WIDTH);
  EXPECT_TRUE(touchIsDragging());
}

}  // namespace
