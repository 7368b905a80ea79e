/*
 * Connects the game to the engine: kelvoConfigureApp registers the callbacks, and the engine then
 * drives init, setup, tick, render, resize, save, event and unsetup. Init clears the shared
 * g_kelvoState and registers the texture ids and map cells. Setup loads texture group 0
 * synchronously, renders one frame, then runs kelvoGameInit. Until loadingStage reaches
 * KELVO_LOADING_DONE, tick only steps the loader and render only draws the splash or loading
 * screen. Unsetup releases the resources once and marks s_app, so that a later kelvoGameInit
 * registers them again before anything reads them.
 */
#include "puzzle/app/kelvo.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/audio.h"
#include "base/debug.h"
#include "engine/engine.h"
#include "file/file.h"
#include "fx/particle.h"
#include "input/input.h"
#include "puzzle/app/kelvoAwards.h"
#include "puzzle/app/kelvoBindings.h"
#include "puzzle/app/kelvoCompensate.h"
#include "puzzle/app/kelvoSaveNotice.h"
#include "puzzle/app/kelvoLeaderboards.h"
#include "puzzle/app/kelvoStore.h"
#include "online/online.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/app/kelvoLoading.h"
#include "puzzle/app/kelvoNews.h"
#include "puzzle/app/kelvoSave.h"
#include "puzzle/app/kelvoSound.h"
#include "puzzle/app/kelvoStoreSettings.h"
#include "puzzle/app/kelvoTextures.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoPageIds.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/view/kelvoBackdrop.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoDroplets.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuAmbient.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/view/kelvoViewServices.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "ui/font.h"
#include "ui/glyph.h"
#include "ui/subtitle.h"
#include "ui/ui.h"
#include "ui/uidraw.h"
#include "util/lang.h"
#include "util/str_util.h"
#include "util/vector.h"

