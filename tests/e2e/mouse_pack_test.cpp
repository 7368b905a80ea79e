// The whole pack played once more on the real game executable in a
// 1280 x 720 window, with a mouse only (mouseplayer): Play, the chapter, the
// stage and Continue are clicked, and every level is played by its stored
// moves, one swipe on the hero per move, pressed on the hero's cell (with two
// heroes the swipe itself picks the hero it starts on). After each swipe the
// board rests at one move more, and every level ends at its par.
//
// The pack is played in eight parts of one stage each (each a share of its
// own), each part from a profile standing at its stage with the stages before
// it solved.
#include <gtest/gtest.h>

#include <string>

#include "mouseplayer.h"
#include "testsupport.h"
#include "xgame.h"
#include "xsession.h"

namespace {

const int SCREEN_W = 1920, SCREEN_H = 1080;
const int WIN_W = 1280, WIN_H = 720;
const int FIRST_STAGE = 88;
const int STAGES_PER_PART = 1, LEVELS_PER_STAGE = 4, PARTS = 8;

class MousePack : public ::testing::TestWithParam<int> {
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

std::string partName(const ::testing::TestParamInfo<int>& info) {
  return "Stage" + std::to_string(FIRST_STAGE + info.param * STAGES_PER_PART);
}

TEST_P(MousePack, EveryLevelBySwipesEndsAtItsPar) {
  const int stage = FIRST_STAGE + GetParam() * STAGES_PER_PART;
  ASSERT_TRUE(run.prepare(partName(::testing::TestParamInfo<int>(GetParam(), 0)),
                          "<settings fullscreen=\"false\" width=\"" + std::to_string(WIN_W) + "\" height=\"" +
                              std::to_string(WIN_H) + "\"/>"));
  if (stage != FIRST_STAGE) {
    ASSERT_TRUE(mouseSeedProgress(run.dir(), WIN_W, WIN_H, stage));
  }
  mouseRoad road;
  ASSERT_TRUE(mouseLearnRoad(run.dir(), WIN_W, WIN_H, STAGES_PER_PART * LEVELS_PER_STAGE, &road));

  ASSERT_TRUE(run.start());
  mousePlayer mouse(run);
  ASSERT_TRUE(run.waitLog("Page 7\n", &mouse.at, 180)) << run.logNear(mouse.at);
  mouse.lastPage = 7;
  ASSERT_TRUE(mouse.begin());
  EXPECT_TRUE(mouse.playRoad(road));
  EXPECT_EQ(run.stop(), 0);
  // Kept for review: reading the saves back starts the game on the folder again.
  testWriteFile(run.dir() + "/played.log", run.log());
  EXPECT_TRUE(mouseSavedAtPar(run.dir(), road));
}

INSTANTIATE_TEST_SUITE_P(Parts, MousePack, ::testing::Range(0, PARTS), partName);

}  // namespace
