/*
 * Draws and runs the level select map (page 9) and the map shown after a stage (page 10). Each
 * tier is a row in world space at its list position, holding its stage paintings and an optional
 * name plaque; the rects are turned into screen rects through the stage camera. Scrolling moves in
 * whole rows: kelvoGetLevelSelectRows derives row height and bounds, and the profile's
 * tierScrolledTo holds the row between visits. Enter adds a button per shown stage and tier, and
 * the draw pass sets their rects each frame, so hit areas follow the camera and scroll. Tick reads
 * those buttons for presses, while page 10 has none and moves on by itself after a delay.
 */
#include "puzzle/pages/kelvoPagesLevelSelect.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "input/input.h"
#include "input/touch.h"
#include "puzzle/app/kelvo.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesArt.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/view/kelvoUnlock.h"
#include "render/rl.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "util/str_util.h"

namespace {

// Camera preset indices: page 9 browses with the first, page 10 shows the map with the second.
const int PRESET_MAP = 2;
const int PRESET_MAP_AFTER_STAGE = 3;
const int TEX_ICON_PROGRESS = 280;
const int TEX_ICON_STORE = 275;
const int TEX_FRAME_HIGHLIGHT = 232;
const int VISUALS_PLAQUE = 32;
const int VISUALS_FRAME_ATLAS = 33;
const int TIER_FLAG_PLAQUE = 0x2;
const int PACK_FLAG_LIGHT_TINT = 0x2;
const int SKELETON_KEY_ITEM = 4;
const int STRING_TIER_LOCKED = 679;
const int HUD_MESSAGE_MAP = 23;
const int UNLOCK_KIND_STAGE = 0;
// Scales only the colour channels of a held stage, so its alpha is unchanged.
const float HELD_DARKEN = 0.7f;
const float HIGHLIGHT_ALPHA = 0.8f;
// Grey factor for locked paintings and for the names of unsolved tiers.
const float LOCKED_GREY = 0.6f;
// Shifts the rounding point of a dragged row away from one half: 0.1 when the scroll velocity is
// positive, 0.9 otherwise.
const float DRAG_SNAP = 0.4f;

// The frame atlas rows by stage state: unsolved, solved, perfect, locked.
const vec4 FRAME_UV[4] = {
    vec4(0.04f, 0.0f, 0.96f, 0.175781f),
    vec4(0.04f, 0.177734f, 0.96f, 0.351562f),
    vec4(0.04f, 0.353516f, 0.96f, 0.527344f),
    vec4(0.04f, 0.529297f, 0.96f, 0.703125f),
};
// Index into FRAME_UV; the solved states of unlocked stages are clamped to 0..2, so this fourth
// row is reached only when locked.
const int FRAME_STATE_LOCKED = 3;

// Falls back to 320 when the engine's value is not positive, so the screen-to-reference ratios
// never divide by zero.
float referenceHeight() { return g_engine.referenceHeight > 0.0f ? g_engine.referenceHeight : 320.0f; }

// May be null; every caller tests it before use.
kelvoProfile* profile() { return g_currentProfile; }

// The z component scales how many screen pixels a world unit takes for that preset.
vec3 preset(int i) { return kelvoGetCameraPresets()[i]; }

// -1 when no pack visuals exist; callers skip the draw on a negative texture.
int visualsTexture(int index) {
  const kelvoPackVisuals* v = kelvoGetCurrentPackVisuals();
  return v ? v->textures[index] : -1;
}

// World rects of a tier's row: stage i's frame, and the tier's plaque.
vec4 stageFrameWorld(int tier, int i) {
  const kelvoTierInfo* info = kelvoGetTierInfo(tier);
  // SizeA is the step between rows (y) and columns (x), SizeB the origin of the first frame and
  // SizeC a frame's size; the pack's world offset shifts the whole map.
  const float rowY = (float)info->listPosition * kelvoLevelSelectSizeA.y;
  int column = i;
  float firstX = kelvoLevelSelectSizeB.x;
  // A two-stage tier starts half a column in, at 0.5 and 1.5 columns; a single stage takes column
  // 1.
  if (info->numStages == 2) firstX = kelvoLevelSelectSizeB.x + 0.5f * kelvoLevelSelectSizeA.x;
  if (info->numStages == 1) column = 1;
  vec3 o;
  kelvoGetPackWorldOffset(&o);
  const float x0 = firstX + (float)column * kelvoLevelSelectSizeA.x + o.x;
  const float y0 = kelvoLevelSelectSizeB.y + rowY + o.y;
  return vec4(x0, y0, x0 + kelvoLevelSelectSizeC.x, y0 + kelvoLevelSelectSizeC.y);
}

// Same row step as the frames, but SizeD is the plaque origin and SizeE its size.
vec4 plaqueWorld(int tier) {
  vec3 o;
  kelvoGetPackWorldOffset(&o);
  const float rowY = (float)kelvoGetTierInfo(tier)->listPosition * kelvoLevelSelectSizeA.y;
  const float x0 = kelvoLevelSelectSizeD.x + o.x, y0 = kelvoLevelSelectSizeD.y + rowY + o.y;
  return vec4(x0, y0, x0 + kelvoLevelSelectSizeE.x, y0 + kelvoLevelSelectSizeE.y);
}

// Positive components move each edge outward: x and y are taken off the left and top, z and w
// added to the right and bottom.
vec4 grow(const vec4& r, const vec4& by) { return vec4(r.x - by.x, r.y - by.y, r.z + by.z, r.w + by.w); }

vec4 toScreen(const vec4& world) {
  vec4 r;
  kelvoStageToScreen(world.x, world.y, &r.x, &r.y);
  kelvoStageToScreen(world.z, world.w, &r.z, &r.w);
  return r;
}

// Enter and draw both use this test, so a painting is drawn exactly where a button was added for
// it.
bool stageShown(int tier, int stage) { return kelvoTierShowsLockedStages(tier) || kelvoIsStageUnlocked(stage, false); }

bool tierShown(int tier) { return kelvoIsTierInCurrentPack(tier); }

// Keys and pads always pass, and so does a pointer with no position; a pointer press counts only
// at or below the header's current bottom edge, so a tap on the header over the map opens nothing.
bool pointerTakesMapPress() {
  const int device = inputGetLastDevice();
  if (device != INPUT_DEVICE_POINTER && device != INPUT_DEVICE_MOUSE) return true;
  const vec2* p = touchGetPosition();
  return !p || p->y >= g_kelvoHud.headerCurrent;
}

void setMapCameraTarget(int presetIndex) {
  const vec3 p = preset(presetIndex);
  const float z = p.z != 0.0f ? p.z : 1.0f;
  // Screen pixels per world unit at this preset. Example: screen 640, reference 320, z 1 gives 2,
  // so a scroll of 200 pixels lifts the target by 100 units; a zero z counts as 1 here only.
  const float perRow = (uiGetScreenHeight() / referenceHeight()) * z;
  g_kelvoCamera.target = vec3(p.x, p.y + uiGetScrollPos() / perRow, p.z);
}

// Unlocked stages open their title; locked ones offer the key dialog when the skeleton key item is
// owned, or else the coins dialog with a reject sound.
void pressStage(int stage) {
  if (kelvoIsStageUnlocked(stage, false)) {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
    kelvoOpenStageTitle(stage, 1.5f, false);
  } else if (kelvoStoreIsOwned(SKELETON_KEY_ITEM)) {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
    kelvoShowUnlockWithKeyDialog(UNLOCK_KIND_STAGE, stage);
  } else {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_REJECT);
    kelvoShowUnlockWithCoinsDialog(UNLOCK_KIND_STAGE, stage);
  }
}

