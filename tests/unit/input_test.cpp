// Keys, auto-repeat, actions and bindings, fed through the headless back end's
// scripted keyboard, mouse and pads.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/engine.h"
#include "input/input.h"
#include "input/inputdevice.h"
#include "input/touch.h"
#include "platform/platform.h"

namespace {

// Fixture shared by every input test. It points the platform layer at the headless back end and
// clears its scripted keys, mouse and pads. It fixes a 1000x600 logical screen with unit scale and
// no rotation, then runs inputInit before inputSetup.
class InputTest : public ::testing::Test {
 protected:
  // The auto-repeat test calls SetUp again between its cases, so everything here must work as a
  // full reset when run a second time.
  void SetUp() override {
    enginePlatformUseBackend(platformGetHeadlessBackend());
    platformHeadlessInputReset();
    enginePlatformCloseInputDevice();
    g_engine.logicalWidth = 1000;
    g_engine.logicalHeight = 600;
    g_engine.logicalScaleX = g_engine.logicalScaleY = 1;
    g_engine.renderRotationType = 0;
    // frame() adds each step's dt to totalTime, so the clock restarts at zero for each test and
    // each repeated SetUp.
    g_engine.totalTime = 0;
    g_engine.frameDelta = 0;
    inputInit();
    // Action queries need inputSetup after inputInit. ActionQueriesBeforeSetUpAnswerFalse runs
    // inputInit alone and finds key queries answering but actions answering false.
    inputSetup();
    touchClear();
  }

  // One update step as the engine runs it: platform poll, pointer, input, end of frame.
  void frame(float dt = 1.0f / 60.0f) {
    g_engine.frameDelta = dt;
    g_engine.totalTime += dt;
    // Paired with enginePopDeltaSecs at the end, so the pushed delta lasts exactly one step.
    enginePushDeltaSecs(dt);
    // Polling first moves the scripted headless events into the key records that inputUpdate then
    // reads, which is why a tap queued between frames shows as down for one frame.
    enginePlatformPollInput();
    touchUpdate();
    inputUpdate();
    touchTrackVelocity();
    enginePopDeltaSecs();
  }

