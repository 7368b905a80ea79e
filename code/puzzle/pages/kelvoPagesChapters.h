// Chapter packs are played chapter by chapter: the read-only chapter card
// table and its lookups, the chapter select pages (29 and 45) with their card
// drawing and price ribbon, the geometry shared with the tray pages, and the
// route of a chapter pack after a played stage.
#pragma once

#include "util/vector.h"

struct uiButton;

#define KELVO_NUM_CHAPTER_CARDS 12
#define KELVO_CHAPTER_BUNDLE_ROW 3
// Card flags: flag 2 puts the card on the second chapter page (45).
#define KELVO_CHAPTER_CARD_SECOND_CATEGORY 0x2
// The chapter select's card buttons are 4 + row.
#define KELVO_CHAPTER_CARD_BUTTON_BASE 4
// Header buttons of the chapter select and of the tray opened from it; 0 is back.
#define KELVO_CHAPTER_BUTTON_PROGRESS 1
#define KELVO_CHAPTER_BUTTON_STORE 2

struct kelvoChapterCard {
  int reserved;
  int tier;  // -1 for the bundle card
  int contentPack;
  int product;  // store item, -1 none
  int flags;
  int boxTexture;
  int trayTexture;  // -1 none
  int atlasTexture;  // four stage icons across; top half normal, bottom half highlighted
  int voiceSound;  // -1 none
  int subtitleScript;  // -1 none
};

extern const kelvoChapterCard kelvoChapterCards[KELVO_NUM_CHAPTER_CARDS];

extern const vec4 KELVO_CHAPTER_ART_UV;
extern const vec4 KELVO_CHAPTER_LABEL_ICON_UV;
extern const vec4 KELVO_CHAPTER_HIGHLIGHT_UV;
extern const vec4 KELVO_CHAPTER_RIBBON_UV;

struct kelvoChaptersState {
  // The start rect of the card-to-tray animation: the pressed card's draw
  // rect without its label strip.
  vec4 cardRect;
  // Where each card button sits on the live page; the outgoing page places
  // its cards from these plus the camera's offset, so the slide does not
  // depend on how many frames it takes.
  vec4 cardBase[KELVO_NUM_CHAPTER_CARDS][3];
  bool cardBaseSet[KELVO_NUM_CHAPTER_CARDS];
};

extern kelvoChaptersState g_kelvoChapters;

// ---- the card table -----------------------------------------------------------
// Rows outside 0..11 answer row 0.
const kelvoChapterCard* kelvoGetChapterCard(int row);
int kelvoChapterCardOfTier(int tier);
int kelvoChapterCardTier(int row);
int kelvoCurrentChapterCard();
bool kelvoIsChapterCardInPack(int row);
bool kelvoChapterCardCategory(int row);
int kelvoFirstTierOfChapterPage(bool category);
int kelvoTierOfProduct(int item);
int kelvoTierNameOfProduct(int item);
int kelvoProductOfTier(int tier);
bool kelvoIsTierRevealed(int tier);
bool kelvoIsChapterCardRevealed(int row);
bool kelvoShowBundleCard();
int kelvoUnboughtChapterPrice(int tier, int item);
float kelvoChapterCardLabelHeight(float width);
// The card being opened or shown (the stage camera keeps it).
int kelvoGetChapterCardIndex();
void kelvoSetChapterCardIndex(int row);

// ---- geometry and effects shared with the tray pages ----------------------------
vec4 kelvoMapSubRect(float x0, float y0, float x1, float y1, const vec4& frame, const vec4& inner);
vec4 kelvoGetAtlasCellUV(int i, bool highlighted);
void kelvoDrawStageIcon(int tier, int stage, float x, float y, float w, float h, float alpha);
void kelvoEmitUnlockShards(const vec4& rect);
vec4 kelvoGetDustUV(int row);
void kelvoDrawChapterBox(int row, const vec4& rect, float alpha, bool dusty);

// ---- chapter select pages (rows 29 and 45) -----------------------------------------
void kelvo_chapterSelectEnter();
void kelvo_chapterSelectTick(bool live);
void kelvoDrawChapterSelect(bool live);
bool kelvoDrawChapterCard(uiButton* card);
void kelvoDrawChapterCardLabel(int row, float x0, float y0, float x1, float y1, float alpha, bool done);
void kelvoDrawPriceRibbon(const vec4& rect, int item, float alpha);
void kelvoLayoutChapterTabs();

// ---- routing --------------------------------------------------------------------
void kelvoChapterPackAfterStage();
// The header buttons of the chapter select and of the tray opened from it:
// back, progress, and the store while it has something to sell.
void kelvoChapterAddHeaderButtons();
// Places those buttons under the sliding header.
void kelvoChapterPlaceHeaderButtons();
