// The progression: unlock rules and prices over the real content tables, the
// newly unlocked marker, counts, a few content queries, and a play-through of
// this edition's pack in which every level is finished by the puzzle rules
// themselves, so the completion path is the one the game runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "puzzle/rules/kelvoPageIds.h"
#include "puzzle/rules/headless/kelvoServicesRecord.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "kelvoreset.h"
#include "testsupport.h"
#include "ui/ui.h"

namespace {

// One frame at 60 Hz; every level start and every move in Completion advances the rules by this
// fixed step, so the outcome of a play does not depend on real time.
const float DT = 1.0f / 60.0f;

// Filled by recordEvent through the level event hook that SetUp installs; Completion compares it
// to exact lists, so both the order and the number of events matter, and tests clear it before
// each play they check.
std::vector<std::string> s_events;
void recordEvent(const char* name) { s_events.push_back(name); }

// A page table of empty pages, so the toolkit can enter the pages the
// progression asks for; tests start on the in-level page.
const int TEST_NUM_PAGES = 64;
// A static array, so every page definition starts zeroed; SetUp registers all 64 with the toolkit
// before any page is entered.
uiPageDef s_pages[TEST_NUM_PAGES];

// Tests change table rows to build their cases; every test gets the real
// tables back.
class Progress : public ::testing::Test {
 protected:
  // The engine variant is saved here because LocationHintPrices writes it; the content tables are
  // reset before kelvoInitState builds the state and profile, and the page table is registered
  // before the level page is entered. The hook goes on last, after s_events is emptied.
  void SetUp() override {
    m_variant = g_engine.systemVariant;
    kelvoTestResetRules();
    uiInit();
    uiSetup();
    uiRegisterPages(s_pages, TEST_NUM_PAGES);
    uiEnterPage(KELVOGAME_PAGE_LEVEL, false);
    kelvoInitState();
    s_events.clear();
    kelvoSetLevelEventHook(recordEvent);
  }
  // Undoes SetUp's global changes: the tables edited through kelvoTestStages and kelvoTestTiers,
  // the saved engine variant, and the hook that writes into s_events.
  void TearDown() override {
    kelvoTestResetRules();
    g_engine.systemVariant = m_variant;
    kelvoSetLevelEventHook(nullptr);
  }

  // Dereferences g_currentProfile without a check, so it relies on kelvoInitState having set a
  // profile; ContentQueries nulls it and calls kelvoInitState again before using this.
  static kelvoProfile& profile() { return *g_currentProfile; }
  // Marks every level of the stage with the given completed state (1 by default, 2 in the rows
  // that need the higher state) and a score of 5, which is enough for the stage to count as
  // complete in the unlock rules.
  static void finishStage(int stage, int state = 1) {
    for (int level : g_stages[stage].levels) {
      profile().levelsCompleted[level] = state;
      profile().levelScore[level] = 5;
    }
  }
  // Finishes the stages listed in the tier's first numStages entries, in order.
  static void finishTier(int tier) {
    for (int i = 0; i < g_tiers[tier].numStages; ++i) finishStage(g_tiers[tier].stages[i]);
  }

 private:
  // Holds g_engine.systemVariant from SetUp until TearDown puts it back.
  int m_variant = 0;
};

// One row of a table of unlock cases: arrange runs on a freshly initialised state, then index and
// option go to the rule and its answer is compared with expected.
struct ruleCase {
  const char* name;
  std::function<void()> arrange;
  int index;
  bool option;
  bool expected;
};

// Each row starts from kelvoInitState, so what one row's arrange writes into the profile or host
// options is gone before the next row; SCOPED_TRACE puts the row's name on any failure.
void runRuleCases(const std::vector<ruleCase>& cases, bool (*rule)(int, bool)) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kelvoInitState();
    if (c.arrange) c.arrange();
    EXPECT_EQ(rule(c.index, c.option), c.expected);
  }
}

// ---- unlock rules -------------------------------------------------------------

