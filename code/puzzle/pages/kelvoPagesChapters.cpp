// Chapter cards and the chapter select pages.
#include "puzzle/pages/kelvoPagesChapters.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "fx/particle.h"
#include "online/store.h"
#include "puzzle/app/kelvoStore.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/view/kelvoUnlock.h"
#include "puzzle/pages/kelvoPages.h"
#include "render/rl.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "util/str_util.h"

// Shared page state: cardRect is the chosen card's box rect, read and written through
// kelvoGetChapterCardRect and kelvoSetChapterCardRect; cardBase and cardBaseSet keep each card's
// three rects from the last live tick, for the slide-out.
static kelvoChaptersState s_chapters;

// One row per chapter card; the code reads each row's contentPack, tier, flags, product,
// boxTexture and atlasTexture. A row whose tier is -1 is labelled with the bundle string and gets
// no status icon. Row order is the order cards are listed and searched.
const kelvoChapterCard kelvoChapterCards[KELVO_NUM_CHAPTER_CARDS] = {
    {0, 20, 4, -1, 1, 519, 518, 520, 27, 1},
    {0, 21, 4, -1, 1, 522, 521, 523, 28, 3},
    {0, 22, 4, -1, 1, 516, 515, 517, 29, 4},
    {0, -1, 4, 10, 1, 542, -1, -1, -1, -1},
    {0, 23, 4, 11, 1, 528, 527, 529, 30, 5},
    {0, 24, 4, 12, 1, 531, 530, 532, 32, 6},
    {0, 25, 4, 13, 1, 525, 524, 526, 33, 8},
    {0, 26, 4, 14, 1, 537, 536, 538, 34, 9},
    // Rows 8 and 9 borrow art of other rows: their own textures are never loaded.
    {0, 27, 4, 15, 1, 534, 533, 523, 35, 10},
    {0, 28, 4, 16, 1, 540, 524, 541, 36, 11},
    {0, 29, 5, -1, 1, 544, 543, 545, -1, -1},
    {0, 30, 5, -1, 1, 547, 546, 548, -1, -1},
};

// Sub-rects in UV space: the art UV crops the box textures, the label icon UV places the status
// icon inside the label strip, the highlight UV crops the focus frame, and the ribbon UV places
// the price ribbon in the box, its right edge past 1 so the ribbon sticks out beyond the box.
const vec4 KELVO_CHAPTER_ART_UV(0.021484375f, 0.14257813f, 0.9814453f, 0.90234375f);
const vec4 KELVO_CHAPTER_LABEL_ICON_UV(0.8105469f, 0.2109375f, 0.9355469f, 0.7109375f);
const vec4 KELVO_CHAPTER_HIGHLIGHT_UV(0.056640625f, 0.01953125f, 0.9433594f, 0.98046875f);
const vec4 KELVO_CHAPTER_RIBBON_UV(0.5566406f, 0.0625f, 1.0351563f, 0.46875f);

