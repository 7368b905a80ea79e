// kelvo-levels: reads, plays, solves and checks level map files.
//
//   kelvo-levels dump FILE   one line per map record of FILE, in order; exits 0
//                            only when every record was accepted
//   kelvo-levels play FILE INDEX MOVES...
//                            sets up record INDEX (from 0) of FILE as the
//                            edition level of that place in the file, as the
//                            game starts it (jewel on), plays the moves, each
//                            SLOT:DIR with DIR one of U, R, D, L, at a fixed
//                            1/60 s as a player would (until the board settles
//                            and any light has reached its target), prints
//                            the game after each move and ends with
//                            "result: complete|failed|playing moves N"
//   kelvo-levels solve FILE INDEX [MAXSTATES]
//                            breadth-first search of record INDEX of FILE,
//                            played as the edition level of that place in the
//                            file, giving up after MAXSTATES states (default
//                            400000); prints "optimal N", the moves as
//                            SLOT:DIR, a record header (N, moves, slots) and
//                            the fewest moves that collect the jewel
//   kelvo-levels verify FILE every record is accepted; its stored solution
//                            replays to complete with its own move count at
//                            60 Hz and 30 Hz and no shorter solution exists;
//                            exits 0 only when all pass
//   kelvo-levels report FILE [MAXSTATES [INDEX]]
//                            one line per record: par, the states searched
//                            before the first shortest solution (effort),
//                            settled states reached, distinct shortest
//                            solutions, the share of states from which the
//                            level can no longer be completed, the fewest
//                            moves to the jewel and to completing with it,
//                            whether a shortest solution takes the jewel,
//                            whether the sweets start in ready lines, the
//                            shortest solution that clears the sweets in
//                            another order, the sweets that stop something
//                            before they go, whether a shortest solution
//                            bumps back and forth, the mechanics the board
//                            uses, the optimum without each of them and the
//                            optimum with each of them walls; then
//                            the levels that share a sweet layout or an
//                            opening, and the averages per stage. A level with
//                            more than MAXSTATES (default 60000) states is
//                            marked "over" and its counts cover only what was
//                            explored; with INDEX only that record is explored
//   kelvo-levels check FILE [FIRST LAST | set]
//                            the design rules (see check()): of every level
//                            and of the whole set; with FIRST LAST only the
//                            rules of each level of records FIRST to LAST
//                            (from 0; LAST "end" for the last record of the
//                            file), with "set" only the rules of the whole
//                            set; prints each rule broken and exits 0 only
//                            when none is
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSolver.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTiles.h"

static int usage() {
  fprintf(stderr,
          "usage: kelvo-levels dump FILE\n       kelvo-levels play FILE INDEX SLOT:DIR...\n"
          "       kelvo-levels solve FILE INDEX [MAXSTATES]\n       kelvo-levels verify FILE\n"
          "       kelvo-levels report FILE [MAXSTATES [INDEX]]\n       kelvo-levels check FILE [FIRST LAST | set]\n");
  return 2;
}

// True when nothing but white space (or the zero byte that ends loaded data)
// is left.
static bool atEnd(std::istream& stream) {
  stream >> std::ws;
  int c = stream.peek();
  return c == std::char_traits<char>::eof() || c == 0;
}

static bool readWhole(const char* path, std::string* data) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    fprintf(stderr, "kelvo-levels: cannot open %s\n", path);
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  *data = text.str();
  return true;
}

static int dump(const char* path) {
  std::string data;
  if (!readWhole(path, &data)) return 1;
  memstreambuf buffer(data.data(), data.size());
  std::istream stream(&buffer);

  int index = 0;
  while (!atEnd(stream)) {
    const char* reason = nullptr;
    // A fresh record each time, so a record without a solution shows par 0
    // rather than the previous record's.
    kelvoMap map;
    map.allocTiles();
    map.reset();
    if (!map.loadMapFromStream(stream, &reason)) {
      printf("%d: rejected: %s\n", index, reason ? reason : "unknown");
      return 1;
    }
    map.countCrystals();
    printf("%d: size %dx%d layers %d par %d crystals %d heroes %d jewel %s\n", index, map.getWidth(),
           map.getHeight(), map.getNumLayers(), map.getPar(), map.getNumCrystals(), map.countTiles(KELVOOBJ_HERO),
           map.hasJewel() ? "yes" : "no");
    ++index;
  }
  printf("%d records\n", index);
  return 0;
}

#define LEVELS_PLAY_DT (1.0f / 60.0f)

// Loads FILE into the edition's levels; false (with a message) when any record
// is rejected.
static bool loadEdition(const char* path, int* numRecords) {
  std::string data;
  if (!readWhole(path, &data)) return false;
  int rejected = -1;
  const char* reason = nullptr;
  *numRecords = kelvoParLoadEditionFile(data, &rejected, &reason);
  if (rejected >= 0) {
    printf("%d: rejected: %s\n", rejected, reason ? reason : "unknown");
    return false;
  }
  return true;
}

