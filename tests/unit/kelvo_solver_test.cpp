// The debug solver on tiny maps, and the par solver's search and replay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSolver.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTiles.h"
#include "testsupport.h"

namespace {

const int LEVEL = 381;
const int STAGE = 88;
const float DT = 1.0f / 60.0f;

// Right then down, or down then right: two shortest solutions.
#define TWO_WAYS_BOARD \
    "14 14 14 14 14 14 14\n" \
    "14 49  0  0  0  0 14\n" \
    "14  0  0  0  0  0 14\n" \
    "14  0  0  0  0 23 14\n" \
    "14 14 14 14 14 14 14\n"
const char* TWO_WAYS =
    "5 7 5 1\n2\n1 2\n0 0\n" TWO_WAYS_BOARD;

// The hero is walled in on every side.
const char* BOXED =
    "5 5 5 1\n0\n"
    "14 14 14 14 14\n"
    "14 49 14 14 14\n"
    "14 14 14 14 14\n"
    "14 14 14 23 14\n"
    "14 14 14 14 14\n";

// The first hero dies on the spike while a second, walled-in hero keeps the
// level from failing: nobody is left to take the next move.
const char* ENDLESS =
    "5 5 4 1\n0\n"
    "14 14 14 14 14\n"
    "14 49  0 24 14\n"
    "14 14 14 14 14\n"
    "14 49 14 23 14\n";

// TWO_WAYS with the jewel (not solid) on the first cell right of the hero:
// the right-then-down solution takes it on its way.
const char* TWO_WAYS_JEWEL =
    "5 7 5 2\n0\n" TWO_WAYS_BOARD
    "0 0 0 0 0 0 0\n0 0 111 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n";

// Right runs into the spike (failed); down collects the drop.
const char* SPIKED =
    "5 5 5 1\n0\n"
    "14 14 14 14 14\n"
    "14 49 24 14 14\n"
    "14  0 14 14 14\n"
    "14 23 14 14 14\n"
    "14 14 14 14 14\n";

// The slide right collects the drop and ends in the dark, in line with a
// light target two cells below: the level is won once the light reaches it.
const char* LIGHT_TARGET =
    "5 7 5 3\n0\n"
    "14 14 14 14 14 14 14\n"
    "14 49 23  0  0 14 14\n"
    "14  0  0  0  0  0 14\n"
    "14  0  0  0 123 0 14\n"
    "14 14 14 14 14 14 14\n"
    "0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n"
    "0 0 0 0 0 0 0\n0 0 0 0 128 0 0\n0 0 0 0 128 0 0\n0 0 0 0 128 0 0\n0 0 0 0 0 0 0\n";


// ---- level analysis fixtures ----------------------------------------------------

// The drop lies beyond the left wrap border: one slide left over the border
// takes it. With walls for borders it cannot be reached.
const char* OVER_THE_BORDER =
    "5 7 3 1\n0\n"
    " 1  1  1  1  1  1  1\n"
    "11  0 49 14 23  0 13\n"
    " 1  1  1  1  1  1  1\n";

// The drop is frozen in ice: one slide smashes the ice, the next takes it.
// A spike far off the way changes nothing.
const char* ICE_AND_SPIKE =
    "5 7 4 2\n0\n"
    "14 14 14 14 14 14 14\n"
    "14 49  0  0 75 14 14\n"
    "14  0  0  0  0 24 14\n"
    "14 14 14 14 14 14 14\n"
    " 0  0  0  0  0  0  0\n"
    " 0  0  0  0 23  0  0\n"
    " 0  0  0  0  0  0  0\n"
    " 0  0  0  0  0  0  0\n";

// Each hero has a drop of its own in its own corridor.
const char* TWO_HEROES =
    "5 6 5 1\n0\n"
    "14 14 14 14 14 14\n"
    "14 49  0  0 23 14\n"
    "14 14 14 14 14 14\n"
    "14 49  0  0 23 14\n"
    "14 14 14 14 14 14\n";

// The pink sweet (140) against the left wall stops the yellow one (139)
// pushed left, which completes the yellow column; then the third pink sweet,
// pushed left along the middle row (the hero stops under the wall at its
// top right), completes the pink column. Pushed first, that pink sweet
// shoves a yellow one out of its column.
const char* PINK_STOPPER =
    "5 8 6 1\n0\n"
    " 14  14  14  14  14  14  14  14\n"
    " 14 140 139   0   0   0  14  14\n"
    " 14   0 139   0   0 140   0  14\n"
    " 14 140   0   0   0 139  49  14\n"
    " 14   0   0   0   0   0   0  14\n"
    " 14  14  14  14  14  14  14  14\n";

// TWO_WAYS with a crack in the wall the first slide ends at: one hit never
// opens it, so it works as the plain wall it looks like.
const char* TWO_WAYS_CRACK =
    "5 7 5 2\n0\n" TWO_WAYS_BOARD
    "0 0 0 0 0 0 0\n0 0 0 0 0 0 138\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n";

// The drop sits inside a cracking block at the end of a dead-end shaft: the
// only way in is three hits, sliding down and back up between them.
const char* CRACK_SHAFT =
    "5 3 6 2\n0\n"
    "14 14 14\n"
    "14 49 14\n"
    "14  0 14\n"
    "14  0 14\n"
    "14 14 14\n"
    "14 14 14\n"
    " 0  0  0\n 0  0  0\n 0  0  0\n 0  0  0\n 0 23  0\n 0  0  0\n";

// The hero passes the one-way door, slides to the far wall and comes back to
// stop against the door, now shut, above the drop: the door is both the way
// in and the stop.
#define DOOR_ROW "14 14 14 14 14 14\n14 49 38  0  0 14\n"
const char* DOOR_STOP =
    "5 6 4 1\n0\n" DOOR_ROW
    "14 14 14 23 14 14\n"
    "14 14 14 14 14 14\n";

// The same door with the drop under the far end: the hero passes the door
// once and never meets it again, so floor would do as well.
const char* DOOR_PASSED =
    "5 6 4 1\n0\n" DOOR_ROW
    "14 14 14 14 23 14\n"
    "14 14 14 14 14 14\n";

class SolverTest : public ::testing::Test {
 protected:
  void start(const char* record) {
    kelvoServicesReset();
    kelvoInitState();
    const char* reason = nullptr;
    ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, record, 0, &reason)) << (reason ? reason : "");
    ASSERT_TRUE(kelvoRunStartLevel(&g_playGame, LEVEL, STAGE, DT));
  }
};