namespace {

// Blend mode handed to rlSetBlendMode before the profile badge is drawn.
const int BLEND_ALPHA = 2;
// The ambient sound played is KELVO_AMBIENT_SOUND_FIRST plus engineRandom() modulo this count.
const int AMBIENT_SOUND_COUNT = 9;
const int UI_SOUND_SELECT = KELVOSND_MENU_UPDOWN;
// On this page tick clears stageViewVisible, so render draws no stage view.
const int PAGE_STAGE_HIDDEN = KELVO_PAGE_UNUSED5;
// Scheme 1 opens the controller dialog at most once per run; schemes 5 and 6 put the default keys
// back.
const int CONTROL_SCHEME_PAD = 1;
const int CONTROL_SCHEME_RESET_A = 5;
const int CONTROL_SCHEME_RESET_B = 6;
// Common string slots 0 to 3 take these four text ids in setupLanguages.
const int STRING_COMMON_ON = 94;
const int STRING_COMMON_OFF = 95;
const int STRING_COMMON_2 = 1163;
const int STRING_LABEL_VALUE = 1435;  // "%s: %s", as each language writes a label and its value
const int STRING_DISPLAY_CHANGED = 17;
const int STRING_PROFILE_NAME = 102;
// Render skips the backdrop in these two scene states.
const int SCENE_HIDES_BACKDROP_A = 3;
const int SCENE_HIDES_BACKDROP_B = 5;
// Button style 0's text effect: a soft outline under the labels.
const vec4 BUTTON_TEXT_EFFECT(0.35f, 0.23f, 0.3f, 0.0f);
// Enabled only when allowLanguageSelectEuropean is set; the four Asian ids need
// allowLanguageSelectAsian.
const int EUROPEAN_LANGUAGES = 7;  // languages 0..6
const int ASIAN_LANGUAGES[] = {7, 10, 8, 9};
// The index of a name here is the kind onlineServiceKind returns; entry 0 is never compared, so
// kind 0 means no name matched.
const char* const ONLINE_SERVICE_NAMES[] = {"", "gamecenter", "gamecircle", "google", "scoreloop_bb", "psn"};

// State kept between the engine callbacks.
struct kelvoApp {
  // kelvoAppUnsetup released the texture ids and the map cells; a new game
  // initialisation has to bring them back first.
  bool resourcesReleased;
  // Index into ONLINE_SERVICE_NAMES of s.onlineService, or 0 when no name matched.
  int onlineServiceKind;
};

// A namespace-scope object is zero-initialised, so resourcesReleased is false before kelvoAppInit
// runs.
kelvoApp s_app;

// ---- resources both the start and a start over need ------------------------

void registerResources() {
  // Every texture def is registered first, so that ids resolve in the loads that follow; then map
  // library data, then tile storage for each game slot from 0 to KELVOGAME_PLAY_SLOT that exists.
  for (int i = 0; i < KELVO_NUM_TEXTURE_DEFS; ++i) rlRegisterInstanceOfTextureID(i, &g_textureDefs[i]);
  g_mapLibrary.allocAll();
  for (int slot = 0; slot <= KELVOGAME_PLAY_SLOT; ++slot) {
    if (kelvoGame* game = kelvoGetGame(slot)) game->getMap()->allocTiles();
  }
}

void releaseResources() {
  // Runs in reverse order to registerResources: maps and tiles are freed, then fonts, and texture
  // ids are deregistered last.
  g_mapLibrary.freeAll();
  for (int slot = 0; slot <= KELVOGAME_PLAY_SLOT; ++slot) {
    if (kelvoGame* game = kelvoGetGame(slot)) game->getMap()->freeTiles();
  }
  kelvoReleaseFonts();
  for (int i = 0; i < KELVO_NUM_TEXTURE_DEFS; ++i) rlDeregisterInstanceOfTexture(rlGetTexture(i));
}

void requestGroup0() {
  // Asks for the textures of loading group 0, filtered by the want mask and the three load masks.
  rlRequestTextureLoadsByGroup(KELVO_LOADING_GROUP0, kelvoGetTextureWantMask(), KELVO_LOAD_MASK_ANY_A,
                               KELVO_LOAD_MASK_ANY_B, KELVO_LOAD_MASK_ALL_C);
}

void runLoadingStage0() {
  requestGroup0();
  // Stops when the loader leaves group 0, when a step fails, or after RL_MAX_TEXTURES + 1 steps,
  // so a stage that never advances cannot hold the start forever.
  for (int i = 0; i <= RL_MAX_TEXTURES && g_kelvoState.loadingStage == KELVO_LOADING_GROUP0; ++i) {
    kelvoLoadingWaitForNext();
    if (!kelvoLoadingStep()) return;
  }
}

// ---- game initialisation, in steps ------------------------------------------

// Without its texts the game shows nothing a player can read: the start ends.
void setupLanguages() {
  kelvoState& s = g_kelvoState;
  // Starting from none enabled means a second initialisation keeps no language a previous run
  // enabled.
  langSetNoneEnabled();
  langSetEnabled(s.defaultLanguage);
  if (s.allowLanguageSelectEuropean) {
    for (int i = 0; i < EUROPEAN_LANGUAGES; ++i) langSetEnabled(i);
  }
  if (s.allowLanguageSelectAsian) {
    for (int i : ASIAN_LANGUAGES) langSetEnabled(i);
  }
  std::string why;
  // Taken before the load, so the check below can tell whether the load has already reported a
  // fault.
  const int faults = engineGetFaultCount();
  if (!strLoadTable(engineMakeAssetPath("data/strings", "strings.xml"), &why)) {
    // A damaged archive entry the file layer has reported already.
    if (engineGetFaultCount() == faults)
      engineReportFault("The game's texts cannot be loaded: %s. Reinstalling the game mends this.", why.c_str());
    engineFailStart();
  }
  // The default language for now; chooseFirstStartLanguage or the save can change it later, and
  // kelvoGameInit then reloads the fonts.
  strSetLanguage(s.defaultLanguage);
  strSetCommon(0, STRING_COMMON_ON);
  strSetCommon(1, STRING_COMMON_OFF);
  strSetCommon(2, STRING_COMMON_2);
  strSetCommon(3, STRING_LABEL_VALUE);
}

void setupGlyphTextures() {
  // Sets 2 to 6 take five consecutive texture ids from the first prompt atlas: set 2 gets offset 0
  // and set 6 gets offset 4.
  for (int set = 2; set <= 6; ++set) glyphSetTexture(set, rlGetTexture(KELVOTEX_PROMPT_ATLAS_XPERIA + set - 2));
  glyphSetTexture(7, rlGetTexture(KELVOTEX_PROMPT_ATLAS_STREAMBOX));
  glyphSetTexture(0, rlGetTexture(KELVOTEX_KEYBOARD_KEY_ATLAS_PC));
  glyphSetTexture(1, rlGetTexture(KELVOTEX_KEYBOARD_KEY_ATLAS_MAC));
}

int onlineServiceKind(const char* name) {
  // Entry 0 is skipped, so an empty or unknown name gives 0; the fourth name gives 3.
  for (int i = 1; i < (int)(sizeof(ONLINE_SERVICE_NAMES) / sizeof(ONLINE_SERVICE_NAMES[0])); ++i) {
    if (strcmp(name, ONLINE_SERVICE_NAMES[i]) == 0) return i;
  }
  return 0;
}

// The first start without a save: the system language when it is offered,
// else the language page.
void chooseFirstStartLanguage() {
  kelvoState& s = g_kelvoState;
  // Set before either return, so every path leaves firstPage set.
  s.firstPage = kelvoGetStartPage();
  if (!s.allowLanguageSelect) return;
  int language = engineGetUserLanguage();
  // A negative result or a language that is not enabled sends the first start to the language
  // page; the default language stays.
  if (language < 0 || !langIsEnabled(language)) {
    s.languagePageAtStart = true;
    s.firstPage = KELVO_PAGE_LANGUAGE;
    return;
  }
  engineLog("User Language = %s\n", langGetName(language));
  strSetLanguage(language);
}

void registerInterfaceSprites() {
  // With no pack record v is null, every pack entry resolves to -1, and those sprites are
  // registered with no texture.
  const kelvoPackVisuals* v = kelvoGetCurrentPackVisuals();
  // Interface sprite i is texture SPRITE_TEXTURES[i] of the pack's record, or
  // the fixed texture -(entry) - 1.
  static const int PACK_TEXTURE_OF_SPRITE[] = {0, 1, 4, 6, 5, 8, 9, 2, 10, -184, 3, -273, -274};
  for (int i = 0; i < (int)(sizeof(PACK_TEXTURE_OF_SPRITE) / sizeof(int)); ++i) {
    int entry = PACK_TEXTURE_OF_SPRITE[i];
    // A non-negative entry indexes the pack's textures, so entry 4 gives v->textures[4]; a
    // negative entry is a fixed id, so -184 gives texture 183.
    int texture = entry >= 0 ? (v ? v->textures[entry] : -1) : -entry - 1;
    uiRegisterSprite(i, texture >= 0 ? rlGetTexture(texture) : nullptr);
  }
}

// Leaderboard names come from the service and may hold characters that the
// interface font cannot draw: each of those shows as '*'.
void filterLeaderboardName(const char* name, char* out, int outSize) {
  // With no room, out is left untouched.
  if (outSize <= 0) return;
  const CFont* font = uiGetFont(KELVO_FONT_STYLE_MAIN);
  if (font) {
    font->ReplaceMissingChars(name ? name : "", '*', out, outSize - 1);
  } else {
    // Without the font the name is copied as it is, cut to outSize - 1 characters plus the
    // terminator.
    snprintf(out, (size_t)outSize, "%s", name ? name : "");
  }
}

// The banner takes the header between its button groups, and stays hidden
// on phones. The advertising key, like the service credentials, belongs to
// an edition's configuration: none is built in.
void startAdverts() {
  // Inset is one HUD button plus 25 scaled units; with a 60-unit button at scale 2 it is 110, so
  // on a 1280-wide screen the vector holds 110, 0, 1170 and the header height.
  const float inset = kelvoHudButtonSize() + 25.0f * uiGetScale();
  const vec4 banner(inset, 0.0f, g_engine.logicalWidth - inset, kelvoHudHeaderHeight());
  // The second argument is false only on phones.
  onlineStartAdverts("", engineGetPlatformDeviceType() != ENGINE_DEVICE_PHONE, banner);
}

void clearRunFields() {
  // Resets the per-run view, HUD, camera and timer state; kelvoGameInit calls it after the
  // profiles get their defaults, and it leaves profile 0 current.
  kelvoState& s = g_kelvoState;
  s.altViewFade = 0.0f;
  s.appClock = 0.0f;
  s.cameraClock = 0.0f;
  s.currentLevelTime = 0.0f;
  s.reviewDone = false;
  for (uint8_t& option : s.hostOptions) option = 0;
  s.noticeState = 0;
  // Counts down only after profileBadgeStarted; the badge alpha is min(timer, 1), so it fades out
  // over its last second.
  s.profileBadgeTimer = 5.0f;
  s.profileBadgeStarted = false;
  // kelvoGameInit zeroes this when the current profile has flag 0x100.
  s.mainMenuTimer = 3.0f;
  kelvoSetCurrentProfile(0);
  kelvoHudReset();
  g_kelvoHud.lastToastAward = -1;
  g_kelvoHud.toastFlash = 0.0f;
  g_kelvoHud.counterFade = 0.0f;
  g_kelvoHud.levelRestarts = 0;
  g_kelvoHud.hintOfferTime = 0.0f;
  kelvoCameraReset();
  kelvoCameraEffectsReset();
  kelvoSetSceneState(KELVO_SCENE_NONE);
  s.firstPage = kelvoGetMainMenuPage();
  s.achievementsCompensated = true;
  s.controllerDialogShown = false;
  // The first ambient sound comes 1 to 3 seconds after the start.
  s.ambientTimer = random01() * 2.0f + 1.0f;
  kelvoBackdropReset();
  // kelvoGameInit compares this with the language after the save is read and reloads the fonts
  // when they differ.
  s.languageAtInit = strGetLanguage();
  newsFeedReset();
}

// ---- per-frame pieces -------------------------------------------------------

void tickAmbientSounds(float step) {
  kelvoState& s = g_kelvoState;
  int scene = kelvoGetSceneState();
  // Only scenes 0 and 1 play ambient sounds; in any other scene the timer stays as it is.
  if (scene != 0 && scene != 1) return;
  s.ambientTimer -= step;
  if (s.ambientTimer > 0.0f) return;
  audioPlaySound(KELVO_AMBIENT_SOUND_FIRST + engineRandom() % AMBIENT_SOUND_COUNT, AUDIO_CHANNEL_EFFECTS, false);
  // The next sound comes 0.5 to 7.5 seconds later.
  s.ambientTimer = random01() * 7.0f + 0.5f;
}

void tickCursor() {
  // The cursor shows only when the last device was not a pad, no drag is active and the mouse is
  // not idle.
  bool hide = inputGetLastDevice() == INPUT_DEVICE_GAMEPAD || g_kelvoState.mouseDrag.isActive() ||
              inputIsMouseIdle();
  engineShowCursor(!hide);
}

void tickControlScheme() {
  if (!inputCheckSchemeChanged()) return;
  int scheme = inputGetCurrentScheme();
  // controllerDialogShown is cleared in clearRunFields, so the dialog appears once per run.
  if (scheme == CONTROL_SCHEME_PAD && !g_kelvoState.controllerDialogShown) {
    g_kelvoState.controllerDialogShown = true;
    kelvoShowControllerDialog(scheme);
  } else if (scheme == CONTROL_SCHEME_RESET_A || scheme == CONTROL_SCHEME_RESET_B) {
    kelvoBindDefaultKeys();
  }
}

void tickDisplayReload() {
  kelvoState& s = g_kelvoState;
  if (!s.reloadPending || s.reloadCountdown == 0) return;
  // The display-changed event sets the countdown to KELVO_RELOAD_FRAMES (60), so the reload runs
  // on the sixtieth tick after it; at zero, later ticks return early.
  if (--s.reloadCountdown == 0) kelvoReloadTexturesIfNeeded();
}

vec4 logicalScreen() { return vec4(0.0f, 0.0f, g_engine.logicalWidth, g_engine.logicalHeight); }

bool renderWhileLoading() {
  // Group 0 draws nothing and returns false, the splash stage draws the splash, and every later
  // stage draws the loading screen, darkened while loadingSubState is not 0.
  switch (g_kelvoState.loadingStage) {
    case KELVO_LOADING_GROUP0:
      return false;
    case KELVO_LOADING_SPLASH:
      kelvoDrawSplash();
      return true;
    default:
      kelvoDrawLoadingScreen(false, 1.0f);
      if (g_kelvoState.loadingSubState != 0) kelvoDrawVignette(0.0f, 0.5f);
      return true;
  }
}

}  // namespace

