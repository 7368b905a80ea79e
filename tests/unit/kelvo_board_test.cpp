// The board view on the recording back end: layout of boards of every size,
// cell rectangles, sprite quads, which pass draws what, the object looks and
// the wrap-around split, the light beams, prompts, the closing flash, and the
// faults kept out (primitive budgets, the conveyor walk).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "fx/particle.h"
#include "puzzle/view/kelvoBoard.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSprites.h"
#include "puzzle/rules/kelvoState.h"
#include "recordrender.h"
#include "render/rl.h"
#include "render/rlrecord.h"
#include "testsupport.h"

namespace {

const int LEVEL = 381;
const int STAGE = 88;
const int TIER = 29;
const float DT = 1.0f / 60.0f;

struct texSize {
  int id, width, height;
};
const texSize TEXTURES[] = {{0, 4, 4},      {32, 1024, 512}, {33, 512, 256}, {38, 1024, 512}, {39, 512, 256},
                            {40, 512, 512}, {52, 1024, 256}, {53, 512, 128}, {140, 64, 64},   {142, 64, 64},
                            {143, 64, 64},  {146, 64, 64},   {152, 64, 64},  {493, 256, 256}};
rlTextureDef g_def = {0, "t", "board", 0x40, 0};

// One quad of a recorded draw.
struct quad {
  float x[4], y[4], u[4], v[4], a[4];
  float width() const { return x[1] - x[0]; }
  float height() const { return y[2] - y[0]; }
  float cx() const { return (x[0] + x[3]) * 0.5f; }
  float cy() const { return (y[0] + y[3]) * 0.5f; }
};

std::vector<quad> quadsOf(const rlRecordedCall& call) {
  const int floats = (call.vertexFormat & RL_VF_TEX2) ? 10 : 8;
  const int colour = floats - 4;
  std::vector<quad> out;
  for (int q = 0; q + 3 < call.numVertices; q += 4) {
    quad r;
    for (int i = 0; i < 4; ++i) {
      const float* p = &call.vertices[(q + i) * floats];
      r.x[i] = p[0];
      r.y[i] = p[1];
      r.u[i] = p[2];
      r.v[i] = p[3];
      r.a[i] = p[colour + 3];
    }
    out.push_back(r);
  }
  return out;
}

std::vector<const rlRecordedCall*> draws() {
  std::vector<const rlRecordedCall*> out;
  for (const rlRecordedCall& c : rlRecordGetCalls())
    if (c.kind == RL_REC_DRAW) out.push_back(&c);
  return out;
}

std::vector<quad> allQuads(int texture = -2) {
  std::vector<quad> out;
  for (const rlRecordedCall* c : draws()) {
    if (texture != -2 && c->boundTextureIds[0] != texture) continue;
    for (const quad& q : quadsOf(*c)) out.push_back(q);
  }
  return out;
}

// Runs f; ends the program with a message when f has not returned after the
// given seconds, so that an endless loop fails its test instead of hanging.
template <typename F>
void returnsWithin(int seconds, const char* what, F f) {
  std::mutex mutex;
  std::condition_variable returned;
  bool done = false;
  std::thread guard([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!returned.wait_for(lock, std::chrono::seconds(seconds), [&] { return done; })) {
      fprintf(stderr, "%s did not return within %d s\n", what, seconds);
      std::_Exit(1);
    }
  });
  f();
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  returned.notify_one();
  guard.join();
}

// A map record of W x H walls with the given cells (x, y, code) on layer 0.
std::string mapRecord(int w, int h, const std::vector<std::vector<int>>& cells, int layers = 1) {
  std::vector<int> grid(static_cast<size_t>(w * h * layers), 0);
  for (int i = 0; i < w * h; ++i) grid[i] = 14;
  for (const auto& c : cells) grid[static_cast<size_t>((c.size() > 3 ? c[3] : 0) * w * h + c[1] * w + c[0])] = c[2];
  std::string text = "5 " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(layers) + " 0\n";
  for (int l = 0; l < layers; ++l)
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) text += std::to_string(grid[static_cast<size_t>(l * w * h + y * w + x)]) + " ";
      text += "\n";
    }
  return text;
}

class KelvoBoard : public ::testing::Test {
 protected:
  kelvoGame* game = &g_playGame;

