// The undo ring: whole copies of the level state, so an undo brings back the
// board, the objects, the drops, the jewel and the move count together.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fx/particle.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/rules/kelvoTiles.h"
#include "puzzle/rules/kelvoUndo.h"
#include "puzzle/rules/headless/kelvoServicesRecord.h"

namespace {

const int LEVEL = 381;
const int STAGE = 88;
const float DT = 1.0f / 60.0f;

// Every move of the script below changes something: drops, ice, the jewel,
// a pushed block.
const char* UNDO_LEVEL = R"(5 8 7 2
0
14 14 14 14 14 14 14 14
14 49  0 23  0  0  0 14
14 14  0  0 23  0  0 14
14  0 71  0  0  0 75 14
14  0  0  0  0  0  0 14
14 23  0  0  0  0 23 14
14 14 14 14 14 14 14 14
0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0
0 0 0 0 0 0 111 0
0 0 0 0 0 0 0 0
0 0 0 0 0 0 0 0
)";

// What the rules care about in a level state.
struct levelView {
  std::vector<int> cells;
  std::vector<int> objects;
  int numMoves, pickups, jewelState, heroesInPlay, listed, state;

  bool operator==(const levelView& o) const {
    return cells == o.cells && objects == o.objects && numMoves == o.numMoves && pickups == o.pickups &&
           jewelState == o.jewelState && heroesInPlay == o.heroesInPlay && listed == o.listed && state == o.state;
  }
};

levelView viewOf(const kelvoGame& g) {
  levelView v;
  const kelvoMap* map = g.getMap();
  for (int layer = 0; layer < map->getNumLayers(); ++layer) {
    for (int y = 0; y < map->getHeight(); ++y) {
      for (int x = 0; x < map->getWidth(); ++x) {
        v.cells.push_back(map->getTile(x, y, layer));
        // Crack and bomb stages are rules; the other kinds only animate.
        if (layer == 0) v.cells.push_back(g.cellAnimKind[y][x] >= 12 && g.cellAnimKind[y][x] <= 18 ? g.cellAnimKind[y][x] : 0);
      }
    }
  }
  for (int i = 0; i < g.numMovableObjs; ++i) {
    const kelvoMovableObj& o = g.movableObjs[i];
    v.objects.insert(v.objects.end(), {o.type, o.active, o.flags, o.x, o.y, o.layer, o.moving});
  }
  v.numMoves = g.numMoves;
  v.pickups = g.pickupsCollected;
  v.jewelState = g.jewelState;
  v.heroesInPlay = g.heroesInPlay;
  v.listed = g.getPlayedMoves().getNumMoves();
  v.state = g.state;
  return v;
}

class KelvoUndo : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvoServicesReset();
    kelvoInitState();
    g_currentProfile->currentStage = STAGE;
    g_currentProfile->currentLevel = LEVEL;
  }
  kelvoGame* game = &g_playGame;
};

