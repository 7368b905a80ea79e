// This edition's level file: every record is read, is a sensible board, and
// its stored solution is a real, shortest solution. The full shortest-solution
// search over every level runs as the separate "levels_verify" check; here it
// runs for the levels whose search is small.
#include <gtest/gtest.h>

#include <string>

#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoSolver.h"
#include "puzzle/rules/kelvoTiles.h"
#include "testsupport.h"

namespace {

const int NUM_RECORDS = 32;
// Levels whose par is at most this get the shortest-solution search here too.
const int SEARCH_MAX_PAR = 8;

class LevelsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testReadFile(testSourcePath("data/levels/levels_jubix.txt"), &data));
    numLevels = kelvoParEditionLevels(levels, stages, 64);
    ASSERT_EQ(numLevels, NUM_RECORDS);
    int rejected = -1;
    const char* reason = nullptr;
    ASSERT_EQ(kelvoParLoadEditionFile(data, &rejected, &reason), NUM_RECORDS) << "record " << rejected << ": "
                                                                               << (reason ? reason : "");
  }
  std::string data;
  int levels[64]{}, stages[64]{};
  int numLevels = 0;
};

TEST_F(LevelsFileTest, HoldsExactlyTheEditionsRecords) {
  // Nothing follows the last record.
  kelvoMap spare;
  spare.allocTiles();
  spare.reset();
  memstreambuf buffer(data.data(), data.size());
  std::istream stream(&buffer);
  for (int i = 0; i < NUM_RECORDS; ++i) ASSERT_TRUE(spare.loadMapFromStream(stream, nullptr)) << i;
  stream >> std::ws;
  EXPECT_EQ(stream.peek(), std::char_traits<char>::eof());
}

TEST_F(LevelsFileTest, EveryBoardIsPlayable) {
  for (int i = 0; i < NUM_RECORDS; ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    const kelvoMap& map = g_levelMaps[levels[i]];
    EXPECT_LE(map.getWidth(), 19);
    EXPECT_LE(map.getHeight(), 12);
    EXPECT_GE(map.getNumLayers(), 2);
    const int heroes = map.countTiles(KELVOOBJ_HERO);
    EXPECT_GE(heroes, 1);
    EXPECT_LE(heroes, 4);
    EXPECT_TRUE(map.hasJewel());
    EXPECT_GT(map.getPar(), 0);
    EXPECT_LE(map.getPar(), 99);
    // The frame is closed: no background cell, and no edge of the map,
    // borders a cell of the board. A board smaller than the map lies in
    // background, walled all round.
    for (int y = 0; y < map.getHeight(); ++y) {
      for (int x = 0; x < map.getWidth(); ++x) {
        const int code = map.getTile(x, y, 0);
        if (code == KELVOOBJ_BACKGROUND || (code >= 2 && code <= 22)) continue;
        SCOPED_TRACE("cell " + std::to_string(x) + "," + std::to_string(y));
        ASSERT_TRUE(x > 0 && y > 0 && x < map.getWidth() - 1 && y < map.getHeight() - 1);
        EXPECT_NE(map.getTile(x - 1, y, 0), KELVOOBJ_BACKGROUND);
        EXPECT_NE(map.getTile(x + 1, y, 0), KELVOOBJ_BACKGROUND);
        EXPECT_NE(map.getTile(x, y - 1, 0), KELVOOBJ_BACKGROUND);
        EXPECT_NE(map.getTile(x, y + 1, 0), KELVOOBJ_BACKGROUND);
      }
    }
  }
}

TEST_F(LevelsFileTest, ParsGrowThroughTheChapters) {
  int firstChapter = 0, secondChapter = 0;
  for (int i = 0; i < NUM_RECORDS / 2; ++i) firstChapter += g_levelMaps[levels[i]].getPar();
  for (int i = NUM_RECORDS / 2; i < NUM_RECORDS; ++i) secondChapter += g_levelMaps[levels[i]].getPar();
  EXPECT_LT(firstChapter, secondChapter);
  EXPECT_LE(g_levelMaps[levels[0]].getPar(), 3);
}

TEST_F(LevelsFileTest, StoredSolutionsAreShortestAndReplay) {
  for (int i = 0; i < NUM_RECORDS; ++i) {
    const int level = levels[i];
    const bool search = g_levelMaps[level].getPar() <= SEARCH_MAX_PAR;
    std::string why;
    EXPECT_TRUE(kelvoParVerifyLevel(level, stages[i], search, 200000, &why))
        << "record " << i << " (level " << level << "): " << why;
  }
}

}  // namespace
