// The debug solver on tiny maps, and the par solver's search and replay.
#include <gtest/gtest.h>

#include <string>

#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSolver.h"
#include "puzzle/rules/kelvoState.h"
#include "testsupport.h"

namespace {

const int LEVEL = 381;
const int STAGE = 88;
const float DT = 1.0f / 60.0f;

// Right then down, or down then right: two shortest solutions.
const char* TWO_WAYS =
    "5 7 5 1\n2\n1 2\n0 0\n"
    "14 14 14 14 14 14 14\n"
    "14 49  0  0  0  0 14\n"
    "14  0  0  0  0  0 14\n"
    "14  0  0  0  0 23 14\n"
    "14 14 14 14 14 14 14\n";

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
    "5 7 5 2\n0\n"
    "14 14 14 14 14 14 14\n"
    "14 49  0  0  0  0 14\n"
    "14  0  0  0  0  0 14\n"
    "14  0  0  0  0 23 14\n"
    "14 14 14 14 14 14 14\n"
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

TEST_F(SolverTest, RunnerWaitsForTheLightOfAHeroAtRest) {
  for (float dt : {1.0f / 60.0f, 1.0f / 30.0f}) {
    start(LIGHT_TARGET);
    kelvoRunMove(&g_playGame, 0, 1, dt);
    EXPECT_TRUE(g_playGame.isComplete()) << kelvoRunDescribe(&g_playGame);
    EXPECT_EQ(g_playGame.getNumMoves(), 1);
  }
}

}  // namespace
