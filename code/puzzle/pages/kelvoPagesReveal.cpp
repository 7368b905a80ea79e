/*
 * Runs the chapter box reveal. The player rubs dust off a chapter's box and the box shakes free.
 * Then either the tray lifts out and the chapter tray page takes over, or, with the interface
 * hidden, the first stage is entered directly. g_kelvoReveal holds the state and a timer that
 * setState zeroes. Tick moves it from waiting to rubbing, uncovered and opening, and
 * kelvoDrawChapterReveal reads the same state and timer to shake and lift the box. The rub surface
 * is prepared in Enter, updated in Tick, and given the box rect and art in Draw.
 */
#include "puzzle/pages/kelvoPagesReveal.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "fx/particle.h"
#include "fx/rubReveal.h"
#include "input/input.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "puzzle/pages/kelvoPagesTray.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoBackdrop.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "ui/ui.h"
#include "util/vector.h"

kelvoRevealState g_kelvoReveal;

namespace {

const float PI = 3.14159265358979f;
const int TEX_OPAQUE = 0;
const int TEX_FINGERPRINT = 149;
const int TEX_DUST = 150;
const int TEX_LOCKED = 207;
const int TEX_BOX_MASK = 512;
const int TEX_TRAY_MASK = 513;
const int TEX_BOX_DUST = 514;
const int SOUND_TRAY_OPEN = 23;
const int SOUND_UNLOCK = 45;
const int SOUND_DUST_PRESS = 59;
const int SOUND_DUST_DRAG = 60;
const int SOUND_DUST_REVEAL = 61;
const int STRING_RUB_HINT = 980;
const int RUB_SURFACE = 0;
const int REVEAL_SPARKLES = 10;
// With the interface hidden the box is uncovered with half the rubbing.
const int RUB_CAPACITY_QUICK = 50;
const float RUB_SPOT_SIZE = 0.15f;
const float UNCOVERED_TIME = 1.0f;
const float OPENING_TIME = 2.0f;
// Cards of the first two chapters carry the rub hint in the header.
const int HINTED_CARDS = 2;
const vec4 DUST_SPARKLE_COLOUR(0.85f, 0.82f, 0.73f, 0.5f);
const vec4 DUST_BURST_COLOUR(0.85f, 0.82f, 0.73f, 0.7f);
const vec4 DUST_COVER_COLOUR(0.85f, 0.82f, 0.73f, 0.9f);

// Negative texture ids count as not loaded.
bool loaded(int texture) { return texture >= 0 && rlTextureIDIsLoaded(texture); }

// Returns -1 when no profile is loaded.
int currentTier() { return g_currentProfile ? g_currentProfile->currentTier : -1; }

// Returns -1 for an invalid tier or a tier with no stages.
int firstStageOfTier(int tier) {
  return kelvoIsValidTier(tier) && kelvoGetTierNumStages(tier) > 0 ? kelvoGetTierStage(tier, 0) : -1;
}

// The stage count is capped at the tray's positions, and is 0 for an invalid tier.
int trayStageCount(int tier) {
  return kelvoIsValidTier(tier) ? std::min(kelvoGetTierNumStages(tier), KELVO_TRAY_NUM_POSITIONS) : 0;
}

bool interfaceHidden() { return g_kelvoState.hostOptions[KELVO_HOST_OPTION_FIXED_HEADER] != 0; }

// Every state change restarts the timer, so each state's durations count from its own start.
void setState(int state) {
  g_kelvoReveal.state = state;
  g_kelvoReveal.timer = 0.0f;
}

// The box's geometry this frame; it keeps its full height on a square screen,
// and shakes while the dust falls off.
void revealGeometry(kelvoTrayGeometry* g) {
  // The box shakes only while uncovered. trayH is 0.39 of the height below the header. The rest
  // shift swings 5 times a second at 10% of trayH, shrinking linearly to nothing at t = 1. The
  // anchored shift swings 8 times a second at 2.5% of trayH. It keeps full size until t = 0.5,
  // then fades to nothing at t = 1 as k rises from 0 to 1.
  float restShift = 0.0f, anchoredShift = 0.0f;
  if (g_kelvoReveal.state == KELVO_REVEAL_UNCOVERED) {
    const float H = uiGetScreenHeight();
    const float trayH = 0.6f * 0.65f * (H - kelvoHudHeaderHeight());
    const float t = g_kelvoReveal.timer;
    const float k = std::max(0.0f, 2.0f * (t - 0.5f));
    restShift = std::sin(2.0f * PI * 5.0f * t) * 0.1f * trayH * (1.0f - t);
    anchoredShift = std::sin(2.0f * PI * 8.0f * t) * 0.025f * trayH * (1.0f - k);
  }
  kelvoGetTrayGeometryShifted(false, restShift, anchoredShift, g);
}

void placeBoxButton(const kelvoTrayGeometry& g) {
  // The box's hit area is its rest rect grown by the UI hit scale.
  if (uiButton* box = uiFindButton(KELVO_REVEAL_BUTTON_BOX)) uiButtonSetRectScaled(box, g.rest, uiGetButtonHitScale());
}

void burstDust(const vec4& rect) {
  const float h = rect.w - rect.y;
  // Ten dust sprites appear at random points inside the rect, on the screen layer, in the burst
  // colour.
  for (int i = 0; i < REVEAL_SPARKLES; ++i) {
    const float fx = random01(), fy = random01();
    const vec2 at = rectPointAt(rect, vec2(fx, fy));
    const int id = particleNewSpriteRotating(TEX_DUST, &at, 2.0f, 0.8f * h, 1.6f * h, &DUST_BURST_COLOUR,
                                             PARTICLE_FLAG_SCREEN_LAYER, 0.0f, 0.0f);
    particleSetBlend(id, 2, 2);
    particleSetShader(id, 1);
  }
}

// The tray is out: the first stage's lock breaks and the tray page takes over.
void finishOpening() {
  const int tier = currentTier();
  const int stage = firstStageOfTier(tier);
  // The first stage's new unlock is consumed here, and its shards are emitted below.
  if (stage != -1) kelvoConsumeNewUnlock(KELVO_NEW_UNLOCK_STAGE, stage);
  if (uiButton* box = uiFindButton(KELVO_REVEAL_BUTTON_BOX)) {
    vec4 r = uiButtonGetDrawHitRect(box);
    // The rect is moved down 85% of its height, the full lift Draw reaches at the end of opening.
    // The shards then land at tray position 0's status spot.
    const float down = 0.85f * (r.w - r.y);
    r.y += down;
    r.w += down;
    kelvoEmitUnlockShards(kelvoMapSubRect(r.x, r.y, r.z, r.w, KELVO_CHAPTER_ART_UV, KELVO_CHAPTER_STATUS_UV[0]));
  }
  kelvoPlayMenuSound(SOUND_UNLOCK);
  // tierRubbed is set only for a tier within range and only when a profile is loaded.
  if (g_currentProfile && tier >= 0 && tier < KELVO_NUM_TIERS) g_currentProfile->tierRubbed[tier] = 1;
  kelvoRequestSave(false);
  uiEnterWithoutTransition(KELVO_PAGE_CHAPTERTRAY, false);
}

}  // namespace

