/*
 * Builds, ticks and draws the prompt pages. Each Enter adds its buttons, sized by the UI scale S
 * or placed by the height ratio K, and each Tick acts on the pressed button id only while the UI
 * takes input. Each Draw paints art faded by kelvoPromptAlpha. The four stage prompts call
 * continueLevelSequence for every choice they act on, then, for the link choice, open a store
 * link, a web link or the store. The two edition pages leave through leaveEditionPage, which
 * clears submenuFromGame. The other editions page reads that same flag in Enter and Draw to decide
 * whether to keep room for the header.
 */
#include "puzzle/pages/kelvoPagesPrompts.h"

#include <algorithm>

#include "engine/analytics.h"
#include "engine/engine.h"
#include "online/online.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/app/kelvoSave.h"
#include "puzzle/app/kelvoStore.h"
#include "puzzle/app/kelvoStoreSettings.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesArt.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "util/str_util.h"

namespace {

const int TEX_LOGO_SECOND_TITLE = KELVOTEX_LOGO_GAME_KELVO2;
const int TEX_FACEBOOK_ICON = KELVOTEX_LOGO_ICONS_FACEBOOK;
const int TEX_FACEBOOK_AD = KELVOTEX_FACEBOOKAD;
const int TEX_EDITION_PROMO = KELVOTEX_KT_PROMO;
const int TEX_FIRST_EDITION_CARD = KELVOTEX_PROMO_OTHERGAMES_K1;
const int TEX_BUNDLE_PROMO = KELVOTEX_BUNDLE_PROMO;
const int TEX_PRICE_RIBBON = KELVOTEX_RIBBON;
const int NUM_EDITION_CARD_TEXTURES = 3;
const int STRING_NOTICE_ONE_MOMENT = 17;
const int STRING_TAP_TO_CONTINUE = 34;
const int STRING_SOCIAL_MESSAGE = 109;
const int STRING_SHARE = 110;
const int STRING_NOT_NOW = 111;
const int STRING_RATE_MESSAGE = 113;
const int STRING_RATE_NOW = 114;
const int STRING_RATE_LATER = 115;
const int STRING_OK = 655;
const int STRING_ADVERT_TEXT = 1320;
const int STRING_ADVERT_GET = 1324;
const int LINK_TARGET_OWN_EDITION = 0;
const int PACK_VISUALS_RATE_LOGO = 2;
const uint32_t SOCIAL_ICON_FLAGS = 0x1000;
const float EDITION_LINK_ASPECT = 0.7f;
const float OTHER_EDITIONS_ASPECT = 0.5f;
const float LEAVE_TRANSITION = 1.0f;
const float ADVERT_STORE_TRANSITION = 0.5f;

float W() { return uiGetScreenWidth(); }
float H() { return uiGetScreenHeight(); }
float S() { return uiGetScale(); }
// Screen height against the engine's reference height. When the reference height is zero or less,
// 320 is used, so a 640-high screen gives K = 2.
float K() { return g_engine.referenceHeight > 0.0f ? H() / g_engine.referenceHeight : H() / 320.0f; }

// The same step the level complete page takes on continue: the next pane of
// the stage, or back to it.
void continueLevelSequence() { kelvoGoToNextPane(); }

// The notice banner goes up before the link is handed to the online layer. The page itself is not
// changed here, so callers move the sequence on themselves.
void showNoticeAndOpenStoreLink(const char* link) {
  kelvoShowNoticeBanner(STRING_NOTICE_ONE_MOMENT, 1, true);
  onlineOpenStoreLink(link);
}

// Width, top and height are already in pixels. The rect is centred horizontally and its hit area
// is grown by the UI's hit scale.
uiButton* addCentredTextButton(int id, int stringId, float width, float top, float height) {
  uiButton* b = uiAddButton(id, 0, stringId);
  const float x0 = (W() - width) * 0.5f;
  uiButtonSetRectEdgesScaled(b, x0, top, x0 + width, top + height, uiGetButtonHitScale());
  return b;
}

// A missing id is ignored, so focus stays where it was.
void focus(int id) {
  if (uiButton* b = uiFindButton(id)) uiMoveFocus(b);
}

// A panel of the given height/width aspect centred at (cx, cy), 0.9 of the
// free width or `tallShare` of the free height, whichever binds.
vec4 aspectPanel(float aspect, float freeW, float freeH, float cx, float cy, float tallShare) {
  // Example with aspect 0.5 and tallShare 0.9: a free area of 800x400 is not below 0.5*800 = 400,
  // so width binds and the panel is 720 by 360. A free area of 800x300 is below, so height binds:
  // h = 270 and w = 540.
  float w, h;
  if (freeH < aspect * freeW) {
    h = tallShare * freeH;
    w = h / aspect;
  } else {
    w = 0.9f * freeW;
    h = aspect * w;
  }
  return vec4(cx - 0.5f * w, cy - 0.5f * h, cx + 0.5f * w, cy + 0.5f * h);
}

void drawWrappedTextCentred(int stringId, float height, float x, float y, float width, float alpha) {
  CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT);
  if (!font) return;
  fontSetHeight(font, height);
  fontSetAlign(font, 1, 4);
  // Text and shadow share the alpha, so the pair fades together.
  fontPrintWrappedShadowed(font, x, y, width, strGet(stringId), vec4(1, 1, 1, alpha), vec4(0, 0, 0, alpha));
}

