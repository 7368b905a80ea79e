// The recorder's texel measure: how many screen pixels one texel of each bound
// texture covered at most, along the texture's own axes, over every draw.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "render/rl.h"
#include "render/rlrecord.h"
#include "testsupport.h"

namespace {

// Tests the recorder's texel measure by giving three textures known sizes without reading files,
// drawing textured rectangles on the recording back end, and reading each texture's figures back
// by name. SetUp turns measuring on only after the frame and render have begun, then clears the
// record, so each test starts from an empty table. Each expected figure is screen pixels covered
// divided by texels sampled along that texture axis.
const vec4 WHITE(1, 1, 1, 1);
rlTextureDef g_defs[3] = {{0, "tex", "a", 0x40, 0}, {0, "tex", "b", 0x40, 0}, {0, "tex", "c", 0x40, 0}};
// Texture sizes: 0 is 256 x 128, 1 is 100 x 100, 2 is 64 x 64.
const int SIZES[3][2] = {{256, 128}, {100, 100}, {64, 64}};

class TexelMeasure : public ::testing::Test {
 protected:
  void SetUp() override {
    g_engine.flags = ENGINE_FLAGS_INITIAL;
    g_engine.renderRotationType = 0;
    rlRecordSetContextResult(true, true);
    rlRecordSetInitResult(true);
    rlRecordSetCapture(false);
    rlRecordSetDrawsOnly(true);
    rlUseBackend(rlGetRecordBackend());
    rlInit();
    ASSERT_TRUE(rlSetup());
    rlGetDefaultRenderTarget()->setPixelSize(800, 600);
    for (int i = 0; i < 3; i++) {
      rlRegisterInstanceOfTextureID(i, &g_defs[i]);
      rlTexture* t = rlGetTexture(i);
      // The flags make the slot count as loaded and drawable with no file behind it, so the sizes
      // set next are the only source of the texel counts.
      t->internalFlags |= RL_TFINT_LOADED | RL_TFINT_GL_TEXTURE;
      t->width = SIZES[i][0];
      t->height = SIZES[i][1];
    }
    rlBeginFrame();
    rlBeginRender();
    rlRecordSetMeasureTexels(true);
    rlRecordClear();
  }
  void TearDown() override {
    rlRecordSetMeasureTexels(false);
    rlUnSetup();
    rlUseBackend(nullptr);
    rlRecordSetDrawsOnly(false);
    rlRecordSetCapture(true);
  }

  static void draw(int texture, const vec4& rect, const vec4& uv, const vec4& colour = WHITE) {
    rlRenderRect(rlGetTexture(texture), rect, uv, colour);
    rlFlushBatch();
  }

