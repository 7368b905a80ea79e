/*
 * Keeps a fixed pool of particle bursts that emitters fill, particleTick advances and
 * particleLayerRender draws, all through the shared g_particleBursts array. Each emitter claims a
 * slot through particleTake, seeds its particles and returns the slot index as the burst's id. The
 * setters then adjust that slot by id. Each tick adds time, frees bursts whose lifetime has run
 * out, moves particles by velocity, drag, gravity and spin, and rebuilds ring velocities. Drawing
 * filters bursts by pass and layer, steers drift bursts toward touch input, applies an eased scale
 * and a fade, and restores the blend and shader state it changed.
 */
#include "fx/particle.h"

#include <cmath>
#include <cstring>

#include "engine/engine.h"
#include "input/touch.h"
#include "render/rl.h"

// A slot is free when its kind is PARTICLE_KIND_FREE; the slot's index is the id that emitters
// return.
particleBurst g_particleBursts[PARTICLE_MAX_BURSTS];
// Stamp given to each taken burst and increased each time; the smallest stamp marks the oldest
// burst, which is reused when the pool is full. particleClearAll sets it back to 0.
static int32_t s_particleSequence;

static const float PARTICLE_PI = 3.14159265358979f;
static const float PARTICLE_TWO_PI = 2.0f * PARTICLE_PI;
static const float PARTICLE_DEG_TO_RAD = PARTICLE_PI / 180.0f;
static const int PARTICLE_DRIFT_COUNT = 10;

// Stands in for any position, centre, bias or direction passed as null.
static const vec2 PARTICLE_ZERO2;
static const vec4 PARTICLE_WHITE(1, 1, 1, 1);

// =============================================================================
// Taking a burst
// =============================================================================

static particleBurst* particleTake(int kind, uint32_t flags, float duration, int* id) {
  *id = -1;
  // A burst with no lifetime would be over before its first tick and its fade
  // would divide by zero: it is not started.
  if (!(duration > 0.0f)) return nullptr;
  // The first free slot wins; the loop condition stops the search once one is found.
  int index = -1;
  for (int i = 0; i < PARTICLE_MAX_BURSTS && index < 0; i++)
    if (g_particleBursts[i].kind == PARTICLE_KIND_FREE) index = i;
  // With no free slot, the burst with the lowest sequence is overwritten, so a new burst is never
  // refused for lack of room: with stamps 7, 3 and 9, slot 1 is taken.
  if (index < 0) {
    index = 0;
    for (int i = 1; i < PARTICLE_MAX_BURSTS; i++)
      if (g_particleBursts[i].sequence < g_particleBursts[index].sequence) index = i;
  }
  particleBurst* b = &g_particleBursts[index];
  // Zeroing clears particles, count, fadePoint, gravity, drag and secondUV left by the previous
  // occupant, so emitters set only what differs from zero.
  std::memset(static_cast<void*>(b), 0, sizeof(*b));
  b->kind = kind;
  b->flags = flags;
  b->sequence = s_particleSequence++;
  b->texture = -1;
  b->secondTexture = -1;
  b->startScale = b->endScale = 1.0f;
  // These mode defaults hold until particleSetBlend or particleSetShader changes them.
  b->blendMode = 3;
  b->combineMode = 2;
  b->secondCombineMode = 0;
  b->shaderMode = 8;
  b->duration = duration;
  *id = index;
  return b;
}

// Fields every emitter shares; a null colour gives opaque white.
static void particleStoreCommon(particleBurst* b, int texture, float startScale, float endScale, const vec4* colour) {
  b->texture = texture;
  b->startScale = startScale;
  b->endScale = endScale;
  b->colour = colour ? *colour : PARTICLE_WHITE;
  b->elapsed = 0.0f;
}

// Keeps count within the particles array: -3 gives an empty burst, and anything above
// PARTICLE_MAX_PER_BURST is cut down to it.
static int particleClampCount(int count) {
  if (count < 0) return 0;
  return count > PARTICLE_MAX_PER_BURST ? PARTICLE_MAX_PER_BURST : count;
}

// =============================================================================
// Emitters
// =============================================================================

