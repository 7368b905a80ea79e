// The online layer: rank arithmetic, the simulated leaderboard's pages and
// outcomes, the results page, checksums and byte order, and the link check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/engine.h"
#include "online/online.h"
#include "platform/platform.h"
#include "testsupport.h"
#include "util/vector.h"

namespace {

// Each frame pushes dt as the engine's delta, ticks once and pops it again. The simulated delay
// therefore advances by dt per frame, and the engine's own delta is restored afterwards.
void tickOnline(float dt, int frames = 1) {
  for (int i = 0; i < frames; i++) {
    enginePushDeltaSecs(dt);
    onlineTick();
    enginePopDeltaSecs();
  }
}

class Online : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resetting the random generator before setup makes the simulated table and each request's
    // outcome repeat from test to test.
    engineRandomReset();
    onlineInit();
    ASSERT_TRUE(onlineSetup());
  }
  void TearDown() override { onlineUnSetup(); }

  // The page the simulation serves, whatever the random outcome.
  leaderboardResults servedPage() {
    // Forcing READY hands over the page whatever the random outcome. The cancel that follows
    // leaves no request pending for the next case.
    onlineSetLeaderboardState(ONLINE_LEADERBOARD_READY);
    leaderboardResults page;
    onlineFetchLeaderboardResults(&page);
    onlineCancelLeaderboardRequest();
    return page;
  }
};

TEST(OnlineRanks, OffsetRank) {
  struct {
    unsigned rank;
    int delta, expected;
  } cases[] = {{10, -1, 10}, {10, -3, 8}, {3, -10, 1}, {10, 5, 15}, {0, -3, 0}, {0, 4, 4}, {1, -1, 1}};
  for (const auto& c : cases) EXPECT_EQ(onlineOffsetRank(c.rank, c.delta), c.expected) << c.rank << " " << c.delta;
}

TEST_F(Online, SimulatedTableIsFixedForARun) {
  const leaderboardEntry* player = onlinePlatformGetRow(ONLINE_SIMULATED_PLAYER);
  ASSERT_NE(player, nullptr);
  EXPECT_STREQ(player->userName, "Player");
  for (int row = 0; row < ONLINE_SIMULATED_ROWS; row++) {
    const leaderboardEntry* entry = onlinePlatformGetRow(row);
    // Results fall by 3 per row, each being the base or one more. For example, the last row has
    // base 3, so its result is 3 or 4.
    int base = (ONLINE_SIMULATED_ROWS - row) * 3;
    EXPECT_TRUE(entry->result == base || entry->result == base + 1) << row;
    size_t length = strlen(entry->userName);
    // Only generated names are held to the 5 to 14 character length.
    if (row != ONLINE_SIMULATED_PLAYER) {
      EXPECT_GE(length, 5u);
      EXPECT_LE(length, 14u);
    }
    // The byte is cast to unsigned char because isalnum on a negative char is undefined.
    for (size_t c = 0; c < length; c++) EXPECT_TRUE(isalnum((unsigned char)entry->userName[c])) << row;
  }
  // Rows outside 0..ONLINE_SIMULATED_ROWS-1 must give null.
  EXPECT_EQ(onlinePlatformGetRow(ONLINE_SIMULATED_ROWS), nullptr);
  EXPECT_EQ(onlinePlatformGetRow(-1), nullptr);

  // The generator is never seeded: a fresh run builds the same table.
  std::string first = onlinePlatformGetRow(0)->userName;
  // Setting up again after a reset must reproduce the first row's name.
  engineRandomReset();
  onlineSetup();
  EXPECT_EQ(first, onlinePlatformGetRow(0)->userName);
}

TEST_F(Online, PagesOfTheSimulatedTable) {
  struct {
    const char* what;
    bool aroundUser;
    int rank, count;
    int lowest, highest, rows, ownRank;
    bool above, below;
  } cases[] = {
      {"top page", false, 1, 30, 1, 30, 30, 17, false, true},
      {"last page runs short", false, 490, 30, 490, 500, 11, 0, true, false},
      {"rank 0 starts at 1", false, 0, 30, 1, 30, 30, 17, false, true},
      {"middle page", false, 100, 10, 100, 109, 10, 0, true, true},
      {"around the player", true, 0, 30, 3, 32, 30, 17, true, true},
      {"around the player, large", true, 0, 100, 1, 100, 100, 17, false, true},
  };
  for (const auto& c : cases) {
    if (c.aroundUser)
      onlinePlatformRequestScoresAroundUser("board", c.count);
    else
      onlinePlatformRequestScoresByRank("board", c.rank, c.count);
    // A request only starts the simulated delay, so straight after it the state is RETRIEVING.
    EXPECT_EQ(onlineGetLeaderboardState(), ONLINE_LEADERBOARD_RETRIEVING) << c.what;
    leaderboardResults page = servedPage();
    EXPECT_EQ(page.lowestRank, c.lowest) << c.what;
    EXPECT_EQ(page.highestRank, c.highest) << c.what;
    EXPECT_EQ(page.count, c.rows) << c.what;
    EXPECT_EQ(page.ownRank, c.ownRank) << c.what;
    EXPECT_EQ(page.moreAbove, c.above) << c.what;
    EXPECT_EQ(page.moreBelow, c.below) << c.what;
    EXPECT_TRUE(page.contiguous) << c.what;
    // Every row is the table's row of that rank.
    for (int rank = c.lowest; rank <= c.highest; rank++) {
      // Rank r on a page is row r-1 of the table.
      EXPECT_STREQ(page.getRankName(rank), onlinePlatformGetRow(rank - 1)->userName) << c.what;
      EXPECT_EQ(page.getResult(rank), onlinePlatformGetRow(rank - 1)->result) << c.what;
    }
  }
}