// Sets up record INDEX of FILE as the edition level of its place, started as
// the game starts it. Returns 0, or the exit code after a message: 2 for an
// INDEX that is no number, 1 when there is no such record or it cannot be
// played.
static int startRecord(const char* path, const char* indexText, kelvoGame* game, float dt) {
  char* end = nullptr;
  const long index = strtol(indexText, &end, 10);
  if (!end || *end || index < 0) {
    fprintf(stderr, "kelvo-levels: INDEX must be a record number from 0\n");
    return 2;
  }
  int numRecords = 0;
  if (!loadEdition(path, &numRecords)) return 1;
  if (index >= numRecords) {
    fprintf(stderr, "kelvo-levels: %s has only %d records\n", path, numRecords);
    return 1;
  }
  int levels[64], stages[64];
  kelvoParEditionLevels(levels, stages, 64);
  if (!kelvoParStartLevel(game, levels[index], stages[index], dt)) {
    fprintf(stderr, "kelvo-levels: the level cannot be played\n");
    return 1;
  }
  return 0;
}

static int play(const char* path, const char* indexText, int numMoves, char** moves) {
  std::vector<kelvoParMove> parsed(numMoves);
  for (int i = 0; i < numMoves; ++i) {
    if (!kelvoRunParseMove(moves[i], &parsed[i].heroSlot, &parsed[i].direction)) {
      fprintf(stderr, "kelvo-levels: bad move \"%s\" (want SLOT:DIR, DIR one of U R D L)\n", moves[i]);
      return 2;
    }
  }
  kelvoGame* game = &g_playGame;
  if (const int code = startRecord(path, indexText, game, LEVELS_PLAY_DT)) return code;
  printf("start\n%s", kelvoRunDescribe(game).c_str());
  for (int i = 0; i < numMoves; ++i) {
    kelvoParReplayMove(game, parsed[i], LEVELS_PLAY_DT);
    printf("move %d %s\n%s", i + 1, moves[i], kelvoRunDescribe(game).c_str());
  }
  const char* result = game->isComplete() ? "complete" : game->hasFailed() ? "failed" : "playing";
  printf("result: %s moves %d\n", result, game->getNumMoves());
  return 0;
}

// Searches are bounded so a runaway level ends with an answer.
#define LEVELS_MAX_DEPTH 60
#define LEVELS_MAX_STATES 400000

static const char* dirName(int direction) {
  static const char* NAMES[4] = {"U", "R", "D", "L"};
  return direction >= 0 && direction < 4 ? NAMES[direction] : "?";
}

static bool parseCount(const char* text, long low, long high, long* out);

static int solve(const char* path, const char* indexText, const char* maxText) {
  long maxStates = LEVELS_MAX_STATES;
  if (maxText && !parseCount(maxText, 1, 5000000, &maxStates)) {
    fprintf(stderr, "kelvo-levels: MAXSTATES must be 1 to 5000000\n");
    return 2;
  }
  kelvoGame* game = &g_playGame;
  if (const int code = startRecord(path, indexText, game, KELVO_PAR_DT_60)) return code;
  const kelvoGame start = *game;
  kelvoParResult result = kelvoParSolve(&start, KELVO_PAR_DT_60, LEVELS_MAX_DEPTH, static_cast<int>(maxStates));
  if (!result.solved) {
    printf("unsolved (%d states%s)\n", result.numStates, result.exhausted ? ", state limit reached" : "");
    return 1;
  }
  printf("optimal %zu (%d states)\nmoves", result.moves.size(), result.numStates);
  for (const kelvoParMove& m : result.moves) printf(" %d:%s", m.heroSlot, dirName(m.direction));
  printf("\nrecord\n%zu\n", result.moves.size());
  for (size_t i = 0; i < result.moves.size(); ++i) printf("%s%d", i ? " " : "", result.moves[i].direction);
  printf("\n");
  for (size_t i = 0; i < result.moves.size(); ++i) printf("%s%d", i ? " " : "", result.moves[i].heroSlot);
  printf("\n");
  kelvoParResult jewel = kelvoParSolve(&start, KELVO_PAR_DT_60, LEVELS_MAX_DEPTH, static_cast<int>(maxStates), true);
  if (jewel.solved) {
    printf("jewel %zu", jewel.moves.size());
    for (const kelvoParMove& m : jewel.moves) printf(" %d:%s", m.heroSlot, dirName(m.direction));
    printf("\n");
  } else {
    printf("jewel unreachable\n");
  }
  return 0;
}

static int verify(const char* path) {
  int numRecords = 0;
  if (!loadEdition(path, &numRecords)) return 1;
  int levels[64], stages[64];
  const int expected = kelvoParEditionLevels(levels, stages, 64);
  int failures = 0;
  if (numRecords != expected) {
    printf("%d records, want %d\n", numRecords, expected);
    ++failures;
  }
  for (int i = 0; i < numRecords; ++i) {
    std::string why;
    const bool ok = kelvoParVerifyLevel(levels[i], stages[i], true, LEVELS_MAX_STATES, &why);
    printf("%d: level %d par %d %s%s\n", i, levels[i], g_levelMaps[levels[i]].getPar(), ok ? "ok" : "FAILED: ",
           why.c_str());
    if (!ok) ++failures;
  }
  printf("%d records checked, %d failures\n", numRecords, failures);
  return failures == 0 ? 0 : 1;
}

