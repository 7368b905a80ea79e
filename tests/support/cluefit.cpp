/*
 * Finds the levels whose clue can be checked, opens a level's clue page the way play reaches it,
 * and collects and judges the recorded prints of the clue text. clueFitOpenPage has to bring the
 * clue page up first. clueFitShowLevel then swaps levels under that open page and records one
 * frame. clueFitFailures turns those prints into failure lines.
 */
#include "cluefit.h"

#include <sstream>

#include "e2edriver.h"
#include "fx/rubReveal.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesDebug.h"
#include "puzzle/pages/kelvoPagesHelp.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/ui.h"
#include "util/str_util.h"

std::vector<int> clueFitEditionLevels() {
  std::vector<int> levels;
  for (int level = 0; level < KELVO_NUM_LEVELS; ++level) {
    if (g_mapLibrary.isLoaded(level) && !g_mapLibrary.isSecret(level) && g_levelMaps[level].getClueStrId() != 0)
      levels.push_back(level);
  }
  return levels;
}

::testing::AssertionResult clueFitOpenPage(e2eDriver& d, int level) {
  int stage = -1, pane = 0;
  // The outer loop stops once a stage is found, because the break only leaves the inner loop. A
  // level that is in no stage's panes leaves stage at -1.
  for (int s = 0; s < KELVO_NUM_STAGES && stage < 0; ++s) {
    for (int p = 0; p < KELVO_LEVELS_PER_STAGE; ++p) {
      if (kelvoGetStageLevel(s, p) == level) {
        stage = s;
        pane = p;
        break;
      }
    }
  }
  if (stage < 0) return ::testing::AssertionFailure() << "level " << level << " is in no stage";
  bool played = false;
  d.inFrame([&] {
    g_currentProfile->currentTier = kelvoGetStageTier(stage);
    g_currentProfile->currentStage = stage;
    g_currentProfile->currentPane = pane;
    g_currentProfile->clueRevealed[level] = 1;
    played = kelvoDebugPlayLevel(level, true);
  });
  if (!played) return ::testing::AssertionFailure() << "level " << level << " does not start";
  ::testing::AssertionResult ok = d.waitPage(KELVO_PAGE_GAME, 10);
  if (!ok) return ok;
  if (!(ok = d.waitUntil([] { return e2eCurrentGame() && e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; },
                         15, "play")))
    return ok;
  d.inFrame([] { g_kelvoStage.levelTitleTimer = 0.0f; });
  // The C key opens the clue page from play. The waits after it need the page, a finished fade and
  // a reveal alpha of 0 before the clue counts as readable.
  d.tapKey(E2E_KEY_C);
  if (!(ok = d.waitPage(KELVO_PAGE_CLUE, 3))) return ok;
  if (!(ok = d.waitUntil([] { return uiGetAfterTransition() >= 1.0f; }, 5, "the clue page faded in"))) return ok;
  return d.waitUntil([] { return kelvoGetRubSurface(KELVO_CLUE_RUB_SURFACE)->revealAlpha() == 0.0f; }, 5,
                     "the clue uncovered");
}

std::vector<textFitPrint> clueFitShowLevel(e2eDriver& d, textFitRecorder& recorder, int level) {
  d.inFrame([level] {
    g_currentProfile->clueRevealed[level] = 1;
    kelvoDebugPlayLevel(level, false);
    uiEnterWithoutTransition(KELVO_PAGE_CLUE, true);
  });
  // The recorder is cleared before the single step, so only the prints of that frame are compared.
  recorder.clear();
  d.step(1);
  const std::string text = strGet(g_levelMaps[level].getClueStrId());
  std::vector<textFitPrint> prints;
  for (const textFitPrint& p : recorder.prints()) {
    // Only prints on the clue page whose text equals the whole clue string count; any other text
    // drawn in that frame is ignored.
    if (p.page == KELVO_PAGE_CLUE && p.text == text) prints.push_back(p);
  }
  return prints;
}

std::string clueFitFailures(const std::vector<textFitPrint>& prints) {
  if (prints.empty()) return "the clue is not printed\n";
  std::ostringstream out;
  for (const textFitPrint& p : prints) {
    if (!p.hasBox) out << "\"" << p.text << "\" is printed without its plate\n";
  }
  out << textFitFailures(prints, KELVO_PAGE_CLUE, textFitCurrentLimits());
  return out.str();
}
