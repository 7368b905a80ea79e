/*
 * Leaderboard table and the single request state machine behind it. Only one online request is in
 * flight at a time: every request method cancels the previous one first. The live table pages
 * through a board in the current mode. Summary caches are built in two phases for modes 0 and 2:
 * first the top rows, then the rows around the player, spliced together. onRequestDone turns the
 * online state into results or a failure count. retryTick re-issues whatever requestState records,
 * after a back-off once failures pile up.
 */
#include "puzzle/app/kelvoLeaderboards.h"

#include <algorithm>

#include "audio/audio.h"
#include "engine/engine.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoState.h"
#include "ui/ui.h"
#include "util/lang.h"
#include "util/str_util.h"

// Bit masks tested against g_kelvoState.contentFlags in isBoardAvailable.
#define LB_PACK0 1
#define LB_PACK1 2
#define LB_PACK4 64
#define LB_TEX_PEARL 287
#define LB_TEX_PERFECT 205
#define LB_TEX_JEWEL 277
#define LB_TEX_MOVES 308
// The interface pages of modes 0, 1 and 2; getModePage and getModeOfPage map between them in both
// directions.
#define LB_PAGE_GLOBAL 42
#define LB_PAGE_DAY 43
#define LB_PAGE_FRIENDS 44

// No ids: this edition reaches no leaderboard service, so no board is ever
// available and nothing is requested or sent.
#define LB_PEARLS(mask) {628, mask, false, 585, 586, LB_TEX_PEARL, kelvoPlatformIds()}
#define LB_PERFECT(mask) {631, mask, false, 588, 589, LB_TEX_PERFECT, kelvoPlatformIds()}
#define LB_JEWELS(mask) {629, mask, false, 977, 978, LB_TEX_JEWEL, kelvoPlatformIds()}
#define LB_TIER(title, mask) {title, mask, true, 903, 904, LB_TEX_MOVES, kelvoPlatformIds()}

// Boards 0..9 belong to the first pack, 10..19 to the second and 20..31 to the third; a board
// number is the index into this table everywhere.
const kelvoLeaderboardDef g_leaderboardDefs[KELVO_NUM_LEADERBOARDS] = {
    LB_PEARLS(LB_PACK0),      LB_PERFECT(LB_PACK0),     LB_JEWELS(LB_PACK0),      LB_TIER(889, LB_PACK0),
    LB_TIER(890, LB_PACK0),   LB_TIER(891, LB_PACK0),   LB_TIER(892, LB_PACK0),   LB_TIER(893, LB_PACK0),
    LB_TIER(894, LB_PACK0),   LB_TIER(895, LB_PACK0),   LB_PEARLS(LB_PACK1),      LB_PERFECT(LB_PACK1),
    LB_JEWELS(LB_PACK1),      LB_TIER(896, LB_PACK1),   LB_TIER(897, LB_PACK1),   LB_TIER(898, LB_PACK1),
    LB_TIER(899, LB_PACK1),   LB_TIER(900, LB_PACK1),   LB_TIER(901, LB_PACK1),   LB_TIER(902, LB_PACK1),
    LB_PEARLS(LB_PACK4),      LB_PERFECT(LB_PACK4),     LB_JEWELS(LB_PACK4),      LB_TIER(852, LB_PACK4),
    LB_TIER(853, LB_PACK4),   LB_TIER(854, LB_PACK4),   LB_TIER(855, LB_PACK4),   LB_TIER(856, LB_PACK4),
    LB_TIER(857, LB_PACK4),   LB_TIER(858, LB_PACK4),   LB_TIER(859, LB_PACK4),   LB_TIER(860, LB_PACK4),
};

kelvoLeaderboardCache g_leaderboardCache;

// Forgets both phases, so the next requestCache starts again from the top rows.
void kelvoLeaderboardCacheEntry::reset() {
  valid = false;
  topFetched = false;
  spliceRow = 0;
  combined.clear();
  top.clear();
  around.clear();
}

kelvoLeaderboardCache::kelvoLeaderboardCache()
    : board(-1),
      mode(2),
      requestState(KELVO_LEADERBOARD_REQUEST_NONE),
      failed(false),
      failureCount(0),
      backOff(0.0f),
      requestRank(1),
      anchorRank(1),
      pageCallback(nullptr) {
  // The cache starts in mode 2; it falls back to mode 0 when isEnabled is false.
  if (!isEnabled()) mode = 0;
}

// ---- modes ------------------------------------------------------------------

