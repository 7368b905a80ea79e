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
  bool running;
  int depth;
  int bestLength;
  int bestMoves[KELVO_SOLVER_MAX_DEPTH];
  int candidate[KELVO_SOLVER_MAX_DEPTH];
  int step;
  bool stopped;
  bool solved;
  bool visited[KELVO_MAP_MAX_HEIGHT][KELVO_MAP_MAX_WIDTH];
  int numTries;
  int numTimeouts;
};

static kelvoSolverState g_kelvoSolver;

// ===========================================================================
// Hooks called by the rules
// ===========================================================================

bool kelvoSolverIsRunning() { return g_kelvoSolver.running; }

int kelvoSolverGetMove() {
  // The step runs one past the last candidate when a try uses all of them.
  if (g_kelvoSolver.step < 0 || g_kelvoSolver.step >= KELVO_SOLVER_MAX_DEPTH) return -1;
  return g_kelvoSolver.candidate[g_kelvoSolver.step];
}

void kelvoSolverNextStep() {
  ++g_kelvoSolver.step;
  if (g_kelvoSolver.step > KELVO_SOLVER_MAX_DEPTH) g_kelvoSolver.stopped = true;
}

void kelvoSolverMarkVisited(int x, int y) {
  if (x < 0 || y < 0 || x >= KELVO_MAP_MAX_WIDTH || y >= KELVO_MAP_MAX_HEIGHT) return;
  if (g_kelvoSolver.visited[y][x]) g_kelvoSolver.stopped = true;
  g_kelvoSolver.visited[y][x] = true;
}

void kelvoSolverResetVisited() {
  if (!g_kelvoSolver.running) return;
  memset(g_kelvoSolver.visited, 0, sizeof(g_kelvoSolver.visited));
}

void kelvoSolverStop() { g_kelvoSolver.stopped = true; }

void kelvoSolverSolved() { g_kelvoSolver.solved = true; }

// ===========================================================================
// Search
// ===========================================================================

// Set-up leaves no hero selected and the solver skips the intro that would
// select one, so each try drives the first hero in play.
static void solverSelectHero(kelvoGame* game) {
  for (int s = 0; s < game->getNumHeroSlots(); ++s) {
    kelvoMovableObj* hero = game->getHeroObj(s);
    if (hero && hero->active && !game->isObjOut(hero)) {
      game->setSelectedHero(s);
      game->shownHero = s;
      return;
    }
  }
}

static int kelvoSolverPlayCandidate() {
  kelvoGame* game = kelvoGetCurrentGame();
  g_kelvoSolver.stopped = false;
  g_kelvoSolver.solved = false;
  g_kelvoSolver.step = 0;
  ++g_kelvoSolver.numTries;
  game->restartLevel();
  solverSelectHero(game);
  int ticks = 0;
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
  const int step = std::min(g_kelvoSolver.step, KELVO_SOLVER_MAX_DEPTH);
  if (g_kelvoSolver.solved && !g_kelvoSolver.stopped &&
      (g_kelvoSolver.bestLength == 0 || step < g_kelvoSolver.bestLength)) {
    g_kelvoSolver.bestLength = step;
    for (int i = 0; i < step; ++i) g_kelvoSolver.bestMoves[i] = g_kelvoSolver.candidate[i];
  }
  return step;
}

static int kelvoSolverSearch();

static int kelvoSolverTry(int direction) {
  g_kelvoSolver.candidate[g_kelvoSolver.depth] = direction;
  ++g_kelvoSolver.depth;
  int result = kelvoSolverSearch();
  --g_kelvoSolver.depth;
  return result;
}

