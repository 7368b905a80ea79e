// Pack levels whose pieces must tell what they are, drawn by OpenGL at
// 1280 x 720 as a player sees them once the level's name is gone: the first
// level with open doors, level 15 (a jewel beside sweets), the first with a
// hero frozen in ice and the first with cracking walls. Each picture is written under e2e-shots/ for review
// and checked as a player would look at it: a cracking wall can be told from
// the walls round it before it is hit, an open door points nowhere, and the
// hero frozen in the ice shows through it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "e2edriver.h"
#include "engine/engine.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesGame.h"
#include "puzzle/pages/kelvoPagesStage.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTileCodes_gen.h"
#include "puzzle/view/kelvoBoard.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoStage.h"

namespace {

// The pack's records lie four to a stage from this stage on, its first
// chapter's stages first.
const int FIRST_STAGE = 88;
const int FIRST_TIER = 29;  // four stages to a chapter
const int STAGES = 8;
const int WALL = 14;
const int ICE = 75;

struct box {
  int x0, y0, x1, y1;
};

// The middle seven tenths of a cell (a block's rounded corners show the floor)
// in the picture's pixels, which are logical units at 1280 x 720.
box middleOf(const kelvoGame* game, int x, int y) {
  vec4 r;
  game->getCellRect(x, y, &r, KELVOBOARD_RECT_CELL);
  const float mx = 0.15f * (r.z - r.x), my = 0.15f * (r.w - r.y);
  return {(int)std::lround(r.x + mx), (int)std::lround(r.y + my), (int)std::lround(r.z - mx),
          (int)std::lround(r.w - my)};
}

const uint8_t* at(const e2eImage& shot, int x, int y) { return &shot.rgb[((size_t)y * shot.width + x) * 3]; }

int difference(const uint8_t* a, const uint8_t* b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// The share of a cell's middle that differs from another cell's middle laid
// over it by more than a faint line drawn over a block would.
float differingShare(const e2eImage& shot, const box& a, const box& b) {
  const int w = std::min(a.x1 - a.x0, b.x1 - b.x0), h = std::min(a.y1 - a.y0, b.y1 - b.y0);
  int differ = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) differ += difference(at(shot, a.x0 + x, a.y0 + y), at(shot, b.x0 + x, b.y0 + y)) > 16;
  return (float)differ / (float)(w * h);
}

// The share of a cell's middle that differs plainly from its own mirror image
// (left to right, or top to bottom).
float mirrorShare(const e2eImage& shot, const box& a, bool upDown) {
  const int w = a.x1 - a.x0, h = a.y1 - a.y0;
  int differ = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int mx = upDown ? x : w - 1 - x, my = upDown ? h - 1 - y : y;
      differ += difference(at(shot, a.x0 + x, a.y0 + y), at(shot, a.x0 + mx, a.y0 + my)) > 40;
    }
  }
  return (float)differ / (float)(w * h);
}

class BoardPiecesShots : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
    e2eOptions options;
    options.backend = E2E_SDL_GL;
    ASSERT_TRUE(d.start(options));
    ASSERT_TRUE(d.waitLoaded());
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  }

  void waitInPlay() {
    ASSERT_TRUE(d.waitUntil(
        [] {
          return kelvoGetSceneState() == KELVO_SCENE_LEVEL && e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING;
        },
        20, "the level in play"));
  }

  // From a level back to its stage's panes, by the pause menu.
  void leaveToStagePage() {
    ASSERT_NO_FATAL_FAILURE(waitInPlay());
    d.tapKey(E2E_KEY_ESCAPE);
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_PAUSEMENU, 2));
    ASSERT_TRUE(d.click(KELVO_PAUSE_BUTTON_CHANGE_LEVEL));
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGE, 10));
  }

  // Plays the pack's record `record` from its stage, as a player who reached
  // it would; leaves the level in play with its name taken down.
  void openRecord(int record) {
    if (d.topPage() == KELVO_PAGE_GAME) {
      ASSERT_NO_FATAL_FAILURE(leaveToStagePage());
    }
    const int stage = FIRST_STAGE + record / 4, pane = record % 4;
    level = g_stages[stage].levels[pane];
    d.inFrame([stage] {
      g_currentProfile->currentTier = stage < FIRST_STAGE + 4 ? FIRST_TIER : FIRST_TIER + 1;
      for (int p = 0; p < 4; ++p) g_currentProfile->levelUnlocked[g_stages[stage].levels[p]] = 1;
      kelvoGoToStage(stage, 1.3f);
    });
    // A stage seen for the first time opens on a level of its own choice.
    ASSERT_TRUE(d.waitUntil([this] { return d.topPage() == KELVO_PAGE_GAME || d.topPage() == KELVO_PAGE_STAGE; }, 10,
                            "the stage or its level"));
    if (d.topPage() == KELVO_PAGE_GAME) {
      ASSERT_NO_FATAL_FAILURE(leaveToStagePage());
    }
    d.inFrame([pane] {
      g_currentProfile->currentPane = pane;
      kelvoPlayPaneLevel(true);
    });
    ASSERT_TRUE(d.waitPage(KELVO_PAGE_GAME, 10));
    ASSERT_EQ(g_currentProfile->currentLevel, level);
    ASSERT_NO_FATAL_FAILURE(waitInPlay());
    d.inFrame([] { g_kelvoStage.levelTitleTimer = 0.0f; });
    d.step(2);
    game = e2eCurrentGame();
    ASSERT_NE(game, nullptr);
  }

  // Cells of the map whose layers hold exactly these codes (-1: any).
  static std::vector<std::pair<int, int>> cellsOf(const kelvoMap* map, int layer0, int layer1) {
    std::vector<std::pair<int, int>> cells;
    for (int y = 0; y < map->getHeight(); ++y) {
      for (int x = 0; x < map->getWidth(); ++x) {
        if (layer0 >= 0 && map->getTileRaw(x, y, 0) != layer0) continue;
        if (layer1 >= 0 && (map->getNumLayers() < 2 || map->getTileRaw(x, y, 1) != layer1)) continue;
        cells.push_back({x, y});
      }
    }
    return cells;
  }
  std::vector<std::pair<int, int>> cellsWith(int layer0, int layer1) const {
    return cellsOf(g_mapLibrary.getMap(level), layer0, layer1);  // as the level starts
  }

  // The first of the pack's records with such cells, or the given one when
  // none has them.
  static int firstRecordWith(int layer0, int layer1, int otherwise) {
    for (int record = 0; record < 4 * STAGES; ++record) {
      const kelvoMap* map = g_mapLibrary.getMap(g_stages[FIRST_STAGE + record / 4].levels[record % 4]);
      if (map->isLoaded() && !cellsOf(map, layer0, layer1).empty()) return record;
    }
    return otherwise;
  }

  e2eDriver d;
  kelvoGame* game = nullptr;
  int level = -1;
};