int kelvoLeaderboardCache::getModeTitle(int m) const {
  switch (m) {
    case 0: return 869;
    case 1: return 872;
    // Only mode 2 takes its title from the platform.
    case 2: return onlineGetPlatform() == ONLINE_PLATFORM_SCORELOOP_BB ? 871 : 870;
    default: return 0;
  }
}

int kelvoLeaderboardCache::getPageSize() const {
  // Rows per request: 30 in modes 0 and 1, 100 in mode 2, 1 in any other mode.
  switch (mode) {
    case 0:
    case 1: return 30;
    case 2: return 100;
    default: return 1;
  }
}

int kelvoLeaderboardCache::getModePage() const {
  switch (mode) {
    case 0: return LB_PAGE_GLOBAL;
    case 1: return LB_PAGE_DAY;
    case 2: return LB_PAGE_FRIENDS;
    default: return 0;
  }
}

int kelvoLeaderboardCache::getModeOfPage(int page) const {
  if (page == LB_PAGE_DAY) return 1;
  if (page == LB_PAGE_FRIENDS) return 2;
  // Any page other than the day and friends pages counts as mode 0.
  return 0;
}

// ---- boards and scores ------------------------------------------------------

const kelvoLeaderboardDef* kelvoLeaderboardCache::getBoardDef(int b) const {
  return b >= 0 && b < KELVO_NUM_LEADERBOARDS ? &g_leaderboardDefs[b] : nullptr;
}

bool kelvoLeaderboardCache::isBoardAvailable(int b) const {
  const kelvoLeaderboardDef* def = getBoardDef(b);
  // A board needs a signed-in player, a pack bit in the state's content flags and a non-empty
  // platform id.
  if (!def || !onlineIsSignedIn()) return false;
  if (!(def->packMask & g_kelvoState.contentFlags)) return false;
  const char* id = onlineGetPlatformId(&def->platformIds);
  return id && id[0];
}

void kelvoLeaderboardCache::submitScore(int b, int score) {
  if (!onlineIsSignedIn() || !isBoardAvailable(b)) return;
  engineLog("Leaderboard active %d\n", b);
  onlineSubmitScore(&g_leaderboardDefs[b].platformIds, score);
  // A new score makes both summaries stale; each is rebuilt from its first phase on the next
  // request. Mode 1 has no cache.
  getCache(b, 0)->reset();
  getCache(b, 2)->reset();
}

void kelvoLeaderboardSubmitScore(int b, int score) { g_leaderboardCache.submitScore(b, score); }

int kelvoLeaderboardTitleTextId(int b) {
  const kelvoLeaderboardDef* def = g_leaderboardCache.getBoardDef(b);
  return def ? def->titleTextId : 0;
}

// ---- the live table ---------------------------------------------------------

void kelvoLeaderboardCache::openBoard(int b, kelvoLeaderboardCallback callback) {
  if (!onlineIsSignedIn()) return;
  audioPlaySound(9, 0, false);
  // The callback is stored before showMode issues the first request.
  pageCallback = callback;
  failureCount = 0;
  if (uiPopupIsOpen()) uiPopupClose();
  board = b;
  const int page = getModePage();
  showMode(page);
  uiEnterPage(page, false);
}

void kelvoLeaderboardCache::showMode(int page) {
  mode = getModeOfPage(page);
  // Switching mode drops the rows of the old mode and starts again from rank 1.
  live.clear();
  failureCount = 0;
  requestFromRank(1);
}

static const onlineIds* lbBoardIds(int b) {
  return b >= 0 && b < KELVO_NUM_LEADERBOARDS ? &g_leaderboardDefs[b].platformIds : nullptr;
}

void kelvoLeaderboardCache::requestFromRank(int rank) {
  clearRequest();
  requestState = KELVO_LEADERBOARD_REQUEST_FROM;
  // requestRank is kept so retryTick can repeat this exact request. anchorRank keeps the live
  // table's edge from before the new rows arrive.
  requestRank = rank;
  failed = false;
  anchorRank = live.highestRank;
  onlineRequestScoresByRank(lbBoardIds(board), mode, rank, getPageSize());
}

void kelvoLeaderboardCache::requestBeforeRank(int rank) {
  clearRequest();
  requestState = KELVO_LEADERBOARD_REQUEST_BEFORE;
  requestRank = rank;
  failed = false;
  anchorRank = live.lowestRank;
  // A negative offset of one page size (-30 in mode 0, -100 in mode 2) asks for the rows just
  // before rank.
  onlineRequestScoresFromRank(lbBoardIds(board), mode, rank, -getPageSize(), getPageSize());
}

