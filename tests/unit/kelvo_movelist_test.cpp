// Move lists: ownership on copy, capacity, and the stored form with its merge.
#include <gtest/gtest.h>

#include <string>

#include "puzzle/rules/kelvoMoveList.h"
#include "testsupport.h"
#include "util/serialise.h"

namespace {

// Fills entries 0 to count-1 with move (i+seed)%4, hero (i+seed)%3 and time 0.5*i. Moves and
// heroes stay inside the ranges the loader accepts. With seed 1, entry 2 gets move 3, hero 0 and
// time 1.0. Another seed gives a list of the same count with different entries, which is how the
// merge test tells which side won.
kelvoMoveList makeList(int capacity, int count, int seed = 0) {
  kelvoMoveList list;
  list.allocate(capacity);
  for (int i = 0; i < count; ++i) list.set(i, (i + seed) % 4, (i + seed) % 3, 0.5f * i);
  return list;
}

// A keyed buffer holding the list's stored form, opened for loading.
struct storedList {
  // The loading buffer is begun in the constructor and ended and freed in the destructor, so a
  // list can be serialised from it only while this object lives.
  serialiseBuffer* buffer;
  // Saves the list into a keyed buffer, keeps its text and frees that buffer. It then loads the
  // text into a second buffer and begins loading. The text is kept so tests can search it for keys
  // such as numMoves.
  explicit storedList(kelvoMoveList& list) {
    serialiseBuffer* save = g_serialiseBufferPool.createBuffer(SERIALISE_FLAG_KEYS, 8192);
    EXPECT_TRUE(save->begin(SERIALISE_ACTION_SAVE));
    list.serialise(save, nullptr);
    save->end();
    text = save->data;
    g_serialiseBufferPool.freeBuffer(save);
    buffer = g_serialiseBufferPool.createBuffer(SERIALISE_FLAG_KEYS, 8192);
    EXPECT_TRUE(buffer->loadFromString(text.c_str()));
    EXPECT_TRUE(buffer->begin(SERIALISE_ACTION_LOAD));
  }
  ~storedList() {
    buffer->end();
    g_serialiseBufferPool.freeBuffer(buffer);
  }
  std::string text;
};

// A stored list written value by value, to build what the game never writes.
std::string handWritten(int numMoves, int movesCount, const char* moves, int heroCount, const char* heroes,
                        int timeCount, const float* times) {
  // Each count is passed apart from its array, so a count can disagree with the array lengths or
  // with numMoves, as the rejection cases need.
  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(SERIALISE_FLAG_KEYS, 8192);
  EXPECT_TRUE(b->begin(SERIALISE_ACTION_SAVE));
  b->serialiseInt(&numMoves, "numMoves");
  b->serialiseCharArray(&movesCount, const_cast<char*>(moves), 99, "moves");
  b->serialiseCharArray(&heroCount, const_cast<char*>(heroes), 99, "heroUsed");
  b->serialiseFloatArray(&timeCount, const_cast<float*>(times), 99, "time");
  b->end();
  std::string text = b->data;
  g_serialiseBufferPool.freeBuffer(b);
  return text;
}

// Compares the counts first and stops the test on a mismatch, so the loop never reads past the
// shorter list.
void expectSameEntries(const kelvoMoveList& a, const kelvoMoveList& b) {
  ASSERT_EQ(a.getNumMoves(), b.getNumMoves());
  for (int i = 0; i < a.getNumMoves(); ++i) {
    EXPECT_EQ(a.getMove(i), b.getMove(i)) << i;
    EXPECT_EQ(a.getHeroUsed(i), b.getHeroUsed(i)) << i;
    EXPECT_FLOAT_EQ(a.getTime(i), b.getTime(i)) << i;
  }
}

}  // namespace

