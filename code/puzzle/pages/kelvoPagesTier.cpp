/*
 * Runs the popup shown when a tier is finished or reopened (page 37), the leaderboard popup it can
 * lead to (pages 48 and 49) and the stage title layer that opens a stage (page 41).
 * kelvoOpenTierCard records the profile's position, installs the save hook and starts the replay
 * game on the tier's first level. The card's enter builds its buttons, and its tick steps that
 * replay level by level and handles input. kelvoCloseTierCard puts the recorded position back and
 * can go on to play. The three pages share g_kelvoTierCard and the timer g_kelvoState.cardTime,
 * which each page's enter resets to zero.
 */
#include "puzzle/pages/kelvoPagesTier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/engine.h"
#include "fx/particle.h"
#include "input/input.h"
#include "online/online.h"
#include "online/social.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/app/kelvoLeaderboards.h"
#include "puzzle/app/kelvoLoading.h"
#include "puzzle/app/kelvoSave.h"
#include "puzzle/app/kelvoStoreSettings.h"
#include "puzzle/pages/kelvoPageKit.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "puzzle/pages/kelvoPagesStore.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoDroplets.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoStage.h"
#include "render/rl.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "util/lang.h"
#include "util/str_util.h"

// Written by the openers and page enters and read by every draw hook. The tier, the held position,
// the replay progress, the leaderboard mode and the share choices all live here across the three
// pages.
kelvoTierCardState g_kelvoTierCard;

