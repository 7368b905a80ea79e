// The play road of a first start, headless, as a player takes it with the
// pointer: main menu, chapter select, the first chapter's tray, the first stage
// (its intro ends on the level), each of its four levels solved by its stored
// moves and continued from the level-complete page, the stage-complete page,
// the tray after the stage and the tray again with the next stage current.
// Then quitting from the main menu saves, and a second start keeps it all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2edriver.h"
#include "puzzle/app/kelvoSave.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "puzzle/pages/kelvoPagesComplete.h"
#include "puzzle/pages/kelvoPagesTray.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "testsupport.h"
#include "ui/uipopup.h"

namespace {

const int FIRST_STAGE = 88;
const int NEXT_STAGE = 89;
const int PLAY_BUTTON = 0;  // main menu
const int FIRST_CARD = KELVO_CHAPTER_CARD_BUTTON_BASE + 10;
const int POPUP_CLOSE = 1, POPUP_QUIT = 2;  // quit popup buttons

// Index of page in the trace from position `from`, -1 when absent.
int find(const std::vector<int>& trace, int page, size_t from) {
  for (size_t i = from; i < trace.size(); ++i)
    if (trace[i] == page) return (int)i;
  return -1;
}

TEST(LevelRoad, FirstStageFromTheMainMenuToTheNextStageThenQuitAndRestart) {
  e2eDriver d;
  ASSERT_TRUE(d.start());
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU));
  ASSERT_TRUE(d.click(PLAY_BUTTON));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERSELECT));
  ASSERT_TRUE(d.click(FIRST_CARD));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERTRAY));
  ASSERT_TRUE(d.click(KELVO_TRAY_BUTTON_STAGE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 15));
  EXPECT_EQ(g_currentProfile->currentStage, FIRST_STAGE);

  const int pack = kelvoGetCurrentContentPack();
  for (int played = 0; played < 4; ++played) {
    const int pane = g_currentProfile->currentPane;
    const int level = g_stages[FIRST_STAGE].levels[pane];
    SCOPED_TRACE("pane " + std::to_string(pane));
    ASSERT_EQ(g_currentProfile->currentLevel, level);
    ASSERT_TRUE(d.playSolution());
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
    EXPECT_EQ(g_currentProfile->levelsCompleted[level], 2);
    // The count-up runs to its end before continuing.
    d.stepSeconds(4.5f);
    EXPECT_EQ(g_currentProfile->pearls[pack], kelvoGetPackPearls(g_currentProfile, pack, false));
    ASSERT_TRUE(d.click(KELVO_COMPLETE_BUTTON_CONTINUE));
    if (played < 3) {
      ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
      EXPECT_NE(g_currentProfile->currentPane, pane);
    }
  }
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGECOMPLETE, 10));
  EXPECT_TRUE(kelvoIsStageComplete(FIRST_STAGE));
  d.stepSeconds(2.0f);
  ASSERT_TRUE(d.click(KELVO_COMPLETE_BUTTON_CONTINUE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERTRAYNEXT, 5));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERTRAY, 10));
  EXPECT_EQ(g_currentProfile->currentStage, NEXT_STAGE);

  // The road in the page trace, in order.
  const std::vector<int> trace = d.pageTraceIds();
  int at = 0;
  for (int page : {KELVO_PAGE_MAINMENU, KELVO_PAGE_CHAPTERSELECT, KELVO_PAGE_CHAPTERTRAY, KELVO_PAGE_GAME,
                   KELVO_PAGE_LEVELCOMPLETE, KELVO_PAGE_GAME, KELVO_PAGE_LEVELCOMPLETE, KELVO_PAGE_GAME,
                   KELVO_PAGE_LEVELCOMPLETE, KELVO_PAGE_GAME, KELVO_PAGE_LEVELCOMPLETE, KELVO_PAGE_STAGECOMPLETE,
                   KELVO_PAGE_CHAPTERTRAYNEXT, KELVO_PAGE_CHAPTERTRAY}) {
    at = find(trace, page, at);
    ASSERT_GE(at, 0) << "page " << page << " missing or out of order in " << ::testing::PrintToString(trace);
    ++at;
  }

  // Back to the main menu and quit there; the tear-down saves.
  ASSERT_TRUE(d.click(0));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_CHAPTERSELECT, 5));
  ASSERT_TRUE(d.click(0));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 5));
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitUntil([&] { return uiPopupIsOpen() && d.topPageTakesInput(); }, 3, "the quit popup"));
  d.clearSoundCounts();
  ASSERT_TRUE(d.click(POPUP_CLOSE));
  d.step(5);
  EXPECT_FALSE(uiPopupIsOpen());
  EXPECT_EQ(d.soundCount(KELVO_SOUND_MENU_BACK), 1);
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitUntil([&] { return uiPopupIsOpen() && d.topPageTakesInput(); }, 3, "the quit popup"));
  ASSERT_TRUE(d.click(POPUP_QUIT));
  d.step(5);
  ASSERT_TRUE(d.exited());
  EXPECT_EQ(d.exitCode(), 0);
  EXPECT_NE(d.log().find("Saving state to"), std::string::npos);

  // A second start on the same folder reads what the first one saved.
  e2eOptions again;
  again.folder = d.folder();
  again.keepFolder = true;
  e2eDriver second;
  ASSERT_TRUE(second.start(again));
  ASSERT_TRUE(second.waitLoaded());
  for (int pane = 0; pane < 4; ++pane) EXPECT_EQ(g_currentProfile->levelsCompleted[g_stages[FIRST_STAGE].levels[pane]], 2);
  EXPECT_EQ(g_currentProfile->currentStage, NEXT_STAGE);
  // Each save goes to the other slot, so the one before it stays whole. The
  // start's own save (on the fade into the menu) has landed first.
  second.inFrame([] { kelvoWaitForSave(); });
  std::vector<int> slots{kelvoReadSaveSlot()};
  for (int i = 0; i < 2; ++i) {
    // Waited for: the slot file follows once the save is on disk.
    second.inFrame([] {
      if (kelvoSaveState()) kelvoWaitForSave();
    });
    slots.push_back(kelvoReadSaveSlot());
  }
  EXPECT_EQ(slots[1], 1 - slots[0]);
  EXPECT_EQ(slots[2], slots[0]);
  EXPECT_EQ(second.stop(), 0);
}

}  // namespace
