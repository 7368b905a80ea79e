// The content hierarchy: content packs, tiers (chapters), stages of four levels
// and editions. Static data, indexed directly; the level records themselves are
// g_levelMaps (kelvoMap.h).
#pragma once

#define KELVO_NUM_CONTENT_PACKS 6
#define KELVO_NUM_TIERS 31
#define KELVO_NUM_STAGES 96
#define KELVO_NUM_EDITIONS 6
#define KELVO_NUM_LEVELS 411
#define KELVO_LEVELS_PER_STAGE 4
#define KELVO_MAX_STAGES_PER_TIER 4

struct kelvoContentPack {
  const char* shortName;
  const char* levelFile;  // base name of the pack's level file, "" for none
  int contentBit;         // the pack is available while this bit is set in the content flags
  int flags;
  int pearlsBoard;
  int perfectBoard;
  int jewelsBoard;
  int otherBoards[3];
  int visualsIndex;
  int firstTier;
  int lastTier;
  int bonusTier;
  int tutorialTier;
  int extraTier;
  float cameraMin;
  float cameraMax;
  int unused18;
  int hasJewels;
  int narrativeVoice;
  int bonusProfileBit;
  int unused22;
  int iconTextures[2];
};

struct kelvoTierInfo {
  int unlockPrice;
  int nameStrId;
  int titleStrId;
  int screenTexture;
  int contentPack;
  int leaderboard;
  float messageDelay;
  int listPosition;
  int numStages;
  int stages[KELVO_MAX_STAGES_PER_TIER];  // entries past numStages are -1
  int flags;
};

struct kelvoStageInfo {
  int flags;
  int heroVariant;
  int price;
  int paintingTexture;
  int paintingDesatTexture;
  int paintingTexture3;
  float highlight;
  int layerStyle;
  float wallFrames[3];
  int iconCell;
  int musicTrack;
  int levels[KELVO_LEVELS_PER_STAGE];
};

struct kelvoEditionInfo {
  int titleStrId;
  const char* storeIdPrefix;
  int logoTexture;
  int logoTextTexture;
  float logoWidth;
  float logoScale;
  int flags;
};

// The rows as generated from the design tables. The game reads them through
// the pointers below, never by these names, so that a test can point a table at
// a copy whose rows it changes without writing into the generated ones.
extern const kelvoContentPack g_generatedContentPacks[KELVO_NUM_CONTENT_PACKS];
extern const kelvoTierInfo g_generatedTiers[KELVO_NUM_TIERS];
extern const kelvoStageInfo g_generatedStages[KELVO_NUM_STAGES];
extern const kelvoEditionInfo g_generatedEditions[KELVO_NUM_EDITIONS];

// The tables the game reads: the generated rows, unless a test has pointed one
// at its own copy. The game never points them elsewhere.
extern const kelvoContentPack* g_contentPacks;
extern const kelvoTierInfo* g_tiers;
extern const kelvoStageInfo* g_stages;
extern const kelvoEditionInfo* g_editions;

// The row of a tier; the index is not tested.
const kelvoTierInfo* kelvoGetTierInfo(int tier);