namespace {

const int TEX_CHAPTER_UI = KELVOTEX_CHAPTER_UI;
const int TEX_SELECTION_HIGHLIGHT = KELVOTEX_SELECTION_HIGHLIGHT;
const int TEX_BOX_MASK = KELVOTEX_CHAPTER_BOX_MASK;
const int TEX_BOX_DUST = KELVOTEX_CHAPTER_BOX_DUST;
const int TEX_PADLOCK_SHARD = KELVOTEX_PADLOCK_SHARD;
const int TEX_PLAY = KELVOTEX_CHAPTER_PLAY_BUTTON;
const int TEX_LOCKED = KELVOTEX_TICKLOCKED_CHALLENGES;
const int TEX_RIBBON = KELVOTEX_RIBBON;
const int TEX_ICON_PROGRESS = KELVOTEX_ICON_PROGRESS;
const int TEX_ICON_STORE = KELVOTEX_ICON_STORE;
const int STRING_BUNDLE = 1316;
const int BUNDLE_ITEM = 10;
const int ABILITY_BUNDLE_ITEM = 7;
// Bits and indices tested below against pack flags, tier flags, host options and profile flags.
const int PACK_FLAG_DUSTY_BOXES = 0x2000;
const int TIER_FLAG_PRICED = 0x40;
const int HOST_OPTION_DUSTY_BOXES = 5;
const int HOST_OPTION_STORY_OVERRIDE = 6;
const int HOST_OPTION_ENDING_SEEN = 9;
const int PROFILE_ENDING_SEEN = 0x80000;
const int SKELETON_KEY_ITEM = 4;
const int SOUND_UNLOCK = KELVOSND_UI_UNLOCK;
// Room between a card's name and its status icon, as a share of the strip's width.
const float CARD_NAME_ICON_GAP = 0.015f;

float screenW() { return uiGetScreenWidth(); }
float screenH() { return uiGetScreenHeight(); }
// Lookups of this table check the row here: kelvoGetChapterCard falls back to row 0,
// kelvoChapterCardTier to -1.
bool validRow(int row) { return row >= 0 && row < KELVO_NUM_CHAPTER_CARDS; }
int packFlags() { return kelvoGetCurrentPackFlags(); }
vec4 withAlpha(const vec4& c, float a) { return vec4(c.x, c.y, c.z, c.w * a); }

// Gives string id 0 for any tier kelvoIsValidTier rejects.
int tierNameString(int tier) {
  return kelvoIsValidTier(tier) ? kelvoGetTierInfo(tier)->nameStrId : 0;
}

// The status icon of a chapter or a stage: locked, open, solved or perfect.
int statusTexture(bool shownUnlocked, int solvedState) {
  // Locked wins over any solved state. Slot 13 (solved) and slot 14 (perfect) of the pack's
  // visuals are used only when the pack has visuals and the slot holds a texture (>= 0); otherwise
  // the play icon stands for open, solved and perfect alike.
  if (!shownUnlocked) return TEX_LOCKED;
  const kelvoPackVisuals* v = kelvoGetCurrentPackVisuals();
  if (v && solvedState == 1 && v->textures[13] >= 0) return v->textures[13];
  if (v && solvedState == 2 && v->textures[14] >= 0) return v->textures[14];
  return TEX_PLAY;
}

// Is the card row listed on the chapter page of this category?
bool isListed(int row, bool category) {
  // Listed means: in the current content pack, of the page's category, and, for the bundle row,
  // kelvoShowBundleCard agrees.
  if (!kelvoIsChapterCardInPack(row)) return false;
  if (kelvoChapterCardCategory(row) != category) return false;
  return row != KELVO_CHAPTER_BUNDLE_ROW || kelvoShowBundleCard();
}

// Only the second chapter select page shows the second category; every other page id gives false.
bool pageCategory(int page) { return page == KELVO_PAGE_CHAPTERSELECT2; }


// The card's box part: its draw rect below the label strip.
vec4 cardBoxStartRect(const uiButton* card) {
  // Moves the top edge down by one label height of the card's width: for a 400-wide card, 70, the
  // same offset kelvoDrawChapterCard uses for its box (0.7 × 400/4).
  vec4 r = card->drawRect;
  r.y += kelvoChapterCardLabelHeight(r.z - r.x);
  return r;
}

bool outgoingIsTray() {
  // True while a tray page is the page being left.
  const int out = uiGetOutgoingPage();
  return out == KELVO_PAGE_CHAPTERTRAY || out == KELVO_PAGE_CHAPTERTRAYNEXT;
}

}  // namespace

// ===========================================================================
// Table lookups
// ===========================================================================

const kelvoChapterCard* kelvoGetChapterCard(int row) { return &kelvoChapterCards[validRow(row) ? row : 0]; }

int kelvoChapterCardOfTier(int tier) {
  // Tier -1 and any tier no row has both give row 0; with duplicate tiers the first row wins.
  if (tier == -1) return 0;
  for (int row = 0; row < KELVO_NUM_CHAPTER_CARDS; ++row)
    if (kelvoChapterCards[row].tier == tier) return row;
  return 0;
}

int kelvoChapterCardTier(int row) { return validRow(row) ? kelvoChapterCards[row].tier : -1; }

// With no profile this asks for tier -1 and so gets row 0.
int kelvoCurrentChapterCard() { return kelvoChapterCardOfTier(g_currentProfile ? g_currentProfile->currentTier : -1); }

bool kelvoIsChapterCardInPack(int row) {
  return validRow(row) && kelvoChapterCards[row].contentPack == kelvoGetCurrentContentPack();
}

bool kelvoChapterCardCategory(int row) {
  return validRow(row) && (kelvoChapterCards[row].flags & KELVO_CHAPTER_CARD_SECOND_CATEGORY) != 0;
}

int kelvoFirstTierOfChapterPage(bool category) {
  // Content pack 5 starts at tier 29 whatever the category; otherwise the first row of the
  // requested category gives the tier, and 20 when no row matches.
  if (kelvoGetCurrentContentPack() == 5) return 29;
  for (int row = 0; row < KELVO_NUM_CHAPTER_CARDS; ++row)
    if (kelvoChapterCardCategory(row) == category) return kelvoChapterCards[row].tier;
  return 20;
}

// Linear search in row order; -1 when no card sells that item. kelvoProductOfTier below works the
// same way in reverse.
int kelvoTierOfProduct(int item) {
  for (const kelvoChapterCard& c : kelvoChapterCards)
    if (c.product == item) return c.tier;
  return -1;
}

int kelvoTierNameOfProduct(int item) {
  const int tier = kelvoTierOfProduct(item);
  return kelvoIsValidTier(tier) ? kelvoGetTierInfo(tier)->nameStrId : 0;
}

int kelvoProductOfTier(int tier) {
  for (const kelvoChapterCard& c : kelvoChapterCards)
    if (c.tier == tier) return c.product;
  return -1;
}

bool kelvoIsTierRevealed(int tier) {
  if (!g_currentProfile || !kelvoIsValidTier(tier)) return false;
  // A tier counts as revealed once the profile's tierRubbed entry is set, unless the dusty boxes
  // host option is on, which hides every reveal.
  return g_currentProfile->tierRubbed[tier] != 0 && !g_kelvoState.hostOptions[HOST_OPTION_DUSTY_BOXES];
}

