// The whole board on every screen shape, headless, from the board layout: every
// cell rectangle of a board (its border included) inside the screen and below
// the header, in the level, in the stage view's panes, all through the zooms
// between them, on the level-complete and stage-complete pages and in the tier
// card's replay; and the in-level header's buttons, counters and texts inside
// the window and above the header's gold edge, in every language.
//
// The shapes are the 16:9 windows of 1280 x 720 and 1920 x 1080 and the
// fullscreen shapes 1280 x 800 (16:10), 1024 x 768 and 800 x 600 (4:3). Boards
// of 19 x 12, 12 x 8 and 16 x 11 cells are put into the stage's last three
// panes besides the shipped 17 x 10 level in the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "boardfit.h"
#include "e2edriver.h"
#include "textfit.h"
#include "engine/engine.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesComplete.h"
#include "puzzle/pages/kelvoPagesGame.h"
#include "puzzle/pages/kelvoPagesLanguage.h"
#include "puzzle/pages/kelvoPagesStage.h"
#include "puzzle/pages/kelvoPagesTier.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTileCodes_gen.h"
#include "puzzle/view/kelvoBoard.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/ui.h"
#include "ui/uipopup.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

const int STAGE = 88;
const int TIER = 29;

// ---- geometry --------------------------------------------------------------------

std::string rectText(const vec4& r) {
  char text[96];
  snprintf(text, sizeof(text), "(%.1f, %.1f)-(%.1f, %.1f)", r.x, r.y, r.z, r.w);
  return text;
}

