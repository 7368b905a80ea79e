// The in-level header and its message bar.
#include "puzzle/view/kelvoHeader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/audio.h"
#include "engine/engine.h"
#include "fx/particle.h"
#include "input/input.h"
#include "online/online.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/view/kelvoKeyPrompt.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/view/kelvoViewServices.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/rules/kelvoUndo.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "ui/uibutton.h"
#include "ui/uidraw.h"
#include "ui/uipopup.h"
#include "util/str_util.h"

kelvoHudState g_kelvoHud;

static const float HUD_PI = 3.14159265358979f;
static const vec4 HUD_WHITE(1, 1, 1, 1);
static const int HUD_STRING_CURRENT_LEVEL = 44;
static const int HUD_STRING_QUOTED_NAME = 1451;
// The jewel greyed out, in a slot still waiting for its jewel.
static const vec4 HUD_JEWEL_SHADE(0.6f, 0.6f, 0.6f, 0.55f);

// ===========================================================================
// Tutorial prompts
// ===========================================================================

const kelvoTutorialPrompt g_tutorialPrompts[KELVO_HUD_NUM_TUTORIAL_PROMPTS] = {
    {0, {0}},
    {0, {282, 283}},      {0, {284}},           {0, {285}},      {0, {286, 287}}, {0, {288}},
    {0, {289}},           {0, {290}},           {0, {291}},      {0, {292}},      {0, {293}},
    {0, {294}},           {0, {295}},           {0, {296, 297}}, {0, {299}},      {0, {301}},
    {0, {302}},           {0, {303, 292}},      {0, {304}},      {0, {305}},      {0, {306}},
    {0, {307}},           {0, {286, 294}},      {0, {282, 284, 283}}, {0, {285}}, {0, {288, 289}},
    {0, {308}},           {0, {309, 310, 311}}, {0, {312}},      {0, {313}},      {0, {294}},
    {0, {314}},           {0, {293}},           {0, {300}},      {0, {315}},      {0, {283, 284}},
    {0, {694, 695}},      {0, {696}},           {0, {697}},      {0, {698}},      {0, {699}},
    {0, {700}},           {0, {701}},           {0, {925}},      {0, {964}},      {0, {965}},
    {0, {980, 303}},      {0, {1092}},          {0, {298}},      {0, {1204}},     {0, {925, 285, 1366}},
};

// ===========================================================================
// Height and scale
// ===========================================================================

static bool hudIsPcOrTv() { return engineIsPcOrTv(); }
static bool hudHidden() { return g_kelvoState.hostOptions[KELVO_HOST_OPTION_FIXED_HEADER] != 0; }

float kelvoHudHeaderHeightFor(int deviceType, float screenHeight) {
  float k = deviceType == ENGINE_DEVICE_PHONE ? 0.157f : 0.117f;
  if (engineIsSquareScreen()) k = 0.12f;
  if (deviceType == ENGINE_DEVICE_TV) k = 0.157f;
  if (deviceType == ENGINE_DEVICE_PC) k = 0.14f;
  return floorf(k * screenHeight);
}

float kelvoHudHeaderHeight() {
  if (hudHidden()) return 0.0f;
  return kelvoHudHeaderHeightFor(engineGetPlatformDeviceType(), g_engine.logicalHeight);
}

float kelvoHudScale() {
  if (hudHidden()) return 1.0f;
  const float reference = kelvoHudHeaderHeightFor(ENGINE_DEVICE_PHONE, 320.0f);
  float s = reference > 0 ? kelvoHudHeaderHeight() / reference : 1.0f;
  if (hudIsPcOrTv())
    s *= 0.8f;
  else if (engineIsSquareScreen())
    s *= 0.75f;
  return s;
}

float kelvoHudButtonSize() { return 50.0f * uiGetScale(); }

void kelvoHudReset() {
  kelvoHudState& h = g_kelvoHud;
  h.messageId = 0;
  h.barFade = h.messageElapsed = h.messageDuration = 0;
  h.customTextTimer = 0;
  h.customText[0] = 0;
  h.pearlPulse = h.tokenPulse = 0;
  h.idleTime = h.messageActiveTime = 0;
  h.headerTarget = h.headerStart = h.headerCurrent = 0;
  h.jewelSlotTimer[0] = h.jewelSlotTimer[1] = 0;
}

void kelvoHudEndMessage() { g_kelvoHud.messageDuration = 0; }

void kelvoHudSetCustomText(const char* text, float seconds) {
  snprintf(g_kelvoHud.customText, sizeof(g_kelvoHud.customText), "%s", text ? text : "");
  g_kelvoHud.customTextTimer = seconds;
}

// ===========================================================================
// Message steps
// ===========================================================================

void kelvoHudSetMessage(int id, float duration, float fadeSpeed) {
  kelvoHudState& h = g_kelvoHud;
  const float dt = engineGetBaseDeltaSecs();
  bool wanted = false;
  const bool shownBefore = h.messageId != 0;
  if (!shownBefore && id != 0) {
    wanted = true;
    if (h.messageActiveTime >= KELVO_HUD_TAKE_DELAY) {
      h.messageId = id;
      h.messageElapsed = 0;
      h.messageDuration = duration;
    }
  }
  if (h.messageId != 0) {
    wanted = true;
    h.messageElapsed += dt;
  }
  const bool keep = h.messageId != 0 && (id == h.messageId || (duration > h.messageElapsed &&
                                                               h.messageDuration > h.messageElapsed));
  if (keep) {
    h.barFade = fminf(1.0f, h.barFade + dt * 1.5f * fadeSpeed);
  } else {
    h.barFade = fmaxf(0.0f, h.barFade - dt * fadeSpeed);
    if (h.barFade <= 0) h.messageId = 0;
  }
  h.customTextTimer -= dt;
  h.tokenPulse = fmaxf(0.0f, h.tokenPulse - dt);
  h.pearlPulse = fmaxf(0.0f, h.pearlPulse - dt);
  h.toastFlash = fmaxf(0.0f, h.toastFlash - dt);
  if (wanted) {
    h.messageActiveTime += dt;
    h.idleTime = 0;
    onlineLogout();
  } else if (h.headerTarget >= kelvoHudHeaderHeight() && uiGetCurrentPage() == 1) {
    h.idleTime += dt;
    if (h.idleTime >= KELVO_HUD_IDLE_RESET) {
      h.messageActiveTime = 0;
      onlinePeriodicSync();
    }
  }
}

