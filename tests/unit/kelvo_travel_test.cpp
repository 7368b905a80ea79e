// Travels that would never end on their own: a mover going round a circuit
// (a wrap border into a portal that sends it back, a slide round a wrap frame)
// or movers waiting on each other must be stopped soon, so the board settles
// after every move instead of moving for minutes or for ever. The frame counts bound how much game time a move may
// take at the fixed step; they count frames, not wall-clock time.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoState.h"
#include "boardcheck.h"
#include "rules_fuzz_level.h"
#include "testsupport.h"

namespace {

const int LEVEL = 381;
const int STAGE = 88;
const int TIER = 29;
const float DT = 1.0f / 60.0f;
// No move of a real level needs this much game time; the old step bound let
// a portal circuit run for over three minutes.
const float MAX_SETTLE_SECONDS = 10.0f;

void resetServices() {
  kelvoServicesReset();
  kelvoInitState();
  g_currentProfile->currentTier = TIER;
  g_currentProfile->currentStage = STAGE;
  g_currentProfile->currentLevel = LEVEL;
}

struct circuit {
  const char* name;
  const char* map;
  const char* moves;
  const char* state;
  int message;
  const char* checks;
};

// Small boards in wrap frames: rows and columns continue across the borders.
const std::vector<circuit>& circuits() {
  static const std::vector<circuit> table = {
      // Right from (2,1): the portal at (5,1) sends the hero to (1,1), and on
      // through its start cell, again and again.
      {"only hero through a portal circuit past its start",
       "5 7 3 1 0\n2 10 10 10 10 10 3\n11 47 49 0 0 47 13\n4 12 12 12 12 12 5\n", "0:R", "failed", 130,
       "heroes=1"},
      // Left from (4,2): the portal at (2,2) sends the hero to (1,1), the first
      // other portal; on across the wrap border into the portal at (5,1), which
      // sends it back to (1,1). It only ever arrives at (5,1), never on its
      // start cell, so the start-cell rule never sees the circuit.
      {"hero wrapping into a portal that returns it",
       "5 7 4 1 0\n2 10 10 10 10 10 3\n11 47 0 0 0 47 13\n11 14 47 0 49 14 13\n4 12 12 12 12 12 5\n", "0:L",
       "failed", 130, "o0=5,1"},
      // The slide round a wrap frame with another hero in play.
      {"endless wrap slide, second hero resting",
       "5 6 5 1 0\n2 10 10 10 10 3\n11 49 0 0 0 13\n11 14 14 14 14 13\n11 0 0 0 49 13\n4 12 12 12 12 5\n", "0:R",
       "failed", 130, "heroes=2"},
  };
  return table;
}

class TravelCircuit : public ::testing::TestWithParam<circuit> {
 protected:
  void SetUp() override { resetServices(); }
};

TEST_P(TravelCircuit, EndsWithinBoundedFrames) {
  const circuit& c = GetParam();
  const char* reason = nullptr;
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, c.map, 0, &reason)) << (reason ? reason : "");
  kelvoGame* game = &g_playGame;
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
  logCapture log;
  const int maxFrames = static_cast<int>(MAX_SETTLE_SECONDS / DT);
  std::istringstream moves(c.moves);
  std::string move;
  while (moves >> move) {
    int slot = 0, direction = 0;
    ASSERT_TRUE(kelvoRunParseMove(move.c_str(), &slot, &direction));
    const int frames = kelvoRunMove(game, slot, direction, DT);
    ASSERT_TRUE(kelvoRunIsSettled(game)) << move << "\n" << kelvoRunDescribe(game);
    EXPECT_LE(frames, maxFrames) << move << "\n" << kelvoRunDescribe(game);
  }
  boardCheckEnd(*game, c.state, 1, c.message);
  EXPECT_TRUE(log.contains("never came to rest; its travel ends"));
  std::istringstream checks(c.checks);
  std::string token;
  while (checks >> token) EXPECT_TRUE(boardCheckToken(*game, token)) << token;
}

std::string circuitName(const ::testing::TestParamInfo<circuit>& info) { return boardParamName(info.param.name); }

INSTANTIATE_TEST_SUITE_P(Travel, TravelCircuit, ::testing::ValuesIn(circuits()), circuitName);

// Movers whose ways are blocked by each other, each waiting for the next to
// move on, set going by hand as a push or a portal would: every member of the
// ring stops where it stands and the board settles.
struct waitRing {
  const char* name;
  const char* map;
  int movers;  // objects 0..movers-1 are set going
  int dx[3];
};

const std::vector<waitRing>& waitRings() {
  static const std::vector<waitRing> table = {
      {"two blocks head on", "5 6 4 1 0\n14 14 14 14 14 14\n14 0 139 140 0 14\n14 49 14 14 14 14\n14 14 14 14 14 14\n",
       2, {1, -1, 0}},
      {"a wrapped row packed with sliding blocks",
       "5 5 4 1 0\n2 10 10 10 3\n11 139 140 141 13\n11 49 14 14 13\n4 12 12 12 5\n", 3, {1, 1, 1}},
  };
  return table;
}

class WaitRing : public ::testing::TestWithParam<waitRing> {
 protected:
  void SetUp() override { resetServices(); }
};

