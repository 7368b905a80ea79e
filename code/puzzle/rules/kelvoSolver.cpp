/*
 * Searches for move sequences that solve a puzzle level, in two ways. The debug solver works
 * inside the running rules. kelvoSolveLevel enumerates direction sequences of fixed length depth
 * first and restarts the level for each one. The rules pull each move through kelvoSolverGetMove
 * and report progress through the other hooks, and all of them share the single g_kelvoSolver
 * record. The par tools copy a kelvoGame per state and search breadth first over hero-slot and
 * direction moves, merging states with equal kelvoParHashState values, to find shortest solutions,
 * count them and check stored solutions against a level's par. The level analysis edits a level's
 * tiles in g_levelMaps, solves again and restores the tiles, to learn which families and single
 * tiles a solution needs and how sweets clear and heroes move back and forth along solutions.
 */
#include "puzzle/rules/kelvoSolver.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <istream>
#include <string>
#include <unordered_map>

#include "engine/engine.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoRules.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTiles.h"

// ===========================================================================
// Debug solver state
// ===========================================================================

struct kelvoSolverState {
  // Set only by kelvoSolveLevel while its search runs; kelvoSolverResetVisited does nothing while
  // it is false.
  bool running;
  // How many candidate moves are fixed so far, which is also the index the next kelvoSolverTry
  // writes into candidate.
  int depth;
  // Length of the shortest solving try so far; 0 stands for none found yet, and
  // kelvoSolverGetBestMove bounds its index by it.
  int bestLength;
  // Directions of that shortest try; only the first bestLength entries are meaningful.
  int bestMoves[KELVO_SOLVER_MAX_DEPTH];
  // Directions of the try being built; a try plays them in order from index 0.
  int candidate[KELVO_SOLVER_MAX_DEPTH];
  // Index of the candidate the rules take next; kelvoSolverNextStep advances it once per move.
  int step;
  // Ends the try without it counting as a solution: a revisited cell, too many steps, or
  // kelvoSolverStop.
  bool stopped;
  bool solved;
  // Cells entered during the current try, indexed [y][x]; entering one twice stops the try.
  bool visited[KELVO_MAP_MAX_HEIGHT][KELVO_MAP_MAX_WIDTH];
  // Tries played, and tries cut off at KELVO_SOLVER_MAX_TRY_TICKS, counted over one
  // kelvoSolveLevel run.
  int numTries;
  int numTimeouts;
};

// The one record the hooks and the search share; kelvoSolveLevel clears it by assigning a
// value-initialised record.
static kelvoSolverState g_kelvoSolver;

// ===========================================================================
// Hooks called by the rules
// ===========================================================================

bool kelvoSolverIsRunning() { return g_kelvoSolver.running; }

// Gives the rules the direction for the current step, or -1 when step lies outside
// 0..KELVO_SOLVER_MAX_DEPTH-1.
int kelvoSolverGetMove() {
  // The step runs one past the last candidate when a try uses all of them.
  if (g_kelvoSolver.step < 0 || g_kelvoSolver.step >= KELVO_SOLVER_MAX_DEPTH) return -1;
  return g_kelvoSolver.candidate[g_kelvoSolver.step];
}

// Called after each move. step may reach KELVO_SOLVER_MAX_DEPTH once every candidate is used, and
// kelvoSolverGetMove then gives -1; the next call takes step past that and stops the try.
void kelvoSolverNextStep() {
  ++g_kelvoSolver.step;
  if (g_kelvoSolver.step > KELVO_SOLVER_MAX_DEPTH) g_kelvoSolver.stopped = true;
}

// Cells outside the maximum map size are ignored. Entering a cell already marked in this try stops
// the try, so a path that crosses itself ends there; the mark is set either way.
void kelvoSolverMarkVisited(int x, int y) {
  if (x < 0 || y < 0 || x >= KELVO_MAP_MAX_WIDTH || y >= KELVO_MAP_MAX_HEIGHT) return;
  if (g_kelvoSolver.visited[y][x]) g_kelvoSolver.stopped = true;
  g_kelvoSolver.visited[y][x] = true;
}

// Clears the marks only while a search runs, so calls from ordinary play change nothing.
void kelvoSolverResetVisited() {
  if (!g_kelvoSolver.running) return;
  memset(g_kelvoSolver.visited, 0, sizeof(g_kelvoSolver.visited));
}

void kelvoSolverStop() { g_kelvoSolver.stopped = true; }

// The try counts as a solution only if stopped is still false when it ends.
void kelvoSolverSolved() { g_kelvoSolver.solved = true; }

// ===========================================================================
// Search
// ===========================================================================

// Set-up leaves no hero selected and the solver skips the intro that would
// select one, so each try drives the first hero in play.
static void solverSelectHero(kelvoGame* game) {
  // Both the selected slot and shownHero go to the first slot whose hero is active and not out; if
  // no slot qualifies, nothing is selected.
  for (int s = 0; s < game->getNumHeroSlots(); ++s) {
    kelvoMovableObj* hero = game->getHeroObj(s);
    if (hero && hero->active && !game->isObjOut(hero)) {
      game->setSelectedHero(s);
      game->shownHero = s;
      return;
    }
  }
}

// Plays the candidate from a fresh restart until the rules stop or solve it, and returns the step
// reached, capped at KELVO_SOLVER_MAX_DEPTH. kelvoSolverSearch reads that value as how many
// candidate moves the try actually used.
static int kelvoSolverPlayCandidate() {
  kelvoGame* game = kelvoGetCurrentGame();
  // Cleared before the restart so nothing left from the previous try can end this one.
  g_kelvoSolver.stopped = false;
  g_kelvoSolver.solved = false;
  g_kelvoSolver.step = 0;
  ++g_kelvoSolver.numTries;
  game->restartLevel();
  solverSelectHero(game);
  int ticks = 0;
  // Each pass runs one frame at the fixed KELVO_SOLVER_DT. The loop ends on stop, solve, the tick
  // limit, a portal exit, or a return to set-up.
  while (!g_kelvoSolver.stopped && !g_kelvoSolver.solved) {
    if (ticks >= KELVO_SOLVER_MAX_TRY_TICKS) {
      ++g_kelvoSolver.numTimeouts;
      break;
    }
    kelvoRunFrame(game, KELVO_SOLVER_DT, true, false, false);
    ++ticks;
    // Leaving through a level portal would load another level: a dead end.
    if (game->isExitTransitionRunning()) break;
    if (game->getState() == KELVOGAME_STATE_SETUP) break;
  }
  // step can be KELVO_SOLVER_MAX_DEPTH + 1 when the last NextStep stopped the try; the cap keeps
  // it a valid move count.
  const int step = std::min(g_kelvoSolver.step, KELVO_SOLVER_MAX_DEPTH);
  // A solved try counts only if it was not also stopped and it beats the best; bestLength 0 means
  // none yet. Example: best 7, this try solved at step 5, so candidate[0..4] become bestMoves and
  // bestLength becomes 5.
  if (g_kelvoSolver.solved && !g_kelvoSolver.stopped &&
      (g_kelvoSolver.bestLength == 0 || step < g_kelvoSolver.bestLength)) {
    g_kelvoSolver.bestLength = step;
    for (int i = 0; i < step; ++i) g_kelvoSolver.bestMoves[i] = g_kelvoSolver.candidate[i];
  }
  return step;
}

// Declared ahead because kelvoSolverTry and kelvoSolverSearch call each other.
static int kelvoSolverSearch();

// Fixes the direction at the current depth, searches everything below it, then pops the depth.
// Candidate entries past depth therefore hold stale values from earlier branches.
static int kelvoSolverTry(int direction) {
  g_kelvoSolver.candidate[g_kelvoSolver.depth] = direction;
  ++g_kelvoSolver.depth;
  int result = kelvoSolverSearch();
  --g_kelvoSolver.depth;
  return result;
}

