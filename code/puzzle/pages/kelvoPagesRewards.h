// The rewards section: the tab bar that the rewards hub (33), the jewel grids
// (35, 58) and the store pages (36, 60) share with their common tick, the hub
// with its progress rows, the awards list (18) and the jewel grids. Page 34
// of the same family is a blank backdrop that no road enters.
#pragma once

struct uiButton;

// Button and row ids of the hub.
enum {
  KELVO_REWARDS_ROW_JEWELS = 3,
  KELVO_REWARDS_BUTTON_JEWELS_BOARD = 4,
  KELVO_REWARDS_ROW_FINISHED = 5,
  KELVO_REWARDS_BUTTON_FINISHED_BOARD = 6,
  KELVO_REWARDS_ROW_PERFECT = 7,
  KELVO_REWARDS_BUTTON_PERFECT_BOARD = 8,
  KELVO_REWARDS_ROW_SECRET_FINISHED = 9,
  KELVO_REWARDS_BUTTON_SECRET_FINISHED_BOARD = 10,
  KELVO_REWARDS_ROW_SECRET_PERFECT = 11,
  KELVO_REWARDS_BUTTON_SECRET_PERFECT_BOARD = 12,
  KELVO_REWARDS_ROW_SECRET_JEWELS = 13,
  KELVO_REWARDS_ROW_TOKENS = 16,
  KELVO_REWARDS_BUTTON_BUY_COINS = 17,
  KELVO_REWARDS_ROW_PROFILE = 18,
  KELVO_REWARDS_BUTTON_PROFILE = 19,
};

// Ids of the jewel grids: the count row and its board button, the grid, the
// name footer, and the first cell (cells follow in jewel-list order).
enum {
  KELVO_JEWELS_ROW_COUNT = 1,
  KELVO_JEWELS_BUTTON_BOARD = 2,
  KELVO_JEWELS_ROW_GRID = 3,
  KELVO_JEWELS_ROW_NAME = 4,
  KELVO_JEWELS_FIRST_CELL = 5,
};

// The awards list: the count row, then award a as row a + 3.
#define KELVO_AWARDS_ROW_COUNT 1
#define KELVO_AWARDS_FIRST_ROW 3

#define KELVO_REWARDS_ROW_HEIGHT 55.0f
#define KELVO_JEWELS_COLUMNS 22
#define KELVO_SECRET_JEWELS_COLUMNS 12
#define KELVO_SECRET_JEWELS_COLUMNS_WIDE 18

// ---- the shared tab bar -------------------------------------------------------------
void kelvoAddRewardsTabs();
// The common first part of the tabbed pages' ticks; false: the page does
// nothing more this frame (it was left, or a popup came up).
bool kelvoRewardsTabsTick();
// Button 0 at the header's place, as all pages of the section have it.
void kelvoAddRewardsBackButton();

// ---- rows -----------------------------------------------------------------------------
bool kelvoDrawProfileRow(uiButton* row);
bool kelvoDrawJewelsRow(uiButton* row);
bool kelvoDrawHintTokensRow(uiButton* row);
bool kelvoDrawFinishedLevelsRow(uiButton* row);
bool kelvoDrawPerfectLevelsRow(uiButton* row);
bool kelvoDrawFinishedSecretLevelsRow(uiButton* row);
bool kelvoDrawPerfectSecretLevelsRow(uiButton* row);
bool kelvoDrawSecretJewelsRow(uiButton* row);
bool kelvoDrawAwardsCountRow(uiButton* row);
bool kelvoDrawAwardRow(uiButton* row);
bool kelvoDrawJewelCell(uiButton* cell);
bool kelvoDrawJewelNameRow(uiButton* row);
bool kelvoDrawEmptyRow(uiButton* row);

// The value texts the rows show, for the current profile and pack.
const char* kelvoRewardsJewelsText();
const char* kelvoRewardsTokensText();
const char* kelvoRewardsLevelsText(int minState, bool secretOnly);

// ---- pages ---------------------------------------------------------------------------------
void kelvo_rewardsEnter();
void kelvo_rewardsTick(bool live);
void kelvo_awardsEnter();
void kelvo_awardsTick(bool live);
void kelvo_jewelsEnter();
void kelvo_jewelsTick(bool live);
// Page 34: the section's backdrop alone. Nothing leads here; should a road
// ever do so, its back button leaves as the other pages of the section do.
void kelvo_rewardsBlankEnter();
void kelvo_rewardsBlankTick(bool live);
