// Arbitrary bytes as a small level built from the rule tiles (conveyors,
// switches, lanterns, sweets, ghosts, portals, beam targets, dark cells) and a
// move script: every frame must return and the board must stay well formed
// (objects on the board, known tile codes, no two objects at rest in one cell).
// Run for a minute: build-fuzz/fuzz/rules_fuzz -max_total_time=60 tests/data/fuzz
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

// The game gives a board that never comes to rest half a minute per travel and
// two minutes per move. No travel of a real level lasts three seconds and no
// level's whole solution takes eight, so the fuzzer's boards get as much as
// that and a little more: a board that never settles then costs little more
// than one that does, and the travel bound still ends its travels.
const float DT = 1.0f / 30.0f;
const float TRAVEL_SECONDS = 3.0f;
const float MOVE_SECONDS = 4.0f;
const float INPUT_SECONDS = 12.0f;

static void check(bool ok) {
  if (!ok) abort();
}

// Whether a tile with one of the flags lies anywhere on the board.
static bool boardHas(const kelvoGame& game, uint32_t flags) {
  const kelvoMap* map = game.getMap();
  for (int layer = 0; layer < map->getNumLayers(); ++layer) {
    for (int y = 0; y < map->getHeight(); ++y) {
      for (int x = 0; x < map->getWidth(); ++x) {
        if (g_tileTypes.hasFlag(map->getTile(x, y, layer), flags)) return true;
      }
    }
  }
  return false;
}

// Two objects at rest in one cell: a block pushed into another, a sweet lost
// under its neighbour. Ghosts pass over what they meet and are left out, and
// so are boards with portals or conveyors, which move objects into a cell
// whoever is in it: a portal puts an object on its exit while another still
// stands there (a pushed block and its pusher passing each other through two
// neighbouring portals), and a conveyor shift carries an object into the cell
// that a mover crossing the line is leaving, where a pusher following that
// mover runs into it.
static bool sharesCell(const kelvoGame& game, int index) {
  const kelvoMovableObj& o = game.movableObjs[index];
  auto resting = [&game](const kelvoMovableObj& m) {
    return m.active && !game.isObjOut(&m) && !m.moving && !g_tileTypes.hasFlag(m.type, KELVOTILEFLAG_GHOST);
  };
  if (!resting(o)) return false;
  for (int j = index + 1; j < game.numMovableObjs; ++j) {
    const kelvoMovableObj& p = game.movableObjs[j];
    if (resting(p) && p.x == o.x && p.y == o.y && p.layer == o.layer) return true;
  }
  return false;
}

static void checkBoard(const kelvoGame& game) {
  const kelvoMap* map = game.getMap();
  const bool carried = game.hasConveyors || boardHas(game, KELVOTILEFLAG_PORTAL);
  for (int i = 0; i < game.numMovableObjs; ++i) {
    const kelvoMovableObj& o = game.movableObjs[i];
    check(o.x >= 0 && o.y >= 0 && o.x < map->getWidth() && o.y < map->getHeight());
    check(carried || !sharesCell(game, i));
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
  if (!kelvoRunStartLevel(game, LEVEL, STAGE, DT)) return 0;
  game->maxTravelSeconds = TRAVEL_SECONDS;
  float played = 0.0f;
  for (int m = 0; m < MAX_MOVES && in.at < in.size && played < INPUT_SECONDS; ++m) {
    const int move = in.next();
    played += DT * kelvoRunMove(game, moveSlot(move), moveDirection(move), DT, MOVE_SECONDS);
    checkBoard(*game);
  }
  return 0;
}
