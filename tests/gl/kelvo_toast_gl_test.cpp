// The award toast in the header's message bar, drawn into a real GL context
// (Xvfb, Mesa) with the game's archive: an award of another edition's pack
// earned while that pack is played (this edition's own pack has none). The
// frame is written as a PNG into toast-views/ in the build tree.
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
#include "puzzle/app/kelvoAwardDefs.h"
#include "puzzle/app/kelvoAwards.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/app/kelvoTextures.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoHeader.h"
#include "render/rl.h"
#include "glwindow.h"
#include "testsupport.h"
#include "ui/ui.h"
#include "util/str_util.h"

namespace {

const int WIDTH = 1280, HEIGHT = 720;
const int PACK = 1;
const int AWARD = 54;

class ToastView : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run, as make test does";
    const std::string archive = testBinaryPath("game/resources/vedevizaro.dat");
    struct stat st;
    ASSERT_EQ(stat(archive.c_str(), &st), 0) << "the archive is missing: build the 'assets' target first";
    ASSERT_TRUE(fileAddSearchPath(archive.c_str()));
    window = glTestCreateWindow("toast", WIDTH, HEIGHT);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    g_engine.flags = ENGINE_FLAGS_INITIAL;
    g_engine.renderRotationType = 0;
    g_engine.logicalWidth = static_cast<float>(WIDTH);
    g_engine.logicalHeight = static_cast<float>(HEIGHT);
    ASSERT_TRUE(glTestSetupRenderer(window, WIDTH, HEIGHT));
    particleSetup();
    uiInit();
    uiSetup();
    ASSERT_TRUE(strLoadTable(engineMakeAssetPath("data/strings", "strings.xml")));
    kelvoInitState();
    g_kelvoState.contentFlags = 0xff;
    g_currentProfile->currentTier = kelvoGetContentPackInfo(PACK)->firstTier;
    const int icons = kelvoGetContentPackInfo(PACK)->iconTextures[0];
    // This edition ships no award icon sheets (its pack has no awards): the
    // sheet's id gets the single award picture as a stand-in.
    rlRegisterInstanceOfTextureID(icons, &g_textureDefs[144]);
    rlRegisterInstanceOfTextureID(146, &g_textureDefs[146]);
    ASSERT_TRUE(rlLoadTextureID(icons, 0));
    ASSERT_TRUE(rlLoadTextureID(146, 0));
    rlRegisterInstanceOfTextureID(199, &g_textureDefs[199]);  // the coin icon of "^09"
    ASSERT_TRUE(rlLoadTextureID(199, 0));
    kelvoSetupFonts();
    kelvoReloadAllFonts();  // with their page textures
    kelvoSetupTextIcons();
  }
  void TearDown() override {
    if (!window) return;
    glTestCloseWindow(&window);
  }
  void save(const std::string& name) {
    const std::string folder = testBinaryPath("toast-views");
    mkdir(folder.c_str(), 0755);
    std::vector<uint8_t> pixels(static_cast<size_t>(WIDTH) * HEIGHT * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    stbi_flip_vertically_on_write(1);
    stbi_write_png((folder + "/" + name + ".png").c_str(), WIDTH, HEIGHT, 3, pixels.data(), WIDTH * 3);
    stbi_flip_vertically_on_write(0);
  }
  SDL_Window* window = nullptr;
};

TEST_F(ToastView, EarnedAwardShowsItsTitleRewardAndIcon) {
  awardUnlock(AWARD);
  kelvoHudReset();
  g_kelvoHud.headerCurrent = g_kelvoHud.headerTarget = kelvoHudHeaderHeight();
  ASSERT_EQ(awardGetToastAward(), AWARD);
  // The bar as it stands once the message has been taken and faded in.
  g_kelvoHud.messageId = KELVO_HUD_MESSAGE_AWARD;
  g_kelvoHud.barFade = 1.0f;
  ASSERT_NE(uiGetFont(0), nullptr);
  const std::string text = awardGetToastText();
  EXPECT_NE(text.find(strGet(g_awardDefs[AWARD].titleTextId)), std::string::npos);
  EXPECT_NE(text.find("+1 ^09"), std::string::npos);
  // The shipped texts of counter awards take their target.
  for (int award : {57, 59, 71}) {
    const std::string description = awardGetDescription(award);
    EXPECT_EQ(description.find('%'), std::string::npos) << award << ": " << description;
    EXPECT_NE(description.find(std::to_string(g_awardDefs[award].targetInt)), std::string::npos) << description;
  }
  rlBeginFrame();
  rlBeginRender();
  glClearColor(0.15f, 0.2f, 0.3f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  rlSetScissorCoords(0, 0, WIDTH, HEIGHT);
  kelvoHudDrawMessageBar();
  rlEndRender();
  glFinish();
  save("award_toast");
  // Something was drawn in the bar's row: a pixel brighter than the clear colour.
  std::vector<uint8_t> row(static_cast<size_t>(WIDTH) * 3 * 80);
  glReadPixels(0, HEIGHT - 80, WIDTH, 80, GL_RGB, GL_UNSIGNED_BYTE, row.data());
  int bright = 0;
  for (size_t i = 0; i + 2 < row.size(); i += 3)
    if (row[i] > 200 && row[i + 1] > 200 && row[i + 2] > 200) ++bright;
  EXPECT_GT(bright, 50);
}

}  // namespace
