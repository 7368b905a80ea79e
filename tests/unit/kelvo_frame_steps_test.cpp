// The same moves give the same board whatever frames the engine hands the
// rules: a frame may last anything up to a second, and a loaded machine with
// a software renderer gives long, uneven ones. Every level of this edition's
// file is played with its stored solution and with a shortest solution the
// par solver finds, under a table of frame-time patterns, and must end as it
// does at a steady 60 Hz; so must the move sequences that lost a sweet on
// such a machine, and moves whose keys come while the board is still moving.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSolver.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTiles.h"
#include "testsupport.h"

namespace {

const int NUM_RECORDS = 32;
const float DT_60 = 1.0f / 60.0f;
// Game time a move may take before the board counts as never settling.
const float MAX_MOVE_SECONDS = 30.0f;

// ---- frame-time patterns ------------------------------------------------------

// Frame times in milliseconds as a loaded machine rendering with llvmpipe
// gives them: mostly 10-16 ms, with a spike of 80-120 ms every few frames.
const int LOADED_MS[] = {13, 11, 16, 12, 97, 10, 14, 15, 12, 112, 11, 13, 16, 84, 12, 10, 14, 120,
                         15, 12, 11, 16, 89, 13, 10, 12, 15, 104, 14, 11, 13, 16, 12, 81, 10, 15};

struct framePattern {
  const char* name;
  float constant;  // seconds per frame, 0 for the other kinds
  bool loaded;     // the loaded-machine cycle
  unsigned seed;   // random frames of 5 ms to 0.5 s (log-uniform), 0 none
};

const framePattern PATTERNS[] = {
    {"constant_120Hz", 1.0f / 120.0f, false, 0}, {"constant_30Hz", 1.0f / 30.0f, false, 0},
    {"constant_100ms", 0.1f, false, 0},          {"constant_250ms", 0.25f, false, 0},
    {"constant_1s", 1.0f, false, 0},             {"loaded_llvmpipe", 0.0f, true, 0},
    {"random_seed_1", 0.0f, false, 1},           {"random_seed_2", 0.0f, false, 2},
    {"random_seed_3", 0.0f, false, 3},           {"random_seed_4", 0.0f, false, 4},
};

class frameClock {
 public:
  explicit frameClock(const framePattern& p) : pattern(p), random(p.seed) {}
  float next() {
    if (pattern.constant > 0.0f) return pattern.constant;
    if (pattern.loaded) return LOADED_MS[at++ % (sizeof(LOADED_MS) / sizeof(LOADED_MS[0]))] * 0.001f;
    const double u = static_cast<double>(random() - random.min()) / static_cast<double>(random.max() - random.min());
    return static_cast<float>(0.005 * std::pow(100.0, u));
  }
  // A wait of 0 to maxSeconds, drawn from the same sequence.
  float wait(float maxSeconds) {
    return maxSeconds * static_cast<float>(random() - random.min()) / static_cast<float>(random.max() - random.min());
  }

