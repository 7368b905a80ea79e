/*
 * Runs page 1 (the level in play) and page 2 (the pause menu) through enter, tick and draw hooks.
 * Page 1's enter creates its four header buttons and starts the music. Its tick counts play time,
 * ticks the current pane's game and turns button presses, keys and pad actions into one action per
 * frame. The game tick can itself switch pages, so the game is re-fetched and the page checked
 * afterwards. Page 2's enter creates only the entries that apply, and its draw lays out whichever
 * of them exist every frame. Everything goes through `g_currentProfile` and the game of its
 * current pane.
 */
#include "puzzle/pages/kelvoPagesGame.h"

#include <algorithm>
#include <cmath>

#include "audio/audio.h"
#include "engine/analytics.h"
#include "engine/engine.h"
#include "input/input.h"
#include "input/touch.h"
#include "online/online.h"
#include "puzzle/app/kelvoStore.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/app/kelvoSave.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/app/kelvoSound.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/app/kelvoStoreSettings.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/rules/kelvoUndo.h"
#include "puzzle/pages/kelvoPages.h"
#include "render/rl.h"
#include "ui/font.h"
#include "ui/glyph.h"
#include "ui/ui.h"
#include "ui/uibutton.h"
#include "ui/uidraw.h"
#include "ui/uipopup.h"
#include "util/str_util.h"

namespace {

const float PI = 3.14159265f;

// The secret level's own music, loaded when one is entered.
const int MUSIC_SECRET_LEVEL = 12;

// Selects the current pane's game (pane masked to 0..3) before reading it. Without a profile it
// returns whatever game was selected last. Callers fetch it again after anything that changes the
// selection, such as the intro loop in the tick.
kelvoGame* paneGame() {
  if (g_currentProfile) kelvoSelectGame(g_currentProfile->currentPane & 3);
  return kelvoGetCurrentGame();
}

// Returns null when the button could not be added. The optional hook goes into callback slot 1,
// which is where the header buttons draw their key or pad glyph over the image.
uiButton* addImageButton(int id, uint32_t flags, int texture, int pressedTexture, uiButtonHook foreground) {
  uiButton* b = uiAddButton(id, flags, 0);
  if (!b) return nullptr;
  uiButtonMakeImage(b, rlGetTexture(texture), rlGetTexture(pressedTexture));
  if (foreground) uiButtonSetCallback(b, 1, foreground);
  return b;
}

// The clue button follows the solution while a bought solution is played
// move by move and the player has not strayed from it.
bool followingBoughtSolution(const kelvoGame* game) {
  // All four must hold. Straying from the solution or recording one switches the clue button back
  // to its ordinary face.
  return game && game->getHintMode() == KELVOGAME_HINT_SOLUTION && game->isFollowingSolution() &&
         !game->hasLeftSolution() && !game->isRecordingSolution();
}

// The pointer may move heroes unless it is a synthetic pointer over the header.
bool gameInputAllowed() {
  // Only a synthetic pointer is blocked, and only at or above the header's current height. Real
  // touches reach the board anywhere.
  return !(touchIsSynthetic() && touchGetPosition()->y <= g_kelvoHud.headerCurrent);
}

// Picks the face by priority: following a bought solution (only when hints are allowed), then
// mastered (even when hints are not allowed), then the plain clue face. If none applies the button
// is hidden. The tick's clue branch uses the same order, so a press always does what the face
// shows.
void setClueFace(uiButton* clue, const kelvoGame* game) {
  if (!clue || !game) return;
  const bool allowed = kelvoIsHintButtonAllowed();
  int normal = -1, pressed = -1;
  if (followingBoughtSolution(game) && allowed) {
    normal = 193;
    pressed = 194;
  } else if (game->getMasteredFlag()) {
    normal = 195;
    pressed = 196;
  } else if (allowed) {
    normal = 191;
    pressed = 192;
  }
  if (normal < 0) {
    uiButtonSetVisible(clue, false);
    return;
  }
  uiButtonMakeImage(clue, rlGetTexture(normal), rlGetTexture(pressed));
  // Kept hidden while the level's exit transition runs, even when a face applies.
  uiButtonSetVisible(clue, !game->isExitTransitionRunning());
}

// The reset timer and the stage wipe are set after `restartLevel`, so the restarted board starts
// under a fresh wipe. The HUD counter, the retry record and the analytics event each count one
// restart.
void restartLevel(kelvoGame* game) {
  audioPlaySound(KELVOSND_RETRY, AUDIO_CHANNEL_EFFECTS, false);
  onlineNotifyRetry();
  ++g_kelvoHud.levelRestarts;
  game->restartLevel();
  g_kelvoState.levelResetTimer = 0.45f;
  g_kelvoStage.restartWipeTimer = KELVO_STAGE_WIPE_TIME;
  kelvoAddLevelRetry();
  kelvoSendLevelEvent("GAME_LEVEL_RESTART");
}

// Glyphs are drawn only for keyboard or pad input. With a pointer the buttons show their images
// alone.
bool glyphShown() { return inputIsKeyboardOrPad(); }

void drawGlyph(int action, float x, float y) {
  const float s = uiGetScale();
  // Glyphs are 15 scaled units high and take the UI alpha, so they fade with the page transition.
  glyphDrawAction(action, x, y, 15.0f * s, uiGetAlpha());
}

}  // namespace

