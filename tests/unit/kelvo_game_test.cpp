// Golden scenarios of the puzzle simulation: a tiny level, a move script played
// at a fixed 1/60 s until the board settles after each move, and the end
// state. The order of the update steps, of the objects and of the arrival
// steps decides these results, so any change here is a change in what every
// stored solution and replay does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTiles.h"
#include "puzzle/rules/kelvoUndo.h"
#include "boardcheck.h"
#include "testsupport.h"

namespace {

// The fixtures play as the first level of this edition's first stage.
const int LEVEL = 381;
// Start-level calls get this stage, and resetServices writes it into the profile. LEVEL is also
// the index into the profile's per-level arrays that the checks read, jewelCollected and
// levelsCompleted.
const int STAGE = 88;
// Used only by resetServices, which puts it into the profile's currentTier.
const int TIER = 29;
// Every scenario and test loads, starts and plays with this frame time. The golden ends are what
// the rules give for steps of 1/60 s.
const float DT = 1.0f / 60.0f;

// One row of the golden table. The parametrised test loads the map, starts the level, and plays
// the script `repeat` times. It then checks state, move count and message, and last each checks
// token in turn.
struct scenario {
  // Turned into the instantiated test's name by boardParamName, and put in the SCOPED_TRACE of
  // every check token.
  const char* name;
  // Text given to kelvoRunLoadRecord. In the rows here, the second and third header numbers match
  // each grid's column and row counts, and the fourth matches how many grids follow.
  const char* map;     // one map record
  // Space-separated SLOT:DIR tokens. The test joins `repeat` copies, each followed by a space,
  // before passing the text to boardPlayScript.
  const char* script;  // SLOT:DIR ..., played `repeat` times
  // For example, "0:R 0:L" with a repeat of 50 gives the 100-move script of the move-list row.
  int repeat;
  // Compared by name in boardCheckEnd, together with moves and message.
  const char* state;   // end state name
  int moves;           // numMoves at the end
  // Every row that ends "playing" or "complete" expects 0 here.
  int message;         // messageId at the end
  // Whitespace-separated tokens, none when the string is empty. boardCheckToken sees each token
  // first, and checkToken falls back to its own prefixes only when that call returns false.
  const char* checks;  // further expectations, see checkScenario
};

// ---- fixture maps -----------------------------------------------------------

const char* EXAMPLE_A = R"(5 7 5 1
2
1 2
0 0
14 14 14 14 14 14 14
14 49  0  0  0  0 14
14  0  0  0  0  0 14
14  0  0  0  0 23 14
14 14 14 14 14 14 14
)";

// A wrap frame: rows and columns continue across the border pieces.
const char* WRAP_FRAME = R"(5 17 10 1
0
 2 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10  3
11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0 13
11  0 49  0  0  0 14  0  0  0  0  0  0  0  0  0 13
11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0 13
11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0 13
11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0 13
11  0  0  0  0  0  0 23  0  0  0  0  0  0  0  0 13
11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0 13
11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0 13
 4 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12  5
)";

// The same frame with a second hero far from the first one's loop.
const char* WRAP_TWO_HEROES = R"(5 17 10 1
0
 2 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10  3
11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0 13
11  0 49  0  0  0 14  0  0  0  0  0  0  0  0  0 13
11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0 13
11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0 13
11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0 13
11  0  0  0  0  0  0 23  0  0  0  0  0  0  0  0 13
11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0 13
11  0  0  0  0  0  0  0  0  0  0  0 49  0  0  0 13
 4 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12  5
)";