  void SetUp() override {
    kelvoServicesReset();
    kelvoInitState();
    g_currentProfile->currentTier = TIER;
    g_currentProfile->currentStage = STAGE;
    g_currentProfile->currentLevel = LEVEL;
    particleClearAll();
    screen(480, 320, ENGINE_DEVICE_TABLET);
    g_engine.flags = ENGINE_FLAGS_INITIAL;
    ASSERT_TRUE(testRecordRenderSetup(480, 320));
    for (const texSize& t : TEXTURES) {
      rlRegisterInstanceOfTextureID(t.id, &g_def);
      rlTexture* slot = rlGetTexture(t.id);
      slot->internalFlags |= RL_TFINT_LOADED | RL_TFINT_GL_TEXTURE;
      slot->width = t.width;
      slot->height = t.height;
    }
    rlBeginFrame();
    rlBeginRender();
    rlRecordClear();
  }

  void TearDown() override {
    rlUnSetup();
    rlUseBackend(nullptr);
    g_engine.platformDeviceType = ENGINE_DEVICE_TABLET;
  }

  static void screen(float w, float h, int device) {
    g_engine.logicalWidth = w;
    g_engine.logicalHeight = h;
    g_engine.platformDeviceType = device;
    g_engine.targetDeviceType = device;
  }

  void start(const std::string& map, int flags = 0) {
    const char* reason = nullptr;
    ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, map.c_str(), flags, &reason)) << (reason ? reason : "");
    ASSERT_TRUE(kelvoRunStartLevel(game, LEVEL, STAGE, DT));
    game->boardAlpha = 1.0f;
    layout();
  }

  void layout() {
    game->updateLayout();
    game->layoutBoard(&game->currentMap, false, 0.0f, 0.0f, g_engine.logicalWidth, g_engine.logicalHeight);
    rlRecordClear();
  }

  void flush() { rlFlushBatch(); }
};

// ---- geometry -----------------------------------------------------------------------------

struct layoutCase {
  float screenW, screenH;
  int device;
  int mapW, mapH;
  float cell;    // expected cell size
  float x0, y0;  // expected left and top of cell (0, 0)
};

class BoardLayout : public KelvoBoard, public ::testing::WithParamInterface<layoutCase> {};

TEST_P(BoardLayout, PlacesTheGridOnTheBaseGrid) {
  const layoutCase& c = GetParam();
  screen(c.screenW, c.screenH, c.device);
  ASSERT_TRUE(kelvoRunLoadRecord(LEVEL, mapRecord(c.mapW, c.mapH, {{1, 1, 49}}).c_str(), 0));
  game->displayMode = 0;
  game->updateLayout();
  game->layoutBoard(&g_levelMaps[LEVEL], false, 0.0f, 0.0f, c.screenW, c.screenH);
  EXPECT_NEAR(game->boardLayout[KELVOBOARD_CELL_W], c.cell, 1e-3f);
  EXPECT_NEAR(game->boardLayout[KELVOBOARD_X], c.x0, 1e-3f);
  EXPECT_NEAR(game->boardLayout[KELVOBOARD_Y], c.y0, 1e-3f);
  EXPECT_EQ(game->boardRect.z, c.screenW);  // the screen rectangle, for the rules
  const vec2 centre = game->getCellCentre(2, 3);
  vec4 r;
  game->getCellRect(2, 3, &r, KELVOBOARD_RECT_CELL);
  EXPECT_NEAR((r.x + r.z) * 0.5f, centre.x, 1e-3f);
  EXPECT_NEAR((r.y + r.w) * 0.5f, centre.y, 1e-3f);
  // The whole board, its border included, lies in the rectangle it was laid out in.
  for (int y = 0; y < c.mapH; ++y) {
    for (int x = 0; x < c.mapW; ++x) {
      game->getCellRect(x, y, &r, KELVOBOARD_RECT_CELL);
      EXPECT_TRUE(r.x >= -1e-3f && r.y >= -1e-3f && r.z <= c.screenW + 1e-3f && r.w <= c.screenH + 1e-3f)
          << "cell " << x << "," << y << " at " << r.x << "," << r.y << " - " << r.z << "," << r.w;
    }
  }
}

