// Lens droplets.
#include "puzzle/view/kelvoDroplets.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "render/rl.h"

static const float KELVO_PI = 3.14159265358979f;

// The one state that init, tick, splash and both draw calls share; every emitter's drops pointer
// aims into this struct's own arrays, so nothing here is allocated or freed.
kelvoDropletsState g_kelvoDroplets;

static bool isPhone() { return engineGetPlatformDeviceType() == ENGINE_DEVICE_PHONE; }
// Drop sizes are fractions of the target width, larger on a phone's smaller screen.
static float dropBaseSize() { return isPhone() ? 0.02f : 0.013f; }

// One random r sets both speed and size, so faster drops are also bigger: r = 1 gives speed 1 and
// base b = dropBaseSize(), r = 0 gives speed 0.3 and b = 0.65 of it.
static void respawnDrop(kelvoDroplet* d) {
  const float r = random01();
  d->age = 0.0f;
  d->speed = 0.7f * r + 0.3f;
  d->active = true;
  d->position.x = random01();
  // Drops start between 0.2 above the top and 0.8 down, so some run in from above the rectangle.
  d->position.y = random01() - 0.2f;
  // The first slide waits up to 7 s, so freshly respawned drops do not all move at once.
  d->wait = 7.0f * random01();
  d->period = std::max(KELVO_DROPLET_MIN_PERIOD, 4.0f * random01());
  const float b = (0.35f * r + 0.65f) * dropBaseSize();
  d->highlightWidth = 1.66f * b;
  d->highlightHeight = (0.9f * random01() + 1.0f) * b;
  d->shadowWidth = (0.6f * random01() + 1.3f) * b;
  d->shadowHeight = (0.7f * random01() + 1.2f) * b;
}

void kelvoDropletsInit() {
  kelvoDropletsState& s = g_kelvoDroplets;
  s.pool = kelvoDropletEmitter();
  // The array always holds the full pool size; only the first dropCount drops are ever updated or
  // drawn.
  s.pool.dropCount = g_rl.lowSpec ? KELVO_DROPLET_POOL_SIZE_LOW_SPEC : KELVO_DROPLET_POOL_SIZE;
  s.pool.drops = s.poolDrops;
  s.pool.noRespawn = false;
  s.pool.active = true;
  // A negative texture id makes the splash draw bind no texture.
  s.pool.texture = -1;
  for (int i = 0; i < KELVO_NUM_SPLASH_EMITTERS; ++i) {
    s.splashes[i] = kelvoDropletEmitter();
    s.splashes[i].dropCount = KELVO_SPLASH_DROPS;
    s.splashes[i].drops = s.splashDrops[i];
    s.splashes[i].noRespawn = true;
    s.splashes[i].texture = -1;
  }
  // Every pool drop starts with random place, wait and size rather than all at the origin.
  for (int i = 0; i < s.pool.dropCount; ++i) respawnDrop(&s.poolDrops[i]);
  s.wind = vec3(0.0f, 0.0f, 0.0f);
  kelvoDropletsClearBursts();
}

// All state lives in static storage, so there is nothing to release.
void kelvoDropletsShutdown() {}