// ---- configuration ----------------------------------------------------------

void kelvoConfigureApp() {
  engineInit_setAppName("Jubix Kelvo");
  engineInit_setShortName("vedevIzaro");
  engineInit_setPreferredOrientation(ENGINE_ORIENTATION_LANDSCAPE);
  // Each callback receives the engine's user pointer; the table is read by the engine, not by this
  // file.
  engineInit_setCallback(ENGINE_CB_INIT, kelvoAppInit);
  engineInit_setCallback(ENGINE_CB_SETUP, kelvoAppSetup);
  engineInit_setCallback(ENGINE_CB_UNSETUP, kelvoAppUnsetup);
  engineInit_setCallback(ENGINE_CB_UPDATE, kelvoTick);
  engineInit_setCallback(ENGINE_CB_RENDER, kelvoRender);
  engineInit_setCallback(ENGINE_CB_READY, kelvoIsReady);
  engineInit_setCallback(ENGINE_CB_RESIZE, kelvoResize);
  // The cast fixes the callback to the bool(void*) form of kelvoSaveState.
  engineInit_setCallback(ENGINE_CB_SAVE, static_cast<bool (*)(void*)>(kelvoSaveState));
  engineInit_setCallback(ENGINE_CB_EVENT, kelvoHandleEvent);
  engineInit_setWindowIcon("./resources/vedevizaro.ico");
}

