// The level pages in the whole game, headless: a stage opened, its level
// played from the header and the keyboard, paused and resumed, finished to the
// level-complete page with its texts, and the stage finished to the
// stage-complete page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "e2edriver.h"
#include "engine/engine.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoUndo.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesComplete.h"
#include "puzzle/pages/kelvoPagesGame.h"
#include "render/rlrecord.h"
#include "savefolder.h"
#include "testsupport.h"
#include "ui/ui.h"
#include "ui/uibutton.h"
#include "util/str_util.h"

namespace {

namespace fs = std::filesystem;

const int FIRST_STAGE = 88;
const int SOUND_RETRY = 12;
const int SOUND_UNDO = 62;

int stageLevel(int pane) { return g_stages[FIRST_STAGE].levels[pane]; }

class LevelPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(d.start());
    ASSERT_TRUE(d.waitLoaded());
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  }

  // The stage opened as the chapter tray opens it; the first visit plays its intro.
  void openStage(int stage = FIRST_STAGE) {
    d.inFrame([stage] {
      g_currentProfile->currentTier = 29;
      kelvoGoToStage(stage, 1.3f);
    });
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
    // The intro's panes and title settle before play.
    ASSERT_TRUE(d.waitUntil([] { return e2eCurrentGame() && e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; },
                            15, "play to begin"));
  }

  // Marks levels finished (as a saved profile would have them).
  static void markFinished(const std::vector<int>& panes, int state = 2) {
    for (int pane : panes) {
      const int level = stageLevel(pane);
      g_currentProfile->levelsCompleted[level] = state;
      g_currentProfile->levelScore[level] = g_mapLibrary.getPar(level);
    }
  }

  int pane() const { return g_currentProfile->currentPane; }
  int moves() const { return e2eCurrentGame()->getNumMoves(); }

  std::vector<std::string> completeLines() {
    const char* lines[3] = {};
    int n = kelvoLevelCompleteLines(lines);
    return std::vector<std::string>(lines, lines + n);
  }

  e2eDriver d;
};

// ---- page 1 -------------------------------------------------------------------------

TEST_F(LevelPages, LevelNameBannerAndRestartWipeRunOut) {
  openStage();
  // The intro gives the title 5.5 s; it counts down on the level page and is gone after.
  const float title = g_kelvoStage.levelTitleTimer;
  EXPECT_GT(title, 0.0f);
  d.stepSeconds(1.0f);
  EXPECT_NEAR(g_kelvoStage.levelTitleTimer, std::max(0.0f, title - 1.0f), 0.05f);
  d.stepSeconds(6.0f);
  EXPECT_EQ(g_kelvoStage.levelTitleTimer, 0.0f);
  EXPECT_EQ(kelvoLevelTitleAlpha(0.0f), 0.0f);
  EXPECT_NEAR(kelvoLevelTitleAlpha(2.0f), 1.0f, 1e-4f);
  EXPECT_GT(kelvoLevelTitleAlpha(3.5f), 0.0f);
  EXPECT_LT(kelvoLevelTitleAlpha(3.5f), 1.0f);

  d.tapKey(E2E_KEY_R);
  EXPECT_GT(g_kelvoStage.restartWipeTimer, 0.3f);
  d.stepSeconds(0.5f);
  EXPECT_EQ(g_kelvoStage.restartWipeTimer, 0.0f);
}