TEST_F(Progress, StageUnlockRules) {
  // With this host option set, the rows show which stages still stay closed: those past the table,
  // bonus stage 42 and tutorial stage 45.
  auto unlockAll = [] { g_kelvoState.hostOptions[KELVO_HOST_OPTION_UNLOCK_ALL] = 1; };
  // Stages 88 to 91 form the first tier of this edition's pack (29) and 92 to 95 the second (30).
  // Stage 88 is open on a new profile, and a stage opens once the stage before it in its tier is
  // complete. The first stage of tier 30 opens only from the whole of tier 29 or from a purchase
  // of tier 30, whereas pack 0's stage 3 opens from stage 2 alone.
  const std::vector<ruleCase> cases = {
      {"below the table", nullptr, -1, false, false},
      {"past the table", unlockAll, 96, false, false},
      {"never opened by progress, even with unlock-all (bonus)", unlockAll, 42, false, false},
      {"never opened by progress, even with unlock-all (tutorial)", unlockAll, 45, false, false},
      {"open from the start", nullptr, 88, false, true},
      {"a new profile's second stage", nullptr, 89, false, false},
      {"unlock-all opens it", unlockAll, 89, false, true},
      {"the stage before complete, same tier", [] { finishStage(88); }, 89, false, true},
      {"three of four levels do not complete a stage",
       [] {
         // Level 400 is stage 88's fourth slot (LevelSlotRules buys it as slot 3), so clearing it
         // leaves three finished levels.
         finishStage(88);
         profile().levelsCompleted[400] = 0;
       },
       89, false, false},
      {"tier-gated: the last stage of the tier before does not open the next tier's first",
       [] { finishStage(91); }, 92, false, false},
      {"tier-gated: every level of the tier before does", [] { finishTier(29); }, 92, false, true},
      {"tier-gated: the next tier unlocked with tokens opens its first stage",
       [] { profile().tierUnlocked[30] = 1; }, 92, false, true},
      {"... unless asked without tier unlocks", [] { profile().tierUnlocked[30] = 1; }, 92, true, false},
      {"... and only its first stage", [] { profile().tierUnlocked[30] = 1; }, 93, false, false},
      {"not tier-gated: completing a tier's last stage opens the next tier's first",
       [] { finishStage(2); }, 3, false, true},
      {"bought with tokens", [] { profile().stageUnlocked[90] = 1; }, 90, false, true},
      {"play time opens the early stages", [] { profile().levelPlayTime[g_stages[5].levels[2]] = 1.0f; }, 5, false,
       true},
      {"... but not stage 19 and above", [] { profile().levelPlayTime[g_stages[19].levels[0]] = 1.0f; }, 19, false,
       false},
  };
  // Every row passes option false except the one that asks without tier unlocks; there the
  // purchase of tier 30 no longer opens stage 92.
  runRuleCases(cases, kelvoIsStageUnlocked);
}

// A tier counts as unlocked when its first stage is open, unless option asks for explicit unlocks
// only; tier 29 is open from its stage 88, and tier 30 is closed because stage 92 is.
TEST_F(Progress, TierUnlockRules) {
  const std::vector<ruleCase> cases = {
      {"no tier", nullptr, -1, false, false},
      {"its first stage is open", nullptr, 29, false, true},
      {"only explicit unlocks asked", nullptr, 29, true, false},
      {"its first stage is locked", nullptr, 30, false, false},
      {"bought", [] { profile().tierUnlocked[30] = 1; }, 30, true, true},
      {"never opened by progress",
       [] {
         // The flag is set on the tier table row itself; TearDown's kelvoTestResetRules restores
         // the row.
         kelvoTestTiers()[29].flags |= KELVOTIER_FLAG_NEVER_BY_PROGRESS;
       },
       29, false, false},
      {"never opened by progress, but bought",
       [] {
         // A purchase still opens a tier that progress never does.
         kelvoTestTiers()[29].flags |= KELVOTIER_FLAG_NEVER_BY_PROGRESS;
         profile().tierUnlocked[29] = 1;
       },
       29, false, true},
  };
  runRuleCases(cases, kelvoIsTierUnlocked);
}

// The rule takes a stage and a slot, so the rows are not ruleCase. Slot 0 is open for any stage
// number, even -1 and 96; slot n needs slot n-1 finished (381 is stage 88's slot 0), a purchase or
// unlock-all, and slot 4 never opens, even with the whole stage finished.
TEST_F(Progress, LevelSlotRules) {
  const struct {
    const char* name;
    std::function<void()> arrange;
    int stage, slot;
    bool expected;
  } cases[] = {
      {"slot 0 of any stage", nullptr, 89, 0, true},
      {"slot 0 of no stage", nullptr, -1, 0, true},
      {"slot 0 past the table", nullptr, 96, 0, true},
      {"slot 1 before slot 0 is finished", nullptr, 88, 1, false},
      {"slot 1 after", [] { profile().levelsCompleted[381] = 1; }, 88, 1, true},
      {"slot 3 needs slot 2, not slot 0", [] { profile().levelsCompleted[381] = 1; }, 88, 3, false},
      {"bought with tokens", [] { profile().levelUnlocked[400] = 1; }, 88, 3, true},
      {"unlock-all", [] { g_kelvoState.hostOptions[KELVO_HOST_OPTION_UNLOCK_ALL] = 1; }, 88, 3, true},
      {"a slot past the stage's four", [] { finishStage(88); }, 88, 4, false},
  };
  // The same per-row reset as runRuleCases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kelvoInitState();
    if (c.arrange) c.arrange();
    EXPECT_EQ(kelvoIsLevelSlotUnlocked(c.stage, c.slot), c.expected);
  }
}