void kelvoHudTick(int id, bool hideOnTutorialStage, float fadeSpeed, bool noDuration) {
  float duration = 1.0f;
  if (awardGetToastTime() > 0) {
    id = KELVO_HUD_MESSAGE_AWARD;
    duration = 5.0f;
  } else if (g_kelvoHud.customTextTimer > 0) {
    id = KELVO_HUD_MESSAGE_CUSTOM;
  }
  if (noDuration) duration = 0;
  bool hidden = hideOnTutorialStage && kelvoIsCurrentStageTutorial();
  if (uiPopupIsOpen()) {
    const int popupPage = uiPopupCurrentPage();
    if (popupPage == 37 || popupPage == 48) hidden = true;
  } else if (kelvoIsLevelPlayPage()) {
    hidden = true;
  }
  const float dt = engineGetBaseDeltaSecs();
  g_kelvoHud.counterFade =
      hidden ? fmaxf(0.0f, g_kelvoHud.counterFade - 3.0f * dt) : fminf(1.0f, g_kelvoHud.counterFade + dt);
  kelvoHudSetMessage(id, duration, fadeSpeed);
}

static bool hudTutorialOn() { return g_currentProfile && g_currentProfile->tutorialOn; }

void kelvoHudTickLevelMessages(int pageMessageId, bool allowTutorial, float fadeSpeed) {
  if (g_currentProfile) kelvoSelectGame(g_currentProfile->currentPane & 3);
  kelvoGame* game = kelvoGetCurrentGame();
  int id = pageMessageId;
  float duration = 1.5f;
  const bool offerDue = kelvoHudHintOfferDue();
  if (awardGetToastTime() > 0) {
    id = KELVO_HUD_MESSAGE_AWARD;
    duration = 5.0f;
  } else if (g_kelvoHud.customTextTimer > 0) {
    // A line of the game's own (a save that failed) is told over a level too.
    id = KELVO_HUD_MESSAGE_CUSTOM;
  } else if (allowTutorial && game && kelvoGetSceneState() == KELVO_SCENE_LEVEL) {
    if (kelvoHudIsFollowingSolution()) {
      id = game->getMessageId();
    } else if (kelvoHudTutorialApplies()) {
      if (!game->isRecordingSolution()) {
        const int level = game->getLevelId();
        if (game->hasLeftSolution())
          id = 123;
        else if (level == 133 || level == 134 || level == 167 || level == 373 || level == 375 || level == 380)
          id = 121;
      }
    } else if (hudTutorialOn() && game->hintMode == KELVOGAME_HINT_NONE && offerDue) {
      id = 298;
      g_kelvoHud.hintOfferTime += engineGetBaseDeltaSecs();
    } else {
      int p = game->currentMap.getTutorialPrompt();
      if (game->isSecretLevel() && !(g_currentProfile->profileFlags & 0x100000)) p = 49;
      if (p > 0 && p < KELVO_HUD_NUM_TUTORIAL_PROMPTS) {
        const kelvoTutorialPrompt& row = g_tutorialPrompts[p];
        const bool kindOk = (row.kind == 0 && g_currentProfile->tutorialOn) ||
                            (row.kind == 1 && g_currentProfile->narrativeOn);
        bool show = kindOk;
        const int level = game->getLevelId();
        if (p == 36 && level >= 0 && level < KELVO_NUM_LEVELS && g_currentProfile->jewelCollected[level]) show = false;
        if (p == 45 && !g_currentProfile->tutorialOn) show = false;
        if (show) {
          int step = game->getTutorialStep();
          if (game->getTutorialMark() < step) step = game->getTutorialMark();
          if (step < 0) step = 0;
          if (step > 3) step = 3;
          // An exhausted list shows nothing more.
          const int text = row.texts[step];
          if (text != 0) {
            id = kelvoDeviceStringId(text);
            if (g_kelvoHud.messageId == 0) game->nextTutorialStep();
          }
        }
      }
    }
  }
  kelvoHudSetMessage(id, duration, fadeSpeed);
}

// ===========================================================================
// Hint offer
// ===========================================================================

bool kelvoHudIsFollowingSolution() {
  const kelvoGame* game = kelvoGetCurrentGame();
  return hudTutorialOn() && game && game->getMessageId() != 0 && game->getMessageTimer() >= 0;
}

bool kelvoHudTutorialApplies() {
  const kelvoGame* game = kelvoGetCurrentGame();
  return hudTutorialOn() && game && game->hintMode == KELVOGAME_HINT_SOLUTION && !kelvoShowTutorialPrompts();
}

bool kelvoHudHintOfferDue() {
  if (!hudTutorialOn()) return false;
  const int tier = g_currentProfile->currentTier;
  if (!kelvoIsValidTier(tier) || !(kelvoGetTierInfo(tier)->flags & 4)) return false;
  if (g_kelvoHud.levelRestarts != 4 && g_kelvoHud.levelRestarts != 8) return false;
  const int level = g_currentProfile->currentLevel;
  if (level < 0 || level >= KELVO_NUM_LEVELS) return false;
  return g_currentProfile->levelsCompleted[level] == 0 && g_currentProfile->hintsUnlocked[level] == -1 &&
         g_kelvoHud.hintOfferTime < KELVO_HUD_HINT_OFFER_LIMIT;
}

bool kelvoHudShouldOfferHint() {
  return !kelvoHudIsFollowingSolution() && !kelvoHudTutorialApplies() && kelvoHudHintOfferDue();
}

// ===========================================================================
// Message bar
// ===========================================================================

// The paused level's name after its label, in the quotation marks its
// language sets names in. On a phone the name has a line of its own; on other
// devices it follows the label where the bar holds both on one line, and goes
// whole onto the next line where it does not, so that no wrap splits the name
// into what reads as two. Where it gives the one line, its layout in `room`
// comes back through `layout`, when asked for, so that the bar lays it out
// once a frame.
static const char* hudLevelNameText(const vec4& room, kelvoHudMessageLayout* layout, bool* laidOut) {
  const int level = g_currentProfile ? g_currentProfile->currentLevel : -1;
  const char* name = (level >= 0 && level < KELVO_NUM_LEVELS) ? strGet(g_mapLibrary.getNameStrId(level)) : "";
  const std::string label = strGet(HUD_STRING_CURRENT_LEVEL);
  const std::string quoted = strFormat(strGet(HUD_STRING_QUOTED_NAME), "s", name);
  // A full-width colon carries its own space: the name follows it at once.
  const bool fullWidthColon = label.size() >= 3 && label.compare(label.size() - 3, 3, "\xef\xbc\x9a") == 0;
  const std::string oneLine = label + (fullWidthColon ? "" : " ") + quoted;
  bool together = engineGetPlatformDeviceType() != ENGINE_DEVICE_PHONE;
  CFont* font = uiGetFont(0);
  kelvoHudMessageLayout bar;
  if (together && font && kelvoHudLayoutMessage(oneLine.c_str(), false, room, &bar)) {
    fontSetHeight(font, bar.size);
    together = fontTextWidth(font, oneLine.c_str()) <= bar.wrap;
    if (together && layout && laidOut) {
      *layout = bar;
      *laidOut = true;
    }
  }
  return engineFormat("%s", together ? oneLine.c_str() : (label + "\n" + quoted).c_str());
}