// The mechanics a board uses, by name, with the number of heroes when there
// is more than one.
static std::string mechanics(const kelvoMap& map) {
  const uint32_t families = kelvoParFamilies(map);
  std::string out;
  for (int f = 0; f < KELVO_NUM_FAMILIES; ++f) {
    if (!(families & (1u << f))) continue;
    if (!out.empty()) out += ",";
    out += kelvoParFamilyName(f);
    if (f == KELVO_FAMILY_HEROES) out += std::to_string(map.countTiles(KELVOOBJ_HERO));
  }
  return out.empty() ? "-" : out;
}

// What a special tile is, in the words of a level designer.
static const char* tileName(const kelvoParTile& tile) {
  switch (tile.family) {
    case KELVO_FAMILY_DOORS: return "door";
    case KELVO_FAMILY_CONVEYORS: return "conveyor";
    case KELVO_FAMILY_ICE: return "ice block";
    case KELVO_FAMILY_PUSHERS: return "pusher";
    case KELVO_FAMILY_GOLD: return "gold block";
    case KELVO_FAMILY_ROTATORS: return "rotator";
    case KELVO_FAMILY_CRACKING: return "cracking block";
    case KELVO_FAMILY_SPIKES: return tile.code == KELVOOBJ_ROTATING_SPIKE ? "rotating spike" : "spike";
    default: return kelvoParFamilyName(tile.family);
  }
}

static int countBits(uint32_t v) {
  int n = 0;
  for (; v; v &= v - 1) ++n;
  return n;
}

// A spike of one side or of all four, rather than one that turns.
static bool isPlainSpike(const kelvoParTile& tile) {
  return tile.family == KELVO_FAMILY_SPIKES && tile.code != KELVOOBJ_ROTATING_SPIKE;
}

// The board as set-up leaves it once the player has the jewel: the jewel's
// tile is gone from its layer, and what it lay in (a wall, ice) stays.
static void takeJewel(kelvoMap* map) {
  for (int layer = 0; layer < map->getNumLayers(); ++layer) {
    for (int y = 0; y < map->getHeight(); ++y) {
      for (int x = 0; x < map->getWidth(); ++x) {
        const int code = map->getTile(x, y, layer);
        if (code == KELVOOBJ_JEWEL || code == KELVOOBJ_JEWEL_2) map->setTile(x, y, layer, 0);
      }
    }
  }
}

// What the analysis of one level found.
struct levelFacts {
  int index, level, stage, par;
  bool started;
  int effort;            // states searched before the first shortest solution
  uint32_t families;
  int without[KELVO_NUM_FAMILIES];  // optimum with a family taken off (0 complete at once, -1 none)
  bool withoutCut[KELVO_NUM_FAMILIES];  // that search gave up at its state limit
  int asWalls[KELVO_NUM_FAMILIES];      // optimum with every tile of a family a wall (report only)
  bool asWallsCut[KELVO_NUM_FAMILIES];
  std::vector<kelvoParIdleTile> idleTiles;  // special tiles a wall or floor can stand in for (check only)
  int numSpikes;          // plain spikes, the first of them at spikeX, spikeY (check only)
  int spikeX, spikeY;
  int spikesAsWalls;      // optimum with every plain spike a wall (-1 none within par; check only)
  bool spikesAsWallsCut;
  int withoutJewel;      // optimum once the player has the jewel (-1 none within par; check only)
  bool withoutJewelCut;
  bool hasSweets;
  bool lineReady;        // some colour starts in one row or column
  std::vector<uint32_t> clearEvents;
  bool orderApplies;     // the stored solution clears in two steps or more, or two colours at once
  int otherOrder;        // the shortest solution clearing otherwise (-1 none found)
  bool otherOrderCut;
  int sweetStops;        // stops against sweets in the stored solution
  bool bumps;            // a shortest solution bumps back and forth
  bool bumpsCut;
  std::vector<std::pair<int, int>> sweetCells;  // x, y
  int roomLeft, roomTop, roomRight, roomBottom;  // the cells that are not background
  std::vector<std::pair<int, int>> heroCells;
  std::vector<kelvoParMove> stored;
};

// How deep the searches without a family or in another clearing order look:
// deep enough to show how much longer the level gets.
#define LEVELS_WITHOUT_EXTRA_DEPTH 12

// What an analysis covers, as bits. The report looks a little past par, to
// show how much longer a level gets without a family or with it as walls. The
// checks only look as far as par (enough to tell whether the optimum
// changes): the rules of each level want each family taken off, each special
// tile's stand-ins and the bumps; the rules of the whole set want the clearing
// order.
enum : unsigned { LEVELS_FOR_REPORT = 1, LEVELS_FOR_LEVEL_RULES = 2, LEVELS_FOR_SET_RULES = 4 };

