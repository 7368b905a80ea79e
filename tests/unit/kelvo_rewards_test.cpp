// Awards, the store and the leaderboards. This edition's own pack has no
// awards and no boards, the store is switched off and no service signs in, so
// each is tried here against what it would meet elsewhere: a profile playing
// another edition's pack, a store manager that answers as told, and the
// online layer's test seam standing in for a signed-in service.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "online/online.h"
#include "online/store.h"
#include "puzzle/app/kelvo.h"
#include "puzzle/app/kelvoAwardDefs.h"
#include "puzzle/app/kelvoAwards.h"
#include "puzzle/app/kelvoCompensate.h"
#include "puzzle/app/kelvoLeaderboards.h"
#include "puzzle/app/kelvoStore.h"
#include "puzzle/pages/kelvoPagesStore.h"
#include "puzzle/rules/kelvoAwardIds_gen.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoPageIds.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoHeader.h"
#include "testsupport.h"
#include "ui/ui.h"
#include "ui/uipopup.h"
#include "util/serialise.h"
#include "util/str_util.h"

namespace {

const int TEST_NUM_PAGES = 64;
uiPageDef s_pages[TEST_NUM_PAGES];
const int TEST_NUM_TEXTS = 1400;
const char* s_texts[TEST_NUM_TEXTS];
const float FRAME = 0.5f;

// Texts by id; every id without one reads "t<id>".
class textTable {
 public:
  textTable() {
    m_owned.reserve(TEST_NUM_TEXTS);
    for (int i = 0; i < TEST_NUM_TEXTS; ++i) {
      m_owned.push_back("t" + std::to_string(i));
      s_texts[i] = m_owned.back().c_str();
    }
    for (int l = 0; l < LANGUAGE_NUM; ++l) {
      m_saved[l] = g_stringTable[l];
      g_stringTable[l] = s_texts;
    }
    m_savedNum = g_stringTableNum;
    g_stringTableNum = TEST_NUM_TEXTS;
  }
  ~textTable() {
    for (int l = 0; l < LANGUAGE_NUM; ++l) g_stringTable[l] = m_saved[l];
    g_stringTableNum = m_savedNum;
  }
  void set(int id, const char* text) { s_texts[id] = text; }

 private:
  std::vector<std::string> m_owned;
  const char** m_saved[LANGUAGE_NUM];
  int m_savedNum;
};

// A profile on its own playing pack `pack`, with every edition's packs owned.
class RewardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uiInit();
    uiSetup();
    uiRegisterPages(s_pages, TEST_NUM_PAGES);
    uiEnterPage(7, false);
    kelvoInitState();
    g_kelvoState.contentFlags = 0xff;
    kelvoSetCurrentProfile(0);
    playPack(1);
    g_kelvoHud.headerCurrent = 1.0e6f;  // the header fully shown: toasts may run
    enginePushDeltaSecs(FRAME);
    onlineTestSetService(ONLINE_PLATFORM_NONE, false);
  }
  void TearDown() override {
    enginePopDeltaSecs();
    onlineTestSetService(ONLINE_PLATFORM_NONE, false);
    while (uiPopupIsOpen()) uiPopupClose();
  }
  static void playPack(int pack) { g_currentProfile->currentTier = kelvoGetContentPackInfo(pack)->firstTier; }
  static awardState& state(int award) { return g_currentProfile->awards[award]; }
  static int tokens() { return g_currentProfile->hintTokens; }

  textTable m_texts;
};

// ---- the table --------------------------------------------------------------

TEST(AwardTable, SharedAwardAndPackSets) {
  EXPECT_EQ(g_awardDefs[34].packMask, 1 | 2 | 64);
  EXPECT_EQ(g_awardDefs[34].visibility, 2);
  for (int kind = 0; kind < ONLINE_NUM_PLATFORMS; ++kind) {
    onlineTestSetService(kind, true);
    EXPECT_EQ(onlineGetPlatformId(&g_awardDefs[34].platformIds), nullptr) << kind;
  }
  onlineTestSetService(ONLINE_PLATFORM_NONE, false);
  // Counters at most the target, and the float counters of play time.
  for (int award : {31, 71, 96}) EXPECT_EQ(g_awardDefs[award].comparison, 2) << award;
  EXPECT_EQ(g_awardDefs[21].counterKind, 2);
  EXPECT_FLOAT_EQ(g_awardDefs[21].targetFloat, 3600.0f);
  EXPECT_EQ(g_awardDefs[76].iconColumn, 5);
  EXPECT_EQ(g_awardDefs[76].iconRow, 3);
  EXPECT_EQ(g_awardDefs[104].packMask, 2);
  EXPECT_EQ(g_awardDefs[104].descriptionTextId, 1059);
}

// ---- earning -----------------------------------------------------------------

