// What a new player meets on a first play, in the whole game, headless: the
// first level's tip says how to move with the keys or the mouse in hand (and
// those keys move); the chapter select and a stage the player comes back to
// offer what to play next; a coin earned shows in the counter as its line says so; the quit
// popup asks its question; the settings pages keep the header as they found
// it; and a setting's label and value are written as the language writes
// them, the same way on every settings page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2edriver.h"
#include "engine/engine.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "puzzle/pages/kelvoPagesComplete.h"
#include "puzzle/pages/kelvoPagesLanguage.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/pages/kelvoPagesOptions.h"
#include "puzzle/pages/kelvoPagesSettings.h"
#include "puzzle/pages/kelvoPagesStage.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMoveList.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/view/kelvoUnlock.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "ui/uibutton.h"
#include "ui/uipopup.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

const int FIRST_STAGE = E2E_FIRST_STAGE;
const int FIRST_TIER = E2E_FIRST_TIER;

int keyOfMove(int direction) {
  switch (direction) {
    case KELVO_MOVE_UP: return E2E_KEY_UP;
    case KELVO_MOVE_RIGHT: return E2E_KEY_RIGHT;
    case KELVO_MOVE_DOWN: return E2E_KEY_DOWN;
    default: return E2E_KEY_LEFT;
  }
}

class FirstPlay : public ::testing::Test {
 protected:
  // Until the header's message line shows a text; that text.
  std::string waitHeaderText(float seconds = 15.0f) {
    const char* text = nullptr;
    if (!d.waitUntil(
            [&text] {
              text = g_kelvoHud.messageId != 0 && g_kelvoHud.barFade > 0.5f ? kelvoHudGetMessageText() : nullptr;
              return text && text[0];
            },
            seconds, "a message in the header"))
      return "<none>";
    return text;
  }

  e2eDriver d;
};

// The first level's first tip says how to move with the device the player
// holds, and what it names moves the hero; a key that does nothing in a
// level (Enter) is never what it asks for.
TEST_F(FirstPlay, FirstLevelsTipSaysHowToMoveWithTheDeviceInHand) {
  struct tipCase {
    const char* device;
    const char* names;  // what the English tip must name
  };
  const tipCase cases[] = {{"keyboard", "arrow keys"}, {"mouse", "mouse"}};
  for (const tipCase& c : cases) {
    SCOPED_TRACE(c.device);
    ASSERT_TRUE(d.startOnMainMenu());
    ASSERT_TRUE(d.playFirstLevel());
    const std::vector<std::pair<int, int>> solution = e2eSolutionOf(g_currentProfile->currentLevel);
    ASSERT_FALSE(solution.empty());
    const bool keyboard = std::string(c.device) == "keyboard";
    if (keyboard) {
      // What a player does who reads "press Enter": nothing moves.
      d.tapKey(E2E_KEY_RETURN);
    } else {
      // The mouse moved over the window, away from the board.
      d.pointerMove(g_engine.logicalWidth * 0.02f, g_engine.logicalHeight * 0.95f);
      d.pointerMove(g_engine.logicalWidth * 0.03f, g_engine.logicalHeight * 0.95f);
    }
    const std::string tip = waitHeaderText();
    EXPECT_NE(tip.find(c.names), std::string::npos) << tip;
    EXPECT_EQ(tip.find("Enter"), std::string::npos) << tip;
    EXPECT_EQ(tip.find("continue"), std::string::npos) << tip;
    EXPECT_EQ(e2eCurrentGame()->getNumMoves(), 0);
    if (keyboard) {
      // The keys it names move the hero.
      ASSERT_EQ(solution[0].first, 0);
      d.tapKey(keyOfMove(solution[0].second));
      EXPECT_TRUE(d.waitUntil([] { return e2eCurrentGame()->getNumMoves() == 1; }, 5, "the move"));
    } else {
      // A drag from the hero moves it.
      float x = 0, y = 0;
      kelvoGame* game = e2eCurrentGame();
      vec4 cell;
      const kelvoMovableObj* hero = game->getHeroObj(0);
      ASSERT_NE(hero, nullptr);
      game->getCellRect(hero->x, hero->y, &cell, 0);
      x = (cell.x + cell.z) * 0.5f;
      y = (cell.y + cell.w) * 0.5f;
      const float reach = 2.0f * (cell.z - cell.x);
      const int dir = solution[0].second;
      const float dx = dir == KELVO_MOVE_RIGHT ? 1.0f : dir == KELVO_MOVE_LEFT ? -1.0f : 0.0f;
      const float dy = dir == KELVO_MOVE_DOWN ? 1.0f : dir == KELVO_MOVE_UP ? -1.0f : 0.0f;
      d.pointerDown(x, y);
      for (int s = 1; s <= 4; ++s) d.pointerMove(x + dx * reach * s / 4, y + dy * reach * s / 4);
      d.pointerUp(x + dx * reach, y + dy * reach);
      EXPECT_TRUE(d.waitUntil([] { return e2eCurrentGame()->getNumMoves() >= 1; }, 5, "the move"));
    }
    EXPECT_EQ(d.stop(), 0);
  }
}

