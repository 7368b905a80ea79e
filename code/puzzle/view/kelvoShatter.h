// The glass shatter of the story sequences: the picture on the screen breaks
// like a pane of glass from the point the player strikes, the pieces tilt,
// spin and fly toward the viewer, heavy chips fall, and the whole fades out.
#pragma once

#include "util/matrix.h"
#include "util/vector.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"

#define KELVO_SHATTER_SPOKES 30
#define KELVO_SHATTER_RINGS 17
#define KELVO_SHATTER_MAX_PIECES 1080
#define KELVO_SHATTER_BUILD_PIECES (KELVO_SHATTER_SPOKES * KELVO_SHATTER_RINGS * 2)
// The pieces are gone once the progress reaches this.
#define KELVO_SHATTER_END 0.5f

#define KELVO_TEX_GLASSSHARD_OVERLAY KELVOTEX_GLASSSHARD_OVERLAY
#define KELVO_TEX_GLASSSHARD_SIDE_OVERLAY KELVOTEX_GLASSSHARD_SIDE_OVERLAY

struct kelvoShard {
  vec3 frontCorners[4];  // relative to the centre
  vec3 backCorners[4];
  vec2 frontUVs[4];
  vec2 sideUVs[4];
  vec3 centre;  // world
  vec3 velocity;
  vec3 outwardVelocity;
  vec3 rotationRate;
  matrix4 transform;
  float delay;
  float alpha;
  float glint;
  float glintBase;
  bool isShard;  // false: a small splinter
  bool heavy;  // a splinter that falls

  kelvoShard();
};

struct kelvoShardPool {
  float progress;
  int count;
  kelvoShard pieces[KELVO_SHATTER_MAX_PIECES];
};

extern kelvoShardPool g_kelvoShards;

void kelvoShatterBuild(float hitX, float hitY, vec4 rect, float zoom);
float kelvoShatterProgress(float seconds, bool arc, bool fullEnd);
void kelvoShatterUpdate(float progress);
void kelvoShatterRender(int picture, float brightness);
matrix4 kelvoShatterProjection();