  // Reads value 4 of pad 0's keyboard record state as the flag the auto-repeat test counts as a
  // repeat in the current frame.
  static bool repeated(int key) { return (inputGetKeyRecord(INPUT_DEVICE_KEYBOARD, key, 0)->state & 4) != 0; }
};

// The game's bindings at start-up: keyboard, pad buttons, the left stick as
// the direction pad, and the interface actions mapped onto the game's.
void bindDefaultGameKeys() {
  // Clearing first means calling this twice leaves the same binds rather than doubling them.
  inputClearActions();
  // Each row is action, key, second key, where 0 means no second key. For example, {15, 28, 57}
  // binds action 15 to keys 28 and 57, and DefaultGameBindsReachTheirActions expects both keys to
  // raise 15.
  const int keyboard[][3] = {{15, 28, 57}, {16, 1, 0},  {8, 200, 17}, {9, 208, 31}, {10, 203, 30}, {11, 205, 32},
                             {17, 19, 0},  {12, 28, 57}, {13, 44, 0},  {14, 45, 0},   {18, 46, 0},   {19, 31, 0},
                             {20, 22, 0}};
  for (const auto& row : keyboard) {
    inputAddActionBind(row[0], INPUT_DEVICE_KEYBOARD, row[1], 0, 0.0f);
    if (row[2]) inputAddActionBind(row[0], INPUT_DEVICE_KEYBOARD, row[2], 0, 0.0f);
  }
  // Rows pair an action with a pad button number, and one action may take several buttons: action
  // 15 takes 8 and 1.
  const int pad[][2] = {{21, 1}, {15, 8}, {16, 10}, {20, 10}, {12, 8}, {17, 7}, {18, 9}, {19, 9}, {15, 1},
                        {16, 2}, {8, 3},  {9, 4},   {10, 5},  {11, 6}, {13, 11}, {14, 12}};
  // Pad index -1 lets a button on pad 0 reach these binds, as DefaultGameBindsAnswerThePad shows
  // with pad 0.
  for (const auto& row : pad) inputAddActionBind(row[0], INPUT_DEVICE_GAMEPAD, row[1], -1, 0.0f);
  // With this, the left stick raises the direction actions: full up gives action 8, while 5000
  // stays inside the dead zone and raises nothing.
  inputSetAnalogAsDpad(0, true, -1);
  const int interfaceTargets[8] = {15, 16, 8, 9, 10, 11, 13, 14};
  // Interface action i then answers with the binds of interfaceTargets[i]. That is why key 28,
  // bound only to 15, also raises INPUT_ACTION_ACCEPT in the tests below.
  for (int i = 0; i < 8; i++) inputMapAction(i, interfaceTargets[i]);
}

// Scans the whole action table, so mapped interface actions are reported alongside the game
// actions that carry the binds.
std::set<int> newActions() {
  std::set<int> result;
  for (int a = 0; a < INPUT_NUM_ACTIONS; a++)
    if (inputIsNewActionPressed(a)) result.insert(a);
  return result;
}

// ---- keys and auto-repeat ----------------------------------------------------

struct RepeatCase {
  const char* name;
  float dt, delay, rate;
  // Number of frames the key is held down, counted from the frame of the press.
  int heldFrames;
  // 0-based frame indices expected to report a repeat; entries at or past heldFrames are dropped
  // before comparing.
  std::vector<int> repeatFrames;
};

TEST_F(InputTest, AutoRepeatFiresAfterTheDelayThenAtTheRateAtMostOncePerFrame) {
  // At 1/60 s, the 0.5 s delay is 30 frames and the 0.2 s rate is 12 frames, giving 30, 42, 54 and
  // so on. At 0.0625 s steps, 0.5/0.0625 = 8 and 0.25/0.0625 = 4, giving 8, 12, 16, 20. At 0.3 s
  // frames, frame 2 is 0.6 s held and fires; every later frame then fires once.
  const RepeatCase cases[] = {
      {"60 fps, default timing", 1.0f / 60.0f, 0.5f, 0.2f, 100, {30, 42, 54, 66, 78, 90, 102}},
      {"exact steps", 0.0625f, 0.5f, 0.25f, 21, {8, 12, 16, 20}},
      // Frames longer than the rate still repeat once each; the rest carries over.
      {"long frames", 0.3f, 0.5f, 0.2f, 6, {2, 3, 4, 5}},
  };
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    inputSetRepeat(true, c.delay, c.rate);
    platformHeadlessKeyDown(INPUT_KEY_UP);
    std::vector<int> repeats;
    for (int f = 0; f < c.heldFrames; f++) {
      frame(c.dt);
      EXPECT_TRUE(inputIsKeyPressed(INPUT_KEY_UP)) << f;
      // Only the first frame counts as a new press; repeats never make the key new again.
      EXPECT_EQ(inputIsNewKeyPressed(INPUT_KEY_UP), f == 0) << f;
      if (repeated(INPUT_KEY_UP)) repeats.push_back(f);
    }
    std::vector<int> expected;
    for (int f : c.repeatFrames)
      if (f < c.heldFrames) expected.push_back(f);
    EXPECT_EQ(repeats, expected);
    platformHeadlessKeyUp(INPUT_KEY_UP);
    // After release the key reads released for exactly one frame, then neither released nor
    // pressed.
    frame(c.dt);
    EXPECT_TRUE(inputIsKeyReleased(INPUT_KEY_UP));
    EXPECT_FALSE(inputIsKeyPressed(INPUT_KEY_UP));
    frame(c.dt);
    EXPECT_FALSE(inputIsKeyReleased(INPUT_KEY_UP));
  }
}

TEST_F(InputTest, HeldTimeStartsAtZeroAndRestartsOnEachPress) {
  platformHeadlessKeyDown(INPUT_KEY_SPACE);
  // Held time counts from the press frame. Frames here give 0, 0.25 and 0.5 s, so 0.1 fails after
  // the first and 0.5 passes after the third.
  frame(0.25f);
  EXPECT_FALSE(inputIsKeyHeldDuration(INPUT_KEY_SPACE, 0.1f));
  frame(0.25f);
  frame(0.25f);
  EXPECT_TRUE(inputIsKeyHeldDuration(INPUT_KEY_SPACE, 0.5f));
  platformHeadlessKeyUp(INPUT_KEY_SPACE);
  frame(0.25f);
  platformHeadlessKeyDown(INPUT_KEY_SPACE);
  // The release in between restarts the count, so the new press reads 0 s held again.
  frame(0.25f);
  EXPECT_TRUE(inputIsNewKeyPressed(INPUT_KEY_SPACE));
  EXPECT_FALSE(inputIsKeyHeldDuration(INPUT_KEY_SPACE, 0.1f));
}

