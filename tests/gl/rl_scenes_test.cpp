// Small scenes drawn through the render layer into a real GL context (Xvfb, Mesa
// llvmpipe), on the shader path and on the fixed-function path. Pixels are read
// back before the swap, RGB only; every scene is also written as a PNG into
// render-scenes/ in the build tree for people to look at.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "engine/engine.h"
#include "render/rl.h"
#include "render/rlgl.h"
#include "glwindow.h"
#include "testsupport.h"

namespace {

// Window size, and the frame the probes are read from; readPixel uses HEIGHT to turn a top-down
// probe y into GL's bottom-up row.
const int WIDTH = 1280, HEIGHT = 720;
const vec4 WHITE(1, 1, 1, 1);
const vec4 UV(0, 0, 1, 1);

struct Rgb {
  int r, g, b;
};

void appendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), (size_t)size);
}

// Builds an in-memory PNG whose rows run from the top. The callback returns at least channels
// bytes per pixel, and only the first channels of them are used.
std::string makePng(int width, int height, int channels, const std::function<std::vector<uint8_t>(int, int)>& pixel) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const std::vector<uint8_t> p = pixel(x, y);
      pixels.insert(pixels.end(), p.begin(), p.begin() + channels);
    }
  std::string out;
  stbi_write_png_to_func(appendBytes, &out, width, height, channels, pixels.data(), width * channels);
  return out;
}

// Texture ids of the scenes.
enum {
  // Ids start at 1 and index g_defs directly, so the enum order and the table order must match.
  TEX_WHITE = 1, TEX_CHECKER, TEX_MASK_LEFT, TEX_MASK_TOP, TEX_PICTURE, TEX_4444, TEX_565, TEX_MIP, TEX_NO_DATA,
  TEX_FAILED
};

// Channel steps of 80: columns and rows 0 to 3 give red and green of 0, 80, 160, 240, with blue
// fixed at 200, so every cell differs.
Rgb checkerColour(int col, int row) { return {col * 80, row * 80, 200}; }

// Entry 0 is only a filler for id 0; each other entry sits at the index of its enum id.
rlTextureDef g_defs[] = {
    {0, "t", "unused", 0x40, 0},  {0, "t", "white", 0x40, 0},   {0, "t", "checker", 0x40, 0},
    {0, "t", "mask_left", 0x40, 0}, {0, "t", "mask_top", 0x40, 0}, {0, "t", "picture", 0x40, 0},
    {0, "t", "c4444", 0x0440, 0}, {0, "t", "c565", 0x0440, 0},   {0, "t", "mip", 0x0044, 0},
    {0, "t", "nodata", 0x0240, 0}, {0, "t", "broken", 0x40, 0},
};

bool loadTexture(int id, const std::string& png) {
  rlRegisterInstanceOfTextureID(id, &g_defs[id]);
  rlTexture* slot = rlGetTexture(id);
  // On failure false is returned and the loaded flag is left unset; the flag is set only after a
  // successful load from memory.
  if (!rlLoadTextureFromMemory(slot, (const uint8_t*)png.data(), (int)png.size(), g_defs[id].name)) return false;
  slot->internalFlags |= RL_TFINT_LOADED;
  return true;
}