// 480 x 320: cell 26, origin (19, 5). 1920 x 1080 on a PC: below the 151-unit
// header cell 92 shrunk to 82.8, the board centred in the 10 % margin (96, 54)
// plus the origin (178, 80) x 0.9.
// Boards past 18 x 10 cells shrink to that many base cells, like the PC's 0.9:
// 18 x 11 by 10/11, its shrunk screen centred in the given one (21.8, 14.5),
// plus the shrunk origin (17.3, 4.5), less half a cell each way to centre the
// extra column and row; 19 x 12 by 10/12, one cell each way; on the PC by
// 0.9 x 10/12 = 0.75 (cell 69, margin (240, 135), origin (133.5, 60)).
INSTANTIATE_TEST_SUITE_P(
    Sizes, BoardLayout,
    ::testing::Values(layoutCase{480, 320, ENGINE_DEVICE_TABLET, 17, 10, 26, 19, 5},
                      layoutCase{480, 320, ENGINE_DEVICE_TABLET, 16, 9, 26, 32, 18},
                      layoutCase{480, 320, ENGINE_DEVICE_TABLET, 18, 11, 260.0f / 11, 240.0f / 11 + 190.0f / 11 - 130.0f / 11,
                                 160.0f / 11 + 50.0f / 11 - 130.0f / 11},
                      layoutCase{480, 320, ENGINE_DEVICE_TABLET, 19, 12, 260.0f / 12, 40 + 19 * 10.0f / 12 - 260.0f / 12,
                                 160.0f / 6 + 50.0f / 12 - 260.0f / 12},
                      layoutCase{1920, 1080, ENGINE_DEVICE_PC, 17, 10, 82.8f, 96 + 160.2f, 54 + 72.0f},
                      layoutCase{1920, 1080, ENGINE_DEVICE_PC, 19, 12, 69.0f, 240 + 133.5f - 69.0f, 135 + 60.0f - 69.0f}));

TEST_F(KelvoBoard, BaseCellAndSpriteOnTheReferenceScreen) {
  game->displayMode = 0;
  game->updateLayout();
  EXPECT_EQ(s_boardCellLayout.cellWidth, 26.0f);
  EXPECT_EQ(s_boardCellLayout.bigCellWidth, 28.0f);
}

TEST_F(KelvoBoard, LerpedRectanglesAndExtents) {
  start(mapRecord(17, 10, {{1, 1, 49}}));
  vec4 a, b;
  game->getCellRect(2, 3, &a, 0);
  game->lerpedCellRect(2, 3, 3, 3, 0.5f, 1.0f, &b, 0);
  EXPECT_NEAR(b.x - a.x, 13.0f, 1e-3f);  // half a cell right
  EXPECT_NEAR(b.z - b.x, 28.0f, 1e-3f);  // one sprite cell
  game->lerpedCellRectEdges(2, 3, 2, 3, 0.0f, 0.0f, 1.0f, 2.0f, 1.0f, &b, KELVOBOARD_RECT_CELL);
  EXPECT_NEAR(b.x, (a.x + a.z) * 0.5f, 1e-3f);  // extent 0 collapses onto the centre
  EXPECT_NEAR(b.z - b.x, 26.0f, 1e-3f);         // extent 2 on the right: a whole cell
}

// Tiny cells follow the target device: a 1280-1599 px window uses PC art
// (its target) while the platform still counts it as a tablet.
TEST_F(KelvoBoard, TinyCellsFollowTheTargetDeviceType) {
  start(mapRecord(17, 10, {{1, 1, 49}}));
  game->boardLayout[KELVOBOARD_CELL_W] = 0.1f * kelvoGame::getBaseCellWidth();
  ASSERT_GT(kelvoGame::getBaseCellWidth(), 0.0f);
  struct Case {
    int platform, target;
    bool tiny;
  } cases[] = {{ENGINE_DEVICE_TABLET, ENGINE_DEVICE_PC, false},
               {ENGINE_DEVICE_PC, ENGINE_DEVICE_PC, false},
               {ENGINE_DEVICE_PC, ENGINE_DEVICE_PHONE, true},
               {ENGINE_DEVICE_TABLET, ENGINE_DEVICE_TABLET, true}};
  for (const Case& c : cases) {
    g_engine.platformDeviceType = c.platform;
    g_engine.targetDeviceType = c.target;
    EXPECT_EQ(game->hasTinyCells(), c.tiny) << c.platform << "/" << c.target;
  }
}

TEST_F(KelvoBoard, TexelSizeFollowsTheMipLevelInUse) {
  start(mapRecord(17, 10, {{1, 1, 49}}));
  rlGetTexture(32)->internalFlags |= RL_TFINT_MIPMAPS;
  const float base = kelvoGame::getBaseCellWidth();
  struct row {
    float cell;
    float u;
  } rows[] = {{base, 1.0f / 1024}, {base * 0.4f, 1.0f / 512}, {base * 0.2f, 1.0f / 256}};
  for (const row& r : rows) {
    game->boardLayout[KELVOBOARD_CELL_W] = r.cell;
    float u = 0, v = 0;
    game->getTexelSize(32, &u, &v);
    EXPECT_FLOAT_EQ(u, r.u) << r.cell;
  }
  float u = 1, v = 1;
  game->getTexelSize(599, &u, &v);  // no slot: no inset rather than a division by zero
  EXPECT_EQ(u, 0.0f);
}

