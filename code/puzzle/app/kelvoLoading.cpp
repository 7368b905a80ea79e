#include "puzzle/app/kelvoLoading.h"

#include <malloc.h>

#include <algorithm>

#include "audio/audio.h"
#include "base/debug.h"
#include "engine/engine.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/app/kelvoSound.h"
#include "puzzle/app/kelvoTextures.h"
#include "puzzle/rules/kelvoPageIds.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "render/rl.h"
#include "render/rldecode.h"
#include "render/rltexture.h"
#include "ui/ui.h"

namespace {

const int BLEND_ALPHA = 2;
const int LANGUAGE_KOREAN = 8;
const float TITLE_MUSIC_FADE_SECS = 5.0f;
const float REFERENCE_HEIGHT = 320.0f;
const float LOGO_Y_REFERENCE = 128.0f;
const float SECOND_LOGO_WIDTH = 185.0f;
const float SECOND_LOGO_HEIGHT = 92.0f;
const float SECOND_LOGO_SCALE = 1.25f;
const float SPLASH_ASPECT = 0.5f;
// Story textures of the title sequence.
const int STORY_TEXTURES[] = {KELVOTEX_FRONTEND_MIDSCENE_C_KT, KELVOTEX_FRONTEND_MIDSCENE_D_KT,
                              KELVOTEX_WINDOW_BACKGROUND, KELVOTEX_FRONTEND_BGROUND_C5};
const int STAGE_TITLE = 49;
const int STAGE_STORY_START = 50;
const int STAGE_STORY_END = 51;
const int STAGE_FULL_TITLE = 52;

int groupOfStage(int stage) { return stage; }

// Game time the loading step has gone without the next texture's pixels.
float s_decodeLateSecs = 0.0f;

vec4 screenRect() { return vec4(0.0f, 0.0f, g_engine.logicalWidth, g_engine.logicalHeight); }

bool isPaintingSlot(int id) {
  return id >= KELVO_FIRST_PAINTING_TEXTURE && id <= KELVO_LAST_PAINTING_TEXTURE &&
         g_textureDefs[id].group == KELVO_LOADING_GROUP5;
}

void drawTexturesWithMask(int bit) {
  for (int id = 0; id < KELVO_NUM_TEXTURE_DEFS; ++id) {
    if (!(g_textureDefs[id].requireMask & bit)) continue;
    rlTexture* t = rlGetTexture(id);
    if (t && rlTextureIsLoaded(t)) rlRenderRectZero(t);
  }
}

// Loading clears a texture's request first, so each pass takes one texture
// off the list; the bound only guards against a render layer that does not.
// Several waiting files (a stage's paintings) are decoded side by side on the
// workers, so the frame that needs them waits for the slowest, not the sum.
void loadGroupNow(int group) {
  const bool started = !rlDecodeAheadRunning() && rlNextTextureInGroup(group) >= 0;
  if (started) rlDecodeAheadStart(rlDecodeAheadDefaultWorkers());
  rlDecodeAheadInGroup(group, RL_MAX_TEXTURES);
  for (int i = 0; i < RL_MAX_TEXTURES && !rlAreTexturesLoaded(group); ++i) rlLoadNextTextureInGroup(group);
  if (started) rlDecodeAheadStop();
}

// Files waiting in this stage's group and the ones after it are decoded on
// worker threads a few ahead of the load, so that each loading step only
// uploads one texture and the loading screen keeps its frame rate.
void decodeAhead(int fromStage) {
  if (!rlDecodeAheadRunning()) rlDecodeAheadStart(rlDecodeAheadDefaultWorkers());
  const int ahead = rlDecodeAheadDefaultWorkers() + 1;
  for (int stage = fromStage; stage < KELVO_LOADING_DONE; ++stage) {
    if (stage == KELVO_LOADING_SOUNDS) continue;
    if (rlDecodeAheadInGroup(groupOfStage(stage), ahead) >= ahead) break;
  }
}

void requestGroup(int group) {
  rlRequestTextureLoadsByGroup(group, kelvoGetTextureWantMask(), KELVO_LOAD_MASK_ANY_A, KELVO_LOAD_MASK_ANY_B,
                               KELVO_LOAD_MASK_ALL_C);
}

}  // namespace

// ---- the stage machine --------------------------------------------------------

