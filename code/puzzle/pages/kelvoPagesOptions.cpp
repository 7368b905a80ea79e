/*
 * Builds and runs the settings sub-pages: game options, audio, display, controls, the controls
 * list and the controller picture. The column pages add boxed buttons through optionColumn and
 * then give them all one width. Each tick first handles back and outside releases, then acts on
 * the pressed id and saves. The display page edits only g_kelvoOptions.pending, relabels its
 * choice rows through callbacks, and calls the engine only when Apply is pressed on a choice that
 * differs. g_kelvoOptions also holds sampleTimer, which spaces the volume samples, and
 * applyOffered, which keeps Apply enabled once set.
 */
#include "puzzle/pages/kelvoPagesOptions.h"

#include <algorithm>
#include <cstring>

#include "audio/audio.h"
#include "base/debug.h"
#include "engine/analytics.h"
#include "engine/engine.h"
#include "input/input.h"
#include "puzzle/app/kelvo.h"
#include "puzzle/pages/kelvoPageKit.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoInput.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "ui/ui.h"
#include "ui/uidraw.h"
#include "ui/uifocus.h"
#include "ui/uiscroll.h"
#include "util/str_util.h"

// Shared by every page here and readable outside through kelvoGetOptionsState().
static kelvoOptionsState g_kelvoOptions;