TEST_F(RewardsTest, AnAwardPaysOnce) {
  const int before = tokens();
  awardUnlock(54);
  awardUnlock(54);
  EXPECT_EQ(tokens(), before + g_awardDefs[54].reward);
  EXPECT_EQ(g_currentProfile->hintTokensShown, tokens());
  EXPECT_FLOAT_EQ(g_kelvoHud.tokenPulse, 0.5f);
  // A completed award read from a save is not earned again by its counter.
  state(57).complete = true;
  state(57).unlocked = false;
  awardSetCounterInt(57, 100);
  EXPECT_EQ(tokens(), before + g_awardDefs[54].reward);
}

TEST_F(RewardsTest, Comparisons) {
  struct {
    int award, value;
    bool earned;
  } cases[] = {
      {71, 7, false}, {71, 6, true},  // at most 6
      {58, 14, false}, {58, 15, true},  // at least 15
  };
  for (const auto& c : cases) {
    state(c.award) = awardState();
    awardSetCounterInt(c.award, c.value);
    EXPECT_EQ(state(c.award).complete, c.earned) << c.award << " " << c.value;
  }
}

TEST_F(RewardsTest, AnotherPacksAwardsAreInvisible) {
  // Pack 1: awards 0-33 and 72-103 belong to the other packs.
  const int before = tokens();
  for (int award : {0, 16, 33, 72, 81, 103}) {
    awardUnlock(award);
    awardSetCounterInt(award, 100000);
    EXPECT_FALSE(state(award).complete) << award;
    EXPECT_FALSE(awardIsListed(award)) << award;
    vec4 uv;
    EXPECT_FALSE(awardGetIconUV(award, uv)) << award;
  }
  EXPECT_EQ(tokens(), before);
  int done = 0, total = 0;
  awardCountCompleted(done, total);
  EXPECT_EQ(total, 38);  // 35..71 and 104; the shared award is not counted
  awardUnlock(35);
  awardCountCompleted(done, total);
  EXPECT_EQ(done, 1);
  // The shared award is listed only once earned, and is never counted.
  EXPECT_FALSE(awardIsListed(34));
  awardUnlock(34);
  EXPECT_TRUE(awardIsListed(34));
  awardCountCompleted(done, total);
  EXPECT_EQ(done, 1);
  // This edition's pack has no awards at all.
  playPack(5);
  awardCountCompleted(done, total);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(awardSumRewards(5), 0);
}

TEST_F(RewardsTest, ToastsQueueInNumberOrderAndWaitForPopups) {
  awardUnlock(56);
  awardUnlock(54);
  awardUnlock(55);
  std::vector<int> shown;
  int frames = 0;
  for (int f = 0; f < 40 && awardGetToastAward() >= 0; ++f) {
    if (shown.empty() || shown.back() != awardGetToastAward()) shown.push_back(awardGetToastAward());
    if (awardGetToastAward() == 54) ++frames;
    awardTick();
    if (f == 3) {
      // A popup stops the clock; the same toast resumes after it.
      uiPopup(0, "popup", -1, 1, 655, 0, 0, nullptr);
      const float left = state(54).displayTime;
      EXPECT_EQ(awardGetToastAward(), -1);
      awardTick();
      awardTick();
      EXPECT_FLOAT_EQ(state(54).displayTime, left);
      uiPopupClose();
    }
  }
  EXPECT_EQ(shown, (std::vector<int>{54, 55, 56}));
  EXPECT_EQ(frames, static_cast<int>(AWARD_TOAST_TIME / FRAME));
}

TEST_F(RewardsTest, ToastTextAndDescriptionFormats) {
  m_texts.set(242, "High five");
  m_texts.set(249, "Die %d times");
  m_texts.set(251, "Die %s times");  // a bad translation
  awardUnlock(54);
  EXPECT_STREQ(awardGetToastText(), "High five   +1 ^09\nt243");
  EXPECT_STREQ(awardGetDescription(57), "Die 5 times");
  EXPECT_STREQ(awardGetDescription(58), "Die %s times");
  vec4 uv;
  ASSERT_TRUE(awardGetToastIconUV(uv));
  // Award 54 sits at column 3, row 2 of pack 1's sheet of 8 rows.
  EXPECT_FLOAT_EQ(uv.x, 3.0f / 8.0f);
  EXPECT_FLOAT_EQ(uv.y, 2.0f / 8.0f);
  EXPECT_FLOAT_EQ(uv.w, 3.0f / 8.0f);
  // The keepsake pack's sheet has 4 rows: the shared award's row 7 is held to the last.
  playPack(4);
  ASSERT_TRUE(awardGetIconUV(34, uv));
  EXPECT_FLOAT_EQ(uv.y, 3.0f / 4.0f);
  EXPECT_FLOAT_EQ(uv.w, 1.0f);
}