TEST_F(LevelPages, RestartAndUndoFromKeysAndHeaderButtons) {
  openStage();
  ASSERT_GE(d.solutionLength(), 2);
  d.clearSoundCounts();
  // Undo with nothing to undo does nothing, and the button is not offered.
  d.tapKey(E2E_KEY_U);
  d.step(2);
  EXPECT_EQ(d.soundCount(SOUND_UNDO), 0);
  EXPECT_FALSE(d.click(KELVO_GAME_BUTTON_UNDO));

  ASSERT_TRUE(d.playSolutionMoves(1));
  ASSERT_TRUE(d.waitUntil([] { return g_undoStack.canUndo(); }, 5, "an undo"));
  EXPECT_EQ(moves(), 1);
  d.tapKey(E2E_KEY_U);
  d.step(2);
  EXPECT_EQ(d.soundCount(SOUND_UNDO), 1);
  EXPECT_EQ(moves(), 0);

  ASSERT_TRUE(d.playSolutionMoves(1));
  ASSERT_TRUE(d.waitUntil([] { return g_undoStack.canUndo(); }, 5, "an undo"));
  ASSERT_TRUE(d.click(KELVO_GAME_BUTTON_UNDO));
  d.step(2);
  EXPECT_EQ(d.soundCount(SOUND_UNDO), 2);
  EXPECT_EQ(moves(), 0);

  ASSERT_TRUE(d.playSolutionMoves(1));
  ASSERT_TRUE(d.waitUntil([&] { return moves() == 1; }, 5, "the move"));
  const int restarts = g_kelvoHud.levelRestarts;
  d.tapKey(E2E_KEY_R);
  d.step(2);
  EXPECT_EQ(d.soundCount(SOUND_RETRY), 1);
  EXPECT_EQ(g_kelvoHud.levelRestarts, restarts + 1);
  EXPECT_EQ(moves(), 0);
  EXPECT_EQ(d.topPage(), KELVO_PAGE_GAME);

  ASSERT_TRUE(d.waitUntil([] { return e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; }, 5, "play"));
  ASSERT_TRUE(d.playSolutionMoves(1));
  ASSERT_TRUE(d.waitUntil([&] { return moves() == 1; }, 5, "the move"));
  ASSERT_TRUE(d.click(KELVO_GAME_BUTTON_RESTART));
  d.step(2);
  EXPECT_EQ(d.soundCount(SOUND_RETRY), 2);
  EXPECT_EQ(g_kelvoHud.levelRestarts, restarts + 2);
  EXPECT_EQ(moves(), 0);
}

TEST_F(LevelPages, PauseAndResumeByKeyButtonAndOutsideClick) {
  openStage();
  const float played = g_currentProfile->playTime;
  d.stepSeconds(1.0f);
  EXPECT_NEAR(g_currentProfile->playTime - played, 1.0f, 0.05f);

  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_PAUSEMENU, 2));
  // The level is paused: no play time passes.
  const float paused = g_currentProfile->playTime;
  d.stepSeconds(0.5f);
  EXPECT_EQ(g_currentProfile->playTime, paused);
  // Every entry of this edition is laid out in the left column; the store and
  // rating entries are not offered.
  float lastY = 0;
  for (int id : {KELVO_PAUSE_BUTTON_RESUME, KELVO_PAUSE_BUTTON_SETTINGS, KELVO_PAUSE_BUTTON_HELP,
                 KELVO_PAUSE_BUTTON_REWARDS, KELVO_PAUSE_BUTTON_CHANGE_LEVEL}) {
    float x = 0, y = 0;
    ASSERT_TRUE(d.buttonCentre(id, &x, &y));
    EXPECT_LT(x, g_engine.logicalWidth * 0.5f);
    EXPECT_GT(y, lastY);
    lastY = y;
  }
  for (int id : {KELVO_PAUSE_BUTTON_RATE, KELVO_PAUSE_BUTTON_REMOVE_ADS, KELVO_PAUSE_BUTTON_STORE}) {
    float x = 0, y = 0;
    EXPECT_FALSE(d.buttonCentre(id, &x, &y)) << id;
  }

  d.clearSoundCounts();
  ASSERT_TRUE(d.clickOutside());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 2));
  EXPECT_EQ(d.soundCount(KELVO_SOUND_MENU_FORWARD), 1);
  d.stepSeconds(0.5f);
  EXPECT_GT(g_currentProfile->playTime, paused);

  ASSERT_TRUE(d.click(KELVO_GAME_BUTTON_PAUSE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_PAUSEMENU, 2));
  ASSERT_TRUE(d.click(KELVO_PAUSE_BUTTON_RESUME));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 2));
}