// ---- callbacks --------------------------------------------------------------

bool kelvoAppInit(void*) {
  // Every data file after this point comes from the packed archive when it holds it.
  fileAddSearchPath("resources/vedevizaro.dat");
  // Map allocations are then listed under this category name.
  memSetCategoryName(KELVO_MEM_CATEGORY_MAPS, "Map data");
  kelvoState& s = g_kelvoState;
  g_currentProfile = nullptr;
  s.initialised = false;
  s.checkForUpdates = false;
  s.loadingStage = KELVO_LOADING_GROUP0;
  s.loadingSubState = 0;
  s.loadingFade = 0.0f;
  // Cleared here and read again in kelvoGameInit, so a missing store.xml leaves every switch off.
  kelvoClearStoreSettings();
  s.makingOf = false;
  s.disableCrossPromotion = false;
  s.languagePageAtStart = false;
  s.saveRequested = false;
  s.saveNow = false;
  kelvoSaveNoticeReset();  // nothing told yet in this run
  s.cloudWritten = false;
  s.stageViewVisible = false;
  s.reloadPending = false;
  s.reloadCountdown = 0;
  s.scoresSubmitted = false;
  for (bool& owned : s.purchases) owned = false;
  s.paintingsStage = -1;
  // Registered in init so that setup's group 0 loads can resolve texture ids.
  registerResources();
  s_app.resourcesReleased = false;
  return true;
}