TEST_F(SolverTest, HeroThatCannotMoveLogsNoMoves) {
  start(BOXED);
  logCapture log;
  kelvoSolveLevel();
  EXPECT_TRUE(log.contains("Best moves 0\n")) << log.text();
  EXPECT_EQ(kelvoSolverGetBestLength(), 0);
  EXPECT_FALSE(kelvoSolverIsRunning());
  // One try per first direction, each ending at once.
  EXPECT_EQ(kelvoSolverGetNumTries(), 4);
}

TEST_F(SolverTest, FirstShortestSolutionInDirectionOrderWins) {
  start(TWO_WAYS);
  logCapture log;
  kelvoSolveLevel();
  EXPECT_TRUE(log.contains("Best moves 2\n1 2 \n")) << log.text();
  ASSERT_EQ(kelvoSolverGetBestLength(), 2);
  EXPECT_EQ(kelvoSolverGetBestMove(0), 1);
  EXPECT_EQ(kelvoSolverGetBestMove(1), 2);
  // The level is restarted for play afterwards and the hooks are quiet again.
  EXPECT_EQ(g_playGame.getNumMoves(), 0);
  EXPECT_EQ(g_playGame.getState(), KELVOGAME_STATE_START);
  EXPECT_FALSE(kelvoSolverIsRunning());
}

TEST_F(SolverTest, TryThatNeverEndsIsCutOff) {
  start(ENDLESS);
  logCapture log;
  kelvoSolveLevel();
  EXPECT_GE(kelvoSolverGetNumTimeouts(), 1);
  EXPECT_TRUE(log.contains("Best moves 0\n")) << log.text();
}

