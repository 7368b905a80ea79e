// Everything the game view asks of the layers above it (the application and
// the menu pages), and the little the application asks of the pages. The view
// and the application include nothing from those layers for these; this list
// is the whole of what they import from above, so the layer test can hold
// every upward call to a declared line.
//
// Each service is defined by the module named before it, under the same name;
// that module's header includes this one. A new service goes here with its
// one-line comment, and nowhere else.
// (What the rules ask of every layer above them is rules/kelvoServices.h.)
#pragma once

#include "util/vector.h"

struct uiButton;

// ======== what the view asks of the application ===============================

// ---- awards (app/kelvoAwards) -------------------------------------------------
// The award toast's display time (0 with no toast); the header slides it in
// and out by it.
float awardGetToastTime();
// The toast's text, and the award it shows (-1 none).
const char* awardGetToastText();
int awardGetToastAward();
// The toast icon's rectangle in the award atlas; false when it has none.
bool awardGetToastIconUV(vec4& uv);

// ---- store (app/kelvoStore) ---------------------------------------------------
// Whether the store can sell an item now; the unlock dialogs offer it then.
bool kelvoStoreCanPurchase(int item);
// Whether the coin store has anything to sell now.
bool kelvoStoreCanBuyCoins();
// Whether the store has offers, which the header's store button shows.
bool kelvoStoreHasOffers();
// Draws a coin item's price on its button (a button draw callback).
bool kelvoStoreDrawCoinPrice(uiButton* button);

// ---- leaderboards (app/kelvoLeaderboards) -------------------------------------
// A leaderboard tab page became current: show that page's board mode.
void kelvoLeaderboardShowMode(int page);
// A leaderboard view tab became current: ask for that page's scores.
void kelvoRequestLeaderboardPage(int page);

// ---- staged loading (app/kelvoLoading) ----------------------------------------
// Loads the paintings of a stage, which zooming out to the stage shows.
void kelvoLoadStagePaintings(int stage);

// ======== what the view asks of the pages =====================================

// ---- chapter pages (pages/kelvoPagesChapters) ---------------------------------
// The chapter card that shows a tier, which the chapter camera centres on.
int kelvoChapterCardOfTier(int tier);
// The first tier of the chapter select page (category: its second page), which a
// tab switch makes current.
int kelvoFirstTierOfChapterPage(bool category);

// ---- completion pages (pages/kelvoPagesComplete) ------------------------------
// The picture a page hangs from the stage frame's keystone now (its screen
// rectangle and its mask texture); false while none shows. The frame covers
// the keystone under it.
bool kelvoGetFrameHangingPicture(vec4* rect, int* mask);

// ---- story pages (pages/kelvoPagesStory) --------------------------------------
// Whether a story sequence is playing; the menu particles turn warm.
bool kelvoStoryIsPlaying();
// Whether the story shows its level (playing or just finished): the stage view
// draws it, and no save or save notice interrupts it.
bool kelvoStoryLevelShown();

// ======== what the application asks of the pages ==============================

// ---- page table (pages/kelvoPages) --------------------------------------------
// Registers the game's page table with the interface toolkit.
void kelvoPagesRegister();

// ---- chapter pages (pages/kelvoPagesChapters) ---------------------------------
// The tier a store item sells (-1 none), and that tier's name text (0 none).
int kelvoTierOfProduct(int item);
int kelvoTierNameOfProduct(int item);
// (and kelvoStoryLevelShown, above)