bool kelvoAppSetup(void*) {
  // The start goes on in the loading steps of the first frames.
  engineExtendStart();
  // Group 0 is loaded synchronously and one frame is rendered before the longer game
  // initialisation.
  runLoadingStage0();
  engineRender();
  // The engine receives the initialisation result as the result of setup.
  return kelvoGameInit(true);
}

bool kelvoAppUnsetup(void*) {
  // Repeated unsetup calls release nothing twice.
  if (s_app.resourcesReleased) return true;
  // Droplets and awards shut down while the textures and maps are still registered.
  kelvoDropletsShutdown();
  awardShutdown();
  releaseResources();
  s_app.resourcesReleased = true;
  return true;
}

bool kelvoGameInit(bool loadState) {
  // Order matters: state reset, then store switches, texts, fonts, pages, input, awards, profile
  // defaults and run fields, then level data, then the save; the fatal checks for fonts and levels
  // wait until the save is read.
  kelvoState& s = g_kelvoState;
  if (s_app.resourcesReleased) {
    // Starting over after a tear-down: the texture ids and map cells are back
    // before anything reads them, and the loading machine runs again.
    registerResources();
    s_app.resourcesReleased = false;
    s.loadingStage = KELVO_LOADING_GROUP0;
    runLoadingStage0();
  }
  // Profiles, volumes, controls and the per-run records start new; the store
  // switches are read after, so that nothing here undoes them.
  kelvoInitState();
  s.initialised = true;
  kelvoStageReset();

  // A store.xml that is there but cannot be read is a damaged install, as for
  // the texts; without one the switches stay off.
  std::string storeProblem;
  const int faults = engineGetFaultCount();
  // A false return with an empty problem means no store.xml, which is not an error.
  if (!kelvoLoadStoreSettings(&storeProblem) && !storeProblem.empty()) {
    if (engineGetFaultCount() == faults) {
      engineReportFault("The game's store settings cannot be loaded: %s. Reinstalling the game mends this.",
                        storeProblem.c_str());
    }
    engineFailStart();
  }
  // Store init comes before the texts, and g_store.start only near the end, once the profile is
  // known.
  g_store.init();
  setupLanguages();
  // A font failure is kept and acted on only after the save is read.
  bool fontsRead = kelvoSetupFonts();
  onlineSetUserNameFilter(filterLeaderboardName);
  setupGlyphTextures();

  kelvoPagesRegister();
  // Page-change and tab-switch handlers take UI callback slots 0 and 1.
  uiRegisterCallback(0, kelvoOnPageChange);
  uiRegisterCallback(1, kelvoOnTabSwitch);
  uiRegisterSound(0, UI_SOUND_SELECT);

  s.mouseDrag.active = false;
  kelvoBindDefaultKeys();
  kelvoDropletsInit();
  kelvoMenuDrawInit();
  // Each rub surface is assigned a freshly constructed value before prepare, so nothing from a
  // previous run remains.
  for (int i = 0; i < KELVO_NUM_RUB_SURFACES; ++i) {
    rubReveal* rub = kelvoGetRubSurface(i);
    *rub = rubReveal();
    rub->prepare();
  }
  awardInit();
  g_leaderboardCache.init();

  // No online service is built; the kind is kept for the pages that ask.
  s_app.onlineServiceKind = onlineServiceKind(s.onlineService);

  s.contentFlags = 0;
  kelvoEnableEditionPack();
  // Every profile slot in turn is made current, reset and given defaults; clearRunFields later
  // makes profile 0 current.
  for (int p = 0; p < KELVO_NUM_PROFILES; ++p) {
    kelvoSetCurrentProfile(p);
    kelvoResetProfile();
    kelvoSetProfileDefaults();
  }
  kelvoSetDefaultVolumes();
  kelvoSetDefaultControls();
  inputEnableRearTouchpad(s.enableRearTouchpad);
  s.cloudPreferred = true;
  s.newerVersionSeen = false;
  kelvoCloudReset();
  clearRunFields();

  // The start page by default; chooseFirstStartLanguage can switch it to the language page.
  s.firstPage = kelvoGetStartPage();
  const bool levelsRead = g_mapLibrary.loadAll(s.contentFlags);
  // The opaque texture is loaded if it is not loaded already; if neither holds, the start ends
  // here.
  if (!rlTextureIDIsLoaded(KELVOTEX_OPAQUE) && !rlLoadTextureID(KELVOTEX_OPAQUE, 0)) engineFailStart();

  if (loadState) {
    // False means no save was read: the first-start language choice runs, and compensation is told
    // whether a save existed.
    bool read = kelvoLoadGameState();
    if (!read) chooseFirstStartLanguage();
    kelvoCompensateAwardsOnce(read);
  }
  // Only when the first font setup succeeded; a save or a first-start choice that changed the
  // language needs fonts for it.
  if (fontsRead && strGetLanguage() != s.languageAtInit) fontsRead = kelvoReloadFonts();
  // A font or level file the game cannot use (the player is told which and
  // why) ends the start only now that the save has been read: the tear-down
  // writes back the player's progress, not a new game over it.
  if (!fontsRead || !levelsRead) engineFailStart();

  kelvoSetupStagePanes();
  // A profile whose current pack is not available is moved to that pack's first tier and sent to
  // the start page.
  if (!kelvoIsContentPackAvailable(kelvoGetCurrentContentPack()) && g_currentProfile) {
    g_currentProfile->currentTier = g_contentPacks[s.currentPack].firstTier;
    s.firstPage = kelvoGetStartPage();
  }
  // Profiles with flag 0x100 get no main-menu delay.
  if (g_currentProfile && (g_currentProfile->profileFlags & 0x100)) s.mainMenuTimer = 0.0f;
  kelvoSetupCameraPresets();
  kelvoSetupTextIcons();
  if (s.adverts) startAdverts();
  uiSetButtonStyleEffect(0, true, &BUTTON_TEXT_EFFECT);
  registerInterfaceSprites();
  g_store.start();
  // Owning the remove-ads item signs the player out of the online layer.
  if (g_store.isOwned(KELVO_STORE_ITEM_REMOVE_ADS)) onlineSignOut();

  kelvoRequestLoadingTextures();
  // Tells the host that initialisation is finished.
  engineHandleEvent(KELVO_EVENT_INITIALISED, 0);
  engineLog("Game initialised\n");
  return true;
}