// Depth-first over every direction sequence of length KELVO_SOLVER_MAX_DEPTH, playing a whole
// candidate only at the leaves. Returns the smallest step any try below reached, never more than
// depth.
static int kelvoSolverSearch() {
  const int depth = g_kelvoSolver.depth;
  // At full depth every candidate entry is set, so the try can be played.
  if (depth >= KELVO_SOLVER_MAX_DEPTH) return kelvoSolverPlayCandidate();
  if (depth < 3) engineLog("Working.....\n");
  // A try that ended at or before this position never played this position's
  // move, so the other directions here would play the same.
  int a = kelvoSolverTry(0);
  // Example at depth 2: if some try under direction 0 ended by step 2, the move at index 2 was not
  // reached, so directions 1 to 3 are skipped. Only if every try below reached step 3 is direction
  // 1 tried, and likewise for 2 and 3.
  int r = std::min(depth, a);
  if (a > depth) {
    int b = kelvoSolverTry(1);
    r = std::min(r, b);
    if (b > depth) {
      int c = kelvoSolverTry(2);
      r = std::min(r, c);
      if (c > depth) r = std::min(r, kelvoSolverTry(3));
    }
  }
  return r;
}

// Runs the whole debug search on the current game and logs the best sequence; it does nothing
// without a game or while a search already runs. Profile fields a try can change, and the save
// flags, are recorded first and put back afterwards, and the level is restarted at the end.
void kelvoSolveLevel() {
  kelvoGame* game = kelvoGetCurrentGame();
  if (!game || g_kelvoSolver.running) return;
  // A jewel hit or a level-portal exit during a try must not reach the
  // player's profile or the save.
  kelvoProfile* profile = g_currentProfile;
  const int level = game->getLevelId();
  // The jewel entry is saved and restored only for a level id inside the table.
  const bool validLevel = level >= 0 && level < KELVO_NUM_LEVELS;
  int keepJewel = 0, keepFlags = 0, keepLevel = 0;
  if (profile) {
    keepJewel = validLevel ? profile->jewelCollected[level] : 0;
    keepFlags = profile->profileFlags;
    keepLevel = profile->currentLevel;
  }
  const bool keepSaveRequested = g_kelvoState.saveRequested;
  const bool keepSaveNow = g_kelvoState.saveNow;

  // Value-initialising clears the best moves, the counters and the visited marks left by any
  // earlier run.
  g_kelvoSolver = kelvoSolverState{};
  g_kelvoSolver.running = true;
  kelvoSolverSearch();
  engineLog("\nBest moves %d\n", g_kelvoSolver.bestLength);
  // One line, so that nothing logged meanwhile lands in the middle of it.
  std::string moves;
  for (int i = 0; i < g_kelvoSolver.bestLength; ++i) moves += std::to_string(g_kelvoSolver.bestMoves[i]) + " ";
  engineLog("%s\n", moves.c_str());
  // The recursion already leaves depth at 0; clearing running is what makes
  // kelvoSolverResetVisited do nothing again.
  g_kelvoSolver.depth = 0;
  g_kelvoSolver.running = false;

  if (profile) {
    if (validLevel) profile->jewelCollected[level] = keepJewel;
    profile->profileFlags = keepFlags;
    profile->currentLevel = keepLevel;
  }
  g_kelvoState.saveRequested = keepSaveRequested;
  g_kelvoState.saveNow = keepSaveNow;
  // This game is made current again before its final restart, whichever game the tries left
  // current.
  kelvoSetCurrentGame(game);
  game->restartLevel();
}

int kelvoSolverGetBestLength() { return g_kelvoSolver.bestLength; }

// Move index of the best solution, or -1 outside 0..bestLength-1.
int kelvoSolverGetBestMove(int index) {
  return index >= 0 && index < g_kelvoSolver.bestLength ? g_kelvoSolver.bestMoves[index] : -1;
}

int kelvoSolverGetNumTries() { return g_kelvoSolver.numTries; }

int kelvoSolverGetNumTimeouts() { return g_kelvoSolver.numTimeouts; }

// ===========================================================================
// Par solver
// ===========================================================================

static inline void parMix(uint64_t* h, uint64_t v) {
  // FNV-1a over the value's bytes, widened by a final multiply per value.
  for (int i = 0; i < 8; ++i) {
    *h ^= (v >> (i * 8)) & 0xff;
    *h *= 1099511628211ULL;
  }
}

// Hashes everything kept here about a settled state: every tile of every layer, crack and bomb
// animation kinds, each object's kind, layer, cell and motion, ghost budgets, rotator direction,
// switch, jewel, hero slots, game state and lit beam blocks. The par searches treat any two states
// with equal hashes as one state.
uint64_t kelvoParHashState(const kelvoGame* game) {
  // The 64-bit FNV-1a offset basis, paired with the prime in parMix.
  uint64_t h = 14695981039346656037ULL;
  const kelvoMap* map = game->getMap();
  const int w = map->getWidth(), hgt = map->getHeight(), layers = map->getNumLayers();
  for (int layer = 0; layer < layers; ++layer) {
    for (int y = 0; y < hgt; ++y) {
      for (int x = 0; x < w; ++x) parMix(&h, static_cast<uint64_t>(map->getTile(x, y, layer)));
    }
  }
  for (int y = 0; y < hgt; ++y) {
    for (int x = 0; x < w; ++x) {
      // Cracks and armed bombs are kept as cell animation kinds.
      int kind = game->cellAnimKind[y][x];
      // Other animation kinds hash as 0, so states differing only in those kinds merge.
      parMix(&h, kind >= 12 && kind <= 18 ? static_cast<uint64_t>(kind) : 0);
    }
  }
  parMix(&h, static_cast<uint64_t>(game->numMovableObjs));
  for (int i = 0; i < game->numMovableObjs; ++i) {
    const kelvoMovableObj& o = game->movableObjs[i];
    // An out object contributes only its marker, so its last cell and motion do not split states.
    const bool out = !o.active || (o.flags & KELVOOBJFLAG_OUT);
    parMix(&h, out ? 0xdeadULL : 1ULL);
    if (out) continue;
    parMix(&h, static_cast<uint64_t>(o.flags & (KELVOOBJFLAG_GOLD)));
    parMix(&h, static_cast<uint64_t>(o.type));
    parMix(&h, static_cast<uint64_t>(o.layer));
    // Cell packed as x + 64*y; for example (3, 2) gives 131.
    parMix(&h, static_cast<uint64_t>(o.x + 64 * o.y));
    parMix(&h, o.moving ? 1ULL : 0ULL);
    // dx and dy are each offset by 2; for example dx 1, dy 0 gives 3 + 8*2 = 19. A resting object
    // mixes only the 0.
    if (o.moving) parMix(&h, static_cast<uint64_t>((o.dx + 2) + 8 * (o.dy + 2)));
    if (g_tileTypes.hasFlag(o.type, KELVOTILEFLAG_GHOST)) {
      // The budget is rounded to thousandths, so 2.4996 hashes as 2500, and tiny float differences
      // between frame steps do not split states.
      parMix(&h, static_cast<uint64_t>(static_cast<int64_t>(o.ghostBudget * 1000.0f + 0.5f)));
    }
  }
  parMix(&h, static_cast<uint64_t>(game->rotatorDir));
  parMix(&h, game->switchOn ? 1ULL : 0ULL);
  // A collected jewel passes through timed states that all mean the same.
  int jewel = game->jewelState;
  if (jewel == 11) jewel = 9;
  if (jewel == 12) jewel = 10;
  parMix(&h, static_cast<uint64_t>(jewel));
  parMix(&h, static_cast<uint64_t>(game->heroesInPlay));
  parMix(&h, static_cast<uint64_t>(game->numHeroSlots));
  for (int s = 0; s < game->numHeroSlots; ++s) parMix(&h, static_cast<uint64_t>(game->heroSlots[s].objIndex));
  parMix(&h, static_cast<uint64_t>(game->state));
  parMix(&h, static_cast<uint64_t>(game->litBeamBlocks));
  return h;
}