// The text of the current message as the bar shows it in `room`, and its
// layout there where the text was laid out to be chosen.
static const char* hudMessageText(const vec4& room, kelvoHudMessageLayout* layout, bool* laidOut) {
  *laidOut = false;
  if (g_kelvoHud.messageId == KELVO_HUD_MESSAGE_LEVEL_NAME) return hudLevelNameText(room, layout, laidOut);
  return kelvoHudGetMessageText();
}

const char* kelvoHudGetMessageText() {
  const int id = g_kelvoHud.messageId;
  switch (id) {
    case KELVO_HUD_MESSAGE_NONE:
      return nullptr;
    case KELVO_HUD_MESSAGE_AWARD:
      return awardGetToastText();
    case KELVO_HUD_MESSAGE_CUSTOM:
      return g_kelvoHud.customText;
    case KELVO_HUD_MESSAGE_LEVEL_NAME: {
      const vec4& room = g_kelvoHud.messageRoom;
      return hudLevelNameText(room.z > room.x ? room : kelvoHudMenuMessageRoom(), nullptr, nullptr);
    }
    case 34:
      if (inputGetLastDevice() == INPUT_DEVICE_MOUSE) return strGet(1331);
      return kelvoActionPromptOr(15, strGet(703), strGet(34));
    case 980:
      if (kelvoGetSceneState() != KELVO_SCENE_LEVEL) return kelvoActionPromptOr(15, strGet(1169), strGet(980));
      if (inputIsKeyboardOrPad()) return kelvoActionPromptOr(15, strGet(1333), strGet(980));
      return strGet(980);
    default:
      return strGet(id);
  }
}

// ---- fitting into the band ---------------------------------------------------
// The header's sizes are those of a header whose whole height is free; the
// picture's gold edge takes its lowest part. Things keep their places where
// they fit above it and shrink (buttons, texts) or move up (as little as
// needed) where they do not.

vec4 kelvoHudBand() {
  const float h = kelvoHudHeaderHeight();
  const float top = g_kelvoHud.headerCurrent - h;
  return vec4(0.0f, top, g_engine.logicalWidth, top + KELVO_HUD_BAND_FRACTION * h);
}

// Room kept between the band's edges (and the window's) and what is drawn.
static float hudMargin(float s) { return 1.5f * s; }

static vec4 hudCentred(float cx, float cy, float w, float h) {
  return vec4(cx - w * 0.5f, cy - h * 0.5f, cx + w * 0.5f, cy + h * 0.5f);
}

static float hudClamp(float v, float lo, float hi) { return lo > hi ? (lo + hi) * 0.5f : fminf(fmaxf(v, lo), hi); }

// A square of the given size centred near (cx, cy), made to fit the band and
// the window.
static vec4 hudFitSquare(const vec4& band, float m, float cx, float cy, float size) {
  size = fminf(size, band.w - band.y - 2.0f * m);
  cx = hudClamp(cx, band.x + m + size * 0.5f, band.z - m - size * 0.5f);
  cy = hudClamp(cy, band.y + m + size * 0.5f, band.w - m - size * 0.5f);
  return hudCentred(cx, cy, size, size);
}

static void hudMeasure(CFont* font, float size, float wrap, const char* text, float* w, float* h) {
  fontSetHeight(font, size);
  fontMeasure(font, wrap, text, w, h);
}

// ---- message bar -----------------------------------------------------------------

// The room the message's letters keep from the gold edge, in header units: as
// the move counts keep, so that none reads as touching it.
#define HUD_MESSAGE_GAP_BOTTOM 4.0f

// Where the letters of a text wrapped at `wrap` (th high at the font's present
// size) reach, from the top of its first line: `above` up to 0, `below` down
// to th, or past them where some letter does. Every line is taken to hold the
// highest and the lowest letter of the text.
static void hudMessageInk(CFont* font, float size, float wrap, const char* text, float th, float* above, float* below) {
  float lw = 0, step = 0, top = 0, bottom = 0;
  hudMeasure(font, size, wrap, "x", &lw, &step);
  font->GetInkRows(text, &top, &bottom);
  const float lines = step > 0.0f ? roundf(th / step) : 1.0f;
  *above = fminf(0.0f, top);
  *below = fmaxf(th, (lines - 1.0f) * step + bottom);
}

bool kelvoHudLayoutMessage(const char* text, bool awardIcon, const vec4& room, kelvoHudMessageLayout* out) {
  CFont* font = uiGetFont(0);
  if (!font || !text || !out) return false;
  const float s = kelvoHudScale();
  const float W = g_engine.logicalWidth;
  const float header = kelvoHudHeaderHeight();
  const vec4 band = kelvoHudBand();
  const float top = band.y;
  const float m = hudMargin(s);
  // A word's space or more between the message and what sits beside it in
  // the bar, so that a key cap or a count does not read as part of the
  // sentence.
  const float gap = 8.0f * s;
  const bool pc = hudIsPcOrTv();
  float wrap = W - 200.0f * s;
  if (pc) wrap -= 40.0f * s;
  // The rewind button may share the bar while undo is on.
  if (g_undoStack.isFeatureOn()) wrap -= 30.0f * s;
  const float icon = 45.0f * s;
  float iconX = 0.0f;
  if (awardIcon) {
    // The icon and its gap lead the text: together they keep to the bar's
    // width, and the icon keeps clear of what sits at the bar's left.
    // Centred, or pushed right by the icon's least place, the text still
    // ends before the bar's right end.
    wrap -= icon + 5.0f * s;
    const float iconMin = fmaxf(95.0f * s, room.x + gap) + 22.5f * s;
    wrap = fminf(wrap, 2.0f * (room.z - gap - W * 0.5f) - (icon + 5.0f * s));
    wrap = fminf(wrap, room.z - gap - (iconMin + 22.5f * s + 5.0f * s));
  } else {
    // Centred on the screen, between what sits at either end of the bar.
    wrap = fminf(wrap, 2.0f * (fminf(W * 0.5f - room.x, room.z - W * 0.5f) - gap));
  }
  if (wrap < 1.0f) wrap = 1.0f;
  float size = 25.0f * s;
  float tw = 0, th = 0;
  hudMeasure(font, size, wrap, text, &tw, &th);
  if (th > 2.0f * 25.0f * s) size = 18.0f * s;
  // Wrapped at the bar's width, and smaller while the lines are taller than
  // the band.
  size = fontFitWrappedHeight(font, size, wrap, band.w - band.y - 2.0f * m, text);
  hudMeasure(font, size, wrap, text, &tw, &th);
  // The letters, not only the lines' boxes, keep inside the band: descenders
  // and a language font's tall characters reach past their lines, and the
  // last line's must stay clear of the gold edge.
  const float bottom = band.w - fmaxf(m, HUD_MESSAGE_GAP_BOTTOM * s);
  float above = 0, below = 0;
  hudMessageInk(font, size, wrap, text, th, &above, &below);
  if (below - above > bottom - (band.y + m)) {
    size *= (bottom - (band.y + m)) / (below - above);
    hudMeasure(font, size, wrap, text, &tw, &th);
    hudMessageInk(font, size, wrap, text, th, &above, &below);
  }
  const float cy = hudClamp(pc ? top + header * 0.5f : top + 25.0f * s, band.y + m + th * 0.5f - above,
                            bottom + th * 0.5f - below);
  out->size = size;
  out->wrap = wrap;
  out->y = cy;
  out->icon = awardIcon;
  if (awardIcon) {
    iconX = fmaxf(fmaxf(95.0f * s, room.x + gap) + 22.5f * s, (W - (tw + icon + 5.0f * s)) * 0.5f + 22.5f * s);
    out->iconRect = hudFitSquare(band, m, iconX, top + 25.0f * s, icon);
    out->leftAligned = true;
    out->x = iconX + 22.5f * s + 5.0f * s;
    out->box = vec4(out->x, cy - th * 0.5f, out->x + tw, cy + th * 0.5f);
  } else {
    out->leftAligned = false;
    out->x = W * 0.5f;
    out->box = hudCentred(out->x, cy, tw, th);
  }
  return true;
}

