/*
 * Runs the settings menu, the profile switch page and the clear-profile confirmation. Settings
 * stacks entry buttons that open sub-pages. The switch page has a switch and a clear button per
 * profile. A clear press stores the index in g_profileToClear, read later by the confirm page and
 * its question text. It may first show a cloud notice popup whose OK calls
 * kelvoConfirmClearProfile. A switch and a confirmed clear both make that profile current and go
 * through restartOnProfile, which returns to the start page and saves. Each tick reads the pressed
 * id, ticks the HUD, stops when the UI takes no input, then checks back, a release outside, and
 * the buttons.
 */
#include "puzzle/pages/kelvoPagesSettings.h"

#include <algorithm>

#include "audio/audio.h"
#include "engine/analytics.h"
#include "engine/engine.h"
#include "online/cloud.h"
#include "puzzle/app/kelvo.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/app/kelvoSave.h"
#include "puzzle/app/kelvoStoreSettings.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/rules/kelvoPackVisuals.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "util/str_util.h"

// Zero-initialised, so the profile to clear is 0 until a clear button is pressed.
kelvoSettingsPagesState g_kelvoSettingsPages = {0};
// A reference to the field, so both names reach the same int.
int& g_profileToClear = g_kelvoSettingsPages.profileToClear;

namespace {

const int STR_GAME_OPTIONS = 704;
const int STR_AUDIO = 705;
const int STR_DISPLAY = 957;
const int STR_LANGUAGE = 618;
const int STR_PROFILES = 101;
const int STR_PLAYER_1 = 102;
const int STR_CLEAR = 12;
const int STR_CLEAR_QUESTION = 105;
const int STR_CLEAR_EFFECT = 106;
const int STR_CLOUD_NOTICE = 878;
const int STR_OK = 655;
const int TEX_OPAQUE = 0;
const int TEX_ICON_GAME_OPTIONS = 307;
const int TEX_ICON_DISPLAY = 328;
const int TEX_ICON_SOUND = 291;
const int TEX_ICON_PROFILE = 296;
const int TEX_ICON_LANGUAGE = 290;
const int TEX_ICON_SYNC_TO_CLOUD = 304;
const int PACK_VISUAL_ACTIVE_PROFILE = 12;
const int POPUP_FLAGS_MESSAGE = 2;

void playSound(int sound) { audioPlaySound(sound, AUDIO_CHANNEL_EFFECTS, false); }

bool fromGame() { return g_kelvoState.submenuFromGame; }

// Where a quick exit (a release outside every button) goes: the level when the
// menu was opened over one, else the main menu.
void leaveToLevelOrMenu() {
  // The transition time is set after the page is entered.
  uiEnterPage(fromGame() ? KELVO_PAGE_GAME : kelvoGetMainMenuPage(), false);
  uiSetTransitionTime(0.25f);
}

// The button grows right to fit its label and gets its icon only if it was created;
// kelvo_settingsEnter positions it afterwards.
uiButton* addEntry(int id, int stringId, int texture) {
  uiButton* b = uiAddButton(id, UIBUTTON_FLAG_GROW_RIGHT, stringId);
  if (b) uiButtonMakeBoxedLeft(b, rlGetTexture(texture));
  return b;
}

bool validProfile(int k) { return k >= 0 && k < KELVO_NUM_PROFILES; }

// A switch or a clear ends on the start page with the state written at once.
void restartOnProfile() {
  // Enters the start page without a transition and resets the header start. It sets a 2 s
  // transition, saves at once, then sets the profile badge timer to 5.
  uiEnterWithoutTransition(kelvoGetStartPage(), false);
  g_kelvoHud.headerStart = 0.0f;
  uiSetTransitionTime(2.0f);
  kelvoSaveState();
  g_kelvoState.profileBadgeTimer = 5.0f;
}

void drawDimIfFromGame(float alpha) {
  // The scissor is reset to the whole screen so the dim covers it, even when no dim follows.
  rlSetScissor(vec4(0, 0, uiGetScreenWidth(), uiGetScreenHeight()));
  if (fromGame()) kelvoDrawDimOverlay(alpha);
}

void drawProfileCountersAt(int k, const vec4& r) {
  const float s = uiGetScale();
  const float a = uiGetAlpha();
  // Counters sit near the rect's top, ending 20 scaled units left of its right edge.
  kelvoHudDrawCounters(k, r.y + 2.0f, r.z - 20.0f * s, 0.0f, 0.0f, a);
  if (k != g_kelvoState.currentProfile) return;
  const kelvoPackVisuals* v = kelvoGetCurrentPackVisuals();
  const int texture = v ? v->textures[PACK_VISUAL_ACTIVE_PROFILE] : -1;
  if (texture < 0) return;
  // The active profile also gets the pack's badge, a 32-unit square ending 10 units left of the
  // rect, centred vertically. E.g. at scale 1 with x = 60, it spans x 18 to 50. No badge texture
  // means none is drawn.
  const float side = 32.0f * s, right = r.x - 10.0f * s, cy = (r.y + r.w) * 0.5f;
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  rlRenderRectFull(rlGetTexture(texture), vec4(right - side, cy - side * 0.5f, right, cy + side * 0.5f),
                   vec4(1, 1, 1, a));
}

}  // namespace