TEST_F(KelvoUndo, FiveUndosAfterSixMovesBringBackTheFirstMove) {
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, UNDO_LEVEL, 0));
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
  const int script[6] = {KELVO_MOVE_RIGHT, KELVO_MOVE_DOWN, KELVO_MOVE_DOWN,
                         KELVO_MOVE_LEFT,  KELVO_MOVE_UP,   KELVO_MOVE_RIGHT};
  levelView afterFirst;
  for (int i = 0; i < 6; ++i) {
    kelvoRunMove(game, 0, script[i], DT);
    if (i == 0) afterFirst = viewOf(*game);
  }
  // The script did what it is meant to: three drops, the ice, the jewel and
  // the block all changed after the first move.
  ASSERT_EQ(game->numMoves, 6);
  ASSERT_EQ(game->pickupsCollected, 3);
  ASSERT_EQ(game->getMap()->getTile(6, 3, 0), 0);
  ASSERT_GE(game->jewelState, 10);
  ASSERT_EQ(game->movableObjs[0].x, 6) << "the pushed block";
  ASSERT_EQ(game->state, KELVOGAME_STATE_PLAYING);

  EXPECT_EQ(g_undoStack.getCount(), KELVO_UNDO_DEPTH);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(g_undoStack.canUndo());
    g_undoStack.undo();
  }
  // All as after the first move, but for the jewel: won since, it stays won,
  // gone from the board as a restart would show it.
  EXPECT_EQ(g_currentProfile->jewelCollected[LEVEL], 1);
  levelView expected = afterFirst;
  const kelvoMap* map = game->getMap();
  const int jewelCell = map->getWidth() * map->getHeight() * 2 + 4 * map->getWidth() + 6;  // (6, 4) on layer 1
  ASSERT_EQ(expected.cells[jewelCell], KELVOOBJ_JEWEL_2);
  expected.cells[jewelCell] = 0;
  expected.jewelState = 12;
  EXPECT_TRUE(viewOf(*game) == expected);
  EXPECT_EQ(game->numMoves, 1);
  EXPECT_EQ(game->getMap()->getTile(6, 3, 0), KELVOOBJ_ICE);
  EXPECT_EQ(game->getMap()->getTile(6, 4, 1), 0);
  EXPECT_EQ(game->jewelState, 12);

  // A sixth undo has nothing left to undo.
  EXPECT_FALSE(g_undoStack.canUndo());
  g_undoStack.undo();
  EXPECT_TRUE(viewOf(*game) == expected);

  // Play goes on from the restored state as from the original one.
  kelvoRunMove(game, 0, KELVO_MOVE_DOWN, DT);
  EXPECT_EQ(game->numMoves, 2);
  EXPECT_EQ(game->movableObjs[1].y, 2) << "the ice stops the hero again";
}

// A jewel once picked up is the player's for good: the header counts it from
// the pickup on (the profile holds it), so no undo may put it back on the
// board, nor may it be picked up, and awarded, a second time.
TEST_F(KelvoUndo, AJewelOnceWonStaysWonWhateverTheOrderOfUndoAndRestart) {
  enum step { TAKE, UNDO, RESTART, TAKE_AGAIN };
  struct jewelKind {
    const char* name;
    const char* map;
    std::vector<int> take;  // moves of hero 0; the last one wins the jewel
  };
  const jewelKind kinds[] = {
      {"on an open cell",
       "5 6 3 2 0\n14 14 14 14 14 14\n14 49 0 0 0 14\n14 14 14 14 14 14\n0 0 0 0 0 0\n0 0 0 110 0 0\n0 0 0 0 0 0\n",
       {KELVO_MOVE_RIGHT}},
      {"in a wall block, freed by the third hit",
       "5 6 3 2 0\n14 14 14 14 14 14\n14 49 0 0 14 14\n14 14 14 14 14 14\n0 0 0 0 0 0\n0 0 0 0 110 0\n0 0 0 0 0 0\n",
       {KELVO_MOVE_RIGHT, KELVO_MOVE_LEFT, KELVO_MOVE_RIGHT, KELVO_MOVE_LEFT, KELVO_MOVE_RIGHT}},
  };
  const struct {
    const char* name;
    std::vector<int> steps;
  } sequences[] = {
      {"take, undo", {TAKE, UNDO}},
      {"take, undo, restart", {TAKE, UNDO, RESTART}},
      {"take, restart", {TAKE, RESTART}},
      {"take, undo, take again", {TAKE, UNDO, TAKE_AGAIN}},
  };
  for (const jewelKind& kind : kinds) {
    for (const auto& sequence : sequences) {
      SCOPED_TRACE(std::string(kind.name) + ": " + sequence.name);
      kelvoServicesReset();
      kelvoInitState();
      ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, kind.map, 0));
      ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
      ASSERT_GE(game->jewelState, 1);
      ASSERT_LE(game->jewelState, 8);
      for (int s : sequence.steps) {
        if (s == TAKE) {
          for (int move : kind.take) kelvoRunMove(game, 0, move, DT);
          ASSERT_EQ(g_currentProfile->jewelCollected[LEVEL], 1) << "the jewel was taken";
        } else if (s == UNDO) {
          ASSERT_TRUE(g_undoStack.canUndo());
          g_undoStack.undo();
        } else if (s == RESTART) {
          game->restartLevel();
          for (int frame = 0; frame < 600 && game->isBeforePlay(); ++frame) kelvoRunFrame(game, DT, true, false, false);
          ASSERT_FALSE(game->isBeforePlay());
        } else {
          // The hero goes where the jewel was won, as it did then.
          kelvoRunMove(game, 0, kind.take.back(), DT);
        }
      }
      // Let the pickup's timed states run out, as on screen.
      for (int frame = 0; frame < 300; ++frame) kelvoRunFrame(game, DT, true, false, false);
      // The board offers a jewel while its state is one still to win (1 to 8);
      // the header's slot shows it won once the profile holds it.
      const bool onBoard = game->jewelState >= 1 && game->jewelState <= 8;
      bool tileThere = false;
      for (int layer = 0; layer < game->getMap()->getNumLayers(); ++layer) {
        const int t = game->getMap()->getTile(game->jewelX, game->jewelY, layer);
        tileThere = tileThere || t == KELVOOBJ_JEWEL || t == KELVOOBJ_JEWEL_2;
      }
      EXPECT_TRUE(kelvoIsJewelCollected(LEVEL)) << "won is won";
      EXPECT_FALSE(onBoard) << "jewel state " << game->jewelState;
      EXPECT_FALSE(tileThere) << "the jewel tile is still on the board";
      EXPECT_EQ(g_kelvoServiceLog.sounds[KELVO_SOUND_JEWEL], 1) << "picked up, and awarded, once";
    }
  }
}

