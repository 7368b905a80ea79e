// Glass shatter.
#include "puzzle/view/kelvoShatter.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "render/rl.h"

static const float KELVO_PI = 3.14159265358979f;

kelvoShardPool g_kelvoShards;

kelvoShard::kelvoShard()
    : centre(0.0f, 0.0f, 0.0f),
      velocity(0.0f, 0.0f, 0.0f),
      outwardVelocity(0.0f, 0.0f, 0.0f),
      rotationRate(0.0f, 0.0f, 0.0f),
      delay(0.0f),
      alpha(0.0f),
      glint(0.0f),
      glintBase(0.0f),
      isShard(false),
      heavy(false) {
  for (int i = 0; i < 4; ++i) {
    frontCorners[i] = backCorners[i] = vec3(0.0f, 0.0f, 0.0f);
    frontUVs[i] = sideUVs[i] = vec2(0.0f, 0.0f);
  }
}

// ---- progress curve -----------------------------------------------------------

float kelvoShatterProgress(float t, bool arc, bool fullEnd) {
  // Before 0.8 seconds the progress creeps linearly from 0 to 0.002, so the pieces barely leave
  // the pane; for example, t = 0.4 gives 0.001.
  if (t < 0.8f) return 0.002f * t / 0.8f;
  // In arc mode, u runs from 0 at 0.8 s to 1 at 6.0 s, eased by the 0.7775 power. The sine takes
  // the progress up and back down, peaking at 0.35 when u = 0.5. The two branches meet there,
  // since 0.348 + 0.002 = 0.35, and the rise starts at 0.002 to join the earlier segment.
  if (arc) {
    // Past the end of the arc the sine would turn negative and show the pieces
    // again at rest; the arc ends where it lands.
    const float u = std::min(1.0f, std::pow((t - 0.8f) / 5.2f, 0.7775f));
    const float s = std::max(0.0f, std::sin(KELVO_PI * u));
    return u < 0.5f ? 0.348f * s + 0.002f : 0.35f * s;
  }
  // Without the arc, the progress rises linearly from 0.002 at 0.8 s to 0.5 at 2.75 s; for
  // example, t = 1.775 gives 0.002 + 0.249 = 0.251.
  if (t < 2.75f) return 0.002f + 0.498f * (t - 0.8f) / 1.95f;
  // From 2.75 s to 5 s it climbs from 0.5 toward 1.0 with fullEnd, or 0.6 without, along a square
  // root, so it moves fast at first.
  if (t < 5.0f) {
    const float e = fullEnd ? 1.0f : 0.6f;
    return 0.5f + (e - 0.5f) * std::sqrt((t - 2.75f) / 2.25f);
  }
  // Past 5 seconds both modes give 0.6, which is at or above KELVO_SHATTER_END, so Update and
  // Render do nothing.
  return 0.6f;
}

// ---- build --------------------------------------------------------------------

matrix4 kelvoShatterProjection() {
  const rlRenderTarget* target = rlGetActiveRenderTarget();
  float aspect = 1.5f;
  if (target && target->logicalHeight > 0.0f) aspect = target->logicalWidth / target->logicalHeight;
  matrix4 m;
  m.setPerspective(20.0f, aspect, 0.5f, 200.0f);
  return m;
}

// A near-zero vector becomes (1,1,1), which is left unnormalised at length about 1.73, rather than
// dividing by almost nothing.
static vec3 normaliseOr111(const vec3& v) {
  if (vec3lengthSq(v) < 1e-5f) return vec3(1.0f, 1.0f, 1.0f);
  return vec3normalise(v);
}

namespace {
// Holds one build's shared values. Corners, centres and q are in picture-normalised space, where
// (0,0) to (1,1) spans rect. toScreen maps them to screen units, and toWorld puts them on the
// plane at depth 10.
struct shatterBuilder {
  matrix4 screenToWorld;
  vec4 rect;
  vec4 uvRect;
  vec2 q;
  vec3 hitWorld;
  vec3 smash;
  float radius;
  float aspect;