// Back on a stage whose first level is solved, keys and pads start on the
// next level to solve, not on the solved one.
TEST_F(FirstPlay, ReturningToAStageFocusesTheNextPaneToSolve) {
  ASSERT_TRUE(d.startOnMainMenu());
  struct paneCase {
    std::vector<int> solved;
    int focused;
  };
  const paneCase cases[] = {{{}, 0}, {{0}, 1}, {{0, 1}, 2}, {{0, 2}, 1}};
  for (const paneCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.solved));
    d.inFrame([&c] {
      for (int pane = 0; pane < KELVO_STAGE_NUM_PANES; ++pane) {
        const int level = kelvoGetStageLevel(FIRST_STAGE, pane);
        g_currentProfile->levelsCompleted[level] = 0;
        g_currentProfile->levelPlayTime[level] = 5.0f;  // played before: no intro
      }
      for (int pane : c.solved) g_currentProfile->levelsCompleted[kelvoGetStageLevel(FIRST_STAGE, pane)] = 1;
      g_currentProfile->currentTier = FIRST_TIER;
      kelvoGoToStage(FIRST_STAGE, 1.3f);
    });
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGE, 10));
    EXPECT_EQ(uiGetPageSlot(UI_SLOT_MAIN)->selectedId, KELVO_STAGE_PAGE_FIRST_PANE_BUTTON + c.focused);
    // Enter plays the focused pane.
    d.tapKey(E2E_KEY_RETURN);
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
    EXPECT_EQ(g_currentProfile->currentPane, c.focused);
    d.inFrame([] { uiEnterPage(KELVO_PAGE_MAINMENU, false); });
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  }
  EXPECT_EQ(d.stop(), 0);
}

// The chapter select starts on the chapter the player goes on with: the
// current one, or the next open one once the current one is finished (a run
// that ended on chapter I's last stage still names chapter I as current).
TEST_F(FirstPlay, ChapterSelectStartsOnTheChapterToGoOnWith) {
  ASSERT_TRUE(d.startOnMainMenu());
  const int firstCard = KELVO_CHAPTER_CARD_BUTTON_BASE + kelvoChapterCardOfTier(FIRST_TIER);
  const int secondCard = KELVO_CHAPTER_CARD_BUTTON_BASE + kelvoChapterCardOfTier(FIRST_TIER + 1);
  ASSERT_NE(firstCard, secondCard);
  for (bool finished : {false, true}) {
    SCOPED_TRACE(finished ? "chapter I finished" : "chapter I under way");
    d.inFrame([finished] {
      const kelvoTierInfo& tier = g_tiers[FIRST_TIER];
      for (int k = 0; k < tier.numStages; ++k)
        for (int level : g_stages[tier.stages[k]].levels) g_currentProfile->levelsCompleted[level] = finished ? 1 : 0;
      g_currentProfile->currentTier = FIRST_TIER;
      g_currentProfile->currentStage = tier.stages[tier.numStages - 1];
    });
    ASSERT_TRUE(d.click(KELVO_MAINMENU_PLAY));
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERSELECT, 10));
    EXPECT_EQ(uiGetPageSlot(UI_SLOT_MAIN)->selectedId, finished ? secondCard : firstCard);
    d.tapKey(E2E_KEY_ESCAPE);
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  }
  EXPECT_EQ(d.stop(), 0);
}

