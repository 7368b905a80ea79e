// The chapter tray pages.
#include "puzzle/pages/kelvoPagesTray.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoUnlock.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "render/rl.h"
#include "ui/ui.h"

kelvoTrayState g_kelvoTray;

// Each row is one tray position, given in the chapter art's UV space; kelvoMapSubRect turns it
// into screen space inside the drawn tray rect, so the icons follow the tray as it slides.
const vec4 KELVO_CHAPTER_ITEM_UV[KELVO_TRAY_NUM_POSITIONS] = {
    vec4(0.0703125f, 0.34375f, 0.22851563f, 0.65625f),
    vec4(0.29003906f, 0.34375f, 0.4482422f, 0.65625f),
    vec4(0.5097656f, 0.34375f, 0.66796875f, 0.65625f),
    vec4(0.7294922f, 0.34375f, 0.8876953f, 0.65625f),
};
const vec4 KELVO_CHAPTER_STATUS_UV[KELVO_TRAY_NUM_POSITIONS] = {
    vec4(0.17773438f, 0.29101563f, 0.25585938f, 0.44726563f),
    vec4(0.39648438f, 0.29101563f, 0.47460938f, 0.44726563f),
    vec4(0.61621094f, 0.29101563f, 0.6953125f, 0.44726563f),
    vec4(0.8359375f, 0.29101563f, 0.9140625f, 0.44726563f),
};
const vec4 KELVO_CHAPTER_JEWEL_UV[KELVO_TRAY_NUM_POSITIONS] = {
    vec4(0.19238281f, 0.5859375f, 0.2421875f, 0.68359375f),
    vec4(0.41210938f, 0.5859375f, 0.46191406f, 0.68359375f),
    vec4(0.6308594f, 0.5859375f, 0.68066406f, 0.68359375f),
    vec4(0.85058594f, 0.5859375f, 0.9003906f, 0.68359375f),
};
// The summary place lies to the right of the four stage places, with u past 1, so it falls outside
// the painted tray.
const vec4 KELVO_CHAPTER_SUMMARY_UV(1.0507813f, 0.34375f, 1.2089844f, 0.65625f);

