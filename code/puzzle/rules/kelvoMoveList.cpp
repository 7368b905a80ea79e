#include "puzzle/rules/kelvoMoveList.h"

#include <cmath>
#include <cstring>

#include "base/debug.h"
#include "util/serialise.h"

kelvoMoveList::kelvoMoveList()
    : numMoves(0), capacity(0), moves(nullptr), heroUsed(nullptr), times(nullptr), ownsArrays(false) {}

kelvoMoveList::kelvoMoveList(const kelvoMoveList& source) : kelvoMoveList() { *this = source; }

kelvoMoveList::~kelvoMoveList() { release(); }

void kelvoMoveList::allocate(int n) {
  release();
  numMoves = 0;
  ownsArrays = true;
  if (n <= 0) return;
  // Zero-filled rather than left undefined, so a list is never saved with
  // whatever the heap held.
  moves = new uint8_t[n]();
  heroUsed = new uint8_t[n]();
  times = new float[n]();
  capacity = n;
}

void kelvoMoveList::release() {
  if (moves || heroUsed || times) {
    if (ownsArrays) {
      delete[] moves;
      delete[] heroUsed;
      delete[] times;
    }
    moves = nullptr;
    heroUsed = nullptr;
    times = nullptr;
  }
  capacity = 0;
}

void kelvoMoveList::set(int i, int move, int hero, float time) {
  if (i < 0 || i >= capacity) return;
  moves[i] = static_cast<uint8_t>(move);
  heroUsed[i] = static_cast<uint8_t>(hero);
  times[i] = time;
  if (numMoves < i + 1) numMoves = i + 1;
}

void kelvoMoveList::copyFrom(const kelvoMoveList& source) {
  if (&source == this) return;
  int count = source.numMoves;
  int entries = source.storedEntries();
  allocate(count);
  numMoves = count > 0 ? count : 0;
  if (entries > 0) {
    memcpy(moves, source.moves, entries);
    memcpy(heroUsed, source.heroUsed, entries);
    memcpy(times, source.times, entries * sizeof(float));
  }
}

kelvoMoveList& kelvoMoveList::operator=(const kelvoMoveList& source) {
  if (&source == this) return *this;
  release();
  numMoves = 0;
  if (source.capacity <= 0) return *this;
  allocate(source.capacity);
  numMoves = source.numMoves;
  int entries = source.storedEntries();
  if (entries > 0) {
    memcpy(moves, source.moves, entries);
    memcpy(heroUsed, source.heroUsed, entries);
    memcpy(times, source.times, entries * sizeof(float));
  }
  return *this;
}

// A replay comes back from a save file, which is outside input: every entry is
// checked before the list takes it, so a replay never names a direction or a
// hero slot that does not exist.
static bool moveListEntriesValid(int count, const char* moves, const char* heroes, const float* times,
                                 const char** reason) {
  for (int i = 0; i < count; ++i) {
    if (moves[i] < 0 || moves[i] >= KELVO_NUM_MOVE_DIRECTIONS) {
      *reason = "move code outside 0-3";
      return false;
    }
    if (heroes[i] < 0 || heroes[i] >= KELVO_MAX_HERO_SLOTS) {
      *reason = "hero slot outside 0-3";
      return false;
    }
    if (!std::isfinite(times[i]) || times[i] < 0.0f) {
      *reason = "move time not a time";
      return false;
    }
  }
  return true;
}

void kelvoMoveList::serialise(serialiseBuffer* buffer, serialiseBuffer* other) {
  int mergeResult = 0;
  int count = numMoves;
  buffer->treatZeroAsHighest(true);
  buffer->serialiseInt(&count, "numMoves", other, other ? SERIALISE_MERGE_LOWER : 0, &mergeResult);
  buffer->treatZeroAsHighest(false);

  serialiseBuffer* source = (other && (mergeResult & SERIALISE_MERGED_OTHER)) ? other : buffer;

  if (!buffer->isLoading()) {
    // A list longer than the stored form can hold is cut to it; the count and
    // the arrays always agree in what is written.
    int n = storedEntries();
    if (n < 0) n = 0;
    if (n > KELVO_MOVELIST_SAVE_CAPACITY) n = KELVO_MOVELIST_SAVE_CAPACITY;
    int movesCount = n, heroCount = n, timeCount = n;
    char scratchMoves[KELVO_MOVELIST_SAVE_CAPACITY] = {};
    char scratchHeroes[KELVO_MOVELIST_SAVE_CAPACITY] = {};
    float scratchTimes[KELVO_MOVELIST_SAVE_CAPACITY] = {};
    if (n > 0) {
      memcpy(scratchMoves, moves, n);
      memcpy(scratchHeroes, heroUsed, n);
      memcpy(scratchTimes, times, n * sizeof(float));
    }
    source->serialiseCharArray(&movesCount, scratchMoves, KELVO_MOVELIST_SAVE_CAPACITY, "moves");
    source->serialiseCharArray(&heroCount, scratchHeroes, KELVO_MOVELIST_SAVE_CAPACITY, "heroUsed");
    source->serialiseFloatArray(&timeCount, scratchTimes, KELVO_MOVELIST_SAVE_CAPACITY, "time");
    return;
  }

  // Loading: read the arrays into scratch space of the stored form's full size
  // first, since the stored arrays may be longer than the count.
  char loadedMoves[KELVO_MOVELIST_SAVE_CAPACITY] = {};
  char loadedHeroes[KELVO_MOVELIST_SAVE_CAPACITY] = {};
  float loadedTimes[KELVO_MOVELIST_SAVE_CAPACITY] = {};
  int movesCount = 0, heroCount = 0, timeCount = 0;
  const char* reason = nullptr;
  if (count < 0 || count > KELVO_MOVELIST_SAVE_CAPACITY) {
    reason = "move count outside 0-99";
  } else {
    source->serialiseCharArray(&movesCount, loadedMoves, KELVO_MOVELIST_SAVE_CAPACITY, "moves");
    source->serialiseCharArray(&heroCount, loadedHeroes, KELVO_MOVELIST_SAVE_CAPACITY, "heroUsed");
    source->serialiseFloatArray(&timeCount, loadedTimes, KELVO_MOVELIST_SAVE_CAPACITY, "time");
    if (movesCount < count || heroCount < count || timeCount < count) {
      reason = "arrays shorter than the move count";
    } else {
      moveListEntriesValid(count, loadedMoves, loadedHeroes, loadedTimes, &reason);
    }
  }
  allocate(count > 0 && !reason ? count : 0);
  if (reason) {
    engineLog("Stored move list rejected: %s\n", reason);
    return;
  }
  // Longer arrays are cut to the count.
  for (int i = 0; i < count; ++i) set(i, loadedMoves[i], loadedHeroes[i], loadedTimes[i]);
  numMoves = count;
}