int kelvoGetTextureWantMask() {
  int wanted = KELVO_TEXMASK_ALL_RUNS | 0x2000;
  if (kelvoIsContentPackAvailable(0)) wanted |= 0x2;
  if (kelvoIsContentPackAvailable(1)) wanted |= 0x4;
  if (kelvoIsContentPackAvailable(2)) wanted |= 0x80;
  if (kelvoIsContentPackAvailable(4)) wanted |= 0x400;
  if (kelvoIsContentPackAvailable(5)) wanted |= 0x40000;
  if (g_kelvoState.makingOf) wanted |= KELVO_TEXMASK_MAKING_OF;
  if (g_kelvoState.defaultLanguage == LANGUAGE_KOREAN) wanted |= KELVO_TEXMASK_KOREAN;
  return wanted;
}

// The first draw in a new state makes a software GL driver compile code for
// it. The set-up ends in the splash's stage: drawing the splash once there
// moves that work out of the first frame.
static void warmUpSplash() {
  rlBeginFrame();
  rlBeginRender();
  kelvoDrawSplash();
  rlEndRender();
  rlFinish();
  rlEndFrame();
}

static void advanceLoadingStage() {
  kelvoState& s = g_kelvoState;
  s.loadingStage += 1;
  engineLog("Loading stage %d\n", s.loadingStage);
  if (s.loadingStage == KELVO_LOADING_SPLASH) warmUpSplash();
  if (s.loadingStage == KELVO_LOADING_GROUP2) {
    s.loadingSubState = 1;
    s.loadingFade = 1.0f;
    // Only the first stage shows the splash: nothing draws it again.
    rlUnloadTextureID(KELVO_TEXTURE_SPLASH);
  }
  if (s.loadingStage == KELVO_LOADING_DONE) {
    // Nothing is left to decode ahead: the workers go, and the heap the
    // decoded pixels passed through goes back to the system.
    rlDecodeAheadStop();
    malloc_trim(0);
    kelvoApplyAudioSettings();
    engineEndStart();
  }
}

bool kelvoLoadingStep() {
  kelvoState& s = g_kelvoState;
  if (s.loadingStage >= KELVO_LOADING_DONE) return true;
  float step = engineGetBaseDeltaSecs();
  if (s.loadingStage == KELVO_LOADING_LOGOS && s.loadingSubState == 1) {
    s.loadingFade -= KELVO_LOGO_FADE_OUT_RATE * step;
    if (s.loadingFade <= 0.0f) {
      s.loadingFade = 0.0f;
      s.loadingSubState = 2;
    }
    return true;
  }
  if (s.loadingStage == KELVO_LOADING_LOGOS && s.loadingSubState == 2 && s.loadingFade < 1.0f) {
    s.loadingFade = std::min(1.0f, s.loadingFade + KELVO_LOGO_FADE_IN_RATE * step);
    return true;
  }
  if (s.loadingStage == KELVO_LOADING_SOUNDS) {
    kelvoPreloadSounds();
  } else if (!rlAreTexturesLoaded(groupOfStage(s.loadingStage))) {
    const int next = rlNextTextureInGroup(groupOfStage(s.loadingStage));
    decodeAhead(s.loadingStage);
    // Neither an upload nor the wait for the next one's pixels is held to the
    // display's rate: a frame waiting out the refresh interval would upload
    // that much later.
    engineMarkLoadingFrame();
    if (next >= 0 && !rlTexturePixelsReady(next, &s_decodeLateSecs)) return true;
    if (!rlLoadNextTextureInGroup(groupOfStage(s.loadingStage))) {
      // A picture of the start that cannot be used (the player is told which
      // and why): the start ends here, in order.
      engineFailStart();
      return false;
    }
    return true;
  }
  advanceLoadingStage();
  return true;
}

void kelvoLoadingWaitForNext() {
  const kelvoState& s = g_kelvoState;
  if (s.loadingStage >= KELVO_LOADING_DONE || s.loadingStage == KELVO_LOADING_SOUNDS) return;
  const int next = rlNextTextureInGroup(groupOfStage(s.loadingStage));
  if (next < 0) return;
  // Moves it to the front of the workers' line; a texture no worker has is
  // decoded by the step itself.
  if (!rlDecodeAheadPoll(next)) rlDecodeAheadWait(next, KELVO_LOADING_SETUP_WAIT_MS);
}

void kelvoRequestLoadingTextures() {
  requestGroup(1);
  requestGroup(2);
  requestGroup(4);
}

// ---- drawing while loading ----------------------------------------------------

void kelvoDrawSplash() {
  rlSetScissor(screenRect());
  rlSetBlendMode(BLEND_ALPHA);
  rlTexture* splash = rlGetTexture(KELVO_TEXTURE_SPLASH);
  if (!splash || !rlTextureIsLoaded(splash)) return;
  vec4 uv;
  kelvoCoverFitUV(SPLASH_ASPECT, &uv, 1.0f);
  rlRenderRect(splash, screenRect(), uv, vec4(1.0f, 1.0f, 1.0f, 1.0f));
}

