// kelvo-levels: reads, plays, solves and checks level map files.
//
//   kelvo-levels dump FILE   one line per map record of FILE, in order; exits 0
//                            only when every record was accepted
//   kelvo-levels play FILE INDEX MOVES...
//                            sets up record INDEX (from 0) of FILE as the first
//                            level of this edition's first stage (no level
//                            flags, jewels on), plays the moves, each
//                            SLOT:DIR with DIR one of U, R, D, L, at a fixed
//                            1/60 s until the board settles after each, prints
//                            the game after each move and ends with
//                            "result: complete|failed|playing moves N"
//   kelvo-levels solve FILE INDEX
//                            breadth-first search of record INDEX of FILE,
//                            played as the edition level of that place in the
//                            file; prints "optimal N", the moves as SLOT:DIR,
//                            a record header (N, moves, slots) and the fewest
//                            moves that collect the jewel
//   kelvo-levels verify FILE every record is accepted; its stored solution
//                            replays to complete with its own move count at
//                            60 Hz and 30 Hz and no shorter solution exists;
//                            exits 0 only when all pass
//   kelvo-levels report FILE [MAXSTATES [INDEX]]
//                            one line per record: par, settled states reached,
//                            distinct shortest solutions, the share of states
//                            from which the level can no longer be completed,
//                            the fewest moves to the jewel and to completing
//                            with it, whether a shortest solution takes the
//                            jewel, and the mechanics the board uses; then the
//                            averages per stage. A level with more than
//                            MAXSTATES (default 60000) states is marked "over"
//                            and its counts cover only what was explored;
//                            with INDEX only that record is explored
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
          "       kelvo-levels solve FILE INDEX\n       kelvo-levels verify FILE\n"
          "       kelvo-levels report FILE [MAXSTATES [INDEX]]\n");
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

// The played record takes the place of the first level of this edition's
// first stage, so it plays as one of its levels would (jewels included).
#define LEVELS_PLAY_LEVEL 381
#define LEVELS_PLAY_STAGE 88
#define LEVELS_PLAY_TIER 29
#define LEVELS_PLAY_DT (1.0f / 60.0f)