// The header's jewel slot sparkles (sound 52) on the first frame drawn after
// the jewel timer has passed 2 s, never on the frame before.
TEST_F(LevelPages, JewelSparkleComesAsTheTimerPassesTwoSeconds) {
  openStage();
  const int level = g_currentProfile->currentLevel;
  if (!kelvoLevelHasJewel(level, FIRST_STAGE)) GTEST_SKIP() << "the first level has no jewel";
  d.inFrame([level] {
    g_currentProfile->jewelCollected[level] = 1;
    e2eCurrentGame()->startJewelTimer();
  });
  d.clearSoundCounts();
  float before = e2eCurrentGame()->getJewelTimer();
  int fired = 0;
  for (int frame = 0; frame < 300 && e2eCurrentGame()->getJewelTimer() > 0; ++frame) {
    d.step(1);
    const float now = e2eCurrentGame()->getJewelTimer();
    if (d.soundCount(52) > fired) {
      fired = d.soundCount(52);
      EXPECT_GT(before, 2.0f);
      EXPECT_LE(now, 2.0f);
    }
    before = now;
  }
  EXPECT_EQ(fired, 1);
}

// Quads drawn in the last frame with the texture and UV rectangle, of the
// given width.
int quadsDrawn(int texture, const vec4& uv, float width) {
  int n = 0;
  for (const rlRecordedCall& c : rlRecordGetCalls()) {
    if (c.kind != RL_REC_DRAW || c.boundTextureIds[0] != texture || c.vertices.empty()) continue;
    const size_t floats = (size_t)c.a[0] / sizeof(float);
    for (size_t q = 0; q + 3 < (size_t)c.numVertices; q += 4) {
      const float* a = &c.vertices[q * floats];
      const float* d = &c.vertices[(q + 3) * floats];
      const bool sameUV = std::fabs(a[2] - uv.x) < 1e-4f && std::fabs(a[3] - uv.y) < 1e-4f &&
                          std::fabs(d[2] - uv.z) < 1e-4f && std::fabs(d[3] - uv.w) < 1e-4f;
      if (sameUV && std::fabs((d[0] - a[0]) - width) < 0.5f) ++n;
    }
  }
  return n;
}

// The jewel's sprite as drawn in the last frame, as the player tells them
// apart: in the header's jewel slot in full colour (won) or greyed out (still
// to find), and elsewhere (on the board).
struct jewelsSeen {
  int won = 0, waiting = 0, onBoard = 0;
};

jewelsSeen jewelsDrawn(int level, int stage) {
  jewelsSeen seen;
  vec4 uv;
  const int atlas = e2eCurrentGame()->getSpriteUVRect(49, kelvoGetHeroVariant(level, stage), &uv, false);
  kelvoHudLevelLayout l;
  kelvoHudLayoutLevelHeader(false, &l);
  for (const rlRecordedCall& c : rlRecordGetCalls()) {
    if (c.kind != RL_REC_DRAW || c.boundTextureIds[0] != atlas || c.vertices.empty()) continue;
    const size_t floats = (size_t)c.a[0] / sizeof(float);
    const bool coloured = (c.vertexFormat & RL_VF_COLOUR) != 0;
    for (size_t q = 0; q + 3 < (size_t)c.numVertices; q += 4) {
      const float* a = &c.vertices[q * floats];
      const float* d = &c.vertices[(q + 3) * floats];
      const bool sameUV = std::fabs(a[2] - uv.x) < 1e-4f && std::fabs(a[3] - uv.y) < 1e-4f &&
                          std::fabs(d[2] - uv.z) < 1e-4f && std::fabs(d[3] - uv.w) < 1e-4f;
      if (!sameUV) continue;
      const vec3 at = c.modelView.transformPoint(vec3((a[0] + d[0]) * 0.5f, (a[1] + d[1]) * 0.5f, 0.0f));
      const bool inSlot = l.jewelSlots > 0 && at.x >= l.jewel[0].x && at.x <= l.jewel[0].z &&
                          at.y >= l.jewel[0].y && at.y <= l.jewel[0].w;
      const float red = coloured ? a[floats - 4] : 1.0f;
      if (!inSlot) {
        ++seen.onBoard;
      } else if (c.blendMode != KELVO_BLEND_ADD) {
        ++(red > 0.9f ? seen.won : seen.waiting);
      }
    }
  }
  return seen;
}

