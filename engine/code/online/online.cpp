/*
 * Backs the online layer with local state. One static onlineState holds sign-in, the leaderboard
 * request state and the shared results page, while a static simulation stands in for a service.
 * onlineSetup builds a 500-row table. A request fills the page at once, sets the state to
 * retrieving and starts a random delay; onlineTick counts that delay down, then marks the request
 * ready or failed. Callers poll onlineGetLeaderboardState and copy the page out with
 * onlineFetchLeaderboardResults once it is ready; the test seam's statics override the service
 * kind and sign-in.
 */
#include "online/online.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/analytics.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "util/vector.h"

// signedInChanged holds for the one tick in which signedIn differs from the tick before;
// leaderboardState takes the ONLINE_LEADERBOARD_* values.
struct onlineState {
  bool signedIn;
  bool signedInChanged;
  bool servicesReady;
  bool idVariant;
  std::string lastLeaderboard;
  int lastRequestMode;
  leaderboardResults results;  // the page the platform fills
  int leaderboardState;
  onlineNameFilterFn nameFilter;
  // What the game asked of services that do nothing here, kept for the test seam.
  bool advertsStarted;
  bool advertShown;
  vec4 advertBanner;
  std::vector<std::string> reports;
};

// The platform's leaderboard: a fixed table, a delay and the player's row.
struct onlineSimulation {
  // ONLINE_SIMULATED_ROWS after setup and 0 before it, so a request served before
  // onlinePlatformSetup yields an empty page.
  int rowCount;
  leaderboardEntry rows[ONLINE_SIMULATED_ROWS];
  // Seconds left before the pending request resolves; at or below 0 no countdown runs.
  float delay;
  // A zero-based row index, so the player's row is served as rank ONLINE_SIMULATED_PLAYER + 1.
  int playerRow;
};

static onlineState s_online;
// The test seam's service; kind 0 and signed out unless a test sets them.
static int s_onlineTestKind = ONLINE_PLATFORM_NONE;
static bool s_onlineTestSignedIn = false;
static onlineSimulation s_onlineSim;

// Indexed by service kind; slot 0 is empty, so kind 0 and out-of-range kinds both name as "".
static const char* const ONLINE_PLATFORM_NAMES[ONLINE_NUM_PLATFORMS] = {"",           "gamecenter",   "gamecircle",
                                                                         "google",     "scoreloop_bb", "psn"};

// =============================================================================
// Leaderboard results
// =============================================================================

leaderboardResults::leaderboardResults() : entries(nullptr) { clear(); }

// clear frees the rows.
leaderboardResults::~leaderboardResults() { clear(); }

// entries must be null before copyFrom, because its clear deletes whatever entries points at.
leaderboardResults::leaderboardResults(const leaderboardResults& other) : entries(nullptr) { copyFrom(other); }

// The self check matters because copyFrom clears first, which would free the rows it is about to
// copy.
leaderboardResults& leaderboardResults::operator=(const leaderboardResults& other) {
  if (this != &other) copyFrom(other);
  return *this;
}

// After this, lowestRank and highestRank are both 1, so isRankInRange accepts rank 1 alone;
// findEntry still returns null for it, because count is 0.
void leaderboardResults::clear() {
  delete[] entries;
  entries = nullptr;
  capacity = 0;
  count = 0;
  lowestRank = 1;
  highestRank = 1;
  ownRank = 0;
  moreAbove = false;
  moreBelow = false;
  contiguous = true;
}

// Rows from a new array are value-initialised: rank 0, empty name, valid false. A negative
// capacity becomes 0.
void leaderboardResults::allocate(int newCapacity, bool isContiguous) {
  if (newCapacity < 0) newCapacity = 0;
  if (newCapacity != capacity) {
    delete[] entries;
    entries = newCapacity > 0 ? new leaderboardEntry[newCapacity]() : nullptr;
    capacity = newCapacity;
    // The old rows are gone, and a count above the new capacity would read past it.
    count = 0;
  }
  contiguous = isContiguous;
}

