// Keepsakes: placement on the keepsake blocks of a level, knocks from heroes
// that stop, and rubbing with a scripted pointer.
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "fx/particle.h"
#include "input/touch.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/headless/kelvoServicesRecord.h"
#include "puzzle/rules/kelvoState.h"
#include "testsupport.h"

namespace {

const int LEVEL = 381;
const int STAGE = 88;
const float CELL = 40.0f;

// Three 2 x 2 keepsake blocks; only the first two get keepsakes.
const char* THREE_BLOCKS = R"(5 11 5 1 0
14 14 14 14 14 14 14 14 14 14 14
14 49 135 135 0 135 135 0 135 135 14
14  0 135 135 0 135 135 0 135 135 14
14 23  0  0  0  0  0  0  0  0 14
14 14 14 14 14 14 14 14 14 14 14
)";

class KelvoKeepsakes : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvoServicesReset();
    kelvoInitState();
    particleClearAll();
    touchClear();
    ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, THREE_BLOCKS, 0));
    // The scenery ids are set on the record after the load fills it. With two ids, only two of the
    // three blocks get keepsakes, numbered 3 and 4.
    g_levelMaps[LEVEL].scenery = 3;
    g_levelMaps[LEVEL].scenery2 = 4;
  }
  // This is kept apart from SetUp so a test can change the profile or host options before
  // setupLevel places the keepsakes.
  void setUp() {
    kelvoSetCurrentGame(game);
    game->setupLevel(false, LEVEL, STAGE, KELVOGAME_PLAY_SLOT, -1);
    // Cells and sprites are 40 units with the board at the origin. The first box, at cell (2, 1)
    // and two cells wide, covers (80, 40) to (160, 120).
    for (int i = 0; i < 4; ++i) game->boardLayout[i] = CELL;  // cells and sprites
    game->boardLayout[4] = game->boardLayout[5] = 0.0f;
  }
  // One frame of the pointer dragging at a fraction of the first box.
  bool rubAt(float fx, float fy) {
    vec4 r;
    game->getTavrinRect(&r, &game->tavrins[0]);
    g_touch.active = true;
    g_touch.dragging = true;
    g_touch.position = vec2(r.x + (r.z - r.x) * fx, r.y + (r.w - r.y) * fy);
    g_touch.dragStart = g_touch.position;
    // One 60 Hz frame is pushed around the call, so hold timers advance by 1/60 s per sample.
    enginePushDeltaSecs(1.0f / 60.0f);
    bool enabled = game->updateTavrinRub();
    enginePopDeltaSecs();
    return enabled;
  }
  kelvoGame* game = &g_playGame;
};

TEST_F(KelvoKeepsakes, OnlyTheFirstTwoBlocksGetKeepsakes) {
  setUp();
  ASSERT_EQ(game->numTavrins, 2);
  const kelvoTavrinPickup& a = game->tavrins[0];
  const kelvoTavrinPickup& b = game->tavrins[1];
  EXPECT_EQ(a.id, 3);
  EXPECT_EQ(a.cellX, 2);
  EXPECT_EQ(a.cellY, 1);
  EXPECT_TRUE(a.flipX);
  EXPECT_FALSE(a.flipY);
  EXPECT_EQ(a.sprite, 139 + 3);
  EXPECT_EQ(a.boxSprite, 161);
  EXPECT_EQ(b.id, 4);
  EXPECT_EQ(b.cellX, 5);
  EXPECT_FALSE(b.flipX);
  EXPECT_TRUE(b.flipY);
  EXPECT_FALSE(a.collected);
  EXPECT_FLOAT_EQ(a.alpha, 1.0f);
  vec4 r;
  game->getTavrinRect(&r, &a);
  EXPECT_FLOAT_EQ(r.x, 2 * CELL);
  EXPECT_FLOAT_EQ(r.y, 1 * CELL);
  EXPECT_FLOAT_EQ(r.z, 4 * CELL);
  EXPECT_FLOAT_EQ(r.w, 3 * CELL);
}

TEST_F(KelvoKeepsakes, FourKnocksUncoverEveryBox) {
  setUp();
  // Each knock takes 0.175 off alpha, starting from 1.0. The fourth knock leaves 0.3 and marks
  // both boxes collected.
  const float expected[] = {0.825f, 0.65f, 0.475f, 0.3f};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(game->tavrins[0].collected);
    // A null argument knocks every box together, so both alphas step alike.
    game->knockTavrins(nullptr);
    EXPECT_NEAR(game->tavrins[0].alpha, expected[k], 1e-5f);
    EXPECT_NEAR(game->tavrins[1].alpha, expected[k], 1e-5f);
  }
  EXPECT_TRUE(game->tavrins[0].collected);
  EXPECT_TRUE(game->tavrins[1].collected);
  EXPECT_EQ(g_currentProfile->sceneryUncovered[3], 1);
  EXPECT_EQ(g_currentProfile->sceneryUncovered[4], 1);
  EXPECT_TRUE(g_kelvoState.saveRequested);
  // Sound 62 is counted before a fifth knock, which finds every box collected.
  const int knocks = g_kelvoServiceLog.sounds[62];
  game->knockTavrins(nullptr);  // nothing left to knock: no sound
  EXPECT_EQ(g_kelvoServiceLog.sounds[62], knocks);
}