// Each pair is a stage and the stage the walk goes to next; -1 means none, both at the end of a
// pack and for stages that are in no walk.
TEST_F(Progress, NextStageAndTier) {
  const int stages[][2] = {
      {88, 89}, {91, 92}, {95, -1},  // this edition's pack, across its two tiers, then its end
      {44, 0},                       // the last tutorial stage leads to the first tier's first stage
      {20, -1},                      // the end of pack 0's last tier
      {42, -1},                      // a single bonus stage
      {51, -1},                      // a stage of an extra tier is in no walk
      {-1, -1}, {96, -1},
  };
  for (const auto& s : stages) EXPECT_EQ(kelvoGetNextStage(s[0]), s[1]) << s[0];
  // Tier pairs likewise: 29 leads to 30, and tier 30, tier 6, tier 14 and -1 lead nowhere.
  const int tiers[][2] = {{29, 30}, {30, -1}, {5, 6}, {6, -1}, {14, -1}, {-1, -1}};
  for (const auto& t : tiers) EXPECT_EQ(kelvoGetNextTier(t[0]), t[1]) << t[0];
}

// ---- prices -------------------------------------------------------------------

TEST_F(Progress, StageAndSlotPrices) {
  // Rows are stage price p, the expected stage unlock price and slot unlock price. The expected
  // values follow max(2, p) and max(2, p / 2) with integer division: p = 3 gives 3 and max(2, 1) =
  // 2, and p = 12 gives 12 and 6.
  const struct {
    int price, unlock, slot;
  } cases[] = {{0, 2, 2}, {1, 2, 2}, {2, 2, 2}, {3, 3, 2}, {5, 5, 2}, {6, 6, 3}, {12, 12, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.price);
    // Level 386 belongs to stage 90; the solution hint price is the stage price as written.
    kelvoTestStages()[90].price = c.price;
    EXPECT_EQ(kelvoGetStagePrice(90, 386), c.price);
    EXPECT_EQ(kelvoGetStageUnlockPrice(90), c.unlock);
    EXPECT_EQ(kelvoGetLevelUnlockPrice(90), c.slot);
  }
}

// The rows follow price minus half the lower tier's price (integer division) when the lower tier
// is unlocked: 15 - 10/2 = 10, 10 - 15/2 = 3, and 2 - 5 is raised to 2. A locked lower tier leaves
// the price alone, and tier 20 gets no discount from tier 19.
TEST_F(Progress, TierUnlockPriceDiscount) {
  const struct {
    const char* name;
    int tier, price, lowerPrice;
    bool lowerUnlocked;
    int expected;
  } cases[] = {
      {"discounted by half the lower tier's price", 22, 15, 10, true, 10},
      {"a dearer lower tier", 22, 10, 15, true, 3},
      {"raised to the minimum", 22, 2, 10, true, 2},
      {"lower tier still locked", 22, 15, 10, false, 15},
      {"free without a discount stays free", 22, 0, 10, false, 0},
      // The first tier of its own pack has nothing before it, whatever the
      // pack being played (the current pack here is this edition's).
      {"a pack's first tier", 20, 15, 10, true, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kelvoInitState();
    // Both this tier's row and the row below it are edited, and the lower tier's unlock is set or
    // cleared on the freshly initialised profile.
    kelvoTestTiers()[c.tier].unlockPrice = c.price;
    kelvoTestTiers()[c.tier - 1].unlockPrice = c.lowerPrice;
    profile().tierUnlocked[c.tier - 1] = c.lowerUnlocked ? 1 : 0;
    EXPECT_EQ(kelvoGetTierUnlockPrice(c.tier), c.expected);
  }
}

// Rows are stage price, secret level, half-price mode, then the expected jewel and portal prices.
// The portal rows follow max(8, 2 × price), so 3 gives 8 and 6 gives 12, and a secret level prices
// the jewel like the portal. Half price halves with integer division (3 gives 1, 8 gives 4) but
// never goes below 1: price 1 stays 1.
TEST_F(Progress, LocationHintPrices) {
  const struct {
    int stagePrice;
    bool secretLevel, halfPrice;
    int jewel, portal;
  } cases[] = {
      {3, false, false, 3, 8}, {3, false, true, 1, 4},  {1, false, false, 1, 8}, {1, false, true, 1, 4},
      {6, false, false, 6, 12}, {6, false, true, 3, 6}, {3, true, false, 8, 8},  {3, true, true, 4, 4},
      {6, true, false, 12, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stagePrice << (c.secretLevel ? " secret" : "") << (c.halfPrice ? " half" : ""));
    kelvoTestStages()[90].price = c.stagePrice;
    // Variant 1 is the half-price case in these rows; TearDown restores the saved variant.
    g_engine.systemVariant = c.halfPrice ? 1 : 0;
    // Level 386's flags are saved before each row overwrites them and written back at the row's
    // end, so the rows and the tests after them see its table flags.
    const int flags = g_levelMaps[386].flags;
    g_levelMaps[386].flags = c.secretLevel ? KELVOLEVEL_FLAG_SECRET : 0;
    profile().currentLevel = 386;
    EXPECT_EQ(kelvoGetJewelLocationPrice(90, 386), c.jewel);
    EXPECT_EQ(kelvoGetPortalLocationPrice(90, 386), c.portal);
    EXPECT_EQ(kelvoGetStagePrice(90, 386), c.stagePrice) << "the solution hint is never halved";
    g_levelMaps[386].flags = flags;
  }
}

// Rows are the purchase count stored for level 390, the hint asked for, the level flags and the
// expected answer. The rows show a hint as free when its number is at most the count bought,
// except hint 2, and a tutorial level shows hint 0 with nothing bought.
TEST_F(Progress, HintShownForFree) {
  const struct {
    int bought, hint, levelFlags;
    bool expected;
  } cases[] = {
      {-1, 0, 0, false}, {0, 0, 0, true}, {0, 1, 0, false}, {1, 1, 0, true}, {3, 3, 0, true},
      {3, 2, 0, false},  // the jewel location has its own purchase
      {-1, 0, KELVOLEVEL_FLAG_TUTORIAL, true}, {-1, 2, KELVOLEVEL_FLAG_TUTORIAL, false},
  };
  // Saved once and restored after the loop, because each row overwrites the flags.
  const int flags = g_levelMaps[390].flags;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bought << " " << c.hint << " " << c.levelFlags);
    profile().hintsUnlocked[390] = c.bought;
    g_levelMaps[390].flags = c.levelFlags;
    EXPECT_EQ(kelvoIsHintUnlocked(c.hint, 390), c.expected);
  }
  g_levelMaps[390].flags = flags;
  // A level of -1 shows no hint.
  EXPECT_FALSE(kelvoIsHintUnlocked(0, -1));
}