void kelvo_chapterRevealEnter() {
  uiButton* box = uiAddButtonCustom(KELVO_REVEAL_BUTTON_BOX, 0);
  // The card is chosen from the current tier. Tick and Draw read the card index back rather than
  // the tier.
  kelvoSetChapterCardIndex(kelvoChapterCardOfTier(currentTier()));
  setState(KELVO_REVEAL_WAITING);
  if (rubReveal* rub = kelvoGetRubSurface(RUB_SURFACE)) {
    rub->prepare();
    if (interfaceHidden()) rub->setCapacity(RUB_CAPACITY_QUICK);
  }
  kelvoTrayGeometry g;
  // The box button is placed at once, so the first input and focus meet the box before Draw
  // repositions it.
  revealGeometry(&g);
  placeBoxButton(g);
  uiMoveFocus(box);
}

void kelvo_chapterRevealTick(bool live) {
  if (!live) return;
  rubReveal* rub = kelvoGetRubSurface(RUB_SURFACE);
  // The surface is updated every live frame, in every state, before the story and state checks.
  if (rub) rub->update(RUB_SPOT_SIZE, TEX_DUST, &DUST_SPARKLE_COLOUR, SOUND_DUST_PRESS, SOUND_DUST_DRAG, -1, -1);
  // Page and story clocks keep full speed while the rules take half steps.
  const float dt = engineGetBaseDeltaSecs();
  // While the mid-left story scene runs, its clock counts one second and then the scene state is
  // reset to 0. Nothing else on the page advances during that time.
  if (kelvoGetSceneState() == KELVO_SCENE_STORY_MID_LEFT) {
    g_storyClock += dt;
    if (g_storyClock >= 1.0f) kelvoSetSceneState(0);
    return;
  }
  kelvoRevealState& r = g_kelvoReveal;
  const int card = kelvoGetChapterCardIndex();
  // The rub hint shows only on the first two cards and only while rubbing.
  kelvoHudTick(card < HINTED_CARDS && r.state == KELVO_REVEAL_RUBBING ? STRING_RUB_HINT : 0, false, 3.0f, false);
  if (uiTakesInput()) {
    // Without mouse or touch, pressing the box while rubbing wipes the dust at once.
    if (!inputIsMouseOrTouch() && r.state == KELVO_REVEAL_RUBBING && uiGetPressedID() == KELVO_REVEAL_BUTTON_BOX) {
      if (rub) rub->wipeClean(-1, -1);
    } else if (uiBackPressed()) {
      kelvoPlayMenuSound(KELVO_SOUND_MENU_BACK);
      uiEnterPageRestore(KELVO_PAGE_CHAPTERSELECT);
      return;
    }
  }
  r.timer += dt;
  switch (r.state) {
    case KELVO_REVEAL_WAITING:
      // Rubbing starts only once the transition has fully faded in. The card's voice-over and
      // subtitles start with it when the card has a voice sound.
      if (uiGetTransitionFade() < 1.0f) break;
      setState(KELVO_REVEAL_RUBBING);
      if (const kelvoChapterCard* info = kelvoGetChapterCard(card)) {
        if (info->voiceSound != -1) {
          kelvoPlayVoiceOver(info->voiceSound);
          kelvoStartSubtitles(info->subtitleScript);
        }
      }
      break;
    case KELVO_REVEAL_RUBBING:
      // The page waits for the surface to report completion. With no surface it stays in rubbing.
      if (!rub || !rub->isComplete()) break;
      setState(KELVO_REVEAL_UNCOVERED);
      burstDust(rub->getRect());
      kelvoPlayMenuSound(SOUND_DUST_REVEAL);
      break;
    case KELVO_REVEAL_UNCOVERED:
      if (r.timer < UNCOVERED_TIME) break;
      if (g_currentProfile) g_currentProfile->profileFlags |= KELVO_PROFILE_BOX_REVEALED;
      kelvoRequestSave(false);
      // With the interface hidden the tray never opens. The first stage is entered directly and
      // the camera eases in and out.
      if (interfaceHidden()) {
        const int stage = firstStageOfTier(currentTier());
        if (stage != -1) kelvoGoToStage(stage, 2.0f);
        g_kelvoCamera.easeInOut = 1;
        g_kelvoTray.stageTitleShown = false;
      } else {
        setState(KELVO_REVEAL_OPENING);
        kelvoPlayMenuSound(SOUND_TRAY_OPEN);
      }
      break;
    case KELVO_REVEAL_OPENING:
      if (r.timer >= OPENING_TIME) finishOpening();
      break;
    default:
      break;
  }
}

