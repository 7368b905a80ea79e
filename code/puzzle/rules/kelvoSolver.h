// Solvers of levels.
//
// The debug solver (kelvoSolveLevel) plays candidate direction sequences for
// one hero on the current game's own rules, restarting the level for each, and
// logs the shortest it finds. Its hooks (kelvoSolverIsRunning and the rest)
// are declared in kelvoRules.h because the rules call them.
//
// The par solver is the content tool: a breadth-first search over settled
// board states of the headless runner (kelvoGameRun.h), moves being (hero
// slot, direction) pairs that the game counts. It gives the optimal move count
// that a level's stored solution must have.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "puzzle/rules/kelvoGame.h"

#define KELVO_SOLVER_MAX_DEPTH 25
// Frames a single try may tick before it is given up as a dead end (a hero
// sliding forever while another hero lives, a portal ping-pong, a selected
// hero that died while others remain).
#define KELVO_SOLVER_MAX_TRY_TICKS 4000
// The time step the debug solver ticks with.
#define KELVO_SOLVER_DT (1.0f / 60.0f)

// Runs the whole search on the current game, logs "Best moves N" and the
// moves, and restarts the level. The profile's jewel mark, level and save
// request are as before the search.
void kelvoSolveLevel();
// The best sequence found by the last kelvoSolveLevel (length 0 none).
int kelvoSolverGetBestLength();
int kelvoSolverGetBestMove(int index);
// Number of tries the last kelvoSolveLevel played, and how many of them ran
// out of ticks.
int kelvoSolverGetNumTries();
int kelvoSolverGetNumTimeouts();

// ---- par solver ---------------------------------------------------------------

struct kelvoParMove {
  int heroSlot;
  int direction;
};

struct kelvoParResult {
  bool solved;
  bool exhausted;  // the search hit its state limit before an answer
  int numStates;
  std::vector<kelvoParMove> moves;
};

// A hash of the logical state of a settled game: cells, objects, switches,
// rotators, the jewel, cracks and the hero slots. Timers and looks are left
// out, so two ways of reaching the same board hash alike.
uint64_t kelvoParHashState(const kelvoGame* game);

// Plays one move on a settled game at the time step dt. Returns false when
// the move was not counted (the hero could not start) or the board did not
// settle within maxSeconds.
bool kelvoParPlayMove(kelvoGame* game, int heroSlot, int direction, float dt, float maxSeconds);

// Breadth-first search from the started game (which is left untouched) for
// the shortest sequence of counted moves reaching COMPLETE. The search stops
// after maxDepth moves or maxStates distinct states. With jewelGoal the goal
// is having the jewel collected instead.
kelvoParResult kelvoParSolve(const kelvoGame* start, float dt, int maxDepth, int maxStates, bool jewelGoal = false);

// What a full breadth-first exploration of a level's settled states shows: how
// large the level is, how many shortest solutions it has, how much of it is
// lost ground and where the jewel lies. Complete and failed states end a
// branch; every other state is expanded once.
struct kelvoParGraph {
  bool overLimit;          // maxStates was reached: the counts below cover only what was explored
  int numStates;           // distinct settled states reached, the start included
  int numFailed;           // of them: failed states
  int numDeadEnds;         // of them: states (failed ones included) from which no complete state is reachable
  int optimal;             // fewest moves to complete (-1 none found)
  double numOptimal;       // distinct move sequences of that length that complete
  int jewelMoves;          // fewest moves that collect the jewel (-1 never)
  int jewelCompleteMoves;  // fewest moves that complete with the jewel collected (-1 never)
  bool jewelOnOptimal;     // some shortest solution collects the jewel on its way
};

// Explores every settled state reachable from the started game (left
// untouched) up to maxStates states.
kelvoParGraph kelvoParExplore(const kelvoGame* start, float dt, int maxStates);

// Replays moves from the started game at dt (the game is changed). True when
// the game is complete after the last move and not before, with numMoves equal
// to the number of moves.
bool kelvoParReplay(kelvoGame* game, const std::vector<kelvoParMove>& moves, float dt, std::string* why);

// ---- this edition's level file --------------------------------------------------

#define KELVO_PAR_DT_60 (1.0f / 60.0f)
#define KELVO_PAR_DT_30 (1.0f / 30.0f)

// The edition's levels in file order (tiers, stages, slots): outLevels and
// outStages get at most max entries. Returns the count.
int kelvoParEditionLevels(int* outLevels, int* outStages, int max);

// Reads the records of a level file into the edition's level maps, in order,
// keeping each level's table flags. Returns the records read; stops at the
// first rejected record (its index in *rejected, the reason in *reason).
int kelvoParLoadEditionFile(const std::string& data, int* rejected, const char** reason);

// Starts a level as it is played full screen, from a fresh state whose profile
// has not collected its jewel.
bool kelvoParStartLevel(kelvoGame* game, int level, int stage, float dt);

// The stored solution of a level's map as moves.
std::vector<kelvoParMove> kelvoParStoredSolution(int level);

// Checks one loaded level: the stored solution replays to COMPLETE with its
// own move count at 60 Hz and at 30 Hz, and (with search) breadth-first
// search finds no shorter solution (maxStates bounds it). False with the
// reason otherwise.
bool kelvoParVerifyLevel(int level, int stage, bool search, int maxStates, std::string* why);
