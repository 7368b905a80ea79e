// The stage view's game slots, layout and flows.
#include "puzzle/view/kelvoStage.h"

#include <cstring>

#include "audio/audio.h"
#include "base/debug.h"
#include "engine/engine.h"
#include "fx/rubReveal.h"
#include "input/input.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoPageIds.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoDroplets.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "ui/ui.h"

kelvoStageState g_kelvoStage;

// Bit 0 of the pane picks the x sign and bit 1 the y sign, matching the quadrant layout.
static const vec2 STAGE_PANE_SIGNS[KELVO_STAGE_NUM_PANES] = {vec2(-1, -1), vec2(1, -1), vec2(-1, 1), vec2(1, 1)};

void kelvoStageReset() {
  // Every field returns to its default, which includes emptying the game stack.
  g_kelvoStage = kelvoStageState();
}

// ===========================================================================
// Game slots
// ===========================================================================

void kelvoSelectGame(int i) {
  kelvoGame* game = kelvoGetGame(i);
  // The rules dereference the current game without checks: a bad slot keeps
  // the game that is current.
  if (!game) {
    engineLog("kelvoSelectGame: no game slot %d, the current game stays\n", i);
    return;
  }
  kelvoSetCurrentGame(game);
}

// When the stack is full, the current game is not recorded, and the call only logs.
void kelvoPushCurrentGame() {
  if (g_kelvoStage.gameStackDepth >= KELVO_STAGE_GAME_STACK_SIZE) {
    engineLog("kelvoPushCurrentGame: the game stack is full\n");
    return;
  }
  g_kelvoStage.gameStack[g_kelvoStage.gameStackDepth++] = kelvoGetCurrentGame();
}

void kelvoPushAndSelectGame(int i) {
  // An invalid slot still pushes, so the matching pop restores the same current game.
  kelvoPushCurrentGame();
  kelvoSelectGame(i);
}

void kelvoPopCurrentGame() {
  if (g_kelvoStage.gameStackDepth <= 0) {
    engineLog("kelvoPopCurrentGame: the game stack is empty, the current game stays\n");
    return;
  }
  // A null entry, pushed while there was no current game, is dropped without changing the current
  // game.
  kelvoGame* game = g_kelvoStage.gameStack[--g_kelvoStage.gameStackDepth];
  if (game) kelvoSetCurrentGame(game);
}

// ===========================================================================
// Stage set-up
// ===========================================================================

static int stageCurrent() {
  // Falls back to stage 0 when there is no profile or the stored stage is not valid.
  int stage = g_currentProfile ? g_currentProfile->currentStage : 0;
  return kelvoIsValidStage(stage) ? stage : 0;
}

// Only the low two bits are kept, giving pane 0 to 3.
static int stagePane() { return g_currentProfile ? (g_currentProfile->currentPane & 3) : 0; }

// A level whose map never loaded is an empty board that nothing can be done
// on: it is never entered.
static bool paneLevelHasMap() {
  const int level = kelvoGetStageLevel(stageCurrent(), stagePane());
  if (kelvoIsValidLevel(level) && g_levelMaps[level].isLoaded()) return true;
  engineLog("Level %d has no map record: it is not entered\n", level);
  return false;
}

void kelvoSetCurrentStage(int stage) {
  if (!g_currentProfile) return;
  if (!kelvoIsValidStage(stage)) {
    engineLog("kelvoSetCurrentStage: no stage %d\n", stage);
    return;
  }
  g_currentProfile->currentStage = stage;
  // The tier and its list scroll position follow the stage; an invalid tier leaves the scroll
  // position as it was.
  g_currentProfile->currentTier = kelvoGetStageTier(stage);
  const kelvoTierInfo* tier = kelvoIsValidTier(g_currentProfile->currentTier)
                                  ? kelvoGetTierInfo(g_currentProfile->currentTier)
                                  : nullptr;
  if (tier) g_currentProfile->tierScrolledTo = tier->listPosition;
}

