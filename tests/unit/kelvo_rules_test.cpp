// Golden scenarios of the tile behaviours on top of the simulation: conveyors,
// switches and lanterns, sweets, ghosts and dark levels. Each is a tiny level,
// a move script played at a fixed 1/60 s until the board settles after each
// move, and the end state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fx/particle.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoLight.h"
#include "puzzle/rules/headless/kelvoServicesRecord.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTiles.h"
#include "boardcheck.h"
#include "testsupport.h"

namespace {

const int LEVEL = 381;
const int STAGE = 88;
const int TIER = 29;
const float DT = 1.0f / 60.0f;
const int DARK = KELVOMAP_FLAG_DARK;

struct scenario {
  const char* name;
  int flags;           // level flags of the map
  const char* map;     // one map record
  const char* script;  // SLOT:DIR ...
  const char* state;   // end state name
  int moves;
  int message;
  const char* checks;
};

// A conveyor row between wrap borders at columns 0 and 10; the hero comes up
// onto the conveyor and is stopped there by the wall above it.
const char* CONVEYOR_RESTING = R"(5 11 5 1 0
 2 10 10 10 10 10 10 10 10 10  3
11  0  0 14  0  0  0  0  0  0 13
11 23  0 145 0  0  0  0  0 14 13
11  0  0 49  0  0  0  0  0  0 13
 4 12 12 12 12 12 12 12 12 12  5
)";

// The same row; the hero crosses it from above and stops two rows below.
const char* CONVEYOR_CROSSING = R"(5 11 7 1 0
 2 10 10 10 10 10 10 10 10 10  3
11  0  0 49  0  0  0  0  0  0 13
11 23  0 145 0  0  0  0  0 14 13
11  0  0  0  0  0  0  0  0  0 13
11  0  0  0  0  0  0  0  0  0 13
11  0  0 14  0  0  0  0  0  0 13
 4 12 12 12 12 12 12 12 12 12  5
)";

// A conveyor in a row closed by walls, not by wrap borders.
const char* CONVEYOR_OPEN = R"(5 7 5 1 0
14 14 14 14 14 14 14
14  0  0 14  0 23 14
14 65  0 145 0  0 14
14  0  0 49  0  0 14
14 14 14 14 14 14 14
)";

// A lantern under the hero's stopping cell; a switch-on block (121) or not.
const char* LANTERN_SWITCH_OFF = "5 7 3 1 0\n14 14 14 14 14 14 14\n14 49 0 0 0 14 14\n14 14 14 14 114 14 14\n";
const char* LANTERN_SWITCH_ON = "5 7 3 1 0\n14 14 14 14 14 14 14\n14 49 0 0 0 14 14\n14 14 14 14 114 14 121\n";

// Gold turns a blue lantern gold; after the gold block the hero is plain again.
const char* LANTERN_GOLD = "5 10 3 1 0\n14 14 14 14 14 14 14 14 14 14\n14 23 49 65 0 0 0 67 0 14\n"
                           "14 14 14 14 14 113 14 14 14 121\n";

// A ghost walking right past a blue lantern while the hero walks to the drop.
const char* LANTERN_GHOST = R"(5 9 5 2 0
14 14 14 14 14 14 14 14 14
14 49  0  0  0  0  0 23 14
14 14 14 14 14 14 14 14 14
14 117 0  0  0  0  0  0 14
14 14 14 113 14 14 14 14 121
0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0
0 43 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0
)";

// A sweet pushed into the top of a column of equal sweets.
const char* SWEETS_COLUMN_OF_THREE = R"(5 7 5 1 0
14 14 14 14 14 14 14
14 49 139 0 0 14 14
14 14 14 14 139 14 14
14 14 14 14 139 14 14
14 14 14 14 14 14 14
)";

const char* SWEETS_COLUMN_OF_FOUR = R"(5 7 6 1 0
14 14 14 14 14 14 14
14 49 139 0 0 14 14
14 14 14 14 139 14 14
14 14 14 14 139 14 14
14 14 14 14 139 14 14
14 14 14 14 14 14 14
)";

// Two in a row and two in a column that share one: an L of three.
const char* SWEETS_L_SHAPE = R"(5 8 4 1 0
14 14 14 14 14 14 14 14
14 49 139 0 0 139 14 14
14 14 14 14 139 14 14 14
14 14 14 14 14 14 14 14
)";

// Different sweets in a line do not match.
const char* SWEETS_MIXED = R"(5 7 5 1 0
14 14 14 14 14 14 14
14 49 139 0 0 14 14
14 14 14 14 140 14 14
14 14 14 14 139 14 14
14 14 14 14 14 14 14
)";

// The pushed sweet stops at column 6, next to column 7; the line goes on
// across the wrap border to column 1.
const char* SWEETS_ACROSS_WRAP = "5 9 3 1 0\n 2 10 10 10 10 10 10 10 3\n11 139 14 49 139 0 0 139 13\n"
                                 " 4 12 12 12 12 12 12 12 5\n";

// The third sweet of the column is frozen in ice on layer 1.
const char* SWEETS_UNDER_ICE = R"(5 7 5 2 0
14 14 14 14 14 14 14
14 49 139 0 0 14 14
14 14 14 14 139 14 14
14 14 14 14 75 14 14
14 14 14 14 14 14 14
0 0 0 0 0 0 0
0 0 0 0 0 0 0
0 0 0 0 0 0 0
0 0 0 0 139 0 0
0 0 0 0 0 0 0
)";

// A ghost on a right-hand direction tile in the lower corridor.
const char* GHOST_BUDGET = R"(5 9 5 2 0
14 14 14 14 14 14 14 14 14
14 49  0  0 14  0  0  0 14
14 14 14 14 14 14 14 14 14
14 117 0  0  0  0  0  0 14
14 14 14 14 14 14 14 14 14
0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0
0 43 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0
)";

// The ghost turns down on a direction tile and stops at the wall below.
const char* GHOST_TURN = R"(5 9 7 2 0
14 14 14 14 14 14 14 14 14
14 49  0  0  0  0  0  0 14
14 14 14 14 14 14 14 14 14
14 117 0  0  0  0  0  0 14
14 14 14  0 14 14 14 14 14
14 14 14 14 14 14 14 14 14
14 14 14 14 14 14 14 14 14
0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0
0 43 0 41 0 0 0 0 0
0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0 0
)";

// A hero running into a resting ghost.
const char* GHOST_HERO_RUNS_IN = "5 6 3 1 0\n14 14 14 14 14 14\n14 49 0 0 117 14\n14 14 14 14 14 14\n";

// A ghost walking up onto a resting hero while another hero moves.
const char* GHOST_CATCHES = R"(5 7 5 2 0
14 14 14 14 14 14 14
14 49 14  0  0  0 14
14  0 14 14 14 14 14
14 117 14 49 0  0 14
14 14 14 14 14 14 14
0 0 0 0 0 0 0
0 0 0 0 0 0 0
0 0 0 0 0 0 0
0 40 0 0 0 0 0
0 0 0 0 0 0 0
)";