 private:
  framePattern pattern;
  std::minstd_rand random;
  size_t at = 0;
};

// ---- playing ----------------------------------------------------------------------

struct played {
  std::vector<kelvoParMove> moves;
  std::string end;  // endOf the game after the moves
};

// Light targets light only while a carrier rests in line with them: after
// each move the board rests as the par solver does before the next.
void restForLight(kelvoGame* game, frameClock& clock) {
  if (game->beamBlocks <= 0) return;
  for (float t = 0.0f; t < KELVO_PAR_LIGHT_SECONDS && kelvoRunIsSettled(game);) {
    const float dt = clock.next();
    kelvoRunFrame(game, dt, true, false, false);
    t += dt;
  }
}

// Runs frames (at least one) until the board settles; false when it does
// not.
bool settle(kelvoGame* game, frameClock& clock) {
  for (float t = 0.0f; t == 0.0f || !kelvoRunIsSettled(game);) {
    if (t > MAX_MOVE_SECONDS) return false;
    const float dt = clock.next();
    kelvoRunFrame(game, dt, true, false, false);
    t += dt;
  }
  return true;
}

// Each move given on a settled board, as the level tools play.
void playSettled(kelvoGame* game, const std::vector<kelvoParMove>& moves, frameClock& clock) {
  for (size_t i = 0; i < moves.size(); ++i) {
    game->forceMove(moves[i].heroSlot, moves[i].direction);
    ASSERT_TRUE(settle(game, clock)) << "move " << i << " never settles\n" << kelvoRunDescribe(game);
    restForLight(game, clock);
    ASSERT_TRUE(settle(game, clock)) << "move " << i << " never settles\n" << kelvoRunDescribe(game);
  }
}

// The board as the test compares it: every cell, every object's place, and
// the counts. Timers and looks are left out; a collected jewel's states that
// differ only by how long ago it was collected read alike.
std::string endOf(const kelvoGame* game) {
  std::string out;
  char line[200];
  const kelvoMap* map = game->getMap();
  for (int layer = 0; layer < map->getNumLayers(); ++layer) {
    for (int y = 0; y < map->getHeight(); ++y) {
      for (int x = 0; x < map->getWidth(); ++x) out += std::to_string(map->getTile(x, y, layer)) + " ";
      out += "\n";
    }
  }
  for (int i = 0; i < game->numMovableObjs; ++i) {
    const kelvoMovableObj& o = game->movableObjs[i];
    snprintf(line, sizeof(line), "object %d %s at %d,%d layer %d%s%s%s\n", i,
             g_tileTypes.getRow(o.type).getCode(), o.x, o.y, o.layer, o.active ? "" : " inactive",
             (o.flags & KELVOOBJFLAG_OUT) ? " out" : "", (o.flags & KELVOOBJFLAG_GOLD) ? " gold" : "");
    out += line;
  }
  int jewel = game->jewelState;
  if (jewel == 11) jewel = 9;
  if (jewel == 12) jewel = 10;
  snprintf(line, sizeof(line), "state %s moves %d pickups %d heroes %d jewel %d\n",
           kelvoRunStateName(game->state), game->numMoves, game->pickupsCollected, game->heroesInPlay, jewel);
  return out + line;
}

// Two objects at rest in one cell: the fault a lost sweet shows.
std::string sharedCells(const kelvoGame* game) {
  std::string out;
  auto resting = [game](const kelvoMovableObj& o) {
    return o.active && !game->isObjOut(&o) && !o.moving && !g_tileTypes.hasFlag(o.type, KELVOTILEFLAG_GHOST);
  };
  for (int i = 0; i < game->numMovableObjs; ++i) {
    for (int j = i + 1; j < game->numMovableObjs; ++j) {
      const kelvoMovableObj &a = game->movableObjs[i], &b = game->movableObjs[j];
      if (resting(a) && resting(b) && a.x == b.x && a.y == b.y && a.layer == b.layer) {
        out += "objects " + std::to_string(i) + " and " + std::to_string(j) + " share a cell\n";
      }
    }
  }
  return out;
}

// ---- this edition's levels --------------------------------------------------

struct levelCase {
  int level, stage;
  played stored, shortest;
};

// Each record is a test of its own, and the shortest-solution search of a
// record (seconds to minutes under the sanitizers) runs only in the test
// that plays it: CTest runs the records in shares side by side.
class FrameSteps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string data;
    ASSERT_TRUE(testReadFile(testSourcePath("data/levels/levels_jubix.txt"), &data));
    ASSERT_EQ(kelvoParEditionLevels(levels, stages, 64), NUM_RECORDS);
    ASSERT_EQ(kelvoParLoadEditionFile(data, nullptr, nullptr), NUM_RECORDS);
    game = std::make_unique<kelvoGame>();
  }
  static void TearDownTestSuite() { game.reset(); }

  // The record's level and stage alone.
  static levelCase placeOf(int r) { return levelCase{levels[r], stages[r], {}, {}}; }

  // The record with its stored and shortest solutions, each played at a
  // steady 60 Hz to the end the other patterns must reach.
  static void prepare(int r, levelCase* out) {
    levelCase c = placeOf(r);
    c.stored.moves = kelvoParStoredSolution(c.level);
    ASSERT_TRUE(kelvoParStartLevel(game.get(), c.level, c.stage, DT_60)) << "record " << r;
    const kelvoParResult best = kelvoParSolve(game.get(), DT_60, static_cast<int>(c.stored.moves.size()), 200000);
    ASSERT_TRUE(best.solved) << "record " << r;
    c.shortest.moves = best.moves;
    for (played* p : {&c.stored, &c.shortest}) {
      frameClock steady({"constant_60Hz", DT_60, false, 0});
      ASSERT_TRUE(kelvoParStartLevel(game.get(), c.level, c.stage, DT_60));
      playSettled(game.get(), p->moves, steady);
      ASSERT_TRUE(game->isComplete()) << "record " << r << "\n" << kelvoRunDescribe(game.get());
      p->end = endOf(game.get());
    }
    *out = c;
  }

  // Plays one solution of a record under a pattern, from a fresh start.
  static std::string playUnder(const levelCase& c, const played& p, const framePattern& pattern) {
    frameClock clock(pattern);
    EXPECT_TRUE(kelvoParStartLevel(game.get(), c.level, c.stage, clock.next()));
    playSettled(game.get(), p.moves, clock);
    return endOf(game.get()) + sharedCells(game.get());
  }

  static std::unique_ptr<kelvoGame> game;
  static int levels[64], stages[64];
};

