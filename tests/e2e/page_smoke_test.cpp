// Every page of the page table, entered in the whole game: each row that has
// callbacks is opened the way it opens (over a level, into the overlay slot, or
// as a page of its own), runs for two seconds, is pictured, and is left again
// by its own way back. Afterwards the page it came from is current (or, for
// the rows whose back leads on, some other page is), nothing stopped the game
// and nothing logged a fault.
//
// The headless run goes the whole round for every row; the OpenGL run, where
// two seconds of every row would take minutes of software rendering, opens
// each row at once and keeps its picture under e2e-shots/ for review.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "e2edriver.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesDebug.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/ui.h"

namespace {

const int HOME = KELVO_PAGE_MAINMENU;
const int STAGE = 88;
const int TIER = 29;

// How a row is opened and left. Every row runs two seconds once it takes input.
enum : unsigned {
  OVER_LEVEL = 0x1,     // opened from a level in play (page 1), which is where it comes back to
  OVERLAY = 0x2,        // opened into the overlay slot over the main menu
  MOVES_ON = 0x4,       // a timed page: it may leave by itself within the two seconds
  BACK_LEADS_ON = 0x8,  // its way back goes on elsewhere rather than to the page it came from
  NO_BACK = 0x10,       // offers no way back: the test returns through the toolkit
  STAGE_TITLE = 0x20,   // opened by naming a stage (the stage title layer)
  TIER_CARD = 0x40,     // opened by naming a tier (the tier card layer)
};

struct rowSetUp {
  int page;
  unsigned how;
};

// Rows that need more than "enter it from the main menu, press back".
const rowSetUp SPECIAL_ROWS[] = {
    {KELVO_PAGE_GAME, OVER_LEVEL | BACK_LEADS_ON},  // back pauses
    {KELVO_PAGE_PAUSEMENU, OVER_LEVEL | BACK_LEADS_ON},  // back leaves the level
    {KELVO_PAGE_LEVELCOMPLETE, OVER_LEVEL | BACK_LEADS_ON},
    {KELVO_PAGE_STAGECOMPLETE, OVER_LEVEL | BACK_LEADS_ON},
    {KELVO_PAGE_FADE, MOVES_ON | NO_BACK},
    {KELVO_PAGE_MAINMENU, NO_BACK},  // back asks whether to quit
    {KELVO_PAGE_MAINMENU2, NO_BACK},
    {KELVO_PAGE_LEVELSELECTNEXT, MOVES_ON | NO_BACK},
    {KELVO_PAGE_STAGE, BACK_LEADS_ON},
    {KELVO_PAGE_HELPMENU, OVER_LEVEL},
    {KELVO_PAGE_BUYHINT, OVER_LEVEL | MOVES_ON | BACK_LEADS_ON},
    {KELVO_PAGE_ENDPICTURE, BACK_LEADS_ON},
    {KELVO_PAGE_EMPTY, NO_BACK},
    {KELVO_PAGE_LINKPROMPT, OVER_LEVEL | NO_BACK},
    {KELVO_PAGE_SOCIALPROMPT, OVER_LEVEL | NO_BACK},
    {KELVO_PAGE_RATE, OVER_LEVEL | NO_BACK},
    {KELVO_PAGE_LANGUAGE, BACK_LEADS_ON},
    {KELVO_PAGE_CHAPTERTRAY, BACK_LEADS_ON},
    {KELVO_PAGE_CHAPTERTRAYNEXT, MOVES_ON | BACK_LEADS_ON},
    {KELVO_PAGE_CHAPTERREVEAL, MOVES_ON | BACK_LEADS_ON},
    {KELVO_PAGE_LEADERBOARDSHARE, TIER_CARD | BACK_LEADS_ON},
    {KELVO_PAGE_STAGETITLE, STAGE_TITLE | MOVES_ON | BACK_LEADS_ON},
    {KELVO_PAGE_EMPTYOVERLAY, OVER_LEVEL | NO_BACK},
    {KELVO_PAGE_GALLERY, BACK_LEADS_ON},  // back goes to the information page
    {KELVO_PAGE_WEBVIEW, BACK_LEADS_ON},
    {KELVO_PAGE_CUTSCENES, BACK_LEADS_ON},
    {KELVO_PAGE_LEADERBOARDVIEW, OVERLAY},
    {KELVO_PAGE_LEADERBOARDVIEW2, OVERLAY},
    {KELVO_PAGE_STORYINTRO, MOVES_ON | BACK_LEADS_ON | NO_BACK},
    {KELVO_PAGE_STORYMIDPOINT, MOVES_ON | BACK_LEADS_ON | NO_BACK},
    {KELVO_PAGE_STORYENDING, MOVES_ON | BACK_LEADS_ON | NO_BACK},
    {KELVO_PAGE_CLUE, OVER_LEVEL},
    {KELVO_PAGE_OPTIONSSUB, MOVES_ON | BACK_LEADS_ON},  // leaves at once without a pad scheme
    {KELVO_PAGE_ADVERT, OVER_LEVEL | NO_BACK},
};

unsigned howOf(int page) {
  for (const rowSetUp& row : SPECIAL_ROWS)
    if (row.page == page) return row.how;
  return 0;
}

bool rowHasPage(int page) {
  const uiPageDef& def = kelvoPageDefs[page];
  return def.enter || def.tick || def.paintBack || def.paintFront;
}

// Lines a healthy run never logs.
// (Pages that leave out art of other editions log that in words of their own.)
const char* const FAULT_MARKERS[] = {"rror", "ssert", "Texture is not loaded ", "Unknown page", "no page", "cannot"};

std::string faultIn(const std::string& log) {
  for (const char* marker : FAULT_MARKERS) {
    size_t at = log.find(marker);
    if (at == std::string::npos) continue;
    size_t start = log.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    return log.substr(start, log.find('\n', at) - start);
  }
  return "";
}

class PageSmoke : public ::testing::TestWithParam<e2eBackendKind> {
 protected:
  void SetUp() override {
    e2eOptions options;
    options.backend = GetParam();
    if (options.backend == E2E_SDL_GL) {
      if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
      // The smaller of the sizes the private X server offers keeps the
      // software renderer quick.
      options.width = 1024;
      options.height = 768;
    }
    ASSERT_TRUE(d.start(options));
    ASSERT_TRUE(d.waitLoaded());
    ASSERT_TRUE(d.waitPage(HOME, 10));
    if (options.backend == E2E_SDL_GL) {
      e2eImage probe = d.screenshot("start");
      if (probe.width != options.width) GTEST_SKIP() << "the run came up at " << probe.width << " wide, not the asked size";
    }
  }