// =============================================================================
// Page 12: settings
// =============================================================================

void kelvo_settingsEnter() {
  const float s = uiGetScale();
  kelvoAddBackButton();
  addEntry(KELVO_SETTINGS_BUTTON_GAME_OPTIONS, STR_GAME_OPTIONS, TEX_ICON_GAME_OPTIONS);
  if (kelvoAlwaysTrue()) addEntry(KELVO_SETTINGS_BUTTON_DISPLAY, STR_DISPLAY, TEX_ICON_DISPLAY);
  addEntry(KELVO_SETTINGS_BUTTON_AUDIO, STR_AUDIO, TEX_ICON_SOUND);
  // The language chosen at the first start (or taken from the desktop) can be
  // changed here whenever the edition offers a choice.
  if (g_kelvoState.allowLanguageSelect) addEntry(KELVO_SETTINGS_BUTTON_LANGUAGE, STR_LANGUAGE, TEX_ICON_LANGUAGE);
  if (kelvoShowProfileSwitch()) addEntry(KELVO_SETTINGS_BUTTON_PROFILES, STR_PROFILES, TEX_ICON_PROFILE);

  const float x0 = 30.0f * s, x1 = x0 + 235.0f * s, h = 35.0f * s, gap = 15.0f * s;
  float y = kelvoHudHeaderHeight() + 15.0f * s;
  // Buttons stack in this fixed order, 35 high with 15 gaps; ones not added are skipped without
  // leaving a gap. E.g. at scale 1 the first is at header + 15 and the second at header + 65.
  for (int id : {KELVO_SETTINGS_BUTTON_GAME_OPTIONS, KELVO_SETTINGS_BUTTON_DISPLAY, KELVO_SETTINGS_BUTTON_AUDIO,
                 KELVO_SETTINGS_BUTTON_LANGUAGE, KELVO_SETTINGS_BUTTON_PROFILES}) {
    uiButton* b = uiFindButton(id);
    if (!b) continue;
    uiButtonSetRectEdgesScaled(b, x0, y, x1, y + h, uiGetButtonHitScale());
    y += h + gap;
  }
  kelvoSyncSettingsToggles();
}

void kelvo_settingsTick(bool live) {
  if (!live) return;
  // The pressed id is read before the HUD tick.
  const int pressed = uiGetPressedID();
  kelvoHudTick(0, fromGame(), 3.0f, false);
  if (!uiTakesInput()) return;
  if (pressed == KELVO_BACK_BUTTON || uiBackPressed()) {
    playSound(KELVO_SOUND_MENU_BACK);
    // Back by the history: the pause menu or the main menu, whichever opened it.
    if (uiGetPreviousPage() != 0)
      uiEnterPreviousPage();
    else
      uiEnterPageRestore(fromGame() ? KELVO_PAGE_PAUSEMENU : kelvoGetMainMenuPage());
    uiSetTransitionTime(0.25f);
    // A save is requested on both ways out of the page.
    kelvoRequestSave(false);
  } else if (kelvoReleasedOutside()) {
    playSound(KELVO_SOUND_MENU_BACK);
    leaveToLevelOrMenu();
    kelvoRequestSave(false);
  } else if (pressed == KELVO_SETTINGS_BUTTON_GAME_OPTIONS || pressed == KELVO_SETTINGS_BUTTON_AUDIO ||
             pressed == KELVO_SETTINGS_BUTTON_PROFILES || pressed == KELVO_SETTINGS_BUTTON_DISPLAY ||
             pressed == KELVO_SETTINGS_BUTTON_LANGUAGE) {
    playSound(KELVO_SOUND_MENU_FORWARD);
    // Game options is the default, and each later test overrides it for its own button.
    int page = KELVO_PAGE_GAMEOPTIONS;
    if (pressed == KELVO_SETTINGS_BUTTON_AUDIO) page = KELVO_PAGE_AUDIOOPTIONS;
    if (pressed == KELVO_SETTINGS_BUTTON_PROFILES) page = KELVO_PAGE_SWITCHPROFILE;
    if (pressed == KELVO_SETTINGS_BUTTON_DISPLAY) page = KELVO_PAGE_DISPLAYOPTIONS;
    if (pressed == KELVO_SETTINGS_BUTTON_LANGUAGE) page = KELVO_PAGE_LANGUAGE;
    uiEnterPage(page, false);
  }
}