bool kelvoIsChapterCardRevealed(int row) {
  const int tier = kelvoChapterCardTier(row);
  return tier != -1 && kelvoIsTierRevealed(tier);
}

bool kelvoShowBundleCard() { return false; }

// Unlocked tiers cost 0, so the bundle saving only adds up chapters still to buy.
int kelvoUnboughtChapterPrice(int tier, int item) {
  if (kelvoIsTierUnlocked(tier, false)) return 0;
  return kelvoStoreGetPrice(item);
}

// The label strip is 0.175 of the card width: 70 for a width of 400.
float kelvoChapterCardLabelHeight(float width) { return 0.25f * 0.7f * width; }

int kelvoGetChapterCardIndex() {
  // The index is kept in the camera state; an out-of-range value reads and writes as row 0.
  const int row = g_kelvoCamera.chapterCardIndex;
  return validRow(row) ? row : 0;
}

void kelvoSetChapterCardIndex(int row) { g_kelvoCamera.chapterCardIndex = validRow(row) ? row : 0; }

// ===========================================================================
// Geometry and effects
// ===========================================================================

vec4 kelvoMapSubRect(float x0, float y0, float x1, float y1, const vec4& frame, const vec4& inner) {
  // Maps inner, given in frame's coordinates, into the rect (x0,y0)-(x1,y1). With frame (0,0,1,1),
  // the label icon's u range 0.81..0.94 on a strip from x 100 to 300 becomes 262..287. A
  // zero-sized frame axis maps to the rect's starting edge instead of dividing by zero.
  const float fw = frame.z - frame.x, fh = frame.w - frame.y;
  const float w = x1 - x0, h = y1 - y0;
  auto fx = [&](float u) { return fw != 0.0f ? (u - frame.x) / fw : 0.0f; };
  auto fy = [&](float v) { return fh != 0.0f ? (v - frame.y) / fh : 0.0f; };
  return vec4(x0 + fx(inner.x) * w, y0 + fy(inner.y) * h, x0 + fx(inner.z) * w, y0 + fy(inner.w) * h);
}

vec4 kelvoGetAtlasCellUV(int i, bool highlighted) {
  // Four cells across, with the highlighted variant in the second half of v: cell 2 unhighlighted
  // is u 0.5..0.75, v 0..0.5.
  const float v0 = highlighted ? 0.5f : 0.0f;
  return vec4(i / 4.0f, v0, (i + 1) / 4.0f, v0 + 0.5f);
}

void kelvoDrawStageIcon(int tier, int stage, float x, float y, float w, float h, float alpha) {
  // Finds the stage's position p in its tier and draws atlas cell p of that tier's chapter card.
  // Nothing is drawn for an invalid tier, a card without an atlas, or a stage not in the tier; a
  // stage listed twice is drawn twice.
  if (!kelvoIsValidTier(tier)) return;
  const kelvoChapterCard* card = kelvoGetChapterCard(kelvoChapterCardOfTier(tier));
  if (card->atlasTexture < 0) return;
  const int n = kelvoGetTierNumStages(tier);
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  for (int p = 0; p < n; ++p) {
    if (kelvoGetTierStage(tier, p) != stage) continue;
    const vec4 rect(x - w * 0.5f, y - h * 0.5f, x + w * 0.5f, y + h * 0.5f);
    rlRenderRect(rlGetTexture(card->atlasTexture), rect, kelvoGetAtlasCellUV(p, false), vec4(1, 1, 1, alpha));
  }
}

void kelvoEmitUnlockShards(const vec4& rect) {
  const float w = rect.z - rect.x;
  const vec2 centre = rectCentre(rect);
  const vec2 bias(0.0f, -0.5f);
  const vec4 colour(0.5f, 0.5f, 0.5f, 1.0f);
  // Ten padlock shards sprayed from the rect's centre, biased toward negative y, with spray sizes
  // scaled by the rect's width so a larger icon throws a wider spray, then pulled by gravity.
  const int id = particleNewSpray(TEX_PADLOCK_SHARD, 10, &centre, &bias, 2.0f * w, 5.0f * w, 2.0f, 0.5f * w, 0.5f * w,
                                  0.5f, &colour, PARTICLE_FLAG_SCREEN_LAYER);
  particleSetBlend(id, 2, 2);
  particleSetShader(id, 1);
  particleSetGravity(id, 400.0f);
}

vec4 kelvoGetDustUV(int row) {
  const vec4& a = KELVO_CHAPTER_ART_UV;
  // Odd rows use the art UV as is; even rows swap its u edges, mirroring the dust so it alternates
  // from row to row.
  return (row & 1) ? a : vec4(a.z, a.y, a.x, a.w);
}

void kelvoDrawChapterBox(int row, const vec4& rect, float alpha, bool dusty) {
  const kelvoChapterCard* card = kelvoGetChapterCard(row);
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  // The mask gives the box its shape (alpha); the art gives the colour.
  rlRenderUVTex2(rlGetTexture(TEX_BOX_MASK), 4, rlGetTexture(card->boxTexture), 7, 4, rect, KELVO_CHAPTER_ART_UV,
                 KELVO_CHAPTER_ART_UV, vec4(1, 1, 1, alpha));
  // Dust is drawn over the box at 80% of the card's alpha.
  if (dusty) rlRenderRect(rlGetTexture(TEX_BOX_DUST), rect, kelvoGetDustUV(row), vec4(1, 1, 1, 0.8f * alpha));
}