int particleNewSpriteRotating(int texture, const vec2* position, float duration, float startScale, float endScale,
                              const vec4* colour, uint32_t flags, float startAngleDegrees, float turnRateDegrees) {
  int id;
  particleBurst* b = particleTake(PARTICLE_KIND_SPRITE_ROTATING, flags, duration, &id);
  if (!b) return -1;
  particleStoreCommon(b, texture, startScale, endScale, colour);
  b->count = 1;
  particle& p = b->particles[0];
  p.position = position ? *position : PARTICLE_ZERO2;
  // Angles arrive in degrees and are stored in radians; tick adds spin * dt, so turnRateDegrees is
  // a rate per second.
  p.rotation = startAngleDegrees * PARTICLE_DEG_TO_RAD;
  p.spin = turnRateDegrees * PARTICLE_DEG_TO_RAD;
  p.size = 1.0f;
  p.alpha = 1.0f;
  return id;
}

int particleNewRing(int texture, int count, const vec2* centre, float duration, float startScale, float endScale,
                    float speed, float turn, const vec4* colour, uint32_t flags) {
  int id;
  particleBurst* b = particleTake(PARTICLE_KIND_RING, flags, duration, &id);
  if (!b) return -1;
  particleStoreCommon(b, texture, startScale, endScale, colour);
  const vec2 c = centre ? *centre : PARTICLE_ZERO2;
  b->count = particleClampCount(count);
  for (int i = 0; i < b->count; i++) {
    particle& p = b->particles[i];
    // Spreads particles evenly round the circle. With count 4 the angles are 0, π/2, π and 3π/2,
    // giving velocities (0,-s), (s,0), (0,s) and (-s,0) for speed s.
    const float a = (float)i / (float)b->count * PARTICLE_TWO_PI;
    p.velocity = vec2(std::sin(a) * speed, -std::cos(a) * speed);
    // Each particle starts a tenth of a second's travel out from the centre.
    p.position = c + p.velocity * 0.1f;
    p.size = 1.0f;
    p.alpha = 1.0f;
  }
  // particleTick rebuilds ring velocities from these two values on every tick.
  b->speedParam = speed;
  b->turnParam = turn;
  return id;
}

int particleNewDrift(int texture, const vec2* origin, float duration, float startScale, float endScale, float sway,
                     const vec4* colour, uint32_t flags) {
  int id;
  particleBurst* b = particleTake(PARTICLE_KIND_DRIFT, flags, duration, &id);
  if (!b) return -1;
  particleStoreCommon(b, texture, startScale, endScale, colour);
  const vec2 o = origin ? *origin : PARTICLE_ZERO2;
  const rlRenderTarget* target = rlGetActiveRenderTarget();
  // With no active render target, width and height are 0, so every particle starts at the origin.
  const float w = target ? target->getLogicalWidth() : 0.0f, h = target ? target->getLogicalHeight() : 0.0f;
  b->count = PARTICLE_DRIFT_COUNT;
  for (int i = 0; i < b->count; i++) {
    particle& p = b->particles[i];
    const float r1 = random01(), r2 = random01(), r3 = random01(), r4 = random01(), r5 = random01();
    // x lands between 0.2 and 0.8 widths either side of the origin; y lands from the origin up to
    // half a height in the negative direction.
    p.position.x = (r1 - 0.2f) * w + o.x;
    p.position.y = r2 * -0.5f * h + o.y;
    // rotation lies between 0.2 and 1.0. It tilts the quad and also weights the steering in
    // particleSteerDrift; size lies between 0.25 and 1.0 and alpha between 0.5 and 1.0.
    p.rotation = r3 * 0.8f + 0.2f;
    p.size = 1.0f - r4 * 0.75f;
    p.alpha = r5 * 0.5f + 0.5f;
  }
  // Fades in over the first quarter of the lifetime, then out; speedParam carries the sway
  // amplitude that particleSteerDrift reads.
  b->fadePoint = 0.25f;
  b->speedParam = sway;
  return id;
}

