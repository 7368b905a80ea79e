// The stage view, its camera, the in-level header and the unlock dialogs,
// headless: layout numbers, camera easing and effect rings, the message
// timing, the hint offer and the profile writes of the unlock dialogs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/audiodevice.h"
#include "engine/engine.h"
#include "file/file.h"
#include "fx/particle.h"
#include "input/input.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesComplete.h"
#include "puzzle/pages/kelvoPagesStory.h"
#include "puzzle/pages/kelvoPagesTier.h"
#include "puzzle/view/kelvoBackdrop.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/view/kelvoUnlock.h"
#include "puzzle/view/kelvoMenuAmbient.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/rules/kelvoPageIds.h"
#include "kelvoreset.h"
#include "render/rl.h"
#include "render/rlrecord.h"
#include "testsupport.h"
#include "ui/ui.h"
#include "ui/uibutton.h"
#include "util/str_util.h"

namespace {

// One frame at 60 frames a second. The frame helpers turn a span into a frame count as
// lroundf(seconds / DT), so 1.2 s is 72 frames and 0.1 s is 6.
const float DT = 1.0f / 60.0f;

// Every test here starts on a 480x320 tablet screen with a reset game, known HUD counters and a
// set-up UI. TearDown unsets the UI and initialises it again, so no page, popup or button is
// carried into the next test.
class KelvoStage : public ::testing::Test {
 protected:
  void SetUp() override {
    // At 480x320 the logical size equals the landscape reference size, so layout numbers in tests
    // that keep this screen are in reference units.
    screen(480, 320, ENGINE_DEVICE_TABLET);
    kelvoTestResetGame();
    // These are the HUD fields the tests read: no award toast has been shown yet, no level
    // restarts, and a hint offer time of zero, which an offer needs before it can be due.
    g_kelvoHud.lastToastAward = -1;
    g_kelvoHud.levelRestarts = 0;
    g_kelvoHud.hintOfferTime = 0;
    uiInit();
    uiSetup();
  }
  void TearDown() override {
    uiUnSetup();
    uiInit();
  }

  // Sets the logical size and the device class. A screen at least as wide as it is tall is
  // measured against 480x320, and a taller one against 320x480, so 1920x1080 is scaled against
  // 480x320. The platform and target device types are both set, so either one reads the same
  // class.
  static void screen(float w, float h, int device) {
    g_engine.logicalWidth = w;
    g_engine.logicalHeight = h;
    g_engine.referenceWidth = w >= h ? 480.0f : 320.0f;
    g_engine.referenceHeight = w >= h ? 320.0f : 480.0f;
    g_engine.platformDeviceType = device;
    g_engine.targetDeviceType = device;
  }