void kelvoDrawChapterReveal(bool live) {
  // The tier comes from the card index Enter set, not from the profile.
  const int card = kelvoGetChapterCardIndex();
  const int tier = kelvoChapterCardTier(card);
  const kelvoChapterCard* info = kelvoGetChapterCard(card);
  kelvoTrayGeometry g;
  revealGeometry(&g);
  // The box button follows the shaking box only in live draws.
  if (live) placeBoxButton(g);
  const vec4& R = g.rect;

  const float h = R.w - R.y;
  const float t = g_kelvoReveal.timer;
  const bool opening = g_kelvoReveal.state == KELVO_REVEAL_OPENING;
  // The lift eases in over two seconds as the sine of a quarter turn scaled by t/2. At t = 1 it is
  // 0.707 * 0.85h ≈ 0.6h, and at t = 2 it reaches 0.85h and stays there.
  const float lift = opening ? 0.85f * h * std::sin(std::min(t * 0.5f, 1.0f) * PI * 0.5f) : 0.0f;
  const vec4 L(R.x, R.y + lift, R.z, R.w + lift);
  // Chapters of packs this run does not carry have no art loaded: their
  // parts are left out rather than drawn from missing textures.
  if (loaded(info->trayTexture) && loaded(TEX_TRAY_MASK)) kelvoDrawChapterTrayImage(card, L.x, L.y, L.z, L.w, 1.0f);
  const float fade = uiGetTransitionFade();
  // Each tray position gets its item art from the chapter atlas and a lock icon at its status
  // spot.
  for (int i = 0; i < trayStageCount(tier); ++i) {
    const int stage = kelvoGetTierStage(tier, i);
    rlSetBlendMode(KELVO_BLEND_ALPHA);
    if (loaded(info->atlasTexture))
      rlRenderRect(rlGetTexture(info->atlasTexture),
                   kelvoMapSubRect(L.x, L.y, L.z, L.w, KELVO_CHAPTER_ART_UV, KELVO_CHAPTER_ITEM_UV[i]),
                   kelvoGetAtlasCellUV(i, false), vec4(1, 1, 1, 1));
    const vec4 status = kelvoMapSubRect(L.x, L.y, L.z, L.w, KELVO_CHAPTER_ART_UV, KELVO_CHAPTER_STATUS_UV[i]);
    rlRenderRectFull(rlGetTexture(TEX_LOCKED), status, vec4(1, 1, 1, 1));
    // A stage unlock is consumed only in a live draw once the fade passes 0.95, so its shards and
    // sound come on a visible page.
    if (live && fade > 0.95f && kelvoConsumeNewUnlock(KELVO_NEW_UNLOCK_STAGE, stage)) {
      kelvoEmitUnlockShards(status);
      kelvoPlayMenuSound(SOUND_UNLOCK);
    }
  }

  rubReveal* rub = kelvoGetRubSurface(RUB_SURFACE);
  // The rub surface follows the unlifted, shaking box rect every frame.
  if (rub) rub->setRect(R);
  if (loaded(info->boxTexture) && loaded(TEX_BOX_MASK)) {
    kelvoDrawChapterBox(card, R, 1.0f, false);
    // Without the dust art the cover is the box's own outline in the dust's colour.
    const bool dustArt = loaded(TEX_BOX_DUST);
    const vec4 white(1, 1, 1, 1);
    // With the dust art, the cover uses the card's dust UVs at 0.8 alpha. Without it, the cover
    // uses the box mask over the whole art in the cover colour.
    const vec4 coverUV = dustArt ? kelvoGetDustUV(card) : KELVO_CHAPTER_ART_UV;
    const vec4 coverColour = dustArt ? vec4(1, 1, 1, 0.8f) : DUST_COVER_COLOUR;
    if (rub && loaded(TEX_FINGERPRINT))
      rub->render(TEX_FINGERPRINT, info->boxTexture, &KELVO_CHAPTER_ART_UV, &white,
                  dustArt ? TEX_BOX_DUST : TEX_BOX_MASK, &coverUV, &coverColour, TEX_BOX_MASK);
  }
  if (live) kelvoHudDrawHeader();

  // During the story scene, a full-screen additive quad at alpha 1 minus the story clock fades out
  // over that second.
  if (kelvoGetSceneState() == KELVO_SCENE_STORY_MID_LEFT) {
    rlSetBlendMode(KELVO_BLEND_ADD);
    rlRenderRectFull(rlGetTexture(TEX_OPAQUE), vec4(0, 0, uiGetScreenWidth(), uiGetScreenHeight()),
                     vec4(1, 1, 1, 1.0f - g_storyClock));
    rlSetBlendMode(KELVO_BLEND_ALPHA);
  }
}