// An index outside the capacity is ignored, and count is not changed here. The first row of a page
// (count 0) resets lowestRank; highestRank only grows. For example, ranks 3, 4 and 5 added to a
// cleared page give lowest 3 and highest 5.
void leaderboardResults::setEntry(int index, int rank, const char* user, int result) {
  if (index < 0 || index >= capacity) return;
  leaderboardEntry* entry = &entries[index];
  entry->rank = rank;
  entry->valid = true;
  if (count == 0 || rank < lowestRank) lowestRank = rank;
  if (rank > highestRank) highestRank = rank;
  if (!user) user = "";
  // The name goes through the filter only while one is installed and the engine cannot draw system
  // text. The pre-terminated buffer keeps the name empty if the filter writes nothing.
  if (s_online.nameFilter && !engineCanDrawSystemText()) {
    entry->userName[0] = 0;
    s_online.nameFilter(user, entry->userName, LEADERBOARD_NAME_SIZE);
  } else {
    strncpy(entry->userName, user, LEADERBOARD_NAME_SIZE);
  }
  // strncpy leaves no terminator when the name has 64 or more characters, so the last byte is
  // forced to 0.
  entry->userName[LEADERBOARD_NAME_SIZE - 1] = 0;
  entry->result = result;
  engineLog("Added leaderboard entry - rank %d user %s result %d\n", rank, entry->userName, result);
}

// Once the page is full, further rows are dropped. count advances only after setEntry, so the
// first row sees count 0.
void leaderboardResults::addEntry(int rank, const char* user, int result) {
  if (count >= capacity) return;
  setEntry(count, rank, user, result);
  count++;
}

// A contiguous page finds the row by offset: with lowestRank 11, rank 13 is index 2, and it is
// returned only when count exceeds 2. Other pages are searched row by row.
leaderboardEntry* leaderboardResults::findEntry(int rank) {
  if (!isRankInRange(rank)) return nullptr;
  if (contiguous) {
    int index = rank - lowestRank;
    return index < count ? &entries[index] : nullptr;
  }
  for (int index = 0; index < count; index++) {
    if (entries[index].rank == rank) return &entries[index];
  }
  return nullptr;
}

// Returns 0 both for the first row and for a rank not found. A contiguous page returns rank -
// lowestRank without comparing it with count.
int leaderboardResults::findIndex(int rank) const {
  if (!isRankInRange(rank)) return 0;
  if (contiguous) return rank - lowestRank;
  for (int index = 0; index < count; index++) {
    if (entries[index].rank == rank) return index;
  }
  return 0;
}

// 0 outside rows 0 to count - 1.
int leaderboardResults::getRank(int index) const { return index >= 0 && index < count ? entries[index].rank : 0; }

// Null, 0 or false in these three lookups when findEntry has no row for the rank.
const char* leaderboardResults::getRankName(int rank) {
  leaderboardEntry* entry = findEntry(rank);
  return entry ? entry->userName : nullptr;
}

int leaderboardResults::getResult(int rank) {
  leaderboardEntry* entry = findEntry(rank);
  return entry ? entry->result : 0;
}

bool leaderboardResults::checkRankValid(int rank) {
  leaderboardEntry* entry = findEntry(rank);
  return entry ? entry->valid : false;
}

// Because clear sets capacity to 0, allocate builds a fresh array for any non-zero capacity. Only
// the first count rows are copied, and the rest stay zeroed; contiguous is then taken from other.
void leaderboardResults::copyFrom(const leaderboardResults& other) {
  clear();
  allocate(other.capacity, true);
  if (other.count > 0) memcpy(entries, other.entries, sizeof(leaderboardEntry) * (size_t)other.count);
  count = other.count;
  lowestRank = other.lowestRank;
  highestRank = other.highestRank;
  ownRank = other.ownRank;
  moreAbove = other.moreAbove;
  moreBelow = other.moreBelow;
  contiguous = other.contiguous;
}

// Read by setEntry on every row; null removes the filter.
void onlineSetUserNameFilter(onlineNameFilterFn filter) { s_online.nameFilter = filter; }

