// The small level that rules_fuzz builds from its input bytes: a 12 x 8 board
// framed by wrap borders, cells drawn from the rule tiles (conveyors, switches,
// lanterns, sweets, ghosts, portals, beam targets, dark cells), then the move
// script. Shared with the unit test that replays the inputs the fuzzer found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoTiles.h"

namespace rulesFuzz {

const int LEVEL = 381;
const int STAGE = 88;
const int WIDTH = 12;
const int HEIGHT = 8;

// Floor weighs most so that heroes can move.
const int PALETTE[] = {0,  0,  0,  0,  0,  0,  0,   14,  14,  23,  24,  25,  28,  38,  44,  47,  47,  65,  67,  72,
                       73, 74, 75, 112, 113, 114, 117, 118, 120, 121, 123, 126, 139, 139, 140, 142, 143, 144, 145, 0};
const int NUM_PALETTE = sizeof(PALETTE) / sizeof(PALETTE[0]);

struct byteReader {
  const uint8_t* data;
  size_t size, at;
  int next() { return at < size ? data[at++] : 0; }
};

inline std::string buildLevel(byteReader& in) {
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

// The first byte picks a dark level; the rest builds the level, then each
// further byte is a move: bit 2 the hero slot, bits 0-1 the direction.
const int MAX_MOVES = 12;
inline int levelFlags(byteReader& in) { return in.next() % 2 ? KELVOMAP_FLAG_DARK : 0; }
inline int moveSlot(int move) { return (move >> 2) & 1; }
inline int moveDirection(int move) { return move & 3; }

}  // namespace rulesFuzz
