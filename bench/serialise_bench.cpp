// Writing and reading a full-size game save: 716,800 bytes, keyed, checksummed and
// compressed, holding a state shaped like the game's (three profiles of per-level
// arrays and replays).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "util/serialise.h"

namespace {

// The keys, checksum and compression flags, so the timed work includes all three.
const int BENCH_FLAGS = SERIALISE_FLAG_KEYS | 2 | SERIALISE_FLAG_CHECKSUM | SERIALISE_FLAG_COMPRESSED;
const int BENCH_CAPACITY = 716800;
const int BENCH_LEVELS = 411;

// One profile holds per-level arrays of 411 entries and a 99-character move list per level; three
// of them make up the state.
struct benchProfile {
  int completed[BENCH_LEVELS];
  int score[BENCH_LEVELS];
  float playTime[BENCH_LEVELS];
  int numMoves[BENCH_LEVELS];
  char moves[BENCH_LEVELS][99];
};

// Swallows the serialiser's debug output so logging does not add to the timed work.
void benchQuiet(const char*) {}

// The same calls both save and load, the direction set by the buffer's begin action; a child whose
// push fails is skipped, and a pop only follows a successful push.
void benchSerialise(serialiseBuffer* b, std::vector<benchProfile>& profiles) {
  int version = 18;
  b->serialiseInt(&version, "version");
  for (benchProfile& p : profiles) {
    if (!b->serialisePushChild("profile")) continue;
    b->serialiseFixedIntArray(p.completed, BENCH_LEVELS, "levelsCompleted");
    b->serialiseFixedIntArray(p.score, BENCH_LEVELS, "levelScore");
    b->serialiseFixedFloatArray(p.playTime, BENCH_LEVELS, "levelPlayTime");
    for (int i = 0; i < BENCH_LEVELS; i++) {
      if (!b->serialisePushChild("replay")) continue;
      b->serialiseInt(&p.numMoves[i], "numMoves");
      // numMoves is the count handed to the character array; benchState keeps it below 40, well
      // inside the 99 slots.
      b->serialiseCharArray(&p.numMoves[i], p.moves[i], 99, "moves");
      b->serialisePopChild();
    }
    b->serialisePopChild();
  }
}

// A fixed linear congruential sequence, so every run serialises the same data; the first step
// gives x = 2745024, so completed = 41 % 3 = 2, score = 10722 % 60 = 42, numMoves = 670 % 40 = 30
// and playTime = 1564 / 37, about 42.3.
std::vector<benchProfile> benchState() {
  std::vector<benchProfile> profiles(3);
  unsigned x = 1;
  for (benchProfile& p : profiles) {
    for (int i = 0; i < BENCH_LEVELS; i++) {
      x = x * 214013 + 2531011;
      p.completed[i] = (x >> 16) % 3;
      p.score[i] = (x >> 8) % 60;
      p.playTime[i] = (float)((x >> 4) % 10000) / 37.0f;
      p.numMoves[i] = (x >> 12) % 40;
      for (int m = 0; m < 99; m++) p.moves[i][m] = (char)((x >> (m % 16)) & 3);
    }
  }
  return profiles;
}

void BM_SerialiseWriteFullSave(benchmark::State& state) {
  engineSetDebugOutput(benchQuiet);
  std::vector<benchProfile> profiles = benchState();
  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(BENCH_FLAGS, BENCH_CAPACITY);
  std::vector<char> out(BENCH_CAPACITY + 1);
  for (auto _ : state) {
    b->begin(SERIALISE_ACTION_SAVE);
    benchSerialise(b, profiles);
    // A state too large for the capacity ends the benchmark with an error instead of timing
    // partial saves.
    if (!b->end() || !b->saveToString(out.data(), BENCH_CAPACITY)) {
      state.SkipWithError("the state does not fit a save");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  g_serialiseBufferPool.freeBuffer(b);
  engineSetDebugOutput(nullptr);
}
BENCHMARK(BM_SerialiseWriteFullSave)->Unit(benchmark::kMillisecond);

void BM_SerialiseReadFullSave(benchmark::State& state) {
  engineSetDebugOutput(benchQuiet);
  std::vector<benchProfile> profiles = benchState();
  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(BENCH_FLAGS, BENCH_CAPACITY);
  std::vector<char> text(BENCH_CAPACITY + 1);
  // The save text is made once, outside the timed loop, and its size is reported as text_bytes.
  b->begin(SERIALISE_ACTION_SAVE);
  benchSerialise(b, profiles);
  bool saved = b->end() && b->saveToString(text.data(), BENCH_CAPACITY);
  state.counters["text_bytes"] = b->dataPos_;
  g_serialiseBufferPool.freeBuffer(b);
  if (!saved) state.SkipWithError("the state does not fit a save");

  std::vector<benchProfile> loaded(3);
  for (auto _ : state) {
    if (!saved) break;
    // A fresh buffer per iteration, so creating and freeing it are timed along with the parse and
    // load.
    serialiseBuffer* r = g_serialiseBufferPool.createBuffer(BENCH_FLAGS, BENCH_CAPACITY);
    if (r->loadFromString(text.data()) && r->begin(SERIALISE_ACTION_LOAD)) {
      benchSerialise(r, loaded);
      r->end();
    }
    g_serialiseBufferPool.freeBuffer(r);
    benchmark::DoNotOptimize(loaded.data());
  }
  engineSetDebugOutput(nullptr);
}
BENCHMARK(BM_SerialiseReadFullSave)->Unit(benchmark::kMillisecond);

}  // namespace