TEST_F(InputTest, ATapBetweenTwoFramesIsDownForExactlyOneFrame) {
  platformHeadlessKeyTap(INPUT_KEY_RETURN);
  frame();
  EXPECT_TRUE(inputIsNewKeyPressed(INPUT_KEY_RETURN));
  frame();
  EXPECT_TRUE(inputIsKeyReleased(INPUT_KEY_RETURN));
}

TEST_F(InputTest, AFailedKeyboardReadReportsNoKeyDown) {
  platformHeadlessKeyDown(INPUT_KEY_LEFT);
  frame();
  EXPECT_TRUE(inputIsKeyPressed(INPUT_KEY_LEFT));
  // A failed read turns the held key into a release that frame. Once reads recover, the still-held
  // key comes back as a new press.
  platformHeadlessFailKeyboard(true);
  frame();
  EXPECT_FALSE(inputIsKeyPressed(INPUT_KEY_LEFT));
  EXPECT_TRUE(inputIsKeyReleased(INPUT_KEY_LEFT));
  platformHeadlessFailKeyboard(false);
  frame();
  EXPECT_TRUE(inputIsNewKeyPressed(INPUT_KEY_LEFT));
}

TEST_F(InputTest, ALatchedKeyStaysDownUntilCleared) {
  keyInput* key = inputGetKeyRecord(INPUT_DEVICE_KEYBOARD, 30, 0);
  // Sets the latched and down bits directly on key 30's record. The following frames keep it down
  // although no scripted key is held.
  key->input |= INPUT_KEY_LATCHED_BIT | INPUT_KEY_DOWN_BIT;
  for (int f = 0; f < 5; f++) {
    frame();
    EXPECT_TRUE(inputIsKeyPressed(30)) << f;
  }
  // Clearing the bits lets the next frame report the release.
  key->input = 0;
  frame();
  EXPECT_TRUE(inputIsKeyReleased(30));
}

TEST_F(InputTest, AMouseClickIsKey256ForTheFrameOfThePressOnly) {
  frame();
  platformHeadlessMouseDown(100, 100);
  int framesDown = 0;
  // Across 60 frames of a held left button, it reads pressed in only the first one.
  for (int f = 0; f < 60; f++) {
    frame();
    if (inputIsKeyPressed(INPUT_KEY_MOUSE_LEFT)) framesDown++;
    EXPECT_EQ(inputIsNewKeyPressed(INPUT_KEY_MOUSE_LEFT), f == 0) << f;
  }
  platformHeadlessMouseUp(100, 100);
  frame();
  EXPECT_EQ(framesDown, 1);
  EXPECT_EQ(inputGetLastDevice(), INPUT_DEVICE_MOUSE);

  platformHeadlessRightClick(100, 100);
  frame();
  EXPECT_TRUE(inputIsNewKeyPressed(INPUT_KEY_MOUSE_RIGHT));
}

TEST_F(InputTest, ClearKeyPressHidesTheKeyForTheRestOfTheFrame) {
  inputAddActionBind(15, INPUT_DEVICE_KEYBOARD, INPUT_KEY_RETURN, 0, 0);
  platformHeadlessKeyDown(INPUT_KEY_LEFT_ALT);
  platformHeadlessKeyTap(INPUT_KEY_RETURN);
  frame();
  ASSERT_TRUE(inputIsNewKeyPressed(INPUT_KEY_RETURN));
  // Called after the key was reported new, this hides both the key and action 15, which is bound
  // to it, for the rest of this frame.
  inputClearKeyPress(INPUT_KEY_RETURN);
  EXPECT_FALSE(inputIsNewActionPressed(15));
  EXPECT_FALSE(inputIsActionPressed(15));
}

// ---- key names ------------------------------------------------------------------

TEST(InputKeyNames, NamesByKeyCode) {
  const struct {
    int key;
    const char* name;
  } cases[] = {
      {1, "Esc"},   {28, "Enter"},         {26, "["},        {27, "]"},       {43, "\\"},          {57, "Space"},
      {87, "F11"},  {156, "NumPad Enter"}, {181, "NumPad /"}, {184, "Right Alt"}, {200, "Up"},       {220, "Right Win"},
      {0, ""},      {84, ""},              {255, ""},        {256, ""},       {265, ""},           {-1, ""},
  };
  // Codes with no name and codes outside the table (-1, 256, 265) give an empty string rather than
  // stopping.
  for (const auto& c : cases) {
    EXPECT_STREQ(inputGetTextForKey(c.key), c.name) << c.key;
  }
}

