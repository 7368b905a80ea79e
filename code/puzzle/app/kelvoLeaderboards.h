// The online leaderboards: 32 boards (per content pack one of pearls, one of
// perfect levels, one of jewels and one per tier), the score submission, the
// live score table that the leaderboard view pages page through, and the
// summary caches (the top of a board merged with the rows around the player)
// that the summary pages read. Every online request is polled once a frame;
// failures are retried at once three times, then every 2 s.
#pragma once

#include "online/online.h"
#include "puzzle/app/kelvoAwardDefs.h"
#include "puzzle/view/kelvoViewServices.h"  // the page hooks it gives the view

#define KELVO_NUM_LEADERBOARDS 32
#define KELVO_LEADERBOARD_CACHE_MODES 2
#define KELVO_LEADERBOARD_BACKOFF 2.0f
#define KELVO_LEADERBOARD_FAILURES_BEFORE_BACKOFF 4
// Rows of a summary: the top ten, then the player's neighbourhood spliced into
// rows 3 to 5 when the player is not among the top six.
#define KELVO_LEADERBOARD_CACHE_ROWS 10
#define KELVO_LEADERBOARD_SUMMARY_ROWS 6
#define KELVO_LEADERBOARD_NEIGHBOURS 3

// Request states.
enum {
  KELVO_LEADERBOARD_REQUEST_NONE = 0,
  KELVO_LEADERBOARD_REQUEST_BEFORE = 2,
  KELVO_LEADERBOARD_REQUEST_FROM = 3,
  KELVO_LEADERBOARD_REQUEST_CACHE_RETRY = 4,
  KELVO_LEADERBOARD_REQUEST_CACHE = 5,
};

struct kelvoLeaderboardDef {
  int titleTextId;
  int packMask;
  bool cached;
  int unitTextId;
  int unitPluralTextId;
  int iconTextureId;
  kelvoPlatformIds platformIds;
};

extern const kelvoLeaderboardDef g_leaderboardDefs[KELVO_NUM_LEADERBOARDS];

struct kelvoLeaderboardCacheEntry {
  kelvoLeaderboardCacheEntry() { reset(); }
  void reset();

  bool valid;
  bool topFetched;
  int spliceRow;
  leaderboardResults combined;
  leaderboardResults top;
  leaderboardResults around;
};

typedef void (*kelvoLeaderboardCallback)();

class kelvoLeaderboardCache {
 public:
  kelvoLeaderboardCache();

  void init() {}
  void onResume() {}
  void tick();
  const kelvoLeaderboardDef* getBoardDef(int board) const;
  bool isBoardAvailable(int board) const;
  void submitScore(int board, int score);
  void openBoard(int board, kelvoLeaderboardCallback callback);
  void showMode(int page);
  bool requestCache(int board, int mode, bool retry);
  void requestFromRank(int rank);
  void requestBeforeRank(int rank);
  void clearRequest();
  void retryTick();
  bool onRequestDone();
  bool onCacheSucceeded();
  kelvoLeaderboardCacheEntry* getCache(int board, int mode);
  leaderboardResults* getCachedTable(int board, int mode);
  int getCachedPlayerRow(int board, int mode);
  bool isEnabled() const { return true; }
  bool hasRequestFailed() const { return failed; }
  int getModeTitle(int mode) const;
  int getPageSize() const;
  int getModePage() const;
  int getModeOfPage(int page) const;

  int board;
  int mode;
  int requestState;
  bool failed;
  int failureCount;
  float backOff;
  int requestRank;
  int anchorRank;
  leaderboardResults live;
  kelvoLeaderboardCacheEntry caches[KELVO_LEADERBOARD_CACHE_MODES][KELVO_NUM_LEADERBOARDS];
  kelvoLeaderboardCallback pageCallback;
};

extern kelvoLeaderboardCache g_leaderboardCache;

bool kelvoLeaderboardsAvailable();
bool kelvoLeaderboardRequestActive();
bool kelvoLeaderboardRequestFinished();
bool kelvoLeaderboardRequestSucceeded();

// The game's frame step for the leaderboards: all scores once after sign-in,
// then the cache's tick.
void kelvoLeaderboardsFrameStep();
