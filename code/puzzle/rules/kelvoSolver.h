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
//
// The level analysis built on it answers what a level designer asks of a
// level: what each of its mechanics does for the shortest solution, whether
// the order in which the sweets are cleared matters, which sweets stop other
// things before they go, and whether a shortest solution pads itself out by
// bumping back and forth.
#pragma once

#include <cstdint>
#include <functional>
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

// How long the board rests after a move in levels with light targets, so the
// light of a resting carrier reaches them (seconds of game time).
#define KELVO_PAR_LIGHT_SECONDS 1.5f

// Plays one move on a settled game at the time step dt (in levels with light
// targets, then rests KELVO_PAR_LIGHT_SECONDS). Returns false when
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

// A search that follows more than the board. Every state carries a tag that
// `step` computes from the move just played (before and after it) and the tag
// of the state it came from; states with the same board and different tags
// are kept apart. `step` returns false to leave the state reached out of the
// search. The goal is reached when `goal` holds for a state.
struct kelvoParTagRules {
  std::function<bool(const kelvoGame& before, const kelvoGame& after, uint64_t parentTag, uint64_t* tag)> step;
  std::function<bool(const kelvoGame& game, uint64_t tag)> goal;
};
kelvoParResult kelvoParSolveTagged(const kelvoGame* start, float dt, int maxDepth, int maxStates,
                                   const kelvoParTagRules& rules);

// Plays one move as a player would: gives it, runs until the board has
// settled and, in levels with light targets, rests as kelvoParPlayMove does,
// so the light of a hero that stopped in line reaches its target.
void kelvoParReplayMove(kelvoGame* game, const kelvoParMove& move, float dt);

// Replays moves from the started game at dt (the game is changed), each with
// kelvoParReplayMove. True when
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

// ---- level analysis -------------------------------------------------------------

// The mechanics a board can use, each a family of tiles that work together.
enum {
  KELVO_FAMILY_SWEETS,
  KELVO_FAMILY_WRAP,
  KELVO_FAMILY_PORTALS,
  KELVO_FAMILY_ICE,
  KELVO_FAMILY_DOORS,
  KELVO_FAMILY_ROTATORS,
  KELVO_FAMILY_CONVEYORS,
  KELVO_FAMILY_GHOSTS,
  KELVO_FAMILY_LANTERNS,
  KELVO_FAMILY_SWITCHES,
  KELVO_FAMILY_BEAMS,
  KELVO_FAMILY_PUSHERS,
  KELVO_FAMILY_PAIRS,
  KELVO_FAMILY_BOUNCE,
  KELVO_FAMILY_CRACKING,
  KELVO_FAMILY_GOLD,
  KELVO_FAMILY_SPIKES,
  KELVO_FAMILY_TOGGLES,
  KELVO_FAMILY_EVHE,
  KELVO_FAMILY_BOMBS,
  KELVO_FAMILY_HEROES,  // more than one hero
  KELVO_NUM_FAMILIES
};

// A short name for reports ("sweets", "wrap", ...).
const char* kelvoParFamilyName(int family);

// The families a map uses, one bit per family.
uint32_t kelvoParFamilies(const kelvoMap& map);

// Takes a family off a map, leaving the level without what that mechanic
// does: its tiles become floor, except where the mechanic is a wall that
// opens or acts (ice, cracking blocks, gold blocks, closed doors, switches,
// bombs): those stay walls that never open, and what they held is gone.
// Wrap borders become walls, so the frame stays closed, and of several heroes
// only the first on the board stays.
void kelvoParRemoveFamily(kelvoMap* map, int family);

// Makes every tile of a family a plain wall, to see whether the level uses
// more of the mechanic than its solidity: on the board's own layer each tile
// of the family becomes a wall (what ice and cracking blocks held is gone, as
// when the family is taken off); on the layers beneath, where a family keeps
// its marks and what ice holds, its tiles are cleared. Of several heroes the
// first on the board stays.
void kelvoParWallFamily(kelvoMap* map, int family);

// The fewest moves that solve a loaded level once `edit` has changed its map:
// 0 when the level is then complete before any move, -1 when no solution of
// at most maxDepth moves exists; *exhausted tells whether the search gave up
// at maxStates before it could say so. The level's map is as before
// afterwards.
int kelvoParOptimumEdited(int level, int stage, const std::function<void(kelvoMap*)>& edit, int maxDepth,
                          int maxStates, bool* exhausted);