// The table is a function-local static, so it is built on the first call (from ValuesIn at
// instantiation) and the same vector is returned after that. The row order is the order of the
// generated tests.
const std::vector<scenario>& scenarios() {
  static const std::vector<scenario> table = {
      // ---- sliding and stopping -------------------------------------------
      {"slides until a wall, then into the last drop", EXAMPLE_A, "0:R 0:D", 1, "complete", 2, 0, "p0=5,3 pickups=1"},
      {"a blocked move is not counted", EXAMPLE_A, "0:L 0:U 0:R", 1, "playing", 1, 0, "o0=5,1 listed=1"},
      {"the drop is collected mid-slide and the level completes in that frame",
       "5 7 3 1 0\n14 14 14 14 14 14 14\n14 49 0 23 0 0 14\n14 14 14 14 14 14 14\n", "0:R", 1, "complete", 1, 0,
       "o0=gone p0=3,1 pickups=1 t3,1=0"},
      // ---- wrapping -----------------------------------------------------------
      {"leaving the map's edge re-enters on the other side",
       "5 5 3 1 0\n14 14 14 14 14\n0 49 14 23 0\n14 14 14 14 14\n", "0:L", 1, "complete", 1, 0, "pickups=1"},
      {"wrap border pieces lead to just inside the opposite border", WRAP_FRAME, "0:L", 1, "playing", 1, 0, "o0=7,2"},
      {"wrapping through the border pieces reaches the drop", WRAP_FRAME, "0:L 0:U", 1, "complete", 2, 0, ""},
      // ---- spikes from both sides ---------------------------------------------
      {"spike kills from the left", "5 5 3 1 0\n14 14 14 14 14\n14 49 0 24 14\n14 14 14 14 14\n", "0:R", 1, "failed", 1,
       132, "o0=out heroes=0"},
      {"spike kills from the right", "5 5 3 1 0\n14 14 14 14 14\n14 24 0 49 14\n14 14 14 14 14\n", "0:L", 1, "failed",
       1, 132, "o0=out"},
      {"spike right next to the hero still kills and counts",
       "5 4 3 1 0\n14 14 14 14\n14 49 24 14\n14 14 14 14\n", "0:R", 1, "failed", 1, 132, "o0=out listed=1"},
      {"left-facing spike kills a hero moving right", "5 5 3 1 0\n14 14 14 14 14\n14 49 0 27 14\n14 14 14 14 14\n",
       "0:R", 1, "failed", 1, 132, ""},
      {"left-facing spike is a wall from the left side", "5 5 3 1 0\n14 14 14 14 14\n14 27 0 49 14\n14 14 14 14 14\n",
       "0:L", 1, "playing", 1, 0, "o0=2,1"},
      {"right-facing spike kills a hero moving left", "5 5 3 1 0\n14 14 14 14 14\n14 28 0 49 14\n14 14 14 14 14\n",
       "0:L", 1, "failed", 1, 132, ""},
      {"right-facing spike is a wall from the right side", "5 5 3 1 0\n14 14 14 14 14\n14 49 0 28 14\n14 14 14 14 14\n",
       "0:R", 1, "playing", 1, 0, "o0=2,1"},
      {"up-facing spike kills a hero moving down", "5 3 5 1 0\n14 14 14\n14 49 14\n14 0 14\n14 25 14\n14 14 14\n",
       "0:D", 1, "failed", 1, 132, ""},
      {"up-facing spike is a wall from below", "5 3 5 1 0\n14 14 14\n14 25 14\n14 0 14\n14 49 14\n14 14 14\n", "0:U", 1,
       "playing", 1, 0, "o0=1,2"},
      {"down-facing spike kills a hero moving up", "5 3 5 1 0\n14 14 14\n14 26 14\n14 0 14\n14 49 14\n14 14 14\n",
       "0:U", 1, "failed", 1, 132, ""},
      {"down-facing spike is a wall from above", "5 3 5 1 0\n14 14 14\n14 49 14\n14 0 14\n14 26 14\n14 14 14\n", "0:D",
       1, "playing", 1, 0, "o0=1,2"},
      // ---- rotators and the rotating spike -------------------------------------
      {"the rotating spike points where the rotators point (left: kills movers going right)",
       "5 6 3 1 0\n14 14 36 14 14 14\n14 49 0 33 14 14\n14 14 14 14 14 14\n", "0:R", 1, "failed", 1, 132, ""},
      {"the rotating spike is a wall from behind", "5 6 3 1 0\n14 14 34 14 14 14\n14 49 0 33 14 14\n14 14 14 14 14 14\n",
       "0:R", 1, "playing", 1, 0, "o0=2,1"},
      {"a step from a rotator turns every rotator, and the spike with them",
       "5 6 4 1 0\n14 14 14 14 14 14\n14 0 34 0 49 14\n14 0 0 33 0 14\n14 14 14 14 14 14\n", "0:L 0:D 0:R", 1, "failed",
       3, 132, "t2,1=36 rot=2"},
      // ---- one-way doors -------------------------------------------------------
      {"a door closes behind the mover", "5 6 3 1 0\n14 14 14 14 14 14\n14 49 38 0 0 14\n14 14 14 14 14 14\n",
       "0:R 0:L", 1, "playing", 2, 0, "o0=3,1 t2,1=39"},
      {"a pusher stops in front of a door while its block slides through",
       "5 7 3 1 0\n14 14 14 14 14 14 14\n14 49 44 38 0 0 14\n14 14 14 14 14 14 14\n", "0:R", 1, "playing", 1, 0,
       "o0=5,1 o1=2,1 t3,1=39"},
      // ---- portals ---------------------------------------------------------------
      {"a portal pair carries the mover on", "5 9 3 1 0\n14 14 14 14 14 14 14 14 14\n14 49 0 47 14 0 47 0 14\n"
       "14 14 14 14 14 14 14 14 14\n", "0:R", 1, "playing", 1, 0, "o0=7,1"},
      {"a lone portal is a plain cell", "5 6 3 1 0\n14 14 14 14 14 14\n14 49 0 48 0 14\n14 14 14 14 14 14\n", "0:R", 1,
       "playing", 1, 0, "o0=4,1"},
      {"stopping on a portal sends the mover back through it",
       "5 8 3 1 0\n14 14 14 14 14 14 14 14\n14 0 47 49 0 14 47 14\n14 14 14 14 14 14 14 14\n", "0:L", 1, "playing", 1,
       0, "o0=4,1"},
      // ---- bounce pads -----------------------------------------------------------
      {"a bounce pad sends a sliding hero back", "5 8 3 1 0\n14 14 14 14 14 14 14 14\n14 0 0 49 0 0 61 14\n"
       "14 14 14 14 14 14 14 14\n", "0:R", 1, "playing", 1, 0, "o0=1,1"},
      {"a bounce pad right next to the hero stops it at once",
       "5 7 3 1 0\n14 14 14 14 14 14 14\n14 0 0 0 49 61 14\n14 14 14 14 14 14 14\n", "0:R", 1, "playing", 0, 0,
       "o0=4,1 listed=0"},
      // ---- pushing ---------------------------------------------------------------
      {"pushes chain: block pushes block, each stops behind the next",
       "5 8 3 1 0\n14 14 14 14 14 14 14 14\n14 49 71 0 71 0 0 14\n14 14 14 14 14 14 14 14\n", "0:R", 1, "playing", 1, 0,
       "o0=5,1 o1=6,1 o2=4,1"},
      {"two pair blocks meet and vanish; the pusher travels on",
       "5 7 3 1 0\n14 14 14 14 14 14 14\n14 49 44 0 45 0 14\n14 14 14 14 14 14 14\n", "0:R", 1, "playing", 1, 0,
       "o0=gone o1=gone o2=5,1"},
      {"a pusher moving toward its point kills the hero it meets",
       "5 7 3 1 0\n14 14 14 14 14 14 14\n14 49 71 0 0 49 14\n14 14 14 14 14 14 14\n", "0:R", 1, "playing", 1, 0,
       "o0=5,1 o1=4,1 o2=out heroes=1"},
      {"a hero moving against a pusher's point dies", "5 5 3 1 0\n14 14 14 14 14\n14 49 0 70 14\n14 14 14 14 14\n",
       "0:R", 1, "failed", 1, 132, "o0=3,1 o1=out"},
      {"a block pushed from right next to a wall does not move: no move counted",
       "5 4 3 1 0\n14 14 14 14\n14 49 71 14\n14 14 14 14\n", "0:R", 1, "playing", 0, 0, "o0=2,1 o1=1,1"},
      // ---- ice, cracking blocks, gold, bombs --------------------------------------
      {"smashing ice frees the hero frozen in it, who gets the next slot",
       "5 6 3 2 0\n14 14 14 14 14 14\n14 49 0 75 0 14\n14 14 14 14 14 14\n"
       "0 0 0 0 0 0\n0 0 0 49 0 0\n0 0 0 0 0 0\n",
       "0:R 1:R", 1, "playing", 2, 0, "o0=2,1 o1=4,1 heroes=2 l0:3,1=0"},
      {"a cracking block breaks on the third hit and shows the drop inside",
       "5 6 3 2 0\n14 14 14 14 14 14\n14 49 0 0 14 14\n14 14 14 14 14 14\n"
       "0 0 0 0 0 0\n0 0 0 0 23 0\n0 0 0 0 0 0\n",
       "0:R 0:L 0:R 0:L 0:R 0:R", 1, "complete", 6, 0, "l0:4,1=0 pickups=1"},
      {"two hits leave the cracking block standing", "5 6 3 2 0\n14 14 14 14 14 14\n14 49 0 0 14 14\n14 14 14 14 14 14\n"
       "0 0 0 0 0 0\n0 0 0 0 23 0\n0 0 0 0 0 0\n",
       "0:R 0:L 0:R 0:L", 1, "playing", 4, 0, "l0:4,1=14 o0=1,1"},
      {"a gold piece lets its carrier through a gold block",
       "5 8 3 1 0\n14 14 14 14 14 14 14 14\n14 49 65 0 67 0 23 14\n14 14 14 14 14 14 14 14\n", "0:R", 1, "complete", 1,
       0, "pickups=2 t4,1=0"},
      {"without gold a gold block is a wall", "5 7 3 1 0\n14 14 14 14 14 14 14\n14 49 0 67 0 23 14\n14 14 14 14 14 14 14\n",
       "0:R", 1, "playing", 1, 0, "o0=2,1 t3,1=67"},
      {"a bomb hit after a step is armed and stops the mover",
       "5 5 3 1 0\n14 14 14 14 14\n14 49 0 118 14\n14 14 14 14 14\n", "0:R", 1, "playing", 1, 0, "o0=2,1 t3,1=119"},
      {"a bomb right next to the hero is not armed", "5 4 3 1 0\n14 14 14 14\n14 49 118 14\n14 14 14 14\n", "0:R", 1,
       "playing", 0, 0, "t2,1=118"},
      // ---- toggling spikes ----------------------------------------------------------
      {"raised toggling spikes kill a hero and are lowered by it",
       "5 5 3 1 0\n14 14 14 14 14\n14 49 0 73 14\n14 14 14 14 14\n", "0:R", 1, "failed", 1, 132, "t3,1=74"},
      {"a block sliding into lowered spikes raises them",
       "5 6 3 1 0\n14 14 14 14 14 14\n14 49 71 0 74 14\n14 14 14 14 14 14\n", "0:R", 1, "playing", 1, 0,
       "t4,1=73 o0=3,1 o1=2,1"},
      {"a block sliding into raised spikes lowers them",
       "5 6 3 1 0\n14 14 14 14 14 14\n14 49 71 0 73 14\n14 14 14 14 14 14\n", "0:R", 1, "playing", 1, 0, "t4,1=74"},
      {"a block pushed from right next to the spikes only stops",
       "5 5 3 1 0\n14 14 14 14 14\n14 49 71 74 14\n14 14 14 14 14\n", "0:R", 1, "playing", 0, 0, "t3,1=74"},
      // ---- heroes meeting -----------------------------------------------------------
      {"a hero sliding into a resting hero absorbs it",
       "5 6 3 1 0\n14 14 14 14 14 14\n14 49 0 0 49 14\n14 14 14 14 14 14\n", "0:R", 1, "playing", 1, 0,
       "o0=4,1 o1=out heroes=1"},
      {"a hero meeting an evhe is caught", "5 5 3 1 0\n14 14 14 14 14\n14 49 0 72 14\n14 14 14 14 14\n", "0:R", 1,
       "failed", 1, 307, "o0=out o1=out"},
      // ---- endless loops ------------------------------------------------------------
      {"the only hero passing its start a third time fails the level", WRAP_FRAME, "0:U", 1, "failed", 1, 130, ""},
      {"an endless slide with another hero in play still fails, after the travel bound", WRAP_TWO_HEROES, "0:U", 1,
       "failed", 1, 130, "heroes=2"},
      {"a mover sent back and forth between two blocked portals fails",
       "5 7 3 1 0\n14 14 14 14 14 14 14\n14 49 38 47 14 47 14\n14 14 14 14 14 14 14\n", "0:R", 1, "failed", 1, 130,
       "t2,1=39"},
      // ---- the move list ------------------------------------------------------------
      {"the 100th move is counted but not listed", "5 4 3 1 0\n14 14 14 14\n14 49 0 14\n14 14 14 14\n", "0:R 0:L", 50,
       "playing", 100, 0, "listed=99 incomplete"},
      // ---- the jewel ----------------------------------------------------------------
      {"a jewel on an open cell is collected when hit",
       "5 6 3 2 0\n14 14 14 14 14 14\n14 49 0 0 0 14\n14 14 14 14 14 14\n0 0 0 0 0 0\n0 0 0 110 0 0\n0 0 0 0 0 0\n",
       "0:R", 1, "playing", 1, 0, "o0=2,1 jewels=1 l1:3,1=0"},
      {"a jewel inside a wall is freed by three hits",
       "5 6 3 2 0\n14 14 14 14 14 14\n14 49 0 0 14 14\n14 14 14 14 14 14\n0 0 0 0 0 0\n0 0 0 0 110 0\n0 0 0 0 0 0\n",
       "0:R 0:L 0:R 0:L 0:R", 1, "playing", 5, 0, "jewel=9 jewels=1"},
  };
  return table;
}