void makeTextures() {
  ASSERT_TRUE(loadTexture(TEX_WHITE, makePng(1, 1, 4, [](int, int) { return std::vector<uint8_t>{255, 255, 255, 255}; })));
  ASSERT_TRUE(loadTexture(TEX_CHECKER, makePng(4, 4, 4, [](int x, int y) {
                            const Rgb c = checkerColour(x, y);
                            return std::vector<uint8_t>{(uint8_t)c.r, (uint8_t)c.g, (uint8_t)c.b, 255};
                          })));
  ASSERT_TRUE(loadTexture(TEX_MASK_LEFT, makePng(4, 4, 4, [](int x, int) {
                            return std::vector<uint8_t>{255, 255, 255, (uint8_t)(x < 2 ? 255 : 0)};
                          })));
  ASSERT_TRUE(loadTexture(TEX_MASK_TOP, makePng(4, 4, 4, [](int, int y) {
                            return std::vector<uint8_t>{255, 255, 255, (uint8_t)(y < 2 ? 255 : 0)};
                          })));
  // 51, 153, 255 is 0.2, 0.6, 1.0 as floats, the colour the combine probes expect.
  ASSERT_TRUE(loadTexture(TEX_PICTURE, makePng(2, 2, 4, [](int, int) { return std::vector<uint8_t>{51, 153, 255, 255}; })));
  // Each byte repeats its nibble, so 4-bit channels keep it exactly: 0x88 becomes 8, and 8 * 17 =
  // 136 = 0x88.
  ASSERT_TRUE(loadTexture(TEX_4444, makePng(2, 2, 4, [](int, int) { return std::vector<uint8_t>{0x88, 0x44, 0xCC, 0xFF}; })));
  // These values survive 5-6-5 packing when the top bits are repeated into the low ones. For
  // example, red 0x84 gives 16 in 5 bits, then (16 << 3) | (16 >> 2) = 132 = 0x84; green 0x82
  // gives 32 in 6 bits, then 130 = 0x82.
  ASSERT_TRUE(loadTexture(TEX_565, makePng(2, 2, 3, [](int, int) { return std::vector<uint8_t>{0x84, 0x82, 0x84}; })));
  // Alternating red and blue pixels: every 2x2 box averages to about (128, 0, 128), so every
  // smaller level is purple, and the 8x8 draw in the mipmaps scene samples that purple.
  ASSERT_TRUE(loadTexture(TEX_MIP, makePng(64, 64, 3, [](int x, int y) {
                            return (x + y) % 2 ? std::vector<uint8_t>{255, 0, 0} : std::vector<uint8_t>{0, 0, 255};
                          })));
  // Marked loaded without any file, as a definition with 0x0200 is on a device that
  // has no variant of it.
  rlRegisterInstanceOfTextureID(TEX_NO_DATA, &g_defs[TEX_NO_DATA]);
  // No load is attempted for this id; only the flag is set.
  rlGetTexture(TEX_NO_DATA)->internalFlags |= RL_TFINT_LOADED;
  // A picture file that does not decode, as a damaged install has one.
  ASSERT_TRUE(testResetDir("assets/t"));
  ASSERT_TRUE(testWriteFile("assets/t/broken.png", "\x89PNG but the rest is noise"));
  rlRegisterInstanceOfTextureID(TEX_FAILED, &g_defs[TEX_FAILED]);
  // Catches the log so the expected load error is not printed; the load itself must fail.
  logCapture quiet;
  ASSERT_FALSE(rlLoadTextureID(TEX_FAILED, 0));
}

// Draws an untextured flat quad at depth z. Vertices go in the order (x1,y1), (x2,y1), (x1,y2),
// (x2,y2), and nothing is drawn if rlBeginPrimitive returns 0 or less.
void depthQuad(float x1, float y1, float x2, float y2, float z, const vec4& colour) {
  rlSetTexture(0, nullptr);
  rlContext* ctx = rlStartContext();
  if (rlBeginPrimitive(ctx, RL_PRIM_QUADS, 4, RL_VF_POS3 | RL_VF_TEX1 | RL_VF_COLOUR) > 0) {
    const float xs[4] = {x1, x2, x1, x2}, ys[4] = {y1, y1, y2, y2};
    for (int i = 0; i < 4; i++) {
      rlVertex3f(ctx, xs[i], ys[i], z);
      rlTexCoord2f(ctx, 0, 0.5f, 0.5f);
      rlColour4v(ctx, colour);
    }
    rlEndPrimitive(ctx);
  }
  rlEndContext(ctx);
}