// A jewel once picked up is the player's: the header's slot shows it from
// then on. Undoing the move that took it leaves it there and off the board,
// as a restart shows it, and the hero going that way again picks up nothing.
TEST_F(LevelPages, AJewelTakenAndUndoneIsInTheHeaderAndNotOnTheBoard) {
  openStage();
  const int level = g_currentProfile->currentLevel;
  ASSERT_TRUE(kelvoLevelHasJewel(level, FIRST_STAGE));
  ASSERT_EQ(g_currentProfile->jewelCollected[level], 0);
  const auto seen = [&] {
    d.inFrame([] { rlRecordClear(); });
    return jewelsDrawn(level, FIRST_STAGE);
  };
  jewelsSeen now = seen();
  EXPECT_EQ(now.waiting, 1) << "the header's slot waits for the jewel";
  EXPECT_EQ(now.won, 0);
  EXPECT_EQ(now.onBoard, 1) << "the jewel on the board";

  // Right, down, right: the last move slides over the jewel.
  ASSERT_TRUE(d.playMoves({KELVO_MOVE_RIGHT, KELVO_MOVE_DOWN, KELVO_MOVE_RIGHT}));
  ASSERT_TRUE(d.waitUntil(
      [&] { return g_currentProfile->jewelCollected[level] == 1 && e2eCurrentGame()->getJewelTimer() == 0.0f; }, 10,
      "the jewel taken and flown to the header"))
      << kelvoRunDescribe(e2eCurrentGame());
  EXPECT_EQ(moves(), 3);
  now = seen();
  EXPECT_EQ(now.won, 1);
  EXPECT_EQ(now.waiting, 0);
  EXPECT_EQ(now.onBoard, 0);

  d.clearSoundCounts();
  d.tapKey(E2E_KEY_U);
  ASSERT_TRUE(d.waitUntil([&] { return moves() == 2; }, 5, "the undo"));
  EXPECT_EQ(d.soundCount(SOUND_UNDO), 1);
  d.stepSeconds(0.5f);
  now = seen();
  EXPECT_EQ(now.won, 1) << "won is won";
  EXPECT_EQ(now.waiting, 0);
  EXPECT_EQ(now.onBoard, 0) << "the board and the header count the jewel alike";

  ASSERT_TRUE(d.playMoves({KELVO_MOVE_RIGHT}));
  ASSERT_TRUE(d.waitUntil([&] { return moves() == 3; }, 5, "the move"));
  d.stepSeconds(4.0f);
  EXPECT_EQ(d.soundCount(KELVO_SOUND_JEWEL), 0) << "nothing picked up a second time";
  now = seen();
  EXPECT_EQ(now.won, 1);
  EXPECT_EQ(now.waiting, 0);
  EXPECT_EQ(now.onBoard, 0);
}

// Back on the stage, a pane shows the jewel of its level as soon as it is
// collected, also while the level is not finished.
TEST_F(LevelPages, AStagePaneShowsItsJewelOnceCollectedBeforeTheLevelIsFinished) {
  openStage();
  const int level = stageLevel(0);
  ASSERT_TRUE(kelvoLevelHasJewel(level, FIRST_STAGE));
  d.inFrame([] { kelvoLeaveLevelPage(); });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGE, 10));
  ASSERT_TRUE(d.waitUntil(
      [] {
        const uiPage* page = uiGetPageSlot(UI_SLOT_MAIN);
        return page->transitionTime - page->transitionEnd >= 1.0f;
      },
      10, "the marks to fade in"));
  vec4 uv;
  const int atlas = kelvoGetGame(0)->getSpriteUVRect(49, kelvoGetHeroVariant(level, FIRST_STAGE), &uv, false);
  ASSERT_GE(atlas, 0);
  const float icon = 20.0f * uiGetScale();
  // The board of the pane may show the jewel too, at the size of its cells:
  // what counts is the one more icon of the mark's size.
  int drawn[2] = {};
  for (int collected : {0, 1}) {
    d.inFrame([level, collected] {
      g_currentProfile->levelsCompleted[level] = 0;
      g_currentProfile->jewelCollected[level] = collected;
    });
    d.inFrame([] { rlRecordClear(); });
    drawn[collected] = quadsDrawn(atlas, uv, icon);
  }
  EXPECT_EQ(drawn[1] - drawn[0], 1) << "the pane's jewel mark";
  EXPECT_EQ(d.stop(), 0);
}