// =============================================================================
// The platform: no service, a simulated leaderboard
// =============================================================================

static void onlinePlatformSetup() {
  // Resets the whole simulation, including the delay, before rebuilding the table.
  s_onlineSim = onlineSimulation();
  s_onlineSim.rowCount = ONLINE_SIMULATED_ROWS;
  for (int row = 0; row < ONLINE_SIMULATED_ROWS; row++) {
    leaderboardEntry* entry = &s_onlineSim.rows[row];
    // Names are 5 to 14 characters, well inside the 64-byte field.
    int length = engineRandom() % 10 + 5;
    for (int c = 0; c < length; c++) {
      // One case in five gives a digit, one an uppercase letter, and the other three a lowercase
      // letter.
      switch (engineRandom() % 5) {
        case 0: entry->userName[c] = (char)('0' + engineRandom() % 10); break;
        case 1: entry->userName[c] = (char)('A' + engineRandom() % 26); break;
        default: entry->userName[c] = (char)('a' + engineRandom() % 26); break;
      }
    }
    entry->userName[length] = 0;
    // (500 - row) * 3 plus 0 or 1: row 0 scores 1500 or 1501 and row 499 scores 3 or 4. A step of
    // 3 outweighs the random 1, so results fall strictly with rank.
    entry->result = (ONLINE_SIMULATED_ROWS - row) * 3 + engineRandom() % 2;
  }
  // The player's name goes into the row served as rank 17.
  strcpy(s_onlineSim.rows[ONLINE_SIMULATED_PLAYER].userName, ONLINE_SIMULATED_NAME);
  s_onlineSim.playerRow = ONLINE_SIMULATED_PLAYER;
}

// Fills the shared page with count rows from rank.
static void onlinePlatformServeRows(int rank, int count) {
  // The page's capacity is the whole table, so it can hold any count of rows.
  leaderboardResults& page = s_online.results;
  page.clear();
  page.allocate(s_onlineSim.rowCount, true);
  if (rank < 1) rank = 1;
  // Serves rows rank - 1 to rank + count - 2, stopping at the table's end. For rank 11 and count
  // 10, rows 10 to 19 become ranks 11 to 20, which includes the player at rank 17.
  for (int row = rank - 1; row <= rank + count - 2 && row < s_onlineSim.rowCount; row++) {
    const leaderboardEntry& source = s_onlineSim.rows[row];
    page.addEntry(row + 1, source.userName, source.result);
    // The own rank is set only when the player's name appears in the served rows.
    if (strcmp(source.userName, ONLINE_SIMULATED_NAME) == 0) page.setOwnRank(row + 1);
  }
  // For rank 491 and count 10, 490 + 10 < 500 fails, so moreBelow is false at the table's end.
  page.setMoreFlags(rank > 1, rank - 1 + count < s_onlineSim.rowCount);
}

// 0.5 seconds plus up to two more, scaled by random01().
static void onlinePlatformStartDelay() { s_onlineSim.delay = random01() * 2.0f + 0.5f; }

// The page is filled at once, but the state stays retrieving until onlinePlatformTick runs the
// delay out. Until then onlineFetchLeaderboardResults copies nothing.
void onlinePlatformRequestScoresByRank(const char* id, int rank, int count) {
  s_online.leaderboardState = ONLINE_LEADERBOARD_RETRIEVING;
  engineLog("Retrieving leaderboard %s rank %d\n", id ? id : "", rank);
  onlinePlatformServeRows(rank, count);
  onlinePlatformStartDelay();
}

void onlinePlatformRequestScoresAroundUser(const char* id, int count) {
  s_online.leaderboardState = ONLINE_LEADERBOARD_RETRIEVING;
  engineLog("Retrieving leaderboard %s around user\n", id ? id : "");
  // The player's row index serves as the centre rank. For count 10: onlineOffsetRank(16, -4) gives
  // 13, so ranks 13 to 22 are served with the player fifth.
  onlinePlatformServeRows(onlineOffsetRank(ONLINE_SIMULATED_PLAYER, 1 - count / 2), count);
  onlinePlatformStartDelay();
}