void pressTier(int tier) {
  // A tier card opens once the tier has any solved state or the host option unlocks all; otherwise
  // the HUD shows the locked text for 3 seconds.
  if (kelvoGetTierSolvedState(tier) != 0 || g_kelvoState.hostOptions[KELVO_HOST_OPTION_UNLOCK_ALL]) {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
    kelvoOpenTierCard(tier, false);
  } else {
    kelvoHudSetCustomText(strGet(STRING_TIER_LOCKED), 3.0f);
    kelvoPlayMenuSound(KELVO_SOUND_MENU_REJECT);
  }
}

void placeHeaderButtons() {
  const float s = uiGetScale();
  // Negative while the header is slid up, so the back button rides up with it; dy is 0 once the
  // header is fully down.
  const float dy = g_kelvoHud.headerCurrent - kelvoHudHeaderHeight();
  if (uiButton* back = uiFindButton(KELVO_BACK_BUTTON)) {
    const vec4 r = kelvoGetHeaderButtonRect();
    const vec4 hit = kelvoGetHeaderButtonTouchRect();
    // The header rects are in unscaled units and take the UI scale here; the progress and store
    // rects come from the HUD ready to use.
    uiButtonSetRects(back, vec4(r.x * s, r.y * s + dy, r.z * s, r.w * s + dy),
                     vec4(hit.x * s, hit.y * s + dy, hit.z * s, hit.w * s + dy));
  }
  vec4 r;
  if (uiButton* progress = uiFindButton(KELVO_LEVELSELECT_BUTTON_PROGRESS)) {
    kelvoHudProgressButtonRect(&r);
    uiButtonSetRect(progress, r);
  }
  if (uiButton* store = uiFindButton(KELVO_LEVELSELECT_BUTTON_STORE)) {
    kelvoHudStoreButtonRect(&r);
    uiButtonSetRect(store, r);
    // The store button hides whenever there are no offers, even if it was added earlier.
    uiButtonSetVisible(store, kelvoStoreHasOffers());
  }
}

