// Rub-to-reveal: a picture under a dusty cover that the player wipes clean by
// dragging the pointer over it. The way the pointer goes over the cover leaves
// soft clean spots; once enough spots are made, or the pointer has rubbed far
// enough over the cover, the whole cover is wiped away and fades out. Both
// follow the pointer's whole way, so a slow machine's long frames, each
// holding many of a mouse's steps, uncover it after as much rubbing as a fast
// one.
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
  // How far the pointer has rubbed over the cover, in fractions of its sides.
  float rubbed;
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
  bool inside(const vec2& point) const;
  vec2 toRect(const vec2& point) const;    // a point as fractions of rect
  vec2 fromRect(const vec2& p) const;      // and back
  // The pointer rubs at a point: true when it is inside the cover, with a new
  // spot there unless one is near or the spots are all made.
  bool rubAt(const vec2& point, float spotSize);
  // coverTexture and extraTexture -1: none.
  void render(int maskTexture, int imageTexture, const vec4* imageUV, const vec4* spotColour, int coverTexture,
              const vec4* coverUV, const vec4* coverColour, int extraTexture);
};