int particleNewSpray(int texture, int count, const vec2* centre, const vec2* bias, float minSpeed, float maxSpeed,
                     float duration, float startScale, float endScale, float sizeVariation, const vec4* colour,
                     uint32_t flags) {
  int id;
  particleBurst* b = particleTake(PARTICLE_KIND_SPRAY, flags, duration, &id);
  if (!b) return -1;
  particleStoreCommon(b, texture, startScale, endScale, colour);
  const vec2 c = centre ? *centre : PARTICLE_ZERO2, bi = bias ? *bias : PARTICLE_ZERO2;
  b->count = particleClampCount(count);
  for (int i = 0; i < b->count; i++) {
    particle& p = b->particles[i];
    const float t = random01() * PARTICLE_TWO_PI;
    const float u = random01();
    // u sets speed, spin and size together, so a fast particle spins faster and is drawn smaller.
    const float speed = minSpeed + (maxSpeed - minSpeed) * u;
    // A random unit direction plus three quarters of the bias, so the bias pushes the spray one
    // way without replacing its spread.
    const vec2 direction(std::sin(t) + bi.x * 0.75f, -std::cos(t) + bi.y * 0.75f);
    p.velocity = direction * speed;
    p.position = c + p.velocity * 0.1f;
    p.rotation = (random01() - 0.5f) * PARTICLE_TWO_PI;
    const float sign = random01() > 0.5f ? 1.0f : -1.0f;
    // Spin is 1.5 to 4.5 radians per second, clockwise or anticlockwise at random.
    p.spin = (0.5f + u) * sign * 3.0f;
    // Faster particles are smaller.
    p.size = (1.0f - sizeVariation) + (random01() * 0.5f + (1.0f - u) * 0.5f) * sizeVariation;
    p.alpha = 1.0f;
  }
  // particleTick scales velocity by 1 - 0.35 * dt; at dt = 1/60 that is about 0.994 per tick.
  b->drag = 0.35f;
  return id;
}

int particleNewBurstFromLine(int texture, int count, const vec2* from, const vec2* to, const vec2* direction,
                             float minSpeed, float maxSpeed, float duration, float startScale, float endScale,
                             const vec4* colour, uint32_t flags) {
  int id;
  particleBurst* b = particleTake(PARTICLE_KIND_LINE, flags, duration, &id);
  if (!b) return -1;
  particleStoreCommon(b, texture, startScale, endScale, colour);
  const vec2 a = from ? *from : PARTICLE_ZERO2, e = to ? *to : PARTICLE_ZERO2;
  const vec2 d = direction ? *direction : PARTICLE_ZERO2;
  b->count = particleClampCount(count);
  for (int i = 0; i < b->count; i++) {
    particle& p = b->particles[i];
    const float speed = minSpeed + random01() * (maxSpeed - minSpeed);
    // Every particle moves along the same direction vector, so its length multiplies the chosen
    // speed.
    p.velocity = d * speed;
    const float t = random01();
    // Spreads start points evenly at random along the segment from a to e, then moves each one a
    // twentieth of a second along its velocity.
    p.position = a + (e - a) * t + p.velocity * 0.05f;
    p.size = 1.0f;
    p.alpha = 1.0f;
  }
  return id;
}

// =============================================================================
// Adjusting a burst
// =============================================================================

particleBurst* particleGetBurst(int id) {
  // Checks only the range; the slot may be free, or reused by a newer burst, by the time an old id
  // reaches it.
  if (id < 0 || id >= PARTICLE_MAX_BURSTS) return nullptr;
  return &g_particleBursts[id];
}

void particleSetBlend(int id, int blendMode, int combineMode) {
  particleBurst* b = particleGetBurst(id);
  if (!b) return;
  b->blendMode = blendMode;
  b->combineMode = combineMode;
}

// The fraction of the lifetime at which fading in turns to fading out; 0 or less gives a plain
// linear fade out.
void particleSetFade(int id, float fadePoint) {
  particleBurst* b = particleGetBurst(id);
  if (b) b->fadePoint = fadePoint;
}

void particleSetGravity(int id, float gravity) {
  particleBurst* b = particleGetBurst(id);
  if (b) b->gravity = gravity;
}

void particleSetSecondTexture(int id, int texture, int combineMode, const vec4* uvRect) {
  particleBurst* b = particleGetBurst(id);
  if (!b) return;
  // The flag makes particleLayerRender bind texture unit 1 and send a second set of coordinates; a
  // null rect covers the whole texture.
  b->flags |= PARTICLE_FLAG_SECOND_TEXTURE;
  b->secondTexture = texture;
  b->secondCombineMode = combineMode;
  b->secondUV = uvRect ? *uvRect : vec4(0, 0, 1, 1);
}

void particleSetShader(int id, int shaderMode) {
  particleBurst* b = particleGetBurst(id);
  if (b) b->shaderMode = shaderMode;
}

// =============================================================================
// Engine hooks and update
// =============================================================================

bool particleSetup() {
  particleClearAll();
  return true;
}

void particleUnSetup() {}

void particleClearAll() {
  std::memset(static_cast<void*>(g_particleBursts), 0, sizeof(g_particleBursts));
  s_particleSequence = 0;
}