// ---- running and checking -----------------------------------------------------


void checkToken(const kelvoGame& game, const std::string& token, const std::string& where) {
  // Every failure raised below names the scenario and the token that caused it.
  SCOPED_TRACE(where + ": " + token);
  // A token that boardCheckToken accepts is not parsed again here.
  if (boardCheckToken(game, token)) return;
  int a = 0;
  // sscanf returns 1 only when the literal prefix matches and an integer follows the '='. So
  // "jewel=9" does not match the "jewels=%d" pattern, and the two prefixes cannot be confused.
  if (sscanf(token.c_str(), "listed=%d", &a) == 1) {
    // Counts entries in the played-move list, which can fall behind numMoves. The 100-move row
    // expects moves 100 but listed=99.
    EXPECT_EQ(game.getPlayedMoves().getNumMoves(), a);
  } else if (sscanf(token.c_str(), "jewels=%d", &a) == 1) {
    // Reads the profile for LEVEL, so it sees what play wrote there rather than a field of the
    // game.
    EXPECT_EQ(g_currentProfile->jewelCollected[LEVEL], a);
  } else if (sscanf(token.c_str(), "jewel=%d", &a) == 1) {
    // Compares the game's raw jewelState value. The freed-by-three-hits row expects 9.
    EXPECT_EQ(game.jewelState, a);
  } else if (sscanf(token.c_str(), "rot=%d", &a) == 1) {
    EXPECT_EQ(game.rotatorDir, a);
  } else if (token == "incomplete") {
    // Only the 100-move row uses this token; it expects the played list to report itself
    // incomplete.
    EXPECT_FALSE(game.isPlayedListComplete());
  } else {
    // A misspelt or unsupported token fails the scenario instead of passing silently.
    ADD_FAILURE() << "unknown check";
  }
}