// ---- actions --------------------------------------------------------------------

TEST_F(InputTest, AnyBindOfAnActionAnswers) {
  inputAddActionBind(8, INPUT_DEVICE_KEYBOARD, INPUT_KEY_UP, 0, 0);
  inputAddActionBind(8, INPUT_DEVICE_KEYBOARD, INPUT_KEY_W, 0, 0);
  platformHeadlessKeyDown(INPUT_KEY_UP);
  frame();
  frame();
  // Up has been held two frames, so action 8 is no longer new.
  EXPECT_FALSE(inputIsNewActionPressed(8));
  platformHeadlessKeyDown(INPUT_KEY_W);
  frame();
  // A new press on any one bind makes the action new, even while another bind is already held.
  EXPECT_TRUE(inputIsNewActionPressed(8));
  EXPECT_TRUE(inputIsActionPressed(8));
  platformHeadlessKeyUp(INPUT_KEY_W);
  frame();
  // Releasing W reports the action released while Up keeps it pressed.
  EXPECT_TRUE(inputIsActionReleased(8));  // W was released although Up is held
  EXPECT_TRUE(inputIsActionPressed(8));
}

TEST_F(InputTest, AMappedActionAnswersWithItsTargetsBinds) {
  inputAddActionBind(0, INPUT_DEVICE_KEYBOARD, INPUT_KEY_SPACE, 0, 0);
  inputAddActionBind(15, INPUT_DEVICE_KEYBOARD, INPUT_KEY_RETURN, 0, 0);
  inputMapAction(0, 15);
  platformHeadlessKeyDown(INPUT_KEY_SPACE);
  frame();
  // While mapped, action 0 ignores its own Space bind and answers only through action 15's binds.
  EXPECT_FALSE(inputIsNewActionPressed(0));
  platformHeadlessKeyDown(INPUT_KEY_RETURN);
  frame();
  EXPECT_TRUE(inputIsNewActionPressed(0));
  // The key reported for a mapped action is its target's key.
  EXPECT_EQ(inputGetKeyForAction(0, INPUT_DEVICE_KEYBOARD), INPUT_KEY_RETURN);

  // Adding a bind ends the mapping: the action answers with its own binds again.
  inputAddActionBind(0, INPUT_DEVICE_KEYBOARD, 44, 0, 0);
  EXPECT_EQ(inputGetMappedKeyAction(0)->mappedToAction, KEYACTIONMAP_NULL);
  EXPECT_EQ(inputGetKeyForAction(0, INPUT_DEVICE_KEYBOARD), INPUT_KEY_SPACE);
  EXPECT_TRUE(inputIsActionPressed(0));
  platformHeadlessKeyUp(INPUT_KEY_SPACE);
  frame();
  EXPECT_FALSE(inputIsActionPressed(0));
}

TEST_F(InputTest, ActionsOutsideTheTableDoNothing) {
  // Action indices below zero or at INPUT_NUM_ACTIONS are ignored, as is a mapping to or from such
  // an index. Action 3 therefore stays unmapped.
  inputAddActionBind(-1, INPUT_DEVICE_KEYBOARD, 1, 0, 0);
  inputAddActionBind(INPUT_NUM_ACTIONS, INPUT_DEVICE_KEYBOARD, 1, 0, 0);
  inputMapAction(3, INPUT_NUM_ACTIONS);
  inputMapAction(INPUT_NUM_ACTIONS, 3);
  platformHeadlessKeyDown(1);
  frame();
  EXPECT_EQ(inputGetMappedKeyAction(INPUT_NUM_ACTIONS), nullptr);
  EXPECT_FALSE(inputIsActionPressed(INPUT_NUM_ACTIONS));
  EXPECT_FALSE(inputIsActionReleased(-1));
  EXPECT_EQ(inputGetKeyForAction(99, INPUT_DEVICE_KEYBOARD), 0);
  EXPECT_EQ(inputGetActionValue(99, INPUT_DEVICE_KEYBOARD, 0), 0.0f);
  EXPECT_EQ(inputGetMappedKeyAction(3)->mappedToAction, KEYACTIONMAP_NULL);
}