namespace {

const float PI = 3.14159265358979f;
const int TEX_TRAY_MASK = 513;
const int TEX_OBJECT_HIGHLIGHT = 511;
const int TEX_SUMMARY_BUTTON = 318;
const int TEX_PLAY = 200;
const int TEX_LOCKED = 207;
const int SPRITE_JEWEL = 49;
const int SKELETON_KEY_ITEM = 4;
const int HOST_OPTION_DUSTY_BOXES = 5;
const int SOUND_TRAY_OPEN = 23;
const int SOUND_TRAY_CLOSE = 24;
const int SOUND_UNLOCK = 45;

float screenW() { return uiGetScreenWidth(); }
float screenH() { return uiGetScreenHeight(); }

// Without a profile the tier is -1, and the tray code treats that as a tier with no stages.
int currentTier() { return g_currentProfile ? g_currentProfile->currentTier : -1; }

int trayStageCount(int tier) {
  // The tray has only four places, so a tier with more stages shows just its first four. An
  // invalid tier shows none.
  return kelvoIsValidTier(tier) ? std::min(kelvoGetTierNumStages(tier), KELVO_TRAY_NUM_POSITIONS) : 0;
}

int statusTexture(int stage) {
  // A stage shown as locked always gets the lock icon. A solved state of 1 or 2 uses the pack's
  // own icon when the pack defines one, and anything else falls back to the play icon.
  if (!kelvoIsStageShownUnlocked(stage)) return TEX_LOCKED;
  const int solved = kelvoGetStageSolvedState(stage);
  const kelvoPackVisuals* v = kelvoGetCurrentPackVisuals();
  if (v && solved == 1 && v->textures[13] >= 0) return v->textures[13];
  if (v && solved == 2 && v->textures[14] >= 0) return v->textures[14];
  return TEX_PLAY;
}

bool summaryShown(int tier) {
  // The summary button appears once the tier is solved at all, or at any time under the unlock-all
  // host option.
  return kelvoIsValidTier(tier) &&
         (kelvoGetTierSolvedState(tier) != 0 || g_kelvoState.hostOptions[KELVO_HOST_OPTION_UNLOCK_ALL]);
}


// Places the tray's buttons for the tray drawn at L (lifted) with rest rect T.
void placeTrayButtons(const kelvoTrayGeometry& g, const vec4& lifted) {
  // The tray body uses the rest rect scaled by the hit scale. The stage and status buttons follow
  // the lifted rect, so they move with the drawn art.
  const float hit = uiGetButtonHitScale();
  if (uiButton* tray = uiFindButton(KELVO_TRAY_BUTTON_TRAY)) uiButtonSetRectScaled(tray, g.rest, hit);
  for (int i = 0; i < KELVO_TRAY_NUM_POSITIONS; ++i) {
    if (uiButton* icon = uiFindButton(KELVO_TRAY_BUTTON_STAGE + i))
      uiButtonSetRect(icon, kelvoMapSubRect(lifted.x, lifted.y, lifted.z, lifted.w, KELVO_CHAPTER_ART_UV,
                                            KELVO_CHAPTER_ITEM_UV[i]));
    if (uiButton* status = uiFindButton(KELVO_TRAY_BUTTON_STATUS + i))
      uiButtonSetRect(status, kelvoMapSubRect(lifted.x, lifted.y, lifted.z, lifted.w, KELVO_CHAPTER_ART_UV,
                                              KELVO_CHAPTER_STATUS_UV[i]));
  }
}

vec4 liftedRect(const kelvoTrayGeometry& g) {
  // The art is shifted along y by 85% of its own height times the eased fade, and its size is
  // kept. For example, with h = 200 and eased = 0.5, it moves by 85.
  const float h = g.rect.w - g.rect.y;
  const float dy = 0.85f * g.eased * h;
  return vec4(g.rect.x, g.rect.y + dy, g.rect.z, g.rect.y + dy + h);
}

// The summary button's rect: right of the tray, as wide as the art's button
// place, pushed out of the tray as far as the screen allows.
vec4 summaryRect(const kelvoTrayGeometry& g, const vec4& lifted) {
  vec4 S = kelvoMapSubRect(lifted.x, lifted.y, lifted.z, lifted.w, KELVO_CHAPTER_ART_UV, KELVO_CHAPTER_SUMMARY_UV);
  const float sw = S.z - S.x;
  // The room is the space between the rest rect's right edge and the screen edge, capped at twice
  // the button width. The button is centred half that room past the animated right edge. For
  // example, with sw = 40 and 60 of room, size is 60 and the button spans rect.z+10 to rect.z+50.
  const float size = std::min(2.0f * sw, screenW() - g.rest.z);
  const float cx = g.rect.z + size * 0.5f;
  return vec4(cx - sw * 0.5f, S.y, cx + sw * 0.5f, S.w);
}

void focusCurrentStage() {
  if (!g_currentProfile) return;
  const int tier = currentTier();
  for (int i = 0; i < trayStageCount(tier); ++i) {
    if (kelvoGetTierStage(tier, i) != g_currentProfile->currentStage) continue;
    if (uiButton* b = uiFindButton(KELVO_TRAY_BUTTON_STAGE + i)) uiMoveFocus(b);
  }
}

void openStage(int stage) {
  kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
  // Only profiles that have uncovered a box go through the stage title layer. The dusty-boxes host
  // option sends them the direct way instead. The flag set here is read by kelvoDrawChapterTray to
  // stop drawing the tray under the stage and game pages.
  const bool revealed = g_currentProfile && (g_currentProfile->profileFlags & KELVO_PROFILE_BOX_REVEALED);
  if (revealed && !g_kelvoState.hostOptions[HOST_OPTION_DUSTY_BOXES]) {
    kelvoOpenStageTitle(stage, 1.5f, false);
    g_kelvoTray.stageTitleShown = true;
  } else {
    kelvoGoToStage(stage, 2.0f);
    g_kelvoTray.stageTitleShown = false;
  }
}

void pressStagePosition(int p) {
  const int tier = currentTier();
  // The press is ignored when the position is beyond this tier's stage count.
  if (p < 0 || p >= trayStageCount(tier)) return;
  const int stage = kelvoGetTierStage(tier, p);
  if (!kelvoIsValidStage(stage)) return;
  // A locked stage is rejected. The unlock offer uses the key dialog when the skeleton key item is
  // owned, and the coin dialog otherwise.
  if (!kelvoIsStageUnlocked(stage, false)) {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_REJECT);
    if (kelvoStoreIsOwned(SKELETON_KEY_ITEM))
      kelvoShowUnlockWithKeyDialog(0, stage);
    else
      kelvoShowUnlockWithCoinsDialog(0, stage);
    return;
  }
  openStage(stage);
}

}  // namespace