TEST_F(SolverTest, SearchKeepsProfileJewelAndSaveRequest) {
  // A jewel on open floor, collected when the hero slides over it.
  const char* jewel =
      "5 7 4 2\n0\n"
      "14 14 14 14 14 14 14\n"
      "14 49  0  0  0 23 14\n"
      "14 14 14 14 14 14 14\n"
      "14 14 14 14 14 14 14\n"
      " 0  0  0  0  0  0  0\n"
      " 0  0  0 111 0  0  0\n"
      " 0  0  0  0  0  0  0\n"
      " 0  0  0  0  0  0  0\n";
  start(jewel);
  g_kelvoState.saveRequested = false;
  kelvoSolveLevel();
  EXPECT_EQ(kelvoSolverGetBestLength(), 1);
  EXPECT_EQ(g_currentProfile->jewelCollected[LEVEL], 0);
  EXPECT_FALSE(g_kelvoState.saveRequested);
}

// ---- par solver -------------------------------------------------------------

TEST_F(SolverTest, ParSearchFindsOptimumAndReplayChecksCount) {
  start(TWO_WAYS);
  const kelvoGame begin = g_playGame;
  kelvoParResult result = kelvoParSolve(&begin, DT, 10, 1000);
  ASSERT_TRUE(result.solved);
  ASSERT_EQ(result.moves.size(), 2u);

  struct replayCase {
    std::vector<kelvoParMove> moves;
    bool ok;
    const char* why;
  };
  const replayCase cases[] = {
      {result.moves, true, ""},
      {{{0, 1}, {0, 2}}, true, ""},
      {{{0, 2}, {0, 1}}, true, ""},
      {{{0, 1}}, false, "ends playing"},
      // A blocked move is not counted, so the count no longer matches.
      {{{0, 0}, {0, 1}, {0, 2}}, false, "counted 2 moves"},
      {{{0, 1}, {0, 2}, {0, 3}}, false, "complete after 2"},
  };
  for (float dt : {1.0f / 60.0f, 1.0f / 30.0f}) {
    for (const replayCase& c : cases) {
      start(TWO_WAYS);
      std::string why;
      EXPECT_EQ(kelvoParReplay(&g_playGame, c.moves, dt, &why), c.ok) << why;
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

TEST_F(SolverTest, ParSearchReportsUnsolvableAndStateLimit) {
  start(BOXED);
  kelvoGame begin = g_playGame;
  kelvoParResult boxed = kelvoParSolve(&begin, DT, 10, 1000);
  EXPECT_FALSE(boxed.solved);
  EXPECT_FALSE(boxed.exhausted);

  start(TWO_WAYS);
  begin = g_playGame;
  kelvoParResult limited = kelvoParSolve(&begin, DT, 10, 2);
  EXPECT_FALSE(limited.solved);
  EXPECT_TRUE(limited.exhausted);
}

TEST_F(SolverTest, StateHashIgnoresHowTheBoardWasReached) {
  start(TWO_WAYS);
  kelvoGame a = g_playGame;
  kelvoGame b = g_playGame;
  // Right, down-blocked-free route vs the same cell reached another way.
  ASSERT_TRUE(kelvoParPlayMove(&a, 0, 1, DT, 5.0f));  // to (5,1)
  ASSERT_TRUE(kelvoParPlayMove(&b, 0, 2, DT, 5.0f));  // to (1,3)
  EXPECT_NE(kelvoParHashState(&a), kelvoParHashState(&b));
  ASSERT_TRUE(kelvoParPlayMove(&a, 0, 3, DT, 5.0f));  // back to (1,1)
  ASSERT_TRUE(kelvoParPlayMove(&b, 0, 0, DT, 5.0f));  // back to (1,1)
  EXPECT_EQ(kelvoParHashState(&a), kelvoParHashState(&b));
  // A blocked move is not a move.
  EXPECT_FALSE(kelvoParPlayMove(&a, 0, 0, DT, 5.0f));
}

TEST_F(SolverTest, ExploreCountsStatesShortestSolutionsDeadEndsAndJewel) {
  struct exploreCase {
    const char* name;
    const char* record;
    int states, failed, deadEnds, optimal;
    double numOptimal;
    int jewelMoves, jewelCompleteMoves;
    bool jewelOnOptimal;
  };
  const exploreCase cases[] = {
      // start, (5,1), (1,3) and the one complete board reached from both.
      {"two ways", TWO_WAYS, 4, 0, 0, 2, 2.0, -1, -1, false},
      // Taking the jewel doubles the boards of the right-hand route: (5,1),
      // back to (1,1) and down to (1,3) again, and the complete board.
      {"jewel on the way", TWO_WAYS_JEWEL, 7, 0, 0, 2, 2.0, 1, 2, true},
      {"spike", SPIKED, 3, 1, 1, 1, 1.0, -1, -1, false},
      {"boxed", BOXED, 1, 0, 1, -1, 0.0, -1, -1, false},
  };
  for (const exploreCase& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.record);
    const kelvoGame begin = g_playGame;
    const kelvoParGraph g = kelvoParExplore(&begin, DT, 1000);
    EXPECT_FALSE(g.overLimit);
    EXPECT_EQ(g.numStates, c.states);
    EXPECT_EQ(g.numFailed, c.failed);
    EXPECT_EQ(g.numDeadEnds, c.deadEnds);
    EXPECT_EQ(g.optimal, c.optimal);
    EXPECT_DOUBLE_EQ(g.numOptimal, c.numOptimal);
    EXPECT_EQ(g.jewelMoves, c.jewelMoves);
    EXPECT_EQ(g.jewelCompleteMoves, c.jewelCompleteMoves);
    EXPECT_EQ(g.jewelOnOptimal, c.jewelOnOptimal);
  }
  start(TWO_WAYS);
  const kelvoGame begin = g_playGame;
  EXPECT_TRUE(kelvoParExplore(&begin, DT, 2).overLimit);
}

TEST_F(SolverTest, ParMovesWaitForTheLightOfAHeroAtRest) {
  for (float dt : {1.0f / 60.0f, 1.0f / 30.0f}) {
    start(LIGHT_TARGET);
    ASSERT_TRUE(kelvoParPlayMove(&g_playGame, 0, 1, dt, 20.0f));
    EXPECT_TRUE(g_playGame.isComplete()) << kelvoRunDescribe(&g_playGame);
    start(LIGHT_TARGET);
    std::string why;
    EXPECT_TRUE(kelvoParReplay(&g_playGame, {{0, 1}}, dt, &why)) << why;
  }
  start(LIGHT_TARGET);
  const kelvoGame begin = g_playGame;
  const kelvoParResult result = kelvoParSolve(&begin, DT, 5, 100);
  ASSERT_TRUE(result.solved);
  EXPECT_EQ(result.moves.size(), 1u);
}

// ---- level analysis -----------------------------------------------------------

TEST_F(SolverTest, FamiliesAreFoundAndTakingOneOffShowsWhatItDoes) {
  struct familyCase {
    const char* name;
    const char* record;
    int family;
    int optimum;
    int without;  // 0 complete at once, -1 unsolvable
    int asWalls;  // the same with every tile of the family a wall
  };
  const familyCase cases[] = {
      {"wrap carries the hero to the drop", OVER_THE_BORDER, KELVO_FAMILY_WRAP, 1, -1, -1},
      {"ice that never breaks keeps its drop", ICE_AND_SPIKE, KELVO_FAMILY_ICE, 2, -1, -1},
      {"the spike does nothing", ICE_AND_SPIKE, KELVO_FAMILY_SPIKES, 2, 2, 2},
      {"the second hero's drop is out of reach alone", TWO_HEROES, KELVO_FAMILY_HEROES, 2, -1, -1},
      {"without sweets nothing is left to do", PINK_STOPPER, KELVO_FAMILY_SWEETS, 4, -1, -1},
      {"a block that never cracks keeps its drop", CRACK_SHAFT, KELVO_FAMILY_CRACKING, 6, -1, -1},
      {"a crack that is never opened does nothing", TWO_WAYS_CRACK, KELVO_FAMILY_CRACKING, 2, 2, 2},
      {"the door is the way in and the stop", DOOR_STOP, KELVO_FAMILY_DOORS, 3, -1, -1},
  };
  for (const familyCase& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.record);
    EXPECT_NE(kelvoParFamilies(g_levelMaps[LEVEL]) & (1u << c.family), 0u) << kelvoParFamilyName(c.family);
    const kelvoGame begin = g_playGame;
    const kelvoParResult best = kelvoParSolve(&begin, DT, 10, 5000);
    ASSERT_TRUE(best.solved);
    EXPECT_EQ(static_cast<int>(best.moves.size()), c.optimum);
    bool cut = true;
    EXPECT_EQ(kelvoParOptimumWithout(LEVEL, STAGE, c.family, 10, 5000, &cut), c.without);
    EXPECT_FALSE(cut);
    cut = true;
    const int family = c.family;
    EXPECT_EQ(kelvoParOptimumEdited(
                  LEVEL, STAGE, [family](kelvoMap* map) { kelvoParWallFamily(map, family); }, 10, 5000, &cut),
              c.asWalls);
    EXPECT_FALSE(cut);
    // The level itself is as it was.
    start(c.record);
    const kelvoGame again = g_playGame;
    EXPECT_EQ(static_cast<int>(kelvoParSolve(&again, DT, 10, 5000).moves.size()), c.optimum);
  }
  start(TWO_WAYS);
  EXPECT_EQ(kelvoParFamilies(g_levelMaps[LEVEL]), 0u);
}

// Taking a family off, or making it walls, one family after the other on the
// same map: the cells each leaves behind.
TEST_F(SolverTest, RemovingOrWallingAFamilyLeavesWhatItHeld) {
  struct cell {
    int x, y, layer, code;
  };
  struct step {
    int family;
    bool walls;  // kelvoParWallFamily, else kelvoParRemoveFamily
    std::vector<cell> after;
  };
  struct familyEditCase {
    const char* name;
    const char* record;
    std::vector<step> steps;
  };
  const familyEditCase cases[] = {
      {"ice taken off stays shut with nothing in it, then the spike goes",
       ICE_AND_SPIKE,
       {{KELVO_FAMILY_ICE, false, {{4, 1, 0, 14}, {4, 1, 1, 0}, {5, 2, 0, 24}}},
        {KELVO_FAMILY_SPIKES, false, {{5, 2, 0, 0}}}}},
      {"wrap borders taken off are walls", OVER_THE_BORDER, {{KELVO_FAMILY_WRAP, false, {{0, 1, 0, 14}, {6, 1, 0, 14}}}}},
      {"of two heroes the first stays", TWO_HEROES, {{KELVO_FAMILY_HEROES, false, {{1, 1, 0, KELVOOBJ_HERO}, {1, 3, 0, 0}}}}},
      {"the spike made a wall leaves the ice, then the ice made a wall loses its drop",
       ICE_AND_SPIKE,
       {{KELVO_FAMILY_SPIKES, true, {{5, 2, 0, 14}, {4, 1, 0, KELVOOBJ_ICE}}},
        {KELVO_FAMILY_ICE, true, {{4, 1, 0, 14}, {4, 1, 1, 0}}}}},
      {"the second hero made a wall", TWO_HEROES, {{KELVO_FAMILY_HEROES, true, {{1, 1, 0, KELVOOBJ_HERO}, {1, 3, 0, 14}}}}},
  };
  kelvoMap map;
  map.allocTiles();
  map.reset();
  for (const familyEditCase& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.record);
    map.copyFrom(g_levelMaps[LEVEL]);
    for (const step& s : c.steps) {
      if (s.walls) {
        kelvoParWallFamily(&map, s.family);
      } else {
        kelvoParRemoveFamily(&map, s.family);
      }
      for (const cell& e : s.after) {
        EXPECT_EQ(map.getTile(e.x, e.y, e.layer), e.code) << kelvoParFamilyName(s.family) << " at " << e.x << "," << e.y;
      }
    }
  }
}

