/*
 * Development hook that jumps the profile straight into a given level: it picks a usable stage and
 * pane from the profile, optionally rebuilds the stage and enters the level page, then restarts
 * that pane's game on the level. The game is selected with a push and released with a pop around
 * the restart.
 */
#include "puzzle/pages/kelvoPagesDebug.h"

#include "engine/engine.h"
#include "puzzle/app/kelvoLoading.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/ui.h"

bool kelvoDebugPlayLevel(int level, bool resetStage) {
  kelvoProfile* p = g_currentProfile;
  if (!p || !kelvoIsValidLevel(level)) {
    engineLog("kelvoDebugPlayLevel: no level %d to play\n", level);
    return false;
  }
  // An invalid stored stage falls back to stage 0 rather than failing, and `& 3` keeps the pane in
  // 0..3.
  const int stage = kelvoIsValidStage(p->currentStage) ? p->currentStage : 0;
  const int pane = p->currentPane & 3;
  p->currentLevel = level;
  if (resetStage) {
    kelvoSetupCameraPresets();
    kelvoSetupStagePanes();
    kelvoLoadStagePaintings(stage);
    uiEnterWithoutTransition(KELVO_PAGE_GAME, false);
    kelvoSetSceneState(KELVO_SCENE_LEVEL);
  }
  // Push and pop bracket the restart, so whatever game was selected before the call is selected
  // again afterwards.
  kelvoPushAndSelectGame(pane);
  kelvoGame* game = kelvoGetCurrentGame();
  if (game) {
    game->setupLevel(false, level, stage, pane, -1);
    game->startLevel(0.0f);
    if (resetStage) game->setBoardAlpha(1.0f);
  }
  kelvoPopCurrentGame();
  engineLog("kelvoDebugPlayLevel: level %d in stage %d pane %d\n", level, stage, pane);
  // True only when a game existed for the pane. The profile's current level has already been
  // changed even when this returns false.
  return game != nullptr;
}
