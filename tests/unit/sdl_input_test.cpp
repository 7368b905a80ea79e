// The SDL glue without a display: the scancode table, SDL events handed to the
// hook, and virtual SDL game controllers in their slots.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/engine.h"
#include "input/input.h"
#include "input/inputdevice.h"
#include "input/touch.h"
#include "platform/platform.h"

namespace {

class SdlInputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }

  void SetUp() override {
    enginePlatformCloseInputDevice();
    enginePlatformUseBackend(platformGetSdlBackend());
    g_engine.logicalWidth = 800;
    g_engine.logicalHeight = 480;
    g_engine.logicalScaleX = g_engine.logicalScaleY = 1;
    g_engine.renderRotationType = 0;
    g_engine.totalTime = 0;
    g_engine.frameDelta = 0;
    inputInit();
    inputSetup();
    touchClear();
  }
  void TearDown() override {
    for (SDL_Joystick* j : m_joysticks) SDL_JoystickClose(j);
    for (int i = SDL_NumJoysticks() - 1; i >= 0; i--) {
      if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    }
    pumpEvents();
    enginePlatformCloseInputDevice();
    enginePlatformUseBackend(platformGetHeadlessBackend());
  }

  // What the SDL back end does each pass: every event to the hook, then one
  // frame. The end-of-frame step runs at the start of the next call, so a test
  // reads the one-frame flags as the game's update does.
  static void pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) platformSdlInputHandleEvent(&event);
  }
  void frame(float dt = 1.0f / 60.0f) {
    if (m_framesRun++ > 0) touchTrackVelocity();
    pumpEvents();
    g_engine.frameDelta = dt;
    g_engine.totalTime += dt;
    enginePushDeltaSecs(dt);
    platformSdlInputPoll();
    touchUpdate();
    inputUpdate();
    enginePopDeltaSecs();
  }

  // A mouse event of the left button (or a motion) at a window place, from
  // the mouse or (SDL_TOUCH_MOUSEID) made by SDL from a touch.
  static void push(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
      event.motion.which = which;
      event.motion.x = x;
      event.motion.y = y;
    } else {
      event.button.which = which;
      event.button.button = SDL_BUTTON_LEFT;
      event.button.x = x;
      event.button.y = y;
    }
    SDL_PushEvent(&event);
  }

  // A press at 100,100 dragged to 200,100, which the game then pulls (the
  // pointer and the cursor) on to 300,100, as it does along a sliding hero.
  void dragPulledTo300() {
    push(SDL_MOUSEBUTTONDOWN, 100, 100);
    frame();
    push(SDL_MOUSEMOTION, 200, 100);
    frame();
    ASSERT_TRUE(touchIsDragging());
    const vec2 pulled(300, 100);
    touchMoveTo(&pulled);
    platformSdlInputNoteWarp(300, 100);
  }

  SDL_Joystick* attachVirtualPad() {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test pad";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return nullptr;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (joystick) m_joysticks.push_back(joystick);
    return joystick;
  }

  std::vector<SDL_Joystick*> m_joysticks;
  int m_framesRun = 0;
};