// A special tile whose behaviour the shortest solution never needs is found
// by putting a wall, then floor, in its place and solving again.
TEST_F(SolverTest, TilesThatAWallOrFloorCanStandInForAreFound) {
  struct idleCase {
    const char* name;
    const char* record;
    int optimum;
    std::vector<std::string> idle;  // "family x,y wall|floor"
  };
  const idleCase cases[] = {
      {"a spike off the way is idle, the ice holding the drop is not", ICE_AND_SPIKE, 2, {"spikes 5,2 floor"}},
      {"a door passed once could be floor", DOOR_PASSED, 2, {"doors 2,1 floor"}},
      {"a door that is the way in and the stop is needed", DOOR_STOP, 3, {}},
      {"a crack never opened could be a wall or floor", TWO_WAYS_CRACK, 2,
       {"cracking 6,1 wall", "cracking 6,1 floor"}},
      {"a cracking block holding the drop is needed", CRACK_SHAFT, 6, {}},
  };
  for (const idleCase& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.record);
    std::vector<std::string> found;
    for (const kelvoParIdleTile& t : kelvoParIdleTiles(LEVEL, STAGE, c.optimum, 5000)) {
      EXPECT_FALSE(t.cut);
      found.push_back(std::string(kelvoParFamilyName(t.tile.family)) + " " + std::to_string(t.tile.x) + "," +
                      std::to_string(t.tile.y) + (t.wall ? " wall" : " floor"));
    }
    EXPECT_EQ(found, c.idle);
    // The level itself is as it was.
    start(c.record);
    const kelvoGame again = g_playGame;
    EXPECT_EQ(static_cast<int>(kelvoParSolve(&again, DT, 10, 5000).moves.size()), c.optimum);
  }
}