// A level solved perfectly the first time earns a coin: the header's coin
// counter goes up as the line that says so comes in, not seconds later.
TEST_F(FirstPlay, CoinCounterGoesUpAsTheLineSaysSo) {
  ASSERT_TRUE(d.startOnMainMenu());
  ASSERT_TRUE(d.playFirstLevel());
  const int coins = g_currentProfile->hintTokensShown;
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  ASSERT_GT(g_kelvoState.resultTokensAwarded, 0) << "a first perfect finish earns a coin";
  ASSERT_TRUE(d.waitUntil([] { return g_pageTimer > KELVO_LEVEL_COMPLETE_PANEL_AT; }, 10, "the result lines"));
  d.step(1);
  const char* lines[3];
  ASSERT_EQ(kelvoLevelCompleteLines(lines), 3) << "the coin's line";
  EXPECT_EQ(g_currentProfile->hintTokensShown, g_currentProfile->hintTokens);
  EXPECT_EQ(g_currentProfile->hintTokensShown, coins + g_kelvoState.resultTokensAwarded);
  EXPECT_EQ(d.stop(), 0);
}

// The label printed inside a popup button's drawn rect in the frame run.
struct labelWatch {
  vec4 rect;
  std::string text;
};

void watchLabel(const fontPrintRecord& r, void* user) {
  auto* watch = static_cast<labelWatch*>(user);
  const float x = 0.5f * (r.bounds.x + r.bounds.z), y = 0.5f * (r.bounds.y + r.bounds.w);
  if (r.alpha < 0.02f || !r.text || uiThisPageID() != UI_POPUP_PAGE_ID) return;
  if (x < watch->rect.x || x > watch->rect.z || y < watch->rect.y || y > watch->rect.w) return;
  watch->text += r.text;
}

std::string popupButtonLabel(e2eDriver& d, int button) {
  labelWatch watch;
  const uiButton* b = uiFindButtonOnPage(button, UI_POPUP_PAGE_ID);
  if (!b) return "<no button>";
  watch.rect = uiButtonGetDrawRect(b);
  fontSetPrintObserver(watchLabel, &watch);
  d.step(1);
  fontSetPrintObserver(nullptr, nullptr);
  return watch.text;
}

// The quit popup asks whether to quit the game; "Keep playing" keeps playing,
// and in every language the button that ends the game says it quits, not
// "Close", which reads as closing the box (and which the other popups keep).
TEST_F(FirstPlay, QuitPopupAsksItsQuestion) {
  ASSERT_TRUE(d.startOnMainMenu());
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitUntil([] { return uiPopupIsOpen(); }, 5, "the quit popup"));
  EXPECT_STREQ(g_uiPopup.text, "Quit Jubix\xc2\xa0Kelvo?");
  ASSERT_TRUE(d.waitPage(UI_POPUP_PAGE_ID, 3));
  EXPECT_EQ(popupButtonLabel(d, 2), "Quit");
  ASSERT_TRUE(d.click(1));
  d.stepSeconds(1.0f);
  EXPECT_FALSE(uiPopupIsOpen());
  EXPECT_FALSE(d.exited());

  for (int language = 0; language < LANGUAGE_NUM; ++language) {
    SCOPED_TRACE(langGetName(language));
    bool switched = false;
    d.inFrame([&] { switched = kelvoSwitchLanguage(language); });
    ASSERT_TRUE(switched);
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 5));
    const std::string close = strGet(660);
    d.tapKey(E2E_KEY_ESCAPE);
    ASSERT_TRUE(d.waitPage(UI_POPUP_PAGE_ID, 3));
    const std::string quit = popupButtonLabel(d, 2);
    EXPECT_EQ(quit, strGet(1439));
    EXPECT_NE(quit, close);
    EXPECT_NE(quit, popupButtonLabel(d, 1));
    if (language != 0) {
      EXPECT_NE(quit, "Quit") << "in the language's own words";
    }
    ASSERT_TRUE(d.click(1));
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 3));
    // Another popup's second button still closes the box.
    d.inFrame([] { kelvoShowUnlockWithKeyDialog(1, kelvoGetStageLevel(FIRST_STAGE, 1)); });
    ASSERT_TRUE(d.waitPage(UI_POPUP_PAGE_ID, 3));
    EXPECT_EQ(popupButtonLabel(d, 2), close);
    ASSERT_TRUE(d.click(2));
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 3));
  }
  EXPECT_FALSE(d.exited());
  EXPECT_EQ(d.stop(), 0);
}