// A null drops pointer, as in a never-initialised emitter, makes the step do nothing.
void kelvoDropletsUpdateEmitter(kelvoDropletEmitter* e, float dt, float baseDt) {
  if (!e->drops) return;
  if (e->splashTimer > 0.0f) {
    // During the fly-out, drops sit on the line from start to end at t = 1 - timer / flight: with
    // 0.04 s left of 0.08, t = 0.5, halfway. Returning here keeps flying drops from ageing or
    // sliding.
    const float t = 1.0f - e->splashTimer / KELVO_SPLASH_FLIGHT_SECS;
    for (int i = 0; i < e->dropCount; ++i) e->drops[i].position = vec2lerp(e->drops[i].start, e->drops[i].end, t);
    return;
  }
  const float wind[3] = {g_kelvoDroplets.wind.x, g_kelvoDroplets.wind.y, g_kelvoDroplets.wind.z};
  for (int i = 0; i < e->dropCount; ++i) {
    kelvoDroplet* d = &e->drops[i];
    if (!d->active) continue;
    // Age grows by 0.15 × speed per base second: a speed-1 drop lives about 6.7 s, a speed-0.3
    // drop about 22 s.
    d->age += baseDt * d->speed * 0.15f;
    if (d->age >= 1.0f) {
      // Splash drops die at age 1; pool drops respawn at once, so the pool never thins.
      if (e->noRespawn)
        d->active = false;
      else
        respawnDrop(d);
      continue;
    }
    d->wait -= dt;
    if (d->wait < 0.0f) {
      const float period = std::max(KELVO_DROPLET_MIN_PERIOD, d->period);
      // The factor (wait / period + 1) runs from 1 at the start of a slide down to 0 at wait =
      // -period, so each slide slows to a stop. Example: period 2, wait -0.5, speed 1 gives v =
      // 0.75 × 0.5 = 0.375 units per second.
      const float v = (d->wait / period + 1.0f) * d->speed * 0.5f;
      // Each drop takes one wind component by its index, so neighbouring drops drift differently.
      d->position.x += dt * v * wind[i % 3];
      d->position.y += dt * v;
      // After a full period the drop rests for up to 2 s before sliding again.
      if (d->wait < -period) d->wait = 2.0f * random01();
    }
  }
}

void kelvoDropletsTick() {
  kelvoDropletsState& s = g_kelvoDroplets;
  const float c = g_engine.totalTime;
  // The wind's three sines repeat every 4/3, 4 and 2 seconds of total time; x leans right (mean
  // 0.1), z leans left (mean -0.06).
  s.wind = vec3(0.25f * std::sin(1.5f * KELVO_PI * c) + 0.1f, 0.3f * std::sin(0.5f * KELVO_PI * c),
                0.25f * std::sin(KELVO_PI * c) - 0.06f);
  const float dt = engineGetDeltaSecs();
  const float baseDt = engineGetBaseDeltaSecs();
  kelvoDropletsUpdateEmitter(&s.pool, dt, baseDt);
  for (kelvoDropletEmitter& e : s.splashes) {
    if (!e.active) continue;
    // Taken before the timer drops, so the frame on which the flight ends can still be told apart.
    const bool flying = e.splashTimer > 0.0f;
    e.splashTimer = std::max(0.0f, e.splashTimer - dt);
    // The frame that ends the flight rarely lands on its last instant: put
    // the drops on their ends before they start to slide.
    if (flying && e.splashTimer == 0.0f)
      for (int i = 0; i < e.dropCount; ++i) e.drops[i].position = e.drops[i].end;
    // Once the timer reaches zero, the same emitter switches from flight to ordinary ageing and
    // sliding.
    kelvoDropletsUpdateEmitter(&e, dt, baseDt);
  }
}

void kelvoDropletsClearBursts() {
  kelvoDropletsState& s = g_kelvoDroplets;
  // Deactivating every splash drop and emitter means no burst carries over, and the ring restarts
  // at emitter 0.
  s.splashRing = 0;
  for (int i = 0; i < KELVO_NUM_SPLASH_EMITTERS; ++i) {
    for (kelvoDroplet& d : s.splashDrops[i]) d.active = false;
    s.splashes[i].splashTimer = 0.0f;
    s.splashes[i].active = false;
  }
}

