// Board viewer: a few fixture levels set up with the headless runner and drawn
// full screen into a real GL context (Xvfb, Mesa) with the generated art from
// the game's archive, at the reference size and at a PC size. Every view is
// written as a PNG into board-views/ in the build tree for people to look at.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>
#include <sys/stat.h>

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

  int width = 0, height = 0;
  SDL_Window* window = nullptr;
};

TEST_P(BoardViews, FixtureLevelsDrawTheirFloorsAndObjects) {
  kelvoGame* game = &g_playGame;
  for (const fixture& f : FIXTURES) {
    const char* reason = nullptr;
    ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, f.map, f.flags, &reason)) << f.name << ": " << (reason ? reason : "");
    ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT)) << f.name;
    for (int i = 0; i < 30; ++i) kelvoRunFrame(game, DT, true, false, false);
    game->boardAlpha = 1.0f;
    rlBeginFrame();
    rlBeginRender();
    game->render(494, -1, vec3(1, 2, 3), vec4(0, 0, static_cast<float>(width), static_cast<float>(height)),
                 vec4(0, 0.2f, 1, 0.8f), 0.0f, false, KELVOBOARD_MODE_BOTH);
    rlEndRender();
    glFinish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    save(std::string(f.name) + "_" + std::to_string(width) + "x" + std::to_string(height));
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

INSTANTIATE_TEST_SUITE_P(Screens, BoardViews,
                         ::testing::Values(screenCase{480, 320, ENGINE_DEVICE_TABLET},
                                           screenCase{1920, 1080, ENGINE_DEVICE_PC}),
                         [](const ::testing::TestParamInfo<screenCase>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
