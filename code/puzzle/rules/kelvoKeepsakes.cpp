// Keepsakes: pictures hidden under dusty boxes on blocks of keepsake cells.
// The pointer rubs a box free; with the keyboard or a pad every stop of a hero
// knocks dust off it instead. An uncovered keepsake stays uncovered in the
// profile.
#include <cmath>
#include <utility>

#include "engine/engine.h"
#include "fx/particle.h"
#include "input/touch.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoSprites.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/rules/kelvoTiles.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "ui/ui.h"

#define TAVRIN_BOX_SMALL 161
#define TAVRIN_BOX_WIDE 163
#define TAVRIN_FIRST_SPRITE 139
#define TAVRIN_ALPHA_MIN 0.3f
// Each knock takes this much alpha off the box: (1 - 0.3) / 4 = 0.175. A fresh box at 1.0 reaches
// the 0.3 floor on the fourth hero stop and is collected then.
#define TAVRIN_KNOCK ((1.0f - TAVRIN_ALPHA_MIN) / 4.0f)
// Seconds of the collect fade. The timer starts here and runs down, and the renderer shakes and
// fades the box over this span.
#define TAVRIN_FADE 0.5f
// Set on a box uncovered by rubbing. updateTavrinRub keeps claiming the pointer on that box for
// this many seconds after it is collected.
#define TAVRIN_HOLD 3.0f
// Squared distance in box-relative units (0..1 on each side). A new rub point nearer than 0.09 of
// the box to any kept point is dropped.
#define TAVRIN_MIN_POINT_DIST_SQ 0.0081f
// Rubbed this far, the keepsake counts as found even if the box stays.
#define TAVRIN_RECORD_POINTS 12
#define TAVRIN_PI 3.14159265f

// The picture of a keepsake kind.
static int tavrinScenerySprite(int id) { return TAVRIN_FIRST_SPRITE + id; }

static bool tavrinKindValid(int id) { return id >= 0 && id < KELVO_NUM_SCENERY; }

static bool tavrinUncoveredInProfile(int id) {
  return tavrinKindValid(id) && g_currentProfile && g_currentProfile->sceneryUncovered[id] != 0;
}

// Records the keepsake as found for good; true when that is news.
static bool tavrinRecordInProfile(int id) {
  // Gives false for an invalid kind, with no profile, or for a kind already recorded, so a save is
  // requested at most once per keepsake.
  if (!tavrinKindValid(id) || !g_currentProfile || g_currentProfile->sceneryUncovered[id] != 0) return false;
  g_currentProfile->sceneryUncovered[id] = 1;
  kelvoRequestSave(false);
  return true;
}

// ===========================================================================
// Placement
// ===========================================================================

void kelvoGame::addTavrin(int cellX, int cellY) {
  // Pickups past the fixed capacity are not placed. The slot index also picks the map's scenery
  // entry, so the nth keepsake placed gets the nth entry.
  if (numTavrins >= KELVOGAME_MAX_TAVRINS) return;
  kelvoTavrinPickup& p = tavrins[numTavrins];
  // An id of -1 skips the block below, so both sprites stay the small box.
  p.id = currentMap.getScenery(numTavrins);
  p.collected = false;
  p.sprite = TAVRIN_BOX_SMALL;
  p.boxSprite = TAVRIN_BOX_SMALL;
  // Flips vary the box look by kind. For id 4, 4 & 1 = 0 and 4 % 3 = 1, so only flipY is set.
  p.flipX = (p.id & 1) != 0;
  p.flipY = p.id % 3 != 0;
  p.sparkleTimer = 0.0f;
  p.alpha = 1.0f;
  if (p.id != -1 && tavrinKindValid(p.id)) {
    // A keepsake the profile already holds starts collected, with its picture shown and no box,
    // unless host option 2 is set.
    p.collected = !g_kelvoState.hostOptions[2] && tavrinUncoveredInProfile(p.id);
    p.sprite = tavrinScenerySprite(p.id);
    // Pictures wider than two cells get the wide box.
    p.boxSprite = kelvoSpriteDefs[p.sprite].cellsWide > 2 ? TAVRIN_BOX_WIDE : TAVRIN_BOX_SMALL;
  }
  p.cellX = cellX;
  p.cellY = cellY;
  p.timer = 0.0f;
  p.holdTimer = 0.0f;
  p.numPoints = 0;
  ++numTavrins;
}

// ===========================================================================
// The box on screen
// ===========================================================================