// Light targets light only while a carrier rests in line with them, and the
// light needs a moment to reach them: the search waits as a patient player
// would before the next move, then lets a light show that began run out.
static void parRestForLight(kelvoGame* game, float dt, float maxSeconds) {
  // Only levels with beam blocks wait, and only from a settled board; a board still moving is left
  // to the caller's settle check.
  if (game->beamBlocks <= 0 || !kelvoRunIsSettled(game)) return;
  // One frame more than the light time covers: a one-second light time at dt 1/60 would give 61
  // frames. The loop stops early once the board is no longer settled, and kelvoRunUntilSettled
  // then lets it settle within maxSeconds.
  const int frames = static_cast<int>(KELVO_PAR_LIGHT_SECONDS / dt) + 1;
  for (int i = 0; i < frames && kelvoRunIsSettled(game); ++i) kelvoRunFrame(game, dt, true, false, false);
  kelvoRunUntilSettled(game, dt, false, maxSeconds);
}

// Plays one move and leaves the board settled. Returns false when the board does not settle within
// maxSeconds or the move count did not rise, so the searches drop such moves.
bool kelvoParPlayMove(kelvoGame* game, int heroSlot, int direction, float dt, float maxSeconds) {
  const int before = game->getNumMoves();
  game->forceMove(heroSlot, direction);
  // One frame runs first so the forced move is under way before the wait for the board to settle.
  kelvoRunFrame(game, dt, true, false, false);
  kelvoRunUntilSettled(game, dt, false, maxSeconds);
  parRestForLight(game, dt, maxSeconds);
  if (!kelvoRunIsSettled(game)) return false;
  return game->getNumMoves() > before;
}

// States 9 to 12 all count as collected, the same span kelvoParHashState folds onto 9 and 10.
static bool parJewelCollected(const kelvoGame* game) { return game->jewelState >= 9 && game->jewelState <= 12; }

// The slot's object index is checked against the object count before use; a slot holding an
// inactive, out or non-hero object cannot move.
static bool parHeroCanMove(const kelvoGame* game, int s) {
  const kelvoMovableObj* hero = game->heroSlots[s].objIndex >= 0 && game->heroSlots[s].objIndex < game->numMovableObjs
                                    ? &game->movableObjs[game->heroSlots[s].objIndex]
                                    : nullptr;
  return hero && hero->active && !(hero->flags & KELVOOBJFLAG_OUT) && hero->type == KELVOOBJ_HERO;
}

// The breadth-first search of kelvoParSolve and kelvoParSolveTagged: with no
// rules the tag is always 0 and the goal is the plain one.
static kelvoParResult parSearch(const kelvoGame* start, float dt, int maxDepth, int maxStates, bool jewelGoal,
                                const kelvoParTagRules* rules) {
  kelvoParResult result{};
  // Search tree: each node holds its parent's index and the move that reached it; node 0 is the
  // start.
  struct node {
    int parent;
    kelvoParMove move;
  };
  // A frontier state with its node id, its tag and its own copy of the game.
  struct entry {
    int id;
    uint64_t tag;
    std::unique_ptr<kelvoGame> game;
  };
  // Tag 0 adds nothing, so untagged searches and tag-0 states use the plain kelvoParHashState key.
  auto keyOf = [](const kelvoGame* g, uint64_t tag) {
    uint64_t key = kelvoParHashState(g);
    if (tag) parMix(&key, tag);
    return key;
  };
  std::vector<node> nodes;
  std::unordered_map<uint64_t, int> seen;
  nodes.push_back({-1, {-1, -1}});
  seen.emplace(keyOf(start, 0), 0);

  std::vector<entry> frontier;
  // The start is copied, so the caller's game is never played on.
  frontier.push_back({0, 0, std::make_unique<kelvoGame>(*start)});
  // One scratch game serves every move; each move first copies its frontier state into it.
  auto work = std::make_unique<kelvoGame>();
  // Saved here and restored at the end, so the caller's current game is current again afterwards.
  kelvoGame* previous = kelvoGetCurrentGame();

  int found = -1;
  // Each pass expands one layer, so the first goal found uses the fewest moves; maxDepth caps the
  // length of any result.
  for (int depth = 0; depth < maxDepth && found < 0 && !frontier.empty(); ++depth) {
    std::vector<entry> next;
    for (entry& e : frontier) {
      const kelvoGame& from = *e.game;
      for (int s = 0; s < from.numHeroSlots && found < 0; ++s) {
        if (!parHeroCanMove(&from, s)) continue;
        for (int dir = 0; dir < 4 && found < 0; ++dir) {
          *work = from;
          if (!kelvoParPlayMove(work.get(), s, dir, dt, 20.0f)) continue;
          uint64_t tag = 0;
          // A step rule may reject a move; otherwise it gives the new state its tag, computed from
          // the parent's tag.
          if (rules && rules->step && !rules->step(from, *work, e.tag, &tag)) continue;
          const bool goal = rules && rules->goal ? rules->goal(*work, tag)
                            : jewelGoal          ? parJewelCollected(work.get())
                                                 : work->isComplete();
          // Failed states are dropped unless they meet the goal.
          if (work->hasFailed() && !goal) continue;
          const uint64_t key = keyOf(work.get(), tag);
          // Goals skip the duplicate check, so a goal state is accepted even if its key was met
          // before.
          if (!goal && seen.count(key)) continue;
          // Once maxStates nodes exist, every new state is refused, goals included; exhausted
          // marks that a solution may have been missed.
          if (static_cast<int>(nodes.size()) >= maxStates) {
            result.exhausted = true;
            continue;
          }
          seen.emplace(key, static_cast<int>(nodes.size()));
          nodes.push_back({e.id, {s, dir}});
          const int id = static_cast<int>(nodes.size()) - 1;
          if (goal) {
            found = id;
          } else if (!work->isWon()) {
            next.push_back({id, tag, std::make_unique<kelvoGame>(*work)});
          }
        }
      }
      // Each expanded state's copy is freed at once, so only the unexpanded rest of this layer and
      // the next layer are held.
      e.game.reset();
      if (found >= 0) break;
    }
    frontier.swap(next);
  }
  kelvoSetCurrentGame(previous);
  result.numStates = static_cast<int>(nodes.size());
  if (found >= 0) {
    result.solved = true;
    // Finding a solution clears exhausted even if the limit was hit along the way.
    result.exhausted = false;
    // Walks parent links from the goal back to the start, then reverses them into start-first
    // order.
    for (int n = found; nodes[n].parent >= 0; n = nodes[n].parent) result.moves.push_back(nodes[n].move);
    std::reverse(result.moves.begin(), result.moves.end());
  }
  return result;
}

// Shortest solution within maxDepth moves and maxStates states, to completion or, with jewelGoal,
// to the jewel being collected.
kelvoParResult kelvoParSolve(const kelvoGame* start, float dt, int maxDepth, int maxStates, bool jewelGoal) {
  return parSearch(start, dt, maxDepth, maxStates, jewelGoal, nullptr);
}

// The same search, with the caller's rules for tagging states and for the goal.
kelvoParResult kelvoParSolveTagged(const kelvoGame* start, float dt, int maxDepth, int maxStates,
                                   const kelvoParTagRules& rules) {
  return parSearch(start, dt, maxDepth, maxStates, false, &rules);
}

// Every settled state reached from the start, layer by layer, up to maxStates
// states and at most maxDepth moves deep (no limit when negative), with every
// move met between them. keepFailed: failed states stay in as states that go
// no further; otherwise a failed state that is not complete is left out.
struct parLayers {
  struct node {
    // The layer that first reached the state, with its flags as they were on arrival.
    int depth;
    bool complete, won, failed, jewel;
  };
  struct edge {
    int from, to;
    kelvoParMove move;
  };
  std::vector<node> nodes;
  std::vector<edge> edges;  // in the order the walk meets them: a layer's after the one before
  // Set when a new state was refused at maxStates; moves into refused states leave no edge.
  bool overLimit;
};