void kelvoSetupStagePanes() {
  const int stage = stageCurrent();
  for (int i = 0; i < KELVO_STAGE_NUM_PANES; ++i) {
    // There is no push or pop here, so the last slot is left as the current game. Each slot i gets
    // pane i's level and display mode i.
    kelvoSelectGame(i);
    kelvoGame* game = kelvoGetCurrentGame();
    game->setupLevel(false, kelvoGetStageLevel(stage, i), stage, i, -1);
    game->setDisplayMode(i);
  }
  g_kelvoHud.levelRestarts = 0;
}

void kelvoSetupSinglePane(int i) {
  const int stage = stageCurrent();
  // The play slot is set up from pane i & 3 between a push and a pop, so the current game is
  // restored afterwards.
  kelvoPushAndSelectGame(KELVO_STAGE_PLAY_SLOT);
  kelvoGame* game = kelvoGetCurrentGame();
  game->setupLevel(false, kelvoGetStageLevel(stage, i & 3), stage, KELVO_STAGE_PLAY_SLOT, -1);
  game->setDisplayMode(KELVO_STAGE_PLAY_SLOT);
  kelvoPopCurrentGame();
}

void kelvoChooseStartPane() {
  if (!g_currentProfile) return;
  const int stage = stageCurrent();
  g_currentProfile->currentPane = 0;
  // The first pane whose level is completed and whose slot is unlocked is chosen; if none
  // qualifies, pane 0 stays. For example, pane 0 unfinished and pane 1 done and unlocked gives
  // pane 1.
  for (int i = 0; i < KELVO_STAGE_NUM_PANES; ++i) {
    const int level = kelvoGetStageLevel(stage, i);
    if (g_currentProfile->levelsCompleted[level] != 0 && kelvoIsLevelSlotUnlocked(stage, i)) {
      g_currentProfile->currentPane = i;
      return;
    }
  }
}

// ===========================================================================
// Stage flows
// ===========================================================================

void kelvoOpenStage(int stage) {
  // "Stage just solved" belongs to the stage it was raised in: a retry of the
  // level that solved it keeps the road to the stage complete page, another
  // stage starts without it.
  if (g_currentProfile && stage != g_currentProfile->currentStage) g_kelvoState.stageJustCompleted = false;
  // The stage is set before the camera presets and the start pane, since both read it.
  kelvoSetCurrentStage(stage);
  kelvoSetupCameraPresets();
  kelvoChooseStartPane();
  // The intro plays the first time the stage has no play time, or whenever the host option forces
  // it.
  const bool intro =
      !kelvoStageHasPlayTime(stageCurrent()) || g_kelvoState.hostOptions[KELVO_HOST_OPTION_FORCE_STAGE_INTRO];
  // The intro ends in the start pane's level; without a map the stage opens on its panes.
  if (intro && paneLevelHasMap()) {
    kelvoPlayStageIntro();
  } else {
    uiEnterPage(KELVO_PAGE_STAGE, false);
    kelvoZoomOutToStage();
  }
}

void kelvoStartPaneLevel() {
  if (!g_currentProfile) return;
  const int stage = stageCurrent();
  const int pane = stagePane();
  g_currentProfile->currentLevel = kelvoGetStageLevel(stage, pane);
  g_kelvoHud.headerTarget = kelvoHudHeaderHeight();
  g_kelvoHud.levelRestarts = 0;
  g_kelvoState.currentLevelTime = 0;
  // Rub surface 1 is prepared only when it exists.
  if (rubReveal* rub = kelvoGetRubSurface(1)) rub->prepare();
  kelvoPushAndSelectGame(pane);
  kelvoGame* game = kelvoGetCurrentGame();
  // The pane's own slot is set up and started between a push and a pop, so the current game
  // afterwards is the one current before the call.
  game->setupLevel(false, -1, -1, -1, -1);
  game->startLevel(0.0f);
  kelvoPopCurrentGame();
  uiEnterPage(KELVO_PAGE_GAME, false);
  kelvoSendLevelEvent("GAME_LEVEL_STARTED");
  const int level = g_currentProfile->currentLevel;
  // The first-time event fires only for a level in range whose recorded play time is under one
  // second.
  if (level >= 0 && level < KELVO_NUM_LEVELS && g_currentProfile->levelPlayTime[level] < 1.0f)
    kelvoSendLevelEvent("GAME_LEVEL_STARTED_FT");
}

