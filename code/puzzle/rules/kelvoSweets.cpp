// Sweets matching: three or more equal sweets objects in a row or a column
// (across wrap borders), or pushed as one chain, are matched, fade out and
// vanish.
#include "engine/engine.h"
#include "fx/particle.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/rules/kelvoTiles.h"

// The colours of the three sweets, by code.
static const vec4 s_sweetColours[3] = {
    vec4(1.0f, 0.5f, 0.1f, 1.0f),
    vec4(0.3f, 1.0f, 0.3f, 1.0f),
    vec4(1.0f, 0.3f, 0.8f, 1.0f),
};

static inline bool sweetsIsSweet(int code) { return g_tileTypes.hasFlag(code, KELVOTILEFLAG_JUBIX); }

static int sweetsCountMatched(const kelvoGame* game) {
  int n = 0;
  for (int i = 0; i < game->numMovableObjs; ++i) {
    if (game->movableObjs[i].flags & KELVOOBJFLAG_MATCHED) ++n;
  }
  return n;
}

bool kelvoGame::countMatchRun(kelvoMovableObj* obj, int dx, int dy, int* count, bool mark) {
  int nx = obj->x + dx, ny = obj->y + dy;
  currentMap.findWrapExit(nx, ny, dx, dy);
  kelvoMovableObj* found = nullptr;
  for (int i = 0; i < numMovableObjs && !found; ++i) {
    kelvoMovableObj& o = movableObjs[i];
    if (&o != obj && o.active && !o.moving && o.layer == 0 && o.type == obj->type && o.x == nx && o.y == ny) found = &o;
  }
  if (!found) return false;
  if (!mark) return true;
  ++*count;
  // A line closed into a ring by its wrap borders would lead back to where it
  // started; no line holds more objects than the level has.
  if (*count <= numMovableObjs) countMatchRun(found, dx, dy, count, true);
  if (*count > 2) found->flags |= KELVOOBJFLAG_MATCHED;
  return true;
}

bool kelvoGame::findMatches() {
  const int before = sweetsCountMatched(this);
  bool any = false;
  for (int i = 0; i < numMovableObjs; ++i) {
    kelvoMovableObj& o = movableObjs[i];
    if (!o.active || o.moving || o.layer != 0 || !sweetsIsSweet(o.type)) continue;
    int across = 1, down = 1, none = 0;
    if (!countMatchRun(&o, -1, 0, &none, false)) countMatchRun(&o, 1, 0, &across, true);
    if (!countMatchRun(&o, 0, -1, &none, false)) countMatchRun(&o, 0, 1, &down, true);
    if (across > 2 || down > 2) {
      o.flags |= KELVOOBJFLAG_MATCHED;
      any = true;
    }
  }
  if (sweetsCountMatched(this) > before) playSound(KELVOSND_JUBIX_CLEAR);
  return any;
}

void kelvoGame::matchPushChain(kelvoMovableObj* obj) {
  auto next = [&](const kelvoMovableObj* o) -> kelvoMovableObj* {
    if (o->pushedObj < 0 || o->pushedObj >= numMovableObjs) return nullptr;
    return &movableObjs[o->pushedObj];
  };
  int count = 1;
  for (kelvoMovableObj* o = next(obj); o && o->active && o->type == obj->type && count <= numMovableObjs; o = next(o)) {
    ++count;
  }
  if (count < 3) return;
  bool marked = false;
  int steps = 0;
  for (kelvoMovableObj* o = obj; o && o->active && o->type == obj->type && steps <= numMovableObjs; o = next(o)) {
    if (!(o->flags & KELVOOBJFLAG_MATCHED)) {
      o->flags |= KELVOOBJFLAG_MATCHED;
      marked = true;
    }
    ++steps;
  }
  if (marked) playSound(KELVOSND_JUBIX_CLEAR);
}

// The burst a matched sweet leaves behind.
static void sweetsVanishEffect(const kelvoGame* game, const kelvoMovableObj* obj) {
  const float w = kelvoGame::getBaseCellWidth(), h = kelvoGame::getBaseCellHeight();
  const vec2 centre((obj->x + 0.5f) * w, (obj->y + 0.5f) * h);
  const uint32_t flags = (1u << game->displayMode) | PARTICLE_FLAG_BOARD;
  const int k = obj->type - KELVOOBJ_JUBIX_1;
  const vec4 colour = k >= 0 && k < 3 ? s_sweetColours[k] : vec4(1.0f, 1.0f, 1.0f, 1.0f);
  const vec4 grey(0.7f, 0.7f, 0.7f, 0.75f);
  particleNewSpriteRotating(KELVOTEX_CIRCLE, &centre, 0.6f, w * 0.5f, w * 1.5f, &grey, flags, 0.0f, 90.0f);
  particleNewSpriteRotating(KELVOTEX_SMOKE, &centre, 0.6f, w * 1.0f, w * 0.25f, &colour, flags, 0.0f, 180.0f);
  const vec2 start(0.0f, -0.5f);
  int id = particleNewSpray(KELVOTEX_ICE_SHARD_2, 10, &centre, &start, w * 1.0f, w * 3.0f, 1.0f, w * 0.3f, w * 0.3f,
                            0.5f, &colour, flags);
  particleSetGravity(id, 100.0f);
}

void kelvoGame::tickMatch3() {
  const float dt = engineGetDeltaSecs();
  bool removed = false;
  for (int i = 0; i < numMovableObjs; ++i) {
    kelvoMovableObj& o = movableObjs[i];
    if (!o.active) continue;
    if (o.flags & KELVOOBJFLAG_MATCHED) {
      o.matchFade += dt * 1.5f;
      if (o.matchFade > 1.0f) {
        if (!kelvoSolverIsRunning()) sweetsVanishEffect(this, &o);
        o.active = false;
        removed = true;
      }
    } else {
      o.matchFade = o.matchFade - dt * 4.0f > 0.0f ? o.matchFade - dt * 4.0f : 0.0f;
    }
  }
  if (!removed) return;
  playSound(KELVOSND_GATE_CLOSE);
  playSound(KELVOSND_PAIRVANISH);
  if (isLivePlay()) kelvoCameraShake(0.5f, 0.3f, 0.1f, 3.0f, 1.5f, vec2(1.0f, 0.0f));
  // The last sweets gone may finish the level; it is won in this frame rather
  // than whenever the next completion test happens to run.
  checkLevelComplete();
}