TEST_F(RewardsTest, ReportsAreStaggeredAfterSignIn) {
  for (int award : {54, 55, 56, 61}) {
    state(award).complete = true;
    state(award).displayTime = 0.0f;
  }
  awardOnResume();
  awardTick();
  EXPECT_EQ(state(54).submitTimer, 0.0f);  // not signed in: nothing scheduled
  onlineTestSetService(ONLINE_PLATFORM_GAMECENTER, true);
  awardScheduleSubmissions();
  EXPECT_FLOAT_EQ(state(54).submitTimer, 1.0f);
  EXPECT_FLOAT_EQ(state(55).submitTimer, 13.5f);
  EXPECT_FLOAT_EQ(state(56).submitTimer, 16.0f);
  EXPECT_FLOAT_EQ(state(61).submitTimer, 18.5f);
  awardUnlock(62);
  EXPECT_FLOAT_EQ(state(62).submitTimer, 3.0f);
}

// Awards carry no service ids in this edition; these give some of them one
// for the service kind the tests sign in to, and take it back.
class awardIds {
 public:
  explicit awardIds(std::initializer_list<int> awards) : m_awards(awards) {
    m_names.reserve(m_awards.size());  // the table keeps pointers into the names
    for (int award : m_awards) {
      m_names.push_back("AW" + std::to_string(award));
      const_cast<kelvoAwardDef&>(g_awardDefs[award]).platformIds.ids[0] = m_names.back().c_str();
    }
  }
  ~awardIds() {
    for (int award : m_awards) const_cast<kelvoAwardDef&>(g_awardDefs[award]).platformIds.ids[0] = nullptr;
  }

 private:
  std::vector<int> m_awards;
  std::vector<std::string> m_names;
};

std::vector<std::string> reports() {
  std::vector<std::string> out;
  for (int i = 0; i < onlineTestGetReportCount(); ++i) out.push_back(onlineTestGetReport(i));
  return out;
}

// Completed awards wait for a sign-in; the sign-in schedules them, and each
// reaches the service with its id as its timer runs out. An award earned
// afterwards follows three seconds later; one without an id is never sent.
TEST_F(RewardsTest, ASignInSendsTheCompletedAwardsToTheServiceInTurn) {
  awardIds ids({54, 55, 62});
  for (int award : {54, 55, 56}) state(award).complete = true;  // 56 has no id
  awardOnResume();
  onlineTestClearReports();
  for (int f = 0; f < 4; ++f) awardTick();
  EXPECT_TRUE(reports().empty()) << "sent while signed out";
  onlineTestSetService(ONLINE_PLATFORM_GAMECENTER, true);
  // Seconds after the sign-in at which each report arrived.
  std::vector<float> at;
  float t = 0.0f;
  auto run = [&](float seconds) {
    for (float end = t + seconds; t < end - 1e-4f;) {
      awardTick();
      t += FRAME;
      while (at.size() < reports().size()) at.push_back(t);
    }
  };
  run(15.0f);
  EXPECT_EQ(reports(), (std::vector<std::string>{"AW54", "AW55"}));
  EXPECT_EQ(at, (std::vector<float>{1.0f, 13.5f}));
  awardUnlock(62);
  const float earned = t;
  run(10.0f);
  EXPECT_EQ(reports(), (std::vector<std::string>{"AW54", "AW55", "AW62"}));
  ASSERT_EQ(at.size(), 3u);
  EXPECT_FLOAT_EQ(at[2] - earned, 3.0f);
  // Signed in all along: nothing is scheduled twice.
  run(20.0f);
  EXPECT_EQ(reports().size(), 3u);
}

