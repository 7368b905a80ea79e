/*
 * Runs the fade from the loading screen into the first page, and the main menu. The fade page
 * raises g_pageFade by one per second; once it is full and the engine can advance, it enters
 * g_kelvoState.firstPage. The menu's enter builds the four buttons in a row or a column only when
 * the current pack is available, and otherwise a store link. Its tick drives the neon sounds,
 * header, news feed and presses, and its draw paints the logo, store icon, profile badge and news.
 * s_menuTaps carries scenery presses across ticks; s_menuFlickerOn and s_menuFlickerTimer are
 * shared by tickStoryNeon and drawNeonLogo.
 */
#include "puzzle/pages/kelvoPagesMain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/audio.h"
#include "engine/analytics.h"
#include "engine/engine.h"
#include "input/touch.h"
#include "online/online.h"
#include "puzzle/app/kelvo.h"
#include "puzzle/app/kelvoLoading.h"
#include "puzzle/app/kelvoNews.h"
#include "puzzle/app/kelvoSave.h"
#include "puzzle/app/kelvoStoreSettings.h"
#include "puzzle/pages/kelvoPageKit.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesLevelSelect.h"
#include "puzzle/pages/kelvoPagesStory.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/view/kelvoBackdrop.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuAmbient.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "ui/ui.h"
#include "ui/uibutton.h"