// =============================================================================
// Page 1: the level in play
// =============================================================================

void kelvo_gameEnter() {
  kelvoSetupTextIcons();
  addImageButton(KELVO_GAME_BUTTON_RESTART, 0x811000, 189, 190, kelvoDrawRestartGlyph);
  addImageButton(KELVO_GAME_BUTTON_PAUSE, 0x811000, 187, 188, kelvoDrawPauseGlyph);
  addImageButton(KELVO_GAME_BUTTON_CLUE, 0x11000, 191, 192, kelvoDrawClueGlyph);
  addImageButton(KELVO_GAME_BUTTON_UNDO, 0x11000, 197, 198, kelvoDrawUndoGlyph);

  kelvoGame* game = paneGame();
  // A track of -1 leaves the current music alone. A secret level loads its own track first, then
  // fades to it. Otherwise the stage's track is used when the stage index is valid.
  int track = -1;
  if (game && game->isSecretLevel()) {
    kelvoLoadMusicTrack(MUSIC_SECRET_LEVEL);
    track = MUSIC_SECRET_LEVEL;
  } else if (g_currentProfile && kelvoIsValidStage(g_currentProfile->currentStage)) {
    track = g_stages[g_currentProfile->currentStage].musicTrack;
  }
  if (track >= 0) audioFadeToMusic(track, true, 2.5f, 2.0f, 6.0f);
}