void kelvoLeaderboardCache::clearRequest() {
  requestState = KELVO_LEADERBOARD_REQUEST_NONE;
  onlineCancelLeaderboardRequest();
}

// ---- summary caches ---------------------------------------------------------

kelvoLeaderboardCacheEntry* kelvoLeaderboardCache::getCache(int b, int m) {
  if (b < 0 || b >= KELVO_NUM_LEADERBOARDS) return nullptr;
  // Mode 0 uses caches[0] and mode 2 uses caches[1]; mode 1 and out-of-range boards get null.
  if (m == 0) return &caches[0][b];
  if (m == 2) return &caches[1][b];
  return nullptr;
}

leaderboardResults* kelvoLeaderboardCache::getCachedTable(int b, int m) {
  kelvoLeaderboardCacheEntry* entry = getCache(b, m);
  // Until the second phase finishes, a cached table counts as absent.
  return entry && entry->valid ? &entry->combined : nullptr;
}

int kelvoLeaderboardCache::getCachedPlayerRow(int b, int m) {
  kelvoLeaderboardCacheEntry* entry = getCache(b, m);
  // The first spliced row, or 0 when nothing was spliced or the entry is not ready.
  return entry && entry->valid ? entry->spliceRow : 0;
}

bool kelvoLeaderboardCache::requestCache(int b, int m, bool retry) {
  // Only boards marked cached are summarised; mode 1 fails through getCache.
  if (!isBoardAvailable(b) || !g_leaderboardDefs[b].cached) return false;
  kelvoLeaderboardCacheEntry* entry = getCache(b, m);
  if (!entry) return false;
  failed = false;
  clearRequest();
  // board and mode are overwritten, so a pending live-table request is replaced by this one.
  entry->valid = false;
  requestState = retry ? KELVO_LEADERBOARD_REQUEST_CACHE_RETRY : KELVO_LEADERBOARD_REQUEST_CACHE;
  board = b;
  mode = m;
  // The phase comes from topFetched: the top rows first, then the rows around the player.
  if (!entry->topFetched) {
    engineLog("Requesting to cache top of leaderboard %d\n", b);
    onlineRequestScoresByRank(lbBoardIds(b), m, 1, KELVO_LEADERBOARD_CACHE_ROWS);
  } else {
    engineLog("Requesting to cache friends of leaderboard %d\n", b);
    onlineRequestScoresAroundUser(lbBoardIds(b), m, KELVO_LEADERBOARD_CACHE_ROWS);
  }
  return true;
}

bool kelvoLeaderboardCache::onCacheSucceeded() {
  kelvoLeaderboardCacheEntry* entry = getCache(board, mode);
  engineLog("Cached leaderboard request succeeded\n");
  if (!entry) {
    clearRequest();
    return true;
  }
  // After the first phase the method returns false: the request is not finished yet.
  if (!entry->topFetched) {
    onlineFetchLeaderboardResults(&entry->top);
    onlineCancelLeaderboardRequest();
    entry->topFetched = true;
    // Makes the next retry step ask for the second phase.
    failed = true;
    return false;
  }
  engineLog("Combining tables\n");
  onlineFetchLeaderboardResults(&entry->around);
  entry->combined.copyFrom(entry->top);
  // A spliceRow of 0 means the combined table is the top table unchanged.
  entry->spliceRow = 0;
  leaderboardResults& around = entry->around;
  leaderboardResults& combined = entry->combined;
  // The player needs splicing only when unranked in the top table or ranked below the summary
  // rows.
  const bool playerOutsideTop = !entry->top.isOwnRankSet() || entry->top.getOwnRank() > KELVO_LEADERBOARD_SUMMARY_ROWS;
  // The splice writes rows 3 to 5 of the summary and reads the player's
  // neighbours: only when both tables hold those rows.
  if (around.isOwnRankSet() && playerOutsideTop && combined.count >= KELVO_LEADERBOARD_SUMMARY_ROWS &&
      around.count > 0) {
    const int n = std::min(KELVO_LEADERBOARD_NEIGHBOURS, around.count);
    const int c = around.findIndex(around.getOwnRank());
    // The neighbourhood slides to stay inside the table when the player is at
    // its edge.
    const int first = std::max(0, std::min(c - n / 2, around.count - n));
    // Marks a gap in ranks between the top rows and the spliced neighbours.
    combined.contiguous = false;
    entry->spliceRow = KELVO_LEADERBOARD_SUMMARY_ROWS - n;
    for (int i = 0; i < n; ++i) {
      const leaderboardEntry& source = around.entries[first + i];
      combined.setEntry(KELVO_LEADERBOARD_SUMMARY_ROWS - n + i, source.rank, source.userName, source.result);
      // The player's own rank is carried over so the summary can mark the player's row.
      if (around.isOwnRank(source.rank)) combined.setOwnRank(source.rank);
    }
  }
  entry->valid = true;
  clearRequest();
  return true;
}

