/*
 * Builds walled test boards of other sizes, installs them into a stage's panes once the game runs
 * at a given screen shape, and reads back where a board's cells were laid out. boardFitStart
 * chains the start, load and main-menu waits, checks the logical screen size, then installs the
 * fixtures through d.inFrame. boardFitCells and boardFitBorderCells both use boardFitFrame, whose
 * box of non-background tiles picks out the border.
 */
#include "boardfit.h"

#include <algorithm>
#include <sstream>

#include "e2edriver.h"
#include "engine/engine.h"
#include "puzzle/pages/kelvoPages.h"

#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTileCodes_gen.h"
#include "puzzle/view/kelvoBoard.h"

// The five shapes all have different sizes, so the width x height names from boardFitShapeName
// stay unique, which gtest requires of parameter names.
const boardFitShape BOARD_FIT_SHAPES[5] = {
    {1280, 720, false}, {1920, 1080, false}, {1280, 800, true}, {1024, 768, true}, {800, 600, true}};

std::string boardFitShapeName(const ::testing::TestParamInfo<boardFitShape>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

const boardFitSize BOARD_FIT_FIXTURES[3] = {{19, 12}, {12, 8}, {16, 11}};

namespace {
const int WALL = 14;
const int DROP = 23;
}  // namespace

std::string boardFitWalledBoard(int w, int h) {
  std::ostringstream out;
  // The record is a header line, then w*h tile codes row by row, then a second grid of w*h zeros.
  out << "5 " << w << " " << h << " 2\n0\n";
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int code = 0;
      // Walls take precedence over the hero and the drop. For the 12 x 8 fixture the hero sits at
      // (2,2) and the drop at (9,5).
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
        code = WALL;
      else if (x == 2 && y == 2)
        code = KELVOOBJ_HERO;
      else if (x == w - 3 && y == h - 3)
        code = DROP;
      out << code << " ";
    }
    out << "\n";
  }
  for (int i = 0; i < w * h; ++i) out << "0 ";
  out << "\n";
  return out.str();
}

::testing::AssertionResult boardFitInstallFixtures(int stage) {
  for (int i = 0; i < 3; ++i) {
    const boardFitSize b = BOARD_FIT_FIXTURES[i];
    std::istringstream in(boardFitWalledBoard(b.width, b.height));
    const char* reason = nullptr;
    // Fixture i goes into pane i + 1, which leaves pane 0 with its shipped level.
    if (!g_levelMaps[g_stages[stage].levels[i + 1]].loadMapFromStream(in, &reason))
      return ::testing::AssertionFailure() << "fixture " << b.width << "x" << b.height << ": " << reason;
  }
  for (int pane = 0; pane < 4; ++pane) g_currentProfile->levelUnlocked[g_stages[stage].levels[pane]] = 1;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult boardFitStart(e2eDriver& d, const boardFitShape& shape, int backend, int stage) {
  e2eOptions options;
  options.backend = (e2eBackendKind)backend;
  options.width = shape.width;
  options.height = shape.height;
  options.fullscreen = shape.fullscreen;
  ::testing::AssertionResult started = d.start(options);
  if (!started) return started;
  if (!(started = d.waitLoaded())) return started;
  if (!(started = d.waitPage(KELVO_PAGE_MAINMENU, 10))) return started;
  // A logical size other than the requested shape would make every fit check measure a different
  // screen, so the start fails here.
  if (g_engine.logicalWidth != shape.width || g_engine.logicalHeight != shape.height) {
    return ::testing::AssertionFailure() << "the screen is " << g_engine.logicalWidth << "x" << g_engine.logicalHeight;
  }
  ::testing::AssertionResult installed = ::testing::AssertionSuccess();
  d.inFrame([&installed, stage] { installed = boardFitInstallFixtures(stage); });
  return installed;
}

void boardFitFinishOtherPanes(int stage) {
  for (int pane = 0; pane < 4; ++pane) {
    if (pane != BOARD_FIT_SHIPPED_PANE) g_currentProfile->levelsCompleted[g_stages[stage].levels[pane]] = 2;
  }
}

void boardFitFrame(const kelvoGame* game, int* x0, int* y0, int* x1, int* y1) {
  const kelvoMap* map = game->getMap();
  const int w = map->getWidth(), h = map->getHeight();
  *x0 = w;
  *y0 = h;
  *x1 = *y1 = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (map->getTile(x, y, 0) == KELVOOBJ_BACKGROUND) continue;
      *x0 = std::min(*x0, x);
      *y0 = std::min(*y0, y);
      *x1 = std::max(*x1, x);
      *y1 = std::max(*y1, y);
    }
  }
  // When no tile is outside background, the box falls back to the whole map.
  if (*x1 < 0) {
    *x0 = *y0 = 0;
    *x1 = w - 1;
    *y1 = h - 1;
  }
}

static std::vector<vec4> cellsWhere(const kelvoGame* game, bool borderOnly) {
  std::vector<vec4> cells;
  const kelvoMap* map = game->getMap();
  const int w = map->getWidth(), h = map->getHeight();
  int x0, y0, x1, y1;
  boardFitFrame(game, &x0, &y0, &x1, &y1);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // In border mode a cell is kept only if it lies inside the box and on one of its four edges;
      // a 19 x 12 box gives 2*19 + 2*12 - 4 = 58 cells.
      if (borderOnly && (x < x0 || y < y0 || x > x1 || y > y1)) continue;
      if (borderOnly && x != x0 && y != y0 && x != x1 && y != y1) continue;
      vec4 r;
      game->getCellRect(x, y, &r, KELVOBOARD_RECT_CELL);
      cells.push_back(r);
    }
  }
  return cells;
}

std::vector<vec4> boardFitCells(const kelvoGame* game) { return cellsWhere(game, false); }
std::vector<vec4> boardFitBorderCells(const kelvoGame* game) { return cellsWhere(game, true); }