// Nothing is earned or counted while a tutorial stage is played on the
// level page; elsewhere, and on other stages, awards go on.
TEST_F(RewardsTest, ATutorialStageOnTheLevelPageEarnsAndCountsNothing) {
  int tutorial = -1, ordinary = -1;
  for (int stage = 0; stage < KELVO_NUM_STAGES; ++stage) {
    if (kelvoIsStageTutorial(stage) && tutorial < 0) tutorial = stage;
    if (!kelvoIsStageTutorial(stage) && ordinary < 0) ordinary = stage;
  }
  ASSERT_GE(tutorial, 0);
  const struct {
    int page, stage;
    bool enabled;
  } cases[] = {{KELVO_PAGE_GAME, tutorial, false}, {KELVO_PAGE_GAME, ordinary, true}, {7, tutorial, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("page " + std::to_string(c.page) + " stage " + std::to_string(c.stage));
    uiEnterPage(c.page, false);
    g_currentProfile->currentStage = c.stage;
    EXPECT_EQ(awardsEnabled(), c.enabled);
    state(54) = awardState();
    state(57) = awardState();
    const int before = tokens();
    awardUnlock(54);
    awardIncrement(57);
    EXPECT_EQ(state(54).complete, c.enabled);
    EXPECT_EQ(tokens(), before + (c.enabled ? g_awardDefs[54].reward : 0));
    EXPECT_EQ(state(57).counterSet, c.enabled);
  }
}

// A jewel collected in play counts toward the pack's jewel awards: the first
// one, the count, and all of them.
TEST_F(RewardsTest, CollectedJewelsEarnTheJewelAwards) {
  playPack(4);
  int total = 0;
  ASSERT_EQ(kelvoCountCurrentPackJewels(&total, false), 0);
  ASSERT_GT(total, 1);
  std::vector<int> jewelLevels;
  const kelvoContentPack* pack = kelvoGetCurrentContentPackInfo();
  for (int tier = pack->firstTier; tier <= pack->lastTier; ++tier)
    for (int i = 0; i < kelvoGetTierNumStages(tier); ++i)
      for (int slot = 0; slot < 4; ++slot) {
        const int stage = kelvoGetTierStage(tier, i);
        const int level = kelvoGetStageLevel(stage, slot);
        if (kelvoLevelHasJewel(level, stage)) jewelLevels.push_back(level);
      }
  ASSERT_GE((int)jewelLevels.size(), 2);
  kelvoGame* game = kelvoGetGame(KELVOGAME_PLAY_SLOT);
  kelvoSetCurrentGame(game);
  auto collect = [game](int level) {
    game->levelId = level;
    kelvoJewelCollected();
  };
  collect(jewelLevels[0]);
  EXPECT_TRUE(state(KELVOAWARD_KT_JACKDAW).complete);
  EXPECT_EQ(state(KELVOAWARD_KT_JEWELLER).counterInt, 1);
  EXPECT_FALSE(state(KELVOAWARD_KT_ROYAL).complete);
  collect(jewelLevels[1]);
  EXPECT_EQ(state(KELVOAWARD_KT_JEWELLER).counterInt, 2);
  EXPECT_FALSE(state(KELVOAWARD_KT_ROYAL).complete);
  // The last of them (the pack counts jewels beyond its stages' too).
  for (int level = 0; level < KELVO_NUM_LEVELS; ++level) g_currentProfile->jewelCollected[level] = 1;
  g_currentProfile->jewelCollected[jewelLevels.back()] = 0;
  collect(jewelLevels.back());
  EXPECT_EQ(state(KELVOAWARD_KT_JEWELLER).counterInt, total);
  EXPECT_TRUE(state(KELVOAWARD_KT_ROYAL).complete);
  EXPECT_FALSE(state(KELVOAWARD_K2_HEIST).complete) << "another pack's award";
}

// The play-time awards follow the profile's total play time, frame by frame.
TEST_F(RewardsTest, PlayTimeEarnsItsAwardsAsItPasses) {
  playPack(0);
  const struct {
    float seconds;
    bool keepGoing, timeFlies, highStamina;
  } cases[] = {{599.0f, false, false, false},
               {600.0f, true, false, false},
               {1800.0f, true, true, false},
               {3599.0f, true, true, false},
               {3600.0f, true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    g_currentProfile->playTime = c.seconds;
    awardTick();
    EXPECT_EQ(state(KELVOAWARD_K1_KEEP_GOING).complete, c.keepGoing);
    EXPECT_EQ(state(KELVOAWARD_K1_TIME_FLIES).complete, c.timeFlies);
    EXPECT_EQ(state(KELVOAWARD_K1_HIGH_STAMINA).complete, c.highStamina);
  }
}

TEST_F(RewardsTest, OldSaveReadsOnlyItsAwardsAndMergesKeepTheBest) {
  auto write = [](int version, const std::function<void(kelvoProfile&)>& fill) {
    kelvoProfile p;
    fill(p);
    g_kelvoState.saveVersion = version;
    serialiseBuffer* b = g_serialiseBufferPool.createBuffer(0, 1 << 20);
    EXPECT_TRUE(b->begin(SERIALISE_ACTION_SAVE));
    awardSerialise(&p, b, nullptr);
    EXPECT_TRUE(b->end());
    return b;
  };
  auto all = [](kelvoProfile& p) {
    for (awardState& a : p.awards) {
      a.complete = true;
      a.counterInt = 3;
      a.counterSet = true;
    }
  };
  serialiseBuffer* full = write(18, all);
  // Read back as a version-7 state: the first 34 awards only.
  kelvoProfile read;
  g_kelvoState.saveVersion = 7;
  ASSERT_TRUE(full->begin(SERIALISE_ACTION_LOAD));
  awardSerialise(&read, full, nullptr);
  full->end();
  EXPECT_TRUE(read.awards[33].complete);
  EXPECT_FALSE(read.awards[34].complete);
  EXPECT_FALSE(read.awards[104].complete);
  g_serialiseBufferPool.freeBuffer(full);

  // Merge: an award earned on either side stays, the higher counter wins.
  serialiseBuffer* mine = write(18, [](kelvoProfile& p) {
    p.awards[1].complete = true;
    p.awards[2].counterInt = 9;
    p.awards[2].counterSet = true;
  });
  serialiseBuffer* theirs = write(18, [](kelvoProfile& p) {
    p.awards[3].complete = true;
    p.awards[2].counterInt = 4;
    p.awards[2].counterSet = true;
  });
  kelvoProfile merged;
  ASSERT_TRUE(mine->begin(SERIALISE_ACTION_LOAD));
  ASSERT_TRUE(theirs->begin(SERIALISE_ACTION_LOAD));
  awardSerialise(&merged, mine, theirs);
  EXPECT_TRUE(merged.awards[1].complete);
  EXPECT_TRUE(merged.awards[3].complete);
  EXPECT_EQ(merged.awards[2].counterInt, 9);
  g_serialiseBufferPool.freeBuffer(mine);
  g_serialiseBufferPool.freeBuffer(theirs);
}

TEST_F(RewardsTest, CompensationRunsOncePerLoadedState) {
  // Profile 1 earned awards of pack 1 before awards paid.
  g_kelvoState.profiles[1].currentTier = kelvoGetContentPackInfo(1)->firstTier;
  g_kelvoState.profiles[1].awards[35].complete = true;  // 1 token
  g_kelvoState.profiles[1].awards[46].complete = true;  // 10 tokens
  g_kelvoState.profiles[0].awards[35].complete = true;  // profile 0 plays pack 1 too
  const int t0 = g_kelvoState.profiles[0].hintTokens, t1 = g_kelvoState.profiles[1].hintTokens;
  g_kelvoState.achievementsCompensated = false;
  kelvoCompensateAwardsOnce(true);
  EXPECT_EQ(g_kelvoState.profiles[1].hintTokens, t1 + 11);
  EXPECT_EQ(g_kelvoState.profiles[0].hintTokens, t0 + 1);
  EXPECT_EQ(g_currentProfile, &g_kelvoState.profiles[0]);
  EXPECT_TRUE(g_kelvoState.achievementsCompensated);
  EXPECT_TRUE(uiPopupStored());
  kelvoCompensateAwardsOnce(true);
  EXPECT_EQ(g_kelvoState.profiles[1].hintTokens, t1 + 11);
}

TEST_F(RewardsTest, LastTierCountsOnlyTowardTheWholePack) {
  // Pack 0's tier t earns award t + 5, except its last tier, whose number
  // would be the whole-pack award's.
  playPack(0);
  const kelvoContentPack* pack = kelvoGetContentPackInfo(0);
  const int last = pack->lastTier;
  for (int k = 0; k < kelvoGetTierNumStages(last); ++k)
    for (int l = 0; l < KELVO_LEVELS_PER_STAGE; ++l) {
      const int level = kelvoGetStageLevel(kelvoGetTierStage(last, k), l);
      if (level >= 0) g_currentProfile->levelsCompleted[level] = 1;
    }
  awardRecount();
  EXPECT_FALSE(state(last + 5).complete);
  EXPECT_FALSE(state(11).complete);
  // The tier before it earns its own award.
  for (int k = 0; k < kelvoGetTierNumStages(last - 1); ++k)
    for (int l = 0; l < KELVO_LEVELS_PER_STAGE; ++l) {
      const int level = kelvoGetStageLevel(kelvoGetTierStage(last - 1, k), l);
      if (level >= 0) g_currentProfile->levelsCompleted[level] = 1;
    }
  awardRecount();
  EXPECT_TRUE(state(last - 1 + 5).complete);
}

TEST_F(RewardsTest, ScoresGoOnceAfterSignInAndNeverToAMissingBoard) {
  // This edition's pack names no boards: nothing is requested.
  playPack(5);
  g_kelvoState.scoresSubmitted = false;
  kelvoLeaderboardsFrameStep();
  EXPECT_FALSE(g_kelvoState.scoresSubmitted);
  onlineTestSetService(ONLINE_PLATFORM_GAMECENTER, true);
  kelvoLeaderboardsFrameStep();
  EXPECT_TRUE(g_kelvoState.scoresSubmitted);
  EXPECT_EQ(onlineGetLeaderboardState(), ONLINE_LEADERBOARD_IDLE);
  EXPECT_FALSE(g_leaderboardCache.requestCache(kelvoGetContentPackInfo(5)->pearlsBoard, 0, true));
}

TEST_F(RewardsTest, ProgressFillIsADeveloperToolOnly) {
  // The event the fill is tied to does nothing in this build.
  engineEvent event{KELVO_EVENT_DEBUG_PROGRESS, 0};
  EXPECT_TRUE(kelvoHandleEvent(&event));
  for (const kelvoProfile& p : g_kelvoState.profiles)
    for (int done : p.levelsCompleted) ASSERT_EQ(done, 0);
  // Called directly, every profile gets the current profile's pack; replays
  // never allocated stay empty.
  g_kelvoState.profiles[2].currentTier = kelvoGetContentPackInfo(4)->firstTier;
  kelvoDebugRandomProgress();
  const kelvoContentPack* pack = kelvoGetContentPackInfo(1);
  const int level = kelvoGetStageLevel(kelvoGetTierStage(pack->firstTier, 0), 0);
  for (const kelvoProfile& p : g_kelvoState.profiles) {
    EXPECT_EQ(p.levelsCompleted[level], 2);  // the first tier is all perfect
    EXPECT_EQ(p.replays[level].getNumMoves(), 0);
  }
}

// ---- store -------------------------------------------------------------------

// A store manager that answers as the test says.
class fakeStore : public storeManager {
 public:
  bool canPurchase() override { return true; }
  bool isNetworkAvailable() override { return true; }
  void purchase(const char* itemId) override {
    startTransaction(0, 0);
    setItemPurchased(itemId, nextSuccess, false);
    finishTransaction(nextSuccess);
  }
  void consumePurchase(const char* itemId) override { consumed.push_back(itemId); }
  bool canRequestPrices() override { return false; }
  bool nextSuccess = true;
  std::vector<std::string> consumed;
};

class StoreTest : public RewardsTest {
 protected:
  void SetUp() override {
    RewardsTest::SetUp();
    m_saved = g_storeManager;
    g_storeManager = &m_fake;
    m_fake.setup();
    g_kelvoState.purchasingEnabled = true;
    g_kelvoState.contentFlags = 0x80;  // this edition's pack
    g_store = kelvoStore();
    g_store.init();
    playPack(5);
  }
  void TearDown() override {
    g_storeManager = m_saved;
    RewardsTest::TearDown();
  }
  static std::string id(int item) { return g_storeItems[item].getName(); }
  static int popupsStored() {
    int n = 0;
    while (uiPopupStored()) {
      uiPopupShowNext();
      uiPopupClose();
      ++n;
    }
    return n;
  }
  fakeStore m_fake;
  storeManager* m_saved = nullptr;
};

TEST_F(StoreTest, ListingForThisEdition) {
  auto listed = []() {
    std::vector<int> items;
    for (int i = 0; i < KELVO_NUM_STORE_ITEMS; ++i)
      if (g_storeItems[i].isListed()) items.push_back(i);
    return items;
  };
  g_kelvoState.adverts = false;
  EXPECT_EQ(listed(), (std::vector<int>{0, 1, 4, 7, 8, 9}));
  g_kelvoState.adverts = true;
  EXPECT_EQ(listed(), (std::vector<int>{0, 1, 3, 4, 7, 8, 9}));
  EXPECT_TRUE(g_store.hasOffers());
  EXPECT_TRUE(g_store.canBuyCoins());
  g_kelvoState.purchasingEnabled = false;  // as shipped
  EXPECT_FALSE(g_store.hasOffers());
  EXPECT_FALSE(g_store.canPurchase(4));
  EXPECT_EQ(std::string(g_storeItems[1].getName()).find(kelvoGetEditionInfo()->storeIdPrefix), 0u);
  EXPECT_EQ(g_store.findItem(id(9).c_str()), 9);
  EXPECT_EQ(g_store.findItem("com.android.test.purchased"), KELVO_STORE_ITEM_TEST);
  EXPECT_EQ(g_store.findItem("coin_1"), -1);
}

TEST_F(StoreTest, StorePageLeavesOutWhatOwnedItemsMakePointless) {
  auto shown = []() {
    std::vector<int> items;
    for (int i = 0; i < KELVO_NUM_STORE_ITEMS; ++i)
      if (kelvoStoreShowsItem(i)) items.push_back(i);
    return items;
  };
  g_kelvoState.adverts = false;
  EXPECT_EQ(shown(), (std::vector<int>{0, 1, 4, 7, 8, 9}));
  // Either ability owned: the bundle of both is no longer offered; owned
  // items stay listed (they show as owned).
  for (int owned : {KELVO_STORE_ITEM_JEWEL_DETECTOR, KELVO_STORE_ITEM_REWIND}) {
    for (bool& o : g_kelvoState.purchases) o = false;
    g_kelvoState.purchases[owned] = true;
    EXPECT_EQ(shown(), (std::vector<int>{0, 1, 4, 8, 9})) << owned;
  }
  // The chapter bundle is never on the page, even for the pack that sells it.
  g_kelvoState.contentFlags = 0x40;
  EXPECT_FALSE(kelvoStoreShowsItem(KELVO_STORE_ITEM_CHAPTER_BUNDLE));
}

TEST_F(StoreTest, ResultTable) {
  struct {
    const char* what;
    int item;  // -1 an unknown product
    bool purchased, ownedBefore, revoked;
    bool ownedAfter;
    int tokensAdded;
    bool consumed, saveNow;
  } cases[] = {
      {"bought key", 4, true, false, false, true, 0, false, true},
      {"bought key again", 4, true, true, false, true, 0, false, true},
      {"failed key purchase keeps the key", 4, false, true, false, true, 0, false, false},
      {"failed key purchase", 4, false, false, false, false, 0, false, false},
      {"refunded key", 4, false, true, true, false, 0, false, true},
      {"coin pack", 1, true, false, false, false, 150, true, true},
      {"failed coin pack", 1, false, false, false, false, 0, false, false},
      {"unknown product", -1, true, false, false, false, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_fake.setup();
    m_fake.consumed.clear();
    for (bool& owned : g_kelvoState.purchases) owned = false;
    if (c.item >= 0) g_kelvoState.purchases[c.item] = c.ownedBefore;
    g_kelvoState.saveNow = false;
    g_kelvoState.saveRequested = false;
    const int before = tokens();
    m_fake.startTransaction(1, 0);
    storePurchaseResult* r = m_fake.setItemPurchased(c.item >= 0 ? id(c.item).c_str() : "coin_1", c.purchased, false);
    r->revoked = c.revoked;
    m_fake.finishTransaction(c.purchased);
    g_store.tick();
    if (c.item >= 0) {
      EXPECT_EQ(g_store.isOwned(c.item), c.ownedAfter);
    }
    EXPECT_EQ(tokens() - before, c.tokensAdded);
    EXPECT_EQ(!m_fake.consumed.empty(), c.consumed);
    EXPECT_EQ(g_kelvoState.saveNow, c.saveNow);
  }
}

TEST_F(StoreTest, UnknownProductDoesNotHoldBackTheSave) {
  m_fake.startTransaction(1, 0);
  m_fake.setItemPurchased(id(4).c_str(), true, true);
  m_fake.setItemPurchased("coin_1", true, false);
  m_fake.setItemPurchased(id(9).c_str(), true, true);
  m_fake.finishTransaction(true);
  g_kelvoState.saveNow = false;
  g_store.tick();
  EXPECT_TRUE(g_store.isOwned(4));
  EXPECT_TRUE(g_store.isOwned(9));
  EXPECT_TRUE(g_kelvoState.saveNow);
}

TEST_F(StoreTest, BuyingCoinsAndBundles) {
  m_texts.set(636, "%d coins");
  const int before = tokens();
  g_kelvoState.saveNow = false;
  g_store.purchase(1);
  g_store.tick();
  EXPECT_EQ(tokens(), before + 150);
  EXPECT_TRUE(g_kelvoState.saveNow);
  EXPECT_STREQ(g_storeItems[1].getTitle(), "150 coins");
  EXPECT_EQ(m_fake.consumed, (std::vector<std::string>{id(1)}));
  EXPECT_EQ(popupsStored(), 1);
  EXPECT_FALSE(g_store.resultPending);

  // The ability bundle owns both abilities and tells of all three.
  g_store.purchase(KELVO_STORE_ITEM_ABILITIES);
  g_store.tick();
  for (int item : {7, 8, 9}) EXPECT_TRUE(g_store.isOwned(item)) << item;
  EXPECT_EQ(popupsStored(), 3);

  // The chapter bundle owns the six chapters.
  g_store.grantItem(KELVO_STORE_ITEM_CHAPTER_BUNDLE);
  for (int item = 11; item <= 16; ++item) EXPECT_TRUE(g_store.isOwned(item)) << item;

  // A failed purchase tells, grants nothing.
  m_fake.nextSuccess = false;
  g_store.purchase(4);
  g_store.tick();
  EXPECT_FALSE(g_store.isOwned(4));
  EXPECT_EQ(popupsStored(), 1);
}

TEST_F(StoreTest, BadTitleFormatsAreShownAsTheyStand) {
  m_texts.set(636, "%s coins");
  EXPECT_STREQ(g_storeItems[0].getTitle(), "%s coins");
  m_texts.set(657, "Remove ads for %d %d");
  EXPECT_STREQ(g_storeItems[3].getCoinOfferText(), "Remove ads for %d %d");
}

// ---- leaderboards --------------------------------------------------------------

class LeaderboardTest : public RewardsTest {
 protected:
  static const int BOARD = 3;  // the first tier board of pack 0
  void SetUp() override {
    RewardsTest::SetUp();
    onlineTestSetService(ONLINE_PLATFORM_GAMECENTER, true);
    g_leaderboardCache.~kelvoLeaderboardCache();
    new (&g_leaderboardCache) kelvoLeaderboardCache();
  }
  // Boards carry no ids in this edition; the test gives the board one.
  void withId() { const_cast<kelvoLeaderboardDef&>(g_leaderboardDefs[BOARD]).platformIds.ids[0] = "LE_TEST"; }
  void TearDown() override {
    const_cast<kelvoLeaderboardDef&>(g_leaderboardDefs[BOARD]).platformIds.ids[0] = nullptr;
    onlineCancelLeaderboardRequest();
    RewardsTest::TearDown();
  }
  static leaderboardResults page(int from, int count, int own) {
    leaderboardResults r;
    r.allocate(count, true);
    for (int rank = from; rank < from + count; ++rank) r.addEntry(rank, ("p" + std::to_string(rank)).c_str(), 1000 - rank);
    r.setOwnRank(own);
    return r;
  }
  // Runs both phases of a summary with the given pages.
  static leaderboardResults* summary(const leaderboardResults& top, const leaderboardResults& around) {
    EXPECT_TRUE(g_leaderboardCache.requestCache(BOARD, 0, true));
    onlineTestServeResults(top, ONLINE_LEADERBOARD_READY);
    // The first phase ends no request: a page waiting for the summary is not
    // rebuilt until the second phase is in.
    EXPECT_FALSE(g_leaderboardCache.onRequestDone());
    EXPECT_EQ(g_leaderboardCache.getCachedTable(BOARD, 0), nullptr);
    EXPECT_TRUE(g_leaderboardCache.hasRequestFailed());  // asks for the second phase
    g_leaderboardCache.retryTick();
    onlineTestServeResults(around, ONLINE_LEADERBOARD_READY);
    EXPECT_TRUE(g_leaderboardCache.onRequestDone());
    return g_leaderboardCache.getCachedTable(BOARD, 0);
  }
};

TEST_F(LeaderboardTest, BoardsWithoutIdsOrOfThisPackAreNeverUsed) {
  EXPECT_FALSE(g_leaderboardCache.isBoardAvailable(BOARD));  // no id
  EXPECT_FALSE(g_leaderboardCache.isBoardAvailable(-1));
  EXPECT_FALSE(g_leaderboardCache.requestCache(BOARD, 0, true));
  withId();
  EXPECT_TRUE(g_leaderboardCache.isBoardAvailable(BOARD));
  g_kelvoState.contentFlags = 0x80;
  EXPECT_FALSE(g_leaderboardCache.isBoardAvailable(BOARD));
  EXPECT_EQ(kelvoGetContentPackInfo(5)->pearlsBoard, -1);
}

TEST_F(LeaderboardTest, RankedFourthGivesThePlainTop) {
  withId();
  leaderboardResults* t = summary(page(1, 10, 4), page(1, 10, 4));
  ASSERT_NE(t, nullptr);
  for (int row = 0; row < 6; ++row) EXPECT_EQ(t->getRank(row), row + 1);
  EXPECT_EQ(g_leaderboardCache.getCachedPlayerRow(BOARD, 0), 0);
}

TEST_F(LeaderboardTest, RankedFiftiethIsSplicedIntoRowsThreeToFive) {
  withId();
  leaderboardResults* t = summary(page(1, 10, 0), page(45, 10, 50));
  ASSERT_NE(t, nullptr);
  const int expected[6] = {1, 2, 3, 49, 50, 51};
  for (int row = 0; row < 6; ++row) EXPECT_EQ(t->getRank(row), expected[row]) << row;
  EXPECT_EQ(g_leaderboardCache.getCachedPlayerRow(BOARD, 0), 3);
  EXPECT_EQ(t->getOwnRank(), 50);
  EXPECT_STREQ(t->getRankName(50), "p50");
}

TEST_F(LeaderboardTest, SpliceStaysInsideShortTables) {
  withId();
  // A board of four players, the player last in a table of two around.
  leaderboardResults* t = summary(page(1, 4, 0), page(3, 2, 4));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->count, 4);
  EXPECT_EQ(g_leaderboardCache.getCachedPlayerRow(BOARD, 0), 0);
  // The player at the very end of a full neighbourhood.
  g_leaderboardCache.getCache(BOARD, 0)->reset();
  t = summary(page(1, 10, 0), page(41, 10, 50));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getRank(5), 50);
  EXPECT_EQ(t->getRank(3), 48);
}

TEST_F(LeaderboardTest, FourFailuresStartTheBackOff) {
  withId();
  g_leaderboardCache.board = BOARD;
  g_leaderboardCache.showMode(42);
  for (int failure = 1; failure <= 4; ++failure) {
    onlineSetLeaderboardState(ONLINE_LEADERBOARD_FAILED);
    ASSERT_TRUE(g_leaderboardCache.onRequestDone());
    EXPECT_TRUE(g_leaderboardCache.hasRequestFailed());
    EXPECT_FLOAT_EQ(g_leaderboardCache.backOff, failure < 4 ? 0.0f : 2.0f) << failure;
    g_leaderboardCache.retryTick();
    if (failure < 4) {
      EXPECT_EQ(onlineGetLeaderboardState(), ONLINE_LEADERBOARD_RETRIEVING) << failure;
    }
  }
  // Waiting: no request until 2 s have passed.
  EXPECT_EQ(onlineGetLeaderboardState(), ONLINE_LEADERBOARD_IDLE);
  for (int f = 0; f < 3; ++f) g_leaderboardCache.retryTick();
  EXPECT_EQ(onlineGetLeaderboardState(), ONLINE_LEADERBOARD_IDLE);
  g_leaderboardCache.retryTick();
  g_leaderboardCache.retryTick();
  EXPECT_EQ(onlineGetLeaderboardState(), ONLINE_LEADERBOARD_RETRIEVING);
  // A page that arrives ends the failures.
  onlineTestServeResults(page(1, 30, 4), ONLINE_LEADERBOARD_READY);
  EXPECT_TRUE(g_leaderboardCache.onRequestDone());
  EXPECT_EQ(g_leaderboardCache.failureCount, 0);
  EXPECT_EQ(g_leaderboardCache.live.count, 30);
}

TEST_F(LeaderboardTest, SubmittingInvalidatesTheSummaries) {
  withId();
  ASSERT_NE(summary(page(1, 10, 4), page(1, 10, 4)), nullptr);
  kelvoLeaderboardSubmitScore(BOARD, 12);
  EXPECT_EQ(g_leaderboardCache.getCachedTable(BOARD, 0), nullptr);
  EXPECT_FALSE(g_leaderboardCache.getCache(BOARD, 0)->topFetched);
}

}  // namespace