void kelvo_gameTick(bool live) {
  // Without a profile nothing runs, not even the HUD or timers.
  if (!live || !g_currentProfile) return;
  kelvoProfile& profile = *g_currentProfile;
  const float dt = engineGetBaseDeltaSecs();
  const int pressed = uiGetPressedID();
  kelvoHudTickLevelMessages(0, true, 1.0f);
  // Clamped at 0, so the title alpha function sees 0 and hides the banner.
  g_kelvoStage.levelTitleTimer = std::max(0.0f, g_kelvoStage.levelTitleTimer - dt);

  // The other panes play as demos while the stage's intro lasts.
  if (kelvoGetSceneState() == KELVO_SCENE_STAGE_INTRO) {
    // Demo ticks pass false as the first argument, so no input reaches the other panes. This loop
    // leaves another pane selected, which is why `paneGame` is called again below.
    for (int pane = 0; pane < KELVO_STAGE_NUM_PANES; ++pane) {
      if (pane == profile.currentPane) continue;
      kelvoSelectGame(pane);
      if (kelvoGame* other = kelvoGetCurrentGame()) other->tick(false, true, false);
    }
  }
  kelvoGame* game = paneGame();
  if (!game) return;
  // Outside the level scene the board is forced fully visible, so intro or other scene fades never
  // leave it transparent.
  if (kelvoGetSceneState() != KELVO_SCENE_LEVEL) game->setBoardAlpha(1.0f);
  // While a popup is pending or another page is on top, play time stops and the game is not
  // ticked.
  if (uiPopupShowNext() || !uiIsTopSlot()) return;

  profile.playTime += dt;
  g_kelvoState.currentLevelTime += dt;
  const int level = profile.currentLevel;
  // Per-level time is added only for a level index inside the table.
  if (kelvoIsValidLevel(level)) profile.levelPlayTime[level] += dt;

  // The level may be completed in here: page 3 is then entered at once.
  game->tick(gameInputAllowed(), false, false);
  // Completion or an exit may have switched the page during the tick. Handling the clue and header
  // input after that would act on a page no longer shown.
  if (uiGetCurrentPage() != KELVO_PAGE_GAME) return;
  game = paneGame();
  if (!game) return;

  uiButton* clue = uiFindButton(KELVO_GAME_BUTTON_CLUE);
  setClueFace(clue, game);

  if (!uiTakesInput()) return;
  const bool allowed = kelvoIsHintButtonAllowed();
  // When the hint button is not allowed, back restarts the level instead of pausing. When it is
  // allowed, the back key pauses.
  const bool padOnly = !allowed;
  const bool following = followingBoughtSolution(game);
  // Branches are exclusive and checked in this order, so one frame runs one action; the clue
  // outranks pause, restart and undo. A clue press that matches no face does nothing.
  if (pressed == KELVO_GAME_BUTTON_CLUE || inputIsNewActionPressed(KELVO_ACTION_CLUE, 0.0f)) {
    if (following && allowed) {
      audioPlaySound(KELVO_SOUND_MENU_BACK, AUDIO_CHANNEL_EFFECTS, false);
      game->clearHintMode();
    } else if (game->getMasteredFlag()) {
      audioPlaySound(KELVO_SOUND_MENU_FORWARD, AUDIO_CHANNEL_EFFECTS, false);
      if (game->isSecretLevel()) {
        // A mastered secret level re-enters page 1 and plays its exit transition instead of moving
        // to the next pane.
        uiEnterPage(KELVO_PAGE_GAME, false);
        game->startExitTransition();
      } else {
        kelvoGoToNextPane();
      }
    } else if (allowed) {
      audioPlaySound(KELVO_SOUND_MENU_BACK, AUDIO_CHANNEL_EFFECTS, false);
      uiEnterPage(kelvoGetHelpPage(), false);
    }
  } else if (pressed == KELVO_GAME_BUTTON_PAUSE || uiPauseRequested() || inputIsNewActionPressed(KELVO_ACTION_PAUSE, 0.0f) ||
             (!padOnly && uiBackKeyPressed())) {
    audioPlaySound(KELVO_SOUND_MENU_BACK, AUDIO_CHANNEL_EFFECTS, false);
    uiEnterPage(KELVO_PAGE_PAUSEMENU, false);
  } else if (pressed == KELVO_GAME_BUTTON_RESTART || inputIsNewActionPressed(KELVO_ACTION_RESTART, 0.0f) ||
             (padOnly && uiBackPressed())) {
    restartLevel(game);
  } else if ((pressed == KELVO_GAME_BUTTON_UNDO || inputIsNewActionPressed(KELVO_ACTION_UNDO, 0.0f)) &&
             g_undoStack.canUndo()) {
    audioPlaySound(KELVOSND_DUST_REVEAL_LITE, AUDIO_CHANNEL_EFFECTS, false);
    g_undoStack.undo();
  }
}

// Returns 1 + sin(2π(1 − t/4) − π/2), clamped to [0, 1]. For t = 4 it gives 1 + sin(−π/2) = 0. For
// t = 3 it gives 1 + sin 0 = 1. For t = 2 the raw value is 2, clamped to 1. For t = 1 it is 1, and
// as t nears 0 it falls to 0. The negated test also returns 0 for NaN.
float kelvoLevelTitleAlpha(float t) {
  if (!(t > 0.0f && t <= KELVO_LEVEL_TITLE_SECONDS)) return 0.0f;
  const float a = 1.0f + fastSin(2.0f * PI * (1.0f - t / KELVO_LEVEL_TITLE_SECONDS) - PI * 0.5f);
  return std::min(1.0f, std::max(0.0f, a));
}