// ===========================================================================
// Chapter select
// ===========================================================================

namespace {

// The card the focus starts on: the chapter of the profile's current tier,
// or, once that chapter is finished, the next listed one that is open and
// not finished yet: the chapter the player goes on with.
int chapterToContinue(bool category) {
  // Needs a profile; the enter function checks g_currentProfile before calling.
  const int current = kelvoChapterCardOfTier(g_currentProfile->currentTier);
  const int tier = kelvoChapterCardTier(current);
  if (!kelvoIsValidTier(tier) || !kelvoIsTierFinished(tier)) return current;
  // Only rows after the current one are searched, so an open unfinished chapter earlier in the
  // list is never picked; if none is found the finished current card keeps the focus.
  for (int row = current + 1; row < KELVO_NUM_CHAPTER_CARDS; ++row) {
    const int next = kelvoChapterCardTier(row);
    if (!isListed(row, category) || !kelvoIsValidTier(next)) continue;
    if (kelvoIsTierUnlocked(next, false) && !kelvoIsTierFinished(next)) return row;
  }
  return current;
}

}  // namespace

void kelvo_chapterSelectEnter() {
  const int page = uiThisPageID();
  const bool category = pageCategory(page);
  const float W = screenW(), H = screenH(), s = uiGetScale();
  const float hH = kelvoHudHeaderHeight();
  const float hit = uiGetButtonHitScale();
  kelvoChapterAddHeaderButtons();

  // Three or more listed cards switch to a scrolling list; fewer are spaced evenly under the
  // header.
  int listed = 0;
  for (int row = 0; row < KELVO_NUM_CHAPTER_CARDS; ++row) listed += isListed(row, category);
  const bool scrolling = listed >= 3;
  const float cardW = 0.42f * W;
  // Box height 0.383 of the width plus the label strip: for W 1000, cardW 420 gives about 160.9 +
  // 73.5 = 234.4.
  const float cardH = 0.38317758f * cardW + kelvoChapterCardLabelHeight(cardW);
  const float gap = 0.0f;

  if (scrolling) {
    // Scroll arrows sit halfway between the cards' right edge and the screen's: for W 1000, cardW
    // 420, (710 + 1000) / 2 = 855.
    const float ax = ((W * 0.5f + cardW * 0.5f) + W) * 0.5f;
    const float side = 36.0f * s;
    if (uiButton* up = uiFindButton(UI_SCROLL_UP_ID))
      uiButtonSetCentredScaled(up, vec2(ax, hH + 18.0f * s + 30.0f * s), vec2(side, side), hit);
    if (uiButton* down = uiFindButton(UI_SCROLL_DOWN_ID))
      uiButtonSetCentredScaled(down, vec2(ax, H - 18.0f * s - 30.0f * s), vec2(side, side), hit);
  }

  // In scrolling mode y is advanced before each card is placed, so the first centre is 1.5 card
  // heights plus 70 scaled pixels from the top.
  float y = cardH * 0.5f + 70.0f * s;
  // Height under the header less two cards, split into three equal gaps (above, between, below);
  // the spacing is sized for two cards.
  const float g = (H - hH - 2.0f * cardH) / 3.0f;
  int n = 0;
  float lastCentre = 0.0f;
  for (int row = 0; row < KELVO_NUM_CHAPTER_CARDS; ++row) {
    // Every row's remembered rects are dropped on entry, so the slide-out skips a card until a
    // live tick records it again.
    s_chapters.cardBaseSet[row] = false;
    if (!isListed(row, category)) continue;
    // The bundle row sits 45 scaled pixels left of centre.
    const float cx = row == KELVO_CHAPTER_BUNDLE_ROW ? W * 0.5f - 45.0f * s : W * 0.5f;
    float cy;
    if (scrolling) {
      y += cardH + gap;
      cy = y;
    } else {
      cy = hH + g + cardH * 0.5f + n * (cardH + g);
    }
    lastCentre = cy;
    uint32_t flags = UIBUTTON_FLAG_DRAW_FILTERED | UIBUTTON_FLAG_BACK_PASS;
    if (scrolling) flags |= UIBUTTON_FLAG_SCROLLS;
    uiButton* b = uiAddButtonCustom(KELVO_CHAPTER_CARD_BUTTON_BASE + row, flags);
    uiButtonSetCentredScaled(b, vec2(cx, cy), vec2(cardW, cardH), hit);
    // The card's hit rect reaches 5 scaled pixels past its bottom edge.
    vec4 hr = uiButtonGetHitRect(b);
    hr.w += 5.0f * s;
    uiButtonSetHitRect(b, hr);
    uiButtonSetCallback(b, 0, kelvoDrawChapterCard);
    // kelvoDrawChapterCard reads the row back from the user value; the tick instead gets it by
    // subtracting KELVO_CHAPTER_CARD_BUTTON_BASE from the pressed id.
    uiButtonSetUserValue(b, row);
    ++n;
  }

  if (scrolling) {
    uiSetScrollable(UI_SCROLL_VERTICAL, UI_SCROLL_WHOLE_UNITS);
    uiSetScrollView(hH, H);
    uiSetScrollMargins(10.0f * s, 10.0f * s);
    // Scroll content ends 40 scaled pixels below the last card.
    uiSetScrollContent(lastCentre + cardH * 0.5f + 40.0f * s);
    uiApplyScroll();
  }

  uiButton* focus = nullptr;
  // A stored selection of button 1 puts focus back there; otherwise focus goes to the card
  // chapterToContinue picks, provided that card has a button on this page.
  if (uiGetStoredSelection() == 1) focus = uiFindButton(1);
  if (!focus && g_currentProfile)
    focus = uiFindButton(KELVO_CHAPTER_CARD_BUTTON_BASE + chapterToContinue(category));
  if (focus) {
    uiMoveFocus(focus);
    if (scrolling) uiSetScrollViewOnFocus();
  }
  kelvoLayoutChapterTabs();
}