// Runs before every test, and before each case of the completion test. The services reset comes
// first, then kelvoInitState, and the profile fields are set last.
void resetServices() {
  kelvoServicesReset();
  kelvoInitState();
  // Makes the profile's current tier, stage and level agree with the LEVEL and STAGE that the
  // tests load and start.
  g_currentProfile->currentTier = TIER;
  g_currentProfile->currentStage = STAGE;
  g_currentProfile->currentLevel = LEVEL;
}

class GoldenScenario : public ::testing::TestWithParam<scenario> {
 protected:
  // Each scenario begins from resetServices, not from whatever globals the previous scenario left.
  void SetUp() override { resetServices(); }
};

TEST_P(GoldenScenario, EndsAsExpected) {
  const scenario& s = GetParam();
  // Stays null unless the loader fills it. The assertion below prints an empty string in that
  // case.
  const char* reason = nullptr;
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, s.map, 0, &reason)) << (reason ? reason : "");
  // Every test drives this one global game object.
  kelvoGame* game = &g_playGame;
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
  std::string script;
  // For example, "0:R 0:L" repeated 50 times gives "0:R 0:L 0:R 0:L ... " with a trailing space.
  for (int r = 0; r < s.repeat; ++r) script += std::string(s.script) + " ";
  // A fatal failure inside boardPlayScript stops the scenario here, before any end checks run on a
  // half-played board.
  ASSERT_NO_FATAL_FAILURE(boardPlayScript(game, script, DT));
  boardCheckEnd(*game, s.state, s.moves, s.message);
  // The stream's >> splits on whitespace, so an empty checks string runs no token checks.
  std::istringstream checks(s.checks);
  std::string token;
  while (checks >> token) checkToken(*game, token, s.name);
}