namespace {

// Bit of kelvoGetCurrentPackFlags that packIsChapters tests; it switches the title style, the
// banner art and the tray sound.
const int PACK_FLAG_CHAPTERS = 0x8;
const int KEEPSAKE_PACK = 4;
const int ACTION_BACK = 1;
const int SOUND_SHELF_SUMMARY = KELVOSND_SHELF_SUMMARY;
const int SOUND_TRAY_CLOSE = KELVOSND_TRAY_CLOSE;
// Host option byte 6 replays every level by its solution, stored run or not.
const int HOST_OPTION_REPLAY_ALWAYS = 6;
// Pack visual slots.
const int VISUAL_PANEL = 7;
const int VISUAL_MEDAL_SOLVED = 13;
const int VISUAL_MEDAL_PERFECT = 14;
// Textures.
const int TEX_CIRCLE = KELVOTEX_CIRCLE;
const int TEX_FACEBOOK = KELVOTEX_LOGO_ICONS_FACEBOOK, TEX_FACEBOOK_PRESSED = KELVOTEX_LOGO_ICONS_FACEBOOK_ON;
const int TEX_TWITTER = KELVOTEX_LOGO_ICONS_TWITTER, TEX_TWITTER_PRESSED = KELVOTEX_LOGO_ICONS_TWITTER_ON;
const int TEX_SHELF_COMPLETE = KELVOTEX_SHELF_COMPLETE, TEX_SHELF_COMPLETE_MASK = KELVOTEX_MASK_SHELF_COMPLETE;
const int TEX_CHAPTER_COMPLETE = KELVOTEX_CHAPTER_COMPLETE, TEX_CHAPTER_COMPLETE_MASK = KELVOTEX_MASK_CHAPTER_COMPLETE;
const int TEX_SUMMARY_OVERLAY = KELVOTEX_SUMMARY_OVERLAY;
const int TEX_MASTHEAD = KELVOTEX_CHAPTER_SUMMARY_MASTHEAD;
// Texts.
const int STR_SOLVED_IN = 40;
const int STR_SIGN_IN = 624;
const int STR_OK = 655;
const int STR_SHARE = 663;
const int STR_LEADERBOARD = 664;
const int STR_YOUR_MOVES = 666;
const int STR_NOT_FINISHED = 667;
const int STR_PAR = 668;
const int STR_ALL_PERFECT = 669;
const int STR_CHAPTER_COMPLETE = 680;
const int STR_PACK_COMPLETE = 873;
const int STR_SHARE_SCORE = 905;
const int STR_SHARE_PERFECT = 906;
const int STR_STAGE = 926;
const int STORE_SLOT_WEB = 3;

// Given to the full-content drawing button and to every leaderboard row, which are drawn surfaces
// rather than controls the player presses.
const uint32_t CARD_FLAGS = UIBUTTON_FLAG_HIGHLIGHT_ONLY | UIBUTTON_FLAG_NO_POINTER;
const uint32_t SHARE_FLAGS = UIBUTTON_FLAG_NO_ACCEPT | UIBUTTON_FLAG_HIGHLIGHT_ONLY;
const uint32_t BOARD_SCROLL_FLAGS = 64;

const vec4 SCORE_COLOUR(0.95f, 0.8f, 0.47f, 1.0f);

kelvoTierCardState& card() { return g_kelvoTierCard; }

// One timer shared by the tier card, the leaderboard view and the stage title; each of their
// enters sets it to zero, so each page's animation runs from its own entry.
float& cardTime() { return g_kelvoState.cardTime; }

bool packIsChapters() { return (kelvoGetCurrentPackFlags() & PACK_FLAG_CHAPTERS) != 0; }

const int LANGUAGE_ENGLISH = 0;

bool isEnglish() { return strGetLanguage() == LANGUAGE_ENGLISH; }

// Null for an invalid tier, so the helpers below need no separate tier check.
const kelvoTierInfo* tierInfo(int tier) { return kelvoIsValidTier(tier) ? kelvoGetTierInfo(tier) : nullptr; }

// Gives -1 for an invalid tier or an index outside 0..numStages-1; callers pass the result to
// kelvoIsValidStage before using it.
int tierStage(int tier, int index) {
  const kelvoTierInfo* info = tierInfo(tier);
  if (!info || index < 0 || index >= info->numStages) return -1;
  return info->stages[index];
}

const char* tierName(int tier) {
  const kelvoTierInfo* info = tierInfo(tier);
  return info ? strGet(info->nameStrId) : "";
}

// Gives -1 when the pack has no visuals; callers test for >= 0 before calling rlGetTexture.
int packVisualTexture(int slot) {
  const kelvoPackVisuals* v = kelvoGetCurrentPackVisuals();
  return v ? v->textures[slot] : -1;
}

// A point at fractions of a (left, top, right, bottom) rectangle, with z and w left at zero. For
// example R = (100, 50, 300, 250) with fx 0.5 and fy 0.15 gives (200, 80).
vec4 rectAt(const vec4& r, float fx, float fy) {
  return vec4(r.x + (r.z - r.x) * fx, r.y + (r.w - r.y) * fy, 0, 0);
}

// Builds a (left, top, right, bottom) rectangle around a centre. For example (200, 100) with w 40
// and h 20 gives (180, 90, 220, 110).
vec4 centred(float cx, float cy, float w, float h) { return vec4(cx - w * 0.5f, cy - h * 0.5f, cx + w * 0.5f, cy + h * 0.5f); }

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// The font size at which text fits width, never above size.
float fittedSize(CFont* font, float size, float width, const char* text) {
  // The largest float is passed as the height limit, so only the width can make the text smaller.
  return fontFitHeight(font, size, width, std::numeric_limits<float>::max(), text);
}

// When set, the replay is ticked with its last flag raised and the "solved in" line is drawn even
// if some level has no stored moves.
bool replayAlways() { return g_kelvoState.hostOptions[HOST_OPTION_REPLAY_ALWAYS] != 0; }

// ---- the profile's position ---------------------------------------------------------

struct position {
  int level, stage, tier, pane, scrolledTo;
};

// Dereferences g_currentProfile without a check; callers test it first.
position readPosition() {
  const kelvoProfile& p = *g_currentProfile;
  return position{p.currentLevel, p.currentStage, p.currentTier, p.currentPane, p.tierScrolledTo};
}

void writePosition(const position& at) {
  kelvoProfile& p = *g_currentProfile;
  p.currentLevel = at.level;
  p.currentStage = at.stage;
  p.currentTier = at.tier;
  p.currentPane = at.pane;
  p.tierScrolledTo = at.scrolledTo;
}

// The position recorded by kelvoOpenTierCard when the card first took hold of it.
position keptPosition() {
  const kelvoTierCardState& c = card();
  return position{c.savedLevel, c.savedStage, c.savedTier, c.savedPane, c.savedScrolledTo};
}

// The position the replay has set, put aside while a save writes the kept one.
position s_replayPosition;

// False as soon as another popup page, such as the leaderboard view, takes the card's place.
bool cardIsOpen() { return uiPopupCurrentPage() == KELVO_PAGE_LEADERBOARDSHARE; }

// Puts the kept position back and lets it go.
void releasePosition() {
  // Returning early when nothing is held lets every close path call this. Without a profile, only
  // the flag is cleared.
  if (!card().positionHeld) return;
  card().positionHeld = false;
  if (g_currentProfile) writePosition(keptPosition());
}

// Every save while the card holds the position writes the kept one; the
// replay goes on from where it was afterwards. A card closed some other way
// than by its own buttons (a display change closes every overlay) gives the
// position back for good here.
void aroundSave(bool before) {
  // The hook runs twice around each save: first with before true, then with before false.
  if (!card().positionHeld || !g_currentProfile) return;
  if (before) {
    // The replay has moved the profile onto the level it shows; that position is put aside so the
    // save stores the position recorded at opening.
    s_replayPosition = readPosition();
    writePosition(keptPosition());
  } else if (cardIsOpen()) {
    // The card is still up, so the replay continues from the level it had reached.
    writePosition(s_replayPosition);
  } else {
    // The kept position was written just before the save and stays; dropping the hold stops later
    // saves from being rewritten.
    card().positionHeld = false;
  }
}

// ---- replay ---------------------------------------------------------------------------

kelvoGame* replayGame() { return kelvoGetGame(KELVO_STAGE_PLAY_SLOT); }

// Switches the replay game in as the current game so that setup and startLevel act on it. The pop
// afterwards restores whichever game was current before. The board starts at alpha 0, and
// kelvoTickTierReplay fades it in.
void startReplayLevel(int stage, int slot) {
  kelvoSetCurrentStage(stage);
  kelvoSetupSinglePane(slot);
  kelvoPushCurrentGame();
  kelvoSetCurrentGame(replayGame());
  if (kelvoGame* game = kelvoGetCurrentGame()) {
    game->setBoardAlpha(0.0f);
    game->startLevel(0.0f);
  }
  kelvoPopCurrentGame();
}

// True only when every level of every stage in the tier has stored moves. It is false with no
// profile, an invalid tier or any invalid level; a tier with no stages gives true.
bool tierHasAllReplays(int tier) {
  if (!g_currentProfile) return false;
  const kelvoTierInfo* info = tierInfo(tier);
  if (!info) return false;
  for (int i = 0; i < info->numStages; ++i) {
    const int stage = info->stages[i];
    for (int slot = 0; slot < KELVO_TIER_LEVELS_PER_STAGE; ++slot) {
      const int level = kelvoGetStageLevel(stage, slot);
      if (!kelvoIsValidLevel(level) || !g_currentProfile->replays[level].hasMoves()) return false;
    }
  }
  return true;
}

// ---- layout ------------------------------------------------------------------------------

struct cardLayout {
  vec4 outer;   // replay frame
  vec4 board;   // replayed board
  vec2 medal;   // medal centre
  float medalSize;
};

// Places the replay to the left: the centre is at 27 % of the width and 50 % of the height, the
// frame is 45 % of the height tall, and the board is 90 % of that height. The medal sits near the
// top-left corner of a 40 %-high box. For R = (0, 0, 460, 280) at scale 1: cx = 124.2, the frame
// is (27.3, 77, 221.1, 203) and the medal centre is (31.9, 87.4).
cardLayout layoutCard(const vec4& R) {
  const float s = uiGetScale();
  const float w = R.z - R.x, h = R.w - R.y;
  cardLayout L;
  const float cx = R.x + 0.27f * w, cy = R.y + 0.5f * h;
  const float H = 0.45f * h;
  L.outer = centred(cx, cy, H / 0.65f, H);
  L.board = centred(cx, cy, 0.9f * H / 0.57f, 0.9f * H);
  const float rh = 0.4f * h, rw = rh / 0.57f;
  L.medal = vec2(cx - 0.47f * rw, cy - 0.47f * rh);
  L.medalSize = 50.0f * s;
  return L;
}

// Uses the content rectangle when the card's button is not on the current page.
vec4 cardRect() {
  if (uiButton* b = uiFindButton(KELVO_TIER_BUTTON_CARD)) return uiButtonGetRect(b);
  return uiGetContentRect();
}

// The medal animates only on the first opening after the tier improved, or when the slow-objects
// host option is set; otherwise it is drawn at once.
bool medalAnimates() { return card().tierImproved || g_kelvoState.hostOptions[KELVO_HOST_OPTION_SLOW_OBJECTS] != 0; }

// Adds an OK-style text button of the bottom row centred on column x.
uiButton* addRowButton(int id, int stringId, float columnX, float top, bool withLogo) {
  // Each button is 160 by 35 units times the UI scale. The online service logo is added only when
  // one exists (not -1).
  const float s = uiGetScale();
  uiButton* b = uiAddButton(id, 0, stringId);
  uiButtonSetRectEdgesScaled(b, columnX - 80.0f * s, top, columnX + 80.0f * s, top + 35.0f * s,
                             uiGetButtonHitScale());
  if (withLogo) {
    const int logo = kelvoGetOnlineServiceLogo();
    if (logo != -1) uiButtonMakeIcon(b, rlGetTexture(logo));
  }
  return b;
}

// Top of the bottom button row: 35 units for the button height plus a 10-unit margin above the
// content's bottom edge.
float rowTop(const vec4& content) { return content.w - 35.0f * uiGetScale() - 10.0f * uiGetScale(); }

// The panel rectangle is always set; the sprite is set only when the pack provides a panel
// texture.
void setCardPanel() {
  uiSetPanel(kelvoGetTierCardRect());
  const int panel = packVisualTexture(VISUAL_PANEL);
  if (panel >= 0) uiSetPanelSprite(rlGetTexture(panel));
}

// One button spans the whole content area, and its callback draws the page's art.
uiButton* addContentButton(uiButtonHook draw) {
  uiButton* b = uiAddButtonCustom(KELVO_TIER_BUTTON_CARD, CARD_FLAGS);
  uiButtonSetRect(b, uiGetContentRect());
  uiButtonSetCallback(b, 0, draw);
  return b;
}

// ---- share -----------------------------------------------------------------------------

void postShare(int network) {
  // The caller passes 0 for the Facebook button and 1 for the Twitter button; only network 1 gets
  // the hashtag. A perfect tier (state 2) uses the text without a score. Otherwise the tier score
  // goes in as the "d" argument. The link is empty when maker links are disabled.
  const int tier = card().tier;
  const kelvoEditionInfo* edition = kelvoGetEditionInfo();
  const std::string title = edition ? strGet(edition->titleStrId) : "";
  const std::string name = tierName(tier);
  const std::string link =
      kelvoMakerLinksEnabled() ? kelvoGetStoreLinkOf(kelvoLinkEdition(0), STORE_SLOT_WEB) : "";
  const std::string tag = network == 1 ? "#kelvo" : "";
  std::string text;
  if (kelvoGetTierSolvedState(tier) == 2) {
    text = strFormat(strGet(STR_SHARE_PERFECT), "ssss", title.c_str(), name.c_str(), link.c_str(), tag.c_str());
  } else {
    int par = 0;
    const int score = kelvoGetTierScore(tier, &par);
    text = strFormat(strGet(STR_SHARE_SCORE), "ssdss", title.c_str(), name.c_str(), score, link.c_str(),
                     tag.c_str());
  }
  // Nothing is posted when there is no social manager.
  if (socialManager* social = socialGetManager()) social->postMessage(network, text.c_str());
}

}  // namespace

