/*
 * Tracks a wipe-to-reveal cover: update turns each frame's pointer path into round clean spots
 * through rubAt, counts how far it has rubbed, and calls wipeClean once enough spots are made or
 * enough distance is covered; render then draws the cover, fading it after completion, and the
 * picture through every spot. prepare must run first, and setRect is what enables rubbing. Spot
 * centres and sizes are kept in fractions of rect, converted with toRect and fromRect.
 */
#include "fx/rubReveal.h"

#include <algorithm>
#include <cmath>

#include "audio/audio.h"
#include "engine/engine.h"
#include "fx/particle.h"
#include "input/touch.h"
#include "render/rl.h"

// Distances in fractions of the rectangle: a new spot needs this much room from every existing
// one, and path legs are sampled at this spacing.
static const float RUB_MIN_SPOT_DISTANCE = 0.03f;
static const float RUB_SPARKLE_INTERVAL = 0.08f;
static const float RUB_SOUND_INTERVAL = 0.7f;
static const float RUB_SPARKLE_LIFETIME = 2.0f;
// Rubbing this far over the cover (in fractions of its sides) for each spot of
// the capacity wipes it: six times across for the full capacity.
static const float RUB_DISTANCE_PER_SPOT = 0.06f;

void rubReveal::prepare() {
  numSpots = 0;
  capacity = RUB_MAX_SPOTS;
  sparkleTimer = soundTimer = fade = rubbed = 0.0f;
  complete = false;
  enabled = false;
  rect = vec4(0, 0, 0, 0);
}

void rubReveal::setRect(const vec4& inRect) {
  rect = inRect;
  enabled = true;
}

// Clamped to 0..RUB_MAX_SPOTS, so spots[] is never indexed past its end.
void rubReveal::setCapacity(int n) { capacity = std::max(0, std::min(n, RUB_MAX_SPOTS)); }

float rubReveal::revealAlpha() const {
  if (!complete) return 1.0f;
  // After wipeClean, follows the fade from 1 down to 0; before it, fully shown.
  return fade > 0.0f ? fade : 0.0f;
}

void rubReveal::wipeClean(int wipeSound1, int wipeSound2) {
  // Runs once: later calls neither replay the sounds nor restart the fade.
  if (complete) return;
  audioPlaySound(wipeSound1, AUDIO_CHANNEL_EFFECTS, false);
  audioPlaySound(wipeSound2, AUDIO_CHANNEL_EFFECTS, false);
  complete = true;
  fade = 1.0f;
}

bool rubReveal::inside(const vec2& point) const {
  // Strict bounds, so a point on the cover's edge counts as outside.
  return point.x > rect.x && point.x < rect.z && point.y > rect.y && point.y < rect.w;
}

vec2 rubReveal::toRect(const vec2& point) const {
  return vec2((point.x - rect.x) / rectWidth(rect), (point.y - rect.y) / rectHeight(rect));
}

vec2 rubReveal::fromRect(const vec2& p) const {
  return vec2(rect.x + p.x * rectWidth(rect), rect.y + p.y * rectHeight(rect));
}

bool rubReveal::rubAt(const vec2& point, float spotSize) {
  if (!inside(point)) return false;
  // A full cover still counts as rubbed, so update can go on to wipe it.
  if (numSpots >= capacity) return true;
  const vec2 p = toRect(point);
  for (int i = 0; i < numSpots; i++)
    if (vec2distanceSq(spots[i], p) < RUB_MIN_SPOT_DISTANCE * RUB_MIN_SPOT_DISTANCE) return true;
  const float width = rectWidth(rect), height = rectHeight(rect);
  const float r1 = random01(), r2 = random01();
  // halfY ranges from spotSize to 1.5 × spotSize.
  const float halfY = spotSize + r1 * spotSize * 0.5f;
  // Fractions of a wide rectangle: narrower across, so the spot is round on screen.
  const float halfX = (height / width * 0.8f + r2 * 0.2f) * halfY;
  spots[numSpots] = p;
  spotSizes[numSpots] = vec2(halfX, halfY);
  numSpots++;
  return true;
}