// A new profile holds 10 tokens: 10 + 5 = 15, spending 15 leaves 0, and then a spend of 1 and both
// negative amounts are refused without touching any total. The additions and subtractions counters
// (15 and 15) still differ by exactly the balance, and none of these calls asks for a save.
TEST_F(Progress, TokensKeepTheirTotalsAndNeverGoNegative) {
  EXPECT_EQ(profile().hintTokens, 10);
  EXPECT_TRUE(kelvoAddHintTokens(5));
  EXPECT_TRUE(kelvoSpendHintTokens(15));
  EXPECT_EQ(profile().hintTokens, 0);
  EXPECT_FALSE(kelvoSpendHintTokens(1)) << "a short balance refuses";
  EXPECT_FALSE(kelvoSpendHintTokens(-3));
  EXPECT_FALSE(kelvoAddHintTokens(-3));
  EXPECT_EQ(profile().hintTokens, 0);
  EXPECT_EQ(profile().hintTokensAdditions, 15);
  EXPECT_EQ(profile().hintTokensSubtractions, 15);
  EXPECT_EQ(profile().hintTokensAdditions - profile().hintTokensSubtractions, profile().hintTokens);
  EXPECT_FALSE(g_kelvoState.saveRequested) << "callers request the save";
}

// A marked stage is unlocked by the rules but drawn closed until its marker is consumed. A consume
// of the wrong kind returns false and leaves the marker, and the right one clears g_newUnlock.set.
TEST_F(Progress, NewUnlockMarker) {
  profile().stageUnlocked[7] = 1;
  kelvoMarkNewUnlock(KELVO_NEW_UNLOCK_STAGE, 7);
  EXPECT_TRUE(kelvoIsStageUnlocked(7, false));
  EXPECT_FALSE(kelvoIsStageShownUnlocked(7)) << "drawn closed until its animation plays";
  EXPECT_FALSE(kelvoConsumeNewUnlock(KELVO_NEW_UNLOCK_TIER, 7));
  EXPECT_TRUE(kelvoIsNewUnlock(KELVO_NEW_UNLOCK_STAGE, 7));
  EXPECT_TRUE(kelvoConsumeNewUnlock(KELVO_NEW_UNLOCK_STAGE, 7));
  EXPECT_FALSE(g_newUnlock.set);
  EXPECT_TRUE(kelvoIsStageShownUnlocked(7));
  // Only the newest unlock is remembered.
  kelvoMarkNewUnlock(KELVO_NEW_UNLOCK_STAGE, 7);
  // The marker holds one unlock, so marking tier 29 drops stage 7's: stage 7 is drawn open again
  // while tier 29 is drawn closed.
  kelvoMarkNewUnlock(KELVO_NEW_UNLOCK_TIER, 29);
  EXPECT_FALSE(kelvoIsNewUnlock(KELVO_NEW_UNLOCK_STAGE, 7));
  EXPECT_FALSE(kelvoIsTierShownUnlocked(29));
  EXPECT_TRUE(kelvoIsStageShownUnlocked(7));
}

// ---- counts and queries -------------------------------------------------------