::testing::AssertionResult inside(const vec4& r, const vec4& area, float tolerance = 0.0f) {
  if (r.x >= area.x - tolerance && r.y >= area.y - tolerance && r.z <= area.z + tolerance &&
      r.w <= area.w + tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << rectText(r) << " is not inside " << rectText(area);
}

::testing::AssertionResult apart(const vec4& a, const vec4& b) {
  if (a.z <= b.x || b.z <= a.x || a.w <= b.y || b.w <= a.y) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << rectText(a) << " overlaps " << rectText(b);
}

::testing::AssertionResult cellsInside(const kelvoGame* game, const vec4& area, float tolerance = 0.0f) {
  const kelvoMap* map = game->getMap();
  const std::vector<vec4> cells = boardFitCells(game);
  for (size_t i = 0; i < cells.size(); ++i) {
    if (!(cells[i].z > cells[i].x && cells[i].w > cells[i].y))
      return ::testing::AssertionFailure() << "the board is not laid out";
    ::testing::AssertionResult in = inside(cells[i], area, tolerance);
    if (!in) {
      return ::testing::AssertionFailure() << map->getWidth() << "x" << map->getHeight() << " board, cell ("
                                           << i % map->getWidth() << ", " << i / map->getWidth()
                                           << "): " << in.message();
    }
  }
  return ::testing::AssertionSuccess();
}

// The screen below the header line.
vec4 visibleArea() { return vec4(0, g_kelvoHud.headerCurrent, g_engine.logicalWidth, g_engine.logicalHeight); }
vec4 windowArea() { return vec4(0, 0, g_engine.logicalWidth, g_engine.logicalHeight); }

vec4 worldToScreen(float x0, float y0, float x1, float y1) {
  vec3 o;
  kelvoGetPackWorldOffset(&o);
  vec4 r;
  kelvoStageToScreen(x0 + o.x, y0 + o.y, &r.x, &r.y);
  kelvoStageToScreen(x1 + o.x, y1 + o.y, &r.z, &r.w);
  return r;
}

int currentPane() { return g_currentProfile->currentPane & 3; }

// While the menus' slow zoom breathing dies away the whole view is up to 1.2 %
// larger; a board that just fits may then reach a pixel past its area.
const float BREATHING = 1.0f;

class BoardFit : public ::testing::TestWithParam<boardFitShape> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(boardFitStart(d, GetParam(), E2E_HEADLESS, STAGE));
  }

  // The stage opened from the chapter tray; the first visit flies in to pane 0.
  void openStage() {
    d.inFrame([] {
      g_currentProfile->currentTier = TIER;
      kelvoGoToStage(STAGE, 1.3f);
    });
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
    waitSettledLevel();
  }

  // Play has begun and the camera is still (no zoom, no breathing).
  void waitSettledLevel() {
    ASSERT_TRUE(d.waitUntil(
        [] {
          return kelvoGetSceneState() == KELVO_SCENE_LEVEL && g_kelvoCamera.breathingOffset == 0.0f &&
                 e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING;
        },
        15, "a still level"));
    d.step(2);
  }

  void expectLevelFits(const char* where) {
    SCOPED_TRACE(where);
    EXPECT_EQ(g_kelvoHud.headerCurrent, kelvoHudHeaderHeight());
    EXPECT_TRUE(cellsInside(kelvoGetGame(currentPane()), visibleArea()));
  }

  // Frame by frame until `page` is current and settled: the moving pane's board
  // stays on the screen below the header all the way.
  void followZoom(int page, const char* what) {
    SCOPED_TRACE(what);
    int frames = 0, checked = 0;
    while (frames++ < 400) {
      d.step(1);
      const int scene = kelvoGetSceneState();
      if (scene == KELVO_SCENE_LEVEL_ZOOMIN || scene == KELVO_SCENE_LEVEL_LEAVE ||
          scene == KELVO_SCENE_STAGE_OVERVIEW) {
        if (uiGetTransitionFade() < 1.0f) {
          ++checked;
          ASSERT_TRUE(cellsInside(kelvoGetGame(currentPane()), visibleArea(), BREATHING))
              << "frame " << frames << " of the move, fade " << uiGetTransitionFade();
        }
      }
      if (uiGetCurrentPage() == page && uiGetTransitionFade() >= 1.0f) break;
    }
    EXPECT_GT(checked, 20) << "frames seen during the move";
    ASSERT_TRUE(d.waitPage(page, 5));
  }

  void expectStageWindowFits(const char* where) {
    SCOPED_TRACE(where);
    vec4 window;
    ASSERT_TRUE(kelvoGetStageWindowRect(&window));
    for (int pane = 0; pane < 4; ++pane) {
      const kelvoGame* game = kelvoGetGame(pane);
      EXPECT_TRUE(cellsInside(game, visibleArea(), BREATHING)) << "pane " << pane;
      EXPECT_TRUE(cellsInside(game, window)) << "pane " << pane << " in the stage window";
    }
  }

  void leaveToStagePage() {
    d.tapKey(E2E_KEY_ESCAPE);
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_PAUSEMENU, 2));
    ASSERT_TRUE(d.click(KELVO_PAUSE_BUTTON_CHANGE_LEVEL));
    ASSERT_NO_FATAL_FAILURE(followZoom(KELVO_PAGE_STAGE, "out to the stage"));
  }

  void playPane(int pane) {
    ASSERT_TRUE(d.click(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON + pane));
    ASSERT_NO_FATAL_FAILURE(followZoom(KELVO_PAGE_GAME, "into a pane"));
    ASSERT_EQ(currentPane(), pane);
    waitSettledLevel();
  }

  e2eDriver d;
};

TEST_P(BoardFit, LevelStageViewAndTheZoomsBetween) {
  ASSERT_NO_FATAL_FAILURE(openStage());
  ASSERT_EQ(currentPane(), BOARD_FIT_SHIPPED_PANE);
  expectLevelFits("17 x 10 level");

  ASSERT_NO_FATAL_FAILURE(leaveToStagePage());
  d.stepSeconds(1.0f);
  expectStageWindowFits("stage page");

  for (int pane : {1, 2, 3}) {
    ASSERT_NO_FATAL_FAILURE(playPane(pane));
    const boardFitSize b = BOARD_FIT_FIXTURES[pane - 1];
    ASSERT_EQ(e2eCurrentGame()->getMap()->getWidth(), b.width);
    expectLevelFits((std::to_string(b.width) + " x " + std::to_string(b.height) + " level").c_str());
    ASSERT_NO_FATAL_FAILURE(leaveToStagePage());
  }
}

