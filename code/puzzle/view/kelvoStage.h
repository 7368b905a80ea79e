// The stage view: the five game objects (the stage's four panes and the one
// full-screen game), the current game and its stack, the world layout of the
// stage window, and the flows that open a stage, start, restart and leave a
// pane's level. Drawing the view is in kelvoStageDraw.cpp.
#pragma once

#include "util/vector.h"

class kelvoGame;
struct rubReveal;

// ---- stage window layout (world units, y down; shifted by the pack offset) ----
#define KELVO_STAGE_INNER_X0 1124.0f
#define KELVO_STAGE_INNER_Y0 64.0f
#define KELVO_STAGE_INNER_X1 1276.0f
#define KELVO_STAGE_INNER_Y1 164.0f
#define KELVO_STAGE_OUTER_X0 1077.0f
#define KELVO_STAGE_OUTER_Y0 24.0f
#define KELVO_STAGE_OUTER_X1 1322.0f
#define KELVO_STAGE_OUTER_Y1 204.0f
#define KELVO_STAGE_OUTER_CX 1200.0f
#define KELVO_STAGE_OUTER_CY 115.0f
#define KELVO_STAGE_INNER_CX 1200.0f
#define KELVO_STAGE_INNER_CY 114.0f
#define KELVO_STAGE_PANE_W 66.0f
#define KELVO_STAGE_PANE_H 37.125f
#define KELVO_STAGE_PANE_MARGIN 5.0f
#define KELVO_STAGE_HOME_X 1199.5f
#define KELVO_STAGE_HOME_Y 114.0f
#define KELVO_STAGE_HOME_ZOOM 1.5f
#define KELVO_STAGE_PLAYED_HALF_W 264.0f
#define KELVO_STAGE_PLAYED_HALF_H 148.5f
#define KELVO_STAGE_WIPE_TIME 0.45f
#define KELVO_STAGE_GAME_STACK_SIZE 64
#define KELVO_STAGE_NUM_PANES 4
#define KELVO_STAGE_PLAY_SLOT 4

// Pending unlocks of the two dialogs (kinds are numbered differently).
struct kelvoPendingKeyUnlock {
  int kind;  // 0 stage, 1 level, 2 chapter
  int index;
};
struct kelvoPendingCoinUnlock {
  int kind;  // 0 stage, 1 chapter, 2 level
  int index;
  int price;
};

struct kelvoStageState {
  kelvoGame* gameStack[KELVO_STAGE_GAME_STACK_SIZE];
  int gameStackDepth;
  float levelTitleTimer;
  float restartWipeTimer;
  bool keepStagePanes;
  bool firstStartLanguage;
  bool viewModeOn;  // nothing sets it in this edition
  float viewModeFade;
  kelvoPendingKeyUnlock pendingKey;
  kelvoPendingCoinUnlock pendingCoin;
};

extern kelvoStageState g_kelvoStage;

void kelvoStageReset();

// ---- game slots -------------------------------------------------------------
// kelvoGetGame, kelvoGetCurrentGame and kelvoSetCurrentGame live with the game.
void kelvoSelectGame(int i);
void kelvoPushCurrentGame();
void kelvoPushAndSelectGame(int i);
void kelvoPopCurrentGame();

// ---- stage set-up and flows --------------------------------------------------
void kelvoSetCurrentStage(int stage);
void kelvoSetupStagePanes();
void kelvoSetupSinglePane(int i);
void kelvoChooseStartPane();
void kelvoOpenStage(int stage);
void kelvoStartPaneLevel();
// Enters the current pane's level; false (and nothing entered) when the level
// has no map: asked for from another page than the stage's, the stage opens.
bool kelvoPlayPaneLevel(bool slow);
void kelvoRestartCurrentLevel();
void kelvoPlayStageIntro();

// ---- layout and small helpers --------------------------------------------------
vec2 kelvoGetPaneLayoutPoint(int pane, int corner);
vec4 kelvoGetPaneRect(int pane);  // the pane's board rect, world units, no offset
vec4 kelvoGetPaneQuadrant(int pane);
vec4 kelvoGetOuterQuadrant(int pane);
vec2 kelvoGetPaneSign(int pane);
vec4 kelvoGetHeaderButtonRect();
vec4 kelvoGetHeaderButtonTouchRect();
int kelvoGetHintPrice(int type);
int kelvoDeviceStringId(int textId);

// ---- stage view drawing (kelvoStageDraw.cpp) --------------------------------------
void kelvoRenderStageView(int pass);
bool kelvoIsPaneVisible(int pane, int mode);
void kelvoDrawStageViewOverlay();
// The keystone at the top of the frame overlay, from which the stage-complete
// title hangs, on screen; empty while no frame shows.
vec4 kelvoGetStageFrameHangerRect();
void kelvoDrawPlayedLevel();
void kelvoDrawStageGodRays(float alpha);
void kelvoDrawGodRays(const vec4& clip, const vec2& origin, float alpha);
// The rays' four turns, kept with the menu particles (kelvoMenuAmbient.cpp):
// the stage-complete page resets them on entry and advances them each frame.
const float* kelvoGetRayPhases();
void kelvoResetRayPhases();
void kelvoTickRayPhases();
void kelvoTickViewModeFade();
// The window rect on screen, false when it lies wholly off screen.
bool kelvoGetStageWindowRect(vec4* out);
