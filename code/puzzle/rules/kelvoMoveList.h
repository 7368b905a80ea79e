// A recorded sequence of moves: direction, the hero slot that made it and when.
// Used for stored solutions, the moves played in an attempt and saved replays.
#pragma once

#include <cstdint>

class serialiseBuffer;

enum {
  KELVO_MOVE_UP = 0,
  KELVO_MOVE_RIGHT = 1,
  KELVO_MOVE_DOWN = 2,
  KELVO_MOVE_LEFT = 3,
  KELVO_NUM_MOVE_DIRECTIONS = 4
};

#define KELVO_MAX_HERO_SLOTS 4
// The most moves a stored replay holds, and the played list's capacity.
#define KELVO_MOVELIST_SAVE_CAPACITY 99

class kelvoMoveList {
 public:
  kelvoMoveList();
  kelvoMoveList(const kelvoMoveList& source);
  ~kelvoMoveList();
  kelvoMoveList& operator=(const kelvoMoveList& source);

  void allocate(int n);
  void release();
  void clear() { numMoves = 0; }
  void setNumMoves(int n) { numMoves = n; }
  void set(int i, int move, int hero, float time);

  int getMove(int i) const { return moves[i]; }
  int getHeroUsed(int i) const { return heroUsed[i]; }
  float getTime(int i) const { return times[i]; }
  int getNumMoves() const { return numMoves; }
  int getCapacity() const { return capacity; }
  bool hasMoves() const { return numMoves > 0; }

  void copyFrom(const kelvoMoveList& source);
  void serialise(serialiseBuffer* buffer, serialiseBuffer* other);

  int numMoves;
  int capacity;
  uint8_t* moves;
  uint8_t* heroUsed;
  float* times;
  bool ownsArrays;

 private:
  // The entries that both the count and the arrays cover.
  int storedEntries() const { return numMoves < capacity ? numMoves : capacity; }
};