TEST_F(Online, RequestsEndAfterADelayMostlyReady) {
  int failed = 0, ready = 0;
  for (int request = 0; request < 60; request++) {
    onlinePlatformRequestScoresByRank("board", 1, 10);
    // Four frames make 0.4 s, which is under the minimum delay, so the request must still be
    // retrieving.
    tickOnline(0.1f, 4);  // the delay is at least 0.5 s
    ASSERT_EQ(onlineGetLeaderboardState(), ONLINE_LEADERBOARD_RETRIEVING);
    int frames = 4;
    // The 40-frame cap makes a request that never ends fail the check below instead of hanging the
    // test.
    while (onlineGetLeaderboardState() == ONLINE_LEADERBOARD_RETRIEVING && frames < 40) {
      tickOnline(0.1f);
      frames++;
    }
    EXPECT_LE(frames, 26);  // and at most 2.5 s
    int state = onlineGetLeaderboardState();
    ASSERT_TRUE(state == ONLINE_LEADERBOARD_FAILED || state == ONLINE_LEADERBOARD_READY);
    (state == ONLINE_LEADERBOARD_FAILED ? failed : ready)++;
  }
  // About one request in three fails.
  EXPECT_GE(failed, 10);
  // The bounds allow for randomness around the expected 20 failures in 60.
  EXPECT_LE(failed, 30);
  EXPECT_EQ(failed + ready, 60);
}

TEST_F(Online, FetchLeavesThePageAloneUntilReadyAndCancelFreezesTheDelay) {
  leaderboardResults page;
  page.allocate(2, false);
  page.addEntry(7, "mine", 70);
  onlinePlatformRequestScoresByRank("board", 1, 30);
  // A fetch while the request is still retrieving must leave the caller's page as it was.
  onlineFetchLeaderboardResults(&page);
  EXPECT_EQ(page.count, 1);
  EXPECT_STREQ(page.getRankName(7), "mine");

  onlineCancelLeaderboardRequest();
  // After the cancel, forty frames (4 s, past the longest delay) must not complete the request,
  // and the state stays IDLE.
  tickOnline(0.1f, 40);
  EXPECT_EQ(onlineGetLeaderboardState(), ONLINE_LEADERBOARD_IDLE);
  onlineFetchLeaderboardResults(&page);
  EXPECT_EQ(page.count, 1);
}

TEST_F(Online, NoServiceMeansNoIdsAndNoRequests) {
  // Even with every id given, no platform means no id is chosen. Requests are dropped, leaving the
  // state IDLE and no last leaderboard name, and ticking never signs in.
  const onlineIds ids("gc", "amazon", "bb", "psn", "google", "google2");
  EXPECT_EQ(onlineGetPlatform(), ONLINE_PLATFORM_NONE);
  EXPECT_EQ(onlineGetPlatformId(&ids), nullptr);
  EXPECT_EQ(onlineGetPlatformId(nullptr), nullptr);
  onlineRequestScoresByRank(&ids, 2, 1, 30);
  onlineRequestScoresAroundUser(&ids, 2, 30);
  EXPECT_EQ(onlineGetLeaderboardState(), ONLINE_LEADERBOARD_IDLE);
  EXPECT_STREQ(onlineGetLastLeaderboard(), "");
  tickOnline(0.1f);
  EXPECT_FALSE(onlineIsSignedIn());
  EXPECT_FALSE(onlineSignedInChanged());
}