static levelFacts analyse(int index, int level, int stage, int maxStates, unsigned what) {
  levelFacts f{};
  f.index = index;
  f.level = level;
  f.stage = stage;
  const kelvoMap& map = g_levelMaps[level];
  f.par = map.getPar();
  f.families = kelvoParFamilies(map);
  f.stored = kelvoParStoredSolution(level);
  for (int layer = 0; layer < map.getNumLayers(); ++layer) {
    for (int y = 0; y < map.getHeight(); ++y) {
      for (int x = 0; x < map.getWidth(); ++x) {
        const int code = map.getTile(x, y, layer);
        if (code >= KELVOOBJ_JUBIX_1 && code <= KELVOOBJ_JUBIX_3) f.sweetCells.push_back({x, y});
        if (code == KELVOOBJ_HERO) f.heroCells.push_back({x, y});
      }
    }
  }
  f.roomLeft = map.getWidth();
  f.roomTop = map.getHeight();
  f.roomRight = f.roomBottom = -1;
  for (int y = 0; y < map.getHeight(); ++y) {
    for (int x = 0; x < map.getWidth(); ++x) {
      if (map.getTile(x, y, 0) == KELVOOBJ_BACKGROUND) continue;
      f.roomLeft = std::min(f.roomLeft, x);
      f.roomRight = std::max(f.roomRight, x);
      f.roomTop = std::min(f.roomTop, y);
      f.roomBottom = std::max(f.roomBottom, y);
    }
  }
  f.hasSweets = !f.sweetCells.empty();
  for (int c = 0; c < 3; ++c) f.lineReady = f.lineReady || kelvoParSweetLineReady(map, c);

  auto game = std::make_unique<kelvoGame>();
  f.started = kelvoParStartLevel(game.get(), level, stage, KELVO_PAR_DT_60);
  if (!f.started) return f;
  const kelvoGame start = *game;
  f.effort = kelvoParSolve(&start, KELVO_PAR_DT_60, LEVELS_MAX_DEPTH, LEVELS_MAX_STATES).numStates;

  const bool report = what & LEVELS_FOR_REPORT;
  const bool levelRules = report || (what & LEVELS_FOR_LEVEL_RULES);
  const int depth = report ? f.par + LEVELS_WITHOUT_EXTRA_DEPTH : f.par;
  if (levelRules) {
    for (int fam = 0; fam < KELVO_NUM_FAMILIES; ++fam) {
      if (!(f.families & (1u << fam))) continue;
      f.without[fam] = kelvoParOptimumWithout(level, stage, fam, depth, maxStates, &f.withoutCut[fam]);
      if (!report) continue;
      f.asWalls[fam] = kelvoParOptimumEdited(
          level, stage, [fam](kelvoMap* m) { kelvoParWallFamily(m, fam); }, depth, maxStates, &f.asWallsCut[fam]);
    }
  }
  if (what & LEVELS_FOR_LEVEL_RULES) {
    f.idleTiles = kelvoParIdleTiles(level, stage, f.par, maxStates);
    // A spike differs from a wall only by its point. A level whose optimum
    // stays the same with walls for its spikes uses them as walls: the player
    // never has to mind their points. The spikes go to the wall together, as
    // in a line of spikes one of them alone as a wall may change nothing
    // while its neighbours still guard the line; whether each spike earns its
    // place at all is the floor stand-in's question.
    std::vector<kelvoParTile> spikes;
    for (const kelvoParTile& tile : kelvoParSpecialTiles(map)) {
      if (isPlainSpike(tile)) spikes.push_back(tile);
    }
    f.numSpikes = static_cast<int>(spikes.size());
    if (!spikes.empty()) {
      f.spikeX = spikes[0].x;
      f.spikeY = spikes[0].y;
      f.spikesAsWalls = kelvoParOptimumEdited(
          level, stage,
          [&spikes](kelvoMap* m) {
            for (const kelvoParTile& tile : spikes) kelvoParReplaceTile(m, tile, true);
          },
          f.par, maxStates, &f.spikesAsWallsCut);
    }
    // Once the player has the jewel the level starts without it: a jewel
    // that stands in the way or serves as a stopper gives a replay another
    // optimum than its par.
    f.withoutJewel = kelvoParOptimumEdited(level, stage, takeJewel, f.par, maxStates, &f.withoutJewelCut);
  }

  *game = start;
  f.clearEvents = kelvoParClearEvents(game.get(), f.stored, KELVO_PAR_DT_60);
  for (uint32_t e : f.clearEvents) {
    const int colours = ((e & 0xff) != 0) + ((e & 0xff00) != 0) + ((e & 0xff0000) != 0);
    if (colours >= 2) f.orderApplies = true;
  }
  if (f.clearEvents.size() >= 2) f.orderApplies = true;
  f.otherOrder = -1;
  if (f.orderApplies && (report || (what & LEVELS_FOR_SET_RULES))) {
    const kelvoParResult other = kelvoParSolveOtherClearing(&start, f.clearEvents, KELVO_PAR_DT_60, depth, maxStates);
    f.otherOrder = other.solved ? static_cast<int>(other.moves.size()) : -1;
    f.otherOrderCut = other.exhausted;
  }
  *game = start;
  f.sweetStops = static_cast<int>(kelvoParSweetStops(game.get(), f.stored, KELVO_PAR_DT_60).size());
  if (levelRules) {
    bool complete = true;
    f.bumps = kelvoParOptimalBumps(&start, f.par, KELVO_PAR_DT_60, maxStates, nullptr, &complete);
    f.bumpsCut = !complete;
  }
  return f;
}

// "5", "x" (no solution within the search), ">" (the search gave up).
static std::string optimumText(int moves, bool cut) {
  if (moves >= 0) return std::to_string(moves);
  return cut ? ">" : "x";
}