// ---- sprite quads -------------------------------------------------------------------------

TEST_F(KelvoBoard, SpriteQuadSpansItsCellsAndInsetsItsUV) {
  start(mapRecord(17, 10, {{1, 1, 49}}));
  rlContext* ctx = rlStartContext();
  rlSetTexture(0, rlGetTexture(32));
  ASSERT_GT(kelvoBoardBeginQuads(ctx, 4, KELVOBOARD_VF_ONE_TEX), 0);
  game->addSpriteQuad(ctx, 17, 0, 4, 4, 1.0f, 1.0f, false, 0.0f, 0);  // 1 x 1
  game->addSpriteQuad(ctx, 65, 0, 4, 4, 1.0f, 1.0f, false, 0.0f, 0);  // 3 x 3 glow
  game->addSpriteQuad(ctx, 18, 0, 4, 4, 1.0f, 1.0f, true, 90.0f, 0);  // turned a quarter
  rlEndPrimitive(ctx);
  rlEndContext(ctx);
  const std::vector<quad> q = allQuads();
  ASSERT_EQ(q.size(), 3u);
  EXPECT_NEAR(q[0].width(), 28.0f, 1e-3f);
  EXPECT_NEAR(q[1].width(), 26.0f * 2 + 28.0f, 1e-3f);
  const kelvoSpriteDef& d = kelvoSpriteDefs[17];
  EXPECT_NEAR(q[0].u[0], d.cellX / 16.0f + 1.0f / 1024, 1e-6f);
  EXPECT_NEAR(q[0].u[1], (d.cellX + 1) / 16.0f - 1.0f / 1024, 1e-6f);
  // Turned by 90 degrees the top-left corner lands where the top-right was.
  EXPECT_NEAR(q[2].x[0], q[0].x[1], 1e-3f);
  EXPECT_NEAR(q[2].y[0], q[0].y[0], 1e-3f);
}

// ---- tiles ---------------------------------------------------------------------------------

TEST_F(KelvoBoard, TilePassesDrawByPassAndFlags) {
  // A crystal (drawn in pass 2 only) and a switch block that is on (also pass 3).
  start(mapRecord(7, 5, {{1, 1, 49}, {3, 1, 0}, {4, 1, 23}, {2, 3, 121}, {1, 3, 0}, {3, 3, 0}}));
  game->setCellAnim(2, 3, 0, 0.0f);
  game->renderTiles(0, 1.0f, KELVOBOARD_PASS_ALPHA);
  const size_t alphaQuads = allQuads(32).size();
  rlRecordClear();
  game->renderTiles(0, 1.0f, KELVOBOARD_PASS_ADD);
  EXPECT_EQ(alphaQuads, 2u);
  ASSERT_EQ(allQuads(32).size(), 1u);
  EXPECT_EQ(draws()[0]->blendMode, KELVOBOARD_PASS_ADD);
}

TEST_F(KelvoBoard, CrystalOnAStillMapIsSmallAndDoesNotBounce) {
  start(mapRecord(7, 5, {{1, 1, 49}, {4, 1, 23}}), 4);
  game->setCellAnim(4, 1, 3, 0.25f);
  game->renderTiles(0, 1.0f, KELVOBOARD_PASS_ALPHA);
  const std::vector<quad> q = allQuads(32);
  ASSERT_EQ(q.size(), 1u);
  EXPECT_NEAR(q[0].width(), 28.0f * 0.45f, 1e-3f);
}

TEST_F(KelvoBoard, LanternHalfLitShowsBothSpritesAtHalfAlpha) {
  start(mapRecord(7, 5, {{1, 1, 49}, {4, 3, 112}}));
  game->switchGlow = 0.5f;  // the master level
  game->setCellAnim(4, 3, 0, 0.0f);
  game->cellPhase[3][4] = 0.0f;
  game->levelTime = 0.0f;
  game->renderTiles(0, 1.0f, KELVOBOARD_PASS_ALPHA);
  const std::vector<quad> q = allQuads(32);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_NEAR(q[0].a[0], 0.5f, 1e-4f);  // unlit first
  EXPECT_NEAR(q[1].a[0], 0.5f, 1e-4f);
  EXPECT_NE(q[0].u[0], q[1].u[0]);
}

