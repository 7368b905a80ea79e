// The game input on the headless back end: scripted keys, mouse and pad go
// through the platform poll and the engine's input and pointer modules, and
// the game's input step turns them into directions and hero switches.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "input/input.h"
#include "input/inputdevice.h"
#include "input/touch.h"
#include "platform/platform.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoInput.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoState.h"

namespace {

const int LEVEL = 381;
const int STAGE = 88;
const float DT = 1.0f / 60.0f;
const float CELL = 40.0f;

// One hero in a corridor; the drop below is walled in, so the level never ends.
const char* CORRIDOR = "5 7 5 1 0\n"
                       "14 14 14 14 14 14 14\n14 49 0 0 0 0 14\n14 14 14 14 14 14 14\n"
                       "14 23 14 14 14 14 14\n14 14 14 14 14 14 14\n";
// Two heroes, at (1, 1) and (7, 3).
const char* TWO_HEROES = "5 9 6 1 0\n"
                         "14 14 14 14 14 14 14 14 14\n14 49 0 0 0 0 0 0 14\n14 0 0 0 0 0 0 0 14\n"
                         "14 0 0 0 0 0 0 49 14\n14 23 14 14 14 14 14 14 14\n14 14 14 14 14 14 14 14 14\n";

struct directions {
  bool up, down, left, right;
  bool any() const { return up || down || left || right; }
};

class GameInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // The headless back end is chosen first, so the reset and the device close that follow act on
    // it and not on a real window.
    enginePlatformUseBackend(platformGetHeadlessBackend());
    platformHeadlessInputReset();
    enginePlatformCloseInputDevice();
    // A 1280 x 720 logical screen at scale 1 with no rotation makes headless mouse pixels the same
    // as logical units. A fullscreen mouse swipe threshold is then 0.015 * 1280 = 19.2.
    g_engine.logicalWidth = 1280;
    g_engine.logicalHeight = 720;
    g_engine.logicalScaleX = g_engine.logicalScaleY = 1;
    g_engine.pixelScaleX = g_engine.pixelScaleY = 1;
    g_engine.renderRotationType = 0;
    inputInit();
    inputSetup();
    inputSetSources(INPUT_SOURCE_KEYBOARD | INPUT_SOURCE_MOUSE);
    touchClear();
    // Binds are added after inputSetup and before the game state is reset, so every test reads the
    // same action map.
    bindKeys();
    kelvoServicesReset();
    kelvoInitState();
    // The profile points at the level slot that start() loads its map into.
    g_currentProfile->currentLevel = LEVEL;
  }
  // Clearing the slot leaves the next test's kelvoRunLoadRecord to fill an empty record.
  void TearDown() override { g_levelMaps[LEVEL].reset(); }

  static void bindKeys() {
    const int keys[][2] = {{KELVO_ACTION_UP, INPUT_KEY_UP},     {KELVO_ACTION_DOWN, INPUT_KEY_DOWN},
                           {KELVO_ACTION_LEFT, INPUT_KEY_LEFT}, {KELVO_ACTION_RIGHT, INPUT_KEY_RIGHT},
                           {KELVO_ACTION_NEXT_HERO, INPUT_KEY_SPACE}, {KELVO_ACTION_PREV_HERO_BY_POSITION, 44},
                           {KELVO_ACTION_NEXT_HERO_BY_POSITION, 45}};
    // Keyboard binds pass 0 where pad binds pass -1. The raw codes 44 and 45 are used as they
    // stand, and the hero-switch test taps the same numbers.
    for (const auto& k : keys) inputAddActionBind(k[0], INPUT_DEVICE_KEYBOARD, k[1], 0, 0.0f);
    const int pad[][2] = {{KELVO_ACTION_UP, INPUT_PAD_DPAD_UP},     {KELVO_ACTION_DOWN, INPUT_PAD_DPAD_DOWN},
                          {KELVO_ACTION_LEFT, INPUT_PAD_DPAD_LEFT}, {KELVO_ACTION_RIGHT, INPUT_PAD_DPAD_RIGHT},
                          {KELVO_ACTION_NEXT_HERO, INPUT_PAD_A}};
    for (const auto& p : pad) inputAddActionBind(p[0], INPUT_DEVICE_GAMEPAD, p[1], -1, 0.0f);
    // The analog stick is read as a d-pad, which is why thumbLX = -32000 in the hero-switch test
    // reports left.
    inputSetAnalogAsDpad(0, true, -1);
  }

  void start(const char* map) {
    ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, map, 0));
    ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
    // The board view lays the board out when it draws; here cells are 40
    // units with the board at the origin.
    game->boardLayout[0] = game->boardLayout[1] = CELL;
    game->boardLayout[4] = game->boardLayout[5] = 0.0f;
    // The shared cell layout gets the same 40-unit cells as boardLayout, so cell centres and swipe
    // positions agree.
    s_boardCellLayout.cellWidth = s_boardCellLayout.cellHeight = CELL;
  }

  // The engine's input part of a frame: poll the devices, apply the pointer's
  // events, update keys and actions.
  void inputFrame() {
    // Velocity is tracked before the poll adds new pointer events. The pushed delta covers polling
    // and updates and must be popped after them.
    touchTrackVelocity();
    enginePushDeltaSecs(DT);
    enginePlatformPollInput();
    touchUpdate();
    inputUpdate();
    enginePopDeltaSecs();
  }

  // An input frame and the game's input step alone.
  directions read() {
    inputFrame();
    directions d = {};
    // readInput works on the current game, so it is set before every read.
    kelvoSetCurrentGame(game);
    // The first flag allows input. NoDirectionWithoutInputAllowed shows that with it false a held
    // key is ignored.
    game->readInput(true, false, false, false, false, &d.up, &d.down, &d.left, &d.right);
    return d;
  }

  // An input frame and a whole game frame, rules included.
  void play() {
    inputFrame();
    // Unlike read(), this runs the rules, so moves are made and numMoves counts them.
    kelvoRunFrame(game, DT, true, false, false);
  }

  vec2 centre(int x, int y) const { return game->getCellCentre(x, y); }
  void mouseDown(const vec2& p) { platformHeadlessMouseDown((int)p.x, (int)p.y); }
  void mouseMove(const vec2& p) { platformHeadlessMouseMove((int)p.x, (int)p.y); }

  // Every test shares the global play game, so start() must come before any read.
  kelvoGame* game = &g_playGame;
};