  vec2 toScreen(const vec2& n) const {
    return vec2(rect.x + n.x * (rect.z - rect.x), rect.y + n.y * (rect.w - rect.y));
  }
  vec3 toWorld(const vec2& screen) const { return screenToWorld.transformPoint(vec3(screen.x, screen.y, 10.0f)); }

  // Once the pool holds KELVO_SHATTER_MAX_PIECES, further pieces are dropped without notice. A
  // full build makes 30 × 17 × 2 = 1020 pieces, which fits.
  void addPiece(const vec2 corners[4], const vec2& centre, bool isShard) {
    if (g_kelvoShards.count >= KELVO_SHATTER_MAX_PIECES) return;
    kelvoShard& p = g_kelvoShards.pieces[g_kelvoShards.count++];
    p.isShard = isShard;
    p.heavy = false;
    const vec2 centreScreen = toScreen(centre);
    // Corners are stored relative to this centre, so the rotation in Update spins each piece about
    // its own middle.
    p.centre = toWorld(centreScreen);
    p.transform.setTranslation(p.centre);
    // Shards get a thicker back face, offset along -z, than splinters.
    const float thickness = isShard ? 0.002f : 0.0005f;
    for (int i = 0; i < 4; ++i) {
      vec2 cs = toScreen(corners[i]);
      // Pulling each corner one unit in leaves a thin crack between neighbours.
      const vec2 toCentre = centreScreen - cs;
      if (vec2length(toCentre) > 1e-5f) cs += vec2normalise(toCentre);
      p.frontCorners[i] = toWorld(cs) - p.centre;
      p.backCorners[i] = p.frontCorners[i] - vec3(0.0f, 0.0f, thickness);
      // UVs come from the normalised corners before the one-unit inset, mapped into uvRect, so
      // every piece samples its own patch of the picture.
      p.frontUVs[i] = vec2(uvRect.x + corners[i].x * (uvRect.z - uvRect.x),
                           uvRect.y + corners[i].y * (uvRect.w - uvRect.y));
      p.sideUVs[i] = p.frontUVs[i];
    }
    const vec2 d = centre - q;
    // n is the piece's distance from the hit, shaken by 0.8 to 1.0, halved and divided by radius.
    // For example, distance 0.5, radius 0.5 and factor 1 give n = 0.5, g = 0.5 and g3 = 0.125, so
    // far pieces move much more slowly.
    const float n = vec2length(d) * (0.8f + 0.2f * random01()) * 0.5f / radius;
    const float g = 1.0f - n;
    const float g3 = g * g * g;
    const float k = 0.7f + 0.3f * random01();
    const vec3 v(2.0f * random01() - 1.0f, 2.0f * random01() - 1.0f, 2.0f * random01() - 1.0f);
    // The outward direction runs from the hit toward the piece, jittered by a random vector in
    // [-1,1]³.
    const vec3 outward = normaliseOr111(normaliseOr111(p.centre - hitWorld) + v);
    p.velocity = smash * (0.3f * g3 * k);
    p.outwardVelocity = outward * (0.05f * g3 * k);
    // zx and zy are ±(1 − |d|) with d's sign. For example, d.x = -0.3 gives -0.7, so pieces near
    // the hit's axis spin harder, and opposite sides spin the opposite way.
    const float zx = d.x < 0.0f ? -1.0f - d.x : 1.0f - d.x;
    const float zy = d.y < 0.0f ? -1.0f - d.y : 1.0f - d.y;
    const float cx = zx * (0.7f + 0.3f * random01()) * 80.0f * (1.0f - n);
    const float cy = zy * (0.7f + 0.3f * random01()) * 80.0f * (1.0f - n);
    const vec3& s = smash;
    // Spin about x and y is coupled to the smash direction's components, and z gets a random part
    // of up to ±40·g².
    p.rotationRate = vec3(cy * (s.y + s.z), cx * (s.x + s.z),
                          cy * s.x + cx * s.y + (random01() - 0.5f) * 80.0f * g * g);
    // Pieces with n ≤ 0.2 start at once; farther ones wait n − 0.2, which Update halves.
    p.delay = std::max(0.0f, n - 0.2f);
    p.alpha = 1.0f;
    // Near pieces (g3 > 0.5, about n < 0.21) get a random glint up to g3. The rest start at -0.4,
    // so after Update's blend glint = -0.4 + 1.4u stays clamped to 0 until u passes about 0.29.
    p.glintBase = g3 > 0.5f ? random01() * g3 : -0.4f;
    p.glint = p.glintBase;
    if (!isShard) {
      // Splinters whose low two random bits are not both zero only vary their speed, by 0.8 to
      // 1.05. The others become heavy: 10 times the speed and spin, 6 times the outward push, and
      // gravity in Update.
      if (engineRandom() & 3) {
        p.velocity *= 0.8f + 0.25f * random01();
      } else {
        p.velocity *= 10.0f;
        p.outwardVelocity *= 6.0f;
        p.rotationRate *= 10.0f;
        p.heavy = true;
      }
    }
  }
};
}  // namespace

