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

static const int LEVEL = 381;
static const int STAGE = 88;
static const int WIDTH = 12;
static const int HEIGHT = 8;

// Floor weighs most so that heroes can move.
static const int PALETTE[] = {0,  0,   0,   0,   0,   0,   0,   14,  14,  23,  24,  25,  28,  38,  44,  47,
                              47, 65,  67,  72,  73,  74,  75,  112, 113, 114, 117, 118, 120, 121, 123, 126,
                              139, 139, 140, 142, 143, 144, 145, 0};
static const int NUM_PALETTE = sizeof(PALETTE) / sizeof(PALETTE[0]);

static void check(bool ok) {
  if (!ok) abort();
}

struct byteReader {
  const uint8_t* data;
  size_t size, at;
  int next() { return at < size ? data[at++] : 0; }
};

static std::string buildLevel(byteReader& in) {
  std::string text = "5 " + std::to_string(WIDTH) + " " + std::to_string(HEIGHT) + " 3 0\n";
  int objects = 0, heroes = 0;
  for (int layer = 0; layer < 3; ++layer) {
    for (int y = 0; y < HEIGHT; ++y) {
      for (int x = 0; x < WIDTH; ++x) {
        int code = 0;
        const bool edgeX = x == 0 || x == WIDTH - 1, edgeY = y == 0 || y == HEIGHT - 1;
        if (layer == 0 && edgeX && edgeY) {
          code = x == 0 ? (y == 0 ? 2 : 4) : (y == 0 ? 3 : 5);
        } else if (layer == 0 && edgeY) {
          code = y == 0 ? 10 : 12;
        } else if (layer == 0 && edgeX) {
          code = x == 0 ? 11 : 13;
        } else if (layer == 0) {
          code = PALETTE[in.next() % NUM_PALETTE];
          if (heroes < 2 && in.next() % 8 == 0) code = KELVOOBJ_HERO;
          if (g_tileTypes.hasFlag(code, KELVOTILEFLAG_MOVABLE)) {
            if (objects >= 16) code = 0;
            else ++objects;
          }
          if (code == KELVOOBJ_HERO) ++heroes;
        } else if (layer == 1) {
          const int r = in.next() % 16;
          code = r < 4 ? 40 + r : (r == 4 ? KELVOOBJ_GHOST_END : 0);
        } else {
          code = in.next() % 6 == 0 ? KELVOOBJ_BEBE : 0;
        }
        text += std::to_string(code) + " ";
      }
      text += "\n";
    }
  }
  return text;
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
  const int flags = in.next() % 2 ? KELVOMAP_FLAG_DARK : 0;
  const std::string level = buildLevel(in);
  if (!kelvoRunLoadRecord(LEVEL, level.c_str(), flags)) return 0;
  kelvoGame* game = &g_playGame;
  if (!kelvoRunStartLevel(game, LEVEL, STAGE, 1.0f / 30.0f)) return 0;
  for (int m = 0; m < 12 && in.at < in.size; ++m) {
    const int move = in.next();
    kelvoRunMove(game, (move >> 2) & 1, move & 3, 1.0f / 30.0f);
    checkBoard(*game);
  }
  return 0;
}