const leaderboardEntry* onlinePlatformGetRow(int row) {
  return row >= 0 && row < s_onlineSim.rowCount ? &s_onlineSim.rows[row] : nullptr;
}

static void onlinePlatformTick() {
  // Counts only while a request is active, so a cancel freezes the delay.
  if (s_online.leaderboardState == ONLINE_LEADERBOARD_IDLE || s_onlineSim.delay <= 0.0f) return;
  s_onlineSim.delay -= engineGetBaseDeltaSecs();
  if (s_onlineSim.delay <= 0.0f) {
    // One resolved request in three fails. The delay is left at or below 0, so later ticks return
    // at once until a new request restarts it.
    s_online.leaderboardState = engineRandom() % 3 == 0 ? ONLINE_LEADERBOARD_FAILED : ONLINE_LEADERBOARD_READY;
  }
}

// =============================================================================
// Life cycle
// =============================================================================

void onlineInit() {
  // The name filter, the test seam's values and the simulated table are left untouched by this
  // reset.
  s_online.signedIn = false;
  s_online.signedInChanged = false;
  s_online.servicesReady = false;
  s_online.idVariant = false;
  s_online.lastLeaderboard.clear();
  s_online.lastRequestMode = 0;
  s_online.results.clear();
  s_online.leaderboardState = ONLINE_LEADERBOARD_IDLE;
  s_online.advertsStarted = false;
  s_online.advertShown = false;
  s_online.advertBanner = vec4(0.0f, 0.0f, 0.0f, 0.0f);
  s_online.reports.clear();
}

bool onlineSetup() {
  onlinePlatformSetup();
  return true;
}

void onlineTick() {
  bool signedIn = s_onlineTestSignedIn;  // no service to sign in to, unless a test fakes one
  // Because onlineTestSetService writes s_online.signedIn as well, a change made through the seam
  // does not show up as changed on the next tick.
  s_online.signedInChanged = signedIn != s_online.signedIn;
  s_online.signedIn = signedIn;
  // The sign-in check comes first; the leaderboard countdown follows it.
  onlinePlatformTick();
}

void onlineUnSetup() {}

// =============================================================================
// Service state
// =============================================================================

bool onlineIsSignedIn() { return s_online.signedIn || s_onlineTestSignedIn; }
bool onlineIsAuthenticated() { return onlineIsSignedIn(); }
bool onlineSignedInChanged() { return s_online.signedInChanged; }
bool onlineServicesReady() { return s_online.servicesReady; }
bool onlineIsNetworkAvailable() { return true; }
// The kind comes only from the test seam.
int onlineGetPlatform() { return s_onlineTestKind; }

const char* onlinePlatformName(int kind) {
  return kind >= 0 && kind < ONLINE_NUM_PLATFORMS ? ONLINE_PLATFORM_NAMES[kind] : "";
}

int onlinePlatformFromName(const char* name) {
  if (!name) return ONLINE_PLATFORM_NONE;
  // The search starts at kind 1, so an empty or unknown name gives ONLINE_PLATFORM_NONE.
  for (int kind = 1; kind < ONLINE_NUM_PLATFORMS; kind++) {
    if (strcmp(name, ONLINE_PLATFORM_NAMES[kind]) == 0) return kind;
  }
  return ONLINE_PLATFORM_NONE;
}

const char* onlineGetPlatformId(const onlineIds* ids) {
  if (!ids) return nullptr;
  switch (onlineGetPlatform()) {
    case ONLINE_PLATFORM_GAMECENTER: return ids->ids[0];
    case ONLINE_PLATFORM_GAMECIRCLE: return ids->ids[1];
    case ONLINE_PLATFORM_SCORELOOP_BB: return ids->ids[2];
    case ONLINE_PLATFORM_PSN: return ids->ids[3];
    // Kind 3 reads slot 5 rather than slot 4 while onlineStartService has set the id variant.
    case ONLINE_PLATFORM_GOOGLE: return s_online.idVariant ? ids->ids[5] : ids->ids[4];
    default: return nullptr;
  }
}