void kelvoShatterBuild(float hitX, float hitY, vec4 rect, float zoom) {
  shatterBuilder b;
  const matrix4 projection = kelvoShatterProjection();
  // The shatter projection's inverse is written as the transpose of its inverse-transpose. It is
  // combined with the current projection matrix, so screen points can be lifted into the shatter
  // camera's space.
  b.screenToWorld = matrix4Transpose(matrix4InverseTranspose(projection)) * (*rlGetProjectionMatrix());
  b.rect = rect;
  vec4 uv;
  // The cover-fit UV for aspect 0.5 is narrowed about its centre by zoom, and zoom ≤ 0 counts as
  // 1. For example, uv (0,0.2,1,0.8) with zoom 2 gives (0.25,0.35,0.75,0.65).
  kelvoCoverFitUV(0.5f, &uv, 1.0f);
  const float z = zoom > 0.0f ? zoom : 1.0f;
  const float cu = (uv.x + uv.z) * 0.5f, cv = (uv.y + uv.w) * 0.5f;
  const float hu = (uv.z - uv.x) * 0.5f / z, hv = (uv.w - uv.y) * 0.5f / z;
  b.uvRect = vec4(cu - hu, cv - hv, cu + hu, cv + hv);
  const float rw = rect.z - rect.x, rh = rect.w - rect.y;
  // The hit is normalised to rect; a zero-width or zero-height rect puts it at the centre, 0.5.
  b.q = vec2(rw != 0.0f ? (hitX - rect.x) / rw : 0.5f, rh != 0.0f ? (hitY - rect.y) / rh : 0.5f);
  b.hitWorld = b.toWorld(vec2(hitX, hitY));
  // Smash points from the hit toward the world origin, bent toward +z. It drives the main velocity
  // and the spin coupling.
  b.smash = normaliseOr111(normaliseOr111(vec3(0.0f, 0.0f, 0.0f) - b.hitWorld) + vec3(0.0f, 0.0f, 1.0f));
  // Each build replaces any earlier pieces.
  g_kelvoShards.count = 0;
  // A hit far outside the picture would put every piece at "no distance"; the
  // largest reach is never below the half-width of the picture.
  b.radius = std::max(std::max(b.q.x, 1.0f - b.q.x), std::max(b.q.y, 1.0f - b.q.y));
  const float H = g_engine.logicalHeight, W = g_engine.logicalWidth;
  b.aspect = H > 0.0f ? W / H : 1.5f;

  const int S = KELVO_SHATTER_SPOKES, V = KELVO_SHATTER_RINGS + 1;
  // The tables are static, so they stay off the stack, and each build rewrites every entry.
  static vec2 dirs[KELVO_SHATTER_SPOKES][KELVO_SHATTER_RINGS + 1];
  static vec2 reach[KELVO_SHATTER_SPOKES][KELVO_SHATTER_RINGS + 1];
  for (int i = 0; i < S; ++i) {
    // Spokes are evenly spaced, each turned by up to 2π/150 at random. Every ring on a spoke
    // shares the angle, and reach is 1.1 to 1.15, scaled by aspect in y, so the outer ring lies
    // beyond the picture edges.
    const float angle = 2.0f * KELVO_PI * i / S + random01() * 2.0f * KELVO_PI / 150.0f;
    for (int j = 0; j < V; ++j) {
      dirs[i][j] = vec2(std::cos(angle), std::sin(angle));
      reach[i][j] = vec2(1.1f + 0.05f * random01(), b.aspect * (1.1f + 0.05f * random01()));
    }
  }
  for (int k = 0; k < S; ++k) {
    // The last spoke pairs with spoke 0 and closes the circle.
    const int k1 = (k + 1) % S;
    vec2 r[KELVO_SHATTER_RINGS + 1];
    for (int d = 0; d < V; ++d) {
      // Ring radii are d/RINGS. Inner rings are pushed outward by up to 0.75/RINGS, separately for
      // each of the two spokes. The first and last rings stay at 0 and 1, so cells start exactly
      // at the hit and end at full reach.
      r[d] = vec2(float(d) / KELVO_SHATTER_RINGS, float(d) / KELVO_SHATTER_RINGS);
      if (d >= 1 && d <= KELVO_SHATTER_RINGS - 1) {
        r[d].x += random01() * 0.75f / KELVO_SHATTER_RINGS;
        r[d].y += random01() * 0.75f / KELVO_SHATTER_RINGS;
      }
    }
    auto vertexA = [&](int d) { return b.q + reach[k][d] * dirs[k][d] * r[d].x; };
    auto vertexB = [&](int d) { return b.q + reach[k1][d] * dirs[k1][d] * r[d].y; };
    for (int d = 0; d < KELVO_SHATTER_RINGS; ++d) {
      // At d = 0 both inner corners equal q, so the cell is a triangle and its centre is the mean
      // of the three distinct points.
      const vec2 cell[4] = {vertexA(d), vertexA(d + 1), vertexB(d + 1), vertexB(d)};
      const vec2 centre = d == 0 ? (cell[0] + cell[1] + cell[2]) * (1.0f / 3.0f)
                                 : (cell[0] + cell[1] + cell[2] + cell[3]) * 0.25f;
      b.addPiece(cell, centre, true);

      const float angle = 2.0f * KELVO_PI * random01();
      // Multiplying two random values biases splinters toward the hit, within 0.3 of it.
      const float distance = random01() * random01() * 0.3f;
      const vec2 m = b.q + vec2(std::cos(angle), std::sin(angle)) * distance;
      const float w = 0.005f + 0.003f * random01();
      const float h = b.aspect * w * (0.5f + 0.5f * random01());
      const vec2 offsets[4] = {vec2(-w / 2, -h / 2), vec2(w / 2, 0.0f), vec2(w / 2, h / 2), vec2(-w / 2, h / 2)};
      const vec2 cellDirs[4] = {dirs[k][d], dirs[k][d + 1], dirs[k1][d + 1], dirs[k1][d]};
      vec2 splinter[4];
      // Offsets are scaled component-wise by the cell's spoke directions, so each splinter's shape
      // follows the local spoke angle.
      for (int c = 0; c < 4; ++c) splinter[c] = m + offsets[c] * cellDirs[c];
      b.addPiece(splinter, m, false);
    }
  }
}

