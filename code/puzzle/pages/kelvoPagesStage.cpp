// The stage page.
#include "puzzle/pages/kelvoPagesStage.h"

#include <algorithm>

#include "engine/engine.h"
#include "puzzle/app/kelvoStore.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/app/kelvoSave.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/view/kelvoUnlock.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesArt.h"
#include "puzzle/pages/kelvoPagesLevelSelect.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "ui/ui.h"
#include "ui/uifocus.h"

namespace {

const int SKELETON_KEY_ITEM = 4;
const int TIER_FLAG_BONUS = 8;
const int HUD_MESSAGE_STAGE = 26;
const int HUD_MESSAGE_BONUS_STAGE = 27;
const int TEX_OBJECT_HIGHLIGHT = KELVOTEX_OBJECT_SELECTION_HIGHLIGHT;

int currentStage() {
  const int stage = g_currentProfile ? g_currentProfile->currentStage : 0;
  return kelvoIsValidStage(stage) ? stage : 0;
}

// The pane's screen rect: its quadrant of the stage window, moved by the
// pack's world offset and seen through the stage camera.
vec4 paneScreenRect(int pane) {
  vec3 o;
  kelvoGetPackWorldOffset(&o);
  const vec2 a = kelvoGetPaneLayoutPoint(pane, 0);
  const vec2 b = kelvoGetPaneLayoutPoint(pane, 1);
  vec4 r;
  kelvoStageToScreen(a.x + o.x, a.y + o.y, &r.x, &r.y);
  kelvoStageToScreen(b.x + o.x, b.y + o.y, &r.z, &r.w);
  return r;
}

void pressPane(int pane) {
  if (!g_currentProfile) return;
  const int stage = currentStage();
  if (kelvoIsLevelSlotUnlocked(stage, pane)) {
    // The level to play is the current pane's; a pane whose level is refused
    // does not become the current one, so the player (and the save) stay on
    // the pane they were on.
    const int before = g_currentProfile->currentPane;
    g_currentProfile->currentPane = pane;
    const bool entered = kelvoPlayPaneLevel(false);
    if (!entered) g_currentProfile->currentPane = before;
    kelvoPlayMenuSound(entered ? KELVO_SOUND_MENU_FORWARD : KELVO_SOUND_MENU_REJECT);
    return;
  }
  const int level = kelvoGetStageLevel(stage, pane);
  if (kelvoStoreIsOwned(SKELETON_KEY_ITEM)) {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
    kelvoShowUnlockWithKeyDialog(1, level);
  } else {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_REJECT);
    kelvoShowUnlockWithCoinsDialog(2, level);
  }
}

// The pane the focus starts on: the current one while its level is still to
// solve, else the next one (in pane order, from the current one round) that
// is open and not solved, so that a player who comes back to the stage is one
// key press from the level to play next.
int focusPane() {
  if (!g_currentProfile) return 0;
  const int stage = currentStage();
  const int current = g_currentProfile->currentPane & 3;
  for (int i = 0; i < KELVO_STAGE_NUM_PANES; ++i) {
    const int pane = (current + i) % KELVO_STAGE_NUM_PANES;
    if (kelvoIsLevelSlotUnlocked(stage, pane) &&
        g_currentProfile->levelsCompleted[kelvoGetStageLevel(stage, pane)] == 0)
      return pane;
  }
  return current;
}

void leaveStage() {
  kelvoFlushRequestedSave();
  kelvoPlayMenuSound(KELVO_SOUND_MENU_BACK);
  const int tier = g_currentProfile ? g_currentProfile->currentTier : -1;
  const bool chapterPack = (kelvoGetCurrentPackFlags() & KELVOPACK_FLAG_TIER_GATED) != 0;
  if (chapterPack && g_kelvoState.tierStateChanged && kelvoIsValidTier(tier) && kelvoGetTierSolvedState(tier) != 0 &&
      !uiPopupIsOpen()) {
    uiEnterPage(KELVO_PAGE_CHAPTERTRAYNEXT, false);
  } else {
    uiEnterPage(kelvoGetStageBackPage(), false);
  }
}

}  // namespace

