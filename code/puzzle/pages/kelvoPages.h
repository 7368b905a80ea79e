// The game's page table: one row per screen, the ids every module uses to
// name a page, the flags that carry a finished level's news from the rules to
// the pages, and the small routes the pages share (next pane, next stage,
// stage complete, the quit popup).
#pragma once

#include "puzzle/rules/kelvoPageIds.h"
#include "ui/ui.h"
#include "util/vector.h"

struct rubReveal;


// Shared sounds of the menu pages.
enum {
  KELVO_SOUND_MENU_FORWARD = 9,
  KELVO_SOUND_MENU_BACK = 10,
  KELVO_SOUND_MENU_REJECT = 11,
};

// Menu sounds go to the effects channel at their table volume.
void kelvoPlayMenuSound(int sound);

// Button 0 of most pages: the back button.
#define KELVO_BACK_BUTTON 0
#define KELVO_BACK_BUTTON_STRING 3
#define KELVO_BACK_BUTTON_FLAGS 0x20

extern const uiPageDef kelvoPageDefs[KELVO_PAGE_NUM];
// (kelvoPagesRegister, which hands the table to the toolkit, is a service the
// application asks of the pages: view/kelvoViewServices.h.)

// ---- page flow -----------------------------------------------------------------
// The level-completed handler raises the three "just" flags of the game state
// (stageJustCompleted, tierStateChanged, packJustFinished) and the routes below
// consume them. The stage view's keepStagePanes is raised only around the pause
// menu's return to the stage page, so that it keeps the panes it set up.
// Clock of the fade, buy-hint, end-picture and pack-modes pages (seconds).
extern float g_pageFade;
// Seconds since a timed page (3, 4, 9, 10, 31) was entered.
extern float g_pageTimer;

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
// The address the web view page shows (empty none).
const char* kelvoGetWebViewUrl();
bool kelvoIsPadOnlyScheme();
bool kelvoIsHintButtonAllowed();
void kelvoSyncSettingsToggles();
void kelvoSyncGameOptionToggles();
void kelvoSyncAudioOptionControls();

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


// ---- small helpers and layout numbers the pages share ---------------------------------
bool kelvoAlwaysTrue();
float kelvoCeilf(float value);
void kelvoNoOp();
bool kelvoDrawNothing(uiButton* button);
// A clue already uncovered shows at once, without the cover or its fade.
void kelvoRubSurfaceMarkRevealed(rubReveal* rub);

extern const vec2 kelvoCreditsLayout;
extern const vec2 kelvoLevelSelectSizeA;
extern const vec2 kelvoLevelSelectSizeB;
extern const vec2 kelvoLevelSelectSizeC;
extern const vec2 kelvoLevelSelectSizeD;
extern const vec2 kelvoLevelSelectSizeE;
extern const vec4 kelvoLevelSelectRectA;
extern const vec4 kelvoLevelSelectRectB;
extern const vec4 kelvoLevelSelectRectC;
extern const vec4 kelvoLevelSelectRectD;
extern const vec4 kelvoWhite;
extern const vec4 kelvoTitleBannerUV;
extern const vec4 kelvoClueTextColour;