TEST_F(KelvoUndo, AMoveIntoDeathIsRecordedAndUndone) {
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, "5 5 3 1 0\n14 14 14 14 14\n14 49 24 23 14\n14 14 14 14 14\n", 0));
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
  const levelView before = viewOf(*game);
  kelvoRunMove(game, 0, KELVO_MOVE_RIGHT, DT);
  ASSERT_EQ(game->state, KELVOGAME_STATE_FAILED);
  ASSERT_EQ(game->numMoves, 1);
  ASSERT_TRUE(g_undoStack.canUndo());
  g_undoStack.undo();
  EXPECT_TRUE(viewOf(*game) == before);
  EXPECT_EQ(game->heroesInPlay, 1);
  EXPECT_FALSE(game->failed);
  EXPECT_EQ(game->getMessageId(), 0);
}

TEST_F(KelvoUndo, ABlockedMoveLeavesNothingToUndo) {
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, "5 5 3 1 0\n14 14 14 14 14\n14 49 0 23 14\n14 14 14 14 14\n", 0));
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
  kelvoRunMove(game, 0, KELVO_MOVE_LEFT, DT);
  EXPECT_EQ(g_undoStack.getCount(), 0);
  EXPECT_FALSE(g_undoStack.canUndo());
}

TEST_F(KelvoUndo, UndoIsOfferedWithoutTheRewindItem) {
  // This edition sells no rewind: undo is on for everyone.
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, UNDO_LEVEL, 0));
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
  EXPECT_TRUE(g_undoStack.isFeatureOn());
  EXPECT_FALSE(g_undoStack.canUndo());
  kelvoRunMove(game, 0, KELVO_MOVE_RIGHT, DT);
  EXPECT_TRUE(g_undoStack.canUndo());
}

// The board twinkles after an undo: every sparkle brightens to a moment of
// its own between 0.1 and 0.4 s, not at a third of its lifetime as one.
TEST_F(KelvoUndo, UndoSparklesPeakAtMomentsOfTheirOwn) {
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, UNDO_LEVEL, 0));
  ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
  kelvoRunMove(game, 0, KELVO_MOVE_RIGHT, DT);
  particleClearAll();
  ASSERT_TRUE(g_undoStack.canUndo());
  g_undoStack.undo();
  int sparkles = 0, untied = 0;
  for (const particleBurst& b : g_particleBursts) {
    if (b.kind != PARTICLE_KIND_SPRITE_ROTATING || b.texture != KELVOTEX_GLOW) continue;
    ++sparkles;
    EXPECT_GE(b.duration, 0.5f);
    EXPECT_LE(b.duration, 1.0f);
    EXPECT_GE(b.fadePoint, 0.1f);
    EXPECT_LE(b.fadePoint, 0.4f);
    if (std::fabs(b.fadePoint - b.duration * 0.33f) > 1e-3f) ++untied;
  }
  ASSERT_GE(sparkles, 10) << "about two cells in three sparkle";
  EXPECT_GT(untied, sparkles / 2) << "the sparkles peak at a third of their lifetimes";
}

}  // namespace