// =============================================================================
// Openers and routes
// =============================================================================

void kelvoOpenTierCard(int tier, bool returnToPlay) {
  // Needs a profile and a valid tier; otherwise the card does not open and no state changes.
  if (!g_currentProfile || !kelvoIsValidTier(tier)) return;
  kelvoTierCardState& c = card();
  // From here on, every save passes through aroundSave, which stores the recorded position instead
  // of the replay's.
  kelvoSetSaveHook(aroundSave);
  c.tier = tier;
  c.returnToPlay = returnToPlay;
  // A card opened over another card keeps the first one's position.
  if (!c.positionHeld) {
    const position at = readPosition();
    c.savedLevel = at.level;
    c.savedStage = at.stage;
    c.savedTier = at.tier;
    c.savedPane = at.pane;
    c.savedScrolledTo = at.scrolledTo;
    c.positionHeld = true;
  }
  // The page is opened before the improvement flag is read and the replay is started.
  uiPopupOpenPage(KELVO_PAGE_LEADERBOARDSHARE);
  // The flag is consumed here, so the medal animation plays only on the first opening after the
  // tier improved.
  c.tierImproved = g_currentProfile->tierImproved[tier] != 0;
  g_currentProfile->tierImproved[tier] = 0;

  // The replay always restarts from level 0 of the tier's first stage.
  c.replayLevel = 0;
  c.replayStage = 0;
  c.replayTimer = 0.0f;
  c.replayDone = false;
  const int first = tierStage(tier, 0);
  if (kelvoIsValidStage(first)) {
    kelvoLoadStageResources(first);
    startReplayLevel(first, 0);
  }
  // Decides whether the replay ticks with its last flag raised and whether the "solved in" line is
  // drawn.
  c.allReplays = tierHasAllReplays(tier);
}

void kelvoCloseTierCard() {
  // returnToPlay is read first, so the next play starts only after the recorded position has been
  // put back.
  const bool play = card().returnToPlay;
  releasePosition();
  if (play) kelvoGoToNextPlay();
}

void kelvoOnTierBoardClosed() { kelvoCloseTierCard(); }

bool kelvoOpenTierLeaderboard() {
  // Mode 2 opens page 48 and any other mode opens page 49. The view's enter turns the page id back
  // into mode 2 or 0.
  if (!card().boardView) return false;
  uiPopupOpenPage(card().mode == 2 ? KELVO_PAGE_LEADERBOARDVIEW : KELVO_PAGE_LEADERBOARDVIEW2);
  return true;
}

// Stores the stage and its tier for the title layer's tick and draw. The slow hold keeps the title
// up longer before the stage opens.
void kelvoOpenStageTitle(int stage, float transitionTime, bool slow) {
  kelvoTierCardState& c = card();
  c.titleStage = stage;
  c.titleTier = kelvoGetStageTier(stage);
  uiPopupOpenPage(KELVO_PAGE_STAGETITLE);
  c.titleTransition = transitionTime;
  c.titleHold = slow ? KELVO_STAGE_TITLE_HOLD_SLOW : KELVO_STAGE_TITLE_HOLD_FAST;
}

// The immediate form of what the stage title layer does when its fade ends. The transition time is
// applied only when opening the stage put the scene into the stage-enter state.
void kelvoGoToStage(int stage, float transitionTime) {
  kelvoPrepareStage(stage);
  kelvoOpenStage(stage);
  if (packIsChapters()) kelvoPlayMenuSound(SOUND_TRAY_CLOSE);
  g_kelvoCamera.easeInOut = 1;
  if (kelvoGetSceneState() == KELVO_SCENE_STAGE_ENTER) uiSetTransitionTime(transitionTime);
}