// ===========================================================================
// Geometry
// ===========================================================================

void kelvoGetTrayGeometry(bool squareShrinks, kelvoTrayGeometry* out) {
  // This is the unshifted case of kelvoGetTrayGeometryShifted.
  kelvoGetTrayGeometryShifted(squareShrinks, 0.0f, 0.0f, out);
}

void kelvoGetTrayGeometryShifted(bool squareShrinks, float restShift, float anchoredShift, kelvoTrayGeometry* out) {
  const float W = screenW(), H = screenH();
  const float hH = kelvoHudHeaderHeight();
  // The box takes 65% of the height below the header, or 70% of that on square screens when asked.
  // The tray is 60% of the box's height with a fixed aspect. For example, with H = 800 and a
  // header of 100, boxH is 455, trayH is 273 and trayW is about 712.
  float boxH = 0.65f * (H - hH);
  if (squareShrinks && engineIsSquareScreen()) boxH *= 0.7f;
  const float trayH = 0.6f * boxH;
  const float trayW = 2.609756f * trayH;
  // The box is centred vertically in the area below the header, and the tray sits at the box's
  // top.
  const float top = hH + (H - hH) * 0.5f - boxH * 0.5f;
  const float cy = top + trayH * 0.5f;
  const float cx = W * 0.5f + restShift;
  out->rest = vec4(cx - trayW * 0.5f, cy - trayH * 0.5f, cx + trayW * 0.5f, cy + trayH * 0.5f);
  float ax = 0.0f, ay = 0.0f;
  // The anchored rect takes its x from the third camera preset projected to the screen, and shares
  // the rest rect's y.
  const vec3& preset = kelvoGetCameraPresets()[2];
  kelvoStageToScreen(preset.x, preset.y, &ax, &ay);
  ax += anchoredShift;
  out->anchored = vec4(ax - trayW * 0.5f, cy - trayH * 0.5f, ax + trayW * 0.5f, cy + trayH * 0.5f);

  vec4 start = out->anchored, end = out->anchored;
  const int outgoing = uiGetOutgoingPage();
  const int current = uiGetCurrentPage();
  const bool leaving = uiGetSlot() == UI_SLOT_OUTGOING;
  // Coming in from a chapter select page, the tray grows from that page's card rect to the rest
  // rect. Going out to one, it moves from the card rect to the anchored rect. Any other case keeps
  // it anchored.
  if (!leaving && (outgoing == KELVO_PAGE_CHAPTERSELECT || outgoing == KELVO_PAGE_CHAPTERSELECT2)) {
    start = g_kelvoChapters.cardRect;
    end = out->rest;
  } else if (leaving && (current == KELVO_PAGE_CHAPTERSELECT || current == KELVO_PAGE_CHAPTERSELECT2)) {
    start = g_kelvoChapters.cardRect;
    end = out->anchored;
  }
  // Everything follows the page's fade, never the number of frames drawn.
  const float f = std::min(uiGetTransitionFade(), 1.0f);
  // Easing is a quarter sine, so a fade of 0.5 gives about 0.707. A fade of 1 or more snaps to the
  // end rect.
  out->eased = std::sin(f * PI * 0.5f);
  if (f < 1.0f) {
    const float e = out->eased;
    out->rect = vec4(start.x + (end.x - start.x) * e, start.y + (end.y - start.y) * e,
                     start.z + (end.z - start.z) * e, start.w + (end.w - start.w) * e);
  } else {
    out->rect = end;
  }
}