// ---- update -------------------------------------------------------------------

void kelvoShatterUpdate(float p) {
  // The progress is stored even when nothing moves, because Render tests it.
  g_kelvoShards.progress = p;
  // With no pieces, or at or past the end, there is nothing to animate; a NaN progress also fails
  // the < test.
  if (g_kelvoShards.count == 0 || !(p < KELVO_SHATTER_END)) return;
  // v is 1 up to p = 0.4, then falls to 0 at 0.5; for example, p = 0.45 gives 0.5.
  const float v = p > 0.4f ? 1.0f - (p - 0.4f) / 0.1f : 1.0f;
  const float u = std::clamp((p - 0.002f) / 0.498f, 0.0f, 1.0f);
  for (int i = 0; i < g_kelvoShards.count; ++i) {
    kelvoShard& s = g_kelvoShards.pieces[i];
    // Each piece runs on its own clock, which starts once p passes half its delay; for example,
    // delay 0.3 starts at p = 0.15.
    const float e = p - s.delay / 2.0f;
    if (e < 0.0f) continue;
    vec3 offset = (s.velocity * e + s.outwardVelocity * e) * 24.5f;
    // Heavy splinters drop by 2500·e² in y on top of their linear flight.
    if (s.heavy) offset.y += 0.5f * -5000.0f * e * e;
    matrix4 translation, rotation;
    translation.setTranslation(s.centre + offset);
    const vec3 angles = s.rotationRate * (e * 24.5f);
    rotation.setRotationXYZ(angles.x, angles.y, angles.z);
    // Rotation is applied before translation, so each piece turns about its centre and is then
    // carried along its path.
    s.transform = translation * rotation;
    // Alpha falls to 0.1 as u nears 1, times v; for example, p = 0.45 gives u ≈ 0.9 and alpha ≈
    // 0.19 × 0.5 = 0.095.
    s.alpha = (1.0f - 0.9f * u) * v;
    // Glint is clamped at 0 and multiplied by v twice, so it fades out faster than alpha.
    s.glint = std::max(0.0f, (s.glintBase + (1.0f - s.glintBase) * u) * v) * v;
  }
}