// ---- keys -----------------------------------------------------------------------

TEST_F(GameInput, AHeldKeyGivesOneMoveAndANewPressAnother) {
  start(CORRIDOR);
  platformHeadlessKeyDown(INPUT_KEY_RIGHT);
  // 60 frames of one held key give a single move, and the hero slides along the corridor from x =
  // 1 to 5.
  for (int i = 0; i < 60; ++i) play();
  EXPECT_EQ(game->numMoves, 1);
  EXPECT_EQ(game->movableObjs[0].x, 5);
  // Put the hero back: the key is still held, so nothing moves it.
  game->movableObjs[0].x = 1;
  for (int i = 0; i < 30; ++i) play();
  EXPECT_EQ(game->movableObjs[0].x, 1);
  EXPECT_EQ(game->numMoves, 1);
  platformHeadlessKeyUp(INPUT_KEY_RIGHT);
  // One frame with the key up is enough for the next press to count as new.
  play();
  platformHeadlessKeyDown(INPUT_KEY_RIGHT);
  for (int i = 0; i < 60; ++i) play();
  EXPECT_EQ(game->numMoves, 2);
  EXPECT_EQ(game->movableObjs[0].x, 5);
}

TEST_F(GameInput, KeyDirectionsAndTheHold) {
  start(CORRIDOR);
  const struct {
    const char* name;
    int keys[2];
    bool moveStarted;  // the rules report that the hero started moving
    directions expected;
  } steps[] = {
      {"right pressed", {INPUT_KEY_RIGHT, 0}, true, {false, false, false, true}},
      {"right held after its move started", {INPUT_KEY_RIGHT, 0}, false, {}},
      {"another direction at once", {INPUT_KEY_LEFT, 0}, false, {false, false, true, false}},
      {"a blocked hero never starts: the key keeps asking", {INPUT_KEY_LEFT, 0}, false, {false, false, true, false}},
      {"two directions at once", {INPUT_KEY_UP, INPUT_KEY_LEFT}, false, {}},
      {"down alone again", {INPUT_KEY_DOWN, 0}, false, {false, true, false, false}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    // Releasing and re-pressing before the same frame's poll leaves a key held as the input frame
    // sees it. The "held" step relies on this.
    for (int key : {INPUT_KEY_UP, INPUT_KEY_DOWN, INPUT_KEY_LEFT, INPUT_KEY_RIGHT}) platformHeadlessKeyUp(key);
    for (int key : s.keys) {
      if (key) platformHeadlessKeyDown(key);
    }
    const directions d = read();
    EXPECT_EQ(d.up, s.expected.up);
    EXPECT_EQ(d.down, s.expected.down);
    EXPECT_EQ(d.left, s.expected.left);
    EXPECT_EQ(d.right, s.expected.right);
    // This is called after the read, as the rules would call it once a move starts. It is what
    // silences the next step's held key. Without it, the same held key keeps reporting left.
    if (s.moveStarted) kelvoInputMoveStarted();
  }
}

TEST_F(GameInput, NoDirectionWithoutInputAllowed) {
  start(CORRIDOR);
  platformHeadlessKeyDown(INPUT_KEY_RIGHT);
  inputFrame();
  directions d = {};
  // With input not allowed, the held right is dropped while the second flag gives up.
  game->readInput(false, true, false, false, false, &d.up, &d.down, &d.left, &d.right);
  EXPECT_TRUE(d.up) << "a forced direction passes through";
  EXPECT_FALSE(d.right);
}

// ---- swipes -------------------------------------------------------------------

TEST_F(GameInput, SwipeThresholdAndCones) {
  start(CORRIDOR);
  const vec2 from = centre(3, 1);
  mouseDown(from);
  // One read makes the mouse the last device, which picks the mouse threshold read on the next
  // line.
  read();
  ASSERT_EQ(inputGetLastDevice(), INPUT_DEVICE_MOUSE);
  const float t = kelvoGetSwipeThreshold();
  const float expected = engineIsWindowed() ? 0.015f * engineGetDesktopSizeX(false) : 0.015f * 1280.0f;
  EXPECT_FLOAT_EQ(t, expected) << "a mouse swipe needs 1.5 % of the monitor (or, fullscreen, the screen)";
  // With t = 19.2: t - 2 = 17.2 gives nothing. t + 1 = 20.2 gives a direction. dx = dy = t is long
  // enough to start a drag but lies outside every cone. (24.2, 8) is about 18 degrees off
  // horizontal and gives right.
  const struct {
    const char* name;
    float dx, dy;
    directions expected;
    bool drag;  // long enough to start the mouse drag
  } cases[] = {
      {"just below the threshold", t - 2, 0, {}, false},
      {"at the threshold", t + 1, 0, {false, false, false, true}, true},
      {"left", -(t + 1), 0, {false, false, true, false}, true},
      {"up", 0, -(t + 1), {true, false, false, false}, true},
      {"at 45 degrees", t, t, {}, true},
      {"inside the cone", t + 5, 8, {false, false, false, true}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case releases, reads, resets the game input and ends any drag, so no direction or drag
    // carries over. The press then gets a frame of its own before the move.
    platformHeadlessMouseUp((int)from.x, (int)from.y);
    read();
    kelvoResetInput();
    g_kelvoState.mouseDrag.end();
    mouseDown(from);
    read();
    mouseMove(vec2(from.x + c.dx, from.y + c.dy));
    const directions d = read();
    EXPECT_EQ(d.up, c.expected.up);
    EXPECT_EQ(d.down, c.expected.down);
    EXPECT_EQ(d.left, c.expected.left);
    EXPECT_EQ(d.right, c.expected.right);
    EXPECT_EQ(g_kelvoState.mouseDrag.isActive(), c.drag);
  }
}

TEST_F(GameInput, ASwipeTakesTheNearestHero) {
  start(TWO_HEROES);
  const vec2 a = centre(1, 1), b = centre(7, 3);
  const struct {
    const char* name;
    vec2 from;
    int expected;
  } cases[] = {
      {"one cell from the second hero", vec2(b.x, b.y - CELL), 1},
      {"2.5 cells from the first, 6 from the second", vec2(a.x, a.y + 2.5f * CELL), 0},
      {"more than six cells from every hero", vec2(a.x + 3 * CELL, a.y + 10 * CELL), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platformHeadlessMouseUp(0, 0);
    read();
    kelvoResetInput();
    g_kelvoState.mouseDrag.end();
    // Clearing both heroes means the expected value can come only from the swipe.
    game->shownHero = -1;
    game->selectedHero = -1;
    mouseDown(c.from);
    read();
    // A 40-unit move (one cell) to the right is above the swipe threshold.
    mouseMove(vec2(c.from.x + 40, c.from.y));
    const directions d = read();
    EXPECT_EQ(game->selectedHero, c.expected);
    EXPECT_EQ(d.right, c.expected >= 0) << "no hero, no move";
  }
}

// ---- hero switches ------------------------------------------------------------

TEST_F(GameInput, RightClicksKeysAndPadSwitchHeroes) {
  platformPadState pad = {};
  // A zeroed pad is registered before the level starts, so a pad exists with nothing pressed.
  platformHeadlessSetPad(0, pad);
  start(TWO_HEROES);
  read();
  ASSERT_EQ(game->shownHero, 0) << "the first frame with input selects the first hero";
  platformHeadlessMouseMove(10, 10);
  // The pointer is moved in a frame of its own before the click.
  read();
  platformHeadlessRightClick(10, 10);
  read();
  // A right click counts as a key switch in timesHeroSwitchedViaKeys.
  EXPECT_EQ(game->shownHero, 1);
  EXPECT_EQ(g_kelvoState.timesHeroSwitchedViaKeys, 1);
  platformHeadlessKeyTap(INPUT_KEY_SPACE);
  read();
  EXPECT_EQ(game->shownHero, 0) << "wraps around";
  platformHeadlessKeyTap(45);
  read();
  EXPECT_EQ(game->shownHero, 1) << "the next hero by position";
  platformHeadlessKeyTap(44);
  read();
  EXPECT_EQ(game->shownHero, 0) << "the previous hero by position";
  // Four switches so far: the right click, space, 45 and 44.
  EXPECT_EQ(g_kelvoState.timesHeroSwitchedViaKeys, 4);

  // A pad: its A button switches, its stick moves the shown hero.
  pad.buttons = PLATFORM_PAD_A;
  platformHeadlessSetPad(0, pad);
  read();
  EXPECT_EQ(game->shownHero, 1);
  EXPECT_EQ(g_kelvoState.timesHeroSwitchedViaKeys, 5);
  pad.buttons = 0;
  // Near full left on the stick. Through the analog-as-d-pad setting it reads as left for the
  // shown hero, which also becomes the selected one.
  pad.thumbLX = -32000;
  platformHeadlessSetPad(0, pad);
  const directions d = read();
  EXPECT_TRUE(d.left);
  EXPECT_EQ(game->selectedHero, 1);
  pad.thumbLX = 0;
  // The stick is centred for one frame so left is released before the d-pad press.
  platformHeadlessSetPad(0, pad);
  read();
  pad.buttons = PLATFORM_PAD_DPAD_UP;
  platformHeadlessSetPad(0, pad);
  EXPECT_TRUE(read().up);
}

}  // namespace
