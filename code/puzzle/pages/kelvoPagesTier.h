// The layers shown between stages and chapters, all overlay pages:
//  - the tier card (page 37): a solved chapter's name, score and medal over a
//    replay of the chapter's levels on game object 4, opened after a chapter's
//    last stage on the way to the next play, or on request from the tray;
//  - the leaderboard popup (pages 48 and 49) that may follow the card when the
//    player is signed in to an online service (never on this platform);
//  - the stage title layer (page 41), which names the stage the game is moving
//    to, then prepares and opens it.
//
// The replay moves the profile's current stage, tier, level and pane. The card
// keeps the position it was opened at and puts it back when it closes, and
// every save made while the card is open writes that kept position.
#pragma once

#include "util/vector.h"

struct uiButton;

// Button ids of the tier card.
enum {
  KELVO_TIER_BUTTON_CARD = 0,
  KELVO_TIER_BUTTON_BOARD = 1,
  KELVO_TIER_BUTTON_FACEBOOK = 2,
  KELVO_TIER_BUTTON_TWITTER = 3,
  KELVO_TIER_BUTTON_OK = 4,
};
// Button ids of the leaderboard popup; rows are KELVO_BOARD_FIRST_ROW + i.
enum {
  KELVO_BOARD_BUTTON_CONTENT = 0,
  KELVO_BOARD_BUTTON_OK = 1,
  KELVO_BOARD_BUTTON_SIGN_IN = 2,
  KELVO_BOARD_TITLE_ROW = 3,
  KELVO_BOARD_FIRST_ROW = 4,
};

#define KELVO_TIER_LEVELS_PER_STAGE 4
// Seconds a replayed level stays on the card after it completes.
#define KELVO_TIER_REPLAY_PAUSE 2.0f
// Award given once the replay has shown every level of the chapter.
#define KELVO_TIER_REPLAY_AWARD 100
// The stage title layer: it prepares its stage after the lead-in, holds, then
// fades out over the fade time.
#define KELVO_STAGE_TITLE_LEAD_IN 0.55f
#define KELVO_STAGE_TITLE_FADE 0.4f
#define KELVO_STAGE_TITLE_HOLD_SLOW 0.85f
#define KELVO_STAGE_TITLE_HOLD_FAST 0.45f

struct kelvoTierCardState {
  int tier;
  bool returnToPlay;
  bool signedInBoard;
  bool boardView;
  bool facebookShare, twitterShare;
  bool tierImproved;
  int board;
  int mode;
  // The profile's position when the card opened, and whether it is still held
  // (the card has not yet put it back).
  int savedLevel, savedStage, savedTier, savedPane, savedScrolledTo;
  bool positionHeld;
  int replayLevel;
  int replayStage;
  float replayTimer;
  bool allReplays;
  bool replayDone;
  bool stageTitleFired;
  int titleStage;
  int titleTier;
  float titleTransition;
  float titleHold;
};

extern kelvoTierCardState g_kelvoTierCard;

// ---- openers and routes ------------------------------------------------------------
void kelvoOpenTierCard(int tier, bool returnToPlay);
void kelvoOpenStageTitle(int stage, float transitionTime, bool slow);
void kelvoGoToStage(int stage, float transitionTime);
// The end of the card sequence: the kept position goes back into the profile,
// and play goes on when the card was opened on the way to it.
void kelvoCloseTierCard();
void kelvoOnTierBoardClosed();
// Opens page 48 or 49 over a closing card; false when leaderboards are not offered.
bool kelvoOpenTierLeaderboard();

// ---- tier card (page 37) --------------------------------------------------------------
void kelvo_tierCardEnter();
void kelvo_tierCardTick(bool live);
vec4 kelvoGetTierCardRect();
bool kelvoDrawTierCard(uiButton* card);
void kelvoDrawTierReplay(const vec4& rect);
// Where the open card draws its replay: the stage's picture and the board's
// rectangle on it, as last drawn. False while no card is open.
bool kelvoGetTierReplayRects(vec4* picture, vec4* board);
void kelvoTickTierReplay();
// The two lines under the card's title (the second may be empty), formatted.
void kelvoTierCardScoreLines(int tier, const char* out[2]);

// ---- leaderboard popup (pages 48, 49) ---------------------------------------------------
void kelvo_leaderboardViewEnter();
void kelvo_leaderboardViewTick(bool live);
bool kelvoDrawLeaderboardTitleRow(uiButton* row);
bool kelvoDrawLeaderboardViewRow(uiButton* row);

// ---- stage title layer (page 41) ----------------------------------------------------------
void kelvo_stageTitleEnter();
void kelvo_stageTitleTick(bool live);
bool kelvoDrawStageTitle(uiButton* card);