TEST_P(BoardFit, CompletePagesAndTheTierCard) {
  ASSERT_NO_FATAL_FAILURE(openStage());
  ASSERT_EQ(currentPane(), BOARD_FIT_SHIPPED_PANE);
  // The other panes already finished, so this level solves the stage.
  d.inFrame([] { boardFitFinishOtherPanes(STAGE); });
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  d.stepSeconds(1.0f);
  expectLevelFits("level-complete page");

  ASSERT_TRUE(d.click(KELVO_COMPLETE_BUTTON_CONTINUE));
  ASSERT_NO_FATAL_FAILURE(followZoom(KELVO_PAGE_STAGECOMPLETE, "out to the whole stage"));
  d.stepSeconds(1.0f);
  expectStageWindowFits("stage-complete page");
  // The stage's title comes in above the stage window, on the screen and
  // clear of the four replaying panes.
  vec4 window;
  ASSERT_TRUE(kelvoGetStageWindowRect(&window));
  const vec4 title = kelvoStageCompleteTitleRect();
  EXPECT_TRUE(inside(title, visibleArea(), BREATHING)) << "the stage's title";
  EXPECT_TRUE(apart(title, window)) << "the stage's title and the panes";
  EXPECT_GT(title.w - title.y, 0.25f * (window.y - g_kelvoHud.headerCurrent)) << "a title that can be read";
  // The painted frame around the four panes as well.
  EXPECT_TRUE(inside(worldToScreen(KELVO_STAGE_OUTER_X0, KELVO_STAGE_OUTER_Y0, KELVO_STAGE_OUTER_X1,
                                   KELVO_STAGE_OUTER_Y1),
                     visibleArea(), BREATHING))
      << "the stage's frame";

  // The tier card replays the chapter's levels on a picture of its own.
  d.inFrame([] { kelvoOpenTierCard(TIER, false); });
  ASSERT_TRUE(d.waitUntil([] { return uiPopupCurrentPage() == KELVO_PAGE_LEADERBOARDSHARE; }, 5, "the card"));
  d.stepSeconds(1.5f);
  vec4 picture, board;
  ASSERT_TRUE(kelvoGetTierReplayRects(&picture, &board));
  EXPECT_TRUE(inside(picture, windowArea())) << "the replay's picture";
  const kelvoGame* replay = kelvoGetGame(KELVO_STAGE_PLAY_SLOT);
  EXPECT_TRUE(cellsInside(replay, picture)) << "the replayed board on its picture";
  EXPECT_TRUE(cellsInside(replay, board)) << "the replayed board in its place";
}

// A board smaller than its map (the levels are drawn on maps of the whole grid,
// among background cells) stands in the middle of the rectangle it is laid
// out in, wherever it lies in its map: in the stage page's pane and in play.
// (A map of the whole grid is centred in its rectangle across, and on 16:9
// screens up and down as well.)
std::string offCentreBoard() {
  const int W = 17, H = 10, X0 = 7, X1 = 15, Y0 = 0, Y1 = 6;
  const int BACKGROUND = 1, WALL = 14, DROP = 23;
  std::ostringstream out;
  out << "5 " << W << " " << H << " 2\n0\n";
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      int code = BACKGROUND;
      if (x >= X0 && x <= X1 && y >= Y0 && y <= Y1) {
        code = (x == X0 || x == X1 || y == Y0 || y == Y1) ? WALL : 0;
        if (x == X0 + 2 && y == Y0 + 2) code = KELVOOBJ_HERO;
        if (x == X1 - 2 && y == Y1 - 2) code = DROP;
      }
      out << code << " ";
    }
    out << "\n";
  }
  for (int i = 0; i < W * H; ++i) out << "0 ";
  out << "\n";
  return out.str();
}