// Dark levels: a drop and a blue beam block the hero's beams cannot reach.
const char* DARK_UNLIT_TARGET = R"(5 7 4 1 0
14 14 14 14 14 14 14
14 49  0 23  0 14 14
14 14 14 14 14 14 14
14 14 126 14 14 14 14
)";

const char* DARK_NO_TARGET = "5 7 3 1 0\n14 14 14 14 14 14 14\n14 49 0 23 0 14 14\n14 14 14 14 14 14 14\n";

const std::vector<scenario>& scenarios() {
  static const std::vector<scenario> table = {
      // ---- conveyors --------------------------------------------------------------
      {"a resting hero in the line is carried and the row rotates between its borders", 0, CONVEYOR_RESTING, "0:U",
       "playing", 1, 0, "o0=4,2 t1,2=14 t2,2=23 t9,2=0 t3,2=0"},
      {"a hero crossing the line is not carried but the row still rotates", 0, CONVEYOR_CROSSING, "0:D", "playing", 1,
       0, "o0=3,4 t1,2=14 t2,2=23 t3,2=0"},
      {"a conveyor in a line without wrap borders is used up but moves nothing", 0, CONVEYOR_OPEN, "0:U", "playing", 1,
       0, "o0=3,2 t1,2=65 t5,1=23 l0:3,2=0"},
      // ---- switches and lanterns -------------------------------------------------------
      {"with the switch off a hero next to a red lantern changes nothing", 0, LANTERN_SWITCH_OFF, "0:R", "playing", 1,
       0, "o0=4,1 t4,2=114"},
      {"with the switch on the hero turns the red lantern blue and completes", 0, LANTERN_SWITCH_ON, "0:R",
       "complete", 1, 0, "t4,2=113"},
      {"a hero carrying gold turns a blue lantern gold", 0, LANTERN_GOLD, "0:R", "playing", 1, 0,
       "o0=8,1 t5,2=112 t7,1=0"},
      {"without gold again the hero turns it back to blue, which completes", 0, LANTERN_GOLD, "0:R 0:L", "complete", 2,
       0, "t5,2=113 pickups=2"},
      {"a ghost walking past turns a lantern red, which keeps the level open", 0, LANTERN_GHOST, "0:R", "playing", 1,
       0, "o0=7,1 o1=7,3 t3,4=114 pickups=1"},
      // ---- sweets ------------------------------------------------------------------------
      {"three in a column vanish and the level completes after the fade", 0, SWEETS_COLUMN_OF_THREE, "0:R",
       "complete", 1, 0, "o0=gone o1=gone o2=gone p3=3,1"},
      {"four in a column all vanish", 0, SWEETS_COLUMN_OF_FOUR, "0:R", "complete", 1, 0,
       "o0=gone o1=gone o2=gone o3=gone"},
      {"an L of three does not match", 0, SWEETS_L_SHAPE, "0:R", "playing", 1, 0, "o0=4,1 o1=5,1 o2=4,2"},
      {"different sweets in a line do not match", 0, SWEETS_MIXED, "0:R", "playing", 1, 0, "o0=4,1 o1=4,2 o2=4,3"},
      {"a line across a wrap border is one line", 0, SWEETS_ACROSS_WRAP, "0:R", "complete", 1, 0,
       "o0=gone o1=gone o2=gone p3=5,1"},
      {"a sweet on layer 1 does not extend a line", 0, SWEETS_UNDER_ICE, "0:R", "playing", 1, 0,
       "o0=4,1 o1=4,2 o2=4,3"},
      // ---- ghosts -------------------------------------------------------------------------
      {"a ghost goes exactly as far as the hero went", 0, GHOST_BUDGET, "0:R", "playing", 1, 0, "o0=3,1 o1=3,3"},
      {"a ghost follows a direction tile down and stops at a wall", 0, GHOST_TURN, "0:R", "playing", 1, 0,
       "o0=7,1 o1=3,4"},
      {"a hero running into a ghost is caught", 0, GHOST_HERO_RUNS_IN, "0:R", "failed", 1, KELVOGAME_MSG_CAUGHT,
       "o0=out o1=out heroes=0"},
      {"a ghost walking onto a resting hero catches it", 0, GHOST_CATCHES, "1:R", "playing", 1, 0,
       "o0=out o1=5,3 o2=out heroes=1"},
      // ---- dark levels ----------------------------------------------------------------------
      {"after a move an unlit beam target keeps the level from completing", DARK, DARK_UNLIT_TARGET, "0:R", "playing",
       1, 0, "o1=4,1 pickups=1"},
      {"a dark level without targets completes as any other", DARK, DARK_NO_TARGET, "0:R", "complete", 1, 0,
       "pickups=1"},
  };
  return table;
}

// ---- running and checking -----------------------------------------------------------

void checkToken(const kelvoGame& game, const std::string& token) {
  SCOPED_TRACE(token);
  if (!boardCheckToken(game, token)) ADD_FAILURE() << "unknown check";
}

void resetServices() {
  kelvoServicesReset();
  kelvoInitState();
  g_currentProfile->currentTier = TIER;
  g_currentProfile->currentStage = STAGE;
  g_currentProfile->currentLevel = LEVEL;
  s_boardCellLayout.cellWidth = 32.0f;
  s_boardCellLayout.cellHeight = 32.0f;
  particleClearAll();
}

// Loads a map as the test level and plays until the first move can be made.
void startLevel(kelvoGame* game, const char* map, int flags) {
  const char* reason = nullptr;
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, map, flags, &reason)) << (reason ? reason : "");
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
}

void runFrames(kelvoGame* game, float seconds) {
  for (float t = 0.0f; t < seconds - 1e-4f; t += DT) kelvoRunFrame(game, DT, true, false, false);
}

class RulesScenario : public ::testing::TestWithParam<scenario> {
 protected:
  void SetUp() override { resetServices(); }
};

TEST_P(RulesScenario, EndsAsExpected) {
  const scenario& s = GetParam();
  kelvoGame* game = &g_playGame;
  startLevel(game, s.map, s.flags);
  ASSERT_NO_FATAL_FAILURE(boardPlayScript(game, s.script, DT));
  boardCheckEnd(*game, s.state, s.moves, s.message);
  std::istringstream checks(s.checks);
  std::string token;
  while (checks >> token) checkToken(*game, token);
}

std::string scenarioName(const ::testing::TestParamInfo<scenario>& info) { return boardParamName(info.param.name); }

INSTANTIATE_TEST_SUITE_P(Rules, RulesScenario, ::testing::ValuesIn(scenarios()), scenarioName);

class KelvoRules : public ::testing::Test {
 protected:
  void SetUp() override { resetServices(); }
  kelvoGame* game = &g_playGame;
};

// ---- conveyors ---------------------------------------------------------------------------