// Standing in for one tile: a wall keeps nothing of what it held, floor sets
// free what ice held and leaves what a cracking block held where it lay.
TEST_F(SolverTest, AStandInWallOrFloorKeepsWhatTheTileHeldAsItsBreakingWould) {
  kelvoMap map;
  map.allocTiles();
  map.reset();
  start(ICE_AND_SPIKE);
  const kelvoParTile ice{4, 1, KELVOOBJ_ICE, KELVO_FAMILY_ICE};
  map.copyFrom(g_levelMaps[LEVEL]);
  kelvoParReplaceTile(&map, ice, false);
  EXPECT_EQ(map.getTile(4, 1, 0), KELVOOBJ_CRYSTAL);
  EXPECT_EQ(map.getTile(4, 1, 1), 0);
  map.copyFrom(g_levelMaps[LEVEL]);
  kelvoParReplaceTile(&map, ice, true);
  EXPECT_EQ(map.getTile(4, 1, 0), 14);
  EXPECT_EQ(map.getTile(4, 1, 1), 0);

  start(CRACK_SHAFT);
  const std::vector<kelvoParTile> tiles = kelvoParSpecialTiles(g_levelMaps[LEVEL]);
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0].family, KELVO_FAMILY_CRACKING);
  EXPECT_EQ(tiles[0].x, 1);
  EXPECT_EQ(tiles[0].y, 4);
  map.copyFrom(g_levelMaps[LEVEL]);
  kelvoParReplaceTile(&map, tiles[0], false);
  EXPECT_EQ(map.getTile(1, 4, 0), 0);
  EXPECT_EQ(map.getTile(1, 4, 1), KELVOOBJ_CRYSTAL);
  map.copyFrom(g_levelMaps[LEVEL]);
  kelvoParReplaceTile(&map, tiles[0], true);
  EXPECT_EQ(map.getTile(1, 4, 0), 14);
  EXPECT_EQ(map.getTile(1, 4, 1), 0);

  // A spike is a wall on three sides already: only floor stands in for it.
  start(ICE_AND_SPIKE);
  bool spike = false;
  for (const kelvoParTile& t : kelvoParSpecialTiles(g_levelMaps[LEVEL])) {
    if (t.family != KELVO_FAMILY_SPIKES) continue;
    spike = true;
    EXPECT_FALSE(kelvoParTileCanBeWall(t));
  }
  EXPECT_TRUE(spike);
}