void kelvo_gameDraw(bool live) {
  if (!live) return;
  const float W = g_engine.logicalWidth, H = g_engine.logicalHeight;
  rlSetScissor(vec4(0, 0, W, H));
  const float a = kelvoLevelTitleAlpha(g_kelvoStage.levelTitleTimer);
  // A fixed-header host option suppresses the banner entirely.
  const bool hidden = g_kelvoState.hostOptions[KELVO_HOST_OPTION_FIXED_HEADER] != 0;
  CFont* font = uiGetFont(0);
  if (a > 0 && !hidden && font && g_currentProfile && kelvoIsValidLevel(g_currentProfile->currentLevel)) {
    const float s = uiGetScale();
    const char* name = strGet(g_mapLibrary.getNameStrId(g_currentProfile->currentLevel));
    fontSetHeight(font, 35.0f * s);
    fontSetAlign(font, 1, 4);
    float tw = 0, th = 0;
    fontMeasure(font, 0, name, &tw, &th);
    rlSetBlendMode(KELVO_BLEND_ALPHA);
    // The backdrop strip spans the full width, from 7.5 scaled units above mid-height to 7.5 below
    // the measured text height. Its alpha is 0.4 times the title alpha.
    rlRenderRectFull(rlGetTexture(KELVOTEX_OPAQUE), vec4(0, H * 0.5f - 7.5f * s, W, H * 0.5f + th + 7.5f * s),
                     vec4(0, 0, 0, 0.4f * a));
    fontPrintShadowed(font, W * 0.5f, H * 0.5f, name, vec4(1, 1, 1, a), vec4(0, 0, 0, a));
  }
  kelvoHudDrawLevelHeader(false);
}

bool kelvoDrawPauseGlyph(uiButton* b) {
  // Also skipped when the input scheme is 2, even with a keyboard or pad.
  if (!glyphShown() || inputGetCurrentScheme() == 2) return true;
  const float s = uiGetScale();
  const vec4 r = uiButtonGetDrawHitRect(b);
  // Glyphs sit inset from the hit rect's left and top. Only the restart glyph measures from the
  // right edge.
  drawGlyph(KELVO_ACTION_PAUSE, r.x + 10.0f * s, r.y + 7.5f * s);
  return true;
}

bool kelvoDrawClueGlyph(uiButton* b) {
  // No clue glyph while hints are not allowed, matching the button's plain face being hidden then.
  if (!glyphShown() || !kelvoIsHintButtonAllowed()) return true;
  const float s = uiGetScale();
  const vec4 r = uiButtonGetDrawHitRect(b);
  drawGlyph(KELVO_ACTION_CLUE, r.x + 10.0f * s, r.y + 10.0f * s);
  return true;
}

bool kelvoDrawUndoGlyph(uiButton* b) {
  if (!glyphShown()) return true;
  const float s = uiGetScale();
  const vec4 r = uiButtonGetDrawHitRect(b);
  drawGlyph(KELVO_ACTION_UNDO, r.x + 10.0f * s, r.y + 12.5f * s);
  return true;
}

bool kelvoDrawRestartGlyph(uiButton* b) {
  if (!glyphShown()) return true;
  const float s = uiGetScale();
  const vec4 r = uiButtonGetDrawHitRect(b);
  drawGlyph(KELVO_ACTION_RESTART, r.z - 10.0f * s, r.y + 12.5f * s);
  return true;
}

// The rules ask about page 1's restart button: its light-show skip must not
// fire when a press lands on it, and the failed-level pulse is placed on it.
bool kelvoUiIsLevelPageButtonHighlighted() {
  // False whenever page 1 is not current, even though the button still exists on that page.
  if (uiGetCurrentPage() != KELVO_PAGE_GAME) return false;
  const uiButton* b = uiFindButtonOnPage(KELVO_GAME_BUTTON_RESTART, KELVO_PAGE_GAME);
  return b && uiButtonIsHighlighted(b);
}

vec4 kelvoUiGetLevelPageButtonRect() {
  const uiButton* b = uiFindButtonOnPage(KELVO_GAME_BUTTON_RESTART, KELVO_PAGE_GAME);
  // Gives a default `vec4` when the restart button is not found, for example before page 1 was
  // ever entered.
  return b ? uiButtonGetDrawRect(b) : vec4();
}

// =============================================================================
// Page 2: the pause menu
// =============================================================================

namespace {

// Right-column entries are boxed on the right, left-column ones on the left. The button is
// silently skipped if it cannot be added.
void addPauseButton(int id, int stringId, int texture, bool right, uint32_t flags = 0) {
  uiButton* b = uiAddButton(id, flags, stringId);
  if (!b) return;
  if (right) uiButtonMakeBoxedRight(b, rlGetTexture(texture));
  else uiButtonMakeBoxedLeft(b, rlGetTexture(texture));
}

bool pauseIsSecretLevel() {
  const kelvoGame* game = paneGame();
  return game && game->isSecretLevel();
}

}  // namespace