// =============================================================================
// Tier card (page 37)
// =============================================================================

vec4 kelvoGetTierCardRect() {
  // 460 by 280 units times the UI scale, narrowed to 90 % on square screens and centred on the
  // screen. At scale 1 on a square screen it is 414 by 280.
  const float s = uiGetScale();
  float w = 460.0f * s;
  const float h = 280.0f * s;
  if (engineIsSquareScreen()) w *= 0.9f;
  return centred(uiGetScreenWidth() * 0.5f, uiGetScreenHeight() * 0.5f, w, h);
}

void kelvo_tierCardEnter() {
  kelvoTierCardState& c = card();
  const float s = uiGetScale();
  cardTime() = 0.0f;
  setCardPanel();
  const vec4 C = uiGetContentRect();
  addContentButton(kelvoDrawTierCard);

  const kelvoTierInfo* info = tierInfo(c.tier);
  // -1 when the tier has no info; the availability checks below then leave both leaderboard
  // options off.
  c.board = info ? info->leaderboard : -1;
  // Reset to 2 on every entry; kelvoOpenTierLeaderboard uses it to pick page 48.
  c.mode = 2;
  // signedInBoard needs sign-in, a board and a cached board; boardView also needs the leaderboards
  // to be available.
  c.signedInBoard = onlineIsSignedIn() && c.board != -1 && g_leaderboardCache.isBoardAvailable(c.board);
  c.boardView = c.signedInBoard && kelvoLeaderboardsAvailable();
  const socialManager* social = socialGetManager();
  // Sharing is offered only when the social manager is available and the tier is solved, state 1
  // or 2.
  const bool share = social && social->isAvailable() && kelvoGetTierSolvedState(c.tier) != 0;
  c.facebookShare = c.twitterShare = share;
  // The score is submitted on entry whenever either leaderboard option is on.
  if (c.signedInBoard || c.boardView) kelvoSubmitTierScore(c.tier);

  // Two button columns, at 25 % and 75 % of the content width.
  const float leftX = C.x + 0.25f * (C.z - C.x), rightX = C.x + 0.75f * (C.z - C.x);
  const float top = rowTop(C);
  // A separate board button is needed only when the in-card view is not available; with the view,
  // OK opens it (see the tick).
  const bool boardButton = c.signedInBoard && !c.boardView;
  if (boardButton) addRowButton(KELVO_TIER_BUTTON_BOARD, STR_LEADERBOARD, leftX, top, true);

  if (c.facebookShare || c.twitterShare) {
    vec2 anchor(rightX, C.y + 0.7f * (C.w - C.y));
    // Without a board button, the icons take the left column and sit on the button row's centre
    // line, half of the 35-unit button height below its top.
    if (!boardButton) anchor = vec2(leftX, top + 17.5f * s);
    float labelWidth = 0.0f;
    if (CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT)) {
      fontSetHeight(font, uiGetDefaultFontSize() * s);
      labelWidth = fontTextWidth(font, strGet(STR_SHARE));
    }
    const int icons = (c.facebookShare ? 1 : 0) + (c.twitterShare ? 1 : 0);
    // The first icon goes at the right of the group and each next icon is placed 35 units to its
    // left. For example, with labelWidth 60, scale 1 and two icons, x = anchor.x + 50: Facebook is
    // centred there and Twitter at anchor.x + 15. The label drawn left of Twitter then ends at
    // anchor.x - 5.
    float x = (labelWidth + 35.0f * s * icons) * 0.5f + anchor.x - 15.0f * s;
    const vec2 size(30.0f * s, 30.0f * s);
    if (c.facebookShare) {
      uiButton* b = uiAddButtonCustom(KELVO_TIER_BUTTON_FACEBOOK, SHARE_FLAGS);
      uiButtonMakeImage(b, rlGetTexture(TEX_FACEBOOK), rlGetTexture(TEX_FACEBOOK_PRESSED));
      uiButtonSetCentred(b, vec2(x, anchor.y), size);
      x -= 35.0f * s;
    }
    if (c.twitterShare) {
      uiButton* b = uiAddButtonCustom(KELVO_TIER_BUTTON_TWITTER, SHARE_FLAGS);
      uiButtonMakeImage(b, rlGetTexture(TEX_TWITTER), rlGetTexture(TEX_TWITTER_PRESSED));
      uiButtonSetCentred(b, vec2(x, anchor.y), size);
    }
  }
  // OK is added last and takes the focus.
  uiMoveFocus(addRowButton(KELVO_TIER_BUTTON_OK, STR_OK, rightX, top, false));
  // Asks for the board's table ahead of time so the view has rows when OK opens it.
  if (c.boardView) g_leaderboardCache.requestCache(c.board, 2, true);
}

void kelvo_tierCardTick(bool live) {
  if (!live) return;
  kelvoTierCardState& c = card();
  const float dt = engineGetDeltaSecs();
  // The time before this frame's step lets each medal moment fire once, on the frame that crosses
  // its mark: the sound at 0.5 s and the flash at 1.2 s.
  const float before = cardTime();
  cardTime() += dt;
  kelvoTickTierReplay();

  // The medal's moments, when it animates: its sound, then its flash.
  if (medalAnimates() && kelvoGetTierSolvedState(c.tier) > 0) {
    if (before <= 0.5f && cardTime() > 0.5f) kelvoPlayMenuSound(SOUND_SHELF_SUMMARY);
    if (before <= 1.2f && cardTime() > 1.2f) {
      const cardLayout L = layoutCard(cardRect());
      const vec4 colour(1, 1, 1, 0.5f);
      particleNewSpriteRotating(TEX_CIRCLE, &L.medal, 1.0f, 0.8f * L.medalSize, 2.2f * L.medalSize, &colour,
                                PARTICLE_FLAG_SCREEN_LAYER, 0.0f, 0.0f);
    }
  }

  // Both share buttons stay disabled while a post is pending.
  const socialManager* social = socialGetManager();
  const bool pending = social && social->isPending();
  if (uiButton* b = uiFindButton(KELVO_TIER_BUTTON_TWITTER)) uiButtonSetEnabled(b, !pending);
  if (uiButton* b = uiFindButton(KELVO_TIER_BUTTON_FACEBOOK)) uiButtonSetEnabled(b, !pending);

  if (!uiTakesInput()) return;
  const int pressed = uiGetPressedID();
  // OK, a release outside the panel and both back inputs all close the popup.
  if (pressed == KELVO_TIER_BUTTON_OK || kelvoReleasedOutside() || inputIsNewActionPressed(ACTION_BACK) ||
      uiBackPressed()) {
    kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
    uiPopupClose();
    // OK with the board view opens the leaderboard view and keeps the position held. Every other
    // way out closes the card here.
    if (!(pressed == KELVO_TIER_BUTTON_OK && kelvoOpenTierLeaderboard())) kelvoCloseTierCard();
    return;
  }
  switch (pressed) {
    case KELVO_TIER_BUTTON_BOARD:
      // The score is submitted again before the board opens; closing the board then closes the
      // card through kelvoOnTierBoardClosed.
      kelvoSubmitTierScore(c.tier);
      g_leaderboardCache.openBoard(c.board, kelvoOnTierBoardClosed);
      break;
    case KELVO_TIER_BUTTON_FACEBOOK:
      postShare(0);
      break;
    case KELVO_TIER_BUTTON_TWITTER:
      postShare(1);
      break;
    default:
      break;
  }
}