// Two 120-scaled-pixel tabs meet at the screen's centre at the header button's height; drop is how
// far the sliding header is from its resting height, so the tabs move with it.
void kelvoLayoutChapterTabs() {
  uiButton* tab0 = uiFindButton(uiTabID(0));
  uiButton* tab1 = uiFindButton(uiTabID(1));
  if (!tab0 && !tab1) return;
  const float W = screenW(), s = uiGetScale();
  const vec4 r = kelvoGetHeaderButtonRect();
  const float drop = g_kelvoHud.headerCurrent - kelvoHudHeaderHeight();
  const float y0 = r.y * s + drop, y1 = r.w * s + drop;
  if (tab0) uiButtonSetRectEdges(tab0, W * 0.5f - 120.0f * s, y0, W * 0.5f, y1);
  if (tab1) uiButtonSetRectEdges(tab1, W * 0.5f, y0, W * 0.5f + 120.0f * s, y1);
}

// The outgoing chapter page keeps its cards riding with the camera while the
// main menu takes over: each card sits at its own place plus the camera's
// offset of this frame.
static void chapterSelectSlideOut() {
  // Only while the main menu is the current page; toward any other page the cards are left where
  // they are.
  if (uiGetCurrentPage() != KELVO_PAGE_MAINMENU) return;
  float sx = 0.0f, sy = 0.0f;
  const vec3& preset = kelvoGetCameraPresets()[5];
  // dx is how far camera preset 5 lands from the screen's horizontal centre this frame; only x
  // shifts, y stays at the remembered base.
  kelvoStageToScreen(preset.x, preset.y, &sx, &sy);
  const float dx = sx - screenW() * 0.5f;
  uiPage* page = uiGetPage();
  for (int i = 0; i < page->numButtons; ++i) {
    uiButton* b = page->buttons[i];
    // Only scrolling cards are moved, so a layout of fewer than three cards does not slide.
    if (!(b->flags & UIBUTTON_FLAG_SCROLLS)) continue;
    const int row = b->id - KELVO_CHAPTER_CARD_BUTTON_BASE;
    if (!validRow(row) || !s_chapters.cardBaseSet[row]) continue;
    vec4* rects[3] = {&b->drawRect, &b->drawHitRect, &b->drawViewRect};
    for (int k = 0; k < 3; ++k) {
      const vec4& base = s_chapters.cardBase[row][k];
      *rects[k] = vec4(base.x + dx, base.y, base.z + dx, base.w);
    }
  }
}

static void chapterSelectRememberCards() {
  // Runs on every live tick, so the rects kept are those of the last frame before the page stopped
  // being live.
  uiPage* page = uiGetPage();
  for (int i = 0; i < page->numButtons; ++i) {
    uiButton* b = page->buttons[i];
    const int row = b->id - KELVO_CHAPTER_CARD_BUTTON_BASE;
    if (!validRow(row)) continue;
    s_chapters.cardBase[row][0] = b->drawRect;
    s_chapters.cardBase[row][1] = b->drawHitRect;
    s_chapters.cardBase[row][2] = b->drawViewRect;
    s_chapters.cardBaseSet[row] = true;
  }
}