namespace {

const int SOUND_MENU_UPDOWN = KELVOSND_MENU_UPDOWN;

const int TEX_ICON_TUTORIAL = KELVOTEX_ICON_TUTORIAL;
const int TEX_ICON_CONTROLLER = KELVOTEX_ICON_CONTROLLERGENERIC;
const int TEX_ICON_ABOUT = KELVOTEX_ICON_ABOUT;
const int TEX_ICON_RESET = KELVOTEX_ICON_RESET;
const int TEX_ICON_MUSIC = KELVOTEX_ICON_MUSIC;
const int TEX_ICON_SOUND = KELVOTEX_ICON_SOUND;
const int TEX_ICON_MOVES = KELVOTEX_ICON_MOVES;
const int TEX_ICON_DISPLAY = KELVOTEX_ICON_DISPLAY;
const int TEX_CONTROLLER_POCKET = KELVOTEX_CONTROLLER_LAYOUT_MOGAPOCKET_K2_K3;
const int TEX_CONTROLLER_PRO = KELVOTEX_CONTROLLER_LAYOUT_MOGAPRO_K2_K3;

const int STRING_TUTORIAL = 97;
const int STRING_RESET = 100;
const int STRING_MUSIC = 93;
const int STRING_SOUND = 96;
const int STRING_KEYS = 594;
const int STRING_CHANGE = 1215;
const int STRING_CONTROLLER_PROMPTS = 1302;
const int STRING_ABOUT_CONTROLLERS = 1301;
const int STRING_WINDOWED = 958;
const int STRING_FULLSCREEN_MODE = 960;
const int STRING_OFF = 959;
const int STRING_ON = 961;
const int STRING_APPLY_NOTE = 963;
const int STRING_APPLY = 1325;
const int STRING_RESOLUTION = 1326;
const int STRING_FULLSCREEN = 1327;
const int STRING_ASPECT = 1380;
const int STRING_DESKTOP = 1381;

const uint32_t TOGGLE_FLAGS = UIBUTTON_FLAG_SETTING_SUFFIX;
const uint32_t PADS_TOGGLE_FLAGS = UIBUTTON_FLAG_SETTING_SUFFIX | UIBUTTON_FLAG_GROW_RIGHT;
const uint32_t WIDE_FLAGS = UIBUTTON_FLAG_GROW_RIGHT;

// Values compared with inputGetCurrentScheme(); the two pad schemes choose the controller picture
// and the about-controllers button.
const int SCHEME_KEYBOARD_AND_PAD = 1;
const int SCHEME_POCKET_PAD = 3;
const int SCHEME_PRO_PAD = 4;

const float COLUMN_LEFT = 30.0f;
const float COLUMN_RIGHT = 265.0f;
const float BUTTON_HEIGHT = 35.0f;
const float BUTTON_GAP = 15.0f;
const float SLIDER_LEFT = 290.0f;
const float SLIDER_WIDTH = 155.0f;
const float SLIDER_WIDTH_SQUARE = 105.0f;
const float SLIDER_HEIGHT = 40.0f;  // ui units are not applied: the slider art has a fixed height
// Row height of the display and controls-list pages; button rows on the display page use 0.8 of
// it.
const float DISPLAY_ROW_HEIGHT = 55.0f;
const float DISPLAY_ROW_SHORT = 0.8f;

float scale() { return uiGetScale(); }

// The column of the game, audio and controls options pages. Buttons grow to
// fit their label (translations run long); the column then gives every button
// the width of the widest.
struct optionColumn {
  float top;
  // Only the first eight placed buttons are remembered; more are still placed but get no common
  // width.
  uiButton* placed[8] = {};
  int count = 0;
  // The first row starts one gap below the header.
  explicit optionColumn() : top(kelvoHudHeaderHeight() + BUTTON_GAP * uiGetScale()) {}
  // Places b in the next row and returns that row's top.
  float place(uiButton* b) {
    const float s = scale();
    const float rowTop = top;
    // A null button still uses up its row, leaving a gap.
    if (b) {
      uiButtonSetFlags(b, UIBUTTON_FLAG_GROW_RIGHT, true);
      uiButtonSetRectEdgesScaled(b, COLUMN_LEFT * s, rowTop, COLUMN_RIGHT * s, rowTop + BUTTON_HEIGHT * s,
                                 uiGetButtonHitScale());
      if (count < (int)(sizeof(placed) / sizeof(placed[0]))) placed[count++] = b;
    }
    top += (BUTTON_HEIGHT + BUTTON_GAP) * s;
    return rowTop;
  }
  // Starts from the column's right edge, 265 at s = 1; a button grown to 300 raises it to 300 plus
  // the padding. A right edge within 0.5 of 265 counts as not grown.
  float right() const {
    const float s = scale();
    float x1 = COLUMN_RIGHT * s;
    // A grown button fits its label exactly; a margin keeps the text off the icon box.
    for (int i = 0; i < count; ++i) {
      const float z = uiButtonGetRect(placed[i]).z;
      if (z > COLUMN_RIGHT * s + 0.5f) x1 = std::max(x1, z + UI_BUTTON_PADDING * s);
    }
    return x1;
  }
  // Keeps each button's left, top and bottom and sets only the right edge, so call it after every
  // place().
  void equalise() {
    const float x1 = right();
    for (int i = 0; i < count; ++i) {
      const vec4 r = uiButtonGetRect(placed[i]);
      uiButtonSetRectEdgesScaled(placed[i], r.x, r.y, x1, r.w, uiGetButtonHitScale());
    }
  }
};

uiButton* addBoxedButton(int id, uint32_t flags, int stringId, int texture) {
  uiButton* b = uiAddButton(id, flags, stringId);
  uiButtonMakeBoxedLeft(b, rlGetTexture(texture));
  return b;
}

// Back from an option page: where the player came from, else the settings menu.
void enterPreviousOr(int fallback) {
  if (uiGetPreviousPage() != 0)
    uiEnterPreviousPage();
  else
    uiEnterPageRestore(fallback);
}

// A release outside every button leaves the whole menu: into the level it was
// opened over, else to the main menu.
void leaveMenuByOutsideRelease() {
  kelvoPlayMenuSound(KELVO_SOUND_MENU_BACK);
  uiEnterPage(g_kelvoState.submenuFromGame ? KELVO_PAGE_GAME : kelvoGetMainMenuPage(), false);
  uiSetTransitionTime(0.25f);
}

// The back and outside-release handling of the settings sub-pages; true when
// the page was left.
bool handleLeaving(bool saveOnOutside) {
  if (kelvoBackChosen()) {
    enterPreviousOr(KELVO_PAGE_SETTINGMENU);
    return true;
  }
  if (kelvoReleasedOutside()) {
    leaveMenuByOutsideRelease();
    if (saveOnOutside) kelvoRequestSave(false);
    return true;
  }
  return false;
}

// ---- audio ---------------------------------------------------------------------------

void applyMusicVolume() {
  const kelvoState& s = g_kelvoState;
  // Off sends volume 0 to the mixer but keeps the stored volume for when it is turned back on.
  audioSetMusicVolume(s.musicOn ? s.musicVolume : 0.0f);
}

void applySoundVolume() {
  const kelvoState& s = g_kelvoState;
  audioSetSoundVolume(s.soundOn ? s.soundVolume : 0.0f, AUDIO_CHANNEL_EFFECTS);
}

// Each case changes state, syncs the controls, pushes the volume to the mixer, then asks for a
// save. Moving a slider also turns its channel on. Sound changes then play a sample, which
// kelvoPlayVolumeSample spaces out.
void pressAudioButton(int pressed) {
  kelvoState& s = g_kelvoState;
  switch (pressed) {
    case KELVO_AUDIOOPT_MUSIC:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      s.musicOn = !s.musicOn;
      analyticsLogEventFlag("SCREEN_SETTINGMENU", "Music", s.musicOn);
      kelvoSyncAudioOptionControls();
      applyMusicVolume();
      kelvoRequestSave(false);
      break;
    case KELVO_AUDIOOPT_MUSIC_VOLUME:
      s.musicVolume = uiButtonGetSliderValue(uiFindButton(KELVO_AUDIOOPT_MUSIC_VOLUME));
      s.musicOn = true;
      kelvoSyncAudioOptionControls();
      applyMusicVolume();
      kelvoRequestSave(false);
      break;
    case KELVO_AUDIOOPT_SOUND:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      s.soundOn = !s.soundOn;
      analyticsLogEventFlag("SCREEN_SETTINGMENU", "Sound", s.soundOn);
      kelvoSyncAudioOptionControls();
      applySoundVolume();
      kelvoRequestSave(false);
      if (s.soundOn) kelvoPlayVolumeSample(AUDIO_CHANNEL_EFFECTS);
      break;
    case KELVO_AUDIOOPT_SOUND_VOLUME:
      s.soundVolume = uiButtonGetSliderValue(uiFindButton(KELVO_AUDIOOPT_SOUND_VOLUME));
      s.soundOn = true;
      kelvoSyncAudioOptionControls();
      applySoundVolume();
      kelvoRequestSave(false);
      kelvoPlayVolumeSample(AUDIO_CHANNEL_EFFECTS);
      break;
    case KELVO_AUDIOOPT_RESET:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      kelvoSetDefaultVolumes();
      kelvoSyncAudioOptionControls();
      applyMusicVolume();
      applySoundVolume();
      analyticsLogEventParam("SCREEN_SETTINGMENU", "Audio options - reset to default", "");
      kelvoRequestSave(false);
      break;
    default:
      break;
  }
}

// ---- display ---------------------------------------------------------------------------

bool fullscreenIsDesktop() { return engineIsFullscreenDesktop(); }

// An index stepped past either end of a list of n comes round at the other.
int wrapIndex(int index, int n) { return ((index % n) + n) % n; }

// The size a choice would give the window; 0 x 0 when it names no mode and the
// engine has none of that kind either.
engineResolution choiceResolution(const kelvoDisplayChoice& choice) {
  if (choice.mode >= 0) return engineGetVideoMode(choice.fullscreen, choice.mode);
  return choice.fullscreen ? g_engine.currentFullscreenMode : g_engine.currentWindowedMode;
}

bool resolutionUsable(const engineResolution& r) { return r.width > 0 && r.height > 0; }

const char* onOff(bool on) { return strGet(on ? STRING_ON : STRING_OFF); }

void setLabelIfChanged(uiButton* b, const char* text) {
  if (b && strcmp(b->label, text) != 0) uiButtonSetLabel(b, text);
}

bool labelFullscreenButton(uiButton* b) {
  setLabelIfChanged(b, kelvoFullscreenLabel(g_kelvoOptions.pending));
  return true;
}

bool labelResolutionButton(uiButton* b) {
  setLabelIfChanged(b, kelvoResolutionLabel(g_kelvoOptions.pending));
  return true;
}

bool labelAspectButton(uiButton* b) {
  setLabelIfChanged(b, kelvoAspectLabel(g_kelvoOptions.pending));
  return true;
}

// Reads the window's actual state, not the pending choice.
const char* displayModeTitle() {
  return strFormat("%s %d x %d", "sdd", strGet(engineIsFullscreen() ? STRING_FULLSCREEN_MODE : STRING_WINDOWED),
                   engineGetScreenSizeX(), engineGetScreenSizeY());
}

bool drawDisplayModeRow(uiButton* row) {
  return kelvoDrawRowText(row, TEX_ICON_DISPLAY, displayModeTitle(), strGet(STRING_APPLY_NOTE), true, true);
}

// The rows that only carry a button: the panel's box and a divider under them.
bool drawButtonRow(uiButton* row) { return kelvoDrawRowText(row, -1, nullptr, nullptr, true, false); }

void updateDisplayButtons() {
  // applyOffered only ever turns on here, so once the choice has differed Apply stays enabled even
  // after it is stepped back.
  const kelvoDisplayChoice& p = g_kelvoOptions.pending;
  const bool desktop = p.fullscreen && fullscreenIsDesktop();
  if (kelvoDisplayChoiceDiffers(p)) g_kelvoOptions.applyOffered = true;
  uiButtonSetEnabled(uiFindButton(KELVO_DISPLAYOPT_APPLY), g_kelvoOptions.applyOffered);
  // Aspect can be chosen only for fullscreen that is not desktop fullscreen.
  uiButtonSetEnabled(uiFindButton(KELVO_DISPLAYOPT_ASPECT), p.fullscreen && !fullscreenIsDesktop());
  // Nothing to cycle through with an empty list.
  uiButtonSetEnabled(uiFindButton(KELVO_DISPLAYOPT_RESOLUTION),
                     !desktop && engineGetNumVideoModes(p.fullscreen) > 0);
}

// Returns true when the press ended the tick.
bool pressDisplayButton(int pressed) {
  kelvoDisplayChoice& p = g_kelvoOptions.pending;
  switch (pressed) {
    case KELVO_DISPLAYOPT_FULLSCREEN:
      kelvoPlayMenuSound(SOUND_MENU_UPDOWN);
      p = kelvoDisplayChoiceFor(!p.fullscreen, p.aspect);
      return false;
    case KELVO_DISPLAYOPT_RESOLUTION:
      if (p.fullscreen && fullscreenIsDesktop()) return false;
      if (engineGetNumVideoModes(p.fullscreen) <= 0) return false;
      kelvoPlayMenuSound(SOUND_MENU_UPDOWN);
      p.mode = kelvoStepVideoMode(p.fullscreen, p.mode, uiGetPressedStep());
      return false;
    case KELVO_DISPLAYOPT_ASPECT:
      if (!p.fullscreen || fullscreenIsDesktop()) return false;
      kelvoPlayMenuSound(SOUND_MENU_UPDOWN);
      p.aspect = wrapIndex(p.aspect + uiGetPressedStep(), ENGINE_NUM_ASPECT_RATIOS);
      return false;
    case KELVO_DISPLAYOPT_APPLY:
      if (!kelvoDisplayChoiceDiffers(p)) return false;
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      // When the engine refuses, the pending choice goes back to what is running.
      if (!kelvoApplyDisplayChoice(p)) p = kelvoCurrentDisplayChoice();
      return true;
    default:
      return false;
  }
}

// ---- game options ------------------------------------------------------------------------

void pressGameOption(int pressed) {
  // Tutorial needs a profile and also clears hint mode in a running game; Reset restores profile
  // defaults and syncs the toggles.
  kelvoState& s = g_kelvoState;
  switch (pressed) {
    case KELVO_GAMEOPT_TUTORIAL:
      if (!g_currentProfile) break;
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      g_currentProfile->tutorialOn = !g_currentProfile->tutorialOn;
      analyticsLogEventFlag("SCREEN_SETTINGMENU", "Tutorial", g_currentProfile->tutorialOn);
      kelvoSyncGameOptionToggles();
      if (kelvoGame* game = kelvoGetCurrentGame()) game->clearHintMode();
      kelvoRequestSave(false);
      break;
    case KELVO_GAMEOPT_PADS:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      s.padsDisabled = !s.padsDisabled;
      inputDisablePads(s.padsDisabled);
      kelvoSyncGameOptionToggles();
      kelvoRequestSave(false);
      break;
    case KELVO_GAMEOPT_CONTROLLERS:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      uiEnterPage(KELVO_PAGE_OPTIONSSUB, false);
      break;
    case KELVO_GAMEOPT_RESET:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      kelvoSetProfileDefaults();
      kelvoSyncGameOptionToggles();
      analyticsLogEventParam("SCREEN_SETTINGMENU", "Game options - reset to default", "");
      kelvoRequestSave(false);
      break;
    default:
      break;
  }
}

// ---- controls ------------------------------------------------------------------------------

void syncControlToggles() {
  if (uiButton* b = uiFindButton(KELVO_CONTROLOPT_REAR_TOUCHPAD))
    uiButtonSetChecked(b, g_kelvoState.enableRearTouchpad);
}

bool drawActionRow(uiButton* row) {
  const int action = uiButtonGetUserValue(row);
  return kelvoDrawRowText(row, -1, strGet(kelvoGetActionNameId(action)), nullptr, true, false);
}

bool drawControllerLayout(uiButton* b) {
  // The pro pad scheme shows its own picture; every other scheme shows the pocket pad one.
  const int texture = inputGetCurrentScheme() == SCHEME_PRO_PAD ? TEX_CONTROLLER_PRO : TEX_CONTROLLER_POCKET;
  // Without a pad scheme the pictures are never loaded; the page leaves at once.
  if (!rlTextureIsLoaded(rlGetTexture(texture))) return false;
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  rlRenderRect(rlGetTexture(texture), uiButtonGetDrawRect(b), vec4(0, 0, 1, 1), vec4(1, 1, 1, uiGetAlpha()));
  return false;
}

// The scroll view spans the content rect's vertical extent, and the back button is added before
// it.
void addScrollPanel() {
  uiSetPanel(kelvoGetPagePanelRect(false, false));
  kelvoAddBackButton();
  const vec4 c = uiGetContentRect();
  uiSetScrollView(c.y, c.w);
  uiSetScrollable(UI_SCROLL_VERTICAL, 0);
}

}  // namespace