void kelvoDropletsSplash(int ownerKey, float x, float y, float angleDegrees, float spread, int bodyTexture,
                         const vec4& bodyColour, const vec4& highlightColour, const vec4& shadowColour) {
  kelvoDropletsState& s = g_kelvoDroplets;
  // Wraps any splashRing value, negative included, into 0..3; the oldest emitter is reused even
  // while its burst is still running.
  const int ring = ((s.splashRing % KELVO_NUM_SPLASH_EMITTERS) + KELVO_NUM_SPLASH_EMITTERS) % KELVO_NUM_SPLASH_EMITTERS;
  kelvoDropletEmitter& e = s.splashes[ring];
  s.splashRing = (ring + 1) % KELVO_NUM_SPLASH_EMITTERS;
  e.drops = s.splashDrops[ring];
  e.dropCount = KELVO_SPLASH_DROPS;
  e.noRespawn = true;
  e.splashTimer = KELVO_SPLASH_FLIGHT_SECS;
  e.bodyColour = bodyColour;
  e.highlightColour = highlightColour;
  e.shadowColour = shadowColour;
  e.texture = bodyTexture;
  e.ownerKey = ownerKey;
  e.active = true;
  const float h = isPhone() ? 0.03f : 0.024f;
  for (int i = 0; i < KELVO_SPLASH_DROPS; ++i) {
    kelvoDroplet& d = e.drops[i];
    d.age = 0.0f;
    d.speed = 0.7f * random01() + 0.3f;
    d.active = true;
    // Drop i's angle is offset by (i/4 - 0.5) × spread, giving -0.5, -0.25, 0 and 0.25 of spread
    // around angleDegrees.
    const float a = angleDegrees * KELVO_PI / 180.0f + (float(i) / KELVO_SPLASH_DROPS - 0.5f) * spread;
    // Distance o lies between 1.8h and 3h (0.054 to 0.09 on a phone); the flight starts a tenth of
    // the way out.
    const float o = 1.8f * h + 1.2f * h * random01();
    // Angle 0 sends the drop toward smaller y; positive angles turn it toward larger x.
    d.start = vec2(x + 0.1f * o * std::sin(a), y - 0.1f * o * std::cos(a));
    d.end = vec2(x + o * std::sin(a), y - o * std::cos(a));
    d.position = d.start;
    d.wait = 2.5f * random01();
    d.period = std::max(KELVO_DROPLET_MIN_PERIOD, 4.0f * random01());
    // All four extents are equal, so splash drops are drawn square, not oval.
    d.highlightWidth = d.highlightHeight = d.shadowWidth = d.shadowHeight = h;
  }
}

// ---- drawing ------------------------------------------------------------------

static int countActive(const kelvoDropletEmitter& e) {
  int n = 0;
  // The count sizes the vertex request, so it must match the quads the pass emits.
  for (int i = 0; i < e.dropCount; ++i) n += e.drops[i].active ? 1 : 0;
  return n;
}

// Fade is 1 - age², so age 0.5 still shows 0.75 and most of the fading comes near the end of life.
static float fade(const kelvoDroplet& d) { return 1.0f - d.age * d.age; }

// One quads primitive of every active drop of an emitter, with the quad's
// centre, half extents, UVs and colour chosen per drop by the pass.
template <typename quadFn>
static void drawDropPass(const kelvoDropletEmitter& e, int vertexFormat, quadFn quad) {
  const int n = countActive(e);
  if (n == 0) return;
  rlContext* ctx = rlStartContext();
  if (!ctx) return;
  // Quads are emitted only when the render layer grants all n × 4 vertices; the primitive and
  // context are closed either way.
  if (rlBeginPrimitive(ctx, RL_PRIM_QUADS, n * 4, vertexFormat) >= n * 4) {
    for (int i = 0; i < e.dropCount; ++i)
      if (e.drops[i].active) quad(ctx, e.drops[i]);
  }
  rlEndPrimitive(ctx);
  rlEndContext(ctx);
}

// Corners in the order the render layer strings a quad together: top left,
// top right, bottom left, bottom right (any other order draws a bow-tie).
static void quadVertices(rlContext* ctx, float cx, float cy, float hw, float hh, float u0, float v0, float u1,
                         float v1, const vec4& c) {
  const float xs[4] = {cx - hw, cx + hw, cx - hw, cx + hw};
  const float ys[4] = {cy - hh, cy - hh, cy + hh, cy + hh};
  const float us[4] = {u0, u1, u0, u1};
  const float vs[4] = {v0, v0, v1, v1};
  for (int k = 0; k < 4; ++k) {
    rlVertex2f(ctx, xs[k], ys[k]);
    rlTexCoord2f(ctx, 0, us[k], vs[k]);
    rlColour4v(ctx, c);
  }
}