void kelvoDrawLoadingScreen(bool tintByAlpha, float fade) {
  const kelvoState& s = g_kelvoState;
  rlSetScissor(screenRect());
  rlSetBlendMode(BLEND_ALPHA);
  const kelvoEditionInfo* edition = kelvoGetEditionInfo();
  rlTexture* back = rlGetTexture(edition->logoTexture);
  if (back && rlTextureIsLoaded(back)) {
    vec4 colour = tintByAlpha ? vec4(1.0f, 1.0f, 1.0f, fade) : vec4(fade, fade, fade, 1.0f);
    rlRenderRect(back, screenRect(), vec4(0.0f, 0.0f, 1.0f, 1.0f), colour);
  }
  const float scale = kelvoGetMenuScale();
  vec2 centre(g_engine.logicalWidth * 0.5f, g_engine.logicalHeight / REFERENCE_HEIGHT * LOGO_Y_REFERENCE);
  vec2 size;
  int texture = -1;
  if (s.loadingSubState == 1) {
    texture = edition->logoTextTexture;
    size = vec2(edition->logoWidth * scale, edition->logoWidth * scale * edition->logoScale);
  } else if (s.loadingSubState == 2) {
    texture = KELVO_TEXTURE_SECOND_LOGO;
    size = vec2(SECOND_LOGO_WIDTH, SECOND_LOGO_HEIGHT) * (scale * SECOND_LOGO_SCALE);
  }
  rlTexture* logo = texture >= 0 ? rlGetTexture(texture) : nullptr;
  if (!logo || !rlTextureIsLoaded(logo)) return;
  rlRenderRect(logo, rectFromCentreSize(centre, size), vec4(0.0f, 0.0f, 1.0f, 1.0f),
               vec4(1.0f, 1.0f, 1.0f, s.loadingFade * fade));
}

void kelvoApplyAudioSettings() {
  const kelvoState& s = g_kelvoState;
  kelvoWarmUpTexturesPass2();
  audioSetSoundVolume(s.soundOn ? s.soundVolume : 0.0f, AUDIO_CHANNEL_EFFECTS);
  audioSetSoundVolume(s.voiceOn ? s.voiceVolume : 0.0f, AUDIO_CHANNEL_VOICE);
  audioSetMusicVolume(s.musicOn ? s.musicVolume : 0.0f);
  // The pack's title music: the content pack row's music track.
  const int title = kelvoGetCurrentContentPackInfo()->narrativeVoice;
  if (title != -1) {
    kelvoLoadMusicTrack(title);
    audioPlayMusic(title, true, AUDIO_FADE_IN, TITLE_MUSIC_FADE_SECS, false, true);
  }
  // The page table joins later; until then the loading screen stays up.
  if (uiGetPageDef(KELVO_PAGE_FADE)) uiEnterWithoutTransition(KELVO_PAGE_FADE, false);
  engineHandleEvent(KELVO_APP_EVENT_LOADED, 0);
}

// ---- residency during play ----------------------------------------------------

void kelvoSelectStagePaintings(int stage) {
  int keep[3] = {-1, -1, -1};
  if (stage >= 0 && stage < KELVO_NUM_STAGES) {
    keep[0] = g_stages[stage].paintingTexture;
    keep[1] = g_stages[stage].paintingDesatTexture;
    keep[2] = g_stages[stage].paintingTexture3;
  }
  for (int id = KELVO_FIRST_PAINTING_TEXTURE; id <= KELVO_LAST_PAINTING_TEXTURE; ++id) {
    if (!isPaintingSlot(id)) continue;
    rlTexture* t = rlGetTexture(id);
    bool kept = id == keep[0] || id == keep[1] || id == keep[2];
    if (kept) rlRequestTextureLoadID(id);
    else if (t) rlRequestTextureUnload(t);
  }
  g_kelvoState.paintingsStage = stage;
}

void kelvoLoadStagePaintings(int stage) {
  kelvoSelectStagePaintings(stage);
  rlHandleTextureUnloads();
  loadGroupNow(KELVO_LOADING_GROUP5);
}