void addSpriteButton(int id, int texture) {
  uiButton* b = uiAddButtonCustom(id, 0);
  // The sprite is set only when its texture is ready; otherwise the button stays without one.
  if (kelvoPageTextureReady(texture)) uiButtonMakeSprite(b, rlGetTexture(texture));
}

// Moves the map so the focused stage's tier keeps a row of room to either edge.
void followFocusedStage(float* target, const kelvoLevelSelectRows& rows) {
  kelvoProfile* p = profile();
  // Turns the focused button id into a stage number; ids of other buttons give invalid stages and
  // are ignored.
  const int focused = uiGetSelectedID() - KELVO_LEVELSELECT_FIRST_STAGE_BUTTON;
  // A drag owns the scroll, so focus does not move it meanwhile.
  if (!p || !kelvoIsValidStage(focused) || touchIsDragging()) return;
  if (focused != p->currentStage) {
    const int lp = kelvoGetTierInfo(kelvoGetStageTier(focused))->listPosition;
    // Scrolls only when the tier's row is within one row of the top or bottom of the view.
    // Example: scrolled to 4 with 5 rows visible, rows 5..7 stay put, while row 4 or row 8 and
    // beyond becomes the new top row.
    if (lp < p->tierScrolledTo + 1 || lp >= p->tierScrolledTo + rows.visible - 1) {
      p->tierScrolledTo = lp;
      *target = (float)lp * rows.rowHeight;
    }
  }
  // The current stage takes the focus only after the transition has fully faded in.
  if (uiGetTransitionFade() >= 1.0f) p->currentStage = focused;
}

void snapDraggedRow(const kelvoLevelSelectRows& rows) {
  kelvoProfile* p = profile();
  if (!p) return;
  const float at = uiGetScrollPos() / rows.rowHeight;
  // Example: at 3.3 rows with positive velocity, 0.3 beats 0.1 and the row becomes 4; with
  // velocity at or below zero, 0.3 stays under 0.9 and the row is 3.
  const float threshold = uiGetScrollVelocity() > 0.0f ? 0.5f - DRAG_SNAP : 0.5f + DRAG_SNAP;
  const float whole = std::floor(at);
  const int row = (int)whole + (at - whole > threshold ? 1 : 0);
  // Clamped to the map's rows; only the profile's row is set, the scroll target is left to tick.
  p->tierScrolledTo = std::max(rows.minRow, std::min(row, rows.maxRow));
}

