// Complete moves per second of the puzzle simulation, headless at a fixed
// 1/60 s: each move is one hero sliding across a 17 x 10 level with four
// heroes until the board settles (undo snapshots included, set-up excluded).
#include <benchmark/benchmark.h>

#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoState.h"

namespace {

const int BENCH_LEVEL = 381;
const int BENCH_STAGE = 88;
const float BENCH_DT = 1.0f / 60.0f;

// Four corridors, one hero in each; the drop in the bottom row is never
// reached, so the level never ends.
const char* BENCH_MAP = R"(5 17 10 1
0
14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14
14 49  0  0  0  0  0  0  0  0  0  0  0  0  0  0 14
14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14
14 49  0  0  0  0  0  0  0  0  0  0  0  0  0  0 14
14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14
14 49  0  0  0  0  0  0  0  0  0  0  0  0  0  0 14
14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14
14 49  0  0  0  0  0  0  0  0  0  0  0  0  0  0 14
14  0  0  0  0  0  0  0 23  0  0  0  0  0  0  0 14
14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14
)";

void BM_SimCompleteMoves(benchmark::State& state) {
  kelvoServicesReset();
  kelvoInitState();
  if (!kelvoRunLoadRecord(BENCH_LEVEL, BENCH_MAP, 0)) {
    state.SkipWithError("bench level rejected");
    return;
  }
  kelvoGame* game = &g_playGame;
  if (!kelvoRunStartLevel(game, BENCH_LEVEL, BENCH_STAGE, BENCH_DT)) {
    state.SkipWithError("bench level cannot be played");
    return;
  }
  int64_t moves = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    const int heroSlot = static_cast<int>(moves % 4);
    const int direction = (moves / 4) % 2 == 0 ? KELVO_MOVE_RIGHT : KELVO_MOVE_LEFT;
    frames += kelvoRunMove(game, heroSlot, direction, BENCH_DT);
    ++moves;
  }
  state.SetItemsProcessed(moves);
  state.counters["frames_per_move"] = benchmark::Counter(static_cast<double>(frames) / (moves ? moves : 1));
}

BENCHMARK(BM_SimCompleteMoves);

}  // namespace
