/*
 * Holds the table of every menu page by id and registers it with the ui. It also decides which
 * page follows a level, pane or stage, based on the current content pack's flags and the profile's
 * progress. Each table row gives flags, a small group value, enter, tick, background and draw
 * callbacks, and a trailing time value; the ui reads the rows after kelvoPagesRegister. The routes
 * read and change g_currentProfile and the just-finished flags in g_kelvoState. The rest of the
 * file handles the quit popup, the web view address buffer, syncing option buttons from saved
 * state and back-button handling.
 */
#include "puzzle/pages/kelvoPages.h"

#include <cmath>
#include <cstring>

#include "audio/audio.h"
#include "base/debug.h"
#include "engine/engine.h"
#include "fx/rubReveal.h"
#include "input/input.h"
#include "puzzle/app/kelvo.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/app/kelvoLoading.h"
#include "puzzle/pages/kelvoPageKit.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "puzzle/pages/kelvoPagesComplete.h"
#include "puzzle/pages/kelvoPagesCredits.h"
#include "puzzle/pages/kelvoPagesGame.h"
#include "puzzle/pages/kelvoPagesHelp.h"
#include "puzzle/pages/kelvoPagesInfo.h"
#include "puzzle/pages/kelvoPagesLanguage.h"
#include "puzzle/pages/kelvoPagesLevelSelect.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/pages/kelvoPagesOptions.h"
#include "puzzle/pages/kelvoPagesPackModes.h"
#include "puzzle/pages/kelvoPagesPrompts.h"
#include "puzzle/pages/kelvoPagesReveal.h"
#include "puzzle/pages/kelvoPagesRewards.h"
#include "puzzle/pages/kelvoPagesSettings.h"
#include "puzzle/pages/kelvoPagesStage.h"
#include "puzzle/pages/kelvoPagesStore.h"
#include "puzzle/pages/kelvoPagesStory.h"
#include "puzzle/pages/kelvoPagesTier.h"
#include "puzzle/pages/kelvoPagesTray.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/view/kelvoViewServices.h"
#include "ui/ui.h"
#include "util/str_util.h"

// ---- page-flow state ---------------------------------------------------------------

float g_pageFade = 0.0f;
float g_pageTimer = 0.0f;
// Holds at most 511 characters plus the terminator; kelvoSetWebViewUrl is the only writer.
static char s_webViewUrl[512] = "";

namespace {

// Packs with this bit route through chapter select and the chapter tray, not the level select.
const int PACK_FLAG_CHAPTERS = 0x8;
// Packs with this bit use the clue page as their help page.
const int PACK_FLAG_CLUE_HELP = 0x20;
// The quit popup asks whether to quit the game; its buttons answer "keep
// playing" and "quit", and the second one ends the program. The other popups'
// "Close" would read here as closing the box.
const int STRING_QUIT_QUESTION = 1436;
const int STRING_QUIT_KEEP_PLAYING = 953;
const int STRING_QUIT_CONFIRM = 1439;
const int POPUP_FLAGS_MESSAGE = 2;
// The two input schemes kelvoIsPadOnlyScheme treats as pad-only.
const int CONTROL_SCHEME_PAD_ONLY_A = 3;
const int CONTROL_SCHEME_PAD_ONLY_B = 4;

const kelvoContentPack* currentPack() { return kelvoGetCurrentContentPackInfo(); }

bool packIsChapters() { return (kelvoGetCurrentPackFlags() & PACK_FLAG_CHAPTERS) != 0; }

// Returns -1 when no profile is loaded.
int profileStage() { return g_currentProfile ? g_currentProfile->currentStage : -1; }

}  // namespace

// ---- the table ---------------------------------------------------------------------
// Rows with no page have no callbacks.
#define KELVO_NO_PAGE nullptr, 0, nullptr, nullptr, nullptr