void particleTick() {
  for (int i = 0; i < PARTICLE_MAX_BURSTS; i++) {
    particleBurst* b = &g_particleBursts[i];
    if (b->kind == PARTICLE_KIND_FREE) continue;
    // Bursts flagged PARTICLE_FLAG_BOARD advance by engineGetDeltaSecs, all others by
    // engineGetBaseDeltaSecs.
    const float dt = (b->flags & PARTICLE_FLAG_BOARD) ? engineGetDeltaSecs() : engineGetBaseDeltaSecs();
    b->elapsed += dt;
    // A burst is freed once elapsed reaches duration, before it moves, so it is never drawn with t
    // at 1 or above.
    if (b->elapsed >= b->duration) {
      b->kind = PARTICLE_KIND_FREE;
      continue;
    }
    for (int k = 0; k < b->count; k++) {
      particle& p = b->particles[k];
      // Position moves with last tick's velocity; only then do drag and gravity (on y alone)
      // change the velocity.
      p.position += p.velocity * dt;
      p.velocity *= 1.0f - b->drag * dt;
      p.velocity.y += b->gravity * dt;
      p.rotation += p.spin * dt;
    }
    if (b->kind == PARTICLE_KIND_RING && b->count > 0) {
      // The ring widens ever slower and eases into its total turn.
      const float t = b->elapsed / b->duration;
      // t runs from 0 towards 1. The turn eases out, reaching 0.75 of turnParam at t = 0.5, while
      // speed falls from speedParam to half of it. The new velocities take effect on the next
      // tick.
      const float turn = (1.0f - (1.0f - t) * (1.0f - t)) * b->turnParam;
      const float g = (1.0f - t * 0.5f) * b->speedParam;
      for (int k = 0; k < b->count; k++) {
        const float a = (float)k / (float)b->count * PARTICLE_TWO_PI + turn;
        b->particles[k].velocity = vec2(std::sin(a) * g, -std::cos(a) * g);
      }
    }
  }
}

// =============================================================================
// Drawing
// =============================================================================

static void particleSteerDrift(particleBurst* b, float ox, float oy, float sx, float sy) {
  // Runs from particleLayerRender, so the steering happens once per draw of each drift burst. Each
  // call moves velocity 2% of the way toward a target.
  const float t = b->elapsed / b->duration;
  const bool dragging = touchIsDragging();
  const vec2 pointer = dragging ? *touchGetPosition() : PARTICLE_ZERO2;
  const vec2 swipe = dragging ? *touchGetSwipeDirection() : PARTICLE_ZERO2;
  for (int k = 0; k < b->count; k++) {
    particle& p = b->particles[k];
    const float q = p.rotation, z = p.size;
    const vec2 screen(p.position.x * sx + ox, p.position.y * sy + oy);
    vec2 target;
    // A particle within 75 screen units of a dragged pointer, on both axes, follows the swipe
    // scaled by its weight; others sway rightward and settle into a steady fall.
    if (dragging && std::fabs(pointer.x - screen.x) < 75.0f && std::fabs(pointer.y - screen.y) < 75.0f) {
      target = swipe * (q * 400.0f);
    } else {
      const float sway = std::sin((t + q) * 6.0f * PARTICLE_PI * (1.5f - z)) +
                         std::sin((t - q) * 2.5f * PARTICLE_PI) * 0.3f;
      target.x = q * 7.0f + z * 10.0f + sway * b->speedParam * q;
      target.y = (q * 0.3f + 0.7f) * 12.0f;
    }
    p.velocity += (target - p.velocity) * 0.02f;
  }
}

static float particleFade(const particleBurst* b, float t) {
  const float p = b->fadePoint;
  // With fadePoint 0.25: t 0.125 gives 0.5, t 0.25 gives 1 and t 0.625 gives 0.5 again.
  if (p > 0.0f) return t <= p ? t / p : 1.0f - (t - p) / (1.0f - p);
  return 1.0f - t;
}

static void particleVertex(rlContext* ctx, bool second, const vec4& uv2, float x, float y, float u, float v,
                           const vec4& colour) {
  rlVertex2f(ctx, x, y);
  rlTexCoord2f(ctx, 0, u, v);
  // The second coordinates take the rect's x or z for u, and y or w for v, so the quad's corners
  // map onto that rect.
  if (second) rlTexCoord2f(ctx, 1, u < 0.5f ? uv2.x : uv2.z, v < 0.5f ? uv2.y : uv2.w);
  rlColour4v(ctx, colour);
}