// Leaving 47 or 61: a later back from the pages below must not return to a level.
void leaveEditionPage() {
  g_kelvoState.submenuFromGame = false;
  kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
  uiEnterPreviousPage();
  uiSetTransitionTime(LEAVE_TRANSITION);
}

// Leaving counts the back button id, the platform back key or a release outside as
// kelvoReleasedOutside reports it. Nothing counts while the UI takes no input.
bool leaveChosen() {
  if (!uiTakesInput()) return false;
  return uiGetPressedID() == KELVO_BACK_BUTTON || uiBackPressed() || kelvoReleasedOutside();
}

}  // namespace

float kelvoPromptAlpha() { return std::min((uiGetTransitionFade() - 0.5f) * 2.0f, 1.0f); }

// ---- page 21: purchase prompt ------------------------------------------------------

void kelvo_purchasePromptEnter() {
  // The link button is added only when a store link to the second title exists. Draw sizes it over
  // the badge, and Tick can only see it pressed when it exists.
  if (kelvoHasStoreLink(KELVO_LINK_TARGET_SECOND_TITLE)) uiAddButtonCustom(KELVO_PROMPT_BUTTON_LINK, 0);
  uiButton* screen = uiAddButtonCustom(KELVO_PROMPT_BUTTON_CONTINUE, 0);
  // Continue covers the whole screen below the header, so any tap there goes on.
  uiButtonSetRectEdges(screen, 0.0f, kelvoHudHeaderHeight(), W(), H());
}

void kelvo_purchasePromptTick(bool live) {
  if (!live) return;
  kelvoHudTickLevelMessages(STRING_TAP_TO_CONTINUE, false, 4.0f);
  if (!uiTakesInput()) return;
  const int pressed = uiGetPressedID();
  if (pressed == KELVO_PROMPT_BUTTON_CONTINUE) {
    // Going on from the screen plays no menu sound, unlike the link choice.
    continueLevelSequence();
  } else if (pressed == KELVO_PROMPT_BUTTON_LINK) {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
    continueLevelSequence();
    // The level sequence moves on before the store link is opened.
    showNoticeAndOpenStoreLink(kelvoGetStoreLink(KELVO_LINK_TARGET_SECOND_TITLE));
  }
}