void kelvoTickTierReplay() {
  kelvoTierCardState& c = card();
  // Does nothing until the replay slot has a game.
  kelvoGame* game = replayGame();
  if (!game) return;
  const float dt = engineGetDeltaSecs();
  // The replay game is made current for this tick and the previous game is restored at the end, so
  // the tick does not disturb the game in play.
  kelvoPushCurrentGame();
  kelvoSetCurrentGame(game);
  bool stopped = false;
  // A level that could not start (it has no map) is passed over as if shown.
  if (game->isComplete() || game->getState() == KELVOGAME_STATE_SETUP) {
    // After a level ends, its board fades out at one alpha unit per second while the pause runs.
    c.replayTimer += dt;
    game->setBoardAlpha(std::max(0.0f, game->getBoardAlpha() - dt));
    if (c.replayTimer > KELVO_TIER_REPLAY_PAUSE) {
      c.replayTimer = 0.0f;
      const kelvoTierInfo* info = tierInfo(c.tier);
      const int numStages = info ? info->numStages : 0;
      bool next = true;
      // Levels step first within a stage, then on to level 0 of the next stage. In a two-stage
      // tier, the last level of stage 0 is followed by level 0 of stage 1.
      if (c.replayLevel < KELVO_TIER_LEVELS_PER_STAGE - 1) {
        ++c.replayLevel;
      } else if (c.replayStage < numStages - 1) {
        ++c.replayStage;
        c.replayLevel = 0;
      } else {
        // The whole chapter has been shown.
        next = false;
        // On the frame the last level's pause ends, the game is not ticked and the replay award is
        // unlocked.
        stopped = true;
        c.replayDone = true;
        awardUnlock(KELVO_TIER_REPLAY_AWARD);
      }
      if (next) {
        const int stage = tierStage(c.tier, c.replayStage);
        // An invalid stage starts nothing, and the game stays in its current state.
        if (kelvoIsValidStage(stage)) {
          kelvoSetCurrentStage(stage);
          kelvoSetupSinglePane(c.replayLevel);
          kelvoSetCurrentGame(game);
          game->setBoardAlpha(0.0f);
          game->startLevel(0.0f);
        }
      }
    }
  } else {
    // A running level fades in at one alpha unit per second, never above 1 or the page's alpha.
    game->setBoardAlpha(std::min(std::min(game->getBoardAlpha() + dt, 1.0f), uiGetAlpha()));
  }
  // The last argument is true only when moves are shown (all replays stored, or the host option)
  // and the board is more than 90 % visible.
  if (!stopped) game->tick(false, true, (c.allReplays || replayAlways()) && game->getBoardAlpha() > 0.9f);
  kelvoPopCurrentGame();
}

void kelvoTierCardScoreLines(int tier, const char* out[2]) {
  // The static strings keep the returned pointers valid until the next call.
  static std::string lines[2];
  const int solved = kelvoGetTierSolvedState(tier);
  int par = 0;
  const int score = kelvoGetTierScore(tier, &par);
  // Unsolved: a single "not finished" line, and the second line is empty. Solved: the move count,
  // then "all perfect" for state 2 or the par text in parentheses.
  if (solved == 0) {
    lines[0] = strGet(STR_NOT_FINISHED);
    lines[1].clear();
  } else {
    lines[0] = strFormat(strGet(STR_YOUR_MOVES), "d", score);
    if (solved == 2) {
      lines[1] = strGet(STR_ALL_PERFECT);
    } else {
      const std::string parText = strFormat(strGet(STR_PAR), "d", par);
      lines[1] = strFormat("(%s)", "s", parText.c_str());
    }
  }
  out[0] = lines[0].c_str();
  out[1] = lines[1].c_str();
}

bool kelvoGetTierReplayRects(vec4* picture, vec4* board) {
  const uiButton* button = uiFindButtonOnPage(KELVO_TIER_BUTTON_CARD, KELVO_PAGE_LEADERBOARDSHARE);
  // Only while the card page is current and its button is on that page; either out pointer may be
  // null.
  if (!cardIsOpen() || !button) return false;
  const cardLayout L = layoutCard(uiButtonGetDrawHitRect(button));
  if (picture) *picture = L.outer;
  if (board) *board = L.board;
  return true;
}