  // One frame of the message step with a base time step of DT.
  static void messageFrames(int id, float duration, float seconds) {
    // Rounding is used instead of truncation because seconds / DT can come out just under a whole
    // number, and truncating would drop a frame. For example, 0.1 s could give 5 frames instead of
    // 6.
    const int n = (int)lroundf(seconds / DT);
    for (int i = 0; i < n; ++i) {
      // Each call sees exactly one DT frame. The message is asked for again on every frame, as a
      // held request, and the pop puts the engine's previous delta back.
      enginePushDeltaSecs(DT);
      kelvoHudSetMessage(id, duration, 1.0f);
      enginePopDeltaSecs();
    }
  }
};

// =============================================================================
// Header
// =============================================================================

TEST_F(KelvoStage, HeaderHeightAndScaleFollowTheDeviceClass) {
  // Each case holds a screen size, a device class, whether the fixed-header host option is set,
  // and the header height and HUD scale expected for them.
  struct Case {
    float w, h;
    int device;
    bool hidden;
    float height, scale;
  } cases[] = {
      {480, 320, ENGINE_DEVICE_PHONE, false, 50, 1.0f},
      {1920, 1080, ENGINE_DEVICE_PC, false, 151, 151.0f / 50.0f * 0.8f},
      {1280, 720, ENGINE_DEVICE_TABLET, false, 84, 84.0f / 50.0f},
      {1920, 1080, ENGINE_DEVICE_PC, true, 0, 1.0f},
  };
  // Worked rows: on a 1280x720 tablet the header is 84 high and the scale is 84/50 = 1.68. On a
  // 1920x1080 PC it is 151 high with scale 151/50 x 0.8 = 2.416. With the fixed-header option set
  // the header is 0 high and the scale falls back to 1.
  for (const Case& c : cases) {
    screen(c.w, c.h, c.device);
    g_kelvoState.hostOptions[KELVO_HOST_OPTION_FIXED_HEADER] = c.hidden;
    EXPECT_FLOAT_EQ(kelvoHudHeaderHeight(), c.height) << c.w << "x" << c.h;
    EXPECT_NEAR(kelvoHudScale(), c.scale, 1e-4f) << c.w << "x" << c.h;
  }
}

TEST_F(KelvoStage, AMessageIsTakenAfterActiveTimeAndReplacedOnlyAfterItFades) {
  // Message 130 is asked for every frame for 72 frames, which is 1.2 s of its 1.5 s duration.
  messageFrames(130, 1.5f, 1.2f);
  EXPECT_EQ(g_kelvoHud.messageId, 0);  // wanted, but not yet for 1.25 s
  // Six more frames bring the continuous request to 1.3 s, which passes the 1.25 s wait, so 130
  // becomes the shown message.
  messageFrames(130, 1.5f, 0.1f);
  EXPECT_EQ(g_kelvoHud.messageId, 130);
  // Another message is asked for: the first one holds for its duration,
  // then fades out, and only then is the new one taken.
  messageFrames(131, 1.5f, 1.0f);
  EXPECT_EQ(g_kelvoHud.messageId, 130);
  // Two seconds after 131 was first asked for, 130 has outlived its 1.5 s hold and is fading, but
  // it still owns the bar.
  messageFrames(131, 1.5f, 1.0f);
  EXPECT_GT(g_kelvoHud.barFade, 0.0f);
  EXPECT_EQ(g_kelvoHud.messageId, 130);
  // After three seconds the fade of 130 has finished, so the pending 131 is taken.
  messageFrames(131, 1.5f, 1.0f);
  EXPECT_EQ(g_kelvoHud.messageId, 131);
}

// A 1000-character string must be cut to the buffer size minus one, leaving room for the
// terminator. The text read back for the custom message id must be the same cut string.
TEST_F(KelvoStage, CustomTextIsCopiedBounded) {
  std::string longText(1000, 'x');
  kelvoHudSetCustomText(longText.c_str(), 3.0f);
  EXPECT_EQ(strlen(g_kelvoHud.customText), (size_t)KELVO_HUD_CUSTOM_TEXT_SIZE - 1);
  g_kelvoHud.messageId = KELVO_HUD_MESSAGE_CUSTOM;
  EXPECT_EQ(kelvoHudGetMessageText(), std::string(KELVO_HUD_CUSTOM_TEXT_SIZE - 1, 'x'));
}

// The paused level's name stands in the quotation marks its language sets
// names in; on a phone it takes a line of its own.
TEST_F(KelvoStage, LevelNameStandsInItsLanguagesQuotationMarks) {
  // The string table is read from the source tree, so the label and level names come from real
  // data. It is unloaded at the end of the test.
  ASSERT_TRUE(strLoadTable(testSourcePath("data/strings/strings.xml").c_str()));
  ASSERT_NE(g_currentProfile, nullptr);
  // The HUD reads the level name of the profile's current level, and the message id picks the
  // level-name text.
  const int level = 381;
  g_currentProfile->currentLevel = level;
  g_kelvoHud.messageId = KELVO_HUD_MESSAGE_LEVEL_NAME;
  struct Case {
    int language;
    int device;
    const char* open;
    const char* close;
    const char* separator;  // after the label, on a computer: none after a full-width colon
  };
  // Each row gives a language index and device, then the opening and closing marks and the
  // separator that are expected around the level name. The phone rows check that a newline
  // replaces the separator.
  const Case cases[] = {
      {0, ENGINE_DEVICE_PC, "\u201c", "\u201d", " "},
      {1, ENGINE_DEVICE_PC, "\u00ab\u00a0", "\u00a0\u00bb", " "},
      {2, ENGINE_DEVICE_PC, "\u201e", "\u201c", " "},
      {4, ENGINE_DEVICE_PC, "\u00ab", "\u00bb", " "},
      {4, ENGINE_DEVICE_PHONE, "\u00ab", "\u00bb", " "},
      {5, ENGINE_DEVICE_PC, "\u201e", "\u201d", " "},
      {6, ENGINE_DEVICE_PC, "\u201c", "\u201d", " "},
      {7, ENGINE_DEVICE_PC, "\u201c", "\u201d", ""},
      {8, ENGINE_DEVICE_PC, "\u2018", "\u2019", " "},
      {10, ENGINE_DEVICE_PC, "\u300c", "\u300d", ""},
      {10, ENGINE_DEVICE_PHONE, "\u300c", "\u300d", ""},
  };
  // The expected text is built as label string 44, then a newline on a phone or the row's
  // separator elsewhere, then the opening mark, the level's name string and the closing mark.
  for (const Case& c : cases) {
    strSetLanguage(c.language);
    g_engine.platformDeviceType = c.device;
    const std::string expected = std::string(strGet(44)) + (c.device == ENGINE_DEVICE_PHONE ? "\n" : c.separator) + c.open +
                                 strGet(g_mapLibrary.getNameStrId(level)) + c.close;
    EXPECT_EQ(kelvoHudGetMessageText(), expected) << "language " << c.language;
  }
  // Language 0, the tablet device and message 0 are put back, and the string table is unloaded, so
  // later tests see the fixture's state.
  strSetLanguage(0);
  g_engine.platformDeviceType = ENGINE_DEVICE_TABLET;
  g_kelvoHud.messageId = 0;
  strUnSetup();
}

TEST_F(KelvoStage, MovesTextDropsTheParFromAHundredMoves) {
  // Counts up to 99 stay plain numbers. Every count from 100 up, including 5000, reads "99+".
  EXPECT_STREQ(kelvoHudMovesText(99, false), "99");
  EXPECT_STREQ(kelvoHudMovesText(100, false), "99+");
  EXPECT_STREQ(kelvoHudMovesText(5000, false), "99+");
}

// The setting here makes an offer possible: the tutorial is on, bit 4 is set in the tier's flags,
// level 10 is unsolved and its hint entry is -1. In restart counts 0 to 9, only 4 and 8 are due.
// After that, a running offer time or a hint entry of 0 each blocks the offer.
TEST_F(KelvoStage, HintOfferComesOnTheFourthAndEighthRestartOnly) {
  kelvoProfile* p = g_currentProfile;
  p->tutorialOn = true;
  const int tier = p->currentTier;
  ASSERT_TRUE(kelvoIsValidTier(tier));
  // The tier's flags are saved before bit 4 is set and written back at the end, because the tier
  // table is shared by later tests.
  const int savedFlags = g_tiers[tier].flags;
  kelvoTestTiers()[tier].flags |= 4;
  p->currentLevel = 10;
  p->levelsCompleted[10] = 0;
  p->hintsUnlocked[10] = -1;
  for (int restarts = 0; restarts <= 9; ++restarts) {
    g_kelvoHud.levelRestarts = restarts;
    EXPECT_EQ(kelvoHudHintOfferDue(), restarts == 4 || restarts == 8) << restarts;
  }
  g_kelvoHud.levelRestarts = 4;
  g_kelvoHud.hintOfferTime = 15.0f;
  EXPECT_FALSE(kelvoHudHintOfferDue());
  g_kelvoHud.hintOfferTime = 0;
  p->hintsUnlocked[10] = 0;
  EXPECT_FALSE(kelvoHudHintOfferDue());
  kelvoTestTiers()[tier].flags = savedFlags;
}

// =============================================================================
// Stage layout and game slots
// =============================================================================

TEST_F(KelvoStage, PaneRectsAndQuadrantsMatchTheWindowLayout) {
  // These are the expected pane rects. Each is 66 wide: pane 0 runs from x 1129 to 1195, and pane
  // 1 from 1205 to 1271. The two rows are 69 to 106.125 and 121.875 to 159 in y.
  const vec4 panes[4] = {vec4(1129, 69, 1195, 106.125f), vec4(1205, 69, 1271, 106.125f),
                         vec4(1129, 121.875f, 1195, 159), vec4(1205, 121.875f, 1271, 159)};
  // Each pane's layout quadrant is 76 wide and 50 tall, and together they tile 1124..1276 by
  // 64..164. Each pane rect sits 5 units in from the sides of its quadrant. For example, quadrant
  // 0's left edge at 1124 puts pane 0's left edge at 1129.
  const vec2 corners[4][2] = {{vec2(1124, 64), vec2(1200, 114)},
                              {vec2(1200, 64), vec2(1276, 114)},
                              {vec2(1124, 114), vec2(1200, 164)},
                              {vec2(1200, 114), vec2(1276, 164)}};
  for (int i = 0; i < 4; ++i) {
    const vec4 r = kelvoGetPaneRect(i);
    EXPECT_FLOAT_EQ(r.x, panes[i].x);
    EXPECT_FLOAT_EQ(r.y, panes[i].y);
    EXPECT_FLOAT_EQ(r.z, panes[i].z);
    EXPECT_FLOAT_EQ(r.w, panes[i].w);
    for (int c = 0; c < 2; ++c) {
      const vec2 p = kelvoGetPaneLayoutPoint(i, c);
      EXPECT_FLOAT_EQ(p.x, corners[i][c].x);
      EXPECT_FLOAT_EQ(p.y, corners[i][c].y);
    }
  }
  // Out of range: a point inside the window, never a read past the table.
  const vec2 bad = kelvoGetPaneLayoutPoint(7, 3);
  EXPECT_FLOAT_EQ(bad.x, KELVO_STAGE_INNER_CX);
}

// Slot 2 is selected, then slot 4 is pushed, which makes the play game current. Pushing 0 and
// popping returns to the play game, and a second pop returns to slot 2. A third pop meets an empty
// stack and changes nothing. Selecting slot 5 or -1 is ignored, so slot 2 stays current.
TEST_F(KelvoStage, GameStackRestoresAndBadSlotsKeepTheCurrentGame) {
  kelvoSelectGame(2);
  ASSERT_EQ(kelvoGetCurrentGame(), kelvoGetGame(2));
  kelvoPushAndSelectGame(4);
  EXPECT_EQ(kelvoGetCurrentGame(), &g_playGame);
  kelvoPushAndSelectGame(0);
  kelvoPopCurrentGame();
  EXPECT_EQ(kelvoGetCurrentGame(), &g_playGame);
  kelvoPopCurrentGame();
  EXPECT_EQ(kelvoGetCurrentGame(), kelvoGetGame(2));
  kelvoPopCurrentGame();  // empty: logged, nothing changes
  EXPECT_EQ(kelvoGetCurrentGame(), kelvoGetGame(2));
  kelvoSelectGame(5);
  kelvoSelectGame(-1);
  EXPECT_EQ(kelvoGetCurrentGame(), kelvoGetGame(2));
}

// The unlock-all option makes every pane count as unlocked, so only the finished counts decide. No
// pane finished gives pane 0, panes 0 and 1 finished give pane 0, only pane 2 gives 2, and only
// pane 3 gives 3.
TEST_F(KelvoStage, StartPaneIsTheFirstFinishedUnlockedPane) {
  kelvoProfile* p = g_currentProfile;
  g_kelvoState.hostOptions[KELVO_HOST_OPTION_UNLOCK_ALL] = 1;
  const int stage = p->currentStage;
  struct Case {
    int finished[4];
    int pane;
  } cases[] = {{{0, 0, 0, 0}, 0}, {{1, 1, 0, 0}, 0}, {{0, 0, 2, 0}, 2}, {{0, 0, 0, 1}, 3}};
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) p->levelsCompleted[kelvoGetStageLevel(stage, i)] = c.finished[i];
    // Pane 1 is set before each case, so a result of 0, 2 or 3 cannot be left over from the
    // previous case.
    p->currentPane = 1;
    kelvoChooseStartPane();
    EXPECT_EQ(p->currentPane, c.pane);
  }
}

