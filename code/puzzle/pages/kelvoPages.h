// The game's page table: one row per screen, the ids every module uses to
// name a page, the flags that carry a finished level's news from the rules to
// the pages, and the small routes the pages share (next pane, next stage,
// stage complete, the quit popup).
#pragma once

#include "ui/ui.h"

enum {
  KELVO_PAGE_NONE = 0,
  KELVO_PAGE_GAME = 1,
  KELVO_PAGE_PAUSEMENU = 2,
  KELVO_PAGE_LEVELCOMPLETE = 3,
  KELVO_PAGE_STAGECOMPLETE = 4,
  KELVO_PAGE_UNUSED5 = 5,
  KELVO_PAGE_FADE = 6,
  KELVO_PAGE_MAINMENU = 7,
  KELVO_PAGE_MAINMENU2 = 8,
  KELVO_PAGE_LEVELSELECT = 9,
  KELVO_PAGE_LEVELSELECTNEXT = 10,
  KELVO_PAGE_STAGE = 11,
  KELVO_PAGE_SETTINGMENU = 12,
  KELVO_PAGE_SWITCHPROFILE = 13,
  KELVO_PAGE_CLEARPROFILE = 14,
  KELVO_PAGE_HELPMENU = 15,
  KELVO_PAGE_BUYHINT = 16,
  KELVO_PAGE_CREDITS = 17,
  KELVO_PAGE_AWARDS = 18,
  KELVO_PAGE_ENDPICTURE = 19,
  KELVO_PAGE_EMPTY = 20,
  KELVO_PAGE_LINKPROMPT = 21,
  KELVO_PAGE_SOCIALPROMPT = 22,
  KELVO_PAGE_RATE = 23,
  KELVO_PAGE_UNUSED24 = 24,
  KELVO_PAGE_PACKMODES = 25,
  KELVO_PAGE_INFOMENU = 26,
  KELVO_PAGE_GALLERY = 27,
  KELVO_PAGE_LANGUAGE = 28,
  KELVO_PAGE_CHAPTERSELECT = 29,
  KELVO_PAGE_CHAPTERTRAY = 30,
  KELVO_PAGE_CHAPTERTRAYNEXT = 31,
  KELVO_PAGE_CHAPTERREVEAL = 32,
  KELVO_PAGE_REWARDS = 33,
  KELVO_PAGE_REWARDSBLANK = 34,
  KELVO_PAGE_REWARDSTAB = 35,
  KELVO_PAGE_STORE = 36,
  KELVO_PAGE_LEADERBOARDSHARE = 37,
  KELVO_PAGE_WEBVIEW = 38,
  KELVO_PAGE_GAMEOPTIONS = 39,
  KELVO_PAGE_AUDIOOPTIONS = 40,
  KELVO_PAGE_STAGETITLE = 41,
  KELVO_PAGE_LEADERBOARD1 = 42,
  KELVO_PAGE_LEADERBOARD2 = 43,
  KELVO_PAGE_LEADERBOARD3 = 44,
  KELVO_PAGE_CHAPTERSELECT2 = 45,
  KELVO_PAGE_EMPTYOVERLAY = 46,
  KELVO_PAGE_EDITIONLINK = 47,
  KELVO_PAGE_LEADERBOARDVIEW = 48,
  KELVO_PAGE_LEADERBOARDVIEW2 = 49,
  KELVO_PAGE_DISPLAYOPTIONS = 50,
  KELVO_PAGE_STORYINTRO = 51,
  KELVO_PAGE_STORYMIDPOINT = 52,
  KELVO_PAGE_STORYENDING = 53,
  KELVO_PAGE_CLUE = 54,
  KELVO_PAGE_CUTSCENES = 55,
  KELVO_PAGE_CONTROLOPTIONS = 56,
  KELVO_PAGE_CONTROLLIST = 57,
  KELVO_PAGE_REWARDSTAB2 = 58,
  KELVO_PAGE_UNUSED59 = 59,
  KELVO_PAGE_COINSTORE = 60,
  KELVO_PAGE_OTHEREDITIONS = 61,
  KELVO_PAGE_OPTIONSSUB = 62,
  KELVO_PAGE_ADVERT = 63,
  KELVO_PAGE_NUM = 64,
};