  // Entries are found by the name "texture_<id>"; an absent texture comes back with -1 figures and
  // -1 draws, so any expectation of a non-negative value fails.
  static rlTexelRatio ratioOf(int texture) {
    const std::string name = std::string("texture_") + std::to_string(texture);
    for (const rlTexelRatio& r : rlRecordTexelRatios())
      if (r.name == name) return r;
    return rlTexelRatio{"", 0, 0, -1.0f, -1.0f, -1};
  }
};

TEST_F(TexelMeasure, AQuadGivesScreenPixelsPerTexelAlongEachTextureAxis) {
  // x and y are the expected figures; in the first row 64 pixels over all 256 texels gives 0.25,
  // and 64 over 128 gives 0.5.
  struct Case {
    const char* what;
    int texture;
    vec4 rect, uv;
    float x, y;
  } cases[] = {
      {"whole texture drawn smaller", 0, vec4(10, 10, 74, 74), vec4(0, 0, 1, 1), 0.25f, 0.5f},
      {"a quarter of it drawn larger", 0, vec4(0, 0, 128, 128), vec4(0, 0, 0.5f, 0.5f), 1.0f, 2.0f},
      {"mirrored coordinates count the same", 2, vec4(100, 100, 132, 164), vec4(1, 1, 0, 0), 0.5f, 1.0f},
      {"partly off the screen still counts", 1, vec4(-50, -50, 150, 50), vec4(0, 0, 1, 1), 2.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rlRecordSetMeasureTexels(true);
    draw(c.texture, c.rect, c.uv);
    const rlTexelRatio r = ratioOf(c.texture);
    EXPECT_NEAR(r.maxX, c.x, 1e-3f);
    EXPECT_NEAR(r.maxY, c.y, 1e-3f);
    EXPECT_EQ(r.width, SIZES[c.texture][0]);
    EXPECT_EQ(r.height, SIZES[c.texture][1]);
    EXPECT_EQ(r.draws, 1);
  }
}

TEST_F(TexelMeasure, TheMatricesAreAppliedAndARotationKeepsTheTextureAxes) {
  // 100 x 50 pixels of a 100 x 100 texture: 1 along x, 0.5 along y, turned or not.
  rlPushMatrix(RL_MATRIX_MODELVIEW);
  rlTranslate(400, 300, 0);
  // After the quarter turn the quad stands 50 wide and 100 high on screen, yet the figures stay
  // 100/100 = 1 and 50/100 = 0.5 along the texture's axes.
  rlRotate(90, 0, 0, 1);
  draw(1, vec4(-50, -25, 50, 25), vec4(0, 0, 1, 1));
  rlPopMatrix(RL_MATRIX_MODELVIEW);
  EXPECT_NEAR(ratioOf(1).maxX, 1.0f, 1e-3f);
  EXPECT_NEAR(ratioOf(1).maxY, 0.5f, 1e-3f);

  // A scale on the model view shows in the figures.
  rlPushMatrix(RL_MATRIX_MODELVIEW);
  // 64 pixels scaled to 192 over 64 texels gives 3; 32 scaled to 96 over 64 gives 1.5.
  rlScale(3, 3, 1);
  draw(2, vec4(0, 0, 64, 32), vec4(0, 0, 1, 1));
  rlPopMatrix(RL_MATRIX_MODELVIEW);
  EXPECT_NEAR(ratioOf(2).maxX, 3.0f, 1e-3f);
  EXPECT_NEAR(ratioOf(2).maxY, 1.5f, 1e-3f);
}

TEST_F(TexelMeasure, KeepsTheLargestOverDrawsAndSkipsWhatShowsNoTexels) {
  // Texture 0 is 256 x 128: 512/256 = 2 along x and 64/128 = 0.5 along y; the next draw mirrors
  // this for y, so each axis's maximum comes from a different draw.
  draw(0, vec4(0, 0, 512, 64), vec4(0, 0, 1, 1));  // 2 along x
  draw(0, vec4(0, 0, 128, 256), vec4(0, 0, 1, 1));  // 2 along y
  draw(0, vec4(0, 0, 64, 64), vec4(0, 0, 1, 1));
  // None of these may raise the figures: invisible, off the screen, one texel stretched.
  draw(0, vec4(0, 0, 800, 600), vec4(0, 0, 0.1f, 0.1f), vec4(1, 1, 1, 0));
  draw(0, vec4(900, 0, 1900, 600), vec4(0, 0, 0.1f, 0.1f));
  draw(0, vec4(0, 0, 800, 600), vec4(0.5f, 0.5f, 0.5f, 0.5f));
  // A primitive of its own, as a fade draws it: the batch would drop it.
  rlSetTexture(0, rlGetTexture(0));
  rlContext* ctx = rlStartContext();
  rlBeginPrimitive(ctx, RL_PRIM_QUADS, 4, RL_VF_POS2 | RL_VF_TEX1 | RL_VF_COLOUR);
  rlAddQuad(ctx, 0, 0, 800, 600, 0, 0, 0.1f, 0.1f, 1, 1, 1, 0);
  rlEndPrimitive(ctx);
  rlEndContext(ctx);
  const rlTexelRatio r = ratioOf(0);
  EXPECT_NEAR(r.maxX, 2.0f, 1e-3f);
  EXPECT_NEAR(r.maxY, 2.0f, 1e-3f);
  EXPECT_EQ(r.draws, rlRecordCountKind(RL_REC_DRAW)) << "every draw that bound it is counted";
  EXPECT_GE(r.draws, 5);
  // Loaded and never bound: listed with no draws.
  EXPECT_EQ(ratioOf(1).draws, 0);
  // A listed but unbound texture reads 0, unlike the -1 that ratioOf returns for a name it cannot
  // find.
  EXPECT_EQ(ratioOf(1).maxX, 0.0f);
}

TEST_F(TexelMeasure, ADeletedTextureKeepsItsFiguresAndOffKeepsNothing) {
  draw(2, vec4(0, 0, 32, 32), vec4(0, 0, 1, 1));
  rlUnloadTexture(rlGetTexture(2));
  // 32 pixels over 64 texels survives the unload.
  EXPECT_NEAR(ratioOf(2).maxX, 0.5f, 1e-3f);

  const std::string path = testMakeTempDir("texel_measure") + "/texels.txt";
  // Removed first so that a table left by an earlier run cannot satisfy the search.
  std::remove(path.c_str());
  ASSERT_TRUE(rlRecordWriteTexelRatios(path.c_str()));
  std::ifstream in(path);
  std::string line;
  bool found = false;
  while (std::getline(in, line)) found = found || line == "texel texture_2 64x64 0.5000 0.5000 1 screen 600";
  EXPECT_TRUE(found) << "the written table names the texture, its size, both figures and the screen";

  // Turning measuring off empties the table, and a later draw that would read 2 adds nothing.
  rlRecordSetMeasureTexels(false);
  draw(0, vec4(0, 0, 512, 512), vec4(0, 0, 1, 1));
  EXPECT_TRUE(rlRecordTexelRatios().empty());
}

}  // namespace