TEST_F(KelvoStage, DeviceStringIdFollowsTheLastInputDevice) {
  // The control scheme has no setter outside the platform layer; the module
  // record is reached directly and put back after.
  inputState* input = const_cast<inputState*>(inputGetState());
  // The last device and the control scheme belong to the input module, so both are saved here and
  // put back after the cases.
  const int savedDevice = inputGetLastDevice(), savedScheme = input->scheme;
  struct Case {
    int text, device, scheme, expected;
  } cases[] = {
      {282, INPUT_DEVICE_KEYBOARD, 0, 975}, {282, INPUT_DEVICE_MOUSE, 0, 1330},
      {282, INPUT_DEVICE_GAMEPAD, 0, 974},  {282, INPUT_DEVICE_GAMEPAD, 5, 976},
      {282, INPUT_DEVICE_POINTER, 0, 282},  {283, INPUT_DEVICE_KEYBOARD, 0, 283},
      {283, INPUT_DEVICE_GAMEPAD, 5, 283},  {0, INPUT_DEVICE_MOUSE, 0, 0},
  };
  // For text 282 the result depends on the device: keyboard gives 975, mouse 1330, gamepad 974,
  // gamepad with scheme 5 gives 976, and a pointer keeps 282. Text 283 and text 0 come back
  // unchanged for every device tried.
  for (const Case& c : cases) {
    inputSetLastDevice(c.device);
    input->scheme = c.scheme;
    EXPECT_EQ(kelvoDeviceStringId(c.text), c.expected) << "text " << c.text << " device " << c.device << " scheme "
                                                       << c.scheme;
  }
  inputSetLastDevice(savedDevice);
  input->scheme = savedScheme;
}

// =============================================================================
// Camera
// =============================================================================

TEST_F(KelvoStage, StageToScreenCentresTheCameraBelowTheHeaderAndRounds) {
  // The camera looks at (100, 50) at zoom 1, with no breathing and a header 40 high.
  g_kelvoCamera.current = vec3(100, 50, 1.0f);
  g_kelvoCamera.breathingOffset = 0;
  g_kelvoHud.headerCurrent = 40;
  float sx, sy;
  // The point the camera looks at lands at the centre of the area below the header: x = 480 / 2 =
  // 240 and y = (320 - 40) / 2 + 40 = 180.
  kelvoStageToScreen(100, 50, &sx, &sy);
  EXPECT_FLOAT_EQ(sx, 240);
  EXPECT_FLOAT_EQ(sy, 180);  // (320 - 40) / 2 + 40
  // A third of a unit to the right gives 240.333..., and the expected 240.33 shows the screen
  // position is rounded to hundredths.
  kelvoStageToScreen(100.0f + 1.0f / 3.0f, 50, &sx, &sy);
  EXPECT_FLOAT_EQ(sx, 240.33f);
}

// On a 1280x720 tablet with pane 0 current, the level target centres on the pane and zooms until
// the pane fills the screen. The pack's world offset is added to both values.
TEST_F(KelvoStage, LevelTargetZoomFillsTheScreenWithThePane) {
  screen(1280, 720, ENGINE_DEVICE_TABLET);
  g_currentProfile->currentPane = 0;
  vec3 o;
  kelvoGetPackWorldOffset(&o);
  kelvoSetLevelCameraTarget();
  // The zoom works out as 480 / 66, the pane's width, x 320/480 x 1280/720. That is about 7.273 x
  // 0.667 x 1.778, or about 8.62, plus the offset's z.
  EXPECT_NEAR(g_kelvoCamera.target.z, 480.0f / 66.0f * (320.0f / 480.0f) * (1280.0f / 720.0f) + o.z, 1e-3f);
  // 1162 is the centre of pane 0's x span: (1129 + 1195) / 2.
  EXPECT_FLOAT_EQ(g_kelvoCamera.target.x, 1162.0f + o.x);
  EXPECT_FLOAT_EQ(g_kelvoHud.headerTarget, kelvoHudHeaderHeight());
}

// The zoom-in scene is started from (0,0,1) towards (10,20,3). With no page transition the fade is
// 1, so a single tick finishes it: the scene becomes LEVEL, the current position reaches the
// target and the settled zoom is 3.
TEST_F(KelvoStage, AZeroTransitionEndsTheZoomInAtOnce) {
  // No page transition is running: the fade is 1.
  g_kelvoCamera.sceneState = KELVO_SCENE_LEVEL_ZOOMIN;
  g_kelvoCamera.start = vec3(0, 0, 1);
  g_kelvoCamera.target = vec3(10, 20, 3);
  enginePushDeltaSecs(DT);
  kelvoCameraTick();
  enginePopDeltaSecs();
  EXPECT_EQ(kelvoGetSceneState(), KELVO_SCENE_LEVEL);
  EXPECT_FLOAT_EQ(g_kelvoCamera.current.x, 10);
  EXPECT_FLOAT_EQ(g_kelvoCamera.settled.z, 3);
}

// 1.78 x 720 = 1281.6 wide keeps the base amount, and 1.79 x 720 = 1288.8 goes over the wide
// aspect. A zero-delta tick straight after a reset reads the breathing at clock 0.
TEST_F(KelvoStage, BreathingZoomsFurtherOnlyAboveTheWideAspect) {
  struct Case {
    float w;
    bool extra;
  } cases[] = {{1.78f * 720, false}, {1.79f * 720, true}};
  for (const Case& c : cases) {
    screen(c.w, 720, ENGINE_DEVICE_TABLET);
    kelvoCameraReset();
    enginePushDeltaSecs(0);
    kelvoCameraTick();
    enginePopDeltaSecs();
    // At clock 0 the cosine term gives 0.1 x amount.
    EXPECT_NEAR(g_kelvoCamera.breathingOffset, c.extra ? 0.15f : 0.1f, 1e-5f) << c.w;
  }
}

TEST_F(KelvoStage, AFourthShakeOverwritesTheOldestAndShakesRunOnlyInLevelScene) {
  // Four shakes with durations 1, 2, 3 and 4 are added.
  for (int i = 0; i < 4; ++i) kelvoCameraShake(1.0f + i, 1, 1, 2, 2, vec2(1, 0));
  // The fourth shake, with duration 4, has taken slot 0 from the first one, duration 1, while slot
  // 1 keeps duration 2.
  EXPECT_FLOAT_EQ(g_kelvoCamera.shakes[0].duration, 4.0f);
  EXPECT_FLOAT_EQ(g_kelvoCamera.shakes[1].duration, 2.0f);
  // In the stage-enter scene a 0.1 s effects tick leaves every shake untouched. The same tick in
  // the LEVEL scene runs slot 0 down from 4 to 3.9 and moves the shake offset off zero.
  g_kelvoCamera.sceneState = KELVO_SCENE_STAGE_ENTER;
  enginePushDeltaSecs(0.1f);
  kelvoCameraEffectsTick();
  EXPECT_FLOAT_EQ(g_kelvoCamera.shakes[0].remaining, 4.0f);
  g_kelvoCamera.sceneState = KELVO_SCENE_LEVEL;
  kelvoCameraEffectsTick();
  enginePopDeltaSecs();
  EXPECT_NEAR(g_kelvoCamera.shakes[0].remaining, 3.9f, 1e-5f);
  EXPECT_NE(g_kelvoCamera.shakeOffset.x, 0.0f);
}

// A tiny delta leaves both pulses almost where they began. Shape 0 starts at the full amount of
// 0.2 and shape 1 starts at half of it, 0.1.
TEST_F(KelvoStage, PulsesStartFullOrHalfByShape) {
  g_kelvoCamera.sceneState = KELVO_SCENE_LEVEL;
  kelvoCameraPulse(1.0f, 0.2f, 0);
  kelvoCameraPulse(1.0f, 0.2f, 1);
  enginePushDeltaSecs(1e-6f);
  kelvoCameraEffectsTick();
  enginePopDeltaSecs();
  EXPECT_NEAR(g_kelvoCamera.pulses[0].offset, 0.2f, 1e-4f);
  EXPECT_NEAR(g_kelvoCamera.pulses[1].offset, 0.1f, 1e-4f);
}

// =============================================================================
// Unlock dialogs
// =============================================================================

class KelvoUnlock : public KelvoStage {
 protected:
  // This makes a bare button with only its id set, for the confirm handlers. In these tests id 1
  // is yes and id 2 is no or cancel.
  uiButton pressed(int id) {
    uiButton b;
    b.id = id;
    return b;
  }
};