static int play(const char* path, const char* indexText, int numMoves, char** moves) {
  std::string data;
  if (!readWhole(path, &data)) return 1;
  char* end = nullptr;
  long index = strtol(indexText, &end, 10);
  if (!end || *end || index < 0) {
    fprintf(stderr, "kelvo-levels: INDEX must be a record number from 0\n");
    return 2;
  }
  int heroSlots[256], directions[256];
  if (numMoves > 256) {
    fprintf(stderr, "kelvo-levels: at most 256 moves\n");
    return 2;
  }
  for (int i = 0; i < numMoves; ++i) {
    if (!kelvoRunParseMove(moves[i], &heroSlots[i], &directions[i])) {
      fprintf(stderr, "kelvo-levels: bad move \"%s\" (want SLOT:DIR, DIR one of U R D L)\n", moves[i]);
      return 2;
    }
  }
  memstreambuf buffer(data.data(), data.size());
  std::istream stream(&buffer);
  kelvoMap& map = g_levelMaps[LEVELS_PLAY_LEVEL];
  map.allocTiles();
  for (long i = 0; i <= index; ++i) {
    const char* reason = nullptr;
    if (atEnd(stream)) {
      fprintf(stderr, "kelvo-levels: %s has only %ld records\n", path, i);
      return 1;
    }
    map.reset();
    if (!map.loadMapFromStream(stream, &reason)) {
      printf("%ld: rejected: %s\n", i, reason ? reason : "unknown");
      return 1;
    }
  }
  map.flags = 0;
  map.linkedLevel = -1;
  map.countCrystals();
  kelvoServicesReset();
  kelvoInitState();
  g_currentProfile->currentTier = LEVELS_PLAY_TIER;
  g_currentProfile->currentStage = LEVELS_PLAY_STAGE;
  g_currentProfile->currentLevel = LEVELS_PLAY_LEVEL;
  kelvoGame* game = &g_playGame;
  if (!kelvoRunStartLevel(game, LEVELS_PLAY_LEVEL, LEVELS_PLAY_STAGE, LEVELS_PLAY_DT)) {
    fprintf(stderr, "kelvo-levels: the level cannot be played\n");
    return 1;
  }
  printf("start\n%s", kelvoRunDescribe(game).c_str());
  for (int i = 0; i < numMoves; ++i) {
    kelvoRunMove(game, heroSlots[i], directions[i], LEVELS_PLAY_DT);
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

static int solve(const char* path, const char* indexText) {
  char* end = nullptr;
  long index = strtol(indexText, &end, 10);
  int numRecords = 0;
  if (!end || *end || index < 0) {
    fprintf(stderr, "kelvo-levels: INDEX must be a record number from 0\n");
    return 2;
  }
  if (!loadEdition(path, &numRecords)) return 1;
  if (index >= numRecords) {
    fprintf(stderr, "kelvo-levels: %s has only %d records\n", path, numRecords);
    return 1;
  }
  int levels[64], stages[64];
  kelvoParEditionLevels(levels, stages, 64);
  kelvoGame* game = &g_playGame;
  if (!kelvoParStartLevel(game, levels[index], stages[index], KELVO_PAR_DT_60)) {
    fprintf(stderr, "kelvo-levels: the level cannot be played\n");
    return 1;
  }
  const kelvoGame start = *game;
  kelvoParResult result = kelvoParSolve(&start, KELVO_PAR_DT_60, LEVELS_MAX_DEPTH, LEVELS_MAX_STATES);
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
  kelvoParResult jewel = kelvoParSolve(&start, KELVO_PAR_DT_60, LEVELS_MAX_DEPTH, LEVELS_MAX_STATES, true);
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

// The mechanics a board uses, by the tiles on it. Names are short so the
// report stays one line per level.
static std::string mechanics(const kelvoMap& map) {
  bool has[146] = {};
  bool cracking = false;
  for (int layer = 0; layer < map.getNumLayers(); ++layer) {
    for (int y = 0; y < map.getHeight(); ++y) {
      for (int x = 0; x < map.getWidth(); ++x) {
        const int code = map.getTile(x, y, layer);
        if (code >= 0 && code < 146) has[code] = true;
        if (layer == 1 && (code == 23 || code == 65 || code == 138) && map.getTile(x, y, 0) >= 14 &&
            map.getTile(x, y, 0) <= 22) {
          cracking = true;
        }
      }
    }
  }
  auto any = [&](int first, int last) {
    for (int c = first; c <= last; ++c) {
      if (has[c]) return true;
    }
    return false;
  };
  struct named {
    const char* name;
    bool used;
  };
  const int heroes = map.countTiles(KELVOOBJ_HERO);
  const named list[] = {
      {"sweets", any(139, 141)},      {"wrap", any(2, 13)},         {"portals", any(47, 48)},
      {"ice", has[75]},               {"doors", any(38, 39)},       {"rotators", any(33, 37)},
      {"conveyors", any(142, 145)},   {"ghosts", has[117]},         {"lanterns", any(112, 114)},
      {"switches", any(120, 121)},    {"beams", any(122, 128)},     {"pushers", any(68, 71)},
      {"pairs", any(44, 45)},         {"bounce", any(59, 62)},      {"cracking", cracking},
      {"gold", has[65] || has[67]},   {"spikes", any(24, 28) || has[33]}, {"toggles", any(73, 74)},
      {"evhe", has[72]},              {"bombs", any(118, 119)},     {"heroes", heroes > 1},
  };
  std::string out;
  for (const named& n : list) {
    if (!n.used) continue;
    if (!out.empty()) out += ",";
    out += n.name;
    if (n.name[0] == 'h' && n.name[1] == 'e') out += std::to_string(heroes);
  }
  return out.empty() ? "-" : out;
}

#define LEVELS_REPORT_MAX_STATES 60000

static int report(const char* path, const char* maxText, const char* indexText) {
  int maxStates = LEVELS_REPORT_MAX_STATES;
  if (maxText) {
    char* end = nullptr;
    const long value = strtol(maxText, &end, 10);
    if (!end || *end || value < 1 || value > 5000000) {
      fprintf(stderr, "kelvo-levels: MAXSTATES must be 1 to 5000000\n");
      return 2;
    }
    maxStates = static_cast<int>(value);
  }
  long only = -1;
  if (indexText) {
    char* end = nullptr;
    only = strtol(indexText, &end, 10);
    if (!end || *end || only < 0) {
      fprintf(stderr, "kelvo-levels: INDEX must be a record number from 0\n");
      return 2;
    }
  }
  int numRecords = 0;
  if (!loadEdition(path, &numRecords)) return 1;
  int levels[64], stages[64];
  kelvoParEditionLevels(levels, stages, 64);
  kelvoGame* game = &g_playGame;
  struct stageSum {
    int stage, count, par;
    double states;
  };
  std::vector<stageSum> sums;
  printf("%-3s %-5s %-5s %3s %4s %8s %8s %6s %6s %6s %-4s %s\n", "#", "level", "stage", "par", "opt", "states",
         "optsols", "dead%", "jewel", "jw+fin", "onop", "mechanics");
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
    const kelvoParGraph g = kelvoParExplore(&start, KELVO_PAR_DT_60, maxStates);
    char states[32], optimal[16], dead[16], jewel[16], jewelFinish[16];
    snprintf(states, sizeof(states), "%s%d", g.overLimit ? ">" : "", g.numStates);
    snprintf(optimal, sizeof(optimal), "%d", g.optimal);
    snprintf(dead, sizeof(dead), "%.1f", g.numStates ? 100.0 * g.numDeadEnds / g.numStates : 0.0);
    snprintf(jewel, sizeof(jewel), "%d", g.jewelMoves);
    snprintf(jewelFinish, sizeof(jewelFinish), "%d", g.jewelCompleteMoves);
    printf("%-3d %-5d %-5d %3d %4s %8s %8.0f %6s %6s %6s %-4s %s%s\n", i, levels[i], stages[i], map.getPar(),
           g.optimal >= 0 ? optimal : "-", states, g.numOptimal, g.overLimit ? "?" : dead,
           g.jewelMoves >= 0 ? jewel : "-", g.jewelCompleteMoves >= 0 ? jewelFinish : "-",
           g.optimal < 0 ? "?" : g.jewelOnOptimal ? "YES" : "no", mechanics(map).c_str(),
           g.overLimit ? "  (over limit)" : "");
    fflush(stdout);
    if (g.optimal != map.getPar() && !g.overLimit) ++failures;
    if (sums.empty() || sums.back().stage != stages[i]) sums.push_back({stages[i], 0, 0, 0.0});
    sums.back().count++;
    sums.back().par += map.getPar();
    sums.back().states += g.numStates;
  }
  printf("stage averages:\n");
  for (const stageSum& s : sums) {
    printf("  stage %d: par %.2f states %.0f\n", s.stage, static_cast<double>(s.par) / s.count, s.states / s.count);
  }
  return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], "solve") == 0) return solve(argv[2], argv[3]);
  if (argc == 3 && strcmp(argv[1], "verify") == 0) return verify(argv[2]);
  if (argc >= 3 && argc <= 5 && strcmp(argv[1], "report") == 0) {
    return report(argv[2], argc >= 4 ? argv[3] : nullptr, argc == 5 ? argv[4] : nullptr);
  }
  if (argc == 3 && strcmp(argv[1], "dump") == 0) return dump(argv[2]);
  if (argc >= 4 && strcmp(argv[1], "play") == 0) return play(argv[2], argv[3], argc - 4, argv + 4);
  return usage();
}