TEST_F(SolverTest, SweetLinesReadyOrToBeBuilt) {
  start(PINK_STOPPER);
  // Yellow: (2,1), (2,2), (5,3); pink: (1,1), (1,3), (5,2).
  EXPECT_FALSE(kelvoParSweetLineReady(g_levelMaps[LEVEL], 0));
  EXPECT_FALSE(kelvoParSweetLineReady(g_levelMaps[LEVEL], 1));
  EXPECT_FALSE(kelvoParSweetLineReady(g_levelMaps[LEVEL], 2));
  const char* ready =
      "5 6 3 1\n0\n"
      " 14  14  14  14  14  14\n"
      " 14 139   0 139 139  14\n"
      " 14  14  14  14  14  14\n";
  start(ready);
  EXPECT_TRUE(kelvoParSweetLineReady(g_levelMaps[LEVEL], 0));
}

TEST_F(SolverTest, ClearingOrderAndSweetStoppers) {
  start(PINK_STOPPER);
  const kelvoGame begin = g_playGame;
  const kelvoParResult best = kelvoParSolve(&begin, DT, 12, 20000);
  ASSERT_TRUE(best.solved);
  kelvoGame game = begin;
  const std::vector<uint32_t> events = kelvoParClearEvents(&game, best.moves, DT);
  ASSERT_TRUE(game.isComplete());
  // Yellow first, then pink: three of each.
  EXPECT_EQ(events, (std::vector<uint32_t>{3u, 3u << 8}));
  // Pink first, or both at once, is out of reach.
  const kelvoParResult other = kelvoParSolveOtherClearing(&begin, events, DT, 12, 20000);
  EXPECT_FALSE(other.solved);
  EXPECT_FALSE(other.exhausted);

  game = begin;
  const std::vector<kelvoParSweetStop> stops = kelvoParSweetStops(&game, best.moves, DT);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].move, 0);
  EXPECT_EQ(stops[0].moverType, KELVOOBJ_JUBIX_1);
  EXPECT_EQ(stops[0].sweetType, KELVOOBJ_JUBIX_2);
  EXPECT_EQ(stops[0].x, 1);
  EXPECT_EQ(stops[0].y, 3);

  // Clear events count each colour in its own byte.
  kelvoParSweetCount before{{4, 3, 1}}, after{{0, 3, 0}};
  EXPECT_EQ(kelvoParClearEvent(before, after), 4u | (1u << 16));
  EXPECT_EQ(kelvoParClearEvent(after, after), 0u);
}

