// Text, particles, rub-to-reveal and the debug flash drawn into a real GL context
// (Xvfb, Mesa llvmpipe) on both paths. Text uses the generated main font from the
// build's asset tree; expected pixels come from its ".fnt" glyph boxes and the
// coverage in its page images. Every frame is also written as a PNG into
// font-scenes/ in the build tree.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "engine/engine.h"
#include "fx/particle.h"
#include "fx/rubReveal.h"
#include "glwindow.h"
#include "render/rl.h"
#include "render/rlgl.h"
#include "testsupport.h"
#include "ui/debugtext.h"
#include "ui/font.h"
#include "ui/ui.h"

namespace {

// Frame size of the test window. readPixel flips y against HEIGHT, and saveFrame sizes its buffer
// from both.
const int WIDTH = 1280, HEIGHT = 720;
// Ids start at 1 because each one indexes g_defs directly, where entry 0 is the "unused" def. The
// order here must match the order of g_defs.
enum { TEX_ICON = 1, TEX_SPARK, TEX_MASK, TEX_IMAGE, TEX_COVER };
rlTextureDef g_defs[] = {{0, "t", "unused", 0x40, 0}, {0, "t", "icon", 0x40, 0},  {0, "t", "spark", 0x40, 0},
                         {0, "t", "mask", 0x40, 0},   {0, "t", "image", 0x40, 0}, {0, "t", "cover", 0x40, 0}};

// brightness is the integer mean of the channels, so pure red reads only (255 + 0 + 0) / 3 = 85.
// That is why the icon check tests r and g separately.
struct Rgb {
  int r, g, b;
  int brightness() const { return (r + g + b) / 3; }
};

// Callback for stb's writer: each chunk it emits is appended to the std::string passed as the
// context.
void appendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), (size_t)size);
}

// Encodes a 4x4 opaque PNG of one colour in memory (stride 16 = 4 pixels x 4 bytes) and loads it
// through rl's own loader into the slot for `id`. Any UV therefore samples exactly (r, g, b).
// Returns false only when that load fails.
bool solidTexture(int id, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 16; i++) pixels.insert(pixels.end(), {r, g, b, 255});
  std::string png;
  stbi_write_png_to_func(appendBytes, &png, 4, 4, 4, pixels.data(), 16);
  rlRegisterInstanceOfTextureID(id, &g_defs[id]);
  rlTexture* slot = rlGetTexture(id);
  if (!rlLoadTextureFromMemory(slot, (const uint8_t*)png.data(), (int)png.size(), g_defs[id].name)) return false;
  slot->internalFlags |= RL_TFINT_LOADED;
  return true;
}