TEST_F(KelvoRules, ConveyorContentSlidesInOverOneSecond) {
  startLevel(game, CONVEYOR_RESTING, 0);
  kelvoRunMove(game, 0, KELVO_MOVE_UP, DT);
  // Column 1 took the content of column 9 across the left border; the shift
  // ran before the cells after the conveyor's own cell were stepped.
  const float before = game->getConveyorCell(1, 2)->timer;
  EXPECT_TRUE(game->isConveyorFromEdge(1, 2));
  EXPECT_FALSE(game->isConveyorFromEdge(5, 2));
  runFrames(game, before - 0.5f);
  const vec2 offset = game->getConveyorOffset(1, 2);
  EXPECT_NEAR(offset.x, -powf(0.5f, 1.5f), 1e-3f);
  EXPECT_EQ(offset.y, 0.0f);
  runFrames(game, 0.6f);
  EXPECT_FALSE(game->isConveyorFromEdge(1, 2));
  EXPECT_EQ(game->getConveyorOffset(1, 2).x, 0.0f);
  EXPECT_EQ(game->getConveyorCell(-1, 0), nullptr);
  EXPECT_EQ(game->getConveyorCell(11, 0), nullptr);
}

TEST_F(KelvoRules, TwoTriggersInOneFrameShiftInRowMajorOrder) {
  // A column conveyor at (5, 1) comes before a row conveyor at (3, 2): the
  // column moves down first, then the row moves right through the crossing.
  const char* map = R"(5 11 7 1 0
 2 10 10 10 10 10 10 10 10 10  3
11  0  0  0  0 23  0  0  0  0 13
11  0  0  0 65  0  0  0  0  0 13
11  0  0  0  0  0  0  0  0  0 13
11  0  0  0  0  0  0  0  0  0 13
11  0  0  0  0  0  0  0  0  0 13
 4 12 12 12 12 12 12 12 12 12  5
)";
  startLevel(game, map, 0);
  game->hasConveyors = true;
  game->triggerConveyor(145, 3, 2);
  game->triggerConveyor(143, 5, 1);
  kelvoSetCurrentGame(game);
  enginePushDeltaSecs(DT);
  game->updateConveyors();
  enginePopDeltaSecs();
  const kelvoMap* m = game->getMap();
  EXPECT_EQ(m->getTile(6, 2, 0), 23);  // down the column, then right along the row
  EXPECT_EQ(m->getTile(5, 2, 0), 65);
  EXPECT_EQ(m->getTile(5, 3, 0), 0);
  EXPECT_FALSE(game->getConveyorCell(3, 2)->triggered);
  EXPECT_FALSE(game->getConveyorCell(5, 1)->triggered);
  EXPECT_EQ(g_kelvoServiceLog.sounds[78], 2);
}

TEST_F(KelvoRules, OpenConveyorLineIsRefusedWithALogLine) {
  startLevel(game, CONVEYOR_OPEN, 0);
  logCapture log;
  kelvoRunMove(game, 0, KELVO_MOVE_UP, DT);
  EXPECT_TRUE(log.contains("Trigger conveyor"));
  EXPECT_TRUE(log.contains("no closed line"));
  EXPECT_EQ(g_kelvoServiceLog.sounds[78], 0);
}

// ---- switches -------------------------------------------------------------------------

TEST_F(KelvoRules, SwitchBlocksAndLanternsFollowTheSwitch) {
  const char* map = "5 7 3 1 0\n14 14 14 14 14 14 14\n14 49 0 0 120 14 14\n14 14 120 114 14 14 23\n";
  startLevel(game, map, 0);
  EXPECT_FALSE(game->switchOn);
  EXPECT_EQ(game->getCellAnimKind(3, 2), 9);    // a lantern with the switch off
  kelvoRunMove(game, 0, KELVO_MOVE_RIGHT, DT);  // passes the lantern, runs into the off block
  EXPECT_TRUE(game->switchOn);
  EXPECT_EQ(game->getMap()->getTile(4, 1, 0), KELVOOBJ_SWITCH_ON);
  EXPECT_EQ(game->getMap()->getTile(2, 2, 0), KELVOOBJ_SWITCH_ON);
  EXPECT_EQ(g_kelvoServiceLog.sounds[43], 1);
  // Switching on lit the lantern next to the hero's stopping cell at once.
  EXPECT_EQ(game->getMap()->getTile(3, 2, 0), 113);
  kelvoRunMove(game, 0, KELVO_MOVE_LEFT, DT);
  kelvoRunMove(game, 0, KELVO_MOVE_RIGHT, DT);  // into the on block: off again
  EXPECT_FALSE(game->switchOn);
  EXPECT_EQ(game->getMap()->getTile(4, 1, 0), KELVOOBJ_SWITCH_OFF);
  EXPECT_EQ(game->getMap()->getTile(2, 2, 0), KELVOOBJ_SWITCH_OFF);
  EXPECT_EQ(game->getCellAnimKind(3, 2), 9);
  EXPECT_EQ(g_kelvoServiceLog.sounds[44], 1);
  EXPECT_EQ(game->state, KELVOGAME_STATE_PLAYING);
}

TEST_F(KelvoRules, LanternAcrossAWrapBorderIsANeighbour) {
  const char* map = "5 6 3 1 0\n 2 10 10 10 10 3\n11 0 49 0 0 13\n 4 12 12 12 12 5\n";
  startLevel(game, map, 0);
  game->switchOn = true;
  kelvoMap* m = game->getMap();
  m->setTile(4, 1, 0, 114);
  game->movableObjs[0].x = 1;  // next to the left border; column 4 lies across it
  EXPECT_TRUE(game->lightLanternsNear(&game->movableObjs[0]) || m->getTile(4, 1, 0) == 113);
  EXPECT_EQ(m->getTile(4, 1, 0), 113);
}

TEST_F(KelvoRules, GhostRecoloursAroundBothItsCells) {
  const char* map = "5 7 4 1 0\n14 14 14 14 14 14 14\n14 49 0 113 0 113 14\n14 0 0 0 0 0 14\n14 14 14 14 14 14 14\n";
  startLevel(game, map, 0);
  game->switchOn = true;
  kelvoMovableObj ghost = kelvoMovableObj();
  ghost.type = KELVOOBJ_GHOST;
  ghost.active = true;
  ghost.x = 3;
  ghost.y = 2;
  ghost.destX = 5;
  ghost.destY = 2;
  // The cooldown is running: both passes recolour without a completion test.
  game->lanternCooldown = 1.0f;
  EXPECT_FALSE(game->lightLanternsNear(&ghost));
  EXPECT_EQ(game->getMap()->getTile(3, 1, 0), 114);
  EXPECT_EQ(game->getMap()->getTile(5, 1, 0), 114);
  EXPECT_EQ(g_kelvoServiceLog.sounds[48] + g_kelvoServiceLog.sounds[49], 0);
  // Without the cooldown the first pass that changes something returns at once.
  game->getMap()->setTile(3, 1, 0, 113);
  game->getMap()->setTile(5, 1, 0, 113);
  game->lanternCooldown = 0.0f;
  game->lightLanternsNear(&ghost);
  EXPECT_EQ(game->getMap()->getTile(3, 1, 0), 114);
  EXPECT_EQ(game->getMap()->getTile(5, 1, 0), 113);
  EXPECT_EQ(g_kelvoServiceLog.sounds[48] + g_kelvoServiceLog.sounds[49], 1);
  EXPECT_FLOAT_EQ(game->lanternCooldown, 0.05f);
}