// clang-format off
const int kelvoPackModes[KELVO_NUM_PACK_MODE_ROWS][KELVO_PACK_MODE_INTS] = {
    {4, 1, 20, 105, 2, 1, 106, 3, 2, 107, 4, 1291, 108},
    {3, 1, 20, 105, 2, 1, 106, 4, 1291, 108, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {2, 1, 20, 105, 2, 1, 106, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};
// clang-format on

static float s_waitFade = 0.0f;
// Scenery-spot presses in a row: the first two only count, the third acts and puts this back to 0,
// and the tick clears it on any other press or release.
static int s_menuTaps = 0;
// The neon logo's flicker as last heard, and the seconds to its next buzz.
static bool s_menuFlickerOn = false;
static float s_menuFlickerTimer = 0.0f;

namespace {

// Bits of kelvoGetCurrentPackFlags(): one offers the scenery spot, the other lays the menu out as
// a row of sprite buttons.
const int PACK_FLAG_SCENERY_BUTTON = 0x10;
const int PACK_FLAG_ROW_MENU = 0x800;
const int STORE_LINK_OTHER_TITLE = 2;
const int STRING_STORE_NOTICE = 17;
const int TEX_QUIT = KELVOTEX_QUIT;
const int TEX_FOCUS_OUTLINE = KELVOTEX_STANDARD_SELECTION_HIGHLIGHT;
const int TEX_SCREENSHOT_K1 = KELVOTEX_SCREENSHOT_K1;
const int TEX_NEON_LOGO = KELVOTEX_LOGO_GAME_KELVO3_ALT;
const uint32_t QUIT_BUTTON_FLAGS = 0x411000;
const uint32_t SCENERY_BUTTON_FLAGS = 0x1000;
const int SOUND_NEON_BUZZ = KELVOSND_NEONLOGO_BUZZ;
const int SOUND_NEON_FLICKER = KELVOSND_NEONLOGO_FLICKER;  // and 57
const float NEON_BUZZ_VOLUME = 0.6f;
const float MAIN_PI = 3.14159265358979f;
// The profile badge stands in the strip of sky along the top, beside the quit
// button when there is one: lower down, the scenery's ruins and the logo's
// sweets stood behind the name and it was hard to read.
const float BADGE_GAP = 10.0f;
const float BADGE_MIDDLE = 25.0f;  // level with the quit button's middle
const float BADGE_SIZE = 35.0f;

// One main menu button: its id, label string, icon texture and analytics name.
struct mainMenuButton {
  int id;
  int stringId;
  int texture;
  const char* analyticsName;
};

// The ids here index buttons[4] in kelvo_mainMenuEnter and the slots used by layoutRow and
// layoutColumn, so each must stay within 0..3.
const mainMenuButton MAIN_MENU_BUTTONS[] = {
    {KELVO_MAINMENU_PLAY, 1, 278, "Play"},
    {KELVO_MAINMENU_SETTINGS, 46, 279, "Settings"},
    {KELVO_MAINMENU_INFO, 15, 281, "Information"},
    {KELVO_MAINMENU_REWARDS, 620, 280, "Rewards"},
};

int packFlags() { return kelvoGetCurrentPackFlags(); }

bool sceneryButtonWanted(bool avail) { return avail && (packFlags() & PACK_FLAG_SCENERY_BUTTON); }

// Below 0 until the transition fade passes 0.5, then rises to 1 at fade 1; at fade 0.75 it is 2 *
// 0.25 = 0.5. A value at or below 0 makes the draw return before the logo.
float mainMenuAlpha() { return std::min(1.0f, 2.0f * (uiGetTransitionFade() - 0.5f)); }

// A nonzero fixed-header host option hides the logo, store icon, badge and news feed.
bool interfaceHidden() { return g_kelvoState.hostOptions[KELVO_HOST_OPTION_FIXED_HEADER] != 0; }

// All buttons sit on one line at 70% of the screen height, and Play is drawn 1.3 times larger.
// With s = 1 and W = 1000 the centres are Play 634.25, Settings 372.5, Info 457.5, Rewards 542.5.
// A missing button leaves its slot empty.
void layoutRow(uiButton* buttons[4]) {
  const float s = uiGetScale();
  const float W = uiGetScreenWidth(), H = uiGetScreenHeight();
  const float icon = 45.0f * s, gap = 40.0f * s, y = 0.7f * H;
  const float centres[4] = {
      W * 0.5f + 1.5f * gap + icon + 0.5f * icon * 1.3f,
      W * 0.5f - (60.0f * s + 67.5f * s),
      W * 0.5f - (20.0f * s + 22.5f * s),
      W * 0.5f + 20.0f * s + 22.5f * s,
  };
  for (int i = 0; i < 4; ++i) {
    if (!buttons[i]) continue;
    const float size = i == KELVO_MAINMENU_PLAY ? icon * 1.3f : icon;
    uiButtonSetCentredScaled(buttons[i], vec2(centres[i], y), vec2(size, size), uiGetButtonHitScale());
  }
}

// Stacks the buttons down from the top, centred at fraction f of the width, in the order Play,
// Settings, Rewards, Info. A missing button takes no space. On a non-square tablet with s = 1,
// rows are 35 high with 15 between them, starting at 53: 53, 103, 153, 203.
void layoutColumn(uiButton* buttons[4]) {
  const float s = uiGetScale();
  const float W = uiGetScreenWidth();
  const bool square = engineIsSquareScreen();
  const bool phone = engineGetPlatformDeviceType() == ENGINE_DEVICE_PHONE;
  const float h = 35.0f * s * (square ? 1.1f : 1.0f);
  const float gap = (square ? 21.0f : 15.0f) * s;
  const float f = phone ? 0.77f : (square ? 0.84f : 0.8f);
  const float cx = f * W, half = 97.5f * s;
  float top = 38.0f * s + (phone ? 0.0f : 15.0f * s);
  static const int ORDER[4] = {KELVO_MAINMENU_PLAY, KELVO_MAINMENU_SETTINGS, KELVO_MAINMENU_REWARDS,
                               KELVO_MAINMENU_INFO};
  for (int id : ORDER) {
    if (!buttons[id]) continue;
    uiButtonSetRectEdgesScaled(buttons[id], cx - half, top, cx + half, top + h, uiGetButtonHitScale());
    top += h + gap;
  }
}

// Runs every tick while the spot is wanted, mapping fixed stage coordinates to the screen so the
// hit area follows the camera. Visuals other than 0 and 1 hide the button instead.
void updateSceneryButtonRect() {
  uiButton* b = uiFindButton(KELVO_MAINMENU_SCENERY);
  if (!b) return;
  const int visuals = kelvoGetCurrentPackVisualsIndex();
  float x0, y0, x1, y1;
  if (visuals == 0) {
    kelvoStageToScreen(55.0f, 245.0f, &x0, &y0);
    kelvoStageToScreen(125.0f, 295.0f, &x1, &y1);
  } else if (visuals == 1) {
    // This scenery is drawn lower by its row's offset, and the spot with it.
    const float d = KELVO_BACKDROP_ROW1_Y_OFFSET * KELVO_BACKDROP_REF_H, v = d;
    kelvoStageToScreen(139.0f, 197.0f + d, &x0, &y0);
    kelvoStageToScreen(195.0f, 246.0f + v, &x1, &y1);
  } else {
    uiButtonSetVisible(b, false);
    return;
  }
  uiButtonSetRectEdges(b, x0, y0, x1, y1);
}

// Handles one press id; -1 and unknown ids do nothing. Play with the force-stage-intro host option
// and a profile sets currentTier to 20, then enters the chapter reveal with an eased camera and a
// 3.5 s transition. Otherwise Play enters the play page of the current pack.
void pressMainMenuButton(int pressed) {
  kelvoState& s = g_kelvoState;
  switch (pressed) {
    case KELVO_MAINMENU_PLAY:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      analyticsLogEventParam("SCREEN_MAINMENU", "Play", "");
      if (s.hostOptions[KELVO_HOST_OPTION_FORCE_STAGE_INTRO] && g_currentProfile) {
        g_currentProfile->currentTier = 20;
        uiEnterPage(KELVO_PAGE_CHAPTERREVEAL, false);
        g_kelvoCamera.easeInOut = 1;
        uiSetTransitionTime(3.5f);
      } else {
        uiEnterPage(kelvoGetPackPlayPage(kelvoGetCurrentContentPack()), false);
      }
      break;
    case KELVO_MAINMENU_SETTINGS:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      analyticsLogEventParam("SCREEN_MAINMENU", "Settings", "");
      s.submenuFromGame = false;
      uiEnterPage(KELVO_PAGE_SETTINGMENU, false);
      break;
    case KELVO_MAINMENU_INFO:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      analyticsLogEventParam("SCREEN_MAINMENU", "Information", "");
      uiEnterPage(KELVO_PAGE_CREDITS, false);
      break;
    case KELVO_MAINMENU_REWARDS:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      analyticsLogEventParam("SCREEN_MAINMENU", "Rewards", "");
      s.submenuFromGame = false;
      uiEnterPage(KELVO_PAGE_REWARDS, false);
      uiSetTransitionTime(0.25f);
      break;
    case KELVO_MAINMENU_OTHER_TITLE:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      if (kelvoHasStoreLink(STORE_LINK_OTHER_TITLE)) {
        kelvoShowNoticeBanner(STRING_STORE_NOTICE, 1, true);
        onlineOpenStoreLink(kelvoGetStoreLink(STORE_LINK_OTHER_TITLE));
      }
      break;
    case KELVO_MAINMENU_SCENERY:
      // Pre-increment: presses one and two only count, and the third goes on.
      if (++s_menuTaps < 3) break;
      s_menuTaps = 0;
      // Pack 1 sets one profile bit and every other pack another, and the stage title id differs
      // the same way.
      if (g_currentProfile)
        g_currentProfile->profileFlags |= kelvoGetCurrentContentPack() == 1 ? 0x400 : 0x200;
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      kelvoOpenStageTitle(kelvoGetCurrentContentPack() == 1 ? 43 : 42, 3.0f, false);
      break;
    default:
      break;
  }
}

// While the story plays the neon logo flickers and buzzes, also while the
// menu is leaving.
void tickStoryNeon(bool live) {
  // Called before the live check in the tick, so the flicker and buzz keep sounding while the menu
  // fades out.
  kelvoStoryTickGodRays(live);
  const bool playing = kelvoStoryIsPlaying();
  // Plays a flicker sound only on a change of kelvoFlickerIsOn(), and only while the story plays;
  // s_menuFlickerOn follows each change.
  if (playing && s_menuFlickerOn != kelvoFlickerIsOn()) {
    s_menuFlickerOn = !s_menuFlickerOn;
    // engineRandom() % 2 picks the flicker sound id or the one after it.
    audioPlaySoundVolume(SOUND_NEON_FLICKER + engineRandom() % 2, AUDIO_CHANNEL_EFFECTS, false, 1.0f);
  }
  // The countdown runs even when the story is not playing, so a buzz comes on the first tick of
  // play once the timer has run out.
  s_menuFlickerTimer -= engineGetBaseDeltaSecs();
  if (s_menuFlickerTimer < 0.0f && playing) {
    audioPlaySoundVolume(SOUND_NEON_BUZZ, AUDIO_CHANNEL_EFFECTS, false, NEON_BUZZ_VOLUME);
    // Re-armed to 7 seconds plus 4 times random01().
    s_menuFlickerTimer = 7.0f + 4.0f * random01();
  }
}

// While the story plays the logo is a neon sign: dimmed while its flicker is
// off, and always with a glow on top that pulses while it is lit.
void drawNeonLogo(float a, float x, float y, float w, float h) {
  // Two passes: an alpha pass at full brightness when lit and half when not, then an additive glow
  // over it. The glow's alpha runs from a * 0.5 to a as sin(pi * appClock) swings, a two-second
  // cycle, and stays at a * 0.2 while unlit. The blend mode ends back on alpha.
  const bool lit = s_menuFlickerOn;
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  kelvoDrawSpriteCentred(TEX_NEON_LOGO, a, x, y, w, h, lit ? 1.0f : 0.5f);
  const float pulse = 0.5f + 0.5f * sinf(MAIN_PI * g_kelvoState.appClock);
  rlSetBlendMode(KELVO_BLEND_ADD);
  kelvoDrawSpriteCentred(TEX_NEON_LOGO, lit ? a * (0.5f + 0.5f * pulse) : a * 0.2f, x, y, w, h, 1.0f);
  rlSetBlendMode(KELVO_BLEND_ALPHA);
}

void drawLogo(float a, bool avail) {
  const float m = kelvoGetMenuScale();
  const float W = uiGetScreenWidth(), H = uiGetScreenHeight();
  float leftOfPlay = W * 0.5f;
  if (uiButton* play = uiFindButton(KELVO_MAINMENU_PLAY)) leftOfPlay = uiButtonGetRect(play).x;
  // Halfway between max(0, W - 1.5H) and Play's left edge. At W = 1600, H = 900 and Play at x =
  // 1200, this is (250 + 1200) / 2 = 725. With no Play button, the screen centre is used.
  const float xl = (std::max(0.0f, W - 1.5f * H) + leftOfPlay) * 0.5f;
  switch (kelvoGetCurrentPackVisualsIndex()) {
    case 0:
      // With no Play button, visuals 0 puts the logo top-centre at 55 menu units.
      if (avail)
        kelvoDrawSpriteCentred(7, a, xl, 0.3f * H, 190.0f * m, 95.0f * m, 1.0f);
      else
        kelvoDrawSpriteCentred(7, a, W * 0.5f, 55.0f * m, 190.0f * m, 95.0f * m, 1.0f);
      break;
    case 1:
      kelvoDrawSpriteCentred(8, a, xl, 0.3f * H, 260.0f * m, 260.0f * m, 1.0f);
      break;
    case 2:
      if (kelvoStoryIsPlaying())
        drawNeonLogo(a, W * 0.5f, 0.3f * H, 312.0f * m, 156.0f * m);
      else
        kelvoDrawSpriteCentred(9, a, W * 0.5f, 0.3f * H, 312.0f * m, 156.0f * m, 1.0f);
      break;
    default:
      kelvoDrawSpriteCentred(11, a, W * 0.5f, 0.3f * H, 312.0f * m, 156.0f * m, 1.0f);
      break;
  }
}

// Drawn only when the pack is unavailable. Each frame it also moves the store-link button onto the
// icon's rect, 194 by 48 in ui scale, so the hit area matches the picture.
void drawOtherTitleStoreIcon(float a) {
  const float s = uiGetScale();
  const float W = uiGetScreenWidth(), H = uiGetScreenHeight();
  const int visuals = kelvoGetCurrentPackVisualsIndex();
  // u turns reference-backdrop units into screen pixels for the icon's height in visuals other
  // than 1.
  const float u = H / KELVO_BACKDROP_REF_H;
  const float x = visuals == 1 ? 0.79f * W : W * 0.5f;
  const float y = visuals == 1 ? 60.0f * s : 105.0f * u;
  const vec4 r(x - 97.0f * s, y, x + 97.0f * s, y + 48.0f * s);
  const int sprite = kelvoGetStoreIconSprite();
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  // Without a store icon sprite the button is still placed and its focus outline still drawn.
  if (sprite >= 0) rlRenderRectFull(rlGetTexture(sprite), r, vec4(1, 1, 1, a));
  if (uiButton* b = uiFindButton(KELVO_MAINMENU_OTHER_TITLE)) {
    uiButtonSetRect(b, r);
    if (b->state & UIBUTTON_STATE_FOCUSED) rlRenderRectFull(rlGetTexture(TEX_FOCUS_OUTLINE), r, vec4(1, 1, 1, a));
  }
  if (visuals == 0) {
    // Visuals 0 hangs a screenshot under the icon, as wide as the icon and 0.67 of that tall.
    const float h = 0.67f * (r.z - r.x);
    rlRenderRectFull(rlGetTexture(TEX_SCREENSHOT_K1), vec4(r.x, r.w, r.z, r.w + h), vec4(1, 1, 1, a));
  }
}

}  // namespace

// ---- page 6: the fade from loading ---------------------------------------------------

void kelvo_fadeEnter() {
  // Clears the fade, the header offsets and the spinner alpha, then saves state.
  g_pageFade = 0.0f;
  g_kelvoHud.headerCurrent = g_kelvoHud.headerStart = 0.0f;
  s_waitFade = 0.0f;
  kelvoSaveState();
}

void kelvo_fadeTick(bool) {
  const float dt = engineGetBaseDeltaSecs();
  // g_pageFade grows by dt, so the fade lasts about one second; 0.999 absorbs rounding.
  g_pageFade = std::min(1.0f, g_pageFade + dt);
  if (g_pageFade < 0.999f) return;
  if (engineCanAdvance()) {
    // The tick also runs while page 6 fades out: only the current page moves on.
    if (uiGetCurrentPage() != KELVO_PAGE_FADE) return;
    uiEnterWithoutTransition(g_kelvoState.firstPage, false);
    const int now = uiGetCurrentPage();
    // The main menu ids come in with transition progress 0 and a one-second transition.
    if (now == KELVO_PAGE_MAINMENU || now == KELVO_PAGE_MAINMENU2) {
      uiPageSetTransition(0.0f);
      uiSetTransitionTime(1.0f);
    }
  } else {
    // While the engine cannot advance, s_waitFade rises to 1 and fades the spinner in.
    s_waitFade = std::min(1.0f, s_waitFade + dt);
  }
}

void kelvo_fadeDraw(bool) {
  // When the first page is the game, only the loading screen is drawn, fading out.
  if (g_kelvoState.firstPage == KELVO_PAGE_GAME) {
    kelvoDrawLoadingScreen(false, 1.0f - g_pageFade);
    return;
  }
  kelvoDrawBackdrop();
  kelvoDrawLoadingScreen(true, 1.0f - g_pageFade);
  kelvoDrawVignette(0.0f, 0.5f * g_pageFade);
  if (g_pageFade >= 1.0f) {
    const float s = uiGetScale();
    // The spinner appears only once the fade is complete, 40 ui units from the bottom-right
    // corner.
    kelvoDrawSpinner(vec2(uiGetScreenWidth() - 40.0f * s, uiGetScreenHeight() - 40.0f * s), 40.0f * s, s_waitFade);
  }
}

// ---- pages 7 and 8: the main menu -----------------------------------------------------

void kelvo_mainMenuEnter() {
  g_kelvoState.newsFeedTimer = 0.0f;
  g_kelvoState.profileBadgeStarted = true;
  const bool avail = kelvoIsCurrentPackAvailable();
  uiButton* buttons[4] = {};
  if (avail) {
    // Square screens and row menus use plain sprite buttons; the column layout uses boxed buttons
    // with the icon on the right.
    const bool sprites = engineIsSquareScreen() || (packFlags() & PACK_FLAG_ROW_MENU);
    for (const mainMenuButton& def : MAIN_MENU_BUTTONS) {
      uiButton* b = uiAddButton(def.id, 0, def.stringId);
      if (sprites)
        uiButtonMakeSprite(b, rlGetTexture(def.texture));
      else
        uiButtonMakeBoxedRight(b, rlGetTexture(def.texture));
      // Indexed by id, so the layouts find each button at its id.
      buttons[def.id] = b;
    }
    if (packFlags() & PACK_FLAG_ROW_MENU)
      layoutRow(buttons);
    else
      layoutColumn(buttons);
  } else if (kelvoHasStoreLink(STORE_LINK_OTHER_TITLE)) {
    uiAddButtonCustom(KELVO_MAINMENU_OTHER_TITLE, 0);
  }
  if (sceneryButtonWanted(avail)) uiAddButtonCustom(KELVO_MAINMENU_SCENERY, SCENERY_BUTTON_FLAGS);
  // The quit button exists only in fullscreen: a 30-unit square 10 units from the top-left.
  if (engineIsFullscreen()) {
    const float s = uiGetScale();
    uiButton* quit = uiAddButtonCustom(KELVO_MAINMENU_QUIT, QUIT_BUTTON_FLAGS);
    uiButtonMakeSprite(quit, rlGetTexture(TEX_QUIT));
    quit->pressedSprite = rlGetTexture(TEX_QUIT);
    uiButtonSetRectEdgesScaled(quit, 10.0f * s, 10.0f * s, 40.0f * s, 40.0f * s, uiGetButtonHitScale());
  }
  kelvoResetMenuParticles();
  kelvoStoryResetGodRays();
  // Seeded from the flicker's present state so the first tick plays no flicker sound; the buzz
  // timer at 0 lets a buzz come on the first playing tick.
  s_menuFlickerOn = kelvoFlickerIsOn();
  s_menuFlickerTimer = 0.0f;
}

void kelvo_mainMenuTick(bool live) {
  tickStoryNeon(live);
  if (!live) return;
  kelvoState& s = g_kelvoState;
  const bool avail = kelvoIsCurrentPackAvailable();
  // Counted down and held at 0.
  s.mainMenuTimer = std::max(0.0f, s.mainMenuTimer - engineGetBaseDeltaSecs());
  kelvoHudTick(0, false, 3.0f, false);
  newsFeedTick(kelvoGetNewsFeed());
  if (sceneryButtonWanted(avail)) updateSceneryButtonRect();
  if (onlineSignedInChanged()) {
    // Re-enters the same page to rebuild its buttons, and handles no press on that tick.
    uiEnterWithoutTransition(uiGetCurrentPage(), false);
    return;
  }
  if (uiPopupShowNext()) return;
  if (!uiTakesInput()) return;
  const int pressed = uiGetPressedID();
  // An unavailable pack switches to the other pack instead of asking to quit; the engine back flag
  // is cleared either way.
  if (uiBackPressed() || pressed == KELVO_MAINMENU_QUIT) {
    engineClearFlag(ENGINE_FLAG_BACK);
    if (!avail)
      kelvoSwitchToOtherPack();
    else
      kelvoShowQuitPopup();
    return;
  }
  // The scenery counts presses in a row: a pointer released anywhere else
  // starts the count again.
  if ((touchIsReleased() || pressed != -1) && pressed != KELVO_MAINMENU_SCENERY) s_menuTaps = 0;
  pressMainMenuButton(pressed);
}

void kelvo_mainMenuDraw(bool live) {
  if (!live) return;
  // Back from a map pack's finished stage, the map fades out under the menu.
  if (uiGetOutgoingPage() == KELVO_PAGE_STAGECOMPLETE) kelvo_levelSelectDraw(true);
  kelvoHudDrawHeader();
  const float a = mainMenuAlpha();
  // During the first half of the transition a is at or below 0 and nothing more is drawn.
  if (a <= 0.0f || interfaceHidden()) return;
  const bool avail = kelvoIsCurrentPackAvailable();
  drawLogo(a, avail);
  if (!avail) drawOtherTitleStoreIcon(a);
  if (g_kelvoState.profileBadgeTimer > 0.0f) {
    const float s = uiGetScale();
    // The badge starts 10 units in, or 10 units past the quit button's right edge. Its top, 7.5
    // units, puts its middle at 25, the middle of the quit button's 10 to 40. The y argument is
    // the screen height minus that top and the badge's height.
    float left = BADGE_GAP * s;
    if (const uiButton* quit = uiFindButton(KELVO_MAINMENU_QUIT)) left += uiButtonGetDrawRect(quit).z;
    const float top = (BADGE_MIDDLE - 0.5f * BADGE_SIZE) * s;
    kelvoDrawProfileBadge(left, uiGetScreenHeight() - top - BADGE_SIZE * s);
  }
  newsFeedRender(kelvoGetNewsFeed(), a);
  // Restores a full-screen scissor after the news feed has drawn.
  rlSetScissor(vec4(0, 0, uiGetScreenWidth(), uiGetScreenHeight()));
}

int kelvoGetMenuTaps() { return s_menuTaps; }