// Takes a top-left origin, as the draw calls use, while GL reads from the bottom-left: y = 0 reads
// GL row 719. It reads the frame still in the back buffer, so it must run before finish() swaps.
Rgb readPixel(int x, int y) {
  uint8_t p[3];
  glReadPixels(x, HEIGHT - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

// The mkdir result is ignored, so an existing folder is fine. Pack alignment 1 makes rows exactly
// WIDTH * 3 bytes, matching the stride given to stbi_write_png. GL rows come bottom-up, hence the
// flip, and the global flip flag is reset so later writes are not flipped.
void saveFrame(const std::string& name) {
  const std::string folder = testBinaryPath("font-scenes");
  mkdir(folder.c_str(), 0755);
  std::vector<uint8_t> pixels((size_t)WIDTH * HEIGHT * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  stbi_flip_vertically_on_write(1);
  stbi_write_png((folder + "/" + name + ".png").c_str(), WIDTH, HEIGHT, 3, pixels.data(), WIDTH * 3);
  stbi_flip_vertically_on_write(0);
}

// A font page's coverage, to find texels well inside (or well outside) a glyph.
struct Page {
  int w = 0, h = 0;
  std::vector<uint8_t> alpha;
  // Texels outside the page count as coverage 0, so a glyph near the page edge can never pass
  // solid(..., 255) there.
  int at(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : alpha[(size_t)y * w + x]; }
  // Every texel within 2 of (x, y) has the given coverage.
  bool solid(int x, int y, int value) const {
    // Checks the 5x5 block around (x, y), 25 texels, so one sample stays clear of the antialiased
    // edge.
    for (int dy = -2; dy <= 2; dy++)
      for (int dx = -2; dx <= 2; dx++)
        if (at(x + dx, y + dy) != value) return false;
    return true;
  }
};

// Forces 4 channels and keeps only the alpha byte (index 3) of each texel, the coverage the glyph
// checks need.
bool loadPage(const std::string& path, Page* page) {
  int channels;
  uint8_t* data = stbi_load(path.c_str(), &page->w, &page->h, &channels, 4);
  if (!data) return false;
  page->alpha.resize((size_t)page->w * page->h);
  for (size_t i = 0; i < page->alpha.size(); i++) page->alpha[i] = data[i * 4 + 3];
  stbi_image_free(data);
  return true;
}

// The parameter is true for the fixed-function path and false for the shader path; SetUp checks
// the renderer really took it.
class EffectScenes : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run, as make test does";
    const std::string fonts = testBinaryPath("assets-tree/assets/font");
    ASSERT_EQ(access((fonts + "/main_90.fnt").c_str(), R_OK), 0)
        << "the generated fonts are missing: build the 'assets' target first";
    // The asset folder is rebuilt in the working directory before linking, since symlink fails
    // when the link already exists.
    ASSERT_TRUE(testResetDir("assets"));
    ASSERT_EQ(symlink(testSourcePath("data").c_str(), "assets/data"), 0);
    ASSERT_EQ(symlink(fonts.c_str(), "assets/font"), 0);

    window = glTestCreateWindow("effects", WIDTH, HEIGHT);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    g_engine.flags = ENGINE_FLAGS_INITIAL;
    g_engine.renderRotationType = 0;
    g_engine.platformDeviceType = ENGINE_DEVICE_PC;
    engineSetTargetDeviceType(ENGINE_DEVICE_PC);
    // The path is forced before the renderer is set up, and the assertion after setup confirms the
    // choice held.
    rlForceFixedFunctionPath(GetParam());
    ASSERT_TRUE(glTestSetupRenderer(window, WIDTH, HEIGHT));
    ASSERT_EQ(rlIsShaderPath(), !GetParam());
    particleSetup();
    debugTextInit();
    uiRegisterFont(0, nullptr);
  }
  // Undoes the forced path, so the next parameter starts from the default.
  void TearDown() override {
    if (!window) return;
    font.UnregisterAll();
    glTestCloseWindow(&window);
    rlForceFixedFunctionPath(false);
  }
  // glFinish ensures the frame is complete before the error check and the reads. The PNG name
  // carries the path, for example "shader_text".
  void frame(const std::string& name, const std::function<void()>& draw) {
    rlBeginFrame();
    rlBeginRender();
    draw();
    rlEndRender();
    glFinish();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    saveFrame(std::string(GetParam() ? "fixed_" : "shader_") + name);
  }
  // Called last in each test, after every readPixel, because once the buffers swap the back
  // buffer's contents are not kept.
  void finish() { SDL_GL_SwapWindow(window); }

  SDL_Window* window = nullptr;
  CFont font;
};

TEST_P(EffectScenes, TextWithIconShadowAndMirror) {
  ASSERT_EQ(0, font.Load("font", "main_90.fnt"));
  font.SetTextEncoding(1);
  ASSERT_TRUE(font.LoadTextures());
  ASSERT_TRUE(fontIsLoaded(&font));
  ASSERT_TRUE(solidTexture(TEX_ICON, 255, 0, 0));
  // Code 7 ("^07" in the text) draws TEX_ICON. GetTextChar returns a negative code for it, which
  // the layout walk below relies on.
  font.SetControlCodeToTexture(7, TEX_ICON, 1.0f, 0.5f, vec4(1, 1, 1, 1));
  // Scale 1: one page texel is one pixel, so texel offsets inside a glyph map straight to screen
  // offsets.
  fontSetHeight(&font, font.GetFontHeight());  // one texel per unit
  const float x = 60, y = 80;
  const vec2 shadow(8, 8);
  const char* text = "Hello ^07 lit";
  font.shadowOffset = shadow;
  const float gap = 12;
  fontMirrorOn(&font, vec4(0.6f, 0.6f, 0.0f, gap));
  frame("text", [&] {
    rlSetBlendMode(2);
    // A mid-grey background, so both the bright text and the dark shadow differ clearly from it.
    rlRenderFilledRect(0, 0, WIDTH, HEIGHT, vec4(0.5f, 0.5f, 0.5f, 1));
    fontPrintShadowed(&font, x, y, text, vec4(1, 1, 1, 1), vec4(0, 0, 0, 1));
  });

  Page page;
  ASSERT_TRUE(loadPage("assets/font/" + font.pages[0].name + ".png", &page));
  // Pen positions and glyph boxes, from the font's own description.
  struct Box {
    int code;
    const SCharDescr* g;
    float x0, y0;
  };
  std::vector<Box> boxes;
  // Repeats the font's layout by hand: an icon advances the pen by lineHeight, a glyph by
  // xadvance, and a glyph's box starts at pen + xoffset, y + yoffset.
  float pen = x, iconX = 0;
  for (int pos = 0, len = (int)strlen(text); pos < len;) {
    const int code = font.GetTextChar(text, pos, &pos);
    if (code < 0) {
      iconX = pen;
      pen += font.lineHeight;
      continue;
    }
    const SCharDescr* g = font.GetChar(code);
    ASSERT_NE(nullptr, g) << code;
    boxes.push_back({code, g, pen + g->xoffset, y + g->yoffset});
    pen += g->xadvance;
  }
  // The 2-pixel margin keeps shadow samples off any glyph and its edge, where the text would cover
  // the shadow.
  auto insideAnyGlyph = [&](float px, float py) {
    for (const Box& b : boxes)
      if (px >= b.x0 - 2 && px < b.x0 + b.g->width + 2 && py >= b.y0 - 2 && py < b.y0 + b.g->height + 2) return true;
    return false;
  };

  int textChecked = 0, shadowChecked = 0;
  for (const Box& b : boxes) {
    // Spaces have no coverage, and only page 0's coverage was loaded.
    if (b.code == ' ' || b.g->page != 0) continue;
    bool textDone = false, shadowDone = false;
    // For each glyph, the first fully covered texel is sampled for the text. The shadow is sampled
    // at the first such texel whose (8, 8)-shifted spot lies outside every glyph box.
    for (int ty = 0; ty < b.g->height && !(textDone && shadowDone); ty++)
      for (int tx = 0; tx < b.g->width && !(textDone && shadowDone); tx++) {
        if (!page.solid(b.g->x + tx, b.g->y + ty, 255)) continue;
        const int px = (int)b.x0 + tx, py = (int)b.y0 + ty;
        if (!textDone) {
          const Rgb c = readPixel(px, py);
          EXPECT_GE(c.brightness(), 235) << "glyph " << (char)b.code << " at " << px << "," << py;
          textDone = true;
          textChecked++;
        }
        const int sx = px + (int)shadow.x, sy = py + (int)shadow.y;
        if (!shadowDone && !insideAnyGlyph((float)sx, (float)sy)) {
          const Rgb c = readPixel(sx, sy);
          EXPECT_LE(c.brightness(), 40) << "shadow of " << (char)b.code << " at " << sx << "," << sy;
          shadowDone = true;
          shadowChecked++;
        }
      }
  }
  // "Hello" and "lit" give 8 glyphs to check; these minimums leave room for glyphs with no solid
  // 5x5 block or no free shadow spot.
  EXPECT_GE(textChecked, 6);
  EXPECT_GE(shadowChecked, 4);

  // The icon: red, centred on y + (base + lineHeight) / 4.
  const Rgb icon = readPixel((int)(iconX + font.lineHeight / 2), (int)(y + (font.base + font.lineHeight) / 4));
  EXPECT_GE(icon.r, 200);
  EXPECT_LE(icon.g, 60);

  // The mirror of the "H": below the baseline plus the gap, bright near the
  // baseline and fading toward its far end. A stem column of the H is followed
  // into the flipped copy: screen fraction f of the copy shows texel row
  // rowTop + f x (rowBottom - rowTop) of the glyph.
  const Box& h = boxes[0];
  ASSERT_EQ('H', h.code);
  // top and bottom are how far below the baseline the flipped copy's top and bottom edges land,
  // and m is the mirror's kept length. Example: base 72, yoffset 10, height 60 give top 2, bottom
  // 62 and m 43.2. Then keep = 1 - 18.8 / 60 = 0.687, rowTop = 60 and rowBottom = 18.8.
  const float gh = (float)h.g->height, oy = (float)h.g->yoffset, m = font.base * 0.6f;
  const float top = font.base - oy - gh, bottom = font.base - oy;
  const float cropTop = top < 0 ? -top / gh : 0.0f, keep = bottom > m ? 1.0f - (bottom - m) / gh : 1.0f;
  const float copyTop = y + font.base + gap + std::max(top, 0.0f), copyBottom = y + font.base + gap + std::min(bottom, m);
  const float rowTop = gh * (1 - cropTop), rowBottom = gh * (1 - keep);
  int column = -1;
  // Looks for a stem of the H: a column solid over every texel row the copy shows, less 3 rows at
  // the top.
  for (int tx = 0; tx < h.g->width && column < 0; tx++) {
    bool full = true;
    for (int ty = (int)rowBottom; ty < (int)rowTop - 3; ty++)
      if (!page.solid(h.g->x + tx, h.g->y + ty, 255)) full = false;
    if (full) column = tx;
  }
  ASSERT_GE(column, 0);
  const int mx = (int)h.x0 + column;
  const Rgb nearBase = readPixel(mx, (int)(copyTop + (copyBottom - copyTop) * 0.2f));
  const Rgb farEnd = readPixel(mx, (int)(copyTop + (copyBottom - copyTop) * 0.85f));
  // The bottom-right corner lies far from anything drawn, so it gives the plain background.
  const Rgb background = readPixel(WIDTH - 10, HEIGHT - 10);
  EXPECT_GT(nearBase.brightness(), background.brightness() + 30);
  EXPECT_GT(nearBase.brightness(), farEnd.brightness() + 30);
  // Six pixels past the computed end of the copy must match the background, so the mirror stops
  // where it was cut.
  EXPECT_LE(std::abs(readPixel(mx, (int)copyBottom + 6).brightness() - background.brightness()), 3);
  finish();
}

TEST_P(EffectScenes, ParticleRingLightsItsRadius) {
  ASSERT_TRUE(solidTexture(TEX_SPARK, 255, 255, 255));
  const vec2 centre(640, 360);
  const vec4 white(1, 1, 1, 1);
  const int count = 12;
  particleNewRing(TEX_SPARK, count, &centre, 2.0f, 16, 16, 200, 0, &white, 0x2);
  while (engineGetDeltaStackSize() > 0) enginePopDeltaSecs();
  enginePushDeltaSecs(0.5f);
  particleTick();
  enginePopDeltaSecs();
  frame("ring", [&] {
    rlSetBlendMode(2);
    particleLayerRender(false, 0x2, 0, 0, 1, 1);
    EXPECT_EQ(2, g_rl.blendMode);
  });
  // Emitted a tenth of the speed out, then half a second at 200 units a second.
  const float radius = 20 + 100;
  for (int k = 0; k < count; k++) {
    // Angles start at the top, since y subtracts the cosine. k = 0 samples (640, 240) and k = 3
    // samples (760, 360).
    const float a = (float)k / count * 6.2831853f;
    const Rgb c = readPixel((int)std::lround(centre.x + std::sin(a) * radius),
                            (int)std::lround(centre.y - std::cos(a) * radius));
    EXPECT_GE(c.brightness(), 150) << "particle " << k;
  }
  // The centre and the point halfway to the ring stay dark, so no particle remains short of the
  // radius.
  EXPECT_LE(readPixel(640, 360).brightness(), 5);
  EXPECT_LE(readPixel(640 + 60, 360).brightness(), 5);
  finish();
}

TEST_P(EffectScenes, RubbedSpotShowsThePicture) {
  ASSERT_TRUE(solidTexture(TEX_MASK, 255, 255, 255));
  ASSERT_TRUE(solidTexture(TEX_IMAGE, 40, 90, 230));
  ASSERT_TRUE(solidTexture(TEX_COVER, 200, 170, 120));
  rubReveal rub;
  rub.prepare();
  rub.setRect(vec4(200, 200, 600, 400));
  rub.numSpots = 1;
  // The spot sits at the middle of the rect. Because the textures are solid, (400, 300) must show
  // the picture's colour, and (230, 230), far from the spot, the cover's.
  rub.spots[0] = vec2(0.5f, 0.5f);
  rub.spotSizes[0] = vec2(0.1f, 0.2f);
  const vec4 uv(0, 0, 1, 1), white(1, 1, 1, 1);
  frame("rub", [&] { rub.render(TEX_MASK, TEX_IMAGE, &uv, &white, TEX_COVER, &uv, &white, -1); });
  const Rgb spot = readPixel(400, 300), far = readPixel(230, 230);
  EXPECT_NEAR(spot.r, 40, 4);
  EXPECT_NEAR(spot.g, 90, 4);
  EXPECT_NEAR(spot.b, 230, 4);
  EXPECT_NEAR(far.r, 200, 4);
  EXPECT_NEAR(far.g, 170, 4);
  EXPECT_NEAR(far.b, 120, 4);
  finish();
}

TEST_P(EffectScenes, DebugFlash) {
  debugTextFlash();
  // The debug flash is sampled at the frame's centre.
  frame("flash", [] { debugTextDraw(); });
  const Rgb c = readPixel(WIDTH / 2, HEIGHT / 2);
  EXPECT_NEAR(c.r, 128, 3);
  EXPECT_NEAR(c.g, 89, 3);
  EXPECT_NEAR(c.b, 0, 3);
  finish();
}

// Names the instances Fixed and Shader, so each test's name shows the path it ran on.
INSTANTIATE_TEST_SUITE_P(BothPaths, EffectScenes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Fixed" : "Shader"; });

}  // namespace
