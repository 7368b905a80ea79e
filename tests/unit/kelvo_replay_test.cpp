// Replays: a level played live and then replayed from its played moves must
// end the same, whatever the frame rate; a replay that names no hero ends.
#include <gtest/gtest.h>

#include <vector>

#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoState.h"
#include "testsupport.h"

namespace {

// LEVEL and STAGE are written into the current profile in SetUp and passed to every load and start
// call, so the recorded level and the started level are the same one.
const int LEVEL = 381;
const int STAGE = 88;

// Two heroes, a pushed block and three drops.
const char* REPLAY_LEVEL = R"(5 9 7 1
0
14 14 14 14 14 14 14 14 14
14 49  0  0 23  0  0  0 14
14  0  0  0  0  0  0  0 14
14  0 70  0  0  0  0 49 14
14  0  0  0  0  0  0  0 14
14 23  0  0  0  0  0 23 14
14 14 14 14 14 14 14 14 14
)";

// A small level used by the two TEST_F cases, whose scripted steps move only hero slot 0.
const char* CORRIDOR = "5 5 3 1 0\n14 14 14 14 14\n14 49 0 0 14\n14 23 14 14 14\n";

// Flattened snapshot of a finished game: two snapshots compare equal only if every tile, every
// object field, the state, the move count and the pickups all match in the same order.
struct endState {
  std::vector<int> cells;
  std::vector<int> objects;
  int state, numMoves, pickups;

  bool operator==(const endState& o) const {
    return cells == o.cells && objects == o.objects && state == o.state && numMoves == o.numMoves &&
           pickups == o.pickups;
  }
};

// Cells are pushed layer by layer, then row, then column; each movable object adds six ints in the
// fixed order type, active, flags, x, y, layer, so the two vectors line up element for element
// between runs.
endState endOf(const kelvoGame& g) {
  endState e;
  const kelvoMap* map = g.getMap();
  for (int layer = 0; layer < map->getNumLayers(); ++layer) {
    for (int y = 0; y < map->getHeight(); ++y) {
      for (int x = 0; x < map->getWidth(); ++x) e.cells.push_back(map->getTile(x, y, layer));
    }
  }
  for (int i = 0; i < g.numMovableObjs; ++i) {
    const kelvoMovableObj& o = g.movableObjs[i];
    e.objects.insert(e.objects.end(), {o.type, o.active, o.flags, o.x, o.y, o.layer});
  }
  e.state = g.state;
  e.numMoves = g.numMoves;
  e.pickups = g.pickupsCollected;
  return e;
}

class KelvoReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvoServicesReset();
    kelvoInitState();
    g_currentProfile->currentStage = STAGE;
    g_currentProfile->currentLevel = LEVEL;
  }

  // Runs a replay of the game's replay list to its end.
  void runReplay(float dt) {
    // Caps the loop at 120 seconds of game time: 7200 frames at 1/60 s, 3600 at 1/30 s.
    const int maxFrames = static_cast<int>(120.0f / dt);
    for (int frame = 0; frame < maxFrames; ++frame) {
      kelvoRunFrame(game, dt, false, false, true);
      bool listDone = game->replayStep >= game->replayMoves.getNumMoves();
      // Stops only when the list is used up or the level is won, and the run is also settled;
      // reaching the cap records a non-fatal failure instead.
      if ((listDone || game->isWon()) && kelvoRunIsSettled(game)) return;
    }
    ADD_FAILURE() << "the replay did not finish";
  }

  // Every phase of a test drives the same global game, and SetUp re-initialises it before each
  // test.
  kelvoGame* game = &g_playGame;
};

struct rates {
  float liveHz, replayHz;
};

class KelvoReplayRates : public KelvoReplay, public ::testing::WithParamInterface<rates> {};