// With the key dialog, kind 0 unlocks a stage, kind 1 a level and kind 2 a tier, each at the
// pending index. A tier unlock also opens the tier's first stage, marks the tier as a new unlock
// and asks for a save.
TEST_F(KelvoUnlock, KeyDialogWritesTheUnlockOfEachKind) {
  kelvoProfile* p = g_currentProfile;
  const int tier = 3;
  const int firstStage = kelvoGetTierStage(tier, 0);
  ASSERT_GE(firstStage, 0);
  struct Case {
    int kind, index;
    int* flag;
  } cases[] = {{0, 7, &p->stageUnlocked[7]}, {1, 42, &p->levelUnlocked[42]}, {2, tier, &p->tierUnlocked[tier]}};
  for (const Case& c : cases) {
    *c.flag = 0;
    g_kelvoStage.pendingKey = {c.kind, c.index};
    uiButton yes = pressed(1);
    EXPECT_TRUE(kelvoUnlockWithKeyConfirmed(&yes));
    EXPECT_EQ(*c.flag, 1) << c.kind;
  }
  EXPECT_EQ(p->stageUnlocked[firstStage], 1);  // a chapter opens its first stage
  EXPECT_TRUE(kelvoIsNewUnlock(0, tier));
  EXPECT_TRUE(g_kelvoState.saveRequested);
}

// A no press or a null button must leave the profile as it was, and so must a yes press on a
// pending record whose kind or index is out of range. No save may be requested either.
TEST_F(KelvoUnlock, CancelAndBadIndicesWriteNothing) {
  kelvoProfile* p = g_currentProfile;
  g_kelvoState.saveRequested = false;
  // The profile's arrays sit side by side: a write past one lands in the next,
  // which no sanitizer sees, so the whole record is compared byte for byte.
  unsigned char before[sizeof(kelvoProfile)];
  // This is a byte copy of the whole profile record, taken before any handler runs.
  memcpy(before, p, sizeof(kelvoProfile));
  auto unchanged = [&] { return memcmp(before, p, sizeof(kelvoProfile)) == 0; };
  g_kelvoStage.pendingKey = {0, 5};
  uiButton no = pressed(2);
  kelvoUnlockWithKeyConfirmed(&no);
  kelvoUnlockWithKeyConfirmed(nullptr);
  EXPECT_TRUE(unchanged());
  // Out-of-range pending records, in the index and in the kind: logged, no write.
  const int cases[][2] = {{0, KELVO_NUM_STAGES}, {0, -1}, {1, -1}, {1, KELVO_NUM_LEVELS}, {2, KELVO_NUM_TIERS},
                          {2, -1}, {3, 0}, {-1, 0}};
  // Each bad record is confirmed with yes. The handler still returns true, but not one byte of the
  // profile may change.
  for (const auto& c : cases) {
    g_kelvoStage.pendingKey = {c[0], c[1]};
    uiButton yes = pressed(1);
    EXPECT_TRUE(kelvoUnlockWithKeyConfirmed(&yes));
    EXPECT_TRUE(unchanged()) << "kind " << c[0] << " index " << c[1];
  }
  EXPECT_FALSE(g_kelvoState.saveRequested);
}

// In the coin dialog, kind 2 with index 42 unlocks level 42 and kind 0 with index 9 unlocks stage
// 9. With tokens equal to the price, the unlock spends them all, and both the real and the shown
// token counts drop to 0.
TEST_F(KelvoUnlock, CoinDialogSpendsTokensOrRefusesWhenShort) {
  kelvoProfile* p = g_currentProfile;
  const int stage = p->currentStage;
  const int price = kelvoGetLevelUnlockPrice(stage);
  ASSERT_GE(price, 2);
  g_kelvoStage.pendingCoin = {2, 42, price};
  p->hintTokens = price;
  uiButton yes = pressed(1);
  kelvoUnlockWithCoinsConfirmed(&yes);
  EXPECT_EQ(p->levelUnlocked[42], 1);
  EXPECT_EQ(p->hintTokens, 0);
  EXPECT_EQ(p->hintTokensShown, 0);

  // Short of tokens with no coins on sale: refused, the counter pulses.
  g_kelvoStage.pendingCoin = {0, 9, price};
  // One token short: stage 9 stays locked, no tokens are spent and the token counter's pulse is
  // set to 0.5.
  p->hintTokens = price - 1;
  kelvoUnlockWithCoinsConfirmed(&yes);
  EXPECT_EQ(p->stageUnlocked[9], 0);
  EXPECT_EQ(p->hintTokens, price - 1);
  EXPECT_FLOAT_EQ(g_kelvoHud.tokenPulse, 0.5f);
}

TEST_F(KelvoUnlock, CoinDialogOpensWithTheFocusOnCancel) {
  // Two buttons (no key for sale): buy, cancel. A stray accept must cancel.
  g_currentProfile->hintTokens = 50;
  // With 50 tokens the dialog opens with a buy button (id 1) and a cancel button (id 2). The focus
  // and the selected id must both be on cancel, so an accept pressed by mistake cancels.
  kelvoShowUnlockWithCoinsDialog(0, 9);
  ASSERT_TRUE(uiPopupIsOpen());
  uiButton* cancel = uiFindButtonOnPage(2, UI_POPUP_PAGE_ID);
  uiButton* buy = uiFindButtonOnPage(1, UI_POPUP_PAGE_ID);
  ASSERT_NE(cancel, nullptr);
  ASSERT_NE(buy, nullptr);
  EXPECT_EQ(uiGetPageSlot(UI_SLOT_OVERLAY)->focused, cancel);
  EXPECT_EQ(uiGetPageSlot(UI_SLOT_OVERLAY)->selectedId, 2);
  EXPECT_FALSE(uiButtonHasState(buy, UIBUTTON_STATE_FOCUSED));
  uiPopupClose();
}

// Stage indices NUM_STAGES and -1, tier NUM_TIERS, levels NUM_LEVELS and -3, and the unknown kind
// 7 must each leave the real and shown counts at 20 tokens.
TEST_F(KelvoUnlock, CoinUnlockOfANonexistentItemSpendsNoTokens) {
  kelvoProfile* p = g_currentProfile;
  const int cases[][2] = {{0, KELVO_NUM_STAGES}, {0, -1}, {1, KELVO_NUM_TIERS}, {2, KELVO_NUM_LEVELS}, {2, -3}, {7, 1}};
  for (const auto& c : cases) {
    p->hintTokens = 20;
    p->hintTokensShown = 20;
    g_kelvoStage.pendingCoin = {c[0], c[1], 4};
    uiButton yes = pressed(1);
    EXPECT_TRUE(kelvoUnlockWithCoinsConfirmed(&yes));
    EXPECT_EQ(p->hintTokens, 20) << c[0] << "/" << c[1];
    EXPECT_EQ(p->hintTokensShown, 20) << c[0] << "/" << c[1];
  }
  // The valid neighbour still spends and unlocks.
  p->stageUnlocked[KELVO_NUM_STAGES - 1] = 0;
  // The last real stage at price 4 still goes through: 20 tokens become 16 and the stage opens.
  g_kelvoStage.pendingCoin = {0, KELVO_NUM_STAGES - 1, 4};
  uiButton yes = pressed(1);
  kelvoUnlockWithCoinsConfirmed(&yes);
  EXPECT_EQ(p->hintTokens, 16);
  EXPECT_EQ(p->stageUnlocked[KELVO_NUM_STAGES - 1], 1);
}

// The level price is half the current stage's price, rounded down, with a floor of 2. Stage prices
// 1, 2, 3 and 5 all give 2; 6 and 7 give 3; 8 and 9 give 4; 10 gives 5; and 12 gives 6. Stage 18
// gives 4 for both level 123 and level 300.
TEST_F(KelvoUnlock, LevelCoinPriceIsHalfTheCurrentStagePrice) {
  g_kelvoState.hostOptions[KELVO_HOST_OPTION_UNLOCK_ALL] = 0;
  // Half the current stage's price (the stage table's price column), rounded
  // down, and never below 2; the level id only names the level.
  struct Case {
    int stage, stagePrice, levelPrice, level;
  } cases[] = {
      {0, 1, 2, 123},  {3, 2, 2, 123}, {6, 3, 2, 7},   {9, 5, 2, 123},
      {12, 6, 3, 123}, {15, 7, 3, 0},  {18, 8, 4, 123}, {18, 8, 4, 300},
      {76, 9, 4, 123}, {42, 10, 5, 123}, {84, 12, 6, 123},
  };
  for (const Case& c : cases) {
    // The stage table is checked first, so a changed price column fails here instead of showing up
    // as a wrong level price.
    ASSERT_EQ(g_stages[c.stage].price, c.stagePrice) << "the stage table changed: stage " << c.stage;
    g_currentProfile->currentStage = c.stage;
    kelvoShowUnlockWithCoinsDialog(2, c.level);
    EXPECT_EQ(g_kelvoStage.pendingCoin.price, c.levelPrice) << "stage " << c.stage << " level " << c.level;
    EXPECT_EQ(g_kelvoStage.pendingCoin.index, c.level);
    uiPopupClose();
  }
}