bool kelvoDrawTierCard(uiButton* button) {
  const kelvoTierCardState& c = card();
  const vec4 R = uiButtonGetDrawHitRect(button);
  const float w = R.z - R.x, h = R.w - R.y;
  const float s = uiGetScale(), A = uiGetAlpha(), t = cardTime();
  const vec4 white(1, 1, 1, A), black(0, 0, 0, A);
  CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT);
  const bool chapters = packIsChapters();
  const int solved = kelvoGetTierSolvedState(c.tier);

  if (font) {
    // Title and score lines, one block centred on (75 %, 47 %).
    const std::string title = chapters ? tierName(c.tier) : strFormat("- %s -", "s", tierName(c.tier));
    // Title and score lines must fit in 48 % of the card width.
    const float limit = 0.48f * w;
    const float titleSize = fittedSize(font, (chapters ? 35.0f : 45.0f) * s, limit, title.c_str());
    const char* lines[2];
    kelvoTierCardScoreLines(c.tier, lines);
    // Both score lines at one size, the larger of them fitting.
    const float lineSize = std::min(fittedSize(font, 22.0f * s, limit, lines[0]), fittedSize(font, 22.0f * s, limit, lines[1]));
    fontSetHeight(font, titleSize);
    const float titleH = fontHeight(font);
    fontSetHeight(font, lineSize);
    const float lineH = fontHeight(font);
    const bool shareAndBoard = (uiFindButton(KELVO_TIER_BUTTON_FACEBOOK) || uiFindButton(KELVO_TIER_BUTTON_TWITTER)) &&
                               uiFindButton(KELVO_TIER_BUTTON_BOARD);
    const float cx = R.x + 0.75f * w;
    // Centres the three lines on 47 % of the height, 30 units lower when share icons and the board
    // button are both present. For example, titleH 40, lineH 20 and h 280 give y = R.y + 91.6.
    float y = R.y + 0.47f * h - (titleH + 2.0f * lineH) * 0.5f + (shareAndBoard ? 30.0f : 0.0f);
    fontSetAlign(font, 1, 4);
    fontSetHeight(font, titleSize);
    fontPrintShadowed(font, cx, y, title.c_str(), white, black);
    y += titleH;
    fontSetHeight(font, lineSize);
    fontPrintShadowed(font, cx, y, lines[0], vec4(SCORE_COLOUR.x, SCORE_COLOUR.y, SCORE_COLOUR.z, A), black);
    y += lineH;
    // Skipped when the second line is empty, as for an unsolved tier.
    if (lines[1][0]) fontPrintShadowed(font, cx, y, lines[1], white, black);

    // The share label left of the leftmost share button.
    uiButton* leftmost = uiFindButton(KELVO_TIER_BUTTON_TWITTER);
    // Twitter is placed left of Facebook when both exist, so it is looked up first.
    if (!leftmost) leftmost = uiFindButton(KELVO_TIER_BUTTON_FACEBOOK);
    if (leftmost) {
      const vec4 b = uiButtonGetDrawRect(leftmost);
      fontSetHeight(font, uiGetDefaultFontSize() * s);
      fontSetAlign(font, 2, 1);
      fontPrintShadowed(font, b.x - 5.0f * s, (b.y + b.w) * 0.5f, strGet(STR_SHARE), white, black);
    }
  }

  // Drawn after the text and before the medal, so the medal lies over the replay frame.
  kelvoDrawTierReplay(R);

  // The medal.
  const cardLayout L = layoutCard(R);
  // An unsolved tier draws no medal; state 2 picks the perfect medal texture.
  if (solved > 0) {
    const int medal = packVisualTexture(solved == 2 ? VISUAL_MEDAL_PERFECT : VISUAL_MEDAL_SOLVED);
    if (medal >= 0) {
      const vec4 m = centred(L.medal.x, L.medal.y, L.medalSize, L.medalSize);
      rlSetBlendMode(KELVO_BLEND_ALPHA);
      // When the medal animates, it is hidden until 1.2 s and then appears at alpha (t - 0.5) /
      // 1.2. At t = 1.2 and page alpha 1 that is 0.58, and it reaches 1 at t = 1.7.
      if (!medalAnimates()) {
        rlRenderRectFull(rlGetTexture(medal), m, vec4(1, 1, 1, A));
      } else if (t > 1.2f) {
        const float ma = clamp01((t - 0.5f) / 1.2f * A);
        rlRenderRectFull(rlGetTexture(medal), m, vec4(1, 1, 1, ma));
        // An additive copy flashes for one second after 1.2 s and fades linearly; at t = 1.7 its
        // strength is half the medal's alpha.
        if (t < 2.2f) {
          rlSetBlendMode(KELVO_BLEND_ADD);
          rlRenderRectFull(rlGetTexture(medal), m, vec4(1, 1, 1, ma * (1.0f - (t - 1.2f) / 1.0f)));
          rlSetBlendMode(KELVO_BLEND_ALPHA);
        }
      }
    }
  }

  // The banner over the card and the masthead beside it.
  const float ba = clamp01((t - 0.25f) * 2.0f) * A;
  float mastheadY;
  // Other languages print the banner text at 11 % of the height; English uses the shine art at 15
  // %. The masthead follows whichever height was used.
  if (!isEnglish()) {
    const vec4 p = rectAt(R, 0.5f, 0.11f);
    if (font) {
      fontSetHeight(font, 35.0f * s);
      fontSetAlign(font, 1, 1);
      fontPrintShadowed(font, p.x, p.y, strGet(chapters ? STR_PACK_COMPLETE : STR_CHAPTER_COMPLETE),
                        vec4(1, 1, 1, ba), vec4(0, 0, 0, ba));
    }
    mastheadY = p.y;
  } else {
    const vec4 p = rectAt(R, 0.5f, 0.15f);
    const vec4 q = centred(p.x, p.y, 204.8f * s, 88.0f * s);
    kelvoDrawShineQuad(chapters ? TEX_CHAPTER_COMPLETE : TEX_SHELF_COMPLETE,
                       chapters ? TEX_CHAPTER_COMPLETE_MASK : TEX_SHELF_COMPLETE_MASK, q.x, q.y, q.z, q.w,
                       vec4(1, 1, 1, ba), t - 0.25f);
    mastheadY = p.y - 4.0f * s;
  }
  // A 40-unit square masthead, its right edge 15 units inside the card's right edge and its centre
  // at the banner's height.
  const float ms = 40.0f * s;
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  rlRenderRectFull(rlGetTexture(TEX_MASTHEAD), vec4(R.z - 15.0f * s - ms, mastheadY - ms * 0.5f, R.z - 15.0f * s, mastheadY + ms * 0.5f),
                   vec4(1, 1, 1, ba));
  return false;
}