// ---- page 3 -------------------------------------------------------------------------

// What page 3 says for a finish at and over par, first and repeat, with the
// token of a first perfect finish.
TEST_F(LevelPages, LevelCompleteTexts) {
  openStage();
  const int level = g_currentProfile->currentLevel;
  const int n = d.solutionLength();
  ASSERT_GT(n, 0);
  const int tokens = g_currentProfile->hintTokens;

  // First finish at par: perfect, with a token.
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  EXPECT_EQ(g_currentProfile->levelsCompleted[level], 2);
  EXPECT_EQ(completeLines(), (std::vector<std::string>{strFormat(strGet(39), "d", n), strGet(42), strGet(43)}));
  EXPECT_EQ(g_currentProfile->hintTokens, tokens + 1);

  // A repeat shows the best so far and earns nothing.
  ASSERT_TRUE(d.click(KELVO_COMPLETE_BUTTON_RETRY));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 5));
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  EXPECT_EQ(completeLines(), (std::vector<std::string>{strFormat(strGet(39), "d", n), strFormat(strGet(41), "d", n)}));
  EXPECT_EQ(g_currentProfile->hintTokens, tokens + 1);
}

TEST_F(LevelPages, OverParFirstFinishEarnsNoToken) {
  openStage();
  const int level = g_currentProfile->currentLevel;
  const int n = d.solutionLength();
  ASSERT_GT(n, 1);
  const int tokens = g_currentProfile->hintTokens;
  // A level whose par lies under the stored solution is finished over par.
  g_levelMaps[level].par = n - 1;
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  EXPECT_EQ(g_currentProfile->levelsCompleted[level], 1);
  EXPECT_EQ(completeLines(), (std::vector<std::string>{strFormat(strGet(40), "d", n), strGet(42)}));
  EXPECT_EQ(g_currentProfile->hintTokens, tokens);
  g_levelMaps[level].par = n;
}

// The pearls count up one at a time from 1.5 s; continuing before that shows
// the final count at once. The result is written by then: as the page opened.
TEST_F(LevelPages, ContinueEarlyFinishesTheCountsAndSaves) {
  openStage();
  const int pack = kelvoGetCurrentContentPack();
  const int before = g_currentProfile->pearls[pack];
  const size_t logAt = d.log().size();
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  const int after = kelvoGetPackPearls(g_currentProfile, pack, false);
  ASSERT_GT(after, before);
  EXPECT_EQ(g_currentProfile->pearls[pack], before);
  EXPECT_NE(g_currentProfile->hintTokensShown, g_currentProfile->hintTokens);
  const size_t saved = d.log().find("Saving state to", d.log().find("Page 3\n", logAt));
  EXPECT_NE(saved, std::string::npos);
  // On the disk, not only on its way, while the page still shows the counts:
  // a save asked for while the previous one is still being written goes out
  // on the next frame, so frames run, one for each look at the disk.
  const int level = g_currentProfile->currentLevel;
  const std::string won = std::to_string(g_currentProfile->levelsCompleted[level]);
  const auto onDisk = [&] {
    for (int slot : {0, 1}) {
      const std::string text = testDecodedSave(d.folder() + "/savegame/vedevIzaro18_" + std::to_string(slot) + ".sav");
      if (testSavedValue(text, g_kelvoState.currentProfile, "levelsCompleted", level) == won) return true;
    }
    return false;
  };
  EXPECT_TRUE(d.waitForBackground(onDisk, "a save on the disk holding the win"));
  ASSERT_EQ(d.topPage(), KELVO_PAGE_LEVELCOMPLETE);
  d.tapKey(E2E_KEY_RETURN);
  EXPECT_EQ(g_currentProfile->pearls[pack], after);
  EXPECT_EQ(g_currentProfile->hintTokensShown, g_currentProfile->hintTokens);
  EXPECT_FALSE(g_kelvoState.saveRequested) << "nothing of the result is left unwritten";
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 5));
  EXPECT_EQ(pane(), 1);
}