// ---- sweets ----------------------------------------------------------------------------

TEST_F(KelvoRules, MatchedSweetsFadeForTwoThirdsOfASecondThenTheLevelCompletes) {
  startLevel(game, SWEETS_COLUMN_OF_THREE, 0);
  game->forceMove(0, KELVO_MOVE_RIGHT);
  int marked = -1, removed = -1, completed = -1;
  for (int frame = 0; frame < 600 && completed < 0; ++frame) {
    kelvoRunFrame(game, DT, true, false, false);
    if (marked < 0 && (game->movableObjs[1].flags & KELVOOBJFLAG_MATCHED)) marked = frame;
    if (removed < 0 && !game->movableObjs[1].active) removed = frame;
    if (completed < 0 && game->isComplete()) completed = frame;
    if (removed < 0) {
      EXPECT_FALSE(game->isComplete());
    }
  }
  ASSERT_GE(marked, 0);
  ASSERT_GE(removed, 0);
  EXPECT_NEAR((removed - marked) * DT, 1.0f / 1.5f, 2.5f * DT);
  EXPECT_GE(completed, removed);
  EXPECT_LE(completed, removed + 2);
  EXPECT_EQ(g_kelvoServiceLog.sounds[79], 1);
  EXPECT_GE(g_kelvoServiceLog.sounds[7], 1);
}

TEST_F(KelvoRules, MovingSweetNeitherStartsNorExtendsALine) {
  const char* map = "5 7 3 1 0\n14 14 14 14 14 14 14\n14 139 139 139 0 0 14\n14 14 14 14 14 14 14\n";
  kelvoRunLoadRecord(LEVEL, map, 0);
  kelvoSetCurrentGame(game);
  game->setupLevel(false, LEVEL, STAGE, KELVOGAME_PLAY_SLOT, -1);
  game->movableObjs[1].moving = true;
  EXPECT_FALSE(game->findMatches());
  game->movableObjs[1].moving = false;
  EXPECT_TRUE(game->findMatches());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(game->movableObjs[i].flags & KELVOOBJFLAG_MATCHED);
}

TEST_F(KelvoRules, PushChainOfThreeEqualSweetsIsMatched) {
  const char* map = "5 8 3 1 0\n14 14 14 14 14 14 14 14\n14 139 139 139 140 0 0 14\n14 14 14 14 14 14 14 14\n";
  kelvoRunLoadRecord(LEVEL, map, 0);
  kelvoSetCurrentGame(game);
  game->setupLevel(false, LEVEL, STAGE, KELVOGAME_PLAY_SLOT, -1);
  for (int i = 0; i < 3; ++i) game->movableObjs[i].pushedObj = i + 1;
  game->matchPushChain(&game->movableObjs[1]);  // a chain of two equal ones
  EXPECT_EQ(game->movableObjs[1].flags & KELVOOBJFLAG_MATCHED, 0);
  game->matchPushChain(&game->movableObjs[0]);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(game->movableObjs[i].flags & KELVOOBJFLAG_MATCHED);
  EXPECT_FALSE(game->movableObjs[3].flags & KELVOOBJFLAG_MATCHED);  // another kind ends the chain
  EXPECT_EQ(g_kelvoServiceLog.sounds[79], 1);
}

// ---- ghost paths --------------------------------------------------------------------------

struct pathCase {
  const char* name;
  const char* map;
  std::vector<std::vector<int>> pieces;  // x, y, piece, angle (class 0)
  std::vector<std::vector<int>> empty;   // x, y
};

class GhostPath : public ::testing::TestWithParam<pathCase> {
 protected:
  void SetUp() override { resetServices(); }
};

TEST_P(GhostPath, PiecesAsPredicted) {
  const pathCase& c = GetParam();
  kelvoGame* game = &g_playGame;
  startLevel(game, c.map, 0);
  for (const auto& p : c.pieces) {
    SCOPED_TRACE(::testing::Message() << "cell " << p[0] << "," << p[1]);
    EXPECT_EQ(game->ghostPaths[p[1]][p[0]].piece[0], p[2]);
    EXPECT_EQ(game->ghostPaths[p[1]][p[0]].angle[0], static_cast<float>(p[3]));
  }
  for (const auto& e : c.empty) {
    SCOPED_TRACE(::testing::Message() << "empty " << e[0] << "," << e[1]);
    EXPECT_EQ(game->ghostPaths[e[1]][e[0]].piece[0], 0);
  }
}

const pathCase PATH_CASES[] = {
    {"straight_up_to_a_wall",
     "5 6 3 2 0\n14 14 14 14 14 14\n14 117 0 0 14 49\n14 14 14 14 14 14\n0 0 0 0 0 0\n0 43 0 0 0 0\n0 0 0 0 0 0\n",
     {{2, 1, 115, 180}, {3, 1, 115, 0}},
     {{1, 1}, {4, 1}}},
    {"through_a_portal",
     "5 7 5 2 0\n14 14 14 14 14 14 14\n14 117 0 47 14 14 14\n14 14 14 14 14 14 14\n14 14 14 47 0 0 14\n"
     "14 14 14 14 14 14 49\n"
     "0 0 0 0 0 0 0\n0 43 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n",
     {{2, 1, 115, 180}, {4, 3, 115, 180}, {5, 3, 115, 0}},
     {{3, 1}, {3, 3}}},
    {"around_a_closed_loop",
     "5 5 5 2 0\n14 14 14 14 14\n14 117 0 0 14\n14 0 14 0 14\n14 0 0 0 14\n14 14 14 14 49\n"
     "0 0 0 0 0\n0 43 0 41 0\n0 0 0 0 0\n0 40 0 42 0\n0 0 0 0 0\n",
     {{1, 1, 116, 270}, {2, 1, 115, 180}, {3, 1, 116, 0}, {3, 2, 115, 270},
      {3, 3, 116, 90}, {2, 3, 115, 180}, {1, 3, 116, 180}, {1, 2, 115, 270}},
     {{2, 2}}},
    {"no_path_from_an_end_tile",
     "5 5 3 2 0\n14 14 14 14 14\n14 117 0 0 14\n14 14 14 14 49\n0 0 0 0 0\n0 46 0 0 0\n0 0 0 0 0\n",
     {},
     {{1, 1}, {2, 1}, {3, 1}}},
};

INSTANTIATE_TEST_SUITE_P(Ghosts, GhostPath, ::testing::ValuesIn(PATH_CASES),
                         [](const ::testing::TestParamInfo<pathCase>& info) { return info.param.name; });

