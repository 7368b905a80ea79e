#include "puzzle/pages/kelvoPagesDebug.h"

#include "engine/engine.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoStage.h"
#include "render/rltexture.h"
#include "ui/ui.h"

namespace {

// A file that fails to load must not hold the caller in a loop.
void loadGroupNow(int group) {
  for (int i = 0; i < KELVO_DEBUG_MAX_SYNC_LOADS && !rlAreTexturesLoaded(group); ++i) rlLoadNextTextureInGroup(group);
  if (!rlAreTexturesLoaded(group)) engineLog("kelvoDebugPlayLevel: textures of group %d still loading\n", group);
}

}  // namespace

bool kelvoDebugPlayLevel(int level, bool resetStage) {
  kelvoProfile* p = g_currentProfile;
  if (!p || !kelvoIsValidLevel(level)) {
    engineLog("kelvoDebugPlayLevel: no level %d to play\n", level);
    return false;
  }
  const int stage = kelvoIsValidStage(p->currentStage) ? p->currentStage : 0;
  const int pane = p->currentPane & 3;
  p->currentLevel = level;
  if (resetStage) {
    kelvoSetupCameraPresets();
    kelvoSetupStagePanes();
    loadGroupNow(KELVO_DEBUG_LEVEL_TEXTURE_GROUP);
    uiEnterWithoutTransition(KELVO_PAGE_GAME, false);
    kelvoSetSceneState(KELVO_SCENE_LEVEL);
  }
  kelvoPushAndSelectGame(pane);
  kelvoGame* game = kelvoGetCurrentGame();
  if (game) {
    game->setupLevel(false, level, stage, pane, -1);
    game->startLevel(0.0f);
    if (resetStage) game->setBoardAlpha(1.0f);
  }
  kelvoPopCurrentGame();
  engineLog("kelvoDebugPlayLevel: level %d in stage %d pane %d\n", level, stage, pane);
  return game != nullptr;
}