void kelvoDrawChapterTrayImage(int row, float x0, float y0, float x1, float y1, float alpha) {
  const kelvoChapterCard* card = kelvoGetChapterCard(row);
  // Chapters without tray art draw nothing here. The art is drawn through the shared tray mask
  // texture.
  if (card->trayTexture < 0) return;
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  rlRenderUVTex2(rlGetTexture(TEX_TRAY_MASK), 4, rlGetTexture(card->trayTexture), 7, 4, vec4(x0, y0, x1, y1),
                 KELVO_CHAPTER_ART_UV, KELVO_CHAPTER_ART_UV, vec4(1, 1, 1, alpha));
}

// ===========================================================================
// Pages 30 and 31
// ===========================================================================

// One enter for both tray pages: only the tray reached from the chapter
// select has the back, progress and store buttons.
void kelvo_chapterTrayEnter() {
  // Page 30 gets the header buttons, and page 31 does not.
  const bool fromSelect = uiThisPageID() == KELVO_PAGE_CHAPTERTRAY;
  if (fromSelect) kelvoChapterAddHeaderButtons();
  const int tier = currentTier();
  if (summaryShown(tier)) uiAddButtonCustom(KELVO_TRAY_BUTTON_SUMMARY, 0);
  uiAddButtonCustom(KELVO_TRAY_BUTTON_TRAY, UIBUTTON_FLAG_DRAW_OUTGOING | UIBUTTON_FLAG_NO_POINTER |
                                                UIBUTTON_FLAG_HIGHLIGHT_ONLY);
  for (int i = 0; i < trayStageCount(tier); ++i) {
    uiButton* icon = uiAddButtonCustom(KELVO_TRAY_BUTTON_STAGE + i, UIBUTTON_FLAG_DRAW_OUTGOING);
    uiButton* status =
        uiAddButtonCustom(KELVO_TRAY_BUTTON_STATUS + i, UIBUTTON_FLAG_DRAW_OUTGOING | UIBUTTON_FLAG_FOCUS_LINK);
    uiButtonLink(status, icon);
  }
  // The card index is set from the current tier, so the draw, which reads its tier from the card,
  // matches the buttons made here.
  kelvoSetChapterCardIndex(kelvoChapterCardOfTier(tier));
  // Rects before the first draw, so the page answers pointers at once.
  kelvoTrayGeometry g;
  kelvoGetTrayGeometry(true, &g);
  const vec4 lifted = liftedRect(g);
  placeTrayButtons(g, lifted);
  if (uiButton* summary = uiFindButton(KELVO_TRAY_BUTTON_SUMMARY))
    uiButtonSetRect(summary, summaryRect(g, lifted));

  if (uiButton* first = uiFindButton(KELVO_TRAY_BUTTON_STAGE)) uiMoveFocus(first);
  focusCurrentStage();
  // No open sound plays when page 31 hands over to this page.
  if (uiGetOutgoingPage() != KELVO_PAGE_CHAPTERTRAYNEXT) kelvoPlayMenuSound(SOUND_TRAY_OPEN);
  if (rubReveal* rub = kelvoGetRubSurface(0)) rub->prepare();
}

void kelvo_chapterTrayNextEnter() {
  kelvo_chapterTrayEnter();
  // Page 31 counts its wait from zero on each entry.
  g_pageTimer = 0.0f;
}