// Two passes share the splash texture: a highlight in blend mode 3 with V flipped, then a shadow
// in blend mode 2 with V upright. Both heights scale by W, so a drop keeps its shape whatever the
// rectangle's aspect.
static void drawHighlightAndShadow(const kelvoDropletEmitter& e, float x0, float y0, float W, float H, float scale,
                                   const vec4& highlight, float highlightAlpha, const vec4& shadow,
                                   float shadowAlpha) {
  const int fmt = RL_VF_POS2 | RL_VF_TEX1 | RL_VF_COLOUR;
  rlTexture* splash = rlGetTexture(KELVO_TEX_CAMSPLASH);
  rlSetTexture(0, splash);
  rlSetBlendMode(3);
  drawDropPass(e, fmt, [&](rlContext* ctx, const kelvoDroplet& d) {
    quadVertices(ctx, x0 + d.position.x * W, y0 + d.position.y * H, d.highlightWidth * W * scale,
                 d.highlightHeight * W * scale, 0.0f, 1.0f, 1.0f, 0.0f,
                 vec4(highlight.x, highlight.y, highlight.z, highlightAlpha * fade(d)));
  });
  rlSetTexture(0, splash);
  rlSetBlendMode(2);
  const float jitter = 0.2f * dropBaseSize();
  drawDropPass(e, fmt, [&](rlContext* ctx, const kelvoDroplet& d) {
    // Fresh random offsets on each draw make the shadow shimmer by up to ±0.1 of the base size.
    const float jx = (random01() - 0.5f) * jitter, jy = (random01() - 0.5f) * jitter;
    quadVertices(ctx, x0 + (d.position.x + jx) * W, y0 + (d.position.y + jy) * H, d.shadowWidth * W * scale,
                 d.shadowHeight * W * scale, 0.0f, 0.0f, 1.0f, 1.0f,
                 vec4(shadow.x, shadow.y, shadow.z, shadowAlpha * fade(d)));
  });
}