void kelvo_purchasePromptDraw(bool live) {
  if (!live) return;
  kelvoHudDrawLevelHeader(true);
  const float a = kelvoPromptAlpha();
  if (a <= 0.0f) return;
  const float s = S();
  rlSetScissor(vec4(0, 0, W(), H()));
  // The logo is 260 square and centred 150 scaled units down. The store badge below it is 194
  // wide, running from 250 to 298.
  kelvoDrawPageTextureCentred(TEX_LOGO_SECOND_TITLE, a, W() * 0.5f, 150.0f * s, 260.0f * s, 260.0f * s);
  const vec4 badge((W() - 194.0f * s) * 0.5f, 250.0f * s, (W() + 194.0f * s) * 0.5f, 298.0f * s);
  kelvoDrawPageTexture(kelvoGetStoreIconSprite(), badge, vec4(0, 0, 1, 1), vec4(1, 1, 1, a));
  if (uiButton* link = uiFindButton(KELVO_PROMPT_BUTTON_LINK)) {
    // The link's rect is set here each frame, not in Enter, so its hit area always matches the
    // drawn badge.
    uiButtonSetRectEdgesScaled(link, badge.x, badge.y, badge.z, badge.w, uiGetButtonHitScale());
    // The outline is drawn only when focus is visible and the highlight art is loaded.
    if (uiTestFocusVisible(link) && kelvoPageTextureReady(KELVO_TEX_SELECTION_HIGHLIGHT))
      uiOutlineRect(rlGetTexture(KELVO_TEX_SELECTION_HIGHLIGHT), badge.x, badge.y, badge.z, badge.w, vec4(1, 1, 1, a));
  }
}

// ---- page 22: social prompt ----------------------------------------------------------

void kelvo_socialPromptEnter() {
  const float s = S();
  // Left edge of a 200-wide button column centred on screen. The 43-square icon sits 10 units left
  // of it, level with the share button.
  const float left = (W() - 200.0f * s) * 0.5f;
  uiButton* icon = uiAddButtonCustom(KELVO_PROMPT_BUTTON_LINK, SOCIAL_ICON_FLAGS);
  // The icon belongs to the social service's art, which an edition may not carry.
  if (kelvoPageTextureReady(TEX_FACEBOOK_ICON))
    uiButtonMakeImage(icon, rlGetTexture(TEX_FACEBOOK_ICON), rlGetTexture(TEX_FACEBOOK_ICON));
  uiButtonSetRectEdgesScaled(icon, left - 43.0f * s - 10.0f * s, 210.0f * s, left - 10.0f * s, 253.0f * s,
                             uiGetButtonHitScale());
  uiButton* share = uiAddButton(KELVO_PROMPT_BUTTON_SHARE, 0, STRING_SHARE);
  uiButtonSetRectEdgesScaled(share, left, 210.0f * s, left + 200.0f * s, 245.0f * s, uiGetButtonHitScale());
  uiButton* notNow = uiAddButton(KELVO_PROMPT_BUTTON_CONTINUE, 0, STRING_NOT_NOW);
  uiButtonSetRectEdgesScaled(notNow, left, 260.0f * s, left + 200.0f * s, 295.0f * s, uiGetButtonHitScale());
  // Focus starts on "not now", so a confirm press without moving focus declines the offer.
  focus(KELVO_PROMPT_BUTTON_CONTINUE);
}

void kelvo_socialPromptTick(bool live) {
  if (!live) return;
  kelvoHudTickLevelMessages(STRING_SOCIAL_MESSAGE, false, 4.0f);
  if (!uiTakesInput()) return;
  const int pressed = uiGetPressedID();
  if (pressed == KELVO_PROMPT_BUTTON_CONTINUE) {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
    continueLevelSequence();
  } else if (pressed == KELVO_PROMPT_BUTTON_LINK || pressed == KELVO_PROMPT_BUTTON_SHARE) {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
    continueLevelSequence();
    // The profile flag is set only when a profile is loaded, and pressing either the icon or the
    // share text sets it.
    if (g_currentProfile) g_currentProfile->profileFlags |= KELVO_PROMPT_PROFILE_FLAG_SOCIAL;
    // The game's social page is the edition's web link of store.xml.
    onlineOpenLink(kelvoGetStoreLinkOf(kelvoGetEdition(), KELVO_STORE_SLOT_WEB));
  }
}