void kelvo_chapterSelectTick(bool live) {
  // Not live means this page is being left: it only slides its cards.
  if (!live) {
    chapterSelectSlideOut();
    return;
  }
  kelvoHudTick(0, false, 3.0f, false);
  // A popup shown this tick takes the rest of the tick.
  if (uiPopupShowNext()) return;
  kelvoChapterPlaceHeaderButtons();
  kelvoLayoutChapterTabs();
  chapterSelectRememberCards();

  // While a tray page is being left, cardRect follows the chosen card's box each frame;
  // kelvoDrawChapterCard leaves that card's box undrawn meanwhile.
  if (outgoingIsTray()) {
    if (uiButton* card = uiFindButton(KELVO_CHAPTER_CARD_BUTTON_BASE + kelvoGetChapterCardIndex()))
      s_chapters.cardRect = cardBoxStartRect(card);
  }
  if (!uiTakesInput()) return;

  const int pressed = uiGetPressedID();
  // Button 0 or the back key returns to the main menu through the restoring page entry.
  if (pressed == 0 || uiBackPressed()) {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_BACK);
    uiEnterPageRestore(KELVO_PAGE_MAINMENU);
    return;
  }
  if (pressed == KELVO_CHAPTER_BUTTON_PROGRESS) {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
    g_kelvoState.submenuFromGame = false;
    uiEnterPage(KELVO_PAGE_REWARDS, false);
    uiSetTransitionTime(1.25f);
    return;
  }
  if (pressed == KELVO_CHAPTER_BUTTON_STORE) {
    kelvoOpenStore();
    return;
  }
  const int row = pressed - KELVO_CHAPTER_CARD_BUTTON_BASE;
  if (!validRow(row)) return;
  const int tier = kelvoChapterCardTier(row);
  if (!kelvoIsValidTier(tier)) return;
  // Any valid card press clears tierStateChanged, whether or not the tier is open.
  g_kelvoState.tierStateChanged = false;
  if (!kelvoIsTierUnlocked(tier, false)) {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_REJECT);
    // A locked tier offers the key dialog when the skeleton key item is owned, the coins dialog
    // otherwise.
    if (kelvoStoreIsOwned(SKELETON_KEY_ITEM))
      kelvoShowUnlockWithKeyDialog(2, tier);
    else
      kelvoShowUnlockWithCoinsDialog(1, tier);
    return;
  }
  kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
  // The tier becomes current and cardRect is taken from the pressed card before the page changes.
  if (g_currentProfile) g_currentProfile->currentTier = tier;
  if (uiButton* card = uiFindButton(pressed)) s_chapters.cardRect = cardBoxStartRect(card);
  kelvoSetChapterCardIndex(row);
  // In a dusty-box pack an unrevealed card goes to the reveal page first; otherwise straight to
  // the tray with a one-second transition.
  if ((packFlags() & PACK_FLAG_DUSTY_BOXES) && !kelvoIsChapterCardRevealed(row)) {
    uiEnterPage(KELVO_PAGE_CHAPTERREVEAL, false);
  } else {
    uiEnterPage(KELVO_PAGE_CHAPTERTRAY, false);
    uiSetTransitionTime(1.0f);
  }
}

void kelvoDrawChapterSelect(bool live) {
  // Live, only the header is drawn here; the cards draw themselves as buttons.
  if (live) {
    kelvoHudDrawHeader();
    return;
  }
  if (uiGetCurrentPage() != KELVO_PAGE_MAINMENU) return;
  // The outgoing cards fade out by the middle of the transition and are drawn
  // again unclipped by the scroll view while they slide.
  uiPage* page = uiGetPage();
  const float f = uiGetFade();
  // Alpha is capped at 2f − 1 and clamped to 0..1: a fade of 0.75 caps it at 0.5, and at 0.5 or
  // less the cards are invisible.
  page->alpha = std::clamp(std::min(page->alpha, 2.0f * f - 1.0f), 0.0f, 1.0f);
  rlSaveScissor();
  rlSetScissorCoords(0.0f, 0.0f, screenW(), screenH());
  uiDrawButtons(3);
  rlRestoreScissor();
}

void kelvoDrawChapterCardLabel(int row, float x0, float y0, float x1, float y1, float alpha, bool done) {
  const vec4 strip(x0, y0, x1, y1);
  const float sw = x1 - x0, sh = y1 - y0;
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  rlRenderRectFull(rlGetTexture(TEX_CHAPTER_UI), strip, vec4(1, 1, 1, alpha));
  const int tier = kelvoChapterCardTier(row);
  // Tier -1 rows show the bundle string and get no status icon.
  const int nameId = tier == -1 ? STRING_BUNDLE : tierNameString(tier);
  const vec4 icon = kelvoMapSubRect(x0, y0, x1, y1, vec4(0, 0, 1, 1), KELVO_CHAPTER_LABEL_ICON_UV);
  if (CFont* font = uiGetFont(0)) {
    // The name keeps its height and place while it fits; a longer one is drawn
    // smaller, clear of the status icon and of the box below the strip. It is
    // centred on the strip's plate, on one line with the icon in its socket:
    // the plate sits above the strip's middle, as the box covers its bottom.
    const float nameHeight = 0.4f * sh, cy = (icon.y + icon.w) * 0.5f;
    // Strip from x 0 to 400, height 70: name height 28, box from 35 to the icon's left (324.2)
    // less 6, i.e. 318.2, centred on the icon's middle at about 32 rather than the strip's 35.
    const vec4 box(x0 + 0.0875f * sw, cy - 0.5f * nameHeight, icon.x - CARD_NAME_ICON_GAP * sw, cy + 0.5f * nameHeight);
    fontPrintInBox(font, box, nameHeight, 0, 1, false, strGet(nameId), vec4(1, 1, 1, alpha), vec4(0, 0, 0, alpha));
  }
  if (tier == -1) return;
  const int texture = statusTexture(kelvoIsTierShownUnlocked(tier), kelvoGetTierSolvedState(tier));
  rlRenderRectFull(rlGetTexture(texture), icon, vec4(1, 1, 1, alpha));
  // The shards and sound need a finished transition and a pending new unlock of this tier reported
  // by kelvoConsumeNewUnlock.
  if (done && kelvoConsumeNewUnlock(KELVO_NEW_UNLOCK_TIER, tier)) {
    kelvoEmitUnlockShards(icon);
    kelvoPlayMenuSound(SOUND_UNLOCK);
  }
}

