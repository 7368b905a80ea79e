// Arbitrary bytes as a small level built from the rule tiles (conveyors,
// switches, lanterns, sweets, ghosts, portals, beam targets, dark cells) and a
// move script: every frame must return and the board must stay well formed.
// Run for a minute: build-fuzz/fuzz/rules_fuzz -max_total_time=60
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/debug.h"
#include "engine/engine.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTiles.h"
#include "rules_fuzz_level.h"

using namespace rulesFuzz;

static void check(bool ok) {
  if (!ok) abort();
}

static void checkBoard(const kelvoGame& game) {
  const kelvoMap* map = game.getMap();
  for (int i = 0; i < game.numMovableObjs; ++i) {
    const kelvoMovableObj& o = game.movableObjs[i];
    check(o.x >= 0 && o.y >= 0 && o.x < map->getWidth() && o.y < map->getHeight());
  }
  for (int layer = 0; layer < map->getNumLayers(); ++layer) {
    for (int y = 0; y < map->getHeight(); ++y) {
      for (int x = 0; x < map->getWidth(); ++x) check(kelvoIsTileCode(map->getTile(x, y, layer)));
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    initSinTable();
    kelvoServicesReset();
    kelvoInitState();
    s_boardCellLayout.cellWidth = s_boardCellLayout.cellHeight = 32.0f;
    ready = true;
  }
  byteReader in{data, size, 0};
  const int flags = levelFlags(in);
  const std::string level = buildLevel(in);
  if (!kelvoRunLoadRecord(LEVEL, level.c_str(), flags)) return 0;
  kelvoGame* game = &g_playGame;
  if (!kelvoRunStartLevel(game, LEVEL, STAGE, 1.0f / 30.0f)) return 0;
  for (int m = 0; m < MAX_MOVES && in.at < in.size; ++m) {
    const int move = in.next();
    kelvoRunMove(game, moveSlot(move), moveDirection(move), 1.0f / 30.0f);
    checkBoard(*game);
  }
  return 0;
}