// Breadth-first like parSearch, but it keeps every edge, including edges into states already seen,
// and never stops at a goal. kelvoParExplore and kelvoParOptimalBumps both build on it.
static parLayers parWalkLayers(const kelvoGame* start, float dt, int maxDepth, int maxStates, bool keepFailed) {
  parLayers walk{};
  std::unordered_map<uint64_t, int> seen;
  // The start counts as won when it is already complete.
  walk.nodes.push_back({0, start->isComplete(), start->isComplete(), start->hasFailed(), parJewelCollected(start)});
  seen.emplace(kelvoParHashState(start), 0);

  std::vector<std::pair<int, std::unique_ptr<kelvoGame>>> frontier;
  frontier.emplace_back(0, std::make_unique<kelvoGame>(*start));
  auto work = std::make_unique<kelvoGame>();
  kelvoGame* previous = kelvoGetCurrentGame();
  for (int depth = 0; (maxDepth < 0 || depth < maxDepth) && !frontier.empty(); ++depth) {
    std::vector<std::pair<int, std::unique_ptr<kelvoGame>>> next;
    for (auto& entry : frontier) {
      const kelvoGame& from = *entry.second;
      for (int s = 0; s < from.numHeroSlots; ++s) {
        if (!parHeroCanMove(&from, s)) continue;
        for (int dir = 0; dir < 4; ++dir) {
          *work = from;
          if (!kelvoParPlayMove(work.get(), s, dir, dt, 20.0f)) continue;
          const bool complete = work->isComplete(), failed = work->hasFailed();
          // Without keepFailed, a failed state is dropped unless it also completes the level.
          if (failed && !complete && !keepFailed) continue;
          const uint64_t key = kelvoParHashState(work.get());
          auto found = seen.find(key);
          int child;
          if (found != seen.end()) {
            // A known state gets only an edge, so an edge can lead into the same or an earlier
            // layer.
            child = found->second;
          } else {
            if (static_cast<int>(walk.nodes.size()) >= maxStates) {
              walk.overLimit = true;
              continue;
            }
            child = static_cast<int>(walk.nodes.size());
            seen.emplace(key, child);
            const bool won = work->isWon();
            walk.nodes.push_back({depth + 1, complete, won, failed, parJewelCollected(work.get())});
            // Won states, and failed states kept under keepFailed, are end points and are not
            // expanded.
            if (!won && !(failed && keepFailed)) next.emplace_back(child, std::make_unique<kelvoGame>(*work));
          }
          walk.edges.push_back({entry.first, child, {s, dir}});
        }
      }
      entry.second.reset();
    }
    frontier.swap(next);
  }
  kelvoSetCurrentGame(previous);
  return walk;
}

