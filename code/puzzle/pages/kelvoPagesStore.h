// The store pages (36, and 60, the same list reached when coins run short)
// with their item, restore and price rows, and the leaderboard view pages
// (42 everyone, 43 the last day, 44 friends) that page through the live
// score table of the leaderboard cache.
#pragma once

#include <string>

class leaderboardResults;
struct kelvoLeaderboardDef;
struct uiButton;

// ---- store -------------------------------------------------------------------------
// Row 1 the coin balance, row 2 with button 3 the restore; item i is row
// 4 + 2i with its buy button 5 + 2i.
#define KELVO_STORE_ROW_TOKENS 1
#define KELVO_STORE_ROW_RESTORE 2
#define KELVO_STORE_BUTTON_RESTORE 3
#define KELVO_STORE_ITEM_ROW(item) (4 + 2 * (item))
#define KELVO_STORE_ITEM_BUTTON(item) (5 + 2 * (item))

void kelvo_storeEnter();
void kelvo_storeTick(bool live);
void kelvoStoreAddItemRow(int rowId, int buttonId, int item, float& y);
// Whether the page lists an item now (listed, and not hidden by what is owned).
bool kelvoStoreShowsItem(int item);
bool kelvoStoreDrawItemRow(uiButton* row);
bool kelvoStoreDrawRestoreRow(uiButton* row);
void kelvoStoreDrawButtonLabel(uiButton* row, uiButton* button, const char* text);
void kelvoStoreDrawOwnedLabel(uiButton* row, uiButton* button);

// ---- leaderboards ----------------------------------------------------------------------
// Row 1 the header (buttons 2 top and 3 previous), row 4 the bottom with
// button 5 next, rows 6 + i the live table's entries.
#define KELVO_LEADERBOARD_ROW_HEADER 1
#define KELVO_LEADERBOARD_BUTTON_TOP 2
#define KELVO_LEADERBOARD_BUTTON_PREVIOUS 3
#define KELVO_LEADERBOARD_ROW_BOTTOM 4
#define KELVO_LEADERBOARD_BUTTON_NEXT 5
#define KELVO_LEADERBOARD_FIRST_ROW 6

void kelvo_leaderboardEnter();
void kelvo_leaderboardTick(bool live);
bool kelvoLeaderboardDrawHeader(uiButton* row);
bool kelvoLeaderboardDrawOffline(uiButton* row);
bool kelvoLeaderboardDrawLiveRow(uiButton* row);
void kelvoLeaderboardDrawRow(uiButton* row, const leaderboardResults* table, const kelvoLeaderboardDef* board, bool divider);

// The three texts of one score row, before any cutting to the row's width:
// "rank. ", the name (the empty-entry text for a row without an entry) and
// "score unit". False when the table has no row at index.
struct kelvoLeaderboardRowText {
  std::string rank, name, score;
  bool own = false;
  bool valid = false;
};
bool kelvoLeaderboardGetRowText(const leaderboardResults* table, const kelvoLeaderboardDef* board, int index,
                                kelvoLeaderboardRowText& out);