bool kelvoDrawChapterCard(uiButton* card) {
  const vec4 R = card->drawRect;
  // lh is a quarter of the width; the box starts 0.7 lh down, over the strip's lower 30%.
  const float w = R.z - R.x, lh = w / 4.0f;
  const float a = uiGetAlpha();
  const uiPage* page = uiGetPage();
  // done: this is the top slot and its transition is past 95% of its end; it gates the unlock
  // effect.
  const bool done = uiIsTopSlot() && page->transitionTime > 0.95f * page->transitionEnd;
  const int row = uiButtonGetUserValue(card);
  kelvoDrawChapterCardLabel(row, R.x, R.y, R.z, R.y + lh, a, done);
  // The tray animation draws the box of the card it came from.
  if (row == kelvoGetChapterCardIndex() && outgoingIsTray()) return true;

  const vec4 box(R.x, R.y + 0.7f * lh, R.z, R.w);
  // Dust shows only in dusty-box packs, on unrevealed cards, with unlock-all off, and never on the
  // bundle row.
  const bool dusty = (packFlags() & PACK_FLAG_DUSTY_BOXES) && !kelvoIsChapterCardRevealed(row) &&
                     !g_kelvoState.hostOptions[KELVO_HOST_OPTION_UNLOCK_ALL] && row != KELVO_CHAPTER_BUNDLE_ROW;
  kelvoDrawChapterBox(row, box, a, dusty);

  if (uiTestFocusVisible(card)) {
    // The highlight reaches a little past both sides and pulses with the focus.
    const vec4 hl(R.x - 0.013f * w, R.y, R.z + 0.012f * w, R.w);
    rlSetBlendMode(KELVO_BLEND_ALPHA);
    rlRenderRect(rlGetTexture(TEX_SELECTION_HIGHLIGHT), hl, KELVO_CHAPTER_HIGHLIGHT_UV,
                 vec4(1, 1, 1, a * uiGetFocusPulse()));
  }

  const kelvoChapterCard* c = kelvoGetChapterCard(row);
  const int tier = c->tier;
  // The bundle row is always priced; a tier card only when its tier has the priced flag and is
  // still locked. The ribbon also needs a product, store prices and a purchasable item.
  const bool priced = row == KELVO_CHAPTER_BUNDLE_ROW ||
                      (kelvoIsValidTier(tier) && (kelvoGetTierInfo(tier)->flags & TIER_FLAG_PRICED) &&
                       !kelvoIsTierUnlocked(tier, false));
  storeManager* store = storeGetManager();
  if (priced && c->product != -1 && store && store->hasItemPrices() && kelvoStoreCanPurchase(c->product))
    kelvoDrawPriceRibbon(kelvoMapSubRect(box.x, box.y, box.z, box.w, vec4(0, 0, 1, 1), KELVO_CHAPTER_RIBBON_UV),
                         c->product, a);
  return true;
}

void kelvoDrawPriceRibbon(const vec4& r, int item, float alpha) {
  const char* text = kelvoStoreGetPriceText(item);
  // No price text, no ribbon.
  if (!text || !*text) return;
  const float s = uiGetScale();
  const float rh = r.w - r.y, cy = (r.y + r.w) * 0.5f;
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  // UV (1,0,0,1) draws the ribbon texture mirrored in u.
  rlRenderRect(rlGetTexture(TEX_RIBBON), r, vec4(1, 0, 0, 1), vec4(1, 1, 1, alpha));
  CFont* font = uiGetFont(1);
  if (!font) return;
  fontSetHeight(font, 0.7f * rh);
  fontSetAlign(font, 2, 1);
  fontPrintShadowed(font, r.z - 15.0f * s, cy, text, vec4(1, 1, 1, alpha), vec4(0, 0, 0, alpha));
  // Only the two bundle items get a savings line.
  if (item != BUNDLE_ITEM && item != ABILITY_BUNDLE_ITEM) return;

  const float bundle = kelvoStoreGetPrice(item);
  float parts = 0.0f;
  if (item == BUNDLE_ITEM) {
    // Parts are tiers 23 to 28 priced as items 11 to 16 (item = 11 + tier − 23); unlocked tiers
    // add 0.
    for (int tier = 23; tier <= 28; ++tier) parts += kelvoUnboughtChapterPrice(tier, 11 + (tier - 23));
  } else {
    parts = kelvoStoreGetPrice(8) + kelvoStoreGetPrice(9);
  }
  // Shown only for a bundle price in 0..1000 against positive parts, and a saving between 10% and
  // 95%: bundle 6 against parts 10 gives 1 − 0.6 = 0.4, printed as 40% OFF.
  if (!(bundle > 0.0f && bundle < 1000.0f && parts > 0.0f)) return;
  const float saving = 1.0f - bundle / parts;
  if (!(saving > 0.1f && saving < 0.95f)) return;
  const float priceWidth = fontTextWidth(font, text);
  const float fh = 0.49f * rh;
  fontSetHeight(font, fh);
  fontSetAlign(font, 1, 1);
  const float x0 = r.x + 0.15f * (r.z - r.x);
  // The line is centred between 15% of the ribbon's width and the left edge of the price text,
  // less 5 scaled pixels.
  const float x1 = (r.z - 15.0f * s) - (priceWidth + 5.0f * s);
  const char* off = strFormat("%d%% OFF", "d", (int)(100.0f * saving));
  // The width floor of 1 keeps the wrap width positive when the price text fills the ribbon.
  fontPrintWrappedShadowed(font, (x0 + x1) * 0.5f, cy + 2.0f * s - 0.23f * fh, std::max(x1 - x0, 1.0f), off,
                           withAlpha(COLOUR_GOLD, alpha), vec4(0, 0, 0, alpha));
}