// ---- display choice ----------------------------------------------------------------------

int kelvoNearestVideoMode(bool fullscreen, int width, int height) {
  // Sum of width and height differences, with ties kept at the lower index; -1 when there are no
  // modes. For 1366 x 768, 1280 x 720 scores 86 + 48 = 134 and 1600 x 900 scores 234 + 132 = 366,
  // so 1280 x 720 wins.
  const int n = engineGetNumVideoModes(fullscreen);
  int best = -1;
  long bestDistance = 0;
  for (int i = 0; i < n; ++i) {
    const engineResolution m = engineGetVideoMode(fullscreen, i);
    const long dw = (long)m.width - width, dh = (long)m.height - height;
    const long distance = (dw < 0 ? -dw : dw) + (dh < 0 ? -dh : dh);
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

int kelvoStepVideoMode(bool fullscreen, int mode, int step) {
  const int n = engineGetNumVideoModes(fullscreen);
  if (n <= 0) return -1;
  // A mode outside the list, such as -1, goes to the first mode instead of stepping.
  if (mode < 0 || mode >= n) return 0;
  return wrapIndex(mode + step, n);
}

kelvoDisplayChoice kelvoDisplayChoiceFor(bool fullscreen, int aspect) {
  // The engine's own index rounds a size it does not list up to a larger mode,
  // or to the first; the page shows the closest one instead.
  const engineResolution& current = fullscreen ? g_engine.currentFullscreenMode : g_engine.currentWindowedMode;
  int mode = -1;
  const int n = engineGetNumVideoModes(fullscreen);
  // An exact size match is taken first; only without one does the nearest mode stand in, and -1
  // remains when the list is empty.
  for (int i = 0; i < n && mode < 0; ++i) {
    const engineResolution m = engineGetVideoMode(fullscreen, i);
    if (m.width == current.width && m.height == current.height) mode = i;
  }
  if (mode < 0) mode = kelvoNearestVideoMode(fullscreen, current.width, current.height);
  kelvoDisplayChoice choice;
  choice.fullscreen = fullscreen;
  choice.mode = mode;
  choice.aspect = aspect;
  return choice;
}

kelvoDisplayChoice kelvoCurrentDisplayChoice() {
  return kelvoDisplayChoiceFor(engineIsFullscreen(), engineGetAspectRatio());
}

bool kelvoDisplayChoiceDiffers(const kelvoDisplayChoice& choice) {
  const engineResolution r = choiceResolution(choice);
  // A choice without a usable size can only change the aspect ratio.
  if (!resolutionUsable(r)) return choice.aspect != engineGetAspectRatio() && choice.fullscreen;
  return choice.fullscreen != engineIsFullscreen() || r.width != engineGetScreenSizeX() ||
         r.height != engineGetScreenSizeY() || choice.aspect != engineGetAspectRatio();
}

bool kelvoApplyDisplayChoice(const kelvoDisplayChoice& choice) {
  return engineApplyVideoMode(choice.fullscreen, choice.mode, choice.aspect);
}

// The rows read like the toggles of the other settings pages: label and value
// joined as the language joins them.
const char* kelvoFullscreenLabel(const kelvoDisplayChoice& choice) {
  return strLabelValue(strGet(STRING_FULLSCREEN), onOff(choice.fullscreen));
}

const char* kelvoResolutionLabel(const kelvoDisplayChoice& choice) {
  // Desktop fullscreen shows the desktop label instead of a size; a choice without a usable size
  // shows the window's present size.
  if (choice.fullscreen && engineIsFullscreenDesktop())
    return strLabelValue(strGet(STRING_RESOLUTION), strGet(STRING_DESKTOP));
  engineResolution r = choiceResolution(choice);
  if (!resolutionUsable(r)) r = engineResolution(engineGetScreenSizeX(), engineGetScreenSizeY());
  return strLabelValue(strGet(STRING_RESOLUTION), engineFormat("%d x %d", r.width, r.height));
}

const char* kelvoAspectLabel(const kelvoDisplayChoice& choice) {
  // A windowed choice shows the desktop label for the aspect.
  if (!choice.fullscreen) return strLabelValue(strGet(STRING_ASPECT), strGet(STRING_DESKTOP));
  return strLabelValue(strGet(STRING_ASPECT), engineFormat("%d:%d", engineGetAspectRatioWidth(choice.aspect),
                                                           engineGetAspectRatioHeight(choice.aspect)));
}

void kelvoPlayVolumeSample(int channel) {
  // A sample plays only when sampleTimer has reached the interval, and playing one resets it. The
  // timer starts at 0 on entering the audio page, so nothing plays until one interval has passed
  // there.
  if (g_kelvoOptions.sampleTimer < KELVO_VOLUME_SAMPLE_INTERVAL) return;
  if (channel == AUDIO_CHANNEL_VOICE)
    audioPlaySound(KELVO_SOUND_VOICE_SAMPLE, AUDIO_CHANNEL_VOICE, false);
  else
    audioPlaySound(KELVO_SOUND_VOLUME_SAMPLE, AUDIO_CHANNEL_EFFECTS, false);
  g_kelvoOptions.sampleTimer = 0.0f;
}

// ---- shared draw ------------------------------------------------------------------------------

// ---- page 39: game options -------------------------------------------------------------------

void kelvo_gameOptionsEnter() {
  kelvoAddBackButton();
  optionColumn column;
  column.place(addBoxedButton(KELVO_GAMEOPT_TUTORIAL, TOGGLE_FLAGS, STRING_TUTORIAL, TEX_ICON_TUTORIAL));
  const int scheme = inputGetCurrentScheme();
  // The keyboard-and-pad scheme gets the pad prompts toggle; the two pad schemes get the
  // about-controllers button, which opens the controller picture page.
  if (scheme == SCHEME_KEYBOARD_AND_PAD)
    column.place(addBoxedButton(KELVO_GAMEOPT_PADS, PADS_TOGGLE_FLAGS, STRING_CONTROLLER_PROMPTS,
                                TEX_ICON_CONTROLLER));
  if (scheme == SCHEME_POCKET_PAD || scheme == SCHEME_PRO_PAD)
    column.place(addBoxedButton(KELVO_GAMEOPT_CONTROLLERS, 0, STRING_ABOUT_CONTROLLERS, TEX_ICON_ABOUT));
  column.place(addBoxedButton(KELVO_GAMEOPT_RESET, WIDE_FLAGS, STRING_RESET, TEX_ICON_RESET));
  column.equalise();
  kelvoSyncGameOptionToggles();
}

void kelvo_gameOptionsTick(bool live) {
  if (!live) return;
  kelvoHudTick(0, g_kelvoState.submenuFromGame, 3.0f, false);
  if (!uiTakesInput()) return;
  if (handleLeaving(false)) return;
  pressGameOption(uiGetPressedID());
}

// ---- page 40: audio options -------------------------------------------------------------------

void kelvo_audioOptionsEnter() {
  // Starts at 0 so a sample cannot play until one interval has passed on this page.
  g_kelvoOptions.sampleTimer = 0.0f;
  kelvoAddBackButton();
  const float s = scale();
  const float sliderWidth = (engineIsSquareScreen() ? SLIDER_WIDTH_SQUARE : SLIDER_WIDTH) * s;
  optionColumn column;
  const int toggles[2][3] = {{KELVO_AUDIOOPT_MUSIC, STRING_MUSIC, TEX_ICON_MUSIC},
                             {KELVO_AUDIOOPT_SOUND, STRING_SOUND, TEX_ICON_SOUND}};
  uiButton* sliders[2] = {};
  float tops[2] = {};
  for (int i = 0; i < 2; ++i) {
    const int* t = toggles[i];
    // The toggle's label is measured with the longer of its two states.
    uiButton* toggle = addBoxedButton(t[0], TOGGLE_FLAGS, t[1], t[2]);
    uiButtonSetChecked(toggle, false);
    // The slider's id is its toggle's id plus one, and it is linked to the toggle.
    sliders[i] = uiAddSlider(t[0] + 1, 0);
    uiButtonLink(toggle, sliders[i]);
    tops[i] = column.place(toggle);
  }
  column.place(addBoxedButton(KELVO_AUDIOOPT_RESET, WIDE_FLAGS, STRING_RESET, TEX_ICON_RESET));
  column.equalise();
  // Sliders sit right of the column, however far a long label pushed it.
  const float sliderLeft = std::max(SLIDER_LEFT * s, column.right() + (SLIDER_LEFT - COLUMN_RIGHT) * s);
  for (int i = 0; i < 2; ++i) {
    // Centred on its toggle's row.
    const float y = tops[i] + (BUTTON_HEIGHT * s - SLIDER_HEIGHT) * 0.5f;
    uiButtonSetRectEdgesScaled(sliders[i], sliderLeft, y, sliderLeft + sliderWidth, y + SLIDER_HEIGHT,
                               uiGetButtonHitScale());
  }
  kelvoSyncAudioOptionControls();
}

void kelvo_audioOptionsTick(bool live) {
  if (!live) return;
  g_kelvoOptions.sampleTimer += engineGetBaseDeltaSecs();
  kelvoHudTick(0, g_kelvoState.submenuFromGame, 3.0f, false);
  // Re-evaluated every tick, so the music toggle follows audio availability.
  uiButtonSetEnabled(uiFindButton(KELVO_AUDIOOPT_MUSIC), audioIsAvailable());
  if (!uiTakesInput()) return;
  if (handleLeaving(true)) return;
  pressAudioButton(uiGetPressedID());
}

// ---- page 50: display options ------------------------------------------------------------------

void kelvo_displayOptionsEnter() {
  // The pending choice starts as what is running, with Apply not yet offered.
  g_kelvoOptions.pending = kelvoCurrentDisplayChoice();
  g_kelvoOptions.applyOffered = false;
  addScrollPanel();
  const float s = scale();
  const float tall = DISPLAY_ROW_HEIGHT * s, row = tall * DISPLAY_ROW_SHORT;
  float y = 0.0f;

  uiButton* mode = kelvoAddLabelRow(KELVO_DISPLAYOPT_MODE_ROW, y, tall);
  uiButtonSetCallback(mode, 0, drawDisplayModeRow);
  // The window's present mode is only read: keys and pads pass it by, as they
  // pass the rows that carry a button, so that the page opens with the focus
  // on its first choice and Enter acts there at once.
  uiButtonSetFlags(mode, UIBUTTON_FLAG_HIGHLIGHT_ONLY | UIBUTTON_FLAG_NO_POINTER, true);
  // Grown for the widest title the row can show, so it does not change height
  // when the window kind does.
  kelvoFitRowToText(mode, true, "Test", strGet(STRING_APPLY_NOTE), false);
  y = uiButtonGetRect(mode).w;

  struct displayRow {
    int id;
    bool wanted;
    uiButtonHook label;
  };
  const displayRow rows[] = {
      {KELVO_DISPLAYOPT_FULLSCREEN, true, labelFullscreenButton},
      {KELVO_DISPLAYOPT_RESOLUTION, true, labelResolutionButton},
      {KELVO_DISPLAYOPT_ASPECT, !fullscreenIsDesktop(), labelAspectButton},
      {KELVO_DISPLAYOPT_APPLY, true, nullptr},
  };
  for (const displayRow& r : rows) {
    if (!r.wanted) continue;
    // The row takes the id below its button's id.
    uiButton* line = kelvoAddLabelRowWithButton(r.id - 1, y, row, true, r.id,
                                                r.id == KELVO_DISPLAYOPT_APPLY ? STRING_APPLY : 0, false);
    uiButtonSetCallback(line, 0, drawButtonRow);
    uiButton* b = uiFindButton(r.id);
    if (r.label) {
      // A row that names its value is a choice: Left and Right step it both
      // ways, Enter and a click forward.
      uiButtonSetFlags(b, UIBUTTON_FLAG_CHOICE, true);
      uiButtonSetCallback(b, 0, r.label);
      // Called once here so the label is set before the first draw.
      r.label(b);
    }
    y += row;
  }
  uiSetScrollContent(y);
  // Disabled first, then updateDisplayButtons decides from the pending choice.
  uiButtonSetEnabled(uiFindButton(KELVO_DISPLAYOPT_APPLY), false);
  updateDisplayButtons();
}

// Handles only back and button presses, with no outside-release exit. Enabled states are refreshed
// every live tick, input or not.
void kelvo_displayOptionsTick(bool live) {
  if (!live) return;
  kelvoHudTick(0, false, 3.0f, false);
  if (uiTakesInput()) {
    if (kelvoBackChosen()) {
      enterPreviousOr(KELVO_PAGE_SETTINGMENU);
      return;
    }
    if (pressDisplayButton(uiGetPressedID())) return;
  }
  updateDisplayButtons();
}

// ---- page 56: controls options -------------------------------------------------------------------

void kelvo_controlOptionsEnter() {
  kelvoAddBackButton();
  optionColumn column;
  // The rear touchpad switch exists only on hardware that has one; keys can be
  // rebound only where the platform offers it.
  if (kelvoControlsRebindable())
    column.place(addBoxedButton(KELVO_CONTROLOPT_KEYS, 0, STRING_KEYS, TEX_ICON_MOVES));
  column.place(addBoxedButton(KELVO_CONTROLOPT_RESET, WIDE_FLAGS, STRING_RESET, TEX_ICON_RESET));
  column.equalise();
  // Acts only if a rear touchpad button exists on the page.
  syncControlToggles();
}

void kelvo_controlOptionsTick(bool live) {
  if (!live) return;
  kelvoHudTick(0, g_kelvoState.submenuFromGame, 3.0f, false);
  if (!uiTakesInput()) return;
  if (handleLeaving(false)) return;
  kelvoState& s = g_kelvoState;
  switch (uiGetPressedID()) {
    case KELVO_CONTROLOPT_REAR_TOUCHPAD:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      s.enableRearTouchpad = !s.enableRearTouchpad;
      syncControlToggles();
      inputEnableRearTouchpad(s.enableRearTouchpad);
      kelvoRequestSave(false);
      break;
    case KELVO_CONTROLOPT_KEYS:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      uiEnterPage(KELVO_PAGE_CONTROLLIST, false);
      break;
    case KELVO_CONTROLOPT_RESET:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      kelvoSetDefaultControls();
      syncControlToggles();
      kelvoRequestSave(false);
      break;
    default:
      break;
  }
}

// ---- page 57: controls list ------------------------------------------------------------------------

void kelvo_controlListEnter() {
  addScrollPanel();
  const float h = DISPLAY_ROW_HEIGHT * scale();
  float y = 0.0f;
  for (int a = 0; a < KELVO_NUM_GAME_ACTIONS; ++a) {
    if (!kelvoIsActionListed(a)) continue;
    // Row id 2a+1 and button id 2a+2 stay unique per action; the user value lets drawActionRow
    // read the action back.
    uiButton* row = kelvoAddLabelRowWithButton(2 * a + 1, y, h, true, 2 * a + 2, STRING_CHANGE, false);
    uiButtonSetUserValue(row, a);
    uiButtonSetCallback(row, 0, drawActionRow);
    y += h;
  }
  uiSetScrollContent(y);
}

void kelvo_controlListTick(bool live) {
  if (!live) return;
  const bool fromGame = g_kelvoState.submenuFromGame;
  kelvoHudTick(0, fromGame, fromGame ? 6.0f : 3.0f, true);
  if (!uiTakesInput()) return;
  if (kelvoBackChosen()) {
    enterPreviousOr(KELVO_PAGE_CONTROLOPTIONS);
    uiSetTransitionTime(0.25f);
  }
  // Rebinding is not offered on this platform: a row button asks for nothing.
}

// ---- page 62: controller layout -----------------------------------------------------------------------

void kelvo_controllerLayoutEnter() {
  const float W = uiGetScreenWidth(), H = uiGetScreenHeight();
  const float offset = 0.0f;  // menu pages have the header line at rest
  const float freeH = H - offset;
  const float cy = freeH * 0.5f + offset, cx = W * 0.5f;
  float w, h;
  // Fits a 2:1 picture into 90% of the space. At 1600 x 900, 900 is not below 800, so w = 1440 and
  // h = 720; at 2000 x 900, h = 810 and w = 1620.
  if (freeH < 0.5f * W) {
    h = 0.9f * freeH;
    w = 2.0f * h;
  } else {
    w = 0.9f * W;
    h = 0.5f * w;
  }
  uiSetPanel(vec4(cx - w * 0.5f, cy - h * 0.5f, cx + w * 0.5f, cy + h * 0.5f));
  uiSetPanelSprite(nullptr);
  kelvoAddBackButton();
  uiButton* picture = uiAddButtonCustom(KELVO_CONTROLLER_PICTURE, 0);
  uiButtonSetRect(picture, uiGetContentRect());
  uiButtonSetCallback(picture, 0, drawControllerLayout);
  // Focus goes to the picture.
  uiMoveFocus(picture);
}

void kelvo_controllerLayoutTick(bool live) {
  if (!live) return;
  const int scheme = inputGetCurrentScheme();
  const bool padScheme = scheme == SCHEME_POCKET_PAD || scheme == SCHEME_PRO_PAD;
  // Without a pad scheme the page leaves on its first live tick. It also leaves on the back
  // button, back, or a release that hits no button.
  bool leave = !padScheme;
  if (uiTakesInput()) {
    leave = leave || uiGetPressedID() == KELVO_BACK_BUTTON || uiBackPressed() ||
            (uiGetPressedID() == -1 && uiIsReleasedOutside());
  }
  if (!leave) return;
  kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
  enterPreviousOr(KELVO_PAGE_GAMEOPTIONS);
  uiSetTransitionTime(1.0f);
}

const kelvoOptionsState& kelvoGetOptionsState() { return g_kelvoOptions; }