// "ice:12 doors:x": one optimum per family the level uses.
static std::string familyText(const levelFacts& f, const int* optimum, const bool* cut) {
  std::string out;
  for (int fam = 0; fam < KELVO_NUM_FAMILIES; ++fam) {
    if (!(f.families & (1u << fam))) continue;
    if (!out.empty()) out += " ";
    out += kelvoParFamilyName(fam);
    out += ":" + optimumText(optimum[fam], cut[fam]);
  }
  return out.empty() ? "-" : out;
}

// Pairs of levels whose sweets share at least this many cells count as one
// layout used twice.
#define LEVELS_SHARED_SWEET_CELLS 3
// The same for a layout mirrored or turned within its room: a little higher,
// as eight ways of laying one room over another let small shapes meet by chance.
#define LEVELS_TURNED_SWEET_CELLS 4
// Openings compared: the heroes' start cells and this many first moves.
#define LEVELS_OPENING_MOVES 3

static int sharedSweetCells(const levelFacts& a, const levelFacts& b) {
  int n = 0;
  for (const auto& c : a.sweetCells) {
    for (const auto& d : b.sweetCells) n += c == d;
  }
  return n;
}

// The most sweets of b that land on sweets of a when b's room is mirrored or
// turned (any of the seven ways other than as it is) and laid on a's room at
// its top-left corner.
static int turnedSweetCells(const levelFacts& a, const levelFacts& b) {
  int best = 0;
  for (int way = 1; way < 8; ++way) {
    int n = 0;
    for (const auto& d : b.sweetCells) {
      int u = d.first - b.roomLeft, v = d.second - b.roomTop;
      int width = b.roomRight - b.roomLeft, height = b.roomBottom - b.roomTop;
      if (way & 4) {
        std::swap(u, v);
        std::swap(width, height);
      }
      if (way & 1) u = width - u;
      if (way & 2) v = height - v;
      for (const auto& c : a.sweetCells) n += c.first - a.roomLeft == u && c.second - a.roomTop == v;
    }
    best = std::max(best, n);
  }
  return best;
}

static bool sameOpening(const levelFacts& a, const levelFacts& b) {
  if (a.heroCells != b.heroCells) return false;
  const size_t n = std::min<size_t>(LEVELS_OPENING_MOVES, std::min(a.stored.size(), b.stored.size()));
  if (n == 0) return false;
  for (size_t i = 0; i < n; ++i) {
    if (a.stored[i].heroSlot != b.stored[i].heroSlot || a.stored[i].direction != b.stored[i].direction) return false;
  }
  return true;
}

static std::vector<std::string> layoutFlags(const std::vector<levelFacts>& facts) {
  std::vector<std::string> out;
  char line[160];
  for (size_t i = 0; i < facts.size(); ++i) {
    for (size_t j = i + 1; j < facts.size(); ++j) {
      const int shared = sharedSweetCells(facts[i], facts[j]);
      if (shared >= LEVELS_SHARED_SWEET_CELLS) {
        snprintf(line, sizeof(line), "levels %d and %d put %d sweets on the same cells", facts[i].index,
                 facts[j].index, shared);
        out.push_back(line);
      }
      const int turned = turnedSweetCells(facts[i], facts[j]);
      if (turned >= LEVELS_TURNED_SWEET_CELLS) {
        snprintf(line, sizeof(line), "levels %d and %d put %d sweets on the same cells, mirrored or turned",
                 facts[i].index, facts[j].index, turned);
        out.push_back(line);
      }
      if (sameOpening(facts[i], facts[j])) {
        snprintf(line, sizeof(line), "levels %d and %d open alike: same start, same first moves", facts[i].index,
                 facts[j].index);
        out.push_back(line);
      }
    }
  }
  return out;
}

static bool parseCount(const char* text, long low, long high, long* out) {
  char* end = nullptr;
  const long value = strtol(text, &end, 10);
  if (!end || *end || value < low || value > high) return false;
  *out = value;
  return true;
}

#define LEVELS_REPORT_MAX_STATES 60000

