// Staged loading: textures load one per frame through a small stage machine
// so that the window keeps drawing a splash and a loading screen while they
// load; the same module keeps the texture set right during play (stage
// paintings, bonus images, story textures, warm-up passes, display-change
// reload). Its fields are in the game state (loadingStage, loadingSubState,
// loadingFade, reloadPending, reloadCountdown, paintingsStage).
#pragma once

#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/view/kelvoViewServices.h"  // kelvoLoadStagePaintings, which it gives the view

// Loading stages.
enum {
  KELVO_LOADING_GROUP0 = 0,  // group 0, run to its end in the set-up
  KELVO_LOADING_SPLASH = 1,  // group 1 under the splash
  KELVO_LOADING_GROUP2 = 2,
  KELVO_LOADING_SOUNDS = 3,
  KELVO_LOADING_LOGOS = 4,  // the logo fades, then group 4
  KELVO_LOADING_GROUP5 = 5,
  KELVO_LOADING_DONE = 6,
};

// Group request masks: A and B are any-of, C all-of.
#define KELVO_LOAD_MASK_ANY_A 0xB860
#define KELVO_LOAD_MASK_ANY_B 0x40486
#define KELVO_LOAD_MASK_ALL_C 0x4318
#define KELVO_LOGO_FADE_OUT_RATE 2.0f
#define KELVO_LOGO_FADE_IN_RATE 4.0f
#define KELVO_RELOAD_COUNTDOWN_FRAMES 60
#define KELVO_TEXTURE_SPLASH KELVOTEX_SPLASHSCREEN_BRAND_LANDSCAPE
#define KELVO_TEXTURE_SECOND_LOGO KELVOTEX_LOGO_COMPANY
#define KELVO_FIRST_PAINTING_TEXTURE KELVOTEX_PAINTINGS_ART1_COLOUR
#define KELVO_LAST_PAINTING_TEXTURE KELVOTEX_PAINTINGS_JUBIX_ART8_DESAT
#define KELVO_FIRST_BONUS_IMAGE 116
#define KELVO_LAST_BONUS_IMAGE 124
#define KELVO_APP_EVENT_LOADED 7


int kelvoGetTextureWantMask();
// One step of the staged loading. False when a picture of the start could not
// be used: the start has failed (engineFailStart) and no step follows.
bool kelvoLoadingStep();
// Set-up has no frames to spread a stage over: it waits here for the pixels of
// the stage's next texture before each step, at most this long per texture.
const int KELVO_LOADING_SETUP_WAIT_MS = 10000;
void kelvoLoadingWaitForNext();
void kelvoRequestLoadingTextures();
void kelvoDrawSplash();
void kelvoDrawLoadingScreen(bool tintByAlpha, float fade);
void kelvoApplyAudioSettings();
void kelvoSelectStagePaintings(int stage);
void kelvoSetBonusImagesLoaded(bool on);
void kelvoSelectStoryTextures(int stage);
void kelvoLoadStageResources(int stage);
void kelvoPrepareStage(int stage);
void kelvoWarmUpTextures();
void kelvoWarmUpTexturesPass2();
void kelvoReloadTexturesIfNeeded();