// clang-format off
const uiPageDef kelvoPageDefs[KELVO_PAGE_NUM] = {
    /*  0 NONE             */ {0x00, -1, KELVO_NO_PAGE, 0.5f},
    /*  1 GAME             */ {0x00, -1, kelvo_gameEnter, 0, kelvo_gameTick, nullptr, kelvo_gameDraw, 1.5f},
    /*  2 PAUSEMENU        */ {0x02, -1, kelvo_pauseEnter, 0, kelvo_pauseTick, nullptr, kelvo_pauseDraw, 0.2f},
    /*  3 LEVELCOMPLETE    */ {0x00, -1, kelvo_levelCompleteEnter, 0, kelvo_levelCompleteTick, nullptr, kelvo_levelCompleteDraw, 0.5f},
    /*  4 STAGECOMPLETE    */ {0x00, -1, kelvo_stageCompleteEnter, 0, kelvo_stageCompleteTick, nullptr, kelvo_stageCompleteDraw, 0.5f},
    /*  5 UNUSED5          */ {0x00, -1, KELVO_NO_PAGE, 0.5f},
    /*  6 FADE             */ {0x00, -1, kelvo_fadeEnter, 0, kelvo_fadeTick, nullptr, kelvo_fadeDraw, 0.5f},
    /*  7 MAINMENU         */ {0x02, -1, kelvo_mainMenuEnter, 0, kelvo_mainMenuTick, nullptr, kelvo_mainMenuDraw, 1.7f},
    /*  8 MAINMENU2        */ {0x02, -1, kelvo_mainMenuEnter, 0, kelvo_mainMenuTick, nullptr, kelvo_mainMenuDraw, 1.7f},
    /*  9 LEVELSELECT      */ {0x00, -1, kelvo_levelSelectEnter, 0, kelvo_levelSelectTick, nullptr, kelvo_levelSelectDraw, 1.5f},
    /* 10 LEVELSELECTNEXT  */ {0x00, -1, kelvo_levelSelectNextEnter, 0, kelvo_levelSelectNextTick, nullptr, kelvo_levelSelectDraw, 1.5f},
    /* 11 STAGE            */ {0x00, -1, kelvo_stageEnter, 0, kelvo_stageTick, nullptr, kelvo_stageDraw, 0.5f},
    /* 12 SETTINGMENU      */ {0x02, -1, kelvo_settingsEnter, 0, kelvo_settingsTick, nullptr, kelvo_settingsDraw, 0.25f},
    /* 13 SWITCHPROFILE    */ {0x02, -1, kelvo_switchProfileEnter, 0, kelvo_switchProfileTick, nullptr, kelvo_switchProfileDraw, 0.25f},
    /* 14 CLEARPROFILE     */ {0x00, -1, kelvo_clearProfileEnter, 0, kelvo_clearProfileTick, nullptr, kelvo_clearProfileDraw, 0.25f},
    /* 15 HELPMENU         */ {0x4a, 2, kelvo_helpEnter, 0, kelvo_helpTick, kelvo_overlayDraw, nullptr, 0.25f},
    /* 16 BUYHINT          */ {0x00, -1, kelvo_buyHintEnter, 0, kelvo_buyHintTick, nullptr, kelvo_buyHintDraw, 0.25f},
    /* 17 CREDITS          */ {0x00, -1, kelvo_creditsEnter, 0, kelvo_creditsTick, nullptr, kelvo_creditsDraw, 1.25f},
    /* 18 AWARDS           */ {0x48, 0, kelvo_awardsEnter, 0, kelvo_awardsTick, kelvoDrawPageBackground, nullptr, 0.25f},
    /* 19 ENDPICTURE       */ {0x00, -1, kelvo_endPictureEnter, 0, kelvo_endPictureTick, nullptr, kelvo_endPictureDraw, 4.0f},
    /* 20 EMPTY            */ {0x00, -1, kelvo_emptyPageEnter, 0, kelvo_emptyPageTick, nullptr, kelvo_emptyPageDraw, 0.5f},
    /* 21 LINKPROMPT       */ {0x00, -1, kelvo_purchasePromptEnter, 0, kelvo_purchasePromptTick, nullptr, kelvo_purchasePromptDraw, 1.5f},
    /* 22 SOCIALPROMPT     */ {0x00, -1, kelvo_socialPromptEnter, 0, kelvo_socialPromptTick, nullptr, kelvo_socialPromptDraw, 1.5f},
    /* 23 RATE             */ {0x00, -1, kelvo_ratePromptEnter, 0, kelvo_ratePromptTick, nullptr, kelvo_ratePromptDraw, 1.5f},
    /* 24 UNUSED24         */ {0x02, -1, KELVO_NO_PAGE, 0.5f},
    /* 25 PACKMODES        */ {0x00, -1, kelvo_packModesEnter, 0, kelvo_packModesTick, nullptr, kelvo_packModesDraw, 0.25f},
    /* 26 INFOMENU         */ {0x02, -1, kelvo_infoEnter, 0, kelvo_infoTick, nullptr, kelvo_infoDraw, 0.25f},
    /* 27 GALLERY          */ {0x00, -1, kelvo_galleryEnter, 0, kelvo_galleryTick, nullptr, kelvo_galleryDraw, 0.25f},
    /* 28 LANGUAGE         */ {0x02, -1, kelvo_languageEnter, 0, kelvo_languageTick, nullptr, kelvo_languageDraw, 0.25f},
    /* 29 CHAPTERSELECT    */ {0x00, -1, kelvo_chapterSelectEnter, 0, kelvo_chapterSelectTick, nullptr, kelvoDrawChapterSelect, 1.3f},
    /* 30 CHAPTERTRAY      */ {0x20, -1, kelvo_chapterTrayEnter, 0, kelvo_chapterTrayTick, nullptr, kelvoDrawChapterTray, 1.3f},
    /* 31 CHAPTERTRAYNEXT  */ {0x20, -1, kelvo_chapterTrayNextEnter, 0, kelvo_chapterTrayNextTick, nullptr, kelvoDrawChapterTray, 1.3f},
    /* 32 CHAPTERREVEAL    */ {0x00, -1, kelvo_chapterRevealEnter, 0, kelvo_chapterRevealTick, nullptr, kelvoDrawChapterReveal, 1.5f},
    /* 33 REWARDS          */ {0x48, 0, kelvo_rewardsEnter, 0, kelvo_rewardsTick, kelvoDrawPageBackground, nullptr, 0.5f},
    /* 34 REWARDSBLANK     */ {0x00, 0, kelvo_rewardsBlankEnter, 0, kelvo_rewardsBlankTick, kelvoDrawPageBackground, nullptr, 0.5f},
    /* 35 REWARDSTAB       */ {0x00, 0, kelvo_jewelsEnter, 0, kelvo_jewelsTick, kelvoDrawPageBackground, nullptr, 0.5f},
    /* 36 STORE            */ {0x48, 0, kelvo_storeEnter, 0, kelvo_storeTick, kelvoDrawPageBackground, nullptr, 0.25f},
    /* 37 LEADERBOARDSHARE */ {0x10, -1, kelvo_tierCardEnter, 0, kelvo_tierCardTick, nullptr, nullptr, 0.5f},
    /* 38 WEBVIEW          */ {0x00, -1, kelvo_webViewEnter, 0, kelvo_webViewTick, nullptr, nullptr, 0.25f},
    /* 39 GAMEOPTIONS      */ {0x02, -1, kelvo_gameOptionsEnter, 0, kelvo_gameOptionsTick, nullptr, kelvo_settingsDraw, 0.25f},
    /* 40 AUDIOOPTIONS     */ {0x02, -1, kelvo_audioOptionsEnter, 0, kelvo_audioOptionsTick, nullptr, kelvo_settingsDraw, 0.25f},
    /* 41 STAGETITLE       */ {0x00, -1, kelvo_stageTitleEnter, 0, kelvo_stageTitleTick, nullptr, nullptr, 0.25f},
    /* 42 LEADERBOARD1     */ {0x08, 1, kelvo_leaderboardEnter, 0, kelvo_leaderboardTick, kelvoDrawPageBackground, nullptr, 0.5f},
    /* 43 LEADERBOARD2     */ {0x08, 1, kelvo_leaderboardEnter, 0, kelvo_leaderboardTick, kelvoDrawPageBackground, nullptr, 0.5f},
    /* 44 LEADERBOARD3     */ {0x08, 1, kelvo_leaderboardEnter, 0, kelvo_leaderboardTick, kelvoDrawPageBackground, nullptr, 0.5f},
    /* 45 CHAPTERSELECT2   */ {0x00, -1, kelvo_chapterSelectEnter, 0, kelvo_chapterSelectTick, nullptr, kelvoDrawChapterSelect, 1.3f},
    /* 46 EMPTYOVERLAY     */ {0x08, 2, kelvo_emptyPageEnter, 0, kelvo_emptyPageTick, kelvo_overlayDraw, nullptr, 0.25f},
    /* 47 EDITIONLINK      */ {0x00, -1, kelvo_editionLinkEnter, 0, kelvo_editionLinkTick, nullptr, nullptr, 0.5f},
    /* 48 LEADERBOARDVIEW  */ {0x18, 1, kelvo_leaderboardViewEnter, 0, kelvo_leaderboardViewTick, nullptr, nullptr, 0.25f},
    /* 49 LEADERBOARDVIEW2 */ {0x18, 1, kelvo_leaderboardViewEnter, 0, kelvo_leaderboardViewTick, nullptr, nullptr, 0.25f},
    /* 50 DISPLAYOPTIONS   */ {0x00, -1, kelvo_displayOptionsEnter, 0, kelvo_displayOptionsTick, kelvoDrawPageBackground, nullptr, 0.5f},
    /* 51 STORYINTRO       */ {0x00, -1, kelvo_storyIntroEnter, 0, kelvo_storyIntroTick, nullptr, kelvoDrawStoryIntro, 0.5f},
    /* 52 STORYMIDPOINT    */ {0x00, -1, kelvo_storyMidpointEnter, 0, kelvo_storyMidpointTick, nullptr, kelvoDrawStoryMidpoint, 1.0f},
    /* 53 STORYENDING      */ {0x00, -1, kelvo_storyEndingEnter, 0, kelvo_storyEndingTick, nullptr, kelvoDrawStoryEnding, 0.5f},
    /* 54 CLUE             */ {0x4a, 2, kelvo_clueEnter, 0, kelvo_clueTick, kelvo_overlayDraw, nullptr, 0.25f},
    /* 55 CUTSCENES        */ {0x00, -1, kelvo_cutscenesEnter, 0, kelvo_cutscenesTick, nullptr, kelvo_cutscenesDraw, 0.1f},
    /* 56 CONTROLOPTIONS   */ {0x02, -1, kelvo_controlOptionsEnter, 0, kelvo_controlOptionsTick, nullptr, kelvo_settingsDraw, 0.25f},
    /* 57 CONTROLLIST      */ {0x00, -1, kelvo_controlListEnter, 0, kelvo_controlListTick, kelvo_overlayDraw, nullptr, 0.25f},
    /* 58 REWARDSTAB2      */ {0x00, 0, kelvo_jewelsEnter, 0, kelvo_jewelsTick, kelvoDrawPageBackground, nullptr, 0.5f},
    /* 59 UNUSED59         */ {0x00, -1, KELVO_NO_PAGE, 0.5f},
    /* 60 COINSTORE        */ {0x48, -1, kelvo_storeEnter, 0, kelvo_storeTick, kelvoDrawPageBackground, nullptr, 0.25f},
    /* 61 OTHEREDITIONS    */ {0x00, -1, kelvo_otherEditionsEnter, 0, kelvo_otherEditionsTick, nullptr, kelvo_otherEditionsDraw, 0.5f},
    /* 62 OPTIONSSUB       */ {0x00, -1, kelvo_controllerLayoutEnter, 0, kelvo_controllerLayoutTick, kelvo_settingsDraw, nullptr, 0.5f},
    /* 63 ADVERT           */ {0x00, -1, kelvo_advertEnter, 0, kelvo_advertTick, nullptr, kelvo_advertDraw, 1.5f},
};
// clang-format on