void kelvo_chapterTrayTick(bool live) {
  if (!live) return;
  kelvoHudTick(0, false, 3.0f, false);
  kelvoChapterPlaceHeaderButtons();
  if (!uiTakesInput()) return;
  const int pressed = uiGetPressedID();
  // Button 0 or the back key returns to whichever chapter select holds the current card's
  // category. The tray-close sound plays along with the back sound.
  if (pressed == 0 || uiBackPressed()) {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_BACK);
    kelvoPlayMenuSound(SOUND_TRAY_CLOSE);
    uiEnterPageRestore(kelvoChapterCardCategory(kelvoGetChapterCardIndex()) ? KELVO_PAGE_CHAPTERSELECT2
                                                                              : KELVO_PAGE_CHAPTERSELECT);
    uiSetTransitionTime(1.0f);
    return;
  }
  switch (pressed) {
    case -1:
      return;
    case KELVO_CHAPTER_BUTTON_PROGRESS:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      g_kelvoState.submenuFromGame = false;
      uiEnterPage(KELVO_PAGE_REWARDS, false);
      uiSetTransitionTime(1.5f);
      return;
    case KELVO_CHAPTER_BUTTON_STORE:
      kelvoOpenStore();
      return;
    case KELVO_TRAY_BUTTON_SUMMARY:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      kelvoOpenTierCard(currentTier(), false);
      return;
    case 4:
    // Presses on the tray body, and on id 4, do nothing. Without this case they would fall through
    // past the switch.
    case KELVO_TRAY_BUTTON_TRAY:
      return;
    default:
      break;
  }
  // Status ids are tested first because they sit above the stage ids. For example, pressed 12
  // gives position 2 and pressed 8 gives position 2 too.
  if (pressed >= KELVO_TRAY_BUTTON_STATUS)
    pressStagePosition(pressed - KELVO_TRAY_BUTTON_STATUS);
  else if (pressed >= KELVO_TRAY_BUTTON_STAGE)
    pressStagePosition(pressed - KELVO_TRAY_BUTTON_STAGE);
}

void kelvo_chapterTrayNextTick(bool live) {
  if (!live) return;
  kelvoHudTick(0, false, 3.0f, false);
  // The wait does not advance while a popup is open.
  if (uiPopupIsOpen()) return;
  g_pageTimer += engineGetBaseDeltaSecs();
  // The page waits while the scene is still moving to the next stage and until the timer passes
  // KELVO_TRAY_NEXT_WAIT.
  if (kelvoGetSceneState() == KELVO_SCENE_NEXT_STAGE || g_pageTimer <= KELVO_TRAY_NEXT_WAIT) return;
  if (!g_currentProfile) return;
  const int tier = currentTier();
  const bool lastOfTier = kelvoIsLastStageOfTier(g_currentProfile->currentStage);
  // After a tier's last stage, or a change of tier state, a solved tier shows its tier card first.
  // Play goes on only after the card closes, because it is opened with returnToPlay set. Otherwise
  // the page goes straight to the next play.
  if ((lastOfTier || g_tierStateChanged) && kelvoIsValidTier(tier) && kelvoGetTierSolvedState(tier) != 0) {
    kelvoOpenTierCard(tier, true);
    return;
  }
  kelvoGoToNextPlay();
  focusCurrentStage();
}