void kelvoSetBonusImagesLoaded(bool on) {
  for (int id = KELVO_FIRST_BONUS_IMAGE; id <= KELVO_LAST_BONUS_IMAGE; ++id) {
    if (g_textureDefs[id].group != KELVO_LOADING_GROUP5) continue;
    rlTexture* t = rlGetTexture(id);
    if (!t || rlTextureIsLoaded(t) == on) continue;
    if (on) {
      if (!(t->internalFlags & RL_TFINT_LOAD_REQUESTED)) rlRequestTextureLoadID(id);
    } else {
      rlRequestTextureUnloadID(id);
    }
  }
}

void kelvoSelectStoryTextures(int stage) {
  for (int id : STORY_TEXTURES) rlRequestTextureUnloadID(id);
  if (stage == STAGE_STORY_START) {
    rlRequestTextureLoadID(KELVOTEX_FRONTEND_MIDSCENE_C_KT);
    rlRequestTextureLoadID(KELVOTEX_FRONTEND_MIDSCENE_D_KT);
  } else if (stage == STAGE_STORY_END) {
    rlRequestTextureLoadID(KELVOTEX_FRONTEND_MIDSCENE_D_KT);
    rlRequestTextureLoadID(KELVOTEX_WINDOW_BACKGROUND);
    rlRequestTextureLoadID(KELVOTEX_FRONTEND_BGROUND_C5);
  }
}

void kelvoLoadStageResources(int stage) {
  engineLimitFrameDelta();
  kelvoSetBonusImagesLoaded(false);
  kelvoSelectStoryTextures(stage);
  kelvoSelectStagePaintings(-1);
  // The full title sequence is not built in this program: stage 49 shows its own paintings.
  if (stage >= 0) kelvoSelectStagePaintings(stage);
  rlHandleTextureUnloads();
  loadGroupNow(KELVO_LOADING_GROUP5);
  if (stage >= 0 && stage < KELVO_NUM_STAGES) {
    if (g_stages[stage].paintingTexture >= 0) rlLoadTextureID(g_stages[stage].paintingTexture, 0);
    if (g_stages[stage].paintingDesatTexture >= 0) rlLoadTextureID(g_stages[stage].paintingDesatTexture, 0);
  }
  kelvoSelectStageMusic(stage);
  (void)STAGE_TITLE;
  (void)STAGE_FULL_TITLE;
}

void kelvoPrepareStage(int stage) {
  engineLimitFrameDelta();
  kelvoSetBonusImagesLoaded(false);
  kelvoSelectStoryTextures(-1);
  // The stage view opens with a transition: its paintings go up one per frame
  // meanwhile, decoded on the workers, and the view draws none until it is
  // loaded.
  kelvoSelectStagePaintings(stage);
  rlHandleTextureUnloads();
  rlLoadGroupInBackground(KELVO_LOADING_GROUP5);
  kelvoReloadTexturesIfNeeded();
  kelvoSelectStageMusic(stage);
  kelvoWarmUpTextures();
}

// ---- warm-up passes -------------------------------------------------------------

void kelvoWarmUpTextures() {
  if (g_kelvoState.loadingStage <= 0) return;
  rlBeginFrame();
  rlBeginRender();
  drawTexturesWithMask(KELVO_TEXMASK_WARMUP_1);
  rlEndRender();
  rlEndFrame();
}

void kelvoWarmUpTexturesPass2() {
  rlBeginFrame();
  rlBeginRender();
  rlTexture* first = rlGetTexture(KELVOTEX_OPAQUE);
  if (first && rlTextureIsLoaded(first)) {
    rlSetTexture(0, first);
    rlSetTexture(1, first);
    rlSetBlendMode(BLEND_ALPHA);
    rlSetTexCombine(0, 4);
    rlSetTexCombine(1, 7);
    rlRenderPrimingStrip();
    rlSetTexCombine(0, 5);
    rlSetTexCombine(1, 6);
    rlRenderPrimingStrip();
    rlSetTexCombine(0, 2);
  }
  drawTexturesWithMask(KELVO_TEXMASK_WARMUP_2);
  rlEndRender();
  rlEndFrame();
}

// ---- display-change reload ----------------------------------------------------

void kelvoReloadTexturesIfNeeded() {
  kelvoState& s = g_kelvoState;
  if (!s.reloadPending) return;
  rlFlushBatch();
  kelvoReleaseFonts();
  rlReloadTextures();
  kelvoReloadAllFonts();
  s.reloadPending = false;
  s.reloadCountdown = 0;
  // The display-change notice stays up until the reload is done, then goes.
  if (s.noticeState == KELVO_NOTICE_SHOWN_EVENT) kelvoHideNoticeBanner(true);
  engineLog("Textures reloaded after a display change\n");
}
