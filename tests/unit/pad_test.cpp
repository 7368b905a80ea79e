// Game pads: sticks, triggers and buttons turned into pad buttons, mirrored
// keys and actions; the slots, the probe schedule and switching pads off.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "input/input.h"
#include "input/inputdevice.h"
#include "input/touch.h"
#include "platform/platform.h"

namespace {

// Each test starts from a freshly reset headless back end and input system; tests that loop over
// cases call SetUp again for each case, so no pad, key or time state carries from one case into
// the next.
class PadTest : public ::testing::Test {
 protected:
  // The headless back end is chosen before its input is reset and the device closed, so those
  // calls act on it; both times are zeroed so the seconds the unplug test counts start from zero
  // on every run.
  void SetUp() override {
    enginePlatformUseBackend(platformGetHeadlessBackend());
    platformHeadlessInputReset();
    enginePlatformCloseInputDevice();
    g_engine.totalTime = 0;
    g_engine.frameDelta = 0;
    inputInit();
    inputSetup();
    touchClear();
  }

  // One simulated frame of dt seconds: the step is pushed only around the poll and the updates and
  // popped after, so the delta stack is back where it was between frames; totalTime grows by dt on
  // each call, so five calls with 1.0 put it at 5.
  void frame(float dt = 1.0f / 60.0f) {
    g_engine.frameDelta = dt;
    g_engine.totalTime += dt;
    enginePushDeltaSecs(dt);
    enginePlatformPollInput();
    touchUpdate();
    inputUpdate();
    touchTrackVelocity();
    enginePopDeltaSecs();
  }