// ===========================================================================
// Routing
// ===========================================================================

void kelvoChapterPackAfterStage() {
  // Cleared first, even with no profile.
  g_kelvoState.tierStateChanged = false;
  if (!g_currentProfile) return;
  const int pack = kelvoGetCurrentContentPack();
  if (kelvoIsPackFinished(pack)) {
    const bool final = kelvoIsPackFinalStage(pack, g_currentProfile->currentStage);
    // Ending seen comes from a host option when the story override option is set, otherwise from
    // the profile flag.
    const bool seen = g_kelvoState.hostOptions[HOST_OPTION_STORY_OVERRIDE]
                          ? g_kelvoState.hostOptions[HOST_OPTION_ENDING_SEEN] != 0
                          : (g_currentProfile->profileFlags & PROFILE_ENDING_SEEN) != 0;
    // In a finished pack the credits come on the final stage, a just-finished pack or an unseen
    // ending; that path clears packJustFinished and leaves the tier unchanged.
    if (final || g_kelvoState.packJustFinished || !seen) {
      uiEnterPage(KELVO_PAGE_CREDITS, false);
      uiSetTransitionTime(1.5f);
      g_kelvoState.packJustFinished = false;
      return;
    }
  }
  const int t = g_currentProfile->currentTier;
  const kelvoContentPack* info = kelvoGetContentPackInfo(pack);
  // Otherwise the tier steps by one unless already at the pack's last tier, and the card index is
  // set from the tier just played (t, before the step).
  if (info && t < info->lastTier) g_currentProfile->currentTier = t + 1;
  uiEnterPage(KELVO_PAGE_CHAPTERSELECT, false);
  kelvoSetChapterCardIndex(kelvoChapterCardOfTier(t));
}

// Back, progress and, only when the store has offers, store buttons, placed at once.
void kelvoChapterAddHeaderButtons() {
  kelvoAddBackButton();
  uiButton* progress = uiAddButtonCustom(KELVO_CHAPTER_BUTTON_PROGRESS, 0);
  uiButtonMakeImage(progress, rlGetTexture(TEX_ICON_PROGRESS), rlGetTexture(TEX_ICON_PROGRESS));
  if (kelvoStoreHasOffers()) {
    uiButton* store = uiAddButtonCustom(KELVO_CHAPTER_BUTTON_STORE, 0);
    uiButtonMakeImage(store, rlGetTexture(TEX_ICON_STORE), rlGetTexture(TEX_ICON_STORE));
  }
  kelvoChapterPlaceHeaderButtons();
}

// The header's back, progress and store buttons follow the header as it slides.
void kelvoChapterPlaceHeaderButtons() {
  const float s = uiGetScale();
  const float hit = uiGetButtonHitScale();
  const float drop = g_kelvoHud.headerCurrent - kelvoHudHeaderHeight();
  // Back button rect and touch rect are header units times scale, both moved down by drop.
  if (uiButton* back = uiFindButton(0)) {
    const vec4 r = kelvoGetHeaderButtonRect();
    const vec4 t = kelvoGetHeaderButtonTouchRect();
    uiButtonSetRect(back, vec4(r.x * s, r.y * s + drop, r.z * s, r.w * s + drop));
    uiButtonSetHitRect(back, vec4(t.x * s, t.y * s + drop, t.z * s, t.w * s + drop));
  }
  vec4 r;
  if (uiButton* progress = uiFindButton(KELVO_CHAPTER_BUTTON_PROGRESS)) {
    kelvoHudProgressButtonRect(&r);
    uiButtonSetRectScaled(progress, r, hit);
  }
  if (uiButton* store = uiFindButton(KELVO_CHAPTER_BUTTON_STORE)) {
    kelvoHudStoreButtonRect(&r);
    uiButtonSetRectScaled(store, r, hit);
    // Placement runs on every live tick, so the store button's visibility follows
    // kelvoStoreHasOffers.
    uiButtonSetVisible(store, kelvoStoreHasOffers());
  }
}

// Other modules read and replace the shared cardRect through these two.
vec4 kelvoGetChapterCardRect() { return s_chapters.cardRect; }
void kelvoSetChapterCardRect(const vec4& rect) { s_chapters.cardRect = rect; }