const char* onlineGetItemId(const onlineIds* definitionIds) { return onlineGetPlatformId(definitionIds); }

// Null and empty ids both count as none, so under kind 0 every show and request call returns
// early.
static bool onlineHasId(const char* id) { return id && id[0]; }

// Only the id variant is kept. Any request in flight is dropped by returning the state to idle.
void onlineStartService(int, const char*, const char*, const char*, bool idVariant) {
  s_online.idVariant = idVariant;
  onlineCancelLeaderboardRequest();
}

void onlineSetDisplayText(const char*, const char*, const char*) {}

// Records the call for onlineTestGetAdvertBanner; the result is servicesReady.
bool onlineStartAdverts(const char*, bool show, const vec4& bannerRect) {
  s_online.advertsStarted = true;
  s_online.advertShown = show;
  s_online.advertBanner = bannerRect;
  return s_online.servicesReady;
}

void onlineSignIn(bool) {}

void onlineLogout() {}

void onlineSignOut() {
  onlineLogout();
  // Logging out does nothing here, but the services are marked not ready.
  s_online.servicesReady = false;
}

const char* onlineGetPlayerName() { return ""; }

// Opening the service's pages only logs analytics events.
void onlineShowServiceUI() { analyticsLogEvent("GAMECENTER_LAUNCH"); }

void onlineShowAchievements() { analyticsLogEvent("GAMECENTER_LAUNCH_ACHIEVEMENTS"); }

void onlineShowLeaderboard(const onlineIds* leaderboard) {
  const char* id = onlineGetItemId(leaderboard);
  // The event is logged only when the current kind has an id for this leaderboard.
  if (!onlineHasId(id)) return;
  analyticsLogEventParam("GAMECENTER_LAUNCH_LEADERBOARD", "leaderboard", id);
}

void onlineReportAchievement(const char* id) {
  // A null id is ignored; the others are kept for the test seam.
  if (id) s_online.reports.push_back(id);
}

void onlineSubmitScore(const onlineIds*, int) {}

bool onlineOpenLink(const char* url) { return enginePlatformOpenUrl(url); }

bool onlineOpenStoreLink(const char* url) { return enginePlatformOpenUrl(url); }

void onlineOpenServicePage() {}
void onlinePeriodicSync() {}
void onlineMenuAction() {}
void onlineNotifyRetry() {}

// =============================================================================
// Leaderboard requests
// =============================================================================

void onlineRequestScoresByRank(const onlineIds* leaderboard, int mode, int rank, int count) {
  const char* id = onlineGetItemId(leaderboard);
  // A new request is refused while one is still retrieving; an idle, failed or ready state lets it
  // start.
  if (!onlineHasId(id) || s_online.leaderboardState == ONLINE_LEADERBOARD_RETRIEVING) return;
  onlinePlatformRequestScoresByRank(id, rank, count);
  // The mode and id are recorded only after the request has started.
  s_online.lastRequestMode = mode;
  s_online.lastLeaderboard = id;
}

void onlineRequestScoresFromRank(const onlineIds* leaderboard, int mode, int rank, int delta, int count) {
  // A negative rank is treated as 0. onlineOffsetRank keeps that at 0 for a negative delta, and
  // serving lifts it to 1. Rank 20 with delta -5 starts at 16.
  onlineRequestScoresByRank(leaderboard, mode, onlineOffsetRank(rank < 0 ? 0u : (unsigned)rank, delta), count);
}

void onlineRequestScoresAroundUser(const onlineIds* leaderboard, int, int count) {
  const char* id = onlineGetItemId(leaderboard);
  if (!onlineHasId(id) || s_online.leaderboardState == ONLINE_LEADERBOARD_RETRIEVING) return;
  // The mode is ignored, and the last leaderboard and mode are not updated here.
  onlinePlatformRequestScoresAroundUser(id, count);
}

int onlineGetLeaderboardState() { return s_online.leaderboardState; }

void onlineSetLeaderboardState(int state) { s_online.leaderboardState = state; }