::testing::AssertionResult frameCentred(const kelvoGame* game) {
  int x0, y0, x1, y1;
  boardFitFrame(game, &x0, &y0, &x1, &y1);
  vec4 a, b;
  game->getCellRect(x0, y0, &a, KELVOBOARD_RECT_CELL);
  game->getCellRect(x1, y1, &b, KELVOBOARD_RECT_CELL);
  const vec4& rect = game->boardRect;
  const float dx = (a.x + b.z) * 0.5f - (rect.x + rect.z) * 0.5f;
  const float dy = (a.y + b.w) * 0.5f - (rect.y + rect.w) * 0.5f;
  const bool wide16by9 = std::fabs(g_engine.logicalWidth * 9.0f - g_engine.logicalHeight * 16.0f) < 1.0f;
  if (std::fabs(dx) <= 0.5f && (!wide16by9 || std::fabs(dy) <= 0.5f)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the board " << rectText(vec4(a.x, a.y, b.z, b.w)) << " is off the middle of "
                                       << rectText(rect) << " by (" << dx << ", " << dy << ")";
}

TEST_P(BoardFit, BoardsSmallerThanTheirMapAreCentred) {
  const int pane = 1;
  d.inFrame([pane] {
    std::istringstream in(offCentreBoard());
    const char* reason = nullptr;
    ASSERT_TRUE(g_levelMaps[g_stages[STAGE].levels[pane]].loadMapFromStream(in, &reason)) << reason;
  });
  ASSERT_NO_FATAL_FAILURE(openStage());
  ASSERT_NO_FATAL_FAILURE(leaveToStagePage());
  d.stepSeconds(1.0f);
  vec4 window;
  ASSERT_TRUE(kelvoGetStageWindowRect(&window));
  EXPECT_TRUE(frameCentred(kelvoGetGame(pane))) << "in its pane";
  // What shows of the board (its frame; the background around it shows nothing).
  for (const vec4& cell : boardFitBorderCells(kelvoGetGame(pane))) EXPECT_TRUE(inside(cell, window)) << "in its pane";
  ASSERT_TRUE(d.click(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON + pane));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
  waitSettledLevel();
  ASSERT_EQ(currentPane(), pane);
  EXPECT_TRUE(frameCentred(kelvoGetGame(pane))) << "in play";
  for (const vec4& cell : boardFitBorderCells(kelvoGetGame(pane))) EXPECT_TRUE(inside(cell, visibleArea())) << "in play";
}

// ---- the header ------------------------------------------------------------------------

struct headerClusters {
  float left, right;  // the message keeps between these
};

// A keyboard player sees the undo and retry keys' caps in the upper left and
// right corners of those buttons' touch areas, beside their faces.
headerClusters clustersOf(const kelvoHudLevelLayout& l) {
  headerClusters c;
  c.left = std::max({l.pause.z, l.clue.z, l.moves.z, l.parText ? l.par.z : 0.0f});
  c.right = std::min({l.retry.x, l.rewind.x, l.rewindHit.x, l.retryHit.x, l.jewelSlots > 0 ? l.jewel[0].x : 1e9f});
  return c;
}

void expectHeaderFits(kelvoGame* game, const std::string& where) {
  SCOPED_TRACE(where);
  kelvoHudLevelLayout l;
  kelvoHudLayoutLevelHeader(false, &l);
  const vec4 window = windowArea();
  EXPECT_NEAR(l.band.y, 0.0f, 0.01f);
  EXPECT_LT(l.band.w, kelvoHudHeaderHeight());
  const struct {
    const char* name;
    vec4 drawn, hit;
  } buttons[] = {{"pause", l.pause, l.pauseHit},
                 {"clue", l.clue, l.clueHit},
                 {"retry", l.retry, l.retryHit},
                 {"rewind", l.rewind, l.rewindHit}};
  for (const auto& b : buttons) {
    EXPECT_TRUE(inside(b.drawn, l.band)) << b.name;
    EXPECT_TRUE(inside(b.hit, window)) << b.name << " hit area";
  }
  EXPECT_GE(l.jewelSlots, 1) << "this level has a jewel";
  for (int i = 0; i < l.jewelSlots; ++i) EXPECT_TRUE(inside(l.jewel[i], l.band)) << "jewel slot " << i;
  // Moves and par: in the band, clear of the buttons beside them.
  for (int moves : {0, 42, 99, 100}) {
    game->numMoves = moves;
    kelvoHudLayoutLevelHeader(false, &l);
    const std::string counts = std::to_string(moves) + " moves";
    EXPECT_GT(l.movesSize, 0.4f * 17.0f * kelvoHudScale()) << counts << ": still readable";
    EXPECT_TRUE(inside(l.moves, l.band)) << counts << " '" << l.movesText << "'";
    EXPECT_EQ(l.parText != nullptr, moves < 100) << counts;
    if (l.parText) {
      EXPECT_TRUE(inside(l.par, l.band)) << counts << " '" << l.parText << "'";
    }
    for (const auto& b : buttons) {
      EXPECT_TRUE(apart(l.moves, b.drawn)) << counts << ", " << b.name;
      if (l.parText) {
        EXPECT_TRUE(apart(l.par, b.drawn)) << counts << " par, " << b.name;
      }
    }
    // A clear gap, not a few pixels, to the clue button beside them and to
    // the gold edge under them.
    const float gap = 4.0f * kelvoHudScale();
    EXPECT_GE(l.clue.x - l.moves.z, gap) << counts << ": moves beside the clue button";
    if (l.parText) {
      EXPECT_GE(l.clue.x - l.par.z, gap) << counts << ": par beside the clue button";
      EXPECT_GE(l.band.w - l.par.w, 3.0f * kelvoHudScale()) << counts << ": par above the gold edge";
    }
    EXPECT_GE(l.band.w - l.moves.w, 3.0f * kelvoHudScale()) << counts << ": moves above the gold edge";
  }
  game->numMoves = 0;
  kelvoHudLayoutLevelHeader(false, &l);
  const headerClusters c = clustersOf(l);
  // Each message, as a bar text and led by an award's icon.
  for (int id : textFitLevelMessages()) {
    g_kelvoHud.messageId = id;
    const char* text = kelvoHudGetMessageText();
    ASSERT_NE(text, nullptr) << id;
    const std::string shown = text;
    for (bool icon : {false, true}) {
      kelvoHudMessageLayout m;
      ASSERT_TRUE(kelvoHudLayoutMessage(shown.c_str(), icon, kelvoHudLevelMessageRoom(l), &m));
      const std::string what = "message " + std::to_string(id) + (icon ? " with an icon" : "") + ": " + shown;
      EXPECT_TRUE(inside(m.box, vec4(c.left, l.band.y, c.right, l.band.w))) << what;
      EXPECT_GT(m.size, 0.4f * 25.0f * kelvoHudScale()) << what << ": still readable";
      if (icon) {
        EXPECT_TRUE(inside(m.iconRect, vec4(c.left, l.band.y, c.right, l.band.w))) << what;
        EXPECT_TRUE(apart(m.iconRect, m.box)) << what;
      }
    }
  }
  g_kelvoHud.messageId = 0;
  // The pearl and coin counters of the menu header.
  kelvoHudCountersLayout counters;
  kelvoHudLayoutHeaderCounters(&counters);
  for (const vec4& r : {counters.pearlIcon, counters.pearlText, counters.tokenIcon, counters.tokenText})
    EXPECT_TRUE(inside(r, l.band)) << "counters";
}

TEST_P(BoardFit, HeaderFitsInEveryLanguage) {
  ASSERT_NO_FATAL_FAILURE(openStage());
  int languages = 0;
  for (int language = 0; language < LANGUAGE_NUM; ++language) {
    if (!langIsEnabled(language)) continue;
    ++languages;
    bool switched = false;
    d.inFrame([&] { switched = kelvoSwitchLanguage(language); });
    ASSERT_TRUE(switched) << langGetName(language);
    d.step(1);
    d.inFrame([&] {
      kelvoGame* game = e2eCurrentGame();
      // The clue button at the top of its pulse.
      game->hintOfferTimer = 0.25f / 0.7f;
      expectHeaderFits(game, langGetName(language));
      game->hintOfferTimer = 0.0f;
    });
  }
  EXPECT_EQ(languages, LANGUAGE_NUM);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BoardFit,
                         ::testing::ValuesIn(BOARD_FIT_SHAPES), boardFitShapeName);

}  // namespace