TEST_F(KelvoKeepsakes, ReplaysAndDemosNeitherKnockNorRub) {
  setUp();
  // With the replay flag, knocks leave alpha at 1 and a rub records no points and does not take
  // the input.
  game->replay = true;
  game->knockTavrins(nullptr);
  EXPECT_FLOAT_EQ(game->tavrins[0].alpha, 1.0f);
  EXPECT_TRUE(rubAt(0.5f, 0.5f));
  EXPECT_EQ(game->tavrins[0].numPoints, 0);
}

TEST_F(KelvoKeepsakes, RubbingRecordsAtTheFourteenthPointAndUncoversAfterTheThirtieth) {
  setUp();
  int placed = 0;
  // A 6 x 6 grid of fractions 0.16 apart, which is 12.8 units on an 80-unit box, stopped after 30
  // points.
  for (int i = 0; i < 6 && placed < 30; ++i) {
    for (int j = 0; j < 6 && placed < 30; ++j) {
      EXPECT_FALSE(rubAt(0.08f + 0.16f * i, 0.08f + 0.16f * j)) << "a box under the pointer takes the input";
      ++placed;
      EXPECT_EQ(game->tavrins[0].numPoints, placed);
      EXPECT_EQ(g_currentProfile->sceneryUncovered[3], placed >= 14 ? 1 : 0) << placed;
      if (placed == 5) {
        // A sample next to an earlier point adds nothing but still takes the input.
        EXPECT_FALSE(rubAt(0.09f, 0.09f));
        EXPECT_EQ(game->tavrins[0].numPoints, 5);
      }
    }
  }
  EXPECT_TRUE(g_kelvoState.saveRequested);
  EXPECT_EQ(game->tavrins[0].numPoints, 30);
  EXPECT_FALSE(game->tavrins[0].collected);
  // One more drag sample over the box uncovers it.
  EXPECT_FALSE(rubAt(0.5f, 0.5f));
  EXPECT_TRUE(game->tavrins[0].collected);
  // Collecting starts a 3-second hold. After a 3.1 s update the box stops taking touches.
  EXPECT_FLOAT_EQ(game->tavrins[0].holdTimer, 3.0f);
  // The fading box keeps taking touches for three seconds.
  EXPECT_FALSE(rubAt(0.5f, 0.5f));
  enginePushDeltaSecs(3.1f);
  game->updateTavrinRub();
  enginePopDeltaSecs();
  EXPECT_TRUE(rubAt(0.5f, 0.5f));
}

TEST_F(KelvoKeepsakes, DragThatStartedOnABoxKeepsTheInput) {
  setUp();
  vec4 r;
  game->getTavrinRect(&r, &game->tavrins[0]);
  g_touch.active = true;
  g_touch.dragging = true;
  g_touch.dragStart = vec2((r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f);
  g_touch.position = vec2(r.z + 200.0f, r.w + 200.0f);
  // The drag began at the box centre, so it keeps the input even with the pointer 200 units past
  // the box corner.
  EXPECT_FALSE(game->updateTavrinRub());
  g_touch.dragStart = g_touch.position;
  // Once dragStart is off the box, the same position no longer takes the input.
  EXPECT_TRUE(game->updateTavrinRub());
  g_touch.dragging = false;
  g_touch.position = g_touch.dragStart = vec2((r.x + r.z) * 0.5f, (r.y + r.w) * 0.5f);
  EXPECT_TRUE(game->updateTavrinRub()) << "a pointer that does not drag rubs nothing";
}

struct profileCase {
  const char* name;
  bool uncovered;
  bool hostOption;
  bool collected;
};

class KeepsakeProfile : public KelvoKeepsakes, public ::testing::WithParamInterface<profileCase> {};

TEST_P(KeepsakeProfile, StartsUncoveredWhenTheProfileHasIt) {
  const profileCase& c = GetParam();
  // Profile and host option are set before setUp so that placing the keepsakes sees them. The host
  // option is put back to 0 once the checks are done.
  g_currentProfile->sceneryUncovered[3] = c.uncovered ? 1 : 0;
  g_kelvoState.hostOptions[2] = c.hostOption ? 1 : 0;
  setUp();
  EXPECT_EQ(game->tavrins[0].collected, c.collected);
  // An uncovered box does not take touches (its hold time is 0).
  EXPECT_EQ(rubAt(0.5f, 0.5f), c.collected);
  g_kelvoState.hostOptions[2] = 0;
}

// The names use underscores because the name generator below returns them as test names, which
// allow only letters, digits and underscores.
const profileCase PROFILE_CASES[] = {
    {"covered", false, false, false},
    {"uncovered_in_the_profile", true, false, true},
    {"host_option_covers_it_again", true, true, false},
};

INSTANTIATE_TEST_SUITE_P(Keepsakes, KeepsakeProfile, ::testing::ValuesIn(PROFILE_CASES),
                         [](const ::testing::TestParamInfo<profileCase>& info) { return info.param.name; });

}  // namespace
