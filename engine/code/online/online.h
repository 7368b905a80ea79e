// The online services layer: sign-in state, achievements, leaderboards and score
// submission, web and store links, adverts; plus leaderboardResults, the page of
// rows that a leaderboard request fills, and the small byte utilities the
// serialisation buffer uses.
//
// No online service exists on this platform: the player is never signed in, the
// service kind is 0 (so no board or award has an id and nothing is requested or
// sent through the public calls), and no credentials are built in. Leaderboard
// requests are served by a local simulation of 500 rows with a random delay and
// random failures, so the leaderboard pages can be exercised offline; the
// onlinePlatform* calls below reach it directly.
#pragma once

#include <cstdint>

struct vec4;

// Service kinds.
enum {
  ONLINE_PLATFORM_NONE = 0,
  ONLINE_PLATFORM_GAMECENTER = 1,
  ONLINE_PLATFORM_GAMECIRCLE = 2,
  ONLINE_PLATFORM_GOOGLE = 3,
  ONLINE_PLATFORM_SCORELOOP_BB = 4,
  ONLINE_PLATFORM_PSN = 5,
  ONLINE_NUM_PLATFORMS = 6
};

// Leaderboard request states.
enum {
  ONLINE_LEADERBOARD_IDLE = 0,
  ONLINE_LEADERBOARD_RETRIEVING = 1,
  ONLINE_LEADERBOARD_FAILED = 2,
  ONLINE_LEADERBOARD_READY = 5
};

#define LEADERBOARD_NAME_SIZE     64
#define ONLINE_SIMULATED_ROWS     500
#define ONLINE_SIMULATED_PLAYER   16  // the player's row in the simulated table
#define ONLINE_SIMULATED_NAME     "Player"

// The ids of one award or leaderboard with each service: kinds 1, 2, 4 and 5, then
// kind 3 and kind 3's alternate (used while the service's id variant is set). A
// null id means none.
struct onlineIds {
  const char* ids[6];
  onlineIds() : ids{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr} {}
  onlineIds(const char* kind1, const char* kind2, const char* kind4, const char* kind5, const char* kind3,
            const char* kind3Variant)
      : ids{kind1, kind2, kind4, kind5, kind3, kind3Variant} {}
};

struct leaderboardEntry {
  int rank;
  int result;
  char userName[LEADERBOARD_NAME_SIZE];  // always terminated within the array
  bool valid;
};

// One page of a leaderboard. Owns its rows; copying copies them.
class leaderboardResults {
 public:
  leaderboardResults();
  ~leaderboardResults();
  leaderboardResults(const leaderboardResults& other);
  leaderboardResults& operator=(const leaderboardResults& other);

  void clear();
  // A different capacity drops the rows (and the count); the same one keeps them.
  void allocate(int newCapacity, bool isContiguous);
  void setEntry(int index, int rank, const char* user, int result);
  void addEntry(int rank, const char* user, int result);
  leaderboardEntry* findEntry(int rank);
  int findIndex(int rank) const;
  int getRank(int index) const;
  const char* getRankName(int rank);
  int getResult(int rank);
  bool checkRankValid(int rank);
  int getOwnRank() const { return ownRank; }
  void setOwnRank(int rank) { ownRank = rank; }
  bool isOwnRank(int rank) const { return rank == ownRank; }
  bool isOwnRankSet() const { return ownRank != 0; }
  bool isRankInRange(int rank) const { return lowestRank <= rank && rank <= highestRank; }
  void setMoreFlags(bool above, bool below) {
    moreAbove = above;
    moreBelow = below;
  }
  void copyFrom(const leaderboardResults& other);

  leaderboardEntry* entries;
  int capacity;
  int count;
  int lowestRank;
  int highestRank;
  int ownRank;  // 0 none
  bool moreAbove;
  bool moreBelow;
  bool contiguous;  // ranks follow each other from lowestRank, so a rank's row is found by index
};

// User names are shown with the interface's font, which may lack glyphs the
// service allows; the interface installs a filter that replaces those (at most
// outSize - 1 characters written). Used only while the engine cannot draw system text.
typedef void (*onlineNameFilterFn)(const char* name, char* out, int outSize);
void onlineSetUserNameFilter(onlineNameFilterFn filter);