bool kelvoPlayPaneLevel(bool slow) {
  // Without a profile the map check is skipped and the level is started anyway.
  if (g_currentProfile && !paneLevelHasMap()) {
    // Asked for from a level (the next pane): back to the stage's panes.
    if (uiGetCurrentPage() != KELVO_PAGE_STAGE) {
      uiEnterPage(KELVO_PAGE_STAGE, false);
      kelvoLeaveLevel();
    }
    return false;
  }
  // The scene state is set before the level starts; the slow form also stretches the page
  // transition to 1.5 s.
  kelvoSetSceneState(slow ? KELVO_SCENE_LEVEL_ZOOMIN_SLOW : KELVO_SCENE_LEVEL_ZOOMIN);
  kelvoStartPaneLevel();
  g_kelvoStage.levelTitleTimer = 4.0f;
  if (slow) uiSetTransitionTime(1.5f);
  return true;
}

void kelvoRestartCurrentLevel() {
  uiEnterPage(KELVO_PAGE_GAME, false);
  // The page is entered first, and its transition is then shortened to 0.25 s.
  uiSetTransitionTime(0.25f);
  if (kelvoGame* game = kelvoGetCurrentGame()) game->restartLevel();
  g_kelvoStage.restartWipeTimer = KELVO_STAGE_WIPE_TIME;
}

void kelvoPlayStageIntro() {
  kelvoStageCamera& c = g_kelvoCamera;
  kelvoSetSceneState(KELVO_SCENE_STAGE_INTRO);
  // Setting up the panes leaves the last slot current, and kelvoStartPaneLevel pushes and pops
  // around its own work.
  kelvoSetupStagePanes();
  vec3 o;
  kelvoGetPackWorldOffset(&o);
  c.settled = vec3(KELVO_STAGE_HOME_X + o.x, KELVO_STAGE_HOME_Y + o.y, KELVO_STAGE_HOME_ZOOM + o.z);
  // Start, current and target all equal the stage view rect, so the camera begins without motion.
  c.viewTarget = c.viewStart = c.viewCurrent = kelvoGetStageViewRect();
  kelvoStartPaneLevel();
  g_kelvoStage.levelTitleTimer = 5.5f;
  uiSetTransitionTime(3.0f);
  const int stage = stageCurrent();
  // All four slots are started, with locked panes dimmed to 0.45 alpha. The surrounding push and
  // pop restore the game that was current.
  kelvoPushCurrentGame();
  for (int i = 0; i < KELVO_STAGE_NUM_PANES; ++i) {
    kelvoSelectGame(i);
    kelvoGame* game = kelvoGetCurrentGame();
    game->startLevel(1.0f);
    game->setBoardAlpha(kelvoIsLevelSlotUnlocked(stage, i) ? 1.0f : 0.45f);
  }
  kelvoPopCurrentGame();
  audioPlaySound(KELVOSND_WHOOSH_ZOOM, 0, false);
}

// ===========================================================================
// Layout and small helpers
// ===========================================================================

vec4 kelvoGetPaneQuadrant(int pane) {
  pane &= 3;
  // Bit 0 picks the right half and bit 1 the second half in y; for example, pane 3 gives (CX, CY,
  // X1, Y1).
  const float x0 = (pane & 1) ? KELVO_STAGE_INNER_CX : KELVO_STAGE_INNER_X0;
  const float y0 = (pane & 2) ? KELVO_STAGE_INNER_CY : KELVO_STAGE_INNER_Y0;
  const float x1 = (pane & 1) ? KELVO_STAGE_INNER_X1 : KELVO_STAGE_INNER_CX;
  const float y1 = (pane & 2) ? KELVO_STAGE_INNER_Y1 : KELVO_STAGE_INNER_CY;
  return vec4(x0, y0, x1, y1);
}