  bool gl() const { return GetParam() == E2E_SDL_GL; }

  // Back to the main menu with nothing open, whatever the last row left behind.
  void home() {
    d.inFrame([] {
      if (uiPopupIsOpen()) uiPopupClose();
      g_kelvoState.submenuFromGame = false;
      if (uiGetCurrentPage() != HOME) uiEnterWithoutTransition(HOME, false);
    });
    ASSERT_TRUE(d.waitPage(HOME, 10));
  }

  // The first level of the first stage in play on page 1.
  void startLevel() {
    d.inFrame([] {
      g_currentProfile->currentTier = TIER;
      g_currentProfile->currentStage = STAGE;
      g_currentProfile->currentPane = 0;
      kelvoDebugPlayLevel(kelvoGetStageLevel(STAGE, 0), true);
    });
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
    ASSERT_TRUE(d.waitUntil([] { return e2eCurrentGame() && e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; },
                            10, "play"));
  }

  bool onTop(int page) const { return uiPopupIsOpen() ? uiPopupCurrentPage() == page : uiGetCurrentPage() == page; }

  // Opens the row as the set-up table says; false when it could not be opened.
  void open(int page, unsigned how, bool withTransition) {
    if (how & OVERLAY) {
      d.inFrame([page] { uiPopupOpenPage(page); });
    } else if (how & STAGE_TITLE) {
      d.inFrame([] {
        g_currentProfile->currentTier = TIER;
        kelvoOpenStageTitle(STAGE, 1.5f, false);
      });
    } else if (how & TIER_CARD) {
      d.inFrame([] {
        g_currentProfile->currentTier = TIER;
        kelvoOpenTierCard(TIER, false);
      });
    } else if (withTransition) {
      d.inFrame([page] { uiEnterPage(page, false); });
    } else {
      d.inFrame([page] { uiEnterWithoutTransition(page, false); });
    }
  }

  void expectNoFault(size_t logAt) {
    ASSERT_TRUE(d.running()) << "the game ended";
    const std::string fault = faultIn(d.log().substr(logAt));
    EXPECT_EQ(fault, "") << "logged: " << fault;
  }

