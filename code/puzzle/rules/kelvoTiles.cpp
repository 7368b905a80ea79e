#include "puzzle/rules/kelvoTiles.h"

#include <cstring>

// The table itself is generated into kelvoTables_gen.cpp.
const kelvoTileTypes g_tileTypes;

int kelvoFindTileCode(const char* token) {
  if (!token) return -1;
  for (int code = 0; code < KELVO_NUM_TILE_TYPES; ++code) {
    if (strcmp(g_tileTypeTable[code].code, token) == 0) return code;
  }
  return -1;
}