vec4 kelvoGetOuterQuadrant(int pane) {
  pane &= 3;
  const float x0 = (pane & 1) ? KELVO_STAGE_OUTER_CX : KELVO_STAGE_OUTER_X0;
  const float y0 = (pane & 2) ? KELVO_STAGE_OUTER_CY : KELVO_STAGE_OUTER_Y0;
  const float x1 = (pane & 1) ? KELVO_STAGE_OUTER_X1 : KELVO_STAGE_OUTER_CX;
  const float y1 = (pane & 2) ? KELVO_STAGE_OUTER_Y1 : KELVO_STAGE_OUTER_CY;
  return vec4(x0, y0, x1, y1);
}

vec4 kelvoGetPaneRect(int pane) {
  pane &= 3;
  const float m = KELVO_STAGE_PANE_MARGIN;
  // Panes have a fixed size and sit a margin in from the inner area's outer edge: panes with bit 0
  // clear start at X0 + m, and the others end at X1 − m.
  const float x0 = (pane & 1) ? KELVO_STAGE_INNER_X1 - m - KELVO_STAGE_PANE_W : KELVO_STAGE_INNER_X0 + m;
  const float y0 = (pane & 2) ? KELVO_STAGE_INNER_Y1 - m - KELVO_STAGE_PANE_H : KELVO_STAGE_INNER_Y0 + m;
  return vec4(x0, y0, x0 + KELVO_STAGE_PANE_W, y0 + KELVO_STAGE_PANE_H);
}

vec2 kelvoGetPaneSign(int pane) { return STAGE_PANE_SIGNS[pane & 3]; }

vec2 kelvoGetPaneLayoutPoint(int pane, int corner) {
  // A bad pane or corner logs and returns the inner centre; corner 0 is the quadrant's minimum
  // corner and corner 1 its maximum.
  if (pane < 0 || pane >= KELVO_STAGE_NUM_PANES || corner < 0 || corner > 1) {
    engineLog("kelvoGetPaneLayoutPoint: no pane %d corner %d\n", pane, corner);
    return vec2(KELVO_STAGE_INNER_CX, KELVO_STAGE_INNER_CY);
  }
  const vec4 q = kelvoGetPaneQuadrant(pane);
  return corner == 0 ? vec2(q.x, q.y) : vec2(q.z, q.w);
}

vec4 kelvoGetHeaderButtonRect() {
  if (engineIsPcOrTv()) {
    // On PC or TV the 32-unit button is centred on the header height, converted to UI units by
    // dividing by the scale; for example, header 100 at scale 1 gives y from 34 to 66.
    const float c = kelvoHudHeaderHeight() * 0.5f / uiGetScale();
    return vec4(20, c - 16, 120, c + 16);
  }
  return vec4(10, 9, 110, 41);
}

vec4 kelvoGetHeaderButtonTouchRect() {
  if (engineIsPcOrTv()) {
    // The touch area is wider and taller than the drawn button: 50 units high, starting at x 0.
    const float c = kelvoHudHeaderHeight() * 0.5f / uiGetScale();
    return vec4(0, c - 25, 120, c + 25);
  }
  return vec4(0, 0, 120, 50);
}

int kelvoGetHintPrice(int type) {
  const int stage = stageCurrent();
  // Without a profile the level is taken as 0.
  const int level = g_currentProfile ? g_currentProfile->currentLevel : 0;
  // Type 2 prices a jewel location, type 3 a portal location, and any other type the stage price.
  if (type == 2) return kelvoGetJewelLocationPrice(stage, level);
  if (type == 3) return kelvoGetPortalLocationPrice(stage, level);
  return kelvoGetStagePrice(stage, level);
}

int kelvoDeviceStringId(int textId) {
  // Only text 282 is swapped, by the last input device; on a gamepad, scheme 5 picks 976 over 974,
  // and other devices keep 282.
  if (textId != 282) return textId;
  switch (inputGetLastDevice()) {
    case INPUT_DEVICE_KEYBOARD:
      return 975;
    case INPUT_DEVICE_MOUSE:
      return 1330;
    case INPUT_DEVICE_GAMEPAD:
      return inputGetCurrentScheme() == 5 ? 976 : 974;
    default:
      return textId;
  }
}
