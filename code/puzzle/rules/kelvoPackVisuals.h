// Visual records of the content-pack families: which textures dress the menus,
// the backdrop and the stage window, and where the camera presets sit.
#pragma once

#include "util/vector.h"

#define KELVO_NUM_PACK_VISUALS 4
#define KELVO_PACK_VISUAL_TEXTURES 36
#define KELVO_PACK_VISUAL_PLACEMENTS 12

struct kelvoPackVisuals {
  vec3 worldOffset;
  int logoTexture;
  int textures[KELVO_PACK_VISUAL_TEXTURES];  // texture ids, -1 none
  vec3 placements[KELVO_PACK_VISUAL_PLACEMENTS];  // x, y, scale in world units
};

extern const kelvoPackVisuals g_packVisuals[KELVO_NUM_PACK_VISUALS];