  // Record 0 of the gamepad device for pad button id; its state bits and value are what the tests
  // read besides the mirrored keys.
  static const keyInput& button(int id) { return *inputGetKeyRecord(INPUT_DEVICE_GAMEPAD, id, 0); }
  static bool down(int id) { return button(id).state & INPUT_KEY_DOWN_BIT; }
  // A pad report with only the left stick set, every button, trigger and the right stick at zero.
  static platformPadState stick(int16_t lx, int16_t ly) {
    platformPadState s = {};
    s.thumbLX = lx;
    s.thumbLY = ly;
    return s;
  }
};

TEST_F(PadTest, EachPadButtonIsAButtonAndItsMirroredKey) {
  // Each platform button bit with the pad button it must press; an id of 0 expects every pad
  // button from 1 up to stay up.
  const struct {
    uint16_t mask;
    int id;
  } cases[] = {
      {PLATFORM_PAD_START, 1}, {PLATFORM_PAD_BACK, 2},       {PLATFORM_PAD_DPAD_UP, 3},
      {PLATFORM_PAD_DPAD_DOWN, 4}, {PLATFORM_PAD_DPAD_LEFT, 5}, {PLATFORM_PAD_DPAD_RIGHT, 6},
      {PLATFORM_PAD_Y, 7},     {PLATFORM_PAD_A, 8},          {PLATFORM_PAD_X, 9},
      {PLATFORM_PAD_B, 10},    {PLATFORM_PAD_LEFT_SHOULDER, 11}, {PLATFORM_PAD_RIGHT_SHOULDER, 12},
      {PLATFORM_PAD_LEFT_THUMB, 0}, {PLATFORM_PAD_RIGHT_THUMB, 0},  // thumb presses are not mapped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    SetUp();
    platformPadState state = {};
    state.buttons = c.mask;
    platformHeadlessSetPad(0, state);
    frame();
    // The pad record and the key 257 + id must agree for every button: only the case's button is
    // down, so PLATFORM_PAD_A presses id 8 and key 265 and nothing else.
    for (int id = 1; id < INPUT_PAD_BUTTONS; id++) {
      EXPECT_EQ(down(id), id == c.id) << id;
      EXPECT_EQ(inputIsKeyPressed(257 + id), id == c.id) << id;
    }
    // On the first frame the press is new, the value is a full 1.0 and the pad becomes the last
    // device used.
    if (c.id) {
      EXPECT_TRUE(inputIsNewKeyPressed(257 + c.id));
      EXPECT_EQ(inputGetKeyValue(INPUT_DEVICE_GAMEPAD, c.id, -1), 1.0f);
      EXPECT_EQ(inputGetLastDevice(), INPUT_DEVICE_GAMEPAD);
    }
  }
}

TEST_F(PadTest, TriggersPressTheShoulderButtonsAboveThirty) {
  // A trigger presses its shoulder button only above 30: 30 leaves it up, 31 presses it, and each
  // trigger acts only on its own side.
  const struct {
    uint8_t left, right;
    bool leftDown, rightDown;
  } cases[] = {{30, 0, false, false}, {31, 0, true, false}, {0, 31, false, true}, {255, 255, true, true}};
  for (const auto& c : cases) {
    // Both triggers packed into one number for the trace, so 255 and 255 show as 255255.
    SCOPED_TRACE(c.left * 1000 + c.right);
    SetUp();
    platformPadState state = {};
    state.leftTrigger = c.left;
    state.rightTrigger = c.right;
    platformHeadlessSetPad(0, state);
    frame();
    EXPECT_EQ(down(INPUT_PAD_LEFT_SHOULDER), c.leftDown);
    EXPECT_EQ(down(INPUT_PAD_RIGHT_SHOULDER), c.rightDown);
  }
}

TEST_F(PadTest, SticksRescalePastTheirDeadZonesAndPressDirectionButtons) {
  // L is the span left past the left stick's raw dead zone of 7849, 24918 units. Raw 20000 gives
  // (20000 - 7849) / 24918, about 0.488, and the button value rescales again past 0.4: (0.488 -
  // 0.4) / 0.6, about 0.146.
  const float L = 32767 - 7849;
  // Raw up reads as -1 on stickY and raw down as positive. Raw -32768 is one unit past the 32767
  // span, so stickX is about -1.00004 and the value just over 1; a rescaled 15000, about 0.287,
  // stays under 0.4 and presses nothing.
  const struct {
    const char* name;
    int16_t lx, ly;
    bool asDpad;
    float stickX, stickY;
    int buttonId;  // the direction button pressed, 0 none
    float value;
  } cases[] = {
      {"full up", 0, 32767, false, 0, -1, INPUT_PAD_LSTICK_UP, 1},
      {"full up as the direction pad", 0, 32767, true, 0, -1, INPUT_PAD_DPAD_UP, 1},
      {"right past the dead zone", 20000, 0, false, (20000 - 7849) / L, 0, INPUT_PAD_LSTICK_RIGHT,
       ((20000 - 7849) / L - 0.4f) / 0.6f},
      {"full left, one step beyond -1", -32768, 0, false, -24919 / L, 0, INPUT_PAD_LSTICK_LEFT,
       (-24919 / L + 0.4f) / -0.6f},
      {"inside the raw dead zone", 7849, -7849, false, 0, 0, 0, 0},
      {"inside the rescaled dead zone", 15000, 0, false, (15000 - 7849) / L, 0, 0, 0},
      {"down", 0, -20000, true, 0, (20000 - 7849) / L, INPUT_PAD_DPAD_DOWN, ((20000 - 7849) / L - 0.4f) / 0.6f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // With asDpad on, the stick presses the direction-pad buttons in place of the stick's own, as
    // the full up and down cases show.
    inputSetAnalogAsDpad(0, c.asDpad, -1);
    platformHeadlessSetPad(0, stick(c.lx, c.ly));
    frame();
    const inputController* pad = inputGetController(0);
    EXPECT_NEAR(pad->stick[0].x, c.stickX, 1e-5);
    EXPECT_NEAR(pad->stick[0].y, c.stickY, 1e-5);
    // Every other pad button must stay up, so a stick never presses its own and the direction-pad
    // button together.
    for (int id = 1; id < INPUT_PAD_BUTTONS; id++) EXPECT_EQ(down(id), id == c.buttonId) << id;
    if (c.buttonId) {
      EXPECT_NEAR(button(c.buttonId).value, c.value, 1e-5);
      EXPECT_TRUE(inputIsKeyPressed(257 + c.buttonId));
      EXPECT_NEAR(inputGetKeyValue(INPUT_DEVICE_GAMEPAD, c.buttonId, -1), c.value, 1e-5);
    }
  }
}

// The right stick's raw dead zone is 8689, not the left's 7849: x at exactly 8689 reads 0, while
// raw -32767 on y reads +1 and presses the right stick's down button, never the left's.
TEST_F(PadTest, TheRightStickUsesItsOwnDeadZoneAndButtons) {
  platformPadState state = {};
  state.thumbRX = 8689;  // exactly the right stick's raw dead zone
  state.thumbRY = -32767;
  platformHeadlessSetPad(0, state);
  frame();
  const inputController* pad = inputGetController(0);
  EXPECT_EQ(pad->stick[1].x, 0.0f);
  EXPECT_NEAR(pad->stick[1].y, 1.0f, 1e-6);
  EXPECT_TRUE(down(INPUT_PAD_RSTICK_DOWN));
  EXPECT_FALSE(down(INPUT_PAD_LSTICK_DOWN));
}

// Removing the pad zeroes its stick on the next frame, so the direction button goes up and its
// mirrored key reports a release.
TEST_F(PadTest, AStickNotReportedAgainReadsZero) {
  platformHeadlessSetPad(0, stick(0, 32767));
  frame();
  EXPECT_TRUE(down(INPUT_PAD_LSTICK_UP));
  platformHeadlessRemovePad(0);
  frame();
  EXPECT_EQ(inputGetController(0)->stick[0].y, 0.0f);
  EXPECT_FALSE(down(INPUT_PAD_LSTICK_UP));
  EXPECT_TRUE(inputIsKeyReleased(257 + INPUT_PAD_LSTICK_UP));
}

// A pad reported in slot 2 shows as connected, yet none of its buttons reach the pad records, the
// mirrored keys or the last device.
TEST_F(PadTest, OnlyThePadInSlotZeroPlays) {
  platformPadState a = {};
  a.buttons = PLATFORM_PAD_A;
  platformHeadlessSetPad(2, a);
  frame();
  EXPECT_TRUE(g_platformInput.padConnected[2]);
  EXPECT_FALSE(down(INPUT_PAD_A));
  EXPECT_FALSE(inputIsKeyPressed(257 + INPUT_PAD_A));
  EXPECT_NE(inputGetLastDevice(), INPUT_DEVICE_GAMEPAD);
}

TEST_F(PadTest, AnUnpluggedPadIsFoundAgainAtItsSlotsNextProbe) {
  platformPadState a = {};
  a.buttons = PLATFORM_PAD_A;
  platformHeadlessSetPad(0, a);
  frame(1.0f);
  ASSERT_TRUE(down(INPUT_PAD_A));
  platformHeadlessRemovePad(0);
  frame(1.0f);
  EXPECT_FALSE(g_platformInput.padConnected[0]);
  platformHeadlessSetPad(0, a);
  // Probes at 5 s (slot 1), 10 s (slot 2), 15 s (slot 3), 20 s (slot 0).
  int foundAt = -1;
  // After each frame, second equals totalTime, since the press was seen at 1 s and the removal at
  // 2 s; the loop stops at the first second A reads down.
  for (int second = 3; second <= 25 && foundAt < 0; second++) {
    frame(1.0f);
    if (down(INPUT_PAD_A)) foundAt = second;
  }
  EXPECT_EQ(foundAt, 20);
}

// Disabling pads releases the mirrored keys on the next frame and keeps them up while disabled;
// enabling again turns the still-held A into a new press.
TEST_F(PadTest, WithPadsDisabledNothingIsReported) {
  platformPadState a = {};
  a.buttons = PLATFORM_PAD_A;
  a.thumbLY = 32767;
  platformHeadlessSetPad(0, a);
  frame();
  ASSERT_TRUE(inputIsKeyPressed(257 + INPUT_PAD_A));
  inputDisablePads(true);
  frame();
  EXPECT_FALSE(inputIsKeyPressed(257 + INPUT_PAD_A));
  EXPECT_TRUE(inputIsKeyReleased(257 + INPUT_PAD_A));
  EXPECT_TRUE(down(INPUT_PAD_A));  // the pad's own record keeps its last state
  frame();
  EXPECT_FALSE(inputIsKeyPressed(257 + INPUT_PAD_A));
  inputDisablePads(false);
  frame();
  EXPECT_TRUE(inputIsNewKeyPressed(257 + INPUT_PAD_A));
}

// The rescaled 0.49 stays inside zones of 0.6 and 5.0 and passes 0.2; with use false the 0.9 is
// not applied and the stick presses.
TEST_F(PadTest, DeadZonesCanBeChanged) {
  const struct {
    bool use;
    float zone;
    bool pressed;
  } cases[] = {{true, 0.6f, false}, {true, 0.2f, true}, {false, 0.9f, true}, {true, 5.0f, false}};
  for (const auto& c : cases) {
    SetUp();
    inputSetAnalogDeadZoneX(c.use, c.zone);
    platformHeadlessSetPad(0, stick(20000, 0));  // about 0.49
    frame();
    EXPECT_EQ(down(INPUT_PAD_LSTICK_RIGHT), c.pressed) << c.zone;
    if (c.pressed) {
      // Whatever the zone, a pressed button's value stays within 0 to 1.
      EXPECT_GE(button(INPUT_PAD_LSTICK_RIGHT).value, 0.0f);
      EXPECT_LE(button(INPUT_PAD_LSTICK_RIGHT).value, 1.0f);
    }
  }
}

}  // namespace