void kelvoDrawChapterTray(bool live) {
  const int current = uiGetCurrentPage();
  // Once a stage was opened through the title layer, the stage and game pages drop the tray at
  // once instead of fading it out.
  if ((current == KELVO_PAGE_STAGE || current == KELVO_PAGE_GAME) && g_kelvoTray.stageTitleShown) return;
  if (current == KELVO_PAGE_STORYENDING || (current >= KELVO_PAGE_LEADERBOARD1 && current <= KELVO_PAGE_LEADERBOARD3))
    return;
  // Every tray layer dims with the overlay dimming.
  const float a = 1.0f - g_ui.overlayDim;
  const int card = kelvoGetChapterCardIndex();
  const int tier = kelvoChapterCardTier(card);
  const kelvoChapterCard* info = kelvoGetChapterCard(card);

  kelvoTrayGeometry g;
  kelvoGetTrayGeometry(true, &g);
  const vec4 L = liftedRect(g);
  kelvoDrawChapterTrayImage(card, L.x, L.y, L.z, L.w, a);
  // Only the live page moves buttons, so an outgoing draw does not move the rects of the page
  // taking over.
  if (live) placeTrayButtons(g, L);

  const float pulse = uiGetFocusPulse();
  const float fade = uiGetTransitionFade();
  kelvoGame* game = kelvoGetCurrentGame();
  for (int i = 0; i < trayStageCount(tier); ++i) {
    const int stage = kelvoGetTierStage(tier, i);
    const vec4 icon = kelvoMapSubRect(L.x, L.y, L.z, L.w, KELVO_CHAPTER_ART_UV, KELVO_CHAPTER_ITEM_UV[i]);
    rlSetBlendMode(KELVO_BLEND_ALPHA);
    // Icons and their focus highlight need the chapter's atlas. Without it only the status and
    // jewel icons are drawn.
    if (info->atlasTexture >= 0) {
      rlRenderRect(rlGetTexture(info->atlasTexture), icon, kelvoGetAtlasCellUV(i, false), vec4(1, 1, 1, a));
      uiButton* b = uiFindButton(KELVO_TRAY_BUTTON_STAGE + i);
      if (b && uiTestFocusVisible(b)) {
        const vec4 c(1, 1, 1, a * pulse);
        rlRenderRect(rlGetTexture(info->atlasTexture), icon, kelvoGetAtlasCellUV(i, true), c);
        rlRenderRectFull(rlGetTexture(TEX_OBJECT_HIGHLIGHT), icon, c);
      }
    }
    const vec4 status = kelvoMapSubRect(L.x, L.y, L.z, L.w, KELVO_CHAPTER_ART_UV, KELVO_CHAPTER_STATUS_UV[i]);
    rlRenderRectFull(rlGetTexture(statusTexture(stage)), status, vec4(1, 1, 1, a));
    // The unlock shards and sound fire once per new unlock, because it is consumed here. They wait
    // until the fade is nearly done.
    if (live && fade > 0.95f && kelvoConsumeNewUnlock(KELVO_NEW_UNLOCK_STAGE, stage)) {
      kelvoEmitUnlockShards(status);
      kelvoPlayMenuSound(SOUND_UNLOCK);
    }
    if (game && kelvoAreStageJewelsCollected(stage)) {
      vec4 uv;
      const int tex = game->getSpriteUVRect(SPRITE_JEWEL, kelvoGetHeroVariant(-1, stage), &uv, false);
      if (tex >= 0)
        rlRenderRect(rlGetTexture(tex),
                     kelvoMapSubRect(L.x, L.y, L.z, L.w, KELVO_CHAPTER_ART_UV, KELVO_CHAPTER_JEWEL_UV[i]), uv,
                     vec4(1, 1, 1, a));
    }
  }

  uiButton* summary = uiFindButton(KELVO_TRAY_BUTTON_SUMMARY);
  // The fixed-header host option hides the summary button's art, but the button itself is still
  // added on enter.
  if (summary && summaryShown(tier) && !g_kelvoState.hostOptions[KELVO_HOST_OPTION_FIXED_HEADER]) {
    const vec4 S = summaryRect(g, L);
    if (live) uiButtonSetRect(summary, S);
    const float pa = uiGetAlpha();
    rlSetBlendMode(KELVO_BLEND_ALPHA);
    rlRenderRectFull(rlGetTexture(TEX_SUMMARY_BUTTON), S, vec4(1, 1, 1, pa));
    if (uiTestFocusVisible(summary)) {
      const vec4 c(1, 1, 1, pa * pulse);
      rlSetBlendMode(KELVO_BLEND_ADD);
      rlRenderRectFull(rlGetTexture(TEX_SUMMARY_BUTTON), S, c);
      rlSetBlendMode(KELVO_BLEND_ALPHA);
      // The focus glow reaches 5% past each side of the button, and is drawn at three quarters of
      // the pulse alpha.
      const float gx = 0.05f * (S.z - S.x), gy = 0.05f * (S.w - S.y);
      rlRenderRectFull(rlGetTexture(TEX_OBJECT_HIGHLIGHT), vec4(S.x - gx, S.y - gy, S.z + gx, S.w + gy),
                       vec4(c.x, c.y, c.z, c.w * 0.75f));
    }
  }

  // The box is drawn after the tray and its icons, over them, at the animated rect.
  kelvoDrawChapterBox(card, g.rect, a, false);
  // The page taking over draws its own header.
  if (live) kelvoHudDrawHeader();
}
