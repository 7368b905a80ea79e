// Mip levels come from the CPU side, not from the driver: after a load every
// level down to 1x1 is in the GL texture with the box-filtered pixels, for
// 8-bit and for packed textures.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>
#include <unistd.h>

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

void appendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), (size_t)size);
}

// 8x4, red on the left half and blue on the right: the levels keep the halves
// apart down to 2x1, and the 1x1 level is their mean.
std::string halvesPng() {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 8; x++) pixels.insert(pixels.end(), {(uint8_t)(x < 4 ? 255 : 0), 0, (uint8_t)(x < 4 ? 0 : 255), 255});
  std::string out;
  // The PNG is written to memory through appendBytes, so the test needs no image file on disk.
  stbi_write_png_to_func(appendBytes, &out, 8, 4, 4, pixels.data(), 8 * 4);
  return out;
}

class MipLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run, as make test does";
    // A fresh assets folder with data linked from the source tree, where the renderer set-up reads
    // its files.
    ASSERT_TRUE(testResetDir("assets"));
    const std::string data = testSourcePath("data");
    ASSERT_EQ(symlink(data.c_str(), "assets/data"), 0);
    window = glTestCreateWindow("mip levels", 64, 64);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    g_engine.flags = ENGINE_FLAGS_INITIAL;
    engineSetTargetDeviceType(ENGINE_DEVICE_PC);
    ASSERT_TRUE(glTestSetupRenderer(window, 64, 64));
    // The checks read the texture back through GL, so they only hold when the GL backend is the
    // one in use.
    ASSERT_EQ(rlGetBackend(), rlGetGLBackend());
  }
  void TearDown() override {
    if (!window) return;
    glTestCloseWindow(&window);
  }
  SDL_Window* window = nullptr;
};

struct Rgba {
  int r, g, b, a;
};

// Reads the whole of one level of the texture bound to GL_TEXTURE_2D; count must be that level's
// pixel count, since the buffer is sized from it.
std::vector<Rgba> readLevel(int level, int count) {
  std::vector<uint8_t> bytes((size_t)count * 4);
  // Alignment 1 keeps the buffer tightly packed, matching the count * 4 size.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  std::vector<Rgba> out;
  for (int i = 0; i < count; i++) out.push_back({bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]});
  return out;
}

void expectNear(const Rgba& got, const Rgba& want, int tolerance, const std::string& where) {
  EXPECT_NEAR(got.r, want.r, tolerance) << where;
  EXPECT_NEAR(got.g, want.g, tolerance) << where;
  EXPECT_NEAR(got.b, want.b, tolerance) << where;
  EXPECT_NEAR(got.a, want.a, tolerance) << where;
}

TEST_F(MipLevels, EveryLevelIsUploadedWithTheFilteredPixels) {
  struct Case {
    const char* what;
    int loadFlags;
    int glType;
    int tolerance;  // 4-bit channels read back as multiples of 17
  } cases[] = {
      {"8-bit", 0x0044, RL_GL_UNSIGNED_BYTE, 0},
      {"4444", 0x0444, RL_GL_UNSIGNED_SHORT_4_4_4_4, 9},
  };
  // Static, so the address passed to rlRegisterInstanceOfTextureID stays valid for the rest of the
  // process.
  static rlTextureDef defs[2];
  const std::string png = halvesPng();
  // The 1x1 mean of red and blue is 127.5 per channel; with tolerance 0 for 8-bit, the filter must
  // give exactly 128.
  const Rgba red = {255, 0, 0, 255}, blue = {0, 0, 255, 255}, mean = {128, 0, 128, 255};
  for (int i = 0; i < 2; i++) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    defs[i] = {0, "t", "halves", c.loadFlags, 0};
    const int id = 10 + i;
    rlRegisterInstanceOfTextureID(id, &defs[i]);
    rlTexture* slot = rlGetTexture(id);
    ASSERT_TRUE(rlLoadTextureFromMemory(slot, (const uint8_t*)png.data(), (int)png.size(), "halves"));
    EXPECT_EQ(slot->glType, c.glType);
    EXPECT_TRUE(rlTextureHasMipmaps(slot));
    glBindTexture(GL_TEXTURE_2D, slot->glTexture);
    // Each level halves width and height, down to no less than 1: 8x4, 4x2, 2x1, 1x1. Level 4 must
    // report 0x0, so no level past 1x1 exists.
    const int sizes[][2] = {{8, 4}, {4, 2}, {2, 1}, {1, 1}, {0, 0}};
    for (int level = 0; level < 5; level++) {
      GLint width = -1, height = -1;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
      EXPECT_EQ(width, sizes[level][0]) << "level " << level;
      EXPECT_EQ(height, sizes[level][1]) << "level " << level;
    }
    const std::vector<Rgba> second = readLevel(1, 8);
    // In the 4x2 level, pixel p is in column p % 4. Columns 0 and 1 average source columns 0 to 3
    // (all red), and columns 2 and 3 average columns 4 to 7 (all blue).
    for (int p = 0; p < 8; p++) expectNear(second[p], p % 4 < 2 ? red : blue, c.tolerance, "4x2 pixel " + std::to_string(p));
    const std::vector<Rgba> third = readLevel(2, 2);
    expectNear(third[0], red, c.tolerance, "2x1 left");
    expectNear(third[1], blue, c.tolerance, "2x1 right");
    expectNear(readLevel(3, 1)[0], mean, c.tolerance, "1x1");
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    // The nearest mip level is chosen, with linear filtering inside it.
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
  }
}

}  // namespace