// ---- life cycle -----------------------------------------------------------------
void onlineInit();
bool onlineSetup();
void onlineTick();
void onlineUnSetup();

// ---- service state --------------------------------------------------------------
bool onlineIsSignedIn();
bool onlineIsAuthenticated();
bool onlineSignedInChanged();
bool onlineServicesReady();
bool onlineIsNetworkAvailable();
int onlineGetPlatform();
const char* onlinePlatformName(int kind);
int onlinePlatformFromName(const char* name);
// The id for the current service kind; null for kind 0, an unknown kind or a null record.
const char* onlineGetPlatformId(const onlineIds* ids);
// The id of an award or leaderboard definition (its id record).
const char* onlineGetItemId(const onlineIds* definitionIds);
// The credentials belong to the edition's configuration; none are built in.
void onlineStartService(int kind, const char* shortCode, const char* applicationId, const char* secretKey,
                        bool idVariant);
void onlineSetDisplayText(const char* text1, const char* text2, const char* text3);
bool onlineStartAdverts(const char* advertKey, bool show, const vec4& bannerRect);
void onlineSignIn(bool showInterface);
void onlineLogout();
void onlineSignOut();
const char* onlineGetPlayerName();
void onlineShowServiceUI();
void onlineShowAchievements();
void onlineShowLeaderboard(const onlineIds* leaderboard);
void onlineReportAchievement(const char* id);
void onlineSubmitScore(const onlineIds* leaderboard, int score);
// Links open in the browser only when they are http:// or https:// addresses;
// anything else is refused and logged. True when handed to the browser.
bool onlineOpenLink(const char* url);
bool onlineOpenStoreLink(const char* url);
void onlineOpenServicePage();
void onlinePeriodicSync();
void onlineMenuAction();
void onlineNotifyRetry();

// ---- leaderboard requests -------------------------------------------------------
void onlineRequestScoresByRank(const onlineIds* leaderboard, int mode, int rank, int count);
void onlineRequestScoresFromRank(const onlineIds* leaderboard, int mode, int rank, int delta, int count);
void onlineRequestScoresAroundUser(const onlineIds* leaderboard, int mode, int count);
int onlineGetLeaderboardState();
void onlineSetLeaderboardState(int state);
void onlineCancelLeaderboardRequest();
// Copies the page into out when the state is ready; otherwise out is left as it was.
void onlineFetchLeaderboardResults(leaderboardResults* out);
// rank + delta; for a negative delta rank + delta + 1, never below 1 (rank 0 stays 0).
int onlineOffsetRank(unsigned int rank, int delta);
// The id and mode of the last request by rank.
const char* onlineGetLastLeaderboard();
int onlineGetLastRequestMode();

// ---- the platform's leaderboard (the local simulation) ---------------------------
void onlinePlatformRequestScoresByRank(const char* id, int rank, int count);
void onlinePlatformRequestScoresAroundUser(const char* id, int count);
// The simulated table's row (result and name), null outside it.
const leaderboardEntry* onlinePlatformGetRow(int row);

// ---- test seam -----------------------------------------------------------------
// Tests stand in for a service: a service kind and a signed-in player that
// survive onlineInit and onlineTick, and a page served with a given request
// state. No game code and no input reaches these; without them the service
// kind is 0 and the player is never signed in.
void onlineTestSetService(int kind, bool signedIn);
void onlineTestServeResults(const leaderboardResults& page, int state);
// What reached the services that do nothing here: the advert banner last
// started (false while none was since onlineInit) and the achievement ids
// reported, oldest first.
bool onlineTestGetAdvertBanner(bool* show, vec4* bannerRect);
int onlineTestGetReportCount();
const char* onlineTestGetReport(int index);  // null outside the list
void onlineTestClearReports();

// ---- byte utilities -------------------------------------------------------------
// 0 minus the sum of the bytes, modulo 256: the bytes and the checksum sum to 0.
uint8_t checksumBytes(const void* data, int length);
bool endianIsBigEndian();
uint32_t endianSwap32(uint32_t value);
uint16_t endianSwap16(uint16_t value);
uint32_t endianToBig32(uint32_t value);
uint16_t endianToBig16(uint16_t value);
uint32_t endianToLittle32(uint32_t value);
uint16_t endianToLittle16(uint16_t value);