TEST_F(Progress, SolvedStatesAndCounts) {
  // The rows show a stage's solved state as the lowest of its levels: all at 2 gives 2, one level
  // at 1 gives 1, and a finished level whose score is 0 gives 0 while the stage still counts as
  // complete.
  finishStage(88, 2);
  EXPECT_EQ(kelvoGetStageSolvedState(88), 2);
  profile().levelsCompleted[383] = 1;
  EXPECT_EQ(kelvoGetStageSolvedState(88), 1);
  profile().levelScore[383] = 0;
  EXPECT_TRUE(kelvoIsStageComplete(88));
  EXPECT_EQ(kelvoGetStageSolvedState(88), 0) << "a finished level without a score";
  EXPECT_EQ(kelvoGetTierSolvedState(29), 0);
  EXPECT_EQ(kelvoGetStageSolvedState(96), 0);
  EXPECT_FALSE(kelvoIsStageComplete(-1));

  // With no stages, the tier's state is 2, its score 0 and the par sum written as 0; numStages
  // goes back to 4 afterwards.
  kelvoTestTiers()[29].numStages = 0;
  int parSum = -1;
  EXPECT_EQ(kelvoGetTierSolvedState(29), 2) << "a tier with no stages";
  EXPECT_EQ(kelvoGetTierScore(29, &parSum), 0);
  EXPECT_EQ(parSum, 0);
  EXPECT_EQ(kelvoGetTierSolvedState(-1), 0);
  kelvoTestTiers()[29].numStages = 4;

  // 77 is a sentinel: pack 3 never writes the total. Pack 5 has 32 levels (8 stages of 4), 4 at
  // state 1 or more and 3 at state 2 or more, because level 383 was lowered to 1.
  int count = 77;
  EXPECT_TRUE(kelvoIsPackFinished(3)) << "a pack that is never available";
  EXPECT_EQ(kelvoCountPackLevels(3, 1, &count, true, true, false), 0);
  EXPECT_EQ(count, 77);
  EXPECT_EQ(kelvoCountPackLevels(5, 1, &count, false, false, false), 4);
  EXPECT_EQ(count, 32);
  EXPECT_EQ(kelvoCountPackLevels(5, 2, &count, false, false, false), 3);
  EXPECT_FALSE(kelvoIsPackFinished(5));
}

// Tier 20 is pack 4's first tier. With true, all three maps count, 2 + 1 + 3; with false, only
// completed levels count. Secret level 368 counts alone, though its parent 237 is not finished.
TEST_F(Progress, PearlsCountLinkedSecretLevels) {
  // Two levels of pack 4's first tier with crystals, one of them the parent of
  // a secret level (237 links 368 in the tables).
  const int parentLink = g_levelMaps[237].linkedLevel;
  ASSERT_EQ(parentLink, 368);
  ASSERT_TRUE(kelvoRunLoadRecord(259, "5 5 3 1 0\n14 14 14 14 14\n14 49 23 23 14\n14 14 14 14 14\n", 0));
  ASSERT_TRUE(kelvoRunLoadRecord(237, "5 5 3 1 0\n14 14 14 14 14\n14 49 0 23 14\n14 14 14 14 14\n", 0));
  ASSERT_TRUE(kelvoRunLoadRecord(368, "5 5 3 1 0\n14 14 14 14 14\n14 23 23 23 14\n14 14 14 14 14\n", KELVOLEVEL_FLAG_SECRET));
  // The table's link from 237 to 368 is written back after the records are loaded, so the count
  // follows it.
  g_levelMaps[237].linkedLevel = parentLink;
  EXPECT_EQ(kelvoGetTierPearls(&profile(), 20, true), 2 + 1 + 3);
  EXPECT_EQ(kelvoGetTierPearls(&profile(), 20, false), 0);
  profile().levelsCompleted[368] = 1;
  EXPECT_EQ(kelvoGetTierPearls(&profile(), 20, false), 3) << "the secret level counts without its parent";
  profile().levelsCompleted[259] = 2;
  EXPECT_EQ(kelvoGetTierPearls(&profile(), 20, false), 5);
  EXPECT_EQ(kelvoGetTierPearls(&profile(), -1, true), 0);
  // The loaded maps are cleared so later tests see none of them, and the link is written back
  // after the reset.
  for (int level : {259, 237, 368}) g_levelMaps[level].reset();
  g_levelMaps[237].linkedLevel = parentLink;
}

