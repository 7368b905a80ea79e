// Rub-to-reveal: a picture under a dusty cover that the player wipes clean by
// dragging the pointer over it. Each drag position leaves a soft clean spot; once
// enough spots are made the whole cover is wiped away and fades out.
#pragma once

#include <cstdint>

#include "util/vector.h"

#define RUB_MAX_SPOTS 100

struct rubReveal {
  int32_t numSpots;
  int32_t capacity;
  float sparkleTimer;
  float soundTimer;
  float fade;
  bool complete;
  bool enabled;
  vec4 rect;
  vec2 spots[RUB_MAX_SPOTS];      // centres, fractions of rect
  vec2 spotSizes[RUB_MAX_SPOTS];  // half-sizes, fractions of rect

  void prepare();
  void setRect(const vec4& inRect);
  const vec4& getRect() const { return rect; }
  void setCapacity(int n);
  bool isComplete() const { return complete; }
  float revealAlpha() const;
  // Once per frame while the surface is shown. Sounds and textures are ids; -1
  // plays or draws nothing.
  void update(float spotSize, int sparkleTexture, const vec4* sparkleColour, int pressSound, int rubSound,
              int wipeSound1, int wipeSound2);
  void wipeClean(int wipeSound1, int wipeSound2);
  // coverTexture and extraTexture -1: none.
  void render(int maskTexture, int imageTexture, const vec4* imageUV, const vec4* spotColour, int coverTexture,
              const vec4* coverUV, const vec4* coverColour, int extraTexture);
};