  // The whole round: open, two seconds once it takes input, back.
  void smoke(int page) {
    SCOPED_TRACE("page " + std::to_string(page) + " " + kelvoGetPageName(page));
    const unsigned how = howOf(page);
    ASSERT_NO_FATAL_FAILURE(home());
    int from = HOME;
    if (how & OVER_LEVEL) {
      ASSERT_NO_FATAL_FAILURE(startLevel());
      from = KELVO_PAGE_GAME;
    }
    const size_t logAt = d.log().size();
    if (page != from) open(page, how, true);
    if (!(how & MOVES_ON)) {
      ASSERT_TRUE(d.waitPage(page, 8));
    }
    d.stepSeconds(2.0f);

    const bool stillThere = onTop(page);
    if (!(how & MOVES_ON)) {
      EXPECT_TRUE(stillThere) << "left by itself for page " << d.topPage();
    }
    if (stillThere) {
      if (how & NO_BACK) {
        d.inFrame([] {
          if (uiPopupIsOpen())
            uiPopupClose();
          else
            uiEnterPreviousPage();
        });
      } else {
        d.tapKey(E2E_KEY_ESCAPE);
      }
      if (how & (BACK_LEADS_ON | MOVES_ON)) {
        EXPECT_TRUE(d.waitUntil([&] { return !onTop(page); }, 8, "the page left"));
      } else {
        EXPECT_TRUE(d.waitPage(from, 8)) << "on page " << d.topPage();
      }
    }
    d.stepSeconds(0.25f);
    expectNoFault(logAt);
  }

  // The picture of a row: opened at once where it can be, a moment to
  // settle, then kept as a file.
  void picture(int page, bool levelInPlay) {
    SCOPED_TRACE("page " + std::to_string(page) + " " + kelvoGetPageName(page));
    const unsigned how = howOf(page);
    if (how & OVER_LEVEL) {
      // The level stays in play between the rows over it: back to page 1 at once.
      if (levelInPlay) {
        d.inFrame([] {
          if (uiPopupIsOpen()) uiPopupClose();
          uiEnterWithoutTransition(KELVO_PAGE_GAME, false);
        });
        ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 5));
      } else {
        ASSERT_NO_FATAL_FAILURE(home());
        ASSERT_NO_FATAL_FAILURE(startLevel());
      }
    } else {
      ASSERT_NO_FATAL_FAILURE(home());
    }
    const size_t logAt = d.log().size();
    if (!((how & OVER_LEVEL) && page == KELVO_PAGE_GAME)) open(page, how, false);
    // Pages opened at once show everything from their first frame; overlays
    // and the stage title fade in.
    if (how & (OVERLAY | STAGE_TITLE | TIER_CARD))
      d.stepSeconds(0.5f);
    else
      d.step(2);
    char name[32];
    snprintf(name, sizeof(name), "page%02d", page);
    EXPECT_FALSE(d.screenshot(name).empty());
    expectNoFault(logAt);
  }

  e2eDriver d;
};

TEST_P(PageSmoke, EveryRowOpensRunsAndGoesBack) {
  std::vector<int> done;
  if (gl()) {
    // The rows over a level first, on one level start; then the rest.
    bool levelInPlay = false;
    for (bool overLevel : {true, false}) {
      for (int page = 1; page < KELVO_PAGE_NUM && !HasFatalFailure(); ++page) {
        if (!rowHasPage(page) || ((howOf(page) & OVER_LEVEL) != 0) != overLevel) continue;
        picture(page, levelInPlay);
        levelInPlay = overLevel;
        done.push_back(page);
      }
    }
  } else {
    for (int page = 1; page < KELVO_PAGE_NUM && !HasFatalFailure(); ++page) {
      if (!rowHasPage(page)) continue;
      smoke(page);
      done.push_back(page);
    }
  }
  // Every row but the four that hold no page.
  EXPECT_EQ(done.size(), (size_t)KELVO_PAGE_NUM - 4);
  EXPECT_EQ(d.stop(), 0);
}

std::string backendName(const ::testing::TestParamInfo<e2eBackendKind>& info) {
  return info.param == E2E_SDL_GL ? "OpenGL" : "Headless";
}

INSTANTIATE_TEST_SUITE_P(Backends, PageSmoke, ::testing::Values(E2E_HEADLESS, E2E_SDL_GL), backendName);

}  // namespace