TEST(OnlinePlatforms, Names) {
  struct {
    int kind;
    const char* name;
  } cases[] = {{0, ""}, {1, "gamecenter"}, {2, "gamecircle"}, {3, "google"}, {4, "scoreloop_bb"}, {5, "psn"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(onlinePlatformName(c.kind), c.name);
    // Names and indices must map both ways, with index 0 as the empty name. Unknown names and null
    // map back to 0, and indices 6 and -1 give an empty name.
    EXPECT_EQ(onlinePlatformFromName(c.name), c.kind);
  }
  EXPECT_STREQ(onlinePlatformName(6), "");
  EXPECT_STREQ(onlinePlatformName(-1), "");
  EXPECT_EQ(onlinePlatformFromName("steam"), 0);
  EXPECT_EQ(onlinePlatformFromName(nullptr), 0);
}

// ---------------------------------------------------------------------------
// The results page
// ---------------------------------------------------------------------------

TEST(LeaderboardResults, AllocateKeepsRowsOnlyForTheSameCapacity) {
  leaderboardResults page;
  page.allocate(4, true);
  page.addEntry(5, "a", 1);
  page.addEntry(6, "b", 2);
  // Reallocating with the same capacity keeps the rows but takes the new contiguous flag.
  page.allocate(4, false);
  EXPECT_EQ(page.count, 2);
  EXPECT_STREQ(page.entries[1].userName, "b");
  EXPECT_FALSE(page.contiguous);
  // A different capacity discards the rows, so count drops to 0 and the earlier rank is no longer
  // found.
  page.allocate(1, true);
  EXPECT_EQ(page.capacity, 1);
  EXPECT_EQ(page.count, 0);  // no longer claims rows it does not hold
  EXPECT_EQ(page.getRankName(6), nullptr);
}

TEST(LeaderboardResults, LookupsByRankAndIndex) {
  leaderboardResults contiguous;
  contiguous.allocate(5, true);
  for (int rank = 11; rank <= 13; rank++) contiguous.addEntry(rank, "row", rank * 10);
  leaderboardResults sparse;
  sparse.allocate(5, false);
  sparse.addEntry(40, "forty", 400);
  sparse.addEntry(3, "three", 30);
  // The sparse ranks are added out of order. lowestRank and highestRank must track the minimum and
  // maximum, while entries keep insertion order, so rank 3, added second, sits at index 1.
  sparse.addEntry(90, "ninety", 900);

  EXPECT_EQ(contiguous.lowestRank, 11);
  EXPECT_EQ(contiguous.highestRank, 13);
  EXPECT_EQ(sparse.lowestRank, 3);
  EXPECT_EQ(sparse.highestRank, 90);
  struct {
    leaderboardResults* page;
    int rank, index, result;
    bool found;
  } cases[] = {
      {&contiguous, 12, 1, 120, true}, {&contiguous, 10, 0, 0, false}, {&contiguous, 14, 0, 0, false},
      {&sparse, 90, 2, 900, true},     {&sparse, 3, 1, 30, true},      {&sparse, 50, 0, 0, false},
      {&sparse, 2, 0, 0, false},
  };
  for (const auto& c : cases) {
    // A miss gives index 0 and result 0, the same as a real first row. checkRankValid and
    // findEntry are what tell the two apart.
    EXPECT_EQ(c.page->findIndex(c.rank), c.index) << c.rank;
    EXPECT_EQ(c.page->getResult(c.rank), c.result) << c.rank;
    EXPECT_EQ(c.page->checkRankValid(c.rank), c.found) << c.rank;
    EXPECT_EQ(c.page->findEntry(c.rank) != nullptr, c.found) << c.rank;
  }
  EXPECT_EQ(sparse.getRank(1), 3);
  // Index 3 equals count and -1 is negative, and both give rank 0.
  EXPECT_EQ(sparse.getRank(3), 0);
  EXPECT_EQ(sparse.getRank(-1), 0);

  // Rows beyond capacity are ignored.
  for (int i = 0; i < 5; i++) contiguous.addEntry(20 + i, "more", 0);
  // The three rows plus the first two extras (ranks 20 and 21) fill the capacity of 5. Ranks 22 to
  // 24 are dropped.
  EXPECT_EQ(contiguous.count, 5);
  // setEntry at index 5 (the capacity) or -1 is ignored, so highestRank stays 21.
  contiguous.setEntry(5, 99, "out", 0);
  contiguous.setEntry(-1, 99, "out", 0);
  EXPECT_EQ(contiguous.highestRank, 21);
}

TEST(LeaderboardResults, NamesAreCutTo63Characters) {
  leaderboardResults page;
  page.allocate(2, true);
  std::string longName(100, 'n');
  page.addEntry(1, longName.c_str(), 0);
  // A null name is stored as an empty string.
  page.addEntry(2, nullptr, 0);
  EXPECT_EQ(std::string(page.getRankName(1)), std::string(63, 'n'));
  EXPECT_STREQ(page.getRankName(2), "");
}

void starFilter(const char* name, char* out, int outSize) {
  int i = 0;
  // Each byte with the high bit set becomes '*'. At most outSize-1 bytes are copied, and the
  // output is always terminated.
  for (; name[i] && i < outSize - 1; i++) out[i] = (name[i] & 0x80) ? '*' : name[i];
  out[i] = 0;
}

TEST(LeaderboardResults, NamesPassThroughTheInterfaceFilter) {
  onlineSetUserNameFilter(starFilter);
  leaderboardResults page;
  page.allocate(1, true);
  page.addEntry(1, "J\xc3\xa9r\xc3\xb4me", 0);
  // The filter is cleared before the lookup, yet the name still comes back filtered, so it was
  // applied when the row was added. Each two-byte character turns into "**", giving "J**r**me".
  // Clearing it keeps other tests unfiltered.
  onlineSetUserNameFilter(nullptr);
  EXPECT_STREQ(page.getRankName(1), "J**r**me");
}

TEST(LeaderboardResults, CopiesAreIndependent) {
  leaderboardResults original;
  original.allocate(3, false);
  original.addEntry(8, "eight", 80);
  original.setOwnRank(8);
  original.setMoreFlags(true, false);
  leaderboardResults copy(original);
  // The copy owns its own rows, so changing one leaves the original's result at 80.
  copy.entries[0].result = 1;
  EXPECT_EQ(original.getResult(8), 80);
  EXPECT_EQ(copy.capacity, 3);
  EXPECT_FALSE(copy.contiguous);
  EXPECT_TRUE(copy.isOwnRank(8));
  EXPECT_TRUE(copy.moreAbove);
  copy = original;
  EXPECT_EQ(copy.getResult(8), 80);
  // Clearing the original must not reach the assigned copy. It resets lowestRank to 1 and unsets
  // the own rank.
  original.clear();
  EXPECT_EQ(copy.getResult(8), 80);
  EXPECT_EQ(original.lowestRank, 1);
  EXPECT_FALSE(original.isOwnRankSet());
}

// ---------------------------------------------------------------------------
// Byte utilities and links
// ---------------------------------------------------------------------------

TEST(OnlineBytes, ChecksumMakesTheSumZero) {
  // The bytes of "abc" sum to 294, which is 38 mod 256, and 256 - 38 = 218. The checksum is the
  // value that brings the byte sum to 0 mod 256, and no bytes give 0.
  EXPECT_EQ(checksumBytes("abc", 3), 218);
  EXPECT_EQ(checksumBytes("", 0), 0);
  unsigned char data[300];
  // The expression i*7+3 wraps through every byte range, so the sum passes 256 many times.
  for (int i = 0; i < 300; i++) data[i] = (unsigned char)(i * 7 + 3);
  unsigned sum = checksumBytes(data, 300);
  for (unsigned char byte : data) sum += byte;
  EXPECT_EQ(sum % 256, 0u);
}

TEST(OnlineBytes, ByteOrder) {
  // These expectations hold only on a little-endian host: the big-endian conversions swap and the
  // little-endian ones return the value unchanged.
  EXPECT_FALSE(endianIsBigEndian());
  EXPECT_EQ(endianSwap32(0x11223344u), 0x44332211u);
  EXPECT_EQ(endianSwap16(0x1122), 0x2211);
  EXPECT_EQ(endianToBig32(0x11223344u), 0x44332211u);
  EXPECT_EQ(endianToBig16(0x1122), 0x2211);
  EXPECT_EQ(endianToLittle32(0x11223344u), 0x11223344u);
  EXPECT_EQ(endianToLittle16(0x1122), 0x1122);
}

TEST(OnlineLinks, OnlyWebAddressesAreOpened) {
  // The headless backend records the last URL instead of opening anything.
  enginePlatformUseBackend(platformGetHeadlessBackend());
  struct {
    const char* url;
    bool opened;
  } cases[] = {
      {"https://example.org/kelvo", true},
      {"http://example.org/?a=1&b=2", true},
      {"file:///etc/passwd", false},
      {"../readme.html", false},
      {"readme.html", false},
      {"/usr/bin/xterm", false},
      {"rm -rf ~", false},
      {"$(reboot)", false},
      {"`id`", false},
      {"https://example.org; rm -rf ~", false},
      {"mailto:someone@example.org", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto& c : cases) {
    // The recorded URL is reset for every case, so an earlier case's URL cannot make a refused one
    // look opened.
    platformHeadlessReset();
    EXPECT_EQ(onlineOpenLink(c.url), c.opened) << (c.url ? c.url : "null");
    EXPECT_EQ(onlineOpenStoreLink(c.url), c.opened) << (c.url ? c.url : "null");
    // Only plain http and https addresses count as opened, and a shell separator after a valid
    // address is refused as well. Both link calls must agree, and the recorded URL equals the
    // input only when it was opened.
    EXPECT_EQ(std::string(platformHeadlessGetLastUrl()), c.opened ? c.url : "") << (c.url ? c.url : "null");
  }
}

}  // namespace