vec4 kelvoHudMenuMessageRoom() {
  const vec4 band = kelvoHudBand();
  const float W = g_engine.logicalWidth;
  vec4 room = band;
  // The page's buttons in the header (back, progress, store) end the bar's
  // room on their side of the screen.
  const uiPage* page = uiGetPage();
  for (int i = 0; page && i < page->numButtons; ++i) {
    const uiButton* b = page->buttons[i];
    if (!b || !uiButtonIsVisible(b)) continue;
    const vec4 r = uiButtonGetDrawRect(b);
    const float cy = 0.5f * (r.y + r.w);
    if (!(r.z > r.x) || cy <= band.y || cy >= band.w) continue;
    if (r.z <= W * 0.5f)
      room.x = fmaxf(room.x, r.z);
    else if (r.x >= W * 0.5f)
      room.z = fminf(room.z, r.x);
  }
  return room;
}

vec4 kelvoHudLevelMessageRoom(const kelvoHudLevelLayout& l) {
  // Key caps are drawn inside the buttons' touch areas: the bar keeps clear
  // of those, not only of the buttons' faces.
  float left = fmaxf(fmaxf(l.pauseHit.z, l.clueHit.z), l.moves.z);
  if (l.parText) left = fmaxf(left, l.par.z);
  float right = fminf(l.retryHit.x, l.rewindHit.x);
  for (int i = 0; i < l.jewelSlots; ++i) right = fminf(right, l.jewel[i].x);
  return vec4(left, l.band.y, right, l.band.w);
}

static void hudDrawMessageBarIn(const vec4& room) {
  g_kelvoHud.messageRoom = room;
  kelvoHudMessageLayout l;
  bool laidOut = false;
  const char* text = hudMessageText(room, &l, &laidOut);
  if (!text || !text[0]) return;
  CFont* font = uiGetFont(0);
  if (!font) return;
  const kelvoHudState& h = g_kelvoHud;
  const float alpha = h.barFade;
  const kelvoContentPack* pack = kelvoGetCurrentContentPackInfo();
  const int iconTexture = pack ? pack->iconTextures[0] : -1;
  const int award = awardGetToastAward();
  const bool withIcon = h.messageId == KELVO_HUD_MESSAGE_AWARD && iconTexture != -1 && award >= 0;
  if (!laidOut && !kelvoHudLayoutMessage(text, withIcon, room, &l)) return;
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  const vec4 colour(1, 1, 1, alpha), shadow(0, 0, 0, alpha);
  if (withIcon) {
    const vec4& rect = l.iconRect;
    const float icon = rect.z - rect.x;
    if (award != g_kelvoHud.lastToastAward) {
      g_kelvoHud.toastFlash = 1.0f;
      g_kelvoHud.lastToastAward = award;
      const vec2 at((rect.x + rect.z) * 0.5f, (rect.y + rect.w) * 0.5f);
      const vec4 white(1, 1, 1, 0.5f);
      particleNewSpriteRotating(KELVOTEX_CIRCLE, &at, 1.0f, 1.1f * icon, 2.2f * icon, &white, 2, 0.0f, 0.0f);
      audioPlaySound(KELVOSND_ACHIEVEMENT_UNLOCKED, 0, false);
    }
    vec4 uv(0, 0, 1, 1);
    awardGetToastIconUV(uv);
    rlRenderRect(rlGetTexture(iconTexture), rect, uv, colour);
    if (g_kelvoHud.toastFlash > 0) {
      rlSetBlendMode(KELVO_BLEND_ADD);
      rlRenderRect(rlGetTexture(iconTexture), rect, uv, vec4(1, 1, 1, alpha * g_kelvoHud.toastFlash));
      rlSetBlendMode(KELVO_BLEND_ALPHA);
    }
  }
  fontSetHeight(font, l.size);
  fontSetAlign(font, l.leftAligned ? 0 : 1, 1);
  fontPrintWrappedShadowed(font, l.x, l.y, l.wrap, text, colour, shadow);
}

void kelvoHudDrawMessageBar() { hudDrawMessageBarIn(kelvoHudMenuMessageRoom()); }

// ===========================================================================
// Header drawing
// ===========================================================================

static void hudDrawStrip() {
  const float W = g_engine.logicalWidth, H = g_engine.logicalHeight;
  rlSetScissorCoords(0, 0, W, H);
  const kelvoPackVisuals* v = kelvoGetCurrentPackVisuals();
  if (!v) return;
  rlSetBlendMode(KELVO_BLEND_OPAQUE);
  rlRenderRectFull(rlGetTexture(v->textures[11]), vec4(0, -kelvoHudHeaderHeight(), W, g_kelvoHud.headerCurrent),
                   HUD_WHITE);
  // Pages draw straight after the header and expect blending: leave it on.
  rlSetBlendMode(KELVO_BLEND_ALPHA);
}

// The counters a header draws keep to its band.
static void hudBandCounters(float top, float right, kelvoHudCountersLayout* out) {
  const vec4 band = kelvoHudBand();
  const float m = hudMargin(kelvoHudScale());
  kelvoHudLayoutCounters(g_kelvoState.currentProfile, top, right, g_kelvoHud.pearlPulse / 0.5f,
                         g_kelvoHud.tokenPulse / 0.5f, band.y + m, band.w - m, out);
}

void kelvoHudLayoutHeaderCounters(kelvoHudCountersLayout* out) {
  const float s = kelvoHudScale();
  const bool pc = hudIsPcOrTv();
  float top = g_kelvoHud.headerCurrent - kelvoHudHeaderHeight();
  if (pc) top += 5.0f * uiGetScale();
  float right = g_engine.logicalWidth - 20.0f * s;
  if (pc) right -= 20.0f * s;
  hudBandCounters(top, right, out);
}