TEST_F(KelvoRules, GoldGhostDrawsInItsOwnClass) {
  startLevel(game, PATH_CASES[0].map, 0);
  game->movableObjs[1].flags |= KELVOOBJFLAG_GOLD;
  kelvoRunFrame(game, DT, true, false, false);
  EXPECT_EQ(game->ghostPaths[1][2].piece[1], 115);
  EXPECT_EQ(game->ghostPaths[1][2].piece[0], 0);
}

TEST_F(KelvoRules, GhostPathLeavingAnOpenEdgeWrapsAndEnds) {
  // No wall or border closes the row: the walk wraps at the map's edge like
  // movement and ends when it closes on itself.
  const char* map = "5 4 3 2 0\n14 14 14 14\n0 117 0 0\n14 14 14 49\n0 0 0 0\n0 43 0 0\n0 0 0 0\n";
  startLevel(game, map, 0);
  EXPECT_EQ(game->ghostPaths[1][0].piece[0], 115);
  EXPECT_EQ(game->ghostPaths[1][3].piece[0], 115);
}

// ---- light ---------------------------------------------------------------------------------

TEST_F(KelvoRules, DarkRowIsLitAroundTheHeroAndAcrossTheWrapBorders) {
  const char* map = "5 8 3 1 0\n 2 10 10 10 10 10 10 3\n11 0 0 49 0 0 0 13\n 4 12 12 12 12 12 12 5\n";
  startLevel(game, map, DARK);
  kelvoMovableObj& hero = game->movableObjs[0];
  // The beam to the right lights columns 4 to 6 and, across the borders, 1
  // and 2, then meets the hero again: five cells. It grows 8 cells a second.
  const float early = hero.lightReach[3];
  runFrames(game, 0.1f);
  EXPECT_NEAR(hero.lightReach[3] - early, 0.8f, 0.05f);
  runFrames(game, 1.0f);
  EXPECT_FLOAT_EQ(hero.lightReach[3], 5.0f);
  for (int x = 1; x <= 6; ++x) {
    SCOPED_TRACE(x);
    const kelvoLightCell* cell = game->getLightCell(x, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->colourBits & (1 << KELVOLIGHT_BLUE));
    if (x != 3) {
      EXPECT_TRUE(cell->kindBits & (1 << KELVOLIGHT_KIND_HORIZONTAL));
    }
    EXPECT_GT(game->getCellLightMax(x, 1), 0.3f);
  }
  EXPECT_TRUE(game->getLightCell(0, 1)->kindBits & (1 << KELVOLIGHT_KIND_HORIZONTAL));
  EXPECT_TRUE(game->getLightCell(7, 1)->kindBits & (1 << KELVOLIGHT_KIND_HORIZONTAL));
  EXPECT_EQ(game->getLightCell(-1, 0), nullptr);
  EXPECT_EQ(game->getLightCell(19, 0), nullptr);
  EXPECT_EQ(game->getCellLightMax(40, 40), 0.0f);
}

TEST_F(KelvoRules, BeamEndsAtAnOpaqueLanternAndInsideAStoppingGhost) {
  const char* map = "5 7 3 1 0\n14 14 14 14 14 14 14\n117 0 49 0 112 14 14\n14 14 14 14 14 14 14\n";
  startLevel(game, map, DARK);
  runFrames(game, 1.0f);
  const kelvoLightCell* lantern = game->getLightCell(4, 1);
  EXPECT_TRUE(lantern->kindBits & (1 << KELVOLIGHT_KIND_FACE_RIGHT));
  EXPECT_FALSE(lantern->kindBits & (1 << KELVOLIGHT_KIND_HORIZONTAL));
  EXPECT_TRUE(game->getLightCell(3, 1)->kindBits & (1 << KELVOLIGHT_KIND_HORIZONTAL));
  // The hero's left beam ends with an end shape in the ghost's cell; the row
  // is open at the map's edge, so nothing lies beyond it.
  EXPECT_TRUE(game->getLightCell(0, 1)->kindBits & (1 << KELVOLIGHT_KIND_END_LEFT));
  EXPECT_EQ(game->movableObjs[0].lightReach[2], 2.0f);
}

TEST_F(KelvoRules, BeamLeavingAnOpenEdgeOfADarkBoardStops) {
  const char* map = "5 5 3 1 0\n14 14 14 14 14\n0 0 49 0 0\n14 14 14 14 14\n";
  startLevel(game, map, DARK);
  runFrames(game, 2.0f);
  EXPECT_EQ(game->movableObjs[0].lightReach[3], 2.0f);
  EXPECT_EQ(game->movableObjs[0].lightReach[2], 2.0f);
}

TEST_F(KelvoRules, BeamThroughAPortalLightsBothPortalsAndGoesOn) {
  const char* map = "5 5 6 1 0\n14 14 14 14 14\n14 14 49 14 14\n14 14 47 14 14\n14 14 14 14 14\n"
                    "14 14 47 14 14\n14 14 0 14 14\n";
  startLevel(game, map, DARK);
  runFrames(game, 1.0f);
  EXPECT_TRUE(game->getLightCell(2, 2)->kindBits & (1 << 10));
  EXPECT_TRUE(game->getLightCell(2, 4)->kindBits & (1 << 11));
  EXPECT_TRUE(game->getLightCell(2, 5)->colourBits & (1 << KELVOLIGHT_BLUE));
}

struct targetCase {
  const char* name;
  float light;   // blue light in the target's cell (-1: none)
  float before;  // the target's level before the pass
  float after;
  int lit;       // fully lit targets counted
  bool flashes;
};

class BeamTarget : public ::testing::TestWithParam<targetCase> {
 protected:
  void SetUp() override { resetServices(); }
};

TEST_P(BeamTarget, LevelFollowsTheThresholds) {
  const targetCase& c = GetParam();
  kelvoGame* game = &g_playGame;
  const char* map = "5 5 3 1 0\n14 14 14 14 14\n14 49 0 126 14\n14 14 14 14 14\n";
  kelvoRunLoadRecord(LEVEL, map, DARK);
  kelvoSetCurrentGame(game);
  game->setupLevel(false, LEVEL, STAGE, KELVOGAME_PLAY_SLOT, -1);
  kelvoMovableObj& block = game->movableObjs[0];
  ASSERT_EQ(block.type, 126);
  game->clearLight(false);
  if (c.light >= 0.0f) game->addCellLight(3, 1, KELVOLIGHT_KIND_END_RIGHT, KELVOLIGHT_BLUE, c.light);
  game->addCellLight(3, 1, KELVOLIGHT_KIND_MARK, KELVOLIGHT_BLUE, 0.0f);
  block.lightLevel = c.before;
  particleClearAll();
  const bool all = game->updateBeamTargets(0.1f);
  EXPECT_NEAR(block.lightLevel, c.after, 1e-5f);
  EXPECT_EQ(game->litBeamBlocks, c.lit);
  EXPECT_EQ(all, c.lit == 1);
  EXPECT_EQ(game->beamBlocksByColour[KELVOLIGHT_BLUE], 1);
  EXPECT_EQ(g_particleBursts[0].kind == PARTICLE_KIND_SPRITE_ROTATING, c.flashes);
  EXPECT_EQ(g_kelvoServiceLog.sounds[42], c.flashes ? 1 : 0);
}