void kelvo_settingsDraw(bool live) {
  if (!live) return;
  kelvoHudDrawHeader();
  // Outside a game, the scissor reset and dim are both skipped.
  if (!fromGame()) return;
  drawDimIfFromGame(0.5f);
}

// =============================================================================
// Page 13: switch profile
// =============================================================================

void kelvo_switchProfileEnter() {
  const float s = uiGetScale();
  const float W = uiGetScreenWidth();
  const float hitScale = uiGetButtonHitScale();
  // Phones and PC/TV use one column with the clear button beside each switch. Elsewhere the clear
  // button sits under the switch, and the step grows to fit it: at scale 1, 115 instead of 75.
  const bool column = engineGetPlatformDeviceType() == ENGINE_DEVICE_PHONE || engineIsPcOrTv();
  const float pw = 200.0f * s, ph = 57.0f * s, cw = 120.0f * s, ch = 35.0f * s;
  const float step = column ? 75.0f * s : (75.0f + 35.0f + 5.0f) * s;
  // In the column layout, the pair is centred: with W = 800 at scale 1, left = 400 - 63 - 100 =
  // 237.
  const float left = column ? W * 0.5f - 63.0f * s - pw * 0.5f : 60.0f * s;
  kelvoAddBackButton();
  for (int k = 0; k < KELVO_NUM_PROFILES; ++k) {
    const float y = 80.0f * s + k * step;
    // The profile index as user value is read back by kelvoDrawProfileCounters, set in callback
    // slot 1.
    uiButton* p = uiAddButton(KELVO_PROFILE_BUTTON_SWITCH(k), UIBUTTON_FLAG_ALIGN_LEFT, STR_PLAYER_1 + k);
    if (p) {
      uiButtonSetUserValue(p, k);
      uiButtonSetCallback(p, 1, kelvoDrawProfileCounters);
      uiButtonSetRectEdgesScaled(p, left, y, left + pw, y + ph, hitScale);
    }
    // Grown to its label: the clear text is longer than the button in most languages.
    uiButton* c = uiAddButton(KELVO_PROFILE_BUTTON_CLEAR(k), UIBUTTON_FLAG_GROW_RIGHT, STR_CLEAR);
    // Without a clear button, placement is skipped for that profile only.
    if (!c) continue;
    if (column) {
      const float x = left + pw + 15.0f * s, cy = y + ph * 0.5f;
      uiButtonSetRectEdgesScaled(c, x, cy - ch * 0.5f, x + cw, cy + ch * 0.5f, hitScale);
    } else {
      const float top = y + ph + 8.0f * s;
      uiButtonSetRectEdgesScaled(c, left, top, left + cw, top + ch, hitScale);
    }
  }
}

void kelvo_switchProfileTick(bool live) {
  if (!live) return;
  const int pressed = uiGetPressedID();
  kelvoHudTick(0, fromGame(), 3.0f, false);
  if (!uiTakesInput()) return;
  if (pressed == KELVO_BACK_BUTTON || uiBackPressed()) {
    playSound(KELVO_SOUND_MENU_BACK);
    uiEnterPreviousPage();
    return;
  }
  if (kelvoReleasedOutside()) {
    playSound(KELVO_SOUND_MENU_BACK);
    leaveToLevelOrMenu();
    return;
  }
  for (int k = 0; k < KELVO_NUM_PROFILES; ++k) {
    if (pressed == KELVO_PROFILE_BUTTON_SWITCH(k)) {
      analyticsLogEventParam("SCREEN_SETTINGMENU", "Switch profile", engineFormat("%d", k + 1));
      kelvoSetCurrentProfile(k);
      playSound(KELVO_SOUND_MENU_FORWARD);
      restartOnProfile();
      return;
    }
    if (pressed == KELVO_PROFILE_BUTTON_CLEAR(k)) {
      g_profileToClear = k;
      playSound(KELVO_SOUND_MENU_FORWARD);
      const cloudManager* cloud = cloudGetManager();
      // The cloud notice appears only when the cloud is preferred, no newer version was seen, and
      // a cloud manager exists and is enabled. Its OK calls kelvoConfirmClearProfile; otherwise
      // that is called directly with a null button.
      if (g_kelvoState.cloudPreferred && !g_kelvoState.newerVersionSeen && cloud && cloud->isEnabled()) {
        uiPopup(POPUP_FLAGS_MESSAGE, strGet(STR_CLOUD_NOTICE), TEX_ICON_SYNC_TO_CLOUD, 1, STR_OK, 0, 0,
                kelvoConfirmClearProfile);
      } else {
        kelvoConfirmClearProfile(nullptr);
      }
      return;
    }
  }
}