// A texture with nothing to show, drawn twice over a filled rectangle at the
// left (beside a blue one drawn from a loaded texture): what it draws is left
// out, and the log says so once, not on every bind.
void drawLeftOutTwice(int texture, const vec4& under, const char* said) {
  rlSetBlendMode(2);
  // The rectangle underneath spans 0 to 200. The left-out texture covers 0 to 100, so the under
  // colour must still show at x 50, with the blue quad at 150 to 200.
  rlRenderFilledRect(0, 0, 200, 100, under);
  logCapture log;
  for (int i = 0; i < 2; i++) {
    rlRenderRectXY(rlGetTexture(texture), 0, 0, 100, 100, WHITE);
    rlRenderRectXY(rlGetTexture(TEX_WHITE), 150, 0, 200, 100, vec4(0, 0, 1, 1));
  }
  rlFlushBatch();
  size_t count = 0;
  // Counts every occurrence of the message in the captured log, searching again from one past each
  // hit.
  for (size_t p = log.text().find(said); p != std::string::npos; p = log.text().find(said, p + 1)) count++;
  // Two draws of the texture in one frame, but only one log line.
  EXPECT_EQ(count, 1u) << said;
}

struct Probe {
  int x, y;
  Rgb rgb;
  // Per-channel allowed difference from rgb.
  int tolerance;
};

struct Scene {
  const char* name;
  std::function<void()> draw;
  std::vector<Probe> probes;
};