// =============================================================================
// Stage view drawing
// =============================================================================

class KelvoStageDraw : public KelvoStage {
 protected:
  // Drawing goes to the recording backend: the context and init both succeed, capture is off and
  // the target is 480x320. The frame and render are begun, then the record is cleared, so counts
  // only see what the test draws. TearDown unsets rendering and drops the backend before the base
  // TearDown.
  void SetUp() override {
    KelvoStage::SetUp();
    rlRecordSetContextResult(true, depth);
    rlRecordSetInitResult(true);
    rlRecordSetCapture(false);
    rlUseBackend(rlGetRecordBackend());
    rlInit();
    ASSERT_TRUE(rlSetup());
    rlGetDefaultRenderTarget()->setPixelSize(480, 320);
    rlBeginFrame();
    rlBeginRender();
    rlRecordClear();
  }
  void TearDown() override {
    rlUnSetup();
    rlUseBackend(nullptr);
    KelvoStage::TearDown();
  }
  // SetUp passes this flag as the depth setting of the recorded context.
  bool depth = true;
};

// Two blank pages are registered and page 1 is entered. A blank button is made there with the rect
// 10,10 to 110,60.
TEST_F(KelvoStageDraw, ModeButtonDrawsItsPictureOnlyWithARecord) {
  static uiPageDef pages[2] = {};
  for (uiPageDef& d : pages) d = uiPageDef{0, -1, nullptr, 0, nullptr, nullptr, nullptr, 0.25f};
  uiRegisterPages(pages, 2);
  uiEnterPage(1, false);
  uiButton* b = uiButtonCreateBlank(3, 1, 0);
  ASSERT_NE(b, nullptr);
  uiButtonSetRectEdges(b, 10, 10, 110, 60);
  uiUpdateButtonRects();
  int stringId = 0, textureId = 0;
  // The button's value packs string 1000 and texture 104, and unpacking the record must give both
  // back.
  b->userValue = kelvoModeButtonValue(1000, 104);
  ASSERT_TRUE(kelvoModeButtonRecord(b, &stringId, &textureId));
  EXPECT_EQ(stringId, 1000);
  EXPECT_EQ(textureId, 104);
  rlRecordClear();
  EXPECT_TRUE(kelvoDrawModeButton(b));
  rlFlushBatch();
  EXPECT_GT(rlRecordCountKind(RL_REC_DRAW), 0);
  // No record, or one that cannot be carried: nothing is drawn.
  EXPECT_EQ(kelvoModeButtonValue(-1, 104), 0);
  EXPECT_EQ(kelvoModeButtonValue(1000, KELVO_MODE_MAX_TEXTURE), 0);
  b->userValue = 0;
  rlRecordClear();
  EXPECT_TRUE(kelvoDrawModeButton(b));
  rlFlushBatch();
  EXPECT_EQ(rlRecordCountKind(RL_REC_DRAW), 0);
  uiButtonFree(b);
}

// A default-built menu draw state already has its advert pulse timer at 3, before any init call.
TEST(KelvoMenuDrawStart, AdvertPulseStartsRunningBeforeAnyInit) {
  const kelvoMenuDrawState fresh = kelvoMenuDrawState();
  EXPECT_FLOAT_EQ(fresh.advertPulseTimer, 3.0f);
}

// Pane 1 is current. In stage enter, pane 2 at full alpha shows in mode 0 but not in mode 2, and
// at alpha 0.45 it is the other way round. In LEVEL and mode 1 only the current pane shows. In the
// slow zoom-in, pane 0 shows and pane 2 does not.
TEST_F(KelvoStageDraw, PaneVisibilityBySceneDepthAndBoardAlpha) {
  struct Case {
    int scene;
    float alpha;
    int pane, mode;
    bool visible;
  } cases[] = {
      {KELVO_SCENE_STAGE_ENTER, 1.0f, 2, 0, true},   {KELVO_SCENE_STAGE_ENTER, 1.0f, 2, 2, false},
      {KELVO_SCENE_STAGE_ENTER, 0.45f, 2, 0, false}, {KELVO_SCENE_STAGE_ENTER, 0.45f, 2, 2, true},
      {KELVO_SCENE_LEVEL, 1.0f, 1, 1, true},         {KELVO_SCENE_LEVEL, 1.0f, 0, 1, false},
      {KELVO_SCENE_LEVEL_ZOOMIN_SLOW, 1.0f, 0, 1, true}, {KELVO_SCENE_LEVEL_ZOOMIN_SLOW, 1.0f, 2, 1, false},
  };
  g_currentProfile->currentPane = 1;
  for (const Case& c : cases) {
    g_kelvoCamera.sceneState = c.scene;
    kelvoGetGame(c.pane)->setBoardAlpha(c.alpha);
    EXPECT_EQ(kelvoIsPaneVisible(c.pane, c.mode), c.visible)
        << "scene " << c.scene << " alpha " << c.alpha << " pane " << c.pane << " mode " << c.mode;
  }
}

// The camera sits at the origin at zoom 1.5, away from the window, and the paintings stage is the
// current one. Neither stage view pass nor the overlay may record a draw or a scissor.
TEST_F(KelvoStageDraw, AWindowOffScreenDrawsNothing) {
  g_kelvoCamera.current = vec3(0, 0, 1.5f);  // far from the window
  g_kelvoState.paintingsStage = g_currentProfile->currentStage;
  rlRecordClear();
  kelvoRenderStageView(0);
  kelvoRenderStageView(1);
  kelvoDrawStageViewOverlay();
  rlFlushBatch();
  EXPECT_EQ(rlRecordCountKind(RL_REC_DRAW), 0);
  EXPECT_EQ(rlRecordCountKind(RL_REC_SCISSOR), 0);
}

// The header's two jewel slots as it draws them each frame: the level's own
// (animated) and its secret level's, with sounds on the recording device.
class KelvoJewelSlots : public KelvoStageDraw {
 protected:
  // The jewel sound is loaded into the KELVOSND_JEWEL_COLLECTED slot from a small file written
  // under assets/audio, through the fake audio backend, which records every play. Particles are
  // cleared, and the play-slot game is made current with demo off. TearDown undoes these in
  // reverse order.
  void SetUp() override {
    KelvoStageDraw::SetUp();
    memInit();
    ASSERT_TRUE(fileInit(nullptr));
    fileSetup();
    // Return values are not checked, so directories left from an earlier run do no harm.
    mkdir("assets", 0755);
    mkdir("assets/audio", 0755);
    ASSERT_TRUE(testWriteFile("assets/audio/jewel_test.ogg", "OggS fake"));
    audioDeviceUseBackend(audioGetFakeBackend());
    audioFakeReset();
    audioInit();
    ASSERT_TRUE(audioSetup());
    const audioSoundDef jewel = {"", "jewel_test", 1.0f, 1};
    ASSERT_TRUE(audioLoadSound(&jewel, KELVOSND_JEWEL_COLLECTED));
    particleClearAll();
    game = kelvoGetGame(KELVOGAME_PLAY_SLOT);
    game->demo = false;
    kelvoSetCurrentGame(game);
  }
  void TearDown() override {
    audioUnSetup();
    audioDeviceUseBackend(nullptr);
    fileUnSetup();
    KelvoStageDraw::TearDown();
  }
  // One frame of the header's slots with the jewel timer at t.
  void drawSlots(float t) {
    game->jewelTimer = t;
    kelvoHudDrawJewelSlot(LEVEL, SLOT_X[0], SLOT_Y, 26.0f, 1.0f, true);
    kelvoHudDrawJewelSlot(SECRET, SLOT_X[1], SLOT_Y, 26.0f, 1.0f, false);
  }
  // Counts the rotating glow-sprite bursts on the screen layer, which is what a slot's sparkle
  // adds.
  static int sparkles() {
    int n = 0;
    for (const particleBurst& b : g_particleBursts)
      if (b.kind == PARTICLE_KIND_SPRITE_ROTATING && b.texture == KELVOTEX_GLOW &&
          (b.flags & PARTICLE_FLAG_SCREEN_LAYER))
        ++n;
    return n;
  }
  // Counts the plays the fake backend recorded in the jewel-collected sound slot.
  static int jewelSounds() {
    int n = 0;
    for (const audioFakeRecord& r : audioFakeGetState()->records) n += r.slot == KELVOSND_JEWEL_COLLECTED;
    return n;
  }
  // These are profile level indices whose jewel flags the tests set.
  static constexpr int LEVEL = 8, SECRET = 9;
  static constexpr float SLOT_X[2] = {300.0f, 200.0f};
  static constexpr float SLOT_Y = 20.0f;
  kelvoGame* game = nullptr;
};

