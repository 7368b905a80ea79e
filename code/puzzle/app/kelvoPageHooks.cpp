// PLACEHOLDERS: what the stage view, its camera, the header and the unlock
// dialogs need from the pages, the store and the awards, until those modules
// are built. Each is a weak definition so that the real one, once it exists anywhere in the program, replaces it
// without touching this file; the answers are the quiet ones (nothing owned,
// no toast, nothing shown).
#include <cstddef>

#include "puzzle/view/kelvoStage.h"

#define KELVO_PLACEHOLDER __attribute__((weak))

KELVO_PLACEHOLDER void kelvoLeaderboardShowMode(int) {}
KELVO_PLACEHOLDER void kelvoRequestLeaderboardPage(int) {}
KELVO_PLACEHOLDER bool kelvoStoryLevelShown() { return false; }
KELVO_PLACEHOLDER const float* kelvoGetRayPhases() {
  static const float phases[4] = {0.0f, 0.25f, 0.5f, 0.75f};
  return phases;
}
KELVO_PLACEHOLDER void kelvoResetRayPhases() {}
KELVO_PLACEHOLDER void kelvoTickRayPhases() {}
KELVO_PLACEHOLDER float awardGetToastTime() { return 0.0f; }
KELVO_PLACEHOLDER const char* awardGetToastText() { return nullptr; }
KELVO_PLACEHOLDER int awardGetToastAward() { return -1; }
KELVO_PLACEHOLDER vec4 awardGetToastIconUV() { return vec4(0, 0, 1, 1); }
KELVO_PLACEHOLDER bool kelvoStoreIsOwned(int) { return false; }
KELVO_PLACEHOLDER bool kelvoStoreCanPurchase(int) { return false; }
KELVO_PLACEHOLDER bool kelvoStoreCanBuyCoins() { return false; }
KELVO_PLACEHOLDER bool kelvoStoreHasOffers() { return false; }
KELVO_PLACEHOLDER bool kelvoStoreDrawCoinPrice(uiButton*) { return false; }
KELVO_PLACEHOLDER float kelvoStoreGetPrice(int) { return 0.0f; }
KELVO_PLACEHOLDER const char* kelvoStoreGetPriceText(int) { return nullptr; }
