/*
 * Keeps the menus' ambient state in g_kelvoMenuAmbient: a clock and one countdown per emitter for
 * the drifting glow particles, and the phases of the light rays. kelvoResetMenuParticles zeroes
 * the clock and draws fresh countdowns. kelvoTickMenuParticles, once a frame, advances the clock
 * on every page, but counts down and fires emitters only on the pages kelvoIsMenuParticlePage
 * lists; an emitter that runs out spawns one particle and draws a new countdown. The rays get
 * random phases at reset and are advanced with the base frame time by their fixed speeds.
 */
#include "puzzle/view/kelvoMenuAmbient.h"

#include <algorithm>

#include "engine/engine.h"
#include "fx/particle.h"
#include "puzzle/rules/kelvoPageIds.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoStage.h"
#include "render/rl.h"
#include "ui/ui.h"
#include "util/vector.h"

kelvoMenuAmbientState g_kelvoMenuAmbient;
// Turns per second of each ray; the fourth turns backwards, which the wrap in kelvoTickRayPhases
// handles.
const float KELVO_RAY_SPEEDS[KELVO_NUM_RAY_PHASES] = {0.2f, 0.075f, 0.1f, -0.15f};

namespace {

const int TEX_GLOW = 152;
const float TIMER_RANGE = 12.0f;
const float FADE_IN_RATE = 0.2f;
const float PARTICLE_LIFETIME = 6.0f;
const int PARTICLE_LAYER_SCENE = 1;
// Pack visuals whose scenery is tall: the glow starts anywhere down the screen.
const int PACK_VISUALS_TALL = 2;

}  // namespace

// ---- particles --------------------------------------------------------------------

void kelvoResetMenuParticleTimer(int i) {
  if (i < 0 || i >= KELVO_MENU_PARTICLE_EMITTERS) return;
  // Uniform in [0, 12) s, so emitters fire spread out rather than all at once; an index outside
  // the array is ignored.
  g_kelvoMenuAmbient.particleTimers[i] = TIMER_RANGE * random01();
}

void kelvoResetMenuParticles() {
  g_kelvoMenuAmbient.particleClock = 0.0f;
  for (int i = 0; i < KELVO_MENU_PARTICLE_EMITTERS; ++i) kelvoResetMenuParticleTimer(i);
}

// Linear at 0.2 per second: 0.5 at 2.5 s, capped at 1 from 5 s on.
float kelvoMenuParticleFadeIn() { return std::min(1.0f, FADE_IN_RATE * g_kelvoMenuAmbient.particleClock); }

bool kelvoIsMenuParticlePage(int page) {
  switch (page) {
    case KELVO_PAGE_MAINMENU:
    case KELVO_PAGE_MAINMENU2:
    case KELVO_PAGE_LEVELSELECT:
    case KELVO_PAGE_LEVELSELECTNEXT:
    case KELVO_PAGE_CHAPTERSELECT:
    case KELVO_PAGE_CHAPTERTRAY:
    case KELVO_PAGE_CHAPTERTRAYNEXT:
    case KELVO_PAGE_CHAPTERREVEAL:
      return true;
    default:
      return false;
  }
}

void kelvoTickMenuParticles() {
  kelvoMenuAmbientState& m = g_kelvoMenuAmbient;
  const float dt = engineGetBaseDeltaSecs();
  // Particles born this frame take the fade of the frame's start.
  const float f = kelvoMenuParticleFadeIn();
  // The clock advances on every page, so returning to a menu page after 5 s elsewhere brings new
  // particles in at full strength.
  m.particleClock += dt;
  if (!kelvoIsMenuParticlePage(uiGetCurrentPage())) return;

  const float W = (float)g_engine.logicalWidth, H = (float)g_engine.logicalHeight;
  // r scales particle size and sway by the screen height against the reference height, or is 1
  // when no reference height is set.
  const float r = g_engine.referenceHeight > 0.0f ? H / g_engine.referenceHeight : 1.0f;
  // Only the first `used` emitters count down and fire; the rest keep their timers as they are.
  const int used = g_rl.lowSpec ? KELVO_MENU_PARTICLE_EMITTERS_LOW_SPEC : KELVO_MENU_PARTICLE_EMITTERS_USED;
  const vec3& camera = g_kelvoCamera.current;
  for (int i = 0; i < used; ++i) {
    m.particleTimers[i] -= dt;
    if (m.particleTimers[i] >= 0.0f) continue;
    const float yOffset = kelvoGetCurrentPackVisualsIndex() == PACK_VISUALS_TALL ? H * random01() : 0.0f;
    const float a = random01(), b = random01(), c = random01();
    const vec4 colour = kelvoStoryIsPlaying() ? vec4(1.0f, 0.5f + 0.2f * c, 0.1f + 0.2f * b, (0.15f + 0.2f * a) * f)
                                              : vec4(1.0f, 1.0f, 0.75f + 0.25f * b, (0.15f + 0.4f * a) * f);
    // The left edge of the view around the camera, at camera.y - H/2, moved by a random part of H
    // for tall scenery.
    const vec2 origin(camera.x - W * 0.5f, camera.y + yOffset - H * 0.5f);
    const float sway = (15.0f + 30.0f * random01()) * r;
    particleNewDrift(TEX_GLOW, &origin, PARTICLE_LIFETIME, 10.0f * r, 10.0f * r, sway, &colour,
                     PARTICLE_LAYER_SCENE);
    kelvoResetMenuParticleTimer(i);
  }
}

// ---- light rays ---------------------------------------------------------------------

const float* kelvoGetRayPhases() { return g_kelvoMenuAmbient.rayPhases; }

void kelvoResetRayPhases() {
  for (float& phase : g_kelvoMenuAmbient.rayPhases) phase = random01();
}

void kelvoTickRayPhases() {
  // An effect clock: full speed while the rules take half steps.
  const float dt = engineGetBaseDeltaSecs();
  for (int i = 0; i < KELVO_NUM_RAY_PHASES; ++i) {
    float& phase = g_kelvoMenuAmbient.rayPhases[i];
    // Example: phase 0.98 at speed 0.2 with dt 0.2 gives 1.02, wrapped to 0.02.
    phase = wrapf(phase + dt * KELVO_RAY_SPEEDS[i], 0.0f, 1.0f);
    // A phase landing exactly on 1 belongs to the start of the next turn.
    if (phase >= 1.0f || phase < 0.0f) phase = 0.0f;
  }
}