TEST(MoveList, SetWithinAndPastTheCapacity) {
  kelvoMoveList list;
  list.allocate(10);
  for (int i = 0; i < 5; ++i) list.set(i, 3, 2, 9.0f);
  // clear drops the count but leaves the entries. The next set at index 5 raises the count to 6,
  // and entries 0 to 4 still hold move 3.
  list.clear();
  list.set(5, 1, 2, 1.5f);
  EXPECT_EQ(list.getNumMoves(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.getMove(i), 3) << "entries before the index stay";
  EXPECT_EQ(list.getHeroUsed(5), 2);
  // Index 10 equals the capacity, so it is the first index out of range; like -1, it leaves the
  // count at 6.
  list.set(10, 0, 0, 0.0f);  // past the capacity: dropped
  list.set(-1, 0, 0, 0.0f);
  EXPECT_EQ(list.getNumMoves(), 6);
  list.release();
  EXPECT_EQ(list.getCapacity(), 0);
  EXPECT_EQ(list.getNumMoves(), 6);  // the count survives a release
}

TEST(MoveList, CopiesOwnTheirArrays) {
  kelvoMoveList source = makeList(99, 7);

  kelvoMoveList copied;
  // copyFrom sizes the new arrays to the count, 7, while assignment below keeps the source's
  // capacity of 99.
  copied.copyFrom(source);
  EXPECT_EQ(copied.getCapacity(), 7);
  EXPECT_TRUE(copied.ownsArrays);
  expectSameEntries(copied, source);

  kelvoMoveList assigned;
  assigned = source;
  EXPECT_EQ(assigned.getCapacity(), 99);
  EXPECT_NE(assigned.moves, source.moves);
  expectSameEntries(assigned, source);
  kelvoMoveList& same = assigned;
  assigned = same;  // self-assignment keeps the list
  expectSameEntries(assigned, source);

  kelvoMoveList empty;
  // Assigning an empty list frees the old arrays instead of keeping them: capacity and count go to
  // zero and moves becomes null.
  assigned = empty;
  EXPECT_EQ(assigned.getCapacity(), 0);
  EXPECT_EQ(assigned.getNumMoves(), 0);
  EXPECT_EQ(assigned.moves, nullptr);

  source.set(0, 2, 1, 4.0f);  // copies are independent
  EXPECT_NE(copied.getMove(0), 2);

  // A count set beyond the arrays never makes a copy read past them.
  kelvoMoveList odd = makeList(3, 3);
  // 50 is past the capacity of 3; the copy reports 50, but only the three real entries are
  // compared.
  odd.setNumMoves(50);
  kelvoMoveList oddCopy;
  oddCopy.copyFrom(odd);
  EXPECT_EQ(oddCopy.getNumMoves(), 50);
  EXPECT_EQ(oddCopy.getMove(2), odd.getMove(2));
}

TEST(MoveListStore, RoundTripsAndEmptyList) {
  kelvoMoveList list = makeList(99, 12, 1);
  storedList stored(list);
  EXPECT_NE(stored.text.find("numMoves=\"12\""), std::string::npos) << stored.text;
  kelvoMoveList loaded;
  loaded.serialise(stored.buffer, nullptr);
  // Loading sizes the arrays to the stored count, 12, not to makeList's 99.
  EXPECT_EQ(loaded.getCapacity(), 12);
  expectSameEntries(loaded, list);

  kelvoMoveList none;
  storedList storedNone(none);
  EXPECT_NE(storedNone.text.find("numMoves=\"0\""), std::string::npos);
  EXPECT_NE(storedNone.text.find("<moves array_size=\"0\""), std::string::npos) << storedNone.text;
  kelvoMoveList loadedNone = makeList(5, 5);
  // The target held five entries; loading an empty stored list leaves it with none, and with
  // arrays of its own.
  loadedNone.serialise(storedNone.buffer, nullptr);
  EXPECT_EQ(loadedNone.getNumMoves(), 0);
  EXPECT_TRUE(loadedNone.ownsArrays);
}

TEST(MoveListStore, MergePrefersTheShorterPositiveReplay) {
  // Each case gives the two counts, the count expected after merging and whether the other side's
  // entries win. A count of zero never wins, and on equal counts the local list is kept.
  const struct {
    int local, other, expect;
    bool fromOther;
  } cases[] = {
      {12, 9, 9, true},
      {9, 12, 9, false},
      {12, 0, 12, false},
      {0, 12, 12, true},
      {7, 7, 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.local) + " vs " + std::to_string(c.other));
    kelvoMoveList localList = makeList(99, c.local, 0);
    kelvoMoveList otherList = makeList(99, c.other, 1);  // different entries
    storedList local(localList), other(otherList);
    kelvoMoveList merged;
    // The second buffer is the copy to merge with; passing null, as the other tests do, loads the
    // first buffer alone.
    merged.serialise(local.buffer, other.buffer);
    expectSameEntries(merged, c.fromOther ? otherList : localList);
    EXPECT_EQ(merged.getNumMoves(), c.expect);
  }
}