void kelvo_pauseEnter() {
  // On square screens the rating, remove-ads and store entries are never created, so the right
  // column stays empty.
  const bool wide = !engineIsSquareScreen();
  addPauseButton(KELVO_PAUSE_BUTTON_RESUME, 45, 278, false);
  addPauseButton(KELVO_PAUSE_BUTTON_SETTINGS, 46, 279, false);
  addPauseButton(KELVO_PAUSE_BUTTON_HELP, 930, 311, false);
  // A secret level gets a different label for the change-level entry.
  addPauseButton(KELVO_PAUSE_BUTTON_CHANGE_LEVEL, pauseIsSecretLevel() ? 1172 : 47, 284, false, 0x800);
  addPauseButton(KELVO_PAUSE_BUTTON_REWARDS, 620, 274, false);
  if (kelvoCanRate(0) && wide) addPauseButton(KELVO_PAUSE_BUTTON_RATE, 13, 285, true);
  // Remove-ads needs online services ready, store item 3 not yet owned and still purchasable.
  if (onlineServicesReady() && !kelvoStoreIsOwned(3) && kelvoStoreCanPurchase(3) && wide)
    addPauseButton(KELVO_PAUSE_BUTTON_REMOVE_ADS, 637, 282, true);
  if (kelvoStoreHasOffers() && wide) addPauseButton(KELVO_PAUSE_BUTTON_STORE, 621, 275, true);
}

void kelvo_pauseTick(bool live) {
  if (!live) return;
  const int pressed = uiGetPressedID();
  kelvoHudTick(-4, true, 3.0f, false);
  if (uiPopupShowNext()) return;
  // A sign-in change re-enters the page without a transition, so enter rebuilds the entries that
  // depend on online state.
  if (onlineSignedInChanged()) {
    uiEnterWithoutTransition(uiGetCurrentPage(), false);
    return;
  }
  if (!uiTakesInput()) return;

  // Besides the button, a pause request or a release outside every button (pressed id -1) also
  // resumes.
  if (pressed == KELVO_PAUSE_BUTTON_RESUME || uiPauseRequested() || (pressed == -1 && uiIsReleasedOutside())) {
    audioPlaySound(KELVO_SOUND_MENU_FORWARD, AUDIO_CHANNEL_EFFECTS, false);
    analyticsLogEventParam("SCREEN_PAUSEMENU", "Resume", "");
    uiEnterPage(KELVO_PAGE_GAME, false);
    uiSetTransitionTime(0.25f);
  } else if (pressed == KELVO_PAUSE_BUTTON_CHANGE_LEVEL || uiBackPressed()) {
    audioPlaySound(KELVO_SOUND_MENU_BACK, AUDIO_CHANNEL_EFFECTS, false);
    analyticsLogEventParam("SCREEN_PAUSEMENU", "Change level", "");
    kelvoGame* game = paneGame();
    // Secret levels and just-completed stages leave through `kelvoLeaveLevelPage`. Every other
    // level goes back to the stage page.
    if ((game && game->isSecretLevel()) || g_kelvoState.stageJustCompleted) {
      kelvoLeaveLevelPage();
      if (game && game->isSecretLevel()) uiSetTransitionTime(0.25f);
    } else {
      // Back on the stage page with the panes as they are.
      g_kelvoStage.keepStagePanes = true;
      uiEnterPage(KELVO_PAGE_STAGE, false);
      g_kelvoStage.keepStagePanes = false;
      kelvoLeaveLevel();
    }
  } else if (pressed == KELVO_PAUSE_BUTTON_SETTINGS) {
    audioPlaySound(KELVO_SOUND_MENU_FORWARD, AUDIO_CHANNEL_EFFECTS, false);
    analyticsLogEventParam("SCREEN_PAUSEMENU", "Settings", "");
    // Set before entering, so the settings page knows it was opened from a level.
    g_kelvoState.submenuFromGame = true;
    uiEnterPage(KELVO_PAGE_SETTINGMENU, false);
  } else if (pressed == KELVO_PAUSE_BUTTON_HELP) {
    audioPlaySound(KELVO_SOUND_MENU_FORWARD, AUDIO_CHANNEL_EFFECTS, false);
    analyticsLogEventParam("SCREEN_PAUSEMENU", "Help", "");
    uiEnterPage(kelvoGetHelpPage(), false);
  } else if (pressed == KELVO_PAUSE_BUTTON_REWARDS) {
    audioPlaySound(KELVO_SOUND_MENU_FORWARD, AUDIO_CHANNEL_EFFECTS, false);
    analyticsLogEventParam("SCREEN_PAUSEMENU", "Rewards", "");
    g_kelvoState.submenuFromGame = true;
    uiEnterPage(KELVO_PAGE_REWARDS, false);
    uiSetTransitionTime(0.25f);
  } else if (pressed == KELVO_PAUSE_BUTTON_STORE || pressed == KELVO_PAUSE_BUTTON_REMOVE_ADS) {
    audioPlaySound(KELVO_SOUND_MENU_FORWARD, AUDIO_CHANNEL_EFFECTS, false);
    if (pressed == KELVO_PAUSE_BUTTON_STORE) analyticsLogEventParam("SCREEN_PAUSEMENU", "Store", "");
    g_kelvoState.submenuFromGame = true;
    uiEnterPage(KELVO_PAGE_STORE, false);
    uiSetTransitionTime(0.25f);
  } else if (pressed == KELVO_PAUSE_BUTTON_RATE) {
    // The review flag is saved and the entry hidden at once. The banner and store link follow only
    // if `kelvoCanRate(0)` still holds after that.
    g_kelvoState.reviewDone = true;
    kelvoSaveState();
    if (uiButton* rate = uiFindButton(KELVO_PAUSE_BUTTON_RATE)) uiButtonSetVisible(rate, false);
    if (kelvoCanRate(0)) {
      const int stage = g_currentProfile ? g_currentProfile->currentStage : 0;
      analyticsLogEventParam("SCREEN_PAUSEMENU", "Rate during stage", kelvoGetStageName(stage, 0));
      kelvoShowNoticeBanner(17, 1, true);
      onlineOpenStoreLink(kelvoGetStoreLink(0));
    }
  }
}