std::vector<Scene> scenes() {
  std::vector<Scene> out;
  out.push_back({"filled_rect", [] {
                   rlSetBlendMode(1);
                   rlRenderFilledRect(100, 100, 300, 200, vec4(1, 0.5f, 0.25f, 1));
                 },
                 {{150, 150, {255, 128, 64}, 1}, {50, 50, {0, 0, 0}, 0}, {299, 199, {255, 128, 64}, 1}, {300, 200, {0, 0, 0}, 0}}});

  std::vector<Probe> checker;
  for (int row = 0; row < 4; row++)
    for (int col = 0; col < 4; col++) {
      // Cells are 64 pixels wide, so each probe sits at a cell's centre, 32 pixels in.
      checker.push_back({32 + 64 * col, 32 + 64 * row, checkerColour(col, row), 0});
      // Turned a quarter clockwise: screen cell (col, row) shows texture cell (row, 3 - col).
      checker.push_back({400 + 32 + 64 * col, 32 + 64 * row, checkerColour(row, 3 - col), 0});
    }
  // The UV range 0.5 to 1 shows only the bottom-right quarter, texture cells (2..3, 2..3),
  // stretched over 128x128, so each cell is again 64 pixels.
  for (int row = 0; row < 2; row++)
    for (int col = 0; col < 2; col++) checker.push_back({700 + 32 + 64 * col, 32 + 64 * row, checkerColour(2 + col, 2 + row), 0});
  out.push_back({"checker_nearest", [] {
                   rlSetBlendMode(1);
                   rlTexture* tex = rlGetTexture(TEX_CHECKER);
                   rlSetTexture(0, tex);
                   rlSetTexFilter(0, false);
                   rlRenderRectXY(tex, 0, 0, 256, 256, WHITE);
                   rlRenderRotatedFull(tex, vec4(400, 0, 656, 256), WHITE, 90);
                   rlRenderUV(tex, 700, 0, 828, 128, 0.5f, 0.5f, 1, 1, WHITE);
                 },
                 checker});

  out.push_back({"blending", [] {
                   rlSetBlendMode(2);
                   rlRenderFilledRect(100, 100, 200, 200, vec4(1, 1, 1, 0.5f));
                   rlSetBlendMode(3);
                   rlRenderFilledRect(300, 100, 400, 200, vec4(0.25f, 0.5f, 0.75f, 1));
                   rlRenderFilledRect(300, 100, 400, 200, vec4(0.25f, 0.5f, 0.75f, 1));
                   rlSetBlendMode(2);
                 },
                 {{150, 150, {128, 128, 128}, 1}, {350, 150, {128, 255, 255}, 2}}});

  out.push_back({"scissor", [] {
                   rlSetBlendMode(1);
                   // Only 100..200 on both axes may be drawn: 99 and 250 fall outside, 150 inside.
                   rlSetScissorCoords(100, 100, 200, 200);
                   rlRenderFilledRect(0, 0, 400, 400, vec4(1, 0, 0, 1));
                 },
                 {{150, 150, {255, 0, 0}, 0}, {50, 50, {0, 0, 0}, 0}, {250, 150, {0, 0, 0}, 0}, {99, 150, {0, 0, 0}, 0}}});

  std::vector<Probe> batch;
  // Sample squares across the 32 x 16 grid of 20-pixel squares. For example, i = 511 is column 31,
  // row 15, with colour (248, 240, 128).
  for (int i : {0, 17, 200, 511}) {
    const int col = i % 32, row = i / 32;
    batch.push_back({col * 20 + 10, row * 20 + 10, {col * 8, row * 16, 128}, 1});
  }
  out.push_back({"batch_512", [] {
                   rlSetBlendMode(1);
                   for (int i = 0; i < 512; i++) {
                     const int col = i % 32, row = i / 32;
                     rlRenderRectXY(rlGetTexture(TEX_WHITE), col * 20.0f, row * 20.0f, col * 20.0f + 20, row * 20.0f + 20,
                                    vec4(col * 8 / 255.0f, row * 16 / 255.0f, 128 / 255.0f, 1));
                   }
                   rlFlushBatch();
                   // All 512 rectangles share one texture and one blend mode, and the frame is
                   // expected to be drawn in a single call.
                   EXPECT_EQ(g_rl.numDrawCalls, 1);
                 },
                 batch});

  const Rgb picture = {51, 153, 255}, black = {0, 0, 0};
  out.push_back({"combine_mask_mode4", [] {
                   rlSetBlendMode(2);
                   rlRenderUVTex2(rlGetTexture(TEX_MASK_LEFT), 4, rlGetTexture(TEX_PICTURE), 7, 4, vec4(0, 0, 256, 256), UV, UV,
                                  WHITE);
                 },
                 {{64, 128, picture, 2}, {192, 128, black, 2}}});
  out.push_back({"combine_invmask_mode5", [] {
                   rlSetBlendMode(2);
                   rlRenderUVTex2(rlGetTexture(TEX_MASK_LEFT), 5, rlGetTexture(TEX_PICTURE), 6, 5, vec4(0, 0, 256, 256), UV, UV,
                                  WHITE);
                 },
                 {{64, 128, black, 2}, {192, 128, picture, 2}}});
  out.push_back({"combine_three_mode7", [] {
                   rlSetBlendMode(2);
                   rlRenderUVTex3(rlGetTexture(TEX_MASK_LEFT), 4, rlGetTexture(TEX_MASK_TOP), 6, rlGetTexture(TEX_PICTURE), 7, 7,
                                  vec4(0, 0, 256, 256), UV, UV, UV, WHITE);
                 },
                 {{64, 64, picture, 2}, {192, 64, black, 2}, {64, 192, black, 2}, {192, 192, black, 2}}});

  out.push_back({"sixteen_bit", [] {
                   rlSetBlendMode(1);
                   rlRenderRectXY(rlGetTexture(TEX_4444), 0, 0, 100, 100, WHITE);
                   rlRenderRectXY(rlGetTexture(TEX_565), 200, 0, 300, 100, WHITE);
                 },
                 {{50, 50, {0x88, 0x44, 0xCC}, 1}, {250, 50, {0x84, 0x82, 0x84}, 1}}});

  out.push_back({"mipmaps", [] {
                   rlSetBlendMode(1);
                   EXPECT_TRUE(rlTextureHasMipmaps(rlGetTexture(TEX_MIP)));
                   rlSetTexture(0, rlGetTexture(TEX_MIP));
                   rlSetTexFilter(0, true);
                   rlRenderRectXY(rlGetTexture(TEX_MIP), 0, 0, 8, 8, WHITE);
                 },
                 {{4, 4, {128, 0, 128}, 3}}});

  out.push_back({"depth_test", [] {
                   rlSetBlendMode(1);
                   ASSERT_TRUE(rlDepthAvailable());
                   rlEnableDepthWrite();
                   rlEnableDepthTest(1);
                   depthQuad(100, 100, 300, 300, 0.5f, vec4(1, 0, 0, 1));
                   // Red at 0.5 wins the overlap at 250,250, and green shows alone at 350,350.
                   // Blue at 0.9 then covers red's top-left quarter.
                   depthQuad(200, 200, 400, 400, -0.5f, vec4(0, 1, 0, 1));  // behind: fails where they overlap
                   depthQuad(100, 100, 200, 200, 0.9f, vec4(0, 0, 1, 1));   // in front
                   // Turned off again so the scenes after this one draw with no depth test.
                   rlDisableDepthTest();
                   rlDisableDepthWrite();
                 },
                 {{250, 250, {255, 0, 0}, 0}, {350, 350, {0, 255, 0}, 0}, {150, 150, {0, 0, 255}, 0}}});

  out.push_back({"loaded_without_data", [] { drawLeftOutTwice(TEX_NO_DATA, vec4(1, 0, 0, 1), "no data copy"); },
                 {{50, 50, {255, 0, 0}, 0}, {175, 50, {0, 0, 255}, 0}}});
  // The player was told of the picture; drawing it leaves what is under it.
  out.push_back({"failed_to_load", [] { drawLeftOutTwice(TEX_FAILED, vec4(0, 1, 0, 1), "drawn as nothing"); },
                 {{50, 50, {0, 255, 0}, 0}, {175, 50, {0, 0, 255}, 0}}});
  return out;
}