TEST_P(WaitRing, EveryMemberStops) {
  const waitRing& r = GetParam();
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, r.map, 0));
  kelvoGame* game = &g_playGame;
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
  int startX[3] = {}, startY[3] = {};
  for (int i = 0; i < r.movers; ++i) {
    kelvoMovableObj& o = game->movableObjs[i];
    startX[i] = o.x;
    startY[i] = o.y;
    o.moving = true;
    o.moveTested = false;
    o.dx = r.dx[i];
    o.dy = 0;
  }
  logCapture log;
  const int frames = kelvoRunUntilSettled(game, DT, false, MAX_SETTLE_SECONDS);
  ASSERT_TRUE(kelvoRunIsSettled(game)) << kelvoRunDescribe(game);
  EXPECT_LE(frames, 2);
  EXPECT_TRUE(log.contains("Objects waiting on each other stop\n"));
  for (int i = 0; i < r.movers; ++i) {
    SCOPED_TRACE(i);
    const kelvoMovableObj& o = game->movableObjs[i];
    EXPECT_FALSE(o.moving);
    EXPECT_EQ(o.x, startX[i]);
    EXPECT_EQ(o.y, startY[i]);
  }
}

std::string waitRingName(const ::testing::TestParamInfo<waitRing>& info) { return boardParamName(info.param.name); }

INSTANTIATE_TEST_SUITE_P(Travel, WaitRing, ::testing::ValuesIn(waitRings()), waitRingName);

// The bound ends a travel at a step start, where the pusher of the block whose
// travel ends has already decided to follow it into its cell: the pusher
// stops behind it instead of on it. The block, at rest, pushes nothing any
// more, so the next push moves it on.
TEST(TravelBound, PushersStopBehindTheBlockWhoseTravelEnds) {
  resetServices();
  // A hero pushing two sweets along a corridor to the wall.
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL,
                                 "5 10 3 1 0\n14 14 14 14 14 14 14 14 14 14\n14 49 139 140 0 0 0 0 0 14\n"
                                 "14 14 14 14 14 14 14 14 14 14\n",
                                 0));
  kelvoGame* game = &g_playGame;
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
  kelvoMovableObj& first = game->movableObjs[0];
  kelvoMovableObj& second = game->movableObjs[1];
  kelvoMovableObj& hero = game->movableObjs[2];
  ASSERT_EQ(hero.type, KELVOOBJ_HERO);
  game->forceMove(0, KELVO_MOVE_RIGHT);
  for (int frame = 0; frame < 120; ++frame) {
    kelvoRunFrame(game, DT, true, false, false);
    if (first.x == 4 && first.progress == 0.0f && first.moveTested && hero.progress == 0.0f && hero.moveTested) break;
  }
  ASSERT_EQ(first.x, 4);
  ASSERT_EQ(hero.x, 3);
  first.travelSteps = KELVOGAME_MAX_TRAVEL_STEPS;
  logCapture log;
  kelvoRunUntilSettled(game, DT, false, MAX_SETTLE_SECONDS);
  ASSERT_TRUE(kelvoRunIsSettled(game)) << kelvoRunDescribe(game);
  EXPECT_TRUE(log.contains("Object 0 never came to rest; its travel ends\n"));
  EXPECT_EQ(first.x, 4);
  EXPECT_EQ(hero.x, 3);
  EXPECT_EQ(second.x, 8);
  kelvoRunMove(game, 0, KELVO_MOVE_RIGHT, DT);
  ASSERT_TRUE(kelvoRunIsSettled(game)) << kelvoRunDescribe(game);
  EXPECT_EQ(first.x, 7);
  EXPECT_EQ(hero.x, 6);
  EXPECT_EQ(second.x, 8);
}

// Inputs the rules fuzzer found, replayed the way it plays them: each move
// must leave a settled board, and soon.
class FuzzFinding : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    resetServices();
    initSinTable();
    s_boardCellLayout.cellWidth = s_boardCellLayout.cellHeight = 32.0f;
  }
};

TEST_P(FuzzFinding, EveryMoveSettles) {
  std::string bytes;
  ASSERT_TRUE(testReadFile(testSourcePath(std::string("tests/data/fuzz/") + GetParam()), &bytes));
  rulesFuzz::byteReader in{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0};
  const int flags = rulesFuzz::levelFlags(in);
  const std::string level = rulesFuzz::buildLevel(in);
  ASSERT_TRUE(kelvoRunLoadRecord(rulesFuzz::LEVEL, level.c_str(), flags));
  kelvoGame* game = &g_playGame;
  ASSERT_TRUE(kelvoRunStartLevel(game, rulesFuzz::LEVEL, rulesFuzz::STAGE, 1.0f / 30.0f));
  // Knots the exact-repeat test cannot see end at the time bound.
  const int maxFrames = static_cast<int>((KELVOGAME_MAX_TRAVEL_SECONDS + 5.0f) * 30.0f);
  int played = 0;
  for (int m = 0; m < rulesFuzz::MAX_MOVES && in.at < in.size; ++m, ++played) {
    const int move = in.next();
    const int frames = kelvoRunMove(game, rulesFuzz::moveSlot(move), rulesFuzz::moveDirection(move), 1.0f / 30.0f);
    ASSERT_TRUE(kelvoRunIsSettled(game)) << "move " << m << "\n" << kelvoRunDescribe(game);
    EXPECT_LE(frames, maxFrames) << "move " << m << "\n" << kelvoRunDescribe(game);
  }
  EXPECT_GT(played, 0);
}

// A hero circling between portals; two blocks sent head on into each other by
// portals; a hero pushing a block round a wrapped row; blocks, a pair block and
// a hero going round through portals with a pusher waiting on them.
INSTANTIATE_TEST_SUITE_P(Rules, FuzzFinding,
                         ::testing::Values("rules-never-settles.bin", "rules-blocks-wait-on-each-other.bin",
                                           "rules-push-round-a-wrapped-row.bin", "rules-portal-traffic-jam.bin"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return boardParamName(info.param);
                         });

}  // namespace