static int kelvoSolverSearch() {
  const int depth = g_kelvoSolver.depth;
  if (depth >= KELVO_SOLVER_MAX_DEPTH) return kelvoSolverPlayCandidate();
  if (depth < 3) engineLog("Working.....\n");
  // A try that ended at or before this position never played this position's
  // move, so the other directions here would play the same.
  int a = kelvoSolverTry(0);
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

void kelvoSolveLevel() {
  kelvoGame* game = kelvoGetCurrentGame();
  if (!game || g_kelvoSolver.running) return;
  // A jewel hit or a level-portal exit during a try must not reach the
  // player's profile or the save.
  kelvoProfile* profile = g_currentProfile;
  const int level = game->getLevelId();
  const bool validLevel = level >= 0 && level < KELVO_NUM_LEVELS;
  int keepJewel = 0, keepFlags = 0, keepLevel = 0;
  if (profile) {
    keepJewel = validLevel ? profile->jewelCollected[level] : 0;
    keepFlags = profile->profileFlags;
    keepLevel = profile->currentLevel;
  }
  const bool keepSaveRequested = g_kelvoState.saveRequested;
  const bool keepSaveNow = g_kelvoState.saveNow;

  g_kelvoSolver = kelvoSolverState{};
  g_kelvoSolver.running = true;
  kelvoSolverSearch();
  engineLog("\nBest moves %d\n", g_kelvoSolver.bestLength);
  // One line, so that nothing logged meanwhile lands in the middle of it.
  std::string moves;
  for (int i = 0; i < g_kelvoSolver.bestLength; ++i) moves += std::to_string(g_kelvoSolver.bestMoves[i]) + " ";
  engineLog("%s\n", moves.c_str());
  g_kelvoSolver.depth = 0;
  g_kelvoSolver.running = false;

  if (profile) {
    if (validLevel) profile->jewelCollected[level] = keepJewel;
    profile->profileFlags = keepFlags;
    profile->currentLevel = keepLevel;
  }
  g_kelvoState.saveRequested = keepSaveRequested;
  g_kelvoState.saveNow = keepSaveNow;
  kelvoSetCurrentGame(game);
  game->restartLevel();
}

int kelvoSolverGetBestLength() { return g_kelvoSolver.bestLength; }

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

uint64_t kelvoParHashState(const kelvoGame* game) {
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
      parMix(&h, kind >= 12 && kind <= 18 ? static_cast<uint64_t>(kind) : 0);
    }
  }
  parMix(&h, static_cast<uint64_t>(game->numMovableObjs));
  for (int i = 0; i < game->numMovableObjs; ++i) {
    const kelvoMovableObj& o = game->movableObjs[i];
    const bool out = !o.active || (o.flags & KELVOOBJFLAG_OUT);
    parMix(&h, out ? 0xdeadULL : 1ULL);
    if (out) continue;
    parMix(&h, static_cast<uint64_t>(o.flags & (KELVOOBJFLAG_GOLD)));
    parMix(&h, static_cast<uint64_t>(o.type));
    parMix(&h, static_cast<uint64_t>(o.layer));
    parMix(&h, static_cast<uint64_t>(o.x + 64 * o.y));
    parMix(&h, o.moving ? 1ULL : 0ULL);
    if (o.moving) parMix(&h, static_cast<uint64_t>((o.dx + 2) + 8 * (o.dy + 2)));
    if (g_tileTypes.hasFlag(o.type, KELVOTILEFLAG_GHOST)) {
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
  if (game->beamBlocks <= 0 || !kelvoRunIsSettled(game)) return;
  const int frames = static_cast<int>(KELVO_PAR_LIGHT_SECONDS / dt) + 1;
  for (int i = 0; i < frames && kelvoRunIsSettled(game); ++i) kelvoRunFrame(game, dt, true, false, false);
  kelvoRunUntilSettled(game, dt, false, maxSeconds);
}

bool kelvoParPlayMove(kelvoGame* game, int heroSlot, int direction, float dt, float maxSeconds) {
  const int before = game->getNumMoves();
  game->forceMove(heroSlot, direction);
  kelvoRunFrame(game, dt, true, false, false);
  kelvoRunUntilSettled(game, dt, false, maxSeconds);
  parRestForLight(game, dt, maxSeconds);
  if (!kelvoRunIsSettled(game)) return false;
  return game->getNumMoves() > before;
}

static bool parJewelCollected(const kelvoGame* game) { return game->jewelState >= 9 && game->jewelState <= 12; }

static bool parHeroCanMove(const kelvoGame* game, int s) {
  const kelvoMovableObj* hero = game->heroSlots[s].objIndex >= 0 && game->heroSlots[s].objIndex < game->numMovableObjs
                                    ? &game->movableObjs[game->heroSlots[s].objIndex]
                                    : nullptr;
  return hero && hero->active && !(hero->flags & KELVOOBJFLAG_OUT) && hero->type == KELVOOBJ_HERO;
}

kelvoParResult kelvoParSolve(const kelvoGame* start, float dt, int maxDepth, int maxStates, bool jewelGoal) {
  kelvoParResult result{};
  struct node {
    int parent;
    kelvoParMove move;
  };
  std::vector<node> nodes;
  std::unordered_map<uint64_t, int> seen;
  nodes.push_back({-1, {-1, -1}});
  seen.emplace(kelvoParHashState(start), 0);

  std::vector<std::pair<int, std::unique_ptr<kelvoGame>>> frontier;
  frontier.emplace_back(0, std::make_unique<kelvoGame>(*start));
  auto work = std::make_unique<kelvoGame>();
  kelvoGame* previous = kelvoGetCurrentGame();

  int found = -1;
  for (int depth = 0; depth < maxDepth && found < 0 && !frontier.empty(); ++depth) {
    std::vector<std::pair<int, std::unique_ptr<kelvoGame>>> next;
    for (auto& entry : frontier) {
      const kelvoGame& from = *entry.second;
      for (int s = 0; s < from.numHeroSlots && found < 0; ++s) {
        if (!parHeroCanMove(&from, s)) continue;
        for (int dir = 0; dir < 4 && found < 0; ++dir) {
          *work = from;
          if (!kelvoParPlayMove(work.get(), s, dir, dt, 20.0f)) continue;
          const bool goal = jewelGoal ? parJewelCollected(work.get()) : work->isComplete();
          if (work->hasFailed() && !goal) continue;
          const uint64_t key = kelvoParHashState(work.get());
          if (!goal && seen.count(key)) continue;
          if (static_cast<int>(nodes.size()) >= maxStates) {
            result.exhausted = true;
            continue;
          }
          seen.emplace(key, static_cast<int>(nodes.size()));
          nodes.push_back({entry.first, {s, dir}});
          const int id = static_cast<int>(nodes.size()) - 1;
          if (goal) {
            found = id;
          } else if (!work->isWon()) {
            next.emplace_back(id, std::make_unique<kelvoGame>(*work));
          }
        }
      }
      entry.second.reset();
      if (found >= 0) break;
    }
    frontier.swap(next);
  }
  kelvoSetCurrentGame(previous);
  result.numStates = static_cast<int>(nodes.size());
  if (found >= 0) {
    result.solved = true;
    result.exhausted = false;
    for (int n = found; nodes[n].parent >= 0; n = nodes[n].parent) result.moves.push_back(nodes[n].move);
    std::reverse(result.moves.begin(), result.moves.end());
  }
  return result;
}

kelvoParGraph kelvoParExplore(const kelvoGame* start, float dt, int maxStates) {
  kelvoParGraph graph{};
  graph.optimal = -1;
  graph.jewelMoves = -1;
  graph.jewelCompleteMoves = -1;
  struct node {
    int depth;
    bool goal, failed, jewel;
    double paths;  // shortest move sequences from the start
  };
  std::vector<node> nodes;
  std::vector<std::pair<int, int>> edges;
  std::unordered_map<uint64_t, int> seen;
  nodes.push_back({0, start->isComplete(), start->hasFailed(), parJewelCollected(start), 1.0});
  seen.emplace(kelvoParHashState(start), 0);

  std::vector<std::pair<int, std::unique_ptr<kelvoGame>>> frontier;
  frontier.emplace_back(0, std::make_unique<kelvoGame>(*start));
  auto work = std::make_unique<kelvoGame>();
  kelvoGame* previous = kelvoGetCurrentGame();

  for (int depth = 0; !frontier.empty(); ++depth) {
    std::vector<std::pair<int, std::unique_ptr<kelvoGame>>> next;
    for (auto& entry : frontier) {
      const kelvoGame& from = *entry.second;
      const int parent = entry.first;
      for (int s = 0; s < from.numHeroSlots; ++s) {
        if (!parHeroCanMove(&from, s)) continue;
        for (int dir = 0; dir < 4; ++dir) {
          *work = from;
          if (!kelvoParPlayMove(work.get(), s, dir, dt, 20.0f)) continue;
          const uint64_t key = kelvoParHashState(work.get());
          auto found = seen.find(key);
          int child;
          if (found != seen.end()) {
            child = found->second;
          } else {
            if (static_cast<int>(nodes.size()) >= maxStates) {
              graph.overLimit = true;
              continue;
            }
            child = static_cast<int>(nodes.size());
            seen.emplace(key, child);
            nodes.push_back({depth + 1, work->isWon(), work->hasFailed(), parJewelCollected(work.get()), 0.0});
            if (!nodes[child].goal && !nodes[child].failed) {
              next.emplace_back(child, std::make_unique<kelvoGame>(*work));
            }
          }
          edges.emplace_back(parent, child);
          if (nodes[child].depth == depth + 1) nodes[child].paths += nodes[parent].paths;
        }
      }
      entry.second.reset();
    }
    frontier.swap(next);
  }
  kelvoSetCurrentGame(previous);

  const int n = static_cast<int>(nodes.size());
  graph.numStates = n;
  // Distance from every state to the nearest complete state, walking the
  // moves backwards.
  std::vector<std::vector<int>> into(n);
  for (const auto& e : edges) into[e.second].push_back(e.first);
  std::vector<int> toGoal(n, -1);
  std::deque<int> queue;
  for (int i = 0; i < n; ++i) {
    if (nodes[i].goal) {
      toGoal[i] = 0;
      queue.push_back(i);
    }
  }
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
    const node& nd = nodes[i];
    if (nd.failed) ++graph.numFailed;
    if (toGoal[i] < 0) ++graph.numDeadEnds;
    if (nd.goal && (graph.optimal < 0 || nd.depth < graph.optimal)) graph.optimal = nd.depth;
    if (nd.jewel && (graph.jewelMoves < 0 || nd.depth < graph.jewelMoves)) graph.jewelMoves = nd.depth;
    if (nd.jewel && nd.goal && (graph.jewelCompleteMoves < 0 || nd.depth < graph.jewelCompleteMoves)) {
      graph.jewelCompleteMoves = nd.depth;
    }
  }
  for (int i = 0; i < n && graph.optimal >= 0; ++i) {
    const node& nd = nodes[i];
    if (nd.goal && nd.depth == graph.optimal) graph.numOptimal += nd.paths;
    if (nd.jewel && toGoal[i] >= 0 && nd.depth + toGoal[i] == graph.optimal) graph.jewelOnOptimal = true;
  }
  return graph;
}