// Turns the scenario's sentence into the name of the generated test.
std::string scenarioName(const ::testing::TestParamInfo<scenario>& info) { return boardParamName(info.param.name); }

// One test per table row, each prefixed "Rules".
INSTANTIATE_TEST_SUITE_P(Rules, GoldenScenario, ::testing::ValuesIn(scenarios()), scenarioName);

// ---- set-up and end-state rules beyond single scenarios --------------------------

class KelvoGame : public ::testing::Test {
 protected:
  void SetUp() override { resetServices(); }
  // Points at the shared global game. Each test therefore resets services first and then loads its
  // own record into LEVEL.
  kelvoGame* game = &g_playGame;
};

TEST_F(KelvoGame, ObjectOrderIsLayerObjectsThenHeroesThenGhosts) {
  // Blocks on both layers come first (layer by layer, row by row), then the
  // heroes (layer 0 before layer 1), then ghosts; only layer-0 heroes get slots.
  const char* map = "5 6 4 2 0\n14 14 14 14 14 14\n14 117 49 71 0 14\n14 44 0 49 0 14\n14 14 14 14 14 14\n"
                    "0 0 0 0 0 0\n0 0 0 0 0 0\n0 0 0 0 49 0\n0 0 0 0 0 0\n";
  // Two layers. Layer 0 holds 117, 49 and 71 on row 1 and 44 and 49 on row 2; layer 1 holds one 49
  // at (4,2).
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, map, 0));
  kelvoSetCurrentGame(game);
  // setupLevel is called directly, after kelvoSetCurrentGame, rather than through
  // kelvoRunStartLevel, so no frames run before the checks.
  game->setupLevel(false, LEVEL, 0, KELVOGAME_PLAY_SLOT, -1);
  // Each triple is {type, x, y}. The 71 at (3,1) and the 44 at (1,2) come first in row order. Then
  // come the 49s at (2,1) and (3,2) on layer 0 and the one at (4,2) on layer 1. The 117 at (1,1)
  // comes last, although it is the first in reading order.
  const int expected[][3] = {{71, 3, 1}, {44, 1, 2}, {49, 2, 1}, {49, 3, 2}, {49, 4, 2}, {117, 1, 1}};
  ASSERT_EQ(game->numMovableObjs, 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(game->movableObjs[i].type, expected[i][0]);
    EXPECT_EQ(game->movableObjs[i].x, expected[i][1]);
    EXPECT_EQ(game->movableObjs[i].y, expected[i][2]);
  }
  EXPECT_EQ(game->numHeroSlots, 2);
  EXPECT_EQ(game->heroesInPlay, 2);
  // Slot 0 points at object index 2 and slot 1 at index 3. These are the two layer-0 heroes; the
  // layer-1 hero at index 4 has no slot.
  EXPECT_EQ(game->heroSlots[0].objIndex, 2);
  EXPECT_EQ(game->heroSlots[1].objIndex, 3);
  EXPECT_EQ(game->getMap()->getTile(2, 1, 0), 0) << "a spawned object's cell is cleared";
}