void kelvoDropletsDrawPool(float scale, float alpha, rlTexture* picture, float x0, float y0, float x1, float y1,
                           float uMin, float vMin, float uMax, float vMax, const vec4& colour) {
  const kelvoDropletEmitter& e = g_kelvoDroplets.pool;
  if (!e.drops) return;
  const float W = x1 - x0, H = y1 - y0;
  const bool depth = rlDepthAvailable();
  if (depth) rlEnableDepthTest(2);
  const bool pictureReady = picture && rlTextureIsLoaded(picture);
  // The lens pass needs a loaded picture and a rectangle of nonzero size, since its coordinates
  // are divided by W and H, and it is skipped on low-spec hardware.
  if (pictureReady && !g_rl.lowSpec && W != 0.0f && H != 0.0f) {
    rlTexture* mask = rlGetTexture(KELVO_TEX_CAMSPLASH_ALPHA);
    rlSetTexture(0, mask);
    rlSetTexture(1, picture);
    rlSetTexCombine(0, 4);
    rlSetTexCombine(1, 7);
    rlSetTextureShader(4);
    rlSetBlendMode(2);
    drawDropPass(e, RL_VF_POS2 | RL_VF_TEX2 | RL_VF_COLOUR, [&](rlContext* ctx, const kelvoDroplet& d) {
      const float cx = x0 + d.position.x * W, cy = y0 + d.position.y * H;
      const float hw = d.highlightWidth * W * scale, hh = d.highlightHeight * W * scale;
      // The drop acts as a lens: it shows the picture under its own footprint
      // upside down, slightly inset so the edge of the lens does not repeat
      // the edge of the footprint.
      const float fx0 = std::clamp((cx - hw + 5.0f - x0) / W, 0.0f, 1.0f);
      const float fx1 = std::clamp((cx + hw - 5.0f - x0) / W, 0.0f, 1.0f);
      const float fyTop = std::clamp((cy + hh - 4.0f - y0) / H, 0.0f, 1.0f);
      const float fyBottom = std::clamp((cy - hh + 4.0f - y0) / H, 0.0f, 1.0f);
      // Footprint fractions map into the picture's UV sub-range: with u from 0.25 to 0.75, a
      // fraction of 0.5 gives u = 0.5.
      const float pu0 = uMin + fx0 * (uMax - uMin), pu1 = uMin + fx1 * (uMax - uMin);
      const float pvTop = vMin + fyTop * (vMax - vMin), pvBottom = vMin + fyBottom * (vMax - vMin);
      const float xs[4] = {cx - hw, cx + hw, cx - hw, cx + hw};
      const float ys[4] = {cy - hh, cy - hh, cy + hh, cy + hh};
      const float mu[4] = {0.0f, 1.0f, 0.0f, 1.0f}, mv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
      const float pu[4] = {pu0, pu1, pu0, pu1}, pv[4] = {pvTop, pvTop, pvBottom, pvBottom};
      for (int k = 0; k < 4; ++k) {
        rlVertex2f(ctx, xs[k], ys[k]);
        rlTexCoord2f(ctx, 0, mu[k], mv[k]);
        rlTexCoord2f(ctx, 1, pu[k], pv[k]);
        // The lens fades with the rest of the drop: a drop never shows the
        // picture over what is drawn where the pool fades out.
        rlColour4f(ctx, 1.0f, 1.0f, 1.0f, fade(d) * std::min(1.0f, alpha));
      }
    });
    // Unbinds the second texture and sets combine and shader back to the values used after the
    // two-texture pass.
    rlSetTexture(1, nullptr);
    rlSetTexCombine(0, 2);
    rlSetTextureShader(0);
  }
  // Highlight and shadow are drawn even when the lens pass was skipped, so drops stay visible on
  // low-spec hardware.
  drawHighlightAndShadow(e, x0, y0, W, H, scale, colour, 0.2f * alpha, vec4(0.85f, 1.0f, 1.0f, 1.0f),
                         0.15f * alpha);
  if (depth) rlDisableDepthTest();
  rlSetBlendMode(2);
}

void kelvoDropletsDrawSplashes(int ownerKey, float scale, float alpha, const vec4& rect) {
  const float W = rect.z - rect.x, H = rect.w - rect.y;
  for (const kelvoDropletEmitter& e : g_kelvoDroplets.splashes) {
    // Only bursts started with this owner key are drawn, so each pane shows just its own splashes.
    if (!e.active || e.ownerKey != ownerKey || !e.drops) continue;
    rlSetTexture(0, e.texture >= 0 ? rlGetTexture(e.texture) : nullptr);
    rlSetBlendMode(2);
    drawDropPass(e, RL_VF_POS2 | RL_VF_TEX1 | RL_VF_COLOUR, [&](rlContext* ctx, const kelvoDroplet& d) {
      // The body is drawn at 0.6 of the drop's size under the highlight and shadow passes.
      quadVertices(ctx, rect.x + d.position.x * W, rect.y + d.position.y * H, d.highlightWidth * W * 0.6f * scale,
                   d.highlightHeight * W * 0.6f * scale, 0.0f, 1.0f, 1.0f, 0.0f,
                   vec4(e.bodyColour.x, e.bodyColour.y, e.bodyColour.z, 0.5f * fade(d)));
    });
    drawHighlightAndShadow(e, rect.x, rect.y, W, H, scale, e.highlightColour, alpha, e.shadowColour, 0.2f * alpha);
  }
  // Leaves blend mode 2 set for whatever is drawn next.
  rlSetBlendMode(2);
}