void kelvoDrawTierReplay(const vec4& R) {
  const kelvoTierCardState& c = card();
  kelvoGame* game = replayGame();
  const int first = tierStage(c.tier, 0);
  // Draws nothing without a replay game, a valid first stage or a profile.
  if (!game || !kelvoIsValidStage(first) || !g_currentProfile) return;
  const cardLayout L = layoutCard(R);
  const float s = uiGetScale(), A = uiGetAlpha();
  const kelvoStageInfo& firstInfo = g_stages[first];
  const int shown = tierStage(c.tier, c.replayStage);
  // Falls back to the first stage when the shown index gives no valid stage.
  const kelvoStageInfo& shownInfo = g_stages[kelvoIsValidStage(shown) ? shown : first];

  kelvoPushCurrentGame();
  kelvoSetCurrentGame(game);
  // The clip covers the whole screen while the game renders into the frame.
  rlPushClipRect(0, 0, uiGetScreenWidth(), uiGetScreenHeight());
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  // The painting always comes from the first stage; only the wall frames follow the stage being
  // shown.
  if (firstInfo.paintingTexture >= 0) rlRenderRectFull(rlGetTexture(firstInfo.paintingTexture), L.outer, vec4(1, 1, 1, A));
  // The overlay reaches 2.5 % beyond the frame on each side.
  const float gx = 0.025f * (L.outer.z - L.outer.x), gy = 0.025f * (L.outer.w - L.outer.y);
  rlRenderRectFull(rlGetTexture(TEX_SUMMARY_OVERLAY), vec4(L.outer.x - gx, L.outer.y - gy, L.outer.z + gx, L.outer.w + gy),
                   vec4(1, 1, 1, A));
  const vec3 frames(shownInfo.wallFrames[0], shownInfo.wallFrames[1], shownInfo.wallFrames[2]);
  game->render(firstInfo.paintingDesatTexture, -1, frames, L.board, vec4(0, 0, 1, 1), 0.0f, false, 2);
  kelvoDropletsDrawSplashes(game->getSlot(), 2.0f * game->getBoardScale(), 1.0f, L.board);
  rlPopClipRect();
  kelvoPopCurrentGame();

  if (c.allReplays || replayAlways()) {
    CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT);
    const int level = game->getLevelId();
    if (font && kelvoIsValidLevel(level)) {
      // The line below the frame fades with the board, so it disappears between levels.
      const float a = std::min(game->getBoardAlpha(), A);
      const std::string moves = strFormat(strGet(STR_SOLVED_IN), "d", g_currentProfile->levelScore[level]);
      fontSetHeight(font, 20.0f * s);
      fontSetAlign(font, 1, 4);
      fontPrintShadowed(font, (L.outer.x + L.outer.z) * 0.5f, L.outer.w + 2.5f * s,
                        strFormat("%s (%d)", "sd", moves.c_str(), g_mapLibrary.getPar(level)), vec4(1, 1, 1, a),
                        vec4(0, 0, 0, a));
    }
  }
}

// =============================================================================
// Leaderboard popup (pages 48 and 49)
// =============================================================================

void kelvo_leaderboardViewEnter() {
  kelvoTierCardState& c = card();
  const float s = uiGetScale();
  cardTime() = 0.0f;
  // Page 48 shows mode 2 and page 49 shows mode 0.
  c.mode = uiThisPageID() == KELVO_PAGE_LEADERBOARDVIEW ? 2 : 0;
  setCardPanel();
  const vec4 C = uiGetContentRect();
  // The scroll view spans the content area from top to bottom.
  uiSetScrollView(C.y, C.w);
  addContentButton(kelvoDrawNothing);
  uiSetScrollable(UI_SCROLL_VERTICAL, BOARD_SCROLL_FLAGS);

  // Rows are placed in the scroll view's own units, which start at its top.
  float y = 0.0f;
  uiButton* title = kelvoAddLabelRow(KELVO_BOARD_TITLE_ROW, y, 55.0f * s);
  uiButtonSetFlags(title, CARD_FLAGS, true);
  uiButtonSetUserValue(title, 1);
  uiButtonSetCallback(title, 0, kelvoDrawLeaderboardTitleRow);
  const kelvoLeaderboardDef* def = g_leaderboardCache.getBoardDef(c.board);
  kelvoFitRowToText(title, true, def ? strGet(def->titleTextId) : "",
                    strGet(g_leaderboardCache.getModeTitle(c.mode)), false);
  // The score rows start at the bottom of the title row, which kelvoFitRowToText may have made
  // taller.
  y = uiButtonGetRect(title).w;

  const float leftX = C.x + 0.25f * (C.z - C.x), rightX = C.x + 0.75f * (C.z - C.x);
  const float top = rowTop(C);
  if (c.signedInBoard) addRowButton(KELVO_BOARD_BUTTON_SIGN_IN, STR_SIGN_IN, leftX, top, true);
  uiMoveFocus(addRowButton(KELVO_BOARD_BUTTON_OK, STR_OK, rightX, top, false));

  if (const leaderboardResults* table = g_leaderboardCache.getCachedTable(c.board, c.mode)) {
    const int own = g_leaderboardCache.getCachedPlayerRow(c.board, c.mode);
    // At most KELVO_LEADERBOARD_SUMMARY_ROWS rows, and none until a table is cached.
    const int rows = std::min(table->count, KELVO_LEADERBOARD_SUMMARY_ROWS);
    for (int i = 0; i < rows; ++i) {
      uiButton* row = kelvoAddLabelRow(KELVO_BOARD_FIRST_ROW + i, y, 25.0f * s);
      uiButtonSetFlags(row, CARD_FLAGS, true);
      uiButtonSetUserValue(row, i);
      uiButtonSetCallback(row, 0, kelvoDrawLeaderboardViewRow);
      y += 25.0f * s;
      // Leaves a 5-unit gap before the player's own row. For own = 5 the gap follows row 4, and
      // row 5 draws its divider inside that gap.
      if (i > 0 && own == i + 1) y += 5.0f * s;
    }
  }
  // The scroll range ends below the last row.
  uiSetScrollContent(y);
}

void kelvo_leaderboardViewTick(bool live) {
  kelvoTierCardState& c = card();
  // When a leaderboard request finishes, the page is re-entered without a transition so the new
  // rows appear. Input is not handled on that frame.
  if (live && g_leaderboardCache.onRequestDone()) {
    // Rebuilt with the new rows where the player left it.
    const float scroll = uiGetScrollPos();
    const int focused = uiGetSelectedID();
    uiEnterWithoutTransition(uiThisPageID(), false);
    uiSetScrollPos(scroll);
    if (uiButton* b = uiFindButton(focused)) uiMoveFocus(b);
    return;
  }
  if (uiTakesInput()) {
    const int pressed = uiGetPressedID();
    if (pressed == KELVO_BOARD_BUTTON_OK || kelvoReleasedOutside() || inputIsNewActionPressed(ACTION_BACK) ||
        uiBackPressed()) {
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      uiPopupClose();
      // Closing the view also closes the card: the position is released and play may resume.
      kelvoCloseTierCard();
      return;
    }
    if (pressed == KELVO_BOARD_BUTTON_SIGN_IN) g_leaderboardCache.openBoard(c.board, kelvoOnTierBoardClosed);
  }
  // A failed request is retried only on live ticks.
  if (live && g_leaderboardCache.hasRequestFailed()) g_leaderboardCache.retryTick();
}