// Pass 0 draws paintings, pass 1 the frames, the button rects and the highlight; the draw runs
// pass 0 over every tier first, so no painting covers a neighbour's frame.
void drawStageRow(int tier, int pass, bool live, bool highlightCurrent) {
  const kelvoTierInfo* info = kelvoGetTierInfo(tier);
  // Pack info can be null, which leaves the light tint off.
  const bool lit = (kelvoGetContentPackInfo(info->contentPack) &&
                    (kelvoGetContentPackInfo(info->contentPack)->flags & PACK_FLAG_LIGHT_TINT));
  for (int i = 0; i < info->numStages && i < KELVO_MAX_STAGES_PER_TIER; ++i) {
    const int stage = info->stages[i];
    if (!kelvoIsValidStage(stage) || !stageShown(tier, stage)) continue;
    const vec4 frameW = stageFrameWorld(tier, i);
    vec4 colour(1, 1, 1, 1);
    kelvoApplyLightTint(lit, vec2(frameW.x, frameW.y), &colour);
    // Buttons are looked up only on a live draw, so held darkening and rect updates stop during
    // transitions.
    uiButton* button = live ? uiFindButton(KELVO_LEVELSELECT_FIRST_STAGE_BUTTON + stage) : nullptr;
    if (button && uiButtonIsHeld(button)) colour = vec4(colour.x * HELD_DARKEN, colour.y * HELD_DARKEN,
                                                        colour.z * HELD_DARKEN, colour.w);
    const vec4 frame = toScreen(frameW);
    const vec4 outer = toScreen(grow(frameW, kelvoLevelSelectRectB));
    if (pass == 0) {
      kelvoDrawStagePainting(0, kelvoGetCurrentPackVisualsIndex(), stage, frame.x, frame.y, frame.z, frame.w, outer.x, outer.y, outer.z, outer.w,
                             colour, uiGetAlpha());
      continue;
    }
    // The hit rect is the grown outer frame, reset every draw so it follows scroll and camera.
    if (button) uiButtonSetRect(button, outer);
    kelvoDrawStagePainting(1, kelvoGetCurrentPackVisualsIndex(), stage, frame.x, frame.y, frame.z, frame.w, outer.x, outer.y, outer.z, outer.w,
                           colour, uiGetAlpha());
    // highlightCurrent comes from the draw: a stage holds focus or page 10 is shown.
    if (highlightCurrent && profile() && stage == profile()->currentStage)
      kelvoDrawPageTexture(TEX_FRAME_HIGHLIGHT, toScreen(grow(frameW, kelvoLevelSelectRectA)), vec4(0, 0, 1, 1),
                           vec4(1, 1, 1, HIGHLIGHT_ALPHA * uiGetAlpha()));
  }
}

void drawPlaque(int tier, int pass, bool live) {
  const kelvoTierInfo* info = kelvoGetTierInfo(tier);
  // Tiers without the plaque flag draw no plaque and get no rect for their button here.
  if (!(info->flags & TIER_FLAG_PLAQUE)) return;
  const vec4 world = plaqueWorld(tier);
  const vec4 r = toScreen(world);
  const float a = uiGetAlpha();
  const bool solved = kelvoGetTierSolvedState(tier) != 0;
  if (pass == 0) {
    vec4 colour(1, 1, 1, a);
    const kelvoContentPack* pack = kelvoGetContentPackInfo(info->contentPack);
    kelvoApplyLightTint(pack && (pack->flags & PACK_FLAG_LIGHT_TINT), vec2(world.x, world.y), &colour);
    const int plaque = visualsTexture(VISUALS_PLAQUE);
    if (plaque >= 0) kelvoDrawPageTexture(plaque, r, vec4(0, 0, 1, 1), colour);
    if (live) {
      if (uiButton* b = uiFindButton(KELVO_LEVELSELECT_FIRST_TIER_BUTTON + tier)) {
        const float s = uiGetScale();
        // The hit rect is inset 10 scaled pixels at the top and right of the drawn plaque.
        uiButtonSetRectEdges(b, r.x, r.y + 10.0f * s, r.z - 10.0f * s, r.w);
        if (uiTestFocusVisible(b))
          kelvoDrawPageTexture(TEX_FRAME_HIGHLIGHT, toScreen(grow(world, kelvoLevelSelectRectD)), vec4(0, 0, 1, 1),
                               vec4(1, 1, 1, HIGHLIGHT_ALPHA * a));
      }
    }
    return;
  }
  // Pass 1 prints the tier name centred, at 0.636 of the plaque height, grey while the tier is
  // unsolved.
  CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT);
  if (!font) return;
  const float h = r.w - r.y;
  const float grey = solved ? 1.0f : LOCKED_GREY;
  fontSetHeight(font, 0.636f * h);
  fontSetAlign(font, 1, 4);
  fontPrintShadowed(font, 0.5f * (r.x + r.z), 0.5f * (r.y + r.w), strGet(info->nameStrId), vec4(grey, grey, grey, a),
                    vec4(0, 0, 0, a));
}

}  // namespace