// ---- movable objects -------------------------------------------------------------------------

TEST_F(KelvoBoard, HeroNotShownIsSmallerAndUsesItsOwnSprite) {
  start(mapRecord(7, 5, {{1, 1, 49}, {5, 3, 49}}));
  ASSERT_EQ(game->numHeroSlots, 2);
  game->shownHero = 0;
  game->heroSlots[0].flash = game->heroSlots[1].flash = 0.0f;
  for (int s = 0; s < 2; ++s) {
    kelvoMovableObj* hero = game->getHeroObj(s);
    for (float& l : game->heroSlots[s].lean) l = 0.0f;
    hero->recoil = hero->bumpTime = hero->portalTimer = hero->absorbFlash = 0.0f;
    game->renderMovableObj(hero, 0, 0, 0, 480, 320, 1.0f, KELVOBOARD_PASS_ALPHA);
  }
  flush();
  const std::vector<quad> q = allQuads(32);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_NEAR(q[0].width(), 28.0f, 1e-3f);
  EXPECT_NEAR(q[1].width(), 28.0f * 0.8f, 1e-3f);
  vec4 uv29;
  game->getSpriteUVRect(29, 0, &uv29, false);
  EXPECT_NEAR(q[1].u[0], uv29.x, 1e-6f);
  // Just switched: the flash swaps the sizes over 0.15 s.
  rlRecordClear();
  game->heroSlots[0].flash = 0.15f;
  game->renderMovableObj(game->getHeroObj(0), 0, 0, 0, 480, 320, 1.0f, KELVOBOARD_PASS_ALPHA);
  flush();
  EXPECT_NEAR(allQuads(32)[0].width(), 28.0f * 0.8f, 1e-3f);
}

TEST_F(KelvoBoard, ObjectCrossingTheWrapEdgeIsDrawnTwiceEachClipped) {
  // A wrap row: border pieces at columns 0 and 8.
  start("5 9 3 1 0\n 2 10 10 10 10 10 10 10 3\n11 0 0 0 0 0 0 49 13\n 4 12 12 12 12 12 12 12 5\n");
  kelvoMovableObj* hero = game->getHeroObj(0);
  hero->moving = hero->moveTested = true;
  hero->dx = 1;
  hero->facing = 1;
  hero->destX = 1;  // across the border to column 1
  hero->progress = 0.5f;
  hero->portalTimer = hero->bumpTime = 0.0f;
  game->renderMovableObj(hero, 0, 0, 0, 480, 320, 1.0f, KELVOBOARD_PASS_ALPHA);
  flush();
  const std::vector<quad> q = allQuads(32);
  ASSERT_EQ(q.size(), 2u);
  std::vector<const rlRecordedCall*> scissors;
  for (const rlRecordedCall& c : rlRecordGetCalls())
    if (c.kind == RL_REC_SCISSOR) scissors.push_back(&c);
  ASSERT_EQ(scissors.size(), 3u);  // own cell, destination cell, back to the caller's clip
  vec4 own, dest;
  game->getCellRect(7, 1, &own, KELVOBOARD_RECT_CELL);
  game->getCellRect(1, 1, &dest, KELVOBOARD_RECT_CELL);
  const float ppl = rlGetDefaultRenderTarget()->pixelsPerLogicalX;
  // Each clip is one cell at the hero's draw scale, grown by 2.
  const float half = 13.0f * hero->scale;
  EXPECT_NEAR(scissors[0]->f[0] / ppl, (own.x + own.z) * 0.5f - half - 2.0f, 0.5f);
  EXPECT_NEAR(scissors[1]->f[0] / ppl, (dest.x + dest.z) * 0.5f - half - 2.0f, 0.5f);
  EXPECT_GT(q[0].cx(), own.x);  // halfway out of its own cell
  EXPECT_LT(q[1].cx(), dest.x + 13.0f);
}

// ---- light -----------------------------------------------------------------------------------

TEST_F(KelvoBoard, BeamOverABorderPieceIsTrimmed) {
  start("5 5 3 1 0\n 2 10 10 10 3\n11 0 49 0 13\n 4 12 12 12 5\n");
  kelvoLightCell& cell = game->lightGrid[1][0];
  memset(&cell, 0, sizeof(cell));
  cell.kindBits = 1 << 1;  // horizontal beam
  cell.value[2][1] = 1.0f;
  game->renderLight(0, 1.0f, false);
  const std::vector<quad> q = allQuads(32);
  ASSERT_EQ(q.size(), 1u);
  vec4 r;
  game->getCellRect(0, 1, &r, KELVOBOARD_RECT_CELL);
  EXPECT_NEAR(q[0].x[0], r.x + 0.82f * (r.z - r.x), 1e-3f);
  EXPECT_NEAR(q[0].x[1], r.z, 1e-3f);
}