const targetCase TARGET_CASES[] = {
    {"lights_up_at_full_light", 0.85f, 0.0f, 0.8f, 1, true},
    {"stays_fully_lit_down_to_lit_light", 0.65f, 0.8f, 0.8f, 1, false},
    {"is_lit_but_not_full_below_full", 0.7f, 0.0f, 0.7f, 0, false},
    {"holds_its_level_on_a_glimmer", 0.5f, 0.8f, 0.8f, 0, false},
    {"fades_below_a_glimmer", 0.3f, 0.8f, 0.65f, 0, false},
    {"fades_without_light", -1.0f, 0.1f, 0.0f, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Light, BeamTarget, ::testing::ValuesIn(TARGET_CASES),
                         [](const ::testing::TestParamInfo<targetCase>& info) { return info.param.name; });

TEST_F(KelvoRules, BeamTargetLitByTheHeroCompletesTheLevel) {
  // The hero collects the drop on its way; the level waits for its light to
  // reach the blue beam block below its stopping cell.
  const char* map = "5 7 4 1 0\n14 14 14 14 14 14 14\n14 49 0 23 14 14 14\n14 14 14 0 14 14 14\n14 14 14 126 14 14 14\n";
  startLevel(game, map, DARK);
  kelvoRunMove(game, 0, KELVO_MOVE_RIGHT, DT);
  EXPECT_EQ(game->state, KELVOGAME_STATE_PLAYING);
  for (int frame = 0; frame < 600 && game->state != KELVOGAME_STATE_COMPLETE; ++frame) {
    kelvoRunFrame(game, DT, true, false, false);
  }
  EXPECT_EQ(game->state, KELVOGAME_STATE_COMPLETE);
  // The final light show broke the target.
  EXPECT_FALSE(game->movableObjs[0].active);
}

// The goals a level names for the player follow from the pieces on its board,
// whichever of them sets which bits: drops to collect, lanterns to light,
// sweets to clear and a colour's light where a target of that colour, a fixed
// emitter or a beam block, waits for it. The edition's levels have no gold or
// red light: each piece has a board here.
// An emitter alone is a goal as the page names it: once the drop is taken the
// level still waits for the emitter's light, and is won only when it comes.
TEST_F(KelvoRules, ALoneEmitterIsAGoalTheWinWaitsOn) {
  const struct {
    const char* name;
    const char* map;
    bool won;
  } cases[] = {
      {"in the hero's light",
       "5 7 4 1 0\n14 14 14 14 14 14 14\n14 49 0 23 14 14 14\n14 14 14 0 14 14 14\n14 14 14 123 14 14 14\n", true},
      {"behind a wall",
       "5 7 4 1 0\n14 14 14 14 14 14 14\n14 49 0 23 14 14 14\n14 14 14 14 14 14 14\n14 14 14 123 14 14 14\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startLevel(game, c.map, DARK);
    EXPECT_EQ(game->getGoalBits(), KELVOGAME_FEATURE_PICKUPS | KELVOGAME_FEATURE_BEAM_BLUE);
    kelvoRunMove(game, 0, KELVO_MOVE_RIGHT, DT);
    for (int frame = 0; frame < 600 && game->state != KELVOGAME_STATE_COMPLETE; ++frame) {
      kelvoRunFrame(game, DT, true, false, false);
    }
    EXPECT_EQ(game->getHelpTopicBits() & KELVOGAME_FEATURE_PICKUPS, KELVOGAME_FEATURE_PICKUPS);
    EXPECT_EQ(game->state == KELVOGAME_STATE_COMPLETE, c.won);
    EXPECT_EQ((game->getHelpTopicBits() & KELVOGAME_FEATURE_BEAM_BLUE) != 0, c.won);
  }
}

TEST_F(KelvoRules, TheGoalsALevelNamesFollowFromItsPieces) {
  const int PICKUPS = KELVOGAME_FEATURE_PICKUPS, LANTERNS = KELVOGAME_FEATURE_LANTERNS,
            SWEETS = KELVOGAME_FEATURE_JUBIX, BLUE = KELVOGAME_FEATURE_BEAM_BLUE,
            GOLD = KELVOGAME_FEATURE_BEAM_GOLD, RED = KELVOGAME_FEATURE_BEAM_RED;
  const struct {
    const char* name;
    std::vector<int> pieces;
    int goals;
  } cases[] = {
      {"a crystal", {KELVOOBJ_CRYSTAL}, PICKUPS},
      {"a gold piece", {KELVOOBJ_GOLD_PIECE}, PICKUPS},
      {"a gold lantern", {KELVOOBJ_LANTERN_GOLD}, LANTERNS},
      {"a red lantern", {KELVOOBJ_LANTERN_RED}, LANTERNS},
      {"a sweet", {KELVOOBJ_JUBIX_2}, SWEETS},
      {"a blue block", {KELVOOBJ_BEAM_BLOCK_BLUE}, BLUE},
      {"a gold block", {KELVOOBJ_BEAM_BLOCK_GOLD}, GOLD},
      {"a red block", {KELVOOBJ_BEAM_BLOCK_RED}, RED},
      {"a blue emitter and a blue block", {KELVOOBJ_BEAM_EMITTER_BLUE, KELVOOBJ_BEAM_BLOCK_BLUE}, BLUE},
      {"a blue emitter", {KELVOOBJ_BEAM_EMITTER_BLUE}, BLUE},
      {"a gold emitter and a red block", {KELVOOBJ_BEAM_EMITTER_GOLD, KELVOOBJ_BEAM_BLOCK_RED}, GOLD | RED},
      {"a red emitter and a crystal", {KELVOOBJ_BEAM_EMITTER_RED, KELVOOBJ_CRYSTAL}, PICKUPS | RED},
      {"one of each goal",
       {KELVOOBJ_GOLD_PIECE, KELVOOBJ_LANTERN_RED, KELVOOBJ_JUBIX_1, KELVOOBJ_BEAM_BLOCK_BLUE, KELVOOBJ_BEAM_BLOCK_GOLD,
        KELVOOBJ_BEAM_BLOCK_RED},
       PICKUPS | LANTERNS | SWEETS | BLUE | GOLD | RED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The hero, a free cell, then the pieces side by side, in a walled row.
    std::string row = "14 49 0";
    for (int piece : c.pieces) row += " " + std::to_string(piece);
    row += " 14";
    const int width = 4 + static_cast<int>(c.pieces.size());
    std::string wall;
    for (int x = 0; x < width; ++x) wall += x ? " 14" : "14";
    const std::string map = "5 " + std::to_string(width) + " 3 1 0\n" + wall + "\n" + row + "\n" + wall + "\n";
    startLevel(game, map.c_str(), 0);
    EXPECT_EQ(game->getGoalBits(), c.goals);
  }
}

// What a level's goals are and what its win waits on come from one table: for
// every tile code, a board holding that piece beside the hero names a goal
// exactly when the win waits on it. Drops, lanterns and sweets hold the win up
// while they are on the board; a colour's light is waited on where the light
// pass finds a target of that colour.
TEST_F(KelvoRules, TheWinWaitsOnExactlyTheGoalsEachPieceNames) {
  const int CLEARED = KELVOGAME_FEATURE_PICKUPS | KELVOGAME_FEATURE_LANTERNS | KELVOGAME_FEATURE_JUBIX;
  const struct {
    int feature, colour;
  } LIGHTS[] = {{KELVOGAME_FEATURE_BEAM_BLUE, KELVOLIGHT_BLUE},
                {KELVOGAME_FEATURE_BEAM_GOLD, KELVOLIGHT_GOLD},
                {KELVOGAME_FEATURE_BEAM_RED, KELVOLIGHT_RED}};
  int named = 0, boards = 0;
  for (int code = 0; code < KELVO_NUM_TILE_TYPES; ++code) {
    SCOPED_TRACE("tile code " + std::to_string(code));
    resetServices();
    const std::string map = "5 5 3 1 0\n14 14 14 14 14\n14 49 0 " + std::to_string(code) + " 14\n14 14 14 14 14\n";
    const char* reason = nullptr;
    // A piece that makes no board alone (a portal without its pair) is refused
    // by the level reader.
    if (!kelvoRunLoadRecord(LEVEL, map.c_str(), 0, &reason)) continue;
    ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
    // The start plays no move: a board with a goal still to meet is not won in it.
    if (game->state != KELVOGAME_STATE_PLAYING) {
      ADD_FAILURE() << "state " << game->state << " before the first move, goals 0x" << std::hex
                    << game->getGoalBits();
      continue;
    }
    ++boards;
    const int goals = game->getGoalBits();
    named |= goals;
    game->updateBeamTargets(0.0f);
    for (const auto& light : LIGHTS) {
      EXPECT_EQ(game->beamBlocksByColour[light.colour] > 0, (goals & light.feature) != 0)
          << "light colour " << light.colour << ", goals 0x" << std::hex << goals;
    }
    // Before the first move no light is waited on: only pieces still to clear
    // hold the win up.
    EXPECT_EQ(game->checkLevelComplete(), (goals & CLEARED) == 0) << "goals 0x" << std::hex << goals;
  }
  EXPECT_GT(boards, KELVO_NUM_TILE_TYPES / 2);
  EXPECT_EQ(named, CLEARED | KELVOGAME_FEATURE_BEAM_BLUE | KELVOGAME_FEATURE_BEAM_GOLD | KELVOGAME_FEATURE_BEAM_RED);
}

TEST_F(KelvoRules, CrossingBeamsAreCountedAndCarriersFadeWhileTheHeroMoves) {
  const char* map = "5 5 5 1 0\n14 14 14 14 14\n14 49 0 0 14\n14 0 14 0 14\n14 0 0 117 14\n14 14 14 14 14\n";
  startLevel(game, map, DARK);
  runFrames(game, 1.0f);
  kelvoMovableObj& ghost = game->movableObjs[1];
  EXPECT_FLOAT_EQ(ghost.lightLevel, 1.0f);
  // Blue from the hero and red from the ghost cross at (1, 3) and (3, 1).
  EXPECT_TRUE(game->getLightCell(3, 1)->colourBits & (1 << KELVOLIGHT_RED));
  EXPECT_TRUE(game->getLightCell(3, 1)->colourBits & (1 << KELVOLIGHT_BLUE));
  game->forceMove(0, KELVO_MOVE_DOWN);
  kelvoRunFrame(game, DT, true, false, false);
  kelvoRunFrame(game, DT, true, false, false);
  EXPECT_LT(ghost.lightLevel, 1.0f);
  EXPECT_EQ(ghost.lightReach[0], KELVOLIGHT_REACH_DARK);
}

// ---- effect spawners ----------------------------------------------------------------------

// The bursts started since the pool was cleared, oldest first.
std::vector<const particleBurst*> bursts() {
  std::vector<const particleBurst*> out;
  for (const particleBurst& b : g_particleBursts) {
    if (b.kind != PARTICLE_KIND_FREE) out.push_back(&b);
  }
  std::sort(out.begin(), out.end(), [](const particleBurst* a, const particleBurst* b) { return a->sequence < b->sequence; });
  return out;
}

TEST_F(KelvoRules, DarkEdgeShimmersOnTheEdgeTowardTheNeighbour) {
  game->displayMode = 2;
  game->spawnDarkEdge(2, 3, 1, 0, 1.0f);
  auto b = bursts();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0]->kind, PARTICLE_KIND_LINE);
  EXPECT_EQ(b[0]->texture, 153);
  EXPECT_EQ(b[0]->count, 7);
  EXPECT_EQ(b[0]->flags, (1u << 2) | PARTICLE_FLAG_BOARD);
  EXPECT_FLOAT_EQ(b[0]->duration, 0.8f);
  EXPECT_FLOAT_EQ(b[0]->startScale, 16.0f);
  EXPECT_FLOAT_EQ(b[0]->colour.z, 1.0f);
  for (int i = 0; i < b[0]->count; ++i) {
    const particle& p = b[0]->particles[i];
    EXPECT_GE(p.velocity.x, 0.1f * 32.0f - 1e-3f);
    EXPECT_LE(p.velocity.x, 1.5f * 32.0f + 1e-3f);
    EXPECT_EQ(p.velocity.y, 0.0f);
    EXPECT_NEAR(p.position.x - p.velocity.x * 0.05f, 3.0f * 32.0f, 1e-3f);
    EXPECT_GE(p.position.y, 3.0f * 32.0f);
    EXPECT_LE(p.position.y, 4.0f * 32.0f);
  }
}

struct shatterCase {
  const char* name;
  int tile;
  int texture;  // -1: nothing spawned
  int combine, shader;
  bool second;
};

class Shatter : public ::testing::TestWithParam<shatterCase> {
 protected:
  void SetUp() override { resetServices(); }
};

TEST_P(Shatter, FragmentsOfTheTile) {
  const shatterCase& c = GetParam();
  g_playGame.spawnShatter(c.tile, 1, 1, 1, 0, 25, 400.0f);
  auto b = bursts();
  if (c.texture < 0) {
    EXPECT_TRUE(b.empty());
    return;
  }
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0]->kind, PARTICLE_KIND_SPRAY);
  EXPECT_EQ(b[0]->texture, c.texture);
  EXPECT_EQ(b[0]->count, 25);
  EXPECT_EQ(b[0]->gravity, 400.0f);
  EXPECT_EQ(b[0]->blendMode, 2);
  EXPECT_EQ(b[0]->combineMode, c.combine);
  EXPECT_EQ(b[0]->shaderMode, c.shader);
  EXPECT_EQ((b[0]->flags & PARTICLE_FLAG_SECOND_TEXTURE) != 0, c.second);
  if (c.second) {
    EXPECT_EQ(b[0]->secondCombineMode, 6);
    // A piece from inside the sprite's frame.
    EXPECT_LT(b[0]->secondUV.x, b[0]->secondUV.z);
    EXPECT_LT(b[0]->secondUV.y, b[0]->secondUV.w);
  }
}