// ---- scrolling -----------------------------------------------------------------------

kelvoLevelSelectRows kelvoGetLevelSelectRows(int presetIndex) {
  kelvoLevelSelectRows rows;
  float mn = 0.0f, mx = 0.0f;
  kelvoGetPackCameraRange(&mn, &mx, true);
  // No available pack leaves the range empty (min above max): a map of one row.
  if (mn > mx) mn = mx = 0.0f;
  const float z = preset(presetIndex).z;
  // Pixels per row. Example: z 1, screen 640, reference 320, SizeA.y 50 gives 100 pixels.
  rows.rowHeight = (z > 0.0f ? z : 1.0f) * (uiGetScreenHeight() / referenceHeight()) * kelvoLevelSelectSizeA.y;
  // Rows that fit under the header, at least 1. Example: (640 - 80) / 100 = 5.6, so 5.
  rows.visible = std::max(1, (int)((uiGetScreenHeight() - kelvoHudHeaderHeight()) / rows.rowHeight));
  rows.minRow = (int)std::floor(mn);
  // The last top row that still fills the view, never below minRow. Example: mn 0, mx 12.4, 5
  // visible gives 7.
  rows.maxRow = std::max(rows.minRow, (int)std::floor(mx) - rows.visible);
  return rows;
}

void kelvoSetupLevelSelectScroll() {
  const kelvoLevelSelectRows rows = kelvoGetLevelSelectRows(PRESET_MAP);
  int row = rows.minRow;
  if (kelvoProfile* p = profile()) {
    // A saved row from another pack or screen size is clamped before use and written back.
    p->tierScrolledTo = std::max(rows.minRow, std::min(p->tierScrolledTo, rows.maxRow));
    row = p->tierScrolledTo;
  }
  uiSetScrollable(UI_SCROLL_VERTICAL, UI_SCROLL_MANUAL | UI_SCROLL_WHOLE_UNITS);
  uiSetScrollPos((float)row * rows.rowHeight);
}

// ---- page 9 ------------------------------------------------------------------------------

void kelvo_levelSelectEnter() {
  // Scrolling is set first so the map opens on the saved row.
  kelvoSetupLevelSelectScroll();
  g_pageTimer = 0.0f;
  kelvoAddBackButton();
  addSpriteButton(KELVO_LEVELSELECT_BUTTON_PROGRESS, TEX_ICON_PROGRESS);
  if (kelvoStoreHasOffers()) addSpriteButton(KELVO_LEVELSELECT_BUTTON_STORE, TEX_ICON_STORE);
  const int current = profile() ? profile()->currentStage : -1;
  for (int tier = 0; tier < KELVO_NUM_TIERS; ++tier) {
    if (!tierShown(tier)) continue;
    const kelvoTierInfo* info = kelvoGetTierInfo(tier);
    for (int i = 0; i < info->numStages && i < KELVO_MAX_STAGES_PER_TIER; ++i) {
      const int stage = info->stages[i];
      if (!kelvoIsValidStage(stage) || !stageShown(tier, stage)) continue;
      uiButton* b = uiAddButtonCustom(KELVO_LEVELSELECT_FIRST_STAGE_BUTTON + stage, 0);
      // Keys and pads start on the current stage when its button is shown.
      if (stage == current) uiMoveFocus(b);
    }
  }
  for (int tier = 0; tier < KELVO_NUM_TIERS; ++tier)
    if (tierShown(tier)) uiAddButtonCustom(KELVO_LEVELSELECT_FIRST_TIER_BUTTON + tier, 0);
}

