#include "fx/rubReveal.h"

#include <algorithm>

#include "audio/audio.h"
#include "engine/engine.h"
#include "fx/particle.h"
#include "input/touch.h"
#include "render/rl.h"

static const float RUB_MIN_SPOT_DISTANCE = 0.03f;
static const float RUB_SPARKLE_INTERVAL = 0.08f;
static const float RUB_SOUND_INTERVAL = 0.7f;
static const float RUB_SPARKLE_LIFETIME = 2.0f;

void rubReveal::prepare() {
  numSpots = 0;
  capacity = RUB_MAX_SPOTS;
  sparkleTimer = soundTimer = fade = 0.0f;
  complete = false;
  enabled = false;
  rect = vec4(0, 0, 0, 0);
}

void rubReveal::setRect(const vec4& inRect) {
  rect = inRect;
  enabled = true;
}

void rubReveal::setCapacity(int n) { capacity = std::max(0, std::min(n, RUB_MAX_SPOTS)); }

float rubReveal::revealAlpha() const {
  if (!complete) return 1.0f;
  return fade > 0.0f ? fade : 0.0f;
}

void rubReveal::wipeClean(int wipeSound1, int wipeSound2) {
  if (complete) return;
  audioPlaySound(wipeSound1, AUDIO_CHANNEL_EFFECTS, false);
  audioPlaySound(wipeSound2, AUDIO_CHANNEL_EFFECTS, false);
  complete = true;
  fade = 1.0f;
}

void rubReveal::update(float spotSize, int sparkleTexture, const vec4* sparkleColour, int pressSound, int rubSound,
                       int wipeSound1, int wipeSound2) {
  const float dt = engineGetBaseDeltaSecs();
  sparkleTimer += dt;
  soundTimer += dt;
  if (complete) fade = std::max(0.0f, fade - engineGetDeltaSecs());
  if (!touchIsDragging() || complete || !enabled) return;

  vec2 point = *touchGetPosition();
  if (engineGetPlatformDeviceType() == ENGINE_DEVICE_PHONE && !touchIsCursor()) {
    // Rub just above and left of a fingertip, so the finger does not hide the spot.
    const rlRenderTarget* target = rlGetActiveRenderTarget();
    if (target && g_engine.referenceWidth > 0.0f && g_engine.referenceHeight > 0.0f) {
      point.x -= 10.0f * target->getLogicalWidth() / g_engine.referenceWidth;
      point.y -= 15.0f * target->getLogicalHeight() / g_engine.referenceHeight;
    }
  }
  if (!(point.x > rect.x && point.x < rect.z && point.y > rect.y && point.y < rect.w)) return;

  if (numSpots >= capacity) {
    wipeClean(wipeSound1, wipeSound2);
    return;
  }
  const float width = rectWidth(rect), height = rectHeight(rect);
  const vec2 p((point.x - rect.x) / width, (point.y - rect.y) / height);
  for (int i = 0; i < numSpots; i++)
    if (vec2distanceSq(spots[i], p) < RUB_MIN_SPOT_DISTANCE * RUB_MIN_SPOT_DISTANCE) return;

  const float r1 = random01(), r2 = random01();
  const float halfY = spotSize + r1 * spotSize * 0.5f;
  // Fractions of a wide rectangle: narrower across, so the spot is round on screen.
  const float halfX = (height / width * 0.8f + r2 * 0.2f) * halfY;
  spots[numSpots] = p;
  spotSizes[numSpots] = vec2(halfX, halfY);
  numSpots++;

  if (sparkleTimer > RUB_SPARKLE_INTERVAL) {
    sparkleTimer = 0.0f;
    const int id = particleNewSpriteRotating(sparkleTexture, &point, RUB_SPARKLE_LIFETIME, 0.8f * height,
                                             1.6f * height, sparkleColour, PARTICLE_FLAG_SCREEN_LAYER, 0.0f, 0.0f);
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
    soundTimer = r * 0.3f;
  }
}

void rubReveal::render(int maskTexture, int imageTexture, const vec4* imageUV, const vec4* spotColour,
                       int coverTexture, const vec4* coverUV, const vec4* coverColour, int extraTexture) {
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
  rlBeginPrimitive(ctx, RL_PRIM_QUADS, 4 * numSpots, format);
  for (int i = 0; i < numSpots; i++) {
    const vec4 area(spots[i].x - spotSizes[i].x, spots[i].y - spotSizes[i].y, spots[i].x + spotSizes[i].x,
                    spots[i].y + spotSizes[i].y);
    vec4 subRect, subUV;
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
  rlSetTexCombine(0, 2);
  rlSetTextureShader(0);
  rlEndContext(ctx);
}
