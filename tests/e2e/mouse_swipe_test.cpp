// The real game executable in a 1280 x 720 window on a private X server,
// played with a mouse only: the pointer moves in relative steps, the left
// button is pressed and released (mouseplayer). Each level of a road is played
// by its stored moves, one swipe on the hero per move (pressed on the hero,
// 100 pixels in four quick steps, released); after each swipe the board must
// come to rest at exactly one move more, and the level must end at its par.
//
// The game pulls the cursor along with a hero that a swipe set moving; that
// pull must never count as the player's own motion (a down swipe used to make
// the hero come back up, a held drag to swing it to and fro). The levels:
// the first one (its down move), "Doorways" swiped from a cell behind the
// hero, and "Two on Ice" with every swipe held until the board rests. Each
// runs at the game's own 60 frames a second and with uneven frames (the game
// stopped now and then for a random moment).
//
// A touch screen, a tablet, a remote desktop or a virtual machine's tablet
// pointer reports absolute places: where the hand is, not where the game
// pulled the cursor. The first level is also played by half-second swipes
// (as a finger drags) sent so, and by the same swipes in relative steps.
//
// Whether the game took the device for what it is shows in where the cursor
// comes to rest, which the move count does not tell: the first level is
// played once more with the cursor watched, by a quick mouse flick and by
// absolute places in turn (the cursor on the hero after the one, where the
// hand left it after the other).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mouseplayer.h"
#include "testsupport.h"
#include "xgame.h"
#include "xsession.h"

namespace {

const int SCREEN_W = 1920, SCREEN_H = 1080;
const int WIN_W = 1280, WIN_H = 720;
const int DOORWAYS = 384, DOORWAYS_STAGE = 89;
const int TWO_ON_ICE = 409, TWO_ON_ICE_STAGE = 92;

struct swipeCase {
  const char* name;
  int stage;  // -1: a first start
  int levels;
  int styledLevel;  // the level played in `style`; the others on the hero
  mouseSwipeStyle style;
  bool uneven;
};

std::string caseName(const ::testing::TestParamInfo<swipeCase>& info) { return info.param.name; }

class MouseSwipes : public ::testing::TestWithParam<swipeCase> {
 protected:
  void SetUp() override {
    if (!xsessionAvailable()) GTEST_SKIP() << "needs Xvfb, libX11 and libXtst";
    ASSERT_TRUE(xsessionStart(SCREEN_W, SCREEN_H)) << "Xvfb would not start";
  }
  void TearDown() override {
    run.stop();
    xsessionStop();
  }
  xgameRun run;
};

TEST_P(MouseSwipes, EachSwipeMakesOneMoveAndTheLevelsEndAtPar) {
  const swipeCase& c = GetParam();
  ASSERT_TRUE(run.prepare(c.name, "<settings fullscreen=\"false\" width=\"" + std::to_string(WIN_W) + "\" height=\"" +
                                      std::to_string(WIN_H) + "\"/>"));
  if (c.stage >= 0) {
    ASSERT_TRUE(mouseSeedProgress(run.dir(), WIN_W, WIN_H, c.stage));
  }
  mouseRoad road;
  ASSERT_TRUE(mouseLearnRoad(run.dir(), WIN_W, WIN_H, c.levels, &road));
  bool styled = false;
  for (mouseRoadStep& step : road.steps) {
    if (step.level != c.styledLevel) continue;
    step.style = c.style;
    styled = true;
  }
  ASSERT_TRUE(styled) << "level " << c.styledLevel << " is not on the road";

  ASSERT_TRUE(run.start());
  mousePlayer mouse(run);
  ASSERT_TRUE(run.waitLog("Page 7\n", &mouse.at, 180)) << run.logNear(mouse.at);
  mouse.lastPage = 7;
  ASSERT_TRUE(mouse.begin());
  std::unique_ptr<mouseStutter> stutter;
  if (c.uneven) stutter.reset(new mouseStutter(run.pid(), 40));
  ASSERT_TRUE(mouse.playRoad(road));
  stutter.reset();
  // The level-complete page saves the result; the game's own quit saves too.
  EXPECT_EQ(run.stop(), 0);
  // Kept for review: reading the saves back starts the game on the folder again.
  testWriteFile(run.dir() + "/played.log", run.log());
  EXPECT_TRUE(mouseSavedAtPar(run.dir(), road));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, MouseSwipes,
    ::testing::Values(swipeCase{"FirstLevel", -1, 1, 381, MOUSE_SWIPE_ON_HERO, false},
                      swipeCase{"FirstLevelUneven", -1, 1, 381, MOUSE_SWIPE_ON_HERO, true},
                      swipeCase{"FirstLevelHalfSecond", -1, 1, 381, MOUSE_SWIPE_HALF_SECOND, false},
                      swipeCase{"FirstLevelHalfSecondAbsolute", -1, 1, 381, MOUSE_SWIPE_HALF_SECOND_ABSOLUTE, false},
                      swipeCase{"FirstLevelPullWatched", -1, 1, 381, MOUSE_SWIPE_PULL_WATCHED, false},
                      swipeCase{"DoorwaysFromBehind", DOORWAYS_STAGE, 1, DOORWAYS, MOUSE_SWIPE_FROM_BEHIND, false},
                      swipeCase{"DoorwaysFromBehindUneven", DOORWAYS_STAGE, 1, DOORWAYS, MOUSE_SWIPE_FROM_BEHIND, true},
                      swipeCase{"TwoOnIceHeld", TWO_ON_ICE_STAGE, 2, TWO_ON_ICE, MOUSE_SWIPE_HELD, false},
                      swipeCase{"TwoOnIceHeldUneven", TWO_ON_ICE_STAGE, 2, TWO_ON_ICE, MOUSE_SWIPE_HELD, true}),
    caseName);

}  // namespace
