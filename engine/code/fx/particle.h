// Particle bursts: a fixed pool of short-lived emissions of textured particles
// that move, scale and fade by themselves. Callers start a burst with one emitter
// call, may adjust it through the returned id at once, and never keep the id.
// Each layer of the scene draws the bursts whose layer bits it asks for.
#pragma once

#include <cstdint>

#include "util/vector.h"

#define PARTICLE_MAX_BURSTS 100
#define PARTICLE_MAX_PER_BURST 50

enum {
  PARTICLE_KIND_FREE = 0,
  PARTICLE_KIND_SPRITE_ROTATING = 1,
  PARTICLE_KIND_RING = 3,
  PARTICLE_KIND_DRIFT = 4,
  PARTICLE_KIND_SPRAY = 6,
  PARTICLE_KIND_LINE = 7,
};

// particleBurst::flags besides the caller's layer bits.
enum : uint32_t {
  PARTICLE_FLAG_SCREEN_LAYER = 0x2,
  PARTICLE_FLAG_BOARD = 0x10,          // board space, ages by the current time step
  PARTICLE_FLAG_SECOND_TEXTURE = 0x20,
};

struct particle {
  vec2 position;
  vec2 velocity;
  float rotation;  // drift bursts keep each particle's phase here
  float spin;
  float size;
  float alpha;
};

struct particleBurst {
  int32_t kind;
  int32_t sequence;
  uint32_t flags;
  int32_t texture;
  int32_t secondTexture;
  int32_t count;
  particle particles[PARTICLE_MAX_PER_BURST];
  vec4 colour;
  vec4 secondUV;
  float elapsed;
  float duration;
  float fadePoint;
  float startScale, endScale;
  float drag;
  float speedParam;
  float turnParam;
  float gravity;
  int32_t blendMode;
  int32_t combineMode;
  int32_t secondCombineMode;
  int32_t shaderMode;
};

extern particleBurst g_particleBursts[PARTICLE_MAX_BURSTS];

// ---- emitters: each returns the burst id, or -1 for a burst that would be over
// before it starts (a lifetime of 0 or less) --------------------------------------
int particleNewSpriteRotating(int texture, const vec2* position, float duration, float startScale, float endScale,
                              const vec4* colour, uint32_t flags, float startAngleDegrees, float turnRateDegrees);
int particleNewRing(int texture, int count, const vec2* centre, float duration, float startScale, float endScale,
                    float speed, float turn, const vec4* colour, uint32_t flags);
int particleNewDrift(int texture, const vec2* origin, float duration, float startScale, float endScale, float sway,
                     const vec4* colour, uint32_t flags);
int particleNewSpray(int texture, int count, const vec2* centre, const vec2* bias, float minSpeed, float maxSpeed,
                     float duration, float startScale, float endScale, float sizeVariation, const vec4* colour,
                     uint32_t flags);
int particleNewBurstFromLine(int texture, int count, const vec2* from, const vec2* to, const vec2* direction,
                             float minSpeed, float maxSpeed, float duration, float startScale, float endScale,
                             const vec4* colour, uint32_t flags);

// ---- adjusting a burst just started (each ignores id -1) --------------------------
particleBurst* particleGetBurst(int id);
void particleSetBlend(int id, int blendMode, int combineMode);
void particleSetFade(int id, float fadePoint);
void particleSetGravity(int id, float gravity);
void particleSetSecondTexture(int id, int texture, int combineMode, const vec4* uvRect);
void particleSetShader(int id, int shaderMode);

// ---- engine hooks ----------------------------------------------------------------
bool particleSetup();
void particleTick();
void particleUnSetup();
void particleClearAll();

// ---- drawing -----------------------------------------------------------------------
// Draws the bursts of one pass (board or screen) that share a bit with layerMask
// (0: every burst of the pass), positions scaled by (scaleX, scaleY) and moved by
// (offsetX, offsetY).
void particleLayerRender(bool boardPass, uint32_t layerMask, float offsetX, float offsetY, float scaleX,
                         float scaleY);