TEST_F(KelvoGame, LimitsOnObjectsAndSlots) {
  kelvoSetCurrentGame(game);
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, EXAMPLE_A, 0));
  game->setupLevel(false, LEVEL, 0, KELVOGAME_PLAY_SLOT, -1);
  // Collects log output while in scope, so the error text written by addMovableObj can be checked.
  logCapture log;
  while (game->numMovableObjs < KELVOGAME_MAX_OBJS) ASSERT_NE(game->addMovableObj(KELVOOBJ_HERO, 2, 2, 0), nullptr);
  // Once the object array is full, adding any further object returns nullptr and logs the error
  // checked next.
  EXPECT_EQ(game->addMovableObj(44, 2, 2, 0), nullptr);
  EXPECT_TRUE(log.contains("Error: too many movable objects\n"));
  // Filling the array with heroes leaves the slot count at its maximum rather than past it.
  EXPECT_EQ(game->numHeroSlots, KELVOGAME_MAX_HERO_SLOTS);
  // Slot numbers outside the valid range give nullptr.
  EXPECT_EQ(game->getHeroObj(-1), nullptr);
  EXPECT_EQ(game->getHeroObj(4), nullptr);
  // EXAMPLE_A is 7 columns wide, so x=40 lies outside it. The write is ignored, and reading there,
  // as at x=-1, gives 0.
  game->getMap()->setTile(40, 0, 0, 14);
  EXPECT_EQ(game->getMap()->getTile(40, 0, 0), 0);
  EXPECT_EQ(game->getMap()->getTile(-1, 0, 0), 0);
}

TEST_F(KelvoGame, LevelWithoutMapCannotBePlayedOrWon) {
  // Allocates LEVEL's tiles and then resets them. Start-level then finds no map record and logs
  // it, as checked below.
  g_levelMaps[LEVEL].allocTiles();
  g_levelMaps[LEVEL].reset();
  logCapture log;
  EXPECT_FALSE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
  EXPECT_EQ(game->state, KELVOGAME_STATE_SETUP);
  EXPECT_FALSE(game->checkLevelComplete());
  EXPECT_TRUE(log.contains("has no map record"));
  // 300 frames at 1/60 s is 5 s of play. The state still stays SETUP and the profile records no
  // completion.
  for (int i = 0; i < 300; ++i) kelvoRunFrame(game, DT, true, false, false);
  EXPECT_EQ(game->state, KELVOGAME_STATE_SETUP);
  EXPECT_EQ(g_currentProfile->levelsCompleted[LEVEL], 0);
}

TEST_F(KelvoGame, OnlyLivePlayReportsCompletion) {
  // `reports` is 1 for the single case whose completion must be written into the profile's
  // levelsCompleted.
  struct {
    const char* name;
    bool demo;
    bool replay;
    int displayMode;
    int reports;
  } cases[] = {
      {"live", false, false, 0, 1},
      {"replay", false, true, 0, 0},
      {"stage pane demo", true, false, KELVOGAME_DISPLAY_PANE, 0},
      {"pane not a demo", false, false, KELVOGAME_DISPLAY_PANE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share the global game and profile. Without this reset, the "live" case's
    // completion would still be recorded when the replay and pane cases check levelsCompleted.
    resetServices();
    ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, EXAMPLE_A, 0));
    // The display mode is set before start; demo and replay are set after it.
    game->setDisplayMode(c.displayMode);
    ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
    game->demo = c.demo;
    game->replay = c.replay;
    // The hero stands next to the drop; collecting it completes the level.
    game->movableObjs[0].x = 5;
    game->movableObjs[0].y = 2;
    // A one-entry list holding a down move for hero 0 at time 0, with the replay clock also at 0.
    if (c.replay) {
      kelvoMoveList list;
      list.allocate(1);
      list.set(0, KELVO_MOVE_DOWN, 0, 0.0f);
      game->setReplayFromPlayed(list);
      game->replayClock = 0.0f;
    } else {
      // Live and pane cases get the same down move as a forced key.
      game->forceMove(0, KELVO_MOVE_DOWN);
    }
    // At most 60 frames, one second, and the loop stops as soon as the level completes.
    for (int i = 0; i < 60 && !game->isComplete(); ++i) {
      // The three flags follow the case: input is live unless replaying, and demo and replay are
      // passed as given.
      kelvoRunFrame(game, DT, !c.replay, c.demo, c.replay);
    }
    EXPECT_TRUE(game->isComplete());
    EXPECT_EQ(g_currentProfile->levelsCompleted[LEVEL] != 0, c.reports == 1);
    // Put back to 0 because the next case and later tests reuse the same global game.
    game->setDisplayMode(0);
  }
}