void particleLayerRender(bool boardPass, uint32_t layerMask, float ox, float oy, float sx, float sy) {
  const int blendFound = g_rl.blendMode, shaderFound = g_rl.textureShaderMode;
  bool drewAny = false;
  rlContext* ctx = rlStartContext();
  for (int i = 0; i < PARTICLE_MAX_BURSTS; i++) {
    particleBurst* b = &g_particleBursts[i];
    if (b->kind == PARTICLE_KIND_FREE || b->count <= 0 || !(b->duration > 0.0f)) continue;
    // A layerMask of 0 draws every layer; otherwise the burst needs one of the mask's flag bits,
    // and board bursts are drawn only in the board pass.
    if (layerMask != 0 && !(b->flags & layerMask)) continue;
    if (boardPass != ((b->flags & PARTICLE_FLAG_BOARD) != 0)) continue;

    const float t = b->elapsed / b->duration;
    // Scale eases from start to end: at t = 0.5 it is three quarters of the way.
    const float scale = b->startScale + (b->endScale - b->startScale) * (1.0f - (1.0f - t) * (1.0f - t));
    if (b->kind == PARTICLE_KIND_DRIFT) particleSteerDrift(b, ox, oy, sx, sy);
    const float fade = particleFade(b, t);

    const bool second = (b->flags & PARTICLE_FLAG_SECOND_TEXTURE) != 0;
    rlSetTexture(0, rlGetTexture(b->texture));
    rlSetBlendMode(b->blendMode);
    rlSetTexCombine(0, b->combineMode);
    rlSetTextureShader(b->shaderMode);
    int format = RL_VF_POS2 | RL_VF_TEX1 | RL_VF_COLOUR;
    if (second) {
      rlSetTexture(1, rlGetTexture(b->secondTexture));
      rlSetTexCombine(1, b->secondCombineMode);
      format = RL_VF_POS2 | RL_VF_TEX2 | RL_VF_COLOUR;
    }
    drewAny = true;
    const int vertices = 4 * b->count;
    // When fewer vertices can be taken than the burst needs, the primitive is closed and the burst
    // is skipped for this pass.
    if (rlBeginPrimitive(ctx, RL_PRIM_QUADS, vertices, format) < vertices) {
      rlEndPrimitive(ctx);
      continue;
    }
    for (int k = 0; k < b->count; k++) {
      const particle& p = b->particles[k];
      const float side = scale * sx * p.size;
      const float cx = p.position.x * sx + ox, cy = p.position.y * sy + oy;
      const float h = side * 0.5f;
      const vec4 colour = colourWithAlpha(b->colour, fade * p.alpha);
      float dx[4], dy[4];
      if (p.rotation == 0.0f) {
        // Corners go top-left, top-right, bottom-left, bottom-right, matching the texture
        // coordinates given below.
        const float ux[4] = {-h, h, -h, h}, uy[4] = {-h, -h, h, h};
        for (int c = 0; c < 4; c++) {
          dx[c] = ux[c];
          dy[c] = uy[c];
        }
      } else {
        const float turns[4] = {0.0f, 0.5f * PARTICLE_PI, 1.5f * PARTICLE_PI, PARTICLE_PI};
        for (int c = 0; c < 4; c++) {
          const float a = p.rotation + turns[c];
          const float ca = std::cos(a), sa = std::sin(a);
          // Each corner is the offset (h, h) turned by the particle's rotation plus a multiple of
          // a quarter turn; at an angle of 0 it is (h, h).
          dx[c] = h * ca - h * sa;
          dy[c] = h * sa + h * ca;
        }
      }
      particleVertex(ctx, second, b->secondUV, cx + dx[0], cy + dy[0], 0.0f, 0.0f, colour);
      particleVertex(ctx, second, b->secondUV, cx + dx[1], cy + dy[1], 1.0f, 0.0f, colour);
      particleVertex(ctx, second, b->secondUV, cx + dx[2], cy + dy[2], 0.0f, 1.0f, colour);
      particleVertex(ctx, second, b->secondUV, cx + dx[3], cy + dy[3], 1.0f, 1.0f, colour);
    }
    rlEndPrimitive(ctx);
  }
  rlEndContext(ctx);
  // Textures, blend and shader are changed only for a burst that is drawn, so with none drawn
  // there is nothing to restore.
  if (!drewAny) return;
  rlSetTexCombine(0, 2);
  // Bursts draw additive by default: later drawing must find the blend mode (and
  // shader mode) that was in force before the pass.
  rlSetBlendMode(blendFound >= 0 ? blendFound : 2);
  rlSetTextureShader(shaderFound >= 0 ? shaderFound : 1);
}
