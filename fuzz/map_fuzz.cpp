// Arbitrary bytes as a level file: the reader must never crash, and every
// record it accepts must describe a map the rules can walk safely.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <istream>

#include "base/debug.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoTiles.h"

static void quiet(const char*) {}

static void check(bool ok) {
  if (!ok) abort();
}

// Checks a record the reader accepted: size and layer count in range, a solution whose moves and
// hero slots are known values, known tile codes everywhere, and wrap exits that land on the board.
static void checkAccepted(const kelvoMap& map) {
  check(map.getWidth() >= 1 && map.getWidth() <= KELVO_MAP_MAX_WIDTH);
  check(map.getHeight() >= 1 && map.getHeight() <= KELVO_MAP_MAX_HEIGHT);
  check(map.getNumLayers() >= 1 && map.getNumLayers() <= MAX_MAP_LAYERS);
  const kelvoMoveList* solution = map.getSolution();
  check(solution && solution->getNumMoves() <= solution->getCapacity());
  for (int i = 0; i < solution->getNumMoves(); ++i) {
    check(solution->getMove(i) < KELVO_NUM_MOVE_DIRECTIONS);
    check(solution->getHeroUsed(i) < KELVO_MAX_HERO_SLOTS);
  }
  // Unit steps up, right, down and left, with y growing downward.
  static const int DIRS[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  for (int layer = 0; layer < map.getNumLayers(); ++layer) {
    for (int y = 0; y < map.getHeight(); ++y) {
      for (int x = 0; x < map.getWidth(); ++x) {
        check(kelvoIsTileCode(map.getTile(x, y, layer)));
        // Wrap exits are only followed from the first layer.
        if (layer > 0) continue;
        for (const auto& d : DIRS) {
          int wx = x, wy = y;
          // findWrapExit moves wx and wy in place, so each direction starts again from the cell.
          map.findWrapExit(wx, wy, d[0], d[1]);
          check(wx >= 0 && wy >= 0 && wx < map.getWidth() && wy < map.getHeight());
        }
      }
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One map is built and its tiles allocated once, then reused for every input.
  static kelvoMap* map = [] {
    engineSetDebugOutput(quiet);
    kelvoMap* m = new kelvoMap();
    m->allocTiles();
    return m;
  }();
  memstreambuf buffer(reinterpret_cast<const char*>(data), size);
  std::istream stream(&buffer);
  // The stream can hold several records in a row; at most 8 are read per input.
  for (int record = 0; record < 8; ++record) {
    map->par = 0;
    // A refused record must leave the map reset to its default size with one layer and unloaded,
    // and reading stops there.
    if (!map->loadMapFromStream(stream)) {
      check(map->getWidth() == KELVO_MAP_RESET_WIDTH && map->getHeight() == KELVO_MAP_RESET_HEIGHT &&
            map->getNumLayers() == 1 && !map->isLoaded());
      break;
    }
    checkAccepted(*map);
  }
  return 0;
}