bool kelvoParReplay(kelvoGame* game, const std::vector<kelvoParMove>& moves, float dt, std::string* why) {
  char text[160];
  for (size_t i = 0; i < moves.size(); ++i) {
    if (game->isComplete()) {
      snprintf(text, sizeof(text), "complete after %zu of %zu moves", i, moves.size());
      if (why) *why = text;
      return false;
    }
    kelvoRunMove(game, moves[i].heroSlot, moves[i].direction, dt);
    parRestForLight(game, dt, KELVO_RUN_MAX_MOVE_SECONDS);
  }
  if (!game->isComplete()) {
    snprintf(text, sizeof(text), "ends %s after %zu moves", kelvoRunStateName(game->getState()), moves.size());
    if (why) *why = text;
    return false;
  }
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
  const kelvoContentPack& pack = g_contentPacks[KELVO_EDITION_PACK];
  int count = 0;
  for (int tier = pack.firstTier; tier >= 0 && tier <= pack.lastTier && tier < KELVO_NUM_TIERS; ++tier) {
    for (int s = 0; s < g_tiers[tier].numStages; ++s) {
      const int stage = g_tiers[tier].stages[s];
      if (stage < 0 || stage >= KELVO_NUM_STAGES) continue;
      for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot) {
        if (count >= max) return count;
        outLevels[count] = g_stages[stage].levels[slot];
        outStages[count] = stage;
        ++count;
      }
    }
  }
  return count;
}