bool kelvoTick(void*) {
  kelvoState& s = g_kelvoState;
  // Reset at the start of each tick.
  g_kelvoStage.gameStackDepth = 0;
  // The app clock advances even while loading, on engineGetDeltaSecs, while the timers below use
  // the base delta.
  s.appClock += engineGetDeltaSecs();
  // While loading, tick only steps the loader and returns its result.
  if (s.loadingStage != KELVO_LOADING_DONE) return kelvoLoadingStep();

  // Set each frame and cleared below on the hidden page, so render sees this frame's page.
  s.stageViewVisible = true;
  float step = engineGetBaseDeltaSecs();
  kelvoDropletsTick();
  kelvoCameraEffectsTick();
  kelvoBackdropTick();
  awardTick();
  uiTick();
  g_store.tick();
  // Floored at zero; the badge alpha uses min(timer, 1).
  if (s.profileBadgeStarted) s.profileBadgeTimer = std::max(0.0f, s.profileBadgeTimer - step);
  kelvoCameraTick();
  kelvoTickMenuParticles();
  kelvoTickViewModeFade();
  s.levelResetTimer = std::max(0.0f, s.levelResetTimer - step);
  kelvoAutosaveTick();
  kelvoSaveNoticeTick();

  int page = uiGetCurrentPage();
  // Keeps the engine's platform flag in step with the current page's traits each frame.
  engineSyncPageFlag(kelvoGetPageTraits(page).platformFlag);
  if (page == PAGE_STAGE_HIDDEN) s.stageViewVisible = false;

  kelvoCloudTick();
  // A cloud load is requested whenever the cloud step reports outside changes.
  if (kelvoCloudShouldLoad()) {
    engineLog("External changes detected. Request cloud load\n");
    kelvoRequestCloudLoad();
  }
  kelvoLeaderboardsFrameStep();
  kelvoEmitTouchGlow();
  tickAmbientSounds(step);
  s.mouseDrag.tick();
  tickCursor();
  tickControlScheme();
  tickDisplayReload();
  return true;
}