// Maps the whole reachable graph up to maxStates, with no depth limit. From it come the fewest
// moves to a win, the number of shortest solutions, the failed and dead-end counts, and the fewest
// moves to the jewel, alone and together with a win; -1 means not reached.
kelvoParGraph kelvoParExplore(const kelvoGame* start, float dt, int maxStates) {
  kelvoParGraph graph{};
  graph.optimal = -1;
  graph.jewelMoves = -1;
  graph.jewelCompleteMoves = -1;
  const parLayers walk = parWalkLayers(start, dt, -1, maxStates, true);
  graph.overLimit = walk.overLimit;
  const int n = static_cast<int>(walk.nodes.size());
  graph.numStates = n;
  // A state is a goal when the level is won there (the start: complete).
  std::vector<char> goal(n);
  for (int i = 0; i < n; ++i) goal[i] = i == 0 ? walk.nodes[i].complete : walk.nodes[i].won;
  // Shortest move sequences from the start to each state: a layer's edges
  // come after all of the layer before.
  std::vector<double> paths(n, 0.0);
  paths[0] = 1.0;
  for (const parLayers::edge& e : walk.edges) {
    // Only edges one layer deeper lie on shortest paths, and each adds its source's count.
    // Example: a state fed from two depth-1 states holding 3 and 2 paths gets 5.
    if (walk.nodes[e.to].depth == walk.nodes[e.from].depth + 1) paths[e.to] += paths[e.from];
  }
  // Distance from every state to the nearest complete state, walking the
  // moves backwards.
  std::vector<std::vector<int>> into(n);
  // Incoming edges per state, for walking backwards; a repeated edge only repeats a predecessor.
  for (const parLayers::edge& e : walk.edges) into[e.to].push_back(e.from);
  std::vector<int> toGoal(n, -1);
  std::deque<int> queue;
  for (int i = 0; i < n; ++i) {
    if (goal[i]) {
      toGoal[i] = 0;
      queue.push_back(i);
    }
  }
  // Breadth-first from all goals at once, so toGoal is the fewest moves to any goal; -1 remains
  // where no goal can be reached within the walk.
  while (!queue.empty()) {
    const int i = queue.front();
    queue.pop_front();
    for (int p : into[i]) {
      if (toGoal[p] < 0) {
        toGoal[p] = toGoal[i] + 1;
        queue.push_back(p);
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    const parLayers::node& nd = walk.nodes[i];
    if (nd.failed) ++graph.numFailed;
    // Failed states are never expanded, so unless they are goals themselves they count as dead
    // ends.
    if (toGoal[i] < 0) ++graph.numDeadEnds;
    if (goal[i] && (graph.optimal < 0 || nd.depth < graph.optimal)) graph.optimal = nd.depth;
    if (nd.jewel && (graph.jewelMoves < 0 || nd.depth < graph.jewelMoves)) graph.jewelMoves = nd.depth;
    if (nd.jewel && goal[i] && (graph.jewelCompleteMoves < 0 || nd.depth < graph.jewelCompleteMoves)) {
      graph.jewelCompleteMoves = nd.depth;
    }
  }
  // Runs only when some goal was reached.
  for (int i = 0; i < n && graph.optimal >= 0; ++i) {
    const parLayers::node& nd = walk.nodes[i];
    // numOptimal sums the path counts of every goal at the optimal depth.
    if (goal[i] && nd.depth == graph.optimal) graph.numOptimal += paths[i];
    // A jewel state lies on a shortest solution when its depth plus its distance to a goal equals
    // optimal; for example, depth 4 with a goal 6 moves on, when optimal is 10.
    if (nd.jewel && toGoal[i] >= 0 && nd.depth + toGoal[i] == graph.optimal) graph.jewelOnOptimal = true;
  }
  return graph;
}

// Replays through the game run, then applies the same light rest as kelvoParPlayMove.
void kelvoParReplayMove(kelvoGame* game, const kelvoParMove& move, float dt) {
  kelvoRunMove(game, move.heroSlot, move.direction, dt);
  parRestForLight(game, dt, KELVO_RUN_MAX_MOVE_SECONDS);
}

// Plays a stored sequence and requires the level to complete exactly at its last move, with the
// game counting every move. On failure the result is false and why, when given, gets the reason.
bool kelvoParReplay(kelvoGame* game, const std::vector<kelvoParMove>& moves, float dt, std::string* why) {
  char text[160];
  for (size_t i = 0; i < moves.size(); ++i) {
    // Completing before the sequence ends means the remaining moves would be extra.
    if (game->isComplete()) {
      snprintf(text, sizeof(text), "complete after %zu of %zu moves", i, moves.size());
      if (why) *why = text;
      return false;
    }
    kelvoParReplayMove(game, moves[i], dt);
  }
  if (!game->isComplete()) {
    snprintf(text, sizeof(text), "ends %s after %zu moves", kelvoRunStateName(game->getState()), moves.size());
    if (why) *why = text;
    return false;
  }
  // Completing is not enough: the game's own move count must equal the sequence length.
  if (game->getNumMoves() != static_cast<int>(moves.size())) {
    snprintf(text, sizeof(text), "counted %d moves, stored %zu", game->getNumMoves(), moves.size());
    if (why) *why = text;
    return false;
  }
  return true;
}

// ===========================================================================
// This edition's level file
// ===========================================================================

int kelvoParEditionLevels(int* outLevels, int* outStages, int max) {
  // Lists the edition pack's levels in tier, stage and slot order, with each level's stage, up to
  // max. Tiers outside the table and invalid stage ids are skipped.
  const kelvoContentPack& pack = g_contentPacks[KELVO_EDITION_PACK];
  int count = 0;
  // Stops at lastTier or at the end of the table, whichever comes first; a negative firstTier
  // yields nothing.
  for (int tier = pack.firstTier; tier >= 0 && tier <= pack.lastTier && tier < KELVO_NUM_TIERS; ++tier) {
    for (int s = 0; s < g_tiers[tier].numStages; ++s) {
      const int stage = g_tiers[tier].stages[s];
      if (stage < 0 || stage >= KELVO_NUM_STAGES) continue;
      for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot) {
        // Filling stops at max, and max is returned.
        if (count >= max) return count;
        outLevels[count] = g_stages[stage].levels[slot];
        outStages[count] = stage;
        ++count;
      }
    }
  }
  return count;
}

// Loads maps from one text into g_levelMaps, in the order kelvoParEditionLevels gives, for at most
// 64 levels, and returns how many loaded. rejected gets -1, or the index whose map failed, with
// reason as loadMapFromStream sets it.
int kelvoParLoadEditionFile(const std::string& data, int* rejected, const char** reason) {
  int levels[64], stages[64];
  const int numLevels = kelvoParEditionLevels(levels, stages, 64);
  memstreambuf buffer(data.data(), data.size());
  std::istream stream(&buffer);
  if (rejected) *rejected = -1;
  for (int i = 0; i < numLevels; ++i) {
    stream >> std::ws;
    // Text that runs out early is not an error: the maps loaded so far count and the remaining
    // maps are left untouched.
    if (stream.peek() == std::char_traits<char>::eof()) return i;
    kelvoMap& map = g_levelMaps[levels[i]];
    // Tiles are allocated and cleared before each load, so every map is read onto an empty board.
    map.allocTiles();
    map.reset();
    if (!map.loadMapFromStream(stream, reason)) {
      if (rejected) *rejected = i;
      // Maps loaded before the failure stay loaded.
      return i;
    }
    // Recounts the crystals from the newly loaded tiles.
    map.countCrystals();
  }
  return numLevels;
}

// Starts a level from fresh rule state. Services and state are reset, and the profile is pointed
// at the level's tier, stage and level with its jewel marked not collected, so every start begins
// alike.
bool kelvoParStartLevel(kelvoGame* game, int level, int stage, float dt) {
  kelvoServicesReset();
  kelvoInitState();
  if (g_currentProfile) {
    int tier = -1;
    // The tier is the first one listing the stage, or -1 when none does.
    for (int t = 0; t < KELVO_NUM_TIERS && tier < 0; ++t) {
      for (int s = 0; s < g_tiers[t].numStages; ++s) {
        if (g_tiers[t].stages[s] == stage) tier = t;
      }
    }
    g_currentProfile->currentTier = tier;
    g_currentProfile->currentStage = stage;
    g_currentProfile->currentLevel = level;
    g_currentProfile->jewelCollected[level] = 0;
  }
  return kelvoRunStartLevel(game, level, stage, dt);
}

// The map's stored solution as slot and direction pairs; empty when the map has none.
std::vector<kelvoParMove> kelvoParStoredSolution(int level) {
  std::vector<kelvoParMove> moves;
  const kelvoMoveList* list = g_levelMaps[level].getSolution();
  if (!list) return moves;
  for (int i = 0; i < list->getNumMoves(); ++i) moves.push_back({list->getHeroUsed(i), list->getMove(i)});
  return moves;
}

// Checks a level's stored solution. It must exist, its length must equal the map's par, and it
// must complete the level when replayed at both step sizes in RATES. With search set, a
// breadth-first search within maxStates must also find nothing shorter. why gets the first reason
// the check fails.
bool kelvoParVerifyLevel(int level, int stage, bool search, int maxStates, std::string* why) {
  const std::vector<kelvoParMove> stored = kelvoParStoredSolution(level);
  char text[200];
  if (stored.empty()) {
    if (why) *why = "no stored solution";
    return false;
  }
  if (g_levelMaps[level].getPar() != static_cast<int>(stored.size())) {
    snprintf(text, sizeof(text), "par %d but %zu stored moves", g_levelMaps[level].getPar(), stored.size());
    if (why) *why = text;
    return false;
  }
  auto game = std::make_unique<kelvoGame>();
  // The printed rate rounds 1/dt; dt 1/30, for example, prints 30.
  static const float RATES[2] = {KELVO_PAR_DT_60, KELVO_PAR_DT_30};
  for (float dt : RATES) {
    if (!kelvoParStartLevel(game.get(), level, stage, dt)) {
      if (why) *why = "cannot be started";
      return false;
    }
    std::string reason;
    if (!kelvoParReplay(game.get(), stored, dt, &reason)) {
      snprintf(text, sizeof(text), "stored solution at %d Hz: %s", static_cast<int>(1.0f / dt + 0.5f), reason.c_str());
      if (why) *why = text;
      return false;
    }
  }
  if (!search) return true;
  if (!kelvoParStartLevel(game.get(), level, stage, KELVO_PAR_DT_60)) {
    if (why) *why = "cannot be started";
    return false;
  }
  const int n = static_cast<int>(stored.size());
  // Searches solutions of at most n - 1 moves; par 12 searches up to 11 moves, so any solution
  // found beats the stored one.
  kelvoParResult best = kelvoParSolve(game.get(), KELVO_PAR_DT_60, n - 1, maxStates);
  if (best.solved) {
    snprintf(text, sizeof(text), "a shorter solution of %zu moves exists", best.moves.size());
    if (why) *why = text;
    return false;
  }
  // A search that hit maxStates cannot prove the par optimal, so the check fails.
  if (best.exhausted) {
    snprintf(text, sizeof(text), "search gave up after %d states", best.numStates);
    if (why) *why = text;
    return false;
  }
  return true;
}

// ===========================================================================
// Level analysis
// ===========================================================================

const char* kelvoParFamilyName(int family) {
  // One name per family number; numbers outside the table give "?".
  static const char* NAMES[KELVO_NUM_FAMILIES] = {
      "sweets", "wrap",   "portals", "ice",      "doors", "rotators", "conveyors", "ghosts",  "lanterns", "switches", "beams",
      "pushers", "pairs", "bounce",  "cracking", "gold",  "spikes",   "toggles",   "evhe",    "bombs",    "heroes"};
  return family >= 0 && family < KELVO_NUM_FAMILIES ? NAMES[family] : "?";
}

// Wall codes; 14, the first of them, is what the edits below write as a plain wall.
static bool parIsWall(int code) { return code >= 14 && code <= 22; }

// A wall block that cracks open: set-up marks it so when the layer beneath
// holds a drop, a gold piece or the crack tile.
static bool parIsCrackingCell(const kelvoMap& map, int x, int y) {
  // Needs a second layer; the cell must be a wall with one of the listed codes beneath it.
  if (map.getNumLayers() < 2 || !parIsWall(map.getTile(x, y, 0))) return false;
  const int under = map.getTile(x, y, 1);
  return under == KELVOOBJ_CRYSTAL || under == 65 || under == 138;
}

// The family a tile code belongs to (-1 none). Rotating spikes count with the
// spikes: without rotators they still kill from one side.
static int parFamilyOfCode(int code) {
  // The ranges do not overlap. Cracking and heroes have no code of their own; kelvoParFamilies
  // finds them by cell and by count.
  if (code >= 139 && code <= 141) return KELVO_FAMILY_SWEETS;
  if (code >= 2 && code <= 13) return KELVO_FAMILY_WRAP;
  if (code == 47 || code == 48) return KELVO_FAMILY_PORTALS;
  if (code == 75) return KELVO_FAMILY_ICE;
  if (code == 38 || code == 39) return KELVO_FAMILY_DOORS;
  if (code >= 34 && code <= 37) return KELVO_FAMILY_ROTATORS;
  if (code >= 142 && code <= 145) return KELVO_FAMILY_CONVEYORS;
  if (code == 117 || (code >= 40 && code <= 43) || code == 46) return KELVO_FAMILY_GHOSTS;
  if (code >= 112 && code <= 114) return KELVO_FAMILY_LANTERNS;
  if (code == 120 || code == 121) return KELVO_FAMILY_SWITCHES;
  if (code >= 122 && code <= 128) return KELVO_FAMILY_BEAMS;
  if (code >= 68 && code <= 71) return KELVO_FAMILY_PUSHERS;
  if (code == 44 || code == 45) return KELVO_FAMILY_PAIRS;
  if (code >= 59 && code <= 62) return KELVO_FAMILY_BOUNCE;
  if (code == 65 || code == 67) return KELVO_FAMILY_GOLD;
  if ((code >= 24 && code <= 28) || code == 33) return KELVO_FAMILY_SPIKES;
  if (code == 73 || code == 74) return KELVO_FAMILY_TOGGLES;
  if (code == 72) return KELVO_FAMILY_EVHE;
  if (code == 118 || code == 119) return KELVO_FAMILY_BOMBS;
  return -1;
}

// One bit per family present, at bit number family. Example: ice and two heroes give (1 <<
// KELVO_FAMILY_ICE) | (1 << KELVO_FAMILY_HEROES).
uint32_t kelvoParFamilies(const kelvoMap& map) {
  uint32_t bits = 0;
  for (int layer = 0; layer < map.getNumLayers(); ++layer) {
    for (int y = 0; y < map.getHeight(); ++y) {
      for (int x = 0; x < map.getWidth(); ++x) {
        const int family = parFamilyOfCode(map.getTile(x, y, layer));
        if (family >= 0) bits |= 1u << family;
        // Cracking is judged once per cell, from layer 0.
        if (layer == 0 && parIsCrackingCell(map, x, y)) bits |= 1u << KELVO_FAMILY_CRACKING;
      }
    }
  }
  // A single hero does not count as the heroes family.
  if (map.countTiles(KELVOOBJ_HERO) > 1) bits |= 1u << KELVO_FAMILY_HEROES;
  return bits;
}

// What ice holds on the layer beneath that goes with the ice when it stays
// shut for good: objects and drops (the jewel and marks keep their place).
static bool parHeldByIce(int code) {
  return g_tileTypes.hasFlag(code, KELVOTILEFLAG_MOVABLE) || g_tileTypes.hasFlag(code, KELVOTILEFLAG_COLLECTABLE);
}

// Tiles of a family that stay as plain walls when the family is taken off:
// walls that would open, break or act.
static bool parStaysWall(int code) {
  return code == 75 || code == 39 || code == 67 || code == 120 || code == 121 || code == 118 || code == 119 ||
         (code >= 59 && code <= 62);
}

// Takes a family out of the tiles: members become empty cells, while wrap tiles and those
// parStaysWall lists become plain walls. For heroes, every hero except the first found on layer 0
// is cleared; for cracking, the block stays and what it held is cleared.
void kelvoParRemoveFamily(kelvoMap* map, int family) {
  const int w = map->getWidth(), h = map->getHeight(), layers = map->getNumLayers();
  bool firstHero = true;
  for (int layer = 0; layer < layers; ++layer) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int code = map->getTile(x, y, layer);
        if (family == KELVO_FAMILY_HEROES) {
          if (code != KELVOOBJ_HERO) continue;
          // The first layer-0 hero in row order stays, so the level keeps a hero to play.
          if (layer == 0 && firstHero) {
            firstHero = false;
            continue;
          }
          map->setTile(x, y, layer, 0);
          continue;
        }
        if (family == KELVO_FAMILY_CRACKING) {
          // The block stays a wall that never cracks; what it held is gone.
          if (layer == 0 && parIsCrackingCell(*map, x, y)) map->setTile(x, y, 1, 0);
          continue;
        }
        if (parFamilyOfCode(code) != family) continue;
        if (family == KELVO_FAMILY_WRAP) {
          map->setTile(x, y, layer, 14);
        } else if (parStaysWall(code)) {
          map->setTile(x, y, layer, 14);
          // What ice holds stays locked in for good.
          if (code == 75 && layer == 0 && layers >= 2 && parHeldByIce(map->getTile(x, y, 1))) {
            map->setTile(x, y, 1, 0);
          }
        } else {
          map->setTile(x, y, layer, 0);
        }
      }
    }
  }
}