void kelvoPagesRegister() { uiRegisterPages(kelvoPageDefs, KELVO_PAGE_NUM); }


// ---- routes --------------------------------------------------------------------------

int kelvoGetCurrentPackFlags() {
  // With no current pack the flags are 0, so every flag test below fails.
  const kelvoContentPack* pack = currentPack();
  return pack ? pack->flags : 0;
}

// Chapter packs win first. Otherwise a valid pack whose first mode entry is at least 1 opens its
// modes page. Validity is checked before kelvoPackModes is indexed. Everything else goes to the
// level select.
int kelvoGetPackPlayPage(int pack) {
  const kelvoContentPack* info = kelvoGetContentPackInfo(pack);
  if (info && (info->flags & PACK_FLAG_CHAPTERS)) return KELVO_PAGE_CHAPTERSELECT;
  if (kelvoIsValidPack(pack) && kelvoPackModes[pack][0] >= 1) return KELVO_PAGE_PACKMODES;
  return KELVO_PAGE_LEVELSELECT;
}

int kelvoGetStageBackPage() { return packIsChapters() ? KELVO_PAGE_CHAPTERTRAY : KELVO_PAGE_LEVELSELECT; }

int kelvoGetPackMapPage() { return packIsChapters() ? KELVO_PAGE_CHAPTERSELECT : KELVO_PAGE_LEVELSELECT; }