void kelvo_socialPromptDraw(bool live) {
  if (!live) return;
  kelvoHudDrawLevelHeader(true);
  const float a = kelvoPromptAlpha();
  if (a <= 0.0f) return;
  const float s = S();
  kelvoDrawPageTextureCentred(TEX_FACEBOOK_AD, a, W() * 0.5f, 125.0f * s, 260.0f * s, 130.0f * s);
}

// ---- page 23: rating prompt ------------------------------------------------------------

void kelvo_ratePromptEnter() {
  const float s = S();
  // Both buttons are 170 wide and 35 tall, with tops 50 units apart.
  addCentredTextButton(KELVO_RATE_BUTTON_RATE, STRING_RATE_NOW, 170.0f * s, 210.0f * s, 35.0f * s);
  addCentredTextButton(KELVO_RATE_BUTTON_LATER, STRING_RATE_LATER, 170.0f * s, 260.0f * s, 35.0f * s);
  // Default focus is on "later".
  focus(KELVO_RATE_BUTTON_LATER);
}

void kelvo_ratePromptTick(bool live) {
  if (!live) return;
  kelvoHudTickLevelMessages(STRING_RATE_MESSAGE, false, 4.0f);
  if (!uiTakesInput()) return;
  const int pressed = uiGetPressedID();
  // Any other press, or none, leaves the page as it is.
  if (pressed != KELVO_RATE_BUTTON_RATE && pressed != KELVO_RATE_BUTTON_LATER) return;
  kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
  continueLevelSequence();
  // "Later" stops here. Only rating records reviewDone, saves, logs the event and opens the store
  // link.
  if (pressed != KELVO_RATE_BUTTON_RATE) return;
  g_kelvoState.reviewDone = true;
  // The flag is saved before the store link opens.
  kelvoSaveState();
  analyticsLogEventParam("SCREEN_RATE", "Rate at stage", "");
  showNoticeAndOpenStoreLink(kelvoGetStoreLink(LINK_TARGET_OWN_EDITION));
}

void kelvo_ratePromptDraw(bool live) {
  if (!live) return;
  kelvoHudDrawLevelHeader(true);
  const float a = kelvoPromptAlpha();
  if (a <= 0.0f) return;
  const float s = S();
  // Nothing is drawn when those pack visuals are absent.
  const kelvoPackVisuals* visuals = kelvoGetPackVisuals(PACK_VISUALS_RATE_LOGO);
  if (visuals) kelvoDrawPageTextureCentred(visuals->logoTexture, a, W() * 0.5f, 130.0f * s, 260.0f * s, 130.0f * s);
}

// ---- page 63: store advert ----------------------------------------------------------------

void kelvo_advertEnter() {
  const float s = S(), k = K();
  // Vertical positions scale with K, while widths and heights use S. The OK button sits 45 scaled
  // units below the get button.
  addCentredTextButton(KELVO_PROMPT_BUTTON_LINK, STRING_ADVERT_GET, 170.0f * s, 225.0f * k, 35.0f * s);
  addCentredTextButton(KELVO_PROMPT_BUTTON_CONTINUE, STRING_OK, 170.0f * s, 225.0f * k + 45.0f * s, 35.0f * s);
  focus(KELVO_PROMPT_BUTTON_CONTINUE);
}