const shatterCase SHATTER_CASES[] = {
    {"ice", KELVOOBJ_ICE, 157, 2, 1, false},
    {"wall", 14, 158, 4, 6, true},
    {"tile_without_sprite", 29, -1, 0, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Effects, Shatter, ::testing::ValuesIn(SHATTER_CASES),
                         [](const ::testing::TestParamInfo<shatterCase>& info) { return info.param.name; });

TEST_F(KelvoRules, SparkleOnTheEdgeLiesOnTheSquareAndFadesWithTheBoard) {
  game->boardAlpha = 0.5f;
  for (int i = 0; i < 20; ++i) {
    particleClearAll();
    game->spawnSparkle(4.5f, 2.5f, 0.5f, true, 1.0f, vec4(1.0f, 1.0f, 1.0f, 0.8f), 1.0f);
    auto b = bursts();
    ASSERT_EQ(b.size(), 1u);
    const vec2 p = b[0]->particles[0].position;
    const float ox = p.x / 32.0f - 4.5f, oy = p.y / 32.0f - 2.5f;
    EXPECT_TRUE(fabsf(fabsf(ox) - 0.5f) < 1e-4f || fabsf(fabsf(oy) - 0.5f) < 1e-4f) << ox << "," << oy;
    EXPECT_LE(fabsf(ox), 0.5f + 1e-4f);
    EXPECT_LE(fabsf(oy), 0.5f + 1e-4f);
    EXPECT_FLOAT_EQ(b[0]->colour.w, 0.4f);
    EXPECT_FLOAT_EQ(b[0]->fadePoint, 0.33f);
    EXPECT_EQ(b[0]->texture, 152);
  }
}

TEST_F(KelvoRules, FinalFlashBreaksTheLitTargetsOnLayerZeroOnly) {
  const char* map = "5 6 3 2 0\n14 14 14 14 14 14\n14 123 126 126 0 14\n14 14 14 14 14 49\n"
                    "0 0 0 0 0 0\n0 0 0 0 124 0\n0 0 0 0 0 0\n";
  kelvoRunLoadRecord(LEVEL, map, DARK);
  kelvoSetCurrentGame(game);
  game->setupLevel(false, LEVEL, STAGE, KELVOGAME_PLAY_SLOT, -1);
  game->movableObjs[1].active = false;  // an inactive block gets nothing
  particleClearAll();
  game->flashBeamTargets(true);
  int flashes = 0, sprays = 0;
  for (const particleBurst* b : bursts()) {
    if (b->kind == PARTICLE_KIND_SPRITE_ROTATING && b->texture == 146) ++flashes;
    if (b->kind == PARTICLE_KIND_SPRAY) ++sprays;
  }
  EXPECT_EQ(flashes, 2);  // the active block and the layer-0 emitter
  EXPECT_EQ(sprays, 2);
  EXPECT_FALSE(game->movableObjs[0].active);
  EXPECT_EQ(game->getMap()->getTile(1, 1, 0), 0);
  EXPECT_EQ(game->getMap()->getTile(4, 1, 1), 124);
}

TEST_F(KelvoRules, BreakingABlockSpraysAlongTheMoverAndShakes) {
  kelvoRunLoadRecord(LEVEL, "5 4 3 1 0\n14 14 14 14\n14 49 0 14\n14 14 14 14\n", 0);
  kelvoSetCurrentGame(game);
  game->setupLevel(false, LEVEL, STAGE, KELVOGAME_PLAY_SLOT, -1);
  particleClearAll();
  kelvoMovableObj& hero = game->movableObjs[0];
  hero.dx = 1;
  game->breakBlock(&hero, 3, 1);
  auto b = bursts();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0]->texture, 158);
  EXPECT_EQ(b[0]->count, 10);
  EXPECT_EQ(b[0]->gravity, 400.0f);
  EXPECT_EQ(g_kelvoServiceLog.cameraShakes, 1);
}

