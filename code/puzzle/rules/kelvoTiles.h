// Tile types: what each one-byte cell code of a level map is, how it is drawn
// and which behaviour bits the rules, the light model and the board test.
#pragma once

#include <cstdint>

#include "puzzle/rules/kelvoTileCodes_gen.h"

#define KELVO_NUM_TILE_TYPES 146
#define KELVO_TILE_CODE_LENGTH 4

class kelvoTileType {
 public:
  constexpr kelvoTileType(const char* code, int listed, int sprite, int sprite2, int sprite3, float angle,
                          float speed, uint32_t flags, int variant, int animKind, float animFloat)
      : code(code), listed(listed), sprite(sprite), sprite2(sprite2), sprite3(sprite3), angle(angle), speed(speed),
        flags(flags), variant(variant), animKind(animKind), animFloat(animFloat) {}

  bool hasFlag(uint32_t mask) const { return (flags & mask) != 0; }
  const char* getCode() const { return code; }
  int getSprite() const { return sprite; }
  int getSprite2() const { return sprite2; }
  int getSprite3() const { return sprite3; }
  float getAngle() const { return angle; }
  float getSpeed() const { return speed; }
  int getVariant() const { return variant; }
  int getAnimKind() const { return animKind; }
  float getAnimFloat() const { return animFloat; }

  const char* code;  // the four-character token in a level map file
  int listed;        // carried with the table; nothing reads it
  int sprite;
  int sprite2;
  int sprite3;
  float angle;
  float speed;
  uint32_t flags;
  int variant;
  int animKind;
  float animFloat;
};

extern const kelvoTileType g_tileTypeTable[KELVO_NUM_TILE_TYPES];

// Lookups by tile code. None of them tests the code: every code that reaches
// them comes from a map record, whose reader refuses codes outside the table,
// or from an object type made from such a cell.
class kelvoTileTypes {
 public:
  const kelvoTileType& getRow(int code) const { return g_tileTypeTable[code]; }
  bool hasFlag(int code, uint32_t mask) const { return g_tileTypeTable[code].hasFlag(mask); }
  int getSprite(int code) const { return g_tileTypeTable[code].sprite; }
  float getAngle(int code) const { return g_tileTypeTable[code].angle; }
  float getSpeed(int code) const { return g_tileTypeTable[code].speed; }
  int getVariant(int code) const { return g_tileTypeTable[code].variant; }
  int getAnimKind(int code) const { return g_tileTypeTable[code].animKind; }
};

extern const kelvoTileTypes g_tileTypes;

// True for a code that has a row in the table.
inline bool kelvoIsTileCode(int code) { return code >= 0 && code < KELVO_NUM_TILE_TYPES; }
// The code whose token is the given text, or -1.
int kelvoFindTileCode(const char* token);