// ---- render -------------------------------------------------------------------

#define KELVO_SHARD_VERTICES 30  // front face and four sides, two triangles each
#define KELVO_SHATTER_FORMAT (RL_VF_POS3 | RL_VF_TEX1 | RL_VF_COLOUR)

namespace {
// Triangles into a plain context, reopened whenever the next piece would not fit.
struct shardWriter {
  // left is how many more vertices the open primitive will take.
  rlContext* ctx = nullptr;
  int left = 0;

  bool begin() {
    ctx = rlStartContext();
    if (!ctx) return false;
    left = rlBeginPrimitive(ctx, RL_PRIM_TRIANGLES, 0, KELVO_SHATTER_FORMAT);
    return true;
  }
  // When fewer than n vertices remain, the primitive is closed and a new one opened. It returns
  // false if even a fresh one cannot hold n, and writePiece then skips that piece.
  bool reserve(int n) {
    if (left >= n) return true;
    rlEndPrimitive(ctx);
    left = rlBeginPrimitive(ctx, RL_PRIM_TRIANGLES, 0, KELVO_SHATTER_FORMAT);
    return left >= n;
  }
  void vertex(const vec3& p, const vec2& uv, const vec4& c) {
    rlVertex3v(ctx, p);
    rlTexCoord2v(ctx, uv);
    rlColour4v(ctx, c);
    --left;
  }
  void quad(const vec3 p[4], const vec2 uv[4], const vec4& c) {
    // Each quad is split into triangles 0-1-2 and 0-2-3.
    static const int ORDER[6] = {0, 1, 2, 0, 2, 3};
    for (int i : ORDER) vertex(p[i], uv[i], c);
  }
  void end() {
    // Does nothing when begin found no context.
    if (!ctx) return;
    rlEndPrimitive(ctx);
    rlEndContext(ctx);
    ctx = nullptr;
  }
};
}  // namespace