bool kelvoRender(void*) {
  if (g_kelvoState.loadingStage != KELVO_LOADING_DONE) return renderWhileLoading();
  const bool stageView = g_kelvoState.stageViewVisible;
  // A nonzero fixed-header host option hides the played level, the subtitles and the unflagged
  // buttons.
  const bool hidden = g_kelvoState.hostOptions[KELVO_HOST_OPTION_FIXED_HEADER] != 0;
  const bool depth = rlDepthAvailable();
  // With depth available, stage layer 0 is drawn before the backdrop; without it, after the
  // backdrop, below.
  if (stageView && depth) kelvoRenderStageView(0);
  const vec4 screen = logicalScreen();
  rlSetScissor(screen);
  const int scene = kelvoGetSceneState();
  // Scenes 3 and 5 skip the backdrop.
  if (scene != SCENE_HIDES_BACKDROP_A && scene != SCENE_HIDES_BACKDROP_B) kelvoDrawBackdrop();
  if (stageView) {
    if (!depth) kelvoRenderStageView(0);
    kelvoRenderStageView(1);
    kelvoDrawStageViewOverlay();
    if (!hidden) kelvoDrawPlayedLevel();
  }
  rlSetScissor(screen);
  const vec3& camera = g_kelvoCamera.current;
  // The offset places the camera at screen centre: a width of 1280 with camera.x 100 gives 540.
  particleLayerRender(false, 1, g_engine.logicalWidth * 0.5f - camera.x, g_engine.logicalHeight * 0.5f - camera.y,
                      1.0f, 1.0f);
  // Below the header line: the header is not darkened at its edges.
  kelvoDrawVignette(g_kelvoHud.headerCurrent, 0.5f);
  uiHideUnflaggedButtons(hidden);
  uiPaintBack(screen);
  uiPaintFront(screen);
  awardRender();
  if (g_kelvoState.noticeState != 0) kelvoDrawNoticeBanner();
  rlSetScissor(screen);
  // Layer 2 is drawn in screen space with no camera offset, over the UI.
  particleLayerRender(false, 2, 0.0f, 0.0f, 1.0f, 1.0f);
  if (!hidden) {
    float s = uiGetScale();
    // Centred 10 scaled units above the bottom edge, at most 95% of the width wide.
    subtitleDraw(KELVO_FONT_STYLE_TEXT, g_engine.logicalWidth * 0.5f, g_engine.logicalHeight - 10.0f * s,
                 0.95f * g_engine.logicalWidth, 25.0f * s, 1, 5, vec4(1.0f, 1.0f, 1.0f, 1.0f),
                 vec4(0.0f, 0.0f, 0.0f, 1.0f));
  }
  rlFlushBatch();
  return true;
}

// Ready once the loader has passed stage 0.
bool kelvoIsReady(void*) { return g_kelvoState.loadingStage > 0; }

bool kelvoResize(void*) {
  // Layout, text icons and camera presets depend on the screen size; an open popup is closed and
  // the current page is rebuilt.
  if (kelvoGame* game = kelvoGetCurrentGame()) game->updateLayout();
  kelvoSetupTextIcons();
  kelvoSetupCameraPresets();
  if (uiPopupIsOpen()) uiPopupClose();
  // While loading no page is current yet; loading enters the first one.
  if (uiGetCurrentPage() != KELVO_PAGE_NONE) uiEnterWithoutTransition(uiGetCurrentPage(), false);
  return true;
}

bool kelvoSaveState(void*) {
  // Before initialisation finishes, save reports success without writing anything.
  if (!g_kelvoState.initialised) return true;
  return kelvoSaveGameState();
}