// Each test runs in its own folder; the shaders are read from the source tree.
void linkAssets() {
  // A fresh folder each time, with data linked back to the source tree.
  ASSERT_TRUE(testResetDir("assets"));
  const std::string target = testSourcePath("data");
  ASSERT_EQ(symlink(target.c_str(), "assets/data"), 0);
}

class RenderScenes : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run, as make test does";
    linkAssets();
    window = glTestCreateWindow("render scenes", WIDTH, HEIGHT);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    g_engine.flags = ENGINE_FLAGS_INITIAL;
    g_engine.renderRotationType = 0;
    engineSetTargetDeviceType(ENGINE_DEVICE_PC);
    // Set before renderer set-up. True asks for the fixed-function path, checked just below
    // through rlIsShaderPath.
    rlForceFixedFunctionPath(GetParam());
    ASSERT_TRUE(glTestSetupRenderer(window, WIDTH, HEIGHT));
    ASSERT_EQ(rlGetBackend(), rlGetGLBackend());
    ASSERT_EQ(rlIsShaderPath(), !GetParam());
  }
  void TearDown() override {
    if (!window) return;
    glTestCloseWindow(&window);
    // Reset, so tests that run later in the process start on the default path.
    rlForceFixedFunctionPath(false);
  }
  SDL_Window* window = nullptr;
};