// kelvoParOptimumEdited with a family taken off (kelvoParRemoveFamily).
int kelvoParOptimumWithout(int level, int stage, int family, int maxDepth, int maxStates, bool* exhausted);

// A tile of the board whose behaviour is a level's to use: a door, conveyor,
// ice block, pusher, gold block, rotator, rotating spike, cracking block or
// spike.
struct kelvoParTile {
  int x, y;
  int code;    // the tile on the board's own layer (a cracking block: its wall)
  int family;  // KELVO_FAMILY_...
};

// The special tiles of a map, row by row.
std::vector<kelvoParTile> kelvoParSpecialTiles(const kelvoMap& map);

// Whether a plain wall is a fair stand-in for the tile: for every special
// tile but a spike, which already is a wall on the sides that do not kill.
bool kelvoParTileCanBeWall(const kelvoParTile& tile);

// Puts a plain wall or floor in the place of one special tile. A wall keeps
// nothing of what the tile held (ice, cracking blocks); floor sets free what
// ice held, where it stood, and leaves what a cracking block held lying as
// the block would leave it once broken.
void kelvoParReplaceTile(kelvoMap* map, const kelvoParTile& tile, bool wall);

// A special tile whose stand-in (a wall or floor) solves the level in the
// same fewest moves: its behaviour is never needed.
struct kelvoParIdleTile {
  kelvoParTile tile;
  bool wall;  // the stand-in was a wall (else floor)
  bool cut;   // the search gave up at its state limit: not known either way
};

// Every special tile of a loaded level, each put in turn as a wall and as
// floor (kelvoParReplaceTile), that leaves the level solvable in `optimum`
// moves and no fewer, or that the search (maxStates) could not settle.
std::vector<kelvoParIdleTile> kelvoParIdleTiles(int level, int stage, int optimum, int maxStates);

// How many sweets of each colour a settled game holds.
struct kelvoParSweetCount {
  int colour[3];
};
kelvoParSweetCount kelvoParCountSweets(const kelvoGame& game);

// True when the sweets of every colour a map holds lie in one row or one
// column: the lines are there to be pushed, not built.
bool kelvoParSweetLineReady(const kelvoMap& map, int colour);

// What one move clears: the sweets of each colour it removes, 8 bits per
// colour (colour 0 in the low bits); 0 for a move that clears nothing.
uint32_t kelvoParClearEvent(const kelvoParSweetCount& before, const kelvoParSweetCount& after);

// The clearing events, in order, of a move sequence replayed from the started
// game (which is changed).
std::vector<uint32_t> kelvoParClearEvents(kelvoGame* game, const std::vector<kelvoParMove>& moves, float dt);

// The shortest solution whose clearing events differ from `events`: the same
// sweets cleared in another order, or together where `events` clears them
// apart, or apart where it clears them together.
kelvoParResult kelvoParSolveOtherClearing(const kelvoGame* start, const std::vector<uint32_t>& events, float dt,
                                          int maxDepth, int maxStates);

// A move of a sequence after which something came to rest against a sweet
// that had not moved during that move: a hero, or an object of another kind
// or colour. The sweet serves as a stopper there before it is cleared.
struct kelvoParSweetStop {
  int move;       // index of the move in the sequence
  int moverType;  // tile code of what stopped
  int sweetType;  // tile code of the sweet it stopped against
  int x, y;       // the sweet's cell
};
std::vector<kelvoParSweetStop> kelvoParSweetStops(kelvoGame* game, const std::vector<kelvoParMove>& moves, float dt);

// True when the moves hold a hero moving one way and straight back twice in a
// row (a b a b with b the reverse of a, same hero): bumping between two
// stops rather than going anywhere.
bool kelvoParHasBumping(const std::vector<kelvoParMove>& moves);

// Whether any shortest solution of `optimal` moves from the started game
// bumps (kelvoParHasBumping); *example gets one such solution. *complete is
// false when maxStates cut the search short.
bool kelvoParOptimalBumps(const kelvoGame* start, int optimal, float dt, int maxStates,
                          std::vector<kelvoParMove>* example, bool* complete);