TEST(MoveListStore, RejectsStoredListsItCannotReplay) {
  const char okMoves[4] = {0, 1, 2, 3}, okHeroes[4] = {0, 1, 2, 3};
  const char badMove[4] = {0, 7, 2, 3}, badHero[4] = {0, 1, 4, 3}, negative[4] = {0, -1, 0, 0};
  const float okTimes[4] = {0.0f, 1.0f, 2.0f, 3.0f};
  // Each case carries exactly one fault: a move code of 7 or -1, a hero slot of 4, a count of 150
  // or -3 against four-entry arrays, or a count of 4 over a two-entry move array. The reason is
  // the text the log must hold.
  const struct {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"move code 7", handWritten(4, 4, badMove, 4, okHeroes, 4, okTimes), "move code"},
      {"negative move", handWritten(4, 4, negative, 4, okHeroes, 4, okTimes), "move code"},
      {"hero slot 4", handWritten(4, 4, okMoves, 4, badHero, 4, okTimes), "hero slot"},
      {"count past the stored form", handWritten(150, 4, okMoves, 4, okHeroes, 4, okTimes), "move count"},
      {"negative count", handWritten(-3, 4, okMoves, 4, okHeroes, 4, okTimes), "move count"},
      {"arrays too short", handWritten(4, 2, okMoves, 4, okHeroes, 4, okTimes), "shorter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    serialiseBuffer* b = g_serialiseBufferPool.createBuffer(SERIALISE_FLAG_KEYS, 8192);
    ASSERT_TRUE(b->loadFromString(c.text.c_str()));
    ASSERT_TRUE(b->begin(SERIALISE_ACTION_LOAD));
    logCapture log;
    // Starts from ten entries, so a rejected load is seen to empty the list rather than just leave
    // it untouched.
    kelvoMoveList list = makeList(10, 10);
    list.serialise(b, nullptr);
    b->end();
    g_serialiseBufferPool.freeBuffer(b);
    EXPECT_EQ(list.getNumMoves(), 0);
    EXPECT_EQ(list.getCapacity(), 0);
    EXPECT_TRUE(log.contains(c.reason)) << log.text();
  }

  // Arrays longer than the count are cut to it.
  serialiseBuffer* b = g_serialiseBufferPool.createBuffer(SERIALISE_FLAG_KEYS, 8192);
  // A count of 2 over four-entry arrays loads and keeps the first two entries: capacity 2, and
  // entry 1 is okMoves[1], move 1.
  ASSERT_TRUE(b->loadFromString(handWritten(2, 4, okMoves, 4, okHeroes, 4, okTimes).c_str()));
  ASSERT_TRUE(b->begin(SERIALISE_ACTION_LOAD));
  kelvoMoveList list;
  list.serialise(b, nullptr);
  b->end();
  g_serialiseBufferPool.freeBuffer(b);
  EXPECT_EQ(list.getNumMoves(), 2);
  EXPECT_EQ(list.getCapacity(), 2);
  EXPECT_EQ(list.getMove(1), 1);
}