// The clue page stands in for help only in packs with the clue flag.
int kelvoGetHelpPage() {
  return (kelvoGetCurrentPackFlags() & PACK_FLAG_CLUE_HELP) ? KELVO_PAGE_CLUE : KELVO_PAGE_HELPMENU;
}

bool kelvoIsCurrentPackAvailable() { return kelvoIsContentPackAvailable(kelvoGetCurrentContentPack()); }

// Does nothing without a profile. Chapter packs skip the end-picture and pack-map branches
// entirely, and end up on the chapter handler or the chapter tray.
void kelvoGoToNextPlay() {
  if (!g_currentProfile) return;
  const int pack = kelvoGetCurrentContentPack();
  const int flags = kelvoGetCurrentPackFlags();
  const bool chapters = (flags & PACK_FLAG_CHAPTERS) != 0;
  const int s = profileStage();
  const bool final = kelvoIsPackFinalStage(pack, s);
  const bool done = kelvoIsPackFinished(pack);
  // Finishing a non-chapter pack, whether on its final stage or when flagged just finished, shows
  // the end picture. It clears the flag so the picture is shown once.
  if ((final || g_kelvoState.packJustFinished) && done && !chapters) {
    uiEnterPage(KELVO_PAGE_ENDPICTURE, false);
    g_kelvoState.packJustFinished = false;
    return;
  }
  // A final stage of an unfinished pack returns to the pack map, not to a next stage.
  if (final && !chapters) {
    uiEnterPage(kelvoGetPackMapPage(), false);
    return;
  }
  // The next stage is taken from the stage just played, before a tutorial or bonus stage resets
  // the current stage below.
  const int n = kelvoGetNextStage(s);
  // After a tutorial or bonus stage, the current stage is set back to the first stage of the
  // pack's first tier, but only when that tier is valid and has stages. The -1 stage of a missing
  // profile fails the validity check.
  if (kelvoIsValidStage(s) && (kelvoIsStageTutorial(s) || kelvoIsStageBonus(s))) {
    const kelvoContentPack* info = currentPack();
    if (info && kelvoIsValidTier(info->firstTier) && kelvoGetTierNumStages(info->firstTier) > 0)
      kelvoSetCurrentStage(kelvoGetTierStage(info->firstTier, 0));
  }
  if (chapters) {
    // Leaving means a next stage exists in a different tier and the current tier is finished.
    const bool leaving = n != -1 && kelvoGetStageTier(n) != g_currentProfile->currentTier &&
                         kelvoIsTierFinished(g_currentProfile->currentTier);
    // A changed tier state, no next stage, or leaving a finished tier all go to the chapter pack's
    // after-stage handling instead of a page.
    if (g_kelvoState.tierStateChanged || n == -1 || leaving) {
      kelvoChapterPackAfterStage();
      return;
    }
  }
  // Only an unlocked next stage that is not yet complete is moved to.
  if (n != -1 && kelvoIsStageUnlocked(n, false) && !kelvoIsStageComplete(n)) {
    if (kelvoGetStageTier(n) == g_currentProfile->currentTier) {
      kelvoSetCurrentStage(n);
      if (chapters) {
        uiEnterWithoutTransition(kelvoGetStageBackPage(), false);
      } else {
        kelvoSetSceneState(KELVO_SCENE_NEXT_STAGE);
        // In a non-chapter pack the next stage in the same tier is announced by its title, shown
        // for 1.5 with the scene set to the next-stage state.
        kelvoOpenStageTitle(n, 1.5f, true);
      }
      return;
    }
    // A next stage in another tier becomes current without a title, and control falls through to
    // the back page.
    kelvoSetCurrentStage(n);
  }
  // Chapter packs switch without a transition, and others with one.
  if (chapters)
    uiEnterWithoutTransition(kelvoGetStageBackPage(), false);
  else
    uiEnterPage(kelvoGetStageBackPage(), false);
}