// Like kelvoParRemoveFamily, but every layer-0 member becomes a plain wall whatever its code, and
// members on deeper layers are emptied; the first layer-0 hero stays in place.
void kelvoParWallFamily(kelvoMap* map, int family) {
  const int w = map->getWidth(), h = map->getHeight(), layers = map->getNumLayers();
  bool firstHero = true;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int code = map->getTile(x, y, 0);
      bool member = parFamilyOfCode(code) == family;
      if (family == KELVO_FAMILY_HEROES && code == KELVOOBJ_HERO) {
        // Only the first layer-0 hero in row order stays out; each later one is walled.
        member = !firstHero;
        firstHero = false;
      }
      if (family == KELVO_FAMILY_CRACKING && parIsCrackingCell(*map, x, y)) {
        member = true;
        // What the cracking block held is cleared, and the block becomes a plain wall below.
        map->setTile(x, y, 1, 0);
      }
      if (!member) continue;
      // Ice's held object or drop is cleared before the cell becomes a wall.
      if (code == KELVOOBJ_ICE && layers >= 2 && parHeldByIce(map->getTile(x, y, 1))) map->setTile(x, y, 1, 0);
      map->setTile(x, y, 0, 14);
    }
  }
  for (int layer = 1; layer < layers; ++layer) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int code = map->getTile(x, y, layer);
        const bool member = family == KELVO_FAMILY_HEROES ? code == KELVOOBJ_HERO : parFamilyOfCode(code) == family;
        if (member) map->setTile(x, y, layer, 0);
      }
    }
  }
}

// Applies edit to g_levelMaps[level], starts the level, restores the tiles, then searches for the
// shortest solution within maxDepth and maxStates. Returns its move count, 0 if the edited level
// starts won, or -1 with no tiles, no start or no solution; exhausted says whether the search gave
// up.
int kelvoParOptimumEdited(int level, int stage, const std::function<void(kelvoMap*)>& edit, int maxDepth,
                          int maxStates, bool* exhausted) {
  if (exhausted) *exhausted = false;
  kelvoMap& map = g_levelMaps[level];
  if (!map.tiles) return -1;
  // The whole tile buffer is saved, so any edit can be undone byte for byte.
  std::vector<uint8_t> saved(map.tiles, map.tiles + KELVO_MAP_TILE_BUFFER_SIZE);
  edit(&map);
  map.countCrystals();
  auto game = std::make_unique<kelvoGame>();
  const bool started = kelvoParStartLevel(game.get(), level, stage, KELVO_PAR_DT_60);
  // Restored right after the start and before any return, so every later path leaves the shared
  // map unchanged.
  std::copy(saved.begin(), saved.end(), map.tiles);
  map.countCrystals();
  if (!started) return -1;
  if (game->isWon()) return 0;
  const kelvoParResult result = kelvoParSolve(game.get(), KELVO_PAR_DT_60, maxDepth, maxStates);
  if (exhausted) *exhausted = result.exhausted;
  return result.solved ? static_cast<int>(result.moves.size()) : -1;
}

// The optimum with one family taken out by kelvoParRemoveFamily.
int kelvoParOptimumWithout(int level, int stage, int family, int maxDepth, int maxStates, bool* exhausted) {
  return kelvoParOptimumEdited(
      level, stage, [family](kelvoMap* map) { kelvoParRemoveFamily(map, family); }, maxDepth, maxStates, exhausted);
}

// The families whose single tiles a level must each put to use.
static bool parIsSpecialFamily(int family) {
  return family == KELVO_FAMILY_DOORS || family == KELVO_FAMILY_CONVEYORS || family == KELVO_FAMILY_ICE ||
         family == KELVO_FAMILY_PUSHERS || family == KELVO_FAMILY_ROTATORS || family == KELVO_FAMILY_SPIKES ||
         family == KELVO_FAMILY_CRACKING || family == KELVO_FAMILY_GOLD;
}