TEST_F(KelvoGame, NoWinAfterTheLastHeroIsGone) {
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, EXAMPLE_A, 0));
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
  // Killing the only hero switches the state to FAILED at once.
  game->killObjectHere(&game->movableObjs[0]);
  ASSERT_EQ(game->state, KELVOGAME_STATE_FAILED);
  // Whatever takes the last drop now (a ghost, a conveyor), the level stays lost.
  game->getMap()->setTile(5, 3, 0, 0);
  EXPECT_FALSE(game->checkLevelComplete());
  EXPECT_EQ(game->state, KELVOGAME_STATE_FAILED);
}

TEST_F(KelvoGame, CollectedJewelIsRemovedAtSetUp) {
  // Once the profile has the jewel it is not drawn any more; left in the map
  // it would be an invisible wall in front of the hero.
  const char* map = "5 6 3 2 0\n14 14 14 14 14 14\n14 49 0 0 0 14\n14 14 14 14 14 14\n"
                    "0 0 0 0 0 0\n0 0 0 110 0 0\n0 0 0 0 0 0\n";
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, map, 0));
  // Set before start, so that level setup sees the jewel as already collected.
  g_currentProfile->jewelCollected[LEVEL] = 1;
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
  // 12 is the value setup gives when the profile already holds the jewel, and the move below does
  // not change it.
  EXPECT_EQ(game->jewelState, 12);
  // The 110 on layer 1 at (3,1) is cleared from the map.
  EXPECT_EQ(game->getMap()->getTile(3, 1, 1), 0);
  kelvoRunMove(game, 0, KELVO_MOVE_RIGHT, DT);
  // The hero starts at (1,1) and slides through x=3, where the jewel was, to x=4, the last open
  // cell before the column-5 tile.
  EXPECT_EQ(game->movableObjs[0].x, 4);
  EXPECT_EQ(game->jewelState, 12);
}

TEST_F(KelvoGame, RestartKeepsHintModeAndResumesAfterShortIntro) {
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, EXAMPLE_A, 0));
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
  kelvoRunMove(game, 0, KELVO_MOVE_RIGHT, DT);
  // Hint mode and jewel timer are set after a move, to show that the restart does not reset them.
  game->hintMode = KELVOGAME_HINT_JEWEL;
  game->jewelTimer = 2.0f;
  game->restartLevel();
  EXPECT_EQ(game->hintMode, KELVOGAME_HINT_JEWEL);
  EXPECT_FLOAT_EQ(game->jewelTimer, 2.0f);
  // The move count and the hero's position go back to the level start: the hero was at x=1 before
  // moving right.
  EXPECT_EQ(game->numMoves, 0);
  EXPECT_EQ(game->movableObjs[0].x, 1);
  // The played-move list again has its full capacity after the restart.
  EXPECT_EQ(game->getPlayedMoves().getCapacity(), KELVOGAME_PLAYED_CAPACITY);
  int frames = 0;
  // Counts frames until the intro ends, with a cap of 600 frames (10 s) so a stuck intro cannot
  // hang the test.
  while (game->isBeforePlay() && frames < 600) {
    kelvoRunFrame(game, DT, true, false, false);
    ++frames;
  }
  // The intro starts 1.2 s in and ends past 2.45 s: 1.25 s, plus the start step.
  EXPECT_NEAR(frames * DT, 1.25f + DT, 2 * DT);
}