// Does nothing without a profile. A pane is last when it is the final index. With 3 panes, pane 2
// is last.
void kelvoGoToNextPane() {
  if (!g_currentProfile) return;
  const int pane = g_currentProfile->currentPane;
  const bool last = pane + 1 > KELVO_STAGE_NUM_PANES - 1;
  const bool complete = kelvoIsStageComplete(profileStage());
  // A complete stage goes to stage complete when the last pane was played or when the stage was
  // just completed. A last pane of an incomplete stage returns to the stage page and leaves the
  // level.
  if ((last || g_kelvoState.stageJustCompleted) && complete) {
    kelvoGoToStageComplete();
  } else if (last) {
    uiEnterPage(KELVO_PAGE_STAGE, false);
    kelvoLeaveLevel();
  } else {
    // The level to play is the current pane's; a next level that is refused
    // leads back to the stage's panes with the player (and the save) still on
    // the pane just played.
    g_currentProfile->currentPane = pane + 1;
    if (!kelvoPlayPaneLevel(true)) g_currentProfile->currentPane = pane;
  }
}

void kelvoGoToStageComplete() {
  // Clearing the hint offer time and the just-completed flag after entering keeps the next route
  // from opening stage complete again.
  uiEnterPage(KELVO_PAGE_STAGECOMPLETE, false);
  kelvoZoomToStageOverview();
  g_kelvoHud.hintOfferTime = 0.0f;
  g_kelvoState.stageJustCompleted = false;
}

