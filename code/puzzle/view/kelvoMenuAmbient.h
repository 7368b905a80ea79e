// The menus' ambient light: soft glow particles that drift over the scenery
// behind the main menu, the level select and the chapter pages, and the four
// turning light rays that the stage-complete page draws over the stage view.
#pragma once

#define KELVO_MENU_PARTICLE_EMITTERS 35
// Emitters in use: the low-spec renderer gets half.
#define KELVO_MENU_PARTICLE_EMITTERS_USED 30
#define KELVO_MENU_PARTICLE_EMITTERS_LOW_SPEC 15
#define KELVO_NUM_RAY_PHASES 4

struct kelvoMenuAmbientState {
  // Seconds since the last reset; new particles fade in over the first five.
  float particleClock;
  // One countdown per emitter (0 to 12 s); an emitter fires when it runs out.
  float particleTimers[KELVO_MENU_PARTICLE_EMITTERS];
  // Turn of each light ray, in [0, 1).
  float rayPhases[KELVO_NUM_RAY_PHASES];
};

extern kelvoMenuAmbientState g_kelvoMenuAmbient;
extern const float KELVO_RAY_SPEEDS[KELVO_NUM_RAY_PHASES];

void kelvoResetMenuParticles();
void kelvoResetMenuParticleTimer(int i);
// Once per frame from the update callback.
void kelvoTickMenuParticles();
// The fade-in factor of particles born now (0 at a reset, 1 after 5 s).
float kelvoMenuParticleFadeIn();
// Whether the page shows the drifting particles.
bool kelvoIsMenuParticlePage(int page);

// kelvoGetRayPhases, kelvoResetRayPhases and kelvoTickRayPhases are declared
// with the stage view that draws the rays (kelvoStage.h).