void kelvo_levelSelectTick(bool live) {
  // Runs before the live test so the header buttons follow the header's slide during transitions
  // too.
  placeHeaderButtons();
  if (!live) return;
  setMapCameraTarget(PRESET_MAP);
  const int pressed = uiGetPressedID();
  kelvoHudTick(HUD_MESSAGE_MAP, false, 3.0f, false);

  const kelvoLevelSelectRows rows = kelvoGetLevelSelectRows(PRESET_MAP);
  float target = uiGetScrollTarget();
  if (touchIsReleased() && uiIsTopSlot()) {
    const vec2* at = touchGetPosition();
    const vec2* start = touchGetDragStart();
    // On release the target moves back by a quarter of the drag. Example: scroll 300, dragged 200
    // pixels down, target 250; never below 0.
    if (at && start) target = std::max(0.0f, uiGetScrollPos() - 0.25f * (at->y - start->y));
  }
  followFocusedStage(&target, rows);
  // Keeps the target between the first and last top rows, in pixels.
  target = std::max((float)rows.minRow * rows.rowHeight, std::min(target, (float)rows.maxRow * rows.rowHeight));
  uiUpdateScroll(target);
  if (touchIsDragging()) {
    // While dragging, only the nearest row is recorded and presses are ignored.
    snapDraggedRow(rows);
    return;
  }
  if (!uiTakesInput()) return;
  if (pressed == KELVO_BACK_BUTTON || uiBackPressed()) {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_BACK);
    uiEnterPageRestore(kelvoGetMainMenuPage());
    return;
  }
  if (pressed == KELVO_LEVELSELECT_BUTTON_PROGRESS || pressed == KELVO_LEVELSELECT_BUTTON_STORE) {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
    // Marks the next page as entered from the menus rather than from the game.
    g_kelvoState.submenuFromGame = false;
    uiEnterPage(pressed == KELVO_LEVELSELECT_BUTTON_PROGRESS ? KELVO_PAGE_REWARDS : KELVO_PAGE_STORE, false);
    uiSetTransitionTime(1.25f);
    return;
  }
  // Pointer presses over the header reach neither stages nor tiers.
  if (!pointerTakesMapPress()) return;
  // Stage ids come first; any id outside both ranges, -1 included, fails both validity tests and
  // does nothing.
  const int stage = pressed - KELVO_LEVELSELECT_FIRST_STAGE_BUTTON;
  if (kelvoIsValidStage(stage)) {
    pressStage(stage);
    return;
  }
  const int tier = pressed - KELVO_LEVELSELECT_FIRST_TIER_BUTTON;
  if (kelvoIsValidTier(tier)) pressTier(tier);
}

// ---- page 10 -------------------------------------------------------------------------------

void kelvo_levelSelectNextEnter() {
  // Page 10 adds no buttons; it only restores the scroll.
  kelvoSetupLevelSelectScroll();
  g_pageTimer = 0.0f;
}

void kelvo_levelSelectNextTick(bool live) {
  if (!live) return;
  kelvoProfile* p = profile();
  const kelvoLevelSelectRows rows = kelvoGetLevelSelectRows(PRESET_MAP_AFTER_STAGE);
  if (p && kelvoIsValidStage(p->currentStage)) {
    p->currentTier = kelvoGetStageTier(p->currentStage);
    // Each live tick puts the current stage's tier row at the top, capped at the last top row.
    p->tierScrolledTo = std::min(kelvoGetTierInfo(p->currentTier)->listPosition, rows.maxRow);
    uiUpdateScroll((float)p->tierScrolledTo * rows.rowHeight);
  }
  setMapCameraTarget(PRESET_MAP_AFTER_STAGE);
  kelvoHudTick(0, false, 3.0f, false);
  g_pageTimer += engineGetBaseDeltaSecs();
  // Waits for a profile, for the scene to leave the next-stage state and for the delay to pass.
  if (!p || kelvoGetSceneState() == KELVO_SCENE_NEXT_STAGE || g_pageTimer <= KELVO_LEVELSELECT_NEXT_DELAY) return;
  // Nothing moves on under a layer: the tier card's replay moves the current
  // stage, and the card goes on to the next play itself when it closes.
  if (uiPopupIsOpen()) return;
  const int stage = p->currentStage;
  // The tier card opens after the last stage of a solved tier, unless that stage is a tutorial or
  // bonus; any other stage goes straight to the next play.
  const bool tierDone = kelvoIsValidStage(stage) && kelvoIsLastStageOfTier(stage) &&
                        kelvoGetTierSolvedState(p->currentTier) != 0 && !kelvoIsStageTutorial(stage) &&
                        !kelvoIsStageBonus(stage);
  if (tierDone)
    kelvoOpenTierCard(p->currentTier, true);
  else
    kelvoGoToNextPlay();
}