void kelvoLeaveLevelPage() {
  kelvoGame* game = kelvoGetCurrentGame();
  // A secret level stays on the game page and lets the game run its exit transition. Other levels
  // route as in kelvoGoToNextPane.
  if (game && game->isSecretLevel()) {
    uiEnterPage(KELVO_PAGE_GAME, false);
    game->startExitTransition();
  } else if (g_kelvoState.stageJustCompleted) {
    kelvoGoToStageComplete();
  } else {
    uiEnterPage(KELVO_PAGE_STAGE, false);
    kelvoLeaveLevel();
  }
}

bool kelvoOnQuitPopup(uiButton* pressed) {
  // Popup buttons are numbered from 1; the second one quits.
  const bool quit = pressed && pressed->id == 2;
  // The popup is closed in either case before quitting or playing the back sound. The handler
  // always returns true.
  uiPopupClose();
  if (quit)
    engineWantQuit(true);
  else
    kelvoPlayMenuSound(KELVO_SOUND_MENU_BACK);
  return true;
}

void kelvoShowQuitPopup() {
  // A two-button message popup. Its answer goes to kelvoOnQuitPopup.
  uiPopup(POPUP_FLAGS_MESSAGE, strGet(STRING_QUIT_QUESTION), -1, 2, STRING_QUIT_KEEP_PLAYING, STRING_QUIT_CONFIRM, 0,
          kelvoOnQuitPopup);
}