TEST(SdlScancodes, EveryNamedKeyAndTheExtendedKeysHaveTheirCodes) {
  const struct {
    SDL_Scancode scancode;
    int key;
  } cases[] = {
      {SDL_SCANCODE_ESCAPE, 1},    {SDL_SCANCODE_RETURN, 28},   {SDL_SCANCODE_A, 30},        {SDL_SCANCODE_S, 31},
      {SDL_SCANCODE_LALT, 56},     {SDL_SCANCODE_SPACE, 57},    {SDL_SCANCODE_F11, 87},      {SDL_SCANCODE_F12, 88},
      {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157},  {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_RALT, 184},
      {SDL_SCANCODE_PAUSE, 197},   {SDL_SCANCODE_HOME, 199},    {SDL_SCANCODE_UP, 200},      {SDL_SCANCODE_PAGEUP, 201},
      {SDL_SCANCODE_LEFT, 203},    {SDL_SCANCODE_RIGHT, 205},   {SDL_SCANCODE_END, 207},     {SDL_SCANCODE_DOWN, 208},
      {SDL_SCANCODE_PAGEDOWN, 209}, {SDL_SCANCODE_INSERT, 210}, {SDL_SCANCODE_DELETE, 211},  {SDL_SCANCODE_LGUI, 219},
      {SDL_SCANCODE_RGUI, 220},    {SDL_SCANCODE_UNKNOWN, 0},   {SDL_SCANCODE_F24, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(platformSdlScancodeToKey(c.scancode), c.key) << c.scancode;

  // Every key the controls page can name is reachable from some SDL key, except
  // the colon key of Japanese keyboards, which SDL has no scancode for.
  for (int key = 1; key < 256; key++) {
    if (!inputGetTextForKey(key)[0] || key == 146) continue;
    bool found = false;
    for (int sc = 0; sc < SDL_NUM_SCANCODES && !found; sc++) found = platformSdlScancodeToKey(sc) == key;
    EXPECT_TRUE(found) << key << " " << inputGetTextForKey(key);
  }
}

TEST_F(SdlInputTest, MouseEventsBecomePointerEvents) {
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.x = 50;
  event.button.y = 60;
  SDL_PushEvent(&event);
  frame();
  EXPECT_TRUE(touchWasPressed());
  EXPECT_TRUE(inputIsNewKeyPressed(INPUT_KEY_MOUSE_LEFT));
  EXPECT_EQ(touchGetPosition()->x, 50);

  SDL_zero(event);
  event.type = SDL_MOUSEMOTION;
  event.motion.x = 150;
  event.motion.y = 60;
  SDL_PushEvent(&event);
  SDL_zero(event);
  event.type = SDL_MOUSEBUTTONUP;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.x = 150;
  event.button.y = 60;
  SDL_PushEvent(&event);
  frame();
  EXPECT_TRUE(touchIsReleased());
  EXPECT_EQ(touchGetPosition()->x, 150);
  EXPECT_NEAR(touchGetMaxDragLength(), 100, 1e-4);

  SDL_PushEvent(&event);  // a second release without a press is ignored
  SDL_zero(event);
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_RIGHT;
  SDL_PushEvent(&event);
  frame();
  EXPECT_FALSE(touchIsReleased());
  EXPECT_TRUE(touchIsAltClick());
  EXPECT_TRUE(inputIsNewKeyPressed(INPUT_KEY_MOUSE_RIGHT));
}

// The game pulls the cursor with a sliding hero; a player who lets go, moves
// to another hero, presses and drags while that frame is slow has all of it
// queued before the warp's own motion. The release ends the pulled drag at
// the warp's place, but the next press and its drag are the player's own:
// they start where the player pressed, and the stale warp moves nothing.
TEST_F(SdlInputTest, APressQueuedBeforeTheGamesWarpStartsWhereThePlayerPressed) {
  ASSERT_NO_FATAL_FAILURE(dragPulledTo300());

  push(SDL_MOUSEBUTTONUP, 200, 100);
  push(SDL_MOUSEMOTION, 500, 300);
  push(SDL_MOUSEBUTTONDOWN, 500, 300);
  push(SDL_MOUSEMOTION, 500, 350);
  push(SDL_MOUSEMOTION, 500, 400);
  push(SDL_MOUSEMOTION, 300, 100);  // the warp's own
  frame();
  EXPECT_TRUE(touchIsReleased());
  EXPECT_EQ(touchGetPickPosition()->x, 300) << "the pulled drag ends where it was pulled";
  // One click a frame: the press is taken in the next one.
  frame();
  EXPECT_TRUE(touchWasPressed());
  EXPECT_EQ(touchGetDragStart()->x, 500);
  EXPECT_EQ(touchGetDragStart()->y, 300);
  EXPECT_EQ(touchGetPosition()->x, 500);
  EXPECT_EQ(touchGetPosition()->y, 400);
  EXPECT_NEAR(touchGetSwipeLength(), 100, 1e-4);
}

// A slow frame that holds the release of a pulled drag (after the warp's own
// motion), the way to the next hero, its press and a held drag: the drag's
// motion is the last thing of the pass and must still reach the pointer, or
// a player who holds still after dragging has swiped nothing.
TEST_F(SdlInputTest, AHeldDragAfterAReleaseAndAPressInOneSlowFrameReachesThePointer) {
  ASSERT_NO_FATAL_FAILURE(dragPulledTo300());
  frame();

  push(SDL_MOUSEMOTION, 300, 100);  // the warp's own
  push(SDL_MOUSEBUTTONUP, 300, 100);
  push(SDL_MOUSEMOTION, 400, 200);
  push(SDL_MOUSEMOTION, 500, 300);
  push(SDL_MOUSEBUTTONDOWN, 500, 300);
  push(SDL_MOUSEMOTION, 500, 350);
  push(SDL_MOUSEMOTION, 500, 400);
  frame();
  EXPECT_TRUE(touchIsReleased());
  EXPECT_EQ(touchGetPickPosition()->x, 300);
  frame();
  EXPECT_TRUE(touchWasPressed());
  EXPECT_TRUE(touchIsDragging());
  EXPECT_EQ(touchGetDragStart()->y, 300);
  EXPECT_EQ(touchGetPosition()->x, 500);
  EXPECT_EQ(touchGetPosition()->y, 400) << "the held drag's motion was lost";
  EXPECT_NEAR(touchGetSwipeLength(), 100, 1e-4);
  // Nothing more comes while the player holds still; the drag stays.
  frame();
  EXPECT_TRUE(touchIsDragging());
  EXPECT_EQ(touchGetPosition()->y, 400);
}

// The game pulls the cursor along with a sliding hero. A mouse goes on from
// where the pull put it; a touch screen, a tablet, a remote desktop or a
// virtual machine's tablet pointer reports where the hand is, so its next
// report jumps back by the whole pull. Either way the hand's drag to the
// right reads as a drag to the right, one step at a time from the press:
// never a swipe back to the left that would move the hero back. A mouse is
// pulled all along; a device found not to follow the pull is pulled no more,
// and a touch never.
//
// The hero runs ahead of the hand, or lags behind it as it does when a drag
// begins; a quick hand makes steps as long as the pull or longer. Neither
// may change what the device is taken for: a mouse whose step was over half
// of a pull back used to land nearer the hand's last place than the pull's,
// and a hand that the hero led by one to two steps nearer the pull's.
TEST_F(SdlInputTest, ASwipeReadsTheHandsMotionWhetherOrNotTheDeviceFollowsThePull) {
  const struct {
    const char* name;
    Uint32 which;
    bool followsWarp;  // the device's reports go on from the warp's target
    bool warpsOwnMotion;  // the warp's own motion event comes
    int lead;  // where the hero is, ahead of the pointer, at each pull
    int step;  // the hand's step
    int pulls;
  } cases[] = {
      {"a mouse", 0, true, true, 60, 20, 4},
      {"a mouse, the hero 10 behind", 0, true, true, -10, 20, 4},
      {"a mouse, the hero 20 behind", 0, true, true, -20, 20, 4},
      {"a quick mouse, the hero 40 behind", 0, true, true, -40, 25, 4},
      {"an absolute pointer", 0, false, true, 60, 20, 1},
      {"an absolute pointer led by 25", 0, false, true, 25, 20, 1},
      {"an absolute pointer led by 30", 0, false, true, 30, 20, 1},
      {"an absolute pointer led by 35", 0, false, true, 35, 20, 1},
      {"an absolute pointer whose warp made no motion", 0, false, false, 60, 20, 1},
      {"a mouse whose warp failed", 0, false, false, -20, 20, 1},
      {"a touch screen", SDL_TOUCH_MOUSEID, false, true, 60, 20, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    touchClear();
    push(SDL_MOUSEBUTTONDOWN, 100, 100, c.which);
    frame();
    push(SDL_MOUSEMOTION, 100 + c.step, 100, c.which);
    frame();
    push(SDL_MOUSEMOTION, 100 + 2 * c.step, 100, c.which);
    frame();
    ASSERT_TRUE(touchIsDragging());
    // Where the device puts the pointer: the pulls added for a mouse.
    float pulled = 0;
    int pulls = 0;
    for (int step = 3; step <= 6; ++step) {
      const vec2 anchor(touchGetPosition()->x + c.lead, 100);
      const float before = touchGetPosition()->x;
      touchMoveTo(&anchor);
      const float pull = touchGetPosition()->x - before;
      if (pull != 0) {
        ++pulls;
        platformSdlInputNoteWarp((int)anchor.x, 100);
        if (c.followsWarp) pulled += pull;
        if (c.warpsOwnMotion) push(SDL_MOUSEMOTION, (int)anchor.x, 100);  // the cursor's, not the touch's
        frame();
      }
      const float hand = 100 + c.step * step;
      push(SDL_MOUSEMOTION, (int)(hand + pulled), 100, c.which);
      frame();
      EXPECT_GT(touchGetSwipeDirection()->x, 0.99f) << "step " << step;
      EXPECT_NEAR(touchGetPosition()->x - touchGetDragStart()->x, c.step * step, 1e-3) << "step " << step;
    }
    EXPECT_EQ(pulls, c.pulls);
    push(SDL_MOUSEBUTTONUP, (int)(100 + 6 * c.step + pulled), 100, c.which);
    frame();
    EXPECT_TRUE(touchIsReleased());
    EXPECT_NEAR(touchGetPickPosition()->x - touchGetDragStart()->x, 6 * c.step, 1e-3);
    frame();
  }
}

// On a busy machine the game can pull the cursor again before the hand's
// first report after the pull before reaches it. That report comes ahead of
// the new pull's own motion, but it is the device's first after the earlier
// pull and shows where the device went on from. A mouse's cursor has left it
// (the new pull moved it) and is pulled on; the place a hand reports is where
// the hand is, and the pulls are taken back from it there and then.
TEST_F(SdlInputTest, AReportOvertakenByTheNextPullStillTellsWhatTheDeviceIs) {
  const struct {
    const char* name;
    bool followsWarp;
  } cases[] = {{"a mouse", true}, {"an absolute pointer", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    touchClear();
    push(SDL_MOUSEBUTTONDOWN, 100, 100);
    frame();
    push(SDL_MOUSEMOTION, 120, 100);
    frame();
    push(SDL_MOUSEMOTION, 140, 100);
    frame();
    // The hero lags behind the hand, then comes on.
    const vec2 first(120, 100), second(130, 100);
    touchMoveTo(&first);
    platformSdlInputNoteWarp(120, 100);
    push(SDL_MOUSEMOTION, 120, 100);
    frame();
    touchMoveTo(&second);
    platformSdlInputNoteWarp(130, 100);
    push(SDL_MOUSEMOTION, c.followsWarp ? 120 + 20 : 140 + 20, 100);  // made before the second pull
    push(SDL_MOUSEMOTION, 130, 100);
    frame();
    EXPECT_GT(touchGetSwipeDirection()->x, 0.99f);
    EXPECT_NEAR(touchGetPosition()->x - touchGetDragStart()->x, c.followsWarp ? 40 : 60, 1e-3);
    push(SDL_MOUSEMOTION, c.followsWarp ? 130 + 20 : 160 + 20, 100);
    frame();
    EXPECT_GT(touchGetSwipeDirection()->x, 0.99f);
    const float at = touchGetPosition()->x;
    const vec2 ahead(at + 30, 100);
    touchMoveTo(&ahead);
    if (c.followsWarp) {
      EXPECT_EQ(touchGetPosition()->x, at + 30) << "the mouse is pulled no more";
    } else {
      EXPECT_EQ(touchGetPosition()->x, at) << "the hand is pulled again";
      EXPECT_NEAR(at - touchGetDragStart()->x, 80, 1e-3);
    }
    push(SDL_MOUSEBUTTONUP, (int)at, 100);
    frame();
    frame();
  }
}

TEST_F(SdlInputTest, AKeyTappedBetweenTwoFramesIsDownForOneFrame) {
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = SDL_SCANCODE_KP_ENTER;
  SDL_PushEvent(&event);
  event.type = SDL_KEYUP;
  SDL_PushEvent(&event);
  frame();
  EXPECT_TRUE(inputIsNewKeyPressed(INPUT_KEY_NUMPAD_ENTER));
  frame();
  EXPECT_TRUE(inputIsKeyReleased(INPUT_KEY_NUMPAD_ENTER));
}

TEST_F(SdlInputTest, AVirtualControllerDrivesKeysAndActions) {
  SDL_Joystick* pad = attachVirtualPad();
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  inputAddActionBind(15, INPUT_DEVICE_GAMEPAD, INPUT_PAD_A, -1, 0);
  inputAddActionBind(8, INPUT_DEVICE_GAMEPAD, INPUT_PAD_DPAD_UP, -1, 0);
  inputSetAnalogAsDpad(0, true, -1);
  frame();
  ASSERT_TRUE(g_platformInput.padConnected[0]);

  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
  frame();
  EXPECT_TRUE(inputIsKeyPressed(257 + INPUT_PAD_A));
  EXPECT_TRUE(inputIsNewActionPressed(15));
  EXPECT_EQ(inputGetLastDevice(), INPUT_DEVICE_GAMEPAD);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);

  // SDL's stick y points down: pushed up is negative.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  frame();
  EXPECT_NEAR(inputGetController(0)->stick[0].y, -1.0f, 1e-6);
  EXPECT_TRUE(inputIsNewActionPressed(8));
  EXPECT_FALSE(inputIsActionPressed(15));
  EXPECT_TRUE(inputIsKeyPressed(257 + INPUT_PAD_RIGHT_SHOULDER));
}

TEST_F(SdlInputTest, ControllersTakeSlotsInConnectionOrderAndOnlySlotZeroPlays) {
  SDL_Joystick* first = attachVirtualPad();
  ASSERT_NE(first, nullptr) << SDL_GetError();
  frame();
  SDL_Joystick* second = attachVirtualPad();  // plugged in while running
  ASSERT_NE(second, nullptr);
  frame();
  EXPECT_TRUE(g_platformInput.padConnected[0]);
  EXPECT_TRUE(g_platformInput.padConnected[1]);

  SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_START, 1);
  frame();
  EXPECT_FALSE(inputIsKeyPressed(257 + INPUT_PAD_START));
  SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_START, 1);
  frame();
  EXPECT_TRUE(inputIsKeyPressed(257 + INPUT_PAD_START));

  // Unplugging the first pad frees slot 0; the second keeps its slot.
  SDL_JoystickSetVirtualButton(first, SDL_CONTROLLER_BUTTON_START, 0);
  int firstIndex = -1;
  for (int i = 0; i < SDL_NumJoysticks(); i++) {
    if (SDL_JoystickGetDeviceInstanceID(i) == SDL_JoystickInstanceID(first)) firstIndex = i;
  }
  ASSERT_GE(firstIndex, 0);
  SDL_JoystickDetachVirtual(firstIndex);
  frame();
  frame();
  EXPECT_FALSE(g_platformInput.padConnected[0]);
  EXPECT_TRUE(g_platformInput.padConnected[1]);
  EXPECT_FALSE(inputIsKeyPressed(257 + INPUT_PAD_START));
}

}  // namespace