void kelvoHudDrawHeader() {
  if (hudHidden()) return;
  hudDrawStrip();
  if (g_kelvoHud.counterFade > 0) {
    kelvoHudCountersLayout l;
    kelvoHudLayoutHeaderCounters(&l);
    kelvoHudDrawCountersLayout(l, g_kelvoHud.counterFade);
  }
  kelvoHudDrawMessageBar();
}

// ---- counters ------------------------------------------------------------------

// A count that stands alone as a number (pearls, coins, the moves away from a
// PC) is drawn in the main font (font style 1), whose digits stand as tall as
// its capitals in every language. The language fonts draw their digits as
// tall as the Latin letters of a sentence, a size smaller than their
// ideographs, so that a file name or a key name reads as one word.
static CFont* hudNumberFont() { return uiGetFont(1); }

// On a PC the moves and the par are labelled in words of the language.
static CFont* hudMovesFont(int device) { return device == ENGINE_DEVICE_PC ? uiGetFont(0) : hudNumberFont(); }

static vec4 hudRowText(CFont* font, float rightX, float centreY, float height, const char* text) {
  float w = 0, h = 0;
  if (font) hudMeasure(font, height, 0, text, &w, &h);
  return vec4(rightX - w, centreY - h * 0.5f, rightX, centreY + h * 0.5f);
}

// One counter row: a number right-aligned at `textRight` beside its icon,
// both centred on the row. The icon keeps its size and place while the
// number grows: the two icons stand close in one column, each filling its
// square only in part, so a grown icon would reach the other one.
struct hudCounterRow {
  const char* text;
  float iconX, textRight, iconSide;
  float iconY, y, size;
};

static void hudPlaceRow(CFont* font, const hudCounterRow& row, vec4* icon, vec4* text) {
  *icon = hudCentred(row.iconX, row.iconY, row.iconSide, row.iconSide);
  *text = hudRowText(font, row.textRight, row.y, row.size, row.text);
}

// The rows the row's number covers, as drawn.
static void hudRowInk(CFont* font, const hudCounterRow& row, float* top, float* bottom) {
  // Measuring the row leaves the font at the row's height.
  const vec4 box = hudRowText(font, row.textRight, row.y, row.size, row.text);
  *top = *bottom = 0.0f;
  if (font && font->lineHeight > 0.0f) font->GetInkRows(row.text, top, bottom);
  *top += box.y;
  *bottom += box.y;
}

// A count that changes grows for a moment (pulse 1 at the change, up to
// `grown`), about its row's middle. Its number keeps to the rows from lo to
// hi, the room the other count leaves it: it grows only as far as that room
// lets it, and moves within it when one side is nearer, so that the enlarged
// count never covers the other one. It is never drawn smaller than at rest.
static void hudGrowRow(CFont* font, hudCounterRow* row, float grown, float lo, float hi) {
  const float rest = row->size;
  if (!(grown > rest) || !font) return;
  float top = 0, bottom = 0;
  hudRowInk(font, *row, &top, &bottom);
  // The number's rows scale with its size about the row's middle.
  const float above = (top - row->y) / rest, below = (bottom - row->y) / rest;
  if (!(below > above)) return;
  const float size = fminf(grown, (hi - lo) / (below - above));
  if (!(size > rest)) return;
  float y = row->y;
  if (y + above * size < lo) y = lo - above * size;
  if (y + below * size > hi) y = hi - below * size;
  row->y = y;
  row->size = size;
}

static void hudCountersAt(int profile, float top, float right, float s, hudCounterRow* pearl, hudCounterRow* token) {
  const kelvoProfile& p = g_kelvoState.profiles[profile];
  const float g = 25.0f * s;
  const float iconX = right - g * 0.5f;
  const float textRight = right - 1.1f * g;
  const int pack = kelvoGetCurrentContentPack();
  const int pearls = (pack >= 0 && pack < KELVO_NUM_CONTENT_PACKS) ? p.pearls[pack] : 0;
  const float pearlY = top + 14.5f * s, tokenY = top + 35.5f * s;
  *pearl = hudCounterRow{engineFormat("%d", pearls), iconX, textRight, 1.15f * g, pearlY, pearlY, g};
  *token = hudCounterRow{engineFormat("%d", p.hintTokensShown), iconX, textRight, 0.8f * g, tokenY, tokenY, g};
}

static void hudCountersOut(CFont* font, const hudCounterRow& pearl, const hudCounterRow& token,
                           kelvoHudCountersLayout* out) {
  out->pearlString = pearl.text;
  out->pearlSize = pearl.size;
  hudPlaceRow(font, pearl, &out->pearlIcon, &out->pearlText);
  out->tokenString = token.text;
  out->tokenSize = token.size;
  hudPlaceRow(font, token, &out->tokenIcon, &out->tokenText);
}

static float hudCountersBottom(const kelvoHudCountersLayout& l) {
  return fmaxf(fmaxf(l.pearlIcon.w, l.pearlText.w), fmaxf(l.tokenIcon.w, l.tokenText.w));
}

// Room kept between the two counts' numbers while one of them is enlarged.
#define HUD_COUNTER_GAP 1.5f

void kelvoHudLayoutCounters(int profile, float top, float right, float pearlPulse, float tokenPulse, float ceiling,
                            float bottom, kelvoHudCountersLayout* out) {
  *out = kelvoHudCountersLayout();
  if (profile < 0 || profile >= KELVO_NUM_PROFILES) return;
  CFont* font = hudNumberFont();
  float s = kelvoHudScale();
  out->scale = 1.0f;
  hudCounterRow pearl, token;
  // The rows at rest fit the band; a pulse never shrinks or moves them.
  hudCountersAt(profile, top, right, s, &pearl, &token);
  hudCountersOut(font, pearl, token, out);
  const float reach = hudCountersBottom(*out) - top;
  if (reach > 0 && top + reach > bottom && bottom > top) {
    const float k = (bottom - top) / reach;
    s *= k;
    hudCountersAt(profile, top, right, s, &pearl, &token);
    out->scale = k;
  }
  const float gap = HUD_COUNTER_GAP * s;
  float pearlTop = 0, pearlBottom = 0, tokenTop = 0, tokenBottom = 0;
  hudRowInk(font, token, &tokenTop, &tokenBottom);
  hudGrowRow(font, &pearl, pearl.size + pearlPulse * 15.0f * s, ceiling, tokenTop - gap);
  hudRowInk(font, pearl, &pearlTop, &pearlBottom);
  hudGrowRow(font, &token, token.size + tokenPulse * 15.0f * s, pearlBottom + gap, bottom);
  hudCountersOut(font, pearl, token, out);
}