// The current pack has 32 jewels and none collected. Level 382, in stage 88, is the one collected
// here, and it shows in list entry 1. Entries 0 to 31 exist, one per level, and entry 32 is null.
TEST_F(Progress, JewelsAndTheJewelList) {
  int count = -1;
  EXPECT_EQ(kelvoCountCurrentPackJewels(&count, true), 0);
  EXPECT_EQ(count, 32);
  profile().jewelCollected[382] = 1;
  EXPECT_EQ(kelvoCountCurrentPackJewels(&count, false), 1);
  EXPECT_TRUE(kelvoLevelHasJewel(382, 88));
  EXPECT_EQ(kelvoCountPackJewels(2, &count, true), 0) << "a pack without jewels";
  EXPECT_EQ(count, 0);
  int hero = -1;
  bool collected = false;
  ASSERT_NE(kelvoGetJewelListEntry(1, &hero, &collected), nullptr);
  EXPECT_EQ(hero, 0);
  EXPECT_TRUE(collected);
  ASSERT_NE(kelvoGetJewelListEntry(4, &hero, &collected), nullptr);
  EXPECT_EQ(hero, 1) << "the second stage's first jewel";
  EXPECT_FALSE(collected);
  EXPECT_NE(kelvoGetJewelListEntry(31, &hero, &collected), nullptr);
  EXPECT_EQ(kelvoGetJewelListEntry(32, &hero, &collected), nullptr) << "no end-scene jewel in this pack";
}

// Pack 5, this edition's, is the current pack on a fresh profile; an unlisted stage maps to tier
// 0, and an out-of-range stage or tier gives level 0 or stage -1.
TEST_F(Progress, ContentQueries) {
  EXPECT_EQ(kelvoGetCurrentContentPack(), 5);
  EXPECT_EQ(kelvoGetStageTier(92), 30);
  EXPECT_EQ(kelvoGetStageTier(-5), 0) << "a stage no tier lists";
  EXPECT_EQ(kelvoGetStageLevel(96, 0), 0);
  EXPECT_EQ(kelvoGetStageLevel(89, 3), 390);
  EXPECT_EQ(kelvoGetTierStage(-1, 0), -1);
  EXPECT_TRUE(kelvoIsLastStageOfTier(91));
  EXPECT_EQ(kelvoGetPackFinalStage(5), 95);
  EXPECT_TRUE(kelvoIsAnyPackFinalStage(95));
  EXPECT_FALSE(kelvoIsAnyPackFinalStage(94));
  EXPECT_FALSE(kelvoCanSwitchPack());
  EXPECT_FLOAT_EQ(kelvoGetCurrentTierMessageDelay(), 0.4f);

  // A tier past the table and a null profile both fall back to pack 0, and a profile index of 7
  // leaves the current profile at 0.
  profile().currentTier = 999;  // from a damaged save
  EXPECT_EQ(kelvoGetCurrentContentPack(), 0);
  g_currentProfile = nullptr;
  EXPECT_EQ(kelvoGetCurrentContentPack(), 0);
  kelvoSetCurrentProfile(7);
  EXPECT_EQ(g_kelvoState.currentProfile, 0);

  // With this edition's content flags the camera range is -19 to -11; with no flags it becomes the
  // inverted pair 1000 and -1000, lo above hi.
  float lo = 0, hi = 0;
  kelvoGetPackCameraRange(&lo, &hi, false);
  EXPECT_FLOAT_EQ(lo, -19.0f);
  EXPECT_FLOAT_EQ(hi, -11.0f);
  g_kelvoState.contentFlags = 0;
  kelvoGetPackCameraRange(&lo, &hi, false);
  EXPECT_FLOAT_EQ(lo, 1000.0f);
  EXPECT_FLOAT_EQ(hi, -1000.0f);

  // The main menu's pack switch from pack 0 with neither pack 1 nor 2 owned.
  kelvoInitState();
  g_kelvoState.contentFlags = 0x1 | KELVO_EDITION_CONTENT_BIT;
  profile().currentTier = 0;
  kelvoSwitchToOtherPack();
  EXPECT_EQ(kelvoGetCurrentContentPack(), 1);
  EXPECT_EQ(uiGetCurrentPage(), 7);
  EXPECT_TRUE(profile().profileFlags & KELVO_PACK_SWITCHED_BIT);

  // Stage 13's purchase prompt is not offered while pack 1 is owned, and no
  // later row is asked for that stage.
  profile().currentStage = 13;
  // Bit 0x2 is the one this case treats as pack 1 being owned.
  g_kelvoState.contentFlags |= 0x2;
  EXPECT_EQ(kelvoGetStagePrompt(), -1);
  g_kelvoState.contentFlags &= ~0x2;
  EXPECT_EQ(kelvoGetStagePrompt(), 0);
}

// Stage 89 with 4 gives empty text and name id 1364, and tutorial stage 44 gives the tutorial
// description id.
TEST_F(Progress, LevelDescription) {
  int nameId = -1;
  const std::string text = kelvoGetLevelDescription(89, 4, &nameId);
  EXPECT_EQ(text, "");
  EXPECT_EQ(nameId, 1364);
  kelvoGetLevelDescription(44, 0, &nameId);
  EXPECT_EQ(nameId, KELVO_LEVEL_DESC_TUTORIAL);
}

// ---- completion ---------------------------------------------------------------