Rgb readPixel(int x, int y) {
  uint8_t p[3];
  // GL rows count from the bottom, so a probe's y, counted from the top, is flipped.
  glReadPixels(x, HEIGHT - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

void saveFrame(const std::string& name) {
  const std::string folder = testBinaryPath("render-scenes");
  // The folder exists after the first call, so the mkdir result is not checked.
  mkdir(folder.c_str(), 0755);
  std::vector<uint8_t> pixels((size_t)WIDTH * HEIGHT * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  // glReadPixels gives the bottom row first; the flip makes the PNG start with the top row.
  stbi_flip_vertically_on_write(1);
  stbi_write_png((folder + "/" + name + ".png").c_str(), WIDTH, HEIGHT, 3, pixels.data(), WIDTH * 3);
  // The flag is global to the writer; texture fixtures are written top row first.
  stbi_flip_vertically_on_write(0);
}

TEST_P(RenderScenes, PixelsMatch) {
  makeTextures();
  const char* path = GetParam() ? "fixed" : "shader";
  for (const Scene& scene : scenes()) {
    SCOPED_TRACE(scene.name);
    // Each scene starts a new frame, and its probes are read after glFinish, once drawing is
    // complete.
    rlBeginFrame();
    rlBeginRender();
    scene.draw();
    rlEndRender();
    glFinish();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    for (const Probe& p : scene.probes) {
      const Rgb got = readPixel(p.x, p.y);
      EXPECT_NEAR(got.r, p.rgb.r, p.tolerance) << "red at " << p.x << "," << p.y;
      EXPECT_NEAR(got.g, p.rgb.g, p.tolerance) << "green at " << p.x << "," << p.y;
      EXPECT_NEAR(got.b, p.rgb.b, p.tolerance) << "blue at " << p.x << "," << p.y;
    }
    // Saved before the swap, since the back buffer's contents are undefined after it.
    saveFrame(std::string(path) + "_" + scene.name);
    SDL_GL_SwapWindow(window);
  }
}

// false is the shader path and true the fixed-function path; the names become the test suffixes.
INSTANTIATE_TEST_SUITE_P(BothPaths, RenderScenes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Fixed" : "Shader"; });

// ---- set-up failures ------------------------------------------------------------------

class ShaderFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run, as make test does";
    // Only a window is made here; the test runs the renderer set-up itself, once per case.
    window = glTestCreateWindow("shader failure", 1024, 768);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    if (!window) return;
    SDL_DestroyWindow(window);
    SDL_Quit();
  }
  SDL_Window* window = nullptr;
};

TEST_F(ShaderFailure, BrokenOrMissingShaderFailsSetup) {
  struct Case {
    const char* name;
    const char* file;   // under assets/data/shaders/opengl
    const char* content;  // null: the file is missing
    const char* line;
  } cases[] = {
      {"missing vertex shader", "pos2d_2tex.vsh", nullptr, "Failed to load vertex shader assets/data/shaders/opengl/pos2d_2tex.vsh"},
      {"broken fragment shader", "pos2d_1tex_tex0.fsh", "void main() { this is not glsl }", "Failed to compile frag shader"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testResetDir("assets"));  // also drops a link to the source tree left by other tests
    ASSERT_TRUE(std::filesystem::create_directories("assets/data/shaders"));
    // A full copy of the shipped shaders, then one file per case is replaced or removed, so only
    // that file can cause the failure.
    ASSERT_TRUE(testCopyTree(testSourcePath("data/shaders/opengl"), "assets/data/shaders/opengl"));
    const std::string file = std::string("assets/data/shaders/opengl/") + c.file;
    if (c.content)
      ASSERT_TRUE(testWriteFile(file, c.content));
    else
      ASSERT_EQ(unlink(file.c_str()), 0);
    logCapture log;
    g_engine.flags = ENGINE_FLAGS_INITIAL;
    rlUseBackend(nullptr);
    rlInit();
    rlGetDefaultRenderTarget()->setPixelSize(1024, 768);
    rlSetWindow(window);
    // Set-up must fail, logging both the case's line and the general program failure.
    EXPECT_FALSE(rlSetup());
    EXPECT_TRUE(log.contains(c.line)) << log.text();
    EXPECT_TRUE(log.contains("Failed to load shader program"));
    EXPECT_EQ(rlGetBackend(), rlGetRecordBackend()) << "nothing of the failed context is left in use";
    // No GL context is left current after the failed set-up.
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  }
}

}  // namespace