void rubReveal::update(float spotSize, int sparkleTexture, const vec4* sparkleColour, int pressSound, int rubSound,
                       int wipeSound1, int wipeSound2) {
  const float dt = engineGetBaseDeltaSecs();
  sparkleTimer += dt;
  soundTimer += dt;
  // The fade uses the engine's current delta while the timers use the base delta.
  if (complete) fade = std::max(0.0f, fade - engineGetDeltaSecs());
  // A release ends the drag, but the way to it in its frame was still rubbed.
  if ((!touchIsDragging() && !touchIsReleased()) || complete || !enabled) return;

  // The way the pointer went this frame; without one, where it is.
  const vec2* path = nullptr;
  int count = touchGetPath(&path);
  if (count <= 0) {
    path = touchGetPosition();
    count = 1;
  }
  vec2 shift(0.0f, 0.0f);
  if (engineGetPlatformDeviceType() == ENGINE_DEVICE_PHONE && !touchIsCursor()) {
    // Rub just above and left of a fingertip, so the finger does not hide the spot.
    const rlRenderTarget* target = rlGetActiveRenderTarget();
    if (target && g_engine.referenceWidth > 0.0f && g_engine.referenceHeight > 0.0f) {
      // Shift of 10 and 15 reference units, scaled to the active target's logical size.
      shift.x = -10.0f * target->getLogicalWidth() / g_engine.referenceWidth;
      shift.y = -15.0f * target->getLogicalHeight() / g_engine.referenceHeight;
    }
  }
  const vec2 point = path[count - 1] + shift;
  // Once all spots are made, the next rub inside the cover wipes it.
  if (numSpots >= capacity && inside(point)) {
    wipeClean(wipeSound1, wipeSound2);
    return;
  }

  // Along each leg of the way, a place every minimum spot distance (in
  // fractions of the rectangle); each inside the cover counts as rubbed and
  // leaves a spot where there is none yet.
  const int spotsBefore = numSpots;
  bool rubbedHere = false;
  vec2 at = point;  // the last place rubbed: the sparkle rises there
  if (count == 1) {
    rubbedHere = rubAt(point, spotSize);
  } else {
    for (int leg = 1; leg < count; leg++) {
      const vec2 a = toRect(path[leg - 1] + shift), b = toRect(path[leg] + shift);
      const float length = std::sqrt(vec2distanceSq(a, b));
      // E.g. a leg 0.1 long takes ceil(0.1 / 0.03) = 4 steps of 0.025 each.
      const int steps = std::max(1, (int)std::ceil(length / RUB_MIN_SPOT_DISTANCE));
      // Later legs skip s = 0 because it is the previous leg's last place, which was already
      // rubbed.
      for (int s = leg == 1 ? 0 : 1; s <= steps; s++) {
        const float t = (float)s / (float)steps;
        const vec2 p(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
        const vec2 place = fromRect(p);
        if (!rubAt(place, spotSize)) continue;
        at = place;
        rubbedHere = true;
        // Only steps with s > 0 add distance, so a single tap (count 1) adds none. Steps that stay
        // inside add their share even without a new spot.
        if (s > 0) rubbed += length / (float)steps;
      }
    }
  }
  if (!rubbedHere) return;
  // At full capacity of 100 the threshold is 6.0, that is six rect widths.
  if (rubbed >= (float)capacity * RUB_DISTANCE_PER_SPOT) {
    wipeClean(wipeSound1, wipeSound2);
    return;
  }
  // Sparkles and sounds come only when this frame left a new spot.
  if (numSpots == spotsBefore) return;

  const float height = rectHeight(rect);
  if (sparkleTimer > RUB_SPARKLE_INTERVAL) {
    sparkleTimer = 0.0f;
    const int id = particleNewSpriteRotating(sparkleTexture, &at, RUB_SPARKLE_LIFETIME, 0.8f * height,
                                             1.6f * height, sparkleColour, PARTICLE_FLAG_SCREEN_LAYER, 0.0f, 0.0f);
    // An id of -1 from a zero lifetime is ignored by both setters.
    particleSetBlend(id, 2, 2);
    particleSetShader(id, 1);
  }

  const bool pressed = touchWasPressed();
  if (pressed) audioPlaySound(pressSound, AUDIO_CHANNEL_EFFECTS, false);
  if (pressed || touchIsSwipeStarted()) {
    audioPlaySound(rubSound, AUDIO_CHANNEL_EFFECTS, false);
  } else if (soundTimer > RUB_SOUND_INTERVAL) {
    const float r = random01();
    audioPlaySoundVolume(rubSound, AUDIO_CHANNEL_EFFECTS, false, r * 0.5f + 0.25f);
    // Restarting at 0 to 0.3 s makes the next rub sound come 0.4 to 0.7 s later.
    soundTimer = r * 0.3f;
  }
}

void rubReveal::render(int maskTexture, int imageTexture, const vec4* imageUV, const vec4* spotColour,
                       int coverTexture, const vec4* coverUV, const vec4* coverColour, int extraTexture) {
  // Set before the early return, so the blend mode is the same whether or not anything is drawn.
  rlSetBlendMode(2);
  if (complete && fade <= 0.0f) return;
  const vec4 full(0, 0, 1, 1), white(1, 1, 1, 1);
  vec4 cover = coverColour ? *coverColour : white;
  if (complete) cover.w *= fade;
  if (coverTexture >= 0) rlRenderRect(rlGetTexture(coverTexture), rect, coverUV ? *coverUV : full, cover);
  if (numSpots <= 0) return;

  const bool extra = extraTexture >= 0;
  rlContext* ctx = rlStartContext();
  rlSetTexture(0, rlGetTexture(maskTexture));
  // Unit 0 holds the mask, which spans 0..1 over each spot quad; every other unit shares the image
  // UVs.
  rlSetTexCombine(0, 4);
  int format;
  if (extra) {
    rlSetTexture(1, rlGetTexture(extraTexture));
    rlSetTexCombine(1, 6);
    rlSetTexture(2, rlGetTexture(imageTexture));
    rlSetTexCombine(2, 7);
    rlSetTextureShader(7);
    format = RL_VF_POS2 | RL_VF_TEX3 | RL_VF_COLOUR;
  } else {
    rlSetTexture(1, rlGetTexture(imageTexture));
    rlSetTexCombine(1, 7);
    rlSetTextureShader(4);
    format = RL_VF_POS2 | RL_VF_TEX2 | RL_VF_COLOUR;
  }
  const int sets = extra ? 3 : 2;
  const vec4 colour = spotColour ? *spotColour : white;
  const vec4 uvImage = imageUV ? *imageUV : full;
  // Four vertices for each spot, in the order top-left, top-right, bottom-left, bottom-right.
  rlBeginPrimitive(ctx, RL_PRIM_QUADS, 4 * numSpots, format);
  for (int i = 0; i < numSpots; i++) {
    const vec4 area(spots[i].x - spotSizes[i].x, spots[i].y - spotSizes[i].y, spots[i].x + spotSizes[i].x,
                    spots[i].y + spotSizes[i].y);
    vec4 subRect, subUV;
    // area is in fractions of rect, as the spots are.
    rectSubRectWithTexRect(&subRect, &subUV, rect, uvImage, area);
    vec4 quad = subRect, uv = subUV;
    rectTrimWithTexRect(&quad, &uv, subRect, subUV, rect);
    const float xs[4] = {quad.x, quad.z, quad.x, quad.z}, ys[4] = {quad.y, quad.y, quad.w, quad.w};
    const float us[4] = {uv.x, uv.z, uv.x, uv.z}, vs[4] = {uv.y, uv.y, uv.w, uv.w};
    const float mu[4] = {0, 1, 0, 1}, mv[4] = {0, 0, 1, 1};
    for (int c = 0; c < 4; c++) {
      rlVertex2f(ctx, xs[c], ys[c]);
      rlTexCoord2f(ctx, 0, mu[c], mv[c]);
      for (int s = 1; s < sets; s++) rlTexCoord2f(ctx, s, us[c], vs[c]);
      rlColour4v(ctx, colour);
    }
  }
  rlEndPrimitive(ctx);
  // Puts unit 0's combine and the shader back for whatever draws next.
  rlSetTexCombine(0, 2);
  rlSetTextureShader(0);
  rlEndContext(ctx);
}