// ---- polling and retries ----------------------------------------------------

bool kelvoLeaderboardCache::onRequestDone() {
  const int state = onlineGetLeaderboardState();
  // Still idle or still retrieving returns false; true means the request ended, in success or
  // failure.
  if (state == ONLINE_LEADERBOARD_IDLE || state == ONLINE_LEADERBOARD_RETRIEVING) return false;
  if (state == ONLINE_LEADERBOARD_READY) {
    engineLog("Request succeeded\n");
    // A summary ends only with its second phase.
    if (requestState == KELVO_LEADERBOARD_REQUEST_CACHE || requestState == KELVO_LEADERBOARD_REQUEST_CACHE_RETRY)
      return onCacheSucceeded();
    // A live request fills the live table directly and clears the failure count.
    onlineFetchLeaderboardResults(&live);
    onlineCancelLeaderboardRequest();
    failureCount = 0;
    return true;
  }
  engineLog("Request failed\n");
  onlineCancelLeaderboardRequest();
  failed = true;
  ++failureCount;
  // From the failure threshold on, each further failure also restarts the back-off.
  if (failureCount >= KELVO_LEADERBOARD_FAILURES_BEFORE_BACKOFF) backOff = KELVO_LEADERBOARD_BACKOFF;
  return true;
}

void kelvoLeaderboardCache::retryTick() {
  // During back-off only the clock runs and nothing is re-issued.
  if (backOff > 0.0f) {
    backOff -= engineGetDeltaSecs();
    return;
  }
  switch (requestState) {
    case KELVO_LEADERBOARD_REQUEST_FROM: requestFromRank(requestRank); break;
    case KELVO_LEADERBOARD_REQUEST_BEFORE: requestBeforeRank(requestRank); break;
    case KELVO_LEADERBOARD_REQUEST_CACHE_RETRY: requestCache(board, mode, true); break;
    // A plain cache request and a finished request are never re-issued here.
    default: break;
  }
}

void kelvoLeaderboardCache::tick() {
  if (!onlineIsAuthenticated() || !onlineIsSignedIn() || !kelvoLeaderboardRequestActive()) return;
  // Only a plain, non-retry cache request is polled here.
  if (requestState == KELVO_LEADERBOARD_REQUEST_CACHE) onRequestDone();
}

bool kelvoLeaderboardsAvailable() {
  if (!onlineIsAuthenticated()) return false;
  // Without system text the bitmap fonts must cover the language's script. With system text,
  // low-memory devices get no leaderboards.
  if (!engineCanDrawSystemText() && !langUsesLatinScript(strGetLanguage())) return false;
  return !(engineCanDrawSystemText() && engineIsLowMemoryDevice());
}

bool kelvoLeaderboardRequestActive() { return onlineGetLeaderboardState() != ONLINE_LEADERBOARD_IDLE; }
bool kelvoLeaderboardRequestFinished() { return onlineGetLeaderboardState() != ONLINE_LEADERBOARD_RETRIEVING; }
bool kelvoLeaderboardRequestSucceeded() { return onlineGetLeaderboardState() == ONLINE_LEADERBOARD_READY; }

void kelvoLeaderboardsFrameStep() {
  kelvoState& s = g_kelvoState;
  // The flag lives in the game state, so the full submission runs once after the player is both
  // signed in and authenticated.
  if (!s.scoresSubmitted && onlineIsSignedIn() && onlineIsAuthenticated()) {
    s.scoresSubmitted = true;
    kelvoSubmitAllScores();
  }
  g_leaderboardCache.tick();
}

// ---- what the stage camera's tab switch asks --------------------------------

void kelvoLeaderboardShowMode(int page) { g_leaderboardCache.showMode(page); }

// The summary popup of a tier card asks for the board in view, friends on
// page 48 and everyone on page 49.
void kelvoRequestLeaderboardPage(int page) {
  // Page 48 asks for mode 2 and any other page for mode 0, in the retry form so retryTick repeats
  // the request.
  g_leaderboardCache.requestCache(g_leaderboardCache.board, page == 48 ? 2 : 0, true);
}