// ---- drawing ---------------------------------------------------------------------------------

void kelvoDrawStagePainting(int mode, int atlas, int stage, float px0, float py0, float px1, float py1, float fx0,
                            float fy0, float fx1, float fy1, const vec4& colour, float alpha) {
  if (!kelvoIsValidStage(stage)) return;
  const bool unlocked = kelvoIsStageUnlocked(stage, false);
  // Mode 0 draws only the painting, 1 only the frame, any other value both.
  if (mode != 1) {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    const int texture = kelvoGetStagePainting(unlocked, atlas, stage, &u0, &v0, &u1, &v1);
    // Locked paintings are darkened by the grey factor; alpha multiplies only the colour's own
    // alpha.
    const float grey = unlocked ? 1.0f : LOCKED_GREY;
    kelvoDrawPageTexture(texture, vec4(px0, py0, px1, py1), vec4(u0, v0, u1, v1),
                         vec4(grey * colour.x, grey * colour.y, grey * colour.z, alpha * colour.w));
  }
  if (mode != 0) {
    const int frame = visualsTexture(VISUALS_FRAME_ATLAS);
    if (frame < 0) return;
    // Frame state: 0..2 from the solved state when unlocked, 3 when locked.
    const int state = unlocked ? std::max(0, std::min(kelvoGetStageSolvedState(stage), 2)) : FRAME_STATE_LOCKED;
    kelvoDrawPageTexture(frame, vec4(fx0, fy0, fx1, fy1), FRAME_UV[state],
                         vec4(colour.x, colour.y, colour.z, alpha * colour.w));
  }
}

void kelvoDrawStagePaintingAt(int atlas, int stage, float cx, float cy, float w, float h, float alpha) {
  // The painting spans 0.86 of the frame around the centre. Example: w 100 gives a painting 86
  // wide inside a 100 wide frame.
  kelvoDrawStagePainting(-1, atlas, stage, cx - 0.43f * w, cy - 0.43f * h, cx + 0.43f * w, cy + 0.43f * h,
                         cx - 0.5f * w, cy - 0.5f * h, cx + 0.5f * w, cy + 0.5f * h, kelvoWhite, alpha);
}

void kelvo_levelSelectDraw(bool live) {
  // Not live, the map is drawn only as the outgoing page 9 or 10, and not when page 9 is coming
  // in, since that page draws the map itself.
  if (!live) {
    const int replacing = uiGetCurrentPage();
    const int outgoing = uiGetOutgoingPage();
    if (replacing == KELVO_PAGE_LEVELSELECT ||
        (outgoing != KELVO_PAGE_LEVELSELECT && outgoing != KELVO_PAGE_LEVELSELECTNEXT))
      return;
  }
  const bool ownPage = uiThisPageID() == KELVO_PAGE_LEVELSELECT || uiThisPageID() == KELVO_PAGE_LEVELSELECTNEXT;
  // Button rects are updated only when live and this is one of the two map pages.
  const bool buttons = live && ownPage;
  const int focused = uiGetSelectedID() - KELVO_LEVELSELECT_FIRST_STAGE_BUTTON;
  const bool highlight = kelvoIsValidStage(focused) || uiThisPageID() == KELVO_PAGE_LEVELSELECTNEXT;
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  // Paintings of every tier before any frame, then plaque images before any plaque names.
  for (int pass = 0; pass < 2; ++pass)
    for (int tier = 0; tier < KELVO_NUM_TIERS; ++tier)
      if (tierShown(tier)) drawStageRow(tier, pass, buttons, highlight);
  for (int pass = 0; pass < 2; ++pass)
    for (int tier = 0; tier < KELVO_NUM_TIERS; ++tier)
      if (tierShown(tier)) drawPlaque(tier, pass, buttons);
  // The header is drawn only on a live draw.
  if (live) kelvoHudDrawHeader();
}