void kelvoGame::getTavrinRect(vec4* out, const kelvoTavrinPickup* pickup) const {
  // A sprite outside the table falls back to one cell.
  int w = 1, h = 1;
  if (pickup->sprite >= 0 && pickup->sprite < KELVO_NUM_SPRITES) {
    w = kelvoSpriteDefs[pickup->sprite].cellsWide;
    h = kelvoSpriteDefs[pickup->sprite].cellsHigh;
  }
  // The rectangle spans from the first covered cell's x,y corner to the last covered cell's z,w
  // corner.
  const vec4 a = getCellRect(pickup->cellX, pickup->cellY, nullptr, 0);
  const vec4 b = getCellRect(pickup->cellX + w - 1, pickup->cellY + h - 1, nullptr, 0);
  *out = vec4(a.x, a.y, b.z, b.w);
}

void kelvoGame::spawnTavrinDust(const vec2& position, float alpha) {
  const vec4 colour(0.85f, 0.82f, 0.73f, alpha);
  int id = particleNewSpriteRotating(KELVOTEX_DUST, &position, 2.0f, 3.0f * getBaseCellWidth(),
                                     5.0f * getBaseCellHeight(), &colour, 0x10u | (1u << displayMode), 0.0f, 0.0f);
  particleSetBlend(id, 2, 2);
  particleSetShader(id, 1);
}

// ===========================================================================
// Rubbing, knocking, collecting
// ===========================================================================

bool kelvoGame::updateTavrinRub() {
  // 1.
  if (replay || demo) return true;
  const float baseDt = engineGetBaseDeltaSecs();
  const float dt = engineGetDeltaSecs();
  for (int i = 0; i < numTavrins; ++i) {
    kelvoTavrinPickup& p = tavrins[i];
    // 2.1 - 2.3
    p.sparkleTimer += baseDt;
    // tavrinGlow fades at 2 per second once moves were made or a box has rub points. The test runs
    // per pickup, so each pickup meeting it takes off another step in the same frame.
    if ((i == 0 && numMoves > 0) || p.numPoints > 0) tavrinGlow = fmaxf(0.0f, tavrinGlow - 2.0f * baseDt);
    if (p.collected) {
      // Both timers run down only on a collected box: timer drives the fade and holdTimer the
      // pointer hold.
      p.timer = fmaxf(0.0f, p.timer - dt);
      p.holdTimer = fmaxf(0.0f, p.holdTimer - dt);
    }
    // 2.4, 2.5
    if (!touchIsDragging() && !touchIsReleased()) continue;
    // A collected box stops catching the pointer once its hold has run out.
    if (p.collected && p.holdTimer <= 0.0f) continue;
    // 2.6 On a phone the spot just above the fingertip is rubbed.
    vec2 pos = *touchGetPosition();
    if (engineGetPlatformDeviceType() == ENGINE_DEVICE_PHONE && !touchIsCursor()) {
      const rlRenderTarget* target = rlGetActiveRenderTarget();
      if (target && g_engine.referenceWidth > 0.0f && g_engine.referenceHeight > 0.0f) {
        // The offset is 10 by 15 reference units scaled to the active target, so it keeps its
        // on-screen size at any resolution.
        pos.x -= 10.0f * target->getLogicalWidth() / g_engine.referenceWidth;
        pos.y -= 15.0f * target->getLogicalHeight() / g_engine.referenceHeight;
      }
    }
    vec4 r;
    getTavrinRect(&r, &p);
    // 2.7
    if (pos.x > r.x && pos.x < r.z && pos.y > r.y && pos.y < r.w) {
      if (!p.collected && touchIsDragging()) {
        // With the point list full, the next drag inside the box collects it and starts the hold.
        // Rubbing only finishes a box this way.
        if (p.numPoints >= KELVO_TAVRIN_MAX_POINTS) {
          p.holdTimer = TAVRIN_HOLD;
          collectTavrin(&p);
          return false;
        }
        // Points are stored relative to the box, so the discs drawn later follow the box at any
        // board scale.
        const vec2 u((pos.x - r.x) / (r.z - r.x), (pos.y - r.y) / (r.w - r.y));
        for (int k = 0; k < p.numPoints; ++k) {
          const float ddx = p.points[k].x - u.x, ddy = p.points[k].y - u.y;
          // A point too close to a kept one still consumes the drag, but nothing is added or
          // played.
          if (ddx * ddx + ddy * ddy < TAVRIN_MIN_POINT_DIST_SQ) return false;
        }
        p.points[p.numPoints] = u;
        // The test runs before the increment, so the profile records the keepsake when the
        // fourteenth point is stored (numPoints 13 > 12). The box stays until the list is full.
        if (p.numPoints > TAVRIN_RECORD_POINTS) tavrinRecordInProfile(p.id);
        ++p.numPoints;
        // While rubbing, dust is thrown at most about once per 0.05 s of base time.
        if (p.sparkleTimer > 0.05f) {
          p.sparkleTimer = 0.0f;
          spawnTavrinDust(vec2(pos.x - boardLayout[4], pos.y - boardLayout[5]), 0.4f);
        }
        if (touchWasPressed()) playSound(KELVOSND_DUST_PRESS, 1.0f);
        if (touchWasPressed() || touchIsSwipeStarted()) playSound(KELVOSND_DUST_DRAG, 1.0f);
      }
      // Any pointer over a box, rubbing or not, claims the input and ends the scan.
      return false;
    }
    // 2.8
    const vec2* start = touchGetDragStart();
    // A drag that began on this box stays claimed after the pointer leaves it.
    if (start->x > r.x && start->x < r.z && start->y > r.y && start->y < r.w) return false;
  }
  // True only when no box claims the pointer. Replay and demo always give true.
  return true;
}