void kelvoHudDrawCountersLayout(const kelvoHudCountersLayout& l, float alpha) {
  if (!l.pearlString) return;
  CFont* font = hudNumberFont();
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  const vec4 white(1, 1, 1, alpha), black(0, 0, 0, alpha);
  if (const kelvoGame* game = kelvoGetCurrentGame()) {
    vec4 uv;
    const int tex = game->getSpriteUVRect(17, 0, &uv, false);
    if (tex >= 0) rlRenderRect(rlGetTexture(tex), l.pearlIcon, uv, white);
  }
  rlRenderRectFull(rlGetTexture(KELVOTEX_HINT_TOKEN), l.tokenIcon, white);
  if (!font) return;
  fontSetAlign(font, 0, 4);
  fontSetHeight(font, l.pearlSize);
  fontPrintShadowed(font, l.pearlText.x, l.pearlText.y, l.pearlString, white, black);
  fontSetHeight(font, l.tokenSize);
  fontPrintShadowed(font, l.tokenText.x, l.tokenText.y, l.tokenString, white, black);
}

void kelvoHudDrawCounters(int profile, float top, float right, float pearlPulse, float tokenPulse, float alpha) {
  kelvoHudCountersLayout l;
  kelvoHudLayoutCounters(profile, top, right, pearlPulse, tokenPulse, -1e9f, 1e9f, &l);
  kelvoHudDrawCountersLayout(l, alpha);
}

const char* kelvoHudMovesText(int moves, bool pc) {
  if (pc) return moves >= 100 ? engineFormat("%s: 99+", strGet(1328)) : engineFormat("%s: %d", strGet(1328), moves);
  if (moves >= 100) return "99+";
  return engineFormat("%d", moves > 999 ? 999 : moves);
}

// ---- the in-level header ------------------------------------------------------------

// The clue button grows by up to this much while it pulses; the texts beside
// it keep clear of its largest size so they do not change with the pulse.
#define HUD_PULSE_MAX 1.15f
// The room the move and par counts keep from the clue button's widest face and
// from the bottom of the band (the gold edge), in header units.
#define HUD_COUNT_GAP_SIDE 6.0f
#define HUD_COUNT_GAP_BOTTOM 4.0f
// The least room between the letters of the moves line and those of the par
// line under it, in header units.
#define HUD_COUNT_LINE_GAP 1.5f

// How far below the moves line's top the par line starts, both drawn at the
// size at which the moves line is `movesHeight` high. The par sits 2 s closer than a line's height, which the main font's
// Latin letters leave free below them; never so close that the letters of
// the two lines meet. The language fonts fill their shorter lines with their
// characters, and the descenders of some words ("Ruchy") reach past the line,
// so there the letters set the step.
static float hudParStep(CFont* font, const char* movesText, const char* parText, float movesHeight, float s) {
  float movesTop = 0, movesBottom = 0, parTop = 0, parBottom = 0;
  font->GetInkRows(movesText, &movesTop, &movesBottom);
  font->GetInkRows(parText, &parTop, &parBottom);
  return fmaxf(movesHeight - 2.0f * s, movesBottom - parTop + HUD_COUNT_LINE_GAP * s);
}

// Moves and par, below the pause button: kept clear of it and of the clue
// button at its widest pulse, and shrunk together when they do not fit there.
static void hudLayoutMoves(const kelvoHudLevelLayout& l, const vec4& band, float m, float s, int device, int moves,
                           int par, float clueLimit, kelvoHudLevelLayout* out) {
  CFont* font = hudMovesFont(device);
  const bool pc = device == ENGINE_DEVICE_PC;
  out->movesText = kelvoHudMovesText(moves, pc);
  out->parText = nullptr;
  out->moves = out->par = vec4();
  out->movesSize = out->parSize = 0.0f;
  if (!font) return;
  // The counts keep a clear gap from the clue button and from the header's
  // gold edge, so that neither reads as touching them.
  clueLimit -= HUD_COUNT_GAP_SIDE * s - m;
  const float bottom = band.w - fmaxf(m, HUD_COUNT_GAP_BOTTOM * s);
  if (pc) {
    const char* parText = moves < 100 ? engineFormat("%s: %d", strGet(1329), par) : nullptr;
    out->parText = parText;
    // At 17 s: moves one line, par the line under it.
    const float base = 17.0f * s;
    float mw = 0, mh = 0, pw = 0, ph = 0;
    hudMeasure(font, base, 0, out->movesText, &mw, &mh);
    if (parText) hudMeasure(font, base, 0, parText, &pw, &ph);
    const float step = parText ? hudParStep(font, out->movesText, parText, mh, s) : 0.0f;
    const float y = l.pause.w;
    const float height = parText ? step + ph : mh;
    const float width = fmaxf(mw, pw);
    float k = 1.0f;
    if (height > 0 && y + height > bottom) k = fminf(k, (bottom - y) / height);
    const float room = clueLimit - m - (band.x + m);
    if (width > 0 && width > room) k = fminf(k, room / width);
    k = fmaxf(k, 0.0f);
    out->movesSize = out->parSize = base * k;
    // The boxes as drawn, measured at the size they are drawn at.
    hudMeasure(font, out->movesSize, 0, out->movesText, &mw, &mh);
    if (parText) hudMeasure(font, out->parSize, 0, parText, &pw, &ph);
    const float drawnWidth = fmaxf(mw, pw);
    const float cx = hudClamp((l.pause.x + l.pause.z) * 0.5f, band.x + m + drawnWidth * 0.5f,
                              clueLimit - m - drawnWidth * 0.5f);
    out->moves = hudCentred(cx, y + mh * 0.5f, mw, mh);
    if (parText) {
      // Sizes, line heights and the rows the letters cover all scale with k.
      const float py = y + step * k;
      out->par = hudCentred(cx, py + ph * 0.5f, pw, ph);
    }
    return;
  }
  float x = 7.5f * s, y = band.y + 25.0f * s;
  if (device == ENGINE_DEVICE_TV) {
    x = 27.5f * s;
    y = band.y + kelvoHudHeaderHeight() * 0.5f;
  }
  y = fmaxf(y, l.pause.w);
  const char* parText = moves < 100 ? engineFormat(" (%d)", par) : nullptr;
  out->parText = parText;
  // At full size: the count at 25 s, the par at 18 s, 5 s after it, 3.5 s lower.
  float mw = 0, mh = 0, pw = 0, ph = 0;
  hudMeasure(font, 25.0f * s, 0, out->movesText, &mw, &mh);
  if (parText) hudMeasure(font, 18.0f * s, 0, parText, &pw, &ph);
  const float width = parText ? mw + 5.0f * s + pw : mw;
  const float height = parText ? fmaxf(mh, 3.5f * s + ph) : mh;
  float k = 1.0f;
  if (height > 0 && y + height > bottom) k = fminf(k, (bottom - y) / height);
  const float room = clueLimit - m - x;
  if (width > 0 && width > room) k = fminf(k, room / width);
  k = fmaxf(k, 0.0f);
  out->movesSize = 25.0f * s * k;
  hudMeasure(font, out->movesSize, 0, out->movesText, &mw, &mh);
  out->moves = vec4(x, y, x + mw, y + mh);
  if (parText) {
    out->parSize = 18.0f * s * k;
    hudMeasure(font, out->parSize, 0, parText, &pw, &ph);
    const float px = x + mw + 5.0f * s * k, py = y + 3.5f * s * k;
    out->par = vec4(px, py, px + pw, py + ph);
  }
}