TEST_F(KelvoBoard, StubIsHiddenUnderAWholeBeamOfTheSameColour) {
  start(mapRecord(5, 3, {{2, 1, 49}}));
  struct row {
    int bits;
    int colourOfStub;
    size_t quads;
  } rows[] = {{(1 << 0) | (1 << 2), 1, 1}, {(1 << 0) | (1 << 2), 2, 2}};
  for (const row& r : rows) {
    rlRecordClear();
    kelvoLightCell& cell = game->lightGrid[1][1];
    memset(&cell, 0, sizeof(cell));
    cell.kindBits = r.bits;
    cell.value[1][0] = 1.0f;
    cell.value[r.colourOfStub][2] = 1.0f;
    game->renderLight(0, 0.0f, false);
    EXPECT_EQ(allQuads(32).size(), r.quads) << r.colourOfStub;
  }
}

TEST_F(KelvoBoard, EveryLightSegmentLitStillDrawsWithinPrimitiveLimits) {
  start(mapRecord(19, 12, {{2, 1, 49}}));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 19; ++x) {
      kelvoLightCell& cell = game->lightGrid[y][x];
      cell.kindBits = 0x3fff & ~0x3c;  // all but the stubs
      for (int c = 1; c <= 3; ++c)
        for (int s = 0; s < KELVO_LIGHT_KINDS; ++s) cell.value[c][s] = 1.0f;
    }
  game->renderLight(0, 1.0f, false);
  size_t total = 0;
  for (const rlRecordedCall* c : draws()) {
    EXPECT_LE(c->numVertices, KELVOBOARD_MAX_PRIM_VERTICES);
    total += static_cast<size_t>(c->numVertices);
  }
  EXPECT_EQ(total, 19u * 12u * 3u * 10u * 4u);
  EXPECT_GT(draws().size(), 1u);
}

// ---- prompts ---------------------------------------------------------------------------------

TEST_F(KelvoBoard, SolutionArrowFadesInAfterIdling) {
  start(mapRecord(7, 5, {{1, 1, 49}}));
  kelvoMoveList solution;
  solution.allocate(4);
  solution.set(0, 1, 0, 0.0f);
  g_levelMaps[LEVEL].solution = &solution;
  game->currentMap.solution = &solution;
  game->hintMode = KELVOGAME_HINT_SOLUTION;
  game->solutionStep = 0;
  struct row {
    float idle, alpha;
  } rows[] = {{0.1f, 0.0f}, {0.2f, 0.0f}, {0.6f, 0.5f}, {1.0f, 1.0f}, {3.0f, 1.0f}};
  for (const row& r : rows) {
    rlRecordClear();
    game->idleTime = r.idle;
    game->renderHints();
    flush();
    const std::vector<quad> q = allQuads(KELVOBOARD_TEX_HINT_ARROW);
    if (r.alpha == 0.0f) {
      EXPECT_TRUE(q.empty()) << r.idle;
    } else {
      ASSERT_EQ(q.size(), 1u) << r.idle;
      EXPECT_NEAR(q[0].a[0], r.alpha, 1e-4f) << r.idle;
    }
  }
  // Not while the hero to move is still moving.
  rlRecordClear();
  game->getHeroObj(0)->moving = true;
  game->renderHints();
  flush();
  EXPECT_TRUE(allQuads(KELVOBOARD_TEX_HINT_ARROW).empty());
  game->getHeroObj(0)->moving = false;
  game->currentMap.solution = nullptr;
  g_levelMaps[LEVEL].solution = nullptr;
}

// ---- the whole board -------------------------------------------------------------------------

TEST_F(KelvoBoard, FloorModeDrawsOnlyTheFloorPass) {
  start(mapRecord(7, 5, {{1, 1, 49}}));
  game->render(493, -1, vec3(1, 1, 1), vec4(0, 0, 480, 320), vec4(0, 0.2f, 1, 0.8f), 0.0f, false,
               KELVOBOARD_MODE_FLOOR);
  flush();
  ASSERT_EQ(draws().size(), 1u);
  EXPECT_EQ(draws()[0]->boundTextureIds[0], 493);
  EXPECT_EQ(draws()[0]->numVertices, 7 * 5 * 4);  // every cell has a floor
}

