// Board viewer: a few fixture levels set up with the headless runner and drawn
// full screen into a real GL context (Xvfb, Mesa) with the generated art from
// the game's archive, at the reference size and at a PC size. Every view is
// written as a PNG into board-views/ in the build tree for people to look at.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "engine/engine.h"
#include "file/file.h"
#include "fx/particle.h"
#include "puzzle/view/kelvoBoard.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/app/kelvoTextures.h"
#include "render/rl.h"
#include "glwindow.h"
#include "testsupport.h"

namespace {

const int LEVEL = 381;
const int STAGE = 88;
const int TIER = 29;
const float DT = 1.0f / 60.0f;
const int TEXTURES[] = {0, 32, 33, 38, 39, 40, 52, 53, 140, 142, 143, 146, 152, 494};

struct rgb {
  int r, g, b;
  int diff(const rgb& o) const { return abs(r - o.r) + abs(g - o.g) + abs(b - o.b); }
};

struct fixture {
  const char* name;
  int flags;
  const char* map;
  int heroX, heroY;  // a hero's cell, to check it is drawn over the floor
  int floorX, floorY;
};

// Walls, pickups, spikes, a portal pair, lanterns, ice, a ghost and two heroes.
const fixture FIXTURES[] = {
    {"mixed", 0, R"(5 17 10 1 0
14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14
14 49  0 23  0  0 24  0 47  0  0 15 14  0 112  0 14
14  0  0  0 14  0  0  0  0  0  0  0 14  0  0  0 14
14 23 23  0 14 16  0  0 65  0  0  0  0  0 113  0 14
14  0  0  0  0  0  0 75  0  0  0 38  0  0  0  0 14
14  0 14 14 14  0  0  0  0  0 14 14 14 0  0  0 14
14  0  0  0  0  0 47  0 23  0  0  0  0  0 114 0 14
14  0 117 0  0  0  0  0  0  0  0  0  0 49  0  0 14
14  0  0  0 14  0  0 23  0  0 14  0  0  0  0  0 14
14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14 14
)",
     1, 1, 5, 4},
    {"wrap_19x12", 0, R"(5 19 12 1 0
 2 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10  3
11  0  0  0  0  0  0  0  0 14  0  0  0  0  0  0  0  0 13
11  0 49  0  0  0  0  0  0  0  0  0  0  0  0 23  0  0 13
11  0  0  0  0 14  0  0  0  0  0  0  0  0  0  0  0  0 13
11  0  0  0  0  0  0  0 23  0  0  0  0 14  0  0  0  0 13
11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0 13
11 14  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0 14 13
11  0  0  0  0  0  0  0 14  0  0  0  0  0 23  0  0  0 13
11  0  0 23  0  0  0  0  0  0  0  0  0  0  0  0  0  0 13
11  0  0  0  0  0  0  0  0  0  0 14  0  0  0  0  0  0 13
11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0 49  0 13
 4 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12 12  5
)",
     2, 2, 5, 5},
};

struct screenCase {
  int width, height, device;
};

class BoardViews : public ::testing::TestWithParam<screenCase> {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run, as make test does";
    const std::string archive = testBinaryPath("game/resources/vedevizaro.dat");
    struct stat st;
    ASSERT_EQ(stat(archive.c_str(), &st), 0) << "the archive is missing: build the 'assets' target first";
    ASSERT_TRUE(fileAddSearchPath(archive.c_str()));
    const screenCase& s = GetParam();
    width = s.width;
    height = s.height;
    window = glTestCreateWindow("board", width, height);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    g_engine.flags = ENGINE_FLAGS_INITIAL;
    g_engine.renderRotationType = 0;
    g_engine.platformDeviceType = s.device;
    engineSetTargetDeviceType(s.device);
    g_engine.logicalWidth = static_cast<float>(width);
    g_engine.logicalHeight = static_cast<float>(height);
    ASSERT_TRUE(glTestSetupRenderer(window, width, height));
    particleSetup();
    for (int id : TEXTURES) {
      rlRegisterInstanceOfTextureID(id, &g_textureDefs[id]);
      ASSERT_TRUE(rlLoadTextureID(id, 0)) << id;
    }
    kelvoServicesReset();
    kelvoInitState();
    g_currentProfile->currentTier = TIER;
    g_currentProfile->currentStage = STAGE;
    g_currentProfile->currentLevel = LEVEL;
  }

  void TearDown() override {
    if (!window) return;
    glTestCloseWindow(&window);
  }

  rgb pixel(int x, int y) const {
    uint8_t p[3];
    glReadPixels(x, height - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
  }

  void save(const std::string& name) {
    const std::string folder = testBinaryPath("board-views");
    mkdir(folder.c_str(), 0755);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    stbi_flip_vertically_on_write(1);
    stbi_write_png((folder + "/" + name + ".png").c_str(), width, height, 3, pixels.data(), width * 3);
    stbi_flip_vertically_on_write(0);
  }

  // Sets the map up as a level, runs half a second of it, draws it full
  // screen and writes the picture as <name>_<width>x<height>.
  ::testing::AssertionResult drawLevel(kelvoGame* game, const char* map, int flags, const std::string& name) {
    const char* reason = nullptr;
    if (!kelvoRunLoadRecord(LEVEL, map, flags, &reason))
      return ::testing::AssertionFailure() << name << ": " << (reason ? reason : "");
    if (!kelvoRunStartLevel(game, LEVEL, STAGE, DT)) return ::testing::AssertionFailure() << name << " does not start";
    for (int i = 0; i < 30; ++i) kelvoRunFrame(game, DT, true, false, false);
    game->boardAlpha = 1.0f;
    rlBeginFrame();
    rlBeginRender();
    game->render(494, -1, vec3(1, 2, 3), vec4(0, 0, static_cast<float>(width), static_cast<float>(height)),
                 vec4(0, 0.2f, 1, 0.8f), 0.0f, false, KELVOBOARD_MODE_BOTH);
    rlEndRender();
    glFinish();
    if (glGetError() != GL_NO_ERROR) return ::testing::AssertionFailure() << name << ": a GL error";
    save(name + "_" + std::to_string(width) + "x" + std::to_string(height));
    return ::testing::AssertionSuccess();
  }

  int width = 0, height = 0;
  SDL_Window* window = nullptr;
};