std::unique_ptr<kelvoGame> FrameSteps::game;
int FrameSteps::levels[64];
int FrameSteps::stages[64];

class Records : public FrameSteps, public ::testing::WithParamInterface<int> {};

// Both solutions of the record under every frame-time pattern; then its
// stored solution played as a player presses keys, whenever they like, often
// while the hero or what it pushed is still on its way (the key is held until
// the hero takes it). Each ends as with every move given on a settled board
// at 60 Hz.
TEST_P(Records, EndAsAtSixtyHertzWhateverTheFramesAndWhenTheKeysCome) {
  const int r = GetParam();
  levelCase c;
  ASSERT_NO_FATAL_FAILURE(prepare(r, &c));
  for (const framePattern& pattern : PATTERNS) {
    EXPECT_EQ(playUnder(c, c.stored, pattern), c.stored.end) << pattern.name << ", stored solution";
    EXPECT_EQ(playUnder(c, c.shortest, pattern), c.shortest.end) << pattern.name << ", shortest solution";
  }

  for (unsigned seed = 1; seed <= 3; ++seed) {
    frameClock clock({"random", 0.0f, seed % 2 == 0, seed});
    ASSERT_TRUE(kelvoParStartLevel(game.get(), c.level, c.stage, clock.next()));
    for (size_t i = 0; i < c.stored.moves.size(); ++i) {
      for (float waited = 0.0f, wait = clock.wait(0.8f); waited < wait;) {
        const float dt = clock.next();
        kelvoRunFrame(game.get(), dt, true, false, false);
        waited += dt;
      }
      const int before = game->getNumMoves();
      for (float t = 0.0f; game->getNumMoves() == before && t < MAX_MOVE_SECONDS;) {
        game->forceMove(c.stored.moves[i].heroSlot, c.stored.moves[i].direction);
        const float dt = clock.next();
        kelvoRunFrame(game.get(), dt, true, false, false);
        t += dt;
      }
      ASSERT_GT(game->getNumMoves(), before) << "keys, seed " << seed << ", move " << i;
      // Light needs the carrier at rest a moment to reach its target: in
      // a level with targets the player waits for it.
      if (game->beamBlocks > 0) {
        ASSERT_TRUE(settle(game.get(), clock));
        restForLight(game.get(), clock);
      }
    }
    ASSERT_TRUE(settle(game.get(), clock));
    EXPECT_EQ(endOf(game.get()) + sharedCells(game.get()), c.stored.end) << "keys, seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, Records, ::testing::Range(0, NUM_RECORDS),
                         [](const ::testing::TestParamInfo<int>& info) {
                           char name[16];
                           snprintf(name, sizeof(name), "record_%02d", info.param);
                           return std::string(name);
                         });

// ---- the sequences that lost a sweet -------------------------------------------

// Moves written as the issue reports them: U R D L, and "restart".
struct reported {
  const char* name;
  int record;
  const char* moves;
  // Frame times (seconds) while the last move travels; the rest of the play
  // runs at 60 Hz. Empty: every frame from the loaded-machine pattern.
  std::vector<float> lastMoveFrames;
};

void PrintTo(const reported& r, std::ostream* os) { *os << r.name; }

const std::vector<reported>& reportedSequences() {
  const float f = DT_60;
  static const std::vector<reported> table = {
      {"push_into_a_line_of_sweets", 1, "R U R D",
       {f, f, f, 0.1f, 0.1f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, 0.25f}},
      {"restart_then_the_same_push", 1, "R D restart R U R D", {}},
      {"door_level_sweets_pushed_down", 9, "D L U D R", {}},
  };
  return table;
}

// Plays a reported sequence; frames come from `clock` except during the last
// move when `lastMoveFrames` is given.
std::string playReported(kelvoGame* game, const levelCase& c, const reported& seq, frameClock& clock) {
  frameClock steady({"constant_60Hz", DT_60, false, 0});
  const bool scripted = !seq.lastMoveFrames.empty();
  frameClock& early = scripted ? steady : clock;
  EXPECT_TRUE(kelvoParStartLevel(game, c.level, c.stage, DT_60));
  std::vector<std::string> words;
  for (const char* p = seq.moves; *p;) {
    std::string word;
    while (*p && *p != ' ') word += *p++;
    while (*p == ' ') ++p;
    words.push_back(word);
  }
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "restart") {
      game->restartLevel();
      for (float t = 0.0f; game->isBeforePlay() && t < KELVO_RUN_MAX_INTRO_SECONDS;) {
        const float dt = early.next();
        kelvoRunFrame(game, dt, true, false, false);
        t += dt;
      }
      continue;
    }
    static const char DIRS[] = "URDL";
    const int direction = static_cast<int>(std::string(DIRS).find(words[i][0]));
    game->forceMove(0, direction);
    if (scripted && i + 1 == words.size()) {
      for (float dt : seq.lastMoveFrames) kelvoRunFrame(game, dt, true, false, false);
      EXPECT_TRUE(settle(game, steady));
    } else {
      EXPECT_TRUE(settle(game, early));
    }
  }
  return endOf(game) + sharedCells(game);
}

class ReportedSequences : public FrameSteps, public ::testing::WithParamInterface<reported> {};

TEST_P(ReportedSequences, EndAsAtSixtyHertz) {
  const reported& seq = GetParam();
  ASSERT_LT(seq.record, NUM_RECORDS);
  const levelCase c = placeOf(seq.record);
  frameClock steady({"constant_60Hz", DT_60, false, 0});
  reported atSixty = seq;
  atSixty.lastMoveFrames.clear();
  const std::string expected = playReported(game.get(), c, atSixty, steady);
  EXPECT_EQ(sharedCells(game.get()), "");
  for (const framePattern& pattern : PATTERNS) {
    frameClock clock(pattern);
    EXPECT_EQ(playReported(game.get(), c, seq, clock), expected) << pattern.name;
    if (!seq.lastMoveFrames.empty()) break;  // the scripted frames need no pattern
  }
}

INSTANTIATE_TEST_SUITE_P(Issue, ReportedSequences, ::testing::ValuesIn(reportedSequences()),
                         [](const ::testing::TestParamInfo<reported>& info) { return info.param.name; });

}  // namespace