static int report(const char* path, const char* maxText, const char* indexText) {
  long maxStates = LEVELS_REPORT_MAX_STATES;
  if (maxText && !parseCount(maxText, 1, 5000000, &maxStates)) {
    fprintf(stderr, "kelvo-levels: MAXSTATES must be 1 to 5000000\n");
    return 2;
  }
  long only = -1;
  if (indexText && !parseCount(indexText, 0, 1000, &only)) {
    fprintf(stderr, "kelvo-levels: INDEX must be a record number from 0\n");
    return 2;
  }
  int numRecords = 0;
  if (!loadEdition(path, &numRecords)) return 1;
  int levels[64], stages[64];
  kelvoParEditionLevels(levels, stages, 64);
  kelvoGame* game = &g_playGame;
  struct stageSum {
    int stage, count, par;
    double effort, states;
  };
  std::vector<stageSum> sums;
  std::vector<levelFacts> facts;
  printf("%-3s %-5s %-5s %3s %4s %7s %8s %7s %6s %6s %6s %-4s %-5s %5s %4s %-4s %s | %s | %s\n", "#", "level",
         "stage", "par", "opt", "effort", "states", "optsols", "dead%", "jewel", "jw+fin", "onop", "line", "order",
         "stop", "pad", "mechanics", "optimum without", "optimum with the family as walls");
  int failures = 0;
  for (int i = 0; i < numRecords; ++i) {
    if (only >= 0 && i != only) continue;
    const kelvoMap& map = g_levelMaps[levels[i]];
    if (!kelvoParStartLevel(game, levels[i], stages[i], KELVO_PAR_DT_60)) {
      printf("%-3d %-5d %-5d cannot be started\n", i, levels[i], stages[i]);
      ++failures;
      continue;
    }
    const kelvoGame start = *game;
    const kelvoParGraph g = kelvoParExplore(&start, KELVO_PAR_DT_60, static_cast<int>(maxStates));
    const levelFacts f = analyse(i, levels[i], stages[i], static_cast<int>(maxStates), LEVELS_FOR_REPORT);
    facts.push_back(f);
    char states[32], optimal[16], dead[16], jewel[16], jewelFinish[16], order[16], stops[16];
    snprintf(states, sizeof(states), "%s%d", g.overLimit ? ">" : "", g.numStates);
    snprintf(optimal, sizeof(optimal), "%d", g.optimal);
    snprintf(dead, sizeof(dead), "%.1f", g.numStates ? 100.0 * g.numDeadEnds / g.numStates : 0.0);
    snprintf(jewel, sizeof(jewel), "%d", g.jewelMoves);
    snprintf(jewelFinish, sizeof(jewelFinish), "%d", g.jewelCompleteMoves);
    snprintf(order, sizeof(order), "%s", f.orderApplies ? optimumText(f.otherOrder, f.otherOrderCut).c_str() : "-");
    snprintf(stops, sizeof(stops), "%s", f.hasSweets ? std::to_string(f.sweetStops).c_str() : "-");
    printf("%-3d %-5d %-5d %3d %4s %7d %8s %7.0f %6s %6s %6s %-4s %-5s %5s %4s %-4s %s | %s | %s%s\n", i, levels[i],
           stages[i], map.getPar(), g.optimal >= 0 ? optimal : "-", f.effort, states, g.numOptimal,
           g.overLimit ? "?" : dead, g.jewelMoves >= 0 ? jewel : "-", g.jewelCompleteMoves >= 0 ? jewelFinish : "-",
           g.optimal < 0 ? "?" : g.jewelOnOptimal ? "YES" : "no",
           !f.hasSweets ? "-" : f.lineReady ? "ready" : "built", order, stops,
           f.bumpsCut ? "?" : f.bumps ? "YES" : "no", mechanics(map).c_str(),
           familyText(f, f.without, f.withoutCut).c_str(), familyText(f, f.asWalls, f.asWallsCut).c_str(),
           g.overLimit ? "  (over limit)" : "");
    fflush(stdout);
    if (g.optimal != map.getPar() && !g.overLimit) ++failures;
    if (sums.empty() || sums.back().stage != stages[i]) sums.push_back({stages[i], 0, 0, 0.0, 0.0});
    sums.back().count++;
    sums.back().par += map.getPar();
    sums.back().effort += f.effort;
    sums.back().states += g.numStates;
  }
  const std::vector<std::string> flags = layoutFlags(facts);
  printf("shared layouts and openings:%s\n", flags.empty() ? " none" : "");
  for (const std::string& line : flags) printf("  %s\n", line.c_str());
  printf("stage averages:\n");
  for (const stageSum& s : sums) {
    printf("  stage %d: par %.2f effort %.0f states %.0f\n", s.stage, static_cast<double>(s.par) / s.count,
           s.effort / s.count, s.states / s.count);
  }
  return failures == 0 ? 0 : 1;
}

// The design rules of this edition's level set.
#define LEVELS_MIN_BUILT_LINES 12     // sweets levels where no colour starts in one line
#define LEVELS_MIN_ORDER_LEVELS 4     // levels where clearing in another order loses
#define LEVELS_LAST_STAGE_MECHANICS 2 // mechanics in each level of the last stage
#define LEVELS_CHECK_MAX_STATES 400000

// Checks the rules of each level in the scope's range of records: every
// mechanic of a level changes its optimum when taken off, and so does a wall
// or floor in the place of any one of its doors, conveyors, ice blocks,
// pushers, gold blocks, rotators, rotating spikes or cracking blocks (floor
// only for a spike), and walls in the place of all its spikes at once; no
// shortest solution bumps back and forth; every jewel can be had, lies off
// every shortest solution, and once had (the level then starts without it)
// leaves the optimum at par. With setRules, the rules
// of the whole set: no two levels share a sweet layout or an opening;
// enough levels make the player build the lines, and enough make the clearing
// order matter; stages grow harder one after the other and within themselves
// (a first level may be easier when it brings a mechanic new to the set); the
// last stage mixes mechanics; the last level is the hardest to search. The
// parts can run side by side: each level's rules by ranges of records, and
// the set's rules on their own.
struct checkScope {
  bool levelRules = true;  // the rules of each level from first to last
  int first = 0;
  int last = -1;           // -1: to the last record
  bool setRules = true;    // the rules of the whole set
};