// Re-running inputInit without inputSetup leaves raw keys working but the action table
// unavailable, hence the null record.
TEST_F(InputTest, ActionQueriesBeforeSetUpAnswerFalse) {
  inputInit();
  inputAddActionBind(8, INPUT_DEVICE_KEYBOARD, INPUT_KEY_UP, 0, 0);
  platformHeadlessKeyDown(INPUT_KEY_UP);
  frame();
  EXPECT_TRUE(inputIsKeyPressed(INPUT_KEY_UP));
  EXPECT_FALSE(inputIsActionPressed(8));
  EXPECT_EQ(inputGetMappedKeyAction(8), nullptr);
}

TEST_F(InputTest, DefaultGameBindsReachTheirActions) {
  bindDefaultGameKeys();
  const struct {
    int key;
    std::set<int> actions;
  } cases[] = {
      {28, {15, 12, INPUT_ACTION_ACCEPT}},  {57, {15, 12, INPUT_ACTION_ACCEPT}}, {1, {16, INPUT_ACTION_BACK}},
      {200, {8, INPUT_ACTION_UP}},           {17, {8, INPUT_ACTION_UP}},           {208, {9, INPUT_ACTION_DOWN}},
      {31, {9, 19, INPUT_ACTION_DOWN}},      {203, {10, INPUT_ACTION_LEFT}},       {30, {10, INPUT_ACTION_LEFT}},
      {205, {11, INPUT_ACTION_RIGHT}},       {32, {11, INPUT_ACTION_RIGHT}},       {19, {17}},
      {44, {13, INPUT_ACTION_PREV_TAB}},     {45, {14, INPUT_ACTION_NEXT_TAB}},    {46, {18}},
      {22, {20}},                            {156, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    platformHeadlessKeyTap(c.key);
    frame();
    EXPECT_EQ(newActions(), c.actions);
    // The extra frame clears the tap's release before the next key, so each case sees only its own
    // new actions. Key 156 has no bind, so it raises none.
    frame();
  }
  // 8 is action 15's first pad button, reached through accept's mapping to 15.
  EXPECT_EQ(inputGetKeyForAction(INPUT_ACTION_ACCEPT, INPUT_DEVICE_GAMEPAD), 8);
  EXPECT_EQ(inputGetKeyForAction(16, INPUT_DEVICE_KEYBOARD), 1);
  // No mouse bind exists for action 17, so 0 comes back.
  EXPECT_EQ(inputGetKeyForAction(17, INPUT_DEVICE_MOUSE), 0);
}

TEST_F(InputTest, DefaultGameBindsAnswerThePad) {
  bindDefaultGameKeys();
  const struct {
    uint16_t buttons;
    int16_t leftY;
    std::set<int> actions;
  } cases[] = {
      {PLATFORM_PAD_A, 0, {15, 12, INPUT_ACTION_ACCEPT}},
      {PLATFORM_PAD_B, 0, {16, 20, INPUT_ACTION_BACK}},
      {PLATFORM_PAD_START, 0, {15, 21, INPUT_ACTION_ACCEPT}},
      {PLATFORM_PAD_BACK, 0, {16, INPUT_ACTION_BACK}},
      {PLATFORM_PAD_Y, 0, {17}},
      {PLATFORM_PAD_X, 0, {18, 19}},
      {PLATFORM_PAD_DPAD_LEFT, 0, {10, INPUT_ACTION_LEFT}},
      {PLATFORM_PAD_LEFT_SHOULDER, 0, {13, INPUT_ACTION_PREV_TAB}},
      {0, 32767, {8, INPUT_ACTION_UP}},    // the left stick acts as the direction pad
      {0, -32768, {9, INPUT_ACTION_DOWN}},
      {0, 5000, {}},                       // inside the dead zone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buttons);
    platformPadState state = {};
    state.buttons = c.buttons;
    state.thumbLY = c.leftY;
    platformHeadlessSetPad(0, state);
    frame();
    EXPECT_EQ(newActions(), c.actions);
    EXPECT_EQ(inputGetLastDevice(), c.actions.empty() ? INPUT_DEVICE_MOUSE : INPUT_DEVICE_GAMEPAD);
    platformHeadlessSetPad(0, platformPadState{});
    frame();
    inputSetLastDevice(INPUT_DEVICE_MOUSE);
  }
}

TEST_F(InputTest, ThresholdsCompareWithTheAnalogValue) {
  // The right stick's right button carries the stick's strength past the dead zone.
  inputAddActionBind(5, INPUT_DEVICE_GAMEPAD, INPUT_PAD_RSTICK_RIGHT, 0, 0.5f);
  inputAddActionBind(6, INPUT_DEVICE_GAMEPAD, INPUT_PAD_RSTICK_RIGHT, -1, 0.0f);
  platformPadState state = {};
  state.thumbRX = 22000;  // about 0.553 on the stick, 0.255 on its button
  platformHeadlessSetPad(0, state);
  frame();
  float value = inputGetActionValue(6, INPUT_DEVICE_GAMEPAD, -1);
  // The stick's 22000 is taken past the 8689 dead zone over the remaining range, 13311/24078 ≈
  // 0.553. The button then subtracts 0.4 and divides by 0.6, giving ≈ 0.255.
  EXPECT_NEAR(value, ((22000.0f - 8689) / (32767 - 8689) - 0.4f) / 0.6f, 1e-4);
  EXPECT_FALSE(inputIsActionPressed(5));          // the bind asks for 0.5
  EXPECT_TRUE(inputIsActionPressed(6));
  EXPECT_TRUE(inputIsActionPressed(6, 0.25f));
  EXPECT_FALSE(inputIsActionPressed(6, 0.3f));    // the caller asks for more
  // The bind on pad 0 answers nothing for a query naming pad 1.
  EXPECT_EQ(inputGetActionValue(5, INPUT_DEVICE_GAMEPAD, 1), 0.0f);  // pad index must match the bind's
  EXPECT_GT(inputGetActionValue(5, INPUT_DEVICE_GAMEPAD, 0), 0.0f);
}

// ---- device tracking ------------------------------------------------------------

TEST_F(InputTest, TheLastDeviceFollowsTheLatestInput) {
  frame();
  EXPECT_EQ(inputGetLastDevice(), INPUT_DEVICE_MOUSE);  // the platform's default
  EXPECT_TRUE(inputDoesSourceExist(INPUT_SOURCE_MOUSE));
  EXPECT_FALSE(inputDoesSourceExist(INPUT_SOURCE_POINTER));
  platformHeadlessKeyTap(INPUT_KEY_DOWN);
  frame();
  EXPECT_TRUE(inputIsKeyboardOrPad());
  EXPECT_FALSE(inputIsMouseIdle());
  // Four one-second frames without mouse movement let the mouse count as idle.
  for (int f = 0; f < 4; f++) frame(1.0f);
  EXPECT_TRUE(inputIsMouseIdle());
  platformHeadlessMouseMove(10, 10);
  frame();
  // Moving 30 px between two frames makes the mouse the last device again and ends its idleness.
  platformHeadlessMouseMove(40, 10);
  frame();
  EXPECT_EQ(inputGetLastDevice(), INPUT_DEVICE_MOUSE);
  EXPECT_TRUE(inputIsMouseOrTouch());
  EXPECT_FALSE(inputIsMouseIdle());
  EXPECT_FALSE(inputIsMenuPointer());
}

TEST_F(InputTest, FixedAnswersOfThisPlatform) {
  EXPECT_EQ(inputGetCurrentScheme(), 0);
  EXPECT_TRUE(inputDoesSchemeAllowPad());
  EXPECT_FALSE(inputCheckSchemeChanged());
  EXPECT_FALSE(inputIsCursorLocked());
  EXPECT_EQ(inputGetKeyboardBufferSize(), 256);
}

// ---- programming errors ---------------------------------------------------------

TEST_F(InputTest, ProgrammingErrorsStopWithTheirMessages) {
  EXPECT_DEATH(
      {
        for (int i = 0; i < 9; i++) inputAddActionBind(3, INPUT_DEVICE_KEYBOARD, i + 1, 0, 0);
      },
      "Too many key binds per input action");
  // Key ids must lie in 0 up to KEYINPUT_MAX, exclusive; KEYINPUT_MAX itself fails the check.
  EXPECT_DEATH(inputIsKeyPressed(KEYINPUT_MAX), "keyID>=0 && keyID<KEYINPUT_MAX");
  EXPECT_DEATH(
      {
        inputMapAction(1, 2);
        inputMapAction(2, 3);
        inputIsActionPressed(1);
      },
      "Cannot have recursive action mappings");
}

}  // namespace