void kelvoHudLayoutLevelHeader(bool showCounters, kelvoHudLevelLayout* out) {
  *out = kelvoHudLevelLayout();
  kelvoHudLevelLayout& l = *out;
  const float s = kelvoHudScale();
  const float W = g_engine.logicalWidth;
  const float h = kelvoHudHeaderHeight();
  const int device = engineGetPlatformDeviceType();
  const bool pc = hudIsPcOrTv();
  const vec4 band = kelvoHudBand();
  const float top = band.y;
  const float m = hudMargin(s);
  l.band = band;
  const kelvoGame* game = kelvoGetCurrentGame();

  // Pause, from the header's top.
  vec4 pause, bounds;
  if (device == ENGINE_DEVICE_TV) {
    pause = vec4(30 * s, h / 2 - 20 * s, 55 * s, h / 2 + 5 * s);
    bounds = vec4(20 * s, pause.y - 2.5f * s, 65 * s, 0.9f * h);
  } else if (device == ENGINE_DEVICE_PC) {
    pause = vec4(30 * s, h / 2 - 25 * s, 55 * s, h / 2);
    bounds = vec4(20 * s, pause.y - 2.5f * s, 75 * s, 0.9f * h);
  } else {
    pause = vec4(10 * s, 2.5f * s, 35 * s, 27.5f * s);
    bounds = vec4(0, 0, 50 * s, 50 * s);
  }
  pause.y += top;
  pause.w += top;
  bounds.y += top;
  bounds.w += top;
  l.pause = hudFitSquare(band, m, (pause.x + pause.z) * 0.5f, (pause.y + pause.w) * 0.5f, pause.z - pause.x);
  l.pauseHit = bounds;

  // Clue.
  {
    vec4 hit(bounds.z, top, bounds.z + 50 * s, top + 50 * s);
    float cy = pause.y + 20 * s;
    if (pc) {
      cy = top + h / 2;
      hit.y = bounds.y;
      hit.w = bounds.w;
    }
    const float t = game ? game->getHintOfferTimer() : 0.0f;
    const float p = t > 0 ? 1.0f + 0.15f * sinf(2 * HUD_PI * 0.7f * t) : 1.0f;
    l.clue = hudFitSquare(band, m, bounds.z + 20 * s, cy, 40 * s * p);
    l.clueHit = hit;
  }
  const float clueLimit = bounds.z + 20 * s - 20 * s * HUD_PULSE_MAX;

  // Retry: at the right end, its drawn face and its hit area kept inside the
  // window (the key cap is drawn near the hit area's right edge).
  const bool pulse = hudTutorialOn() && game && game->hasFailed() && game->getMessageTimer() > 0;
  const float mt = game ? game->getMessageTimer() : 0.0f;
  const float q = pulse ? 1.0f + 0.15f * sinf(2 * HUD_PI * 0.7f * mt) : 1.0f;
  vec2 rc(W - 25 * s - m, top + 25 * s);
  vec4 rhit(rc.x - 25 * s, top, rc.x + 25 * s, top + 50 * s);
  if (pc) {
    rc = vec2(W - 45 * s, top + h / 2);
    rhit = vec4(rc.x - 25 * s, bounds.y, rc.x + 25 * s, bounds.w);
  }
  l.retry = hudFitSquare(band, m, rc.x, rc.y, 50 * s * q);
  l.retryHit = rhit;
  float left = rc.x - 25 * s;

  // Jewel slots.
  const int level = g_currentProfile ? g_currentProfile->currentLevel : -1;
  const int stage = g_currentProfile ? g_currentProfile->currentStage : 0;
  const bool levelOk = level >= 0 && level < KELVO_NUM_LEVELS;
  l.jewelSlots = 0;
  if (!showCounters && levelOk && kelvoLevelHasJewel(level, stage)) {
    const float size = 26 * s;
    const bool linked = g_mapLibrary.getMap(level)->hasLinkedLevel();
    const float k = linked ? 0.73f : 0.5f;
    const float line = g_kelvoHud.headerCurrent;
    l.jewel[0] = hudFitSquare(band, m, left - 13 * s, line - k * h, size);
    l.jewelSlots = 1;
    if (linked) {
      l.jewel[1] = hudFitSquare(band, m, left - 13 * s, line - (1 - k) * h, size);
      l.jewelSlots = 2;
    }
    left -= 0.65f * size;
  }

  // Rewind.
  {
    vec4 hit(left - 50 * s, top, left, top + 50 * s);
    if (pc) {
      hit.y = bounds.y;
      hit.w = bounds.w;
    }
    l.rewind = hudFitSquare(band, m, (hit.x + hit.z) * 0.5f, (hit.y + hit.w) * 0.5f, 35 * s * q);
    l.rewindHit = hit;
  }

  const int moves = game ? game->getNumMoves() : 0;
  const int par = levelOk ? g_mapLibrary.getPar(level) : 0;
  hudLayoutMoves(l, band, m, s, device, moves, par, clueLimit, out);
}

void kelvoHudLayoutLevelCounters(kelvoHudCountersLayout* out) {
  const float s = kelvoHudScale();
  const bool pc = hudIsPcOrTv();
  float margin = 45 * s;
  if (engineGetPlatformDeviceType() != ENGINE_DEVICE_PHONE) margin += 10 * s;
  if (pc) margin += 10 * s;
  float top = g_kelvoHud.headerCurrent - kelvoHudHeaderHeight();
  if (pc) top += 5 * uiGetScale();
  hudBandCounters(top, g_engine.logicalWidth - margin, out);
}

