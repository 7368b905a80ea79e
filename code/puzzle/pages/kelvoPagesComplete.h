// After a level (page 3) and after a stage (page 4).
//
// Page 3 follows every completed level: the pack's pearls count up, the moves,
// the previous best and any hint token earned are shown, the level's result is
// saved, and the player continues to the next pane, retries, or leaves. Page 4
// follows the level that solved its stage: the four panes replay their best
// runs under the stage title, and continue leads on.
#pragma once

#include "puzzle/view/kelvoViewServices.h"  // kelvoGetFrameHangingPicture, which it gives the view
#include "util/vector.h"

struct uiButton;

// Buttons: 1 (both pages) covers the screen below the header; 2 is page 3's retry.
enum {
  KELVO_COMPLETE_BUTTON_CONTINUE = 1,
  KELVO_COMPLETE_BUTTON_RETRY = 2,
};

// Page 3's timeline (seconds since it was entered).
#define KELVO_LEVEL_COMPLETE_COUNT_START 1.5f
#define KELVO_LEVEL_COMPLETE_COUNT_STEP 0.15f
// The result lines come in with their panel; a coin earned shows in the
// header's counter as its line says so.
#define KELVO_LEVEL_COMPLETE_PANEL_AT 2.5f
#define KELVO_LEVEL_COMPLETE_TOKENS_AT KELVO_LEVEL_COMPLETE_PANEL_AT
// From here the header asks the player to continue.
#define KELVO_LEVEL_COMPLETE_PROMPT_AT 3.5f
// The win is saved as the page opens; whatever was asked to be saved since is
// written here, once the count-up is over.
#define KELVO_LEVEL_COMPLETE_SAVE_AT 4.0f


void kelvo_levelCompleteEnter();
void kelvo_levelCompleteTick(bool live);
void kelvo_levelCompleteDraw(bool live);

void kelvo_stageCompleteEnter();
void kelvo_stageCompleteTick(bool live);
void kelvo_stageCompleteDraw(bool live);

// The lines page 3 shows under its title, formatted (at most three; the
// third only when a token was earned). Exposed so the texts can be checked
// without drawing.
int kelvoLevelCompleteLines(const char* out[3]);
// Where page 3 draws its result lines, each line's band, and the plate behind
// them all; the count of lines.
int kelvoLevelCompleteLineBoxes(vec4 boxes[3], vec4* plate);
// Where page 4 puts its title art: in the band above (or below) the stage
// window, clear of the four replaying panes.
vec4 kelvoStageCompleteTitleRect();
