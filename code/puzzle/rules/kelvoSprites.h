// The board's sprite sheets and the sprite table: sprite id -> block of atlas
// cells, with a scale and a tint.
#pragma once

#include "util/vector.h"

#define KELVO_NUM_SPRITE_SHEETS 10
#define KELVO_NUM_SPRITES 173

struct kelvoSpriteSheet {
  int texture;     // texture id, -1 when the pack supplies the sheet
  int lodTexture;  // low-detail copy, -1 none
  float columns;
  float rows;
};

struct kelvoSpriteDef {
  int sheet;
  int cellX, cellY;  // top-left cell of frame 0
  int cellsWide, cellsHigh;
  float scale;
  vec4 tint;
};

extern const kelvoSpriteSheet kelvoSpriteSheets[KELVO_NUM_SPRITE_SHEETS];
extern const kelvoSpriteDef kelvoSpriteDefs[KELVO_NUM_SPRITES];