TEST_F(KelvoJewelSlots, EachCollectedSlotSparklesAndSoundsAsTheTimerPassesTwoSeconds) {
  g_currentProfile->jewelCollected[LEVEL] = 1;
  g_currentProfile->jewelCollected[SECRET] = 1;
  // Frames with the timer above 2 s, and both jewels collected, give no sparkle and no sound.
  for (float t = 2.3f; t > 2.0f; t -= 0.1f) drawSlots(t);
  EXPECT_EQ(sparkles(), 0);
  EXPECT_EQ(jewelSounds(), 0);
  // The 1.95 s frame crosses 2 s and gives one burst and one sound per collected slot.
  drawSlots(1.95f);
  EXPECT_EQ(sparkles(), 2) << "one sparkle for each slot";
  EXPECT_EQ(jewelSounds(), 2) << "one sound for each slot";
  // Each at its own slot.
  std::vector<float> xs;
  for (const particleBurst& b : g_particleBursts)
    if (b.kind == PARTICLE_KIND_SPRITE_ROTATING && b.texture == KELVOTEX_GLOW) xs.push_back(b.particles[0].position.x);
  std::sort(xs.begin(), xs.end());
  ASSERT_EQ(xs.size(), 2u);
  // Each sparkle sits 0.2 x 26 = 5.2 to the right of its slot: 205.2 for the slot at 200 and 305.2
  // for the slot at 300.
  EXPECT_NEAR(xs[0], SLOT_X[1] + 0.2f * 26.0f, 0.01f);
  EXPECT_NEAR(xs[1], SLOT_X[0] + 0.2f * 26.0f, 0.01f);
  // Once only.
  for (float t = 1.9f; t > 0.0f; t -= 0.1f) drawSlots(t);
  EXPECT_EQ(sparkles(), 2);
  EXPECT_EQ(jewelSounds(), 2);
}

// Only the level's jewel is collected, so as the timer passes 2 s only that slot sparkles and
// sounds.
TEST_F(KelvoJewelSlots, ASlotWithoutItsJewelStaysQuiet) {
  g_currentProfile->jewelCollected[LEVEL] = 1;
  for (float t = 2.3f; t > 1.0f; t -= 0.1f) drawSlots(t);
  EXPECT_EQ(sparkles(), 1);
  EXPECT_EQ(jewelSounds(), 1);
}

}  // namespace

namespace {

// =============================================================================
// Stage flows (blank pages stand in for the page table)
// =============================================================================

// One blank page for every row of the game's page table.
uiPageDef g_blankPages[KELVO_PAGE_NUM];

// Flow tests need a full page table. Every row is blank, and the page-change hook is
// kelvoOnPageChange, so entering a page runs the game's camera and header logic. The map library
// is allocated, every level gets a board and the stage panes are set up. TearDown frees the maps.
class KelvoStageFlow : public KelvoStage {
 protected:
  void SetUp() override {
    KelvoStage::SetUp();
    for (uiPageDef& d : g_blankPages) d = uiPageDef{0, -1, nullptr, 0, nullptr, nullptr, nullptr, 1.0f};
    uiRegisterPages(g_blankPages, KELVO_PAGE_NUM);
    uiRegisterCallback(UI_HOOK_PAGE_CHANGE, kelvoOnPageChange);
    g_mapLibrary.allocAll();
    kelvoTestGiveEveryLevelABoard();
    kelvoSetupStagePanes();
  }
  void TearDown() override {
    g_mapLibrary.freeAll();
    KelvoStage::TearDown();
  }
};

// A level whose map never loaded is an empty board: no road leads into it.
// The player stays on (or is brought back to) the stage's panes.
TEST_F(KelvoStageFlow, ALevelWithoutAMapIsNeverEntered) {
  // Three roads lead into a level: a pane played from the stage page, the next pane from the
  // level-complete page, and a first opening of a stage with its intro. Each is taken once with
  // its level's map present and once with it reset.
  kelvoProfile* p = g_currentProfile;
  const int stage = 4;
  struct road {
    const char* name;
    int fromPage;
    std::function<void()> take;
  } roads[] = {
      {"a pane played on the stage page", KELVO_PAGE_STAGE, [] { kelvoPlayPaneLevel(false); }},
      {"the next pane, from a solved level", KELVO_PAGE_LEVELCOMPLETE, [] { kelvoGoToNextPane(); }},
      {"a stage opened for the first time, with its intro", KELVO_PAGE_CHAPTERTRAY, [&] { kelvoOpenStage(stage); }},
  };
  for (const road& r : roads) {
    for (bool hasMap : {true, false}) {
      SCOPED_TRACE(std::string(r.name) + (hasMap ? ", with its map" : ", without its map"));
      kelvoSetCurrentStage(stage);
      g_kelvoCamera.sceneState = KELVO_SCENE_NONE;
      p->currentPane = 0;
      // The stage's levels get no play time, so opening the stage takes the intro road.
      for (int i = 0; i < 4; ++i) p->levelPlayTime[kelvoGetStageLevel(stage, i)] = 0;
      // Every board is given back each round, because the previous round reset one.
      kelvoTestGiveEveryLevelABoard();
      // The level the road leads to: the next pane's, or the first.
      const int level = kelvoGetStageLevel(stage, r.fromPage == KELVO_PAGE_LEVELCOMPLETE ? 1 : 0);
      if (!hasMap) g_levelMaps[level].reset();
      uiEnterWithoutTransition(r.fromPage, false);
      // -1 here means a level number afterwards can only come from the road that was taken.
      p->currentLevel = -1;
      logCapture log;
      r.take();
      if (hasMap) {
        EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_GAME);
        EXPECT_EQ(p->currentLevel, level);
        continue;
      }
      EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_STAGE);
      EXPECT_NE(kelvoGetSceneState(), KELVO_SCENE_STAGE_INTRO);
      EXPECT_EQ(p->currentLevel, -1) << "no level was set up to play";
      // The pane the player was on stays the current one, and so the saved one.
      EXPECT_EQ(p->currentPane, 0);
      EXPECT_TRUE(log.contains("Level " + std::to_string(level) + " has no map record: it is not entered\n"))
          << log.text();
    }
  }
}