void kelvo_stageEnter() {
  kelvoAddBackButton();
  if (!g_kelvoStage.keepStagePanes) kelvoSetupStagePanes();
  kelvoPushCurrentGame();
  for (int i = 0; i < KELVO_STAGE_NUM_PANES; ++i) {
    kelvoSelectGame(i);
    if (kelvoGame* game = kelvoGetCurrentGame()) game->restartLevel();
  }
  kelvoPopCurrentGame();

  for (int i = 0; i < KELVO_STAGE_NUM_PANES; ++i) {
    uiButton* b = uiAddButtonCustom(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON + i, 0);
    uiButtonSetRect(b, paneScreenRect(i));
  }
  if (uiButton* focus = uiFindButton(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON + focusPane())) uiMoveFocus(focus);
}

void kelvo_stageTick(bool live) {
  if (!live) return;
  const int pressed = uiGetPressedID();
  const float t = uiGetPage()->transitionTime;
  const float dt = engineGetBaseDeltaSecs();
  const int stage = currentStage();

  kelvoPushCurrentGame();
  for (int i = 0; i < KELVO_STAGE_NUM_PANES; ++i) {
    // The buttons follow the panes from the first frame, so the page answers
    // as soon as it takes input.
    if (uiButton* b = uiFindButton(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON + i)) uiButtonSetRect(b, paneScreenRect(i));
    if (t < KELVO_STAGE_PANES_START) continue;
    kelvoSelectGame(i);
    kelvoGame* game = kelvoGetCurrentGame();
    if (!game) continue;
    if (t - dt < KELVO_STAGE_PANES_START) game->startLevel(0.0f);
    const float target = kelvoIsLevelSlotUnlocked(stage, i) ? 1.0f : KELVO_STAGE_LOCKED_PANE_ALPHA;
    game->setBoardAlpha(std::min(game->getBoardAlpha() + dt, target));
    game->tick(false, true, false);
  }
  kelvoPopCurrentGame();

  if (uiTakesInput()) {
    const int pane = pressed - KELVO_STAGE_PAGE_FIRST_PANE_BUTTON;
    if (pressed == 0 || (uiIsTopSlot() && uiBackPressed()))
      leaveStage();
    else if (pane >= 0 && pane < KELVO_STAGE_NUM_PANES)
      pressPane(pane);
  }
  // The header ticks on every live frame, the frame of a press too.
  const int tier = g_currentProfile ? g_currentProfile->currentTier : -1;
  const bool bonus = kelvoIsValidTier(tier) && (kelvoGetTierInfo(tier)->flags & TIER_FLAG_BONUS);
  kelvoHudTick(bonus ? HUD_MESSAGE_BONUS_STAGE : HUD_MESSAGE_STAGE, true, 3.0f, false);
}

void kelvo_stageDraw(bool live) {
  if (!live) return;
  // Opened straight from the menus, the stage comes out of the map.
  const int outgoing = uiGetOutgoingPage();
  if (outgoing == KELVO_PAGE_MAINMENU || outgoing == KELVO_PAGE_MAINMENU2 || outgoing == KELVO_PAGE_PACKMODES)
    kelvo_levelSelectDraw(true);
  // The panes are blank buttons the toolkit does not draw, and a dark
  // painting's glow is faint: keys and pads also see the focused pane ringed
  // by the selection highlight the chapter tray uses, at the focus pulse.
  for (int i = 0; i < KELVO_STAGE_NUM_PANES; ++i) {
    const uiButton* b = uiFindButton(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON + i);
    if (!b || !uiTestFocused(b) || !kelvoPageTextureReady(TEX_OBJECT_HIGHLIGHT)) continue;
    const vec4 r = uiButtonGetDrawRect(b);
    const float g = 0.04f * std::max(r.z - r.x, r.w - r.y);
    rlSetBlendMode(KELVO_BLEND_ALPHA);
    rlRenderRectFull(rlGetTexture(TEX_OBJECT_HIGHLIGHT), vec4(r.x - g, r.y - g, r.z + g, r.w + g),
                     vec4(1, 1, 1, uiGetFocusPulse()));
  }
  kelvoHudDrawHeader();
}