static int check(const char* path, checkScope scope) {
  int numRecords = 0;
  if (!loadEdition(path, &numRecords)) return 1;
  int levels[64], stages[64];
  const int expected = kelvoParEditionLevels(levels, stages, 64);
  std::vector<levelFacts> facts;
  std::vector<std::string> broken;
  char line[240];
  auto fail = [&](const char* text) {
    broken.push_back(text);
    printf("  %s\n", text);
    fflush(stdout);
  };
  if (numRecords != expected) {
    snprintf(line, sizeof(line), "%d records, want %d", numRecords, expected);
    fail(line);
  }
  if (scope.last < 0) scope.last = numRecords - 1;
  if (scope.levelRules && (scope.first >= numRecords || scope.last >= numRecords)) {
    snprintf(line, sizeof(line), "record %d asked for, the file has %d", std::max(scope.first, scope.last), numRecords);
    fail(line);
  }
  const bool setRules = scope.setRules;
  auto game = std::make_unique<kelvoGame>();
  for (int i = 0; i < numRecords; ++i) {
    const bool levelRules = scope.levelRules && i >= scope.first && i <= scope.last;
    if (!levelRules && !setRules) continue;
    const unsigned what = (levelRules ? LEVELS_FOR_LEVEL_RULES : 0u) | (setRules ? LEVELS_FOR_SET_RULES : 0u);
    levelFacts f = analyse(i, levels[i], stages[i], LEVELS_CHECK_MAX_STATES, what);
    printf("%d: level %d par %d effort %d %s\n", i, f.level, f.par, f.effort, mechanics(g_levelMaps[f.level]).c_str());
    fflush(stdout);
    if (!f.started) {
      snprintf(line, sizeof(line), "level %d cannot be started", i);
      fail(line);
      facts.push_back(f);
      continue;
    }
    if (!levelRules) {
      facts.push_back(f);
      continue;
    }
    for (int fam = 0; fam < KELVO_NUM_FAMILIES; ++fam) {
      if (!(f.families & (1u << fam))) continue;
      if (f.without[fam] == f.par || f.withoutCut[fam]) {
        snprintf(line, sizeof(line), "level %d: without its %s it still solves in %s moves", i,
                 kelvoParFamilyName(fam), f.withoutCut[fam] ? "(search gave up)" : std::to_string(f.par).c_str());
        fail(line);
      }
    }
    for (const kelvoParIdleTile& idle : f.idleTiles) {
      snprintf(line, sizeof(line), "level %d: with %s for the %s at %d,%d it still solves in %s moves", i,
               idle.wall ? "a wall" : "floor", tileName(idle.tile), idle.tile.x, idle.tile.y,
               idle.cut ? "(search gave up)" : std::to_string(f.par).c_str());
      fail(line);
    }
    if (f.numSpikes > 0 && (f.spikesAsWalls == f.par || f.spikesAsWallsCut)) {
      char spikes[40];
      if (f.numSpikes == 1) snprintf(spikes, sizeof(spikes), "a wall for its spike at %d,%d", f.spikeX, f.spikeY);
      else snprintf(spikes, sizeof(spikes), "walls for its %d spikes", f.numSpikes);
      snprintf(line, sizeof(line), "level %d: with %s it still solves in %s moves", i, spikes,
               f.spikesAsWallsCut ? "(search gave up)" : std::to_string(f.par).c_str());
      fail(line);
    }
    if (f.withoutJewelCut) {
      snprintf(line, sizeof(line), "level %d: once the jewel is had the search gave up", i);
      fail(line);
    } else if (f.withoutJewel < 0 || f.withoutJewel > f.par) {
      snprintf(line, sizeof(line), "level %d: once the jewel is had it takes more than its par of %d moves", i, f.par);
      fail(line);
    } else if (f.withoutJewel < f.par) {
      snprintf(line, sizeof(line), "level %d: once the jewel is had it solves in %d moves, under its par of %d", i,
               f.withoutJewel, f.par);
      fail(line);
    }
    if (f.bumps || f.bumpsCut) {
      snprintf(line, sizeof(line), "level %d: a shortest solution bumps back and forth%s", i,
               f.bumpsCut ? " (search gave up)" : "");
      fail(line);
    }
    kelvoParStartLevel(game.get(), f.level, f.stage, KELVO_PAR_DT_60);
    const kelvoGame start = *game;
    const kelvoParResult jewel = kelvoParSolve(&start, KELVO_PAR_DT_60, LEVELS_MAX_DEPTH, LEVELS_CHECK_MAX_STATES, true);
    kelvoParTagRules withJewel;
    withJewel.goal = [](const kelvoGame& g, uint64_t) { return g.isComplete() && g.jewelState >= 9; };
    const kelvoParResult onPath = kelvoParSolveTagged(&start, KELVO_PAR_DT_60, f.par, LEVELS_CHECK_MAX_STATES, withJewel);
    if (!jewel.solved || onPath.solved) {
      snprintf(line, sizeof(line), "level %d: the jewel %s", i,
               !jewel.solved ? "cannot be had" : "lies on a shortest solution");
      fail(line);
    }
    facts.push_back(f);
  }
  if (!setRules) {
    printf("records %d to %d checked, %zu rules broken\n", scope.first, scope.last, broken.size());
    return broken.empty() ? 0 : 1;
  }

  for (const std::string& text : layoutFlags(facts)) fail(text.c_str());
  int built = 0, ordered = 0;
  for (const levelFacts& f : facts) {
    built += f.hasSweets && !f.lineReady;
    ordered += f.orderApplies && (f.otherOrder < 0 || f.otherOrder > f.par) && !f.otherOrderCut;
  }
  if (built < LEVELS_MIN_BUILT_LINES) {
    snprintf(line, sizeof(line), "%d sweets levels make the player build the lines, want %d", built,
             LEVELS_MIN_BUILT_LINES);
    fail(line);
  }
  if (ordered < LEVELS_MIN_ORDER_LEVELS) {
    snprintf(line, sizeof(line), "%d levels lose when the sweets are cleared in another order, want %d", ordered,
             LEVELS_MIN_ORDER_LEVELS);
    fail(line);
  }

  // Difficulty: by stage, and within each stage.
  uint32_t seen = 0;
  double lastPar = -1.0, lastEffort = -1.0;
  int hardest = 0;
  for (size_t i = 0; i < facts.size(); ++i) {
    if (facts[i].effort > facts[hardest].effort) hardest = static_cast<int>(i);
  }
  for (size_t first = 0; first < facts.size();) {
    size_t end = first;
    while (end < facts.size() && facts[end].stage == facts[first].stage) ++end;
    double par = 0.0, effort = 0.0;
    for (size_t i = first; i < end; ++i) {
      par += facts[i].par;
      effort += facts[i].effort;
    }
    par /= static_cast<double>(end - first);
    effort /= static_cast<double>(end - first);
    if (par <= lastPar || effort <= lastEffort) {
      snprintf(line, sizeof(line), "stage %d: mean par %.2f and effort %.0f do not rise over the stage before",
               facts[first].stage, par, effort);
      fail(line);
    }
    lastPar = par;
    lastEffort = effort;
    const bool introduces = (facts[first].families & ~seen) != 0;
    for (size_t i = first; i < end; ++i) seen |= facts[i].families;
    for (size_t i = first + 1; i < end; ++i) {
      const levelFacts &a = facts[i - 1], &b = facts[i];
      if (i == first + 1 && introduces) continue;
      if (b.par < a.par || b.effort <= a.effort) {
        snprintf(line, sizeof(line), "stage %d: level %d (par %d, effort %d) is not harder than level %d (par %d, effort %d)",
                 b.stage, b.index, b.par, b.effort, a.index, a.par, a.effort);
        fail(line);
      }
    }
    first = end;
  }
  if (!facts.empty()) {
    const int lastStage = facts.back().stage;
    for (const levelFacts& f : facts) {
      if (f.stage == lastStage && countBits(f.families) < LEVELS_LAST_STAGE_MECHANICS) {
        snprintf(line, sizeof(line), "level %d of the last stage uses fewer than %d mechanics", f.index,
                 LEVELS_LAST_STAGE_MECHANICS);
        fail(line);
      }
    }
    if (hardest != static_cast<int>(facts.size()) - 1) {
      snprintf(line, sizeof(line), "the last level (effort %d) is not the hardest: level %d takes %d",
               facts.back().effort, hardest, facts[hardest].effort);
      fail(line);
    }
  }
  printf("%d records checked, %zu rules broken\n", numRecords, broken.size());
  return broken.empty() ? 0 : 1;
}