// The roads that start a level without asking the stage first: the chapter
// card's replay, a story level and the stage-complete page restarting its
// panes. A level without a map is never started, whoever asks, and says so;
// the road that waits for it to end goes on.
TEST_F(KelvoStageFlow, ALevelWithoutAMapIsNeverStarted) {
  // Each frame pushes DT, ticks the backdrop and then the flow under test, and pops the delta
  // again.
  const auto frames = [](float seconds, const std::function<void()>& tick) {
    for (int i = 0; i < (int)lroundf(seconds / DT); ++i) {
      enginePushDeltaSecs(DT);
      kelvoBackdropTick();
      tick();
      enginePopDeltaSecs();
    }
  };
  const auto notStarted = [](int level) {
    return "Level " + std::to_string(level) + " has no map record: it is not started\n";
  };
  // The tier-card replay and the story level both play in the stage play slot.
  kelvoGame* const replayed = kelvoGetGame(KELVO_STAGE_PLAY_SLOT);
  const int stage = 4;

  {
    SCOPED_TRACE("the stage-complete page restarts its panes");
    kelvoSetCurrentStage(stage);
    kelvoSetupStagePanes();
    // Pane 2's level has no map. On entry the log names that level, only pane 2 is left in SETUP,
    // and three seconds of ticks do not start it.
    const int level = kelvoGetStageLevel(stage, 2);
    g_levelMaps[level].reset();
    logCapture log;
    kelvo_stageCompleteEnter();
    EXPECT_TRUE(log.contains(notStarted(level))) << log.text();
    for (int pane = 0; pane < 4; ++pane)
      EXPECT_EQ(kelvoGetGame(pane)->getState() == KELVOGAME_STATE_SETUP, pane == 2) << "pane " << pane;
    frames(3.0f, [] { kelvo_stageCompleteTick(true); });
    EXPECT_EQ(kelvoGetGame(2)->getState(), KELVOGAME_STATE_SETUP);
    kelvoTestGiveEveryLevelABoard();
  }
  {
    SCOPED_TRACE("the chapter card replays the chapter's levels");
    // The chapter's first stage's first level has no map. It stays in SETUP, and after the replay
    // pause plus 0.5 s the replay has moved on to index 1 and plays the next level.
    const int tier = kelvoGetStageTier(stage);
    const int first = kelvoGetTierStage(tier, 0);
    const int level = kelvoGetStageLevel(first, 0);
    g_levelMaps[level].reset();
    logCapture log;
    kelvoOpenTierCard(tier, false);
    EXPECT_TRUE(log.contains(notStarted(level))) << log.text();
    EXPECT_EQ(replayed->getState(), KELVOGAME_STATE_SETUP);
    // Passed over after the pause a shown level gets: the next one plays.
    frames(KELVO_TIER_REPLAY_PAUSE + 0.5f, [] { kelvoTickTierReplay(); });
    EXPECT_EQ(g_kelvoTierCard.replayLevel, 1);
    EXPECT_EQ(replayed->getLevelId(), kelvoGetStageLevel(first, 1));
    EXPECT_NE(replayed->getState(), KELVOGAME_STATE_SETUP);
    kelvoCloseTierCard();
    kelvoTestGiveEveryLevelABoard();
  }
  {
    SCOPED_TRACE("a story level, in an edition with the story");
    const int story = KELVO_STORY_STAGE_MIDPOINT;
    // The story stage's content pack is switched on, so the midpoint story plays.
    g_kelvoState.contentFlags |= g_contentPacks[kelvoGetTierContentPack(kelvoGetStageTier(story))].contentBit;
    const int level = kelvoGetStageLevel(story, 0);
    g_levelMaps[level].reset();
    uiEnterWithoutTransition(KELVO_PAGE_STORYMIDPOINT, false);
    kelvoStoryReset();
    kelvo_storyMidpointEnter();
    // After 3.6 s the story's level is loaded, but the slot is neither on the mapless level nor in
    // START. Eight more seconds finish the story scene, and 5.5 s after that the page is left.
    frames(3.6f, [] { kelvo_storyMidpointTick(true); });
    EXPECT_EQ(kelvoGetSceneState(), KELVO_SCENE_STORY_MID_LOADED);
    EXPECT_NE(replayed->getLevelId(), level);
    EXPECT_NE(replayed->getState(), KELVOGAME_STATE_START);
    // The level counts as solved once its start delay is over, and the story goes on.
    frames(8.0f, [] { kelvo_storyMidpointTick(true); });
    EXPECT_EQ(kelvoGetSceneState(), KELVO_SCENE_STORY_MID_DONE);
    frames(5.5f, [] { kelvo_storyMidpointTick(true); });
    EXPECT_NE(uiGetCurrentPage(), KELVO_PAGE_STORYMIDPOINT);
  }
}

TEST_F(KelvoStageFlow, SetupLeavesPaneThreeCurrentAndTheStackAsItWas) {
  // Setting up the panes must leave pane 3 current without leaving a push on the game stack.
  const int depth = g_kelvoStage.gameStackDepth;
  kelvoSetupStagePanes();
  EXPECT_EQ(kelvoGetCurrentGame(), kelvoGetGame(3));
  EXPECT_EQ(g_kelvoStage.gameStackDepth, depth);
}

TEST_F(KelvoStageFlow, AStageWithoutPlayTimeOrWithTheHostOptionOpensWithTheIntro) {
  kelvoProfile* p = g_currentProfile;
  const int stage = 4;
  // None of the stage's levels has any play time. Level 0 is marked finished, to show that being
  // finished alone does not skip the intro.
  for (int i = 0; i < 4; ++i) p->levelPlayTime[kelvoGetStageLevel(stage, i)] = 0;
  p->levelsCompleted[kelvoGetStageLevel(stage, 0)] = 1;  // finished does not count, play time does
  kelvoOpenStage(stage);
  EXPECT_EQ(kelvoGetSceneState(), KELVO_SCENE_STAGE_INTRO);
  EXPECT_EQ(uiGetCurrentPage(), 1);
  // The intro enters page 1 and starts the level title timer at 5.5.
  EXPECT_FLOAT_EQ(g_kelvoStage.levelTitleTimer, 5.5f);

  // Once played, only the host option brings the intro back.
  p->levelPlayTime[kelvoGetStageLevel(stage, 2)] = 3.0f;
  EXPECT_TRUE(kelvoStageHasPlayTime(stage));
  // The scene goes back to NONE, so the second opening starts from the same place as the first.
  g_kelvoCamera.sceneState = KELVO_SCENE_NONE;
  g_kelvoState.hostOptions[KELVO_HOST_OPTION_FORCE_STAGE_INTRO] = 1;
  kelvoOpenStage(stage);
  EXPECT_EQ(kelvoGetSceneState(), KELVO_SCENE_STAGE_INTRO);
}

// "Stage just solved" survives a retry of the level that solved the stage and
// goes only when another stage opens (page 4 clears it on its own road).
TEST_F(KelvoStageFlow, StageJustSolvedSurvivesARetryAndGoesWithAnotherStage) {
  kelvoProfile* p = g_currentProfile;
  const int stage = 4, other = 5;
  // Every level of both stages has play time, so neither opening goes through the intro.
  for (int s : {stage, other})
    for (int i = 0; i < 4; ++i) p->levelPlayTime[kelvoGetStageLevel(s, i)] = 2.0f;
  kelvoOpenStage(stage);
  g_kelvoState.stageJustCompleted = true;
  kelvoPlayPaneLevel(false);  // the retry of the solving level
  EXPECT_TRUE(g_kelvoState.stageJustCompleted);
  kelvoRestartCurrentLevel();
  EXPECT_TRUE(g_kelvoState.stageJustCompleted);
  kelvoOpenStage(stage);  // the same stage again
  EXPECT_TRUE(g_kelvoState.stageJustCompleted);
  kelvoOpenStage(other);
  EXPECT_FALSE(g_kelvoState.stageJustCompleted);
}

// A restart enters page 1 with a 0.25 transition and starts the wipe timer at
// KELVO_STAGE_WIPE_TIME. Leaving the level uses a 1.5 transition and the leave scene.
TEST_F(KelvoStageFlow, RestartUsesAQuickTransitionAndStartsTheWipe) {
  kelvoRestartCurrentLevel();
  EXPECT_EQ(uiGetCurrentPage(), 1);
  EXPECT_FLOAT_EQ(uiGetPage()->transitionEnd, 0.25f);
  EXPECT_FLOAT_EQ(g_kelvoStage.restartWipeTimer, KELVO_STAGE_WIPE_TIME);
  kelvoLeaveLevel();
  EXPECT_FLOAT_EQ(uiGetPage()->transitionEnd, 1.5f);
  EXPECT_EQ(kelvoGetSceneState(), KELVO_SCENE_LEVEL_LEAVE);
}

TEST_F(KelvoStageFlow, PageElevenKeepsTheSceneAndPageNineLeavesTheCameraTarget) {
  // Page 11 keeps the leave scene but brings the header down to full height. Page 9 sets the scene
  // to NONE and leaves the camera target's zoom at 3.
  g_kelvoCamera.sceneState = KELVO_SCENE_LEVEL_LEAVE;
  uiEnterPage(11, false);
  EXPECT_EQ(kelvoGetSceneState(), KELVO_SCENE_LEVEL_LEAVE);
  EXPECT_FLOAT_EQ(g_kelvoHud.headerTarget, kelvoHudHeaderHeight());
  g_kelvoCamera.target = vec3(1, 2, 3);
  uiEnterPage(9, false);
  EXPECT_EQ(kelvoGetSceneState(), KELVO_SCENE_NONE);
  EXPECT_FLOAT_EQ(g_kelvoCamera.target.z, 3);
}

}  // namespace