// One record per layer-0 tile of a special family, with its cell, code and family; a cracking cell
// is recorded as cracking whatever its wall code.
std::vector<kelvoParTile> kelvoParSpecialTiles(const kelvoMap& map) {
  std::vector<kelvoParTile> tiles;
  for (int y = 0; y < map.getHeight(); ++y) {
    for (int x = 0; x < map.getWidth(); ++x) {
      const int code = map.getTile(x, y, 0);
      int family = parIsCrackingCell(map, x, y) ? KELVO_FAMILY_CRACKING : parFamilyOfCode(code);
      // A gold piece is a drop that opens gold blocks: the blocks are the tiles.
      if (family == KELVO_FAMILY_GOLD && code != KELVOOBJ_GOLD_BLOCK) family = -1;
      if (family >= 0 && parIsSpecialFamily(family)) tiles.push_back({x, y, code, family});
    }
  }
  return tiles;
}

// A plain spike is never tried as a wall; a rotating spike and every other family may be.
bool kelvoParTileCanBeWall(const kelvoParTile& tile) {
  return tile.family != KELVO_FAMILY_SPIKES || tile.code == KELVOOBJ_ROTATING_SPIKE;
}

// Replaces one special tile with a plain wall or an empty cell. Walled, a cracking cell loses what
// it held and ice loses a held object or drop; emptied ice puts that object on layer 0 in its
// place.
void kelvoParReplaceTile(kelvoMap* map, const kelvoParTile& tile, bool wall) {
  const bool holds = map->getNumLayers() >= 2 && (tile.family == KELVO_FAMILY_ICE || tile.family == KELVO_FAMILY_CRACKING);
  const int under = holds ? map->getTile(tile.x, tile.y, 1) : 0;
  if (wall) {
    map->setTile(tile.x, tile.y, 0, 14);
    if (tile.family == KELVO_FAMILY_CRACKING || (holds && parHeldByIce(under))) map->setTile(tile.x, tile.y, 1, 0);
    return;
  }
  map->setTile(tile.x, tile.y, 0, 0);
  // What the ice held comes out onto the board, as smashing the ice lifts it.
  if (tile.family == KELVO_FAMILY_ICE && holds && parHeldByIce(under)) {
    map->setTile(tile.x, tile.y, 0, under);
    map->setTile(tile.x, tile.y, 1, 0);
  }
}

// Solves the level once per special tile with that tile walled (where allowed) and once with it
// emptied, within optimum moves. A variant is reported when it still takes exactly optimum moves,
// so the tile made no difference there, or when the search gave up, which leaves it undecided.
std::vector<kelvoParIdleTile> kelvoParIdleTiles(int level, int stage, int optimum, int maxStates) {
  std::vector<kelvoParIdleTile> idle;
  for (const kelvoParTile& tile : kelvoParSpecialTiles(g_levelMaps[level])) {
    for (bool wall : {true, false}) {
      if (wall && !kelvoParTileCanBeWall(tile)) continue;
      bool cut = false;
      const int moves = kelvoParOptimumEdited(
          level, stage, [&tile, wall](kelvoMap* map) { kelvoParReplaceTile(map, tile, wall); }, optimum, maxStates,
          &cut);
      // A shorter result, or no solution within optimum moves, is not reported.
      if (moves == optimum || cut) idle.push_back({tile, wall, cut});
    }
  }
  return idle;
}

// Counts the sweets in play per colour, KELVOOBJ_JUBIX_1..3 giving colours 0..2; inactive or out
// objects are skipped.
kelvoParSweetCount kelvoParCountSweets(const kelvoGame& game) {
  kelvoParSweetCount count{};
  for (int i = 0; i < game.numMovableObjs; ++i) {
    const kelvoMovableObj& o = game.movableObjs[i];
    if (!o.active || (o.flags & KELVOOBJFLAG_OUT)) continue;
    if (o.type >= KELVOOBJ_JUBIX_1 && o.type <= KELVOOBJ_JUBIX_3) ++count.colour[o.type - KELVOOBJ_JUBIX_1];
  }
  return count;
}

// True when every tile of that colour, on any layer, shares one row or one column; sweets at (2,3)
// and (5,3) share row 3. A lone sweet passes, and no sweets fail.
bool kelvoParSweetLineReady(const kelvoMap& map, int colour) {
  const int code = KELVOOBJ_JUBIX_1 + colour;
  int n = 0, x0 = -1, y0 = -1;
  bool sameRow = true, sameColumn = true;
  for (int layer = 0; layer < map.getNumLayers(); ++layer) {
    for (int y = 0; y < map.getHeight(); ++y) {
      for (int x = 0; x < map.getWidth(); ++x) {
        if (map.getTile(x, y, layer) != code) continue;
        if (n == 0) {
          x0 = x;
          y0 = y;
        }
        sameRow = sameRow && y == y0;
        sameColumn = sameColumn && x == x0;
        ++n;
      }
    }
  }
  return n > 0 && (sameRow || sameColumn);
}

// Packs how many of each colour disappeared into one byte per colour, colour c at bits 8c to 8c+7,
// capped at 255, with gains counted as 0. Example: {3,2,1} before and {1,2,1} after gives 2; 0
// means nothing cleared.
uint32_t kelvoParClearEvent(const kelvoParSweetCount& before, const kelvoParSweetCount& after) {
  uint32_t event = 0;
  for (int c = 0; c < 3; ++c) {
    const int gone = std::max(0, before.colour[c] - after.colour[c]);
    event |= static_cast<uint32_t>(std::min(gone, 255)) << (8 * c);
  }
  return event;
}

// Plays the moves on game and lists, in order, the event of each move that cleared something;
// moves that clear nothing add no entry.
std::vector<uint32_t> kelvoParClearEvents(kelvoGame* game, const std::vector<kelvoParMove>& moves, float dt) {
  std::vector<uint32_t> events;
  for (const kelvoParMove& m : moves) {
    const kelvoParSweetCount before = kelvoParCountSweets(*game);
    kelvoParPlayMove(game, m.heroSlot, m.direction, dt, KELVO_RUN_MAX_MOVE_SECONDS);
    const uint32_t event = kelvoParClearEvent(before, kelvoParCountSweets(*game));
    if (event) events.push_back(event);
  }
  return events;
}

// Shortest solution whose clears differ from events: one that clears something else at some point,
// or that completes before repeating all of events.
kelvoParResult kelvoParSolveOtherClearing(const kelvoGame* start, const std::vector<uint32_t>& events, float dt,
                                          int maxDepth, int maxStates) {
  // The tag is how many of the given events the path has repeated so far, or
  // DIVERGED once it cleared something else.
  const uint64_t DIVERGED = 0xffffu;
  const uint64_t n = events.size();
  kelvoParTagRules rules;
  // Example with events {A, B}: clearing A takes the tag from 0 to 1; clearing C next instead of B
  // gives DIVERGED, which no later clear changes.
  rules.step = [&](const kelvoGame& before, const kelvoGame& after, uint64_t parent, uint64_t* tag) {
    const uint32_t event = kelvoParClearEvent(kelvoParCountSweets(before), kelvoParCountSweets(after));
    // A clear made after all n events have matched also diverges, because parent < n fails.
    if (!event || parent == DIVERGED) {
      *tag = parent;
    } else {
      *tag = parent < n && events[parent] == event ? parent + 1 : DIVERGED;
    }
    return true;
  };
  // A path that repeated every event ends with tag n and is no goal. Both lambdas hold events and
  // n by reference, and these outlive the search inside this call.
  rules.goal = [&](const kelvoGame& game, uint64_t tag) { return game.isComplete() && tag != n; };
  return kelvoParSolveTagged(start, dt, maxDepth, maxStates, rules);
}