// check FILE [FIRST LAST | set]
static int checkPart(const char* path, int argc, char** argv) {
  checkScope scope;
  if (argc == 1 && strcmp(argv[0], "set") == 0) {
    scope.levelRules = false;
    return check(path, scope);
  }
  if (argc == 0) return check(path, scope);
  long first = 0, last = -1;
  if (argc != 2 || !parseCount(argv[0], 0, 63, &first) ||
      (strcmp(argv[1], "end") != 0 && !parseCount(argv[1], first, 63, &last))) {
    fprintf(stderr, "kelvo-levels: check FILE [FIRST LAST | set]: FIRST <= LAST record numbers from 0, LAST may be end\n");
    return 2;
  }
  scope.first = static_cast<int>(first);
  scope.last = static_cast<int>(last);
  scope.setRules = false;
  return check(path, scope);
}

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && strcmp(argv[1], "solve") == 0) {
    return solve(argv[2], argv[3], argc == 5 ? argv[4] : nullptr);
  }
  if (argc == 3 && strcmp(argv[1], "verify") == 0) return verify(argv[2]);
  if (argc >= 3 && argc <= 5 && strcmp(argv[1], "check") == 0) return checkPart(argv[2], argc - 3, argv + 3);
  if (argc >= 3 && argc <= 5 && strcmp(argv[1], "report") == 0) {
    return report(argv[2], argc >= 4 ? argv[3] : nullptr, argc == 5 ? argv[4] : nullptr);
  }
  if (argc == 3 && strcmp(argv[1], "dump") == 0) return dump(argv[2]);
  if (argc >= 4 && strcmp(argv[1], "play") == 0) return play(argv[2], argv[3], argc - 4, argv + 4);
  return usage();
}