void kelvoSetWebViewUrl(const char* text) {
  // Null becomes an empty address.
  if (!text) text = "";
  // strncpy leaves no terminator when it truncates, so the last byte is set by hand. Longer text
  // is cut to 511 characters.
  strncpy(s_webViewUrl, text, sizeof(s_webViewUrl) - 1);
  s_webViewUrl[sizeof(s_webViewUrl) - 1] = '\0';
}

const char* kelvoGetWebViewUrl() { return s_webViewUrl; }

bool kelvoIsPadOnlyScheme() {
  const int scheme = inputGetCurrentScheme();
  // Any other scheme id, including unknown ones, counts as not pad-only.
  return scheme == CONTROL_SCHEME_PAD_ONLY_A || scheme == CONTROL_SCHEME_PAD_ONLY_B;
}

bool kelvoIsHintButtonAllowed() {
  // The hint button is refused only when the last input was a gamepad and the current scheme does
  // not allow the pad. Every other device is allowed.
  return !(inputGetLastDevice() == INPUT_DEVICE_GAMEPAD && !inputDoesSchemeAllowPad());
}

void kelvoSyncSettingsToggles() {
  // Buttons are looked up by id and skipped when absent, so this runs harmlessly on pages without
  // them.
  if (uiButton* b = uiFindButton(4)) uiButtonSetChecked(b, g_kelvoState.hostOptions[KELVO_HOST_OPTION_UNLOCK_ALL] != 0);
  if (uiButton* b = uiFindButton(7)) {
    // Once a newer version has been seen, button 7 keeps whatever state it has.
    if (!g_kelvoState.newerVersionSeen) uiButtonSetChecked(b, g_kelvoState.cloudPreferred);
  }
}

// Does nothing without a profile.
void kelvoSyncGameOptionToggles() {
  if (!g_currentProfile) return;
  if (uiButton* b = uiFindButton(KELVO_GAMEOPT_TUTORIAL)) uiButtonSetChecked(b, g_currentProfile->tutorialOn);
  if (uiButton* b = uiFindButton(KELVO_GAMEOPT_SUBTITLES)) uiButtonSetChecked(b, g_currentProfile->subtitlesOn);
  // The pads toggle is checked when pads are not disabled, the inverse of the stored flag.
  if (uiButton* b = uiFindButton(KELVO_GAMEOPT_PADS)) uiButtonSetChecked(b, !g_kelvoState.padsDisabled);
}

// Ids 1 to 6 are three toggle and slider pairs. Each slider is disabled while its toggle is off,
// but still gets its stored volume.
void kelvoSyncAudioOptionControls() {
  const kelvoState& s = g_kelvoState;
  if (uiButton* b = uiFindButton(1)) uiButtonSetChecked(b, s.musicOn);
  if (uiButton* b = uiFindButton(2)) {
    uiButtonSetSliderValue(b, s.musicVolume);
    uiButtonSetEnabled(b, s.musicOn);
  }
  if (uiButton* b = uiFindButton(3)) uiButtonSetChecked(b, s.soundOn);
  if (uiButton* b = uiFindButton(4)) {
    uiButtonSetEnabled(b, s.soundOn);
    uiButtonSetSliderValue(b, s.soundVolume);
  }
  if (uiButton* b = uiFindButton(5)) {
    uiButtonSetChecked(b, s.voiceOn);
    // The voice slider is synced only when the voice toggle exists.
    if (uiButton* slider = uiFindButton(6)) {
      uiButtonSetEnabled(slider, s.voiceOn);
      uiButtonSetSliderValue(slider, s.voiceVolume);
    }
  }
}