TEST_P(BoardViews, FixtureLevelsDrawTheirFloorsAndObjects) {
  kelvoGame* game = &g_playGame;
  for (const fixture& f : FIXTURES) {
    ASSERT_TRUE(drawLevel(game, f.map, f.flags, f.name));
    const vec2 hero = game->getCellCentre(f.heroX, f.heroY);
    const vec2 floor = game->getCellCentre(f.floorX, f.floorY);
    const rgb h = pixel(static_cast<int>(hero.x), static_cast<int>(hero.y));
    const rgb g = pixel(static_cast<int>(floor.x), static_cast<int>(floor.y));
    EXPECT_GT(h.diff(g), 30) << f.name << ": the hero's cell looks like bare floor";
    // The picture shows on the floor: not the black the frame was cleared to.
    EXPECT_GT(g.r + g.g + g.b, 30) << f.name;
    SDL_GL_SwapWindow(window);
  }
}

// Two pieces that must not pass for others: a cracking block that has not
// been hit yet beside a plain wall (a player looks for the crack before the
// first hit), and a hero frozen in ice beside plain ice (the hero's face and
// colour show through).
TEST_P(BoardViews, CrackingBlocksAndFrozenHeroesShowWhatTheyAre) {
  kelvoGame* game = &g_playGame;
  // Each piece sits five cells right of the one it is compared with, which
  // puts both on the same fraction of a pixel on these screens (cells of 26
  // and 82.8 pixels). Layer 0: walls round, walls at (4, 3) and (9, 3), ice at
  // (4, 6) and (9, 6); layer 1: a crack under the wall at (9, 3), a hero in
  // the ice at (9, 6).
  std::string map = "5 17 10 2 0\n";
  for (int layer = 0; layer < 2; ++layer) {
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 17; ++x) {
        int code = 0;
        if (layer == 0) {
          if (x == 0 || y == 0 || x == 16 || y == 9 || (y == 3 && (x == 4 || x == 9))) code = 14;
          if (y == 6 && (x == 4 || x == 9)) code = 75;
          if (x == 1 && y == 1) code = 49;
        } else {
          if (x == 9 && y == 3) code = 138;
          if (x == 9 && y == 6) code = 49;
        }
        map += std::to_string(code) + " ";
      }
      map += "\n";
    }
  }
  ASSERT_TRUE(drawLevel(game, map.c_str(), 0, "pieces"));
  vec4 a, b;
  game->getCellRect(4, 3, &a, KELVOBOARD_RECT_CELL);
  game->getCellRect(9, 3, &b, KELVOBOARD_RECT_CELL);
  ASSERT_NEAR(b.x - a.x, std::round(b.x - a.x), 0.01f) << "the compared cells lie on different fractions of a pixel";
  const int shift = static_cast<int>(std::round(b.x - a.x));
  // The middle of a cell (seven tenths of it: the floor shows at a block's
  // rounded corners), as pixel positions.
  auto middle = [&](int cx, int cy, int* x0, int* y0, int* x1, int* y1) {
    vec4 r;
    game->getCellRect(cx, cy, &r, KELVOBOARD_RECT_CELL);
    *x0 = static_cast<int>(r.x + 0.15f * (r.z - r.x));
    *x1 = static_cast<int>(r.z - 0.15f * (r.z - r.x));
    *y0 = static_cast<int>(r.y + 0.15f * (r.w - r.y));
    *y1 = static_cast<int>(r.w - 0.15f * (r.w - r.y));
  };
  int x0, y0, x1, y1;
  // Small boards on small screens draw no crack lines at all (their blocks
  // only lose pieces as they break).
  if (!game->hasTinyCells()) {
    middle(4, 3, &x0, &y0, &x1, &y1);
    int differ = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) differ += pixel(x, y).diff(pixel(x + shift, y)) > 40;
    EXPECT_GT(differ * 100, (x1 - x0) * (y1 - y0)) << "a cracking block not hit yet looks like a wall";
  }
  // The frozen hero's lavender shows through the ice (plain ice beside it
  // shows none).
  int lavender[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    middle(i ? 9 : 4, 6, &x0, &y0, &x1, &y1);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const rgb p = pixel(x, y);
        lavender[i] += p.b > p.g + 40 && p.r > p.g + 10;  // the hero's colour, not the ice's blue
      }
    }
  }
  EXPECT_GT(lavender[1] * 10, (x1 - x0) * (y1 - y0)) << "the hero does not show through the ice";
  EXPECT_EQ(lavender[0], 0) << "plain ice looks lavender";
  SDL_GL_SwapWindow(window);
}

INSTANTIATE_TEST_SUITE_P(Screens, BoardViews,
                         ::testing::Values(screenCase{480, 320, ENGINE_DEVICE_TABLET},
                                           screenCase{1920, 1080, ENGINE_DEVICE_PC}),
                         [](const ::testing::TestParamInfo<screenCase>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