bool kelvoHandleEvent(void* user) {
  const engineEvent* event = static_cast<const engineEvent*>(user);
  // A null event counts as not handled.
  if (!event) return false;
  kelvoState& s = g_kelvoState;
  switch (event->type) {
    case KELVO_EVENT_VERSION: {
      const TiXmlNode* node = reinterpret_cast<const TiXmlNode*>(event->value);
      if (node) (void)node->FirstChildElement("version");
      return true;
    }
    case KELVO_EVENT_BACK:
      engineSetFlag(ENGINE_FLAG_BACK);
      return true;
    case KELVO_EVENT_PAUSE:
      engineSetFlag(ENGINE_FLAG_PAUSE_REQUEST);
      return true;
    case KELVO_EVENT_RESUME:
      kelvoCloudReset();
      awardOnResume();
      g_leaderboardCache.onResume();
      // A notice banner in state 1 is hidden on resume.
      if (s.noticeState == 1) kelvoHideNoticeBanner(false);
      return true;
    case KELVO_EVENT_HOST_OPTIONS: {
      const uint8_t* bytes = reinterpret_cast<const uint8_t*>(event->value);
      if (!bytes) return true;
      // Compared before the copy: afterwards they can never differ.
      bool firstChanged = bytes[0] != s.hostOptions[0];
      // The event value must point to KELVO_NUM_HOST_OPTIONS bytes.
      memcpy(s.hostOptions, bytes, KELVO_NUM_HOST_OPTIONS);
      // The page is rebuilt only when option 0 changed, a game exists and a page is current.
      if (firstChanged && kelvoGetCurrentGame() && uiGetCurrentPage() != KELVO_PAGE_NONE)
        uiEnterWithoutTransition(uiGetCurrentPage(), false);
      return true;
    }
    case KELVO_EVENT_DISPLAY_CHANGED:
      s.reloadPending = true;
      // tickDisplayReload reloads textures once this reaches zero.
      s.reloadCountdown = KELVO_RELOAD_FRAMES;
      kelvoShowNoticeBanner(STRING_DISPLAY_CHANGED, 2, false);
      return true;
    case KELVO_EVENT_DEBUG_PROGRESS:
      // A host's developer fill of progress. No host sends events on Linux and
      // a player's progress must never be filled at random, so the event is
      // taken and does nothing in every build: only tests fill progress, by
      // calling kelvoDebugRandomProgress themselves.
      return true;
    case KELVO_EVENT_HOST_COMMAND: {
      const int* command = reinterpret_cast<const int*>(event->value);
      // A null value is taken and ignored.
      if (command) kelvoRunHostCommand(*command);
      return true;
    }
    default:
      return false;
  }
}

// ---- small services ---------------------------------------------------------

void kelvoRunHostCommand(int command) {
  // Commands 0, 1 and 2 enter pages KELVO_PAGE_STORYINTRO + 0 to + 2; command 3 with a profile
  // gives the gift tokens; any other command is ignored.
  if (command >= 0 && command <= 2) {
    uiEnterWithoutTransition(KELVO_PAGE_STORYINTRO + command, false);
  } else if (command == 3 && g_currentProfile) {
    kelvoAddHintTokens(KELVO_HOST_TOKEN_GIFT);
    // The shown token count is set to the new total.
    g_currentProfile->hintTokensShown = g_currentProfile->hintTokens;
  }
}

int kelvoGetScenerySprite(int sceneryIndex) {
  // Index 0 gives sprite 139.
  ENGINE_ASSERT(sceneryIndex >= 0 && sceneryIndex < KELVO_SCENERY_NUM);
  return KELVO_SCENERY_FIRST_SPRITE + sceneryIndex;
}

int kelvoGetMainMenuPage() { return KELVO_PAGE_MAINMENU; }
int kelvoGetStartPage() { return kelvoGetMainMenuPage(); }

void kelvoDrawProfileBadge(float x, float bottom) {
  const kelvoPackVisuals* v = kelvoGetCurrentPackVisuals();
  CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT);
  if (!v || !font) return;
  float s = uiGetScale();
  // The UI alpha scaled by the badge timer: a timer of 0.4 gives 40% of it.
  float alpha = uiGetAlpha() * std::min(g_kelvoState.profileBadgeTimer, 1.0f);
  float h = g_engine.logicalHeight;
  rlSetBlendMode(BLEND_ALPHA);
  // Texture 12 of the pack record is the icon; it is skipped when the record has -1 there.
  if (v->textures[12] >= 0) {
    rlRenderRectXY(rlGetTexture(v->textures[12]), x, h - bottom - 35.0f * s, x + 35.0f * s, h - bottom,
                   vec4(1.0f, 1.0f, 1.0f, alpha));
  }
  font->SetAlign(0, 4);
  font->SetHeight(27.0f * s);
  font->SetColour(vec4(1.0f, 1.0f, 1.0f, alpha));
  font->EnableShadow(vec4(0.0f, 0.0f, 0.0f, alpha));
  // The name text id is STRING_PROFILE_NAME plus the profile index, so profile 2 reads text 104.
  font->Render(x + 45.0f * s, h - bottom - 31.0f * s, strGet(STRING_PROFILE_NAME + g_kelvoState.currentProfile));
  font->DisableShadow();
}