// Par 1: the hero reaches the drop with one move to the right; down, right,
// up takes three.
const char* PLAY_MAP =
    "5 6 4 1\n1\n1\n0\n"
    "14 14 14 14 14 14\n14 49 0 0 23 14\n14 0 0 0 0 14\n14 14 14 14 14 14\n";

// play() points the profile's tier, stage, level and pane at one slot, loads PLAY_MAP into that
// level, starts it on g_playGame and makes one move (par, state 2, score 1) or three (state 1,
// score 3). Completion then goes through the rules, as in the game.
class Completion : public Progress {
 protected:
  // Plays the current profile's level to completion through the rules.
  void play(int stage, int slot, bool perfect) {
    const int level = g_stages[stage].levels[slot];
    profile().currentTier = kelvoGetStageTier(stage);
    profile().currentStage = stage;
    profile().currentLevel = level;
    profile().currentPane = slot;
    ASSERT_TRUE(kelvoRunLoadRecord(level, PLAY_MAP, 0));
    ASSERT_TRUE(kelvoRunStartLevel(game, level, stage, DT));
    if (perfect) {
      kelvoRunMove(game, 0, KELVO_MOVE_RIGHT, DT);
    } else {
      for (int move : {KELVO_MOVE_DOWN, KELVO_MOVE_RIGHT, KELVO_MOVE_UP}) kelvoRunMove(game, 0, move, DT);
    }
    ASSERT_TRUE(game->isWon()) << kelvoRunDescribe(game);
  }
  kelvoGame* game = &g_playGame;
};

// First run, not perfect: state 1, score 3, no tokens and only the first-time finished event. Then
// a perfect run raises it to state 2 and score 1, remembers 3 as the previous score, and pays 1
// token (10 to 11), with three events in that order.
TEST_F(Completion, BestResultsAreReplacedOnlyByBetterOnes) {
  play(88, 0, false);
  EXPECT_EQ(profile().levelsCompleted[381], 1);
  EXPECT_EQ(profile().levelScore[381], 3);
  EXPECT_EQ(profile().replays[381].getNumMoves(), 3);
  EXPECT_EQ(g_kelvoState.resultTokensAwarded, 0);
  EXPECT_EQ(s_events, (std::vector<std::string>{"GAME_LEVEL_FINISHED_FT"}));
  EXPECT_TRUE(g_kelvoState.saveRequested);
  EXPECT_EQ(uiGetCurrentPage(), KELVO_PAGE_LEVELCOMPLETE);

  s_events.clear();
  play(88, 0, true);
  EXPECT_EQ(profile().levelsCompleted[381], 2);
  EXPECT_EQ(profile().levelScore[381], 1);
  EXPECT_EQ(profile().replays[381].getNumMoves(), 1);
  EXPECT_EQ(g_kelvoState.resultPreviousScore, 3);
  EXPECT_EQ(g_kelvoState.resultTokensAwarded, 1);
  EXPECT_EQ(profile().hintTokens, 11);
  EXPECT_EQ(s_events, (std::vector<std::string>{"GAME_LEVEL_PERFECT_FT", "GAME_LEVEL_PERFECT", "GAME_LEVEL_FINISHED"}));

  // A worse run after a perfect one changes neither the state, the score, the replay nor the
  // tokens.
  play(88, 0, false);
  EXPECT_EQ(profile().levelsCompleted[381], 2) << "never lowered";
  EXPECT_EQ(profile().levelScore[381], 1);
  EXPECT_EQ(profile().replays[381].getNumMoves(), 1);
  EXPECT_EQ(g_kelvoState.resultTokensAwarded, 0);
  EXPECT_EQ(profile().hintTokens, 11);

  // A tie replaces the replay: mark the stored one to see it go.
  profile().replays[381].set(0, KELVO_MOVE_LEFT, 3, 9.0f);
  play(88, 0, true);
  EXPECT_EQ(profile().replays[381].getMove(0), KELVO_MOVE_RIGHT);
  EXPECT_EQ(profile().replays[381].getHeroUsed(0), 0);
  EXPECT_EQ(profile().hintTokens, 11) << "a first perfect pays once";
}