void kelvoGame::knockTavrins(kelvoMovableObj* hero) {
  if (replay || demo) return;
  bool knocked = false;
  for (int i = 0; i < numTavrins; ++i) {
    kelvoTavrinPickup& p = tavrins[i];
    if (p.collected) continue;
    // Set when at least one box was still covered, so the sound and shake follow only a real
    // knock.
    knocked = true;
    p.alpha -= TAVRIN_KNOCK;
    vec4 r;
    getTavrinRect(&r, &p);
    for (int k = 0; k < 3; ++k) {
      const float fx = random01(), fy = random01();
      spawnTavrinDust(vec2(r.x + (r.z - r.x) * fx - boardLayout[4], r.y + (r.w - r.y) * fy - boardLayout[5]), 0.6f);
    }
    // A small margin keeps four knocks enough whatever the float rounding.
    if (p.alpha <= TAVRIN_ALPHA_MIN + 1e-4f) {
      // Snaps a slightly overshot alpha back to the floor so the box keeps its faint look.
      p.alpha = TAVRIN_ALPHA_MIN;
      collectTavrin(&p);
    }
  }
  if (!knocked) return;
  playSound(KELVOSND_DUST_REVEAL_LITE, 0.3f);
  if (isLivePlay()) {
    // The shake follows the hero's step. With no hero it pushes along +x.
    const vec2 d = hero ? vec2(static_cast<float>(hero->dx), static_cast<float>(hero->dy)) : vec2(1.0f, 0.0f);
    kelvoCameraShake(0.5f, 0.03f, 0.015f, 3.0f, 1.5f, d);
  }
}

void kelvoGame::collectTavrin(kelvoTavrinPickup* pickup) {
  pickup->collected = true;
  pickup->timer = TAVRIN_FADE;
  playSound(KELVOSND_DUST_REVEAL_LITE, 0.5f);
  // Recording does nothing when the profile already holds the keepsake.
  tavrinRecordInProfile(pickup->id);
}

// ===========================================================================
// Drawing
// ===========================================================================