int kelvoParLoadEditionFile(const std::string& data, int* rejected, const char** reason) {
  int levels[64], stages[64];
  const int numLevels = kelvoParEditionLevels(levels, stages, 64);
  memstreambuf buffer(data.data(), data.size());
  std::istream stream(&buffer);
  if (rejected) *rejected = -1;
  for (int i = 0; i < numLevels; ++i) {
    stream >> std::ws;
    if (stream.peek() == std::char_traits<char>::eof()) return i;
    kelvoMap& map = g_levelMaps[levels[i]];
    map.allocTiles();
    map.reset();
    if (!map.loadMapFromStream(stream, reason)) {
      if (rejected) *rejected = i;
      return i;
    }
    map.countCrystals();
  }
  return numLevels;
}

bool kelvoParStartLevel(kelvoGame* game, int level, int stage, float dt) {
  kelvoServicesReset();
  kelvoInitState();
  if (g_currentProfile) {
    int tier = -1;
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

std::vector<kelvoParMove> kelvoParStoredSolution(int level) {
  std::vector<kelvoParMove> moves;
  const kelvoMoveList* list = g_levelMaps[level].getSolution();
  if (!list) return moves;
  for (int i = 0; i < list->getNumMoves(); ++i) moves.push_back({list->getHeroUsed(i), list->getMove(i)});
  return moves;
}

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
  kelvoParResult best = kelvoParSolve(game.get(), KELVO_PAR_DT_60, n - 1, maxStates);
  if (best.solved) {
    snprintf(text, sizeof(text), "a shorter solution of %zu moves exists", best.moves.size());
    if (why) *why = text;
    return false;
  }
  if (best.exhausted) {
    snprintf(text, sizeof(text), "search gave up after %d states", best.numStates);
    if (why) *why = text;
    return false;
  }
  return true;
}