TEST_F(BoardPiecesShots, PackLevelsShowWhatTheirPiecesAre) {
  const int doorRecord = firstRecordWith(KELVOOBJ_DOOR_OPEN, -1, 9);
  ASSERT_NO_FATAL_FAILURE(openRecord(doorRecord));
  const e2eImage doorShot = d.screenshot(std::to_string(doorRecord) + "_doors_1280x720");
  ASSERT_FALSE(doorShot.empty());
  const auto doors = cellsWith(KELVOOBJ_DOOR_OPEN, -1);
  ASSERT_FALSE(doors.empty());
  for (const auto& c : doors) {
    const box m = middleOf(game, c.first, c.second);
    const float upDown = mirrorShare(doorShot, m, true), sides = mirrorShare(doorShot, m, false);
    EXPECT_LT(upDown, 0.05f) << "the door at (" << c.first << ", " << c.second << ") points up or down";
    EXPECT_LT(sides, 0.05f) << "the door at (" << c.first << ", " << c.second << ") points left or right";
  }

  ASSERT_NO_FATAL_FAILURE(openRecord(15));
  const e2eImage sweetsShot = d.screenshot("15_jewel_and_sweets_1280x720");
  ASSERT_FALSE(sweetsShot.empty());
  EXPECT_GT(sweetsShot.coarseColourCount(), 40) << "the level is drawn";

  const int iceRecord = firstRecordWith(ICE, KELVOOBJ_HERO, 22);
  ASSERT_NO_FATAL_FAILURE(openRecord(iceRecord));
  const e2eImage iceShot = d.screenshot(std::to_string(iceRecord) + "_frozen_hero_1280x720");
  ASSERT_FALSE(iceShot.empty());
  const auto frozen = cellsWith(ICE, KELVOOBJ_HERO);
  ASSERT_FALSE(frozen.empty());
  const auto ice = cellsWith(ICE, 0);
  ASSERT_FALSE(ice.empty());
  // the hero's lavender, not the ice's blue
  auto lavenderShare = [&](const std::pair<int, int>& c) {
    const box m = middleOf(game, c.first, c.second);
    int n = 0;
    for (int y = m.y0; y < m.y1; ++y) {
      for (int x = m.x0; x < m.x1; ++x) {
        const uint8_t* p = at(iceShot, x, y);
        n += p[2] > p[1] + 40 && p[0] > p[1] + 10;
      }
    }
    return (float)n / (float)((m.x1 - m.x0) * (m.y1 - m.y0));
  };
  for (const auto& c : frozen)
    EXPECT_GT(lavenderShare(c), 0.1f) << "the hero frozen at (" << c.first << ", " << c.second << ") looks like ice";
  for (const auto& c : ice) EXPECT_LT(lavenderShare(c), 0.01f) << "plain ice at (" << c.first << ", " << c.second << ")";

  const int crackRecord = firstRecordWith(WALL, KELVOOBJ_CRACK, 30);
  ASSERT_NO_FATAL_FAILURE(openRecord(crackRecord));
  const e2eImage shot = d.screenshot(std::to_string(crackRecord) + "_cracking_walls_1280x720");
  ASSERT_FALSE(shot.empty());
  const auto cracking = cellsWith(WALL, KELVOOBJ_CRACK);
  ASSERT_FALSE(cracking.empty());
  const auto walls = cellsWith(WALL, 0);
  ASSERT_FALSE(walls.empty());
  // Two plain walls look alike wherever they stand (the least share by which
  // one differs from another is small); a cracking one differs from the
  // likest of them by far more.
  float wallToWall = 1.0f;
  for (size_t i = 1; i < walls.size(); ++i) {
    wallToWall = std::min(wallToWall, differingShare(shot, middleOf(game, walls[0].first, walls[0].second),
                                                     middleOf(game, walls[i].first, walls[i].second)));
  }
  for (const auto& c : cracking) {
    float likest = 1.0f;
    for (const auto& w : walls) {
      likest = std::min(likest, differingShare(shot, middleOf(game, c.first, c.second),
                                               middleOf(game, w.first, w.second)));
    }
    EXPECT_GT(likest, std::max(0.03f, 4.0f * wallToWall))
        << "the cracking wall at (" << c.first << ", " << c.second << ") looks like a wall";
  }
  EXPECT_EQ(d.stop(), 0);
}

}  // namespace