// The stage view draws the stage's painting round a board with one UV window
// for the screen, and the board's floor shows the same painting in grey,
// given the window of the rectangle the board is laid out in. Each floor
// corner must show the point of the picture that lies at its place on screen:
// otherwise the floor's picture is a magnified, shifted copy of the one round
// it, and when a level ends and the floor fades out the two make a double
// image.
TEST_F(KelvoBoard, FloorShowsThePaintingInRegisterWithThePaintingRoundTheBoard) {
  const struct {
    const char* what;
    float screenW, screenH;
    int device, scene, mapW, mapH;
    vec4 rect, uv;
  } cases[] = {
      {"a pane on a tablet", 480, 320, ENGINE_DEVICE_TABLET, 0, 17, 10, vec4(40, 30, 280, 190),
       vec4(0.1f, 0.2f, 0.5f, 0.6f)},
      {"a pane on a PC", 1280, 720, ENGINE_DEVICE_PC, 0, 17, 10, vec4(100, 120, 640, 420),
       vec4(0.05f, 0.1f, 0.45f, 0.5f)},
      {"a wide board on a PC", 1280, 720, ENGINE_DEVICE_PC, 0, 19, 12, vec4(100, 120, 640, 420), vec4(0, 0, 1, 1)},
      {"the played level on a PC", 1280, 720, ENGINE_DEVICE_PC, KELVO_SCENE_LEVEL, 17, 10, vec4(-80, 40, 1360, 860),
       vec4(0.2f, 0.18f, 0.9f, 0.82f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    screen(c.screenW, c.screenH, c.device);
    kelvoSetSceneState(c.scene);
    start(mapRecord(c.mapW, c.mapH, {{1, 1, 49}}));
    game->render(493, -1, vec3(1, 1, 1), c.rect, c.uv, 0.0f, false, KELVOBOARD_MODE_FLOOR);
    flush();
    const std::vector<quad> floor = allQuads(493);
    ASSERT_EQ(floor.size(), (size_t)(c.mapW * c.mapH));
    float worst = 0.0f;
    for (const quad& q : floor) {
      for (int i = 0; i < 4; ++i) {
        const float u = c.uv.x + (q.x[i] - c.rect.x) / (c.rect.z - c.rect.x) * (c.uv.z - c.uv.x);
        const float v = c.uv.y + (q.y[i] - c.rect.y) / (c.rect.w - c.rect.y) * (c.uv.w - c.uv.y);
        worst = std::max(worst, std::max(std::fabs(q.u[i] - u), std::fabs(q.v[i] - v)));
      }
    }
    EXPECT_LT(worst, 1e-4f) << "a floor corner shows the picture " << worst << " of its width away from its place";
    rlRecordClear();
  }
  kelvoSetSceneState(0);
}

TEST_F(KelvoBoard, SecretLevelUsesItsOwnBlockFrames) {
  start(mapRecord(7, 5, {{1, 1, 49}}), KELVOMAP_FLAG_SECRET);
  game->render(493, -1, vec3(1, 2, 3), vec4(0, 0, 480, 320), vec4(0, 0, 1, 1), 0.0f, false, KELVOBOARD_MODE_BOTH);
  EXPECT_EQ(game->wallFrames[0], 33.0f);
  EXPECT_EQ(game->wallFrames[1], 34.0f);
  EXPECT_EQ(game->wallFrames[2], 31.0f);
}

TEST_F(KelvoBoard, HeroOnTheFloorIsDrawnAfterTheSurround) {
  start("5 5 3 1 0\n 2 10 10 10 3\n11 0 49 0 13\n 4 12 12 12 5\n");
  game->render(493, -1, vec3(1, 1, 1), vec4(0, 0, 480, 320), vec4(0, 0, 1, 1), 0.0f, false, KELVOBOARD_MODE_BOTH);
  flush();
  int surround = -1, hero = -1, index = 0;
  for (const rlRecordedCall* c : draws()) {
    if (c->boundTextureIds[0] == 52 && c->vertexFormat == KELVOBOARD_VF_ONE_TEX && surround < 0) surround = index;
    if (c->boundTextureIds[0] == 32 && c->numVertices == 4 && c->blendMode == 2) hero = index;
    ++index;
  }
  ASSERT_GE(surround, 0);
  EXPECT_GT(hero, surround);
}

struct flashCase {
  float exitTimer, exitFade;
  bool replay;
  float flash;  // -1: no flash drawn
};

class ClosingFlash : public KelvoBoard, public ::testing::WithParamInterface<flashCase> {};

TEST_P(ClosingFlash, FollowsTheExitAndArrivalTimers) {
  const flashCase& c = GetParam();
  start(mapRecord(7, 5, {{1, 1, 49}}));
  game->exitTimer = c.exitTimer;
  game->exitFade = c.exitFade;
  game->replay = c.replay;
  game->render(493, -1, vec3(1, 1, 1), vec4(0, 0, 480, 320), vec4(0, 0, 1, 1), 0.0f, false, KELVOBOARD_MODE_BOTH);
  flush();
  const std::vector<quad> q = allQuads(KELVOBOARD_TEX_WHITE);
  if (c.flash < 0.0f) {
    EXPECT_TRUE(q.empty());
    return;
  }
  ASSERT_EQ(q.size(), 1u);
  EXPECT_NEAR(q[0].a[0], c.flash, 1e-4f);
  EXPECT_EQ(q[0].width(), 480.0f);
}

INSTANTIATE_TEST_SUITE_P(Timers, ClosingFlash,
                         ::testing::Values(flashCase{1.5f, 0.0f, false, -1.0f},  // (1 - 1)^2 = 0: nothing
                                           flashCase{0.75f, 0.0f, false, 0.25f}, flashCase{0.0f, 0.4f, false, 0.4f},
                                           flashCase{0.75f, 0.0f, true, -1.0f}));

TEST_F(KelvoBoard, DemoDrawsNoGoldGlow) {
  start(mapRecord(7, 5, {{1, 1, 49}}));
  kelvoMovableObj* hero = game->getHeroObj(0);
  for (bool demo : {false, true}) {
    rlRecordClear();
    game->demo = demo;
    hero->flags |= KELVOOBJFLAG_GOLD;
    hero->sparkleTimer = 0.75f;
    hero->moving = false;
    game->render(493, -1, vec3(1, 1, 1), vec4(0, 0, 480, 320), vec4(0, 0, 1, 1), 0.0f, false, KELVOBOARD_MODE_BOTH);
    flush();
    EXPECT_EQ(allQuads(KELVOBOARD_TEX_GLOW).empty(), demo);
  }
  game->demo = false;
}

// ---- blocks on conveyors ----------------------------------------------------------------------

TEST_F(KelvoBoard, BlockCarriedOffTheEdgeShowsOnBothSides) {
  // Border pieces at both ends of row 1; a block in column 1 just carried in
  // from the right border.
  start("5 7 3 1 0\n 2 10 10 10 10 10 3\n11 14 0 0 49 0 13\n 4 12 12 12 12 12 5\n");
  game->hasConveyors = true;
  kelvoConveyorCell* belt = game->getConveyorCell(1, 1);
  ASSERT_NE(belt, nullptr);
  belt->dx = 1;
  belt->dy = 0;
  belt->triggered = true;
  belt->timer = 0.5f;
  if (!game->isConveyorFromEdge(1, 1)) GTEST_SKIP() << "the rules mark no carry from the edge here";
  game->renderBlocks(vec3(1, 1, 1));
  flush();
  EXPECT_EQ(allQuads(38).size(), 2u);
}

TEST_F(KelvoBoard, ConveyorWalkWithoutABorderEnds) {
  // As above, but with no border piece on the far side of row 1: the walk for
  // the copy leaving through the opposite border runs off the board's edge and
  // must end there, drawing only the block in its own cell. The loader refuses
  // such a map, so the live map loses its far border after loading: the drawing
  // must not lean on the loader.
  start("5 7 3 1 0\n 2 10 10 10 10 10 3\n11 14 0 0 49 0 13\n 4 12 12 12 12 12 5\n");
  game->currentMap.setTile(6, 1, 0, 0);
  ASSERT_EQ(game->currentMap.getTileAt(6, 1), 0);
  game->hasConveyors = true;
  kelvoConveyorCell* belt = game->getConveyorCell(1, 1);
  ASSERT_NE(belt, nullptr);
  belt->dx = 1;
  belt->dy = 0;
  belt->triggered = true;
  belt->timer = 0.5f;
  // Carried in from the left border: the walk is reached.
  ASSERT_TRUE(game->isConveyorFromEdge(1, 1));
  // A walk that never ends would hang the whole run: the guard ends it with a
  // message instead (the limit is for a hang, not for speed).
  returnsWithin(60, "renderBlocks", [&] { game->renderBlocks(vec3(1, 1, 1)); });
  flush();
  EXPECT_EQ(allQuads(38).size(), 1u);
}

}  // namespace