TEST_F(KelvoGame, MoveTimesAreFromTheFirstMoveAndCapped) {
  // The hero at (1,1) has one open cell at (2,1), so moves R, L, R shuttle it between x=1 and x=2.
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, "5 4 3 1 0\n14 14 14 14\n14 49 0 14\n14 14 14 14\n", 0));
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
  const float waits[] = {400.0f, 350.0f, 2.0f};
  for (int i = 0; i < 3; ++i) {
    // Half-second frames: 800 of them idle through the 400 s wait before the first move.
    for (float t = 0.0f; t < waits[i]; t += 0.5f) kelvoRunFrame(game, 0.5f, true, false, false);
    kelvoRunMove(game, 0, i % 2 == 0 ? KELVO_MOVE_RIGHT : KELVO_MOVE_LEFT, DT);
  }
  const kelvoMoveList& played = game->getPlayedMoves();
  ASSERT_EQ(played.getNumMoves(), 3);
  // The first move reads 0 even though 400 s passed before it, because times count from the first
  // move.
  EXPECT_FLOAT_EQ(played.getTime(0), 0.0f);
  // About 350 s pass between the first and second moves, but the recorded time is 300.
  EXPECT_FLOAT_EQ(played.getTime(1), 300.0f);
  EXPECT_EQ(played.getMove(1), KELVO_MOVE_LEFT);
  EXPECT_EQ(played.getHeroUsed(1), 0);
}

TEST_F(KelvoGame, SolutionHintFollowsThenLeaves) {
  // A tutorial level with the profile's tutorials on shows its solution.
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, EXAMPLE_A, 0x800));
  // Set before start, because start decides the hint mode.
  g_currentProfile->tutorialOn = true;
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
  ASSERT_EQ(game->hintMode, KELVOGAME_HINT_SOLUTION);
  kelvoRunMove(game, 0, KELVO_MOVE_RIGHT, DT);
  // Moving right advances solutionStep to 1, so the record's solution begins with that move.
  EXPECT_EQ(game->solutionStep, 1);
  EXPECT_TRUE(game->isFollowingSolution());
  // Moving left does not match the next step, so the attempt is marked as having left the
  // solution.
  kelvoRunMove(game, 0, KELVO_MOVE_LEFT, DT);
  EXPECT_TRUE(game->hasLeftSolution());
  kelvoRunMove(game, 0, KELVO_MOVE_RIGHT, DT);
  EXPECT_TRUE(game->hasLeftSolution()) << "once left, the solution stays left for the attempt";
}

TEST_F(KelvoGame, HeadOnMergeKeepsTheTravellingShownHero) {
  // A single row with heroes at (1,1) and (7,1) and open cells between them, so they meet head on.
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, "5 9 3 1 0\n14 14 14 14 14 14 14 14 14\n14 49 0 0 0 0 0 49 14\n"
                                        "14 14 14 14 14 14 14 14 14\n", 0));
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
  // Slot 1 sets off first; slot 0 (then shown) starts toward it a frame later.
  game->forceMove(1, KELVO_MOVE_LEFT);
  kelvoRunFrame(game, DT, true, false, false);
  game->forceMove(0, KELVO_MOVE_RIGHT);
  // Runs frames until everything rests, giving up after 10 s of game time.
  kelvoRunUntilSettled(game, DT, false, 10.0f);
  EXPECT_EQ(game->heroesInPlay, 1);
  ASSERT_EQ(game->shownHero, 0);
  EXPECT_FALSE(game->isObjOut(&game->movableObjs[0])) << "the shown, travelling hero survives";
  EXPECT_TRUE(game->isObjOut(&game->movableObjs[1]));
}

TEST_F(KelvoGame, UndoAfterRestartDoesNothing) {
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, EXAMPLE_A, 0));
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
  kelvoRunMove(game, 0, KELVO_MOVE_RIGHT, DT);
  // The one played move leaves exactly one undo entry.
  EXPECT_EQ(g_undoStack.getCount(), 1);
  game->restartLevel();
  // Restarting empties the undo stack.
  EXPECT_EQ(g_undoStack.getCount(), 0);
  EXPECT_FALSE(g_undoStack.canUndo());
  g_undoStack.undo();
  // The hero was already back at x=1 after the restart, so the undo on the empty stack changed
  // nothing.
  EXPECT_EQ(game->movableObjs[0].x, 1);
}

TEST_F(KelvoGame, ExitTransitionBlocksUndoAndCompletion) {
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, EXAMPLE_A, 0));
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
  // Moving right takes the hero from (1,1) to (5,1), above the 23 at (5,3).
  kelvoRunMove(game, 0, KELVO_MOVE_RIGHT, DT);
  game->startExitTransition();
  EXPECT_FALSE(g_undoStack.canUndo());
  // The move down that would take the last 23 is forced after the exit transition has started.
  game->forceMove(0, KELVO_MOVE_DOWN);
  // 30 frames is half a second, and the exit transition is still running afterwards.
  for (int i = 0; i < 30; ++i) kelvoRunFrame(game, DT, true, false, false);
  ASSERT_TRUE(game->isExitTransitionRunning());
  // The pickup is counted, yet the level is not won.
  EXPECT_EQ(game->pickupsCollected, 1);
  EXPECT_FALSE(game->isWon()) << "the last drop taken during the exit does not complete the level";
}

}  // namespace