// ---- random play ------------------------------------------------------------------------

// Random small levels built from the rule tiles, played with random moves:
// every move ends, objects stay on the board and every cell holds a tile code.
// (fuzz/rules_fuzz.cpp explores the same space for as long as it is run.)
TEST_F(KelvoRules, RandomLevelsPlayWithoutLeavingTheBoard) {
  static const int PALETTE[] = {0,   0,   0,   0,   0,   0,   14,  23,  24,  38,  44,  47,  47,  65,  67,
                                72,  73,  75,  112, 113, 114, 117, 118, 120, 121, 123, 126, 139, 139, 140,
                                142, 143, 144, 145};
  const int n = sizeof(PALETTE) / sizeof(PALETTE[0]);
  const int w = 10, h = 7;
  unsigned seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) & 0x7fff);
  };
  int played = 0;
  for (int level = 0; level < 40; ++level) {
    std::string text = "5 " + std::to_string(w) + " " + std::to_string(h) + " 3 0\n";
    int objects = 0;
    for (int layer = 0; layer < 3; ++layer) {
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          int code = 0;
          const bool ex = x == 0 || x == w - 1, ey = y == 0 || y == h - 1;
          if (layer == 0 && ex && ey) code = x == 0 ? (y == 0 ? 2 : 4) : (y == 0 ? 3 : 5);
          else if (layer == 0 && ey) code = y == 0 ? 10 : 12;
          else if (layer == 0 && ex) code = x == 0 ? 11 : 13;
          else if (layer == 0) code = (x == 2 && y == 2) ? KELVOOBJ_HERO : PALETTE[next() % n];
          else if (layer == 1) code = next() % 12 < 4 ? 40 + next() % 4 : 0;
          else code = next() % 5 == 0 ? KELVOOBJ_BEBE : 0;
          if (layer == 0 && g_tileTypes.hasFlag(code, KELVOTILEFLAG_MOVABLE) && ++objects > 16) code = 0;
          text += std::to_string(code) + " ";
        }
      }
    }
    const int flags = level % 3 == 0 ? DARK : 0;
    if (!kelvoRunLoadRecord(LEVEL, text.c_str(), flags)) continue;
    if (!kelvoRunStartLevel(game, LEVEL, STAGE, 1.0f / 30.0f)) continue;
    ++played;
    for (int m = 0; m < 8; ++m) {
      kelvoRunMove(game, 0, next() % 4, 1.0f / 30.0f);
      const kelvoMap* map = game->getMap();
      for (int i = 0; i < game->numMovableObjs; ++i) {
        const kelvoMovableObj& o = game->movableObjs[i];
        ASSERT_TRUE(o.x >= 0 && o.y >= 0 && o.x < w && o.y < h) << text;
      }
      for (int layer = 0; layer < 3; ++layer) {
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) ASSERT_TRUE(kelvoIsTileCode(map->getTile(x, y, layer))) << text;
        }
      }
    }
  }
  EXPECT_GT(played, 10);
}

}  // namespace