TEST_F(SolverTest, BumpingBackAndForthIsFound) {
  struct bumpCase {
    const char* name;
    std::vector<kelvoParMove> moves;
    bool bumps;
  };
  const bumpCase cases[] = {
      {"down up down up", {{0, 2}, {0, 0}, {0, 2}, {0, 0}}, true},
      {"right left right left after a start", {{0, 0}, {0, 1}, {0, 3}, {0, 1}, {0, 3}}, true},
      {"down up down: one return", {{0, 2}, {0, 0}, {0, 2}}, false},
      {"two heroes taking turns", {{0, 2}, {1, 0}, {0, 2}, {1, 0}}, false},
      {"a square", {{0, 0}, {0, 1}, {0, 2}, {0, 3}}, false},
      {"back and forth on two axes", {{0, 2}, {0, 0}, {0, 1}, {0, 3}}, false},
  };
  for (const bumpCase& c : cases) EXPECT_EQ(kelvoParHasBumping(c.moves), c.bumps) << c.name;

  // The crack shaft can only be solved by bumping; two ways is clean.
  start(CRACK_SHAFT);
  kelvoGame begin = g_playGame;
  const kelvoParResult best = kelvoParSolve(&begin, DT, 10, 1000);
  ASSERT_TRUE(best.solved);
  ASSERT_EQ(best.moves.size(), 6u);
  std::vector<kelvoParMove> example;
  bool complete = false;
  EXPECT_TRUE(kelvoParOptimalBumps(&begin, 6, DT, 1000, &example, &complete));
  EXPECT_TRUE(complete);
  EXPECT_TRUE(kelvoParHasBumping(example));
  start(TWO_WAYS);
  begin = g_playGame;
  EXPECT_FALSE(kelvoParOptimalBumps(&begin, 2, DT, 1000, &example, &complete));
  EXPECT_TRUE(complete);
}

}  // namespace