bool kelvoDrawLeaderboardTitleRow(uiButton* row) {
  const kelvoTierCardState& c = card();
  const bool cached = g_leaderboardCache.getCachedTable(c.board, c.mode) != nullptr;
  // The spinner shows only while no table is cached and a request is still running; the icon is
  // hidden while it spins or when the board has no definition.
  const bool spinning = !cached && kelvoLeaderboardRequestActive() && !kelvoLeaderboardRequestFinished();
  if (spinning) kelvoDrawRowSpinner(row);
  const kelvoLeaderboardDef* def = g_leaderboardCache.getBoardDef(c.board);
  kelvoDrawRowText(row, spinning || !def ? -1 : def->iconTextureId, def ? strGet(def->titleTextId) : "",
                   strGet(g_leaderboardCache.getModeTitle(c.mode)), false, true);
  return false;
}

bool kelvoDrawLeaderboardViewRow(uiButton* row) {
  const kelvoTierCardState& c = card();
  const leaderboardResults* table = g_leaderboardCache.getCachedTable(c.board, c.mode);
  const int i = uiButtonGetUserValue(row);
  // Row values count from 0; a divider is drawn 2.5 units above the player's row whenever that row
  // is not the first.
  if (i > 0 && i == g_leaderboardCache.getCachedPlayerRow(c.board, c.mode)) {
    const vec4 r = uiButtonGetDrawRect(row);
    uiDrawDivider(r.x, r.z, r.y - 2.5f * uiGetScale());
  }
  kelvoLeaderboardDrawRow(row, table, g_leaderboardCache.getBoardDef(c.board), false);
  return false;
}

// =============================================================================
// Stage title layer (page 41)
// =============================================================================

void kelvo_stageTitleEnter() {
  kelvoTierCardState& c = card();
  const float s = uiGetScale();
  cardTime() = 0.0f;
  c.stageTitleFired = false;
  float w = 250.0f * s;
  // Only the keepsake pack widens the panel: 300 units for English and Asian languages, 360 for
  // the rest. Every other pack uses 250.
  if (kelvoGetCurrentContentPack() == KEEPSAKE_PACK) {
    const int lang = strGetLanguage();
    w = (lang == LANGUAGE_ENGLISH || langIsAsian(lang)) ? 300.0f * s : 360.0f * s;
  }
  uiSetPanel(centred(uiGetScreenWidth() * 0.5f, uiGetScreenHeight() * 0.5f, w, 85.0f * s));
  const int panel = packVisualTexture(VISUAL_PANEL);
  if (panel >= 0) uiSetPanelSprite(rlGetTexture(panel));
  addContentButton(kelvoDrawStageTitle);
}

void kelvo_stageTitleTick(bool live) {
  if (!live) return;
  kelvoTierCardState& c = card();
  // The fade starts after the lead-in plus the hold. With lead-in L, hold H and fade F, the stage
  // is prepared just after L and the fade runs from L + H to L + H + F.
  const float f = c.titleHold + KELVO_STAGE_TITLE_LEAD_IN;
  const float t = cardTime() += engineGetDeltaSecs();
  // stageTitleFired makes the stage be prepared once, on the first tick past the lead-in.
  if (t > KELVO_STAGE_TITLE_LEAD_IN && !c.stageTitleFired) {
    kelvoPrepareStage(c.titleStage);
    c.stageTitleFired = true;
  }
  if (t > f) {
    // The page's transition falls from 1 to 0 over the fade. Frame time is limited while it runs,
    // so one long frame cannot skip it.
    uiPageSetTransition(1.0f - (t - f) / KELVO_STAGE_TITLE_FADE);
    if (t < f + KELVO_STAGE_TITLE_FADE) engineLimitFrameDelta();
  }
  // Finishes as kelvoGoToStage does, without preparing the stage again, because that was done
  // after the lead-in.
  if (t > f + KELVO_STAGE_TITLE_FADE) {
    uiPopupClose();
    kelvoOpenStage(c.titleStage);
    if (packIsChapters()) kelvoPlayMenuSound(SOUND_TRAY_CLOSE);
    g_kelvoCamera.easeInOut = 1;
    if (kelvoGetSceneState() == KELVO_SCENE_STAGE_ENTER) uiSetTransitionTime(c.titleTransition);
  }
}

bool kelvoDrawStageTitle(uiButton* button) {
  const kelvoTierCardState& c = card();
  const vec4 R = uiButtonGetDrawHitRect(button);
  const float h = R.w - R.y, cy = (R.y + R.w) * 0.5f;
  const float s = uiGetScale(), A = uiGetAlpha();
  float iconW = 0.0f;
  // Chapters packs show the stage icon. Other packs show the stage painting, except for tutorial
  // and bonus stages, which leave iconW at 0 so the text is centred across the whole panel.
  if (packIsChapters()) {
    iconW = 0.9f * h;
    kelvoDrawStageIcon(c.titleTier, c.titleStage, R.x + 0.7f * iconW, cy, iconW, iconW, A);
  } else if (!kelvoIsStageTutorial(c.titleStage) && !kelvoIsStageBonus(c.titleStage)) {
    iconW = 0.975f * h;
    const float iconH = 0.75f * h;
    float u0, v0, u1, v1;
    const int tex = kelvoGetStagePainting(true, kelvoGetCurrentPackVisualsIndex(), c.titleStage, &u0, &v0, &u1, &v1);
    rlSetBlendMode(KELVO_BLEND_ALPHA);
    rlRenderRect(rlGetTexture(tex), centred(R.x + 0.7f * iconW, cy, iconW, iconH), vec4(u0, v0, u1, v1),
                 vec4(1, 1, 1, A));
  }
  CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT);
  if (!font) return false;
  // The text is centred between the icon's space (1.2 times its width) and the right edge.
  const float left = R.x + 1.2f * iconW;
  const float x = (left + R.z) * 0.5f;
  // A long stage name is made smaller to stay on the card; the lines keep
  // the spacing of the full size.
  const std::string name = kelvoGetStageName(c.titleStage, strGetLanguage());
  const float room = R.z - left - 10.0f * s;
  fontSetHeight(font, 25.0f * s);
  fontSetAlign(font, 1, 1);
  const float fh = fontHeight(font);
  const vec4 white(1, 1, 1, A), black(0, 0, 0, A);
  // The "stage" line sits 0.6 line heights above the centre and the name 1.2 line heights below
  // it, so the pair stays centred on cy whatever size each is fitted to.
  const float y0 = cy - 0.6f * fh;
  fontSetHeight(font, fittedSize(font, 25.0f * s, room, strGet(STR_STAGE)));
  fontPrintShadowed(font, x, y0, strGet(STR_STAGE), white, black);
  fontSetHeight(font, fittedSize(font, 25.0f * s, room, name.c_str()));
  fontPrintShadowed(font, x, y0 + 1.2f * fh, name.c_str(), white, black);
  return false;
}