// Stages 88 to 95 are played in order, four slots each. Before each play the current stage and
// slot must be open and the next ones closed. (stage + slot) % 2 makes half the runs perfect, 16
// of 32, and each perfect pays one token.
TEST_F(Completion, PlayThroughOfThisEditionsPack) {
  ASSERT_EQ(kelvoGetCurrentContentPack(), 5);
  const int tokensAtStart = profile().hintTokens;
  int perfects = 0;
  for (int stage = 88; stage <= 95; ++stage) {
    SCOPED_TRACE(stage);
    ASSERT_TRUE(kelvoIsStageUnlocked(stage, false));
    ASSERT_FALSE(kelvoIsStageUnlocked(stage + 1, false)) << "opened too early";
    for (int slot = 0; slot < 4; ++slot) {
      SCOPED_TRACE(slot);
      ASSERT_TRUE(kelvoIsLevelSlotUnlocked(stage, slot));
      if (slot < 3) {
        EXPECT_FALSE(kelvoIsLevelSlotUnlocked(stage, slot + 1));
      }
      // Cleared before every play, so the check below sees only that play's value; only slot 3
      // sets it.
      g_kelvoState.stageJustCompleted = false;
      const bool perfect = (stage + slot) % 2 == 0;
      play(stage, slot, perfect);
      perfects += perfect ? 1 : 0;
      EXPECT_EQ(profile().levelsCompleted[g_stages[stage].levels[slot]], perfect ? 2 : 1);
      EXPECT_EQ(g_kelvoState.resultTokensAwarded, perfect ? 1 : 0);
      EXPECT_EQ(g_kelvoState.stageJustCompleted, slot == 3);
      EXPECT_TRUE(g_kelvoState.resultNextStageWasLocked);
    }
    // Finishing stage 91 finishes tier 29, so the marker names tier 30 instead of stage 92;
    // consuming it draws the tier open.
    if (stage == 91) {
      // The whole first tier finished opens the second tier, which is marked
      // rather than its first stage.
      EXPECT_TRUE(kelvoIsTierUnlocked(30, false));
      EXPECT_TRUE(kelvoIsNewUnlock(KELVO_NEW_UNLOCK_TIER, 30));
      EXPECT_FALSE(kelvoIsTierShownUnlocked(30));
      EXPECT_TRUE(kelvoConsumeNewUnlock(KELVO_NEW_UNLOCK_TIER, 30));
      EXPECT_TRUE(kelvoIsTierShownUnlocked(30));
    } else if (stage < 95) {
      EXPECT_TRUE(kelvoIsNewUnlock(KELVO_NEW_UNLOCK_STAGE, stage + 1));
    }
    EXPECT_EQ(g_kelvoState.packJustFinished, stage == 95);
    EXPECT_EQ(profile().complete, stage == 95);
  }
  EXPECT_TRUE(kelvoIsPackFinished(5));
  EXPECT_EQ(profile().hintTokens, tokensAtStart + perfects);
  EXPECT_EQ(profile().tierImproved[29], 1);
  EXPECT_EQ(profile().tierImproved[30], 1);
  int count = 0;
  EXPECT_EQ(kelvoCountPackLevels(5, 1, &count, false, false, false), 32);
  EXPECT_EQ(kelvoCountPackLevels(5, 2, &count, false, false, false), perfects);
  // Every level map is cleared, because play() loaded PLAY_MAP into all 32 levels of the pack.
  for (int level = 0; level < KELVO_NUM_LEVELS; ++level) g_levelMaps[level].reset();
}

// kelvoLevelCompleted is called directly here, with no play. A tutorial level reaches state 2, but
// the balance stays at the new profile's 10.
TEST_F(Completion, TutorialStagesAndStoryLevels) {
  // A first perfect in a tutorial stage earns nothing (the maps of that pack
  // are not loaded, so par is 0 and zero moves are perfect).
  profile().currentTier = 16;
  profile().currentStage = 44;
  profile().currentLevel = 183;
  kelvoLevelCompleted(0, 0);
  EXPECT_EQ(profile().levelsCompleted[183], 2);
  EXPECT_EQ(g_kelvoState.resultTokensAwarded, 0);
  EXPECT_EQ(profile().hintTokens, 10);

  // A story level records its state and advances the story, nothing else.
  s_events.clear();
  // With the fake service reporting a story level, completion records state 2 and score 0, fires
  // no event, pays nothing and advances the story once.
  g_kelvoServiceLog.storyLevelActive = true;
  profile().currentStage = 88;
  profile().currentTier = 29;
  profile().currentLevel = 381;
  kelvoLevelCompleted(0, 0);
  EXPECT_EQ(profile().levelsCompleted[381], 2);
  EXPECT_EQ(profile().levelScore[381], 0);
  EXPECT_EQ(profile().hintTokens, 10);
  EXPECT_TRUE(s_events.empty());
  EXPECT_EQ(g_kelvoServiceLog.storyAdvances, 1);

  // A current level from a damaged save is not recorded anywhere.
  g_kelvoServiceLog.storyLevelActive = false;
  // Level 5000 is past the table; completion records nothing and logs the message below.
  profile().currentLevel = 5000;
  logCapture log;
  kelvoLevelCompleted(3, 0);
  EXPECT_TRUE(log.contains("no valid current level"));
}

// Each call adds one retry to the current level; with current level -1 the call has no expectation
// and only has to return.
TEST_F(Completion, RetriesCount) {
  profile().currentLevel = 382;
  kelvoAddLevelRetry();
  kelvoAddLevelRetry();
  EXPECT_EQ(profile().levelRetries[382], 2);
  profile().currentLevel = -1;
  kelvoAddLevelRetry();
}

}  // namespace