namespace {

// =============================================================================
// What each page does to the camera and the header on entry
// =============================================================================

enum { CAMERA_KEPT = -1, CAMERA_LEVEL = -2 };
// HEADER_KEPT leaves the header target alone, HEADER_ZERO sets it to 0 and HEADER_FULL sets it to
// the full header height.
enum { HEADER_KEPT, HEADER_ZERO, HEADER_FULL };

// One row of what entering its pages must do to the camera target, the current camera position,
// the header target and the scene.
struct pageCameraCase {
  std::vector<int> pages;
  int camera;   // a preset, CAMERA_KEPT or CAMERA_LEVEL
  // One of the HEADER_ values.
  int header;
  // True when entry sets the scene to NONE; otherwise the scene is left as it was.
  bool sceneNone;
  bool levelFromGame;  // opened from a level, the camera goes to the level instead
  bool jumps;          // start and current jump to the target
};

// The rows of the page-change hook's table; pages in no row change nothing.
const pageCameraCase PAGE_CAMERA_CASES[] = {
    {{6, 51}, 0, HEADER_ZERO, false, false, true},
    {{7, 8, 26}, 0, HEADER_ZERO, true, false, false},
    {{19}, 1, HEADER_ZERO, true, false, false},
    {{17}, 4, HEADER_ZERO, true, false, false},
    {{29, 45}, 5, HEADER_FULL, true, false, false},
    {{30, 31, 32}, 2, HEADER_FULL, true, false, false},
    {{9, 10}, CAMERA_KEPT, HEADER_FULL, true, false, false},
    {{11}, CAMERA_KEPT, HEADER_FULL, false, false, false},
    {{18, 33, 34, 35, 36, 58, 60}, 0, HEADER_ZERO, true, true, false},
    {{12, 13, 14, 39, 40, 50, 56, 57, 62}, CAMERA_KEPT, HEADER_KEPT, false, true, false},
    // The language page asks for a language in its header's message, so the
    // header comes down over the menus too.
    {{28}, CAMERA_KEPT, HEADER_FULL, false, true, false},
    {{1, 2, 3, 15, 16, 21, 22, 23, 46, 54, 63}, CAMERA_LEVEL, HEADER_KEPT, false, false, false},
    {{52, 53}, CAMERA_KEPT, HEADER_ZERO, false, false, false},
};

// A linear search of the table. A page in no row gets the static row that keeps the camera, header
// and scene. The pointer stays valid after the call, because both the table and that row are
// static.
const pageCameraCase* pageCameraCaseOf(int page) {
  static const pageCameraCase nothing{{}, CAMERA_KEPT, HEADER_KEPT, false, false, false};
  for (const pageCameraCase& c : PAGE_CAMERA_CASES) {
    for (int p : c.pages) {
      if (p == page) return &c;
    }
  }
  return &nothing;
}

// Exact comparison fits because every expected vector is a copy of a value that was set or read,
// not one worked out again.
bool sameVec(const vec3& a, const vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

TEST_F(KelvoStageFlow, EveryPageMovesTheCameraAndTheHeaderAsItsRowSays) {
  vec3* presets = kelvoGetCameraPresets();
  // Each preset gets its own values, 100+i, 200+i and 1+i, so a row that names the wrong preset
  // shows up. The kept and current values are negative, so no preset can equal them.
  for (int i = 0; i < KELVO_CAMERA_NUM_PRESETS; ++i) presets[i] = vec3(100.0f + i, 200.0f + i, 1.0f + i);
  const vec3 kept(-5, -6, -7), current(-8, -9, -10);
  const float keptHeader = -3.0f, full = kelvoHudHeaderHeight();
  ASSERT_GT(full, 0.0f);
  // The level target for the current pane is read once, before the loop. CAMERA_LEVEL rows are
  // compared with it.
  kelvoSetLevelCameraTarget();
  const vec3 level = g_kelvoCamera.target;
  // Enters the page from no page, over a camera and header at known places.
  const auto enter = [&](int page, bool fromGame, bool firstStart) {
    // Page 0 is entered first, so the target page is always a real change that runs the hook. The
    // camera, header and scene are then set to known values: the leave scene, so that a switch to
    // NONE shows.
    uiEnterPage(0, false);
    g_kelvoState.submenuFromGame = fromGame;
    g_kelvoStage.firstStartLanguage = firstStart;
    g_kelvoCamera.target = kept;
    g_kelvoCamera.current = current;
    g_kelvoCamera.sceneState = KELVO_SCENE_LEVEL_LEAVE;
    g_kelvoHud.headerTarget = keptHeader;
    uiEnterPage(page, false);
  };

  for (int fromGame = 0; fromGame < 2; ++fromGame) {
    for (int page = 1; page < KELVO_PAGE_NUM; ++page) {
      SCOPED_TRACE("page " + std::to_string(page) + (fromGame ? " from a level" : ""));
      pageCameraCase want = *pageCameraCaseOf(page);
      // Opened from a level, a levelFromGame row turns into the level target with the full header,
      // the scene kept and no jump.
      if (fromGame && want.levelFromGame) want = {{}, CAMERA_LEVEL, HEADER_FULL, false, false, false};
      // Moving the camera to the level target always brings the full header.
      if (want.camera == CAMERA_LEVEL) want.header = HEADER_FULL;  // the level target slides the header in
      enter(page, fromGame != 0, false);
      ASSERT_EQ(uiGetCurrentPage(), page) << "every page of the table opens";

      const vec3 target = want.camera == CAMERA_KEPT   ? kept
                          : want.camera == CAMERA_LEVEL ? level
                                                        : presets[want.camera];
      EXPECT_TRUE(sameVec(g_kelvoCamera.target, target))
          << g_kelvoCamera.target.x << "," << g_kelvoCamera.target.y << "," << g_kelvoCamera.target.z;
      // In a jumps row, the current position and the start snap to the target. In every other row
      // the current position stays where enter put it.
      EXPECT_TRUE(sameVec(g_kelvoCamera.current, want.jumps ? target : current));
      EXPECT_FLOAT_EQ(g_kelvoHud.headerTarget, want.header == HEADER_KEPT   ? keptHeader
                                               : want.header == HEADER_ZERO ? 0.0f
                                                                            : full);
      EXPECT_EQ(kelvoGetSceneState(), want.sceneNone ? KELVO_SCENE_NONE : KELVO_SCENE_LEVEL_LEAVE);
    }
  }

  // The first start's language choice is a menu with the header, from a level or not.
  enter(KELVO_PAGE_LANGUAGE, true, true);
  // On first start the language page keeps the camera, brings down the full header and sets the
  // scene to NONE, even when opened from a level.
  EXPECT_TRUE(sameVec(g_kelvoCamera.target, kept));
  EXPECT_FLOAT_EQ(g_kelvoHud.headerTarget, full);
  EXPECT_EQ(kelvoGetSceneState(), KELVO_SCENE_NONE);
}

// Each page query answers for exactly its pages: the level-play (selection)
// pages, the option, reward and gameplay groups and the menu particle pages.
TEST_F(KelvoStageFlow, PageGroupsAreThePagesTheirQueriesName) {
  // A group query, with the exact pages for which it must answer true.
  struct groupCase {
    const char* name;
    bool (*query)();
    std::vector<int> pages;
  };
  const groupCase cases[] = {
      {"level play", kelvoIsLevelPlayPage, {7, 8, 9, 29, 30, 45}},
      {"selection", kelvoIsSelectionPage, {7, 8, 9, 29, 30, 45}},
      {"options", kelvoIsOptionsPage, {12, 13, 39, 40, 50, 56, 57}},
      {"rewards", kelvoIsRewardsPage, {18, 33, 35}},
      {"gameplay", kelvoIsGameplayPage, {1, 2, 3, 15, 54}},
  };
  // Not opened from a level, so each group is its plain set of pages.
  g_kelvoState.submenuFromGame = false;
  for (const groupCase& c : cases) {
    // Every page of the table is entered, page 0 included, so a query that is true on any extra
    // page fails.
    for (int page = 0; page < KELVO_PAGE_NUM; ++page) {
      uiEnterPage(page, false);
      ASSERT_EQ(uiGetCurrentPage(), page) << "every page of the table opens";
      const bool in = std::find(c.pages.begin(), c.pages.end(), page) != c.pages.end();
      EXPECT_EQ(c.query(), in) << c.name << " page " << page;
    }
  }
  const std::vector<int> particles = {7, 8, 9, 10, 29, 30, 31, 32};
  // The range runs from -1 to KELVO_PAGE_NUM, one past each end, so both out-of-range numbers must
  // answer false.
  for (int page = -1; page <= KELVO_PAGE_NUM; ++page) {
    const bool in = std::find(particles.begin(), particles.end(), page) != particles.end();
    EXPECT_EQ(kelvoIsMenuParticlePage(page), in) << "particles page " << page;
  }
  // Opened from a level, the option and reward pages count as gameplay.
  g_kelvoState.submenuFromGame = true;
  // Opened from a level, option pages 12 and 57 and reward pages 18 and 35 answer as gameplay.
  // Page 14 is in neither group, so it still does not.
  for (int page : {12, 18, 35, 57}) {
    uiEnterPage(page, false);
    EXPECT_TRUE(kelvoIsGameplayPage()) << page;
  }
  uiEnterPage(14, false);
  EXPECT_FALSE(kelvoIsGameplayPage());
}

}  // namespace