// For each move played on game, records where a hero or pushable on layer 0 that moved came to
// rest against an unmoved sweet of another type: the move index, both types and the sweet's cell.
std::vector<kelvoParSweetStop> kelvoParSweetStops(kelvoGame* game, const std::vector<kelvoParMove>& moves, float dt) {
  // Direction d steps by STEP[d]: 0 is y-1, 1 is x+1, 2 is y+1, 3 is x-1.
  static const int STEP[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  std::vector<kelvoParSweetStop> stops;
  for (size_t i = 0; i < moves.size(); ++i) {
    struct place {
      bool active;
      int x, y;
    };
    place before[KELVOGAME_MAX_OBJS];
    for (int k = 0; k < game->numMovableObjs; ++k) {
      const kelvoMovableObj& o = game->movableObjs[k];
      // Snapshot before the move, indexed like movableObjs.
      before[k] = {o.active && !(o.flags & KELVOOBJFLAG_OUT), o.x, o.y};
    }
    const int numBefore = game->numMovableObjs;
    kelvoParPlayMove(game, moves[i].heroSlot, moves[i].direction, dt, KELVO_RUN_MAX_MOVE_SECONDS);
    const int dx = STEP[moves[i].direction][0], dy = STEP[moves[i].direction][1];
    const kelvoMap* map = game->getMap();
    // An object stayed when it existed before, was in play, and holds the same cell after the
    // move.
    auto stayed = [&](int k) {
      return k < numBefore && before[k].active && before[k].x == game->movableObjs[k].x &&
             before[k].y == game->movableObjs[k].y;
    };
    // Sweets that complete a line vanish before the board settles, so the
    // movers and stoppers are those of the board before the move, wherever
    // they ended.
    for (int k = 0; k < numBefore; ++k) {
      const kelvoMovableObj& o = game->movableObjs[k];
      if (!before[k].active || o.layer != 0 || stayed(k)) continue;
      const bool hero = o.type == KELVOOBJ_HERO;
      if (!hero && !g_tileTypes.hasFlag(o.type, KELVOTILEFLAG_PUSHABLE)) continue;
      // The cell one step past where the mover ended, wrapping at the edges; x 7 on a width-8
      // board moving right gives 0. A wrap tile there moves the look-ahead to its exit.
      int nx = (o.x + dx + map->getWidth()) % map->getWidth();
      int ny = (o.y + dy + map->getHeight()) % map->getHeight();
      if (g_tileTypes.hasFlag(map->getTileAt(nx, ny), KELVOTILEFLAG_WRAP)) map->findWrapExit(nx, ny, dx, dy);
      for (int j = 0; j < numBefore; ++j) {
        const int sweet = game->movableObjs[j].type;
        if (j == k || !stayed(j) || before[j].x != nx || before[j].y != ny) continue;
        // Only a sweet of a different type counts as the stopper.
        if (sweet < KELVOOBJ_JUBIX_1 || sweet > KELVOOBJ_JUBIX_3 || sweet == o.type) continue;
        stops.push_back({static_cast<int>(i), o.type, sweet, nx, ny});
      }
    }
  }
  return stops;
}

// True when one hero moves, moves back, and repeats both, as slot 0 going 1, 3, 1, 3; at least
// four moves are needed, and (d + 2) % 4 is d's reverse.
bool kelvoParHasBumping(const std::vector<kelvoParMove>& moves) {
  for (size_t i = 0; i + 3 < moves.size(); ++i) {
    const kelvoParMove &a = moves[i], &b = moves[i + 1];
    const bool back = b.heroSlot == a.heroSlot && b.direction == (a.direction + 2) % 4;
    const bool again = moves[i + 2].heroSlot == a.heroSlot && moves[i + 2].direction == a.direction &&
                       moves[i + 3].heroSlot == b.heroSlot && moves[i + 3].direction == b.direction;
    if (back && again) return true;
  }
  return false;
}

// Whether any shortest solution, of exactly optimal moves, contains such a bump. example, when
// given, gets the moves from the start through the first bump found. complete goes false when the
// walk hit maxStates, so a false answer is then unproven; with fewer than four moves there can be
// no bump.
bool kelvoParOptimalBumps(const kelvoGame* start, int optimal, float dt, int maxStates,
                          std::vector<kelvoParMove>* example, bool* complete) {
  if (complete) *complete = true;
  if (optimal < 4) return false;
  // Every state within `optimal` moves, and the moves that go one layer on.
  const parLayers layers = parWalkLayers(start, dt, optimal, maxStates, false);
  if (layers.overLimit && complete) *complete = false;
  struct node {
    int depth;
    bool goal;
  };
  std::vector<node> nodes;
  nodes.reserve(layers.nodes.size());
  // The start is never a goal here, so a level already complete at the start has no solutions to
  // check.
  for (size_t i = 0; i < layers.nodes.size(); ++i) nodes.push_back({layers.nodes[i].depth, i > 0 && layers.nodes[i].complete});
  using edge = parLayers::edge;
  std::vector<edge> edges;
  for (const edge& e : layers.edges) {
    // Only edges one layer deeper can lie on a shortest path.
    if (nodes[e.to].depth == nodes[e.from].depth + 1) edges.push_back(e);
  }

  // The states that lie on a shortest solution, from the goals back.
  const int n = static_cast<int>(nodes.size());
  std::vector<char> onPath(n, 0);
  // Goals at depth optimal seed the marks; each pass back marks the states one layer up that have
  // an edge into a marked state.
  for (int i = 0; i < n; ++i) onPath[i] = nodes[i].goal && nodes[i].depth == optimal;
  for (int depth = optimal - 1; depth >= 0; --depth) {
    for (const edge& e : edges) {
      if (nodes[e.from].depth == depth && onPath[e.to]) onPath[e.from] = 1;
    }
  }
  std::vector<std::vector<int>> out(n);
  for (int i = 0; i < static_cast<int>(edges.size()); ++i) {
    // Edges between marked states; following them from the start always gives a prefix of a
    // shortest solution.
    if (onPath[edges[i].to] && onPath[edges[i].from]) out[edges[i].from].push_back(i);
  }
  // Forward over the shortest solutions, remembering the last three moves.
  struct walk {
    int node;
    // Each code is slot * 4 + direction; slot 1 with direction 2 gives 6.
    int last[3];  // slot * 4 + direction, oldest first; -1 none
    int parent;   // index in `walks`
    int viaEdge;
  };
  std::vector<walk> walks;
  std::unordered_map<uint64_t, int> visited;
  std::deque<int> queue;
  if (n > 0 && onPath[0]) {
    walks.push_back({0, {-1, -1, -1}, -1, -1});
    queue.push_back(0);
  }
  while (!queue.empty()) {
    const int w = queue.front();
    queue.pop_front();
    for (int ei : out[walks[w].node]) {
      const edge& e = edges[ei];
      const int code = e.move.heroSlot * 4 + e.move.direction;
      const int* last = walks[w].last;
      // A bump is X, Y, X, Y with Y the same hero's reverse of X: the oldest and newest of the
      // last three are equal, the middle one equals this move, and this move reverses the oldest
      // on the same slot.
      const bool bump = last[0] >= 0 && last[0] == last[2] && last[1] == code && last[0] / 4 == code / 4 &&
                        (last[0] % 4 + 2) % 4 == code % 4;
      walk next{e.to, {last[1], last[2], code}, w, ei};
      if (bump) {
        if (example) {
          example->clear();
          // The bump's walk is appended so the parent chain includes its final edge.
          walks.push_back(next);
          for (int k = static_cast<int>(walks.size()) - 1; walks[k].viaEdge >= 0; k = walks[k].parent) {
            example->push_back(edges[walks[k].viaEdge].move);
          }
          std::reverse(example->begin(), example->end());
        }
        return true;
      }
      // Walks merge by node plus last three codes, each offset by 1 and packed in base 64 after
      // the node index.
      uint64_t key = static_cast<uint64_t>(e.to);
      for (int k = 0; k < 3; ++k) key = key * 64 + static_cast<uint64_t>(next.last[k] + 1);
      // A combination already met adds nothing new, so the later walk reaching it is dropped.
      if (!visited.emplace(key, 1).second) continue;
      walks.push_back(next);
      queue.push_back(static_cast<int>(walks.size()) - 1);
    }
  }
  return false;
}