void kelvoHudDrawLevelHeader(bool showCounters) {
  if (hudHidden()) return;
  const float W = g_engine.logicalWidth;
  const bool onLevelPage = uiThisPageID() == 1;
  if (g_currentProfile) kelvoSelectGame(g_currentProfile->currentPane & 3);
  kelvoGame* game = kelvoGetCurrentGame();
  hudDrawStrip();
  kelvoHudLevelLayout l;
  kelvoHudLayoutLevelHeader(showCounters, &l);

  if (onLevelPage) {
    if (uiButton* b = uiFindButton(1)) uiButtonSetRects(b, l.pause, l.pauseHit);
    if (uiButton* b = uiFindButton(8)) uiButtonSetRects(b, l.clue, l.clueHit);
    if (game && !game->isRecordingSolution()) {
      if (uiButton* b7 = uiFindButton(7)) uiButtonSetRectEdges(b7, 80, 10, W - 80, 40);
    }
  }

  // Off the level page the retry is the level-complete page's button 2.
  uiButton* retry = onLevelPage ? uiFindButton(0) : uiFindButtonOnPage(2, 3);
  if (retry) uiButtonSetRects(retry, l.retry, l.retryHit);
  const float m = game ? game->getMessageTimer() : 0.0f;
  if (hudTutorialOn() && game && game->hasFailed() && m > 0) {
    rlSetBlendMode(KELVO_BLEND_ADD);
    const float half = 0.75f * (l.retry.z - l.retry.x);
    const float cx = (l.retry.x + l.retry.z) * 0.5f, cy = (l.retry.y + l.retry.w) * 0.5f;
    const float a = 0.3f * (0.5f + 0.5f * sinf(2 * HUD_PI * 0.7f * m)) * fminf(m, 1.0f);
    rlRenderRotatedFull(rlGetTexture(KELVOTEX_RETRY_GLOW), vec4(cx - half, cy - half, cx + half, cy + half),
                        vec4(1, 1, 1, a), -22.5f * m);
  }

  const int level = g_currentProfile ? g_currentProfile->currentLevel : -1;
  const float alpha = uiGetAlpha();
  for (int i = 0; i < l.jewelSlots; ++i) {
    const vec4& r = l.jewel[i];
    const int id = i == 0 ? level : g_mapLibrary.getMap(level)->getLinkedLevel();
    kelvoHudDrawJewelSlot(id, (r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f, r.z - r.x, alpha, i == 0);
  }

  if (onLevelPage) {
    if (uiButton* rewind = uiFindButton(9)) {
      const bool on = g_undoStack.canUndo();
      uiButtonSetRects(rewind, l.rewind, l.rewindHit);
      uiButtonSetVisible(rewind, on);
      uiButtonSetEnabled(rewind, on);
    }
  }

  if (showCounters && !kelvoIsCurrentStageTutorial()) {
    kelvoHudCountersLayout counters;
    kelvoHudLayoutLevelCounters(&counters);
    kelvoHudDrawCountersLayout(counters, 1.0f);
  }

  CFont* font = hudMovesFont(engineGetPlatformDeviceType());
  if (font && game && l.movesSize > 0) {
    const vec4 white(1, 1, 1, alpha), black(0, 0, 0, alpha);
    rlSetBlendMode(KELVO_BLEND_ALPHA);
    fontSetAlign(font, 0, 4);
    fontSetHeight(font, l.movesSize);
    fontPrintShadowed(font, l.moves.x, l.moves.y, l.movesText, white, black);
    if (l.parText) {
      fontSetHeight(font, l.parSize);
      fontPrintShadowed(font, l.par.x, l.par.y, l.parText, white, black);
    }
  }
  hudDrawMessageBarIn(kelvoHudLevelMessageRoom(l));
}

void kelvoHudDrawJewelSlot(int levelId, float x, float y, float size, float alpha, bool animate) {
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  rlRenderRectFull(rlGetTexture(KELVOTEX_JEWEL_PLINTH), hudCentred(x, y, size, size), vec4(1, 1, 1, alpha));
  kelvoGame* game = kelvoGetCurrentGame();
  if (!g_currentProfile || !game || levelId < 0 || levelId >= KELVO_NUM_LEVELS) return;
  vec4 uv;
  const int frame = kelvoGetHeroVariant(levelId, g_currentProfile->currentStage);
  const int tex = game->getSpriteUVRect(49, frame, &uv, false);
  if (tex < 0) return;
  const float t = game->getJewelTimer();
  if (!g_currentProfile->jewelCollected[levelId] || (t > 2.5f && animate)) {
    // Until its jewel flies in, the slot shows the jewel greyed out: an
    // empty box would say nothing of what it is for.
    rlRenderRect(rlGetTexture(tex), hudCentred(x, y, 0.8f * size, 0.8f * size), uv,
                 vec4(HUD_JEWEL_SHADE.x, HUD_JEWEL_SHADE.y, HUD_JEWEL_SHADE.z, HUD_JEWEL_SHADE.w * alpha));
    return;
  }
  if (animate && t >= 2.0f && t <= 2.5f) {
    const vec2 j = game->getJewelScreenPos();
    const float u = 1.0f - (t - 2.0f) / 0.5f;
    x = j.x + (x - j.x) * (0.5f + 0.5f * sinf(HUD_PI * u - HUD_PI * 0.5f));
    y = j.y + (y - j.y) * u * u;
  }
  const vec4 rect = hudCentred(x, y, 0.8f * size, 0.8f * size);
  rlRenderRect(rlGetTexture(tex), rect, uv, vec4(1, 1, 1, alpha));
  if (animate && t > 0 && t < 2.0f) {
    rlSetBlendMode(KELVO_BLEND_ADD);
    rlRenderRect(rlGetTexture(tex), rect, uv, vec4(1, 1, 1, alpha * (0.5f + 0.5f * sinf(2 * HUD_PI * t / 2 - HUD_PI / 2))));
    rlSetBlendMode(KELVO_BLEND_ALPHA);
  }
  // The sparkle comes on the first frame drawn after the timer passed 2 s,
  // whatever step the rules ticked it by; each slot keeps its own last look,
  // so a secret level's collected jewel sparkles beside the level's own.
  float& lastTimer = g_kelvoHud.jewelSlotTimer[animate ? 0 : 1];
  const float last = lastTimer;
  lastTimer = t;
  if (last > 2.0f && t > 0.0f && t <= 2.0f) {
    const vec2 at(x + 0.2f * size, y - 0.2f * size);
    const vec4 colour(1, 0.93f, 0.6f, 1);
    const int id = particleNewSpriteRotating(KELVOTEX_GLOW, &at, 1.8f, 2 * size, 2 * size, &colour, 2, 0, 0);
    if (id >= 0) particleSetFade(id, 0.594f);
    game->playSound(KELVOSND_JEWEL_COLLECTED, 1.0f);
  }
}

// ===========================================================================
// Progress and store buttons
// ===========================================================================

void kelvoHudProgressButtonRect(vec4* out) {
  if (!out) return;
  const float u = uiGetScale();
  const float h = kelvoHudHeaderHeight();
  const float top = g_kelvoHud.headerCurrent - h;
  const bool pc = hudIsPcOrTv();
  const float size = pc ? 0.5f * h : 0.7f * h;
  const float y = pc ? top + h / 2 - size / 2 : top + 5 * u;
  float right = g_engine.logicalWidth - 10 * u + (60 * u + size) * g_kelvoHud.counterFade;
  if (pc) right -= 10 * u;
  *out = vec4(right - size, y, right, y + size);
  if (kelvoStoreHasOffers()) {
    out->x -= 1.23f * size;
    out->z -= 1.23f * size;
  }
}

void kelvoHudStoreButtonRect(vec4* out) {
  if (!out) return;
  kelvoHudProgressButtonRect(out);
  const float size = out->z - out->x;
  out->x += 1.23f * size;
  out->z += 1.23f * size;
}
