// This edition's 32 levels drawn by the board renderer into one sheet
// (8 stages down, 4 slots across, each board drawn alone in the window), written as level-sheet.png in the test
// build for people to look at while designing. Each board is set up with the
// headless runner, so it shows the level as it starts in play: sweets,
// heroes and ghosts as objects, dark cells and walls in their stage's frames.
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
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSolver.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/app/kelvoTextures.h"
#include "render/rl.h"
#include "glwindow.h"
#include "testsupport.h"

namespace {

const float DT = 1.0f / 60.0f;
const int COLUMNS = 4;
const int ROWS = 8;
const int CELL_W = 480;
const int CELL_H = 300;
const int TEXTURES[] = {0, 32, 33, 38, 39, 40, 52, 53, 140, 142, 143, 146, 152, 494};

class LevelSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run, as make test does";
    const std::string archive = testBinaryPath("game/resources/vedevizaro.dat");
    struct stat st;
    ASSERT_EQ(stat(archive.c_str(), &st), 0) << "the archive is missing: build the 'assets' target first";
    ASSERT_TRUE(fileAddSearchPath(archive.c_str()));
    window = glTestCreateWindow("sheet", CELL_W, CELL_H);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    g_engine.flags = ENGINE_FLAGS_INITIAL;
    g_engine.renderRotationType = 0;
    g_engine.platformDeviceType = ENGINE_DEVICE_PC;
    engineSetTargetDeviceType(ENGINE_DEVICE_PC);
    g_engine.logicalWidth = static_cast<float>(CELL_W);
    g_engine.logicalHeight = static_cast<float>(CELL_H);
    ASSERT_TRUE(glTestSetupRenderer(window, CELL_W, CELL_H));
    particleSetup();
    for (int id : TEXTURES) {
      rlRegisterInstanceOfTextureID(id, &g_textureDefs[id]);
      ASSERT_TRUE(rlLoadTextureID(id, 0)) << id;
    }
  }

  void TearDown() override {
    if (!window) return;
    glTestCloseWindow(&window);
  }

  static const int WIDTH = COLUMNS * CELL_W;
  static const int HEIGHT = ROWS * CELL_H;
  SDL_Window* window = nullptr;
};

TEST_F(LevelSheet, EveryLevelIsDrawnIntoTheSheet) {
  std::string data;
  ASSERT_TRUE(testReadFile(testSourcePath("data/levels/levels_jubix.txt"), &data));
  int levels[64], stages[64];
  const int numLevels = kelvoParEditionLevels(levels, stages, 64);
  ASSERT_EQ(numLevels, COLUMNS * ROWS);
  int rejected = -1;
  const char* reason = nullptr;
  ASSERT_EQ(kelvoParLoadEditionFile(data, &rejected, &reason), numLevels) << rejected << ": " << (reason ? reason : "");

  std::vector<uint8_t> sheet(static_cast<size_t>(WIDTH) * HEIGHT * 3, 0);
  kelvoGame* game = &g_playGame;
  for (int i = 0; i < numLevels; ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    ASSERT_TRUE(kelvoParStartLevel(game, levels[i], stages[i], DT));
    for (int f = 0; f < 30; ++f) kelvoRunFrame(game, DT, true, false, false);
    game->boardAlpha = 1.0f;
    const kelvoStageInfo& s = g_stages[stages[i]];
    rlBeginFrame();
    rlBeginRender();
    game->render(494, -1, vec3(s.wallFrames[0], s.wallFrames[1], s.wallFrames[2]),
                 vec4(0, 0, static_cast<float>(CELL_W), static_cast<float>(CELL_H)), vec4(0, 0.2f, 1, 0.8f), 0.0f,
                 false, KELVOBOARD_MODE_BOTH);
    rlEndRender();
    glFinish();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Each board fills the window; copy it into its place in the sheet, rows
    // flipped from GL's bottom-up order.
    std::vector<uint8_t> pixels(static_cast<size_t>(CELL_W) * CELL_H * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, CELL_W, CELL_H, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    const int col = i % COLUMNS, row = i / COLUMNS;
    long lit = 0;
    for (int y = 0; y < CELL_H; ++y) {
      const uint8_t* src = &pixels[static_cast<size_t>(CELL_H - 1 - y) * CELL_W * 3];
      uint8_t* dst = &sheet[(static_cast<size_t>(row * CELL_H + y) * WIDTH + col * CELL_W) * 3];
      for (int x = 0; x < CELL_W * 3; ++x) {
        dst[x] = src[x];
        lit += src[x] > 16;
      }
    }
    // Something was drawn: not the black the frame was cleared to.
    EXPECT_GT(lit, CELL_W * CELL_H / 4);
    SDL_GL_SwapWindow(window);
  }
  const std::string path = testBinaryPath("level-sheet.png");
  ASSERT_NE(stbi_write_png(path.c_str(), WIDTH, HEIGHT, 3, sheet.data(), WIDTH * 3), 0);
}

}  // namespace