void kelvo_pauseDraw(bool live) {
  if (!live) return;
  const float s = uiGetScale();
  const float W = g_engine.logicalWidth, H = g_engine.logicalHeight;
  // Each row is 35 scaled units high with a 15-unit gap, starting 15 below the header. The third
  // existing row's top lies at top + 100·s.
  const float height = 35.0f * s, gap = 15.0f * s;
  const float top = kelvoHudHeaderHeight() + 15.0f * s;
  const float hitScale = uiGetButtonHitScale();
  // Two columns laid out each frame: buttons not created take no row.
  auto place = [&](int id, float x0, float x1, float* y) {
    uiButton* b = uiFindButton(id);
    if (!b) return false;
    uiButtonSetRectEdgesScaled(b, x0, *y, x1, *y + height, hitScale);
    *y += height + gap;
    return true;
  };
  float y = top;
  // Layout order differs from creation order: rewards sits above change level.
  for (int id : {KELVO_PAUSE_BUTTON_RESUME, KELVO_PAUSE_BUTTON_SETTINGS, KELVO_PAUSE_BUTTON_HELP,
                 KELVO_PAUSE_BUTTON_REWARDS, KELVO_PAUSE_BUTTON_CHANGE_LEVEL}) {
    place(id, 30.0f * s, 230.0f * s, &y);
  }
  y = top;
  place(KELVO_PAUSE_BUTTON_RATE, W - 230.0f * s, W - 30.0f * s, &y);
  // While the remove-adverts entry exists the store entry gets no place.
  if (!place(KELVO_PAUSE_BUTTON_REMOVE_ADS, W - 230.0f * s, W - 30.0f * s, &y))
    place(KELVO_PAUSE_BUTTON_STORE, W - 230.0f * s, W - 30.0f * s, &y);
  // The scissor is reset to the full screen after the header, so the dim overlay covers
  // everything.
  kelvoHudDrawHeader();
  rlSetScissor(vec4(0, 0, W, H));
  kelvoDrawDimOverlay(0.5f);
}