void kelvo_advertTick(bool live) {
  if (!live) return;
  // String id 0 is passed as the page's header message.
  kelvoHudTickLevelMessages(0, false, 4.0f);
  if (!uiTakesInput()) return;
  const int pressed = uiGetPressedID();
  if (pressed == KELVO_PROMPT_BUTTON_CONTINUE) {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
    continueLevelSequence();
  } else if (pressed == KELVO_PROMPT_BUTTON_LINK) {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
    continueLevelSequence();
    analyticsLogEventParam("SCREEN_ADVERT_IAP", "Store", "");
    // The board is faded out and submenuFromGame is set before the store opens at the advert's
    // item. The store then gets a half-second transition.
    if (kelvoGame* game = kelvoGetCurrentGame()) game->setBoardAlpha(0.0f);
    g_kelvoState.submenuFromGame = true;
    g_store.openAtItem(KELVO_PROMPT_ADVERT_STORE_ITEM);
    uiSetTransitionTime(ADVERT_STORE_TRANSITION);
  }
}

void kelvo_advertDraw(bool live) {
  if (!live) return;
  kelvoHudDrawHeader();
  const float a = kelvoPromptAlpha();
  if (a <= 0.0f) return;
  const float s = S(), k = K();
  // The promo is 220x110 in K units and centred 120 K down. The ribbon spans from 7% of the promo
  // width left of centre to 53% right, and from 5% to 40% of its height below centre.
  const float w = 220.0f * k, h = 110.0f * k, cx = W() * 0.5f, cy = 120.0f * k;
  rlSetScissor(vec4(0, 0, W(), H()));
  kelvoDrawPageTextureCentred(TEX_BUNDLE_PROMO, a, cx, cy, w, h);
  // The ribbon is the chapter packs' art; without it the advert shows no price.
  if (kelvoPageTextureReady(TEX_PRICE_RIBBON))
    kelvoDrawPriceRibbon(vec4(cx - 0.07f * w, cy + 0.05f * h, cx + 0.53f * w, cy + 0.4f * h),
                         KELVO_PROMPT_ADVERT_STORE_ITEM, a);
  // The advert text starts 175 K down, wrapped to 0.9 of the screen width.
  drawWrappedTextCentred(STRING_ADVERT_TEXT, 25.0f * s, cx, 175.0f * k, 0.9f * W(), a);
}

// ---- page 47: edition link ------------------------------------------------------------------

bool kelvoDrawEditionPromo(uiButton* button) {
  // A null button draws nothing. Only the top 70% of the promo texture (v from 0 to 0.7) is
  // stretched over the button's draw rect, at the UI alpha.
  if (!button) return true;
  kelvoDrawPageTexture(TEX_EDITION_PROMO, button->drawRect, vec4(0.0f, 0.0f, 1.0f, 0.7f),
                       vec4(1, 1, 1, uiGetAlpha()));
  return true;
}

void kelvo_editionLinkEnter() {
  // The panel is 0.7 as tall as it is wide, centred on screen. On a 480x320 screen, 320 is below
  // 0.7*480 = 336, so height binds: h = 288 and w ≈ 411.
  const vec4 panel = aspectPanel(EDITION_LINK_ASPECT, W(), H(), W() * 0.5f, H() * 0.5f, 0.9f);
  uiSetPanel(panel);
  uiSetPanelSprite(nullptr);  // the promo art is the whole panel
  kelvoAddBackButton();
  // The promo button fills the panel and paints itself through kelvoDrawEditionPromo.
  uiButton* promo = uiAddButtonCustom(KELVO_EDITION_BUTTON_PROMO, 0);
  uiButtonSetRect(promo, panel);
  uiButtonSetCallback(promo, 0, kelvoDrawEditionPromo);
  uiMoveFocus(promo);
}

void kelvo_editionLinkTick(bool live) {
  if (!live) return;
  kelvoHudTick(0, false, 3.0f, false);
  if (leaveChosen()) {
    leaveEditionPage();
  } else if (uiTakesInput() && uiGetPressedID() == KELVO_EDITION_BUTTON_PROMO) {
    // The promo opens the store slot of the second title's edition, then leaves the page like back
    // does.
    onlineOpenStoreLink(kelvoGetStoreLinkOf(KELVO_PROMPT_SECOND_TITLE_EDITION, KELVO_STORE_SLOT_STORE));
    leaveEditionPage();
  }
}