// ---- shared conventions --------------------------------------------------------------

void kelvoPlayMenuSound(int sound) { audioPlaySound(sound, AUDIO_CHANNEL_EFFECTS, false); }

uiButton* kelvoAddBackButton() {
  // The visible rect and the touch rect come from two separate header rects, each scaled from
  // logical units.
  uiButton* b = uiAddButton(KELVO_BACK_BUTTON, KELVO_BACK_BUTTON_FLAGS, KELVO_BACK_BUTTON_STRING);
  const float s = uiGetScale();
  const vec4 r = kelvoGetHeaderButtonRect();
  const vec4 hit = kelvoGetHeaderButtonTouchRect();
  uiButtonSetRects(b, vec4(r.x * s, r.y * s, r.z * s, r.w * s), vec4(hit.x * s, hit.y * s, hit.z * s, hit.w * s));
  return b;
}

// Returns true for either the back button's press or the platform back, and only while the ui
// takes input. Each true result also plays the back sound.
bool kelvoBackChosen() {
  if (!uiTakesInput()) return false;
  if (uiGetPressedID() != KELVO_BACK_BUTTON && !uiBackPressed()) return false;
  kelvoPlayMenuSound(KELVO_SOUND_MENU_BACK);
  return true;
}

// True only while the ui takes input, when nothing is pressed and a release happened outside.
bool kelvoReleasedOutside() { return uiTakesInput() && uiGetPressedID() == -1 && uiIsReleasedOutside(); }


// ---- small helpers and layout numbers ----------------------------------------------------

const vec2 kelvoCreditsLayout(0.0f, 9.0f);
const vec2 kelvoLevelSelectSizeA(48.0f, 36.5f);
const vec2 kelvoLevelSelectSizeB(670.0f, 51.0f);
const vec2 kelvoLevelSelectSizeC(29.0f, 22.0f);
const vec2 kelvoLevelSelectSizeD(810.0f, 55.0f);
const vec2 kelvoLevelSelectSizeE(50.0f, 22.0f);
const vec4 kelvoLevelSelectRectA(10.0f, 15.0f, 9.0f, 12.0f);
const vec4 kelvoLevelSelectRectB(5.0f, 6.0f, 4.0f, 2.0f);
const vec4 kelvoLevelSelectRectC(7.0f, 9.0f, 7.0f, 5.0f);
const vec4 kelvoLevelSelectRectD(5.0f, 7.0f, 5.0f, 7.0f);
const vec4 kelvoWhite(1.0f, 1.0f, 1.0f, 1.0f);
// The UV covers the top 0.17578125 of the texture, which is 45/256, trimmed by 0.04 at each side.
const vec4 kelvoTitleBannerUV(0.04f, 0.0f, 0.96f, 0.17578125f);
const vec4 kelvoClueTextColour(0.95f, 0.8f, 0.47f, 1.0f);

bool kelvoAlwaysTrue() { return true; }
float kelvoCeilf(float value) { return std::ceil(value); }
void kelvoNoOp() {}
// Returns true, like kelvoDrawRowText.
bool kelvoDrawNothing(uiButton*) { return true; }

void kelvoRubSurfaceMarkRevealed(rubReveal* rub) {
  // A null surface is ignored. Otherwise it is marked complete with its fade set to 0.
  if (!rub) return;
  rub->complete = true;
  rub->fade = 0.0f;
}