TEST_F(LevelPages, PearlsCountUpOneEveryStep) {
  openStage();
  const int pack = kelvoGetCurrentContentPack();
  const int before = g_currentProfile->pearls[pack];
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  const int after = kelvoGetPackPearls(g_currentProfile, pack, false);
  d.clearSoundCounts();
  d.stepSeconds(1.45f);
  EXPECT_EQ(g_currentProfile->pearls[pack], before);
  d.stepSeconds(0.25f);
  EXPECT_EQ(g_currentProfile->pearls[pack], std::min(after, before + 1));
  d.stepSeconds(2.5f);
  EXPECT_EQ(g_currentProfile->pearls[pack], after);
  EXPECT_EQ(d.soundCount(13), after - before);
  EXPECT_EQ(g_currentProfile->hintTokensShown, g_currentProfile->hintTokens);
}

// The pointer held through the winning move is released on page 3: that
// release was not meant for the page and must not skip it.
TEST_F(LevelPages, ReleaseOfTheWinningMoveDoesNotSkipThePage) {
  openStage();
  ASSERT_TRUE(d.playSolution(true));
  EXPECT_EQ(d.topPage(), KELVO_PAGE_LEVELCOMPLETE);
  d.stepSeconds(1.0f);
  EXPECT_EQ(d.topPage(), KELVO_PAGE_LEVELCOMPLETE) << ::testing::PrintToString(d.pageTraceIds());
  // A fresh tap anywhere continues.
  ASSERT_TRUE(d.clickAt(g_engine.logicalWidth * 0.5f, g_engine.logicalHeight * 0.7f));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 5));
  EXPECT_EQ(pane(), 1);
}

// ---- leaving a level ------------------------------------------------------------------

TEST_F(LevelPages, ChangeLevelGoesBackToTheStagePage) {
  openStage();
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_PAUSEMENU, 2));
  d.clearSoundCounts();
  ASSERT_TRUE(d.click(KELVO_PAUSE_BUTTON_CHANGE_LEVEL));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGE, 5));
  EXPECT_EQ(d.soundCount(KELVO_SOUND_MENU_BACK), 1);
}

// The stage solved on a pane other than the last, then the level retried once:
// continue still leads to the stage-complete page, as does change level.
TEST_F(LevelPages, StageSolvedOutOfOrderLeadsToStageComplete) {
  openStage();
  // The other three panes already finished: this one solves the stage, out of order.
  ASSERT_LT(pane(), 3);
  d.inFrame([this] {
    std::vector<int> others;
    for (int p = 0; p < 4; ++p)
      if (p != pane()) others.push_back(p);
    markFinished(others);
  });
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  EXPECT_TRUE(kelvoIsStageComplete(FIRST_STAGE));
  d.tapKey(E2E_KEY_R);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 5));
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  ASSERT_TRUE(d.click(KELVO_COMPLETE_BUTTON_CONTINUE));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGECOMPLETE, 5));
}

TEST_F(LevelPages, ChangeLevelAfterTheStageSolvingLevelGoesToStageComplete) {
  openStage();
  d.inFrame([this] {
    std::vector<int> others;
    for (int p = 0; p < 4; ++p)
      if (p != pane()) others.push_back(p);
    markFinished(others);
  });
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  ASSERT_TRUE(d.click(KELVO_COMPLETE_BUTTON_RETRY));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 5));
  d.tapKey(E2E_KEY_ESCAPE);
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_PAUSEMENU, 2));
  ASSERT_TRUE(d.click(KELVO_PAUSE_BUTTON_CHANGE_LEVEL));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGECOMPLETE, 5));
}

}  // namespace