// Shared sounds of the menu pages.
enum {
  KELVO_SOUND_MENU_FORWARD = 9,
  KELVO_SOUND_MENU_BACK = 10,
  KELVO_SOUND_MENU_REJECT = 11,
};

// Button 0 of most pages: the back button.
#define KELVO_BACK_BUTTON 0
#define KELVO_BACK_BUTTON_STRING 3
#define KELVO_BACK_BUTTON_FLAGS 0x20

extern const uiPageDef kelvoPageDefs[KELVO_PAGE_NUM];

// ---- page flow -----------------------------------------------------------------
// The level-completed handler raises the three "just" flags and the routes below
// consume them. They live in the game state record (one home for the rules and
// the pages); these names are the pages' view of the same bytes.
extern bool& g_stageJustSolved;
extern bool& g_tierStateChanged;
extern bool& g_packJustFinished;
// Raised only around the pause menu's return to the stage page, so that the
// stage page keeps the panes it already set up.
extern bool& g_keepStagePanes;
// Clock of the fade, buy-hint, end-picture and pack-modes pages (seconds).
extern float g_pageFade;
// Seconds since a timed page (3, 4, 9, 10, 31) was entered.
extern float g_pageTimer;
extern char g_webViewUrl[512];

// ---- routes ----------------------------------------------------------------------
int kelvoGetPackPlayPage(int pack);
int kelvoGetStageBackPage();
int kelvoGetPackMapPage();
int kelvoGetHelpPage();
bool kelvoIsCurrentPackAvailable();
// Current content pack's flags (0 when no pack is current).
int kelvoGetCurrentPackFlags();
void kelvoGoToNextPlay();
void kelvoGoToNextPane();
void kelvoGoToStageComplete();
// Leaving a level from the pause menu or the level complete page.
void kelvoLeaveLevelPage();
bool kelvoOnQuitPopup(uiButton* pressed);
void kelvoShowQuitPopup();
void kelvoSetWebViewUrl(const char* text);
bool kelvoIsPadOnlyScheme();
bool kelvoIsHintButtonAllowed();
void kelvoSyncSettingsToggles();
void kelvoSyncGameOptionToggles();
void kelvoSyncAudioOptionControls();
// Pages on which the stage view's level art plays: the menus under the stage.
bool kelvoIsLevelPlayPage();

// Chapter pack routing after a played stage (chapter pages).
void kelvoChapterPackAfterStage();
// The stage title layer, and a stage opened without it (tier card module).
void kelvoOpenStageTitle(int stage, float transitionTime, bool slow);
void kelvoGoToStage(int stage, float transitionTime);
// The tier card layer; returnToPlay: closing it goes on to the next play.
void kelvoOpenTierCard(int tier, bool returnToPlay);

// ---- shared conventions ------------------------------------------------------------
// Adds back button 0 at the header's button place.
uiButton* kelvoAddBackButton();
// True once per press of button 0 or the back key while the page takes input;
// plays the back sound.
bool kelvoBackChosen();
// A pointer release outside every button of a page over a level.
bool kelvoReleasedOutside();

// ---- the page every unbuilt row shows --------------------------------------------
// Header, "page N name", and a back button that leaves by the history (or to
// the main menu when the history is empty). Row 37 closes into the next play
// and row 17 returns to the main menu, so no road ends on it.
void kelvo_tempPageEnter();
void kelvo_tempPageTick(bool live);
void kelvo_tempPageDraw(bool live);
const char* kelvoGetPageName(int page);

// Called from the page-change hook: one log line for every page that becomes
// current.
void kelvoLogPageChange();