void kelvo_switchProfileDraw(bool live) {
  if (!live) return;
  kelvoHudDrawHeader();
  drawDimIfFromGame(0.5f);
  for (int k = 0; k < KELVO_NUM_PROFILES; ++k) {
    // Counters are drawn for each switch button that exists, at its draw rect.
    if (const uiButton* b = uiFindButton(KELVO_PROFILE_BUTTON_SWITCH(k))) drawProfileCountersAt(k, b->drawRect);
  }
}

bool kelvoDrawProfileCounters(uiButton* button) {
  if (!button) return true;
  const int k = uiButtonGetUserValue(button);
  // A user value outside the profile range draws nothing.
  if (validProfile(k)) drawProfileCountersAt(k, button->drawRect);
  return true;
}

bool kelvoConfirmClearProfile(uiButton*) {
  // Closes the popup and moves on to the confirm page, whether reached from the popup or called
  // directly.
  uiPopupClose();
  playSound(KELVO_SOUND_MENU_FORWARD);
  uiEnterPage(KELVO_PAGE_CLEARPROFILE, false);
  return true;
}

// =============================================================================
// Page 14: clear profile
// =============================================================================

void kelvo_clearProfileEnter() {
  const float s = uiGetScale();
  const float W = uiGetScreenWidth();
  kelvoAddBackButton();
  uiButton* b = uiAddButton(KELVO_CLEAR_PROFILE_BUTTON_CONFIRM, 0, STR_CLEAR);
  if (!b) return;
  // 120 wide, or wider to hold its label, and centred either way.
  const float y0 = 220.0f * s, y1 = 255.0f * s;
  uiButtonSetRectEdges(b, W * 0.5f - 60.0f * s, y0, W * 0.5f + 60.0f * s, y1);
  float label = 0.0f, labelHeight = 0.0f;
  // Rendering the label against the 120-wide rect yields its width. The button is then widened
  // when needed, e.g. a 180-unit label gives half = 90.
  uiButtonRenderLabel(b, uiButtonGetRect(b), 1.0f, false, &label, &labelHeight);
  const float half = std::max(60.0f * s, label * 0.5f);
  uiButtonSetRectEdgesScaled(b, W * 0.5f - half, y0, W * 0.5f + half, y1, uiGetButtonHitScale());
}

void kelvo_clearProfileTick(bool live) {
  if (!live) return;
  const int pressed = uiGetPressedID();
  kelvoHudTick(0, fromGame(), 3.0f, false);
  if (!uiTakesInput()) return;
  if (pressed == KELVO_BACK_BUTTON || uiBackPressed()) {
    playSound(KELVO_SOUND_MENU_BACK);
    uiEnterPreviousPage();
  } else if (pressed == KELVO_CLEAR_PROFILE_BUTTON_CONFIRM && validProfile(g_profileToClear)) {
    playSound(KELVO_SOUND_MENU_FORWARD);
    analyticsLogEventParam("SCREEN_SETTINGMENU", "Clear profile", engineFormat("%d", g_profileToClear + 1));
    kelvoSetCurrentProfile(g_profileToClear);
    kelvoResetProfile();
    restartOnProfile();
  }
}

const char* kelvoClearProfileQuestion(int profile) {
  // Out-of-range indices fall back to profile 0's name.
  if (!validProfile(profile)) profile = 0;
  // The profile's name fills the effect text's "s" slot, under the question on a new line.
  const char* effect = strFormat(strGet(STR_CLEAR_EFFECT), "s", strGet(STR_PLAYER_1 + profile));
  return engineFormat("%s\n%s", strGet(STR_CLEAR_QUESTION), effect);
}

void kelvo_clearProfileDraw(bool live) {
  if (!live) return;
  kelvoHudDrawHeader();
  const float W = uiGetScreenWidth();
  rlSetScissor(vec4(0, 0, W, uiGetScreenHeight()));
  kelvoDrawDimOverlay(0.6f);
  const float b = uiGetAfterTransition();
  CFont* font = uiGetFont(0);
  // The question shows only once the after-transition value is above 0 (NaN included) and a font
  // exists; that value then serves as alpha.
  if (!(b > 0.0f) || !font) return;
  const float s = uiGetScale();
  const float y = 100.0f * s;
  const char* text = kelvoClearProfileQuestion(g_profileToClear);
  fontSetHeight(font, 27.0f * s);
  fontSetAlign(font, 1, 4);
  float tw = 0.0f, th = 0.0f;
  fontMeasure(font, 0, text, &tw, &th);
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  // A band spans the full width behind the text, 7.5 scaled units above and below its measured
  // height, at half the text's alpha.
  rlRenderRectFull(rlGetTexture(TEX_OPAQUE), vec4(0, y - 7.5f * s, W, y + th + 7.5f * s), vec4(0, 0, 0, 0.5f * b));
  fontPrintShadowed(font, W * 0.5f, y, text, vec4(1, 1, 1, b), vec4(0, 0, 0, b));
}