// The front face and four side walls are emitted, each wall joining front edge i→j to the back
// edge. The overlay passes give every face the whole 0..1 texture. The picture pass stretches the
// edge texels across the walls, because sideUVs equal frontUVs.
static void writePiece(shardWriter& w, const kelvoShard& s, const vec4& colour, bool unitUVs) {
  if (!w.reserve(KELVO_SHARD_VERTICES)) return;
  static const vec2 UNIT[4] = {vec2(0.0f, 0.0f), vec2(1.0f, 0.0f), vec2(1.0f, 1.0f), vec2(0.0f, 1.0f)};
  vec3 front[4], back[4];
  for (int i = 0; i < 4; ++i) {
    front[i] = s.transform.transformPoint(s.frontCorners[i]);
    back[i] = s.transform.transformPoint(s.backCorners[i]);
  }
  w.quad(front, unitUVs ? UNIT : s.frontUVs, colour);
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const vec3 side[4] = {front[i], front[j], back[j], back[i]};
    const vec2 uvs[4] = {s.frontUVs[i], s.frontUVs[j], s.sideUVs[j], s.sideUVs[i]};
    w.quad(side, unitUVs ? UNIT : uvs, colour);
  }
}

void kelvoShatterRender(int picture, float brightness) {
  if (g_kelvoShards.count <= 0 || !(g_kelvoShards.progress < KELVO_SHATTER_END)) return;
  // Pending batched drawing is flushed before depth and matrices change under it.
  rlFlushBatch();
  rlEnableDepthTest(2);
  rlEnableDepthWrite();
  rlPushMatrix(RL_MATRIX_PROJECTION);
  rlPushMatrix(RL_MATRIX_MODELVIEW);
  rlMatrixMode(RL_MATRIX_PROJECTION);
  rlLoadMatrix(kelvoShatterProjection());
  rlMatrixMode(RL_MATRIX_MODELVIEW);
  matrix4 view;
  // The view looks down -z from the origin, and the scale of 50 sizes world pieces for the shatter
  // projection.
  view.setLookAlong(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f);
  view.scale(50.0f, 50.0f, 50.0f);
  rlLoadMatrix(view);

  for (int pass = 0; pass < 3; ++pass) {
    // Passes 0 and 1 draw only shards: first the picture, tinted by brightness and faded by alpha,
    // then the shard overlay weighted by glint. Pass 2 draws only splinters with the side overlay,
    // so splinters never show the picture.
    const bool splinters = pass == 2;
    rlSetBlendMode(pass == 0 ? 2 : 3);
    rlSetTexture(0, rlGetTexture(pass == 0 ? picture
                                           : pass == 1 ? KELVO_TEX_GLASSSHARD_OVERLAY
                                                       : KELVO_TEX_GLASSSHARD_SIDE_OVERLAY));
    shardWriter w;
    // Without a context this pass and all later ones are skipped, but the state restore below
    // still runs.
    if (!w.begin()) break;
    for (int i = 0; i < g_kelvoShards.count; ++i) {
      const kelvoShard& s = g_kelvoShards.pieces[i];
      if (s.isShard == splinters) continue;
      const vec4 colour = pass == 0   ? vec4(brightness, brightness, brightness, s.alpha)
                          : pass == 1 ? vec4(1.0f, 1.0f, 1.0f, s.glint)
                                      : vec4(1.0f, 1.0f, 1.0f, 1.0f);
      writePiece(w, s, colour, pass != 0);
    }
    w.end();
  }

  rlDisableDepthTest();
  rlDisableDepthWrite();
  rlPopMatrix(RL_MATRIX_MODELVIEW);
  rlPopMatrix(RL_MATRIX_PROJECTION);
  rlMatrixMode(RL_MATRIX_MODELVIEW);
  // Blend mode 2 is left set after the shatter.
  rlSetBlendMode(2);
}