// ---- page 61: other editions ------------------------------------------------------------------

bool kelvoDrawEditionCard(uiButton* button) {
  if (!button) return true;
  // userValue is the card index set in Enter. An index outside the texture range draws nothing.
  const int card = button->userValue;
  if (card < 0 || card >= NUM_EDITION_CARD_TEXTURES) return true;
  vec4 r = button->drawHitRect;
  if (uiTestFocusVisible(button)) {
    // A focused card grows by 3% of its size on each side. For example, a 200-wide card gains 6
    // units left and right.
    const float gx = 0.03f * (r.z - r.x), gy = 0.03f * (r.w - r.y);
    r = vec4(r.x - gx, r.y - gy, r.z + gx, r.w + gy);
  }
  // Card textures follow the first card's id in order, so card i uses that id plus i.
  kelvoDrawPageTexture(TEX_FIRST_EDITION_CARD + card, r, vec4(0, 0, 1, 1), vec4(1, 1, 1, uiGetAlpha()));
  return true;
}

void kelvo_otherEditionsEnter() {
  // When the page is reached from a game the header stays visible, so the free area starts below
  // it.
  const float offset = g_kelvoState.submenuFromGame ? kelvoHudHeaderHeight() : 0.0f;
  const float F = H() - offset;
  // The panel is half as tall as it is wide and centred in the free area. When height binds, it
  // takes 0.9375 of the free height.
  const vec4 panel = aspectPanel(OTHER_EDITIONS_ASPECT, W(), F, W() * 0.5f, F * 0.5f + offset, 0.9375f);
  uiSetPanel(panel);
  uiSetPanelSprite(nullptr);  // the promo art is the whole panel
  kelvoAddBackButton();
  // Each card is half the panel wide. Card 0 is shifted m left of the panel and card 1 starts m
  // right of its centre. The cards are therefore 2m apart, and each overhangs its panel edge by m.
  const float m = 5.0f * K();
  const float half = 0.5f * (panel.z - panel.x);
  for (int i = 0; i < KELVO_PROMPT_NUM_EDITION_CARDS; ++i) {
    uiButton* card = uiAddButtonCustom(KELVO_EDITIONS_BUTTON_FIRST + i, 0);
    card->userValue = i;
    const float x0 = i == 0 ? panel.x - m : panel.x + m + half;
    uiButtonSetRectEdges(card, x0, panel.y, x0 + half, panel.w);
    uiButtonSetCallback(card, 0, kelvoDrawEditionCard);
  }
}

void kelvo_otherEditionsTick(bool live) {
  if (!live) return;
  kelvoHudTick(0, false, 3.0f, false);
  if (leaveChosen()) {
    leaveEditionPage();
    return;
  }
  if (!uiTakesInput()) return;
  // Pressed id minus the first card id gives the card index. Any other id falls outside 0..1 and
  // is ignored.
  const int card = uiGetPressedID() - KELVO_EDITIONS_BUTTON_FIRST;
  if (card < 0 || card >= KELVO_PROMPT_NUM_EDITION_CARDS) return;
  // An edition without a usable store link has nowhere to go: the page stays.
  if (!kelvoHasStoreLinkOf(card, KELVO_STORE_SLOT_STORE)) return;
  onlineOpenStoreLink(kelvoGetStoreLinkOf(card, KELVO_STORE_SLOT_STORE));
  leaveEditionPage();
}

void kelvo_otherEditionsDraw(bool live) {
  // The header and a half dim are drawn only when the page was reached from a game. Otherwise the
  // page draws only its buttons.
  if (!live || !g_kelvoState.submenuFromGame) return;
  kelvoHudDrawHeader();
  kelvoDrawDimOverlay(0.5f);
}

// ---- pages 20 and 46 -----------------------------------------------------------------------------

void kelvo_emptyPageEnter() {}
void kelvo_emptyPageTick(bool) {}
void kelvo_emptyPageDraw(bool) {}
