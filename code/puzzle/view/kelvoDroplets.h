// Water drops on the camera lens: a pool of drops that run down the glass for
// ever in front of the level being played, and short splashes of four drops
// that burst from where a hero lands in water.
#pragma once

#include "render/rltexture.h"
#include "puzzle/rules/kelvoServices.h"  // the services this module gives the rules
#include "util/vector.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"

#define KELVO_DROPLET_POOL_SIZE 20
#define KELVO_DROPLET_POOL_SIZE_LOW_SPEC 10
#define KELVO_NUM_SPLASH_EMITTERS 4
#define KELVO_SPLASH_DROPS 4
#define KELVO_SPLASH_FLIGHT_SECS 0.08f
// A slide shorter than this would make the slide speed divide by (nearly) zero.
#define KELVO_DROPLET_MIN_PERIOD 0.05f

#define KELVO_TEX_CAMSPLASH KELVOTEX_CAMSPLASH
#define KELVO_TEX_CAMSPLASH_ALPHA KELVOTEX_CAMSPLASH_ALPHA

struct kelvoDroplet {
  vec2 position;  // 0..1 across the target rectangle
  vec2 start, end;  // the splash flight
  float age;  // 0..1; the drop fades and dies at 1
  float speed;
  float highlightWidth, highlightHeight, shadowWidth, shadowHeight;  // fractions of the target width
  float wait;  // seconds until the drop slides again; negative while sliding
  float period;  // seconds of one slide
  bool active;
};

struct kelvoDropletEmitter {
  bool active;
  bool noRespawn;
  int ownerKey;  // the pane a splash belongs to
  int dropCount;
  kelvoDroplet* drops;
  vec4 bodyColour, highlightColour, shadowColour;
  float splashTimer;  // seconds of the fly-out left
  int texture;  // splash body texture id
};

struct kelvoDropletsState {
  kelvoDroplet poolDrops[KELVO_DROPLET_POOL_SIZE];
  kelvoDroplet splashDrops[KELVO_NUM_SPLASH_EMITTERS][KELVO_SPLASH_DROPS];
  kelvoDropletEmitter pool;
  kelvoDropletEmitter splashes[KELVO_NUM_SPLASH_EMITTERS];
  int splashRing;
  vec3 wind;  // drop i is pushed sideways by component i mod 3
};

extern kelvoDropletsState g_kelvoDroplets;

void kelvoDropletsInit();
void kelvoDropletsShutdown();
void kelvoDropletsTick();
void kelvoDropletsDrawPool(float scale, float alpha, rlTexture* picture, float x0, float y0, float x1, float y1,
                           float uMin, float vMin, float uMax, float vMax, const vec4& colour);
void kelvoDropletsDrawSplashes(int ownerKey, float scale, float alpha, const vec4& rect);

// One emitter's step with the given time steps; the tick uses the frame's.
void kelvoDropletsUpdateEmitter(kelvoDropletEmitter* emitter, float dt, float baseDt);