// From the main menu the settings pages show the header as the menu left it
// (hidden), whatever page came before: the language page brings it down for
// its title and puts it back on the way out.
TEST_F(FirstPlay, SettingsPagesKeepTheHeaderAsTheyFoundIt) {
  ASSERT_TRUE(d.startOnMainMenu());
  const float menuHeader = g_kelvoHud.headerTarget;
  ASSERT_TRUE(d.click(KELVO_MAINMENU_SETTINGS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 3));
  EXPECT_EQ(g_kelvoHud.headerTarget, menuHeader) << "first visit";
  ASSERT_TRUE(d.click(KELVO_SETTINGS_BUTTON_LANGUAGE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LANGUAGE, 3));
  EXPECT_EQ(g_kelvoHud.headerTarget, kelvoHudHeaderHeight()) << "language page";
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 3));
  EXPECT_EQ(g_kelvoHud.headerTarget, menuHeader) << "after the language page";
  ASSERT_TRUE(d.click(KELVO_SETTINGS_BUTTON_GAME_OPTIONS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAMEOPTIONS, 3));
  EXPECT_EQ(g_kelvoHud.headerTarget, menuHeader) << "game options";
  d.stepSeconds(1.0f);
  EXPECT_EQ(g_kelvoHud.headerCurrent, menuHeader);
  EXPECT_EQ(d.stop(), 0);
}

// "Label: value" on the settings pages: the toggles and the display rows put
// the same mark between label and value, the one the language uses (a space
// that does not break before the colon in French only, so that the colon never
// starts a line; the full-width colon in Japanese).
TEST_F(FirstPlay, SettingLabelsWriteTheColonAsTheLanguageDoes) {
  ASSERT_TRUE(d.startOnMainMenu());
  ASSERT_TRUE(d.click(KELVO_MAINMENU_SETTINGS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_SETTINGMENU, 3));
  ASSERT_TRUE(d.click(KELVO_SETTINGS_BUTTON_GAME_OPTIONS));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAMEOPTIONS, 3));
  const struct {
    const char* language;
    const char* mark;
  } cases[] = {{"english", ": "}, {"german", ": "}, {"french", "\xc2\xa0: "}, {"japanese", "："}, {"korean", ": "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    d.inFrame([&c] { strSetLanguage(langGetFromName(c.language)); });
    uiButton* tips = uiFindButton(KELVO_GAMEOPT_TUTORIAL);
    ASSERT_NE(tips, nullptr);
    char label[256];
    ASSERT_TRUE(uiButtonGetLabelText(tips, label, sizeof(label)));
    const std::string onOff = strGetCommon(uiButtonHasState(tips, UIBUTTON_STATE_CHECKED) ? 0 : 1);
    EXPECT_EQ(std::string(label), std::string(strGet(tips->stringId)) + c.mark + onOff);
    kelvoDisplayChoice choice = kelvoCurrentDisplayChoice();
    choice.fullscreen = false;
    EXPECT_EQ(std::string(kelvoFullscreenLabel(choice)), std::string(strGet(1327)) + c.mark + strGet(959));
  }
  d.inFrame([] { strSetLanguage(langGetFromName("english")); });
  EXPECT_EQ(d.stop(), 0);
}

}  // namespace