TEST_P(KelvoReplayRates, ReplayEndsLikeTheLivePlay) {
  const float liveDt = 1.0f / GetParam().liveHz, replayDt = 1.0f / GetParam().replayHz;
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, REPLAY_LEVEL, 0));
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, liveDt));
  // Each row is a hero slot and a direction; five rows, which is the played-move count checked
  // below.
  const int script[][2] = {{0, KELVO_MOVE_RIGHT}, {1, KELVO_MOVE_LEFT}, {1, KELVO_MOVE_DOWN},
                           {1, KELVO_MOVE_LEFT},  {0, KELVO_MOVE_DOWN}};
  for (const auto& move : script) {
    kelvoRunMove(game, move[0], move[1], liveDt);
    // Lets each move play out for about 0.3 s of game time: roughly 18 frames at 60 Hz or 9 at 30
    // Hz.
    for (float t = 0.0f; t < 0.3f; t += liveDt) kelvoRunFrame(game, liveDt, true, false, false);
  }
  ASSERT_EQ(game->state, KELVOGAME_STATE_COMPLETE) << kelvoRunDescribe(game);
  ASSERT_EQ(g_currentProfile->levelsCompleted[LEVEL] != 0, true);
  const endState live = endOf(*game);
  // Kept in a local before the level restarts on the same game object.
  const kelvoMoveList played = game->getPlayedMoves();
  ASSERT_EQ(played.getNumMoves(), 5);

  // Cleared so the final check can show that the replay itself did not mark the level complete.
  g_currentProfile->levelsCompleted[LEVEL] = 0;
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, replayDt));
  game->setReplayFromPlayed(played);
  runReplay(replayDt);
  EXPECT_TRUE(endOf(*game) == live) << kelvoRunDescribe(game);
  EXPECT_EQ(game->getPlayedMoves().getNumMoves(), 0) << "a replay lists nothing";
  EXPECT_EQ(g_currentProfile->levelsCompleted[LEVEL], 0) << "a replay reports nothing";
}

// The third pair replays at 30 Hz what was played at 60 Hz; the name lambda turns it into
// "live60_replay30".
INSTANTIATE_TEST_SUITE_P(FrameRates, KelvoReplayRates,
                         ::testing::Values(rates{60.0f, 60.0f}, rates{30.0f, 30.0f}, rates{60.0f, 30.0f}),
                         [](const ::testing::TestParamInfo<rates>& info) {
                           return "live" + std::to_string(static_cast<int>(info.param.liveHz)) + "_replay" +
                                  std::to_string(static_cast<int>(info.param.replayHz));
                         });

TEST_F(KelvoReplay, StepsThatNameNoHeroEndTheReplay) {
  // Each case puts the bad step first, followed by a valid RIGHT step at 0.5 s.
  struct {
    const char* name;
    int move, heroSlot;
  } cases[] = {
      {"hero slot that does not exist", KELVO_MOVE_RIGHT, 3},
      {"direction that does not exist", 7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, CORRIDOR, 0));
    ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, 1.0f / 60.0f));
    kelvoMoveList list;
    list.allocate(2);
    list.set(0, c.move, c.heroSlot, 0.0f);
    list.set(1, KELVO_MOVE_RIGHT, 0, 0.5f);
    game->setReplayFromPlayed(list);
    logCapture log;
    // 300 frames at 1/60 s is 5 s, well past the second step's 0.5 s.
    for (int frame = 0; frame < 300; ++frame) kelvoRunFrame(game, 1.0f / 60.0f, false, false, true);
    // A replayStep of 2 means both entries were consumed; numMoves of 0 means the valid second
    // step was dropped as well.
    EXPECT_EQ(game->replayStep, 2);
    EXPECT_EQ(game->numMoves, 0) << "nothing after the bad step is played either";
    EXPECT_TRUE(log.contains("the replay ends"));
  }
}

// The second step is recorded at 10 s, yet the gap from the hero coming to rest until that step
// starts must fall between 0.4 and 1.2 s.
TEST_F(KelvoReplay, LongPausesShrinkOnceEverythingRests) {
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, CORRIDOR, 0));
  const float dt = 1.0f / 60.0f;
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, dt));
  kelvoMoveList list;
  list.allocate(2);
  list.set(0, KELVO_MOVE_RIGHT, 0, 0.0f);
  list.set(1, KELVO_MOVE_LEFT, 0, 10.0f);
  game->setReplayFromPlayed(list);
  float firstEnded = -1.0f, secondStarted = -1.0f;
  // Stops after 20 s (1200 frames) or as soon as the second move has started.
  for (int frame = 0; frame < 60 * 20 && secondStarted < 0.0f; ++frame) {
    kelvoRunFrame(game, dt, false, false, true);
    const kelvoMovableObj& hero = game->movableObjs[0];
    // firstEnded is set once, at the first frame where one move has been counted and hero 0 is no
    // longer moving.
    if (firstEnded < 0.0f && game->numMoves == 1 && !hero.moving) firstEnded = game->levelTime;
    if (game->numMoves == 2) secondStarted = game->levelTime;
  }
  ASSERT_GE(firstEnded, 0.0f);
  ASSERT_GE(secondStarted, 0.0f);
  EXPECT_GE(secondStarted - firstEnded, 0.4f);
  EXPECT_LE(secondStarted - firstEnded, 1.2f);
}

}  // namespace