// The page keeps its rows, and the pending delay freezes until the next request replaces it.
void onlineCancelLeaderboardRequest() { s_online.leaderboardState = ONLINE_LEADERBOARD_IDLE; }

void onlineFetchLeaderboardResults(leaderboardResults* out) {
  if (out && s_online.leaderboardState == ONLINE_LEADERBOARD_READY) out->copyFrom(s_online.results);
}

int onlineOffsetRank(unsigned int rank, int delta) {
  if (delta >= 0) return (int)rank + delta;
  if (rank == 0) return 0;
  // Rank 10 with delta -3 gives 8; rank 2 with delta -5 gives -2, raised to 1; rank 10 with delta
  // 3 gives 13.
  int offset = (int)rank + delta + 1;
  return offset < 1 ? 1 : offset;
}

// The pointer lasts only until the next request by rank replaces the string.
const char* onlineGetLastLeaderboard() { return s_online.lastLeaderboard.c_str(); }

int onlineGetLastRequestMode() { return s_online.lastRequestMode; }

// =============================================================================
// Test seam
// =============================================================================

void onlineTestSetService(int kind, bool signedIn) {
  // An out-of-range kind falls back to ONLINE_PLATFORM_NONE.
  s_onlineTestKind = kind >= 0 && kind < ONLINE_NUM_PLATFORMS ? kind : ONLINE_PLATFORM_NONE;
  s_onlineTestSignedIn = signedIn;
  // The live flag is written as well, so onlineTick sees no change on the next tick.
  s_online.signedIn = signedIn;
}

// Bypasses the simulation: a READY state lets onlineFetchLeaderboardResults copy at once, though a
// simulated delay still counting down can later overwrite the state.
void onlineTestServeResults(const leaderboardResults& page, int state) {
  s_online.results.copyFrom(page);
  s_online.leaderboardState = state;
}

bool onlineTestGetAdvertBanner(bool* show, vec4* bannerRect) {
  if (show) *show = s_online.advertShown;
  if (bannerRect) *bannerRect = s_online.advertBanner;
  return s_online.advertsStarted;
}

int onlineTestGetReportCount() { return (int)s_online.reports.size(); }

const char* onlineTestGetReport(int index) {
  // The pointer lasts until the report list next changes.
  return index >= 0 && index < (int)s_online.reports.size() ? s_online.reports[(size_t)index].c_str() : nullptr;
}

void onlineTestClearReports() { s_online.reports.clear(); }

// =============================================================================
// Byte utilities
// =============================================================================

uint8_t checksumBytes(const void* data, int length) {
  const uint8_t* bytes = (const uint8_t*)data;
  uint8_t sum = 0;
  for (int index = 0; index < length; index++) sum = (uint8_t)(sum + bytes[index]);
  // Bytes 0x10 and 0x20 sum to 0x30, so the result is 0xD0, and 0x30 + 0xD0 wraps to 0. A length
  // of 0 or less gives 0.
  return (uint8_t)(0u - sum);
}

bool endianIsBigEndian() {
  int one = 1;
  // On a little-endian host the int's first byte holds the 1.
  return *(const unsigned char*)&one != 1;
}

uint32_t endianSwap32(uint32_t value) {
  // 0x11223344 becomes 0x44332211.
  return (value >> 24) | ((value >> 8) & 0xff00u) | ((value << 8) & 0xff0000u) | (value << 24);
}

uint16_t endianSwap16(uint16_t value) { return (uint16_t)((value >> 8) | (value << 8)); }

// These four conversions swap only when the host order differs from the wanted one.
uint32_t endianToBig32(uint32_t value) { return endianIsBigEndian() ? value : endianSwap32(value); }
uint16_t endianToBig16(uint16_t value) { return endianIsBigEndian() ? value : endianSwap16(value); }
uint32_t endianToLittle32(uint32_t value) { return endianIsBigEndian() ? endianSwap32(value) : value; }
uint16_t endianToLittle16(uint16_t value) { return endianIsBigEndian() ? endianSwap16(value) : value; }