void kelvoGame::renderTavrins(float a) {
  for (int i = 0; i < numTavrins; ++i) {
    const kelvoTavrinPickup& p = tavrins[i];
    if (p.sprite < 0 || p.sprite >= KELVO_NUM_SPRITES) continue;
    rlTexture* atlas = rlGetTexture(getAtlasTexture(kelvoSpriteDefs[p.sprite].sheet, true));
    if (!atlas || !rlTextureIsLoaded(atlas)) continue;
    rlSetBlendMode(2);
    // 1.
    vec4 r;
    getTavrinRect(&r, &p);
    // During the collect fade the box jitters sideways. l runs from 0 to 1 as timer falls from 0.5
    // to 0, giving five sine swings whose amplitude, 0.1 of boardLayout[0], shrinks linearly to
    // zero.
    if (p.timer > 0.0f) {
      const float l = 1.0f - p.timer / TAVRIN_FADE;
      const float shake = sinf(2.0f * TAVRIN_PI * 5.0f * l) * 0.1f * boardLayout[0] * (1.0f - l);
      r.x += shake;
      r.z += shake;
    }
    // 2.
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    getSpriteUV(p.sprite, 0, &u0, &v0, &u1, &v1, true);
    // The picture is always drawn under the box, with alpha a cubed.
    rlRenderUV(atlas, r.x, r.y, r.z, r.w, u0, v0, u1, v1, vec4(1.0f, 1.0f, 1.0f, a * a * a));
    // 3.
    if (p.collected && p.timer <= 0.0f) continue;
    const float k = p.collected ? p.timer / TAVRIN_FADE : 1.0f;
    // Box opacity is pass alpha × fade fraction × knock alpha. For example, a = 1, timer 0.25 and
    // alpha 0.3 give 0.5 × 0.3 = 0.15.
    const float b = a * k * p.alpha;
    float bu0 = 0, bv0 = 0, bu1 = 0, bv1 = 0;
    const int boxTexture = getSpriteUV(p.boxSprite, 0, &bu0, &bv0, &bu1, &bv1, true);
    rlTexture* box = rlGetTexture(boxTexture);
    // Flips swap the UV ends, not the screen rectangle.
    if (p.flipX) std::swap(bu0, bu1);
    if (p.flipY) std::swap(bv0, bv1);
    if (box) rlRenderUV(box, r.x, r.y, r.z, r.w, bu0, bv0, bu1, bv1, vec4(1.0f, 1.0f, 1.0f, b));
    // 4. The box glows with the interface's focus pulse until the player has
    // found it.
    if (!replay && !demo && tavrinGlow > 0.0f && box) {
      const float t = g_ui.focusTime;
      // A cosine at 0.75 Hz on the interface focus clock, mapped into 0..0.6.
      const float pulse = clampf((cosf(2.0f * TAVRIN_PI * 0.75f * t) * 0.5f + 0.5f) * 0.6f, 0.0f, 1.0f);
      rlSetBlendMode(3);
      rlRenderUV(box, r.x, r.y, r.z, r.w, bu0, bv0, bu1, bv1, vec4(1.0f, 1.0f, 1.0f, tavrinGlow * 0.25f * b * pulse));
      rlSetBlendMode(2);
    }
    // 5. Soft discs of the picture where the box was rubbed.
    if (p.numPoints <= 0) continue;
    rlTexture* mask = rlGetTexture(KELVOTEX_FINGERPRINT_ALPHA);
    rlSetTexture(0, mask);
    rlSetTexCombine(0, 4);
    rlSetTexture(1, atlas);
    rlSetTexCombine(1, 7);
    rlSetTextureShader(4);
    const float bw = r.z - r.x, bh = r.w - r.y;
    // The disc half-size is 0.225 of the box height on both axes, and hx converts it to width
    // units. A 200×100 box gives hx = 0.1125, which is 22.5 units, matching 0.225 × 100.
    const float hy = 0.225f, hx = bw > 0.0f ? 0.225f * bh / bw : 0.0f;
    const vec4 pictureUV(u0, v0, u1, v1);
    for (int k2 = 0; k2 < p.numPoints; ++k2) {
      const vec2& pt = p.points[k2];
      vec4 quad, quadUV, clipped, clippedUV;
      // Maps the disc square from box-relative space to a screen quad and the matching part of the
      // picture UVs.
      rectSubRectWithTexRect(&quad, &quadUV, r, pictureUV, vec4(pt.x - hx, pt.y - hy, pt.x + hx, pt.y + hy));
      // Discs wholly outside the box are skipped, and the rest are trimmed to it.
      if (!rectTrimWithTexRect(&clipped, &clippedUV, quad, quadUV, r)) continue;
      // The mask runs 0..1 over the whole square, trimmed in step with it.
      const float qw = quad.z - quad.x, qh = quad.w - quad.y;
      const vec4 maskUV(qw > 0 ? (clipped.x - quad.x) / qw : 0, qh > 0 ? (clipped.y - quad.y) / qh : 0,
                        qw > 0 ? (clipped.z - quad.x) / qw : 1, qh > 0 ? (clipped.w - quad.y) / qh : 1);
      rlRenderUVTex2(mask, 4, atlas, 7, 4, clipped, maskUV, clippedUV, vec4(1.0f, 1.0f, 1.0f, a));
    }
    // Texture state is restored after each box, so the next pickup's plain draws are unaffected.
    rlSetTexCombine(0, 2);
    rlSetTextureShader(0);
  }
}
