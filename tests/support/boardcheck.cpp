/*
 * Turns short check tokens into gtest expectations against a played kelvoGame, and drives and ends
 * scripted scenarios. boardCheckToken tries its sscanf patterns in a fixed order and returns false
 * only when none matches, so a caller can parse its own tokens. boardPlayScript stops at the first
 * move that fails to parse or leaves the board unsettled.
 */
#include "boardcheck.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <sstream>

#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoMap.h"

bool boardCheckToken(const kelvoGame& game, const std::string& token) {
  int a = 0, b = 0, c = 0, d = 0;
  char text[32] = {0};
  if (sscanf(token.c_str(), "p%d=%d,%d", &a, &b, &c) == 3) {
    EXPECT_LT(a, game.numMovableObjs);
    // An index past the objects has already failed the expectation above; returning true keeps the
    // caller from reporting the token as unknown as well.
    if (a >= game.numMovableObjs) return true;
    EXPECT_EQ(game.movableObjs[a].x, b);
    EXPECT_EQ(game.movableObjs[a].y, c);
  } else if (sscanf(token.c_str(), "o%d=%d,%d", &a, &b, &c) == 3) {
    EXPECT_LT(a, game.numMovableObjs);
    if (a >= game.numMovableObjs) return true;
    const kelvoMovableObj& o = game.movableObjs[a];
    EXPECT_EQ(o.x, b);
    EXPECT_EQ(o.y, c);
    EXPECT_TRUE(o.active);
    EXPECT_FALSE(o.flags & KELVOOBJFLAG_OUT);
  } else if (sscanf(token.c_str(), "o%d=%31s", &a, text) == 2) {
    EXPECT_LT(a, game.numMovableObjs);
    if (a >= game.numMovableObjs) return true;
    const kelvoMovableObj& o = game.movableObjs[a];
    if (std::string(text) == "out")
      EXPECT_TRUE(o.flags & KELVOOBJFLAG_OUT);
    else if (std::string(text) == "gone")
      EXPECT_FALSE(o.active);
    else
      ADD_FAILURE() << "unknown object check";
  } else if (sscanf(token.c_str(), "t%d,%d=%d", &a, &b, &c) == 3) {
    EXPECT_EQ(game.getMap()->getTileInLayers(a, b, false, nullptr), c);
  } else if (sscanf(token.c_str(), "l%d:%d,%d=%d", &a, &b, &c, &d) == 4) {
    EXPECT_EQ(game.getMap()->getTile(b, c, a), d);
  } else if (sscanf(token.c_str(), "heroes=%d", &a) == 1) {
    EXPECT_EQ(game.heroesInPlay, a);
  } else if (sscanf(token.c_str(), "pickups=%d", &a) == 1) {
    EXPECT_EQ(game.pickupsCollected, a);
  } else {
    return false;
  }
  return true;
}

void boardPlayScript(kelvoGame* game, const std::string& script, float dt) {
  std::istringstream moves(script);
  std::string move;
  while (moves >> move) {
    int heroSlot = 0, direction = 0;
    // A failed ASSERT here leaves only this function, and the remaining moves are skipped.
    ASSERT_TRUE(kelvoRunParseMove(move.c_str(), &heroSlot, &direction)) << move;
    kelvoRunMove(game, heroSlot, direction, dt);
    ASSERT_TRUE(kelvoRunIsSettled(game)) << "still moving after " << move << "\n" << kelvoRunDescribe(game);
  }
}

void boardCheckEnd(const kelvoGame& game, const char* state, int moves, int message) {
  EXPECT_STREQ(kelvoRunStateName(game.state), state) << kelvoRunDescribe(&game);
  EXPECT_EQ(game.numMoves, moves);
  EXPECT_EQ(game.messageId, message);
}

std::string boardParamName(const char* name) {
  std::string out;
  // The cast to unsigned char keeps isalnum defined for bytes above 127; "two rooms-A" becomes
  // "two_rooms_A".
  for (const char* p = name; *p; ++p) out += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return out;
}
